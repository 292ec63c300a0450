// The menu host's matchmaking front: plug-in loading from its folder, and the server
// browser fed by a test join plug-in.
#include "InternetJoinFixture.h"

#include "game/GameTexts.h"
#include "session/matchmaking/Matchmaking.h"
#include "support/LogCapture.h"
#include "ui/menuhost/MatchmakingFront.h"
#include "ui/nodes/KvListBoxData.h"

#include <gtest/gtest.h>

using namespace vesk::matchmaking;
using kv::ui::MatchmakingFront;
using vesk::quil::KvListBoxData;

namespace
{
// Drives the menu host and its matchmaking front, then reads the outcome back from the list boxes,
// the menu's members and the log. Browse tests call loadJoin first, hand server texts to a join
// service with addServer and let an update announce them, so that the answers travel through the
// join record to the front and end as rows. Other tests leave the service out and set values on a
// ServerData record, or build a ServerRow directly. The flag internetPageActive has to be set
// before answers arrive, because it affects which lists they may change.
class FrontFixture : public mmtest::MenuFrontFixture
{
protected:
    // Both join plug-ins loaded; the services by id.
    void loadJoin()
    {
        // The libraries have to be in the plug-in folder before the services are loaded, as a
        // missing library is skipped and leaves no service behind.
        addJoinPlugins();
        front->loadJoinServices();
        // A failed ASSERT returns from this helper only; the calling test carries on after it.
        ASSERT_NE(front->join, nullptr);
        ASSERT_EQ(front->join->serviceCount, 2u);
    }
    std::string server(const std::string& name, const std::string& port, const std::string& players,
                       const std::string& extra = {}) const
    {
        // Keys and values alternate, each led by a backslash. The version is the last value here,
        // so extra must begin with its own backslash or it would run on into the version text.
        // Using the running version keeps these rows from being drawn grey.
        return "\\hostname\\" + name + "\\hostport\\" + port + "\\numplayers\\" + players +
               "\\maxplayers\\16\\gametype\\conquest\\mapname\\red_"
               "canyon\\password\\0\\dedicated\\1\\status\\3"
               "\\version\\" +
               kv::game::getVersionString() + extra;
    }
};
} // namespace

TEST_F(FrontFixture, MissingPluginsAreLoggedAndSkipped)
{
    testsupport::LogCapture log;
    front->loadJoinServices();
    front->loadHostServices("127.0.0.1");
    EXPECT_TRUE(log.texts().empty()); // a log line each, no error
    for (const char* file : {"LobbyJoin.so", "LobbyLanJoin.so", "LobbyHost.so"})
        EXPECT_TRUE(log.contains("Failed to load " + plugins.file(file))) << file;
    // A library that is not built here is not looked for.
    EXPECT_FALSE(log.contains("BeaconHost.so"));
    // The join and host records exist even when no library was found, so callers can read a count
    // of 0 instead of testing the pointers for null.
    EXPECT_EQ(front->join->serviceCount, 0u);
    EXPECT_EQ(front->host->serviceCount, 0u);
    front->update(); // nothing loaded: nothing to update
    // Records are made once.
    JoinMatchmaking* join = front->join;
    // Loading again must keep the same record, since pointers to it taken earlier would otherwise
    // dangle or go stale.
    front->loadJoinServices();
    EXPECT_EQ(front->join, join);
}

