// The terrain editor on the RoamTerrain sample level hosted as a player ("+hostServer 1"): the
// editor is switched on by a console line, a space switches it to Edit and holding the primary
// mouse button raises a hill under the brush; the player saves the height map in the per-user
// copy of the level's folder and, after a restart, the editor's quick save of the loaded ground
// holds the hill.
#include "MenuClicks.h"
#include "ProgramRun.h"
#include "ReferencePictures.h"

#include "KVMainNewRend/ScreenShot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// Named apart from the other end-to-end files' helpers, which share one unity source.
namespace terraineditorrun
{
namespace fs = std::filesystem;
using e2etest::ProgramRun;
using e2etest::ProgramStep;
using e2etest::RunResult;

constexpr int Side = 256;
constexpr const char* Level = "Kv2031/Levels/SampleRoam/";

class TerrainEditorRun : public ProgramRun
{
protected:
    // A file of the level's folder in the install, and of its per-user copy, where the editor
    // writes.
    std::string levelFile(const std::string& name) const { return (fs::path(install) / Level / name).string(); }
    std::string savedFile(const std::string& name) const { return (fs::path(home) / Level / name).string(); }
    static std::vector<int> samples(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<int> out;
        for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
            out.push_back(std::uint8_t(bytes[i]) | (std::uint8_t(bytes[i + 1]) << 8));
        return out;
    }
    // The level hosted, its round far off: the player stays at his waiting place (230/40/190
    // or 280/40/230, looking along +z).
    void hostTheRoamLevel()
    {
        write("Settings/maplist.con", "\ngame.addLevel SampleRoam\ngame.setCurrentLevel SampleRoam\n");
        write("Settings/ServerSettings.con", "\ngame.serverGameStartDelay 3600\ngame.setServerPort " +
                                                 std::to_string(e2etest::freeLoopbackPort()) + "\n");
    }
    static std::vector<ProgramStep> press(const std::string& key)
    {
        return {{"Debug.injectKey " + key + " 1", 3}, {"Debug.injectKey " + key + " 0", 10}};
    }
};

TEST_F(TerrainEditorRun, HoldingThePrimaryButtonInEditRaisesAHillThatASaveKeepsOverARestart)
{
    const std::vector<int> original = samples(levelFile("Heightmap.raw"));
    ASSERT_EQ(original.size(), std::size_t(Side * Side));
    const std::string defaults = read("Settings/Default.con");
    hostTheRoamLevel();

    std::vector<ProgramStep> steps = {{"", 120}, {e2etest::Shot, 10}, {"TerrainEditor.enable", 10}};
    const std::vector<ProgramStep> space = press("Space");
    steps.insert(steps.end(), space.begin(), space.end());
    steps.push_back({e2etest::Shot, 10});
    steps.push_back({e2etest::Press, 40});
    steps.push_back({e2etest::Release, 10});
    steps.push_back({"TerrainEditor.saveHeightMap Heightmap", 10});
    steps.push_back({"quit", 0});
    runSteps(steps);
    captureErrors = true;
    RunResult result = run({"+restart", "1", "+hostServer", "1"}, 150);
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 0) << read("stderr.txt");

    // The status lines at the bottom (the value at the left, camera and mode from x 680) came
    // with the editor.
    kv::ScreenPicture off, on;
    ASSERT_TRUE(levelimages::readPicture(shotFile(0), off));
    ASSERT_TRUE(levelimages::readPicture(shotFile(1), on));
    ASSERT_GT(off.width, 680);
    // The editor's camera starts where the player looked from, so the picture behind the lines
    // stays: only the lines' own width from x 680 is compared.
    const auto bottomRight = [](const kv::ScreenPicture& p)
    { return levelimages::crop(p, 680, p.height - 44, 120, 44); };
    const auto bottomLeft = [](const kv::ScreenPicture& p) { return levelimages::crop(p, 0, p.height - 24, 200, 24); };
    EXPECT_GT(levelimages::compare(bottomRight(on), bottomRight(off)).farShare, 0.02) << "no camera and mode lines";
    EXPECT_GT(levelimages::compare(bottomLeft(on), bottomLeft(off)).farShare, 0.02) << "no value line";

