// The three change builders over a test bot, its object and a vehicle place: handing back a
// running plan for the same place and rebuilding a finished one or a new place; the trees of
// the change builder's cases, when its use trigger presses, its approach points and the drive
// move's end; select keys outside the player inputs; missing objects and parts; the landing
// craft's and the teleport's trees, requests and strategic notices.
#include "FakeSAI.h"
#include "PlanBuilderTestSupport.h"
#include "PlanTestDoubles.h"

#include "AIBotActionPlan/BAPATrigger.h"
#include "AIBotActionPlan/BAPCommands.h"
#include "AIBotActionPlan/BAPFlowCList.h"
#include "AIBotActionPlan/BAPFlowCWait.h"
#include "AIBotActionPlan/BAPInfoWrapper.h"
#include "AIInterfaces/AiEnumerations.h"
#include "AIInterfaces/IAIMain.h"
#include "ai/AITemplate.h"
#include "ai/AITemplatePlugIn.h"
#include "ai/AiControlInfoInstance.h"
#include "ai/AiUnit.h"
#include "ai/BehaviourRegistry.h"
#include "ai/ControlInfoPlugIn.h"
#include "ai/behaviours/BBChange.h"
#include "ai/plan/BAPMoveActions.h"
#include "ai/plan/BAPMoveActions3d.h"
#include "ai/planbuilders/BBPChange.h"
#include "ai/planbuilders/BBPChangeLandingCraft.h"
#include "ai/planbuilders/BBPChangeTeleport.h"
#include "input/InputVocabulary.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

namespace behaviourtest
{
namespace
{
// Checks what the change builders return from build() when a bot is to enter a vehicle place or
// change seats in one. The fixtures put a fake bot, its object and a place in a tiny world. A test
// sets the target, builds, and compares the returned statement tree as text or evaluates the
// conditions inside it. The usual cycle is setTarget, then take(build()), which makes the tree the
// bot's plan, then install(nullptr), which empties the bot before the next case. Cases in a loop
// share one fixture, so whatever a case breaks or moves has to be put back or set again.
constexpr i32 ChangePlanId = 9;

// The bot of the tests: it controls the test's object, is of side 1 and records the vehicle
// changes it is asked for.
class ChangeBot final : public FrameBot
{
public:
    using FrameBot::FrameBot;
    // Reads the public field, so a test makes the bot's own object unresolvable by setting vehicle
    // to NoAiHandle.
    AiHandle getVehicleHandle() override { return vehicle; }
    u32 getSide() override { return 1; }
    // The request is recorded and nothing else happens: the bot's object stays the same, so a
    // later build in the same test starts from the same situation.
    void requestVehicleChange(AiHandle v) override { requests.push_back(v); }

