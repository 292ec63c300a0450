// The server's administration: kicks and bans over loopback with the saved ban list and its
// replay, remote administration from a client, the map poll of three clients, the Admin
// console object's members, and the campaign save file.
#include "LoopbackServerFixture.h"

#include "console/ConsoleRegistry.h"
#include "game/KVPlayer.h"
#include "net/NetClient.h"
#include "net/replication/RemoteAdmin.h"
#include "net/replication/VoteMessages.h"
#include "support/LogCapture.h"

#include <algorithm>
#include <filesystem>
#include <regex>

using namespace vesk::tyr3;
using servertest::LoopbackClient;

namespace
{
bool hasLine(const std::vector<std::string>& lines, const std::string& part)
{
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& l) { return l.find(part) != std::string::npos; });
}

bool hasEvent(const LoopbackClient& c, u32 event)
{
    return std::find(c.events.begin(), c.events.end(), event) != c.events.end();
}

class ServerAdminTest : public servertest::LoopbackServerFixture
{
protected:
    ServerAdminTest() { std::filesystem::create_directories(tmp / "data/Settings"); }

    std::string banListFile() const { return tmp.read("user/Settings/banlist.con"); }
    // Connects a bare transport client from a port of its own; the transport's answer.
    u32 connectAgain()
    {
        net::NetClient* again = new net::NetClient;
        again->init(true);
        const u32 answer = again->connect("127.0.0.1", server->getBoundPort(), true, "", 5000);
        again->shutdown();
        again->release();
        return answer;
    }
    void joinAll()
    {
        ASSERT_TRUE(run(
            [&]
            { return std::all_of(clients.begin(), clients.end(), [&](auto& c) { return joined(*c); }); }));
    }
};

TEST_F(ServerAdminTest, ABannedClientIsDroppedListedAndRefusedOnAnotherPort)
{
    start();
    LoopbackClient& viper = connect("Viper", 2);
    LoopbackClient& stays = connect("Stays", 1);
    joinAll();
    const i32 viperId = viper.ownPlayerId;

    EXPECT_EQ(line("admin.banPlayer " + std::to_string(viperId)), "");
    ASSERT_TRUE(run([&] { return hasEvent(viper, net::NetBanned); }));
    EXPECT_EQ(player(viperId), nullptr);
    EXPECT_EQ(server->getClients().size(), 1u);
    ASSERT_TRUE(
        run([&] { return hasLine(stays.chatLines, "Player Viper was kicked and banned from the server."); }));

    const std::string listed = line("admin.listBannedAddresses");
    ASSERT_EQ(listed.rfind("127.0.0.1:", 0), 0u) << listed;
    EXPECT_EQ(banListFile(), "admin.addAddressToBanList " + listed);
    // The host is refused on any port.
    EXPECT_EQ(connectAgain(), u32(net::NetBanned));

    // Removal compares the host only; the file follows the list.
    line("admin.removeAddressFromBanList 127.0.0.1:1");
    EXPECT_EQ(line("admin.listBannedAddresses"), "");
    EXPECT_EQ(banListFile(), "");
    EXPECT_NE(connectAgain(), u32(net::NetBanned));
}

TEST_F(ServerAdminTest, RemoteAdminKicksWithTheRightPasswordOnly)
{
    start();
    LoopbackClient& admin = connect("Admin", 1);
    LoopbackClient& target = connect("Target", 2);
    joinAll();
    line("admin.enableRemoteAdmin pw");
    const std::string command = "admin.kickPlayer_" + std::to_string(target.ownPlayerId);

    net::AdminCommandMessage wrong;
    ASSERT_TRUE(wrong.set("guess", command.c_str()));
    admin.messages().postMessage(wrong);
    runFor(0.3);
    EXPECT_NE(playerOf(target), nullptr);
    EXPECT_TRUE(target.events.empty());

    // An id a byte above the admin's own names nobody: it is refused in the log, and the admin
    // stays when the right kick, sent after it, has been carried out.
    testsupport::LogCapture log;
    const std::string aboveAByte = std::to_string(admin.ownPlayerId + 256);
    net::AdminCommandMessage nobody;
    ASSERT_TRUE(nobody.set("pw", ("admin.kickPlayer_" + aboveAByte).c_str()));
    admin.messages().postMessage(nobody);
    net::AdminCommandMessage right;
    ASSERT_TRUE(right.set("pw", command.c_str()));
    admin.messages().postMessage(right);
    ASSERT_TRUE(run([&] { return hasEvent(target, u32(kv::session::DropReason::Kicked)); }));
    EXPECT_EQ(playerOf(target), nullptr);
    EXPECT_NE(playerOf(admin), nullptr);
    EXPECT_FALSE(hasEvent(admin, u32(kv::session::DropReason::Kicked)));
    EXPECT_TRUE(log.contains("admin.kickPlayer: no player has the id " + aboveAByte + "; nobody was kicked"));
    ASSERT_TRUE(run([&] { return hasLine(admin.chatLines, "Player Target was kicked from the server."); }));
    // A kick bans nobody.
    EXPECT_EQ(line("admin.listBannedAddresses"), "");
}

