// The server list cache: the saved file against a golden file, the rows and the join
// service's servers it brings back, texts from servers that must stay texts, and the
// files it survives.
#include "InternetJoinFixture.h"

#include "console/IConsole.h"
#include "support/LogCapture.h"
#include "support/TestPaths.h"

#include "KVMainNewRend/Setup.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using mmtest::InternetJoinFixture;
using Lines = std::vector<std::string>;

namespace
{
// Follows the internet server list to a console script and back. Rows come from a browse or from
// addServerRow, saving writes one block of "game." lines for each row, and loading adds the rows
// again and hands each server to the join service as an "add" request. Tests call startPage first,
// since without join services nothing is written. The requests helper returns the requests so far
// and forgets them, so a bare call to it clears what came before the step under test.
constexpr const char* CacheFile = "Settings/Profiles/Custom/ServerList.con";

std::string golden()
{
    // Binary mode keeps line endings as they are, so the comparison is byte for byte. A file that
    // cannot be opened gives an empty text, and the comparison then fails.
    std::ifstream in(std::string(KV_TEST_DATA_DIR) + "/ui/ServerList.con", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class ServerListCache : public InternetJoinFixture
{
protected:
    // Every cell of every row but the icons.
    std::vector<Lines> rows() const
    {
        std::vector<Lines> all;
        for (int r = 0; r < list()->getNumRows(); ++r)
        {
            Lines cells;
            // Columns 0 and 1 hold the icons, which are not text to compare.
            for (int c = 2; c < list()->getColumnCount(); ++c)
                cells.push_back(list()->getCellText(c, r));
            all.push_back(cells);
        }
        return all;
    }
};
} // namespace

TEST_F(ServerListCache, SavedListEqualsTheGoldenFile)
{
    startPage();
    menu->UpdateInternetServers();
    // Hiding the page is what saves the list here; the test never calls saveServerList itself.
    menu->PostHideInternetServers();
    ASSERT_TRUE(folder->exists(CacheFile));
    EXPECT_EQ(folder->read(CacheFile), golden());
}

TEST_F(ServerListCache, LoadingRestoresTheRowsAndHandsEveryServerBack)
{
    folder->write(CacheFile, golden());
    // The page starts without servers, so the rows below can come only from the file.
    startPage({});
    ASSERT_TRUE(menu->LoadInternetServers());
    EXPECT_EQ(column(2), Lines({"> A %B C", "> war zone", "> Bravo"}));
    EXPECT_EQ(column(6), Lines({"RED_CANYON", "ALPINE", "ZULU_COAST"}));
    EXPECT_EQ(column(3), Lines({"12/32", "8/16", "0/8"}));
    EXPECT_EQ(column(12), Lines({"zeve v1.1", "0.0-other", "zeve v1.1"}));
    EXPECT_EQ(menu->numServers, 3);
    // 12 + 8 + 0 players from the three rows.
    EXPECT_EQ(menu->numPlayers, 20);
    float r, g, b, a;
    list()->getCellColor(2, 0, &r, &g, &b, &a);
    EXPECT_FLOAT_EQ(r, 0.6796f) << "a version with a blank is this version again";

    // Reading the requests also empties them, which leaves the later check with nothing but the
    // refresh.
    Lines sent = requests();
    ASSERT_EQ(sent.size(), 3u);
    // The info text is put together again from the row: "> " is taken off the name, "12/32" is
    // split into numplayers and maxplayers, and the ping appears both as an argument and as the
    // last key.
    EXPECT_EQ(sent[0], "add 10.0.0.1 23000 150 \\status\\3\\version\\zeve v1.1\\dedicated\\1\\password\\0"
                       "\\maxplayers\\32\\numplayers\\12\\gametype\\CONQUEST\\mapname\\RED_CANYON"
                       "\\hostport\\14567\\hostname\\A %B C\\ping\\150");
    // The servers are known by their query ports again: they can be queried at once.
    EXPECT_EQ(front->join->findServerId("10.0.0.5", "14567"), 23001u);
    // Each row is asked at its query port, not its game port: the third one at 23001.
    menu->RefreshInternetServers();
    EXPECT_EQ(requests(), Lines({"aux 10.0.0.1 23000 5", "aux 10.0.0.2 23000 5", "aux 10.0.0.5 23001 5"}));
}

TEST_F(ServerListCache, TextsFromServersStayTexts)
{
    startPage({});
    // Line breaks, quotes, backslashes, escapes and control bytes in every text a server sends.
    kv::ui::ServerRow hostile{"x\"\ngame.end\nquit \\ %32 \x01",
                              "10.0.0.7",
                              "14567",
                              "Map_\r\nquit",
                              "3",
                              "9",
                              "conq \"quoted\"",
                              "60",
                              "1\nquit",
                              "1",
                              "3\n\x7f",
                              "ver\tsion"};
    front->addServerRow(false, hostile);
    // A harmless row after the hostile one shows whether broken text in the first block would
    // spoil the next.
    front->addServerRow(
        false, kv::ui::ServerRow{"Plain", "10.0.0.8", "1", "M", "0", "8", "CTF", "10", "0", "0", "1", "v"});
    // The cells are compared as the list shows them, because adding a row already changes some
    // texts, such as the prefix of the name.
    std::vector<Lines> saved = rows();
    menu->saveServerList();
    std::string text = folder->read(CacheFile);
    Lines lines;
    for (std::size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
        lines.push_back(text.substr(at, end - at));
    // 2 * (15 + 1) = 32. A line break written raw from any text would raise this number.
    ASSERT_EQ(lines.size(), 32u) << "two blocks of 15 lines, each followed by an empty line";
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (i % 16 == 15)
            EXPECT_EQ(lines[i], "");
        else
            EXPECT_TRUE(lines[i].starts_with("game.")) << lines[i];
    // A carriage return would go unnoticed above, since the text is split at line feeds only.
    EXPECT_EQ(text.find('\r'), std::string::npos);

    // Without clearing, the old rows would still be there and the comparison would prove nothing
    // about loading.
    list()->clearRows();
    testsupport::LogCapture log;
    ASSERT_TRUE(menu->LoadInternetServers());
    EXPECT_EQ(rows(), saved);
    EXPECT_FALSE(setup->quitRequested);
    EXPECT_FALSE(log.contains("skipped"));
}

// A backslash in a cached text would start a key of its own in the info text handed back to
// the service (a name "x\\ping\\1" setting the row's ping): each value stays one value.
TEST_F(ServerListCache, CachedTextsSetNoOtherKeysOfTheInfoText)
{
    startPage({});
    struct Case
    {
        kv::ui::ServerRow row;
        const char* key;
        const char* value;
    };
    const Case cases[] = {
        {{"x\\ping\\1\\hostport\\9", "10.0.0.1", "14567", "M", "1", "8", "CTF", "60", "0", "0", "1", "v"},
         "hostname",
         "x_ping_1_hostport_9"},
        {{"Map", "10.0.0.2", "14567", "Red\\ping\\2", "1", "8", "CTF", "60", "0", "0", "1", "v"},
         "mapname",
         "Red_ping_2"},
        {{"Ver", "10.0.0.3", "14567", "M", "1", "8", "CTF\\hostport", "60", "0", "0", "1", "v\\ping\\3"},
         "version",
         "v_ping_3"},
    };
    for (const Case& c : cases)
        front->addServerRow(false, c.row);
    menu->saveServerList();
    list()->clearRows();
    // Drops earlier requests so that sent holds just what the load asks for, one for each case and
    // in the order of the rows.
    requests();
    ASSERT_TRUE(menu->LoadInternetServers());
    const Lines sent = requests();
    ASSERT_EQ(sent.size(), std::size(cases));
    // The order in which the info text lists its keys; a value in field 2k + 1 belongs to key k.
    const Lines keys = {"status",   "version", "dedicated", "password", "maxplayers", "numplayers",
                        "gametype", "mapname", "hostport",  "hostname", "ping"};
    for (std::size_t i = 0; i < sent.size(); ++i)
    {
        SCOPED_TRACE(sent[i]);
        // "add <address> <port> <ping> <info>"
        std::size_t at = 0;
        // Passing four blanks skips "add", the address, the port and the ping. The rest is taken
        // whole, as the info text may contain blanks itself.
        for (int blank = 0; blank < 4; ++blank)
            at = sent[i].find(' ', at) + 1;
        const std::string info = sent[i].substr(at);
        Lines fields;
        // Starting at 1 passes the leading backslash. The condition includes the end of the text,
        // so an empty last value still counts as a field.
        for (std::size_t from = 1, end; from <= info.size(); from = end + 1)
        {
            end = info.find('\\', from);
            if (end == std::string::npos) end = info.size();
            fields.push_back(info.substr(from, end - from));
        }
        // Eleven pairs make 22 fields. A backslash surviving in any value would split it and raise
        // the count, which also covers the game type of the third case.
        ASSERT_EQ(fields.size(), 2 * keys.size());
        for (std::size_t k = 0; k < keys.size(); ++k)
        {
            EXPECT_EQ(fields[2 * k], keys[k]);
            if (keys[k] == cases[i].key)
            {
                EXPECT_EQ(fields[2 * k + 1], cases[i].value);
            }
        }
        EXPECT_EQ(fields.back(), "60") << "the row's own ping";
        // "hostport" is key 8, so its value is field 2 * 8 + 1 = 17.
        EXPECT_EQ(fields[17], "14567") << "the row's own host port";
    }
}

TEST_F(ServerListCache, OtherLinesAreSkippedAndNeverRun)
{
    startPage({});
    // The third line is "quit", the sixth "exit" and the seventh has an open quote. The block must
    // outlive them: its good lines still make a row when game.end is reached.
    folder->write(CacheFile,
                  "game.begin\ngame.hostname \"Odd\"\nquit\ngame.hostip 10.0.0.3\ngame.hostport 1\n"
                  "exit\ngame.mapname \"unterminated\ngame.ping 5 6\ngame.nosuchmember 1\n"
                  "game.end\n\x01\xff garbage\ngame.hostname \"NoEnd\"\n");
    testsupport::LogCapture log;
    ASSERT_TRUE(menu->LoadInternetServers());
    EXPECT_FALSE(setup->quitRequested);
    EXPECT_TRUE(log.contains("ServerList.con line 3 was skipped"));
    EXPECT_TRUE(log.contains("ServerList.con line 7 was skipped"));
    EXPECT_EQ(column(2), Lines({"> Odd"})) << "a block without game.end adds nothing";
    EXPECT_EQ(column(8), Lines({"10.0.0.3"}));
    // The text with the open quote is dropped as a whole, so the map stays empty instead of
    // holding a part of it.
    EXPECT_EQ(column(6), Lines({""}));
}

TEST_F(ServerListCache, EdgeCasesOfSavingAndLoading)
{
    // No join services: nothing is written.
    menu->saveServerList();
    EXPECT_FALSE(folder->exists(CacheFile));

    startPage({});
    // An empty list writes an empty file; reading it adds nothing and asks for nothing.
    menu->saveServerList();
    EXPECT_EQ(folder->read(CacheFile), "");
    EXPECT_TRUE(menu->LoadInternetServers());
    EXPECT_TRUE(requests().empty());

    // Players without "/" or with it first write both counts empty; an unknown server has query port 0.
    front->addServerRow(
        false, kv::ui::ServerRow{"P", "10.0.0.1", "1", "M", "8", "", "CTF", "10", "0", "0", "1", "v"});
    // The cell normally reads "8/" for this row; it is overwritten to get a text with no slash at
    // all.
    list()->setCellText(3, 0, "8", 1, 1, 1, 1);
    menu->saveServerList();
    std::string text = folder->read(CacheFile);
    EXPECT_NE(text.find("game.queryport 0\ngame.mapname \"M\"\ngame.numPlayers \ngame.maxPlayers \n"),
              std::string::npos)
        << text;

    // A missing file asks the master server for a full list instead.
    ASSERT_TRUE(std::remove((*folder / CacheFile).c_str()) == 0);
    // Forgets the requests so far, so that "full" has to come from the load of the missing file.
    requests();
    EXPECT_TRUE(menu->LoadInternetServers());
    EXPECT_EQ(requests(), Lines({"full"}));
    // The row from before is gone too: the list is emptied even when there is no file to fill it.
    EXPECT_EQ(list()->getNumRows(), 0);
}

TEST_F(ServerListCache, TheGameMembersOfTheFileReachTheHost)
{
    ASSERT_NE(vesk::tyr3::io::mainConsole, nullptr);
    startPage({});
    // Settings scripts reach them as they reach every "game." member.
    folder->write("Settings/Cached.con", "game.begin\ngame.hostname Console\ngame.hostip 10.0.0.4\n"
                                         "game.hostport 14567\ngame.queryport 23004\ngame.ping 33\ngame.end\n"
                                         "game.setDefaultIp 10.0.0.5 14567\n");
    std::string result;
    EXPECT_TRUE(vesk::tyr3::io::mainConsole->run("Settings/Cached.con", {}, result)) << result;
    EXPECT_EQ(column(2), Lines({"> Console"}));
    // The lookup takes the game port and returns the query port, so the script's queryport has
    // reached the service.
    EXPECT_EQ(front->join->findServerId("10.0.0.4", "14567"), 23004u);
    EXPECT_EQ(menu->ip1, "10.0.0.5");
    EXPECT_EQ(menu->port, 14567);
}
