// What a hosting player sees of his own soldier on the sample level: spawned from the spawn
// screen by clicks, he holds the rifle in his hands at the bottom right of his first-person
// view, and keeps it there lying down; shot dead by a joined player of the other team, his
// death view rises above his body and looks down on the level around it instead of staying
// inside his body; his body leaves the world while he waits, and he spawns again. The kill
// line names the rifle in words, and so does the death line of the joined player's suicide
// from his spawn screen, each in its player's language (the host's English, the joined
// player's German). The rifle is told by its gun-metal colour in the screenshots, the view's
// place by the host's replicated objects, his stance by the host's soldier list, the lines by
// the logs' game messages.
#include "ReferencePictures.h"
#include "SampleLevelPeers.h"
#include "ScreenSpots.h"

#include "platform/win32/Registry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace soldierviewtest
{
using e2etest::Position;
using e2etest::Snapshot;

// The sample rifle's lit gun metal: grey with a little more blue.
bool gunMetal(const kv::u8* bgr)
{
    const int b = bgr[0], g = bgr[1], r = bgr[2];
    return r >= 40 && r <= 140 && std::abs(r - g) <= 8 && b - r >= 2 && b - r <= 20;
}

// The share of the picture's pixels in the box (x and y in 0 .. 1) that are gun metal.
double gunMetalShare(const kv::ScreenPicture& p, double left, double top, double right, double bottom)
{
    std::size_t all = 0, metal = 0;
    for (auto y = unsigned(top * p.height); y < unsigned(bottom * p.height); ++y)
        for (auto x = unsigned(left * p.width); x < unsigned(right * p.width); ++x, ++all)
            metal += gunMetal(&p.pixels[(std::size_t(y) * p.width + x) * 4]);
    return all ? double(metal) / double(all) : 0.0;
}

class SoldierView : public e2etest::SampleLevelPeers
{
protected:
    // Screenshots of the player until one satisfies the condition; the last one when none did.
    kv::ScreenPicture shotUntil(int seconds, const std::function<bool(const kv::ScreenPicture&)>& ok)
    {
        return pictureUntil(seconds, [this] { return screenshotOf(player); }, ok);
    }
    std::string failureText() const { return lastReply + read(folderOf(player) + "stderr.txt") + allLogs(); }

    // The stance of a player's soldier as the peer lists it (Debug.logSoldiers): 0 standing,
    // 1 crouching, 2 lying; -1 without one.
    int poseOf(e2etest::Peer& peer, int playerId) { return soldierValueOf(peer, playerId, "pose"); }
    bool waitForPose(e2etest::Peer& peer, int playerId, int pose, int seconds)
    {
        const auto deadline = Clock::now() + std::chrono::seconds(seconds);
        while (poseOf(peer, playerId) != pose)
        {
            if (Clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        return true;
    }

    // The kits the snapshot lists.
    static int kitsIn(const Snapshot& s)
    {
        int kits = 0;
        for (const auto& [id, o] : s.objects)
            kits += o.templateName.ends_with("_kit") ? 1 : 0;
        return kits;
    }

    // One spawn point a team; team 2's stands 8 m behind team 1's on the same level of
    // ground, out of the view of a player spawned there and facing him. Players spawn at once.
    void writeFacingSpawnsScript()
    {
        writeConquestScript("Object.create Team1Base 216/22.64/216\n"
                            "Object.create Team1Spawn 214/23.30/212\nObject.rotation 45/0/0\n"
                            "Object.create Team2Base 296/24.62/296\n"
                            "Object.create Team2Spawn 216.07/23.25/204.27\nObject.rotation 345/0/0\n",
                            "game.spawnWaves 0\ngame.spawnDelay 0\ngame.autoBalanceTeam 0\n");
    }

    // Whether the peer's log holds the game message line (what its message list was given)
    // within the time.
    bool showsLine(const e2etest::Peer& peer, const std::string& line, int seconds)
    {
        const std::string logged = "Game message: " + line + "\n";
        const auto deadline = Clock::now() + std::chrono::seconds(seconds);
        while (logOf(peer).find(logged) == std::string::npos)
        {
            if (Clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        return true;
    }
    // The game message lines of the peer's log, for a failure's text.
    std::string linesOf(const e2etest::Peer& peer) const
    {
        const std::string log = logOf(peer);
        static const std::regex line("Game message: .*");
        std::string lines;
        for (auto it = std::sregex_iterator(log.begin(), log.end(), line); it != std::sregex_iterator(); ++it)
            lines += it->str() + "\n";
        return peer.name + "'s lines:\n" + lines;
    }
    // The peer's program speaks German: the installed language of its home's registry.
    void installGerman(const e2etest::Peer& peer)
    {
        namespace pw = platform::win32;
        std::filesystem::create_directories(homeOf(peer));
        pw::Registry settings(homeOf(peer) + "/registry.ini");
        pw::RegistryKey key;
        ASSERT_EQ(
            settings.createKey(pw::RegistryKey::localMachine(), "SOFTWARE\\VI VADOZ\\Korvath 2031", key),
            pw::RegistryResult::Success);
        ASSERT_EQ(settings.setString(key, "LANGUAGE", "German"), pw::RegistryResult::Success);
    }

    e2etest::Peer player{"player", "Hosting level"}, shooter{"shooter", "Joined as player "};
};

TEST_F(SoldierView, ThePlayerHoldsHisRifleInViewAndKilledLooksDownOnHisBodyFromAbove)
{
    serverAddress = serveOnFreePort();
    ASSERT_FALSE(serverAddress.empty());
    writeFacingSpawnsScript();
    ASSERT_TRUE(startPeer(player, {"+restart", "1", "+hostServer", "1"}, "offscreen"));
    const std::optional<Snapshot> hosting =
        waitFor(player, 180, [](const Snapshot& s) { return s.players.size() == 1; });
    ASSERT_TRUE(hosting) << failureText();
    const int me = hosting->players[0].id;
    ASSERT_TRUE(ask(player, "game.setTeam 1"));
    // Team 1's point on the spawn screen's map, then Spawn.
    const int soldier = spawnAtThePoint(player, player, me, "78 23", "176 -24");
    ASSERT_NE(soldier, 0) << failureText();

    // The rifle in his hands: gun metal fills much of the bottom right, its receiver by the
    // HUD's ammunition figures and its barrel pointing in toward the middle, where nothing else
    // of the level is grey.
    const auto holdsTheRifle = [](const kv::ScreenPicture& shot)
    { return gunMetalShare(shot, 0.6, 0.7, 0.95, 0.95) > 0.15; };
    const kv::ScreenPicture alive = shotUntil(60, holdsTheRifle);
    EXPECT_TRUE(holdsTheRifle(alive))
        << "gun metal at the bottom right: " << gunMetalShare(alive, 0.6, 0.7, 0.95, 0.95);
    EXPECT_LT(gunMetalShare(alive, 0.0, 0.0, 0.5, 1.0), 0.01) << "the rifle shows on the left";

    // Lying down (Z held: the stance follows the key) his eyes go down and ahead, and the
    // rifle in his hands with them: it stays where it was in the view.
    ASSERT_TRUE(inputHandled(player, "Debug.injectKey Z 1"));
    ASSERT_TRUE(waitForPose(player, me, 2, 60)) << failureText();
    const kv::ScreenPicture prone = shotUntil(60, holdsTheRifle);
    EXPECT_TRUE(holdsTheRifle(prone))
        << "lying, gun metal at the bottom right: " << gunMetalShare(prone, 0.6, 0.7, 0.95, 0.95);
    ASSERT_TRUE(inputHandled(player, "Debug.injectKey Z 0"));

    // A second player, whose game speaks German, joins on team 2 and spawns behind him, facing
    // him, and holds the fire button down until he falls.
    installGerman(shooter);
    ASSERT_TRUE(join(shooter));
    const std::optional<Snapshot> joined =
        waitFor(player, 120, [](const Snapshot& s) { return s.players.size() == 2; });
    ASSERT_TRUE(joined) << failureText();
    const int other = joined->players[0].id == me ? joined->players[1].id : joined->players[0].id;
    ASSERT_EQ(teamOf(player, other), 2) << failureText();
    // His point on the spawn screen's map lies just below the other team's, then Spawn.
    ASSERT_NE(spawnAtThePoint(shooter, player, other, "80 29", "174 -30"), 0) << failureText();
    // A death keeps him out for 15 seconds, longer than the death view takes and his body
    // lies.
    ASSERT_TRUE(ask(player, "game.spawnDelay 15"));
    const Snapshot before = snapshot(player);
    const Position body = before.objects.at(soldier).at;
    ASSERT_TRUE(ask(shooter, e2etest::Press));
    const bool fell = waitFor(player, 30, [&](const Snapshot& s) { return soldierOf(s, me) == 0; }).has_value();
    ASSERT_TRUE(ask(shooter, e2etest::Release));
    ASSERT_TRUE(fell) << failureText();
    // The host counts the shot as the other player's kill.
    std::string killer, killed;
    for (const e2etest::ListedPlayer& p : e2etest::playersOf(lastReply))
        (p.id == me ? killed : killer) = p.name;
    EXPECT_NE(logOf(player).find(killer + " killed " + killed), std::string::npos) << failureText();
    // Each message list names the rifle in its player's words.
    EXPECT_TRUE(showsLine(player, killer + " [Rifle] " + killed, 30)) << linesOf(player);
    EXPECT_TRUE(showsLine(shooter, killer + " [Gewehr] " + killed, 30)) << linesOf(shooter);

    // Killed, his view rises 30 m above his body within three seconds, looking straight down.
    const std::optional<Snapshot> above = waitFor(
        player, 60,
        [&](const Snapshot& s)
        {
            const auto p = s.player(me);
            return p && s.objects.count(p->controls) &&
                   s.objects.at(p->controls).templateName == "RidezUrezirFreeCamera" &&
                   s.objects.at(p->controls).at.y > body.y + 28.0f;
        });
    ASSERT_TRUE(above) << failureText();
    const Position view = above->objects.at(above->player(me)->controls).at;
    EXPECT_NEAR(view.x, body.x, 0.5f);
    EXPECT_NEAR(view.z, body.z, 0.5f);
    // From up there his body and rifle are small: the middle of the screen shows the ground.
    const kv::ScreenPicture dead = screenshotOf(player);
    ASSERT_NE(dead.width, 0u);
    EXPECT_LT(gunMetalShare(dead, 0.2, 0.3, 0.8, 0.7), 0.01);
    // While he waits to spawn again, his body leaves the world and the kit it held with it; his
    // view stays above where he died, and after the wait he is back.
    const std::optional<Snapshot> gone =
        waitFor(player, 60, [&](const Snapshot& s) { return !s.objects.count(soldier); });
    ASSERT_TRUE(gone) << failureText();
    EXPECT_EQ(kitsIn(*gone), kitsIn(before) - 1);
    const auto waiting = gone->player(me);
    ASSERT_TRUE(waiting && gone->objects.count(waiting->controls)) << failureText();
    EXPECT_GT(gone->objects.at(waiting->controls).at.y, body.y + 28.0f);
    // His point stays chosen: when the wait is over he is back, in a new soldier.
    const std::optional<Snapshot> back = waitFor(player, 120,
                                                 [&](const Snapshot& s)
                                                 {
                                                     const int now = e2etest::soldierOf(s, me);
                                                     return now != 0 && now != soldier;
                                                 });
    EXPECT_TRUE(back) << failureText();

    // F10 brings the joined player's spawn screen up over his living soldier; its last button,
    // Suicide, ends his life: a death line in both lists, in each player's words.
    ASSERT_TRUE(tap(shooter, "F10"));
    ASSERT_TRUE(waitForTheSpawnScreen(shooter, 60)) << failureText();
    ASSERT_TRUE(inputHandled(shooter, "Debug.injectMouseMove " + e2etest::FromAnywhereToTopLeft));
    constexpr std::size_t SpawnScreenButtons = 9; // five kits, Spawn, Close, Change team, Suicide
    const auto buttons = [](const kv::ScreenPicture& shot)
    { return e2etest::buttonsDown(shot, 640, 70, 470); };
    const std::vector<e2etest::MenuArea> column = buttons(pictureUntil(
        30, [&] { return screenshotOf(shooter); },
        [&](const kv::ScreenPicture& shot) { return buttons(shot).size() == SpawnScreenButtons; }));
    ASSERT_EQ(column.size(), SpawnScreenButtons) << failureText();
    ASSERT_TRUE(clickAfterMoveGroups(
        shooter,
        {{e2etest::FromAnywhereToTopRight, e2etest::movesFromTopRightTo(e2etest::centreOf(column.back()))}},
        60))
        << failureText();
    EXPECT_TRUE(showsLine(player, killer + " died", 30)) << linesOf(player);
    EXPECT_TRUE(showsLine(shooter, killer + " ist gefallen", 30)) << linesOf(shooter);
    stop(shooter);
    stop(player);
    EXPECT_EQ(read(folderOf(player) + "stderr.txt").find("Sanitizer"), std::string::npos);
}
} // namespace soldierviewtest