    // Starts as no object; the fixture's constructor points it at own once that object is set up.
    AiHandle vehicle = NoAiHandle;
    std::vector<AiHandle> requests;
};

// A place's unit part: all the builders ask of it is that it is there.
class PlaceUnitPart final : public AiUnitComponentBase
{
public:
    using AiUnitComponentBase::AiUnitComponentBase;
    // The fixed answers from here on exist to make the class concrete. They are neutral values, so
    // a builder that began to depend on one of them would need a richer part here.
    void update(f32) override {}
    f32 getBattleStrength(i32) const override { return 0.0f; }
    AiHandle getVehicleEntry(i32) const override { return NoAiHandle; }
    bool getRootPcoFlag() const override { return true; }
    bool hasExposedSoldier() const override { return false; }
};

// Search maps that record the segment asked and answer the point (or no point) the test sets.
struct SegmentMaps final : ChangeSearchMaps
{
    bool findValidPointOnLine(i32 map, const Vec2& from, const Vec2& to, Vec2& out) override
    {
        // Recorded before the free check, so a search that finds nothing still counts as asked.
        asked.push_back({map, from, to});
        if (!free) return false;
        // Without a set point, out keeps what the caller put there. The builder therefore has to
        // load it with the segment's start before the call, which is what the approach point test
        // relies on.
        if (point) out = *point;
        return true;
    }
    struct Segment
    {
        i32 map;
        Vec2 from, to;
    };
    std::vector<Segment> asked;
    bool free = true;
    std::unique_ptr<Vec2> point; // null: the map's answer is the segment's start
};

// The AI main object of the tests: its strategic AI records the teleporting units.
struct TeleportSAI final : aitest::FakeSAI
{
    // Answers the number of units recorded so far, this one included: the first call gives 1.
    i32 addTeleportUnit(i32 unit) override
    {
        teleported.push_back(unit);
        return i32(teleported.size());
    }
    std::vector<i32> teleported;
};
struct TeleportMain final : aitest::FakeAIMain
{
    // The base class is constructed before the member teleporting, so at this moment its
    // constructor may do no more than keep the address.
    TeleportMain() : FakeAIMain(&teleporting) {}
    TeleportSAI teleporting;
};

// The tree as text: wrappers, list nodes (ParallelAny ends with its first child), moves,
// triggers with their buttons, commands.
std::string shape(const BAPStatement* s)
{
    // A missing child shows up as text instead of crashing the walk, so a comparison failure still
    // prints the entire tree.
    if (!s) return "null";
    // Joins the children's shapes with commas inside brackets. A list without children gives "()",
    // and a parallel node holding a change command and a use trigger gives "(Change,Trigger10)"
    // after its name.
    auto children = [](const BAPFlowCList* list)
    {
        std::string out;
        for (const BAPStatement* child : list->getChildren())
        {
            if (!out.empty()) out += ',';
            out += shape(child);
        }
        return "(" + out + ")";
    };
    // The classes are told apart by dynamic_cast, which also matches derived classes. When a
    // statement class is added here, it has to be asked for before any class it derives from, or
    // it will be printed under its base's name.
    if (auto* w = dynamic_cast<const BAPInfoWrapperVehicle*>(s)) return "Vehicle(" + shape(w->getWrapped()) + ")";
    if (auto* p = dynamic_cast<const BAPFlowCParallel*>(s))
        return (p->getWaitForAll() ? "Parallel" : "ParallelAny") + children(p);
    if (auto* l = dynamic_cast<const BAPFlowCSerial*>(s)) return "Serial" + children(l);
    // The button number is part of the text, so a tree with the right structure but the wrong key
    // still fails the comparison.
    if (auto* t = dynamic_cast<const BAPATrigger*>(s)) return "Trigger" + std::to_string(t->getButtonId());
    if (dynamic_cast<const BAPICChangeVehicle*>(s)) return "Change";
    if (dynamic_cast<const BAPICTurnLock*>(s)) return "Lock";
    if (dynamic_cast<const BAPAUpdateVehicle*>(s)) return "Update";
    if (dynamic_cast<const BAPFlowCWait*>(s)) return "Wait";
    if (dynamic_cast<const BAPAMoveToObjectFinding*>(s)) return "ObjectMove";
    if (dynamic_cast<const BAPAMoveToFinding*>(s)) return "PointMove";
    if (dynamic_cast<const BAPAMoveToDirect*>(s)) return "DirectMove";
    if (dynamic_cast<const BAPAMoveTo3dObject*>(s)) return "FlyToObject";
    if (dynamic_cast<const BAPAMoveTo3d*>(s)) return "Fly";
    // A statement of an unlisted class prints as a question mark, which no expected tree contains,
    // so a new kind of node makes the comparison fail instead of going unnoticed.
    return "?";
}

// The first statement of the class in the tree, depth first.
template <class T> T* findIn(BAPStatement* s)
{
    if (!s) return nullptr;
    // The node itself is tested before its children, so an outer match wins over an inner one. The
    // result still belongs to the tree and dangles once the plan is deleted.
    if (auto* found = dynamic_cast<T*>(s)) return found;
    // Goes through the general wrapper class, whereas shape() names only the vehicle wrapper.
    if (auto* w = dynamic_cast<BAPInfoWrapper*>(s)) return findIn<T>(w->getWrapped());
    if (auto* l = dynamic_cast<BAPFlowCList*>(s))
        for (BAPStatement* child : l->getChildren())
            if (T* found = findIn<T>(child)) return found;
    return nullptr;
}

// A bot of side 1 in an object (a soldier unless the test changes it) at the origin facing +z,
// with mobile and control parts whose template walks at 5 with PIThrottle and PIYaw on search
// map 3; a vehicle place 10 units along +z, facing +z, whose unit template the test sets.
class ChangeFixture : public aitest::AiFixture
{
public:
    // The order matters in places: a unit is created from its template after the plug-ins are
    // added, and is put into its object before the parts are filed. The parts filed here are the
    // ones the missing-part test later drops one at a time.
    ChangeFixture()
    {
        lines("aiSettings.setMaxNBots " + std::to_string(BotCount));
        controls = new ControlInfoPlugIn;
        // Inputs 2 and 3 are what the moves steer with. As a control mask they give (1 << 2) | (1
        // << 3) = 0x0c, the value the tree test expects of an object move.
        controls->driveThrottleControl = PlayerInputMap(2);
        controls->driveTurnControl = PlayerInputMap(3);
        mobile = new MobilePlugIn;
        mobile->maxSpeed = 5.0f;
        // The builders pass this number on as the search map, which is why the approach test
        // expects map 3.
        mobile->vehicleNumber = 3;
        ownTemplate.addPlugIn(controls);
        ownTemplate.addPlugIn(mobile);
        ownUnit = AiUnitFactory::create(&ownTemplate, 0, nullptr);
        own.object->unit = ownUnit;
        // informationTypes is a set of bits indexed by the IT constants, so a kind is assigned as
        // 1u shifted by its constant.
        own.object->informationTypes = 1u << ITSoldier;
        own.object->file(new plantest::SteadyMobile(own.object, Vec3()));
        own.object->file(new AiControlInfoComponent(own.object));
        unitPlugIn = new UnitPlugIn;
        placeTemplate.addPlugIn(unitPlugIn);
        placeUnit = AiUnitFactory::create(&placeTemplate, 0, nullptr);
        place.object->unit = placeUnit;
        place.object->position = Vec3(0.0f, 0.0f, 10.0f);
        place.object->file(new PlaceUnitPart(place.object));
        bot.vehicle = own.handle;
        // Installs the recording maps in place of the real search. The pointer refers to a member
        // of this fixture, so the destructor has to withdraw it.
        ChangeSearchMaps::use(&maps);
    }
    ~ChangeFixture() override
    {
        ChangeSearchMaps::use(nullptr);
        // A test may end with a plan still installed; it is deleted while the objects and the bot
        // it may refer to still exist.
        deleteStatement(bot.plan);
        bot.plan = nullptr;
        // The objects outlive this body, being members, so their unit pointers are cleared before
        // the units are released and neither object is left holding a released unit.
        own.object->unit = nullptr;
        place.object->unit = nullptr;
        if (ownUnit) ownUnit->release();
        if (placeUnit) placeUnit->release();
    }
    // Drops the object's component of the kind.
    static void dropPart(plantest::FakeObject& object, AiPlugInType kind)
    {
        // Taken by reference so that the slot itself is nulled after the delete. That leaves the
        // slot ready for file() to put a new part in, and a second drop merely deletes null.
        auto& slot = object.components[size_t(componentSlot(kind))];
        delete slot;
        slot = nullptr;
    }
    // Replaces the entire set of bits, so the soldier bit is gone and the builders treat the
    // object as a vehicle.
    void makeVehicle(bool air = false) { own.object->informationTypes = air ? 1u << ITAir : 1u << ITGround; }
    // The bot's object moved to a point (x, 0, z).
    void standAt(f32 x, f32 z) { own.object->position = Vec3(x, 0.0f, z); }
    // Whether the condition holds with the bot's object at (x, 0, z).
    bool holdsAt(BAPCondition* condition, f32 x, f32 z)
    {
        // The position is put back afterwards, so probing a condition at several points does not
        // change the distance from which the next plan is built.
        const Vec3 saved = own.object->position;
        standAt(x, z);
        // A null condition counts as not holding. A test that expects false should therefore also
        // have a point where the same condition is true, otherwise a missing condition would pass.
        const bool holds = condition && condition->evaluate(&bot);
        own.object->position = saved;
        return holds;
    }

