// A soldier bot in a running in-process server walks a path move 30 m ahead on flat test ground:
// its plan runs the soldier move entry, whose inputs reach the soldier through the server's
// player-input path, and the move finishes on its last waypoint.
#include "AiTestSupport.h"
#include "PathfindingTestSupport.h"

#include "AIBotActionPlan/BAPASoldierPose.h"
#include "AIPlanInterpreter/BAPInterpreter.h"
#include "ai/AIMain.h"
#include "ai/AITemplatePlugIn.h"
#include "ai/AiBot.h"
#include "ai/AiUnit.h"
#include "ai/BehaviourRegistry.h"
#include "ai/BotManager.h"
#include "ai/ControlInfoPlugIn.h"
#include "ai/behaviours/BBMoveTo.h"
#include "ai/behaviours/BehaviourBase.h"
#include "ai/pathfinding/SearchMapManager.h"
#include "ai/plan/BAPMoveActions.h"
#include "ai/plan/EntryInfantryMove.h"
#include "ai/plan/EntryResetControls.h"
#include "ai/plan/EntryTurretAim.h"
#include "ai/planbuilders/BBPGotoWaypointInfantery.h"
#include "ai/planbuilders/BBPTakeCoverInfantry.h"
#include "foundation/ClassRegistry.h"
#include "game/KVPlayer.h"
#include "game/KVSpawnPointManager.h"
#include "game/SpawnGroup.h"
#include "session/server/GameServer.h"
#include "support/LogCapture.h"
#include "support/SteeredBody.h"
#include "world/ICamera.h"
#include "world/NullTerrain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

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

// The walker has no postures: it stands already. The poses asked for are kept.
class StandingEntry final : public BAPInterpreterEntry
{
public:
    bool execute(BAPStatement* statement, IBot*, bool* ok, bool* finished) override
    {
        *ok = true;
        *finished = true;
        ++runs;
        if (auto* pose = dynamic_cast<BAPASoldierPose*>(statement)) poses.push_back(pose->getDefaultState());
        return true;
    }
    BAPStatementType getStatementType() const override { return BAPSTSoldierPose; }
    int runs = 0;
    std::vector<i32> poses;
};

