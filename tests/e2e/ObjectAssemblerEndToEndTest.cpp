// The object assembler on the sample level hosted as a player ("+hostServer 1"): a car is
// placed in the yard and the tool switched on from script lines, as a new user types them;
// then the player's keys and clicks: F8 hides and shows the car's part hierarchy, F5 reloads
// the car's scripts and rebuilds it where it stands; a click on a wheel, Move and one snap
// step move the wheel, F9 saves the car's scripts and F5 rebuilds it from them. The status
// lines, the hierarchy and the wheel are read from screenshots, the saves from the files and
// the rebuilds from the log.
#include "ProgramRun.h"
#include "ReferencePictures.h"

#include "KVMainNewRend/ScreenShot.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// Named apart from the other end-to-end files' helpers, which share one unity source.
namespace objectassemblerrun
{
namespace fs = std::filesystem;
using e2etest::ProgramRun;
using e2etest::ProgramStep;
using e2etest::RunResult;
using e2etest::Shot;

class ObjectAssemblerRun : public ProgramRun
{
protected:
    kv::ScreenPicture shot(int index) const
    {
        kv::ScreenPicture picture;
        EXPECT_TRUE(levelimages::readPicture(shotFile(index), picture))
            << "no screenshot " << index;
        return picture;
    }
    // The status lines: from the left edge, rows 22 to 52.
    static kv::ScreenPicture statusArea(const kv::ScreenPicture& p)
    {
        return p.width > 420 && p.height > 60 ? levelimages::crop(p, 0, 22, 420, 30) : kv::ScreenPicture();
    }
    // The first hierarchy line: from the left edge, rows 56 to 72.
    static kv::ScreenPicture treeArea(const kv::ScreenPicture& p)
    {
        return p.width > 130 && p.height > 80 ? levelimages::crop(p, 0, 56, 130, 16) : kv::ScreenPicture();
    }
    static std::vector<ProgramStep> press(const std::string& key)
    {
        return {{"Debug.injectKey " + key + " 1", 3}, {"Debug.injectKey " + key + " 0", 10}};
    }
};

TEST_F(ObjectAssemblerRun, ShowsTheCarsHierarchyAndF5RebuildsItInPlace)
{
    // A round that starts long after the test is over: the player stays in his free camera.
    write("Settings/ServerSettings.con", "\ngame.serverGameStartDelay 3600\ngame.setServerPort " +
                                             std::to_string(e2etest::freeLoopbackPort()) + "\n");
    std::vector<ProgramStep> steps = {{"Debug.showMenus 0", 10},
                                      {"Object.create kv_car 262/21/246", 30},
                                      {Shot, 10},
                                      {"ToolHandler.setToolActive ObjectAssembler 1", 10},
                                      {Shot, 10}};
    auto add = [&](const std::vector<ProgramStep>& more)
    { steps.insert(steps.end(), more.begin(), more.end()); };
    add(press("F8"));
    add({{Shot, 10}});
    add(press("F8"));
    add({{Shot, 10}});
    add(press("F5"));
    add({{Shot, 5}, {"quit"}});
    runSteps(steps);
    captureErrors = true;
    const RunResult result = run({"+restart", "1", "+hostServer", "1"}, 150);
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 0) << read("stderr.txt");

    const kv::ScreenPicture off = shot(0), on = shot(1), hidden = shot(2), shown = shot(3), rebuilt = shot(4);
    ASSERT_FALSE(statusArea(off).pixels.empty());
    // "Edit mode: Select", "Physics: Enabled" and the active template appear with the tool.
    EXPECT_GT(levelimages::compare(statusArea(on), statusArea(off)).farShare, 0.02) << "no status lines";
    // F8 takes the car's hierarchy line away and brings it back.
    EXPECT_GT(levelimages::compare(treeArea(on), treeArea(hidden)).farShare, 0.03) << "F8 hid no hierarchy";
    EXPECT_LT(levelimages::compare(treeArea(shown), treeArea(on)).farShare, 0.01)
        << "F8 did not show it again";
    // After the rebuild the overlay shows the same car again.
    EXPECT_LT(levelimages::compare(treeArea(rebuilt), treeArea(on)).farShare, 0.01);

