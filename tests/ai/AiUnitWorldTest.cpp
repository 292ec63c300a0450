// AI units with their side entries, filed in the AI world's grids, and the world's queries
// around a bot.
#include "AiTestSupport.h"
#include "FakeSAI.h"
#include "NullBot.h"

#include "ai/AILifecycle.h"
#include "ai/AIMain.h"
#include "ai/AITemplate.h"
#include "ai/AITemplatePlugIn.h"
#include "ai/AiHelpers.h"
#include "ai/AiObjectGrid.h"
#include "ai/AiPlugInInstance.h"
#include "ai/AiUnit.h"
#include "ai/strategic/SAIMap.h"
#include "ai/strategic/StrategicMapObjects.h"
#include "ai/AiUnitEntries.h"
#include "ai/AiWorld.h"

#include "AIInterfaces/AiEnumerations.h"
#include "AIInterfaces/IAISettings.h"
#include "AIInterfaces/ISAI.h"
#include "AIInterfaces/IStrategicAreas.h"
#include "world/IObjectManager.h"
#include "world/CompositeObject.h"

#include <gtest/gtest.h>

#include <functional>

#include <memory>

using namespace vesk::tyr3;
using namespace vesk::tyr3::ai;

namespace
{
// Raised by the constructors and lowered by the destructors of both instance types below, so a
// test can compare it before and after to see whether a unit destroyed what it owned.
i32 instancesAlive = 0;

// A component that does nothing and reports the slot it was made with, so it can stand in any
// plug-in's slot.
struct PlainComponent final : AiPlugInComponent
{
    i32 slot;
    PlainComponent(AiUnitEntry* e, i32 s) : AiPlugInComponent(e), slot(s) {}
    i32 getType() const override { return slot; }
    void update(f32) override {}
};

// Gives an entry a physical part with a fixed bounding radius of 2, so that no real geometry is
// needed.
struct RadiusComponent final : AiPhysicalComponentBase
{
    using AiPhysicalComponentBase::AiPhysicalComponentBase;
    void update(f32) override {}
    f32 getBoundingRadius() override { return 2.0f; }
};

// The unit instance of a vehicle whose root takes part in the fight.
struct FightingUnitInstance final : AiUnitInstanceBase
{
    explicit FightingUnitInstance(AiUnit* u) : AiUnitInstanceBase(u) { ++instancesAlive; }
    ~FightingUnitInstance() override { --instancesAlive; }
    AiPlugInComponent* createComponent(AiHandle h, bool) override
    {
        // The handle is resolved at the time of the call; one that names no entry gives no
        // component instead of one with a null entry.
        AiUnitEntry* e = lookupAiHandle(h);
        return e ? new PlainComponent(e, componentSlot(AiPlugInType::Unit)) : nullptr;
    }
    void initialize() override {}
    // EnemiesAroundABot expects this answer back through hasRootPcoFlag for a unit that carries
    // this instance.
    bool getRootPcoFlag() const override { return true; }
};

struct PhysicalInstance final : AiPlugInInstance
{
    explicit PhysicalInstance(AiUnit* u) : AiPlugInInstance(u) { ++instancesAlive; }
    ~PhysicalInstance() override { --instancesAlive; }
    AiPlugInType getType() const override { return AiPlugInType::Physical; }
    AiPlugInComponent* createComponent(AiHandle h, bool) override
    {
        AiUnitEntry* e = lookupAiHandle(h);
        return e ? new RadiusComponent(e) : nullptr;
    }
    void initialize() override {}
};

// Makes a new Instance for each unit, so units built from one template share no instance. The
// AITemplate argument is ignored.
template <class Instance, AiPlugInType Kind> struct TestPlugIn final : AITemplatePlugIn
{
    AiPlugInType getType() const override { return Kind; }
    AiPlugInInstance* createInstance(AiUnit* unit, AITemplate*) override { return new Instance(unit); }
};
using FightingUnitPlugIn = TestPlugIn<FightingUnitInstance, AiPlugInType::Unit>;
using PhysicalPlugInForTest = TestPlugIn<PhysicalInstance, AiPlugInType::Physical>;

// A bot reduced to what the world's queries need: the entry it controls and its side. Left at
// NoAiHandle it stands for a bot without a vehicle.
struct SideBot final : aitest::NullBot
{
    AiHandle handle = NoAiHandle;
    u32 side = 1;
    AiHandle getVehicleHandle() override { return handle; }
    u32 getSide() override { return side; }
};

// Each test gets a world with two sides and three templates: a ground vehicle with both plug-ins,
// an aircraft with the unit plug-in alone, and a flag whose single entry is shared by the sides.
class AiUnitWorldTest : public aitest::AiFixture
{
protected:
    AiUnitWorldTest()
    {
        // The side count must be set before initAI, which makes the world's grids from it. A test
        // that wants another count has to reset the AI and initialise it again, as
        // SideZeroQueryReadsOneGridTwice does.
        getAISettingsSetup()->setNSides(2);
        initAI(0);
        vehicle.informationTypes = 1u << ITSoldier;
        vehicle.addPlugIn(new FightingUnitPlugIn);
        vehicle.addPlugIn(new PhysicalPlugInForTest);
        // The time in which another side's knowledge of the unit fades to nothing: worth something
        // at 5, worth 0 at 10.
        vehicle.degeneration = 10.0f;
        aircraft.informationTypes = 1u << ITAir;
        aircraft.addPlugIn(new FightingUnitPlugIn);
        flag.commonKnowledge = true;
    }
    ~AiUnitWorldTest() override
    {
        // This body runs before the template members are destroyed, so the units go while the
        // templates they were made from still exist.
        for (world::PlayerObject* o : objects)
            o->release(); // the units go with their objects
    }
    // An object at (x, 0, z) carrying a unit of the template.
    AiUnit* place(AITemplate& t, f32 x, f32 z)
    {
        // The fixture owns the object through the list and releases it at the end. The returned
        // unit is borrowed and lives no longer than its object or the AI world.
        world::PlayerObject* o = makeObject();
        objects.push_back(o);
        // The position is set before the unit is initialised, since a common unit has its entry
        // filed in a grid by the time place returns.
        o->setAbsolutePosition(Vec3(x, 0.0f, z));
        AiUnit* unit = AiUnitFactory::create(&t, 0, o);
        o->setComponent(world::ComponentId::AiUnitPart, unit);
        // The object holds the unit from setComponent on, so the reference from the factory is
        // given up and the pointer stays usable.
        unit->release();
        unit->initialize();
        return unit;
    }