TEST_F(FrontFixture, HostPluginIsLoadedForBothFlavours)
{
    // One library serves both flavours: it is added once, under the name the front looks for, and
    // two services come out of it.
    plugins.add("TestHostPlugin", "LobbyHost.so");
    testsupport::LogCapture log;
    front->startHosting(false, "127.0.0.1");
    ASSERT_EQ(front->host->serviceCount, 2u);
    EXPECT_FALSE(log.contains("Failed to load"));
    // With false for the internet game, both services are created but only "lan" may be active.
    // The list entries hold a more general service type, hence the cast before active() can be
    // called.
    for (ServiceEntry* entry = front->host->serviceHead; entry != nullptr; entry = entry->next)
        EXPECT_EQ(static_cast<IHostService*>(entry->service)->active(), entry->serviceId == "lan");
    // The test service builds its name from id, address and port, so this one text shows all the
    // arguments the front passed on: port 22000 for "lan", 23000 for "internet". It also pins the
    // order of the list, "lan" first.
    EXPECT_EQ(front->host->serviceHead->service->getName(), "lan@127.0.0.1:22000");
    EXPECT_EQ(front->host->serviceTail->service->getName(), "internet@127.0.0.1:23000");
}

TEST_F(FrontFixture, HostedGamesStartTheLanServiceAndTheInternetOneForAnInternetGame)
{
    plugins.add("TestHostPlugin", "LobbyHost.so");
    struct Case
    {
        bool internet, pageStarting, pageInternet;
        bool lan, internetStarted;
    };
    // While the host page is starting a game, its own internetHost choice counts and the argument
    // is ignored: {true, true, false} starts no internet service, {false, true, true} does.
    // Otherwise the argument decides, so {false, false, true} stays LAN only.
    for (const Case& c : {Case{false, false, true, true, false}, Case{true, false, false, true, true},
                          Case{true, true, false, true, false}, Case{false, true, true, true, true}})
    {
        SCOPED_TRACE(std::to_string(c.internet) + std::to_string(c.pageStarting) +
                     std::to_string(c.pageInternet));
        // The second case leaves the internet service running and the third expects it inactive,
        // so each case has to begin from stopped services. The log is also new for each case, or
        // an earlier "started" line would satisfy the check.
        front->stopHosting();
        testsupport::LogCapture log;
        menu->hostPageStarting = c.pageStarting;
        menu->internetHost = c.pageInternet;
        menu->startServerReporting("127.0.0.1", 14567, c.internet);
        menu->hostPageStarting = false;
        for (ServiceEntry* entry = front->host->serviceHead; entry != nullptr; entry = entry->next)
            EXPECT_EQ(static_cast<IHostService*>(entry->service)->active(),
                      entry->serviceId == "lan" ? c.lan : c.internetStarted)
                << entry->serviceId;
        EXPECT_TRUE(log.contains("The \"lan\" host service started"));
        EXPECT_EQ(log.contains("The \"internet\" host service started"), c.internetStarted);
    }
    // A state change of the hosted game reaches every host service.
    menu->hostStateChanged();
    // The counter is not part of IHostService, so it is read through a function the plug-in
    // exports. Exactly 1 also shows that the start just before did not count as a state change.
    for (ServiceEntry* entry = front->host->serviceHead; entry != nullptr; entry = entry->next)
        EXPECT_EQ(mmtest::exportOf<int (*)(IHostService*)>(entry, "TestStateChanges")(
                      static_cast<IHostService*>(entry->service)),
                  1);
}

