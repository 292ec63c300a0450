// The strategic area display through a recording font and canvas: the label lines, the
// outlines, sides, links and circles, and when nothing is drawn.
#include "StrategicTestSupport.h"

#include "ai/AILifecycle.h"
#include "ai/AIMain.h"
#include "ai/strategic/StrategicAreaDisplay.h"
#include "fx/Font.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace strategictest
{
namespace
{
// The casts in print() drop any fraction, so a label sent at 30.7 compares equal to 30.
struct Text
{
    i32 x, y;
    std::string text;
};

// Stands in for a real font with fixed metrics. With a line height of 10, line k of a label lies
// 10 * k below its first, whatever the text. The font is a plain fixture member, so addRef() and
// release() return a constant and nothing is deleted through them.
class RecordingFont final : public fx::IBitmapFont
{
public:
    u32 addRef() override { return 1; }
    u32 release() override { return 1; }
    IBase* queryInterface(u32) override { return nullptr; }
    bool load(const std::string&) override { return true; }
    void print(float x, float y, const std::string& text) override
    {
        texts.push_back({i32(x), i32(y), text});
    }
    i32 getHeight() override { return 10; }
    i32 getCharWidth(u8) override { return 6; }
    i32 getStringWidth(const std::string& text) override { return 6 * i32(text.size()); }
    void setScale(float, float) override {}
    Vec2 getScale() override { return Vec2(1, 1); }
    void setColour(u32) override {}
    u32 getColour() override { return 0; }

    std::vector<Text> texts;
};

struct Ribbon
{
    std::vector<Vec3> points;
    u32 colour;
    f32 halfWidth;
};

struct Circle
{
    Vec3 centre;
    f32 radius;
    u32 colour;
};

// Ground at 100, water surface at 150; points with x < 0 lie behind the camera; the screen
// shows x and z plus 0.7 (truncated by the display).
class RecordingCanvas final : public AreaDisplayCanvas
{
public:
    bool project(const Vec3& world, Vec3& screen) override
    {
        // Returning false leaves screen unwritten, so a caller has to test the result before it
        // uses the point.
        if (world.x < 0.0f) return false;
        screen = Vec3(world.x + 0.7f, world.z + 0.7f, world.y);
        return true;
    }
    // Both surfaces are flat, so an expected height does not depend on x and z. The outlines at
    // 160 and the sides at 151 lie 10 and 1 above the top height of 150.
    f32 groundHeight(f32, f32) override { return 100.0f; }
    f32 topHeight(f32, f32) override { return 150.0f; }
    bool controlPoint(i32 index, Vec3& position, f32& radius) override
    {
        // Index 3 is the one control point that exists here. For another index, such as the -1 of
        // an area without one, both outputs stay unwritten.
        if (index != 3) return false;
        position = Vec3(7, 0, 9);
        radius = 12.0f;
        return true;
    }
    void drawRibbon(const std::vector<Vec3>& points, u32 colour, f32 halfWidth) override
    {
        ribbons.push_back({points, colour, halfWidth});
    }
    void drawCircle(const Vec3& centre, const Vec3& normal, f32 radius, u32 colour) override
    {
        // The normal is checked here and not stored, so every circle drawn in any test must lie
        // flat, though the tests compare just centre, radius and colour.
        EXPECT_EQ(normal, Vec3(0, 1, 0));
        circles.push_back({centre, radius, colour});
    }

    // Returns the matching ribbons in the order they were drawn, so tests can index them. Colour
    // alone does not tell them apart: beach sides and zone links share BeachColour and differ in
    // half width, 1.0 against 0.2. Comparing floats exactly works because the widths are plain
    // constants, not computed values.
    std::vector<Ribbon> ofColour(u32 colour, f32 halfWidth) const
    {
        std::vector<Ribbon> out;
        std::copy_if(ribbons.begin(), ribbons.end(), std::back_inserter(out),
                     [&](const Ribbon& r) { return r.colour == colour && r.halfWidth == halfWidth; });
        return out;
    }

    std::vector<Ribbon> ribbons;
    std::vector<Circle> circles;
};

constexpr u32 AreaColour = 0x000099FF;
constexpr u32 ZoneColour = 0x00007733;
constexpr u32 BeachColour = 0x00005522;

class StrategicAreaDisplayTest : public StrategicFixture
{
protected:
    // create() makes the new area the active one, which is how the reference is obtained. The name
    // must not be taken within the test: create() then leaves no area active and there would be
    // nothing to dereference. The last argument is the temperature that labels show for both
    // sides.
    StrategicArea& make(const std::string& name, Pos2 corner, Pos2 centre)
    {
        EXPECT_TRUE(areas().create(name, corner, centre, 5.0f));
        return *areas().getActiveArea();
    }

    RecordingFont font;
    RecordingCanvas canvas;
    // Declared after canvas because it is built from it. The display draws into that same object,
    // so a test may clear or reassign canvas between two draws and go on using display.
    StrategicAreaDisplay display{canvas};
};

TEST_F(StrategicAreaDisplayTest, ShownOnlyWithTheStrategicAIAndTheAreaSwitch)
{
    // No AI at all counts as not shown, so a caller may pass the pointer on without a check of its
    // own.
    EXPECT_FALSE(StrategicAreaDisplay::isShown(nullptr));
    initAI(0);
    AIMain* ai = getAIMain();
    ASSERT_NE(ai, nullptr);
    struct Case
    {
        bool sai, areas, shown;
    };
    // Either switch alone is not enough: the third case, with both set, is the one that shows the
    // areas.
    for (const Case& c : {Case{false, true, false}, {true, false, false}, {true, true, true}})
    {
        ai->setSAIEnabled(c.sai);
        ai->showStrategicAreas = c.areas;
        EXPECT_EQ(StrategicAreaDisplay::isShown(ai), c.shown) << c.sai << c.areas;
    }
}

TEST_F(StrategicAreaDisplayTest, LabelLines)
{
    setVehicles({"Soldier", "Tank", "Boat"}, {"Inf", "Arm", "Nav"}, {0, 1, 2});
    StrategicArea& depot = make("Depot", Pos2(10, 20), Pos2(30, 40));
    // Flag 16 marks a control point area, which adds [CP] to the first label line.
    depot.addObjectTypeFlag(16);
    // Side 1 owning the area makes it hostile to side 2, hence "St: Owned" on the Red line and
    // "St: Hostile" on the Blue one. The attacker added for side 1 and the unit assigned to side 2
    // show up as Red's "A: 1" and Blue's "Ass: 1".
    depot.setSide(1);
    depot.addAvailableAttacker(4, 1);
    depot.getAssignedUnits(2).insert(7);
    StrategicArea& none = make("None", Pos2(100, 0), Pos2(110, 10));
    none.setAllowedGroups(0);
    StrategicArea& some = make("Some", Pos2(200, 0), Pos2(210, 10));
    // The first group added narrows the area from all groups to that one, so groups 0 and 2 give
    // "Inf|Nav|" with Arm left out.
    some.addAllowedGroup(0);
    some.addAllowedGroup(2);
    display.drawLabels(font);
    // Three areas of five lines each, in order of creation. Area n starts at text 5 * n, so texts
    // 7 and 12 are the "Accepts" lines of areas 1 and 2.
    ASSERT_EQ(font.texts.size(), 15u);
    const std::vector<std::string> depotLines = {"0 Depot [CP]", "Temp: Red: 5 Blue: 5", "Accepts: All",
                                                 "Red: P: 0 A: 1 D: 0 Ass: 0 St: Owned",
                                                 "Blue: P: 0 A: 0 D: 0 Ass: 1 St: Hostile"};
    for (i32 k = 0; k < 5; ++k)
    {
        EXPECT_EQ(font.texts[size_t(k)].text, depotLines[size_t(k)]);
        EXPECT_EQ(font.texts[size_t(k)].x, 30) << "truncated";
        EXPECT_EQ(font.texts[size_t(k)].y, 40 + 10 * k) << "downward from the anchor";
    }
    EXPECT_EQ(font.texts[5].text, "1 None");
    EXPECT_EQ(font.texts[7].text, "Accepts: ");
    EXPECT_EQ(font.texts[12].text, "Accepts: Inf|Nav|");

    // With categories every area names its own; an index outside shows none.
    areas().createNewCategory("Coast");
    areas().createNewCategory("Hills");
    none.setCategory(1);
    some.setCategory(9);
    // The font keeps adding to its list, so without this the indices below would still find the
    // first drawing.
    font.texts.clear();
    display.drawLabels(font);
    EXPECT_EQ(font.texts[0].text, "0 Depot Coast [CP]");
    EXPECT_EQ(font.texts[5].text, "1 None Hills");
    EXPECT_EQ(font.texts[10].text, "2 Some");
}

TEST_F(StrategicAreaDisplayTest, LabelsBehindTheCameraAreLeftOut)
{
    // Zones are attached by name, so they must exist before the areas ask for them.
    zones().createLandingZone("Bay", Pos2(10, 0), Pos2(20, 10), LZXMin);
    zones().createLandingZone("Back", Pos2(-40, 0), Pos2(-20, 10), LZXMin);
    StrategicArea& behind = make("Behind", Pos2(-30, 0), Pos2(-20, 10));
    behind.attachLandingZone("Bay");
    StrategicArea& front = make("Front", Pos2(0, 0), Pos2(10, 10));
    front.attachLandingZone("Back");
    front.attachLandingZone("Bay");
    display.drawLabels(font);
    // Five lines for Front and one for Bay. Behind is culled by its centre at x = -20, and its
    // zones go with it. Back is culled by itself, with its middle at x = -30.
    ASSERT_EQ(font.texts.size(), 6u) << "Behind shows nothing, not even its zone in front";
    EXPECT_EQ(font.texts[0].text, "1 Front");
    EXPECT_EQ(font.texts[5].text, "0 Bay") << "Back's label is behind, Bay's is not";
    // A zone's label stands at the middle of its two corners: (10, 0) and (20, 10) give (15, 5).
    EXPECT_EQ(font.texts[5].x, 15);
    EXPECT_EQ(font.texts[5].y, 5);
}

TEST_F(StrategicAreaDisplayTest, OutlinesAndSides)
{
    // Half extents 1 and 1.25: sides of 2.0 (one sample) and 2.5 (two).
    make("Small", Pos2(0, 0), Pos2(1, 1.25f));
    display.drawOutlines();
    const std::vector<Ribbon> ribbons = canvas.ofColour(AreaColour, 0.5f);
    ASSERT_EQ(ribbons.size(), 5u);
    // The second corner mirrors the first through the centre: 2 * (1, 1.25) - (0, 0) = (2, 2.5).
    // The outline repeats its first point to close the loop, so four corners make five points.
    EXPECT_EQ(ribbons[0].points,
              (std::vector<Vec3>{{2, 160, 2.5f}, {2, 160, 0}, {0, 160, 0}, {0, 160, 2.5f}, {2, 160, 2.5f}}));
    // Sides are sampled every 2 units from the low corner, and the far end is left out. A side of
    // 2.0 yields just 0, while one of 2.5 yields 0 and 2.
    EXPECT_EQ(ribbons[1].points, (std::vector<Vec3>{{0, 151, 0}})) << "along x at the low z";
    EXPECT_EQ(ribbons[2].points, (std::vector<Vec3>{{0, 151, 0}, {0, 151, 2}})) << "along z at the low x";
    EXPECT_EQ(ribbons[3].points, (std::vector<Vec3>{{0, 151, 2.5f}}));
    EXPECT_EQ(ribbons[4].points, (std::vector<Vec3>{{2, 151, 0}, {2, 151, 2}}));
    EXPECT_TRUE(canvas.circles.empty());

    // A corner beyond the centre along x: the outline stands, the sides along x have no points.
    areas().clear();
    canvas.ribbons.clear();
    // The mirrored corner lies at x = 0, below the start at 4, so stepping along x ends before its
    // first sample and no ribbon is drawn. Along z the area runs from 0 to 4 as usual.
    make("Inverted", Pos2(4, 0), Pos2(2, 2));
    display.drawOutlines();
    const std::vector<Ribbon> inverted = canvas.ofColour(AreaColour, 0.5f);
    ASSERT_EQ(inverted.size(), 3u) << "outline and the two sides along z";
    EXPECT_EQ(inverted[0].points.size(), 5u);
}

TEST_F(StrategicAreaDisplayTest, LongSidesAreDrawnInPieces)
{
    make("Long", Pos2(0, 0), Pos2(2000, 1));
    display.drawOutlines();
    const std::vector<Ribbon> ribbons = canvas.ofColour(AreaColour, 0.5f);
    // The centre at x = 2000 makes a side of 4000, which is 2000 samples from 0 to 3998. That is
    // more than one ribbon may hold, so each long side is split. The sides along z are 2 long and
    // have a single sample.
    ASSERT_EQ(ribbons.size(), 7u) << "outline, two pieces, one, two pieces, one";
    EXPECT_EQ(ribbons[1].points.size(), StrategicAreaDisplay::MaxRibbonPoints);
    // The second piece starts with the last point of the first, so that point is counted twice and
    // the remainder grows by one.
    EXPECT_EQ(ribbons[2].points.size(), 2000u - StrategicAreaDisplay::MaxRibbonPoints + 1);
    EXPECT_EQ(ribbons[2].points.front(), ribbons[1].points.back()) << "the pieces join";
    EXPECT_EQ(ribbons[2].points.back(), Vec3(3998, 151, 0));
}

TEST_F(StrategicAreaDisplayTest, LinksCirclesAndLandingZones)
{
    StrategicArea& a = make("A", Pos2(0, 0), Pos2(10, 10));
    StrategicArea& b = make("B", Pos2(20, 0), Pos2(30, 10));
    // B was made last and is the active area, so this gives B the neighbour A.
    ASSERT_TRUE(areas().addNeighbour("A"));
    a.addObjectTypeFlag(16); // a control point area without a control point
    b.addObjectTypeFlag(16);
    b.setControlPointIndex(3);
    display.drawOutlines();
    EXPECT_TRUE(canvas.ofColour(0x000066FF, 0.2f).empty()) << "B does not show its neighbours";
    // A has the flag but keeps index -1, for which the canvas knows no control point, so the
    // single circle is B's. Its height is 120 although the control point itself reports y = 0.
    ASSERT_EQ(canvas.circles.size(), 1u);
    EXPECT_EQ(canvas.circles[0].colour, 0xFF0000FFu);
    EXPECT_EQ(canvas.circles[0].centre, Vec3(7, 120, 9));
    EXPECT_EQ(canvas.circles[0].radius, 12.0f);

    b.setShowNeighbours(true);
    areas().setDrawVehicleSearchRadius(true);
    // Drops the earlier recordings. The display still refers to this object, so the next drawing
    // lands in the fresh lists.
    canvas = RecordingCanvas();
    display.drawOutlines();
    const std::vector<Ribbon> links = canvas.ofColour(0x000066FF, 0.2f);
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(links[0].points, (std::vector<Vec3>{{10, 160, 10}, {30, 160, 10}}))
        << "from the neighbour to B";
    // A search circle for each of the two areas, plus the control point circle of B. A's search
    // circle is drawn first and B's last.
    ASSERT_EQ(canvas.circles.size(), 3u);
    EXPECT_EQ(canvas.circles[0].colour, 0xFFFFFFFFu);
    EXPECT_EQ(canvas.circles[0].centre, Vec3(10, 105, 10));
    EXPECT_EQ(canvas.circles[0].radius, a.getVehicleSearchRadius());
    EXPECT_EQ(canvas.circles[2].colour, 0xFFFFFFFFu);

    // Zones: each beach side by direction, none for direction 4; the link always.
    areas().clear();
    StrategicArea& shore = make("Shore", Pos2(0, 0), Pos2(10, 10));
    struct Beach
    {
        LandingZoneDirection direction;
        std::vector<Vec3> points;
    };
    const Beach beaches[] = {
        {LZXMin, {{50, 139, 60}, {50, 139, 64}}},
        {LZZMin, {{50, 139, 60}, {52, 139, 60}}},
        {LZXMax, {{52, 139, 60}, {52, 139, 64}}},
        {LZZMax, {{50, 139, 64}, {52, 139, 64}}},
        {LZUndefined, {}},
    };
    for (const Beach& beach : beaches)
    {
        zones().clearZones();
        // Attaching appends to the area's list, so zones from earlier rounds would stay attached
        // unless they are detached here.
        shore.detachLandingZones();
        // A zone takes two opposite corners, where an area takes a corner and its centre. This one
        // spans x 50 to 52 and z 60 to 64.
        zones().createLandingZone("Zone", Pos2(50, 60), Pos2(52, 64), beach.direction);
        shore.attachLandingZone("Zone");
        canvas = RecordingCanvas();
        display.drawOutlines();
        const std::vector<Ribbon> sides = canvas.ofColour(ZoneColour, 0.5f);
        // One outline and four sides, whatever the direction. The beach side comes on top of these
        // in its own colour.
        ASSERT_EQ(sides.size(), 5u) << beach.direction;
        EXPECT_EQ(sides[0].points.size(), 5u);
        const std::vector<Ribbon> beachSides = canvas.ofColour(BeachColour, 1.0f);
        ASSERT_EQ(beachSides.size(), beach.points.empty() ? 0u : 1u) << beach.direction;
        if (!beach.points.empty())
        {
            EXPECT_EQ(beachSides[0].points, beach.points) << beach.direction;
        }
        const std::vector<Ribbon> link = canvas.ofColour(BeachColour, 0.2f);
        ASSERT_EQ(link.size(), 1u) << beach.direction;
        // The link runs from the zone's middle, (51, 62), to the area's centre, (10, 10), and
        // climbs from 140 to 160.
        EXPECT_EQ(link[0].points, (std::vector<Vec3>{{51, 140, 62}, {10, 160, 10}}));
    }
}
} // namespace
} // namespace strategictest
