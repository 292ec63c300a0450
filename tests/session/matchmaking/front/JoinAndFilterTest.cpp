// Joining the selected or a typed server (in place, or by restarting the program when a
// game exists), adding a typed server, and the filter page's request.
#include "InternetJoinFixture.h"

#include "KVMainNewRend/Setup.h"
#include "gui/classes/ValueData.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

using mmtest::InternetJoinFixture;
using Lines = std::vector<std::string>;

namespace
{
// Covers the ways from the join page into a game: the selected row, a typed address and a retry
// with a password, together with the filter form. A join first checks the address and port, then
// asks for confirmation if something is already running, and ends either in a join in place or in
// a restart of the program with join arguments. The fixture's restarts object stands in for the
// program: its gamePresent and joinAnswer fields choose the path, and it records the joins,
// restarts and connection classes the tests compare.
class JoinPage : public InternetJoinFixture
{
protected:
    // The page with its servers listed and the row of the address and host port selected.
    void selectServer(const std::string& address, const std::string& hostPort)
    {
        startPage();
        menu->UpdateInternetServers();
        // The row is looked up by address and host port together, since a port alone is not
        // unique: two of the test servers use 14567.
        int row = list()->findRow(8, address, 9, hostPort);
        // A failed ASSERT leaves just this helper, not the calling test, which then goes on
        // without the wanted selection.
        ASSERT_GE(row, 0);
        list()->setSelectedRow(row);
        requests();
    }
    void setText(vesk::quil::StringData* data, const std::string& text)
    {
        data->setString(gui(), text.c_str());
    }
    void setFilter(const std::string& host, const std::string& players, const std::string& ping,
                   const std::string& game, const std::string& map)
    {
        setText(menu->serverFilterData, host);
        setText(menu->playersFilterData, players);
        setText(menu->pingFilterData, ping);
        setText(menu->gameFilterData, game);
        setText(menu->mapFilterData, map);
    }
};
} // namespace

TEST_F(JoinPage, WithoutAGameTheSelectedServerIsJoinedInPlace)
{
    selectServer("10.0.0.5", "14567");
    // Starts above zero so that the check below shows a new join resetting the count of password
    // tries.
    menu->passwordAttempts = 2;
    menu->lineSpeed = 4;
    restarts.joinAnswer = true;
    restarts.gamePresent = false;
    EXPECT_TRUE(menu->JoinInternetGame());
    EXPECT_EQ(restarts.joins, Lines({"10.0.0.5:14567"}));
    EXPECT_EQ(restarts.restarts, 0);
    EXPECT_EQ(menu->passwordAttempts, 0);
    EXPECT_EQ(menu->startingGame, 2);
    EXPECT_EQ(menu->screenWanted, kv::ui::MenuScreenLoading);
    EXPECT_EQ(menu->loadState, 1);
    EXPECT_EQ(menu->transitionEffect, 2);
    EXPECT_EQ(menu->joinAddress, "10.0.0.5:14567");
    // No game came of it: no connection class.
    EXPECT_TRUE(restarts.connectionClasses.empty());
}

TEST_F(JoinPage, WithAGameTheJoinRestartsTheProgramWithSeparateArguments)
{
    selectServer("10.0.0.5", "14567");
    menu->newPassword = "secret";
    restarts.gamePresent = true;
    // With startingGame at 3 the first call asks for confirmation (1) and does nothing else. The
    // test then sets 2, the player's yes, and the second call resets the field to 0 and restarts.
    menu->startingGame = 3;
    menu->JoinInternetGame();
    EXPECT_EQ(restarts.restarts, 0) << "something runs: the player is asked first";
    EXPECT_EQ(menu->showInternetJoinDisconnectConfirm, 1);
    menu->showInternetJoinDisconnectConfirm = 2;
    menu->JoinInternetGame();
    EXPECT_EQ(menu->showInternetJoinDisconnectConfirm, 0);
    EXPECT_EQ(restarts.restarts, 1);
    // The whole list is compared: address and flag are arguments of their own, and the password
    // set above is not among them.
    EXPECT_EQ(restarts.restartArguments, Lines({"+joinServer", "10.0.0.5:14567", "+isInternet", "1"}));
    EXPECT_TRUE(restarts.joins.empty());
    EXPECT_EQ(menu->startingGame, 2);
}

