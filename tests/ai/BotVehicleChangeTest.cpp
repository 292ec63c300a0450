// A bot following its player: the switch to a new controlled object (its view, the unit's
// side, the vehicle type's setup and default order), the liveness pulse, the side change and
// a teammate's request for the bot's vehicle.
#include "AiTestSupport.h"

#include "AIInterfaces/AiUnitEntry.h"
#include "AIInterfaces/IAIMain.h"
#include "ai/AIMain.h"
#include "ai/AiBot.h"
#include "ai/AiUnit.h"
#include "ai/BotManager.h"
#include "ai/BotOrders.h"
#include "game/KVPlayer.h"

#include <gtest/gtest.h>

using namespace vesk::tyr3;
using namespace vesk::tyr3::ai;
using kv::game::KVPlayer;

namespace
{
// The AI knows a single vehicle type, test_tank. A test picks whether its bot drives a body of
// that template or one without a template, which matches no type.
class BotVehicleChangeTest : public aitest::AiFixture
{
protected:
    BotVehicleChangeTest()
    {
        // The name must be the same as in aiSettings.setVehicle below; that is how a body is
        // matched to the vehicle type.
        tankTemplate->setName("test_tank");
        lines("aiSettings.setMaxNBots 2\naiSettings.setNBehaviours 4\naiSettings.setNVehiclesTypes 1\n"
              "aiSettings.setVehicle 0 test_tank\nAI.init 0");
    }
    ~BotVehicleChangeTest() override { tankTemplate->release(); }

    // A bot of side 1 whose player drives a body of the named template (none: no template).
    AiBot* bot(const std::string& name, bool typed, i32 team = 1)
    {
        IPlayer* p = players().createPlayer(KVPlayer::ClassId, name, -1);
        // Team, life and body are given before addBot, because adding the bot already takes up the
        // vehicle: the first test finds handle, unit side and order set without any further call.
        // Returns null when the manager refuses the bot.
        KVPlayer::from(p)->setTeam(team);
        KVPlayer::from(p)->setAlive(true);
        bodies.give(p, typed ? tankTemplate : nullptr);
        BotManager& manager = *getAIMain()->getBotManager();
        if (!manager.addBot(p, u32(team), nullptr, nullptr, nullptr)) return nullptr;
        return manager.getBotByPlayerId(u32(p->getPlayerId()));
    }
    // Goes through the player's current vehicle and not the bot's own handle, so the tests can
    // check one against the other.
    static AiUnit* unitOf(AiBot* b) { return AiUnit::of(b->getBody()->getPlayer()->getVehicle()); }