f32 horizontalDistance(const Vec3& a, const Vec3& b)
{
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.z - b.z) * (a.z - b.z));
}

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
        if (bot) bot->resetState();
        if (kv::game::KVSpawnPointManager* spawns = kv::game::getSpawnPointManager()) spawns->clearGroups();
        gWalkerCamera = nullptr;
        setSearchMapDimensionBits(savedDimensions.bitsX, savedDimensions.bitsY, savedDimensions.bitsZ);
        setSearchMapDimensionScales(savedDimensions.scaleX, savedDimensions.scaleY, savedDimensions.scaleZ);
    }

    // The walker as a soldier the move-to behaviour walks along its order: steered by the
    // throttle and yaw, its plan run by the soldier entries, its builder the soldier's
    // go-to-waypoint builder; the move-to behaviour is the bot's only one.
    void walkByOrders()
    {
        auto* physical = new PhysicalPlugIn;
        auto* controls = new ControlInfoPlugIn;
        controls->driveThrottleControl = PlayerInputMap(io::c_PIThrottle);
        controls->driveTurnControl = PlayerInputMap(io::c_PIYaw);
        controls->lookHorizontalControl = PlayerInputMap(io::c_PIMouseLookX);
        controls->lookVerticalControl = PlayerInputMap(io::c_PIMouseLookY);
        // Full throttle; a positive horizontal look turns the walker right.
        controls->throttleSensitivity = 1.0f;
        controls->rollSensitivity = -1.0f;
        controls->rollScale = 1.0f;
        controls->pitchScale = 1.0f;
        walkerTemplate.addPlugIn(physical);
        walkerTemplate.addPlugIn(controls);
        interpreter.addEntry(&standing);
        interpreter.allowType(BAPSTSerial, BLLFull);
        interpreter.allowType(BAPSTInfoWrapper, BLLFull);
    }
    void startMoveTo()
    {
        builder = std::make_unique<BBPGotoWaypointInfantery>(0);
        moveTo = std::make_unique<BBMoveTo>(0, 0, builder.get(), std::vector<u8>{}, nullptr, nullptr, 2);
        bot->addBehaviour(moveTo.get(), 0);
    }
    void stopMoveTo()
    {
        bot->addBehaviour(nullptr, 0);
        bot->resetState();
    }

    // A walker bot of side 1 on a 256 x 256 m search map whose blocked cells the predicate
    // names, standing at start; its AI unit is of walkerTemplate.
    Walker* spawnWalkerBot(const Vec3& start, const std::function<bool(i32, i32)>& blocked)
    {
        lines("aiSettings.setMaxNBots 2\naiSettings.setNBehaviours 4\nAI.init 0");
        setSearchMapDimensionBits(8, 32, 8);
        setSearchMapDimensionScales(1.0f, 1.0f, 1.0f);
        SearchMapManager* maps = getAIMain()->getSearchMapManager();
        EXPECT_NE(maps, nullptr);
        if (!maps) return nullptr;
        EXPECT_TRUE(maps->addSearchMap("Land", false, 1.0f, 30.0f, 1.0f, 0.5f, 1.5f, false, 0, 2));
        EXPECT_TRUE(maps->addSearchType("Soldier", 0, 0));
        pathtest::fillPyramid(*maps->getSearchMapEntry(0)->searchMap, blocked);
        maps->getStrategicMap(0)->buildStrategicMap();
        maps->numAStarResources(2);

        server->setGameState(kv::game::GameState::Playing);
        const i32 id = server->createPlayer("Walker", 1, nullptr, Vec3(), true);
        KVPlayer* player = KVPlayer::from(server->getPlayer(id));
        EXPECT_TRUE(getAIMain()->activateBot(player, 1, nullptr));
        bot = getAIMain()->getBotManager()->getBotByPlayerId(u32(id));
        EXPECT_NE(bot, nullptr);
        if (!bot) return nullptr;
        lines("ObjectTemplate.create SpawnPoint walker_point\nObjectTemplate.setGroup 1");
        aitest::placeObject("walker_point", start);
        if (kv::game::SpawnGroup* g = kv::game::getSpawnPointManager()->getGroup(1)) g->team = 1;
        bot->setSpawnGroupAndKit(1, 0);
        server->spawnPlayer(player);
        EXPECT_TRUE(player->isAlive());
        auto* body = dynamic_cast<Walker*>(player->getVehicle());
        EXPECT_NE(body, nullptr);
        if (!body) return nullptr;
        body->setAbsolutePosition(start);

        // The soldier's AI unit, on the bot's side; the bot takes it up at its next update.
        AiUnit* unit = AiUnitFactory::create(&walkerTemplate, 0, body);
        EXPECT_NE(unit, nullptr);
        if (!unit) return nullptr;
        body->setComponent(world::ComponentId::AiUnitPart, unit);
        unit->release();
        unit->setSide(1);
        unit->initialize();
        server->simulateFrame(0.05f);
        EXPECT_EQ(bot->getVehicleHandle(), unit->getEntryHandle(1));

        interpreter.addEntry(&entry);
        bot->setInterpreter(&interpreter);
        bot->setBehaviourWeights(&weights);
        bot->recomputeWeights();
        return body;
    }

    world::IObject* camera = nullptr;
    AITemplate walkerTemplate{"walker"};
    WalkBehaviour walk;
    std::vector<f32> weights{1.0f};
    BAPInterpreter interpreter{BAPStatementTypeCount};
    EntryInfanteryMoveTo entry;
    StandingEntry standing;
    std::unique_ptr<BBPGotoWaypointInfantery> builder;
    std::unique_ptr<BBMoveTo> moveTo;
    AiBot* bot = nullptr;
    SearchMapDimensions savedDimensions;
};