    EXPECT_TRUE(samples(levelFile("Heightmap.raw")) == original) << "the install's height map was written";
    const std::vector<int> saved = samples(savedFile("Heightmap.raw"));
    ASSERT_EQ(saved.size(), original.size()) << logText();
    // The brush lay 150 m ahead of the waiting place, 2 m a sample: somewhere in the rows
    // of z 170 to 195, raised, and nothing lowered.
    int raised = 0, lowered = 0, highest = 0;
    for (std::size_t i = 0; i < saved.size(); ++i)
    {
        if (saved[i] > original[i]) ++raised;
        if (saved[i] < original[i]) ++lowered;
        highest = std::max(highest, saved[i] - original[i]);
    }
    EXPECT_GT(raised, 4);
    EXPECT_LE(raised, 64) << "only the samples under the 8 x 8 brush";
    EXPECT_EQ(lowered, 0);
    EXPECT_GT(highest, 1000) << "a hill of some metres";

    // A restart loads the level with the saved height map: the editor's quick save of the
    // loaded ground (written as it is switched on) holds the hill.
    std::ofstream(fs::path(install) / "Settings/Default.con", std::ios::trunc) << defaults;
    fs::remove_all(fs::path(install) / "Tests");
    // The first run's map list (in the per-user folder, read first) moved on to the next level.
    fs::remove(fs::path(home) / "Settings/maplist.con");
    hostTheRoamLevel();
    runSteps({{"TerrainEditor.enable", 20}, {"quit", 0}});
    result = run({"+restart", "1", "+hostServer", "1"}, 150);
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 0) << read("stderr.txt");
    const std::vector<int> reloaded = samples(savedFile("teqsave.raw"));
    EXPECT_TRUE(reloaded == saved) << "the hill is there after the restart; " << reloaded.size() << " samples, "
                                   << (reloaded == original ? "the original ground" : "another ground");
}

// The share of the picture's rows from `top` to `bottom` in the colour of the sky at its top
// left corner (each channel within 16).
double skyShare(const kv::ScreenPicture& p, unsigned top, unsigned bottom)
{
    const std::size_t corner = (std::size_t(8) * p.width + 4) * 4;
    std::size_t sky = 0, all = 0;
    for (unsigned y = top; y < bottom && y < p.height; ++y)
        for (unsigned x = 0; x < p.width; ++x, ++all)
        {
            const std::size_t i = (std::size_t(y) * p.width + x) * 4;
            bool near = true;
            for (std::size_t c = 0; c < 3; ++c)
                near = near && std::abs(int(p.pixels[i + c]) - int(p.pixels[corner + c])) <= 16;
            sky += near;
        }
    return all ? double(sky) / double(all) : 1.0;
}

