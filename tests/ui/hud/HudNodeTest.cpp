// The HUD minimap node: its animation (layout, rotation, zoom, blinks), the map tiles and
// the view centre, the icon drawing and the spawn-group pick by click.
#include "HudFixtures.h"

#include "gui/core/Effect.h"

#include <cmath>

namespace
{
using namespace hudtest;
using guitest::DrawnQuad;

constexpr f32 Pi = 3.14159265f;

TEST_F(HudFixture, ExpandingMovesTheNodeToTheBigMapWithTheNineBlend)
{
    EXPECT_FLOAT_EQ(node->x, 620.0f);
    EXPECT_FLOAT_EQ(node->y, 30.0f);
    EXPECT_FLOAT_EQ(node->width, 175.0f);
    EXPECT_FLOAT_EQ(node->height, 175.0f);

    node->setExpanded(true);
    node->animate(0.1f);
    const f32 e = 1.0f - std::exp(-0.9f);
    EXPECT_NEAR(node->getExpansion(), e, 1e-6f);
    EXPECT_NEAR(node->x, 400.0f + 220.0f * (1.0f - e) - 120.0f * e, 1e-3f);
    EXPECT_NEAR(node->width, 175.0f * (1.0f - e) + 512.0f * e, 1e-3f);

    settle(5.0f);
    EXPECT_NEAR(node->x, 280.0f, 0.01f);
    EXPECT_NEAR(node->y, 30.0f, 0.01f);
    EXPECT_NEAR(node->width, 512.0f, 0.01f);
    EXPECT_NEAR(node->height, 512.0f, 0.01f);
}

TEST_F(HudFixture, ExpandedMapIsCentredAndTurnsBackToNorth)
{
    node->setViewPosition(0.3f, -0.7f, 1.2f);
    settle();
    EXPECT_NEAR(node->getRotation(), 1.2f, 1e-3f);
    node->setExpanded(true);
    settle(5.0f);
    EXPECT_NEAR(node->getRotation(), 0.0f, 1e-3f);
    paint();
    EXPECT_NEAR(node->getCentreU(), 0.5f, 1e-4f);
    EXPECT_NEAR(node->getCentreV(), 0.5f, 1e-4f);
}

TEST_F(HudFixture, HeadingJustPastPiTurnsTheShortWay)
{
    node->setViewPosition(0.5f, -0.5f, Pi - 0.05f);
    settle();
    const f32 before = node->getRotation();
    node->setViewPosition(0.5f, -0.5f, -Pi + 0.05f);
    node->animate(0.05f);
    // The short way is 0.1 radians through ±π, the long way nearly 2π.
    EXPECT_LT(std::fabs(node->getRotation() - before), 0.11f);
    EXPECT_GT(node->getRotation(), before);
}

TEST_F(HudFixture, StaticMinimapNeverRotates)
{
    node->setViewPosition(0.5f, -0.5f, 2.0f);
    settle();
    node->setStaticMinimap(true);
    EXPECT_EQ(node->getRotation(), 0.0f);
    settle();
    EXPECT_EQ(node->getRotation(), 0.0f);
}

TEST_F(HudFixture, MapStopsTurningWhileDeadOnTheSmallMap)
{
    world.localPlayer().alive = false;
    node->setViewPosition(0.5f, -0.5f, 1.0f);
    settle();
    EXPECT_EQ(node->getRotation(), 0.0f);
}

TEST_F(HudFixture, ZoomAndFadeFollowTheirTargets)
{
    EXPECT_FLOAT_EQ(node->getZoom(), 1.5f);
    node->setZoomLevel(2.0f);
    node->animate(0.1f);
    EXPECT_NEAR(node->getZoom(), 1.5f + (2.5f - 1.5f) * (1.0f - std::exp(-0.6f)), 1e-5f);
    settle();
    EXPECT_EQ(node->getZoom(), 2.5f);
    node->setFadeTarget(0.0f);
    settle();
    EXPECT_EQ(node->getFade(), 0.0f);
    EXPECT_FALSE(node->isShown());
}

TEST_F(HudFixture, PlayerBlinkShowsYellowForItsOnTimeAndEndsAfterItsBlinks)
{
    node->setPlayerBlink(0.3f, 0.6f);
    world.addPlayer(2, 1, 510.0f, 500.0f);
    // Restart the blink clock at a period's end.
    for (int i = 0; i < 40 && node->isBlinkPhaseOn(); ++i)
        node->animate(0.05f);
    for (int i = 0; i < 40 && !node->isBlinkPhaseOn(); ++i)
        node->animate(0.05f);
    node->addPlayerBlink(2, 3.0f);
    int yellow = 0, frames = 0;
    while (node->blinkingPlayerCount() > 0 && frames < 200)
    {
        paint();
        for (const MinimapIcon& icon : layer(3))
            if (icon.r == 1.0f && icon.g == 1.0f && icon.b == 0.0f) ++yellow;
        node->animate(0.05f);
        ++frames;
    }
    EXPECT_EQ(node->blinkingPlayerCount(), 0u);
    // Three periods of 0.6 s at 20 frames a second, yellow for about half of each.
    EXPECT_NEAR(frames, 36, 2);
    EXPECT_NEAR(yellow, 18, 3);
}

TEST_F(HudFixture, CornerMapKeepsItsCentreInsideTheLevelRangeAndTheTilesJoin)
{
    world.localPlayer().place.x = 50.0f; // u = 0.05
    node->setViewPosition(0.05f, -0.5f, 0.3f);
    settle();
    paint();
    EXPECT_NEAR(node->getCentreU(), 0.14f, 1e-6f);
    // The own icon is held within ±0.14 of the centre.
    ASSERT_EQ(layer(10).size(), 1u);
    EXPECT_NEAR(layer(10)[0].u, 0.05f - 0.14f, 1e-5f);
    world.localPlayer().place.x = 900.0f;
    paint();
    EXPECT_NEAR(layer(10)[0].u, 0.14f, 1e-6f);

    const auto tiles = drawnWith("map.tga");
    ASSERT_EQ(tiles.size(), 9u);
    // Tile order (0,0), (-1,-1), (0,-1), (1,-1), (1,0), (1,1), (0,1), (-1,1), (-1,0): the right
    // edge of (0,0) is the left edge of (1,0), its bottom edge the top of (0,1).
    auto same = [](const vesk::quil::QuadVertex& a, const vesk::quil::QuadVertex& b)
    { return std::fabs(a.x - b.x) < 1e-3f && std::fabs(a.y - b.y) < 1e-3f; };
    EXPECT_TRUE(same(tiles[0].quad.vertices[1], tiles[4].quad.vertices[0]));
    EXPECT_TRUE(same(tiles[0].quad.vertices[2], tiles[4].quad.vertices[3]));
    EXPECT_TRUE(same(tiles[0].quad.vertices[3], tiles[6].quad.vertices[0]));
    EXPECT_TRUE(same(tiles[0].quad.vertices[2], tiles[6].quad.vertices[1]));
    for (const DrawnQuad& tile : tiles)
    {
        EXPECT_FLOAT_EQ(tile.quad.vertices[0].a, 0.8f);
        EXPECT_EQ(tile.quad.sourceBlend, vesk::quil::BlendSourceAlpha);
        EXPECT_EQ(tile.quad.destBlend, vesk::quil::BlendOneMinusSourceAlpha);
        ASSERT_NE(tile.quad.clip, nullptr);
    }
}

TEST_F(HudFixture, MapTileCornersFollowTheViewMatrix)
{
    node->setViewPosition(0.5f, -0.5f, 0.0f);
    settle();
    paint();
    const auto tiles = drawnWith("map.tga");
    ASSERT_EQ(tiles.size(), 9u);
    // Unturned, level 1 (s = 2.3^1.5), centre (0.5, -0.5): tile (0, -1) holds the map, its
    // top-left half a map picture scaled by s up and left of the frame's centre.
    const vesk::quil::Frame f = nodeFrame();
    const f32 s = std::pow(2.3f, 1.5f);
    const vesk::quil::QuadRecord& map = tiles[2].quad;
    EXPECT_NEAR(map.vertices[0].x, f.x + f.width / 2.0f - 0.5f * f.width * s, 1e-2f);
    EXPECT_NEAR(map.vertices[0].y, f.y + f.height / 2.0f - 0.5f * f.height * s, 1e-2f);
    EXPECT_NEAR(map.vertices[2].x - map.vertices[0].x, f.width * s, 1e-2f);
    EXPECT_NEAR(map.vertices[2].y - map.vertices[0].y, f.height * s, 1e-2f);
}

TEST_F(HudFixture, MapBarCoversTheCornerMapOnly)
{
    paint();
    auto bar = drawnWith("Minimap/Icon_mapbar_small.tga");
    ASSERT_EQ(bar.size(), 1u);
    const vesk::quil::Frame f = nodeFrame();
    EXPECT_FLOAT_EQ(bar[0].quad.vertices[0].x, f.x);
    EXPECT_FLOAT_EQ(bar[0].quad.vertices[2].x, f.x + f.width);
    EXPECT_FLOAT_EQ(bar[0].quad.vertices[2].y, f.y + f.height);
    // The bar and the tiles lie at the frame's depth.
    vesk::quil::Frame deep = f;
    deep.depth = 0.5f;
    vesk::quil::EffectChain chain;
    system.drawn.clear();
    node->paint(&system, nullptr, &deep, nullptr, &chain);
    EXPECT_FLOAT_EQ(drawnWith("Minimap/Icon_mapbar_small.tga").at(0).quad.vertices[1].z, 0.5f);
    EXPECT_FLOAT_EQ(drawnWith("map.tga").at(0).quad.vertices[3].z, 0.5f);
    node->setExpanded(true);
    settle();
    paint();
    EXPECT_TRUE(drawnWith("Minimap/Icon_mapbar_small.tga").empty());
}

TEST_F(HudFixture, NoLocalPlayerPaintsNothingAndNoControlObjectOnlyTheTiles)
{
    world.localInfo.index = -1;
    paint();
    EXPECT_TRUE(system.drawn.empty());

    world.localInfo.index = 0;
    world.localPlayer().hasControlObject = false;
    world.addPlayer(2, 1, 510.0f, 500.0f);
    paint();
    EXPECT_EQ(drawnWith("map.tga").size(), 9u);
    EXPECT_EQ(system.drawn.size(), 9u);
}

// Hidden (the score board is up), the map draws nothing, neither its tiles nor its marks; its
// scan of the world goes on: a wounded team mate's call still lights the medic icon.
TEST_F(HudFixture, AHiddenMapDrawsNothingAndStillRaisesItsAlerts)
{
    world.localInfo.kit = 3;
    HudPlayer& wounded = world.addPlayer(2, 1, 520.0f, 500.0f);
    wounded.medicRequest = true;
    wounded.medicRequestTime = 90.0;
    node->setHidden(true);
    paint();
    EXPECT_TRUE(system.drawn.empty());
    EXPECT_TRUE(host.medicIcon);
    node->setHidden(false);
    paint();
    EXPECT_EQ(drawnWith("map.tga").size(), 9u);
}

TEST_F(HudFixture, MapCoordinatesUseTheBoundsElseTheWorldSize)
{
    f32 u, v;
    world.bounds[0] = 100.0f;
    world.bounds[1] = -200.0f;
    node->toMap(world, 350.0f, 300.0f, u, v);
    EXPECT_FLOAT_EQ(u, 0.25f);
    EXPECT_FLOAT_EQ(v, -0.5f);
    // A 2000-square area from (-1000, -1000): (0, 500) lies half across and three quarters down.
    world.bounds[0] = world.bounds[1] = -1000.0f;
    world.bounds[2] = world.bounds[3] = 2000.0f;
    node->toMap(world, 0.0f, 500.0f, u, v);
    EXPECT_FLOAT_EQ(u, 0.5f);
    EXPECT_FLOAT_EQ(v, -0.75f);
    world.hasBounds = false;
    node->toMap(world, 512.0f, 1024.0f, u, v);
    EXPECT_FLOAT_EQ(u, 0.25f);
    EXPECT_FLOAT_EQ(v, -0.5f);
    world.worldSize = 0.0f;
    node->toMap(world, 512.0f, 1024.0f, u, v);
    EXPECT_EQ(u, 0.0f);
}

// ---- the spawn-group pick

class SpawnPick : public HudFixture
{
protected:
    void SetUp() override
    {
        HudFixture::SetUp();
        world.localPlayer().alive = false;
        world.groups[1] = {{3, true, true, true, 200.0f, 300.0f},
                           {4, true, true, true, 800.0f, 700.0f},
                           {5, true, false, true, 500.0f, 500.0f}};
        node->setSpawnSelectionMode(true);
        node->setExpanded(true);
        settle(5.0f);
    }
    // Clicks at the map point (u, v of the world mapping, v negated).
    bool clickAt(f32 u, f32 v)
    {
        const f32 s = std::pow(2.3f, (1.0f - node->getExpansion()) * node->getZoom());
        const f32 px = node->x + node->width / 2.0f - 400.0f + (u - 0.5f) * node->width * s;
        const f32 py = node->y + node->height / 2.0f - 300.0f + (v - 0.5f) * node->height * s;
        system.setPointerXY(px, py);
        return node->onButtonPress(&system, nullptr, nullptr, 1, 0, 1);
    }
};

TEST_F(SpawnPick, NearClickPicksTheGroupAndAFarOneKeepsThePick)
{
    // Group 3 at (200, 300) is map (0.2, -0.3), the copy (0.2, 0.7) on the expanded map.
    EXPECT_TRUE(clickAt(0.25f, 0.75f));
    EXPECT_EQ(node->getPickedSpawnGroup(), 3);
    EXPECT_EQ(host.selectedGroup, 3);
    EXPECT_EQ(host.kitSwaps.back(), "pick");

    // 0.3 map units from every available group: the pick stays, the click is still taken.
    EXPECT_TRUE(clickAt(0.5f, 0.3f));
    EXPECT_EQ(node->getPickedSpawnGroup(), 3);
    EXPECT_EQ(host.selectedGroup, 3);

    // The group under the click is not available: no pick.
    EXPECT_TRUE(clickAt(0.5f, 0.5f));
    EXPECT_EQ(node->getPickedSpawnGroup(), 3);

    EXPECT_TRUE(clickAt(0.8f, 0.3f));
    EXPECT_EQ(node->getPickedSpawnGroup(), 4);
    node->commitSpawnSelection();
    EXPECT_EQ(world.committedGroup, 4);
    EXPECT_EQ(host.committedGroup, 4);
    EXPECT_EQ(host.kitSwaps.back(), "commit");
}

TEST_F(SpawnPick, ClicksThatAreNotPicks)
{
    // Outside the map: not taken, the dead player's kits swap back.
    system.setPointerXY(-390.0f, 0.0f);
    EXPECT_FALSE(node->onButtonPress(&system, nullptr, nullptr, 1, 0, 1));
    EXPECT_EQ(host.kitSwaps, std::vector<std::string>{"outside"});
    // Another button, a blocking dialog, or no spawn selection: not taken.
    EXPECT_FALSE(node->onButtonPress(&system, nullptr, nullptr, 2, 0, 1));
    host.pickBlocked = true;
    EXPECT_FALSE(clickAt(0.2f, 0.7f));
    host.pickBlocked = false;
    node->setHidden(true); // under the score board
    EXPECT_FALSE(clickAt(0.2f, 0.7f));
    EXPECT_EQ(node->getPickedSpawnGroup(), 0);
    node->setHidden(false);
    node->setSpawnSelectionMode(false);
    EXPECT_FALSE(clickAt(0.2f, 0.7f));
    node->setSpawnSelectionMode(true);
    // Without a spawn point manager the click inside is taken and changes nothing.
    world.hasSpawnManager = false;
    EXPECT_TRUE(clickAt(0.2f, 0.7f));
    EXPECT_EQ(node->getPickedSpawnGroup(), 0);
}

TEST_F(SpawnPick, SpawnGroupsAreDrawnWithTheSelectedOneCircled)
{
    host.selectedGroup = 4;
    paint();
    EXPECT_EQ(drawnWith("Minimap/map_dot.tga").size(), 2u);
    ASSERT_EQ(drawnWith("Minimap/map_circle.tga").size(), 1u);
    const DrawnQuad circle = drawnWith("Minimap/map_circle.tga")[0];
    EXPECT_NEAR(circle.quad.vertices[2].x - circle.quad.vertices[0].x, 16.0f, 1e-3f);
}

// ---- drawing one icon

TEST(MinimapIcons, IconIsDrawnAtItsNearestPeriodicCopy)
{
    guitest::TestSystem system;
    const f32 M[6] = {100.0f, 0.0f, 0.0f, 0.0f, 100.0f, 0.0f};
    const f32 white[4] = {1.0f, 1.0f, 1.0f, 0.5f};
    vesk::quil::ClipRect clip{-400.0f, -300.0f, 800.0f, 600.0f};
    // Map u 0.6 with the centre at 0.05: offset 0.55 is drawn at -0.45.
    drawMinimapIcon(M, 0.55f, 0.0f, 0.0f, 10.0f, system.findPicture("a"), &system, &clip, white, nullptr);
    ASSERT_EQ(system.drawn.size(), 1u);
    const vesk::quil::QuadRecord& q = system.drawn[0].quad;
    EXPECT_NEAR(q.vertices[0].x, -45.0f - 5.0f, 1e-3f);
    EXPECT_NEAR(q.vertices[0].y, -5.0f, 1e-3f);
    EXPECT_NEAR(q.vertices[2].x, -45.0f + 5.0f, 1e-3f);
    EXPECT_EQ(q.clip, &clip);
    EXPECT_FLOAT_EQ(q.vertices[3].a, 0.5f);
    EXPECT_EQ(q.vertices[1].z, 0.0f);

    // A null picture draws nothing.
    drawMinimapIcon(M, 0.0f, 0.0f, 0.0f, 10.0f, nullptr, &system, &clip, white, nullptr);
    EXPECT_EQ(system.drawn.size(), 1u);
}

TEST(MinimapIcons, QuarterTurnMovesTheTopLeftCornerToTheBottomLeft)
{
    guitest::TestSystem system;
    const f32 M[6] = {100.0f, 0.0f, 50.0f, 0.0f, 100.0f, 20.0f};
    const f32 white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    drawMinimapIcon(M, 0.0f, 0.0f, Pi / 2.0f, 16.0f, system.findPicture("a"), &system, nullptr, white,
                    nullptr);
    const vesk::quil::QuadVertex& v = system.drawn.at(0).quad.vertices[0];
    EXPECT_NEAR(v.x, 50.0f - 8.0f, 1e-3f);
    EXPECT_NEAR(v.y, 20.0f + 8.0f, 1e-3f);

    // A sweep quad keeps its own width and height.
    drawMinimapQuad(M, 0.0f, 0.0f, 0.0f, 40.0f, 10.0f, system.findPicture("a"), &system, nullptr, white,
                    nullptr);
    const vesk::quil::QuadRecord& q = system.drawn.at(1).quad;
    EXPECT_NEAR(q.vertices[2].x - q.vertices[0].x, 40.0f, 1e-3f);
    EXPECT_NEAR(q.vertices[2].y - q.vertices[0].y, 10.0f, 1e-3f);
}

TEST(MinimapIcons, VehicleIconTable)
{
    struct Row
    {
        i32 type, category;
        VehicleIcon icon;
        f32 size;
    };
    const Row rows[] = {
        {0, 0, VehicleIcon::Tank, 16},        {1, 0, VehicleIcon::Tank, 16},
        {2, 0, VehicleIcon::Tank, 16},        {12, 1, VehicleIcon::Carrier, 64},
        {11, 1, VehicleIcon::Battleship, 64}, {10, 1, VehicleIcon::Destroyer, 32},
        {13, 1, VehicleIcon::Submarine, 32},  {5, 2, VehicleIcon::Plane, 16},
        {9, 0, VehicleIcon::Stationary, 16},  {15, 0, VehicleIcon::Stationary, 16},
        {8, 0, VehicleIcon::Stationary, 16},  {3, 0, VehicleIcon::Apc, 16},
        {4, 0, VehicleIcon::CommonLand, 16},  {14, 0, VehicleIcon::CommonLand, 16},
        {7, 1, VehicleIcon::CommonOther, 16}, {-1, 0, VehicleIcon::None, 16},
    };
    for (const Row& row : rows)
    {
        f32 size = 0.0f;
        EXPECT_EQ(vehicleIconOf(row.type, row.category, size), row.icon) << row.type;
        EXPECT_EQ(size, row.size) << row.type;
    }
}

TEST_F(HudFixture, VehicleIconSizeScalesWithTheZoomLevel)
{
    f32 size = 0.0f;
    EXPECT_EQ(node->chooseVehicleIcon(10, 1, size),
              system.findPicture("Minimap/minimap_icon_destoyer_32x32.tga"));
    EXPECT_EQ(size, 32.0f);
    node->setZoomLevel(0.0f);
    settle();
    node->chooseVehicleIcon(10, 1, size);
    EXPECT_EQ(size, 16.0f);
    node->setZoomLevel(2.0f);
    node->animate(0.01f);
    node->chooseVehicleIcon(0, 0, size);
    EXPECT_EQ(size, 40.0f);
    EXPECT_EQ(node->chooseVehicleIcon(-1, 0, size), nullptr);
}
} // namespace