TEST_F(SoldierWalkServerTest, ASoldierBotWalksAPathMoveByItsInputs)
{
    // Flat open ground: every cell free.
    Walker* body = spawnWalkerBot(Vec3(60.5f, 0.0f, 60.5f), [](i32, i32) { return false; });
    ASSERT_NE(body, nullptr);
    // The plan: a path move 30 m ahead, carried out by the soldier move entry.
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

// The search map's cells of x x0..x1 and z z0..z1 blocked.
std::function<bool(i32, i32)> blockedBox(i32 x0, i32 x1, i32 z0, i32 z1)
{
    return [=](i32 x, i32 z) { return x >= x0 && x <= x1 && z >= z0 && z <= z1; };
}

// A wall across the way from (60.5, 60.5) to (60.5, 100.5).
const auto wallAcross = blockedBox(45, 75, 79, 81);

TEST_F(SoldierWalkServerTest, ASoldierBotOrderedFromTheConsoleWalksAroundAWallToItsPoint)
{
    walkByOrders();
    Walker* body = spawnWalkerBot(Vec3(60.5f, 0.0f, 60.5f), wallAcross);
    ASSERT_NE(body, nullptr);
    startMoveTo();
    testsupport::LogCapture log;
    lines("AIBotManager.enableBotScriptDebugger 1\nAI.botMoveTo 2.0 60.5/0/100.5 0");
    ASSERT_NE(bot->getOrder(), nullptr);
    ASSERT_EQ(bot->getOrder()->getKind(), u32(MOMove));

    const Vec3 target(60.5f, 0.0f, 100.5f);
    f32 widest = 0.0f;
    // Until the walker stands within the order's reach (its radius, at least 5 m, and the
    // walker's own), then 2 s more: it stays.
    const f32 reach = 5.0f + bot->getVehicleRadius();
    int settle = 40;
    for (int frame = 0; frame < 1500 && settle > 0; ++frame)
    {
        server->simulateFrame(0.05f);
        const Vec3 at = *body->getAbsolutePosition();
        widest = std::max(widest, std::fabs(at.x - 60.5f));
        if (horizontalDistance(at, target) < reach) --settle;
    }
    EXPECT_TRUE(bot->getOrder()->arrived) << "the order was carried out";
    const Vec3 at = *body->getAbsolutePosition();
    EXPECT_LT(horizontalDistance(at, target), reach) << at.x << ", " << at.z;
    EXPECT_GT(widest, 14.5f) << "went round the wall's end";
    EXPECT_GT(standing.runs, 0) << "stood before it walked";

    // The plan trace: the bot and the behaviour, then the tree without the wrapper.
    std::vector<std::string> texts = log.texts(LogLog);
    auto head = std::find(texts.begin(), texts.end(), "Plan of bot 0 \"Walker\", behaviour none:");
    ASSERT_NE(head, texts.end()) << "traced";
    ASSERT_GE(texts.end() - head, 4);
    EXPECT_EQ(head[1], "BAPSTSerial");
    EXPECT_EQ(head[2], "  BAPSTSoldierPose");
    EXPECT_EQ(head[3], "  BAPSTMoveTo");
    EXPECT_TRUE(log.texts(LogError).empty()) << log.texts(LogError).front();
    stopMoveTo();
}

TEST_F(SoldierWalkServerTest, ASoldierBotOnPatrolReachesItsPointsInTurn)
{
    walkByOrders();
    Walker* body = spawnWalkerBot(Vec3(60.5f, 0.0f, 60.5f), [](i32, i32) { return false; });
    ASSERT_NE(body, nullptr);
    startMoveTo();
    lines("AI.botSetWaypoints_Patrol 0 5 2 40.5/0/80.5 80.5/0/80.5");
    ASSERT_NE(bot->getOrder(), nullptr);
    ASSERT_EQ(bot->getOrder()->getKind(), u32(MOPatrol));

    const Vec3 points[] = {Vec3(40.5f, 0.0f, 80.5f), Vec3(80.5f, 0.0f, 80.5f)};
    std::vector<int> visits;
    for (int frame = 0; frame < 2500 && visits.size() < 3; ++frame)
    {
        server->simulateFrame(0.05f);
        const Vec3 at = *body->getAbsolutePosition();
        for (int k = 0; k < 2; ++k)
            if (horizontalDistance(at, points[k]) < 6.0f && (visits.empty() || visits.back() != k))
                visits.push_back(k);
    }
    EXPECT_EQ(visits, (std::vector<int>{0, 1, 0})) << "near each point in turn";
    stopMoveTo();
}

// A pond the search map blocks.
const auto pondAhead = blockedBox(80, 100, 80, 100);

// Ordered to a point in the pond or off the map, the bot ends its move short: at the free
// ground nearest the point, or where it stands when no way leads there. It never walks into
// the pond or off the map, and no input out of range or failed allocation is logged.
TEST_F(SoldierWalkServerTest, ASoldierBotOrderedIntoThePondOrOffTheMapEndsItsMoveShort)
{
    walkByOrders();
    Walker* body = spawnWalkerBot(Vec3(60.5f, 0.0f, 60.5f), pondAhead);
    ASSERT_NE(body, nullptr);
    startMoveTo();
    testsupport::LogCapture log;
    struct Case
    {
        const char* name;
        const char* point;
        Vec3 target;
    };
    const Case cases[] = {
        {"in the pond", "90.5/0/90.5", {90.5f, 0.0f, 90.5f}},
        {"off the map", "400.5/0/60.5", {400.5f, 0.0f, 60.5f}},
        {"far off the map", "-1e9/0/60.5", {-1e9f, 0.0f, 60.5f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Vec3 start = *body->getAbsolutePosition();
        lines(std::string("AI.botMoveTo 2.0 ") + c.point + " 0");
        ASSERT_NE(bot->getOrder(), nullptr);
        bool strayed = false;
        for (int frame = 0; frame < 600; ++frame)
        {
            server->simulateFrame(0.05f);
            const Vec3 at = *body->getAbsolutePosition();
            strayed = strayed || pondAhead(i32(at.x), i32(at.z)) || at.x < 0.0f || at.z < 0.0f ||
                      at.x >= 256.0f || at.z >= 256.0f;
        }
        const Vec3 at = *body->getAbsolutePosition();
        EXPECT_FALSE(strayed) << "into the pond or off the map";
        EXPECT_LE(horizontalDistance(at, c.target), horizontalDistance(start, c.target) + 0.5f)
            << "no further from the point: " << at.x << ", " << at.z;
    }
    EXPECT_FALSE(log.contains("setInput out of range"));
    EXPECT_FALSE(log.contains("AI::Allocation failed"));
    stopMoveTo();
}

// Ground that falls toward (40, 60) from every side, 1 cm a metre.
class HollowGround final : public geom::NullTerrain
{
public:
    float getHeight(float x, float z) override
    {
        return 0.01f * (std::fabs(x - 40.0f) + std::fabs(z - 60.0f));
    }
};

TEST_F(SoldierWalkServerTest, AThreatenedSoldierBotWithoutCoverLiesDownInTheLowGroundBehindIt)
{
    RefPtr<IBase> ground(new HollowGround);
    geom::ScopedCurrentTerrain installed(ground.get());
    walkByOrders();
    Walker* body = spawnWalkerBot(Vec3(60.5f, 0.0f, 60.5f), [](i32, i32) { return false; });
    ASSERT_NE(body, nullptr);
    lines("aiSettings.setWorldMapSize 256 256");
    EntryMouseTurretLookAt look;
    EntryInfanteryResetControls release;
    interpreter.addEntry(&look);
    interpreter.addEntry(&release);
    interpreter.allowType(BAPSTWhile, BLLFull);
    interpreter.allowType(BAPSTParallel, BLLFull);

    // The threat east of the soldier, which faces north: the low ground lies west, behind it.
    const Vec3 threat(100.5f, 0.0f, 60.5f);
    BBPTakeCoverInfantry cover(1, 2);
    cover.setCoverTargetPosition(bot, threat, Vec3(), NoAiHandle);
    bot->addBehaviour(&walk, 0);
    walk.plan = cover.build(bot);
    ASSERT_NE(walk.plan, nullptr);

    const Vec3 low(40.0f, 0.0f, 58.0f);
    // How far east the walker faces: the sine of its heading.
    const auto eastward = [&] { return std::sin(body->heading); };
    bool setOff = false;
    f32 mostEastwardBeforeItSetOff = -1.0f;
    for (int frame = 0; frame < 1200; ++frame)
    {
        server->simulateFrame(0.05f);
        setOff = setOff || horizontalDistance(*body->getAbsolutePosition(), Vec3(60.5f, 0.0f, 60.5f)) > 0.05f;
        if (!setOff) mostEastwardBeforeItSetOff = std::max(mostEastwardBeforeItSetOff, eastward());
    }
    const Vec3 at = *body->getAbsolutePosition();
    EXPECT_LT(horizontalDistance(at, low), 4.0f) << "in the low ground: " << at.x << ", " << at.z;
    EXPECT_GT(mostEastwardBeforeItSetOff, 0.97f) << "turned toward the threat before it moved";
    ASSERT_FALSE(standing.poses.empty());
    EXPECT_EQ(standing.poses.front(), 3) << "lay down";
    EXPECT_GT(eastward(), 0.97f) << "watches the threat";
    EXPECT_TRUE(bot->isPlanRunning()) << "keeps watching until the plan is replaced";
    bot->addBehaviour(nullptr, 0);
    walk.plan = nullptr;
    server->simulateFrame(0.05f);
}
} // namespace soldierwalkservertest
