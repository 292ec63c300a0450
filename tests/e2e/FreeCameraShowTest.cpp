// The sample level's show ("./run.sh --sample-level": the level's show script after the first
// frame) as a viewer meets it: W, S and the arrows fly its free camera, the mouse turns it,
// Escape brings up the main menu and takes it down again, and the console key opens the
// console over the level and closes it. Keys and mouse moves are injected; what the viewer
// sees is compared screenshot to screenshot.
#include "ProgramRun.h"
#include "ReferencePictures.h"

#include "KVMainNewRend/ScreenShot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
// Named apart from the other end-to-end files' helpers, which share one unity source.
namespace freecamerashow
{
namespace fs = std::filesystem;
using e2etest::ProgramRun;
using e2etest::RunResult;
using e2etest::Shot;

class FreeCameraShow : public ProgramRun
{
protected:
    kv::ScreenPicture shot(int index) const
    {
        kv::ScreenPicture picture;
        EXPECT_TRUE(levelimages::readPicture(shotFile(index), picture))
            << "no screenshot " << index;
        return levelimages::shrink(picture);
    }
    static fs::path reference(const std::string& name) { return fs::path(KV_TEST_DATA_DIR) / "e2e" / name; }
};

// A view left alone stays below Still; a view that moved or turned differs in many more
// pixels. The copy's trees stand still: their sway from shot to shot grows the slower the
// frames come.
constexpr double Still = 0.03;
constexpr double Moved = 0.06;

TEST_F(FreeCameraShow, TheKeysAndTheMouseFlyTheCameraAndEscapeAndTheConsoleKeyWork)
{
    write("Settings/Default.con", "\nDebug.runScriptAfterFrames 1 Kv2031/Levels/Sample/Show.con\n");
    // Keys are held over input ticks: the camera flies by the tick, however fast or slow the
    // frames come (stepped, a frame is a tick).
    steppedFrames = true;
    const std::string still = e2etest::pauseFrames(20);
    std::vector<std::string> steps = {"treeRenderer.swayEnable 0", e2etest::pauseFrames(60), Shot, still, Shot};
    auto add = [&](const std::vector<std::string>& more) { steps.insert(steps.end(), more.begin(), more.end()); };
    // The turn first, while the yard's house and trees are in view.
    add({"Debug.injectMouseMove 150 0", Shot});
    add(e2etest::holdKey("W", 30));
    add({Shot});
    add(e2etest::holdKey("S", 45));
    add({Shot});
    add(e2etest::holdKey("Up", 45));
    add({Shot});
    for (const char* key : {"Escape", "Escape", "`", "`"})
    {
        add(e2etest::holdKey(key, 2));
        add({Shot});
    }
    add({"quit"});
    runPaced(steps);
    captureErrors = true;
    const RunResult result = run({"+restart", "1"}, 150);
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 0) << read("stderr.txt");
    // Without a sound device (the test's run has none) the level's sounds are quietly off.
    EXPECT_EQ(logText().find("cannot be played"), std::string::npos) << logText();
    // The show runs the level's scene without a game: none of its lines asks for one.
    EXPECT_EQ(logText().find("Unknown object or method!"), std::string::npos) << logText();

    const kv::ScreenPicture alone = shot(0), start = shot(1), turned = shot(2), forward = shot(3),
                            back = shot(4), arrow = shot(5), menus = shot(6), again = shot(7),
                            console = shot(8), closed = shot(9);
    EXPECT_LT(levelimages::compare(start, alone).farShare, Still) << "the view moves on its own";
    EXPECT_GT(levelimages::compare(turned, start).farShare, Moved) << "the mouse did not turn the camera";
    EXPECT_GT(levelimages::compare(forward, turned).farShare, Moved) << "W did not fly the camera";
    EXPECT_GT(levelimages::compare(back, forward).farShare, Moved) << "S did not fly the camera";
    EXPECT_GT(levelimages::compare(arrow, back).farShare, Moved) << "the arrow key did not fly the camera";

