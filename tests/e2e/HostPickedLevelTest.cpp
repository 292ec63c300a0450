// The level picked on the host page is the level hosted, and the README's terrain-editor
// recipe works on it: the editor switched on by a script before any level is loaded starts
// once the picked level is, a space and the held primary button raise a hill, and the saved
// height map and the editor's quick save go to the per-user copy of the level's folder while
// the install stays as shipped. Input comes as injected mouse moves, clicks and keys.
#include "ProgramRun.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
// Named apart from the other end-to-end files' helpers, which share one unity source.
namespace hostpickedrun
{
namespace fs = std::filesystem;
using e2etest::ProgramRun;
using e2etest::ProgramStep;
using e2etest::RunResult;

std::string moveBy(int countsX, int countsY)
{
    return "Debug.injectMouseMove " + std::to_string(countsX) + " " + std::to_string(countsY);
}

// From the centre to the main menu's Host game; from the top-left corner to the host page's
// second level ("SampleRoam", after "Sample"); from the bottom-right corner to its Host.
const std::string ToHostGame = moveBy(0, -65);
const std::string ToTopLeft = moveBy(-2000, -2000);
const std::string ToBottomRight = moveBy(2000, 2000);
const std::string ToSecondLevel = moveBy(83, 134);
const std::string ToHost = moveBy(-192, -90);
constexpr const char* RoamLevel = "Kv2031/Levels/SampleRoam/";

std::string fileText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

std::vector<int> samples(const fs::path& path)
{
    const std::string bytes = fileText(path);
    std::vector<int> out;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
        out.push_back(std::uint8_t(bytes[i]) | (std::uint8_t(bytes[i + 1]) << 8));
    return out;
}

using HostPickedRun = ProgramRun;

TEST_F(HostPickedRun, ThePickedLevelIsHostedAndTheTerrainEditorOfTheRecipeEditsItsPerUserCopy)
{
    ASSERT_FALSE(serveOnFreePort().empty());
    write("Settings/ServerSettings.con", "\ngame.serverGameStartDelay 3600\n");
    const std::string installSettings = read("Settings/ServerSettings.con");
    const std::string installMapList = read("Settings/maplist.con");

    // The recipe's script runs at the menu, before any level is loaded.
    std::vector<ProgramStep> steps = {{"TerrainEditor.enable", 10}};
    steps.push_back({ToHostGame});
    steps.push_back({e2etest::Press});
    steps.push_back({e2etest::Release, 20});
    e2etest::clickFrom(steps, ToTopLeft, ToSecondLevel);
    e2etest::clickFrom(steps, ToBottomRight, ToHost);
    steps.back().framesAfter = 120;
    steps.push_back({"Debug.injectKey Space 1", 3});
    steps.push_back({"Debug.injectKey Space 0", 10});
    steps.push_back({e2etest::Press, 40});
    steps.push_back({e2etest::Release, 10});
    steps.push_back({"TerrainEditor.saveHeightMap Heightmap", 10});
    steps.push_back({"quit"});
    runSteps(steps);
    const RunResult result = run({"+restart", "1"}, 150);
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 0) << logText();
    const std::string log = logText();
    EXPECT_NE(log.find("Hosting level SampleRoam on port"), std::string::npos) << log;
    EXPECT_NE(log.find("TerrainEditor: starts once a level is loaded"), std::string::npos) << log;

    // The install's level and settings are as shipped (and as the test wrote them).
    const fs::path shipped = fs::path(KV_DATA_DIR) / RoamLevel;
    const std::vector<int> original = samples(shipped / "Heightmap.raw");
    ASSERT_FALSE(original.empty());
    EXPECT_TRUE(samples(fs::path(install) / RoamLevel / "Heightmap.raw") == original) << "the install was written";
    EXPECT_FALSE(fs::exists(fs::path(install) / RoamLevel / "teqsave.raw"));
    EXPECT_EQ(read("Settings/ServerSettings.con"), installSettings);
    EXPECT_EQ(read("Settings/maplist.con"), installMapList);

    // The per-user copy holds the quick save of the loaded ground and the hill.
    const fs::path copy = fs::path(home) / RoamLevel;
    EXPECT_TRUE(samples(copy / "teqsave.raw") == original) << "no quick save of the loaded ground";
    const std::vector<int> saved = samples(copy / "Heightmap.raw");
    ASSERT_EQ(saved.size(), original.size()) << log;
    int raised = 0, lowered = 0;
    for (std::size_t i = 0; i < saved.size(); ++i)
    {
        raised += saved[i] > original[i];
        lowered += saved[i] < original[i];
    }
    EXPECT_GT(raised, 4);
    EXPECT_EQ(lowered, 0);
    EXPECT_TRUE(fs::exists(fs::path(home) / "Settings/maplist.con"));
    EXPECT_TRUE(fs::exists(fs::path(home) / "Settings/ServerSettings.con"));
}
} // namespace hostpickedrun
} // namespace
