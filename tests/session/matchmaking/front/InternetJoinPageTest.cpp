// The internet join page: rows of the browsed servers with their cells, colours and the
// counters, the heading sorts, refresh and selection queries, and the page's hiding.
#include "InternetJoinFixture.h"

#include "gui/classes/ValueData.h"

#include <gtest/gtest.h>

using mmtest::InternetJoinFixture;
using Lines = std::vector<std::string>;

// Drives the internet join page through the menu's own methods and checks both ends: the request
// lines the test join service receives and the rows, colours and counters the page shows.
// startPage loads the services and makes three servers known, but the list stays empty until an
// update asks for them. Answers have arrived by the time a menu call returns, so the tests read
// the list straight away. Reading the requests also empties them, which is why many tests call
// requests() just to drop the lines of their setup.
TEST_F(InternetJoinFixture, FullUpdateFillsTheListWithCellsColoursAndCounts)
{
    startPage();
    ASSERT_TRUE(menu->UpdateInternetServers());
    EXPECT_EQ(requests(), Lines({"full"}));
    ASSERT_EQ(list()->getNumRows(), 3);
    // The percent sign in the first name must reach the cell unchanged.
    EXPECT_EQ(column(2), Lines({"> A %B C", "> war zone", "> Bravo"}));
    EXPECT_EQ(column(3), Lines({"12/32", "8/16", "0/8"}));
    EXPECT_EQ(column(5), Lines({"CONQUEST", "CTF", "COOP"}));
    EXPECT_EQ(column(6), Lines({"RED_CANYON", "ALPINE", "ZULU_COAST"}));
    EXPECT_EQ(column(8), Lines({"10.0.0.1", "10.0.0.2", "10.0.0.5"}));
    EXPECT_EQ(column(9), Lines({"14567", "14568", "14567"}));
    EXPECT_EQ(column(12)[1], "0.0-other");
    EXPECT_EQ(list()->selectedRow, 0) << "the first row to arrive is selected";
    EXPECT_EQ(column(4), Lines({"150", "20", "45"}));
    EXPECT_EQ(menu->numServers, 3);
    // The sum of the players in the three rows: 12 + 8 + 0.
    EXPECT_EQ(menu->numPlayers, 20);

    float r, g, b, a;
    // Row 1 is the server of another version. Its cells in columns 2 to 6 turn grey, while row 0
    // keeps the normal colour in the same columns.
    for (int c = 2; c <= 6; ++c)
    {
        list()->getCellColor(c, 1, &r, &g, &b, &a);
        EXPECT_FLOAT_EQ(r, 0.5f) << "another version is grey, column " << c;
        EXPECT_FLOAT_EQ(b, 0.5f);
        list()->getCellColor(c, 0, &r, &g, &b, &a);
        EXPECT_FLOAT_EQ(r, 0.6796f) << c;
        EXPECT_FLOAT_EQ(b, 0.5195f);
    }
    // The address column is outside the greyed range, so even the row of the other version keeps
    // full red there.
    list()->getCellColor(8, 1, &r, &g, &b, &a);
    EXPECT_FLOAT_EQ(r, 1.0f);
}

TEST_F(InternetJoinFixture, UpdateBlanksTheServerInformationEvenWithoutJoinServices)
{
    menu->serverInfoName = "old";
    menu->serverIpPort = "1.2.3.4:5";
    menu->serverPing = u"40";
    // Nonzero start values, so that the zeros checked below must come from the update.
    menu->numServers = menu->totServers = menu->numPlayers = 7;
    // startPage was not called, so there are no join services and the calls below run without
    // them.
    ASSERT_EQ(menu->joinMatchmaking(), nullptr);
    EXPECT_TRUE(menu->UpdateInternetServers());
    EXPECT_EQ(menu->serverInfoName, "");
    EXPECT_EQ(menu->serverIpPort, "");
    EXPECT_EQ(menu->serverPing, u"");
    EXPECT_EQ(menu->numServers + menu->totServers + menu->numPlayers, 0);
    // Without the join services nothing is sent and nothing breaks.
    EXPECT_TRUE(menu->RefreshInternetServers());
    EXPECT_TRUE(menu->SelectInternetServer());
    EXPECT_TRUE(menu->PostHideInternetServers());
    EXPECT_TRUE(menu->SortPingAsc());
}