TEST_F(JoinPage, AddressesAndPortsThatAreNoServerAreNotJoined)
{
    startPage({});
    restarts.gamePresent = true;
    // These values would end up among the program's arguments, so extra words, a leading dash and
    // a line break must be refused. Ports must lie within 1 to 65535, which rules out 0 and 65536,
    // and the port text must be nothing but the number.
    for (const auto& [address, port] : {std::pair<std::string, std::string>{"10.0.0.5 +password", "14567"},
                                        {"10.0.0.5", "0"},
                                        {"10.0.0.5", "65536"},
                                        {"10.0.0.5", "14567 +dedicated 1"},
                                        {"-x", "14567"},
                                        {"10.0.0.5\n", "14567"}})
    {
        list()->clearRows();
        front->addServerRow(false, kv::ui::ServerRow{"S", address, port, "M", "1", "8", "CTF", "10", "0", "0",
                                                     "1", kv::game::getVersionString()});
        list()->setSelectedRow(0);
        // A new capture per pass, so that the message found belongs to this row and not to an
        // earlier one.
        testsupport::LogCapture log;
        menu->JoinInternetGame();
        EXPECT_TRUE(log.contains("Not a server to join")) << address << " " << port;
    }
    EXPECT_EQ(restarts.restarts, 0);
    EXPECT_TRUE(restarts.joins.empty());
}

TEST_F(JoinPage, NoSelectionNoJoinAndFilterSkipsTheNextJoin)
{
    selectServer("10.0.0.5", "14567");
    list()->setSelectedRow(-1);
    menu->JoinInternetGame();
    EXPECT_TRUE(restarts.joins.empty());

    // Filter sets skipNextJoin. The next join call uses the flag up without joining, and the one
    // after it works normally.
    menu->Filter();
    menu->UpdateInternetServers();
    // The selection is set again because the first part of the test removed it, and without one
    // the skipped join would prove nothing.
    list()->setSelectedRow(0);
    menu->JoinInternetGame();
    EXPECT_TRUE(restarts.joins.empty()) << "the join right after the filter only clears the flag";
    menu->JoinInternetGame();
    EXPECT_EQ(restarts.joins.size(), 1u);
}

TEST_F(JoinPage, LineSpeedChoosesTheConnectionClass)
{
    restarts.joinAnswer = true;
    restarts.gamePresent = true;
    // Line speeds 1 to 4 map to the class one higher, as 1 to 2 and 4 to 5. The values just
    // outside, 0 and 5, set no class at all, which the table writes as -1.
    for (auto [speed, expected] : {std::pair{1, 2}, {4, 5}, {0, -1}, {5, -1}})
    {
        restarts.connectionClasses.clear();
        menu->lineSpeed = speed;
        menu->connectToServer("10.0.0.5:14567");
        EXPECT_EQ(restarts.connectionClasses, expected < 0 ? std::vector<int>{} : std::vector<int>{expected})
            << speed;
    }
}

TEST_F(JoinPage, TypedServerIsJoinedOrConfirmedFirst)
{
    startPage({});
    menu->setDefaultIp("10.0.0.6", 14570);
    EXPECT_EQ(menu->ip1, "10.0.0.6");
    EXPECT_TRUE(menu->JoinAddServer());
    EXPECT_EQ(restarts.joins, Lines({"10.0.0.6:14570"}));

    restarts.joins.clear();
    // The same typed server again, now with something running: the call stops at the confirmation
    // and joins nothing.
    menu->startingGame = 3;
    menu->JoinAddServer();
    EXPECT_EQ(menu->showInternetJoinAddDisconnectConfirm, 1);
    EXPECT_TRUE(restarts.joins.empty());

    // An empty address: the confirmation is reset and the show delay armed.
    menu->showInternetJoinAddDisconnectConfirm = 2;
    menu->setDefaultIp("", 14570);
    // Zeroed first so that the 2.0 checked below must come from this call.
    menu->menuDelay = 0.0f;
    menu->JoinAddServer();
    EXPECT_EQ(menu->showInternetJoinAddDisconnectConfirm, 0);
    EXPECT_FLOAT_EQ(menu->menuDelay, 2.0f);
    EXPECT_TRUE(restarts.joins.empty());
}

