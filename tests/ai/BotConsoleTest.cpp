// The bot order commands and the bot queries of "AI" through console lines, over two bots on a
// server: Bot1 drives a ground body, Bot2 an aircraft.
#include "AiTestSupport.h"

#include "AIInterfaces/IBehaviour.h"
#include "ai/AIMain.h"
#include "ai/AIRadio.h"
#include "ai/AIRegistry.h"
#include "ai/AiBot.h"
#include "ai/BotManager.h"
#include "ai/BotOrders.h"
#include "ai/BotQueries.h"
#include "game/KVPlayer.h"

#include <gtest/gtest.h>

#include <list>
#include <string>
#include <vector>

using namespace vesk::tyr3;
using namespace vesk::tyr3::ai;
using kv::game::KVPlayer;

namespace
{
// A behaviour whose utility is 0.75 for every bot.
class FixedUtility final : public IBehaviour
{
public:
    f32 getUtility(IBot*) override { return 0.75f; }
    f32 getSelectedUtility(IBot*) override { return 0.75f; }
    f32 select(IBot*) override { return 0.75f; }
    bool isDirty(IBot*) override { return false; }
    bool hasUtilityChanged(IBot*, f32, f32) override { return false; }
    bool needsReselection(IBot*, f32, f32) override { return false; }
    IBehaviour* getActiveBehaviour() override { return this; }
    void reset(IBot*) override {}
};

class BotConsoleTest : public aitest::AiServerFixture
{
protected:
    void SetUp() override
    {
        ASSERT_NE(server, nullptr);
        lines("aiSettings.setMaxNBots 4\naiSettings.setNBehaviours 4\naiSettings.setBehaviour 0 Idle\n"
              "aiSettings.setBehaviour 1 Attack\naiSettings.createBehaviourModifiers Pers\n"
              "aiSettings.setBehaviourModifier Attack 2\nAI.init 0");
        for (const char* name : {"Bot1", "Bot2"})
            ASSERT_GE(server->createPlayer(name, 1, nullptr, Vec3(), true), 0);
        ground = bodies.give(players().findPlayer("Bot1"));
        aircraft = bodies.give(players().findPlayer("Bot2"), nullptr, true);
        ground->setAbsolutePosition(Vec3(10.0f, 2.0f, 20.0f));
        ASSERT_EQ(line("AI.addBot Bot1 1 default Pers NoEquipment"), "0");
        ASSERT_EQ(line("AI.addBot Bot2 2 default Pers NoEquipment"), "1");
        ASSERT_NE(bot(0), nullptr);
        ASSERT_NE(bot(1), nullptr);
    }

    static AiBot* bot(u32 index) { return getAIMain()->getBotManager()->getBot(index); }

    static std::list<Vec3> waypointsOf(BotOrder* order)
    {
        std::list<Vec3> points;
        if (auto* o = dynamic_cast<WaypointOrder*>(order)) o->getWaypoints(points);
        if (auto* o = dynamic_cast<PatrolOrder*>(order)) o->getWaypoints(points);
        if (auto* o = dynamic_cast<FlyToOrder*>(order)) o->getWaypoints(points);
        if (auto* o = dynamic_cast<Patrol3dOrder*>(order)) o->getWaypoints(points);
        return points;
    }