// A flood of refused commands with the right password (kicks of an id nobody has, as many as
// the client's link carries): the refusal is logged once, then at most a line a second that
// counts the rest, not a line each.
TEST_F(ServerAdminTest, AFloodOfRefusedAdminCommandsIsSaidOnceThenCounted)
{
    start();
    LoopbackClient& admin = connect("Admin", 1);
    joinAll();
    line("admin.enableRemoteAdmin pw");
    testsupport::LogCapture log;
    net::AdminCommandMessage nobody;
    ASSERT_TRUE(nobody.set("pw", "admin.kickPlayer_200"));
    constexpr int Sent = 40;
    for (int i = 0; i < Sent; ++i)
        admin.messages().postMessage(nobody);
    // The refusals the log tells of: those said, and those counted.
    const std::regex counted(R"((\d+) more (?:commands from [0-9.]+ )?refused since the last line)");
    size_t lines = 0;
    const auto told = [&]
    {
        int total = 0;
        lines = 0;
        for (const auto& m : log.messages())
        {
            if (m.text.find("no player has the id 200") == std::string::npos) continue;
            ++lines;
            std::smatch n;
            if (std::regex_search(m.text, n, counted)) total += std::stoi(n[1]);
            // A count's own line says no refusal of its own.
            if (m.text.rfind("Remote admin: ", 0) != 0) ++total;
        }
        return total;
    };
    const double start = getTime();
    ASSERT_TRUE(run([&] { return told() == Sent; }, 30000)) << told();
    EXPECT_LE(double(lines), 2.0 + (getTime() - start) / net::RemoteAdminGate::RefusalLineSeconds)
        << "more than a line a second";
    EXPECT_NE(playerOf(admin), nullptr);
}

TEST_F(ServerAdminTest, ThreeClientsVoteTheMapAndTheMapChanges)
{
    writeData("Kv2031/Levels/Bravo/Init.con", "");
    start();
    line("admin.votingTime 1");
    // Three players of one address would have one voice: loopback players are a LAN party here.
    server->setMaxPlayersPerAddress(4, true);
    for (const char* name : {"Alpha", "Bravo", "Charlie"})
        connect(name, 1);
    joinAll();
    for (auto& c : clients)
    {
        net::PollVoteMessage vote;
        vote.kind = 0;
        vote.choice = 1;
        c->messages().postMessage(vote);
    }
    ASSERT_TRUE(run(
        [&]
        {
            return std::all_of(
                clients.begin(), clients.end(),
                [](auto& c) { return hasLine(c->chatLines, "Map-Poll Result 3 Players voted for map #1"); });
        }));
    EXPECT_TRUE(hasLine(clients[0]->chatLines, "New map Poll issued"));
    // The level became the next start's current one.
    EXPECT_NE(tmp.read("user/Settings/maplist.con").find("game.setCurrentLevel Bravo\n"), std::string::npos);
}

