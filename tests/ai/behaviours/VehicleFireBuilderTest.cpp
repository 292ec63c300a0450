// The fire builders of ground-vehicle drivers and gunners and of aircraft: each build's choice
// of plan (approach, engage, give up; the aircraft's attack modes), the trees they assemble
// over a tank with a cannon, a plane with a gun and a small hand-made search map, the attack
// run, and the per-bot setters.
#include "FireTestSupport.h"
#include "PathfindingTestSupport.h"
#include "PlanBuilderTestSupport.h"
#include "PlanTreeSupport.h"

#include "AIBotActionPlan/BAPAResetControls.h"
#include "AIBotActionPlan/BAPALook.h"
#include "AIBotActionPlan/BAPATrigger.h"
#include "AIBotActionPlan/BAPConLogic.h"
#include "AIInterfaces/IAISettings.h"
#include "AIInterfaces/IBotManager.h"
#include "FakeBots.h"
#include "ai/AITemplate.h"
#include "ai/AiUnit.h"
#include "ai/pathfinding/SearchMapManager.h"
#include "ai/plan/BAPAimActions.h"
#include "ai/plan/BAPAimConditions.h"
#include "ai/plan/BAPGeometricConditions.h"
#include "ai/plan/BAPMoveActions.h"
#include "ai/plan/BAPMoveActions3d.h"
#include "ai/plan/BAPObjectConditions.h"
#include "ai/plan/BAPWeaponCommands.h"
#include "ai/planbuilders/BBPFire2d.h"
#include "ai/planbuilders/BBPFire3d.h"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <iterator>
#include <vector>

namespace
{
using namespace vesk::tyr3;
using namespace vesk::tyr3::ai;
using behaviourtest::conditionTypes;
using behaviourtest::statementsOf;
using firetest::Filed;
using firetest::Gun;
using firetest::TestArmament;
using firetest::TestControl;
using firetest::TestMobile;
using firetest::TestPhysical;
using firetest::TestUnit;

// Handed to each builder as its second argument. The bots that set targets here are numbered 1 and
// 2, below this count.
constexpr i32 Bots = 4;
constexpr i32 PlanId = 9;
// Bit 8 of a control mask, so a fire press shows up as 1 << 8 = 256, the literal the attack-run
// table uses.
constexpr i32 FireInput = 8;
constexpr i32 ReloadInput = 24;
// Condition types.
constexpr i32 NotType = 12, OrType = 29, HealthType = 17, OccupiedType = 23, PointAtType = 30, HeatType = 38,
              InsideMapType = 9, ExistsType = 16, DistanceType = 14, LineOfFireType = 21, InFrontType = 18;

// A bot that keeps its plan and records, and remembers what it senses.
class VehicleBot final : public behaviourtest::FrameBot
{
public:
    using FrameBot::FrameBot;
    // The bot owns its records as raw pointers. A test that empties memory between cases therefore
    // deletes the entries itself before clearing the list, or they would leak.
    ~VehicleBot() override
    {
        for (KnownEntry* e : memory)
            delete e;
    }
    AiHandle getVehicleHandle() override { return vehicle; }
    u32 getSide() override { return side; }
    u32 getControlMode() const override { return mode; }
    // Linear search that returns the first match, or null for a handle the bot has no record of.
    // The gunner's give-up cases use it to see whether build left a record behind.
    KnownEntry* findKnownEntry(AiHandle h) override
    {
        for (KnownEntry* e : memory)
            if (e->handle == h) return e;
        return nullptr;
    }
    // Adds a record on first sight and ignores later calls for the same handle, so an entry a test
    // prepared with remember keeps its unseen mark and its sample. A call with a null object
    // records nothing.
    void notifySensed(AiHandle h, const SenseSample& sample, i32 part, AiUnitEntry* object) override
    {
        if (!object || findKnownEntry(h)) return;
        KnownEntry* e = remember(h);
        e->localSample = sample.local;
        e->partIndex = part;
    }
    // Appends without looking for an existing entry: a second call for the same handle would add a
    // record that findKnownEntry never reaches. With lineBlocked the target counts as known but
    // behind cover, which the engage decisions treat differently from sensed in the open.
    KnownEntry* remember(AiHandle h, bool lineBlocked = false)
    {
        auto* e = new KnownEntry;
        e->handle = h;
        e->unseen = lineBlocked;
        memory.push_back(e);
        return e;
    }

    // Set by the fixture to the tank's handle. Left at NoAiHandle, it makes a build fail, which
    // the first missing-parts case relies on.
    AiHandle vehicle = NoAiHandle;
    u32 side = 1;
    // Stays 0 for the bots that plan; the gunner's plan test sets 1 on the bot that owns the
    // target.
    u32 mode = 0;
    std::vector<KnownEntry*> memory;
};

// A tank of side 1 at (100, 0, 100) heading +z with a cannon (range 10 to 200, 10 rounds, fire
// input 8) on its turret, over a 256 x 256 search map of free cells of 1 m; an enemy soldier
// 100 m ahead; the world's ballistic test answers what the test sets.
class VehicleFireTest : public aitest::AiFixture
{
public:
    // The dimensions are copied before the body below overwrites them. They are global settings,
    // so the destructor needs the old values to put back for the tests that follow.
    VehicleFireTest() : savedDimensions(searchMapDimensions())
    {
        // 8 bits in x and z give 2^8 = 256 cells, and with a scale of 1.0 a cell is 1 m wide. The
        // map thus covers x and z from 0 to 256, and a target at x = 300 is off it.
        setSearchMapDimensionBits(8, 32, 8);
        setSearchMapDimensionScales(1.0f, 1.0f, 1.0f);
        EXPECT_TRUE(maps.addSearchMap("Land", false, 1.0f, 30.0f, 1.0f, 0.5f, 1.5f, false, 0, 2));
        EXPECT_TRUE(maps.addSearchType("Tank", 0, 0));
        // The predicate answers false for every cell, which leaves the whole map free; whether a
        // goal can be reached then depends just on whether it lies inside the 256 m square.
        pathtest::fillPyramid(*maps.getSearchMapEntry(0)->searchMap, [](i32, i32) { return false; });
        maps.getStrategicMap(0)->buildStrategicMap();
        // The world is much wider than the search map, so a target can be off the search map and
        // still be a legal place in the world.
        getAISettingsSetup()->setWorldMapSize(2048.0f, 2048.0f);
        // The fake manager replaces the published one for the life of the fixture. previousBots
        // was read earlier, by its member initializer, and is published again in the destructor.
        PublishedInterface<IBotManager>::publish(&bots);

        tank->position = Vec3(100.0f, 0.0f, 100.0f);
        tank->side = 1;
        tank->add<TestPhysical>(CSTHeavyArmour)->radius = 3.0f;
        tank->add<TestUnit>();
        tankMobile = tank->add<TestMobile>();
        tankMobile->maxSpeed = 10.0f;
        tank->add<TestControl>();
        // The same cannon hangs on the hull and, below, on the turret listed as a secondary.
        // Taking the weapon station away therefore means removing both, as the missing-parts table
        // does.
        tank->add<TestArmament>()->weapons = {cannon.get()};
        tank->secondaries = {turret.handle};
        turret->add<TestArmament>()->weapons = {cannon.get()};
        turret->add<TestUnit>();
        auto& t = cannon.weapon.weaponTemplate;
        t.minRange = 10.0f;
        // The range limit used throughout is 0.95 of this: 0.95 x 200 = 190 m.
        t.maxRange = 200.0f;
        t.weaponFire = PlayerInputMap(FireInput);
        // No activation input by default, so plans contain no weapon-selection step unless a test
        // writes another value here.
        t.weaponActivate = PINoInput;

        enemy->position = Vec3(100.0f, 0.0f, 200.0f);
        enemy->side = 2;
        TestPhysical* body = enemy->add<TestPhysical>(CSTInfantry);
        // The body is 1 x 2 x 1 m. Its largest extent, 2 m, feeds the aim tolerance checked at the
        // end of the attack-run test: 0.8 x 2 = 1.6 m.
        body->box.min = Vec3(-0.5f, 0.0f, -0.5f);
        body->box.max = Vec3(0.5f, 2.0f, 0.5f);
        enemy->add<TestUnit>();
        bot.vehicle = tank.handle;
    }
    // Undoes the global changes, the published manager and the search-map dimensions, so the order
    // in which tests run does not matter to them.
    ~VehicleFireTest() override
    {
        PublishedInterface<IBotManager>::publish(previousBots);
        setSearchMapDimensionBits(savedDimensions.bitsX, savedDimensions.bitsY, savedDimensions.bitsZ);
        setSearchMapDimensionScales(savedDimensions.scaleX, savedDimensions.scaleY, savedDimensions.scaleZ);
    }