TEST_F(InternetJoinFixture, SortsAskTheServiceAndRowsComeBackInItsOrder)
{
    startPage();
    menu->UpdateInternetServers();
    requests();
    struct Case
    {
        bool (kv::ui::KVMenu::*sort)();
        const char* request;
        Lines names;
    };
    // The data tells numeric order from text order: as text, ping 150 would come before 20, and 8
    // players would rank above 12. The map names mix upper and lower case, and "alpine" must still
    // come before "Red_Canyon".
    const Case cases[] = {
        {&kv::ui::KVMenu::SortPingAsc, "sort ping up 0", {"> war zone", "> Bravo", "> A %B C"}},
        {&kv::ui::KVMenu::SortPingDesc, "sort ping down 0", {"> A %B C", "> Bravo", "> war zone"}},
        {&kv::ui::KVMenu::SortMapAsc, "sort mapname up 3", {"> war zone", "> A %B C", "> Bravo"}},
        {&kv::ui::KVMenu::SortServerAsc, "sort hostname up 2", {"> A %B C", "> Bravo", "> war zone"}},
        {&kv::ui::KVMenu::SortPlayersDesc, "sort numplayers down 0", {"> A %B C", "> war zone", "> Bravo"}},
        {&kv::ui::KVMenu::SortGameAsc, "sort gametype up 3", {"> A %B C", "> Bravo", "> war zone"}},
    };
    for (const Case& c : cases)
    {
        // The rows are listed anew after a sort, so the counter check below also shows that the
        // servers are not added on top of the earlier three.
        EXPECT_TRUE((menu.get()->*c.sort)());
        EXPECT_EQ(requests(), Lines({c.request})) << c.request;
        EXPECT_EQ(column(2), c.names) << c.request;
        EXPECT_EQ(menu->numServers, 3) << c.request;
    }
}

TEST_F(InternetJoinFixture, SortsDoNothingWhileTheLanPageIsActive)
{
    startPage();
    menu->UpdateInternetServers();
    requests();
    // The sort methods are tied to the internet page. With this flag off the call still returns
    // true, but no request goes out and the rows stay.
    menu->internetPageActive = false;
    EXPECT_TRUE(menu->SortMapDesc());
    EXPECT_TRUE(requests().empty());
    EXPECT_EQ(list()->getNumRows(), 3);
}

TEST_F(InternetJoinFixture, RefreshQueriesEveryRowAndSilentServersKeep9999)
{
    // The page is started but not updated, so the service knows three servers while the list has
    // no rows.
    startPage();
    EXPECT_TRUE(menu->RefreshInternetServers());
    EXPECT_TRUE(requests().empty()) << "an empty list sends nothing";

    menu->UpdateInternetServers();
    // A row the service does not know: it never answers.
    front->addServerRow(false, kv::ui::ServerRow{"Quiet", "10.0.0.9", "1", "M", "0", "8", "CTF", "70", "0",
                                                 "0", "1", kv::game::getVersionString()});
    requests();
    EXPECT_TRUE(menu->RefreshInternetServers());
    // One query per row, in row order. The server that the service does not know goes out with 0
    // in place of an id.
    EXPECT_EQ(requests(), Lines({aux("10.0.0.1", "14567"), aux("10.0.0.2", "14568"), aux("10.0.0.5", "14567"),
                                 "aux 10.0.0.9 0 5"}));
    // The three known servers answer and get their pings back. The last row shows the 9999 that a
    // refresh puts in until an answer comes.
    EXPECT_EQ(column(4), Lines({"150", "20", "45", "9999"}));
    float r, g, b, a;
    list()->getCellColor(4, 3, &r, &g, &b, &a);
    EXPECT_FLOAT_EQ(r, 0.6796f) << "the pending mark keeps the cell's colour";
}

TEST_F(InternetJoinFixture, SelectionQueriesOnlyWhenItChanges)
{
    startPage();
    menu->UpdateInternetServers();
    requests();
    // The first row became the selection when it arrived: selecting it again sends nothing.
    EXPECT_TRUE(menu->SelectInternetServer());
    EXPECT_TRUE(requests().empty());
    // Row 2 is selected twice but queried once. Going back to row 0 is a change again, so two
    // requests are expected for three calls.
    list()->setSelectedRow(2);
    menu->SelectInternetServer();
    menu->SelectInternetServer();
    list()->setSelectedRow(0);
    menu->SelectInternetServer();
    EXPECT_EQ(requests(), Lines({aux("10.0.0.5", "14567"), aux("10.0.0.1", "14567")}));
    EXPECT_EQ(menu->serverInfoName, "A %B C");
    EXPECT_EQ(menu->serverIpPort, "10.0.0.1:14567");
    EXPECT_EQ(menu->serverPing, u"150RIDEZUREZIR_MS") << "no lexicon: the key itself";

    // No selection: nothing is asked for and the information is blank.
    list()->setSelectedRow(-1);
    menu->SelectInternetServer();
    EXPECT_TRUE(requests().empty());
    EXPECT_EQ(menu->serverIpPort, "");
}

TEST_F(InternetJoinFixture, HidingStopsTheServiceAndWritesTheCache)
{
    startPage();
    menu->UpdateInternetServers();
    requests();
    // Hiding does two things: it tells the service to stop and saves the server list in the
    // current profile's folder.
    EXPECT_TRUE(menu->PostHideInternetServers());
    EXPECT_EQ(requests(), Lines({"stop"}));
    EXPECT_TRUE(folder->exists("Settings/Profiles/Custom/ServerList.con"));
}
