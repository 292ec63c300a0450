// The HUD and the spawn screen as a player meets them, on the sample level hosted from the menus: the
// control-point bar at the top shows one flag a point in its holder's colour (Blue from the
// left, Red from the right, neutral between, none for slots the level has no point for), and
// the soldier's stance under his health is a picture that follows Left Ctrl and Z; neither
// shows as raw numbers. Moving the pointer over the spawn screen leaves the view behind it
// as it was. Input comes as injected pointer moves, clicks and keys.
#include "ReferencePictures.h"
#include "SampleLevelPeers.h"

#include "KVMainNewRend/ScreenShot.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace
{
// Named apart from the other end-to-end files' helpers, which share one unity source.
namespace hudreadable
{
namespace fs = std::filesystem;
using e2etest::Snapshot;
using e2etest::soldierOf;

class HudReadable : public e2etest::SampleLevelPeers
{
protected:
    // One point a team that can change hands and one neutral, far from the spawn points so
    // that no one takes them, and the bases that no one takes (not on the bar).
    void writeThreePointConquestScript()
    {
        writeConquestScript("ObjectTemplate.create ControlPoint BluePoint\nObjectTemplate.team 2\n"
                            "ObjectTemplate.radius 5\n"
                            "ObjectTemplate.create ControlPoint RedPoint\nObjectTemplate.team 1\n"
                            "ObjectTemplate.radius 5\n"
                            "Object.create Team1Base 216/22.64/216\n"
                            "Object.create Team1Spawn 214/23.30/212\nObject.rotation 45/0/0\n"
                            "Object.create Team2Base 296/24.62/296\n"
                            "Object.create Team2Spawn 298/26.64/302\nObject.rotation 225/0/0\n"
                            "Object.create RedPoint 100/20/400\nObject.create YardPoint 120/20/400\n"
                            "Object.create BluePoint 140/20/400\n",
                            "game.spawnWaves 0\ngame.spawnDelay 0\ngame.autoBalanceTeam 0\n");
    }
    // The part of a screenshot at (x, y), w x h of the 800 x 600 menu space.
    static kv::ScreenPicture part(const kv::ScreenPicture& shot, unsigned x, unsigned y, unsigned w, unsigned h)
    {
        const auto across = [&](unsigned v) { return v * shot.width / 800; };
        const auto down = [&](unsigned v) { return v * shot.height / 600; };
        return levelimages::crop(shot, across(x), down(y), across(w), down(h));
    }
    // The bar's seven slots, 24 x 16 each from (310, 34).
    static kv::ScreenPicture bar(const kv::ScreenPicture& shot) { return part(shot, 306, 30, 188, 24); }
    // The stance under the health figure.
    static kv::ScreenPicture stance(const kv::ScreenPicture& shot) { return part(shot, 60, 559, 40, 18); }
    static fs::path reference(const std::string& name) { return fs::path(KV_TEST_DATA_DIR) / "e2e" / name; }
    // Screenshots until the part matches the reference (in the way the check compares it);
    // the last one when none did within the time.
    kv::ScreenPicture shotUntil(const std::function<bool(const kv::ScreenPicture&)>& ok)
    {
        return pictureUntil(60, [this] { return screenshotOf(player); }, ok);
    }
    // Hosts from the menus and waits for the spawn screen of team 1's player.
    void hostToTheSpawnScreen()
    {
        ASSERT_FALSE(serveOnFreePort().empty());
        writeThreePointConquestScript();
        ASSERT_TRUE(startPeer(player, {"+restart", "1"}, "offscreen"));
        ASSERT_TRUE(clickAfterMoveGroups(player, {{"0 -65"}, {"142 228"}}, 180)) << failureText();
        ASSERT_TRUE(waitFor(player, 180, [](const Snapshot& s) { return s.players.size() == 1; }))
            << failureText();
        ASSERT_TRUE(ask(player, "game.setTeam 1"));
        ASSERT_TRUE(waitForTheSpawnScreen(player, 120)) << failureText();
    }
    std::string failureText() const { return lastReply + read(folderOf(player) + "stderr.txt") + allLogs(); }

    e2etest::Peer player{"player", "Hosting level"};
};

// The pointer's moves as in the HUD's other end-to-end case: from the centre to the main
// menu's Host, the host page's Host, team 1's spawn point on the spawn screen's map, Spawn.
TEST_F(HudReadable, ControlPointsShowAsFlagsAndTheStanceAsAPicture)
{
    hostToTheSpawnScreen();
    if (HasFatalFailure()) return;
    clickAfterMoves(player, {"-63 -138", "176 -24"});
    ASSERT_TRUE(clicksDone(player, 120)) << failureText();
    ASSERT_TRUE(waitFor(player, 120, [](const Snapshot& s)
                        { return s.players.size() == 1 && soldierOf(s, s.players[0].id) != 0; }))
        << failureText();

    // Over the sky: a blue flag, a grey one, a red one, and nothing in the four slots left.
    const fs::path barReference = reference("HudControlPointBar.tga");
    const kv::ScreenPicture withBar = shotUntil([&](const kv::ScreenPicture& shot)
                                                { return levelimages::likeReference(bar(shot), barReference); });
    levelimages::expectLikeReference(bar(withBar), barReference);

    // The stance over the ground: only its bright figure is compared. Crouching and lying
    // follow the keys while they are held.
    struct Stance
    {
        const char* key;
        const char* picture;
    };
    const Stance stances[] = {
        {nullptr, "HudStanceStanding.tga"}, {"Left_Ctrl", "HudStanceCrouching.tga"}, {"Z", "HudStanceLying.tga"}};
    for (const Stance& s : stances)
    {
        SCOPED_TRACE(s.picture);
        if (s.key)
        {
            ASSERT_TRUE(inputHandled(player, std::string("Debug.injectKey ") + s.key + " 1"));
        }
        const fs::path picture = reference(s.picture);
        const kv::ScreenPicture shot = shotUntil(
            [&](const kv::ScreenPicture& taken)
            {
                kv::ScreenPicture expected;
                return levelimages::readPicture(picture, expected) &&
                       levelimages::compare(levelimages::brightOnly(stance(taken), 160),
                                            levelimages::brightOnly(expected, 160))
                               .farShare <= 0.02;
            });
        levelimages::expectTextLikeReference(stance(shot), picture, 160);
        if (s.key)
        {
            ASSERT_TRUE(inputHandled(player, std::string("Debug.injectKey ") + s.key + " 0"));
        }
    }
    stop(player);
    EXPECT_EQ(read(folderOf(player) + "stderr.txt").find("Sanitizer"), std::string::npos);
}
// The level beside the spawn screen's map (the left third below the sky), shrunk.
kv::ScreenPicture besideTheMap(const kv::ScreenPicture& shot)
{
    return levelimages::shrink(levelimages::crop(shot, 0, shot.height * 3 / 10, shot.width * 34 / 100,
                                                 shot.height - shot.height * 3 / 10));
}

// A waiting player's view flies with the mouse where the server allows the free camera; on the
// spawn screen the pointer takes the mouse and the view stays. The HUD covers the view beside
// the map with boxes on a clock of its own: this player has switched the tooltips off (their
// welcome box opens as the round starts), and the view is taken once the round is on.
TEST_F(HudReadable, MovingThePointerOnTheSpawnScreenLeavesTheViewBehindIt)
{
    write("Settings/ServerSettings.con", "\ngame.serverFreeCamera 1\n");
    // The general page's files in his per-user folder, as its save leaves them.
    const fs::path settings = fs::path(homeOf(player)) / "Settings";
    fs::create_directories(settings / "Profiles/Custom");
    std::ofstream(settings / "GeneralOptions.con")
        << "rem ** Custom **\nrun Profiles/Custom/GeneralOptions.con\n";
    std::ofstream(settings / "Profiles/Custom/GeneralOptions.con") << "game.setToolTip 0\n";
    hostToTheSpawnScreen();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(waitFor(player, 120,
                        [this](const Snapshot&)
                        { return lastReply.find("Network game state 1") != std::string::npos; }))
        << failureText();
    // The view once it stands still: two shots in a row alike.
    kv::ScreenPicture before = besideTheMap(screenshotOf(player));
    const kv::ScreenPicture settled = pictureUntil(
        60, [this] { return besideTheMap(screenshotOf(player)); },
        [&](const kv::ScreenPicture& shot)
        {
            const bool still = levelimages::compare(shot, before).mean < 1.0;
            before = shot;
            return still;
        });
    // The pointer across the map and back up, as a player looks for a spawn point.
    ASSERT_TRUE(inputHandled(player, "Debug.injectMouseMove 90 60\nDebug.injectMouseMove 90 60"));
    ASSERT_TRUE(inputHandled(player, "Debug.injectMouseMove -40 -150"));
    const kv::ScreenPicture after = besideTheMap(screenshotOf(player));
    const levelimages::Difference d = levelimages::compare(after, settled);
    EXPECT_LT(d.mean, 4.0) << "the view turned with the pointer";
    EXPECT_LT(d.farShare, 0.02) << "the view turned with the pointer";
    stop(player);
}
} // namespace hudreadable
} // namespace