    aitest::BotBodies bodies;
    worldtest::FakeVehicle* ground = nullptr;
    worldtest::FakeVehicle* aircraft = nullptr;
};

TEST_F(BotConsoleTest, OrderCommandsBuildTheOrderOfTheBotsKind)
{
    const Vec3 a(1.0f, 0.0f, 1.0f), b(2.0f, 0.0f, 2.0f), c(3.0f, 0.0f, 3.0f);
    struct Case
    {
        const char* line;
        u32 bot;
        u32 kind;
        f32 radius;
        std::list<Vec3> points;
        // Fly-to: vertical tolerance and parameter; patrol: the point count; 3-D patrol:
        // vertical tolerance, parameter and the fourth argument.
        std::vector<f32> extra;
    };
    const Case cases[] = {
        {"AI.botMoveTo 2 10/0/20 0", 0, 1, 5.0f, {Vec3(10.0f, 0.0f, 20.0f)}, {}},
        {"AI.botMoveTo 7.5 10/0/20 0", 0, 1, 7.5f, {Vec3(10.0f, 0.0f, 20.0f)}, {}},
        {"AI.botMoveTo 2 10/50/20 1", 1, 6, 2.0f, {Vec3(10.0f, 50.0f, 20.0f)}, {2.0f, 2.0f}},
        {"AI.botFlyTo 1 3 4 5 1/2/3", 1, 6, 3.0f, {Vec3(1.0f, 2.0f, 3.0f)}, {4.0f, 5.0f}},
        {"AI.botSetWaypoints_Patrol 0 2 2 1/0/1 2/0/2 3/0/3", 0, 2, 5.0f, {a, b}, {3.0f}},
        {"AI.botSetWaypoints_Patrol 0 7 7 1/0/1 2/0/2 3/0/3", 0, 2, 7.0f, {a, b, c}, {8.0f}},
        {"AI.botSetWaypoints_Patrol 0 6 3 1/0/1 2/0/2", 0, 2, 6.0f, {a, b, Vec3()}, {4.0f}},
        {"AI.botSetWaypoints_Patrol3d 1 6 2 1/0/1 2/0/2", 1, 7, 6.0f, {a, b}, {10.0f, 3.0f, 100.0f}},
    };
    for (const Case& k : cases)
    {
        EXPECT_EQ(line(k.line), "") << k.line;
        BotOrder* order = bot(k.bot)->getOrder();
        ASSERT_NE(order, nullptr) << k.line;
        EXPECT_EQ(order->getKind(), k.kind) << k.line;
        EXPECT_FLOAT_EQ(order->getRadius(), k.radius) << k.line;
        EXPECT_EQ(waypointsOf(order), k.points) << k.line;
        std::vector<f32> extra;
        if (auto* o = dynamic_cast<FlyToOrder*>(order)) extra = {o->verticalTolerance, o->parameter};
        if (auto* o = dynamic_cast<PatrolOrder*>(order)) extra = {f32(o->pointCount)};
        if (auto* o = dynamic_cast<Patrol3dOrder*>(order))
            extra = {o->verticalTolerance, o->parameter, f32(o->parameterWord)};
        EXPECT_EQ(extra, k.extra) << k.line;
        if (auto* o = dynamic_cast<WaypointOrder*>(order))
        {
            EXPECT_EQ(o->issuer, 1u) << "a console command";
        }
        if (auto* o = dynamic_cast<FlyToOrder*>(order))
        {
            EXPECT_EQ(o->issuer, 1u) << "a console command";
        }
    }
    EXPECT_EQ(line("AI.getBotGoalPosition 1"), "1/0/1") << "the 3-D patrol's first point";
}

TEST_F(BotConsoleTest, OrderCommandsThatFindNothingToDoChangeNothing)
{
    line("AI.botMoveTo 5 4/0/4 0");
    line("AI.botMoveTo 5 4/40/4 1");
    BotOrder* before[] = {bot(0)->getOrder(), bot(1)->getOrder()};
    for (const char* refused : {
             "AI.botFlyTo 0 3 4 5 1/2/3",                      // a ground bot does not fly
             "AI.botSetWaypoints_Patrol 0 5 0 1/0/1 2/0/2",    // no point
             "AI.botSetWaypoints_Patrol3d 1 5 -2 1/0/1 2/0/2", // no point
             "AI.botMoveTo 5 9/0/9 2",                         // no bot 2
             "AI.botMoveTo 5 9/0/9 -1",                        // no bot -1
             "AI.botSetWaypoints_Patrol 0 5 1 1/0/1",          // too few arguments
             "AI.botMoveTo 5 nowhere 0",                       // not a point
         })
    {
        line(refused);
        EXPECT_EQ(bot(0)->getOrder(), before[0]) << refused;
        EXPECT_EQ(bot(1)->getOrder(), before[1]) << refused;
    }
    EXPECT_EQ(line("AI.getBotGoalPosition 0"), "4/0/4");

    // Without the behaviour count the commands find no bot.
    lines("aiSettings.setNBehaviours -1\nAI.botMoveTo 5 9/0/9 0");
    EXPECT_EQ(bot(0)->getOrder(), before[0]);
}

TEST_F(BotConsoleTest, GiveOrderInstallsANamedModifierSetForTheBehaviour)
{
    AiBot& b = *bot(0);
    b.setMood(nullptr, true); // a bot whose morale lets modifiers count
    const f32* own = b.getModifierWeights();
    for (const char* refused : {"AI.botGiveOrder 0 Attack Nobody", "AI.botGiveOrder 0 Nothing Pers",
                                "AI.botGiveOrder 5 Attack Pers"})
    {
        line(refused);
        EXPECT_EQ(b.getModifierWeights(), own) << refused;
        EXPECT_FALSE(b.isModifierBehaviour(1)) << refused;
    }
    EXPECT_EQ(AIRegistry::getInstance()->findPersonality("Nobody"), nullptr) << "the lookup adds no set";

    EXPECT_EQ(line("AI.getActiveBehaviour 0"), "0") << "Idle, the order the bot manager gives";
    line("AI.botGiveOrder 0 Attack Pers");
    EXPECT_EQ(b.getModifierBehaviour(), 1);
    EXPECT_EQ(line("AI.getActiveBehaviour 0"), "1") << "the behaviour of the order given, not one it runs";
    EXPECT_EQ(b.getModifierWeights(), AIRegistry::getInstance()->findPersonality("Pers")->data());

    // A set made later can be given then.
    lines("aiSettings.createBehaviourModifiers Nobody\nAI.botGiveOrder 0 Idle Nobody");
    EXPECT_EQ(b.getModifierBehaviour(), 0);
    EXPECT_EQ(b.getModifierWeights(), AIRegistry::getInstance()->findPersonality("Nobody")->data());
    EXPECT_EQ(line("AI.getActiveBehaviour 0"), "0");

    // A bot whose morale does not use modifiers takes none.
    AiBot& other = *bot(1);
    other.setMood(nullptr, false);
    const f32* otherOwn = other.getModifierWeights();
    line("AI.botGiveOrder 1 Attack Pers");
    EXPECT_EQ(other.getModifierWeights(), otherOwn);
    EXPECT_FALSE(other.isModifierBehaviour(1));

    // A reset takes the behaviour order away.
    b.resetState();
    EXPECT_EQ(line("AI.getActiveBehaviour 0"), "255");
}

TEST_F(BotConsoleTest, QueriesAnswerForBotsAndForMissingOnes)
{
    ground->setName("Jeep");
    KVPlayer::from(players().findPlayer("Bot2"))->setKit(kv::KTMedic);
    KVPlayer::from(players().findPlayer("Bot2"))->setAlive(true);
    line("AI.botMoveTo 5 30/0/40 0");
    const struct
    {
        const char* line;
        const char* answer;
    } cases[] = {
        {"AI.getAllBots", "0 Bot1\n1 Bot2\n"},
        {"AI.getBotPosition 0", "10/2/20"},
        {"AI.getBotPosition 2", "0/0/0"},
        {"AI.getBotGoalPosition 0", "30/0/40"},
        {"AI.getBotGoalPosition 2", "0/0/0"},
        {"AI.getBotSide 1", "2"},
        {"AI.getBotSide 2", "0"},
        {"AI.getBotVitals 0", "0"}, // the player is not alive: out of play
        {"AI.getBotVitals 1", "1"},
        {"AI.getBotVitals 2", "0"}, // no bot
        {"AI.getBotVehicle 0", "Jeep"},
        {"AI.getBotVehicle 2", "NoBot"},
        {"AI.getBotKit 1", "KTMedic"},
        {"AI.getBotKit 0", "KTScout"},
        {"AI.getBotKit 2", "KTScout"},
        {"AI.getBotBehaviourList 1", "0 Idle\n1 Attack\n2 \n3 \n"},
        {"AI.getBotBehaviourList 2", "NoBot"},
        {"AI.getBotBehaviourList -1", "NoBot"},
        {"AI.getBehaviourInfo 2 0", "NoBot"},
        {"AI.getBehaviourInfo 0 4", "NoBot"},
        {"AI.getActiveBehaviour 0", "0"}, // its order's behaviour: Idle, as the bot manager gives it
        {"AI.getActiveBehaviour 2", "0"},
        {"AI.getActiveStrategy 1", "0"},
        {"AI.listSAIStrategies 1", "0"},
        {"AI.getStrategyHeat 0 1", "0/0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(line(c.line), c.answer) << c.line;

    // Switched off, a bot whose player lives still has its vitals.
    bot(1)->setDisabled(true);
    EXPECT_EQ(line("AI.getBotVitals 1"), "1");
    bot(1)->setDisabled(false);

    // No behaviour is installed for the bot: its utility is "0", then its effective weight.
    AiBot& first = *bot(0);
    first.setMood(nullptr, true);
    first.recomputeWeights();
    EXPECT_EQ(line("AI.getBehaviourInfo 0 1"), "0 2\n");
    // The selector's behaviour of the id answers its utility for the bot.
    ASSERT_NE(first.getSelectorBehaviours(), nullptr);
    IBehaviour* kept = first.getSelectorBehaviours()[1];
    FixedUtility fixed;
    first.getSelectorBehaviours()[1] = &fixed;
    EXPECT_EQ(line("AI.getBehaviourInfo 0 1"), "0.75 2\n");
    first.getSelectorBehaviours()[1] = kept;

    // On foot the player's soldier is what it operates.
    KVPlayer::from(players().findPlayer("Bot1"))->setSecondaryObject(ground);
    EXPECT_EQ(line("AI.getBotVehicle 0"), "NoVehicle");
    KVPlayer::from(players().findPlayer("Bot1"))->setSecondaryObject(nullptr);
    ground->setName("");
    EXPECT_EQ(line("AI.getBotVehicle 0"), "") << "an unnamed object without template";
}

// Queries without bots: before the AI main object, and the view point (what the first player
// of the player manager controls).
class QueryWithoutBotsTest : public aitest::AiFixture
{
};

TEST_F(QueryWithoutBotsTest, BeforeTheAiMainObjectQueriesAnswerAsForNoBot)
{
    ASSERT_EQ(getAIMain(), nullptr);
    for (const auto& [query, answer] :
         std::vector<std::pair<std::string, std::string>>{{"AI.getAllBots", ""},
                                                          {"AI.getBotVehicle 0", "NoBot"},
                                                          {"AI.getBotPosition 0", "0/0/0"},
                                                          {"AI.getActiveStrategy 1", "0"},
                                                          {"AI.getStrategyHeat 0 2", "0/0"}})
        EXPECT_EQ(line(query), answer) << query;
}

TEST_F(QueryWithoutBotsTest, AnswersThePositionAndTheRotationOfTheFirstPlayersObject)
{
    EXPECT_EQ(line("AI.getRendCameraPosition"), "0/0/0") << "no player";
    EXPECT_EQ(line("AI.getRendCameraRotation"), "0/0/0") << "no player";
    IPlayer* player = players().createPlayer(KVPlayer::ClassId, "Viewer", -1);
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(line("AI.getRendCameraPosition"), "0/0/0") << "the player controls nothing";

    auto* parent = new worldtest::FakeVehicle;
    auto* seat = new worldtest::FakeVehicle;
    for (worldtest::FakeVehicle* v : {parent, seat})
        v->getCameras().push_back(nullptr); // a player takes only an object with a view
    Mat4 turned = Mat4::identity();
    turned.setRotation(Vec3(90.0f, 0.0f, 0.0f));
    turned.rows[3] = Vec4(5.0f, 6.0f, 7.0f, 1.0f);
    parent->setAbsoluteMatrix(turned);
    player->setVehicle(parent, 0);
    EXPECT_EQ(line("AI.getRendCameraPosition"), "5/6/7");
    EXPECT_EQ(line("AI.getRendCameraRotation"), "90/0/0");

    // An attached object reports its rotation relative to its parent.
    parent->addChild(seat);
    Mat4 local = Mat4::identity();
    local.setRotation(Vec3(30.0f, 0.0f, 0.0f));
    seat->setLocalMatrix(local);
    player->setVehicle(seat, 0);
    EXPECT_EQ(line("AI.getRendCameraRotation"), "30/0/0");

    player->setVehicle(nullptr, -1);
    parent->removeChild(seat);
    seat->release();
    parent->release();
}
} // namespace

namespace
{
// The bot's own records the behaviours read: the seat the game assigned and the scout mark.
TEST_F(BotConsoleTest, AVehicleSeatIsTheAssignedEntryUntilTheBotIsReset)
{
    AiBot& b = *bot(0);
    ASSERT_NE(b.getVehicleHandle(), NoAiHandle);
    EXPECT_EQ(b.getAssignedEntry(), b.getVehicleHandle()) << "a body that is not a soldier";
    EXPECT_EQ(b.getAssignedTime(), b.getControlChangeTime());
    b.clearAssignedEntry();
    EXPECT_EQ(b.getAssignedEntry(), NoAiHandle);
    EXPECT_EQ(b.getAssignedTime(), -1000.0f);

    b.setScoutPointReached(true);
    b.setApproachEntry(7);
    bool changed = false;
    b.refreshVehicle(&changed);
    EXPECT_FALSE(changed) << "the same body";
    b.resetState();
    EXPECT_FALSE(b.isScoutPointReached());
    EXPECT_EQ(b.getAssignedEntry(), NoAiHandle);
    EXPECT_EQ(b.getBodyRadius(), b.getVehicleRadius());
    EXPECT_EQ(b.getUnwatchedTime(8), 0.0f) << "no ninth direction";
}
} // namespace

namespace
{
// The radio and object fronts of the AI as scripts use them.
class AiFrontsTest : public aitest::AiFixture
{
};

TEST_F(AiFrontsTest, RadioSubscriptionsInTheirThreeFormsAndTheObjectSideOnlyWithItsTarget)
{
    const std::string refused = "Unknown object or method!";
    EXPECT_EQ(line("AIRadio.subscribeToMessage RMShipSpotted"), refused) << "no radio before setMaxNBots";
    EXPECT_EQ(line("Object.aiSide"), refused) << "no active object";
    EXPECT_EQ(line("Object.aiSide 2"), refused);
    for (const char* tuning : {"AIBotManager.getLodLevelFullTicks", "AIBotManager.setSensingQuotient 1 1",
                               "AIBotManager.enableBotScriptDebugger 1"})
        EXPECT_EQ(line(tuning), refused) << tuning << ": no bot manager before AI.init";
    line("AI.init 0");
    EXPECT_EQ(line("AIBotManager.getLodLevelFullTicks"), "3");

    line("aiSettings.setMaxNBots 2");
    ASSERT_NE(aiRadio(), nullptr);
    const struct
    {
        const char* line;
        u32 id;
        f32 rate, gain;
    } cases[] = {
        {"AIRadio.subscribeToMessage RMShipSpotted", 18, 0.1f, 0.5f},
        {"AIRadio.subscribeToMessage RMRoger 10", 1, 0.1f, 0.5f},
        {"AIRadio.subscribeToMessage RMNegative 4 0.2", 2, 0.25f, 0.2f},
        {"AIRadio.subscribeToMessage RMArtillerySupport 2 1", 59, 0.5f, 1.0f},
        {"AIRadio.subscribeToMessage RMShipSpotted 5 0.7", 18, 0.2f, 0.7f}, // subscribed again
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(line(c.line), "") << c.line;
        const AIRadio::MessageSubscription& s = aiRadio()->getSubscription(c.id);
        EXPECT_TRUE(s.enabled) << c.line;
        EXPECT_FLOAT_EQ(s.rate, c.rate) << c.line;
        EXPECT_FLOAT_EQ(s.gain, c.gain) << c.line;
    }
    // The count of the messages names none: nothing is subscribed beyond the table.
    line("AIRadio.subscribeToMessage RMNumberOfRadioMessages");
    EXPECT_FALSE(aiRadio()->getSubscription(60).enabled);
}
} // namespace