TEST_F(ServerAdminTest, TheSavedBanListRunsBackIntoTheNextServer)
{
    start();
    line("admin.addAddressToBanList 10.0.0.7:1234");
    line("admin.addAddressToBanList 10.0.0.7:99"); // twice: listed twice
    line("admin.addAddressToBanList 10.0.0.8");
    EXPECT_EQ(banListFile(),
              "admin.addAddressToBanList 10.0.0.7:1234\nadmin.addAddressToBanList 10.0.0.7:99\n"
              "admin.addAddressToBanList 10.0.0.8:0\n");
    line("admin.removeAddressFromBanList 10.0.0.7");
    EXPECT_EQ(line("admin.listBannedAddresses"), "10.0.0.7:99\n10.0.0.8:0\n");

    // The next server: the file runs back through its own lines, a bad line among them; the
    // replay rewrites nothing.
    const std::string saved = banListFile() + "admin.addAddressToBanList\nadmin.quit_now\n";
    tmp.write("user/Settings/banlist.con", saved);
    server->stopServer();
    kv::game::releaseGameInstance();
    server =
        dynamic_cast<kv::session::GameServer*>(kv::game::createGameInstance(kv::game::GameServerClassId));
    ASSERT_NE(server, nullptr);
    server->init();
    start();
    EXPECT_EQ(line("admin.listBannedAddresses"), "");
    setup->replayBanList();
    EXPECT_EQ(line("admin.listBannedAddresses"), "10.0.0.7:99\n10.0.0.8:0\n");
    EXPECT_EQ(banListFile(), saved);
    line("admin.clearBanList");
    EXPECT_EQ(banListFile(), "");
}

// ---- the Admin object's members without clients

class AdminConsoleTest : public servertest::ServerFixture
{
protected:
    std::string set(const std::string& member, const std::string& value)
    {
        return line("admin." + member + " " + value);
    }
    std::string get(const std::string& member) { return line("admin." + member); }
    static bool active(const char* member)
    {
        io::ConsoleMethod* method = io::consoleRegistry().findMethod("admin", member);
        return method && method->isActive();
    }
};

TEST_F(AdminConsoleTest, PropertiesStoreAndReadBack)
{
    struct Case
    {
        const char* member;
        const char* written;
        const char* read;
    };
    const Case cases[] = {
        {"timeLimit", "90.9", "90"},
        {"timeLimit", "-1", "-1"},
        {"scoreLimit", "25.7", "25"},
        {"soldierFFRatio", "2", "1"},
        {"vehicleFFRatio", "-1", "0"},
        {"soldierFFRatioOnSplash", "0.5", "0.5"},
        {"kickBack", "2", "2"},
        {"kickBackOnSplash", "3", "3"},
        {"voteMapMajority", "0.75", "0.75"},
        {"enableKickTeamPlayerVote", "0", "0"},
        {"votingTime", "12", "12"},
        {"timeBeforeRestartMap", "45", "30"},
        {"maxAllowedConnectionType", "CTModem56Kbps", "CTModem56Kbps"},
        {"bandwidthChokeLimit", "64000", "64000"},
        {"tagPlayerId", "7", "7"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.member) + " " + c.written);
        EXPECT_EQ(set(c.member, c.written), "");
        EXPECT_EQ(get(c.member), c.read);
    }
    // Writing one delay writes both; the ratios of the other members stay.
    set("delayBeforeStartingGame", "10");
    EXPECT_EQ(get("roundDelayBeforeStartingGame"), "10");
    EXPECT_EQ(get("kickBack"), "2");
    // The count and unknown words leave the connection type as it was.
    for (const char* word : {"CTNumTypes", "ctlant1", "Fast"})
    {
        set("maxAllowedConnectionType", word);
        EXPECT_EQ(get("maxAllowedConnectionType"), "CTModem56Kbps") << word;
    }
}

TEST_F(AdminConsoleTest, TheTicketRatioIsWrittenOnlyAndRestartMapIsOffered)
{
    EXPECT_EQ(set("setTicketRatio", "0.5"), "");
    EXPECT_FLOAT_EQ(server->getTicketRatio(), 0.5f);
    EXPECT_TRUE(active("restartMap"));
    EXPECT_TRUE(active("setTicketRatio"));
}