TEST_F(JoinPage, AddServerAsksOnceAndSelectsTheServerWhenItArrives)
{
    startPage();
    menu->UpdateInternetServers();
    // A server the list does not have yet, known to the service.
    front->join->addServer("internet", "10.0.0.8", 23008, 30,
                           keyValues({"10.0.0.8", 23008, 30, "Late", "14580", "1", "8", "ctf", "m",
                                      kv::game::getVersionString()}));
    requests();
    // The service does not know this address, so no answer comes and the add stays pending. That
    // is what makes the second AddServer call send nothing.
    menu->setDefaultIp("10.0.0.9", 14599);
    EXPECT_TRUE(menu->AddServer());
    EXPECT_TRUE(menu->AddServer());
    EXPECT_EQ(requests(), Lines({"aux 10.0.0.9 0 5"})) << "one add at a time";
    EXPECT_TRUE(menu->addServerWaiting);
    EXPECT_EQ(menu->addServerAddress, "10.0.0.9");
    EXPECT_EQ(menu->addServerPort, "14599");

    // Ends the pending add by hand, since a new one is not started while it is set.
    menu->addServerWaiting = false;
    menu->setDefaultIp("10.0.0.8", 14580);
    menu->AddServer();
    // The service knows this server, so the request carries its query port 23008 instead of 0. The
    // answer adds the fourth row, selects it and ends the wait.
    EXPECT_EQ(requests(), Lines({"aux 10.0.0.8 23008 5"}));
    ASSERT_EQ(list()->getNumRows(), 4);
    EXPECT_EQ(list()->getSelectedText(2), "> Late");
    EXPECT_FALSE(menu->addServerWaiting);
}

TEST_F(JoinPage, AddServerOfAListedServerSelectsItsRow)
{
    startPage();
    menu->UpdateInternetServers();
    requests();
    // The server is listed already, so its row is selected at once, without a query and without a
    // wait.
    menu->setDefaultIp("10.0.0.2", 14568);
    menu->AddServer();
    EXPECT_TRUE(requests().empty());
    EXPECT_EQ(list()->selectedRow, 1) << "the matching row, not one past the last";
    EXPECT_FALSE(menu->addServerWaiting);

    // A server of the local-network list is refused with a message.
    front->addServerRow(
        true, kv::ui::ServerRow{"L", "192.168.0.5", "14567", "M", "1", "8", "CTF", "10", "0", "0", "1", "v"});
    // Port 1 differs from the row's 14567, so the refusal goes by the address alone.
    menu->setDefaultIp("192.168.0.5", 1);
    menu->AddServer();
    EXPECT_TRUE(requests().empty());
    EXPECT_EQ(menu->errorTextMode, 1);
}

TEST_F(JoinPage, FilterSendsOneExpression)
{
    startPage();
    // Texts become prefix matches and a bare number means "more than", so "8" turns into
    // numplayers>8. The empty ping and map fields add no condition.
    setFilter("war", "8", "", "conq", "");
    EXPECT_TRUE(menu->Filter());
    EXPECT_EQ(requests(),
              Lines({"info (hostname LIKE 'war%' and numplayers>8 and gametype LIKE 'conq%') 1"}));
    EXPECT_TRUE(menu->skipNextJoin);
}