    AITemplate vehicle{"car"};
    AITemplate aircraft{"plane"};
    AITemplate flag{"flag"};
    std::vector<world::PlayerObject*> objects;
};
} // namespace

TEST_F(AiUnitWorldTest, FactoryPicksTheKindAndMakesOneInstancePerPlugIn)
{
    struct Case
    {
        bool secondary, common;
        bool primary;
    };
    // All four combinations of the two flags: primary is the opposite of secondary, and
    // commonKnowledge has no influence on it.
    for (const Case& c : {Case{false, false, true}, Case{false, true, true}, Case{true, false, false},
                          Case{true, true, false}})
    {
        AITemplate t("kind");
        t.secondary = c.secondary;
        t.commonKnowledge = c.common;
        // No world object is needed to make a unit; a null one is enough to look at its kind and
        // its instances.
        AiUnit* unit = AiUnitFactory::create(&t, 0, nullptr);
        ASSERT_NE(unit, nullptr);
        EXPECT_EQ(unit->isPrimary(), c.primary);
        EXPECT_EQ(unit->isCommon(), c.common);
        if (c.secondary && c.common)
        {
            EXPECT_NE(dynamic_cast<AiSecondaryCommonUnit*>(unit), nullptr);
        }
        for (i32 k = 0; k < AiPlugInTypeCount; ++k)
            EXPECT_EQ(unit->getInstance(AiPlugInType(k)), nullptr); // no plug-ins, no instances
        unit->release();
    }
    // Counted relative to the current value, so instances that exist for other reasons do not
    // matter. The vehicle template has two plug-ins, hence two more.
    const i32 before = instancesAlive;
    AiUnit* unit = AiUnitFactory::create(&vehicle, 0, nullptr);
    EXPECT_EQ(instancesAlive, before + 2);
    EXPECT_NE(unit->getInstance(AiPlugInType::Unit), nullptr);
    // The new instance is constructed before the call, so the count goes to before + 3 for a
    // moment and returns to before + 2 once the old one is gone.
    unit->setInstance(new FightingUnitInstance(unit)); // the one replaced is destroyed
    EXPECT_EQ(instancesAlive, before + 2);
    unit->release();
    EXPECT_EQ(instancesAlive, before);
}

