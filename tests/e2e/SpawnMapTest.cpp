// The spawn screen's map as a player uses it, hosting the sample level from the menus: he
// finds his team's base on the map by its colour (the score board names his team), clicks
// the dot drawn there and Spawn, and stands at that base; his HUD shows his team's colour.
// Every place clicked is taken from a screenshot of the running program.
#include "SampleLevelPeers.h"
#include "ScreenSpots.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <ostream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace
{
// Named apart from the other end-to-end files' helpers, which share one unity source.
namespace spawnmap
{
using namespace e2etest;

// From the centre to the main menu's Host game, then to the host page's Host.
const std::string ToHostGame = "0 -65";
const std::string ToHostPageHost = "142 228";

struct TeamCase
{
    int team;
    const char* colourName;
    PixelTest teamColour;
    Position spawnPoint; // the one spawn point of the team's base
};

void PrintTo(const TeamCase& c, std::ostream* out)
{
    *out << "team " << c.team << " (" << c.colourName << ")";
}

const TeamCase Teams[] = {
    {1, "red", isTeamRed, {214.0f, 23.3f, 212.0f}},
    {2, "blue", isTeamBlue, {298.0f, 26.6f, 302.0f}},
};

// The score board's text pixels (its light yellow letters) in a rectangle of the menu space.
bool isBoardText(int r, int g, int b)
{
    return r > 140 && g > 130 && r - b > 40;
}

class SpawnMap : public SampleLevelPeers, public ::testing::WithParamInterface<TeamCase>
{
protected:
    std::string failureText() const { return lastReply + read(folderOf(player) + "stderr.txt") + allLogs(); }

    Peer player{"player", "Hosting level"};
};

// The player of each team: the score board lists him under his team's name, one dot of the
// map in his team's colour marks his base, a click on it shows the chosen point's ring there,
// and Spawn puts him at that base; his HUD's kit flag has his team's colour.
TEST_P(SpawnMap, TheBaseDrawnInTheTeamsColourIsWhereAClickSpawnsThePlayer)
{
    const TeamCase& team = GetParam();
    ASSERT_FALSE(serveOnFreePort().empty());
    writeOnePointConquestScript(0);
    ASSERT_TRUE(startPeer(player, {"+restart", "1"}, "offscreen"));
    ASSERT_TRUE(clickAfterMoveGroups(player, {{ToHostGame}, {ToHostPageHost}}, 180)) << failureText();
    ASSERT_TRUE(waitFor(player, 180, [](const Snapshot& s) { return s.players.size() == 1; }))
        << failureText();
    ASSERT_TRUE(ask(player, "game.setTeam " + std::to_string(team.team)));
    ASSERT_TRUE(waitForTheSpawnScreen(player, 120)) << failureText();

    // Held, Tab shows the score board: his row is the first of his team's list (red on the left,
    // blue on the right), the other team's list is empty.
    ASSERT_TRUE(inputHandled(player, "Debug.injectKey Tab 1"));
    const kv::ScreenPicture board = screenshotOf(player);
    ASSERT_TRUE(inputHandled(player, "Debug.injectKey Tab 0"));
    const MenuArea redRow{85, 146, 205, 162}, blueRow{425, 146, 545, 162};
    EXPECT_GT(pixelsIn(board, team.team == 1 ? redRow : blueRow, &isBoardText), 20)
        << "no row under his team";
    EXPECT_EQ(pixelsIn(board, team.team == 1 ? blueRow : redRow, &isBoardText), 0)
        << "a row under the other team";

    // One base of the map is drawn in his team's colour.
    const kv::ScreenPicture map = screenshotOf(player);
    const std::vector<Spot> bases = spotsOf(map, SpawnMapArea, team.teamColour);
    ASSERT_EQ(bases.size(), 1u) << "marks in " << team.colourName << " on the spawn screen's map";
    const MenuPoint base = bases.front().at;

    clickAfterMoveGroups(player, {{FromAnywhereToTopLeft, movesFromTopLeftTo(base)}}, 0);
    ASSERT_TRUE(clicksDone(player, 60)) << failureText();
    // The chosen point's ring is drawn at the base (the pointer moved off it).
    ASSERT_TRUE(inputHandled(player, "Debug.injectMouseMove " + FromAnywhereToTopRight));
    const kv::ScreenPicture ringShot = screenshotOf(player);
    EXPECT_GT(pixelsIn(ringShot, around(base, 12.0f), &isYellow), 10)
        << "no ring beside the " << team.colourName << " base at " << base.x << ", " << base.y;

    clickAfterMoveGroups(player, {{FromAnywhereToTopRight, movesFromTopRightTo(SpawnButton)}}, 0);
    ASSERT_TRUE(clicksDone(player, 60)) << failureText();
    const std::optional<Snapshot> alive = waitFor(
        player, 60,
        [](const Snapshot& s) { return s.players.size() == 1 && soldierOf(s, s.players[0].id) != 0; });
    ASSERT_TRUE(alive) << "not spawned after a click on the " << team.colourName << " base\n"
                       << failureText();
    const Position at = alive->objects.at(alive->players[0].controls).at;
    EXPECT_LT(across(at, team.spawnPoint), 3.0f) << at.x << ", " << at.z;

    // His HUD's kit flag, beside the kit's name, in his team's colour.
    const MenuArea kitFlag{144, 486, 168, 502};
    const kv::ScreenPicture hud = pictureUntil(
        60, [&] { return screenshotOf(player); },
        [&](const kv::ScreenPicture& shot) { return pixelsIn(shot, kitFlag, team.teamColour) > 20; });
    EXPECT_GT(pixelsIn(hud, kitFlag, team.teamColour), 20) << "the kit flag is not " << team.colourName;
    EXPECT_EQ(pixelsIn(hud, kitFlag, team.team == 1 ? PixelTest(isTeamBlue) : PixelTest(isTeamRed)), 0);
    stop(player);
}

INSTANTIATE_TEST_SUITE_P(Teams, SpawnMap, ::testing::ValuesIn(Teams),
                         [](const ::testing::TestParamInfo<TeamCase>& info)
                         { return std::string(info.param.colourName); });

// The network id of the control point of the template in a server's snapshot, and its team
// (-1 when it is not listed).
int pointTeam(const std::string& reply, const std::string& point)
{
    const std::regex line("Network object \\d+ " + point + " at \\S+ team (\\d+)");
    std::smatch m;
    return std::regex_search(reply, m, line) ? std::stoi(m[1]) : -1;
}

// Who loses his spawn point: the host's own player, or a player who joined the host.
enum class Loser
{
    Host,
    Joined,
};

class LostSpawnPoint : public SampleLevelPeers, public ::testing::WithParamInterface<Loser>
{
protected:
    // The yard is team 1's from the start and changes hands within a second; team 2 spawns
    // inside it, team 1 at its base or beside the yard. A death costs three seconds.
    void writeYardScript()
    {
        writeConquestScript("ObjectTemplate.create ControlPoint HeldYard\n"
                            "ObjectTemplate.networkableInfo ControlPointInfo\n"
                            "ObjectTemplate.controlPointName Yard\nObjectTemplate.team 1\n"
                            "ObjectTemplate.radius 15\nObjectTemplate.spawnGroupId 3\n"
                            "ObjectTemplate.timeToLoseControl 1\nObjectTemplate.timeToGetControl 1\n"
                            "Object.create Team1Base 216/22.64/216\n"
                            "Object.create Team1Spawn 214/23.30/212\nObject.rotation 45/0/0\n"
                            "Object.create HeldYard 256/20/256\n"
                            "Object.create YardSpawn 238/21/238\nObject.rotation 45/0/0\n"
                            "Object.create Team2Base 296/24.62/296\n"
                            "Object.create Team2Spawn 262/21/262\nObject.rotation 225/0/0\n"
                            "game.setKit 1 4 kv_engineer_kit\ngame.setKit 2 4 kv_engineer_kit\n",
                            "game.spawnWaves 0\ngame.spawnDelay 3\n");
    }
    // The fifth kit, the engineer's, and its button at the foot of the spawn screen's kit column
    // (34 apart from the scout's at 705, 95); Suicide, the column's last button.
    static constexpr int EngineerKit = 4;
    static constexpr MenuPoint EngineerKitButton{705, 231}, SuicideButton{705, 431};

    // The kit type of the player's soldier on the host; -1 when he has none.
    int kitOf(int playerId) { return soldierValueOf(host, playerId, "kit"); }

    // The mark in the colour nearest the map's middle, from a screenshot of the peer's map.
    std::optional<MenuPoint> markNearestTheMiddle(Peer& peer, const PixelTest& colour)
    {
        const std::vector<Spot> spots = spotsOf(screenshotOf(peer), SpawnMapArea, colour);
        if (spots.empty()) return std::nullopt;
        const MenuPoint middle{(SpawnMapArea.left + SpawnMapArea.right) / 2, 286};
        return std::min_element(spots.begin(), spots.end(),
                                [&](const Spot& a, const Spot& b)
                                { return menuDistance(a.at, middle) < menuDistance(b.at, middle); })
            ->at;
    }

    // A click on the place, then on Spawn, each from a corner; true once both are done.
    bool pickAndSpawn(Peer& peer, const MenuPoint& place)
    {
        return clickAfterMoveGroups(peer,
                                    {{FromAnywhereToTopLeft, movesFromTopLeftTo(place)},
                                     {FromAnywhereToTopRight, movesFromTopRightTo(SpawnButton)}},
                                    60);
    }

    // The player's place once he is alive in a soldier; none when he is not within the time.
    std::optional<Position> spawnedAt(int playerId, int seconds)
    {
        const std::optional<Snapshot> s =
            waitFor(host, seconds, [&](const Snapshot& s) { return soldierOf(s, playerId) != 0; });
        if (!s) return std::nullopt;
        return s->objects.at(soldierOf(*s, playerId)).at;
    }

    std::string failureText() const
    {
        return lastReply + read(folderOf(host) + "stderr.txt") + read(folderOf(joined) + "stderr.txt") +
               allLogs();
    }

    Peer host{"host", "Hosting level"}, joined{"joined", "Joined as player"};
};

void PrintTo(Loser loser, std::ostream* out)
{
    *out << (loser == Loser::Host ? "the host's player" : "a joined player");
}

// The player of team 1 chooses the yard and spawns there; he takes the engineer's kit on the
// spawn screen F10 brings up, takes his life there and comes back at the yard with that kit. The
// other team takes the yard and he dies: his spawn screen comes back, he picks his base and
// spawns there.
TEST_P(LostSpawnPoint, ADeadPlayerWhosePointWasTakenGetsTheSpawnScreenBackAndSpawnsAtTheOneHeChooses)
{
    const std::string address = serveOnFreePort();
    ASSERT_FALSE(address.empty());
    writeYardScript();
    // The host's player takes the team first; the one who joins is put on the other.
    const bool hostLoses = GetParam() == Loser::Host;
    ASSERT_TRUE(startPeer(host, {"+restart", "1", "+hostServer", "1"}, "offscreen"));
    ASSERT_TRUE(ask(host, std::string("game.setTeam ") + (hostLoses ? "1" : "2")));
    ASSERT_TRUE(startPeer(joined, {"+restart", "1", "+joinServer", address}, "offscreen"));
    const auto deadline = Clock::now() + std::chrono::seconds(180);
    while (logOf(host).find("The game starts with 2 players") == std::string::npos && running(host) &&
           Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_NE(logOf(host).find("The game starts with 2 players"), std::string::npos) << failureText();
    const Snapshot players =
        waitFor(host, 60, [](const Snapshot& s) { return s.players.size() == 2; }).value_or(Snapshot{});
    ASSERT_EQ(players.players.size(), 2u) << failureText();
    const NetPlayer& first = players.players[0];
    const NetPlayer& second = players.players[1];
    ASSERT_NE(first.team, second.team) << failureText();
    const int loserId = first.team == 1 ? first.id : second.id;
    const int takerId = first.team == 1 ? second.id : first.id;
    ASSERT_EQ(loserId == 255, hostLoses) << "the players are not on the teams the case gave them";
    Peer& loser = hostLoses ? host : joined;
    Peer& taker = hostLoses ? joined : host;

    // The yard, team 1's, is the red mark in the middle of his map.
    ASSERT_TRUE(waitForTheSpawnScreen(loser, 120)) << failureText();
    const std::optional<MenuPoint> yard = markNearestTheMiddle(loser, isTeamRed);
    ASSERT_TRUE(yard) << "no red mark on the map";
    ASSERT_TRUE(pickAndSpawn(loser, *yard)) << failureText();
    const std::optional<Position> atYard = spawnedAt(loserId, 60);
    ASSERT_TRUE(atYard) << "not spawned at the yard\n" << failureText();
    EXPECT_LT(across(*atYard, {238, 21, 238}), 3.0f) << atYard->x << ", " << atYard->z;

    // Alive, F10 brings up his spawn screen: a click on the engineer's kit gives it to his
    // soldier at once, and Suicide takes his life. His choice of the yard holds, and he comes
    // back there with the kit he chose last, not the one he first spawned with.
    ASSERT_TRUE(tap(loser, "F10"));
    ASSERT_TRUE(waitForTheSpawnScreen(loser, 30)) << "F10 did not bring up the kit choice";
    ASSERT_TRUE(
        clickAfterMoveGroups(loser, {{FromAnywhereToTopRight, movesFromTopRightTo(EngineerKitButton)}}, 60))
        << failureText();
    const auto kitTaken = Clock::now() + std::chrono::seconds(30);
    while (kitOf(loserId) != EngineerKit && Clock::now() < kitTaken)
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_EQ(kitOf(loserId), EngineerKit) << "his soldier did not take the engineer's kit\n"
                                           << failureText();
    ASSERT_TRUE(
        clickAfterMoveGroups(loser, {{FromAnywhereToTopRight, movesFromTopRightTo(SuicideButton)}}, 60))
        << failureText();
    ASSERT_TRUE(waitFor(host, 30, [&](const Snapshot& s) { return soldierOf(s, loserId) == 0; }))
        << "Suicide did not take his life\n"
        << failureText();
    const std::optional<Position> back = spawnedAt(loserId, 60);
    ASSERT_TRUE(back) << "he did not come back\n" << failureText();
    EXPECT_LT(across(*back, {238, 21, 238}), 3.0f) << back->x << ", " << back->z;
    EXPECT_EQ(kitOf(loserId), EngineerKit) << "he came back with another kit";

    // The other team's player spawns inside the yard (the blue mark nearest the middle of his
    // map stands for the spawn point in the yard) and takes it.
    ASSERT_TRUE(waitForTheSpawnScreen(taker, 120)) << failureText();
    const std::optional<MenuPoint> inside = markNearestTheMiddle(taker, isTeamBlue);
    ASSERT_TRUE(inside) << "no blue mark on the other player's map";
    ASSERT_TRUE(pickAndSpawn(taker, *inside)) << failureText();
    ASSERT_TRUE(spawnedAt(takerId, 60)) << failureText();
    ASSERT_TRUE(waitFor(host, 60, [&](const Snapshot&) { return pointTeam(lastReply, "HeldYard") == 2; }))
        << failureText();

    // He dies: his spawn screen comes back, with his base the one red mark left.
    ASSERT_TRUE(ask(host, "Game.killPlayer " + std::to_string(loserId)));
    ASSERT_TRUE(waitFor(host, 30, [&](const Snapshot& s) { return soldierOf(s, loserId) == 0; }))
        << "he did not die\n"
        << failureText();
    ASSERT_TRUE(waitForTheSpawnScreen(loser, 60)) << "no spawn screen after the point was lost\n"
                                                  << failureText();
    const std::optional<MenuPoint> base = markNearestTheMiddle(loser, isTeamRed);
    ASSERT_TRUE(base) << "no red mark on the map";
    ASSERT_TRUE(pickAndSpawn(loser, *base)) << failureText();
    const std::optional<Position> atBase = spawnedAt(loserId, 60);
    ASSERT_TRUE(atBase) << "not spawned at his base\n" << failureText();
    EXPECT_LT(across(*atBase, {214, 23.3f, 212}), 3.0f) << atBase->x << ", " << atBase->z;
    stop(joined);
    stop(host);
}

INSTANTIATE_TEST_SUITE_P(Losers, LostSpawnPoint, ::testing::Values(Loser::Host, Loser::Joined),
                         [](const ::testing::TestParamInfo<Loser>& info)
                         { return std::string(info.param == Loser::Host ? "Host" : "Joined"); });
} // namespace spawnmap
} // namespace
