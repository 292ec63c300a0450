// The physical, mobile and cover parts of AI units on small test objects: sizes and sample
// points, damage seen live and in snapshots, freezing physics, sound radius, portal cells,
// last valid positions and predictions, and cover faces and footprints.
#include "AiGeometryTestSupport.h"
#include "PathfindingTestSupport.h"

#include "ai/AIMain.h"
#include "ai/AITemplatePlugIn.h"
#include "ai/AiCoverInstance.h"
#include "ai/AiHelpers.h"
#include "ai/AiMobileInstance.h"
#include "ai/AiPhysicalInstance.h"
#include "ai/AiUnitEntries.h"
#include "ai/CoverPlugIn.h"
#include "ai/SensingQueryFilter.h"
#include "ai/pathfinding/SearchMapManager.h"

#include "AIInterfaces/IAIMain.h"
#include "foundation/ClassRegistry.h"
#include "support/LogCapture.h"
#include "world/IArmor.h"
#include "world/PhysicsInterfaces.h"
#include "world/PortalManager.h"
#include "world/SimpleObjectParts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace vesk::tyr3;
using namespace vesk::tyr3::ai;

namespace
{
// Fixture with two templates: a vehicle with physical and mobile plug-ins, and a wall with a cover
// plug-in. Plug-ins learn armour value, volume and cover shape from the first unit attached, so
// the order of attach calls inside a test matters. GoogleTest builds a new fixture for each test,
// so nothing learned carries over. In the tests, side 1 is usually the unit's own side and gets
// live components, while side 2 is an onlooker and gets snapshots.
class AiPlugInInstancesTest : public aitest::AiGeometryFixture
{
protected:
    AiPlugInInstancesTest()
    {
        physical = new PhysicalPlugIn;
        mobile = new MobilePlugIn;
        mobile->maxSpeed = 20.0f;
        vehicle.addPlugIn(physical);
        vehicle.addPlugIn(mobile);
        cover = new CoverPlugIn;
        wall.addPlugIn(cover);
    }
    // This body runs before the members are destroyed, so the objects and their units go while
    // both templates still exist.
    ~AiPlugInInstancesTest() override { manager().removeAllObjects(); }

    // The returned pointer is borrowed: the local reference is released once the object holds the
    // node, so it may be used while the object keeps that component.
    static world::IPhysicsNode* addNode(world::IObject* o)
    {
        auto* node = new aitest::TestPhysicsNode;
        node->setOwner(o);
        o->setComponent(world::ComponentId::PhysicsNode, node);
        node->release();
        return node;
    }
    // Maximum and current hit points start equal, so the armour is undamaged until a test lowers
    // it. On a failed creation the test is marked as failed and null comes back. As with the node,
    // the object holds the reference behind the returned pointer.
    static world::IArmor* addArmour(world::IObject* o, f32 hitPoints)
    {
        auto* armour = interfaceCast<world::IArmor>(
            classRegistry().createInstanceByName(world::PartClassName::Armor, world::IArmor::IID));
        EXPECT_NE(armour, nullptr);
        if (!armour) return nullptr;
        armour->setMaxHitPoints(hitPoints);
        armour->setHitPoints(hitPoints);
        o->setComponent(world::ComponentId::Armor, armour);
        armour->release();
        return armour;
    }
    // This cast and the two below are unchecked, so ask for a part only on a unit whose template
    // carries that plug-in.
    static AiPhysicalInstance* physicalOf(AiUnit* u)
    {
        return static_cast<AiPhysicalInstance*>(u->getInstance(AiPlugInType::Physical));
    }
    static AiMobileInstance* mobileOf(AiUnit* u)
    {
        return static_cast<AiMobileInstance*>(u->getInstance(AiPlugInType::Mobile));
    }
    static AiCoverInstance* coverOf(AiUnit* u)
    {
        return static_cast<AiCoverInstance*>(u->getInstance(AiPlugInType::Cover));
    }
    // Goes from the side's handle to its entry and then to the component in the slot for the kind.
    // It gives null when the handle finds no entry or the component is of another class, so asking
    // for a live or a snapshot class also checks which one that side was given.
    template <class C> static C* component(AiUnit* u, i32 side, AiPlugInType kind)
    {
        AiUnitEntry* e = lookupAiHandle(u->getEntry(side));
        return e ? dynamic_cast<C*>(e->getComponent(componentSlot(kind))) : nullptr;
    }