// Follows one unit through sides 0, 1 and 2. Kind 0 marks the entry of the unit's own side, kind 1
// the entry through which another side knows it.
TEST_F(AiUnitWorldTest, SideEntriesFollowTheSide)
{
    AiUnit* unit = place(vehicle, 100, 100);
    for (i32 s = 0; s < 3; ++s)
        EXPECT_EQ(unit->getEntryHandle(s), NoAiHandle) << "a side unit at side 0 has no entry";

    unit->setSide(1);
    const AiHandle own = unit->getEntryHandle(1);
    AiUnitEntry* ownEntry = lookupAiHandle(own);
    ASSERT_NE(ownEntry, nullptr);
    EXPECT_EQ(ownEntry->getKind(), 0);
    EXPECT_NE(ownEntry->getComponent(componentSlot(AiPlugInType::Physical)), nullptr);
    EXPECT_TRUE(aiWorld()->getGrid(1, true)->isFiled(own));

    unit->setSide(1); // nothing changes
    EXPECT_EQ(unit->getEntryHandle(1), own);

    // The entry object is kept and changes its place from side 1 to side 2. Side 1, just left,
    // gets a separate entry of kind 1 that records the unit as belonging to side 2.
    unit->setSide(2);
    EXPECT_EQ(lookupAiHandle(unit->getEntryHandle(2)), ownEntry); // the own entry moved
    AiUnitEntry* left = lookupAiHandle(unit->getEntryHandle(1));
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(left->getKind(), 1);
    EXPECT_EQ(left->getSide(), 2);
    EXPECT_TRUE(aiWorld()->getGrid(2, true)->isFiled(unit->getEntryHandle(2)));
    EXPECT_EQ(unit->findEntryHandle(ownEntry), unit->getEntryHandle(2));

    // A common unit needs no setSide: it has its entry at side 0 as soon as it is initialised,
    // filed in the grid asked for with false instead of true.
    AiUnit* shared = place(flag, 10, 10);
    EXPECT_NE(lookupAiHandle(shared->getEntryHandle(0)), nullptr);
    EXPECT_EQ(shared->getEntryHandle(0), shared->getEntryHandle(2)); // one entry for every side
    EXPECT_TRUE(aiWorld()->getGrid(0, false)->isFiled(shared->getEntryHandle(0)));
}

TEST_F(AiUnitWorldTest, EntryIsRefiledOnlyAcrossACellBoundary)
{
    // 4096 m in 32 cells: 128 m a cell.
    AiUnit* unit = place(vehicle, 10, 10);
    unit->setSide(1);
    const AiHandle h = unit->getEntryHandle(1);
    AiObjectGrid* grid = aiWorld()->getGrid(1, true);
    // 100 / 128 is below 1, so the entry stays in cell (0, 0); 200 / 128 is between 1 and 2, so
    // the next move takes it to cell (1, 0). The refiling is done by update, after the object has
    // moved.
    unit->getWorldObject()->setAbsolutePosition(Vec3(100, 0, 10));
    unit->update();
    EXPECT_EQ(grid->getCellHandles(0, 0), std::vector<AiHandle>{h});
    unit->getWorldObject()->setAbsolutePosition(Vec3(200, 0, 10));
    unit->update();
    EXPECT_TRUE(grid->getCellHandles(0, 0).empty());
    EXPECT_EQ(grid->getCellHandles(1, 0), std::vector<AiHandle>{h});
}

TEST_F(AiUnitWorldTest, OtherSideKnowledgeFades)
{
    AiUnit* unit = place(vehicle, 10, 10);
    unit->setSide(1);
    // Side 2 has no unit of its own here; what getEntry returns is its knowledge of side 1's unit,
    // which is why the cast to the other-side type succeeds.
    auto* seen = dynamic_cast<AiOtherSideEntry*>(lookupAiHandle(unit->getEntry(2)));
    ASSERT_NE(seen, nullptr);
    const f32 created = seen->getLastSeenTime();
    // Freshness is one minus a sigmoid of the age. The expected value is taken from the same
    // lookup at 0 instead of being written as 1, because the curve need not start at exactly 0.
    EXPECT_EQ(seen->getFreshnessAt(created), 1.0f - sigmoidCurveLookup(0.0f));
    EXPECT_GT(seen->getFreshnessAt(created + 5.0f), 0.0f);
    EXPECT_EQ(seen->getFreshnessAt(created + 10.0f), 0.0f);
    seen->sense(created, 0.5f); // weaker than what the side knows: nothing changes
    EXPECT_EQ(seen->getLastSeenTime(), created);
}

