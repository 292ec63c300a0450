// A player hosts the sample level from a copy whose content files are damaged in ways the game
// takes: AI scripts with lines that do not run, a level script with zero bytes after its last
// line, a search map and a palette longer than their data, a height map cut to half, a terrain
// palette emptied and a light map cut before the light maps are merged, and an empty
// matchmaking key map. The game plays on as before, and each file is named: in
// the log once per damaged line or file (the plug-ins' key map on their error output).
#include "ProgramRun.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using e2etest::freeLoopbackPort;
using e2etest::ProgramRun;
using e2etest::RunResult;

enum class Damage
{
    BadLines, // two lines no console member runs, appended
    Longer,   // 4 KB appended
    Zeros,    // zero bytes and a line appended
    Half,     // cut to half its length
    Empty,
};

struct DamagedFile
{
    const char* file;
    Damage damage;
    const char* named; // what the line that names it says
    int lines;         // lines naming it
    bool onErrorOutput;
};

const DamagedFile Files[] = {
    {"Kv2031/Levels/Sample/objects/ai/AISettings.con", Damage::BadLines,
     "script error in Kv2031/Levels/Sample/objects/ai/AISettings.con line ", 2, false},
    {"Kv2031/Levels/Sample/objects/ai/Templates.con", Damage::BadLines,
     "script error in Kv2031/Levels/Sample/objects/ai/Templates.con line ", 2, false},
    {"Kv2031/Levels/Sample/Pathfinding/LandLevel0Map.raw", Damage::Longer,
     "Kv2031/Levels/Sample/Pathfinding/LandLevel0Map.raw: bytes after its last block are ignored", 1, false},
    {"Kv2031/Levels/Sample/Heightmap.raw", Damage::Half,
     "Height map Kv2031/Levels/Sample/Heightmap.raw holds 8-bit samples", 1, false},
    {"Kv2031/Levels/Sample/ObjectLightmaps/Palette.act", Damage::Longer,
     "Palette Kv2031/Levels/Sample/ObjectLightmaps/Palette.act holds 4864 bytes", 1, false},
    {"Kv2031/Levels/Sample/Textures/TerrainPalette.act", Damage::Empty,
     "Kv2031/Levels/Sample/Textures/TerrainPalette.act is cut short", 1, false},
    {"Kv2031/Levels/Sample/Textures/lightmaps/Tile00x00_lgt.tga", Damage::Half,
     "Damaged file Kv2031/Levels/Sample/Textures/lightmaps/Tile00x00_lgt.tga skipped", 1, false},
    {"Kv2031/Levels/Sample/Weather.con", Damage::Zeros,
     "Script file Kv2031/Levels/Sample/Weather.con holds a zero byte in line ", 1, false},
    {"RidezurezirServers/MatchmakingKeyMap.ini", Damage::Empty, "MatchmakingKeyMap.ini: no key map entry", 1,
     true},
};

int count(const std::string& text, const std::string& part)
{
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

class DamagedContentNamed : public ProgramRun
{
protected:
    void damage(const DamagedFile& d)
    {
        const std::string shipped = read(d.file);
        switch (d.damage)
        {
        case Damage::BadLines:
            write(d.file, "\n\x01\x02garbage line\nAI.bogusMember 1\n");
            break;
        case Damage::Longer:
            write(d.file, std::string(4096, '\xA5'));
            break;
        case Damage::Zeros:
            write(d.file, std::string(4, '\0') + "rem after the zero bytes\n");
            break;
        case Damage::Half:
            overwrite(d.file, shipped.substr(0, shipped.size() / 2));
            break;
        case Damage::Empty:
            overwrite(d.file, "");
            break;
        }
    }
};

TEST_F(DamagedContentNamed, EachDamagedFileTheGameTakesIsNamedAndTheGamePlaysOn)
{
    keepBots();
    for (const DamagedFile& d : Files)
        damage(d);
    const std::uint16_t port = freeLoopbackPort();
    ASSERT_NE(port, 0);
    write("Settings/ServerSettings.con",
          "game.setServerIP 127.0.0.1\ngame.setServerPort " + std::to_string(port) + "\n");
    // Once the hosted game shows its spawn screen, a few frames on, the terrain's light maps are
    // merged (which reads the terrain palette), then the run ends.
    write("Tests/Marker.txt", "frames turned\n");
    smallGameWindow();
    runPaced({e2etest::WhenPointerShown, e2etest::pauseFrames(10),
              "GeometryTemplate.active SampleTerrain\nGeometryTemplate.mergeLightmaps 1 0.5\n"
              "FileManager.copyFile Tests/Marker.txt Tests/Done.txt\nquit"});
    captureErrors = true;
    const RunResult result = run({"+restart", "1", "+hostServer", "1"}, 180);
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(read("Tests/Done.txt"), "frames turned\n") << "the game did not go on";
    const std::string log = logText(), errors = read("stderr.txt");
    EXPECT_NE(log.find("AIMain initiated."), std::string::npos) << log;
    for (const DamagedFile& d : Files)
    {
        SCOPED_TRACE(d.file);
        EXPECT_EQ(count(d.onErrorOutput ? errors : log, d.named), d.lines) << log << errors;
    }
    for (const char* fault : {"Sanitizer", "runtime error"})
        EXPECT_EQ(errors.find(fault), std::string::npos) << errors;
}
} // namespace
