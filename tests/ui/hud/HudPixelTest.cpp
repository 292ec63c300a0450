// The HUD node drawn by the engine's GUI System on the headless renderer: a test world with
// map bounds, soldiers and vehicles of both teams, a flag, control points, an artillery
// request and spawn groups, painted as the corner map in play and as the expanded map on the
// spawn screen, and compared with reference pictures under tests/data/ui. A changed or
// missing reference gets the picture written to new-pictures/ of the build folder for review.
#include "GraphicsTestSupport.h"
#include "HudFixtures.h"
#include "ReferencePictures.h"
#include "ScreenFrames.h"

#include "KVMainNewRend/ScreenShot.h"
#include "gui/backend/Tyr3System.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace hudtest
{
namespace
{
namespace fs = std::filesystem;

// ---- test pictures: B, G, R, A bytes
struct Colour
{
    u8 r, g, b, a;
};

// A Targa file of a picture whose colour at (x, y) the function gives.
std::string pictureFile(int size, const std::function<Colour(int, int)>& colourAt)
{
    kv::ScreenPicture p;
    p.width = p.height = u32(size);
    p.pixels.resize(std::size_t(size) * std::size_t(size) * 4);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
        {
            const Colour c = colourAt(x, y);
            u8* out = &p.pixels[(std::size_t(y) * std::size_t(size) + std::size_t(x)) * 4];
            out[0] = c.b;
            out[1] = c.g;
            out[2] = c.r;
            out[3] = c.a;
        }
    std::vector<u8> bytes = kv::encodeTarga(p);
    bytes[17] |= 8; // eight alpha bits
    return std::string(bytes.begin(), bytes.end());
}

// The level map: four coloured quarters, a grid every eighth and a white mark in the north
// west corner, so that a shift or a turn shows.
Colour mapColour(int x, int y)
{
    if (x % 16 == 0 || y % 16 == 0) return {40, 40, 40, 255};
    if (x < 12 && y < 12 && x > 3 && y > 3) return {255, 255, 255, 255};
    const bool east = x >= 64, south = y >= 64;
    if (!east && !south) return {60, 120, 60, 255};
    if (east && !south) return {150, 130, 70, 255};
    if (!east && south) return {70, 110, 150, 255};
    return {110, 80, 130, 255};
}

// A white arrow pointing up on a clear ground: tinted by the node, turned with the object.
Colour arrowColour(int x, int y, int size)
{
    const float u = (float(x) + 0.5f) / float(size) - 0.5f, v = (float(y) + 0.5f) / float(size);
    return (v > 0.1f && v < 0.9f && std::abs(u) < 0.4f * v) ? Colour{255, 255, 255, 255} : Colour{0, 0, 0, 0};
}

// A solid disc of a colour.
Colour discColour(int x, int y, int size, Colour c, float radius = 0.4f)
{
    const float u = (float(x) + 0.5f) / float(size) - 0.5f, v = (float(y) + 0.5f) / float(size) - 0.5f;
    return u * u + v * v < radius * radius ? c : Colour{0, 0, 0, 0};
}

// A ring of a colour.
Colour ringColour(int x, int y, int size, Colour c)
{
    const float u = (float(x) + 0.5f) / float(size) - 0.5f, v = (float(y) + 0.5f) / float(size) - 0.5f;
    const float d = std::sqrt(u * u + v * v);
    return d > 0.36f && d < 0.48f ? c : Colour{0, 0, 0, 0};
}

// A square of a colour with a dark frame; the map bar is the frame alone.
Colour boxColour(int x, int y, int size, Colour c)
{
    if (x < 2 || y < 2 || x >= size - 2 || y >= size - 2) return {20, 20, 20, 255};
    return c;
}

// ---- the pictures compared
struct Region
{
    int left, top, width, height;
};

kv::ScreenPicture crop(const kv::ScreenPicture& screen, const Region& r)
{
    kv::ScreenPicture out;
    out.width = u32(r.width);
    out.height = u32(r.height);
    out.pixels.resize(std::size_t(r.width) * std::size_t(r.height) * 4);
    const std::size_t row = std::size_t(r.width) * 4;
    for (int y = 0; y < r.height; ++y)
        std::copy_n(&screen.pixels[(std::size_t(r.top + y) * screen.width + std::size_t(r.left)) * 4], row,
                    &out.pixels[std::size_t(y) * row]);
    return out;
}

// Pixels with a colour channel more than 40 apart; pictures of other sizes differ everywhere.
int differing(const kv::ScreenPicture& a, const kv::ScreenPicture& b)
{
    if (a.width != b.width || a.height != b.height) return int(a.width * a.height);
    int n = 0;
    for (std::size_t i = 0; i + 3 < a.pixels.size(); i += 4)
        for (std::size_t c = 0; c < 3; ++c)
            if (std::abs(int(a.pixels[i + c]) - int(b.pixels[i + c])) > 40)
            {
                ++n;
                break;
            }
    return n;
}

// The rasteriser may move a few edge pixels; a missing icon or a shifted map moves far more.
constexpr int Tolerance = 20;

// The screen is 640 x 480: the 800 x 600 GUI space at 0.8. The corner map (620, 30, 175)
// and the expanded map (280, 30, 512), each with a margin.
constexpr Region CornerRegion{492, 20, 148, 148};
constexpr Region ExpandedRegion{220, 20, 416, 416};

class HudPixels : public graphicstest::RendererFixture
{
protected:
    void SetUp() override
    {
        RendererFixture::SetUp();
        if (HasFatalFailure()) return;
        writePictures();
        gui = std::make_unique<vesk::tyr3::menu::Tyr3System>(800.0f, 600.0f);
        ASSERT_TRUE(gui->init());
        node = std::make_unique<HudNode>(gui.get(), &host);
        node->setWorld(&world);
        node->setMapPicture(gui.get(), "map.tga");
        node->setTeam1FlagPicture(gui.get(), "flag_north.tga");
        node->setTeam2FlagPicture(gui.get(), "flag_west.tga");
        node->setTeam1ControlPointPictures(gui.get(), "conp_north.tga");
        node->setTeam2ControlPointPictures(gui.get(), "conp_west.tga");
        gui->setStartNode(node.get());
        buildWorld();
    }
    void TearDown() override
    {
        if (gui)
        {
            gui->setStartNode(nullptr);
            gui->shutdown();
        }
        node.reset();
        gui.reset();
        RendererFixture::TearDown();
    }

    void writePictures()
    {
        auto texture =
            [this](const std::string& name, int size, const std::function<Colour(int, int)>& colourAt)
        { folder->write("Menu/Texture/" + name, pictureFile(size, colourAt)); };
        auto arrow = [&](const std::string& name, int size)
        { texture(name, size, [size](int x, int y) { return arrowColour(x, y, size); }); };
        texture("map.tga", 128, mapColour);
        for (const char* name :
             {"Minimap/minimap_icon_soldier_16x16.tga", "Minimap/minimap_icon_tank_16x16.tga",
              "Minimap/minimap_icon_apc_16x16.tga", "Minimap/minimap_icon_common_16x16.tga",
              "Minimap/minimap_icon_plane_16x16.tga", "Minimap/minimap_icon_stationary_16x16.tga"})
            arrow(name, 16);
        for (const char* name :
             {"Minimap/minimap_icon_destoyer_32x32.tga", "Minimap/minimap_icon_submarine_32x32.tga"})
            arrow(name, 32);
        for (const char* name :
             {"Minimap/minimap_icon_battleship_64x64.tga", "Minimap/minimap_icon_aircraft_carrier_64x64.tga"})
            arrow(name, 64);
        texture("Minimap/minimap_icon_ring_32x32.tga", 32,
                [](int x, int y) {
                    return ringColour(x, y, 32, {255, 255, 255, 255});
                });
        texture("Minimap/map_dot.tga", 16,
                [](int x, int y) {
                    return discColour(x, y, 16, {255, 255, 255, 255}, 0.3f);
                });
        texture("Minimap/map_circle.tga", 16,
                [](int x, int y) {
                    return ringColour(x, y, 16, {255, 255, 255, 255});
                });
        texture("Minimap/map_medic.tga", 16,
                [](int x, int y) {
                    return boxColour(x, y, 16, {255, 255, 255, 255});
                });
        texture("Minimap/map_engineer.tga", 16,
                [](int x, int y) {
                    return boxColour(x, y, 16, {255, 200, 0, 255});
                });
        texture("Minimap/artillery_minimap_camview_128x128.tga", 32,
                [](int x, int y) {
                    return ringColour(x, y, 32, {255, 255, 255, 255});
                });
        texture(
            "Minimap/Icon_mapbar_small.tga", 32,
            [](int x, int y) {
                return x < 2 || y < 2 || x >= 30 || y >= 30 ? Colour{30, 30, 60, 255} : Colour{0, 0, 0, 0};
            });
        texture("Submarine/sonar.tga", 16,
                [](int x, int y) {
                    return discColour(x, y, 16, {0, 255, 0, 128});
                });
        texture("flag_north.tga", 16, [](int x, int y) { return boxColour(x, y, 16, {40, 80, 255, 255}); });
        texture("flag_west.tga", 16, [](int x, int y) { return boxColour(x, y, 16, {255, 60, 40, 255}); });
        texture("conp_north.tga", 16, [](int x, int y) { return discColour(x, y, 16, {40, 80, 255, 255}); });
        texture("conp_west.tga", 16, [](int x, int y) { return discColour(x, y, 16, {255, 60, 40, 255}); });
        texture("Baseflag_conp_north.tga", 16,
                [](int x, int y) {
                    return discColour(x, y, 16, {120, 160, 255, 255}, 0.48f);
                });
        texture("baseflag_conp_west.tga", 16,
                [](int x, int y) {
                    return discColour(x, y, 16, {255, 140, 120, 255}, 0.48f);
                });
        texture("conp_neutral.tga", 16,
                [](int x, int y) {
                    return discColour(x, y, 16, {230, 230, 230, 255});
                });
    }

    // The level is 1000 square; the local player (team 1) drives an artillery-spotting tank
    // at its centre, turned a little.
    void buildWorld()
    {
        static const i32 localCrew[] = {1};
        static const i32 mateCrew[] = {5};
        static const i32 enemyCrew[] = {7};
        world.localInfo.index = 0;
        world.localInfo.ownObjectIsSoldier = true;
        world.localInfo.kit = 3; // a medic sees the medic calls
        world.localInfo.vehicleId = 100;
        world.localInfo.vehicleHasArtillerySpotting = true;
        world.gameType = 1;
        HudPlayer& local = world.addPlayer(1, 1, 500.0f, 500.0f, false);
        local.place.forwardX = std::sin(0.4f);
        local.place.forwardZ = std::cos(0.4f);
        world.addPlayer(2, 1, 540.0f, 530.0f);                   // team mate on foot
        world.addPlayer(3, 2, 460.0f, 540.0f);                   // enemy on foot
        world.addPlayer(4, 1, 530.0f, 460.0f).armourZero = true; // dead: no icon
        world.addPlayer(5, 1, 450.0f, 460.0f, false);            // in the APC below
        world.addPlayer(7, 2, 580.0f, 420.0f, false);            // in the enemy tank
        HudPlayer& wounded = world.addPlayer(6, 1, 560.0f, 480.0f);
        wounded.medicRequest = true;
        wounded.medicRequestTime = world.now;
        addVehicle(world, 100, 500.0f, 500.0f, 0, 1).occupants = localCrew;
        addVehicle(world, 101, 450.0f, 460.0f, 3, 1).occupants = mateCrew;
        addVehicle(world, 102, 500.0f, 440.0f, 0, 1); // empty: grey
        addVehicle(world, 103, 580.0f, 420.0f, 0, 2).occupants = enemyCrew;
        HudFlag flag;
        flag.isItem = true;
        flag.team = 2;
        flag.place.x = 470.0f;
        flag.place.z = 580.0f;
        world.flagList.push_back(flag);
        const HudControlPoint points[] = {
            {{}, 1, true, 10.0f, 0, 0},
            {{}, 2, false, 10.0f, 0, 0},
            {{}, 0, false, 10.0f, 0, 0},
        };
        const f32 placesX[] = {420.0f, 600.0f, 520.0f};
        const f32 placesZ[] = {420.0f, 560.0f, 410.0f};
        for (int i = 0; i < 3; ++i)
        {
            world.pointList.push_back(points[i]);
            world.pointList.back().place.x = placesX[i];
            world.pointList.back().place.z = placesZ[i];
        }
        world.artilleryList.push_back(
            {.id = 5, .callerId = 2, .team = 1, .timeLeft = 9.0f, .place = {.x = 430.0f, .z = 590.0f}});
        world.groups[1] = {{1, true, true, true, 200.0f, 200.0f},
                           {2, true, true, true, 800.0f, 300.0f},
                           {3, true, true, true, 300.0f, 800.0f}};
        node->setZoomLevel(1.0f);
        node->setViewPosition(0.5f, -0.5f, 0.4f);
    }

    // Animates long enough for every blend to reach its target.
    void settle()
    {
        for (int i = 0; i < 60; ++i)
            node->animate(0.05f);
    }
    kv::ScreenPicture render(const Region& region)
    {
        uitest::renderGuiFrame(*gui);
        kv::ScreenPicture screen;
        EXPECT_TRUE(kv::readBackBuffer(screen));
        if (screen.width < u32(region.left + region.width) || screen.height < u32(region.top + region.height))
        {
            ADD_FAILURE() << "a screen of " << screen.width << " x " << screen.height;
            return {};
        }
        return crop(screen, region);
    }
    void showCornerMap() { settle(); }
    void showSpawnScreen()
    {
        node->setExpanded(true);
        node->setSpawnSelectionMode(true);
        host.selectedGroup = 2;
        settle();
    }

    static fs::path referenceOf(const char* name) { return fs::path(KV_TEST_DATA_DIR) / "ui" / name; }

    // Expects the picture to match the reference; a changed or missing one is written for review.
    static void expectLikeReference(const kv::ScreenPicture& shot, const char* name)
    {
        const fs::path reference = referenceOf(name);
        const fs::path fresh = levelimages::freshPictureOf(reference);
        kv::ScreenPicture expected;
        const bool known = levelimages::readPicture(reference, expected);
        const int off = known ? differing(shot, expected) : -1;
        if (known && off <= Tolerance)
        {
            fs::remove(fresh);
            return;
        }
        levelimages::writePicture(fresh, shot);
        ADD_FAILURE() << (known ? std::to_string(off) + " pixels differ" : "no reference")
                      << "; the picture is " << fresh;
    }
    // Pixels of the picture that differ from the reference.
    static int offReference(const kv::ScreenPicture& shot, const char* name)
    {
        kv::ScreenPicture expected;
        if (!levelimages::readPicture(referenceOf(name), expected)) return -1;
        return differing(shot, expected);
    }

    std::unique_ptr<vesk::tyr3::menu::Tyr3System> gui;
    TestWorld world;
    TestHost host;
    std::unique_ptr<HudNode> node;
};

TEST_F(HudPixels, CornerMapInPlayLooksLikeItsReference)
{
    showCornerMap();
    render(CornerRegion);
    expectLikeReference(render(CornerRegion), "HudCornerMap.tga");
}

TEST_F(HudPixels, ExpandedMapOnTheSpawnScreenLooksLikeItsReference)
{
    showSpawnScreen();
    render(ExpandedRegion);
    expectLikeReference(render(ExpandedRegion), "HudSpawnMap.tga");
}

// The tolerance catches what the references are for: a missing icon, a shifted map.
struct ChangeCase
{
    const char* name;
    bool spawnScreen;
    std::function<void(TestWorld&, HudNode&, TestHost&)> change;
};

void PrintTo(const ChangeCase& c, std::ostream* out)
{
    *out << c.name;
}

class HudPixelChanges : public HudPixels, public testing::WithParamInterface<ChangeCase>
{
};

TEST_P(HudPixelChanges, ChangedSceneIsCaught)
{
    const ChangeCase& c = GetParam();
    const char* reference = c.spawnScreen ? "HudSpawnMap.tga" : "HudCornerMap.tga";
    const Region region = c.spawnScreen ? ExpandedRegion : CornerRegion;
    kv::ScreenPicture expected;
    if (!levelimages::readPicture(referenceOf(reference), expected)) GTEST_SKIP() << "no reference yet";
    if (c.spawnScreen)
        showSpawnScreen();
    else
        showCornerMap();
    c.change(world, *node, host);
    render(region);
    EXPECT_GT(offReference(render(region), reference), Tolerance);
}

const ChangeCase ChangeCases[] = {
    {"NoTeamMateOnFoot", false, [](TestWorld& w, HudNode&, TestHost&) { w.playerList[1].alive = false; }},
    {"NoEmptyVehicle", false, [](TestWorld& w, HudNode&, TestHost&) { w.vehicleList[2].alive = false; }},
    {"NoFlag", false, [](TestWorld& w, HudNode&, TestHost&) { w.flagList.clear(); }},
    {"MapShifted", false, [](TestWorld&, HudNode& n, TestHost&) { n.setViewPosition(0.51f, -0.5f, 0.4f); }},
    {"NoSpawnGroup", true, [](TestWorld& w, HudNode&, TestHost&) { w.groups[1].pop_back(); }},
    {"NoControlPoint", true, [](TestWorld& w, HudNode&, TestHost&) { w.pointList.pop_back(); }},
    {"NoTeamMateOnTheSpawnScreen", true,
     [](TestWorld& w, HudNode&, TestHost&) { w.playerList[1].alive = false; }},
    {"OtherSpawnGroupSelected", true, [](TestWorld&, HudNode&, TestHost& h) { h.selectedGroup = 3; }},
};

INSTANTIATE_TEST_SUITE_P(Hud, HudPixelChanges, testing::ValuesIn(ChangeCases),
                         [](const testing::TestParamInfo<ChangeCase>& info)
                         { return std::string(info.param.name); });
} // namespace
} // namespace hudtest
