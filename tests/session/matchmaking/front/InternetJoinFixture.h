// The internet join page on a headless menu host whose join services are the test join
// plug-in: three servers known to the internet service, the page started, and the lines
// of the requests the service had.
#pragma once

#include "MenuHostFixture.h"
#include "PluginTestSupport.h"

#include "game/GameTexts.h"
#include "session/matchmaking/Matchmaking.h"
#include "ui/menuhost/MatchmakingFront.h"
#include "ui/nodes/KvListBoxData.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mmtest
{
struct TestServer
{
    std::string address;
    unsigned queryPort;
    unsigned ping;
    std::string name, hostPort, players, maxPlayers, gameType, map, version;
};

// A headless menu host whose matchmaking front loads its plug-ins from a folder of the test's.
class MenuFrontFixture : public menutest::MenuHostFixture
{
protected:
    void SetUp() override
    {
        MenuHostFixture::SetUp();
        front = menu->matchmakingFront.get();
        ASSERT_NE(front, nullptr);
        front->pluginFolder = plugins.path + "/";
        // The current profile's folder, as the program has it.
        folder->write("Settings/Profiles/Custom/GeneralOptions.con", "PlayerName=Ann\n");
    }

    // The test join plug-in as both join services.
    void addJoinPlugins() const
    {
        plugins.add("TestJoinPlugin", "LobbyJoin.so");
        plugins.add("TestJoinPlugin", "LobbyLanJoin.so");
    }

    PluginFolder plugins;
    kv::ui::MatchmakingFront* front = nullptr;
};

class InternetJoinFixture : public MenuFrontFixture
{
protected:
    // "A %B C" and "Bravo" of this version, "war zone" of another one.
    static std::vector<TestServer> threeServers()
    {
        const std::string version = kv::game::getVersionString();
        return {{"10.0.0.1", 23000, 150, "A %B C", "14567", "12", "32", "conquest", "Red_Canyon", version},
                {"10.0.0.2", 23000, 20, "war zone", "14568", "8", "16", "ctf", "alpine", "0.0-other"},
                {"10.0.0.5", 23001, 45, "Bravo", "14567", "0", "8", "coop", "Zulu_Coast", version}};
    }
    static std::string keyValues(const TestServer& s)
    {
        return "\\hostname\\" + s.name + "\\hostport\\" + s.hostPort + "\\numplayers\\" + s.players +
               "\\maxplayers\\" + s.maxPlayers + "\\gametype\\" + s.gameType + "\\mapname\\" + s.map +
               "\\password\\0\\dedicated\\1\\status\\3\\version\\" + s.version;
    }
    // Starts the page (join services loaded) with the servers known to the internet service.
    void startPage(const std::vector<TestServer>& servers = threeServers())
    {
        addJoinPlugins();
        ASSERT_TRUE(menu->StartInternetJoin());
        ASSERT_NE(front->join, nullptr);
        ASSERT_EQ(front->join->serviceCount, 2u);
        for (const TestServer& s : servers)
            front->join->addServer("internet", s.address, s.queryPort, s.ping, keyValues(s));
        requests();
    }
    // The requests the service (the internet one unless named) had since the last call, one
    // line each.
    std::vector<std::string> requests(const std::string& serviceId = "internet") const
    {
        std::vector<std::string> lines;
        for (auto* entry = front->join->serviceHead; entry != nullptr; entry = entry->next)
        {
            if (entry->serviceId != serviceId) continue;
            std::string text;
            using Requests = void (*)(vesk::matchmaking::IJoinService*, std::string*);
            exportOf<Requests>(entry, "TestRequests")(
                static_cast<vesk::matchmaking::IJoinService*>(entry->service), &text);
            for (std::size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
                lines.push_back(text.substr(at, end - at));
        }
        return lines;
    }
    // The request line of a one-server query of the server at that address and host port.
    std::string aux(const std::string& address, const std::string& hostPort) const
    {
        return "aux " + address + " " + std::to_string(front->join->findServerId(address, hostPort)) + " 5";
    }
    vesk::quil::KvListBoxData* list() const { return menu->internetServerList; }
    // Column c of every row.
    std::vector<std::string> column(int c) const
    {
        std::vector<std::string> cells;
        for (int r = 0; r < list()->getNumRows(); ++r)
            cells.push_back(list()->getCellText(c, r));
        return cells;
    }
};
} // namespace mmtest