TEST_F(FrontFixture, EveryAddressAndPortGetsOneInternetRow)
{
    loadJoin();
    menu->internetPageActive = true;
    // The port given here is the query port; "hostport" in the text is the game port, and that is
    // what column 9 shows. Alpha and Beta share an address and differ by port, so both need a row.
    // The server named "(NONE)" gets no row on the internet page, which leaves three rows from
    // four servers.
    front->join->addServer("internet", "10.0.0.1", 23000, 40, server("Alpha", "14567", "2"));
    front->join->addServer("internet", "10.0.0.1", 23001, 50, server("Beta", "14568", "0"));
    front->join->addServer("internet", "10.0.0.2", 23000, 60, server("(NONE)", "14567", "0"));
    front->join->addServer("internet", "10.0.0.3", 23000, 60, server("Gamma", "14567", "1"));

    // The service already made its records in addServer, so even this first browse announces them
    // as known. A row must therefore appear whenever the list lacks one, not just for a new
    // record.
    front->join->serverListFullUpdate("internet");
    KvListBoxData* list = menu->internetServerList;
    ASSERT_EQ(list->getNumRows(), 3);
    EXPECT_EQ(menu->numServers, 3);
    // Four answers report 25, 50, 75 and 100 percent, but the total after the browse is the three
    // rows listed, not the four servers that answered.
    EXPECT_EQ(menu->totServers, 3);
    EXPECT_EQ(list->getCellText(2, 0), "> Alpha");
    EXPECT_EQ(list->getCellText(3, 0), "2/16");
    EXPECT_EQ(list->getCellText(4, 0), "40");
    EXPECT_EQ(list->getCellText(5, 0), "CONQUEST");
    EXPECT_EQ(list->getCellText(6, 0), "RED_CANYON");
    EXPECT_EQ(list->getCellText(8, 0), "10.0.0.1");
    EXPECT_EQ(list->getCellText(9, 0), "14567");
    EXPECT_EQ(list->getCellText(11, 0), "1");
    EXPECT_EQ(list->getCellText(13, 0), "3");
    EXPECT_EQ(list->getCellText(9, 1), "14568");
    EXPECT_EQ(list->getCellText(2, 2), "> Gamma");
    // The first row was selected when it arrived.
    EXPECT_EQ(menu->selectedServerAddress, "10.0.0.1");
    EXPECT_EQ(menu->selectedServerPort, "14567");
    // A row is one cell in each column, so the columns must stay equally long; a column missed
    // when adding a row would shift its later cells against the others.
    for (int c = 0; c < list->getColumnCount(); ++c)
        EXPECT_EQ(int(list->getColumn(c)->cells.size()), 3) << c;

    // Browsing again finds the same servers: no row twice.
    front->join->serverListFullUpdate("internet");
    // An info update announces the same servers once more at 100 percent, this time outside a
    // browse, and must update their rows in place.
    front->join->serverListInfoUpdate("internet", {}, QuerySingleServer);
    EXPECT_EQ(list->getNumRows(), 3);
    EXPECT_EQ(menu->lanServerList->getNumRows(), 0);
}

// The internet page estimates the whole browse from the progress of each answer; when the
// browse ends (its state turns idle) the rows listed are the whole, whatever the last
// answer's progress was (servers after it did not answer).
TEST_F(FrontFixture, TheServerTotalFollowsTheAnswersAndIsTheRowsOnceTheBrowseEnds)
{
    loadJoin();
    menu->internetPageActive = true;
    for (const auto& [name, port] : {std::pair{"Alpha", 23000u}, std::pair{"Beta", 23001u}})
    {
        // The record is made and announced by hand here, because the plug-in's own browse would
        // end at 100 percent and leave nothing to estimate.
        ServerData* data = front->join->addServerData("internet", 0, "10.0.0.1", port, nullptr);
        ASSERT_NE(data, nullptr);
        data->setValue("info", "hostname", name);
        data->setValue("info", "hostport", std::to_string(port).c_str());
        front->join->newServerData(data, 25, true);
    }
    EXPECT_EQ(menu->numServers, 2);
    // Two rows at 25 percent give an estimate of 2 * 100 / 25 = 8 servers.
    EXPECT_EQ(menu->totServers, 8);
    front->join->serverStateChanged(4); // still querying
    EXPECT_EQ(menu->totServers, 8);
    // State 1 is what the test service reports after its last answer, and state 4 before its
    // first. The estimate of 8 gives way to the 2 rows.
    front->join->serverStateChanged(1);
    EXPECT_EQ(menu->totServers, 2);
    EXPECT_EQ(menu->internetServerList->getNumRows(), 2);
    // Off the internet page the end of a browse changes nothing.
    menu->internetPageActive = false;
    // 7 differs from the row count of 2, so an unwanted overwrite would show.
    menu->totServers = 7;
    front->join->serverStateChanged(1);
    EXPECT_EQ(menu->totServers, 7);
}

