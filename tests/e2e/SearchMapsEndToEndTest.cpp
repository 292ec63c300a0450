// The sample level's search maps on a dedicated server of the level made an AI level: its AI
// script declares the maps; the developer's "AI.createAllMaps" on a read-only install without
// them writes the level's Pathfinding/ files into the player's copy of the level's folder, a
// later start loads them from there without writing them again, and a damaged map file is
// reported and survived.
#include "ProgramRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

namespace
{
using e2etest::freeLoopbackPort;
using e2etest::ProgramRun;
using e2etest::RunResult;
namespace fs = std::filesystem;

constexpr const char* Maps = "Kv2031/Levels/Sample/Pathfinding";
const char* const MapFiles[] = {"LandLevel0Map.raw", "LandLevel1Map.raw", "LandLevel2Map.raw",
                                "SeaLevel0Map.raw",  "SeaLevel1Map.raw",  "SeaLevel2Map.raw",
                                "Soldier.raw",       "SoldierInfo.raw",   "Tank.raw",
                                "TankInfo.raw",      "Boat.raw",          "BoatInfo.raw"};

class SearchMapsRun : public ProgramRun
{
protected:
    void SetUp() override
    {
        ProgramRun::SetUp();
        const std::uint16_t port = freeLoopbackPort();
        ASSERT_NE(port, 0);
        write("Settings/ServerSettings.con",
              "game.setServerIP 127.0.0.1\ngame.setServerPort " + std::to_string(port) + "\n");
        keepBots();
    }

    // Hosts the level; lines run once its objects stand, then the program quits. With
    // readOnly the install is read-only for the run, which leaves it as it was.
    void host(const std::string& lines, bool readOnly = false)
    {
        if (!scheduled) write("Settings/Default.con", "\nDebug.runScriptAfterFrames 3 Tests/Lines.con\n");
        scheduled = true;
        fs::remove(fs::path(install) / "Tests/Lines.con");
        write("Tests/Lines.con", lines + "FileManager.copyFile Tests/Marker.txt Tests/Done.txt\nquit\n");
        fs::remove(fs::path(install) / "Tests/Marker.txt");
        fs::remove(fs::path(install) / "Tests/Done.txt");
        write("Tests/Marker.txt", "lines run\n");
        const RunResult result =
            readOnly ? runReadOnly({"+restart", "1", "+dedicated", "1"}, 120, "kv2031-no-video")
                     : run({"+restart", "1", "+dedicated", "1"}, 120, "kv2031-no-video");
        ASSERT_TRUE(result.finished);
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(read("Tests/Done.txt"), "lines run\n") << logText();
    }

    bool scheduled = false;

    // A map file of the install, and one the program wrote (the player's copy).
    fs::path mapFile(const std::string& name) const { return fs::path(install) / Maps / name; }
    fs::path madeFile(const std::string& name) const { return fs::path(home) / Maps / name; }

    std::map<std::string, fs::file_time_type> writeTimes() const
    {
        std::map<std::string, fs::file_time_type> times;
        for (const char* name : MapFiles)
            if (fs::exists(madeFile(name))) times[name] = fs::last_write_time(madeFile(name));
        return times;
    }
};

TEST_F(SearchMapsRun, CreateAllMapsWritesTheMapsAndALaterStartLoadsThem)
{
    fs::remove_all(fs::path(install) / Maps);
    host("AI.createAllMaps\n", true);
    for (const char* name : MapFiles)
        EXPECT_TRUE(fs::exists(madeFile(name))) << name << " written";
    EXPECT_GT(fs::file_size(madeFile("LandLevel0Map.raw")), 20u);
    const auto written = writeTimes();
    ASSERT_EQ(written.size(), std::size(MapFiles));

    // The next start's AI script loads them from the player's copy; nothing writes them again.
    fs::remove_all(fs::path(home) / "Logs");
    host("", true);
    EXPECT_EQ(writeTimes(), written);
    const std::string log = logText();
    EXPECT_NE(log.find("AIMain initiated."), std::string::npos) << log;
    for (const char* failure : {"Search map file", "Search grid", "Strategic map"})
        EXPECT_EQ(log.find(failure), std::string::npos) << "no map failed to load:\n" << log;
}

TEST_F(SearchMapsRun, ADamagedMapFileIsReportedAndTheServerRunsOn)
{
    const struct
    {
        const char* file;
        std::string bytes;
    } damages[] = {
        {"LandLevel1Map.raw", std::string(7, '\x01')}, // ends inside its header
        {"TankInfo.raw", std::string("FOREIGN HEADER") + std::string(64, '\xff')},
    };
    for (const auto& d : damages)
    {
        SCOPED_TRACE(d.file);
        fs::remove_all(fs::path(home) / "Logs");
        std::ofstream(mapFile(d.file), std::ios::binary | std::ios::trunc) << d.bytes;
        host("");
        const std::string log = logText();
        EXPECT_NE(log.find(d.file), std::string::npos) << "the log names the damaged file:\n" << log;
        // Put the shipped file back for the next case.
        fs::copy_file(fs::path(KV_DATA_DIR) / Maps / d.file, mapFile(d.file),
                      fs::copy_options::overwrite_existing);
    }
}
} // namespace
