// The shipped sample level played over loopback: a dedicated server of the test's own port,
// clients that join it, spawn from their spawn screens and walk by injected keys, and the
// replicated objects and players read back from each program's log.
//
//   ASSERT_TRUE(startServer());
//   ASSERT_TRUE(join(client));
//   const int soldier = spawnAtTheBase(client, server, playerId);
//   walkTo(client, soldier, {256, 20, 256}, 2.0f);
#pragma once

#include "LoopbackPeers.h"
#include "ScreenSpots.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace e2etest
{
// A level script's lines for spawn group 4, team 1's, of the spawn point template
// "VehicleSpawn" that seats a bot in the vehicle beside it; team 1's base group (1) is only for
// humans, so group 4 is the one left to team 1's bots. A "VehicleSpawn" object places the point.
inline const std::string BotSeatSpawnGroup =
    "ObjectTemplate.create SpawnPoint VehicleSpawn\nObjectTemplate.setGroup 4\n"
    "ObjectTemplate.setAIEnterOnSpawn 1\n"
    "SpawnPointManager.group 4\nSpawnPointManager.groupTeam 1\n"
    "SpawnPointManager.group 1\nSpawnPointManager.onlyForHuman 1\n";

// The object the player controls when it is of one of the templates, 0 otherwise.
inline int controlledOf(const Snapshot& s, int playerId, std::initializer_list<std::string_view> templates)
{
    const auto p = s.player(playerId);
    if (!p || p->controls == 0 || !s.objects.count(p->controls)) return 0;
    for (std::string_view name : templates)
        if (s.objects.at(p->controls).templateName == name) return p->controls;
    return 0;
}

// The soldier the player is spawned in.
inline int soldierOf(const Snapshot& s, int playerId)
{
    return controlledOf(s, playerId, {"kv_soldier"});
}

// How far the object stands from the place; NaN (no comparison holds) when it is not there.
inline float distanceFrom(const Snapshot& s, int id, const Position& place)
{
    return s.objects.count(id) ? s.objects.at(id).at.distance(place) : std::nanf("");
}

// A player of Debug.logNetworkObjects with what the bots are told by.
struct ListedPlayer
{
    int id = -1;
    std::string name;
    int team = 0;
    int controls = 0;
    Position at;
    bool alive = false, bot = false;
};

inline std::vector<ListedPlayer> playersOf(const std::string& reply)
{
    static const std::regex line(R"(Network player (\d+) (.*?) team (\d+) in (\d+) at (-?[\d.]+)/(-?[\d.]+)/)"
                                 R"((-?[\d.]+) alive (\d) group \d+ wait \S+( bot 1)?)");
    std::vector<ListedPlayer> players;
    for (auto it = std::sregex_iterator(reply.begin(), reply.end(), line); it != std::sregex_iterator(); ++it)
        players.push_back({std::stoi((*it)[1]),
                           (*it)[2],
                           std::stoi((*it)[3]),
                           std::stoi((*it)[4]),
                           {std::stof((*it)[5]), std::stof((*it)[6]), std::stof((*it)[7])},
                           (*it)[8] == "1",
                           (*it)[9].matched});
    return players;
}

// The server's game clock (seconds of its round's game time) in an answer of
// Debug.logNetworkObjects; none in a client's.
inline std::optional<double> gameTimeOf(const std::string& reply)
{
    static const std::regex line(R"(Network game state \d+ .* time (-?[\d.]+))");
    std::smatch m;
    if (!std::regex_search(reply, m, line)) return std::nullopt;
    return std::stod(m[1]);
}

inline std::optional<ListedPlayer> named(const std::vector<ListedPlayer>& list, const std::string& name)
{
    for (const ListedPlayer& p : list)
        if (p.name == name) return p;
    return std::nullopt;
}

// The lines a server's log holds for the first plan of the behaviour traced for the bot (of the
// AI's index and the player's name): the line naming the bot and the behaviour, then the plan's
// tree; at most `lines` lines.
// The first line of a traced plan of the bot for the behaviour.
inline std::string planHead(int index, const std::string& name, const std::string& behaviour)
{
    return "Plan of bot " + std::to_string(index) + " \"" + name + "\", behaviour " + behaviour + ":";
}

// How many plans of the behaviour the log traces for the bot.
inline int planTraceCount(const std::string& log, int index, const std::string& name, const std::string& behaviour)
{
    const std::string head = planHead(index, name, behaviour);
    int found = 0;
    for (std::size_t at = log.find(head); at != std::string::npos; at = log.find(head, at + 1))
        ++found;
    return found;
}

inline std::vector<std::string> planTrace(const std::string& log, int index, const std::string& name,
                                          const std::string& behaviour, std::size_t lines)
{
    const std::string head = planHead(index, name, behaviour);
    const std::size_t at = log.find(head);
    std::vector<std::string> trace;
    if (at == std::string::npos) return trace;
    std::istringstream text(log.substr(at));
    for (std::string line; trace.size() < lines && std::getline(text, line);)
        trace.push_back(line);
    return trace;
}

// A soldier as Debug.logSoldiers lists it.
struct SoldierState
{
    float health = 0.0f;
    int shots = 0, rounds = 0, magazines = 0;
    bool reloading = false;
};

// One look at the server: its players, their soldiers and its game clock.
struct Sample
{
    std::vector<ListedPlayer> players;
    std::map<int, SoldierState> soldiers; // by player id
    std::optional<double> time;
};

// The looks in the log text, each begun by its "Network snapshot" line.
inline std::vector<Sample> samplesOf(const std::string& text)
{
    static const std::regex soldier(
        R"(Soldier of player (\d+) health (-?[\d.]+) shots (\d+) rounds (-?\d+) magazines (\d+) reloading (\d))");
    std::vector<Sample> samples;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
    {
        if (line.find("Network snapshot") != std::string::npos)
            samples.emplace_back();
        else if (samples.empty())
            continue;
        else if (line.find("Network player ") != std::string::npos)
        {
            const std::vector<ListedPlayer> one = playersOf(line);
            samples.back().players.insert(samples.back().players.end(), one.begin(), one.end());
        }
        else if (std::smatch m; std::regex_search(line, m, soldier))
            samples.back().soldiers[std::stoi(m[1])] = {std::stof(m[2]), std::stoi(m[3]), std::stoi(m[4]),
                                                        std::stoi(m[5]), m[6] == "1"};
        else if (const std::optional<double> time = gameTimeOf(line))
            samples.back().time = time;
    }
    return samples;
}

class SampleLevelPeers : public LoopbackPeers
{
protected:
    // On the peer's spawn screen: the pointer off the map, the one spawn point its map shows
    // found on a screenshot, a click there and one on Spawn, each reached from a corner; true
    // once both clicks are done.
    bool clickTheOnlySpawnPointAndSpawn(Peer& peer)
    {
        if (!inputHandled(peer, "Debug.injectMouseMove " + FromAnywhereToTopRight)) return false;
        const std::vector<Spot> points = spawnPointsOf(pictureUntil(
            30, [&] { return screenshotOf(peer); },
            [](const kv::ScreenPicture& shot) { return spawnPointsOf(shot).size() == 1; }));
        if (points.size() != 1)
        {
            ADD_FAILURE() << points.size() << " spawn points on the map of " << peer.name;
            return false;
        }
        return clickAfterMoveGroups(peer,
                                    {{FromAnywhereToTopLeft, movesFromTopLeftTo(points.front().at)},
                                     {FromAnywhereToTopRight, movesFromTopRightTo(SpawnButton)}},
                                    60);
    }

    // A number of the player's soldier as the peer's Debug.logSoldiers lists it now (its
    // "pose", its "kit"); -1 when the peer has no soldier of his.
    int soldierValueOf(Peer& peer, int playerId, const std::string& name)
    {
        if (!ask(peer, "Debug.logSoldiers")) return -1;
        const std::string log = logOf(peer);
        const std::regex line("Soldier of player " + std::to_string(playerId) + " .* " + name + " (\\d+)");
        int value = -1;
        for (auto it = std::sregex_iterator(log.begin(), log.end(), line); it != std::sregex_iterator(); ++it)
            value = std::stoi((*it)[1]);
        return value;
    }

    // The server console's answer to the line, as its console shows it.
    std::string answerOf(const std::string& line)
    {
        if (!ask(server, "Console.echo 1\nvar v_answer\n" + line +
                             " -> v_answer\necho v_answer\nDebug.logConsoleLines 200"))
            return "(no answer)";
        const std::string log = logOf(server);
        const std::string shows = "Console shows: ", echo = shows + "Echo: ";
        const std::size_t at = log.rfind(echo);
        if (at == std::string::npos) return "(no answer)";
        std::istringstream rest(log.substr(at + echo.size()));
        std::string answer, next;
        std::getline(rest, answer);
        while (std::getline(rest, next) && next.rfind(shows, 0) == 0 && next != shows + "> ")
            answer.append("\n").append(next, shows.size());
        return answer;
    }

    // The server console's one-line answers to the lines, in their order, asked in one go;
    // empty when they did not all come back.
    std::vector<std::string> answersOf(const std::vector<std::string>& lines)
    {
        const std::string tag = "answer" + std::to_string(++answersAsked);
        std::string script = "Console.echo 1\n";
        for (std::size_t i = 0; i < lines.size(); ++i)
            script += "var v_a" + std::to_string(i) + "\n" + lines[i] + " -> v_a" + std::to_string(i) +
                      "\necho " + tag + "." + std::to_string(i) + "= v_a" + std::to_string(i) + "\n";
        if (!ask(server, script + "Debug.logConsoleLines " + std::to_string(2 * lines.size() + 10)))
            return {};
        const std::string log = logOf(server);
        std::vector<std::string> answers;
        for (std::size_t i = 0; i < lines.size(); ++i)
        {
            const std::string mark = "Console shows: Echo: " + tag + "." + std::to_string(i) + "=";
            const std::size_t at = log.rfind(mark);
            if (at == std::string::npos) return {};
            const std::size_t from = at + mark.size();
            answers.push_back(log.substr(from, log.find('\n', from) - from));
        }
        return answers;
    }

    // The server's bots by player name: their AI indexes (AI.getAllBots).
    std::map<std::string, int> botIndexes()
    {
        // A line a bot: its index, a space and its name (a first and a second name of its army).
        std::map<std::string, int> indexes;
        std::istringstream all(answerOf("AI.getAllBots"));
        for (std::string line; std::getline(all, line);)
        {
            std::istringstream words(line);
            int index = -1;
            std::string name;
            if (words >> index && std::getline(words >> std::ws, name) && !name.empty()) indexes[name] = index;
        }
        return indexes;
    }

    // The server's game clock now; none when it did not answer.
    std::optional<double> gameTime()
    {
        snapshot(server);
        return gameTimeOf(lastReply);
    }

    // Waits until `seconds` of the server's game time have passed; false when they did not
    // within the wall time.
    bool waitForGameTime(double seconds, int wallSeconds = 120)
    {
        const std::optional<double> from = gameTime();
        return from && waitFor(server, wallSeconds,
                               [&](const Snapshot&)
                               {
                                   const std::optional<double> now = gameTimeOf(lastReply);
                                   return now && *now - *from >= seconds;
                               },
                               std::chrono::milliseconds(100));
    }

    // The peer runs the lines every `every` frames until stopWatching (files Watch.con and
    // Stop.txt of its command folder).
    bool watchEvery(Peer& peer, const std::string& lines, int every)
    {
        const std::string folder = folderOf(peer);
        std::filesystem::remove(std::filesystem::path(install) / (folder + "Stop.txt"));
        overwrite(folder + "Watch.con", lines + "\nvar v_stop\nFileManager.fileExists " + folder +
                                        "Stop.txt -> v_stop\nif v_stop == 0\nDebug.runScriptAfterFrames " +
                                        std::to_string(every) + " " + folder + "Watch.con\nendIf\n");
        return ask(peer, "run Watch.con");
    }
    void stopWatching(Peer& peer) { write(folderOf(peer) + "Stop.txt", "stop\n"); }

    // The server logs its players and soldiers every `every` seconds of game time until `done`
    // holds for the looks so far (those logged since `watchedFrom`, a place in its log), or for
    // `seconds` of game time; answers the looks.
    std::vector<Sample> watch(double seconds, double every,
                              const std::function<bool(const std::vector<Sample>&)>& done)
    {
        // Back to back, a frame is a tick of the game's 30 a second.
        if (!watchEvery(server, "Debug.logNetworkObjects\nDebug.logSoldiers",
                        std::max(1, int(every * 30 + 0.5))))
            return {};
        // The time-out is only reached when the server stalls: its game runs at least at its
        // own pace, and the case's own time-out must leave room to say what it saw.
        const auto deadline = Clock::now() + std::chrono::seconds(int(seconds) + 60);
        std::vector<Sample> samples;
        while (Clock::now() < deadline)
        {
            samples = samplesOf(logOf(server).substr(watchedFrom));
            // The last look may be only partly written: it is taken at the next read.
            if (!samples.empty()) samples.pop_back();
            const bool over = samples.size() > 1 && *samples.back().time - *samples.front().time >= seconds;
            if (over || done(samples))
            {
                stopWatching(server);
                return samples;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        stopWatching(server);
        ADD_FAILURE() << "the server did not run " << seconds << " s of game time";
        return samples;
    }

    // The dedicated server of the shipped settings on a port of the test's own; false when it
    // did not come up.
    bool startServer()
    {
        serverAddress = serveOnFreePort();
        return !serverAddress.empty() &&
               startPeer(server, {"+restart", "1", "+dedicated", "1"}, "kv2031-no-video") &&
               ask(server, "Debug.logNetworkObjects");
    }

    bool join(Peer& client)
    {
        return startPeer(client, {"+restart", "1", "+joinServer", serverAddress}, "offscreen");
    }

    // The player leaves the game as a player does: Escape brings the menus up over the game
    // (unless they are up already), Leave game asks, Yes leaves; true once the client says it
    // disconnects. Each click waits until the menus show their pointer; one the pointer missed
    // is tried again from the bottom-right corner, where the pointer stops.
    bool leaveByTheMenu(Peer& client, bool menusUp = false)
    {
        const std::string left = "Leaving the game: the client disconnects";
        bool leaving = false;
        for (int attempt = 0; attempt < 3 && !leaving; ++attempt)
        {
            std::vector<std::string> steps;
            if (attempt == 0 && !menusUp)
                steps = {"Debug.injectKey Escape 1", pauseFrames(2), "Debug.injectKey Escape 0"};
            for (const char* target : {"-333 -98", "-417 -227"}) // Leave game, then Yes
                steps.insert(steps.end(), {WhenPointerShown, "Debug.injectMouseMove 2000 2000",
                                           std::string("Debug.injectMouseMove ") + target, Press, Release});
            runChain(client, "Leave" + std::to_string(attempt), steps, "Left.txt");
            const auto deadline = Clock::now() + std::chrono::seconds(60);
            while (!(leaving = logOf(client).find(left) != std::string::npos) && Clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        return leaving;
    }

    // Escape over the peer's game brings up the menus and their pointer, which goes to the
    // top-left corner, where no button lights; false when the pointer did not show within the
    // time.
    bool escapeToTheMenus(Peer& peer)
    {
        runChain(peer, "Escape",
                 {"Debug.injectKey Escape 1", pauseFrames(2), "Debug.injectKey Escape 0", WhenPointerShown,
                  "Debug.injectMouseMove " + FromAnywhereToTopLeft},
                 "Escaped.txt");
        return chainDone(peer, "Escaped.txt", 60);
    }

    // The peer shows the main menu as after leaving a game, with no box over it: nothing for
    // the player to close, and the menu takes clicks.
    void expectTheMainMenuWithNoBox(Peer& peer)
    {
        // The pointer out of the way, in the top-left corner: no button lit.
        runInTurn(peer, "Corner", {{"Debug.injectMouseMove " + FromAnywhereToTopLeft, 10}}, 30);
        expectTheMainMenuShownWithNoBox(peer);
    }

    // The peer shows the main menu with a box over it that says the text, as a player meets it
    // when his game ends under him: the menu around the box as after leaving a game, the box in
    // the band across the middle. A click on its OK closes it, and the main menu takes clicks.
    void expectTheMainMenuWithABoxSaying(Peer& peer, const std::string& text)
    {
        const std::string toCorner = "Debug.injectMouseMove " + FromAnywhereToTopLeft;
        runChain(peer, "Box", {WhenMessageBoxShown, toCorner, "Debug.logMenuMessageBox"}, "BoxShown.txt");
        ASSERT_TRUE(chainDone(peer, "BoxShown.txt", 90)) << "no message box on " << peer.name;
        EXPECT_NE(logsInHomeOf(peer).find("Menu message box: " + text + "\n"), std::string::npos)
            << logsInHomeOf(peer);
        kv::ScreenPicture mainMenu;
        ASSERT_TRUE(levelimages::readPicture(mainMenuAfterLeave(), mainMenu));
        const unsigned top = mainMenu.height * 220 / 600, band = mainMenu.height * 180 / 600;
        const auto boxOverTheMenu = [&](const kv::ScreenPicture& small)
        {
            return rowsFarShare(small, mainMenu, 0, top) < 0.02 &&
                   rowsFarShare(small, mainMenu, top + band, mainMenu.height - top - band) < 0.02 &&
                   rowsFarShare(small, mainMenu, top, band) > BoxShare;
        };
        const kv::ScreenPicture shot = levelimages::shrink(pictureUntil(
            60, [&] { return screenshotOf(peer); },
            [&](const kv::ScreenPicture& p) { return boxOverTheMenu(levelimages::shrink(p)); }));
        EXPECT_TRUE(boxOverTheMenu(shot))
            << "not the main menu with a box over it: far shares " << rowsFarShare(shot, mainMenu, 0, top)
            << " above the box, " << rowsFarShare(shot, mainMenu, top, band) << " in its band";
        // OK, reached from the bottom-right corner; then the pointer out of the way again.
        runChain(
            peer, "BoxOk",
            {"Debug.injectMouseMove 2000 2000", "Debug.injectMouseMove -333 -202", Press, Release, toCorner},
            "BoxClosed.txt");
        ASSERT_TRUE(chainDone(peer, "BoxClosed.txt", 60)) << peer.name << " did not click";
        expectTheMainMenuShownWithNoBox(peer);
    }
    // The share of the band's pixels that a box changes far from the menu beneath it.
    static constexpr double BoxShare = 0.05;

    // The peer's screen, its pointer in the top-left corner, is the main menu as after leaving
    // a game, with no box over it.
    void expectTheMainMenuShownWithNoBox(Peer& peer)
    {
        kv::ScreenPicture mainMenu;
        levelimages::readPicture(mainMenuAfterLeave(), mainMenu); // a missing one is written below
        const kv::ScreenPicture shot = pictureUntil(
            60, [&] { return screenshotOf(peer); },
            [&](const kv::ScreenPicture& p)
            { return levelimages::compare(levelimages::shrink(p), mainMenu).farShare < 0.02; });
        ASSERT_NE(shot.width, 0u) << "no screenshot";
        const kv::ScreenPicture small = levelimages::shrink(shot);
        levelimages::expectLikeReference(small, mainMenuAfterLeave());
        // The band where a message box stands is the menu's own.
        const unsigned top = small.height * 220 / 600, band = small.height * 180 / 600;
        EXPECT_LT(rowsFarShare(small, mainMenu, top, band), 0.02) << "a box stands over the menu";
    }
    static std::filesystem::path mainMenuAfterLeave()
    {
        return std::filesystem::path(KV_TEST_DATA_DIR) / "e2e" / "MainMenuAfterLeave.tga";
    }
    // The share of far pixels in the rows of two shrunk pictures.
    static double rowsFarShare(const kv::ScreenPicture& small, const kv::ScreenPicture& reference,
                               unsigned from, unsigned rows)
    {
        return levelimages::compare(levelimages::crop(small, 0, from, small.width, rows),
                                    levelimages::crop(reference, 0, from, reference.width, rows))
            .farShare;
    }

    // The player's team once the server has given him one; 0 when it did not.
    int teamOf(Peer& watched, int playerId)
    {
        const std::optional<Snapshot> s =
            waitFor(watched, 90,
                    [&](const Snapshot& s) { return s.player(playerId) && s.player(playerId)->team != 0; });
        return s ? s->player(playerId)->team : 0;
    }

    // The player spawns from his spawn screen: his team's base lies at (494, 328) of the menu
    // space for team 1 and at (578, 244) for team 2, Spawn at (705, 299); he clicks once the
    // screen is up (mouse moves before that turn his view). First he may click Spawn before
    // he chose a point, as a player who did not look at the map does. While the screen stays
    // up the clicks are tried again from Spawn. Answers his soldier's network id, 0 when he did
    // not spawn (the spawn waves of the shipped settings come every 20 seconds).
    int spawnAtTheBase(Peer& clicks, Peer& watched, int playerId, bool spawnBeforeChoosing = false)
    {
        const int team = teamOf(watched, playerId);
        if (team == 0) return 0;
        return spawnAtThePoint(clicks, watched, playerId, team == 1 ? "78 23" : "148 -47",
                               team == 1 ? "176 -24" : "106 46", spawnBeforeChoosing);
    }

    // As spawnAtTheBase, at the spawn point the pointer reaches by `toPoint` from the centre,
    // Spawn `toSpawn` further; the two moves add up to almost no vertical move.
    int spawnAtThePoint(Peer& clicks, Peer& watched, int playerId, const std::string& toPoint,
                        const std::string& toSpawn, bool spawnBeforeChoosing = false)
    {
        int pointX = 0, pointY = 0, spawnX = 0, spawnY = 0;
        if (!(std::istringstream(toPoint) >> pointX >> pointY) || !(std::istringstream(toSpawn) >> spawnX >> spawnY))
            return 0;
        const std::string back = std::to_string(-spawnX) + " " + std::to_string(-spawnY);
        // either way, the sum of the two moves
        const std::string straightToSpawn = std::to_string(pointX + spawnX) + " " + std::to_string(pointY + spawnY);
        // Up to the last click: the screen stays up until a point is chosen and Spawn clicked
        // (a tooltip over it may take a click).
        for (int attempt = 0;; ++attempt)
        {
            if (attempt == 4 || !waitForTheSpawnScreen(clicks, 90)) return 0;
            if (attempt == 0 && spawnBeforeChoosing)
                clickAfterMoves(clicks, {straightToSpawn, back, toSpawn});
            else
                clickAfterMoves(clicks, {attempt == 0 ? toPoint : back, toSpawn});
            if (!clicksDone(clicks, 90)) return 0;
            if (!showsTheSpawnScreen(clicks)) break;
        }
        const std::optional<Snapshot> spawned =
            waitFor(watched, 60, [&](const Snapshot& s) { return soldierOf(s, playerId) != 0; });
        return spawned ? soldierOf(*spawned, playerId) : 0;
    }

    // The level's conquest script with one spawn point a team and no spawn waves, so that a
    // player's place and view are the same in every run; a death costs `spawnDelay` seconds.
    void writeOnePointConquestScript(int spawnDelay)
    {
        writeConquestScript("Object.create Team1Base 216/22.64/216\n"
                            "Object.create Team1Spawn 214/23.30/212\nObject.rotation 45/0/0\n"
                            "Object.create Team2Base 296/24.62/296\n"
                            "Object.create Team2Spawn 298/26.64/302\nObject.rotation 225/0/0\n",
                            "game.spawnWaves 0\ngame.spawnDelay " + std::to_string(spawnDelay) +
                                "\ngame.autoBalanceTeam 0\n");
    }

    std::optional<Position> placeOnServer(int id) { return placeOn(server, id); }
    // Walks the soldier there by the keys, as the server's snapshots tell (LoopbackPeers::walkTo).
    bool walkTo(Peer& keys, int soldier, const Position& place, float within)
    {
        return LoopbackPeers::walkTo(keys, server, soldier, place, within);
    }

    std::string serverAddress;
    Peer server{"server", "Dedicated server"};
    int answersAsked = 0; // tags the echoes of each answersOf
    std::size_t watchedFrom = 0;
};
} // namespace e2etest
