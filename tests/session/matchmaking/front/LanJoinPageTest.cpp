// The local-network join page: its entry (with a fresh list) and Update ask the "lan" service
// for a full update whose servers become one row each, the selection is kept, Clear, the
// scrolls and hiding, and the join of the selected row with the local-network connection
// class.
#include "InternetJoinFixture.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

namespace
{
using Lines = std::vector<std::string>;

// Tests the local-network join page, which has its own list and talks to the "lan" service, while
// the internet list and service must stay untouched. Entering the page already starts a full
// update with an empty list; later updates replace the rows and try to keep the selection. The
// selected row's address and port are copied into the menu, and a join starts from there, either
// in place or by restarting the program. As on the internet page, reading the requests empties
// them, so setup steps end by dropping their lines.
class LanJoinPage : public mmtest::InternetJoinFixture
{
protected:
    // Two servers of the local network known to the "lan" service, the page entered.
    void enterPage()
    {
        // The plug-in files must be in the folder before the page is entered, because entering
        // loads the join services.
        addJoinPlugins();
        ASSERT_TRUE(menu->StartLanJoin());
        ASSERT_NE(front->join, nullptr);
        const std::string version = kv::game::getVersionString();
        // Both servers share one address and differ in their ports, so a selection can be told
        // apart by the host port alone: 14567 or 14568.
        for (const mmtest::TestServer& s :
             {mmtest::TestServer{"192.168.0.5", 22000, 12, "Sample Server", "14567", "3", "16", "conquest",
                                 "Sample", version},
              mmtest::TestServer{"192.168.0.5", 22001, 15, "Second", "14568", "0", "8", "conquest", "Sample",
                                 version}})
            front->join->addServer("lan", s.address, s.queryPort, s.ping, keyValues(s));
        // Drops the "full" request that entering the page has sent.
        requests("lan");
    }
    vesk::quil::KvListBoxData* lan() const { return menu->lanServerList; }
    Lines lanColumn(int c) const
    {
        Lines cells;
        for (int r = 0; r < lan()->getNumRows(); ++r)
            cells.push_back(lan()->getCellText(c, r));
        return cells;
    }
};

TEST_F(LanJoinPage, UpdatesListEachServerOnceWithItsCells)
{
    addJoinPlugins();
    // Set to the wrong page first, so that the check below shows the entry switching it.
    menu->internetPageActive = true;
    ASSERT_TRUE(menu->StartLanJoin());
    EXPECT_FALSE(menu->internetPageActive);
    EXPECT_EQ(requests("lan"), Lines({"full"})) << "the entry starts a full update";
    // No server is known to the service yet, so the update of the entry brings no rows.
    EXPECT_EQ(lan()->getNumRows(), 0);

    const std::string version = kv::game::getVersionString();
    front->join->addServer("lan", "127.0.0.1", 22000, 7,
                           keyValues({"127.0.0.1", 22000, 7, "KV2031 Sample Server", "14567", "2", "16",
                                      "conquest", "Sample", version}));
    requests("lan");
    // The second pass shows that an update replaces the rows: the same server reported again must
    // still give one row.
    for (int update = 0; update < 2; ++update)
    {
        ASSERT_TRUE(menu->UpdateLanServers());
        EXPECT_EQ(requests("lan"), Lines({"full"}));
        ASSERT_EQ(lan()->getNumRows(), 1) << "update " << update;
        EXPECT_EQ(lanColumn(2), Lines({"> KV2031 Sample Server"}));
        EXPECT_EQ(lanColumn(3), Lines({"2/16"}));
        EXPECT_EQ(lanColumn(4), Lines({"7"}));
        EXPECT_EQ(lanColumn(6), Lines({"SAMPLE"}));
        EXPECT_EQ(lanColumn(8), Lines({"127.0.0.1"}));
        EXPECT_EQ(lanColumn(9), Lines({"14567"}));
        EXPECT_EQ(lanColumn(10), Lines({"Found"}));
    }
    EXPECT_EQ(lan()->selectedRow, 0) << "the first row to arrive is selected";
    EXPECT_EQ(menu->selectedServerAddress, "127.0.0.1");
    EXPECT_EQ(menu->numServers, 1);
    EXPECT_EQ(menu->numPlayers, 2);
    EXPECT_EQ(menu->internetServerList->getNumRows(), 0) << "no row goes to the internet list";
    EXPECT_TRUE(requests().empty()) << "the internet service is not asked";

    // A server gone since: the next visit lists only the servers there are.
    front->addServerRow(true, kv::ui::ServerRow{"Gone", "127.0.0.1", "14599", "M", "0", "8", "CTF", "9", "0",
                                                "1", "3", version});
    ASSERT_EQ(lan()->getNumRows(), 2);
    // Selects the server that the service does not report. The next entry therefore cannot find
    // the old selection again and falls back to the first row that arrives.
    lan()->setSelectedRow(1);
    menu->SelectLanServer();
    ASSERT_TRUE(menu->StartLanJoin());
    EXPECT_EQ(requests("lan"), Lines({"full"}));
    EXPECT_EQ(lanColumn(9), Lines({"14567"}));
    EXPECT_EQ(menu->selectedServerPort, "14567") << "the first row to arrive is selected again";
    // The count follows the fresh list: the two rows of before are down to the one server
    // reported.
    EXPECT_EQ(menu->numServers, 1);
}

TEST_F(LanJoinPage, MembersAskTheServiceOnlyForUpdatesAndKeepOrEmptyTheList)
{
    enterPage();
    menu->UpdateLanServers();
    requests("lan");
    ASSERT_EQ(lan()->getNumRows(), 2);
    lan()->setSelectedRow(1);
    struct Case
    {
        const char* name;
        bool (kv::ui::KVMenu::*member)();
        Lines requests;
        int rows;
        std::string selectedPort;
    };
    // The cases run in this order on one page, each starting from the state the last one left.
    // Updates and scrolling keep the second server (14568) selected. Clear forgets it, so the
    // update after it selects the first server to arrive, 14567. Selecting a row here sends no
    // query, unlike on the internet page.
    const Case cases[] = {
        {"select", &kv::ui::KVMenu::SelectLanServer, {}, 2, "14568"},
        {"scroll down", &kv::ui::KVMenu::ScrollDownLanServerList, {}, 2, "14568"},
        {"scroll up", &kv::ui::KVMenu::ScrollUpLanServerList, {}, 2, "14568"},
        {"update", &kv::ui::KVMenu::UpdateLanServers, {"full"}, 2, "14568"},
        {"hide", &kv::ui::KVMenu::PostHideLanServers, {"stop"}, 2, "14568"},
        {"clear", &kv::ui::KVMenu::ClearLanServers, {}, 0, ""},
        {"update after clear", &kv::ui::KVMenu::UpdateLanServers, {"full"}, 2, "14567"},
    };
    for (const Case& c : cases)
    {
        EXPECT_TRUE((menu.get()->*c.member)()) << c.name;
        EXPECT_EQ(requests("lan"), c.requests) << c.name;
        EXPECT_EQ(lan()->getNumRows(), c.rows) << c.name;
        EXPECT_EQ(menu->selectedServerPort, c.selectedPort) << c.name;
        // The server counter must agree with the rows after each member, including 0 after a
        // clear.
        EXPECT_EQ(menu->numServers, c.rows) << c.name;
    }
}

TEST_F(LanJoinPage, JoinTakesTheSelectedRowWithTheLocalNetworkClass)
{
    enterPage();
    menu->UpdateLanServers();
    lan()->setSelectedRow(1);
    // Moving the list's selection is not enough by itself: this call copies the row's address and
    // port into the menu.
    menu->SelectLanServer();
    restarts.joinAnswer = true;
    restarts.gamePresent = false;
    menu->lineSpeed = 2;
    EXPECT_TRUE(menu->JoinLanGame());
    EXPECT_EQ(restarts.joins, Lines({"192.168.0.5:14568"}));
    EXPECT_EQ(menu->screenWanted, kv::ui::MenuScreenLoading);
    EXPECT_FALSE(menu->internetJoin);
    EXPECT_FALSE(menu->internetPageActive);

    // With a game running, the player is asked first; then the program restarts into a
    // local-network join.
    restarts.joins.clear();
    restarts.gamePresent = true;
    // Something runs now, so the first call just raises the confirmation. Setting it to 2 below is
    // the player's yes, and the next call goes through.
    menu->startingGame = 3;
    menu->JoinLanGame();
    EXPECT_EQ(menu->showLanJoinDisconnectConfirm, 1);
    EXPECT_EQ(restarts.restarts, 0);
    menu->showLanJoinDisconnectConfirm = 2;
    menu->JoinLanGame();
    EXPECT_EQ(menu->showLanJoinDisconnectConfirm, 0);
    // The last argument is 0 here and 1 for an internet join, so the restarted program can tell
    // the two apart.
    EXPECT_EQ(restarts.restartArguments, Lines({"+joinServer", "192.168.0.5:14568", "+isInternet", "0"}));
    EXPECT_TRUE(restarts.joins.empty());
}

TEST_F(LanJoinPage, AJoinedGameGetsTheLocalNetworkConnectionClass)
{
    enterPage();
    menu->UpdateLanServers();
    restarts.joinAnswer = true;
    restarts.gamePresent = true;
    menu->lineSpeed = 2;
    // The second argument, false, marks a local-network join: the class is the fixed
    // LanConnectionClass and the line speed of 2 plays no part. The call below leaves the argument
    // out and gets the internet rule, 2 + 1 = 3.
    menu->connectToServer("192.168.0.5:14567", false);
    EXPECT_EQ(restarts.connectionClasses, std::vector<vesk::tyr3::i32>({kv::ui::KVMenu::LanConnectionClass}));
    restarts.connectionClasses.clear();
    menu->connectToServer("10.0.0.5:14567");
    EXPECT_EQ(restarts.connectionClasses, std::vector<vesk::tyr3::i32>({3}))
        << "an internet join: line speed + 1";
}

TEST_F(LanJoinPage, RowsThatAreNoServerAreNotJoinedAndThePageStays)
{
    enterPage();
    // With a game present, a row accepted by mistake would lead to a restart, so the zero restarts
    // checked at the end cover that path too.
    restarts.gamePresent = true;
    for (const auto& [address, port] :
         {std::pair<std::string, std::string>{"192.168.0.5 +dedicated", "14567"},
          {"192.168.0.5", "0"},
          {"192.168.0.5", "70000"},
          {"192.168.0.5", "14567;quit"},
          {"", "14567"}})
    {
        // Leaves the row under test as the only one, so that row 0 is the row just added.
        lan()->clearRows();
        front->addServerRow(true, kv::ui::ServerRow{"S", address, port, "M", "1", "8", "CTF", "10", "0", "0",
                                                    "1", kv::game::getVersionString()});
        lan()->setSelectedRow(0);
        testsupport::LogCapture log;
        // The result is true for a refused row as well, so the refusal shows in the log and in the
        // screen that stays.
        EXPECT_TRUE(menu->JoinLanGame());
        // A row without an address is no selection: nothing to refuse.
        EXPECT_EQ(log.contains("Not a server to join"), !address.empty()) << address << " " << port;
        EXPECT_NE(menu->screenWanted, kv::ui::MenuScreenLoading) << address << " " << port;
    }
    EXPECT_EQ(restarts.restarts, 0);
    EXPECT_TRUE(restarts.joins.empty());
}

TEST_F(LanJoinPage, WithoutJoinServicesTheMembersDoNothingHarmful)
{
    // No plug-ins were added and the page was not entered, so the members run without join
    // services and with an empty list. They must still return true.
    ASSERT_EQ(menu->joinMatchmaking(), nullptr);
    menu->lanServerList->clearRows();
    for (auto member :
         {&kv::ui::KVMenu::UpdateLanServers, &kv::ui::KVMenu::SelectLanServer, &kv::ui::KVMenu::JoinLanGame,
          &kv::ui::KVMenu::ClearLanServers, &kv::ui::KVMenu::ScrollUpLanServerList,
          &kv::ui::KVMenu::ScrollDownLanServerList, &kv::ui::KVMenu::PostHideLanServers})
        EXPECT_TRUE((menu.get()->*member)());
    EXPECT_TRUE(restarts.joins.empty());
}
} // namespace
