/*
 * Writes small ini files into a temporary folder, reads them with KeyMap or readPluginSettings,
 * and compares the values read and the text sent to stderr. The larger tests run a table of cases,
 * where a SCOPED_TRACE names the failing row and a TempDir made for each row keeps its file apart
 * from the others. Where stderr matters, the capture opens before the file is read and has to be
 * closed before the next capture can start.
 */
#include "plugins/common/KeyMap.h"
#include "plugins/common/PluginSettings.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

using namespace vesk::matchmaking::lobby;

namespace
{
using Entry = std::tuple<std::string, std::string, std::string>;

// Copies the entries into tuples, so that one EXPECT_EQ compares group, key, value and list order
// at once.
std::vector<Entry> entriesOf(const KeyMap& keys)
{
    std::vector<Entry> out;
    for (const KeyMapEntry& e : keys.entries())
        out.emplace_back(e.group, e.key, e.value);
    return out;
}
} // namespace

TEST(KeyMap, Lines)
{
    struct Case
    {
        const char* what;
        std::string file;
        std::vector<Entry> entries; // list order: the file's last line first
    };
    // 10 + 250 + 1 characters before the line end make 261, past the 255 that a later row keeps.
    // The entries around it must survive, and no tail of it may be read as a line of its own.
    const std::string longLine = "info.long=" + std::string(250, 'x') + ";\n";
    // An array with a known size, since the text holds a null character: read as a plain C string
    // it would end at info.d and lose info.e. The row passes sizeof - 1 to leave out the closing
    // null.
    static const char controls[] = "info.a=1;\ninfo.b\x01=2;\ninfo.c=\t3;\ninfo.d=\0;\ninfo.e=5;\n";
    // The 255-character row counts its line end: 7 for "info.x=", 246 for the value, then ';' and
    // the newline. In the control characters row, info.b, info.c and info.d are dropped whole
    // while the lines before and after them stay.
    const Case cases[] = {
        {"two entries",
         "info.hostname=hostname;\nplayers.name=player;\n",
         {{"players", "name", "player"}, {"info", "hostname", "hostname"}}},
        {"value without ';' keeps its line end",
         "info.hostname=svname\ninfo.mapname=map\r\ninfo.last=end",
         {{"info", "last", "end"}, {"info", "mapname", "map\r\n"}, {"info", "hostname", "svname\n"}}},
        {"comments after ';' or '#'",
         "info.hostname=svname; the name\ninfo.mapname=map#x;y\n",
         {{"info", "mapname", "map"}, {"info", "hostname", "svname"}}},
        {"no '=', no '.', empty and comment lines",
         "info.hostname\nhostname=svname;\n\n# note\n;\ninfo.a=b;\n",
         {{"info", "a", "b"}}},
        {"doubled separators",
         "info..hostname==svname;;\n..rules.x=y;\n",
         {{"rules", "x", "y"}, {"info", "hostname", "svname"}}},
        {"spaces stay", "rules.Time Limit= Time Limit ;\n", {{"rules", "Time Limit", " Time Limit "}}},
        {"overlong line skipped whole",
         "info.a=1;\n" + longLine + "info.b=2;\n",
         {{"info", "b", "2"}, {"info", "a", "1"}}},
        {"line of 255 characters kept",
         "info.x=" + std::string(246, 'y') + ";\n",
         {{"info", "x", std::string(246, 'y')}}},
        {"control characters",
         std::string(controls, sizeof(controls) - 1),
         {{"info", "e", "5"}, {"info", "a", "1"}}},
        {"a line with only separators", "...===;;;\n", {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        testsupport::TempDir dir("kvkeymap");
        dir.write("map.ini", c.file);
        testing::internal::CaptureStderr();
        KeyMap keys(dir / "map.ini");
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(entriesOf(keys), c.entries);
        EXPECT_EQ(keys.size(), c.entries.size());
        EXPECT_EQ(keys.path(), dir / "map.ini");
    }
}

// Lookup is by key alone, without a group: "playername" is found under players just as "hostname"
// is under info. Of two lines for hostname the later wins, which fits entries() listing the last
// line first.
TEST(KeyMap, LookupTakesTheLaterLineAndKeepsUnlistedKeys)
{
    testsupport::TempDir dir("kvkeymap");
    dir.write("map.ini", "info.hostname=first;\nplayers.playername=player;\ninfo.hostname=second;\n");
    KeyMap keys(dir / "map.ini");
    EXPECT_EQ(keys.lookup("hostname"), "second");
    EXPECT_EQ(keys.lookup("playername"), "player");
    EXPECT_EQ(keys.lookup("HostName"), "HostName"); // letter case counts
    EXPECT_EQ(keys.lookup("mapname"), "mapname");
    EXPECT_EQ(keys.lookup(""), "");
}

// A file that holds no entry (empty, cut before its first line ends in a value, or only
// damaged lines) is named in one line, however many services read it; a file with entries
// says nothing.
TEST(KeyMap, AFileWithoutEntriesIsNamedInOneLine)
{
    struct Case
    {
        const char* what;
        std::string file;
        // Messages expected from both maps together.
        int lines;
    };
    const Case cases[] = {
        {"empty", "", 1},
        {"cut in its first line", "info.hostn", 1},
        {"damaged lines only", "info.a\x01=1;\n...===;;;\n", 1},
        {"one entry", "info.hostname=hostname;\n", 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        testsupport::TempDir dir("kvkeymap");
        dir.write("MatchmakingKeyMap.ini", c.file);
        testing::internal::CaptureStderr();
        KeyMap keys(dir / "MatchmakingKeyMap.ini");
        // Reads the same path while the capture is still open: a message per map would give 2
        // where 1 is expected.
        const KeyMap secondService(dir / "MatchmakingKeyMap.ini");
        const std::string err = testing::internal::GetCapturedStderr();
        // The message text is part of the joined name, so the search wants the full path directly
        // followed by it.
        const std::string line = dir / "MatchmakingKeyMap.ini: no key map entry";
        int named = 0;
        for (std::size_t at = err.find(line); at != std::string::npos; at = err.find(line, at + 1))
            ++named;
        EXPECT_EQ(named, c.lines) << err;
        EXPECT_EQ(keys.lookup("hostname"), "hostname");
    }
}

TEST(KeyMap, MissingFileIsReportedAndLeavesTheMapEmpty)
{
    testsupport::TempDir dir("kvkeymap");
    // The subfolder is not created either, so both folder and file are missing.
    const std::string path = dir / "RidezurezirServers/MatchmakingKeyMap.ini";
    testing::internal::CaptureStderr();
    KeyMap keys(path);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(keys.size(), 0u);
    EXPECT_EQ(keys.lookup("hostname"), "hostname");
    EXPECT_NE(err.find("Error locating file: Error: Couldn't find Key Map file: " + path), std::string::npos)
        << err;
}

TEST(PluginSettings, FileValuesAndDamagedLines)
{
    // The built-in values come from a default-constructed object, so the rows need not repeat the
    // game key or the broadcast address. A refused line must leave its setting at these.
    const PluginSettings defaults;
    struct Case
    {
        const char* what;
        const char* file; // null: no file
        std::string gameKey, masterHost;
        std::uint16_t listPort;
        std::uint32_t maxPairs;
        const char* logged; // on stderr; null: nothing
    };
    // The accepted key has six characters and so has "ab\cde", so that row is refused for its
    // backslash and not for its length. A refused setting is expected by its quoted name on
    // stderr, while a line without '=' or '.' passes silently. The port value that keeps its
    // "\r\n" must still read as 38900.
    const Case cases[] = {
        {"missing file", nullptr, defaults.gameKey, "127.0.0.1", 28900, 2048, "built-in settings"},
        {"values", "game.key=tK3yQ9;\nmaster.host=master.example;\nmaster.listPort=38900;\ncaps.pairs=100;\n",
         "tK3yQ9", "master.example", 38900, 100, nullptr},
        {"line end kept by a value without ';'", "master.listPort=38900\r\ncaps.pairs=7\n", defaults.gameKey,
         "127.0.0.1", 38900, 7, nullptr},
        {"game key of another length", "game.key=abc;\n", defaults.gameKey, "127.0.0.1", 28900, 2048,
         "\"game.key\""},
        {"game key with a separator", "game.key=ab\\cde;\n", defaults.gameKey, "127.0.0.1", 28900, 2048,
         "\"game.key\""},
        {"port out of range", "master.listPort=99999;\n", defaults.gameKey, "127.0.0.1", 28900, 2048,
         "\"master.listPort\""},
        {"not a number", "caps.pairs=12x;\n", defaults.gameKey, "127.0.0.1", 28900, 2048, "\"caps.pairs\""},
        {"host with a space", "master.host=a b;\n", defaults.gameKey, "127.0.0.1", 28900, 2048,
         "\"master.host\""},
        {"unknown setting", "master.color=red;\n", defaults.gameKey, "127.0.0.1", 28900, 2048,
         "\"master.color\""},
        {"no '=' and no '.'", "caps.pairs 5;\ncaps=5;\n", defaults.gameKey, "127.0.0.1", 28900, 2048,
         nullptr},
        {"control character", "caps.pairs=5\x02;\n", defaults.gameKey, "127.0.0.1", 28900, 2048,
         "control character"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        testsupport::TempDir dir("kvsettings");
        if (c.file != nullptr) dir.write("settings.ini", c.file);
        testing::internal::CaptureStderr();
        PluginSettings s = readPluginSettings(dir / "settings.ini");
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(s.gameKey, c.gameKey);
        EXPECT_EQ(s.masterHost, c.masterHost);
        EXPECT_EQ(s.masterListPort, c.listPort);
        EXPECT_EQ(s.maxPairs, c.maxPairs);
        // No row sets this address, so a change here would mean that a line reached the wrong
        // setting.
        EXPECT_EQ(s.lanBroadcastAddress, defaults.lanBroadcastAddress);
        if (c.logged != nullptr)
            EXPECT_NE(err.find(c.logged), std::string::npos) << err;
        else
            EXPECT_EQ(err, "");
        // The game key is never written out, neither the one in use nor a refused one.
        EXPECT_EQ(err.find(s.gameKey), std::string::npos);
        EXPECT_EQ(err.find("ab\\cde"), std::string::npos);
    }
}
