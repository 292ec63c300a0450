// Landing zones: corners, random landing and beach points, containment, distance, and the
// manager's names and active zone.
#include "StrategicTestSupport.h"

#include "foundation/Random.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

namespace strategictest
{
namespace
{
// Checks LandingZone as geometry first, then LandingZoneManager as the keeper of the zones. A zone
// is a rectangle on the ground whose beach direction names one side; random points on a side draw
// from globalRandomGenerator, so its state before and after a call tells how many draws were made.
// The tests of landing points call searchMaps() first, because a candidate is tested against the
// blocked cells for a vehicle. The manager test is one long sequence in which later expectations
// depend on the zones made earlier.
class LandingZoneTest : public StrategicFixture
{
};

TEST_F(LandingZoneTest, CornersAreOrderedOnlyAtConstruction)
{
    // The corners come swapped, and the constructor sorts them on both axes: (10, 50) and (0, 20)
    // give the minimum (0, 20).
    LandingZone zone("Bay", 0, Pos2(10, 50), Pos2(0, 20), LZZMax);
    EXPECT_EQ(zone.getMinCorner(), Pos2(0, 20));
    EXPECT_EQ(zone.getMaxCorner(), Pos2(10, 50));
    // The setter neither sorts nor moves the other corner, so the minimum can end up beyond the
    // maximum, here (30, 60) against (10, 50).
    zone.setMinCorner(Pos2(30, 60));
    EXPECT_EQ(zone.getMinCorner(), Pos2(30, 60)) << "stored as given";
    EXPECT_EQ(zone.getMaxCorner(), Pos2(10, 50));
}

TEST_F(LandingZoneTest, ContainmentAndSquaredDistance)
{
    const LandingZone zone("Bay", 0, Pos2(10, 50), Pos2(0, 20), LZXMax);
    struct Case
    {
        Pos2 p;
        f32 distance;
    };
    // Distances are squared and run from the point to where its line to the centre (5, 35) crosses
    // the border: (13, 35) crosses at x = 10, so 3 x 3 = 9.
    const Case cases[] = {
        {{5, 35}, 0.0f},  {{0, 20}, 0.0f}, {{10, 50}, 0.0f}, // inside, the border included
        {{13, 35}, 9.0f},                                    // 3 beyond the middle of the XMax side
        {{5, 54}, 16.0f},                                    // 4 beyond the ZMax side
        {{-2, 35}, 4.0f},
    };
    for (const Case& c : cases)
    {
        EXPECT_FLOAT_EQ(zone.getDistance(c.p), c.distance) << c.p.x << " " << c.p.y;
        // The Vec3 forms take z as the second ground coordinate and ignore the height, so 100 and
        // 7 change nothing.
        EXPECT_EQ(zone.isInside(Vec3(c.p.x, 100.0f, c.p.y)), c.distance == 0.0f) << c.p.x << " " << c.p.y;
        EXPECT_FLOAT_EQ(zone.getDistance(Vec3(c.p.x, 7.0f, c.p.y)), c.distance);
    }
    // Off the axes the ray leaves through the side it meets first: (25, 65) from (5, 35) runs
    // along (2, 3) and leaves the 10 x 30 zone at x = 10, z = 42.5.
    EXPECT_NEAR(zone.getDistance(Pos2(25, 65)), 15.0f * 15.0f + 22.5f * 22.5f, 1e-2f);
}

TEST_F(LandingZoneTest, LandingPointsLieInsetFromTheSideOppositeTheBeach)
{
    searchMaps();
    struct Case
    {
        LandingZoneDirection beach;
        // True when the landing side has a constant x; z is then the random coordinate.
        bool fixedX;
        f32 fixed;
    };
    // Zone x 100..160, z 20..80; insets of 10.
    const Case cases[] = {
        {LZZMax, false, 30.0f}, {LZZMin, false, 70.0f},      {LZXMin, true, 150.0f},
        {LZXMax, true, 110.0f}, {LZUndefined, true, 150.0f},
    };
    for (const Case& c : cases)
    {
        const LandingZone zone("Bay", 0, Pos2(100, 20), Pos2(160, 80), c.beach);
        for (i32 i = 0; i < 10; ++i)
        {
            Pos2 p;
            ASSERT_TRUE(zone.findLandingPosition(0, p, 10.0f)) << c.beach;
            // A beach at ZMax lands on the ZMin side, 20 + 10 = 30. An undefined beach is treated
            // like XMin and lands at 160 - 10 = 150.
            EXPECT_EQ(c.fixedX ? p.x : p.y, c.fixed) << c.beach;
            const f32 along = c.fixedX ? p.y : p.x;
            EXPECT_GE(along, c.fixedX ? 20.0f : 100.0f) << c.beach;
            EXPECT_LE(along, c.fixedX ? 80.0f : 160.0f) << c.beach;
        }
    }
}

TEST_F(LandingZoneTest, RefusedLandingDrawsTwentyOnePoints)
{
    searchMaps();
    // Every point of the landing side lies on blocked cells (x >= 200).
    const LandingZone blocked("Reef", 0, Pos2(210, 20), Pos2(240, 80), LZXMin);
    const i32 start = globalRandomGenerator.getState();
    Pos2 p;
    EXPECT_FALSE(blocked.findLandingPosition(0, p, 5.0f));
    // Starting from the saved state, the replay reaches the same state only if the search drew
    // equally often.
    RandomGenerator replay(start);
    for (i32 i = 0; i < 42; ++i)
        replay.next();
    EXPECT_EQ(globalRandomGenerator.getState(), replay.getState()) << "21 points of two draws";
    // The output is written even on refusal: it holds a tried point at 240 - 5 = 235, so callers
    // must check the result.
    EXPECT_EQ(p.x, 235.0f);

    // The first free test ends the search: one point, two draws.
    const LandingZone free("Beach", 0, Pos2(10, 20), Pos2(40, 80), LZXMin);
    const i32 before = globalRandomGenerator.getState();
    EXPECT_TRUE(free.findLandingPosition(0, p, 5.0f));
    RandomGenerator two(before);
    two.next();
    two.next();
    EXPECT_EQ(globalRandomGenerator.getState(), two.getState());

    EXPECT_FALSE(free.findLandingPosition(3, p, 5.0f)) << "no such vehicle";
}

TEST_F(LandingZoneTest, BeachPoints)
{
    const LandingZone zone("Bay", 0, Pos2(0, 0), Pos2(10, 20), LZZMin);
    Pos2 p;
    EXPECT_TRUE(zone.getBeachPosition(0, p));
    EXPECT_EQ(p.y, 0.0f);
    // The side comes from the argument, not from the zone's own ZMin beach: 10 - 2 = 8.
    EXPECT_TRUE(zone.randomPointOnSide(LZXMax, 0, p, 2.0f));
    EXPECT_EQ(p.x, 8.0f);

    const LandingZone undefined("Fog", 1, Pos2(0, 0), Pos2(10, 20), LZUndefined);
    const i32 state = globalRandomGenerator.getState();
    p = Pos2(-1, -1);
    // Unlike findLandingPosition, which accepts an undefined beach, this one refuses before it
    // draws or writes anything.
    EXPECT_FALSE(undefined.getBeachPosition(0, p)) << "no beach side";
    EXPECT_EQ(p, Pos2(-1, -1));
    EXPECT_EQ(globalRandomGenerator.getState(), state) << "nothing drawn";
}

TEST_F(LandingZoneTest, ManagerNamesAndTheActiveZone)
{
    LandingZoneManager& m = zones();
    EXPECT_EQ(m.getActiveName(), "No valid zone is active");
    LandingZone* bay = m.createLandingZone("Bay", Pos2(10, 50), Pos2(0, 20), LZXMax);
    ASSERT_NE(bay, nullptr);
    EXPECT_EQ(bay->getZoneId(), 0);
    EXPECT_EQ(m.getActiveZone(), bay);
    LandingZone* cove = m.createLandingZone("Cove", Pos2(1, 2), Pos2(3, 4), LZUndefined);
    LandingZone* again = m.createLandingZone("Bay", Pos2(0, 0), Pos2(1, 1), LZZMin);
    EXPECT_EQ(again->getIndex(), 2);
    EXPECT_EQ(m.getActiveZone(), again) << "a second zone of a name is still made active";
    EXPECT_EQ(m.findZone("Bay"), bay) << "the name keeps the first zone";
    EXPECT_EQ(m.activeZone("Cove"), "Cove");
    EXPECT_EQ(m.getActiveZone(), cove);
    // An unknown name does not keep the previous choice; it clears the active zone.
    EXPECT_EQ(m.activeZone("nope"), "No valid zone is active");
    EXPECT_EQ(m.getActiveZone(), nullptr);
    EXPECT_EQ(m.listZones(), "Bay 0/20 10/50 2\nCove 1/2 3/4 4\nBay 0/0 1/1 1\n");

    testsupport::LogCapture log;
    // Makes a zone active first, so that the null below shows that a refused creation clears it.
    m.activeZone("Cove");
    EXPECT_EQ(m.createLandingZone("Two words", Pos2(), Pos2(), LZXMin), nullptr);
    EXPECT_EQ(m.getActiveZone(), nullptr);
    EXPECT_TRUE(log.contains("zone name \"Two words\" refused"));
    EXPECT_EQ(m.getZones().size(), 3u);

    ASSERT_TRUE(areas().create("Shore", Pos2(0, 0), Pos2(5, 5), 0.0f));
    // The area now refers to a zone the manager is about to delete, so clearZones() has to empty
    // the area's list too.
    areas().getActiveArea()->attachLandingZone("Cove");
    m.clearZones();
    EXPECT_TRUE(m.getZones().empty());
    EXPECT_TRUE(areas().getActiveArea()->getLandingZones().empty()) << "no area keeps a deleted zone";
    EXPECT_EQ(m.findZone("Cove"), nullptr);
    EXPECT_EQ(m.getActiveName(), "No valid zone is active");
}
} // namespace
} // namespace strategictest
