// Strength records, strategic objects, areas and the area manager: statuses, unit sets,
// geometry, flags, neighbours, categories and the area choices.
#include "StrategicTestSupport.h"

#include "AIInterfaces/IAISettings.h"
#include "AIInterfaces/IStrategicAreas.h"
#include "ai/AILifecycle.h"
#include "ai/AIMain.h"
#include "foundation/Random.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

namespace strategictest
{
namespace
{
TEST(StrengthRecordTest, BlendAddAndAccumulate)
{
    StrengthRecord fresh;
    const f32 strengths[6] = {1, 2, 3, 4, 5, 6};
    const i32 counts[6] = {1, 0, 0, 0, 0, 2};
    // A record without samples has nothing to weigh against, so it takes the new values as they
    // are.
    fresh.blend(strengths, counts);
    for (i32 i = 0; i < 6; ++i)
    {
        EXPECT_EQ(fresh.getStrength(i), strengths[i]) << i;
        EXPECT_EQ(fresh.getCount(i), f32(counts[i])) << i;
    }

    // One sample held: the new values weigh as much as the old.
    fresh.setSamples(1);
    const f32 more[6] = {3, 2, 1, 0, 0, 0};
    const i32 none[6] = {};
    // Held and new values are averaged half and half: (1 + 3) / 2 = 2 for type 0, (3 + 1) / 2 = 2
    // for type 2, and for the count of type 5 (2 + 0) / 2 = 1.
    fresh.blend(more, none);
    EXPECT_EQ(fresh.getStrength(0), 2.0f);
    EXPECT_EQ(fresh.getStrength(2), 2.0f);
    EXPECT_EQ(fresh.getCount(5), 1.0f);
    EXPECT_EQ(fresh.getSamples(), 1) << "blend does not count samples";

    StrengthRecord a, b;
    // Adding an empty record must change nothing. The sample count stays 0, so the next add()
    // still takes the values of fresh undiluted.
    a.add(b);
    EXPECT_EQ(a.getSamples(), 0);
    EXPECT_EQ(a.getWeight(), 1.0f);
    a.add(fresh);
    EXPECT_EQ(a.getStrength(0), 2.0f);
    EXPECT_EQ(a.getSamples(), 1);
    a.setWeight(0.5f);
    a.clear();
    EXPECT_EQ(a.getStrength(0), 0.0f);
    EXPECT_EQ(a.getSamples(), 0);
    EXPECT_EQ(a.getWeight(), 0.5f) << "the weight stays";
    // The six types are 0 to 5. An index past them reads as 0 and does not run off the array.
    EXPECT_EQ(a.getStrength(6), 0.0f) << "no such type";

    f32 sums[2] = {1, 1};
    i32 sampleCounts[3] = {};
    // The second argument picks the sample counter and the last one says how many strengths to
    // sum. With n = 0 no sum moves, yet counter 2 goes up. That index is why sampleCounts has
    // three entries and sums has two.
    StrengthRecord::accumulateStrengths(strengths, 2, sums, sampleCounts, 0);
    EXPECT_EQ(sums[0], 1.0f);
    EXPECT_EQ(sampleCounts[2], 1) << "one sample counted with n = 0";
    // Counter 0 goes up and both sums grow: sums[1] was 1 and gains strengths[1] = 2.
    StrengthRecord::accumulateStrengths(strengths, 0, sums, sampleCounts, 2);
    EXPECT_EQ(sums[1], 3.0f);
    StrengthRecord::clearStrengthArrays(sums, sampleCounts, 2);
    EXPECT_EQ(sums[1], 0.0f);
    EXPECT_EQ(sampleCounts[0], 0);
    // Counter 2 lies outside the range that was cleared and keeps the sample from the first call.
    EXPECT_EQ(sampleCounts[2], 1) << "only the first n";
}

class StrategicObjectTest : public StrategicFixture
{
};

TEST_F(StrategicObjectTest, SidesStatusesAndSupply)
{
    AIStrategicObject object(3.0f);
    EXPECT_EQ(object.getType(), 3);
    EXPECT_EQ(object.getSide(), 0) << "both neutral";
    EXPECT_EQ(object.getTemperature(2), 3.0f);

    // Giving the object to one side sets both statuses: the owner's becomes Owned and the other
    // side's Hostile.
    object.setSide(2);
    EXPECT_EQ(object.getSide(), 2);
    EXPECT_EQ(object.getStatus(1), StatusHostile);
    EXPECT_EQ(object.getStatus(2), StatusOwned);
    object.setSide(1);
    EXPECT_EQ(object.getSide(), 1);
    // getSide() already answers 0 while side 1's current status is still Owned, so the two are
    // read from different state. restoreStatus() copies the initial statuses over the current ones
    // and brings them back in line.
    object.setSide(0);
    EXPECT_EQ(object.getStatus(1), StatusOwned) << "the current statuses stay";
    EXPECT_EQ(object.getSide(), 0);
    object.restoreStatus();
    EXPECT_EQ(object.getStatus(1), StatusNeutral);
    EXPECT_EQ(object.getStatus(2), StatusNeutral);

    struct Supply
    {
        i32 required, assigned;
        f32 ratio;
    };
    // The ratio is assigned / required in whole numbers: 7 / 10 gives 0 and 11 / 4 gives 2. With
    // nothing required the answer is 1, which also avoids a division by zero.
    for (const Supply& s : {Supply{10, 7, 0.0f}, {0, 5, 1.0f}, {5, 10, 2.0f}, {4, 11, 2.0f}})
    {
        object.setRequiredStrength(1, s.required);
        object.setAssignedStrength(1, s.assigned);
        EXPECT_EQ(object.getSupplyRatio(1), s.ratio) << s.required << " " << s.assigned;
    }

    EXPECT_TRUE(object.addAvailableAttacker(4, 1));
    EXPECT_TRUE(object.addAvailableAttacker(9, 1));
    EXPECT_FALSE(object.addAvailableAttacker(4, 3)) << "no side 3";
    EXPECT_EQ(object.getNumberOfAvailableAttackers(1), 2);
    EXPECT_EQ(object.getNumberOfAvailableAttackers(3), 0);
    // The flag selects the attackers, and the call hands out the very same set, so changes through
    // one accessor are seen through the other.
    EXPECT_EQ(&object.getAvailableUnits(true, 1), &object.getAvailableAttackers(1));
    auto at = object.getAvailableAttackers(1).begin();
    // Erasing invalidates an iterator to the erased element, so the call moves the caller's
    // iterator on to the next one. A loop that erases must therefore not advance it again.
    EXPECT_TRUE(object.eraseAvailableAttacker(at, 1));
    EXPECT_EQ(*at, 9) << "moved on";
    EXPECT_TRUE(object.eraseAvailableAttacker(at, 1));
    // Erasing at the end is refused with false, where the container's own erase would be
    // undefined.
    EXPECT_FALSE(object.eraseAvailableAttacker(at, 1)) << "at the end";
    EXPECT_FALSE(object.removeAvailableDefender(1, 2));
    EXPECT_TRUE(object.addPresentUnit(5, 2).second);
    // A unit id is held once per side. The second member of the result tells whether it was newly
    // inserted.
    EXPECT_FALSE(object.addPresentUnit(5, 2).second);
    EXPECT_TRUE(object.isPresentUnit(5, 2));
    object.removePresentUnitId(5, 2);
    EXPECT_EQ(object.getNumberOfPresentUnits(2), 0);
}

TEST_F(StrategicObjectTest, GroupsAndKindsKeepToTheirBits)
{
    setVehicles({"Soldier", "Tank", "Boat"}, {"Infantry", "Armour", "Naval"}, {0, 1, 2});
    AIStrategicObject object(0.0f);
    EXPECT_TRUE(object.isAllowedGroup(5));
    // Takes a unit kind, not a group. Kind 1 belongs to group 1, so bit 1 is set.
    EXPECT_TRUE(object.addAllowedUnit(1));
    EXPECT_EQ(object.getAllowedGroups(), 0b010u) << "the first group replaces every group";
    EXPECT_TRUE(object.addAllowedVehicleGroup("Naval"));
    EXPECT_EQ(object.getAllowedGroups(), 0b110u);
    // One shared bit is enough: 0b011 and 0b110 meet in bit 1.
    EXPECT_TRUE(object.isAllowedGroupMask(0b011u));
    EXPECT_FALSE(object.isAllowedGroup(0));

    // Must exist before the refused calls below, or their messages would be missed.
    testsupport::LogCapture log;
    EXPECT_FALSE(object.addAllowedVehicleGroup("Air")) << "no such group";
    EXPECT_FALSE(object.addAllowedUnit(7)) << "a kind without a group";
    EXPECT_FALSE(object.isAllowedGroup(-1));
    // The expelled kinds are bits of a 32-bit mask. Shifting by a negative number, or by 32 and
    // more, is undefined in C++, so such kinds have to be refused before the shift. The mask stays
    // 0.
    for (i32 kind : {-1, 32, 40})
    {
        EXPECT_EQ(object.addExpelledUnit(kind), 0u) << kind;
        EXPECT_FALSE(object.isExpelledKind(kind)) << kind;
    }
    EXPECT_TRUE(log.contains("unit kind -1 refused"));
    EXPECT_EQ(object.getAllowedGroups(), 0b110u);
    // The highest kind that fits: 1u << 31.
    EXPECT_EQ(object.addExpelledUnit(31), 0x80000000u);
    EXPECT_TRUE(object.isExpelledKind(31));
}

TEST_F(StrategicObjectTest, RandomPositionsDrawTwiceAndSpreadOverTheFactor)
{
    StrategicArea area("A", Pos2(100, 200), Pos2(150, 260), 0.0f);
    // Taken before the call, so that replay can start from the same state and produce the same two
    // numbers.
    const i32 start = globalRandomGenerator.getState();
    Pos2 p;
    area.getRandomPosition(1, 1.0f, p);
    RandomGenerator replay(start);
    const f32 u1 = RandomGenerator::unitDraw(replay.next());
    const f32 u2 = RandomGenerator::unitDraw(replay.next());
    EXPECT_EQ(globalRandomGenerator.getState(), replay.getState()) << "two draws";
    // The centre is 50 and 60 from the corner, so the full extents are 100 and 120. The first draw
    // places x and the second y. Swapping them would still land inside the area but would break
    // this replay.
    EXPECT_FLOAT_EQ(p.x, 150.0f + 100.0f * (u1 - 0.5f));
    EXPECT_FLOAT_EQ(p.y, 260.0f + 120.0f * (u2 - 0.5f));
    for (i32 i = 0; i < 50; ++i)
    {
        // The factor shortens the range from its low end: x stays within 100 to 150 and y within
        // 200 to 260. It does not shrink the range around the centre, which would give x from 125
        // to 175.
        area.getRandomPosition(1, 0.5f, p);
        EXPECT_GE(p.x, 100.0f);
        EXPECT_LE(p.x, 150.0f) << "the half nearer the low corner";
        EXPECT_LE(p.y, 260.0f);
    }
}

class StrategicAreaModelTest : public StrategicFixture
{
};

TEST_F(StrategicAreaModelTest, AFreshAreaAndItsGeometry)
{
    // Has to come before the area is built, since an area makes one order position per vehicle
    // known at that moment.
    searchMaps();
    StrategicArea area("Hill", Pos2(10, 20), Pos2(40, 60), 5.0f);
    EXPECT_EQ(area.getType(), 0);
    EXPECT_EQ(area.getObjectTypeFlags(), 0u);
    EXPECT_TRUE(area.getNeighbours().empty());
    EXPECT_TRUE(area.isTakeable(1));
    EXPECT_TRUE(area.isTakeable(2));
    EXPECT_EQ(area.getControlPointIndex(), -1);
    EXPECT_EQ(area.getSideValue(2), 25);
    // The corner is (30, 40) from the centre, and the root of 900 + 1600 is 50.
    EXPECT_EQ(area.getVehicleSearchRadius(), 50.0f) << "centre to corner";
    EXPECT_EQ(area.getRadius(2), 50.0f);
    EXPECT_EQ(area.getNumberOfOrderPositions(), 1);
    EXPECT_TRUE(area.isRouteStale(2, 0));
    // The centre lies halfway, so width and height are twice the distance to the corner: 2 * 30
    // and 2 * 40.
    EXPECT_EQ(area.getWidth(1), 60.0f);
    EXPECT_EQ(area.getHeight(1), 80.0f);

    // There is a single vehicle, index 0, so 1 and -1 are refused.
    EXPECT_FALSE(area.setOrderPosition(1, Pos2(1, 1)));
    EXPECT_FALSE(area.setOrderPosition(-1, Pos2(1, 1)));
    EXPECT_TRUE(area.setOrderPosition(0, Pos2(7, 8)));
    // Centres are kept per side: moving side 2 leaves side 1 at (40, 60). The order position set
    // for vehicle 0 does not move with it.
    area.setPosition(2, Pos2(0, 0));
    EXPECT_EQ(area.getOrderPosition(0, 2), Pos2(7, 8));
    EXPECT_EQ(area.getOrderPosition(1, 2), Pos2(0, 0)) << "no such vehicle: the side's centre";
    EXPECT_EQ(area.getOrderPosition(-1, 1), Pos2(40, 60));

    struct Attraction
    {
        f32 distance, value;
    };
    // The attraction is the radius over the squared distance, and distances below 1 count as 1, so
    // it stays finite at the centre: 50 / 1 = 50, 50 / 4 = 12.5 and 50 / 100 = 0.5.
    for (const Attraction& a : {Attraction{0.0f, 50.0f}, {1.0f, 50.0f}, {2.0f, 12.5f}, {10.0f, 0.5f}})
        EXPECT_EQ(area.getAttractionAtDistance(a.distance, 1), a.value) << a.distance;
    EXPECT_EQ(area.getAttractionAt(Vec3(42, 99, 60), 1), 12.5f) << "y is ignored";

    struct Inside
    {
        Vec3 p;
        bool inside;
    };
    // The area spans x 10 to 70 and z 20 to 100, the corner mirrored through the centre. Points on
    // the edges count as inside.
    for (const Inside& c : {Inside{{10, 0, 20}, true},
                            {{70, 0, 100}, true},
                            {{40, 5, 60}, true},
                            {{70.01f, 0, 50}, false},
                            {{9.9f, 0, 50}, false},
                            {{40, 0, 100.5f}, false}})
        EXPECT_EQ(area.isInside(c.p), c.inside) << c.p.x << " " << c.p.z;
    // With the corner at x = 50 and the centre at 40 the far edge falls at 30, so no x is both at
    // least 50 and at most 30.
    area.setTopLeftCorner(Pos2(50, 20));
    EXPECT_FALSE(area.isInside(Vec3(40, 0, 60))) << "a corner beyond the centre holds nothing";
}

TEST_F(StrategicAreaModelTest, FlagsAndLandingZones)
{
    StrategicArea area("Coast", Pos2(0, 0), Pos2(50, 50), 0.0f);
    // Takes a bit number and returns the whole mask: flag 3 gives 1 << 3 = 8.
    EXPECT_EQ(area.addObjectTypeFlag(3), 8u);
    EXPECT_EQ(area.addObjectTypeFlag(16), 8u | 1u << 16);
    EXPECT_EQ(area.getControlPointIndex(), -1) << "no AI world, no control point";
    EXPECT_EQ(area.addObjectTypeFlag(32), 8u | 1u << 16) << "no bit 32";
    EXPECT_EQ(area.removeObjectTypeFlag(5), 8u | 1u << 16) << "an unset flag stays clear";
    EXPECT_EQ(area.removeObjectTypeFlag(3), 1u << 16);
    EXPECT_TRUE(area.hasObjectTypeFlags(1u << 16));
    // Every bit asked for must be set; bit 0 is missing here. isAllowedGroupMask() differs, as one
    // common bit is enough there.
    EXPECT_FALSE(area.hasObjectTypeFlags(1u << 16 | 1u));

    // Failure is reported by the returned text, and nothing is attached. On success the text is
    // the zone's own name.
    EXPECT_EQ(area.attachLandingZone("Bay"), "No zone by that name found");
    EXPECT_TRUE(area.getLandingZones().empty());
    zones().createLandingZone("Bay", Pos2(100, 0), Pos2(120, 50), LZXMax);
    zones().createLandingZone("Cove", Pos2(-30, 0), Pos2(-10, 50), LZXMin);
    EXPECT_EQ(area.attachLandingZone("Bay"), "Bay");
    EXPECT_EQ(area.attachLandingZone("Bay"), "Bay");
    EXPECT_EQ(area.attachLandingZone("Cove"), "Cove");
    EXPECT_EQ(area.listLandingZones(), "Bay\nBay\nCove\n") << "attached twice, listed twice";
    EXPECT_EQ(area.findNearestLandingZone(Pos2(0, 25))->getName(), "Cove");
    EXPECT_EQ(area.findNearestLandingZone(Pos2(110, 25))->getName(), "Bay");
    // The limit applies to the squared distance. A million units away gives about 1e12, which is
    // over 1e9, so a zone has to lie within roughly 31,600 units to be found.
    EXPECT_EQ(area.findNearestLandingZone(Pos2(1e6f, 25)), nullptr) << "all beyond 1e9";
    EXPECT_EQ(area.addLandingZoneUnit(2), 4u);
    // A negative kind leaves the mask as it was, with just bit 2 set.
    EXPECT_EQ(area.addLandingZoneUnit(-1), 4u);
    EXPECT_TRUE(area.isLandingZoneUnit(2));
}

class StrategicAreaManagerTest : public StrategicFixture
{
};

TEST_F(StrategicAreaManagerTest, TheAiCoreReadsTheAreasValuesThroughThePublishedManager)
{
    StrategicAreaManager& m = areas();
    ASSERT_EQ(strategicAreaManager(), &m);
    ASSERT_TRUE(m.create("A", Pos2(0, 0), Pos2(10, 10), 1.0f));
    StrategicArea* a = m.getArea(0);
    a->setRequiredStrength(1, 4);
    a->setAssignedStrength(1, 8);
    IStrategicArea* seen = strategicAreaManager()->getArea(0);
    ASSERT_EQ(seen, a);
    // Through the interface the first argument selects the value and the second the side: 1 reads
    // the temperature and 2 the supply ratio, here 8 / 4 = 2. A selector it does not know, such as
    // 5, reads as 0.
    EXPECT_EQ(seen->getSideValue(1, 1), a->getTemperature(1));
    EXPECT_EQ(seen->getSideValue(2, 1), 2.0f) << "the supply ratio";
    EXPECT_EQ(seen->getSideValue(2, 2), 1.0f) << "nothing required of side 2";
    EXPECT_EQ(seen->getSideValue(5, 1), 0.0f);
    EXPECT_EQ(strategicAreaManager()->getArea(1), nullptr);
}

TEST_F(StrategicAreaManagerTest, CreationNamesAndTheActiveArea)
{
    StrategicAreaManager& m = areas();
    // With no active area each call has a harmless answer: an empty name, the origin, false or -1.
    EXPECT_EQ(m.getActive(), "");
    EXPECT_EQ(m.getPosition(), Pos2(0, 0));
    EXPECT_FALSE(m.addNeighbour("B"));
    EXPECT_EQ(m.addObjectTypeFlag(1), -1);
    EXPECT_EQ(m.getObjectTypeFlags(), -1);

    EXPECT_TRUE(m.create("b", Pos2(0, 0), Pos2(10, 10), 1.0f));
    EXPECT_TRUE(m.create("A", Pos2(20, 0), Pos2(30, 10), 1.0f));
    EXPECT_TRUE(m.create("C", Pos2(40, 0), Pos2(50, 10), 1.0f));
    // Each successful create() makes its area the active one, so the last one wins.
    EXPECT_EQ(m.getActive(), "C");
    EXPECT_EQ(m.list(), "A\nC\nb\n") << "byte order of the names";
    // Indices follow creation, unlike list(), which sorts by name and puts capitals before small
    // letters. "b" is index 0 but is listed last.
    EXPECT_EQ(m.getArea(0)->getName(), "b");
    EXPECT_EQ(m.getArea(2)->getIndex(), 2);
    EXPECT_EQ(m.getArea(3), nullptr);
    EXPECT_EQ(m.getArea(-1), nullptr);

    EXPECT_FALSE(m.create("A", Pos2(0, 0), Pos2(1, 1), 0.0f));
    EXPECT_EQ(m.getActiveArea(), nullptr) << "a taken name leaves no area active";
    EXPECT_EQ(m.getNumberOfAreas(), 3);

    testsupport::LogCapture log;
    // Blanks, quotes, tabs, line breaks and empty names are refused. list() separates names by
    // line breaks, so a name holding one would read as two. A refusal also leaves no area active,
    // just as a taken name does.
    for (const char* bad : {"Two words", "Quo\"te", "it's", "Tab\there", "Line\nbreak", ""})
    {
        EXPECT_FALSE(m.create(bad, Pos2(0, 0), Pos2(1, 1), 0.0f)) << bad;
        EXPECT_EQ(m.getActiveArea(), nullptr);
    }
    EXPECT_TRUE(log.contains("area name \"Two words\" refused"));
    EXPECT_EQ(m.getNumberOfAreas(), 3);

    // The refused names left nothing active, so the setActive("A") that follows is needed before
    // the calls that work on the active area.
    EXPECT_FALSE(m.setActive("D"));
    EXPECT_TRUE(m.setActive("A"));
    EXPECT_EQ(m.getPosition(), Pos2(30, 10));
    EXPECT_FALSE(m.addNeighbour("D"));
    EXPECT_TRUE(m.getArea(1)->getNeighbours().empty()) << "nothing changed";
    EXPECT_TRUE(m.addNeighbour("C"));
    EXPECT_TRUE(m.addNeighbour("b"));
    EXPECT_EQ(m.getNeighbours(), "C\nb\n");
    // A link is recorded at both ends: A lists C as a neighbour, and C remembers that A points to
    // it.
    EXPECT_TRUE(m.getArea(2)->hasBackLink(m.getArea(1)));

    EXPECT_EQ(m.addObjectTypeFlag(2), 4);
    EXPECT_EQ(m.removeObjectTypeFlag(5), 4) << "an unset flag stays clear";
    // An invalid flag returns -1, the same answer as having no active area, so -1 means failure
    // and is not a mask.
    EXPECT_EQ(m.addObjectTypeFlag(SOTUnknown), -1);
    EXPECT_EQ(m.removeObjectTypeFlag(SOTUnknown), -1);
    // Takes a whole mask, where addObjectTypeFlag() takes a bit number: 0x30 sets flags 4 and 5.
    EXPECT_EQ(m.setObjectTypeFlags(0x30), 0x30);
    m.removeAllObjectTypeFlags();
    EXPECT_EQ(m.getObjectTypeFlags(), 0);

    m.getArea(1)->attachLandingZone("none");
    m.removeAllNeighbours();
    for (i32 i = 0; i < 3; ++i)
    {
        EXPECT_TRUE(m.getArea(i)->getNeighbours().empty());
        EXPECT_TRUE(m.getArea(i)->getBackLinks().empty()) << "back-links go too";
    }

    const std::string mapping = m.getObjectTypeFlagMapping();
    EXPECT_EQ(mapping.substr(0, 8), "1 Flank\n");
    EXPECT_EQ(mapping.substr(mapping.size() - 8), "20 East\n");

    // One status is changed in the current set and the other in the initial set. Restoring copies
    // initial over current for both sides, so side 1's Hostile is lost and side 2's Owned comes
    // into force.
    m.getArea(0)->setStatus(1, StatusHostile);
    m.getArea(0)->setInitialStatus(2, StatusOwned);
    EXPECT_TRUE(m.restoreStatuses());
    EXPECT_EQ(m.getArea(0)->getStatus(1), StatusNeutral);
    EXPECT_EQ(m.getArea(0)->getStatus(2), StatusOwned);

    // clear() resets the debug switch as well as the areas.
    m.setEnableDebug(true);
    EXPECT_TRUE(m.clear());
    EXPECT_FALSE(m.getEnableDebug());
    EXPECT_EQ(m.getNumberOfAreas(), 0);
    EXPECT_EQ(m.list(), "");
    EXPECT_EQ(m.getActiveArea(), nullptr);
}

TEST_F(StrategicAreaManagerTest, Categories)
{
    StrategicAreaManager& m = areas();
    ASSERT_TRUE(m.create("Early", Pos2(0, 0), Pos2(1, 1), 0.0f, "Coast"));
    EXPECT_EQ(m.getArea(0)->getCategory(), 0) << "no categories yet";
    m.createNewCategory("Coast");
    m.createNewCategory("Hills");
    m.createNewCategory("Coast");
    EXPECT_EQ(m.getNumberOfCategories(), 3);
    EXPECT_EQ(m.getCategoryFromName("Coast"), 0) << "the first index of a name";
    EXPECT_EQ(m.getCategoryName(2), "Coast");
    EXPECT_EQ(m.getCategoryName(3), "");
    // A category's list is indexed by area index and holds null where an area is not in it. Early
    // reports category 0, but it was created before Coast existed and so has a null slot even
    // there.
    EXPECT_EQ(m.getCategoryAreas(0), (std::vector<StrategicArea*>{nullptr})) << "existing areas stay out";

    ASSERT_TRUE(m.create("Ridge", Pos2(0, 0), Pos2(1, 1), 0.0f, "Hills"));
    EXPECT_EQ(m.getArea(1)->getCategory(), 1);
    EXPECT_EQ(m.getCategoryAreas(1), (std::vector<StrategicArea*>{nullptr, m.getArea(1)}));
    // Ridge adds a slot to every category, null in those it does not belong to, which keeps slot n
    // meaning area n in all of them.
    EXPECT_EQ(m.getCategoryAreas(0), (std::vector<StrategicArea*>{nullptr, nullptr}));
    EXPECT_TRUE(m.getCategoryAreas(7).empty());

    testsupport::LogCapture log;
    ASSERT_TRUE(m.create("Lost", Pos2(0, 0), Pos2(1, 1), 0.0f, "Swamp"));
    // An unknown name does not stop the creation. The area falls back to category 0 and a message
    // is logged.
    EXPECT_EQ(m.getArea(2)->getCategory(), 0);
    EXPECT_TRUE(log.contains("names no category \"Swamp\""));
    m.createNewCategory("Bad name");
    EXPECT_EQ(m.getNumberOfCategories(), 3);
}

TEST_F(StrategicAreaManagerTest, ChoosingAreas)
{
    setVehicles({"Soldier", "Tank", "LandingCraft"}, {"Infantry", "Armour", "Naval"}, {0, 1, 2});
    StrategicAreaManager& m = areas();
    // Radii: Near 10, Far 100, Big 1000.
    ASSERT_TRUE(m.create("Near", Pos2(-6, -8), Pos2(0, 0), 0.0f));
    ASSERT_TRUE(m.create("Far", Pos2(40, 20), Pos2(100, 100), 0.0f));
    ASSERT_TRUE(m.create("Big", Pos2(-600, -800), Pos2(0, 0), 0.0f));
    StrategicArea* nearArea = m.getArea(0);
    StrategicArea* farArea = m.getArea(1);
    StrategicArea* big = m.getArea(2);

    // At the origin Big attracts with 1000 and Near with 10, while Far is 20000 squared units away
    // and reaches 100 / 20000 = 0.005. At (100, 100) Far has its full 100 and Big just 1000 /
    // 20000 = 0.05.
    EXPECT_EQ(m.findMostAttractiveArea(Vec3(0, 0, 0), 1), big);
    EXPECT_EQ(m.findMostAttractiveArea(Vec3(100, 0, 100), 1), farArea);
    big->addAllowedUnit(1);      // Big takes tanks only
    farArea->addExpelledUnit(0); // Far expels soldiers
    nearArea->addLandingZoneUnit(2);

    struct Choice
    {
        Vec3 point;
        i32 kind, landing;
        StrategicArea* expected;
    };
    // The kind must be allowed and not expelled. A landing kind of -1 asks for nothing more;
    // otherwise areas that already hold that landing unit are passed over. In the third row a
    // soldier at Far's centre still gets Near, whose attraction is 0.0005, because the two
    // stronger areas refuse him.
    const Choice choices[] = {
        {{0, 0, 0}, 1, -1, big},          // the largest attraction
        {{0, 0, 0}, 0, -1, nearArea},     // Big does not allow soldiers
        {{100, 0, 100}, 0, -1, nearArea}, // Far expels soldiers
        {{100, 0, 100}, 1, -1, farArea},
        {{0, 0, 0}, 0, 2, nullptr}, // Near takes landing craft already; Far expels
        {{0, 0, 0}, 2, 2, farArea},
        {{1e20f, 0, 0}, 1, -1, nullptr}, // every attraction underflows to 0
    };
    // An area needs an attraction above 0 to be chosen, so the point at 1e20 gets none although
    // Big and Far would take the tank.
    for (const Choice& c : choices)
        EXPECT_EQ(m.findAreaForUnit(c.point, c.kind, c.landing, 1), c.expected)
            << c.point.x << " kind " << c.kind << " landing " << c.landing;

    // Equal attraction: the first area keeps the choice.
    m.clear();
    ASSERT_TRUE(m.create("One", Pos2(0, 0), Pos2(3, 4), 0.0f));
    ASSERT_TRUE(m.create("Two", Pos2(0, 0), Pos2(3, 4), 0.0f));
    // Both areas have radius 5 and the point is their common centre, so a later area must be
    // strictly better to replace the first.
    EXPECT_EQ(m.findMostAttractiveArea(Vec3(3, 0, 4), 1)->getName(), "One");
    EXPECT_EQ(m.findAreaForUnit(Vec3(3, 0, 4), 0, -1, 1)->getName(), "One");
    m.clear();
    EXPECT_EQ(m.findMostAttractiveArea(Vec3(), 1), nullptr);
}

// A round restart puts every area back to its initial statuses.
TEST_F(StrategicAreaManagerTest, TheStrategicResetRestoresStatuses)
{
    ASSERT_TRUE(areas().create("Camp", Pos2(0, 0), Pos2(10, 10), 0.0f));
    areas().getActiveArea()->setSide(2);
    // Changes just the current status. setSide() had already set the initial one to Owned, and
    // that is what the reset brings back.
    areas().getActiveArea()->setStatus(2, StatusHostile);
    initAI(0);
    ASSERT_NE(getAIMain(), nullptr);
    EXPECT_TRUE(getAIMain()->resetStrategicAI());
    EXPECT_EQ(areas().getActiveArea()->getStatus(2), StatusOwned);
}

TEST_F(StrategicAreaManagerTest, OrderPositionsFollowTheSearchMaps)
{
    StrategicAreaManager& m = areas();
    // Built before the search maps exist, so this area has no order positions. It does not gain
    // any later, as the end of the test shows.
    ASSERT_TRUE(m.create("NoMaps", Pos2(0, 0), Pos2(10, 10), 0.0f));
    EXPECT_FALSE(m.setOrderPosition("Soldier", Pos2(5, 5))) << "no search maps";
    EXPECT_EQ(m.listOrderPositions(), "");

    searchMaps();
    ASSERT_TRUE(m.create("Field", Pos2(100, 100), Pos2(150, 120), 0.0f));
    // A new area's order positions start at its centre. Each line gives the vehicle's index, its
    // name and x/y.
    EXPECT_EQ(m.listOrderPositions(), "0 Soldier 150/120\n");
    EXPECT_FALSE(m.setOrderPosition("Soldier", Pos2(210.5f, 40))) << "a blocked cell";
    EXPECT_FALSE(m.setOrderPosition("Tank", Pos2(20, 40))) << "an unknown vehicle";
    // Accepted because the vehicle is known, the cell is free and the active area, Field, has a
    // position for it. The three refusals in this test with search maps present each break one of
    // these conditions.
    EXPECT_TRUE(m.setOrderPosition("Soldier", Pos2(20.5f, 40)));
    EXPECT_EQ(m.listOrderPositions(), "0 Soldier 20.5/40\n");
    ASSERT_TRUE(m.setActive("NoMaps"));
    EXPECT_FALSE(m.setOrderPosition("Soldier", Pos2(5, 5))) << "made before the vehicle existed";
    EXPECT_EQ(m.listOrderPositions(), "");
}
} // namespace
} // namespace strategictest
