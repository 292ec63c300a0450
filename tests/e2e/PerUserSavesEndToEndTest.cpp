// The console's saves on a read-only install, in the program hosting the sample level: the
// templates, level-of-detail selectors, sky and weather saved over the level's own files, the
// animation tweak scripts and cache and a skeleton all go into the player's folder, and the
// install is left as it was.
#include "ProgramRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace
{
// Named apart from the other end-to-end files' helpers, which share one unity source.
namespace perusersaves
{
namespace fs = std::filesystem;
using e2etest::ProgramRun;

class PerUserSavesRun : public ProgramRun
{
protected:
    // Hosts the level on the read-only install and runs the lines once the menus are up; the
    // run leaves the install as it was.
    void host(const std::vector<std::string>& lines)
    {
        fs::remove_all(fs::path(install) / "Tests");
        fs::remove_all(fs::path(home) / "Logs");
        overwrite("Settings/Default.con", readFile(fs::path(KV_DATA_DIR) / "Settings/Default.con"));
        std::vector<std::string> chain = lines;
        chain.push_back("quit");
        runLines(chain);
        const e2etest::RunResult result = runReadOnly({"+restart", "1", "+hostServer", "1"}, 150);
        ASSERT_TRUE(result.finished);
        EXPECT_EQ(result.exitCode, 0) << logText();
    }
};

TEST_F(PerUserSavesRun, TheConsolesSavesGoToThePlayersFolder)
{
    ASSERT_FALSE(serveOnFreePort().empty());
    write("Settings/ServerSettings.con", "\ngame.serverGameStartDelay 3600\n");
    const std::string level = "Kv2031/Levels/Sample/";
    host({"GeometryTemplate.saveAll " + level + "GeometryTemplates.con",
          "LodSelectorTemplate.saveAll " + level + "LodSelectorTemplates.con",
          "Sky.saveAll " + level + "Sky.con", "Weather.saveAll " + level + "Weather.con",
          "AnimationStateMachine.writeAnimationSpeedChanges", "AnimationStateMachine.saveAnimationCache",
          "ObjectTemplate.create AnimatedBundle rig", "ObjectTemplate.buildSkeleton rig.ske"});
    const struct
    {
        std::string file;
        const char* holds;
    } saved[] = {
        {level + "GeometryTemplates.con", "GeometryTemplate.create "},
        {level + "LodSelectorTemplates.con", ""},
        {level + "Sky.con", "Sky.initSky"},
        {level + "Weather.con", "Weather.initWeather"},
        {"Animations/MiscAnimationsTweaking.con", ""},
        {"cache/animationCache.dat", ""},
        {"ToolsOutput/rig.ske", ""},
    };
    for (const auto& s : saved)
    {
        SCOPED_TRACE(s.file);
        EXPECT_TRUE(fs::exists(fs::path(home) / s.file)) << logText();
        EXPECT_NE(readUser(s.file).find(s.holds), std::string::npos);
    }
    // The level's own files are as shipped.
    EXPECT_EQ(read(level + "Sky.con"), readFile(fs::path(KV_DATA_DIR) / level / "Sky.con"));
}
} // namespace perusersaves
} // namespace