TEST_F(AdminConsoleTest, BanListMembersWithoutATransport)
{
    EXPECT_EQ(get("banTime"), "-1");
    set("banTime", "5");
    EXPECT_EQ(get("banTime"), "-1");
    EXPECT_EQ(get("listBannedAddresses"), "");
    ASSERT_TRUE(server->startServer("127.0.0.1", 0, "", 0));
    EXPECT_EQ(get("banTime"), "0");
    set("banTime", "5");
    EXPECT_EQ(get("banTime"), "5");
    server->stopServer();
}

TEST_F(AdminConsoleTest, RemoteAdminPasswordsOfAtMostEightCharacters)
{
    set("enableRemoteAdmin", "ninechars");
    EXPECT_FALSE(server->isRemoteAdminEnabled());
    set("enableRemoteAdmin", "eightchr");
    EXPECT_TRUE(server->isRemoteAdminEnabled());
    EXPECT_TRUE(server->checkRemoteAdminPassword("eightchr"));
    get("disableRemoteAdmin");
    EXPECT_FALSE(server->isRemoteAdminEnabled());
    // A client's member is not active on a server.
    EXPECT_FALSE(active("execRemoteCommand"));
    EXPECT_TRUE(active("enableRemoteAdmin"));
}

// A kick or a ban acts on the client of exactly the id given. An id that names no client, or
// a text that is not a number alone, is refused: the admin's line is answered with why, the
// log keeps it in one line, and nobody is told or dropped.
TEST_F(AdminConsoleTest, KicksAndBansActOnTheClientOfTheIdOnly)
{
    addClients({0, 1, 3}, {0, 1, 3});
    ASSERT_TRUE(server->joinClient(0, "Zero", 1));
    ASSERT_TRUE(server->joinClient(3, "Viper", 1));
    messages.lines.clear();

    const struct
    {
        const char* id;
        bool number; // reads as an int: refused because no client has it
    } refused[] = {
        {"256", true}, {"-256", true}, {"-2147483648", true}, {"259", true},  {"42", true},
        {"-1", true},  {"0x1", false}, {"3abc", false},       {"1.0", false}, {"2147483648", false},
    };
    for (const char* member : {"kickPlayer", "banPlayer"})
        for (const auto& c : refused)
        {
            SCOPED_TRACE(std::string(member) + " " + c.id);
            const std::string expected =
                "admin." + std::string(member) + ": " +
                (c.number ? "no player has the id " + std::string(c.id) + "; nobody was " +
                                (member[0] == 'k' ? "kicked" : "banned")
                          : "argument 1 \"" + std::string(c.id) + "\" is not a int; the call is refused");
            testsupport::LogCapture log;
            EXPECT_EQ(set(member, c.id), expected);
            EXPECT_EQ(log.texts(LogLog), std::vector<std::string>{expected});
            EXPECT_TRUE(log.texts(LogError).empty()) << "no error report";
            EXPECT_TRUE(server->getPendingDrops().empty());
            EXPECT_TRUE(messages.lines.empty());
        }

    EXPECT_EQ(set("kickPlayer", "3"), "");
    ASSERT_EQ(server->getPendingDrops().size(), 1u);
    EXPECT_EQ(server->getPendingDrops()[0].connectionId, 3);
    EXPECT_EQ(server->getPendingDrops()[0].reason, kv::session::DropReason::Kicked);
    EXPECT_TRUE(hasLine(messages.lines, "1 chat -1 0 Player Viper was kicked from the server."));

    // A client without a player is dropped all the same, without a line; without a transport a
    // ban lists nothing.
    messages.lines.clear();
    EXPECT_EQ(set("banPlayer", "+1"), "");
    ASSERT_EQ(server->getPendingDrops().size(), 2u);
    EXPECT_EQ(server->getPendingDrops()[1].connectionId, 1);
    EXPECT_EQ(server->getPendingDrops()[1].reason, kv::session::DropReason::Banned);
    EXPECT_TRUE(messages.lines.empty());

    server->kickPlayerByName("Nobody");
    server->banPlayerByName("Zero");
    ASSERT_EQ(server->getPendingDrops().size(), 3u);
    EXPECT_EQ(server->getPendingDrops()[2].connectionId, 0);
}