// The terrain editor's recipe (docs/editing.md) as a player follows it: the settings script switches the editor on 300
// frames in, at the menu; the player hosts SampleRoam from the host page with its default
// start delay (so the spawn screen comes up), presses space and holds the left button. The
// view is the player's waiting view over the level, not the sky; the hill rises 150 m in front
// of it; the next start from the host page loads the saved ground.
TEST_F(TerrainEditorRun, TheRecipeFromTheHostPageRaisesAHillInFrontOfTheViewThatTheNextStartLoads)
{
    using namespace e2etest::menuclicks;
    const std::vector<int> original = samples(levelFile("Heightmap.raw"));
    ASSERT_EQ(original.size(), std::size_t(Side * Side));
    ASSERT_FALSE(serveOnFreePort().empty());
    write("edit.con", "TerrainEditor.enable\n");
    write("Settings/Default.con", "\nDebug.runScriptAfterFrames 300 edit.con\n");
    const std::string recipe = read("Settings/Default.con");
    // Host game, the host page's second level (SampleRoam, from the top-left corner), Host.
    const auto hostRoam = [](std::vector<ProgramStep>& steps)
    {
        for (const ProgramStep& s : fromCentre(ToHostButton))
            steps.push_back(s);
        click(steps, ToTopLeft, moveBy(83, 134));
        click(steps, ToBottomRight, ToRightBottomButton);
        steps.back().framesAfter = 400;
    };

    std::vector<ProgramStep> steps = {{"", 30}};
    hostRoam(steps);
    steps.push_back({e2etest::Shot, 10});
    key(steps, "Space");
    steps.push_back({e2etest::Press, 60});
    steps.push_back({e2etest::Release, 10});
    steps.push_back({e2etest::Shot, 10});
    steps.push_back({"TerrainEditor.saveHeightMap Heightmap", 10});
    steps.push_back({"quit"});
    runSteps(steps);
    captureErrors = true;
    RunResult result = run({"+restart", "1"}, 150);
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 0) << read("stderr.txt");
    ASSERT_NE(logText().find("Hosting level SampleRoam on port"), std::string::npos) << logText();

    // The editor looks from the player's view: ground and water below the horizon.
    kv::ScreenPicture started, edited;
    ASSERT_TRUE(levelimages::readPicture(shotFile(0), started));
    ASSERT_TRUE(levelimages::readPicture(shotFile(1), edited));
    for (const kv::ScreenPicture* shot : {&started, &edited})
        EXPECT_LT(skyShare(*shot, shot->height * 5 / 8, shot->height - 50), 0.1) << "the view shows the sky";

    const std::vector<int> saved = samples(savedFile("Heightmap.raw"));
    ASSERT_EQ(saved.size(), original.size()) << logText();
    // The brush lay 150 m ahead of the waiting place (230/40/190 or 280/40/230, along +z), 2 m
    // a sample.
    int raised = 0, lowered = 0, highest = 0;
    double sumX = 0, sumZ = 0;
    for (std::size_t i = 0; i < saved.size(); ++i)
    {
        if (saved[i] < original[i]) ++lowered;
        if (saved[i] <= original[i]) continue;
        ++raised;
        sumX += double(i % Side) * 2.0;
        sumZ += double(i / Side) * 2.0;
        highest = std::max(highest, saved[i] - original[i]);
    }
    ASSERT_GT(raised, 4);
    EXPECT_EQ(lowered, 0);
    EXPECT_GT(highest, 1000) << "a hill of some metres";
    const double x = sumX / raised, z = sumZ / raised;
    const bool ahead = std::hypot(x - 237, z - 347) < 12 || std::hypot(x - 287, z - 387) < 12;
    EXPECT_TRUE(ahead) << "the hill stands at " << x << "/" << z;

    // The next start, the recipe's line still in the settings: the editor's quick save of the
    // loaded ground holds the hill, and the view is the level's again.
    fs::remove_all(fs::path(install) / "Tests");
    fs::remove_all(fs::path(home) / "ScreenShots");
    std::ofstream(fs::path(install) / "Settings/Default.con", std::ios::trunc) << recipe;
    steps = {{"", 30}};
    hostRoam(steps);
    steps.push_back({e2etest::Shot, 10});
    steps.push_back({"quit"});
    runSteps(steps);
    result = run({"+restart", "1"}, 150);
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 0) << read("stderr.txt");
    EXPECT_TRUE(samples(savedFile("teqsave.raw")) == saved) << "the next start loaded another ground";
    kv::ScreenPicture again;
    ASSERT_TRUE(levelimages::readPicture(shotFile(0), again));
    EXPECT_LT(skyShare(again, again.height * 5 / 8, again.height - 50), 0.1) << "the view shows the sky";
}
} // namespace terraineditorrun
} // namespace