    // Member initialisers run before the constructor's body, so the template exists when it is
    // named there.
    worldtest::TestBoxTemplate* tankTemplate = new worldtest::TestBoxTemplate;
    aitest::BotBodies bodies;
};

TEST_F(BotVehicleChangeTest, TheBotFollowsItsControlledObjectOnceAndSetsItUp)
{
    AiBot* b = bot("Driver", true);
    ASSERT_NE(b, nullptr);
    AiUnit* unit = unitOf(b);
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(unit->getSide(), 1) << "the unit fights on the bot's side";
    EXPECT_EQ(b->getVehicleHandle(), unit->getEntryHandle(1)) << "the adding brought the bot into play";
    ASSERT_NE(b->getOrder(), nullptr);
    EXPECT_EQ(b->getOrder()->getKind(), 8u) << "an idle order where the vehicle stands";

    // Starts as true so that the false expected below proves the call wrote it.
    bool changed = true;
    b->setCurrentPlan(nullptr);
    EXPECT_FALSE(b->refreshVehicle(&changed)) << "the same vehicle again";
    EXPECT_FALSE(changed);
    EXPECT_FALSE(b->isPlanRunning()) << "a new plan is asked for all the same";

    // The player leaves the object: no vehicle, and a change.
    KVPlayer* p = KVPlayer::from(b->getBody()->getPlayer());
    // Kept for the return further down, since the player no longer knows the body once he has left
    // it.
    world::IObject* body = p->getVehicle();
    p->setVehicle(nullptr, -1);
    p->setAlive(false);
    // The return value and the flag are two different answers. The same vehicle gives false and
    // false, leaving gives true and true, and getting back in gives true and false.
    EXPECT_TRUE(b->refreshVehicle(&changed));
    EXPECT_TRUE(changed);
    EXPECT_EQ(b->getVehicleHandle(), NoAiHandle);
    // Back in: a change again, stamped with the AI time.
    p->setAlive(true);
    p->setVehicle(body, 0);
    EXPECT_TRUE(b->refreshVehicle(&changed));
    EXPECT_FALSE(changed);
    EXPECT_EQ(b->getVehicleHandle(), unit->getEntryHandle(1));
    EXPECT_FLOAT_EQ(b->getLastVehicleChange(), aiClockTime());
    b->updateVehicleFlag();
    EXPECT_FALSE(b->getVehicleFlag()) << "no aircraft";
}

TEST_F(BotVehicleChangeTest, AnObjectWithoutAVehicleTypeLeavesTheSetupUnchanged)
{
    AiBot* b = bot("Walker", false);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(b->getVehicleHandle(), NoAiHandle) << "the view is followed all the same";
    // Order and interpreter are compared by address, so replacing them with equal new ones would
    // count as a change too.
    auto* order = new HoldPositionGoal(Vec3(1.0f, 2.0f, 3.0f));
    b->setOrder(order);
    IBAPInterpreter* interpreter = b->getInterpreter();
    EXPECT_FALSE(b->setupForVehicle());
    EXPECT_EQ(b->getOrder(), order);
    EXPECT_EQ(b->getInterpreter(), interpreter);
}

TEST_F(BotVehicleChangeTest, TheLivenessPulseAndTheSideChange)
{
    AiBot* b = bot("Pulse", true);
    ASSERT_NE(b, nullptr);
    KVPlayer* p = KVPlayer::from(b->getBody()->getPlayer());
    EXPECT_FALSE(b->isDeadOrJustSpawned());
    p->setAlive(false);
    // The question has a memory, so the order and number of these calls matter. It stays true
    // while the player is dead, is true once more on the first call after the spawn, and that call
    // uses the pulse up.
    EXPECT_TRUE(b->isDeadOrJustSpawned());
    EXPECT_TRUE(b->isDeadOrJustSpawned());
    p->setAlive(true);
    EXPECT_TRUE(b->isDeadOrJustSpawned()) << "once after the spawn";
    EXPECT_FALSE(b->isDeadOrJustSpawned());

    // The side is held in three places, the bot, the unit of its vehicle and the player, and one
    // call has to move them together.
    EXPECT_TRUE(b->setSide(2));
    EXPECT_EQ(b->getSide(), 2u);
    EXPECT_EQ(unitOf(b)->getSide(), 2) << "the vehicle's unit moves with the bot";
    EXPECT_EQ(p->getTeam(), 2);
}

TEST_F(BotVehicleChangeTest, OnlyATeammateRecordsARequestForTheVehicle)
{
    AiBot* b = bot("Holder", true);
    ASSERT_NE(b, nullptr);
    IPlayer* enemy = players().createPlayer(KVPlayer::ClassId, "Enemy", -1);
    KVPlayer::from(enemy)->setTeam(2);
    IPlayer* mate = players().createPlayer(KVPlayer::ClassId, "Mate", -1);
    KVPlayer::from(mate)->setTeam(1);

    // Null and the enemy come first, while nothing has been recorded, so a wrongly accepted
    // request would show in the handle and the time.
    b->onTeammateWantsVehicle(nullptr);
    b->onTeammateWantsVehicle(enemy);
    EXPECT_EQ(b->getVehicleRequestHandle(), NoAiHandle);
    // The lowest finite float: the stamp of a bot that has never had a request.
    EXPECT_FLOAT_EQ(b->getVehicleRequestTime(), -3.4028235e38f);
    b->onTeammateWantsVehicle(mate);
    EXPECT_EQ(b->getVehicleRequestHandle(), unitOf(b)->getEntryHandle(1));
    EXPECT_FLOAT_EQ(b->getVehicleRequestTime(), aiClockTime());
    b->clearVehicleRequest();
    EXPECT_EQ(b->getVehicleRequestHandle(), NoAiHandle);
    // Clearing leaves -1000 and not the starting stamp, so the two states differ in time;
    // NoAiHandle is what they share.
    EXPECT_FLOAT_EQ(b->getVehicleRequestTime(), -1000.0f);
}
} // namespace