    // Escape: the main menu in place of the level; Escape again: the level as it was left.
    kv::ScreenPicture mainMenu;
    ASSERT_TRUE(levelimages::readPicture(reference("MainMenu.tga"), mainMenu));
    EXPECT_LT(levelimages::compare(menus, mainMenu).mean, 8.0) << "Escape did not bring up the main menu";
    EXPECT_LT(levelimages::compare(again, arrow).farShare, Still) << "Escape did not return to the level";

    // The console key: the console's band over the level, then the level again.
    EXPECT_GT(levelimages::compare(console, again).farShare, 0.05) << "the console did not open";
    EXPECT_LT(levelimages::compare(closed, again).farShare, Still) << "the console did not close";
}

// The sum of every colour channel of a picture.
double brightness(const kv::ScreenPicture& p)
{
    double sum = 0;
    for (std::size_t i = 0; i + 3 < p.pixels.size(); i += 4)
        sum += double(p.pixels[i]) + p.pixels[i + 1] + p.pixels[i + 2];
    return sum;
}

// The level's rain falls around the viewer: light streaks over the view that move from frame
// to frame, and a still, darker view once the layer is switched off. The frames are stepped:
// on a loaded machine a frame of the wall clock's length let the trees sway as far between
// two shots as the rain fell.
TEST_F(FreeCameraShow, RainFallsOverTheSampleLevel)
{
    keepRain();
    steppedFrames = true;
    write("Settings/Default.con", "\nDebug.runScriptAfterFrames 1 Kv2031/Levels/Sample/Show.con\n");
    runSteps({{"", 60}, {Shot, 6}, {Shot, 2}, {"WPart.active 0", 6}, {Shot, 6}, {Shot, 2}, {"quit"}});
    const RunResult result = run({"+restart", "1"}, 150);
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 0);

    const kv::ScreenPicture rain = shot(0), rainLater = shot(1), dry = shot(2), dryLater = shot(3);
    const double wet = levelimages::compare(rain, rainLater).mean;
    const double still = levelimages::compare(dry, dryLater).mean;
    RecordProperty("rainMovesMean", std::to_string(wet));
    RecordProperty("dryMovesMean", std::to_string(still));
    EXPECT_GT(wet, 2 * still + 0.05) << "the rain does not fall";
    // Swaying trees move light and dark about; the streaks only add light.
    const double sway = std::abs(brightness(dryLater) - brightness(dry));
    RecordProperty("rainLight", std::to_string(brightness(rain) - brightness(dry)));
    RecordProperty("swayLight", std::to_string(sway));
    EXPECT_GT(brightness(rain) - brightness(dry), 2 * sway) << "no light streaks over the view";
}
// The rain falls in front of the objects as well: a crate just ahead of the camera fills the
// middle of the view, and streaks move over it (drawn before the objects' meshes, they would
// be covered there).
TEST_F(FreeCameraShow, RainFallsInFrontOfACrateNearTheCamera)
{
    keepRain();
    // Only streaks between 1 m (nearer ones are not drawn) and the crate fall in front of it:
    // of the level's rain, 400 streaks within 20 m of the camera, hardly ever one, and where
    // the streaks lie depends on the run. The copy's rain falls within 3 m of the camera, 3000
    // streaks: a dozen or so fall in front of the crate's face.
    std::string weather = read(SampleWeather);
    for (const auto& [shipped, copy] :
         {std::pair<std::string, std::string>{"WPart.radius 20\n", "WPart.radius 3\n"},
          {"WPart.numParticles 400\n", "WPart.numParticles 3000\n"}})
    {
        ASSERT_NE(weather.find(shipped), std::string::npos) << shipped;
        weather.replace(weather.find(shipped), shipped.size(), copy);
    }
    overwrite(SampleWeather, weather);
    write("Settings/Default.con", "\nDebug.runScriptAfterFrames 1 Kv2031/Levels/Sample/Show.con\n");
    // The show's camera stands at 238/29/221 looking along yaw 25, pitch 6: the crate 2.5 m ahead.
    runSteps({{"", 60},
              {Shot, 2},
              // Trees swaying behind the crate's edges would move the dry view too, the more so
              // the slower the frames come.
              {"Object.create Crate 239.05/28.74/223.25\ntreeRenderer.swayEnable 0", 10},
              {Shot, 6},
              {Shot, 2},
              {"WPart.active 0", 6},
              {Shot, 6},
              {Shot, 2},
              {"quit"}});
    const RunResult result = run({"+restart", "1"}, 150);
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 0);

    // The upper half of the middle fifth of the view: the crate's face, nothing behind it.
    auto middle = [](const kv::ScreenPicture& p)
    { return levelimages::crop(p, p.width * 2 / 5, p.height * 2 / 5, p.width / 5, p.height / 10); };
    const kv::ScreenPicture open = middle(shot(0)), rain = middle(shot(1)), rainLater = middle(shot(2)),
                            dry = middle(shot(3)), dryLater = middle(shot(4));
    ASSERT_FALSE(dry.pixels.empty());
    EXPECT_GT(levelimages::compare(dry, open).farShare, 0.3) << "no crate in the middle of the view";
    const double wet = levelimages::compare(rain, rainLater).mean;
    const double still = levelimages::compare(dry, dryLater).mean;
    RecordProperty("rainOverCrateMean", std::to_string(wet));
    RecordProperty("dryCrateMean", std::to_string(still));
    EXPECT_GT(wet, 2 * still + 0.05) << "no rain falls in front of the crate";
}