// Side 1 knows of side 2's units through the entries its sighting made (getEntry).
TEST_F(AiUnitWorldTest, EnemiesAroundABot)
{
    AiUnit* soldier = place(vehicle, 1000, 1000);
    soldier->setSide(1);
    // The side is set first, so that getEntry(1) gives side 1's sighting of an enemy and not an
    // entry of its own. The returned handle is what side 1's queries answer with.
    auto enemy = [&](AITemplate& t, f32 x, f32 z)
    {
        AiUnit* u = place(t, x, z);
        u->setSide(2);
        return u->getEntry(1);
    };
    // The two enemies stand 70 and 80 from the soldier, either side of the 75 radius. Even with
    // the bounding radius of 2 taken off, the second is still 78 away.
    const AiHandle near = enemy(vehicle, 1070, 1000);
    enemy(vehicle, 1000, 1080);
    SideBot bot;
    bot.handle = soldier->getEntryHandle(1);
    std::vector<AiHandle> out;
    aiWorld()->findEnemyUnits(out, &bot, 75.0f);
    EXPECT_EQ(out, std::vector<AiHandle>{near});
    EXPECT_TRUE(hasRootPcoFlag(near, 1));
    EXPECT_FALSE(hasRootPcoFlag(0, 1)) << "slot 0 names nothing";
    EXPECT_FALSE(hasRootPcoFlag(NoAiHandle, 1));
    out.clear();
    aiWorld()->findEnemyUnits(out, &bot, -1.0f); // 75 m on the ground
    EXPECT_EQ(out, std::vector<AiHandle>{near});
    out.clear();
    // Zero is taken as a real radius and finds nothing, while a negative one asks for the default
    // of the bot's kind of unit.
    aiWorld()->findEnemyUnits(out, &bot, 0.0f);
    EXPECT_TRUE(out.empty());

    // The return value is the radius searched. The nearest enemy is 70 away, outside these 50, so
    // with its own entry left out nothing remains.
    EXPECT_EQ(aiWorld()->findUnitsNearBot(out, Vec3(1000, 0, 1000), &bot), 50.0f);
    EXPECT_TRUE(out.empty()); // its own entry is left out
    // A bot without a vehicle gets two different treatments: findUnitsNearBot returns 0 and leaves
    // the list as it was, while findFriendlyUnits empties it.
    SideBot nobody;
    std::vector<AiHandle> untouched{7};
    EXPECT_EQ(aiWorld()->findUnitsNearBot(untouched, Vec3(), &nobody), 0.0f);
    EXPECT_EQ(untouched, std::vector<AiHandle>{7});
    aiWorld()->findFriendlyUnits(untouched, Vec3(), &nobody);
    EXPECT_TRUE(untouched.empty());

    AiUnit* plane = place(aircraft, 1000, 1000);
    plane->setSide(1);
    // With this one the enemies are 70, 80 and 500 away, all within the aircraft's 600 though the
    // last is far outside the 75 used on the ground.
    enemy(vehicle, 1500, 1000);
    SideBot pilot;
    pilot.handle = plane->getEntryHandle(1);
    out.clear();
    aiWorld()->findEnemyUnits(out, &pilot, -1.0f); // 600 m in the air
    EXPECT_EQ(out.size(), 3u);
    // The list still holds three enemies at this point; a size of 2 afterwards shows that the
    // query replaces its contents instead of adding to them.
    aiWorld()->findFriendlyUnits(out, Vec3(1000, 0, 1000), &pilot);
    EXPECT_EQ(out.size(), 2u); // the soldier and the plane itself
}

TEST_F(AiUnitWorldTest, WorldAnswersWithoutAreasOrGroups)
{
    EXPECT_FALSE(aiWorld()->isSpawnGroupUsable(1, 0));
    for (u32 group : {0u, 4711u}) // none, and one that does not exist
    {
        EXPECT_FALSE(aiWorld()->spawnGroupHasTemplateFlag(group)) << group;
        EXPECT_EQ(aiWorld()->getSpawnEntryHandle(group, 1), 0u) << group;
        EXPECT_TRUE(aiWorld()->getSpawnPointsOfGroup(group).empty()) << group;
    }
    // The neutral answers differ: an area value of kind 2 is 1, while the temperature is 0. Kind 3
    // has 0 as its neutral value, see StrategyValuesComeFromTheSidesStrategicAi.
    EXPECT_EQ(aiWorld()->getAreaValue(2, 5, 1), 1.0f);
    EXPECT_EQ(aiWorld()->getAreaTemperature(5, 1), 0.0f);
    // Given recognisable values beforehand, so it shows that a failed lookup leaves the caller's
    // position untouched.
    Vec3 p(1, 2, 3);
    f32 r = 4.0f;
    EXPECT_FALSE(aiWorld()->getControlPoint(99, p, r));
    EXPECT_EQ(p.x, 1.0f);
    // With two sides the side grids end at 2. An index beyond the range or below zero gives null
    // and is not clamped to a neighbour.
    EXPECT_EQ(aiWorld()->getGrid(3, true), nullptr);
    EXPECT_EQ(aiWorld()->getGrid(-1, false), nullptr);
}