TEST_F(JoinPage, InvalidFilterShowsTheErrorAndSendsNothing)
{
    startPage();
    menu->UpdateInternetServers();
    requests();
    // Marks the ping filter with values of its own. The players text "8x" is rejected before the
    // ping field is read, so the mode must still be 2 afterwards, although "<100" is valid.
    menu->pingFilterMode = 2;
    menu->pingFilterValue = 40;
    setFilter("war", "8x", "<100", "", "");
    EXPECT_TRUE(menu->Filter());
    EXPECT_TRUE(requests().empty());
    EXPECT_EQ(list()->getNumRows(), 0);
    EXPECT_EQ(menu->errorTextMode, 1);
    EXPECT_EQ(menu->pingFilterMode, 2) << "the ping field was not reached";

    // Now the ping text itself is the invalid one, and the filter falls back to its off state:
    // mode 0 and value -1.
    setFilter("", "", "==5", "", "");
    menu->Filter();
    EXPECT_TRUE(requests().empty());
    EXPECT_EQ(menu->pingFilterMode, 0);
    EXPECT_EQ(menu->pingFilterValue, -1);
}

TEST_F(JoinPage, PingAloneFiltersRowsLocally)
{
    startPage();
    // Ping is not part of the expression sent to the service. The request is a plain full update,
    // and rows that fail the test are dropped as they arrive: 150 goes, 20 and 45 stay.
    setFilter("", "", "<100", "", "");
    menu->Filter();
    EXPECT_EQ(requests(), Lines({"full"}));
    EXPECT_EQ(column(2), Lines({"> war zone", "> Bravo"}));

    // All texts empty: a full update without a ping filter.
    setFilter("", "", "", "", "");
    menu->Filter();
    EXPECT_EQ(requests(), Lines({"full"}));
    EXPECT_EQ(list()->getNumRows(), 3);
}

TEST_F(JoinPage, TheProfileKeepsTheLastTypedServer)
{
    menu->playerName = "Ann";
    menu->setDefaultIp("10.0.0.5", 14567);
    menu->saveGeneralOptions();
    EXPECT_EQ(folder->read("Settings/Profiles/Custom/GeneralOptions.con"),
              "rem PlayerName=Ann\ngame.setDefaultIp 10.0.0.5 14567\ngame.setConnection 2\ngame.setToolTip 0\nHud.setMinimapTransparency 0\nHud.setStaticMinimap 0\n");
    // A typed text that is no address never becomes a script line.
    menu->setDefaultIp("10.0.0.5\nquit", 14567);
    menu->saveGeneralOptions();
    // The setDefaultIp line is left out as a whole, not cut at the line break, and the other lines
    // are written as before.
    EXPECT_EQ(folder->read("Settings/Profiles/Custom/GeneralOptions.con"),
              "rem PlayerName=Ann\ngame.setConnection 2\ngame.setToolTip 0\nHud.setMinimapTransparency 0\nHud.setStaticMinimap 0\n");
}

TEST_F(JoinPage, ThePasswordPageRetriesTwiceThenGivesUp)
{
    menu->setJoinPasswordPrompt(2);
    EXPECT_EQ(menu->showPassword, 2);
    menu->startingGame = 2;
    menu->joining = true;
    // Each pass plays one wrong password: the text is typed, JoinPassword takes it over and closes
    // the prompt, then the test ends the pending state and opens the prompt again.
    for (int attempt = 1; attempt <= 2; ++attempt)
    {
        setText(menu->newPasswordData, "try" + std::to_string(attempt));
        EXPECT_TRUE(menu->JoinPassword());
        EXPECT_EQ(menu->newPassword, "try" + std::to_string(attempt));
        EXPECT_TRUE(menu->passwordPending);
        EXPECT_EQ(menu->showPassword, 0);
        menu->passwordPending = false;
        menu->setJoinPasswordPrompt(2);
    }
    // Two tries are used up, so this call gives up instead: the typed password, the try count and
    // the joining state are all reset, and startingGame goes to -1.
    EXPECT_TRUE(menu->JoinPassword());
    EXPECT_FALSE(menu->passwordPending) << "the third try cancels the join";
    EXPECT_FALSE(menu->joining);
    EXPECT_EQ(menu->startingGame, -1);
    EXPECT_EQ(menu->passwordAttempts, 0);
    EXPECT_EQ(menu->newPassword, "");
}