// The other members that take a player id read it whole: "0x1" is no call on player 0.
TEST_F(AdminConsoleTest, PlayerIdsOfOtherMembersAreReadWhole)
{
    addClients({0}, {0});
    ASSERT_TRUE(server->joinClient(0, "Zero", 1));
    kv::game::KVPlayer* zero = player(0);
    ASSERT_NE(zero, nullptr);
    const std::string soldier = zero->getSoldierTemplateName();
    for (const char* call :
         {"admin.tagPlayerId 0x1", "game.tagPlayerId 0x1", "game.killPlayer 0x1", "game.spawnPlayer 0x1",
          "game.spawnTemplateName 0x1 soldier", "game.voteKickPlayer 0x1", "game.voteKickTeamPlayer 0x1"})
    {
        SCOPED_TRACE(call);
        testsupport::LogCapture log;
        const std::string answer = line(call);
        EXPECT_NE(answer.find(": argument 1 \"0x1\" is not a int; the call is refused"), std::string::npos)
            << answer;
        EXPECT_EQ(log.texts(LogLog).size(), 1u);
    }
    EXPECT_EQ(server->getTagPlayerId(), -1);
    EXPECT_FALSE(zero->getHasFlag());
    EXPECT_EQ(zero->getSoldierTemplateName(), soldier);
    // The number alone still names its player.
    EXPECT_EQ(set("tagPlayerId", "0"), "");
    EXPECT_TRUE(zero->getHasFlag());
}

TEST_F(AdminConsoleTest, WithoutAGameOnlyTheApplicationMembersAreActive)
{
    kv::game::releaseGameInstance();
    server = nullptr;
    for (const char* member :
         {"kickPlayer", "timeLimit", "enableRemoteAdmin", "changeMap", "toggleGamePause"})
        EXPECT_FALSE(active(member)) << member;
    // The console refuses the call.
    EXPECT_NE(get("kickPlayer 3"), "");
    std::optional<kv::Setup> setup;
    setup.emplace();
    kv::Setup* saved = kv::theSetup;
    kv::theSetup = &*setup;
    EXPECT_TRUE(active("toggleGamePause"));
    EXPECT_TRUE(active("setNextLevel"));
    EXPECT_EQ(get("toggleGamePause"), "");
    EXPECT_EQ(get("runNextLevel"), "");
    kv::theSetup = saved;
}

TEST_F(AdminConsoleTest, LocalVotesNeedALocalPlayerAndTeamKicksTeamMates)
{
    EXPECT_EQ(line("game.voteMap 0"), "0");
    const i32 host = server->createPlayer("Host", 1, nullptr, Vec3(), false);
    const i32 mate = server->createPlayer("Mate", 1, nullptr, Vec3(), false);
    const i32 enemy = server->createPlayer("Enemy", 2, nullptr, Vec3(), false);
    players().setLocalPlayer(players().getPlayer(host));
    messages.lines.clear();
    menuHost.calls.clear();

    // An enemy cannot vote a player off a team.
    EXPECT_FALSE(server->voteKickTeamPlayer(enemy, mate));
    EXPECT_EQ(line("game.voteKickTeamPlayer " + std::to_string(mate)), "1");
    EXPECT_TRUE(server->voteKickTeamPlayer(mate, mate));
    EXPECT_EQ(line("game.voteKickTeamPlayerByName Nobody"), "0");
    // Two of the team's two: carried, told from the server to the team.
    server->updatePolls(31.0f);
    EXPECT_TRUE(hasLine(menuHost.calls, "KickTeamPlayer-Poll Result 2 Players voted to kick player #" +
                                            std::to_string(mate)));
}

// ---- campaign save

class CampaignMenuHost final : public kv::session::ServerMenuHost
{
public:
    void addGameMessage(const std::wstring&, i32) override {}
    void setPlayerName(const std::string&) override {}
    void saveGeneralOptions() override {}
    void stopHostService() override {}
    bool isPresent() override { return present; }
    kv::CampaignOptions campaignOptions() override { return {3, 4, 5, 6, 70, 80}; }

    bool present = true;
};

class CampaignSaveTest : public servertest::ServerFixture
{
protected:
    CampaignSaveTest()
    {
        savedSetup = kv::theSetup;
        setup.emplace();
        setup->mapList = {"Alpha", "Bravo"};
        kv::theSetup = &*setup;
    }
    ~CampaignSaveTest() override { kv::theSetup = savedSetup; }