TEST_F(FrontFixture, LanRowsAndDetailListsWithHostileCounts)
{
    loadJoin();
    menu->internetPageActive = false;
    std::string rules;
    // Enough rules to fill the rules list up to its cap.
    for (int i = 0; i < 200; ++i)
        rules += "\\rule" + std::to_string(i) + "\\" + std::to_string(i);
    // The text claims 100000000 players but describes one, with the index 0 at the end of its
    // keys. Rows made from the claimed number alone would exhaust memory, so the cap has to hold
    // before rows are added.
    front->join->addServer("lan", "192.168.0.5", 22000, 10,
                           server("(NONE)", "14567", "100000000", "\\playername_0\\Ann\\kills_0\\4" + rules));
    front->join->serverListFullUpdate("lan");
    KvListBoxData* list = menu->lanServerList;
    ASSERT_EQ(list->getNumRows(), 1); // a LAN row even without a name
    EXPECT_EQ(list->getCellText(10, 0), "Found");
    EXPECT_EQ(menu->selectedServerAddress, "192.168.0.5");

    // The selected server answers again: its detail lists are filled, within their caps.
    front->join->serverListAuxUpdate("lan", "192.168.0.5", 22000, QuerySingleServer);
    KvListBoxData* players = menu->lanPlayerInfoList;
    // The claimed count, cut to the cap, sets the number of rows. Values the server did not send
    // appear as "-", both for the missing field of Ann and for the players without a record.
    ASSERT_EQ(players->getNumRows(), MatchmakingFront::MaxPlayerRows);
    EXPECT_EQ(players->getSelectedWideText(0), u"1  Ann");
    EXPECT_EQ(players->getCellText(1, 0), "4");
    EXPECT_EQ(players->getCellText(2, 0), "-");
    EXPECT_EQ(players->getCellText(1, 1), "-");
    EXPECT_EQ(menu->lanRulesList->getNumRows(), MatchmakingFront::MaxRuleRows);
    EXPECT_EQ(menu->playerInfoList->getNumRows(), 0);
    // The address shown carries the game port 14567, not the query port 22000 used to ask the
    // server.
    EXPECT_EQ(menu->serverIpPort, "192.168.0.5:14567");
    EXPECT_TRUE(menu->showServerInfo);
    EXPECT_EQ(list->getNumRows(), 1);
}

TEST_F(FrontFixture, DetailListsFollowTheServer)
{
    loadJoin();
    menu->internetPageActive = true;
    front->join->addServer("internet", "10.0.0.1", 23000, 40,
                           server("Alpha", "14567", "5", "\\Time Limit\\20\\Unset\\(NONE)\\Bot Skill\\75%"));
    front->join->serverListFullUpdate("internet");
    ASSERT_EQ(menu->internetServerList->getNumRows(), 1);
    ServerData* data = front->join->findServer("10.0.0.1", 23000);
    ASSERT_NE(data, nullptr);
    // The names go straight into the record, past the service, so nothing reaches the lists until
    // refreshServer is called.
    for (int i = 0; i < 5; ++i)
        data->setValue("players", i, "playername", ("p" + std::to_string(i)).c_str());

    front->refreshServer(data);
    EXPECT_EQ(menu->playerInfoList->getNumRows(), 5);
    KvListBoxData* rules = menu->rulesList;
    ASSERT_EQ(rules->getNumRows(), 2); // "(NONE)" values are left out
    // Rules are listed by name with a colon added, not in the order sent: "Time Limit" came first
    // in the text.
    EXPECT_EQ(rules->getCellText(0, 0), "Bot Skill:");
    EXPECT_EQ(rules->getCellText(1, 0), "75%");
    EXPECT_EQ(rules->getCellText(0, 1), "Time Limit:");

    // The record still holds five players after this. The list has to follow the count and shrink
    // to 2 rows.
    data->setValue("info", "numplayers", "2");
    data->setValue("info", "hostname", "Alpha Two");
    // Going from two rules to one checks that rows left over from the previous filling are
    // removed.
    data->rules.clear();
    data->setValue("rules", "Version", "x");
    front->refreshServer(data);
    EXPECT_EQ(menu->playerInfoList->getNumRows(), 2);
    EXPECT_EQ(rules->getNumRows(), 1);
    EXPECT_EQ(menu->internetServerList->getCellText(2, 0), "> Alpha Two");
    EXPECT_EQ(menu->internetServerList->getCellText(3, 0), "2/16");

    // Detail lists off: the row still follows.
    menu->detailListsEnabled = false;
    data->setValue("info", "numplayers", "4");
    front->refreshServer(data);
    EXPECT_EQ(menu->playerInfoList->getNumRows(), 2);
    EXPECT_EQ(menu->internetServerList->getCellText(3, 0), "4/16");

    // On the internet page a LAN record changes nothing.
    ServerData* lan = front->join->addServerData("lan", 1, "10.0.0.9", 22000, nullptr);
    // With a name and a game port the record has what a row needs, so the page being shown is what
    // keeps it out.
    lan->setValue("info", "hostname", "Lan");
    lan->setValue("info", "hostport", "14567");
    front->refreshServer(lan);
    EXPECT_EQ(menu->internetServerList->getNumRows(), 1);
    EXPECT_EQ(menu->lanServerList->getNumRows(), 0);
}