// A side count of 0 gives one grid per kind: a side-0 query reads it twice.
// The table's forwarders answer the bot's own lists; its reserved queries empty the output
// and find nothing.
TEST_F(AiUnitWorldTest, ForwardersAnswerTheBotsListsAndReservedQueriesFindNothing)
{
    IAiWorld* world = aiWorld();
    ASSERT_NE(world, nullptr);
    aitest::NullBot bot;
    EXPECT_EQ(world->getDangerEvents(&bot), &bot.getDangerEvents());
    EXPECT_EQ(world->getDangerEvents(nullptr), nullptr);

    // Deliberately out of numeric order, so a result sorted by handle would differ from the list
    // order expected below.
    bot.getAuxList() = {AiHandle(0x10003), AiHandle(0x20001), AiHandle(0x10002)};
    std::vector<AiHandle> out{AiHandle(99)};
    world->getBotHandleList(out, 12345u, &bot);
    EXPECT_EQ(out, (std::vector<AiHandle>{0x10003, 0x20001, 0x10002})) << "cleared, then in list order";
    // Without a bot there is no list to copy, yet the output is still emptied of the three handles
    // from the call before.
    world->getBotHandleList(out, 0u, nullptr);
    EXPECT_TRUE(out.empty());

    // Starts each query with two handles in the output, so that emptying it can be told from
    // leaving it alone.
    const auto reserved = [&](const char* what, const std::function<void(std::vector<AiHandle>&)>& query)
    {
        std::vector<AiHandle> found{AiHandle(5), AiHandle(6)};
        query(found);
        EXPECT_TRUE(found.empty()) << what;
    };
    reserved("A", [&](std::vector<AiHandle>& o) { world->reservedListQueryA(o, 1u, 2u); });
    reserved("B", [&](std::vector<AiHandle>& o) { world->reservedListQueryB(o, 1u); });
    reserved("C", [&](std::vector<AiHandle>& o) { world->reservedListQueryC(o, 1u, 2u); });
    world->reservedNoOp();
}

TEST_F(AiUnitWorldTest, SideZeroQueryReadsOneGridTwice)
{
    // The fixture's world already has grids for two sides, so it is deleted before the count
    // changes and a new one is made with 0.
    resetAI();
    getAISettingsSetup()->setNSides(0);
    initAI(0);
    flag.addPlugIn(new FightingUnitPlugIn);
    AiUnit* unit = place(flag, 10, 10);
    std::vector<AiHandle> out;
    aiWorld()->queryUnitsInCircle(out, Vec3(10, 0, 10), 5.0f, 0, true, nullptr);
    // The unit is filed once, but both reads find it and the query does not remove duplicates, so
    // the same handle comes back twice.
    EXPECT_EQ(out, (std::vector<AiHandle>{unit->getEntryHandle(0), unit->getEntryHandle(0)}));
}

// Reset and kill take the units off their objects and delete the world with its grids.
TEST_F(AiUnitWorldTest, ResetAndKillDeleteTheWorld)
{
    for (bool kill : {false, true})
    {
        // On the second round the world is gone and startAI has made only the singletons, so
        // initAI is needed again before a unit can be placed.
        initAI(0);
        ASSERT_NE(aiWorld(), nullptr);
        AiUnit* unit = place(vehicle, 10, 10);
        unit->setSide(1);
        if (kill)
            shutdownAI();
        else
            resetAI();
        EXPECT_EQ(aiWorld(), nullptr);
        // The object outlives the reset and still belongs to the fixture; only its unit is gone,
        // so the local unit pointer must not be used from here on.
        EXPECT_EQ(AiUnit::of(objects.back()), nullptr);
        startAI();
    }
}

