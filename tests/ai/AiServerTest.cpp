/*
 * Drives the AI through a running server, with console lines and direct server calls, and checks
 * that server events reach it. Simulated frames move the AI clock, a removed player leaves the
 * level-of-detail records, a driver's team becomes the side of the vehicle's AI unit, and a server
 * hook reports the vehicle that a bot has asked for. Side and bot limits are set before AI.init in
 * the tests that need them, and the AI objects are looked up after it.
 */
#include "AiTestSupport.h"

#include "ai/AILifecycle.h"
#include "ai/AIMain.h"
#include "ai/AiBot.h"
#include "ai/BotManager.h"
#include "ai/AITemplate.h"
#include "ai/AiUnit.h"
#include "ai/LODManager.h"
#include "game/Game.h"
#include "game/KVPlayer.h"
#include "session/server/GameServer.h"
#include "session/server/ServerRuleHooks.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

using namespace vesk::tyr3;
using namespace vesk::tyr3::ai;

namespace
{
using AiServerTest = aitest::AiServerFixture;

TEST_F(AiServerTest, TheClockAdvancesEverySimulationFrameAndStandsStillWhilePaused)
{
    ASSERT_NE(server, nullptr);
    server->simulateFrame(0.1f);
    EXPECT_EQ(getAIMain(), nullptr) << "no AI before AI.init";

    line("AI.init 0");
    AIMain* ai = getAIMain();
    ASSERT_NE(ai, nullptr);
    // Three frames of 0.25 add up to 0.75. The 0.1 frame simulated before AI.init is not in the
    // sum, because the clock starts with the AI.
    for (int i = 0; i < 3; ++i)
        server->simulateFrame(0.25f);
    EXPECT_FLOAT_EQ(ai->getTime(), 0.75f);
    EXPECT_FLOAT_EQ(ai->getFrameTime(), 0.25f);

    server->setGameState(kv::game::GameState::Paused);
    server->simulateFrame(0.25f);
    EXPECT_FLOAT_EQ(ai->getTime(), 0.75f) << "paused";

    server->setGameState(kv::game::GameState::Playing);
    server->simulateFrame(0.5f);
    // 0.75 + 0.5: the paused frame's 0.25 is not made up later.
    EXPECT_FLOAT_EQ(ai->getTime(), 1.25f);

    line("AI.kill");
    server->simulateFrame(0.5f);
    EXPECT_EQ(getAIMain(), nullptr);
}

TEST_F(AiServerTest, APlayerWhoLeavesLeavesTheLevelOfDetailSweep)
{
    ASSERT_NE(server, nullptr);
    line("AI.init 0");
    const i32 first = server->createPlayer("First", 1, nullptr, Vec3(), false);
    const i32 second = server->createPlayer("Second", 2, nullptr, Vec3(), false);
    // Both players exist before the manager is created, so its two records show that creation
    // takes in players already on the server.
    EXPECT_EQ(line("aiSettings.createLODManager 300 1"), "LODManager created.");
    LODManager& lod = *LODManager::getInstance();
    EXPECT_EQ(lod.getRecords().size(), 2u);
    server->removePlayer(second);
    EXPECT_EQ(lod.getRecords().count(second), 0u) << "the server told the manager";
    EXPECT_EQ(lod.getRecords().count(first), 1u);
    // The reference lod is dead after this call, so no check on the records may follow it.
    destroyLODManager();
}
// A player who takes a vehicle gives its AI unit his team as its side, so that the other
// side's bots can tell him for an enemy; a team the AI has no side for is refused with a line.
TEST_F(AiServerTest, APlayerWhoTakesAVehicleGivesItsAiUnitHisTeam)
{
    ASSERT_NE(server, nullptr);
    aitest::startGameClasses();
    lines("aiSettings.setNSides 2\nAI.init 0");
    ASSERT_NE(getAIMain(), nullptr);
    lines("ObjectTemplate.create Camera team_tank_cam\n"
          "ObjectTemplate.create PlayerControlObject team_tank\n"
          "ObjectTemplate.addTemplate team_tank_cam");
    server->setGameState(kv::game::GameState::Playing);
    // Static, so that the template outlives the units, which are created with a pointer to it.
    static AITemplate unitTemplate("team_tank_unit");
    struct Case
    {
        i32 team;
        i32 side;
        bool refused;
    };
    // With setNSides 2 the sides 1 and 2 exist. Team 3 has none, so its unit stays at side 0 and
    // gets no entry.
    const Case cases[] = {{2, 2, false}, {1, 1, false}, {3, 0, true}};
    for (const Case& c : cases)
    {
        const std::string name = "Driver" + std::to_string(c.team);
        world::IObject* tank = aitest::placeObject("team_tank", Vec3(20.0f * f32(c.team), 0.0f, 20.0f));
        ASSERT_NE(tank, nullptr);
        AiUnit* unit = AiUnitFactory::create(&unitTemplate, 0, tank);
        ASSERT_NE(unit, nullptr);
        // The object holds the unit once the component is set, so the caller's own reference can
        // be released and the unit still lives for the checks below.
        tank->setComponent(world::ComponentId::AiUnitPart, unit);
        unit->release();
        auto* player = kv::game::KVPlayer::from(
            server->getPlayer(server->createPlayer(name, c.team, nullptr, Vec3(), false)));
        ASSERT_NE(player, nullptr);
        player->setAlive(true);
        // A capture for this case alone, opened just before the driver enters, so a refusal logged
        // in another round cannot count here.
        testsupport::LogCapture log;
        server->enterVehicle(player, tank, 0);
        ASSERT_EQ(player->getVehicle(), tank) << name;
        EXPECT_EQ(unit->getSide(), c.side) << name;
        // For team 3 this asks for side 0, which must have no entry; for teams 1 and 2 a handle
        // must exist.
        EXPECT_EQ(unit->getEntryHandle(c.side) != NoAiHandle, !c.refused) << name << ": the side's own entry";
        EXPECT_EQ(log.contains("side 3 refused"), c.refused) << name;
    }
}

// A bot's use press takes the vehicle its plan asked for: the server's hook answers the object
// of the bot's pending change, and nothing without one or for a player who is no bot.
TEST_F(AiServerTest, TheVehicleForABotIsTheOneItsPlanAskedFor)
{
    ASSERT_NE(server, nullptr);
    aitest::startGameClasses();
    lines("aiSettings.setNSides 2\naiSettings.setMaxNBots 2\nAI.init 0");
    ASSERT_NE(getAIMain(), nullptr);
    lines("ObjectTemplate.create Camera pending_tank_cam\n"
          "ObjectTemplate.create PlayerControlObject pending_tank\n"
          "ObjectTemplate.addTemplate pending_tank_cam");
    server->setGameState(kv::game::GameState::Playing);
    world::IObject* tank = aitest::placeObject("pending_tank", Vec3(20.0f, 0.0f, 20.0f));
    ASSERT_NE(tank, nullptr);
    static AITemplate unitTemplate("pending_tank_unit");
    AiUnit* unit = AiUnitFactory::create(&unitTemplate, 0, tank);
    ASSERT_NE(unit, nullptr);
    tank->setComponent(world::ComponentId::AiUnitPart, unit);
    unit->release();
    const i32 id = server->createPlayer("Walker", 1, nullptr, Vec3(), true);
    IPlayer* player = server->getPlayer(id);
    ASSERT_TRUE(getAIMain()->activateBot(player, 1, nullptr));
    // The bot is looked up by player id after activation, which takes the player the server has
    // already made.
    AiBot* bot = getAIMain()->getBotManager()->getBotByPlayerId(u32(id));
    ASSERT_NE(bot, nullptr);
    kv::session::ServerRuleHooks& hooks = kv::session::serverRuleHooks();

    EXPECT_EQ(hooks.vehicleForBot(player), nullptr) << "no pending change";
    // A team-1 driver gives the tank its side-1 entry.
    auto* human = kv::game::KVPlayer::from(server->getPlayer(server->createPlayer("Human", 1, nullptr, Vec3(), false)));
    ASSERT_NE(human, nullptr);
    human->setAlive(true);
    server->enterVehicle(human, tank, 0);
    // The request below is made with this handle. Without the driver's entry it would be
    // NoAiHandle, which means no request, so the test stops here.
    ASSERT_NE(unit->getEntryHandle(1), NoAiHandle);
    bot->requestVehicleChange(unit->getEntryHandle(1));
    EXPECT_EQ(hooks.vehicleForBot(player), tank);
    EXPECT_EQ(hooks.vehicleForBot(human), nullptr) << "no bot";
    // NoAiHandle withdraws the request, after which the hook answers null as at the start.
    bot->requestVehicleChange(NoAiHandle);
    EXPECT_EQ(hooks.vehicleForBot(player), nullptr);
}
} // namespace
