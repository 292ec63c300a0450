// The object editor on the sample level hosted as a player ("+hostServer 1"): the tool is
// switched on from a script line, then the player types as he would: a space hands the mouse
// to the editor's cursor (while the editor is on the HUD gives way to its lines), the number keys
// pick the modes and the mouse clicks select, create and delete crates. The status lines at the bottom right,
// the cursor cross, the selected object's name label and the crates are read from screenshots.
#include "ProgramRun.h"
#include "ReferencePictures.h"

#include "KVMainNewRend/ScreenShot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace
{
// Named apart from the other end-to-end files' helpers, which share one unity source.
namespace objecteditorrun
{
namespace fs = std::filesystem;
using e2etest::ProgramRun;
using e2etest::ProgramStep;
using e2etest::RunResult;
using e2etest::Shot;

class ObjectEditorRun : public ProgramRun
{
protected:
    kv::ScreenPicture shot(int index) const
    {
        kv::ScreenPicture picture;
        EXPECT_TRUE(levelimages::readPicture(shotFile(index), picture))
            << "no screenshot " << index;
        return picture;
    }
    // The editor's status lines: from x 680 to the right edge, the last 44 rows.
    static kv::ScreenPicture statusArea(const kv::ScreenPicture& p)
    {
        return p.width > 680 && p.height > 44 ? levelimages::crop(p, 680, p.height - 44, p.width - 680, 44)
                                              : kv::ScreenPicture();
    }
    // Pixels near the screen's centre that turned greener than in the earlier picture (the
    // cursor cross, under the spawn screen's translucent map) while red and blue stayed.
    static int greenerNearCentre(const kv::ScreenPicture& before, const kv::ScreenPicture& after)
    {
        if (before.width != after.width || before.height != after.height || after.width < 160 ||
            after.height < 120)
            return 0;
        const kv::ScreenPicture a =
            levelimages::crop(before, after.width / 2 - 80, after.height / 2 - 60, 160, 120);
        const kv::ScreenPicture b =
            levelimages::crop(after, after.width / 2 - 80, after.height / 2 - 60, 160, 120);
        int count = 0;
        for (std::size_t i = 0; i + 3 < b.pixels.size(); i += 4)
        {
            const int green = b.pixels[i + 1] - a.pixels[i + 1];
            const int first = b.pixels[i] - a.pixels[i], third = b.pixels[i + 2] - a.pixels[i + 2];
            if (green > 25 && first < 10 && third < 10) ++count;
        }
        return count;
    }
    static std::vector<ProgramStep> press(const std::string& key)
    {
        return {{"Debug.injectKey " + key + " 1", 3}, {"Debug.injectKey " + key + " 0", 10}};
    }
    // The program hosting the sample level as a player runs the steps; a round that starts
    // long after the test is over keeps the player in his free camera.
    void hostTheSampleLevel(const std::vector<ProgramStep>& steps, int timeoutSeconds = 150)
    {
        write("Settings/ServerSettings.con", "\ngame.serverGameStartDelay 3600\ngame.setServerPort " +
                                                 std::to_string(e2etest::freeLoopbackPort()) + "\n");
        runSteps(steps);
        captureErrors = true;
        const RunResult result = run({"+restart", "1", "+hostServer", "1"}, timeoutSeconds);
        ASSERT_TRUE(result.finished);
        EXPECT_EQ(result.exitCode, 0) << read("stderr.txt");
    }
    // The waiting view of both teams: the eye a metre above the ground, looking along +z at
    // the sample level's crates 10 m ahead (Crate1 under the screen's centre).
    void lookAtTheCrates() { placeWaitingView("258.3/20.6/240"); }
};

TEST_F(ObjectEditorRun, ASpaceTakesTheCursorAndTheNumberKeysNameTheirModes)
{
    std::vector<ProgramStep> steps = {
        {"", 120}, {Shot, 10}, {"ToolHandler.setToolActive ObjectEditor 1", 10}, {Shot, 10}};
    auto add = [&](const std::vector<ProgramStep>& more)
    { steps.insert(steps.end(), more.begin(), more.end()); };
    add(press("Space"));
    add(press("4"));
    add({{Shot, 10}});
    add(press("1"));
    add({{Shot, 5}, {"quit"}});
    hostTheSampleLevel(steps);
    ASSERT_FALSE(HasFatalFailure());

    const kv::ScreenPicture off = shot(0), select = shot(1), scale = shot(2), selectAgain = shot(3);
    const kv::ScreenPicture offStatus = statusArea(off), selectStatus = statusArea(select),
                            scaleStatus = statusArea(scale), againStatus = statusArea(selectAgain);
    ASSERT_FALSE(offStatus.pixels.empty());
    // The status lines appear with the tool, change with the mode and come back with it.
    EXPECT_GT(levelimages::compare(selectStatus, offStatus).farShare, 0.02) << "no status lines";
    EXPECT_GT(levelimages::compare(scaleStatus, selectStatus).farShare, 0.01)
        << "'4' did not change the mode";
    EXPECT_LT(levelimages::compare(againStatus, selectStatus).farShare, 0.005)
        << "'1' did not bring Select back";
    // The cursor cross shows at the centre once the tool is on, and stays: no mouse moved it
    // (compared while the editor has the cursor: the HUD's spawn screen gives way meanwhile).
    EXPECT_GT(greenerNearCentre(off, select), 20);
    EXPECT_GT(greenerNearCentre(off, selectAgain), 20);
    EXPECT_LT(greenerNearCentre(scale, selectAgain), 5) << "the cross stays at the centre";
}
// The top of the screen, where the editor writes its mode line (8, 24) and its recent
// templates (down the right side), and where the HUD has its tickets and its minimap.
kv::ScreenPicture topOfTheScreen(const kv::ScreenPicture& p)
{
    return levelimages::crop(p, 0, 0, p.width, p.height * 35 / 100);
}

// Pixels of the editor's green text (0xFF00FF00) in the mode line's row, from x 0 to 300.
std::size_t modeLinePixels(const kv::ScreenPicture& p)
{
    const kv::ScreenPicture row =
        p.width > 300 && p.height > 40 ? levelimages::crop(p, 0, 20, 300, 18) : kv::ScreenPicture();
    return levelimages::pixelsOfColour(row, 0x00FF00);
}

// While the editor is on the HUD gives way, whether the editor has the cursor (after a space)
// or the mouse turns the view: its tickets no longer lie under the "Edit mode" line nor its
// minimap over the templates' list at the right, and the spawn screen leaves the level in view;
// the top of the screen shows what it shows with the menus and the HUD switched off. Switched
// off, the editor gives the screen back to the HUD.
TEST_F(ObjectEditorRun, WhileTheEditorIsOnTheHudLeavesItsLinesClear)
{
    std::vector<ProgramStep> steps = {{"treeRenderer.swayEnable 0", 120},
                                      {Shot, 10},
                                      {"ToolHandler.setToolActive ObjectEditor 1", 10},
                                      {Shot, 10}};
    auto add = [&](const std::vector<ProgramStep>& more)
    { steps.insert(steps.end(), more.begin(), more.end()); };
    add(press("Space"));
    add({{Shot, 10}});
    add(press("Space"));
    add({{Shot, 10},
         {"ToolHandler.setToolActive ObjectEditor 0", 10},
         {Shot, 10},
         {"ToolHandler.setToolActive ObjectEditor 1", 10},
         {"Debug.showMenus 0", 10},
         {Shot, 5},
         {"quit"}});
    hostTheSampleLevel(steps);
    ASSERT_FALSE(HasFatalFailure());

    // (The spawn screen opens meanwhile: the HUD that comes back is not the first picture's.)
    const kv::ScreenPicture hud = topOfTheScreen(shot(0)), on = topOfTheScreen(shot(1)),
                            cursor = topOfTheScreen(shot(2)), passThrough = topOfTheScreen(shot(3)),
                            back = topOfTheScreen(shot(4)), bare = topOfTheScreen(shot(5));
    ASSERT_FALSE(bare.pixels.empty());
    EXPECT_GT(levelimages::compare(hud, bare).farShare, 0.02) << "the HUD shows before the editor";
    EXPECT_LT(levelimages::compare(on, bare).farShare, 0.002) << "the HUD lies under the editor's lines";
    EXPECT_LT(levelimages::compare(cursor, bare).farShare, 0.002) << "the HUD lies under the editor's lines";
    EXPECT_LT(levelimages::compare(passThrough, bare).farShare, 0.002) << "the HUD came back with the mouse";
    EXPECT_GT(modeLinePixels(shot(2)), 40u) << "no \"Edit mode\" line";
    EXPECT_GT(levelimages::compare(back, bare).farShare, 0.02) << "the HUD did not come back";
}

// The name labels of the selected objects: from x 8, the rows 38 to 52 (the first label).
kv::ScreenPicture labelArea(const kv::ScreenPicture& p)
{
    return p.width > 130 && p.height > 60 ? levelimages::crop(p, 0, 38, 130, 14) : kv::ScreenPicture();
}

// The lower middle of the screen, where the ground in front of the crates shows.
kv::ScreenPicture groundArea(const kv::ScreenPicture& p)
{
    return p.width > 200 && p.height > 200
               ? levelimages::crop(p, p.width / 2 - 100, p.height / 2, 200, p.height / 2 - 60)
               : kv::ScreenPicture();
}

TEST_F(ObjectEditorRun, AClickSelectsACrateAShiftClickCreatesOneAndDeleteRemovesIt)
{
    lookAtTheCrates();
    std::vector<ProgramStep> steps = {
        {"Debug.showMenus 0", 10}, {"ToolHandler.setToolActive ObjectEditor 1", 10}};
    auto add = [&](const std::vector<ProgramStep>& more)
    { steps.insert(steps.end(), more.begin(), more.end()); };
    // Down for a frame only: a button held a fifth of a second opens a selection box.
    const std::vector<ProgramStep> click = {{e2etest::Press, 1}, {e2etest::Release, 10}};
    add(press("Space"));
    add({{Shot, 10}});
    // The cursor rests at the centre, on a crate.
    add(click);
    add({{Shot, 10}});
    // Create mode with the crate's template active (the selected object's), the cursor down
    // at the bottom edge, on the ground a couple of metres ahead, then Shift and a click.
    add(press("5"));
    add({{"Debug.injectMouseMove 0 3000", 10}, {Shot, 10}});
    add({{"Debug.injectKey \"Left Shift\" 1", 3}});
    add(click);
    add({{"Debug.injectKey \"Left Shift\" 0", 10}, {Shot, 10}});
    // Delete mode: a click on the new crate where it stands.
    add(press("6"));
    add(click);
    add({{Shot, 5}, {"quit"}});
    hostTheSampleLevel(steps);
    ASSERT_FALSE(HasFatalFailure());

    const kv::ScreenPicture none = shot(0), selected = shot(1), beforeCreate = shot(2), created = shot(3),
                            deleted = shot(4);
    ASSERT_FALSE(labelArea(none).pixels.empty());
    // The click selected a crate: its name label shows; the crate made in Create mode is
    // selected in its place; once deleted, no label is left.
    EXPECT_GT(levelimages::compare(labelArea(selected), labelArea(none)).farShare, 0.05)
        << "nothing selected";
    EXPECT_LT(levelimages::compare(labelArea(created), labelArea(selected)).farShare, 0.02)
        << "the new crate is not the selected one";
    EXPECT_LT(levelimages::compare(labelArea(deleted), labelArea(none)).farShare, 0.01)
        << "the deleted crate is still selected";
    // The new crate stands on the ground in front of the others and goes again.
    EXPECT_GT(levelimages::compare(groundArea(created), groundArea(beforeCreate)).farShare, 0.01)
        << "no crate appeared";
    EXPECT_LT(levelimages::compare(groundArea(deleted), groundArea(beforeCreate)).farShare, 0.005)
        << "the crate was not deleted";
}

// A crate's lines in a saved objects file: its position, rotation and geometry scale lines.
std::map<std::string, std::string> savedCrates(const std::string& text)
{
    std::map<std::string, std::string> crates;
    std::istringstream in(text);
    std::string block, name;
    auto flush = [&]
    {
        if (!name.empty()) crates[name] = block;
        block.clear();
        name.clear();
    };
    for (std::string line; std::getline(in, line);)
    {
        if (line.rfind("Object.create ", 0) == 0) flush();
        if (line.rfind("Object.name Crate", 0) == 0)
            name = line.substr(12);
        else if (line.rfind("Object.absolutePosition ", 0) == 0 || line.rfind("Object.rotation ", 0) == 0 ||
                 line.rfind("Object.geometry.scale ", 0) == 0)
            block += line + "\n";
    }
    flush();
    return crates;
}

// The value of the line that starts with the key in a crate's lines, as three numbers.
std::vector<double> valueOf(const std::string& lines, const std::string& key)
{
    const std::size_t at = lines.find(key);
    if (at == std::string::npos) return {};
    return e2etest::numbersOf(lines.substr(at + key.size(), lines.find('\n', at) - at - key.size()));
}

// The middle of the screen, 400 x 300 pixels, where the crate and its gizmo are.
kv::ScreenPicture middleOf(const kv::ScreenPicture& p)
{
    return p.width >= 400 && p.height >= 300
               ? levelimages::crop(p, p.width / 2 - 200, p.height / 2 - 150, 400, 300)
               : kv::ScreenPicture();
}

// The middle of the screen with only the gizmos' colours (red, green, blue, cyan and the
// grabbed part's yellow) kept, each pixel within 60 of one put to it and all others black:
// the gizmo as drawn, without the swaying trees behind it.
kv::ScreenPicture gizmoColoursOf(const kv::ScreenPicture& p)
{
    kv::ScreenPicture out = middleOf(p);
    static const unsigned colours[] = {0xFF0000, 0x00FF00, 0x0000FF, 0x00FFFF, 0xFFFF00};
    for (std::size_t i = 0; i + 3 < out.pixels.size(); i += 4)
    {
        unsigned kept = 0;
        for (unsigned colour : colours)
        {
            bool near = true;
            for (int byte = 0; byte < 3; ++byte) // B, G, R
                near = near && std::abs(int(out.pixels[i + byte]) - int((colour >> (8 * byte)) & 0xFF)) < 60;
            if (near) kept = colour;
        }
        for (int byte = 0; byte < 3; ++byte)
            out.pixels[i + byte] = kv::u8((kept >> (8 * byte)) & 0xFF);
    }
    return out;
}

// Pixels in the middle of the screen within 60 of the colour (0xRRGGBB) in each channel, as
// the gizmos' parts are drawn.
int pixelsOfColour(const kv::ScreenPicture& p, unsigned colour)
{
    const kv::ScreenPicture middle = middleOf(p);
    int count = 0;
    for (std::size_t i = 0; i + 3 < middle.pixels.size(); i += 4)
    {
        bool near = true;
        for (int byte = 0; byte < 3; ++byte) // B, G, R
            near = near && std::abs(int(middle.pixels[i + byte]) - int((colour >> (8 * byte)) & 0xFF)) < 60;
        count += near;
    }
    return count;
}

TEST_F(ObjectEditorRun, TheGizmosMoveTurnAndScaleTheSelectedCrate)
{
    lookAtTheCrates();
    std::vector<ProgramStep> steps = {{"Debug.showMenus 0", 10},
                                      {"Object.saveAll level/Before.con", 5},
                                      {"ToolHandler.setToolActive ObjectEditor 1", 10}};
    auto add = [&](const std::vector<ProgramStep>& more)
    { steps.insert(steps.end(), more.begin(), more.end()); };
    const std::vector<ProgramStep> click = {{e2etest::Press, 1}, {e2etest::Release, 10}};
    // A grab by its key, then the mouse sideways (to the right for a positive count) with the
    // right button held.
    auto drag = [&](const std::string& grab, int pixels)
    {
        add(press(grab));
        add({{"Debug.injectMouseButton 1 1", 3},
             {"Debug.injectMouseMove " + std::to_string(pixels) + " 0", 3},
             {"Debug.injectMouseButton 1 0", 10},
             {Shot, 10}});
    };
    // The cursor rests at the centre, on Crate1: a click selects it.
    add(press("Space"));
    add(click);
    add({{Shot, 10}});
    // Each gizmo on the crate where it stands, then each drag.
    for (const char* mode : {"2", "3", "4"})
    {
        add(press(mode));
        add({{Shot, 10}});
    }
    add(press("2"));
    drag("x", 4);
    add(press("3"));
    drag("y", -2);
    add(press("4"));
    drag("c", -2);
    add({{"Object.saveAll level/After.con", 5}, {"quit"}});
    hostTheSampleLevel(steps, 300);
    ASSERT_FALSE(HasFatalFailure());

    // The gizmos show on the crate in the axis colours: the arrows and the ball, the rings
    // (the Z ring edge on under the view ring) and the cubes.
    const kv::ScreenPicture selected = shot(0), arrows = shot(1), rings = shot(2), cubes = shot(3);
    const unsigned red = 0xFF0000, green = 0x00FF00, blue = 0x0000FF, cyan = 0x00FFFF;
    struct Shown
    {
        const char* what;
        const kv::ScreenPicture& picture;
        std::vector<unsigned> colours;
    };
    for (const Shown& gizmo :
         {Shown{"arrows", arrows, {red, green, blue, cyan}}, Shown{"rings", rings, {red, green, cyan}},
          Shown{"cubes", cubes, {red, green, blue, cyan}}})
        for (unsigned colour : gizmo.colours)
            EXPECT_GT(pixelsOfColour(gizmo.picture, colour), pixelsOfColour(selected, colour) + 20)
                << gizmo.what << " without " << std::hex << colour;
    for (const auto& [picture, reference] :
         {std::pair{&arrows, "ObjectEditorMoveGizmo.tga"}, std::pair{&rings, "ObjectEditorRotateGizmo.tga"},
          std::pair{&cubes, "ObjectEditorScaleGizmo.tga"}})
        levelimages::expectLikeReference(levelimages::shrink(gizmoColoursOf(*picture)),
                                         fs::path(KV_TEST_DATA_DIR) / "e2e" / reference);
    EXPECT_GT(levelimages::compare(shot(4), arrows).farShare, 0.002) << "the drag moved nothing on screen";

    // Only the selected crate changed: moved along its X axis, turned about its Y axis and
    // scaled the same on all three axes.
    auto saved = [this](const char* name)
    {
        std::ifstream in(fs::path(home) / "Kv2031/Levels/Sample" / name, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    };
    const auto before = savedCrates(saved("Before.con"));
    const auto after = savedCrates(saved("After.con"));
    ASSERT_EQ(before.size(), 3u) << saved("Before.con");
    ASSERT_EQ(after.size(), 3u);
    for (const char* unchanged : {"Crate2", "Crate3"})
        EXPECT_EQ(after.at(unchanged), before.at(unchanged)) << unchanged;
    const std::string& crate = after.at("Crate1");
    const std::vector<double> was = valueOf(before.at("Crate1"), "Object.absolutePosition ");
    const std::vector<double> is = valueOf(crate, "Object.absolutePosition ");
    ASSERT_EQ(was.size(), 3u);
    ASSERT_EQ(is.size(), 3u) << crate;
    // The view looks along +z, so +x is to the right on screen: the crate follows the mouse.
    EXPECT_GT(is[0] - was[0], 0.05) << "a drag to the right moves the crate to the right: " << crate;
    EXPECT_NEAR(is[1], was[1], 1e-3) << crate;
    EXPECT_NEAR(is[2], was[2], 1e-3) << crate;
    const std::vector<double> turned = valueOf(crate, "Object.rotation ");
    ASSERT_EQ(turned.size(), 3u) << crate;
    EXPECT_GT(std::abs(turned[0]), 0.5) << "no turn about the up axis: " << crate;
    const std::vector<double> scale = valueOf(crate, "Object.geometry.scale ");
    ASSERT_EQ(scale.size(), 3u) << crate;
    EXPECT_GT(scale[0], 1.01) << crate;
    EXPECT_NEAR(scale[1], scale[0], 1e-4) << crate;
    EXPECT_NEAR(scale[2], scale[0], 1e-4) << crate;
}
} // namespace objecteditorrun
} // namespace
