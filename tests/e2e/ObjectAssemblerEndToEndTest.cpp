// The object assembler on the sample level hosted as a player ("+hostServer 1"): a car is
// placed in the yard and the tool switched on from script lines, as a new user types them;
// then the player's keys: F8 hides and shows the car's part hierarchy, F5 reloads the car's
// scripts and rebuilds it where it stands. The status lines and the hierarchy are read from
// screenshots, the rebuild from the log.
#include "ProgramRun.h"
#include "ReferencePictures.h"

#include "KVMainNewRend/ScreenShot.h"

#include <gtest/gtest.h>

#include <filesystem>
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
        EXPECT_TRUE(levelimages::readPicture(fs::path(install) / kv::ScreenShots::fileName(index), picture))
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
    std::vector<ProgramStep> steps = {{"", 120},
                                      {"Debug.showMenus 0", 10},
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
} // namespace objectassemblerrun
} // namespace