TEST_F(FrontFixture, RowsOfAnotherVersionAreGrey)
{
    kv::ui::ServerRow old{"Old", "10.0.0.1", "1", "M", "0", "8", "CTF", "10", "0", "0", "1", "other"};
    // The copy needs another port, or it would count as the same server and update the first row.
    kv::ui::ServerRow same = old;
    same.hostname = "Same";
    same.hostport = "2";
    same.version = kv::game::getVersionString();
    // The first argument picks the list: false for the internet one, true for the LAN one.
    front->addServerRow(false, old);
    front->addServerRow(false, same);
    KvListBoxData* list = menu->internetServerList;
    ASSERT_EQ(list->getNumRows(), 2);
    float r, g, b, a;
    list->getCellColor(2, 0, &r, &g, &b, &a);
    EXPECT_FLOAT_EQ(r, 0.5f);
    EXPECT_FLOAT_EQ(a, front->rowColour[3]);
    list->getCellColor(2, 1, &r, &g, &b, &a);
    EXPECT_FLOAT_EQ(r, front->rowColour[0]);
    // Column 8, the address, does not take the row colour and stays at 1.
    list->getCellColor(8, 1, &r, &g, &b, &a);
    EXPECT_FLOAT_EQ(r, 1.0f);
}

TEST_F(FrontFixture, PingFilter)
{
    struct Case
    {
        int mode;
        const char* ping;
        bool passes;
    };
    menu->pingFilterValue = 100;
    // Against the value 100, mode 0 lets anything pass, 1 wants less, 2 more, 3 at least, 4 at
    // most and 5 exactly that ping, while 6 turns the equal ping away. Both sides of each boundary
    // are tried for modes 1 to 4. A ping that is not a number does not equal 100.
    for (Case c : {Case{0, "5000", true}, Case{1, "99", true}, Case{1, "100", false}, Case{2, "101", true},
                   Case{2, "100", false}, Case{3, "100", true}, Case{3, "99", false}, Case{4, "100", true},
                   Case{4, "101", false}, Case{5, "100", true}, Case{5, "abc", false}, Case{6, "100", false}})
    {
        menu->pingFilterMode = c.mode;
        EXPECT_EQ(front->passesPingFilter(c.ping), c.passes) << c.mode << " " << c.ping;
    }
    // A row that fails the filter is not added.
    menu->pingFilterMode = 3;
    front->addServerRow(
        true, kv::ui::ServerRow{"Slow", "10.0.0.1", "1", "M", "0", "8", "CTF", "99", "0", "0", "1", "v"});
    EXPECT_EQ(menu->lanServerList->getNumRows(), 0);
}