    // Members are destroyed in reverse order, so the templates outlive the objects, maps and bot
    // declared below them.
    AITemplate ownTemplate{"change_walker"};
    AITemplate placeTemplate{"change_place"};
    ControlInfoPlugIn* controls = nullptr;
    MobilePlugIn* mobile = nullptr;
    UnitPlugIn* unitPlugIn = nullptr;
    AiUnit* ownUnit = nullptr;
    AiUnit* placeUnit = nullptr;
    plantest::ObjectScope own;
    plantest::ObjectScope place;
    SegmentMaps maps;
    // The 1 is the bot's index, which the teleport test expects the strategic AI to receive.
    ChangeBot bot{1};
};

// Holds one plain change builder for the tests that concern it alone. Tests that run over several
// builders create their own from the table below, so that no target or disabled state passes from
// case to case.
class ChangeBuildersTest : public ChangeFixture
{
public:
    BBPChange change{ChangePlanId};
};

using MakeBuilder = std::function<std::unique_ptr<BBPChange>()>;
// Factories instead of finished builders: a case that disables its builder or gives it another
// target leaves the next case with a fresh one. All three are handed out as BBPChange, the base
// the other two share.
const struct
{
    const char* name;
    MakeBuilder make;
} allBuilders[] = {
    {"BBPChange", [] { return std::make_unique<BBPChange>(ChangePlanId); }},
    {"BBPChangeLandingCraft", [] { return std::make_unique<BBPChangeLandingCraft>(ChangePlanId); }},
    {"BBPChangeTeleport", [] { return std::make_unique<BBPChangeTeleport>(ChangePlanId); }},
};

// Two facts decide whether a plan is reused: the bot still runs it, and the target is still the
// place it was built for. If either fails, the old tree has to be gone before the new one is
// handed out.
TEST_F(ChangeBuildersTest, ARunningPlanForThePlaceIsHandedBackAFinishedOneOrANewPlaceRebuilt)
{
    plantest::ObjectScope second;
    // At 11 units the second place is as near as the first at 10, so the case differs in the
    // handle and not in the kind of tree.
    second.object->position = Vec3(0.0f, 0.0f, 11.0f);
    second.object->file(new PlaceUnitPart(second.object));
    // The unit is borrowed from the fixture without taking a reference, so it has to be taken out
    // of the object again at the end of the test.
    second.object->unit = placeUnit;
    const struct
    {
        const char* what;
        bool running;
        bool newPlace;
        bool disable;
        bool sameRoot;
    } cases[] = {
        {"running, same place: handed back", true, false, false, true},
        {"finished, same place: rebuilt", false, false, false, false},
        {"running, a new place: rebuilt", true, true, false, false},
        {"disabled: no plan", true, false, true, false},
    };
    for (const auto& b : allBuilders)
        for (const auto& c : cases)
        {
            SCOPED_TRACE(std::string(b.name) + ": " + c.what);
            std::unique_ptr<BBPChange> builder = b.make();
            builder->setTarget(&bot, place.handle, false);
            EXPECT_TRUE(builder->isEnabled(&bot));
            BAPStatement* first = builder->build(&bot);
            ASSERT_NE(first, nullptr);
            EXPECT_EQ(first->getId(), ChangePlanId);
            EXPECT_EQ(first->getParent(), builder.get());
            bot.install(first);
            // Set after the install, so that the case's value is the one the next build() sees.
            bot.running = c.running;
            if (c.newPlace) builder->setTarget(&bot, second.handle, false);
            if (c.disable) builder->disable(&bot);
            BAPStatement* next = builder->build(&bot);
            if (c.sameRoot)
            {
                EXPECT_EQ(next, first);
                // The handed back tree is already the bot's plan, so it is not taken a second
                // time; the bot is just emptied for the next case.
                bot.install(nullptr);
                continue;
            }
            if (c.disable)
            {
                // The change builder deletes the plan on its disabled exit; the others keep it.
                EXPECT_EQ(next, nullptr);
                EXPECT_EQ(bot.plan == nullptr, std::string(b.name) == "BBPChange");
                bot.install(nullptr);
                continue;
            }
            // Checked through the bot's empty plan instead of by comparing next with first: first
            // has been freed by now, and a new statement may well be allocated at the same
            // address.
            EXPECT_EQ(bot.plan, nullptr) << "the old plan is deleted";
            auto* wrapper = dynamic_cast<BAPInfoWrapperVehicle*>(next);
            ASSERT_NE(wrapper, nullptr);
            EXPECT_EQ(wrapper->vehicleHandle, c.newPlace ? second.handle : place.handle);
            // The new tree belongs to nobody until the bot takes it; emptying the bot right
            // afterwards gets rid of it.
            bot.take(next);
            bot.install(nullptr);
        }
    second.object->unit = nullptr;
}

TEST_F(ChangeBuildersTest, EachCaseBuildsItsTree)
{
    const struct
    {
        const char* what;
        u32 informationTypes; // of the bot's object
        bool sameVehicle;
        bool noPathfinding;
        f32 placeZ;
        bool dropMobile;
        const char* tree;
    } cases[] = {
        {"on foot, near: the use trigger alone", 1u << ITSoldier, false, false, 10.0f, false,
         "Vehicle(Parallel(Change,Serial(ParallelAny(Trigger10),Update)))"},
        {"on foot, 12.5 away: still near", 1u << ITSoldier, false, false, 12.5f, false,
         "Vehicle(Parallel(Change,Serial(ParallelAny(Trigger10),Update)))"},
        {"on foot, far: walks to the object", 1u << ITSoldier, false, false, 30.0f, false,
         "Vehicle(Parallel(Change,Serial(ParallelAny(ObjectMove,Trigger10),Update)))"},
        {"on foot, no path finding: walks behind it even when near", 1u << ITSoldier, false, true, 10.0f, false,
         "Vehicle(Parallel(Change,Serial(ParallelAny(Serial(PointMove,DirectMove,Wait),Trigger10),Update)))"},
        {"on foot with sameVehicle: still on foot", 1u << ITSoldier, true, false, 10.0f, false,
         "Vehicle(Parallel(Change,Serial(ParallelAny(Trigger10),Update)))"},
        {"seat change: the select key", 1u << ITGround, true, false, 10.0f, false,
         "Vehicle(Parallel(Change,Trigger14))"},
        {"no mobile part: leave with use", 1u << ITGround, false, false, 10.0f, true,
         "Vehicle(Parallel(Change,Trigger10))"},
        {"drive to the object", 1u << ITGround, false, false, 30.0f, false,
         "Vehicle(Parallel(Change,Serial(ObjectMove,Lock,Trigger10,Update,Lock)))"},
        {"drive behind it", 1u << ITGround, false, true, 30.0f, false,
         "Vehicle(Parallel(Change,Serial(PointMove,Lock,Trigger10,Update,Lock)))"},
        {"fly to the object", 1u << ITAir, false, false, 30.0f, false,
         "Vehicle(Parallel(Change,Serial(FlyToObject,Lock,Trigger10,Update,Lock)))"},
        {"fly to its position", 1u << ITAir, false, true, 30.0f, false,
         "Vehicle(Parallel(Change,Serial(Fly,Lock,Trigger10,Update,Lock)))"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        own.object->informationTypes = c.informationTypes;
        unitPlugIn->useNoPathfindingToGetToObject = c.noPathfinding;
        place.object->position = Vec3(0.0f, 0.0f, c.placeZ);
        // A vehicle without a mobile part cannot drive or fly, so its plan shrinks to pressing
        // use. The part is filed again at the end of the round because the cases that follow need
        // to move.
        if (c.dropMobile) dropPart(*own.object, AiPlugInType::Mobile);
        change.setTarget(&bot, place.handle, c.sameVehicle);
        // The counter adds up over builds, so it is cleared to let the check below see this
        // build's reset alone.
        bot.inputResets = 0;
        BAPStatement* root = bot.take(change.build(&bot));
        EXPECT_EQ(shape(root), c.tree);
        EXPECT_EQ(bot.inputResets, 1) << "the change builder releases the inputs";
        EXPECT_TRUE(bot.allGroupsReset);
        if (auto* trigger = findIn<BAPATrigger>(root))
        {
            EXPECT_EQ(trigger->getId(), ChangePlanId);
            // The mask names the single input the trigger occupies: button 10 gives 1 << 10 =
            // 1024.
            EXPECT_EQ(trigger->getControlMask(), u64(1) << trigger->getButtonId());
        }
        if (auto* move = findIn<BAPAMoveToObjectFinding>(root))
        {
            // On foot it stops 6.25 away, a vehicle 0.5 away; both at the template's speed.
            EXPECT_EQ(move->getApproachDistance(), (c.informationTypes & (1u << ITSoldier)) ? 6.25f : 0.5f);
            // The bits are the throttle and turn inputs set on the control plug-in. They do not
            // overlap the use trigger's bit 10, so on foot the walk and the key press can run side
            // by side.
            EXPECT_EQ(move->getControlMask(), u64(0x0c));
        }
        bot.install(nullptr);
        if (c.dropMobile) own.object->file(new plantest::SteadyMobile(own.object, Vec3()));
    }
}

// The press depends on distance, and without path finding also on the side. From (0, 22.375) to
// the place at z = 10 is 12.375, still accepted; 22.4 gives 12.4 and is refused. Such eighths are
// exact in floating point, so the inclusive limit can be tested directly. At (5, 10) the offset is
// at right angles to the forward axis, cosine 0, which does not count as behind.
TEST_F(ChangeBuildersTest, OnFootUsePressesWithin12375AndBehindWithoutPathfinding)
{
    // The place faces +z from (0, 0, 10): behind it is towards the origin.
    const struct
    {
        const char* what;
        bool noPathfinding;
        f32 x, z;
        bool presses;
    } cases[] = {
        {"in front, 12.375 away", false, 0.0f, 22.375f, true},
        {"in front, 12.4 away", false, 0.0f, 22.4f, false},
        {"behind, 12.375 away", false, 0.0f, -2.375f, true},
        {"no path finding: in front, 5 away", true, 0.0f, 15.0f, false},
        {"no path finding: behind, 5 away", true, 0.0f, 5.0f, true},
        {"no path finding: behind, 12.4 away", true, 0.0f, -2.4f, false},
        {"no path finding: beside it at cosine 0", true, 5.0f, 10.0f, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        unitPlugIn->useNoPathfindingToGetToObject = c.noPathfinding;
        change.setTarget(&bot, place.handle, false);
        // Built with the bot at the origin; the points of the table are applied afterwards, so the
        // condition has to read the bot's position when it is evaluated and not when the plan is
        // made.
        BAPStatement* root = bot.take(change.build(&bot));
        auto* trigger = findIn<BAPATrigger>(root);
        ASSERT_NE(trigger, nullptr);
        EXPECT_EQ(trigger->getButtonId(), io::c_PIUse);
        EXPECT_EQ(holdsAt(trigger->getStartCondition(), c.x, c.z), c.presses);
        bot.install(nullptr);
    }
}

// Where path finding is not used to reach the object, the builder asks the search map for a free
// point on the 12-unit line behind the place. A soldier searches from the far end towards the
// place, a driver from the place outwards, so the same line yields different points.
TEST_F(ChangeBuildersTest, ApproachPointsLieTwelveUnitsBehindThePlace)
{
    unitPlugIn->useNoPathfindingToGetToObject = true;
    // Facing +x (an unnormalised forward axis): 12 behind (20, 0, 10) is (8, 0, 10).
    place.object->position = Vec3(20.0f, 0.0f, 10.0f);
    // The length of 3 shows that the axis is normalised first: used as it is, 12 units would
    // become 36 and the point would be x = 20 - 36 = -16 instead of 8.
    place.object->axes[2] = Vec4(3.0f, 0.0f, 0.0f, 0.0f);
    const struct
    {
        const char* what;
        u32 informationTypes;
        bool free;
        bool mapPoint; // the map answers (11, 10.5) rather than the segment's start
        Vec2 from, to;
        Vec3 aim;
    } cases[] = {
        {"on foot: from behind towards the place", 1u << ITSoldier, true, false, {8.0f, 10.0f}, {20.0f, 10.0f},
         {8.0f, 0.0f, 10.0f}},
        {"driving: from the place backwards", 1u << ITGround, true, false, {20.0f, 10.0f}, {8.0f, 10.0f},
         {20.0f, 0.0f, 10.0f}},
        {"the map's first free cell", 1u << ITSoldier, true, true, {8.0f, 10.0f}, {20.0f, 10.0f},
         {11.0f, 0.0f, 10.5f}},
        {"no free cell: the place itself", 1u << ITSoldier, false, false, {8.0f, 10.0f}, {20.0f, 10.0f},
         {20.0f, 0.0f, 10.0f}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        own.object->informationTypes = c.informationTypes;
        maps.asked.clear();
        maps.free = c.free;
        // The unique_ptr owns the point, and reset drops the one left by the case before.
        maps.point.reset(c.mapPoint ? new Vec2(11.0f, 10.5f) : nullptr);
        change.setTarget(&bot, place.handle, false);
        BAPStatement* root = bot.take(change.build(&bot));
        // One build makes one search. On foot, both the path finding move and the straight move
        // share its result.
        ASSERT_EQ(maps.asked.size(), 1u);
        EXPECT_EQ(maps.asked[0].map, 3);
        EXPECT_FLOAT_EQ(maps.asked[0].from.x, c.from.x);
        // The map's points are flat: their y is the world's z, here 10.
        EXPECT_FLOAT_EQ(maps.asked[0].from.y, c.from.y);
        EXPECT_FLOAT_EQ(maps.asked[0].to.x, c.to.x);
        EXPECT_FLOAT_EQ(maps.asked[0].to.y, c.to.y);
        auto* move = findIn<BAPAMoveToFinding>(root);
        ASSERT_NE(move, nullptr);
        // The aim is put back on the ground plane with y = 0, as the place's own height is 0 here.
        EXPECT_EQ(move->getTarget(), c.aim);
        // On foot the last steps go straight to the same point.
        if (c.informationTypes & (1u << ITSoldier))
        {
            auto* straight = findIn<BAPAMoveToDirect>(root);
            ASSERT_NE(straight, nullptr);
            EXPECT_EQ(straight->getTarget(), c.aim);
        }
        bot.install(nullptr);
    }
}

// The finish radius comes from the distance d at build time. The condition compares squares, so (d
// - 5) loses its sign: d = 30 gives a radius of 25, and d = 3 gives (-2) squared = 4, a radius of
// 2. A bot closer than 5 therefore still gets a finish it can reach.
TEST_F(ChangeBuildersTest, TheDriveEndsWithinDMinusFiveSquaredSoCloseBotsUseItsMagnitude)
{
    makeVehicle();
    const struct
    {
        const char* what;
        f32 startZ; // the place is at z = 10
        f32 holdsAtZ, failsAtZ;
    } cases[] = {
        {"30 away: within 25", -20.0f, -15.0f, -15.5f},
        {"3 away: within |3 - 5| = 2", 7.0f, 8.0f, 7.5f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Has to come before the build, which measures d from here. The radius then stays fixed
        // while the bot moves: at z = -15 the distance is 25, and a radius worked out afresh there
        // would be 20 and not hold.
        standAt(0.0f, c.startZ);
        change.setTarget(&bot, place.handle, false);
        BAPStatement* root = bot.take(change.build(&bot));
        auto* move = findIn<BAPAMoveToObjectFinding>(root);
        ASSERT_NE(move, nullptr);
        EXPECT_TRUE(holdsAt(move->getFinishCondition(), 0.0f, c.holdsAtZ));
        EXPECT_FALSE(holdsAt(move->getFinishCondition(), 0.0f, c.failsAtZ));
        bot.install(nullptr);
    }
}

// Keys 0 to 51 give a trigger, anything else leaves the change command alone in the tree. Key 32
// needs the mask to be shifted as a 64-bit value, and 64 would not fit into a 64-bit mask at all,
// so the range has to be checked before shifting. Negative keys are refused too.
TEST_F(ChangeBuildersTest, ASelectKeyBecomesATriggerOnlyForAPlayerInput)
{
    makeVehicle();
    const struct
    {
        // Zero can stand for "no trigger" because an accepted key sets a bit: even key 0 has mask
        // 1.
        i32 key;
        u64 mask; // 0: no trigger
    } cases[] = {
        {0, 1},
        {14, u64(1) << 14},
        {32, u64(1) << 32},
        {51, u64(1) << 51},
        {52, 0},
        {-1, 0},
        {64, 0},
        {200, 0},
    };
    for (const auto& b : allBuilders)
        for (const auto& c : cases)
        {
            SCOPED_TRACE(std::string(b.name) + ": key " + std::to_string(c.key));
            std::unique_ptr<BBPChange> builder = b.make();
            unitPlugIn->selectKey = PlayerInputMap(c.key);
            // The target is a seat in the same vehicle, the case in which the select key is used
            // instead of the use input.
            builder->setTarget(&bot, place.handle, true);
            BAPStatement* root = bot.take(builder->build(&bot));
            ASSERT_NE(root, nullptr);
            auto* trigger = findIn<BAPATrigger>(root);
            if (c.mask == 0)
            {
                EXPECT_EQ(trigger, nullptr);
                EXPECT_EQ(shape(root), "Vehicle(Parallel(Change))");
            }
            else
            {
                ASSERT_NE(trigger, nullptr);
                EXPECT_EQ(trigger->getButtonId(), c.key);
                EXPECT_EQ(trigger->getControlMask(), c.mask);
            }
            bot.install(nullptr);
        }
}

// A build that fails in the change builder leaves the bot's current plan alone. The last two cases
// depend on the object being a soldier: the tree test shows that a vehicle without its mobile part
// still gets a plan.
TEST_F(ChangeBuildersTest, AMissingObjectOrPartGivesNoPlanAndKeepsTheBotsPlan)
{
    using Step = std::function<void(ChangeBuildersTest&)>;
    // The steps receive the test as an argument, so the lambdas need no capture. The restore step
    // of "place gone" is empty because the target is set again after it.
    const struct
    {
        const char* what;
        bool sameVehicle;
        Step breakIt, restore;
    } cases[] = {
        {"own object gone", false, [](ChangeBuildersTest& t) { t.bot.vehicle = NoAiHandle; },
         [](ChangeBuildersTest& t) { t.bot.vehicle = t.own.handle; }},
        {"place gone", false, [](ChangeBuildersTest& t) { t.change.setTarget(&t.bot, NoAiHandle, false); },
         [](ChangeBuildersTest&) {}},
        {"place without unit part", false, [](ChangeBuildersTest& t) { dropPart(*t.place.object, AiPlugInType::Unit); },
         [](ChangeBuildersTest& t) { t.place.object->file(new PlaceUnitPart(t.place.object)); }},
        {"seat change to a place without unit template", true,
         [](ChangeBuildersTest& t) { t.place.object->unit = nullptr; },
         [](ChangeBuildersTest& t) { t.place.object->unit = t.placeUnit; }},
        {"soldier without control part", false,
         [](ChangeBuildersTest& t) { dropPart(*t.own.object, AiPlugInType::ControlInfo); },
         [](ChangeBuildersTest& t) { t.own.object->file(new AiControlInfoComponent(t.own.object)); }},
        {"soldier without mobile part", false,
         [](ChangeBuildersTest& t) { dropPart(*t.own.object, AiPlugInType::Mobile); },
         [](ChangeBuildersTest& t) { t.own.object->file(new plantest::SteadyMobile(t.own.object, Vec3())); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        change.setTarget(&bot, place.handle, c.sameVehicle);
        bool deleted = false;
        // Plan id 77 is not the builder's own 9, so this plan cannot be one it made earlier. It
        // holds the address of deleted, so it has to leave the bot before the flag goes out of
        // scope.
        MarkedStatement* old = bot.giveRunningPlan(77, &deleted);
        c.breakIt(*this);
        EXPECT_EQ(change.build(&bot), nullptr);
        EXPECT_FALSE(deleted);
        EXPECT_EQ(bot.plan, old);
        bot.install(nullptr);
        c.restore(*this);
        // Restored, the same bot gets its plan.
        change.setTarget(&bot, place.handle, c.sameVehicle);
        // Shows that the failure came from the broken piece and that the failed build left nothing
        // behind in the builder.
        EXPECT_NE(bot.take(change.build(&bot)), nullptr);
        bot.install(nullptr);
    }
}

// A behaviour type and a variant name together select the builder class. The plan id, 4 here, has
// to reach the new builder.
TEST_F(ChangeBuildersTest, TheChangeBehavioursGetTheirBuildersByVariantName)
{
    const struct
    {
        const char* type;
        const char* variant;
        // The plain builder is compared by exact type, since the other two derive from it and a
        // dynamic_cast would accept them as well.
        std::function<bool(PlanBuilderBase*)> isIt;
    } cases[] = {
        {"BBChange", "BBPChange", [](PlanBuilderBase* b) { return typeid(*b) == typeid(BBPChange); }},
        {"BBChangeLandingCraft", "BBPChangeLandingCraft",
         [](PlanBuilderBase* b) { return dynamic_cast<BBPChangeLandingCraft*>(b) != nullptr; }},
        {"BBChangeTeleport", "BBPChangeTeleport",
         [](PlanBuilderBase* b) { return dynamic_cast<BBPChangeTeleport*>(b) != nullptr; }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.type);
        PlanBuilderBase* made = BehaviourRegistry::createListedPlanBuilder(c.type, c.variant, 4);
        ASSERT_NE(made, nullptr);
        EXPECT_TRUE(c.isIt(made));
        EXPECT_EQ(made->getPlanId(), 4);
        // The change behaviours need this interface to work with a builder, so it is checked apart
        // from the class.
        EXPECT_NE(dynamic_cast<IChangePlanBuilder*>(made), nullptr);
        // A variant that exists but is listed for another behaviour type is refused with null.
        EXPECT_EQ(BehaviourRegistry::createListedPlanBuilder("BBChange", "BBPChangeTeleport", 4), nullptr);
    }
}

// A change behaviour that gets no builder, or one that is not a change plan builder, has to stay
// harmless: it logs the fact when constructed, its value stays 0 so it has nothing to compete
// with, and it offers no plan.
TEST_F(ChangeBuildersTest, AChangeBehaviourWithoutItsBuilderIsLoggedAndNeverRuns)
{
    testsupport::LogCapture log;
    // Accepted as a plan builder in general but not as a change plan builder, so it takes the same
    // path as a null one. It is declared outside the cases because the behaviour is given its
    // address.
    FrameBuilder other(ChangePlanId, FrameBuilder::ReplacesAny, BotCount);
    const struct
    {
        const char* what;
        std::function<std::unique_ptr<BehaviourBase>()> make;
    } cases[] = {
        {"BBChange without a builder", [] { return std::make_unique<BBChange>(5, 0, nullptr, nullptr, nullptr, BotCount); }},
        {"BBChangeTeleport with a builder of another kind",
         [&other] { return std::make_unique<BBChangeTeleport>(5, 0, &other, nullptr, nullptr, BotCount); }},
        {"BBChangeLandingCraft without a builder",
         [] { return std::make_unique<BBChangeLandingCraft>(5, 0, nullptr, nullptr, nullptr, BotCount); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::unique_ptr<BehaviourBase> behaviour = c.make();
        EXPECT_TRUE(log.contains("has no change plan builder; it never runs"));
        // Both ways of thinking are tried, with and without evaluation, as neither may produce a
        // value.
        for (bool evaluate : {true, false})
        {
            EXPECT_EQ(behaviour->think(&bot, evaluate, 1.0f), 0.0f);
        }
        EXPECT_EQ(behaviour->getPlan(&bot), nullptr);
    }
}

// Has a landing craft builder of its own beside the shared world, so these tests do not touch the
// plain change builder.
class LandingCraftBuilderTest : public ChangeFixture
{
protected:
    BBPChangeLandingCraft builder{ChangePlanId};
};

// Distance plays no part here: a soldier 100 units away gets the use trigger at once, where the
// change builder would add a walk. With sameVehicle a soldier gets the select key, while the
// change builder ignores that flag on foot.
TEST_F(LandingCraftBuilderTest, NeverMovesAndLeavesTheInputsAsTheyAre)
{
    const struct
    {
        const char* what;
        u32 informationTypes;
        bool sameVehicle;
        f32 placeZ;
        const char* tree;
    } cases[] = {
        {"on foot, far: use at once", 1u << ITSoldier, false, 100.0f, "Vehicle(Parallel(Change,Trigger10))"},
        {"on foot with sameVehicle: the select key", 1u << ITSoldier, true, 100.0f,
         "Vehicle(Parallel(Change,Trigger14))"},
        {"a boat: use", 1u << ITNaval, false, 10.0f, "Vehicle(Parallel(Change,Trigger10))"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        own.object->informationTypes = c.informationTypes;
        place.object->position = Vec3(0.0f, 0.0f, c.placeZ);
        builder.setTarget(&bot, place.handle, c.sameVehicle);
        bot.inputResets = 0;
        BAPStatement* root = bot.take(builder.build(&bot));
        EXPECT_EQ(shape(root), c.tree);
        // The counter was cleared just before the build, so zero means that this builder, unlike
        // the change builder, released no inputs.
        EXPECT_EQ(bot.inputResets, 0);
        EXPECT_TRUE(bot.requests.empty());
        bot.install(nullptr);
    }
}

// The two lookups fail at different moments. The bot's own object is looked up before the old plan
// is dropped in the change builder, but here its absence costs the bot both its plan and its plan
// objects, while a missing place leaves both in place.
TEST_F(LandingCraftBuilderTest, AnUnresolvedOwnObjectDropsThePlanFirstAnUnresolvedPlaceKeepsIt)
{
    const struct
    {
        const char* what;
        bool ownGone;
        bool planDeleted;
    } cases[] = {
        {"own object gone: plan and plan objects released", true, true},
        {"place gone: plan and plan objects kept", false, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Exactly one of the two handles is missing in a case, so the outcome can be put down to
        // that one.
        builder.setTarget(&bot, c.ownGone ? place.handle : NoAiHandle, false);
        bot.vehicle = c.ownGone ? NoAiHandle : own.handle;
        bool deleted = false;
        bot.giveRunningPlan(77, &deleted);
        int nodeDeletions = 0;
        // Counts its own deletion through the pointer, which tells whether the builder also
        // cleared the plan objects and not just the tree.
        bot.nodes.push_back(new CountedNode(&nodeDeletions));
        EXPECT_EQ(builder.build(&bot), nullptr);
        EXPECT_EQ(deleted, c.planDeleted);
        EXPECT_EQ(nodeDeletions, c.planDeleted ? 1 : 0);
        EXPECT_EQ(bot.plan == nullptr, c.planDeleted);
        bot.install(nullptr);
        // Where the node was kept, it has to go now: it holds the address of nodeDeletions, which
        // ends with this round of the loop.
        clearOwnedList(bot.nodes);
        bot.vehicle = own.handle;
    }
}

// Adds an AI main object with a recording strategic AI and a clock the test can set, both of which
// the teleport builder and its wait depend on.
class TeleportBuilderTest : public ChangeFixture
{
protected:
    TeleportMain main;
    plantest::StepClock clock;
    BBPChangeTeleport builder{ChangePlanId};
};

// A new teleport plan has two side effects besides its tree: the vehicle change request, made for
// seat changes too, and the notice to the strategic AI, made when the bot really changes vehicles.
// They belong to building, so handing back a running plan must not repeat them.
TEST_F(TeleportBuilderTest, EveryBuildRequestsTheChangeOnlyATeleportTellsTheStrategicAI)
{
    makeVehicle();
    const struct
    {
        const char* what;
        bool sameVehicle;
        const char* tree;
        size_t teleported;
    } cases[] = {
        {"seat change", true, "Vehicle(Parallel(Change,Trigger14))", 0},
        {"teleport", false, "Vehicle(Parallel(Change,Wait))", 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Both records grow over the test, so they are cleared to let the counts below start from
        // zero in this case.
        main.teleporting.teleported.clear();
        bot.requests.clear();
        builder.setTarget(&bot, place.handle, c.sameVehicle);
        BAPStatement* root = bot.take(builder.build(&bot));
        EXPECT_EQ(shape(root), c.tree);
        EXPECT_EQ(bot.requests, std::vector<AiHandle>{place.handle});
        ASSERT_EQ(main.teleporting.teleported.size(), c.teleported);
        if (c.teleported)
        {
            EXPECT_EQ(main.teleporting.teleported[0], 1) << "the bot's index";
        }
        // The running plan comes back without a second request or notice; a finished one is
        // rebuilt with both again.
        EXPECT_EQ(builder.build(&bot), root);
        EXPECT_EQ(bot.requests.size(), 1u);
        // Marks the plan as finished, which makes the next build() replace it instead of handing
        // it back.
        bot.running = false;
        bot.take(builder.build(&bot));
        EXPECT_EQ(bot.requests.size(), 2u);
        // Zero for the seat change, whose rebuild gives no notice either, and two for the
        // teleport: one for the first build and one for the rebuild.
        EXPECT_EQ(main.teleporting.teleported.size(), 2 * c.teleported);
        bot.install(nullptr);
    }
    EXPECT_EQ(main.teams.front(), 1) << "the bot's side";
}

TEST_F(TeleportBuilderTest, WithoutAStrategicAIOrOwnObject)
{
    // The strategic AI is optional: without it the notice is left out, but the plan and the
    // request are made as usual.
    main.sai = nullptr;
    builder.setTarget(&bot, place.handle, false);
    EXPECT_EQ(shape(bot.take(builder.build(&bot))), "Vehicle(Parallel(Change,Wait))");
    EXPECT_EQ(bot.requests.size(), 1u);
    bot.install(nullptr);

    // Put back so that the second half fails for one reason alone, the bot's missing object; with
    // a strategic AI present, the empty record at the end also shows that no notice was sent.
    main.sai = &main.teleporting;
    bot.vehicle = NoAiHandle;
    bool deleted = false;
    bot.giveRunningPlan(77, &deleted);
    EXPECT_EQ(builder.build(&bot), nullptr);
    EXPECT_TRUE(deleted);
    // The one request is left over from the first half, so the count has not grown.
    EXPECT_EQ(bot.requests.size(), 1u) << "no request";
    EXPECT_TRUE(main.teleporting.teleported.empty());
}

// The wait begins with its first execute, at 50, so it ends at 52 and not earlier: at 51.9 only
// 1.9 seconds have passed. Starting at 50 also shows that the limit is not taken as an absolute
// time, which would be over on the first step.
TEST_F(TeleportBuilderTest, TheTeleportWaitsTwoSecondsOfAITimeFromItsFirstStep)
{
    builder.setTarget(&bot, place.handle, false);
    BAPStatement* root = bot.take(builder.build(&bot));
    auto* wait = findIn<BAPFlowCWait>(root);
    ASSERT_NE(wait, nullptr);
    const struct
    {
        f32 time;
        bool finished;
    } steps[] = {{50.0f, false}, {51.9f, false}, {52.0f, true}};
    for (const auto& s : steps)
    {
        SCOPED_TRACE(s.time);
        clock.time = s.time;
        // Reset for each step, so a result of the step before cannot be mistaken for this one's.
        bool ok = false, finished = false;
        wait->execute(&bot, &ok, &finished);
        EXPECT_EQ(finished, s.finished);
    }
}
} // namespace
} // namespace behaviourtest