// Pixels of the debug colours of portal polygons in collision objects in the full-size
// screenshot: the outline 0xFF00FF left and right of the column `split`, and the normal 0xFF88FF.
struct PortalPixels
{
    int outlineLeft = 0, outlineRight = 0, normal = 0;
    int total() const { return outlineLeft + outlineRight + normal; }
};

PortalPixels portalPixels(const fs::path& file, int split)
{
    PortalPixels count;
    kv::ScreenPicture p;
    if (!levelimages::readPicture(file, p)) return {-1, -1, -1};
    for (std::size_t i = 0; i + 3 < p.pixels.size(); i += 4)
    {
        const int b = p.pixels[i], g = p.pixels[i + 1], r = p.pixels[i + 2];
        if (r < 220 || b < 220) continue;
        const int x = int(i / 4 % p.width);
        if (g < 60)
            ++(x < split ? count.outlineLeft : count.outlineRight);
        else if (g > 100 && g < 170)
            ++count.normal;
    }
    return count;
}

// "Portal.showStats 1" typed at the console outlines the portals in both houses' doors over
// the view, also the door on the far side of the house ahead (the outlines pass through
// walls) and the one in the left house's wall, which the house's own meshes would cover if
// they were drawn after the lines; 0 takes the outlines away again.
TEST_F(FreeCameraShow, PortalStatsOutlineTheHousesDoorways)
{
    write("Settings/Default.con", "\nDebug.runScriptAfterFrames 1 Kv2031/Levels/Sample/Show.con\n");
    runSteps({{"", 60},
              {Shot, 5},
              {"Portal.showStats 1", 5},
              {Shot, 5},
              {"Portal.showStats 0", 5},
              {Shot, 5},
              {"quit"}});
    const RunResult result = run({"+restart", "1"}, 150);
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 0) << read("stderr.txt");
    // The left house's door lies left of this column, the house ahead right of it.
    constexpr int Split = 200;
    const PortalPixels before = portalPixels(shotFile(0), Split);
    const PortalPixels shown = portalPixels(shotFile(1), Split);
    const PortalPixels after = portalPixels(shotFile(2), Split);
    RecordProperty("outlinePixels",
                   std::to_string(shown.outlineLeft) + "/" + std::to_string(shown.outlineRight));
    EXPECT_EQ(before.total(), 0);
    EXPECT_GT(shown.outlineLeft, 10) << "no outline in the left house's door";
    EXPECT_GT(shown.outlineRight, 10) << "no outline of the door behind the house ahead";
    EXPECT_GT(shown.normal, 10) << "no doorway normal";
    EXPECT_EQ(after.total(), 0);
}
} // namespace freecamerashow
} // namespace
