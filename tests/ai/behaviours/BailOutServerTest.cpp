// A bot seated in a tank on an in-process server runs the bail-out plan through its own
// decision and plan steps: the use button its plan presses for one update reaches the server
// as the bot's input, and its player leaves the tank for his soldier.
#include "AiTestSupport.h"
#include "PhysicalTestDoubles.h"

#include "AIInterfaces/IAIMain.h"
#include "AIPlanInterpreter/BAPInterpreter.h"
#include "ai/AIMain.h"
#include "ai/AITemplate.h"
#include "ai/AITemplatePlugIn.h"
#include "ai/AiBot.h"
#include "ai/AiPlugInInstance.h"
#include "ai/AiUnit.h"
#include "ai/BotManager.h"
#include "ai/behaviours/BBIdle.h"
#include "ai/behaviours/BehaviourBase.h"
#include "ai/plan/EntryTrigger.h"
#include "ai/planbuilders/BBPBailOut.h"
#include "foundation/ClassRegistry.h"
#include "game/KVPlayer.h"
#include "input/InputVocabulary.h"
#include "session/server/GameServer.h"
#include "support/SteeredBody.h"
#include "world/IObjectManager.h"
#include "world/PlayerControl.h"

#include <gtest/gtest.h>

#include <map>

namespace behaviourtest
{
namespace
{
using namespace vesk::tyr3;
using namespace vesk::tyr3::ai;
using kv::game::KVPlayer;

constexpr u32 WalkerClass = 99891;
world::ICamera* gWalkerCamera = nullptr;

// The soldier a player walks in and returns to when he leaves a vehicle.
class Walker final : public testsupport::SteeredBody
{
public:
    explicit Walker(world::IObjectTemplate* t) : SteeredBody(t, gWalkerCamera) {}

private:
    ~Walker() override = default;
};

using WalkerTemplate = aitest::BodyTemplate<WalkerClass, Walker>;

// Wins every decision and hands over its builder's plan.
class BailingBehaviour final : public BehaviourBase
{
public:
    explicit BailingBehaviour(PlanBuilderBase* builder)
        : BehaviourBase(0, 0, builder, {}, nullptr, nullptr, "Bailing", 2)
    {
    }
    f32 think(IBot* bot, bool, f32 weight) override { return storeUtility(bot, weight); }
};

KV_MODULE_CLASS_LIST(bailOutServerClasses)
KV_REGISTER_CLASS(bailOutServerClasses, WalkerTemplate, WalkerClass, "test.kv.BailOutWalker");

class BailOutServerTest : public aitest::AiServerFixture
{
protected:
    BailOutServerTest()
    {
        static const bool registered =
            (classRegistry().registerModule(new StandardClassModule(bailOutServerClasses())), true);
        (void)registered;
        aitest::startGameClasses();
        camera = templates().createTemplateByTypeName("Camera", "bail_camera")->createObject();
        camera->init();
        gWalkerCamera = queryInterfaceAs<world::ICamera>(camera);
        templates().createTemplate(WalkerClass, "bail_walker");
        // A tank with a camera (a player takes only what he can see through) and an exit.
        lines("ObjectTemplate.create Camera bail_tank_cam\n"
              "ObjectTemplate.create PlayerControlObject bail_tank\n"
              "ObjectTemplate.setSoldierExitLocation -3/0/0 0/0/0\n"
              "ObjectTemplate.addTemplate bail_tank_cam");
        interpreter.addEntry(&trigger);
        interpreter.allowType(BAPSTSerial, BLLFull);
        interpreter.allowType(BAPSTUpdateVehicle, BLLFull);
    }
    ~BailOutServerTest() override { gWalkerCamera = nullptr; }

    // A bot of a player seated in the tank (his soldier beside it) whose AI unit is made of
    // unitTemplate; the bot follows the tank as its vehicle.
    AiBot* seatedBot(AITemplate& unitTemplate)
    {
        lines("aiSettings.setMaxNBots 2\naiSettings.setNBehaviours 2\nAI.init 0");
        BotManager& manager = *getAIMain()->getBotManager();
        server->setGameState(kv::game::GameState::Playing);
        const i32 id = server->createPlayer("Crew", 1, nullptr, Vec3(), true);
        player = KVPlayer::from(server->getPlayer(id));
        if (!getAIMain()->activateBot(player, 1, nullptr)) return nullptr;
        AiBot* bot = manager.getBotByPlayerId(u32(id));
        soldier = aitest::placeObject("bail_walker", Vec3(20.0f, 0.0f, 20.0f));
        tank = aitest::placeObject("bail_tank", Vec3(20.0f, 0.0f, 20.0f));
        if (!bot || !soldier || !tank) return nullptr;
        // Neither is networked: the server answers false but seats the player all the same.
        server->enterVehicle(player, soldier, 1);
        player->setAlive(true);
        server->enterVehicle(player, tank, 0);
        if (player->getVehicle() != tank || player->getSecondaryObject() != soldier) return nullptr;
        // A seated player may leave a second after his last change.
        for (int i = 0; i < 15; ++i)
            server->simulateFrame(0.1f);
        if (player->getVehicle() != tank) return nullptr;

        // The tank carries an AI unit: the bot's decisions follow it as the bot's vehicle.
        AiUnit* unit = AiUnitFactory::create(&unitTemplate, 0, tank);
        if (!unit) return nullptr;
        tank->setComponent(world::ComponentId::AiUnitPart, unit);
        unit->release();
        server->simulateFrame(0.1f);
        return bot->getVehicleHandle() == unit->getEntryHandle(1) ? bot : nullptr;
    }