namespace
{
// A hull with a gun and a cart below it; the cart, a primary of its own, carries a wheel.
TEST_F(AiUnitWorldTest, APrimaryCollectsTheSecondariesBelowItAndPassesItsSideOn)
{
    AITemplate turret{"turret"};
    turret.secondary = true;
    turret.addPlugIn(new FightingUnitPlugIn);
    // Attaches a unit without initialising it. Initialising a primary is what collects the
    // secondaries, so every unit in the tree has to be attached before the first initialize call.
    auto attach = [](AITemplate& t, world::PlayerObject* o)
    {
        AiUnit* u = AiUnitFactory::create(&t, 0, o);
        o->setComponent(world::ComponentId::AiUnitPart, u);
        u->release();
        return u;
    };
    world::PlayerObject* hull = makeObject();
    world::PlayerObject* gun = makeObject();
    world::PlayerObject* cart = makeObject();
    world::PlayerObject* wheel = makeObject();
    hull->addChild(gun);
    hull->addChild(cart);
    cart->addChild(wheel);
    AiUnit* hullUnit = attach(vehicle, hull);
    AiUnit* gunUnit = attach(turret, gun);
    AiUnit* cartUnit = attach(vehicle, cart);
    AiUnit* wheelUnit = attach(turret, wheel);
    // The search goes down from the hull and stops at the cart, because that is a primary; the
    // wheel is left for the cart's own initialize.
    hullUnit->initialize();
    cartUnit->initialize();

    // The iterator is the index of the next secondary. It goes from 0 to 1 when the gun is
    // returned and to -1 when the list has ended; firstSecondary starts from the beginning
    // whatever it holds.
    i32 it = 0;
    EXPECT_EQ(hullUnit->nextSecondary(it), gunUnit);
    EXPECT_EQ(it, 1);
    EXPECT_EQ(hullUnit->nextSecondary(it), nullptr) << "the cart's wheel is the cart's";
    EXPECT_EQ(it, -1);
    EXPECT_EQ(hullUnit->firstSecondary(it), gunUnit);
    EXPECT_EQ(gunUnit->getPrimary(), hullUnit);
    EXPECT_EQ(wheelUnit->getPrimary(), cartUnit);
    hullUnit->initialize();
    // Index 1 would hold a second entry for the gun if initialising again had added it twice.
    EXPECT_EQ(hullUnit->nextSecondary(it = 1), nullptr) << "a second initialize adds nothing";

    hullUnit->setSide(1);
    EXPECT_EQ(gunUnit->getSide(), 1);
    EXPECT_EQ(cartUnit->getSide(), 0) << "another primary keeps its side";
    // The gun's entry takes the hull's physical part.
    AiUnitEntry* gunEntry = lookupAiHandle(gunUnit->getEntryHandle(1));
    ASSERT_NE(gunEntry, nullptr);
    // The turret template has just the unit plug-in, so this component cannot come from the gun's
    // own instances.
    EXPECT_NE(gunEntry->getComponent(componentSlot(AiPlugInType::Physical)), nullptr);

    // Moved below the cart, the gun joins it and leaves the hull's list.
    hull->removeChild(gun);
    cart->addChild(gun);
    // Moving the object alone does not change the lists; initialising the new primary takes the
    // gun over and removes it from the old one.
    cartUnit->initialize();
    EXPECT_EQ(gunUnit->getPrimary(), cartUnit);
    EXPECT_FALSE(hullUnit->hasSecondaries());
    EXPECT_EQ(cartUnit->nextSecondary(it = 1), gunUnit);

    // These objects are not in the fixture's list, so the test releases them itself. The children
    // of the cart come off before the cart, and the hull goes last.
    for (world::PlayerObject* o : {wheel, gun, cart})
    {
        o->getParent()->removeChild(o);
        o->release();
    }
    hull->release();
}

// The vehicle made by a spawner that a carrier holds leads to the carrier's unit.
TEST_F(AiUnitWorldTest, TheSpawnerCarrierIsTheVehicleAboveTheSpawner)
{
    // Makes a vehicle that the test owns, with its unit initialised and then put on the given
    // side.
    auto vehicleWithUnit = [&](i32 side)
    {
        auto* v = new worldtest::FakeVehicle;
        AiUnit* u = AiUnitFactory::create(&vehicle, 0, v);
        v->setComponent(world::ComponentId::AiUnitPart, u);
        u->release();
        u->initialize();
        u->setSide(side);
        return v;
    };
    worldtest::FakeVehicle* carrier = vehicleWithUnit(1);
    AiUnit* carrierUnit = AiUnit::of(carrier);
    world::PlayerObject* deck = makeObject();
    world::PlayerObject* spawner = makeObject();
    // The spawner hangs two levels below the carrier, so finding the carrier takes a climb past
    // the deck, which has no unit.
    carrier->addChild(deck);
    deck->addChild(spawner);

    worldtest::FakeVehicle* tank = vehicleWithUnit(2);
    AiUnit* tankUnit = AiUnit::of(tank);

    EXPECT_EQ(tankUnit->getSpawnerCarrierUnit(), nullptr) << "no spawner yet";
    // The tank refers to its spawner by object id, so it is no child of the spawner and keeps no
    // pointer to it.
    tank->spawnerId = spawner->getObjectId();
    EXPECT_EQ(tankUnit->getSpawnerCarrierUnit(), carrierUnit);
    tankUnit->releaseFromSpawner(); // not an object spawner: nothing happens

    // Two views of the same tank: side 2's own entry and the entry by which side 1 knows it. Both
    // lead to the carrier, but under different conditions.
    auto* own = dynamic_cast<AiUnitEntryBase*>(lookupAiHandle(tankUnit->getEntryHandle(2)));
    auto* seen = dynamic_cast<AiUnitEntryBase*>(lookupAiHandle(tankUnit->getEntry(1)));
    ASSERT_TRUE(own && seen);
    const AiHandle carrierForSide2 = own->getSpawnerCarrierEntry(2);
    EXPECT_NE(carrierForSide2, NoAiHandle);
    EXPECT_EQ(carrierForSide2, carrierUnit->getEntryHandle(2)) << "made on demand";
    EXPECT_EQ(seen->getSpawnerCarrierEntry(1), NoAiHandle) << "another side sees it only while spawned";
    // The flag alone changes the answer for side 1: the same entry that gave NoAiHandle now gives
    // the carrier's entry for that side.
    tank->spawned = true;
    EXPECT_EQ(seen->getSpawnerCarrierEntry(1), carrierUnit->getEntryHandle(1));

    tank->release();
    deck->removeChild(spawner);
    carrier->removeChild(deck);
    spawner->release();
    deck->release();
    carrier->release();
}

// "Object.aiSide" reads and sets the active object's AI side while it carries an AI unit.
TEST_F(AiUnitWorldTest, TheActiveObjectsAiSideIsAConsoleProperty)
{
    AiUnit* unit = place(vehicle, 300, 300);
    world::IObjectManager* objectsManager = world::objectManager();
    objectsManager->setActiveObject(objects.back());
    // Console values come back as text, so the sides are compared as strings here and as a number
    // on the unit itself.
    EXPECT_EQ(line("Object.aiSide"), "0");
    line("Object.aiSide 2");
    EXPECT_EQ(unit->getSide(), 2);
    EXPECT_EQ(line("Object.aiSide"), "2");
    EXPECT_NE(lookupAiHandle(unit->getEntryHandle(2)), nullptr);

    world::PlayerObject* plain = makeObject();
    objectsManager->setActiveObject(plain);
    EXPECT_NE(line("Object.aiSide"), "2") << "refused: no AI unit";
    // Cleared before the release, so the manager is not left with an active object that has been
    // destroyed.
    objectsManager->setActiveObject(nullptr);
    plain->release();
}

// The value encodes both arguments as 10 * number + side, so a result shows which ones arrived: 51
// means number 5 for side 1.
struct ValueArea final : IStrategicArea
{
    bool isInside(const Vec3&) const override { return false; }
    void getRandomPosition(u32, f32, Vec2&) override {}
    u32 getStatus(u32) const override { return 0; }
    f32 getRadius(u32) const override { return 0.0f; }
    f32 getSideValue(i32 number, i32 side) override { return f32(10 * number + side); }
};
// Index 3 is the one that names an area; others give null. The test hands the object to nobody:
// its existence is enough for the world to use it, and its scope ends before the fixture is taken
// down.
struct TwoAreas final : IStrategicAreaManager
{
    ValueArea area;
    IStrategicArea* getArea(i32 index) override { return index == 3 ? &area : nullptr; }
};
// Bot 0 is in area 4 and heads for area 3. Every other index gets -22 and -44, the same answers
// the world gives without a strategic AI.
struct RecordsOfBot0 final : aitest::FakeSAI
{
    i32 getUnitArea(i32 unit) override { return unit == 0 ? 4 : -22; }
    i32 getUnitTargetArea(i32 unit) override { return unit == 0 ? 3 : -44; }
};
// Index and side are plain fields, so one bot can be switched between a recorded and an unrecorded
// index and between sides.
struct IndexedBot final : aitest::NullBot
{
    u32 index = 0;
    u32 side = 1;
    u32 getIndex() const override { return index; }
    u32 getSide() override { return side; }
};

// Area values through the strategic interfaces; neutral answers without them.
TEST_F(AiUnitWorldTest, StrategyValuesComeFromTheSidesStrategicAi)
{
    IAiWorld* w = aiWorld();
    IndexedBot bot;
    EXPECT_EQ(w->getBotStrategyValueA(&bot), -44) << "no strategic AI";
    EXPECT_EQ(w->getBotStrategyValueB(&bot), -22);
    EXPECT_EQ(w->getBotAreaTemperature(&bot), 0.0f);
    EXPECT_EQ(w->getBotAreaValue(2, &bot), 1.0f);

    TwoAreas areas;
    // 12 is 10 * 1 + 2: the temperature is the area's value number 1, asked for side 2.
    EXPECT_EQ(w->getAreaTemperature(3, 2), 12.0f);
    EXPECT_EQ(w->getAreaValue(5, 3, 1), 51.0f);
    EXPECT_EQ(w->getAreaValue(2, 4, 1), 1.0f) << "an index naming no area";
    // Index 4 names no area here either; the neutral answer follows the kind, 1 for kind 2 above
    // and 0 for kind 3.
    EXPECT_EQ(w->getAreaValue(3, 4, 1), 0.0f);

    getAIMain()->setStrategicAI(1, std::make_unique<RecordsOfBot0>());
    EXPECT_EQ(w->getBotStrategyValueA(&bot), 3);
    EXPECT_EQ(w->getBotStrategyValueB(&bot), 4);
    // The bot's area is its target, 3, which gives 10 * 1 + 1. Its present area, 4, names nothing
    // and would have given the neutral 0.
    EXPECT_EQ(w->getBotAreaTemperature(&bot), 11.0f);
    EXPECT_EQ(w->getBotAreaValue(4, &bot), 41.0f);
    bot.index = 1;
    EXPECT_EQ(w->getBotStrategyValueA(&bot), -44) << "no record for the bot";
    // -44 names no area, so the value falls back to the neutral 1 although the strategic AI and
    // the areas are both there.
    EXPECT_EQ(w->getBotAreaValue(2, &bot), 1.0f);
    bot.side = 2;
    EXPECT_EQ(w->getBotStrategyValueB(&bot), -22) << "side 2 has no strategic AI";
    getAIMain()->setStrategicAI(1, nullptr);
}

// Without a game server the forwards do nothing; events join the main object's queue.
TEST_F(AiUnitWorldTest, ServerForwardsAndTheEventQueue)
{
    IAiWorld* w = aiWorld();
    AiUnit* unit = place(vehicle, 400, 400);
    unit->setSide(1);
    IndexedBot bot;
    // The damage is far beyond what any unit could survive, so a unit still on its object
    // afterwards shows that the call was not carried out.
    w->damageObject(lookupAiHandle(unit->getEntryHandle(1)), &bot, 1e10f);
    w->damageObject(nullptr, &bot, 5.0f);
    w->spawnPlayer(nullptr);
    EXPECT_EQ(AiUnit::of(objects.back()), unit) << "nothing destroyed on a client";

    // Event numbers are consecutive. Comparing with the first one returned keeps the test
    // independent of how many events were queued earlier.
    const u32 before = w->queueEvent(Vec3(1, 2, 3), 4, 5);
    EXPECT_EQ(w->queueEvent(Vec3(), 0, 0), before + 1);
    EXPECT_EQ(w->getTeamTickets(7), 0);
}
} // namespace