    kv::game::KVPlayer* localPlayer()
    {
        const i32 id = server->createPlayer("Hero", 2, nullptr, Vec3(), false);
        players().setLocalPlayer(players().getPlayer(id));
        return player(id);
    }
    std::string saved() const { return readUser("save/Hero/4/campaign.con"); }

    CampaignMenuHost campaignHost;
    kv::session::ScopedServerMenuHost useHost{&campaignHost};
    std::optional<kv::Setup> setup;
    kv::Setup* savedSetup = nullptr;
};

TEST_F(CampaignSaveTest, TheFileMovesTheCampaignOneMissionOn)
{
    kv::game::KVPlayer* hero = localPlayer();
    netBox("tank_m1");
    netBox("rifle");
    const u32 tank = templates().findTemplate("tank_m1")->getId();
    const u32 rifle = templates().findTemplate("rifle")->getId();
    for (int i = 0; i < 2; ++i)
        hero->countVehicleDestroyed(tank);
    hero->countBulletGivingDamage(rifle);
    hero->countBulletFired(99999); // no such template: left out
    hero->placeCount(1) = 2;
    hero->placeCount(3) = 1;
    hero->totalCounters().kills = 12;
    hero->totalCounters().teamKills = 1;
    server->setCampaignId(4);
    server->setCampaignScores(1500);
    server->setMissionNr(0);
    setup->setCurrentLevel("Alpha");

    server->saveCampaign("Hero");
    EXPECT_EQ(saved(), "game.setCurrentLevel \"Bravo\"\n"
                       "game.setCampaignScores 1500\n"
                       "game.setCampaignAiSkill 3\n"
                       "game.setCampaignBotRatio 4\n"
                       "game.setCampaignNrOfLives 5\n"
                       "game.setCampaignDifficulty 6\n"
                       "game.setCampaignPercentageOfBots 70\n"
                       "game.setCampaignPercentageOfCpu 80\n"
                       "game.setMissionNr 1\n"
                       "playerStats.setFirstPlace 2\n"
                       "playerStats.setSecondPlace 0\n"
                       "playerStats.setThirdPlace 1\n"
                       "playerStats.setTotAttacks 0\n"
                       "playerStats.setTotCaptures 0\n"
                       "playerStats.setTotDeaths 0\n"
                       "playerStats.setTotDefences 0\n"
                       "playerStats.setTotKills 12\n"
                       "playerStats.setTotScore 0\n"
                       "playerStats.setTotTKs 1\n"
                       "playerStats.setTotVehicleDestroyed tank_m1 2\n"
                       "playerStats.setTotBulletsGivingDamage rifle 1\n");
    // The player's own statistics of the mission went beside it.
    EXPECT_FALSE(readUser("save/Hero/4/Alpha.con").empty());
}

TEST_F(CampaignSaveTest, EdgesOfTheSave)
{
    kv::game::KVPlayer* hero = localPlayer();
    netBox("tank_m1");
    const u32 tank = templates().findTemplate("tank_m1")->getId();
    hero->setRoundVehicleDestroyed(tank, 1);
    for (int i = 0; i < 70000; ++i)
        hero->countVehicleDestroyed(tank);
    server->setCampaignId(4);
    setup->setCurrentLevel("Bravo"); // the last level: no next one

    server->saveCampaign("Hero");
    const std::string text = saved();
    EXPECT_EQ(text.rfind("game.setCurrentLevel \"\"\n", 0), 0u) << text;
    EXPECT_NE(text.find("playerStats.setTotVehicleDestroyed tank_m1 65535\n"), std::string::npos);
    EXPECT_EQ(text.find("BulletsFired"), std::string::npos);

    // A dedicated server, a bad profile name: nothing is written.
    campaignHost.present = false;
    server->saveCampaign("Other");
    EXPECT_TRUE(readUser("save/Other/4/campaign.con").empty());
    campaignHost.present = true;
    server->saveCampaign("../Escape");
    EXPECT_FALSE(std::filesystem::exists(tmp / "user/save/Escape"));
    EXPECT_FALSE(std::filesystem::exists(tmp / "user/Escape"));
}
} // namespace
