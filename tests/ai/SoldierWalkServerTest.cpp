// A soldier bot in a running in-process server walks a path move 30 m ahead on flat test ground:
// its plan runs the soldier move entry, whose inputs reach the soldier through the server's
// player-input path, and the move finishes on its last waypoint.
#include "AiTestSupport.h"
#include "PathfindingTestSupport.h"

#include "AIPlanInterpreter/BAPInterpreter.h"
#include "ai/AIMain.h"
#include "ai/AITemplatePlugIn.h"
#include "ai/AiBot.h"
#include "ai/AiUnit.h"
#include "ai/BotManager.h"
#include "ai/behaviours/BehaviourBase.h"
#include "ai/pathfinding/SearchMapManager.h"
#include "ai/plan/BAPMoveActions.h"
#include "ai/plan/EntryInfantryMove.h"
#include "foundation/ClassRegistry.h"
#include "game/KVPlayer.h"
#include "game/KVSpawnPointManager.h"
#include "game/SpawnGroup.h"
#include "session/server/GameServer.h"
#include "support/SteeredBody.h"
#include "world/ICamera.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace vesk::tyr3;
using namespace vesk::tyr3::ai;
using kv::game::KVPlayer;

namespace soldierwalkservertest
{
constexpr u32 WalkerClass = 99872;
world::ICamera* gWalkerCamera = nullptr;

// A soldier that walks by its inputs alone: the throttle moves it along its facing at up to
// 3 m/s, a positive horizontal look turns it right at up to 1 rad/s per unit.
class Walker final : public testsupport::SteeredBody
{
public:
    explicit Walker(world::IObjectTemplate* t) : SteeredBody(t, gWalkerCamera) {}
    void handleInput(IPlayer*, const io::PlayerInputSnapshot* input, float dt) override
    {
        if (!input) return;
        const auto value = [&](io::PlayerInputId id) { return input->isSet(id) ? input->values[id] : 0.0f; };
        heading += std::clamp(value(io::c_PIMouseLookX), -4.0f, 4.0f) * dt;
        const f32 throttle = std::clamp(value(io::c_PIThrottle), -1.0f, 1.0f);
        const Vec3 forward(std::sin(heading), 0.0f, std::cos(heading));
        Mat4 m = Mat4::identity();
        m.setAxes(Vec3(forward.z, 0.0f, -forward.x), Vec3(0.0f, 1.0f, 0.0f), forward);
        m[3] = Vec4(*getAbsolutePosition() + forward * (throttle * 3.0f * dt), 1.0f);
        setAbsoluteMatrix(m);
        ++inputsSeen;
    }

    f32 heading = 0.0f;
    int inputsSeen = 0;

private:
    ~Walker() override = default;
};

using WalkerTemplate = aitest::BodyTemplate<WalkerClass, Walker>;

KV_MODULE_CLASS_LIST(walkerTestClasses)
KV_REGISTER_CLASS(walkerTestClasses, WalkerTemplate, WalkerClass, "test.kv.Walker");

// The behaviour that hands the bot the test's plan while it runs.
class WalkBehaviour final : public BehaviourBase
{
public:
    WalkBehaviour() : BehaviourBase(0, 0, nullptr, {}, nullptr, nullptr, "Walk", 2) {}
    f32 think(IBot* bot, bool, f32 weight) override { return storeUtility(bot, weight); }
    BAPStatement* getPlan(IBot*) override { return plan; }
    BAPStatement* plan = nullptr;
};

class SoldierWalkServerTest : public aitest::AiServerFixture
{
protected:
    SoldierWalkServerTest() : savedDimensions(searchMapDimensions())
    {
        static const bool registered = []
        {
            classRegistry().registerModule(new StandardClassModule(walkerTestClasses()));
            return true;
        }();
        (void)registered;
        aitest::startRendererClasses();
        aitest::startGameClasses();
        camera = templates().createTemplateByTypeName("Camera", "walker_camera")->createObject();
        camera->init();
        gWalkerCamera = queryInterfaceAs<world::ICamera>(camera);
        templates().createTemplate(WalkerClass, "WestSoldier");
        auto* mobile = new MobilePlugIn;
        mobile->vehicleNumber = 0;
        mobile->maxSpeed = 3.0f;
        walkerTemplate.addPlugIn(mobile);
    }
    ~SoldierWalkServerTest() override
    {
        if (bot) bot->addBehaviour(nullptr, 0);
        if (kv::game::KVSpawnPointManager* spawns = kv::game::getSpawnPointManager()) spawns->clearGroups();
        gWalkerCamera = nullptr;
        setSearchMapDimensionBits(savedDimensions.bitsX, savedDimensions.bitsY, savedDimensions.bitsZ);
        setSearchMapDimensionScales(savedDimensions.scaleX, savedDimensions.scaleY, savedDimensions.scaleZ);
    }