    const std::string log = logText();
    EXPECT_NE(log.find("kv_car reloaded from Objects/Vehicles/Land/kv_car/, 1 object(s) rebuilt"),
              std::string::npos)
        << log;
}
// Just below the screen's centre, 120 x 45 pixels: the lower part of the clicked wheel,
// under its gizmo.
kv::ScreenPicture wheelArea(const kv::ScreenPicture& p)
{
    return p.width >= 300 && p.height >= 200
               ? levelimages::crop(p, p.width / 2 - 42, p.height / 2 - 54, 120, 45)
               : kv::ScreenPicture();
}

TEST_F(ObjectAssemblerRun, AClickedWheelMovedOneSnapStepIsSavedAndRebuiltThere)
{
    write("Settings/ServerSettings.con", "\ngame.serverGameStartDelay 3600\ngame.setServerPort " +
                                             std::to_string(e2etest::freeLoopbackPort()) + "\n");
    // The waiting view looks along +z; F11 stands the car at rest 4 units above the ground
    // 5 units ahead, so that its left rear wheel is under the screen's centre.
    placeWaitingView("258.3/23/240");

    const std::vector<ProgramStep> click = {{e2etest::Press, 1}, {e2etest::Release, 10}};
    std::vector<ProgramStep> steps = {{"Debug.showMenus 0", 10},
                                      {"Object.create kv_car 259.2/20/245", 120},
                                      {"ToolHandler.setToolActive ObjectAssembler 1", 10}};
    auto add = [&](const std::vector<ProgramStep>& more)
    { steps.insert(steps.end(), more.begin(), more.end()); };
    add(press("F11"));
    add({{"", 30}});
    // The cursor rests at the centre: a click there selects the wheel; Move, an 'x' grab and
    // one step forward.
    add(press("Space"));
    add(click);
    add(press("2"));
    add(press("x"));
    add({{Shot, 10}});
    add(press("l"));
    add({{Shot, 10}});
    // F9 saves, F5 rebuilds from the save (physics on); F11 twice stands it at rest again.
    add(press("F9"));
    add(press("F5"));
    add(press("F11"));
    add(press("F11"));
    add({{"", 30}, {Shot, 5}, {"quit"}});
    runSteps(steps);
    captureErrors = true;
    const RunResult result = run({"+restart", "1", "+hostServer", "1"}, 200);
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 0) << read("stderr.txt");

    // The wheel moved one step along its engine's x axis, written on its own line.
    const std::string saved = [&]
    {
        std::ifstream in(fs::path(home) / "Kv2031/Levels/Sample/object/kv_car.con", std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }();
    ASSERT_FALSE(saved.empty()) << "F9 wrote no kv_car.con";
    EXPECT_TRUE(std::regex_search(saved, std::regex("setPosition -?(0\\.8|1)/-0\\.5/-?1\\.3\n"))) << saved;
    const std::string log = logText();
    EXPECT_NE(log.find("kv_car reloaded from the level's object/kv_car.con, 1 object(s) rebuilt"),
              std::string::npos)
        << log;

    // The step moved the wheel on screen, and the rebuilt car has it at its new place.
    const kv::ScreenPicture grabbed = shot(0), stepped = shot(1), rebuilt = shot(2);
    ASSERT_FALSE(wheelArea(grabbed).pixels.empty());
    EXPECT_GT(levelimages::compare(wheelArea(stepped), wheelArea(grabbed)).farShare, 0.03)
        << "the wheel did not move on screen";
    // Without the gizmo, which the rebuild's empty selection no longer draws.
    EXPECT_LT(levelimages::compare(wheelArea(rebuilt), wheelArea(stepped)).farShare,
              levelimages::compare(wheelArea(rebuilt), wheelArea(grabbed)).farShare / 3)
        << "the rebuilt car's wheel is not at its new place";
}
} // namespace objectassemblerrun
} // namespace
