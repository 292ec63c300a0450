// The bot manager: its table and lists, lookups, the game's notifications and its tuning
// values; the personalities and moral admins of "aiSettings"; the bot commands of "AI".
#include "AiTestSupport.h"
#include "FakeSAI.h"
#include "AIInterfaces/ISearchMapManager.h"

#include "ai/AILifecycle.h"
#include "ai/AIMain.h"
#include "ai/AIRegistry.h"
#include "ai/AiBot.h"
#include "ai/AiObjectHandle.h"
#include "ai/AiUnit.h"
#include "ai/BotManager.h"
#include "ai/MoralAdmin.h"
#include "game/KVPlayer.h"
#include "session/server/GameServer.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

using namespace vesk::tyr3;
using namespace vesk::tyr3::ai;
using kv::game::KVPlayer;

namespace
{
// Tests that need the bot manager call setUp first, since AI.init brings up the AI main object
// that holds it. The player helper then supplies a player with a team and a body, ready to be
// handed to addBot.
class AiBotManagerTest : public aitest::AiFixture
{
protected:
    // The AI set up for maxBots bots of four behaviours, and its bot manager.
    BotManager& setUp(i32 maxBots)
    {
        // The bot limit and behaviour count are given before AI.init, so the manager starts with
        // them in force: a limit of 0 leaves it without a free bot.
        lines("aiSettings.setMaxNBots " + std::to_string(maxBots) + "\naiSettings.setNBehaviours 4\nAI.init 0");
        return *getAIMain()->getBotManager();
    }
    // A player of the team controlling a body with an AI unit.
    IPlayer* player(const std::string& name, i32 team = 1)
    {
        IPlayer* p = players().createPlayer(KVPlayer::ClassId, name, -1);
        KVPlayer::from(p)->setTeam(team);
        bodies.give(p);
        return p;
    }
    static u32 id(IPlayer* p) { return u32(p->getPlayerId()); }