    world::IObject* camera = nullptr;
    AITemplate walkerTemplate{"walker"};
    WalkBehaviour walk;
    std::vector<f32> weights{1.0f};
    BAPInterpreter interpreter{BAPStatementTypeCount};
    EntryInfanteryMoveTo entry;
    AiBot* bot = nullptr;
    SearchMapDimensions savedDimensions;
};

TEST_F(SoldierWalkServerTest, ASoldierBotWalksAPathMoveByItsInputs)
{
    lines("aiSettings.setMaxNBots 2\naiSettings.setNBehaviours 4\nAI.init 0");
    setSearchMapDimensionBits(8, 32, 8);
    setSearchMapDimensionScales(1.0f, 1.0f, 1.0f);
    // Flat open ground: one search map, every cell free.
    SearchMapManager* maps = getAIMain()->getSearchMapManager();
    ASSERT_NE(maps, nullptr);
    ASSERT_TRUE(maps->addSearchMap("Land", false, 1.0f, 30.0f, 1.0f, 0.5f, 1.5f, false, 0, 2));
    ASSERT_TRUE(maps->addSearchType("Soldier", 0, 0));
    pathtest::fillPyramid(*maps->getSearchMapEntry(0)->searchMap, [](i32, i32) { return false; });
    maps->getStrategicMap(0)->buildStrategicMap();
    maps->numAStarResources(2);

    server->setGameState(kv::game::GameState::Playing);
    const i32 id = server->createPlayer("Walker", 1, nullptr, Vec3(), true);
    KVPlayer* player = KVPlayer::from(server->getPlayer(id));
    ASSERT_TRUE(getAIMain()->activateBot(player, 1, nullptr));
    bot = getAIMain()->getBotManager()->getBotByPlayerId(u32(id));
    ASSERT_NE(bot, nullptr);
    lines("ObjectTemplate.create SpawnPoint walker_point\nObjectTemplate.setGroup 1");
    aitest::placeObject("walker_point", Vec3(60.5f, 0.0f, 60.5f));
    if (kv::game::SpawnGroup* g = kv::game::getSpawnPointManager()->getGroup(1)) g->team = 1;
    bot->setSpawnGroupAndKit(1, 0);
    server->spawnPlayer(player);
    ASSERT_TRUE(player->isAlive());
    auto* body = dynamic_cast<Walker*>(player->getVehicle());
    ASSERT_NE(body, nullptr);
    body->setAbsolutePosition(Vec3(60.5f, 0.0f, 60.5f));

    // The soldier's AI unit, on the bot's side; the bot takes it up at its next update.
    AiUnit* unit = AiUnitFactory::create(&walkerTemplate, 0, body);
    ASSERT_NE(unit, nullptr);
    body->setComponent(world::ComponentId::AiUnitPart, unit);
    unit->release();
    unit->setSide(1);
    unit->initialize();
    server->simulateFrame(0.05f);
    ASSERT_EQ(bot->getVehicleHandle(), unit->getEntryHandle(1));

    // The plan: a path move 30 m ahead, carried out by the soldier move entry.
    interpreter.addEntry(&entry);
    bot->setInterpreter(&interpreter);
    bot->setBehaviourWeights(&weights);
    bot->recomputeWeights();
    bot->addBehaviour(&walk, 0);
    const Vec3 target(60.5f, 0.0f, 90.5f);
    walk.plan = new BAPAMoveToFinding(bot, target, 0, 0, nullptr, 0x38, 1, true, 0.0f);

    bool finished = false;
    for (int frame = 0; frame < 400 && !finished; ++frame)
    {
        server->simulateFrame(0.05f);
        finished = !bot->isPlanRunning();
    }
    walk.plan = nullptr; // the bot drops the finished plan at its next update
    EXPECT_TRUE(finished) << "the move finished";
    const Vec3 at = *body->getAbsolutePosition();
    const f32 off = std::sqrt((at.x - target.x) * (at.x - target.x) + (at.z - target.z) * (at.z - target.z));
    EXPECT_LT(off, bot->getVehicleRadius()) << "on its last waypoint: " << at.x << ", " << at.z;
    EXPECT_GT(body->inputsSeen, 100) << "walked by the inputs the server handed on";
    server->simulateFrame(0.05f);
}
} // namespace soldierwalkservertest