    // Plain pointers to the plug-ins handed to the templates. Tests read learned values through
    // them and change settings, mostly before attaching a unit.
    PhysicalPlugIn* physical;
    MobilePlugIn* mobile;
    CoverPlugIn* cover;
    AITemplate vehicle{"truck"};
    AITemplate wall{"wall"};
};

TEST_F(AiPlugInInstancesTest, SamplePointsRunAlongTheLongSide)
{
    struct Case
    {
        const char* name;
        Vec3 size;
        std::vector<Vec2> points;
        f32 spacing;
    };
    // Half the diagonal of the 10 x 2 x 15 box: the root of 25 + 1 + 56.25, about 9.07. With a
    // single sample point the spacing returned is this bounding radius. The square case works the
    // same way: the root of 4 + 1 + 4 is 3.
    const f32 r1015 = std::sqrt(5.0f * 5.0f + 1.0f + 7.5f * 7.5f);
    // On a long side of 40 the four points stand 8 apart, from -12 to 12, which leaves another 8
    // to each end. The second number of a point is the object's z, so a box long in z varies y
    // here and one long in x varies x. A long side of 1.5 times the short one still gets one
    // point.
    const Case cases[] = {
        {"10 x 40", {10, 2, 40}, {{0, -12}, {0, -4}, {0, 4}, {0, 12}}, 8.0f},
        {"40 x 10", {40, 2, 10}, {{-12, 0}, {-4, 0}, {4, 0}, {12, 0}}, 8.0f},
        {"10 x 15: one point", {10, 2, 15}, {{0, 0}}, r1015},
        {"square", {4, 2, 4}, {{0, 0}}, std::sqrt(9.0f)},
        {"no geometry: an empty box at the origin", {}, {{0, 0}}, 0.0f},
    };
    for (const Case& c : cases)
    {
        AiUnit* unit = attach(vehicle, object({100, 0, 50}, c.size), 1);
        // The vector starts with a point of its own, so the expected points begin at index 1. They
        // are relative to the object: it stands at (100, 0, 50), yet they lie around 0.
        std::vector<Vec2> points{{7, 7}}; // appended to
        const f32 spacing = physicalOf(unit)->getSamplePoints(points);
        // The size is asserted first because a failed ASSERT leaves the test, which keeps the
        // indexing below within the vector.
        ASSERT_EQ(points.size(), c.points.size() + 1) << c.name;
        for (size_t i = 0; i < c.points.size(); ++i)
        {
            EXPECT_FLOAT_EQ(points[i + 1].x, c.points[i].x) << c.name << " point " << i;
            EXPECT_FLOAT_EQ(points[i + 1].y, c.points[i].y) << c.name << " point " << i;
        }
        EXPECT_FLOAT_EQ(spacing, c.spacing) << c.name;
        auto* live = component<AiPhysicalSideComponent>(unit, 1, AiPlugInType::Physical);
        ASSERT_NE(live, nullptr);
        // The first letter of the name picks the expected radius: of these cases just "no
        // geometry" starts with n. Another case named with an n would be expected to have radius 0
        // too.
        EXPECT_FLOAT_EQ(live->getBoundingRadius(),
                        c.name[0] == 'n' ? 0.0f : physicalOf(unit)->getBoundingRadius());
        EXPECT_EQ(live->getScale(), 1.0f);
        const std::unique_ptr<BoxCorners> corners = live->createWorldCorners();
        ASSERT_NE(corners, nullptr);
        // World corners are the position minus and plus half the size: 10 x 2 x 40 at (100, 0, 50)
        // gives (95, -1, 30) to (105, 1, 70). For the empty box both corners are the position
        // itself.
        EXPECT_EQ(corners->getMin(), Vec3(100, 0, 50) - c.size * 0.5f) << c.name;
        EXPECT_EQ(corners->getMax(), Vec3(100, 0, 50) + c.size * 0.5f) << c.name;
    }
}

TEST_F(AiPlugInInstancesTest, OnlyTheOwnSideFreezesAndWakesThePhysics)
{
    world::IObject* truck = object({0, 1, 0}, {2, 2, 4});
    world::IPhysicsNode* node = addNode(truck);
    ASSERT_NE(node, nullptr);
    // Woken before the attach so that the first check starts from a known awake state.
    node->wakeUp();
    AiUnit* unit = attach(vehicle, truck, 1);
    AiPhysicalInstance* p = physicalOf(unit);
    EXPECT_TRUE(p->isPhysicsAwake());
    EXPECT_FALSE(p->freezeForSide(2)) << "another side";
    EXPECT_TRUE(p->isPhysicsAwake());
    EXPECT_TRUE(p->freezeForSide(1));
    EXPECT_FALSE(p->isPhysicsAwake());
    // A frozen node shows a rest counter of -1; this looks at the node itself and not just at the
    // instance's answer.
    EXPECT_EQ(node->getRestCounter(), -1);
    EXPECT_FALSE(p->wakeForSide(0));
    EXPECT_TRUE(p->wakeForSide(1));
    EXPECT_TRUE(p->isPhysicsAwake());

    // A unit that goes leaves no frozen node behind.
    p->freezeForSide(1);
    // Clearing this component takes the unit off the truck. The check that follows asks the node,
    // which the truck still holds, and uses neither the unit nor its instance again.
    truck->setComponent(world::ComponentId::AiUnitPart, nullptr);
    EXPECT_FALSE(node->isAtRest());

    // Without a node both requests are refused, and awake reads false as well, so a false from
    // isPhysicsAwake does not prove that something was frozen.
    AiPhysicalInstance* bare = physicalOf(attach(vehicle, object({9, 1, 9}, {1, 1, 1}), 1));
    EXPECT_FALSE(bare->freezeForSide(1)) << "no physics node";
    EXPECT_FALSE(bare->wakeForSide(1));
    EXPECT_FALSE(bare->isPhysicsAwake());
}

// The first object of the template met wounded: the full value is learned, its own fraction
// is its wound.
TEST_F(AiPlugInInstancesTest, AWoundedFirstObjectTeachesItsFullHitPoints)
{
    world::IObject* first = object({0, 1, 0}, {2, 3, 4});
    world::IArmor* armour = addArmour(first, 48.0f);
    // Lowered before the attach, so the plug-in meets 24 of 48. It must take the maximum: learning
    // the current 24 would make the wounded truck read as whole, 24 / 24, where 24 / 48 = 0.5 is
    // expected.
    armour->setHitPoints(24.0f);
    AiUnit* unit = attach(vehicle, first, 1);
    EXPECT_EQ(physical->armourValue, 48.0f);
    auto* live = component<AiPhysicalLiveComponent>(unit, 1, AiPlugInType::Physical);
    ASSERT_NE(live, nullptr);
    EXPECT_EQ(live->getHitPointFraction(), 0.5f);
}

TEST_F(AiPlugInInstancesTest, SnapshotsKeepTheDamageUntilTheirUpdate)
{
    world::IObject* first = object({0, 1, 0}, {2, 3, 4});
    world::IArmor* armour = addArmour(first, 48.0f);
    AiUnit* unit = attach(vehicle, first, 1);
    EXPECT_EQ(physical->armourValue, 48.0f) << "learned from the first unit";
    // The volume is the product of the first object's sizes: 2 x 3 x 4 = 24.
    EXPECT_EQ(physical->volume, 24.0f);

    auto* live = component<AiPhysicalLiveComponent>(unit, 1, AiPlugInType::Physical);
    auto* seen = component<AiPhysicalComponent>(unit, 2, AiPlugInType::Physical);
    ASSERT_TRUE(live && seen);
    EXPECT_EQ(live->getHitPointFraction(), 1.0f);
    EXPECT_EQ(seen->getHitPointFraction(), 1.0f);
    // The condition is a fixed half plus half of the sigmoid of the hit point fraction, so it
    // follows the fraction but is not equal to it.
    const f32 whole = 0.5f + 0.5f * sigmoidCurveLookup(1.0f);
    EXPECT_EQ(seen->getCondition(), whole);

    // 12 of the learned 48 is 0.25. No update has run yet, so the checks below separate values
    // read from the armour on each call from values stored at an update.
    armour->setHitPoints(12.0f);
    EXPECT_EQ(live->getHitPointFraction(), 0.25f) << "live: at once";
    // Asked through the base class, the getter must still reach the live override and not a stored
    // fraction.
    EXPECT_EQ(static_cast<AiPhysicalComponentBase*>(live)->getHitPointFraction(), 0.25f);
    EXPECT_EQ(seen->getHitPointFraction(), 1.0f) << "snapshot: until its update";
    EXPECT_EQ(seen->getCondition(), whole);
    EXPECT_EQ(live->getCondition(), whole) << "the condition follows updates";
    seen->update(1.0f);
    live->update(1.0f);
    const f32 damaged = 0.5f + 0.5f * sigmoidCurveLookup(0.25f);
    EXPECT_EQ(seen->getHitPointFraction(), 0.25f);
    EXPECT_EQ(seen->getCondition(), damaged);
    EXPECT_EQ(live->getCondition(), damaged);

    // A later, tougher object of the template changes nothing learned.
    world::IObject* second = object({20, 1, 0}, {8, 8, 8});
    addArmour(second, 500.0f);
    AiUnit* other = attach(vehicle, second, 1);
    EXPECT_EQ(physical->armourValue, 48.0f);
    EXPECT_EQ(physical->volume, 24.0f);
    // The fraction divides by the template's learned value, not by the object's own maximum: 500 /
    // 48 is about 10.4. It is not capped at 1.
    EXPECT_FLOAT_EQ(
        component<AiPhysicalLiveComponent>(other, 1, AiPlugInType::Physical)->getHitPointFraction(),
        500.0f / 48.0f);

    // An armour value of 0 gives a fraction of 0, not a division by zero.
    physical->armourValue = 0.0f;
    EXPECT_EQ(live->getHitPointFraction(), 0.0f);
    // The live part saw the new armour value on its next call, while the snapshot needs this
    // update to take it over.
    seen->update(2.0f);
    EXPECT_EQ(seen->getHitPointFraction(), 0.0f);
    EXPECT_EQ(seen->getArmourValue(), 0.0f);

    // The start value differs from the unit's position, so the second check shows that a true
    // answer can leave the point as the caller passed it.
    Vec3 point(3, 3, 3);
    EXPECT_TRUE(live->getGroundPoint(point)) << "at rest without search maps: standing";
    EXPECT_EQ(point, Vec3(3, 3, 3));
}

// A template whose objects carry no armour (the sample tank, a house) learns the armour value
// of 1000000; its objects cannot be damaged, so they read whole, never destroyed.
TEST_F(AiPlugInInstancesTest, AnObjectWithoutArmourReadsWhole)
{
    AiUnit* unit = attach(vehicle, object({0, 1, 0}, {2, 3, 4}), 1);
    EXPECT_EQ(physical->armourValue, PhysicalPlugIn::NoArmourValue);
    auto* live = component<AiPhysicalLiveComponent>(unit, 1, AiPlugInType::Physical);
    auto* seen = component<AiPhysicalComponent>(unit, 2, AiPlugInType::Physical);
    ASSERT_TRUE(live && seen);
    // The raw hit points are 0 here, so a plain quotient of 0 / 1000000 would read as destroyed.
    // The fraction of 1 below shows that the case without armour is treated apart from the
    // division.
    EXPECT_EQ(physicalOf(unit)->getHitPoints(), 0.0f);
    EXPECT_EQ(live->getHitPointFraction(), 1.0f);
    EXPECT_EQ(seen->getHitPointFraction(), 1.0f);
    EXPECT_EQ(live->getCondition(), 0.5f + 0.5f * sigmoidCurveLookup(1.0f));
}

TEST_F(AiPlugInInstancesTest, SoundRadiusGrowsWithSpeed)
{
    struct Case
    {
        f32 maxSpeed, speed, radius;
    };
    // The radius runs from 10 at rest to 100 at top speed: 10 + 90 x speed / maxSpeed, so 10 of 20
    // gives 55. Faster than the top speed, 35 of 20, stays at 100. A top speed of 0 gives 100 even
    // at rest, so no division by zero shows up in the result.
    for (const Case& c :
         {Case{20, 0, 10}, Case{20, 10, 55}, Case{20, 20, 100}, Case{20, 35, 100}, Case{0, 0, 100}})
    {
        mobile->maxSpeed = c.maxSpeed;
        world::IObject* truck = object({0, 1, 0}, {2, 2, 4});
        world::IPhysicsNode* node = addNode(truck);
        ASSERT_NE(node, nullptr);
        node->setVelocity(Vec3(0, 0, c.speed));
        AiUnit* unit = attach(vehicle, truck, 1);
        EXPECT_FLOAT_EQ(mobileOf(unit)->getSoundRadius(), c.radius) << c.maxSpeed << " " << c.speed;
        // Asked through the common base, since the two sides have different component classes. No
        // update is called, so the onlooker's part must have its value from the attach on.
        EXPECT_FLOAT_EQ(component<AiMobileComponentBase>(unit, 2, AiPlugInType::Mobile)->getSoundRadius(),
                        c.radius);
        EXPECT_FLOAT_EQ(component<AiMobileComponentBase>(unit, 1, AiPlugInType::Mobile)->getSpeed(), c.speed);
    }
}

TEST_F(AiPlugInInstancesTest, PortalEventsSetTheCell)
{
    world::IObject* truck = object({0, 1, 0}, {2, 2, 4});
    world::IObject* house = object({50, 1, 0}, {10, 10, 10});
    world::IPortalManager* portals = world::portalManager();
    ASSERT_NE(portals, nullptr);
    const Vec3 eye(0, 1, 0);
    // The truck is registered before its unit is attached, so the passing component is there for
    // the unit to listen to. The counts below expect one listener for each of the two event types.
    portals->addPortalPassingObject(truck, &eye);
    auto* passing = interfaceCast<world::PortalPassingComponent>(
        truck->getComponent(world::PortalPassingComponent::IID, world::PortalPassingComponent::IID));
    ASSERT_NE(passing, nullptr);
    AiUnit* unit = attach(vehicle, truck, 1);
    AiMobileInstance* m = mobileOf(unit);
    EXPECT_EQ(m->getPortalCell(), -1);
    EXPECT_EQ(passing->listeners(world::PortalEvent::Entered).size(), 1u);
    EXPECT_EQ(passing->listeners(world::PortalEvent::Left).size(), 1u);

    auto* seen = component<AiMobileComponent>(unit, 2, AiPlugInType::Mobile);
    ASSERT_NE(seen, nullptr);
    world::PortalEvent entered{world::PortalEvent::Entered, truck, house, 3};
    m->onPortalEvent(&entered);
    // The cell is the object id of the house named in the event, not the 3 that the event also
    // carries.
    EXPECT_EQ(m->getPortalCell(), i32(house->getObjectId()));
    EXPECT_EQ(seen->getPortalCell(), -1) << "until the snapshot's update";
    seen->update(aiClockTime());
    EXPECT_EQ(seen->getPortalCell(), i32(house->getObjectId()));
    {
        testsupport::LogCapture log;
        // Type 7 is neither entering nor leaving: it must be logged and must leave the cell as it
        // was.
        world::PortalEvent odd{7, truck, house, 0};
        m->onPortalEvent(&odd);
        EXPECT_TRUE(log.contains("Unwanted event sent to callback"));
        EXPECT_EQ(m->getPortalCell(), i32(house->getObjectId()));
    }
    world::PortalEvent left{world::PortalEvent::Left, truck, house, 3};
    m->onPortalEvent(&left);
    EXPECT_EQ(m->getPortalCell(), -1);
    EXPECT_EQ(component<AiMobileComponentBase>(unit, 1, AiPlugInType::Mobile)->getPortalCell(), -1);

    // A portal inside a unit's object names that unit's entry of the viewing side.
    AiUnit* owner = attach(wall, house, 1);
    // The house has a unit by now, but the truck has no current portal. The owner comes from the
    // passing component's current portal, whereas the cell is set by events, so the two can
    // differ.
    EXPECT_EQ(m->getPortalOwnerUnit(), nullptr) << "outside every portal";
    portals->addPortal(house);
    passing->setCurrentPortal(house);
    EXPECT_EQ(m->getPortalOwnerUnit(), owner);
    // Both sides name the same unit, each by the handle of its own entry: entry 1 for the live
    // part here, entry 2 for the snapshot after its update.
    EXPECT_EQ(component<AiMobileComponentBase>(unit, 1, AiPlugInType::Mobile)->getPortalOwnerEntry(),
              owner->getEntry(1));
    seen->update(aiClockTime());
    EXPECT_EQ(seen->getPortalOwnerEntry(), owner->getEntry(2));

    truck->setComponent(world::ComponentId::AiUnitPart, nullptr);
    EXPECT_TRUE(passing->listeners(world::PortalEvent::Entered).empty()) << "the listener left with the unit";
    EXPECT_TRUE(passing->listeners(world::PortalEvent::Left).empty());
    // The portal manager is reached through a free function and not owned by the fixture, so both
    // registrations are undone here, before the fixture removes the objects.
    portals->removePortalPassingObject(truck);
    portals->removePortal(house);
}

TEST_F(AiPlugInInstancesTest, SnapshotsPredictFromTheirOwnTime)
{
    world::IObject* truck = object({10, 1, 20}, {2, 2, 4});
    world::IPhysicsNode* node = addNode(truck);
    ASSERT_NE(node, nullptr);
    node->setVelocity(Vec3(4, 0, 0));
    vehicle.degeneration = 10.0f;
    AiUnit* unit = attach(vehicle, truck, 1);
    auto* seen = component<AiMobileComponent>(unit, 2, AiPlugInType::Mobile);
    auto* live = component<AiMobileLiveComponent>(unit, 1, AiPlugInType::Mobile);
    ASSERT_TRUE(seen && live);
    AiUnitEntry* entry = lookupAiHandle(unit->getEntry(2));

    Vec3 out;
    // A false answer treats the output differently: the snapshot writes (-1, -1, -1), the live
    // part below leaves the caller's value alone. Check the result before using the point.
    EXPECT_FALSE(seen->getLastValidPosition(out)) << "no search maps: never on a free cell";
    EXPECT_EQ(out, Vec3(-1, -1, -1));
    Vec3 untouched(5, 5, 5);
    EXPECT_FALSE(live->getLastValidPosition(untouched));
    EXPECT_EQ(untouched, Vec3(5, 5, 5));

    const f32 t = seen->getSnapshotTime();
    seen->predictPosition(t, out);
    EXPECT_EQ(out, entry->getPosition()) << "at the snapshot's time: the entry's position";
    seen->predictPosition(t + 2.0f, out);
    const f32 fresh = entry->getFreshnessAt(t + 2.0f);
    EXPECT_GT(fresh, 0.0f);
    EXPECT_LT(fresh, 1.0f);
    // Velocity 4 over 2 seconds is 8 metres, scaled by the entry's freshness at the predicted
    // time. The older the snapshot, the shorter the predicted way, so x lies between 10 and 18.
    EXPECT_NEAR(out.x, 10.0f + 8.0f * fresh, 1e-4f) << "weighted by freshness";
    EXPECT_EQ(out.z, 20.0f);

    truck->setAbsolutePosition(Vec3(30, 1, 20));
    live->predictPositionNow(out);
    EXPECT_EQ(out, Vec3(30, 1, 20));
    // The live part starts from the true position and does not weigh by freshness: 30 + 4 x 0.5 =
    // 32.
    live->predictPosition(aiClockTime() + 0.5f, out);
    EXPECT_EQ(out, Vec3(32, 1, 20));
    seen->predictPosition(t, out);
    EXPECT_EQ(out, Vec3(10, 1, 20)) << "the other side has not seen it move";
}

TEST_F(AiPlugInInstancesTest, LastValidPositionFollowsTheSearchMap)
{
    auto* maps = dynamic_cast<SearchMapManager*>(searchMapQueries());
    ASSERT_NE(maps, nullptr);
    // The maps go and the dimensions come back however the test ends.
    struct Restore
    {
        SearchMapManager* maps;
        // Read when restore is built, so restore has to stand above the calls that change the
        // dimensions. Its destructor also runs when an ASSERT leaves the test early.
        SearchMapDimensions saved = searchMapDimensions();
        ~Restore()
        {
            maps->clearMaps();
            setSearchMapDimensionBits(saved.bitsX, saved.bitsY, saved.bitsZ);
            setSearchMapDimensionScales(saved.scaleX, saved.scaleY, saved.scaleZ);
        }
    } restore{maps};
    // 8 bits give 2^8 = 256 cells along x and along z.
    setSearchMapDimensionBits(8, 32, 8);
    setSearchMapDimensionScales(1.0f, 1.0f, 1.0f);
    // 256 x 256 cells of 1 m: free west of x = 100.
    ASSERT_TRUE(maps->addSearchMap("Land", false, 1.0f, 30.0f, 1.0f, 0.5f, 1.5f, false, 0, 2));
    ASSERT_TRUE(maps->addSearchType("truck", 0, 0));
    // The function returns true for a blocked cell.
    pathtest::fillPyramid(*maps->getSearchMapEntry(0)->searchMap, [](i32 x, i32) { return x >= 100; });
    // Number 0 matches the one search type added above. It is set before the unit is attached.
    mobile->vehicleNumber = 0;

    world::IObject* truck = object({50, 1, 50}, {2, 2, 4});
    AiUnit* unit = attach(vehicle, truck, 1);
    auto* seen = component<AiMobileComponent>(unit, 2, AiPlugInType::Mobile);
    auto* ground = component<AiPhysicalLiveComponent>(unit, 1, AiPlugInType::Physical);
    ASSERT_TRUE(seen && ground);
    struct Step
    {
        Vec3 moveTo;
        Vec3 lastValid;
        bool groundAnswer; // at rest: the negation of the free-cell test
    };
    // At x = 50 the cell is free and becomes the last valid position. At 150 the cell is blocked,
    // so (50, 1, 50) stays. At 70 it is free again and the position moves on.
    for (const Step& s : {Step{{50, 1, 50}, {50, 1, 50}, false}, Step{{150, 1, 50}, {50, 1, 50}, true},
                          Step{{70, 1, 60}, {70, 1, 60}, false}})
    {
        truck->setAbsolutePosition(s.moveTo);
        // Brings the unit's own last valid position up to date but not the other side's snapshot,
        // which still says 50 after the loop.
        unit->update();
        Vec3 out;
        EXPECT_TRUE(mobileOf(unit)->getLastValidPosition(out));
        EXPECT_EQ(out, s.lastValid);
        EXPECT_EQ(ground->getGroundPoint(out), s.groundAnswer) << s.moveTo.x;
    }
    Vec3 out;
    EXPECT_TRUE(seen->getLastValidPosition(out));
    EXPECT_EQ(out, Vec3(50, 1, 50)) << "the snapshot's, until its update";
    seen->update(aiClockTime());
    EXPECT_TRUE(seen->getLastValidPosition(out));
    EXPECT_EQ(out, Vec3(70, 1, 60));

    mobile->vehicleNumber = 5;
    AiUnit* lost = attach(vehicle, object({20, 1, 20}, {2, 2, 4}), 1);
    EXPECT_FALSE(mobileOf(lost)->getLastValidPosition(out)) << "a vehicle the maps do not know";
}

TEST_F(AiPlugInInstancesTest, CoverFacesAreSharedAndFootprintsOwn)
{
    // The first face has the direction of (third - first) x (second - first): (2, 2, 0) x (0, 2,
    // 0) = (0, 0, 4), so its normal is (0, 0, 1). Reversing the vertex order would flip it. In the
    // second face that product is zero, and the normal must come out as zero and not as a division
    // by zero length.
    const std::vector<std::vector<Vec3>> square{{{-1, -1, 1}, {-1, 1, 1}, {1, 1, 1}, {1, -1, 1}},
                                                {{-1, -1, -1}, {0, 0, -1}, {1, 1, -1}}}; // collinear
    world::IObject* a = object({10, 0, 0}, {2, 2, 2});
    world::IObject* b = object({50, 0, 0}, {2, 2, 2});
    geometryOf(a)->polygons = square;
    geometryOf(b)->polygons = square;
    geometryOf(b)->polygons.push_back({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}); // one more than learned
    // Attached first, so the template learns its two faces from this object; with the order
    // swapped it would learn three.
    AiUnit* ua = attach(wall, a, 1);
    AiUnit* ub = attach(wall, b, 1);
    ASSERT_TRUE(cover->isShapeBuilt());
    ASSERT_EQ(cover->getFaceCount(), 2);
    AiCoverInstance* ca = coverOf(ua);
    AiCoverInstance* cb = coverOf(ub);
    EXPECT_EQ(ca->getFaceCount(), 2u);
    // The instance counts its own object's polygons, while normals, centres and extents come from
    // the shared shape. An index below this count can therefore still lie past the learned faces.
    EXPECT_EQ(cb->getFaceCount(), 3u) << "the object's own polygons";
    EXPECT_EQ(ca->getFaceNormal(0), cb->getFaceNormal(0)) << "one shape for the template";
    EXPECT_EQ(ca->getFaceNormal(0), Vec3(0, 0, 1));
    EXPECT_EQ(ca->getFaceNormal(1), Vec3(0, 0, 0)) << "collinear first vertices";
    EXPECT_EQ(ca->getFaceRightExtent(1), 0.0f);
    EXPECT_EQ(ca->getFaceVertexCount(0), 4u);
    EXPECT_EQ(ca->getFaceVertex(0, 2), Vec3(1, 1, 1));
    EXPECT_EQ(ca->getFaceVertex(0, 9), Vec3()) << "no such vertex";
    EXPECT_EQ(ca->getFaceVertexCount(7), 0u);
    {
        testsupport::LogCapture log;
        // Two questions about the same unknown face, both answered with zeros, must leave a single
        // message in the log.
        EXPECT_EQ(cb->getFaceCentre(2), Vec3()) << "past the faces learned";
        EXPECT_EQ(cb->getFaceLeftExtent(2), 0.0f);
        const auto texts = log.texts();
        EXPECT_EQ(std::count_if(texts.begin(), texts.end(),
                                [](const std::string& t)
                                { return t.find("beyond the 2 faces") != std::string::npos; }),
                  1)
            << "logged once";
    }

    // The x values are enough to compare, because the walls differ and move along x alone.
    const auto xs = [](const AiFootprint& f)
    {
        std::vector<f32> out;
        for (const Vec2& p : f.getPoints())
            out.push_back(p.x);
        return out;
    };
    auto* fa = component<AiCoverComponent>(ua, 1, AiPlugInType::Cover);
    auto* fb = component<AiCoverComponent>(ub, 1, AiPlugInType::Cover);
    auto* fbSeen = component<AiCoverComponent>(ub, 2, AiPlugInType::Cover);
    ASSERT_TRUE(fa && fb && fbSeen);
    // A size of 2 reaches 1 to each side of the centre: 9 and 11 around x = 10, 49 and 51 around x
    // = 50. The shape is shared, but each component places a footprint of its own.
    EXPECT_EQ(xs(fa->getFootprint()), (std::vector<f32>{9, 11, 11, 9})) << "placed by its own unit";
    EXPECT_EQ(xs(fb->getFootprint()), (std::vector<f32>{49, 51, 51, 49}));

    b->setAbsolutePosition(Vec3(60, 0, 0));
    fb->update(1.0f);
    EXPECT_EQ(xs(fb->getFootprint()), (std::vector<f32>{59, 61, 61, 59})) << "moved by its update";
    EXPECT_EQ(xs(fbSeen->getFootprint()), (std::vector<f32>{49, 51, 51, 49})) << "not updated yet";

    AiCoverInstance* bare = coverOf(attach(wall, object({0, 0, 90}, {1, 1, 1}), 1));
    // The template knows two faces by now, yet a wall without polygons counts none, and asking for
    // a vertex gives the zero vector.
    EXPECT_EQ(bare->getFaceCount(), 0u) << "no polygon geometry";
    EXPECT_EQ(bare->getFaceVertex(0, 0), Vec3());
}

// A bot's sensing refreshes only the objects its query takes: a crate of team 0 in range keeps
// the footprint it had, an enemy's wall has its footprint placed where the wall now stands.
TEST_F(AiPlugInInstancesTest, SensingRefreshesOnlyTheObjectsItTakes)
{
    wall.commonKnowledge = true;
    const auto xs = [](const AiCoverComponent* c)
    {
        std::vector<f32> out;
        for (const Vec2& p : c->getFootprint().getPoints())
            out.push_back(p.x);
        return out;
    };
    world::IObject* crate = object({10, 0, 0}, {2, 2, 2});
    world::IObject* enemy = object({20, 0, 0}, {2, 2, 2});
    AiUnit* crateUnit = attach(wall, crate, 0);
    AiUnit* enemyUnit = attach(wall, enemy, 2);
    auto* crateCover = component<AiCoverComponent>(crateUnit, 1, AiPlugInType::Cover);
    auto* enemyCover = component<AiCoverComponent>(enemyUnit, 1, AiPlugInType::Cover);
    ASSERT_TRUE(crateCover && enemyCover);
    // Moved after the attach, so both footprints are out of date and a refresh can be told from
    // none.
    crate->setAbsolutePosition(Vec3(15, 0, 0));
    enemy->setAbsolutePosition(Vec3(25, 0, 0));
    getAIMain()->advanceClock(1.0f);

    // The range is passed squared. At 15 and 25 from the centre both walls are well inside 100, so
    // distance is not what refuses the crate.
    SensingQueryFilter filter(1, Vec3(), 100.0f * 100.0f);
    EXPECT_FALSE(filter.accept(lookupAiHandle(crateUnit->getEntry(1))));
    // Accepting does more than answer: it also updates the entry's parts, which moves the
    // footprint to 24 and 26.
    EXPECT_TRUE(filter.accept(lookupAiHandle(enemyUnit->getEntry(1))));
    EXPECT_EQ(xs(crateCover), (std::vector<f32>{9, 11, 11, 9})) << "refused: not refreshed";
    EXPECT_EQ(xs(enemyCover), (std::vector<f32>{24, 26, 26, 24})) << "taken: refreshed";
}

TEST_F(AiPlugInInstancesTest, ACoverTemplateWithoutFacesAnswersZeros)
{
    world::IObject* first = object({0, 0, 0}, {2, 2, 2});
    AiUnit* plain = attach(wall, first, 1);
    // Meeting an object without polygons still counts as building the shape. It stays at zero
    // faces and is not learned anew from the later wall that has one.
    ASSERT_TRUE(cover->isShapeBuilt());
    EXPECT_EQ(cover->getFaceCount(), 0);
    world::IObject* later = object({20, 0, 0}, {2, 2, 2});
    geometryOf(later)->polygons = {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}};
    AiCoverInstance* c = coverOf(attach(wall, later, 1));
    // Capturing starts after the attach, so the message found below comes from the questions about
    // the face.
    testsupport::LogCapture log;
    EXPECT_EQ(c->getFaceCount(), 1u);
    EXPECT_EQ(c->getFaceNormal(0), Vec3());
    EXPECT_EQ(c->getFaceCentre(0), Vec3());
    EXPECT_TRUE(log.contains("beyond the 0 faces"));
    EXPECT_EQ(coverOf(plain)->getTransparency(), 0.0f);
}
} // namespace