    aitest::BotBodies bodies;
};

TEST_F(AiBotManagerTest, TuningValuesStartAtTheirDefaultsAndReadBackThroughTheConsole)
{
    setUp(2);
    // The rows build on each other: one with an empty set string reads what the rows before it
    // left. Shares are divided by their sum, so 1 3 gives 0.25 and 0.75, and 1 1 2 gives 0.5 for
    // the last. A sum of 0 leaves the old shares in place, hence still 0.25 after 0 0 0. A
    // threshold of -1 reads back as 1.
    struct Case
    {
        const char* set;
        const char* get;
        const char* answer;
    } cases[] = {
        {"", "AIBotManager.getSystemDecisionMakingQuotient", "0.2"},
        {"", "AIBotManager.getSystemPathfindingQuotient", "0.4"},
        {"", "AIBotManager.getSystemSensingQuotient", "0.4"},
        {"", "AIBotManager.getLodLevelFullTicks", "3"},
        {"", "AIBotManager.getUnplannedDecisionMakingThresholdLight", "2"},
        {"AIBotManager.setSensingQuotient 1 3", "AIBotManager.getSensingQuotient", "0.25"},
        {"", "AIBotManager.getMemoryUpdateQuotient", "0.75"},
        {"AIBotManager.setSensingQuotient 0 0", "AIBotManager.getSensingQuotient", "0.25"},
        {"AIBotManager.setPlannedDecisionMakingThreshold -1 2 3", "AIBotManager.getPlannedDecisionMakingThresholdFull", "1"},
        {"", "AIBotManager.getPlannedDecisionMakingThresholdMedium", "2"},
        {"", "AIBotManager.getPlannedDecisionMakingThresholdLight", "3"},
        {"AIBotManager.setSystemQuotient 1 1 2", "AIBotManager.getSystemSensingQuotient", "0.5"},
        {"AIBotManager.setSystemQuotient 0 0 0", "AIBotManager.getSystemDecisionMakingQuotient", "0.25"},
        {"AIBotManager.setLodLevelPriority 7 8 9", "AIBotManager.getLodLevelLightPriority", "9"},
        {"AIBotManager.setDecisionMakingInterleave 4 5", "AIBotManager.getUnplannedDecisionMakingInterleave", "5"},
    };
    for (const Case& c : cases)
    {
        if (*c.set) line(c.set);
        EXPECT_EQ(line(c.get), c.answer) << c.set << " / " << c.get;
    }
    BotManager& bots = *getAIMain()->getBotManager();
    ASSERT_TRUE(bots.addUnspawnedBot(player("A"), 1, nullptr, nullptr));
    // The reset takes away the bots and also the tuning set above: the sensing share goes from
    // 0.25 back to 0.5, the full threshold from 1 to 0.5 and the light priority from 9 to 1.
    EXPECT_TRUE(bots.reset());
    const u32 free = bots.getFreeBotCount();
    EXPECT_EQ(bots.getBotCount(), 0u);
    EXPECT_EQ(bots.getLastAddedBot(), nullptr) << "no pointer to a deleted bot";
    EXPECT_DOUBLE_EQ(bots.getSensingQuotient(), 0.5);
    EXPECT_DOUBLE_EQ(bots.getPlannedDecisionMakingThresholdFull(), 0.5);
    EXPECT_EQ(bots.getLodLevelLightPriority(), 1u);
    EXPECT_TRUE(bots.addBot(player("B"), 1, nullptr, nullptr, nullptr));
    EXPECT_EQ(bots.getFreeBotCount(), free - 1) << "the next add binds a blank bot";
}

// Follows one bot record through two players. Deactivating takes a bot of the side out of play but
// keeps its record in the table, so the count stays 2 while one is active and one deactivated.
// Reactivating gives that record to another player under the same index, and the old player's id
// stops finding it.
TEST_F(AiBotManagerTest, UnspawnedBotsAreDeactivatedBySideAndReactivatedInTheirRecord)
{
    BotManager& bots = setUp(4);
    IPlayer* a = player("A");
    IPlayer* b = player("B");
    ASSERT_TRUE(bots.addUnspawnedBot(a, 1, nullptr, nullptr));
    ASSERT_TRUE(bots.addUnspawnedBot(b, 1, nullptr, nullptr));
    EXPECT_NE(bots.getBot(0)->getIndex(), bots.getBot(1)->getIndex());
    u32 leaving = 0;
    // The return value is the bot's place in the table, 0 for A as getBot(0) confirms below, or -1
    // when the side has no bot to give. The player's id goes out through the pointer, which may be
    // left out.
    EXPECT_EQ(bots.deactivateBotOfSide(1, &leaving), 0);
    EXPECT_EQ(leaving, id(a));
    EXPECT_EQ(bots.getBotCount(), 2u);
    EXPECT_EQ(bots.getNumberOfActiveBots(), 1u);
    EXPECT_EQ(bots.getNumberOfDeactivedBots(), 1u);
    EXPECT_EQ(bots.deactivateBotOfSide(2), -1);
    AiBot* reused = bots.getBot(0);
    EXPECT_TRUE(reused->isDisabled());
    EXPECT_EQ(reused->getBody()->getPlayer(), nullptr);

    IPlayer* c = player("C", 1);
    const u32 index = reused->getIndex();
    ASSERT_TRUE(bots.reactivateBot(c, 1, "Charlie"));
    EXPECT_EQ(bots.getBotByPlayerId(id(a)), nullptr) << "the old player finds nothing";
    EXPECT_EQ(bots.getBotByPlayerId(id(c)), reused);
    EXPECT_EQ(reused->getIndex(), index);
    EXPECT_EQ(c->getName(), "Charlie");
    EXPECT_FALSE(reused->isDisabled());
    EXPECT_FALSE(bots.reactivateBot(player("D"), 1, "Delta")) << "none deactivated";
    // One past the end is a quiet null from getBot; getBotAt also gives null but logs the place
    // asked for.
    EXPECT_EQ(bots.getBot(bots.getBotCount()), nullptr);
    {
        testsupport::LogCapture log;
        EXPECT_EQ(bots.getBotAt(9), nullptr);
        EXPECT_TRUE(log.contains("no bot at 9"));
    }
}

// The weights count from the bot's first decision, with or without a morale model (the side
// may have no standard one) and a personality.
TEST_F(AiBotManagerTest, AnActivatedBotHasItsBehaviourWeightsAtOnce)
{
    setUp(4);
    // Four entries match the four behaviours of setUp. The weights come as a bare pointer, so the
    // comparisons below read exactly four floats and would need changing together with that count.
    const std::vector<f32> personality{0.5f, 1.0f, 0.0f, 2.0f};
    const std::vector<f32> ones(4, 1.0f);
    IPlayer* plain = player("Plain");
    ASSERT_TRUE(getAIMain()->activateBot(plain, 1, nullptr));
    BotManager& bots = *getAIMain()->getBotManager();
    AiBot* bot = bots.getBotByPlayerId(id(plain));
    ASSERT_NE(bot, nullptr);
    EXPECT_EQ(std::vector<f32>(bot->getEffectiveWeights(), bot->getEffectiveWeights() + 4), ones);

    IPlayer* shaped = player("Shaped", 2);
    // The default moral admin leaves the weights of a fresh bot equal to the personality, so 0.5,
    // 1, 0 and 2 come back unchanged. It is made for the same four behaviours.
    ASSERT_TRUE(bots.addUnspawnedBot(shaped, 2, makeDefaultMoralAdmin(4), &personality));
    bot = bots.getBotByPlayerId(id(shaped));
    ASSERT_NE(bot, nullptr);
    EXPECT_EQ(std::vector<f32>(bot->getEffectiveWeights(), bot->getEffectiveWeights() + 4), personality);
}

// addBot binds one of the blank bots made for the limit, and with a limit of 0 there is none.
// addUnspawnedBot does not depend on a blank one, so it succeeds and the count goes past the
// limit.
TEST_F(AiBotManagerTest, TheLimitRefusesAddBotButNotAnUnspawnedBot)
{
    BotManager& bots = setUp(0);
    EXPECT_EQ(bots.getFreeBotCount(), 0u);
    EXPECT_FALSE(bots.addBot(player("A"), 1, nullptr, nullptr, nullptr));
    EXPECT_TRUE(bots.addUnspawnedBot(player("B"), 1, nullptr, nullptr));
    EXPECT_EQ(bots.getBotCount(), 1u);
}

// Mixes addBot, which takes a blank bot, with addUnspawnedBot, which can make a new one. With a
// limit of 3 the indexes must be 0, 1 and 2 in some order: three different values below 3. A
// shared index would let two bots use one per-bot row, and a larger one would reach past the last
// row.
TEST_F(AiBotManagerTest, BlankAndNewBotsNeverShareAnIndex)
{
    BotManager& bots = setUp(3);
    IPlayer* a = player("A");
    ASSERT_TRUE(bots.addBot(a, 1, nullptr, nullptr, nullptr));
    AiBot* first = bots.getLastAddedBot();
    EXPECT_FALSE(bots.addBot(a, 1, nullptr, nullptr, nullptr)) << "the player has a bot";
    EXPECT_EQ(bots.getLastAddedBot(), first) << "unchanged by the refusal";
    EXPECT_EQ(bots.getBotCount(), 1u);
    ASSERT_TRUE(bots.addUnspawnedBot(player("B"), 2, nullptr, nullptr));
    ASSERT_TRUE(bots.addBot(player("C"), 2, nullptr, nullptr, nullptr));
    std::set<u32> indexes;
    for (u32 i = 0; i < bots.getBotCount(); ++i) indexes.insert(bots.getBot(i)->getIndex());
    EXPECT_EQ(indexes.size(), 3u);
    EXPECT_LT(*indexes.rbegin(), 3u) << "within the per-bot rows";
    EXPECT_EQ(bots.getBotByName("B"), bots.getBot(1));
    EXPECT_EQ(bots.getBotByName("b"), nullptr) << "case counts";
}

// The test plays the game's part: it sets the player's alive flag and sends the notifications
// itself. Waiting for spawn follows the notifications, while deactivateBot looks at whether the
// player lives.
TEST_F(AiBotManagerTest, DeathSpawnAndLeavingMoveTheBot)
{
    BotManager& bots = setUp(2);
    IPlayer* a = player("A");
    KVPlayer* p = KVPlayer::from(a);
    p->setAlive(true);
    ASSERT_TRUE(bots.addBot(a, 1, nullptr, nullptr, nullptr));
    AiBot* bot = bots.getBotByPlayerId(id(a));
    ASSERT_NE(bot, nullptr);
    EXPECT_FALSE(bot->isWaitingForSpawn());
    EXPECT_EQ(bots.deactivateBot(id(a)), -1) << "a placed bot whose player lives";

    world::IObject* soldier = makeObject("soldier");
    p->setSecondaryObject(soldier);
    bots.onBotSpawned(id(a));
    EXPECT_EQ(bots.getBotByObject(soldier), bot);
    p->setAlive(false);
    bots.onBotKilled(id(a));
    EXPECT_TRUE(bot->isWaitingForSpawn());
    EXPECT_EQ(bots.getBotByObject(soldier), nullptr) << "a dead bot's body";
    p->setAlive(true);
    bots.onBotSpawned(id(a));
    EXPECT_FALSE(bot->isWaitingForSpawn());
    // No onBotKilled is sent here. The bot is not waiting for a spawn, and the dead player alone
    // is enough to let it be deactivated.
    p->setAlive(false);
    EXPECT_EQ(bots.deactivateBot(id(a)), 0) << "out of play";

    IPlayer* b = player("B");
    ASSERT_TRUE(bots.addUnspawnedBot(b, 1, nullptr, nullptr));
    // The pointer stays usable after the player leaves, because leaving disables the record and
    // does not delete it.
    AiBot* second = bots.getLastAddedBot();
    bots.onPlayerLeaving(b);
    EXPECT_EQ(bots.getBotByPlayerId(id(b)), nullptr);
    EXPECT_TRUE(second->isDisabled());
    EXPECT_EQ(second->getBody()->getPlayer(), nullptr) << "never left pointing at the freed player";
    // The player has to drop the soldier before the test releases it, or it could keep a pointer
    // to a freed object.
    p->setSecondaryObject(nullptr);
    soldier->release();
}

TEST_F(AiBotManagerTest, ASpawnKeepsItsPositionAndABotsTrackedObjectIsTheOneItFollows)
{
    BotManager& bots = setUp(2);
    IPlayer* a = players().createPlayer(KVPlayer::ClassId, "A", -1);
    KVPlayer::from(a)->setTeam(1);
    // The body is given by hand because the test needs the vehicle itself. Its position is set
    // before the spawn notification, so that the bot's spawn position has a known value to match.
    worldtest::FakeVehicle* body = bodies.give(a);
    body->setAbsolutePosition(Vec3(12.0f, 3.0f, -40.0f));
    KVPlayer::from(a)->setAlive(true);
    ASSERT_TRUE(bots.addBot(a, 1, nullptr, nullptr, nullptr));
    AiBot* bot = bots.getBotByPlayerId(id(a));
    ASSERT_NE(bot, nullptr);
    bots.onBotKilled(id(a));
    bots.onBotSpawned(id(a));
    EXPECT_EQ(*bot->getSpawnPosition(), Vec3(12.0f, 3.0f, -40.0f)) << "where the bot came into play";

    EXPECT_EQ(bots.getBotTrackedObject(a), nullptr) << "a player the AI does not control";
    // From here one condition is added at a time: flagged as a bot, then following a unit.
    // Together with being alive they give the followed player's vehicle; when the player is no
    // longer alive the answer is null again.
    KVPlayer::from(a)->setBot(true);
    EXPECT_EQ(bots.getBotTrackedObject(a), nullptr) << "the bot follows nothing";
    IPlayer* b = player("B");
    AiUnit* followed = AiUnit::of(b->getVehicle());
    ASSERT_NE(followed, nullptr);
    bot->setFollowHandle(followed->getEntry(1));
    EXPECT_EQ(bots.getBotTrackedObject(a), b->getVehicle());
    EXPECT_EQ(bots.getBotTrackedObject(nullptr), nullptr);
    KVPlayer::from(a)->setAlive(false);
    EXPECT_EQ(bots.getBotTrackedObject(a), nullptr) << "out of play";
}

TEST_F(AiBotManagerTest, AnAircraftKeepsItsThrottleWhenTheInputsAreReleased)
{
    BotManager& bots = setUp(3);
    // The throttle of 0.8 must survive for the two aircraft and drop to 0 for the tank, while yaw
    // and crouch are released in the three cases alike.
    struct Case
    {
        const char* name;
        bool aircraft;
        f32 throttle;
        bool obstructed;
    } const cases[] = {{"Plane", true, 0.8f, false}, {"Tank", false, 0.0f, false}, {"Jet", true, 0.8f, true}};
    for (const Case& c : cases)
    {
        bodies.extraInformationTypes = c.obstructed ? 1u << ITObstructedView : 0u;
        IPlayer* p = players().createPlayer(KVPlayer::ClassId, c.name, -1);
        KVPlayer::from(p)->setTeam(1);
        KVPlayer::from(p)->setAlive(true);
        bodies.give(p, nullptr, c.aircraft);
        ASSERT_TRUE(bots.addBot(p, 1, nullptr, nullptr, nullptr));
        AiBot* bot = bots.getBotByPlayerId(id(p));
        ASSERT_NE(bot, nullptr);
        bot->refreshVehicle(nullptr);
        io::PlayerInputSnapshot& in = bot->getInputs();
        in.setInput(io::c_PIThrottle, 0.8f);
        in.setInput(io::c_PIYaw, 0.5f);
        in.setInput(AiBot::PICrouch, 1.0f);
        bot->resetInputs(true, true, true);
        EXPECT_EQ(in.values[io::c_PIThrottle], c.throttle) << c.name;
        EXPECT_EQ(in.values[io::c_PIYaw], 0.0f) << c.name;
        EXPECT_EQ(in.values[AiBot::PICrouch], 0.0f) << c.name << ": no foot soldier";

        // A cockpit's obstructed view senses in the narrow cones.
        const f64 budget = 0.0;
        // A budget of 0 is enough: the view category must be right even when no time is left for
        // sensing.
        bot->sense(&budget);
        EXPECT_EQ(bot->getViewCategory(), c.obstructed ? 1u : 0u) << c.name;
    }
}

// What the AI core tells a side's strategic AI, in order.
class CallLogSAI final : public aitest::FakeSAI
{
public:
    using FakeSAI::FakeSAI;
    // Records the calls instead of planning, as one word and a number. Adding and removing pass
    // the bot itself, the other calls an id, and for one bot the test expects the same number from
    // both.
    void addUnit(IBot* bot) override { log.push_back("add " + std::to_string(bot->getIndex())); }
    void killUnit(i32 id) override { log.push_back("kill " + std::to_string(id)); }
    void reviveUnit(i32 id) override { log.push_back("revive " + std::to_string(id)); }
    void removeUnit(IBot* bot) override { log.push_back("remove " + std::to_string(bot->getIndex())); }
    void relocateUnit(i32 id) override { log.push_back("relocate " + std::to_string(id)); }
    void update(f32 budget) override
    {
        ++updates;
        lastBudget = budget;
    }
    std::vector<std::string> log;
    i32 updates = 0;
    f32 lastBudget = 0.0f;
};

TEST_F(AiBotManagerTest, TheSidesStrategicAiFollowsItsBotsAndRunsEachAiFrame)
{
    BotManager& bots = setUp(4);
    AIMain& ai = *getAIMain();
    auto owned1 = std::make_unique<CallLogSAI>(1), owned2 = std::make_unique<CallLogSAI>(2);
    // Taken before the move: ownership goes to the AI main object, but the objects stay where they
    // are in memory, so the references remain valid as long as it keeps them.
    CallLogSAI& side1 = *owned1;
    CallLogSAI& side2 = *owned2;
    ai.setStrategicAI(1, std::move(owned1));
    ai.setStrategicAI(2, std::move(owned2));

    IPlayer* a = player("A");
    KVPlayer::from(a)->setAlive(true);
    ASSERT_TRUE(ai.addBot(a, 1, nullptr, nullptr, nullptr));
    IPlayer* b = player("B", 2);
    ASSERT_TRUE(ai.addUnspawnedBot(b, 2, nullptr, nullptr));
    EXPECT_EQ(side1.log, std::vector<std::string>{"add 0"});
    EXPECT_EQ(side2.log, std::vector<std::string>{"add 1"});

    // Deaths and spawns reach it only while the strategic AI runs.
    bots.onBotKilled(id(a));
    KVPlayer::from(a)->setAlive(false);
    bots.onBotSpawned(id(a));
    // Still just the one add. The two notifications above are not made up for once the strategic
    // AI is enabled, as the next comparison of the log shows.
    EXPECT_EQ(side1.log.size(), 1u);
    ai.setSAIEnabled(true);
    bots.onBotKilled(id(a));
    bots.onBotSpawned(id(a));
    EXPECT_EQ(side1.log, (std::vector<std::string>{"add 0", "kill 0", "revive 0"}));
    // A bot that boards a vehicle is placed again by its side's strategic AI.
    KVPlayer::from(a)->setAlive(true);
    bots.onPlayerEnteredObject(id(a), a->getVehicle());
    EXPECT_EQ(side1.log.back(), "relocate 0");

    u32 key = 0;
    // The record of B is kept when it is deactivated, so activateBot brings it back under the
    // number 1, and leaving removes it once more. The side's strategic AI hears of these steps one
    // by one.
    ASSERT_TRUE(ai.deactivateBotOfTeam(&key, 2));
    EXPECT_EQ(side2.log, (std::vector<std::string>{"add 1", "remove 1"}));
    ASSERT_TRUE(ai.activateBot(b, 2, nullptr)) << "the record comes back";
    EXPECT_EQ(side2.log.back(), "add 1");
    bots.onPlayerLeaving(b);
    EXPECT_EQ(side2.log.back(), "remove 1");

    // Each AI frame runs one slice of both cycles with the strategic share of the frame.
    updateAI(0.1f);
    EXPECT_EQ(side1.updates, 1);
    EXPECT_EQ(side2.updates, 1);
    // The slice is the frame time cut twice, by the AI's share and then by the strategic AI's
    // share. The comparison allows for rounding because the product is formed in double and then
    // narrowed to float.
    EXPECT_FLOAT_EQ(side1.lastBudget, f32(ai.getAISystemQuotient() * 0.1 * ai.getSAIQuotient()));
    ai.setSAIEnabled(false);
    updateAI(0.1f);
    EXPECT_EQ(side1.updates, 1) << "a disabled strategic AI does not run";
}

// A modifier set is a personality: one number per behaviour id, with its length fixed at creation.
// Lines that read or write a modifier act on the active set, which createBehaviourModifiers
// selects when the name is new.
TEST_F(AiBotManagerTest, ModifierSetsAreMadeFilledAndListed)
{
    AIRegistry& registry = *AIRegistry::getInstance();
    line("aiSettings.createBehaviourModifiers Early");
    EXPECT_EQ(line("aiSettings.activeBehaviourModifiers"), "") << "nothing before the behaviour count";
    EXPECT_EQ(line("aiSettings.listBehaviourModifiers"), "");
    EXPECT_FALSE(registry.setStandardMoralAdmin("default", 1));

    lines("aiSettings.setNBehaviours 4\naiSettings.setBehaviour 0 Idle\naiSettings.setBehaviour 1 Attack\n"
          "aiSettings.setBehaviour 3 Cover");
    lines("aiSettings.createBehaviourModifiers Pers\naiSettings.setBehaviourModifier Attack 0.5");
    // A new set starts at zero and lists one row per id. Id 2 has no name, so its row shows
    // nothing before the equals sign.
    EXPECT_EQ(line("aiSettings.listBehaviourModifiers"),
              "Idle = 0.000000\nAttack = 0.500000\n = 0.000000\nCover = 0.000000\n");
    lines("aiSettings.createBehaviourModifiers Other\naiSettings.createBehaviourModifiers Pers");
    EXPECT_EQ(line("aiSettings.activeBehaviourModifiers"), "Other") << "a second create changes nothing";
    line("aiSettings.activeBehaviourModifiers Pers");
    EXPECT_EQ(line("aiSettings.getBehaviourModifier Attack"), "0.5") << "values kept";
    line("aiSettings.activeBehaviourModifiers Nobody");
    EXPECT_EQ(line("aiSettings.activeBehaviourModifiers"), "Pers");

    lines("aiSettings.setNBehaviours 6\naiSettings.setBehaviour 5 Late");
    {
        testsupport::LogCapture log;
        // Late has id 5, past the last entry, 3, of a set made when the count was 4. The write is
        // logged and dropped, and the set does not grow.
        line("aiSettings.setBehaviourModifier Late 2");
        EXPECT_TRUE(log.contains("beyond the 4 entries")) << "a set keeps its length";
    }
    EXPECT_EQ(registry.findPersonality("Pers")->size(), 4u);

    EXPECT_TRUE(registry.setStandardMoralAdmin("default", 1));
    EXPECT_FALSE(registry.setStandardMoralAdmin("Default", 1));
    EXPECT_NE(getAISettings()->getStandardMoralAdmin(1), nullptr);
    EXPECT_TRUE(registry.setStandardPersonality("Pers", 2));
    // The settings point at the registry's own set and not at a copy, so the set must live as long
    // as the settings use it.
    EXPECT_EQ(getAISettings()->getStandardPersonality(2), registry.findPersonality("Pers"));
    EXPECT_FALSE(registry.setStandardPersonality("Nobody", 2));
    // The two calls give two different moral admins and the caller owns them, which is why they go
    // straight into a unique_ptr.
    std::unique_ptr<MoralAdmin> one(registry.getMoralAdmin("default"));
    std::unique_ptr<MoralAdmin> two(registry.getMoralAdmin("default"));
    EXPECT_NE(one, nullptr);
    EXPECT_NE(one, two);
}

class AiBotCommandTest : public aitest::AiServerFixture
{
protected:
    aitest::BotBodies bodies;
};

TEST_F(AiBotCommandTest, AddAndKillBotsByTheConsole)
{
    ASSERT_NE(server, nullptr);
    lines("aiSettings.setMaxNBots 4\naiSettings.setNBehaviours 4\naiSettings.setBehaviour 0 Idle\n"
          "aiSettings.createBehaviourModifiers Pers\nAI.init 0");
    for (const char* name : {"Bot1", "Bot2", "Bot3"}) ASSERT_GE(server->createPlayer(name, 1, nullptr, Vec3(), true), 0);
    BotManager& bots = *getAIMain()->getBotManager();
    {
        // A bot drives an object with an AI unit: Bot1 controls none yet.
        testsupport::LogCapture log;
        EXPECT_EQ(line("AI.addBot Bot1 1 default Pers NoEquipment"), "-1");
        EXPECT_TRUE(log.contains("Bot1 controls no object with an AI unit"));
        EXPECT_EQ(bots.getBotCount(), 0u);
    }
    for (const char* name : {"Bot1", "Bot2", "Bot3"}) bodies.give(players().findPlayer(name));

    // Each row differs from the valid line in one argument, so the logged text tells which check
    // refused it. Nothing may be left half made: the bot count stays 0, and Bot1 is accepted right
    // afterwards.
    struct Case
    {
        const char* line;
        const char* answer;
        const char* logged;
    } refusals[] = {
        {"AI.addBot Nobody 1 default Pers NoEquipment", "-1", "no player Nobody"},
        {"AI.addBot Bot1 3 default Pers NoEquipment", "-1", "team 3"},
        {"AI.addBot Bot1 1 default Nobody NoEquipment", "-1", "no personality Nobody"},
        {"AI.addBot Bot1 1 fearless Pers NoEquipment", "-1", "no moral admin fearless"},
        {"AI.addBot Bot1 1 default Pers NoSuchThing", "-1", "no object NoSuchThing"},
    };
    for (const Case& c : refusals)
    {
        testsupport::LogCapture log;
        EXPECT_EQ(line(c.line), c.answer) << c.line;
        EXPECT_TRUE(log.contains(c.logged)) << c.line << (log.messages().empty() ? std::string() : log.messages().back().text);
        EXPECT_EQ(bots.getBotCount(), 0u) << "nothing made";
    }

    // A successful add answers the bot's id, counted from 0, and -1 means refusal. The refused
    // second add uses up no id, since the next bot gets 1.
    EXPECT_EQ(line("AI.addBot Bot1 1 default Pers NoEquipment"), "0");
    EXPECT_EQ(line("AI.addBot Bot1 1 default Pers NoEquipment"), "-1") << "the player has a bot";
    EXPECT_EQ(line("AI.addUnspawnedBot Bot2 1 default Pers"), "1");
    EXPECT_EQ(line("AI.addUnspawnedBot Bot3 2 default Pers"), "2");
    EXPECT_NE(bots.getBot(0)->getMoraleModel(), nullptr) << "each bot owns its admin";
    ASSERT_NE(searchMapQueries(), nullptr);
    EXPECT_EQ(searchMapQueries()->numAStarResources(), 3u) << "one A* resource a bot below 8 bots";

    KVPlayer* bot1 = KVPlayer::from(players().findPlayer("Bot1"));
    bot1->setAlive(true);
    EXPECT_EQ(line("AI.killBotName Bot1"), "Bot Bot1 id: 0 has been killed.");
    EXPECT_FALSE(bot1->isAlive()) << "the player died";
    EXPECT_EQ(line("AI.killBotName bot1"), "Failed to find bot with name: bot1. Check caps.");
    EXPECT_EQ(line("AI.killBotId 7"), "Failed to find bot with id: 7.");
    // Bot3 was added unspawned and this test never sets it alive, yet the command accepts it and
    // answers as it does for a living bot.
    EXPECT_EQ(line("AI.killBotId 2"), "Bot Bot3 id: 2 has been killed.");
}
// Plan tracing is the bot manager's switch: bots made while it is on are traced too, and
// switching it off ends the trace of every bot.
TEST_F(AiBotCommandTest, PlanTracingReachesBotsAddedLater)
{
    ASSERT_NE(server, nullptr);
    lines("aiSettings.setMaxNBots 4\naiSettings.setNBehaviours 4\naiSettings.setBehaviour 0 Idle\n"
          "aiSettings.createBehaviourModifiers Pers\nAI.init 0");
    for (const char* name : {"Bot1", "Bot2"})
    {
        ASSERT_GE(server->createPlayer(name, 1, nullptr, Vec3(), true), 0);
        bodies.give(players().findPlayer(name));
    }
    BotManager& bots = *getAIMain()->getBotManager();
    EXPECT_EQ(line("AI.addBot Bot1 1 default Pers NoEquipment"), "0");
    EXPECT_EQ(bots.getBot(0)->getScriptDebugger(), nullptr) << "off by default";
    line("AIBotManager.enableBotScriptDebugger 1");
    EXPECT_EQ(line("AI.addUnspawnedBot Bot2 1 default Pers"), "1");
    // Bot1 existed before the switch was turned on and Bot2 came after it, so this covers both
    // ways a bot gets its debugger.
    for (u32 k : {0u, 1u})
        EXPECT_NE(bots.getBot(k)->getScriptDebugger(), nullptr) << k;
    line("AIBotManager.enableBotScriptDebugger 0");
    for (u32 k : {0u, 1u})
        EXPECT_EQ(bots.getBot(k)->getScriptDebugger(), nullptr) << k;
}

TEST_F(AiBotCommandTest, FromEightBotsOnTwoBotsShareAnAStarResource)
{
    ASSERT_NE(server, nullptr);
    lines("aiSettings.setMaxNBots 12\naiSettings.setNBehaviours 4\naiSettings.setBehaviour 0 Idle\n"
          "aiSettings.createBehaviourModifiers Pers\nAI.init 0");
    struct Case
    {
        const char* command;
        u32 resources;
    };
    // Up to seven bots, resources and bots are equal in number. From eight on there are half as
    // many, rounded up: 8 bots have 4, 9 have 5, 10 have 5 and 11 have 6. The eighth bot therefore
    // brings the number down from 7 to 4.
    const Case cases[] = {
        {"AI.addUnspawnedBot", 1}, {"AI.addUnspawnedBot", 2}, {"AI.addUnspawnedBot", 3},
        {"AI.addUnspawnedBot", 4}, {"AI.addUnspawnedBot", 5}, {"AI.addUnspawnedBot", 6},
        {"AI.addBot", 7},          {"AI.addBot", 4},          {"AI.addUnspawnedBot", 5},
        {"AI.addBot", 5},          {"AI.addUnspawnedBot", 6},
    };
    i32 n = 0;
    for (const Case& c : cases)
    {
        const std::string name = "Bot" + std::to_string(++n);
        ASSERT_GE(server->createPlayer(name, 1, nullptr, Vec3(), true), 0);
        const bool spawned = std::string(c.command) == "AI.addBot";
        // AI.addBot needs a body to drive and takes an equipment argument; AI.addUnspawnedBot
        // works here without either.
        if (spawned) bodies.give(players().findPlayer(name));
        ASSERT_EQ(line(std::string(c.command) + " " + name + " 1 default Pers" + (spawned ? " NoEquipment" : "")),
                  std::to_string(n - 1));
        EXPECT_EQ(searchMapQueries()->numAStarResources(), c.resources) << n << " bots, " << c.command;
    }
}
} // namespace