// The strategic map's view of the AI world: a side's own unit entry, read and counted.
TEST_F(AiUnitWorldTest, StrategicMapCountsTheSidesUnitEntries)
{
    // Added before the unit is placed, since the map object's type mask read below is expected to
    // contain the ground bit.
    vehicle.informationTypes |= 1u << ITGround;
    AiUnit* soldier = place(vehicle, 1000, 1000);
    soldier->setSide(1);
    const AiHandle own = soldier->getEntry(1);
    StrategicMapObject seen;
    ASSERT_TRUE(aiWorldMapObjects().read(own, seen));
    EXPECT_EQ(seen.side, 1);
    EXPECT_EQ(seen.position.x, 1000.0f);
    EXPECT_EQ(seen.health, 1.0f);
    EXPECT_TRUE((seen.typeMask >> ITGround) & 1u);
    EXPECT_EQ(seen.valueFactor, 1.0f) << "a side knows its own units wholly";
    EXPECT_FALSE(aiWorldMapObjects().read(NoAiHandle, seen));

    // The other side's knowledge weighs what it is still worth, nothing once it has faded.
    StrategicMapObject seenBy2;
    const AiHandle other = soldier->getEntry(2);
    ASSERT_TRUE(aiWorldMapObjects().read(other, seenBy2));
    // The clock does not move between the two reads, so the factor and the entry's freshness can
    // be compared for exact equality.
    EXPECT_EQ(seenBy2.valueFactor, lookupAiHandle(other)->getFreshness());
    EXPECT_GT(seenBy2.valueFactor, 0.9f) << "just seen";
    // Advancing by the whole fading time brings the factor to exactly 0. The read still succeeds:
    // a faded entry is worth nothing but remains readable.
    getAIMain()->advanceClock(vehicle.degeneration);
    ASSERT_TRUE(aiWorldMapObjects().read(other, seenBy2));
    EXPECT_EQ(seenBy2.valueFactor, 0.0f);

    aitest::FakeSAI side1(1);
    SAIMap map(1, 1, 1, 0.0f, 0.0f, 4096.0f, 4096.0f, nullptr);
    // Side 1 has one unit, at (1000, 1000) inside the 4096 square, and no enemy is placed, so the
    // balance is in its favour and the area counts as owned.
    ASSERT_TRUE(map.update(side1, 100.0f));
    EXPECT_EQ(map.getBalance(map.getFront())[0], 2.0f);
    EXPECT_EQ(map.getStatus(map.getFront())[0], StatusOwned);
}