    world::IObject* camera = nullptr;
    KVPlayer* player = nullptr;
    world::IObject* soldier = nullptr;
    world::IObject* tank = nullptr;
    EntryTrigger trigger;
    BAPInterpreter interpreter{BAPStatementTypeCount};
};

TEST_F(BailOutServerTest, TheOneUpdateUsePressTakesTheBotOutOfTheTank)
{
    static AITemplate unitTemplate("bail_tank_unit");
    AiBot* bot = seatedBot(unitTemplate);
    ASSERT_NE(bot, nullptr);
    BBPBailOut builder(1);
    BailingBehaviour bailing(&builder);
    bot->addBehaviour(&bailing, 0);
    bot->setInterpreter(&interpreter);
    builder.enable(bot);
    const AiHandle tankEntry = bot->getVehicleHandle();

    // One decision and plan step per server frame; the AI update hands the bot's inputs to
    // its player.
    std::vector<bool> used, onFoot;
    for (int update = 0; update < 3; ++update)
    {
        server->simulateFrame(0.1f);
        used.push_back(bot->getHandedInputs().isActive(io::c_PIUse));
        onFoot.push_back(player->getVehicle() == soldier);
    }
    EXPECT_EQ(used, (std::vector<bool>{true, false, false})) << "use is down for exactly one update";
    EXPECT_EQ(onFoot, (std::vector<bool>{true, true, true})) << "out at the press, and not back in";
    world::IPlayerControlObject* seat = world::findPlayerControlObject(tank);
    ASSERT_NE(seat, nullptr);
    EXPECT_EQ(seat->getPlayer(), nullptr);
    EXPECT_TRUE(bot->isVehicleCheckPending()) << "the bot waits for something to control and looks again";
    EXPECT_EQ(bot->getVehicleHandle(), NoAiHandle);
    EXPECT_EQ(bot->getLeftVehicle(), tankEntry) << "the vehicle-change rating's left vehicle";
    EXPECT_GT(bot->getLeftVehicleTime(), -1000.0f);
    EXPECT_LE(bot->getLeftVehicleTime(), aiClockTime());

    bot->addBehaviour(nullptr, 0);
    bot->setInterpreter(nullptr);
}

// The bail-out behaviour against idling: a damaged tank is left, an intact one kept.
class BailOutHealthTest : public BailOutServerTest, public testing::WithParamInterface<f32>
{
protected:
    // One unit template per health, alive as long as the tanks that use it.
    static AITemplate& unitTemplate(f32 health)
    {
        static std::map<f32, AITemplate> templates;
        auto [it, made] = templates.try_emplace(health, "bail_tank_health");
        if (made)
        {
            auto* physical = new aitest::TestPhysicalPlugIn;
            physical->health = health;
            it->second.addPlugIn(physical);
        }
        return it->second;
    }
};

TEST_P(BailOutHealthTest, TheBailOutBehaviourLeavesOnlyADamagedTank)
{
    const f32 health = GetParam();
    AiBot* bot = seatedBot(unitTemplate(health));
    ASSERT_NE(bot, nullptr);
    BBPBailOut builder(1);
    BBBailOut bailOut(1, 0, &builder, nullptr, nullptr);
    BBIdle idle(0, 0, nullptr, nullptr, nullptr);
    bot->addBehaviour(&idle, 0);
    bot->addBehaviour(&bailOut, 1);
    bot->setInterpreter(&interpreter);
    for (int update = 0; update < 3; ++update)
        server->simulateFrame(0.1f);
    EXPECT_EQ(player->getVehicle() == soldier, health < 1.0f);
    EXPECT_FLOAT_EQ(bailOut.getUtility(bot), health < 1.0f ? 1.5f : 0.0f);

    bot->addBehaviour(nullptr, 0);
    bot->addBehaviour(nullptr, 1);
    bot->setInterpreter(nullptr);
}
INSTANTIATE_TEST_SUITE_P(Health, BailOutHealthTest, testing::Values(1.0f, 0.5f));
} // namespace
} // namespace behaviourtest
