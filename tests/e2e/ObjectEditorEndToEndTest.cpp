// The object editor on the sample level hosted as a player ("+hostServer 1"): the tool is
// switched on from a script line, then the player types as he would: a space hands the mouse
// to the editor's cursor, the number keys pick the modes and the mouse clicks select, create
// and delete crates. The status lines at the bottom right, the cursor cross, the selected
// object's name label and the crates are read from screenshots.
#include "ProgramRun.h"
#include "ReferencePictures.h"

#include "KVMainNewRend/ScreenShot.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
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
        EXPECT_TRUE(levelimages::readPicture(fs::path(install) / kv::ScreenShots::fileName(index), picture))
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
};

TEST_F(ObjectEditorRun, ASpaceTakesTheCursorAndTheNumberKeysNameTheirModes)
{
    // A round that starts long after the test is over: the player stays in his free camera.
    write("Settings/ServerSettings.con", "\ngame.serverGameStartDelay 3600\ngame.setServerPort " +
                                             std::to_string(e2etest::freeLoopbackPort()) + "\n");
    std::vector<ProgramStep> steps = {
        {"", 120}, {Shot, 10}, {"ToolHandler.setToolActive ObjectEditor 1", 10}, {Shot, 10}};
    auto add = [&](const std::vector<ProgramStep>& more)
    { steps.insert(steps.end(), more.begin(), more.end()); };
    add(press("Space"));
    add(press("4"));
    add({{Shot, 10}});
    add(press("1"));
    add({{Shot, 5}, {"quit"}});
    runSteps(steps);
    captureErrors = true;
    const RunResult result = run({"+restart", "1", "+hostServer", "1"}, 150);
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 0) << read("stderr.txt");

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
    // The cursor cross shows at the centre once the tool is on, and stays: no mouse moved it.
    EXPECT_GT(greenerNearCentre(off, select), 20);
    EXPECT_GT(greenerNearCentre(off, selectAgain), 20);
    EXPECT_LT(greenerNearCentre(select, selectAgain), 5) << "the cross stays at the centre";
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
    // The waiting view of both teams: the eye a metre above the ground, looking along +z at
    // the sample level's crates 10 m ahead.
    std::istringstream shipped(read("Kv2031/Levels/Sample/Init.con"));
    std::string init;
    for (std::string line; std::getline(shipped, line);)
    {
        if (line.rfind("game.setBeforeSpawnCameraPosition ", 0) == 0)
            line = line.substr(0, line.rfind(' ')) + " 258.3/20.6/240";
        init += line + "\n";
    }
    std::ofstream(fs::path(install) / "Kv2031/Levels/Sample/Init.con", std::ios::trunc) << init;
    write("Settings/ServerSettings.con", "\ngame.serverGameStartDelay 3600\ngame.setServerPort " +
                                             std::to_string(e2etest::freeLoopbackPort()) + "\n");
    std::vector<ProgramStep> steps = {{"", 120}, {"Debug.showMenus 0", 10},
                                      {"ToolHandler.setToolActive ObjectEditor 1", 10}};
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
    runSteps(steps);
    captureErrors = true;
    const RunResult result = run({"+restart", "1", "+hostServer", "1"}, 150);
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 0) << read("stderr.txt");

    const kv::ScreenPicture none = shot(0), selected = shot(1), beforeCreate = shot(2), created = shot(3),
                            deleted = shot(4);
    ASSERT_FALSE(labelArea(none).pixels.empty());
    // The click selected a crate: its name label shows; the crate made in Create mode is
    // selected in its place; once deleted, no label is left.
    EXPECT_GT(levelimages::compare(labelArea(selected), labelArea(none)).farShare, 0.05) << "nothing selected";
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
} // namespace objecteditorrun
} // namespace