    // Builds and then installs the result, so the next build for this bot finds it as the running
    // plan. A null result is installed too and is returned for the test to check.
    BAPStatement* built(PlanBuilderBase& b, VehicleBot& who)
    {
        BAPStatement* root = b.build(&who);
        who.install(root);
        return root;
    }
    // Looks through the target wrapper that builders put at the root. Gives null when there is no
    // root or when the root is of another type, so a following dynamic_cast on the result also
    // yields null.
    static BAPStatement* body(BAPStatement* root)
    {
        auto* wrapper = dynamic_cast<BAPInfoWrapperTarget*>(root);
        return wrapper ? wrapper->getWrapped() : nullptr;
    }

    // Initialised before the constructor body publishes the fake manager; reading it any later
    // would save the fake instead of the manager to restore.
    IBotManager* previousBots = botManager();
    firetest::FireWorld world;
    aitest::FakeBotManager bots;
    SearchMapManager maps;
    Filed tank, turret, enemy;
    TestMobile* tankMobile = nullptr;
    Gun cannon{5, 200.0f, 10};
    VehicleBot bot{1};
    // Nodes made with this counter's address raise it when they are deleted, which shows whether a
    // build threw the plan's records away or kept them.
    int nodeDeletions = 0;

private:
    SearchMapDimensions savedDimensions;
};

// ---- the driver

class DriverFireTest : public VehicleFireTest
{
protected:
    BBPFire2dDriver driver{PlanId, Bots};
};

// Range is decided first: past 190 m the tank approaches whatever else holds. Within range a
// target sensed in the open is engaged at once; otherwise the tank must face the target and the
// ballistic path must be clear.
TEST_F(DriverFireTest, EngageOrApproach)
{
    const f32 limit = 0.95f * 200.0f;
    struct Case
    {
        const char* what;
        Vec3 target;
        Vec3 heading;
        bool sensed, lineBlocked, ballistic;
        // The expected plan: true for the engage loop, false for the parallel approach.
        bool engage;
    };
    // The tank stands at z = 100. The first target is at z = 290, exactly 190 m away and still
    // engaged; the second is at z = 290.5 and is approached although its ballistic path is clear.
    // In the side-on case the heading is +x and the target lies along +z, so the facing test
    // fails.
    const Case cases[] = {
        {"at exactly 0.95 maxR, sensed in the open: not beyond", Vec3(100, 0, 100 + limit), Vec3(0, 0, 1), true, false,
         false, true},
        {"just beyond 0.95 maxR", Vec3(100, 0, 100.5f + limit), Vec3(0, 0, 1), true, false, true, false},
        {"sensed in the open behind the tank: the facing test is skipped", Vec3(100, 0, 50), Vec3(0, 0, 1), true,
         false, false, true},
        {"unsensed ahead, ballistic path blocked", Vec3(100, 0, 200), Vec3(0, 0, 1), false, false, false, false},
        {"unsensed ahead, ballistic path clear", Vec3(100, 0, 200), Vec3(0, 0, 1), false, false, true, true},
        {"unsensed off to the side, ballistic path clear", Vec3(100, 0, 200), Vec3(1, 0, 0), false, false, true, false},
        {"sensed behind cover ahead, ballistic path clear", Vec3(100, 0, 200), Vec3(0, 0, 1), true, true, true, true},
    };
    for (const Case& c : cases)
    {
        enemy->position = c.target;
        tank->heading = c.heading;
        world.ballisticClear = c.ballistic;
        // The records must be freed before the list is cleared, and cleared before the case adds
        // its own; a record left from the previous case would make an unsensed target look sensed.
        for (KnownEntry* e : bot.memory)
            delete e;
        bot.memory.clear();
        if (c.sensed) bot.remember(enemy.handle, c.lineBlocked);
        driver.setTarget(&bot, enemy.handle, -1, 1, 0);
        // Drops the plan of the previous case. The target handle is the same in each case, so a
        // plan still running would be returned unchanged instead of being rebuilt.
        bot.install(nullptr);
        BAPStatement* root = built(driver, bot);
        ASSERT_NE(root, nullptr) << c.what;
        EXPECT_EQ(root->getParent(), static_cast<PlanBuilderBase*>(&driver)) << c.what;
        // The fourth argument of setTarget, 1 here, comes out as the flag of the root wrapper.
        EXPECT_TRUE(static_cast<BAPInfoWrapperTarget*>(root)->flag) << c.what;
        // The two checks are complementary: an engage plan is a loop and not a parallel, an
        // approach plan the reverse. A body of some third type fails one of them in either case.
        EXPECT_EQ(dynamic_cast<BAPFlowCWhile*>(body(root)) != nullptr, c.engage) << c.what;
        EXPECT_EQ(dynamic_cast<BAPFlowCParallel*>(body(root)) != nullptr, !c.engage) << c.what;
    }
}

// The target is behind the tank but sensed in the open, which is the combination that gives an
// engage plan with the tank still facing the wrong way. The turning must then come from inside the
// loop.
TEST_F(DriverFireTest, EngageLoopTurnsTheTankUntilItPointsAtTheTarget)
{
    enemy->position = Vec3(100, 0, 50); // behind
    bot.remember(enemy.handle);
    driver.setTarget(&bot, enemy.handle, -1, 0, 0);
    BAPStatement* root = built(driver, bot);
    auto* loop = dynamic_cast<BAPFlowCWhile*>(body(root));
    ASSERT_NE(loop, nullptr);
    // The types are listed from the outside in, so this reads: not (health condition or not
    // occupied). The loop goes on while neither reason to stop holds.
    EXPECT_EQ(conditionTypes(loop->getCondition()),
              (std::vector<i32>{NotType, OrType, HealthType, NotType, OccupiedType}));
    // An empty weapon station ends the loop at once, though the target lives.
    EXPECT_FALSE(loop->getCondition()->evaluate(&bot));

    const std::vector<BAPFlowCIf*> turns = statementsOf<BAPFlowCIf>(root);
    ASSERT_EQ(turns.size(), 1u);
    EXPECT_EQ(conditionTypes(turns[0]->getCondition()), (std::vector<i32>{NotType, PointAtType}));
    // The turn is made by a path-finding move toward the object. There is no else branch, so a
    // tank that already points at the target gets no move order.
    EXPECT_NE(dynamic_cast<BAPAMoveToObjectFinding*>(turns[0]->getThenBranch()), nullptr);
    EXPECT_EQ(turns[0]->getElseBranch(), nullptr);
    EXPECT_TRUE(turns[0]->getCondition()->evaluate(&bot)) << "pointing away: it moves";
    // The same condition object is asked again without a rebuild: it reads the tank's heading at
    // the time of the call, not the one at build time.
    tank->heading = Vec3(0, 0, -1);
    EXPECT_FALSE(turns[0]->getCondition()->evaluate(&bot)) << "pointing at the target: it stands";
}

// A target on the search map gets a move to the object itself; one off the map gets a move to a
// point on the map, since a path cannot end outside it. Which end the search for that point starts
// from differs between approach and engage.
TEST_F(DriverFireTest, MoveGoalOnAndOffTheSearchMap)
{
    struct Case
    {
        const char* what;
        Vec3 target;
        bool sensed;
        bool toObject;  // a path to the object; else to a point
        Vec3 goal;      // the point's (x, z)
        f32 distance;   // the object move's radius or the point move's goal distance
    };
    // With the tank at x = 100, the first target is d = 150 m away: min(0.75 x 150, 190) = 112.5.
    // The second, at x = 300, is walked back toward the tank to the last cell on the map, centred
    // at 255.5. The third is 170 m away, in range and sensed, so it is engaged, and the goal is x
    // = 100 + 10 = 110.
    const Case cases[] = {
        {"approach on the map: to the object, min(0.75 d, 0.95 maxR)", Vec3(250, 0, 100), false, true, Vec3(), 112.5f},
        {"approach off the map: first free point from the target toward the tank", Vec3(300, 0, 100), false, false,
         Vec3(255.5f, 0, 100), 10.0f + 0.1f * 190.0f},
        {"engage off the map: from 10 m ahead of the tank toward the target", Vec3(270, 0, 100), true, false,
         Vec3(110, 0, 100), 0.0f},
    };
    for (const Case& c : cases)
    {
        enemy->position = c.target;
        for (KnownEntry* e : bot.memory)
            delete e;
        bot.memory.clear();
        if (c.sensed) bot.remember(enemy.handle);
        driver.setTarget(&bot, enemy.handle, -1, 0, 0);
        bot.install(nullptr);
        BAPStatement* root = built(driver, bot);
        ASSERT_NE(root, nullptr) << c.what;
        const auto toObject = statementsOf<BAPAMoveToObjectFinding>(root);
        const auto toPoint = statementsOf<BAPAMoveToFinding>(root);
        // A plan holds exactly one move of either kind; the sum is checked first so that a tree
        // with both, or with neither, fails here.
        ASSERT_EQ(toObject.size() + toPoint.size(), 1u) << c.what;
        if (c.toObject)
        {
            ASSERT_EQ(toObject.size(), 1u) << c.what;
            EXPECT_FLOAT_EQ(toObject[0]->getApproachDistance(), c.distance) << c.what;
            EXPECT_EQ(toObject[0]->getTargetObjectHandle(), enemy.handle) << c.what;
        }
        else
        {
            ASSERT_EQ(toPoint.size(), 1u) << c.what;
            // One metre of tolerance is one search-map cell.
            EXPECT_NEAR(toPoint[0]->getTarget().x, c.goal.x, 1.0f) << c.what;
            EXPECT_NEAR(toPoint[0]->getTarget().z, c.goal.z, 1.0f) << c.what;
            EXPECT_EQ(toPoint[0]->getTarget().y, 0.0f) << c.what;
        }
    }
}

// Each case in a fixture of its own: what it takes away stays away.
struct MissingCase
{
    const char* what;
    // Gets the fixture to remove parts from and the target handle by reference, because one case
    // spoils the handle passed to setTarget rather than the object in the world.
    std::function<void(VehicleFireTest&, AiHandle&)> setup;
};
// Each row takes away one thing a build needs and leaves the rest in place, so a null result can
// be put down to that row. The lambdas reach into the fixture, which is why its members are
// public.
const MissingCase missingCases[] = {
    {"the tank's handle does not resolve", [](auto& t, auto&) { t.bot.vehicle = NoAiHandle; }},
    {"the target's handle does not resolve", [](auto&, auto& target) { target = NoAiHandle; }},
    {"no control part", [](auto& t, auto&) { t.tank->drop(AiPlugInType::ControlInfo); }},
    {"no physical part of the target", [](auto& t, auto&) { t.enemy->drop(AiPlugInType::Physical); }},
    {"no weapon station", [](auto& t, auto&) {
         // Both places that hold the cannon have to go: the turret through the list of
         // secondaries, then the hull's own armament. With either left, the builder could still
         // find a weapon station.
         t.tank->secondaries.clear();
         t.tank->drop(AiPlugInType::Armament);
     }},
    {"no weapon with rounds", [](auto& t, auto&) { t.cannon.weapon.weapon.setMagazines({0}); }},
};

// The parameter is an index into missingCases, so each row runs as its own test with a newly built
// world.
class MissingPartsTest : public VehicleFireTest, public ::testing::WithParamInterface<size_t>
{
};

// The three builders share this failure path: the running plan and its records are dropped, null
// is returned, and the target's record is not marked as one to give up on.
TEST_P(MissingPartsTest, EveryBuilderDropsThePlanAndBuildsNone)
{
    const MissingCase& c = missingCases[GetParam()];
    AiHandle target = enemy.handle;
    c.setup(*this, target);
    // Remembers the real enemy even in the case where the target handle was replaced, so there is
    // a record whose mark can be checked below.
    bot.remember(enemy.handle);
    BBPFire2dDriver driver(PlanId, Bots);
    BBPFire2d gunner(PlanId, Bots);
    BBPFire3d aircraft(PlanId, Bots);
    for (BBPFireBase* b : std::initializer_list<BBPFireBase*>{&driver, &gunner, &aircraft})
    {
        b->setTarget(&bot, target, -1, 0, 0);
        bool deleted = false;
        // Each builder starts with a plan running under another number than PlanId, to show that a
        // failed build drops whatever the bot was doing and not just its own plan. The flag
        // reports the deletion.
        bot.giveRunningPlan(77, &deleted);
        bot.nodes.push_back(new behaviourtest::CountedNode(&nodeDeletions));
        EXPECT_EQ(b->build(&bot), nullptr) << c.what << ", kind " << b->getVehicleKind();
        EXPECT_TRUE(deleted) << c.what << ", kind " << b->getVehicleKind();
        EXPECT_EQ(bot.plan, nullptr);
        // The mark stays at 0 here, in contrast to the -100 that the gunner sets when it has a
        // weapon but can neither engage nor approach.
        EXPECT_EQ(bot.memory.front()->fightMark, 0) << "no weapon is no reason to give up";
    }
    // One counted node per builder and three builders give 3.
    EXPECT_EQ(nodeDeletions, 3) << "the last plan's records go with it";
}

// The range is taken from the table's size, so a row added to the table is run without a change
// here.
INSTANTIATE_TEST_SUITE_P(Cases, MissingPartsTest, ::testing::Range(size_t(0), std::size(missingCases)));

// A disabled bot also gets null and loses its plan, but unlike a build with missing parts this
// path leaves the nodes alone: the counter stays at 0.
TEST_F(DriverFireTest, DisabledBotLosesItsPlanButKeepsItsRecords)
{
    driver.setTarget(&bot, enemy.handle, -1, 0, 0);
    ASSERT_NE(built(driver, bot), nullptr);
    bot.nodes.push_back(new behaviourtest::CountedNode(&nodeDeletions));
    driver.disable(&bot);
    EXPECT_EQ(driver.build(&bot), nullptr);
    EXPECT_EQ(bot.plan, nullptr);
    EXPECT_EQ(nodeDeletions, 0);
}

// Build returns the very root that is running while the target is unchanged and the plan
// unfinished. A change of target or a finished plan each leads to a new tree.
TEST_F(DriverFireTest, RunningPlanIsKeptForTheSameTarget)
{
    Filed other;
    other->position = Vec3(100, 0, 150);
    // Without a physical part the second target would make the build fail, as the missing-parts
    // cases show, and there would be no second plan to compare.
    other->add<TestPhysical>(CSTInfantry);
    driver.setTarget(&bot, enemy.handle, -1, 0, 0);
    BAPStatement* first = built(driver, bot);
    ASSERT_NE(first, nullptr);
    // Calls build directly, since the point is the returned pointer: the existing root comes back
    // and nothing needs to be installed.
    EXPECT_EQ(driver.build(&bot), first);
    driver.setTarget(&bot, other.handle, -1, 0, 0);
    BAPStatement* second = built(driver, bot);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(static_cast<BAPInfoWrapperTarget*>(second)->targetHandle, other.handle);
    // The plan is still installed and the target is still the same; the bot merely reports it as
    // no longer running, and that alone is enough for a rebuild.
    bot.running = false; // finished
    EXPECT_NE(built(driver, bot), second);
}

// Both setters run before either build. If the builder kept a single set of flags, the second call
// would overwrite the first bot's values and the first expectation would fail.
TEST_F(DriverFireTest, FlagsAndOptionArePerBot)
{
    VehicleBot other{2};
    other.vehicle = tank.handle;
    driver.setTarget(&bot, enemy.handle, -1, 1, 1);
    driver.setTarget(&other, enemy.handle, -1, 0, 0);
    EXPECT_TRUE(static_cast<BAPInfoWrapperTarget*>(built(driver, bot))->flag) << "another bot's setter leaves it";
    EXPECT_FALSE(static_cast<BAPInfoWrapperTarget*>(built(driver, other))->flag);
    EXPECT_EQ(driver.getVehicleKind(), IFirePlanBuilder::Fire2dDriver);
}

// ---- the gunner

class GunnerFireTest : public VehicleFireTest
{
protected:
    // The enemy is sensed in the open from the start, so unless a test changes that the gunner
    // gets an engage plan, the one that holds a fire statement.
    GunnerFireTest() { bot.remember(enemy.handle); }
    // The engage plan's fire statement: the continuous trigger or the trigger loop.
    BAPStatement* fireOf(BAPStatement* root)
    {
        // Recognises the aim-and-fire group by its shape: a parallel of three children whose first
        // aims at the object; the third is the fire statement. When no input can be pressed the
        // group has no such third child, and the result is null.
        for (auto* p : statementsOf<BAPFlowCParallel>(root))
        {
            std::vector<BAPStatement*> children(p->getChildren().begin(), p->getChildren().end());
            if (children.size() == 3 && dynamic_cast<BAPAAimAtObject*>(children[0])) return children[2];
        }
        return nullptr;
    }
    BBPFire2d gunner{PlanId, Bots};
};

// The radius is a range factor f times a size. f rises linearly from 0.1 at minR to 5.0 at maxR:
// at 100 of 0 to 200 it is 0.1 + 0.5 x 4.9 = 2.55. A 4 m ground target has size 1.5 x 4 = 6,
// giving 15.3; an air target 0.8 x 4 = 3.2, giving 8.16.
TEST(GroundFireGeometry, PrecisionAndApproachRadii)
{
    const struct
    {
        const char* what;
        f32 distance, minR, maxR, extent;
        bool air, option;
        // f is not clamped above: at 390 with range 10 to 200 it is 0.1 + (380 / 190) x 4.9 = 9.9,
        // and 9.9 x 6 = 59.4. When minR equals maxR the fraction would divide by zero, so the
        // middle value 2.55 is expected. Small ground targets use a least size: 2.55 x 5 = 12.75.
        f32 radius;
    } cases[] = {
        {"4 m ground target at mid range, option off", 100, 0, 200, 4, false, false, 15.3f},
        {"option on", 100, 0, 200, 4, false, true, 25.5f},
        {"air target", 100, 0, 200, 4, true, false, 8.16f},
        {"air target, the option does not widen it", 100, 0, 200, 4, true, true, 8.16f},
        {"2 m ground target: at least 5.0", 100, 0, 200, 2, false, false, 12.75f},
        {"2 m ground target with the option: at least 10.0", 100, 0, 200, 2, false, true, 25.5f},
        {"at minimum range f is 0.1", 10, 10, 200, 4, false, false, 0.6f},
        {"at maximum range f is 5.0", 200, 10, 200, 4, false, false, 30.0f},
        {"beyond maximum range f keeps rising", 390, 10, 200, 4, false, false, 59.4f},
        {"no range width: the middle", 50, 50, 50, 4, false, false, 15.3f},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(gunnerPrecisionRadius(c.distance, c.minR, c.maxR, c.extent, c.air, c.option), c.radius, 1e-4f)
            << c.what;
    // The smaller of 0.75 x distance and 0.95 x maxR: 75 against 190 gives 75, while 225 against
    // 190 gives 190.
    EXPECT_FLOAT_EQ(groundApproachRadius(100.0f, 200.0f), 75.0f);
    EXPECT_FLOAT_EQ(groundApproachRadius(300.0f, 200.0f), 190.0f);
}

// The gunner engages, approaches, or gives up when it would have to approach but cannot move. The
// number of ballistic tests is checked as well, because the test is meant to be reached just when
// the cheaper answers have not settled the matter.
TEST_F(GunnerFireTest, PlanKind)
{
    const f32 limit = 0.95f * 200.0f;
    struct Case
    {
        const char* what;
        Vec3 target;
        bool sensed, lineBlocked, targetIsBot, mobile, ballistic;
        const char* kind; // "engage", "approach" or "none"
        int ballisticTests;
    };
    // Past 190 m the range alone decides, so no ballistic test is made. Within range, a target
    // sensed in the open or belonging to a bot is engaged without one. What remains, a blocked or
    // unsensed target, costs exactly one test, and its answer picks the plan.
    const Case cases[] = {
        {"sensed in the open", Vec3(100, 0, 200), true, false, false, true, false, "engage", 0},
        {"at exactly 0.95 maxR", Vec3(100, 0, 100 + limit), true, false, false, true, false, "engage", 0},
        {"beyond 0.95 maxR", Vec3(100, 0, 100.5f + limit), true, false, false, true, true, "approach", 0},
        {"beyond, immobile: gives up", Vec3(100, 0, 100.5f + limit), true, false, false, false, true, "none", 0},
        {"line blocked but a bot's target: no ballistic test", Vec3(100, 0, 200), true, true, true, true, false,
         "engage", 0},
        {"line blocked, ballistic path clear", Vec3(100, 0, 200), true, true, false, true, true, "engage", 1},
        {"unsensed, ballistic path blocked", Vec3(100, 0, 200), false, false, false, true, false, "approach", 1},
        {"unsensed, blocked, immobile: gives up", Vec3(100, 0, 200), false, false, false, false, false, "none", 1},
    };
    AITemplate enemyTemplate("enemy");
    // A real unit is needed because the bot manager looks bots up by unit pointer; the test later
    // maps this pointer to enemyBot to make the target a bot's.
    AiUnit* enemyUnit = AiUnitFactory::create(&enemyTemplate, 2, nullptr);
    ASSERT_NE(enemyUnit, nullptr);
    enemy->unit = enemyUnit;
    VehicleBot enemyBot{3};
    enemyBot.mode = 1;
    for (const Case& c : cases)
    {
        enemy->position = c.target;
        for (KnownEntry* e : bot.memory)
            delete e;
        bot.memory.clear();
        if (c.sensed) bot.remember(enemy.handle, c.lineBlocked);
        if (c.targetIsBot) bots.byObject[enemyUnit] = &enemyBot;
        else bots.byObject.clear();
        // The part is added again in each mobile case because an earlier case may have dropped it.
        // The pointer is refreshed along with it, since the old one belongs to the replaced part.
        if (c.mobile) tankMobile = tank->add<TestMobile>();
        else tank->drop(AiPlugInType::Mobile);
        world.ballisticClear = c.ballistic;
        // Reset per case, so the count below covers one build and not the sum so far.
        world.ballisticTests = 0;
        gunner.setTarget(&bot, enemy.handle, -1, 0, 0);
        bot.install(nullptr);
        BAPStatement* root = built(gunner, bot);
        EXPECT_EQ(world.ballisticTests, c.ballisticTests) << c.what;
        const std::string kind = c.kind;
        if (kind == "none")
        {
            EXPECT_EQ(root, nullptr) << c.what;
            KnownEntry* record = bot.findKnownEntry(enemy.handle);
            // In the unsensed case the bot had no record of the target before the build; giving up
            // creates one to have somewhere to put the mark.
            ASSERT_NE(record, nullptr) << c.what << ": a record of the target now exists";
            // Giving up leaves its trace in the record: the mark falls from 0 to -100 and the
            // entry flag is set.
            EXPECT_EQ(record->fightMark, -100) << c.what;
            EXPECT_TRUE(record->entryFlag) << c.what;
            EXPECT_EQ(bot.nodes.size(), 2u) << c.what << ": the weapon and target records stay";
            continue;
        }
        ASSERT_NE(root, nullptr) << c.what;
        // The aim action marks an engage plan and the look action an approach plan. Checking that
        // the other one is absent catches a tree that mixes both.
        EXPECT_EQ(statementsOf<BAPAAimAtObject>(root).size(), kind == "engage" ? 1u : 0u) << c.what;
        EXPECT_EQ(statementsOf<BAPALookAtObject>(root).size(), kind == "approach" ? 1u : 0u) << c.what;
    }
    // Detached before the release, so the enemy, which lives until the fixture goes, is not left
    // pointing at a unit that may be gone.
    enemy->unit = nullptr;
    enemyUnit->release();
}

// The weapon's traits decide the fire statement, the steps around it and whether the weapon is
// selected first. Inputs count as pressable from 0 to 51; 52 and above, or -1, produce no press
// and no weapon change.
TEST_F(GunnerFireTest, FireByWeapon)
{
    const struct
    {
        const char* what;
        bool burst, autoReload, heats;
        i32 activate, fire;
        bool continuous, loop;
        // The base count is 4: reload loop, ammunition reading, aim and fire, notification.
        // Auto-reload removes the first, giving 3; a weapon that does not heat adds the cooling
        // step, giving 5. A weapon change is counted apart and does not alter the number.
        size_t loopChildren, changes;
    } cases[] = {
        {"a single-shot cannon presses until the ammunition changes", false, false, true, 52, FireInput, false, true, 4,
         0},
        {"a burst weapon holds one continuous trigger", true, false, true, 52, FireInput, true, false, 4, 0},
        {"auto-reload: no reload loop", false, true, true, 52, FireInput, false, true, 3, 0},
        {"no heat: the cooling branch", false, false, false, 52, FireInput, false, true, 5, 0},
        {"an activation input selects the weapon first", false, false, true, 14, FireInput, false, true, 4, 1},
        {"activation 51 is an input", false, false, true, 51, FireInput, false, true, 4, 1},
        {"activation beyond the inputs", false, false, true, 60, FireInput, false, true, 4, 0},
        {"fire input 52: nothing pressed", false, false, true, 52, 52, false, false, 4, 0},
        {"fire input -1: nothing pressed", true, false, true, 52, -1, false, false, 4, 0},
    };
    for (const auto& c : cases)
    {
        auto& t = cannon.weapon.weaponTemplate;
        t.burst = c.burst;
        t.weaponActivate = PlayerInputMap(c.activate);
        // The raw number is cast, so the table can hold values outside the valid inputs, such as
        // -1, and test how the builder treats them.
        t.weaponFire = PlayerInputMap(c.fire);
        cannon.weapon.weapon.autoReload = c.autoReload;
        cannon.weapon.weapon.heats = c.heats;
        gunner.setTarget(&bot, enemy.handle, -1, 0, 0);
        bot.install(nullptr);
        BAPStatement* root = built(gunner, bot);
        ASSERT_NE(root, nullptr) << c.what;
        EXPECT_EQ(statementsOf<BAPAChangeWeapon>(root).size(), c.changes) << c.what;
        BAPStatement* fire = fireOf(root);
        // A missing fire statement is right exactly when the case expects neither the held trigger
        // nor the loop.
        EXPECT_EQ(fire == nullptr, !c.continuous && !c.loop) << c.what;
        if (auto* hold = dynamic_cast<BAPATriggerContinously*>(fire))
        {
            EXPECT_TRUE(c.continuous) << c.what;
            EXPECT_EQ(hold->getButtonId(), FireInput);
            EXPECT_EQ(hold->getControlMask(), u64(1) << FireInput);
            // The held trigger fires whenever the aim is precise enough and does not follow the
            // smallest error so far; the single press in the loop further down does.
            EXPECT_FALSE(static_cast<BAPCConPrecision*>(hold->getStartCondition())->getJudge().tracksMinimum());
            EXPECT_EQ(conditionTypes(hold->getEndCondition()), (std::vector<i32>{OrType, 35, 39})) << c.what;
        }
        if (auto* loop = dynamic_cast<BAPFlowCWhile*>(fire))
        {
            EXPECT_TRUE(c.loop) << c.what;
            // This is the held trigger's end condition wrapped in a Not: what would release a held
            // trigger is also what stops the loop from pressing again.
            EXPECT_EQ(conditionTypes(loop->getCondition()), (std::vector<i32>{NotType, OrType, 35, 39})) << c.what;
            auto* press = dynamic_cast<BAPATrigger*>(loop->getBody());
            ASSERT_NE(press, nullptr) << c.what;
            EXPECT_EQ(press->getButtonId(), FireInput);
            EXPECT_TRUE(static_cast<BAPCConPrecision*>(press->getStartCondition())->getJudge().tracksMinimum());
        }
        // The loop body: reload loop, cooling, ammunition reading, aim and fire, notification.
        const auto loops = statementsOf<BAPFlowCWhile>(root);
        // The trigger loop is a while loop too, so the search can find several. The first is the
        // outer engage loop, whose body and condition are checked here.
        ASSERT_FALSE(loops.empty()) << c.what;
        auto* body = dynamic_cast<BAPFlowCSerial*>(loops[0]->getBody());
        ASSERT_NE(body, nullptr) << c.what;
        EXPECT_EQ(body->getChildren().size(), c.loopChildren) << c.what;
        EXPECT_EQ(conditionTypes(loops[0]->getCondition()), (std::vector<i32>{NotType, OrType, HealthType, 35}))
            << c.what;
    }
}

// The readings store values in the plan and the loop condition compares against them. Nothing
// ticks the tree in this test, so the readings are executed by hand at the moments the plan would
// have run them.
TEST_F(GunnerFireTest, ShotIsDoneWhenTheAmmunitionChangesOrTheHeatPassesHalf)
{
    cannon.weapon.weapon.setMagazines({10});
    gunner.setTarget(&bot, enemy.handle, -1, 0, 0);
    BAPStatement* root = built(gunner, bot);
    auto* loop = dynamic_cast<BAPFlowCWhile*>(fireOf(root));
    ASSERT_NE(loop, nullptr);
    // Run the readings as the plan does: the rounds before the shot and the heat now.
    for (auto* reading : statementsOf<BAPWeaponWrapper>(root))
    {
        bool ok = false, finished = false;
        reading->execute(&bot, &ok, &finished);
    }
    BAPCondition* goOn = loop->getCondition();
    EXPECT_TRUE(goOn->evaluate(&bot)) << "no shot yet";
    // The readings are not repeated here: the stored count is still 10 while the weapon now has 9,
    // and that difference is the sign that a shot was fired.
    cannon.weapon.weapon.setMagazines({9});
    EXPECT_FALSE(goOn->evaluate(&bot)) << "a round went";
    // Back to the stored count, so the ammunition half of the condition no longer ends the loop
    // and a false result can come from the heat alone.
    cannon.weapon.weapon.setMagazines({10});
    cannon.weapon.weapon.heat = 0.6f;
    // Run again because the condition uses the heat as last read; without this the 0.6 set above
    // would not be seen.
    for (auto* reading : statementsOf<BAPWeaponWrapper>(root))
    {
        bool ok = false, finished = false;
        reading->execute(&bot, &ok, &finished);
    }
    EXPECT_FALSE(goOn->evaluate(&bot)) << "the heat passed 0.5";
}

TEST_F(GunnerFireTest, OptionAndFlagsArePerBot)
{
    VehicleBot other{2};
    other.vehicle = tank.handle;
    other.remember(enemy.handle);
    // The last three arguments are the root flag, the spare flag and the option. The two bots get
    // opposite flags, so a mix-up between bots or between the two flags changes an expected value.
    gunner.setTargetWithOption(&bot, enemy.handle, -1, 1, 0, 1);
    gunner.setTargetWithOption(&other, enemy.handle, -1, 0, 1, 1);
    EXPECT_EQ(gunner.getOption(&bot), 1);
    EXPECT_EQ(gunner.getRootFlag(&bot), 1) << "another bot's setter leaves this bot's flags";
    EXPECT_EQ(gunner.getSpareFlag(&bot), 0);
    BAPStatement* root = built(gunner, bot);
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(static_cast<BAPInfoWrapperTarget*>(root)->flag);
    // The plain setter is not neutral about the option: it clears it for this bot, and leaves the
    // other bot's option at 1.
    gunner.setTarget(&bot, enemy.handle, -1, 0, 0);
    EXPECT_EQ(gunner.getOption(&bot), 0) << "setTarget turns the option off";
    EXPECT_EQ(gunner.getOption(&other), 1);
    IFirePlanBuilder* fire = &gunner;
    EXPECT_EQ(fire->getVehicleKind(), IFirePlanBuilder::Fire2d);
}

// ---- the aircraft

TEST(AircraftFireSetup, ModeAndTolerance)
{
    // Air targets get 0.8 of the largest extent with a least value of 0.5: 0.8 x 4 = 3.2, while
    // 0.8 x 0.4 = 0.32 is raised to 0.5. Ground targets have a least value of 5 for direct fire
    // and 10 for indirect, so the same 6 x 3 x 9 box gives 6 in one mode and 10 in the other.
    const struct
    {
        const char* what;
        bool mobile, ground, indirect;
        Vec3 extents;
        i32 mode;
        f32 tolerance;
    } cases[] = {
        {"a 4 m helicopter", true, false, false, {4, 2, 3}, AAMNonGround, 3.2f},
        {"a 0.4 m object in the air", true, false, false, {0.4f, 0.4f, 0.4f}, AAMNonGround, 0.5f},
        {"a 6 x 3 x 9 ground target, direct fire", true, true, false, {6, 3, 9}, AAMGroundDirect, 6.0f},
        {"the same, indirect fire: at least 10", true, true, true, {6, 3, 9}, AAMGroundIndirect, 10.0f},
        {"a small ground target, direct fire: at least 5", true, true, false, {1, 1, 1}, AAMGroundDirect, 5.0f},
        {"a fixed anti-aircraft gun", false, false, false, {4, 2, 3}, AAMFixed, 0.5f},
    };
    for (const auto& c : cases)
    {
        BoundingBox box;
        // The box is set off from the origin so that the extents have to come from max minus min;
        // code that took the max corner for the size would give other tolerances.
        box.min = Vec3(-1, 0, 2);
        box.max = box.min + c.extents;
        const AircraftAttackSetup s = aircraftAttackSetup(c.mobile, c.ground, c.indirect, box);
        EXPECT_EQ(s.attackMode, c.mode) << c.what;
        EXPECT_NEAR(s.aimTolerance, c.tolerance, 1e-5f) << c.what;
    }
}

// A plane of side 1 at (1000, 300, 1000) heading +z with a gun (range 800, fire input 8) and
// a target 500 m ahead.
class AircraftFireTest : public VehicleFireTest
{
protected:
    AircraftFireTest()
    {
        // The height difference counts toward the range: 500 m ahead and 300 m down is about 583
        // m, inside the 800 m set below but beyond the 200 m of the base fixture.
        tank->position = Vec3(1000, 300, 1000);
        cannon.weapon.weaponTemplate.minRange = 0.0f;
        cannon.weapon.weaponTemplate.maxRange = 800.0f;
        enemy->position = Vec3(1000, 0, 1500);
        // Ground is the default target type for these tests; a case about an air target switches
        // the type off again.
        enemy->setType(ITGround, true);
        bot.remember(enemy.handle);
    }
    BAPStatement* run(BAPStatement* root)
    {
        // Finds the attack run by content: the first serial that aims at the 3d object and has no
        // while loop inside. The second test skips an outer serial that wraps the whole attack
        // loop.
        for (auto* s : statementsOf<BAPFlowCSerial>(root))
            if (!statementsOf<BAPAAimAt3dObject>(s).empty() && statementsOf<BAPFlowCWhile>(s).empty()) return s;
        return nullptr;
    }
    BBPFire3d aircraft{PlanId, Bots};
};

// An aircraft that can move repeats its runs in a loop, while a fixed gun gets the single run with
// nothing around it. Against ground targets the turn lock is also taken and released around the
// phases of the loop.
TEST_F(AircraftFireTest, LoopOfEachMode)
{
    const struct
    {
        const char* what;
        bool mobile, ground, indirect;
        bool loop, lockAfter;
        f32 turnHeight;
    } cases[] = {
        {"air target: a loop of runs and approaches", true, false, false, true, false, 0.0f},
        {"ground target, direct fire: runs, turn away, lock released after", true, true, false, true, true, 200.0f},
        {"ground target, bombs: lower turns", true, true, true, true, true, 100.0f},
        {"fixed gun: the bare run", false, false, false, false, false, 0.0f},
    };
    for (const auto& c : cases)
    {
        if (c.mobile) tankMobile = tank->add<TestMobile>();
        else tank->drop(AiPlugInType::Mobile);
        // The type bit is set or cleared in each case, because the enemy is shared and would
        // otherwise keep the type of the case before.
        enemy->setType(ITGround, c.ground);
        cannon.weapon.weaponTemplate.indirect = c.indirect;
        aircraft.setTarget(&bot, enemy.handle, -1, 0, 0);
        bot.install(nullptr);
        BAPStatement* root = built(aircraft, bot);
        ASSERT_NE(root, nullptr) << c.what;
        BAPStatement* top = body(root);
        EXPECT_EQ(statementsOf<BAPFlowCWhile>(top).size(), c.loop ? 1u : 0u) << c.what;
        EXPECT_NE(run(root), nullptr) << c.what;
        if (!c.loop)
        {
            // Without a loop the wrapper's body is the run itself, so there are no lock or
            // turn-away statements left to check.
            EXPECT_EQ(top, run(root)) << c.what;
            continue;
        }
        const auto locks = statementsOf<BAPICTurnLock>(top);
        if (c.lockAfter)
        {
            auto* serial = dynamic_cast<BAPFlowCSerial*>(top);
            ASSERT_NE(serial, nullptr) << c.what;
            // The loop comes first and the release of the lock second. The release sits outside
            // the loop so that it is reached however the loop ends.
            ASSERT_EQ(serial->getChildren().size(), 2u) << c.what;
            auto* last = dynamic_cast<BAPICTurnLock*>(serial->getChildren().back());
            ASSERT_NE(last, nullptr) << c.what;
            EXPECT_FALSE(last->getLock()) << c.what << ": a finished plan is not held";
            // In tree order: taken for the run, released for turning away, released again after
            // the loop. The last is needed because the loop may stop in the middle of a run, with
            // the lock still held.
            ASSERT_EQ(locks.size(), 3u) << c.what;
            EXPECT_TRUE(locks[0]->getLock()) << c.what << ": held during the run";
            EXPECT_FALSE(locks[1]->getLock()) << c.what << ": released while turning away";
            for (auto* away : statementsOf<BAPAMoveTo3dDirection>(top))
                EXPECT_EQ(away->getDesiredHeight(), c.turnHeight) << c.what;
            // Counted separately, since the loop above would pass without checking a height if the
            // plan had no turn-away move.
            EXPECT_EQ(statementsOf<BAPAMoveTo3dDirection>(top).size(), 1u) << c.what;
        }
        else
            EXPECT_TRUE(locks.empty()) << c.what;
    }
}

// On a map of 1500 m or more the loop turns home within 150 m of the edge and attacks again 200 m
// inside; on a narrower map both margins shrink in proportion, so that a 512 m map keeps most of
// its ground to attack in.
TEST_F(AircraftFireTest, NearTheMapEdgeTheLoopFliesToTheCentre)
{
    const struct
    {
        // Below 1500 m the margins scale with size / 1500: for 512 m, 150 x 512 / 1500 = 51.2 and
        // 200 x 512 / 1500 = 68.26667. At 2048 m the full 150 and 200 apply.
        f32 size, edgeMargin, insideMargin;
    } maps[] = {{2048.0f, 150.0f, 200.0f}, {512.0f, 51.2f, 68.26667f}};
    for (const auto& map : maps)
    {
        SCOPED_TRACE(map.size);
        getAISettingsSetup()->setWorldMapSize(map.size, map.size);
        aircraft.setTarget(&bot, enemy.handle, -1, 0, 0);
        bot.install(nullptr);
        BAPStatement* root = built(aircraft, bot);
        ASSERT_NE(root, nullptr);
        BAPFlowCIf* edge = nullptr;
        // The plan has other branches, such as the reload check. The edge branch is the one whose
        // else part is a 3d move: attack while inside the margin, fly home otherwise.
        for (auto* branch : statementsOf<BAPFlowCIf>(root))
            if (dynamic_cast<BAPAMoveTo3d*>(branch->getElseBranch())) edge = branch;
        ASSERT_NE(edge, nullptr);
        auto* home = static_cast<BAPAMoveTo3d*>(edge->getElseBranch());
        // The centre of the map at height 200: (1024, 200, 1024) for the large map, (256, 200,
        // 256) for the small one.
        EXPECT_EQ(*home->getTarget(), Vec3(0.5f * map.size, 200, 0.5f * map.size));
        EXPECT_EQ(home->getDesiredClearance(), 200.0f);
        EXPECT_FLOAT_EQ(static_cast<BAPConInsideMap*>(edge->getCondition())->getMargin(), map.edgeMargin);
        const f32 e = map.edgeMargin, in = map.insideMargin, far = map.size;
        const struct
        {
            f32 x;
            // Two margins keep the plane from flipping at the edge. On the 2048 m map it may
            // attack from x = 150 on, but once sent home it keeps flying until past 200: at x =
            // 199 an attack would be allowed while the homeward flight is not yet finished. The
            // far side mirrors this, at 1898 and 1848.
            bool attacks, home;
        } cases[] = {{e - 1.0f, false, false},        {e, true, false},
                     {in - 1.0f, true, false},        {in + 0.01f, true, true},
                     {far - e + 0.01f, false, false}, {far - in - 1.0f, true, true}};
        for (const auto& c : cases)
        {
            // z stays at the centre, so x alone decides. The conditions are evaluated on the plan
            // already built and follow the plane's present position.
            tank->position = Vec3(c.x, 300, 0.5f * map.size);
            EXPECT_EQ(edge->getCondition()->evaluate(&bot), c.attacks) << c.x;
            EXPECT_EQ(home->getFinishCondition()->evaluate(&bot), c.home) << c.x;
        }
    }
}

// The loop's condition is an And, whose own type is the leading 4, put together at build time. The
// heat condition joins it just for a weapon that heats, and the occupied condition just for a
// target that is manned when the plan is built.
TEST_F(AircraftFireTest, LoopConditionByWeaponAndTarget)
{
    const struct
    {
        const char* what;
        bool heats, ground, occupied;
        std::vector<i32> types;
    } cases[] = {
        {"a gun without heat", false, true, false, {4, ExistsType, NotType, HealthType}},
        {"an overheating gun", true, true, false, {4, ExistsType, NotType, HealthType, HeatType}},
        {"a manned target must stay manned", false, false, true, {4, ExistsType, OccupiedType, NotType, HealthType}},
    };
    for (const auto& c : cases)
    {
        cannon.weapon.weapon.heats = c.heats;
        enemy->setType(ITGround, c.ground);
        // Set before the build, because it decides whether staying manned becomes part of the
        // loop's condition.
        enemy->get<TestUnit>()->occupied = c.occupied;
        aircraft.setTarget(&bot, enemy.handle, -1, 0, 0);
        bot.install(nullptr);
        BAPStatement* root = built(aircraft, bot);
        const auto loops = statementsOf<BAPFlowCWhile>(root);
        ASSERT_EQ(loops.size(), 1u) << c.what;
        EXPECT_EQ(conditionTypes(loops[0]->getCondition()), c.types) << c.what;
    }
}

// The aircraft's builder compares the root flag as well as the target before it keeps a running
// plan. The fifth argument takes no part in that comparison.
TEST_F(AircraftFireTest, PlanIsKeptForTheSameTargetAndFlag)
{
    aircraft.setTarget(&bot, enemy.handle, -1, 1, 0);
    BAPStatement* first = built(aircraft, bot);
    ASSERT_NE(first, nullptr);
    aircraft.setTarget(&bot, enemy.handle, -1, 1, 1);
    EXPECT_EQ(built(aircraft, bot), first) << "the same flag a keeps the plan";
    aircraft.setTarget(&bot, enemy.handle, -1, 0, 1);
    BAPStatement* second = built(aircraft, bot);
    EXPECT_NE(second, first) << "another flag a rebuilds";
    EXPECT_FALSE(static_cast<BAPInfoWrapperTarget*>(second)->flag);

    // The second bot gets flag 1 from the same builder while the first bot's plan was built with
    // 0. The first bot's plan survives because the comparison uses its own stored flag.
    VehicleBot other{2};
    other.vehicle = tank.handle;
    other.remember(enemy.handle);
    aircraft.setTarget(&other, enemy.handle, -1, 1, 0);
    EXPECT_EQ(built(aircraft, bot), second) << "another bot's flag does not rebuild this bot's plan";
}

// Each case is an air target, so the fire gate has one form throughout and the differences come
// from the weapon. The run is made of a controls step, a reload check and the aim-and-fire group.
TEST_F(AircraftFireTest, AttackRunByWeapon)
{
    const struct
    {
        const char* what;
        bool ground, burst, autoReload;
        i32 activate, fire;
        bool activationPress;
        // 3 for controls, reload check and aim-and-fire; an auto-reloading weapon needs no reload
        // check and has 2.
        size_t children;
        // 0 stands for a plan without a trigger. The one is widened to 64 bits before the shift
        // since input 51 lies beyond a 32-bit mask.
        u64 fireMask;
        bool continuous;
        bool tracksMinimum;
    } cases[] = {
        {"activation input 52: the bare reset first", false, false, false, 52, FireInput, false, 3, 256, false, true},
        {"activation 14: reset and one press", false, false, false, 14, FireInput, true, 3, 256, false, true},
        {"activation beyond the inputs", false, false, false, 70, FireInput, false, 3, 256, false, true},
        {"auto-reload: two children", false, false, true, 52, FireInput, false, 2, 256, false, true},
        {"a burst weapon holds the trigger, precision flag false", false, true, false, 52, FireInput, false, 3, 256,
         true, false},
        {"fire input 51", false, false, false, 52, 51, false, 3, u64(1) << 51, false, true},
        {"fire input 52: no trigger", false, false, false, 52, 52, false, 3, 0, false, true},
    };
    for (const auto& c : cases)
    {
        auto& t = cannon.weapon.weaponTemplate;
        t.burst = c.burst;
        t.weaponActivate = PlayerInputMap(c.activate);
        t.weaponFire = PlayerInputMap(c.fire);
        cannon.weapon.weapon.autoReload = c.autoReload;
        enemy->setType(ITGround, c.ground);
        aircraft.setTarget(&bot, enemy.handle, -1, 0, 0);
        bot.install(nullptr);
        auto* r = dynamic_cast<BAPFlowCSerial*>(run(built(aircraft, bot)));
        ASSERT_NE(r, nullptr) << c.what;
        std::vector<BAPStatement*> children(r->getChildren().begin(), r->getChildren().end());
        ASSERT_EQ(children.size(), c.children) << c.what;
        if (c.activationPress)
        {
            // With a valid activation input the reset does not stand alone: it shares a parallel
            // with the one press that selects the weapon.
            auto* both = dynamic_cast<BAPFlowCParallel*>(children[0]);
            ASSERT_NE(both, nullptr) << c.what;
            const auto presses = statementsOf<BAPATrigger>(both);
            ASSERT_EQ(presses.size(), 1u) << c.what;
            EXPECT_EQ(presses[0]->getControlMask(), u64(1) << c.activate) << c.what;
        }
        else
        {
            auto* reset = dynamic_cast<BAPAResetControls*>(children[0]);
            ASSERT_NE(reset, nullptr) << c.what;
            // Mouse look and buttons are cleared but the axes are left as they are, so the reset
            // does not let go of the flight controls.
            EXPECT_TRUE(!reset->getResetAxes() && reset->getResetMouseLook() && reset->getResetButtons()) << c.what;
        }
        if (c.children == 3)
        {
            auto* reload = dynamic_cast<BAPFlowCIf*>(children[1]);
            ASSERT_NE(reload, nullptr) << c.what;
            EXPECT_EQ(static_cast<BAPATrigger*>(reload->getThenBranch())->getButtonId(), ReloadInput) << c.what;
        }
        // Taken from the end, because its index is 2 with a reload check and 1 without.
        auto* aimAndFire = dynamic_cast<BAPFlowCParallel*>(children.back());
        ASSERT_NE(aimAndFire, nullptr) << c.what;
        std::vector<BAPStatement*> parts(aimAndFire->getChildren().begin(), aimAndFire->getChildren().end());
        // Aiming is there in each case; the trigger is the second part and is missing when the
        // fire input is not pressable.
        ASSERT_EQ(parts.size(), c.fireMask ? 2u : 1u) << c.what;
        if (!c.fireMask) continue;
        EXPECT_EQ(parts[1]->getControlMask(), c.fireMask) << c.what;
        BAPCondition* gate = nullptr;
        // The two trigger types are asked for their start condition separately. If the part is
        // neither, gate stays null and the assertion on the And below fails.
        if (auto* hold = dynamic_cast<BAPATriggerContinously*>(parts[1])) gate = hold->getStartCondition();
        else if (auto* press = dynamic_cast<BAPATrigger*>(parts[1])) gate = press->getStartCondition();
        EXPECT_EQ(dynamic_cast<BAPATriggerContinously*>(parts[1]) != nullptr, c.continuous) << c.what;
        auto* all = dynamic_cast<BAPConAnd*>(gate);
        ASSERT_NE(all, nullptr) << c.what;
        ASSERT_EQ(all->getChildren().size(), 2u) << c.what;
        EXPECT_EQ(all->getChildren().front()->getType(), DistanceType) << c.what;
        auto* precise = dynamic_cast<BAPCConPrecision3d*>(all->getChildren().back());
        ASSERT_NE(precise, nullptr) << c.what;
        EXPECT_EQ(precise->getJudge().tracksMinimum(), c.tracksMinimum) << c.what;
        // The judge keeps the squared radius: the soldier's largest extent is 2 m, so (0.8 x 2)^2
        // = 2.56.
        EXPECT_NEAR(precise->getJudge().getRadiusSquared(), 0.64f * 4.0f, 1e-4f) << c.what << ": 0.8 x 2 m squared";
    }
}

// Direct fire needs the distance condition and precision together. Indirect fire leaves the
// distance out and has its judge track the smallest error instead, and its aiming keeps 75 m of
// clearance rather than 50.
TEST_F(AircraftFireTest, FireGateOfTheGroundModes)
{
    const struct
    {
        bool indirect;
        std::vector<i32> types;
        bool tracksMinimum;
    } cases[] = {{false, {4, DistanceType, 3}, false}, {true, {4, 3}, true}};
    for (const auto& c : cases)
    {
        cannon.weapon.weaponTemplate.indirect = c.indirect;
        aircraft.setTarget(&bot, enemy.handle, -1, 0, 0);
        bot.install(nullptr);
        BAPStatement* root = built(aircraft, bot);
        const auto presses = statementsOf<BAPATrigger>(run(root));
        ASSERT_FALSE(presses.empty());
        // The run can also hold a reload press, which comes earlier in the tree; the last press is
        // the one that fires.
        BAPCondition* gate = presses.back()->getStartCondition();
        EXPECT_EQ(conditionTypes(gate), c.types);
        auto* precise = dynamic_cast<BAPCConPrecisionIntercept*>(static_cast<BAPConAnd*>(gate)->getChildren().back());
        ASSERT_NE(precise, nullptr);
        EXPECT_EQ(precise->getJudge().tracksMinimum(), c.tracksMinimum);
        EXPECT_EQ(statementsOf<BAPAAimAt3dObject>(root).front()->getDesiredClearance(), c.indirect ? 75.0f : 50.0f);
    }
}
} // namespace
