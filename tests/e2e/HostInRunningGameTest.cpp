// Hosting from the menus while a game runs, as a player does it: Escape puts the menus up over
// the hosted game, Host on the host page (or Start on the single-player page) asks "Leave the
// running game?", and Yes ends that game and hosts the chosen level in its place. Input comes
// as injected mouse moves, clicks and keys.
#include "MenuClicks.h"
#include "SampleLevelPeers.h"
#include "ScreenSpots.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace
{
// Named apart from the other end-to-end files' helpers, which share one unity source.
namespace hostinrunning
{
using namespace e2etest;
using namespace e2etest::menuclicks;

// Counts from the top-left corner: the host page's second level ("SampleRoam", after
// "Sample") and the main menu's Single player.
const std::string ToSecondLevel = "83 134";
const std::string ToSinglePlayerFromTopLeft = "333 135";
// The hosting program's own player.
constexpr int HostPlayer = 255;

std::string placesOf(const std::vector<Spot>& spots)
{
    std::string text;
    for (const Spot& spot : spots)
        text += std::to_string(int(spot.at.x)) + ", " + std::to_string(int(spot.at.y)) + "; ";
    return text;
}

int occurrences(const std::string& text, const std::string& part)
{
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

class HostInRunningGame : public SampleLevelPeers
{
protected:
    // Waits until the log holds the text that many times; false when it does not in time.
    bool logShows(const std::string& text, int times, int seconds)
    {
        const auto deadline = Clock::now() + std::chrono::seconds(seconds);
        while (occurrences(logOf(player), text) < times && running(player) && Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        return occurrences(logOf(player), text) >= times;
    }

    // The pointer to the corner, then the target, and a click, once the menus show it.
    static std::vector<std::string> clickFrom(const std::string& corner, const std::string& target)
    {
        return {WhenPointerShown, "Debug.injectMouseMove " + corner, "Debug.injectMouseMove " + target, Press,
                Release};
    }

    // Clicks one after the other (each a corner and a target); true once they are done.
    bool clicks(const std::vector<std::pair<std::string, std::string>>& targets)
    {
        std::vector<std::string> steps;
        for (const auto& [corner, target] : targets)
        {
            const std::vector<std::string> one = clickFrom(corner, target);
            steps.insert(steps.end(), one.begin(), one.end());
        }
        runChain(player, "Click", steps, "Clicked.txt");
        return clicksDone(player, 120);
    }

    // Host game and Host on the main menu: the sample level runs.
    void hostTheSampleLevel()
    {
        ASSERT_TRUE(startPeer(player, {"+restart", "1"}, "offscreen"));
        ASSERT_TRUE(clickAfterMoveGroups(player, {{"0 -65"}, {"142 228"}}, 180)) << allLogs();
        ASSERT_TRUE(logShows("Hosting level Sample on port", 1, 180)) << allLogs();
        ASSERT_TRUE(waitFor(player, 120, [](const Snapshot& s) { return s.player(HostPlayer).has_value(); }))
            << allLogs();
    }

    // Escape over the game: the menus come up on their last page.
    void escapeToTheMenus()
    {
        ASSERT_TRUE(inputHandled(player, "Debug.injectKey Escape 1"));
        ASSERT_TRUE(inputHandled(player, "Debug.injectKey Escape 0"));
    }

    // On the new game's spawn screen the player clicks his team's spawn point (the one white dot
    // of the map: his base's) and Spawn, and lives: the game after the switch plays.
    void spawnAtTheBase()
    {
        ASSERT_TRUE(waitForTheSpawnScreen(player, 90)) << "the new game's spawn screen did not show";
        ASSERT_TRUE(waitFor(player, 60,
                            [](const Snapshot& s)
                            { return s.player(HostPlayer) && s.player(HostPlayer)->team != 0; }))
            << lastReply;
        // The map's marks come with the game's first frames.
        const std::vector<Spot> bases = spawnPointsOf(pictureUntil(
            30, [&] { return screenshotOf(player); },
            [](const kv::ScreenPicture& shot) { return spawnPointsOf(shot).size() == 1; }));
        ASSERT_EQ(bases.size(), 1u) << "spawn points on the map: " << placesOf(bases);
        ASSERT_TRUE(clickAfterMoveGroups(player,
                                         {{FromAnywhereToTopLeft, movesFromTopLeftTo(bases.front().at)},
                                          {FromAnywhereToTopRight, movesFromTopRightTo(SpawnButton)}},
                                         60));
        EXPECT_TRUE(waitFor(player, 60, [](const Snapshot& s) { return soldierOf(s, HostPlayer) != 0; }))
            << "not spawned in the new game\n"
            << lastReply;
    }

    // Runs the lines as a script of the player's own folder, as docs/bots.md runs its scripts
    // (Debug.runScriptAfterFrames with a user: path); true once the program took the line in.
    bool runUserScript(const std::string& name, const std::string& lines)
    {
        std::ofstream(std::filesystem::path(homeOf(player)) / name, std::ios::binary | std::ios::trunc)
            << lines << "\n";
        return ask(player, "Debug.runScriptAfterFrames 1 user:/" + name);
    }

    // The player's program's error output so far.
    std::string errors() const { return read(folderOf(player) + "stderr.txt"); }

    // Whether the picture is missing or, but for a tenth of it at most, black.
    static bool isBlack(const kv::ScreenPicture& shot)
    {
        std::size_t lit = 0;
        for (std::size_t i = 0; i + 3 < shot.pixels.size(); i += 4)
            lit += std::max({shot.pixels[i], shot.pixels[i + 1], shot.pixels[i + 2]}) > 40;
        return lit * 10 < std::size_t(shot.width) * shot.height || shot.width == 0;
    }

    const std::string ToBottomRightCorner = "2000 2000";
    const std::string ToTopLeftCorner = "-2000 -2000";
    Peer player{"player", "Hosting level"};
};

// Host page, SampleRoam, Host: the question; Yes ends the sample level's game and hosts
// SampleRoam, whose game the menus give way to.
TEST_F(HostInRunningGame, HostAsksThenEndsTheRunningGameAndHostsTheChosenLevel)
{
    ASSERT_FALSE(serveOnFreePort().empty());
    hostTheSampleLevel();
    escapeToTheMenus();
    ASSERT_TRUE(clicks({{ToTopLeftCorner, ToSecondLevel}, {ToBottomRightCorner, "-192 -90"}}));
    ASSERT_TRUE(logShows("Host page: hosting SampleRoam", 0, 1));
    EXPECT_EQ(occurrences(logOf(player), "Host page: hosting SampleRoam"), 0) << "Host did not ask first";

    ASSERT_TRUE(clicks({{ToBottomRightCorner, "-417 -227"}})); // Yes
    ASSERT_TRUE(logShows("Hosting level SampleRoam on port", 1, 180)) << "the chosen level was not hosted\n"
                                                                      << logOf(player);
    const std::string log = logOf(player);
    EXPECT_LT(log.find("Host page: hosting SampleRoam"), log.find("Hosting level SampleRoam on port"));
    // One game of the new level with the player in it.
    ASSERT_TRUE(waitFor(player, 60, [](const Snapshot& s) { return s.players.size() == 1; })) << lastReply;
    EXPECT_NE(lastReply.find("Network game state"), std::string::npos) << lastReply;
    spawnAtTheBase();
    stop(player);
    EXPECT_EQ(read(folderOf(player) + "stderr.txt").find("Sanitizer"), std::string::npos);
}

// Single player, Start while a game of the sample level runs with its bots: the same question
// first; Yes ends the running game, its bots with it, and starts the single-player game, whose
// own bots play. There, while the player plays, a script sets the soldiers' behaviours again
// (and empties the scout's), and the bots play on with the new ones; then AI.kill stops the
// AI: the bots leave the game and the player plays on, his HUD drawn all along.
TEST_F(HostInRunningGame, SinglePlayerStartAsksThenEndsTheRunningGameAndStartsItsGame)
{
    keepBots();
    ASSERT_FALSE(serveOnFreePort().empty());
    hostTheSampleLevel();
    escapeToTheMenus();
    // Back to the buttons, Single player, Start.
    ASSERT_TRUE(clicks({{ToBottomRightCorner, "-475 -90"},
                        {ToTopLeftCorner, ToSinglePlayerFromTopLeft},
                        {ToBottomRightCorner, "-192 -90"}}));
    EXPECT_EQ(occurrences(logOf(player), "Single player: hosting Sample"), 0) << "Start did not ask first";

    ASSERT_TRUE(clicks({{ToBottomRightCorner, "-417 -227"}})); // Yes
    ASSERT_TRUE(logShows("Single player: hosting Sample", 1, 60)) << logOf(player);
    ASSERT_TRUE(logShows("Hosting level Sample on port", 2, 180)) << "the single-player game did not start\n"
                                                                  << logOf(player);
    const std::string log = logOf(player);
    EXPECT_LT(log.find("Single player: hosting Sample"), log.rfind("Hosting level Sample on port"));
    // The AI was set up again for the new game, and its bots join it.
    EXPECT_EQ(occurrences(logOf(player), "AIMain initiated."), 2) << logOf(player);
    const std::optional<Snapshot> withBots =
        waitFor(player, 60, [&](const Snapshot&) { return lastReply.find(" bot 1") != std::string::npos; });
    EXPECT_TRUE(withBots) << "no bots in the new game\n" << lastReply;
    spawnAtTheBase();

    // A script of the level's own lines sets the soldiers' behaviours again (and empties the
    // scout's), run from the player's folder as the bots' guide runs its scripts; every plan
    // traced from here on is one of the new behaviours'.
    std::string again = "AIBotManager.enableBotScriptDebugger 1\n";
    std::istringstream shipped(read(SampleAiSettings));
    for (std::string line; std::getline(shipped, line);)
        if (line.rfind("aiSettings.setVehicleBehaviour kv_soldier ", 0) == 0) again += line + "\n";
    again += "aiSettings.setVehicleBehaviour kv_soldier Scout NULL None 1 0 Steady Guard\n";
    const int traced = occurrences(logOf(player), "Plan of bot ");
    ASSERT_TRUE(runUserScript("behaviours.con", again));
    EXPECT_TRUE(logShows("Plan of bot ", traced + 1, 60)) << "no bot took up a plan of the new behaviours\n"
                                                          << errors();

    // AI.kill in mid-round, the HUD drawing: the bots leave the game and say so in the log.
    std::vector<std::string> bots;
    snapshot(player);
    for (const ListedPlayer& p : playersOf(lastReply))
        if (p.bot) bots.push_back(p.name);
    ASSERT_FALSE(bots.empty()) << lastReply;
    const int stoppedBefore = occurrences(logOf(player), "AI stopped: bot ");
    ASSERT_TRUE(runUserScript("kill.con", "AI.kill")) << errors();
    const std::optional<Snapshot> noBots =
        waitFor(player, 60,
                [&](const Snapshot& s)
                { return lastReply.find(" bot 1") == std::string::npos && soldierOf(s, HostPlayer) != 0; });
    EXPECT_TRUE(noBots) << "the bots stayed, or the player's soldier went\n" << lastReply;
    const std::string afterKill = logOf(player);
    EXPECT_EQ(occurrences(afterKill, "AI stopped: bot "), stoppedBefore + int(bots.size())) << afterKill;
    for (const std::string& name : bots)
        EXPECT_NE(afterKill.find("AI stopped: bot " + name + " left"), std::string::npos) << name;

    // The game goes on: the player walks on by his keys, the HUD over the level, and the
    // server's clock runs.
    const std::optional<double> stopped = gameTimeOf(lastReply);
    const int soldier = noBots ? soldierOf(*noBots, HostPlayer) : 0;
    ASSERT_NE(soldier, 0);
    const Position from = noBots->objects.at(soldier).at;
    EXPECT_TRUE(holdKeyUntil(player, "W", player, 60,
                             [&](const Snapshot& s) {
                                 return s.objects.count(soldier) &&
                                        across(s.objects.at(soldier).at, from) > 1.0f;
                             }))
        << "W did not walk him\n"
        << lastReply;
    EXPECT_TRUE(stopped && gameTimeOf(lastReply) > *stopped) << lastReply;
    EXPECT_FALSE(isBlack(screenshotOf(player))) << "the screen went black";
    stop(player);
    EXPECT_EQ(errors().find("Sanitizer"), std::string::npos) << errors();
}
} // namespace hostinrunning
} // namespace
