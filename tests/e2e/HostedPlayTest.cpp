// The sample level hosted by the program as a new player starts it ("+hostServer 1"): until
// the round lets him spawn he flies his free camera from his team's waiting place with the
// keys pushed into the program and turns it with mouse moves, once the in-game menu key has
// taken his spawn screen down; spawned beside the level's
// standing tank he strafes, crouches and lies down, and the use key seats him and the
// throttle drives it; the kit he clicks on the spawn screen is the one his HUD names, and its
// keys bring its weapons to his hands, the anti-tank kit's rockets breaking the tank. The test
// hands the running program console lines (keys and mouse moves injected,
// Debug.logNetworkObjects) and waits for what each step checks in its log and on its screen.
#include "ReferencePictures.h"
#include "SampleLevelPeers.h"
#include "ScreenSpots.h"

#include "KVMainNewRend/ScreenShot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;

using e2etest::MenuArea;
using e2etest::MenuPoint;
using e2etest::Position;
using e2etest::Snapshot;

// The place of the one object of the template; nothing when there is none or several.
std::optional<Position> placeOf(const Snapshot& s, const std::string& templateName)
{
    const int id = s.onlyObjectOf(templateName);
    if (id == 0) return std::nullopt;
    return s.objects.at(id).at;
}

// Where the level's StaticObjects.con stands its tank.
const Position StandingTank{268.0f, 20.0f, 244.0f};

// The tank of the level that stands nearest the standing tank's place; 0 when there is none.
int standingTankOf(const Snapshot& s)
{
    int found = 0;
    for (const auto& [id, o] : s.objects)
        if (o.templateName == "Tank" &&
            (found == 0 ||
             e2etest::across(o.at, StandingTank) < e2etest::across(s.objects.at(found).at, StandingTank)))
            found = id;
    return found;
}

// A weapon of a kit: the number key that brings it to hand and the reference picture of it
// there (the bottom right of the view, with the HUD's rounds).
struct Weapon
{
    const char* key;
    const char* picture;
};

class HostedPlay : public e2etest::SampleLevelPeers
{
protected:
    // Every spawn point of the level's game type stands a metre out from the standing tank's
    // entry (the yard's spawner may make a second tank), and no waiting to spawn once the spawn
    // screen has picked the point.
    void spawnBesideTheTank() { moveTheSpawnPoints("264.5/21.5/244", ""); }
    // Every spawn point stands 18 m west of the standing tank, facing it; the yard's tank
    // spawner is left out, so that no second tank comes between them.
    void spawnFacingTheTank() { moveTheSpawnPoints("250/21.5/244", "90/0/0", false); }
    // The spawn points of the level's game type at the place (turned when a rotation is
    // given), no waiting to spawn once the spawn screen has picked the point.
    void moveTheSpawnPoints(const std::string& at, const std::string& rotation, bool keepTheSpawner = true)
    {
        const std::string script = "Kv2031/Levels/Sample/conquest.con";
        std::istringstream shipped(read(script));
        std::string changed;
        bool spawnPoint = false, spawner = false;
        for (std::string line; std::getline(shipped, line);)
        {
            if (spawnPoint && !rotation.empty() && line.rfind("Object.rotation ", 0) == 0)
                line = "Object.rotation " + rotation;
            if (spawner && line.rfind("Object.setOSId ", 0) == 0) continue;
            spawnPoint = line.rfind("Object.create Team1Spawn ", 0) == 0 ||
                         line.rfind("Object.create Team2Spawn ", 0) == 0;
            spawner = !keepTheSpawner && line.rfind("Object.create TankSpawner ", 0) == 0;
            if (spawner) continue;
            if (spawnPoint) line = line.substr(0, line.rfind(' ')) + " " + at;
            changed += line + "\n";
        }
        changed += "if v_arg1 == host\ngame.spawnWaves 0\ngame.spawnDelay 0\nendIf\n";
        overwrite(script, changed);
    }

    // A round that starts long after the test is over: the player stays unspawned.
    void noRoundStart() { write("Settings/ServerSettings.con", "\ngame.serverGameStartDelay 3600\n"); }

    // Hosts the level; the host's player id once the game gave him a team, -1 when it did not.
    int hostTheLevel()
    {
        if (serveOnFreePort().empty() || !startPeer(host, {"+restart", "1", "+hostServer", "1"}, "offscreen"))
            return -1;
        const std::optional<Snapshot> hosting = waitFor(
            host, 120, [](const Snapshot& s) { return s.players.size() == 1 && s.players[0].team != 0; });
        return hosting ? hosting->players[0].id : -1;
    }

    // Where the object stands on the host (the origin, and a failure, when it is not there).
    Position whereIs(int id)
    {
        const Snapshot s = snapshot(host);
        if (s.objects.count(id)) return s.objects.at(id).at;
        ADD_FAILURE() << id << " is not there\n" << lastReply;
        return {};
    }

    std::string failureText() const { return lastReply + read(folderOf(host) + "stderr.txt") + allLogs(); }

    static fs::path reference(const std::string& name) { return fs::path(KV_TEST_DATA_DIR) / "e2e" / name; }
    // The part of a screenshot in a rectangle of the 800 x 600 menu space.
    static kv::ScreenPicture part(const kv::ScreenPicture& shot, const MenuArea& area)
    {
        const auto across = [&](float v) { return unsigned(v * float(shot.width) / 800.0f); };
        const auto down = [&](float v) { return unsigned(v * float(shot.height) / 600.0f); };
        return levelimages::crop(shot, across(area.left), down(area.top), across(area.right - area.left),
                                 down(area.bottom - area.top));
    }
    // The kit's name on the HUD, over the scene: its bright letters.
    static kv::ScreenPicture kitName(const kv::ScreenPicture& shot)
    {
        return part(shot, {20, 486, 140, 502});
    }
    static bool namesKit(const kv::ScreenPicture& shot, const fs::path& picture)
    {
        kv::ScreenPicture expected;
        return levelimages::readPicture(picture, expected) &&
               levelimages::compare(levelimages::brightOnly(kitName(shot), 160),
                                    levelimages::brightOnly(expected, 160))
                       .farShare <= 0.02;
    }
    // The HUD names the kit as the reference shows it (screenshots until it does).
    void expectKitName(const char* name)
    {
        SCOPED_TRACE(name);
        const fs::path picture = reference(name);
        const kv::ScreenPicture shot = pictureUntil(
            60, [this] { return screenshotOf(host); },
            [&](const kv::ScreenPicture& s) { return namesKit(s, picture); });
        levelimages::expectTextLikeReference(kitName(shot), picture, 160);
    }
    // The weapon in his hands and the HUD's rounds beside it: the view's bottom right, shrunk.
    static kv::ScreenPicture inHand(const kv::ScreenPicture& shot)
    {
        return levelimages::shrink(part(shot, {400, 330, 800, 600}));
    }
    // Each weapon's key brings it to hand: the bottom right of the view shows it as its
    // reference does once the key is pressed.
    void expectWeaponsOnTheirKeys(const std::vector<Weapon>& weapons)
    {
        for (const Weapon& w : weapons)
        {
            SCOPED_TRACE(w.picture);
            ASSERT_TRUE(tap(host, w.key));
            const fs::path picture = reference(w.picture);
            const kv::ScreenPicture shot = pictureUntil(
                30, [this] { return screenshotOf(host); },
                [&](const kv::ScreenPicture& s) { return levelimages::likeReference(inHand(s), picture); });
            levelimages::expectLikeReference(inHand(shot), picture);
        }
    }

    // The share of the rectangle's pixels (of the menu space) in the tank's camouflage: olive
    // and brown, green above blue and red about as green.
    static double camouflageShare(const kv::ScreenPicture& shot, const MenuArea& area)
    {
        const kv::ScreenPicture p = part(shot, area);
        std::size_t all = 0, found = 0;
        for (std::size_t i = 0; i + 3 < p.pixels.size(); i += 4, ++all)
        {
            const int b = p.pixels[i], g = p.pixels[i + 1], r = p.pixels[i + 2];
            found += g - b > 10 && std::abs(r - g) < 30 && r < 150;
        }
        return all ? double(found) / double(all) : 0.0;
    }

    // Screenshots of the host until one satisfies the condition (the last one taken when none
    // did within the time).
    kv::ScreenPicture shotUntil(int seconds, const std::function<bool(const kv::ScreenPicture&)>& ok)
    {
        const auto deadline = Clock::now() + std::chrono::seconds(seconds);
        kv::ScreenPicture shot;
        do
            shot = screenshotOf(host);
        while (!(shot.width != 0 && ok(shot)) && Clock::now() < deadline);
        return shot;
    }

    e2etest::Peer host{"host", "Hosting level"};
};

TEST_F(HostedPlay, BeforeSpawningTheFreeCameraFliesOnTheKeysAndTurnsWithTheMouse)
{
    noRoundStart();
    // A server that lets its players fly the free camera (the shipped settings do not).
    write("Settings/ServerSettings.con", "\ngame.ServerFreeCamera 1\n");
    ASSERT_GE(hostTheLevel(), 0) << failureText();
    const std::optional<Position> start = placeOf(snapshot(host), "RidezUrezirFreeCamera");
    ASSERT_TRUE(start) << lastReply;

    // The sample level's waiting place of team 1 or 2, looking along +z.
    const bool teamOne = std::fabs(start->x - 230.0f) < 0.01f && std::fabs(start->z - 190.0f) < 0.01f;
    const bool teamTwo = std::fabs(start->x - 280.0f) < 0.01f && std::fabs(start->z - 230.0f) < 0.01f;
    EXPECT_TRUE(teamOne || teamTwo) << start->x << "/" << start->y << "/" << start->z;
    EXPECT_NEAR(start->y, 40.0f, 0.01f);

    // His spawn screen comes up once the death camera's time is over and holds his keys; the
    // in-game menu key takes it down and gives them to the free camera.
    ASSERT_TRUE(waitForTheSpawnScreen(host, 60)) << "no spawn screen";
    ASSERT_TRUE(tap(host, "F10"));
    ASSERT_TRUE(waitFor(host, 30, [&](const Snapshot&) { return !showsTheSpawnScreen(host); }))
        << "F10 did not take the spawn screen down";

    // W flies it forward, level.
    std::optional<Position> ahead;
    EXPECT_TRUE(holdKeyUntil(host, "W", host, 60,
                             [&](const Snapshot& s)
                             {
                                 ahead = placeOf(s, "RidezUrezirFreeCamera");
                                 return ahead && ahead->z - start->z > 1.0f;
                             }))
        << "W did not fly it forward\n"
        << lastReply;
    ASSERT_TRUE(ahead) << lastReply;
    EXPECT_NEAR(ahead->x, start->x, 0.01f);
    EXPECT_NEAR(ahead->y, start->y, 0.01f);

    // Turned right by the mouse, forward leads to the right as well.
    ASSERT_TRUE(ask(host, "Debug.injectMouseMove 300 0"));
    const std::optional<Position> turned = placeOf(snapshot(host), "RidezUrezirFreeCamera");
    ASSERT_TRUE(turned) << lastReply;
    std::optional<Position> on;
    EXPECT_TRUE(holdKeyUntil(host, "W", host, 60,
                             [&](const Snapshot& s)
                             {
                                 on = placeOf(s, "RidezUrezirFreeCamera");
                                 return on && std::hypot(on->x - turned->x, on->z - turned->z) > 1.0f;
                             }))
        << "W did not fly it after the turn\n"
        << lastReply;
    ASSERT_TRUE(on) << lastReply;
    const float dx = on->x - turned->x, dz = on->z - turned->z;
    EXPECT_GT(dx, 0.2f * std::fabs(dz)) << dx << " " << dz;
    stop(host);
}

// The number of objects of the template in the snapshot.
int countOf(const Snapshot& s, const std::string& templateName)
{
    int n = 0;
    for (const auto& [id, o] : s.objects)
        n += o.templateName == templateName;
    return n;
}

// A chat line he has begun is closed when the round ends: while he types, Escape is a key of
// his line and the menus stay away; the round over, Escape brings them up again.
TEST_F(HostedPlay, TheChatLineHeTypesIsClosedWhenTheRoundEnds)
{
    spawnBesideTheTank();
    // The ended round stays over: no restart closes the line instead.
    write(ServerAutoexec, "game.timeBeforeRestartMap 3600\n");
    captureErrors = true;
    const int player = hostTheLevel();
    ASSERT_GE(player, 0) << failureText();
    ASSERT_NE(spawnAtThePoint(host, host, player, "120 -2", "134 2"), 0) << "he did not spawn\n"
                                                                         << failureText();
    // Escape, then whether the menus are up (as the program's Debug.showMenus says).
    int asked = 0;
    const auto escapeBringsUpTheMenus = [&]
    {
        EXPECT_TRUE(tap(host, "Escape"));
        const std::string tag = "menus" + std::to_string(++asked);
        EXPECT_TRUE(ask(host, "Console.echo 1\nvar v_menus\nDebug.showMenus -> v_menus\necho " + tag +
                                  "= v_menus\nDebug.logConsoleLines 20"));
        const std::string log = logOf(host), mark = "Console shows: Echo: " + tag + "=";
        const std::size_t at = log.rfind(mark);
        return at != std::string::npos && log.compare(at + mark.size(), 1, "1") == 0;
    };

    // T opens his line to all and he types into it.
    ASSERT_TRUE(tap(host, "T"));
    for (const char* key : {"h", "i"})
        ASSERT_TRUE(tap(host, key));
    EXPECT_FALSE(escapeBringsUpTheMenus()) << "Escape left his line for the menus";

    // The round ends: the line is closed.
    ASSERT_TRUE(ask(host, "game.setCurrentNumberOfTickets 2 0"));
    const std::regex roundOver(R"(Network game state 2 )");
    ASSERT_TRUE(waitFor(host, 60, [&](const Snapshot&) { return std::regex_search(lastReply, roundOver); }))
        << "the round did not end\n"
        << lastReply;
    EXPECT_TRUE(escapeBringsUpTheMenus()) << "the line stayed open over the ended round\n" << failureText();
    stop(host);
}

// The share of the picture's middle rows (the level, above the HUD's bottom displays) that
// is nearly black.
double darkShare(const kv::ScreenPicture& picture)
{
    std::size_t dark = 0, all = 0;
    for (unsigned y = picture.height / 10; y < picture.height * 8 / 10; ++y)
        for (unsigned x = 0; x < picture.width; ++x, ++all)
        {
            const kv::u8* p = &picture.pixels[(std::size_t(y) * picture.width + x) * 4];
            if (p[0] < 24 && p[1] < 24 && p[2] < 24) ++dark;
        }
    return all ? double(dark) / double(all) : 1.0;
}

// Spawned beside the standing tank, as one scene whose steps name themselves: D slides him
// one way and A the other; crouching and lying down keep the level in view; the use key
// seats him in the tank and the throttle drives it.
TEST_F(HostedPlay, BesideTheStandingTankHeStrafesCrouchesAndLiesDownAndTheUseKeyAndTheThrottleDriveTheTank)
{
    spawnBesideTheTank();
    captureErrors = true; // a sanitizer's report
    const int player = hostTheLevel();
    ASSERT_GE(player, 0) << failureText();
    // The spawn screen's map shows the moved points on the row of its Spawn, at (544, 298).
    const int soldier = spawnAtThePoint(host, host, player, "120 -2", "134 2");
    ASSERT_NE(soldier, 0) << "he did not spawn\n" << failureText();
    const Snapshot spawned = snapshot(host);
    const int tank = standingTankOf(spawned);
    ASSERT_NE(tank, 0) << lastReply;
    EXPECT_EQ(e2etest::soldierOf(spawned, player), soldier) << "he spawned on foot";
    EXPECT_LT(e2etest::across(spawned.objects.at(tank).at, StandingTank), 0.5f)
        << "the tank stands at its place";
    {
        SCOPED_TRACE("strafing");
        // D slides him one way and A the other, by more than a step each; the mouse is left alone.
        const Position before = whereIs(soldier);
        EXPECT_TRUE(holdKeyUntil(host, "D", host, 30,
                                 [&](const Snapshot& s)
                                 { return e2etest::distanceFrom(s, soldier, before) > 0.5f; }))
            << "D did not move him\n"
            << lastReply;
        const Position right = whereIs(soldier);
        EXPECT_TRUE(holdKeyUntil(host, "A", host, 30,
                                 [&](const Snapshot& s)
                                 { return e2etest::distanceFrom(s, soldier, right) > 0.5f; }))
            << "A did not move him\n"
            << lastReply;
        const Position left = whereIs(soldier);
        const float rightX = right.x - before.x, rightZ = right.z - before.z;
        const float leftX = left.x - right.x, leftZ = left.z - right.z;
        const float cosine =
            (rightX * leftX + rightZ * leftZ) / (std::hypot(rightX, rightZ) * std::hypot(leftX, leftZ));
        EXPECT_LT(cosine, -0.8f) << "A and D moved him the same way";
    }
    {
        SCOPED_TRACE("crouching and lying down");
        // Each stance lowers the view: the screen changes and settles, and the level stays in it.
        const kv::ScreenPicture standing = screenshotOf(host);
        EXPECT_LT(darkShare(standing), 0.2) << "the view is black while standing";
        kv::ScreenPicture previous = standing;
        for (const char* key : {"\"Left Ctrl\"", "Z"})
        {
            tap(host, key);
            kv::ScreenPicture before = previous;
            const kv::ScreenPicture settled =
                shotUntil(30,
                          [&](const kv::ScreenPicture& shot)
                          {
                              const bool changed = levelimages::compare(shot, previous).mean > 2.0;
                              const bool still = levelimages::compare(shot, before).mean < 1.0;
                              before = shot;
                              return changed && still;
                          });
            EXPECT_GT(levelimages::compare(settled, previous).mean, 2.0) << key << " did not change the view";
            EXPECT_LT(darkShare(settled), 0.2) << "the view is black after " << key;
            previous = settled;
        }
        // Z again stands him up.
        tap(host, "Z");
    }
    {
        SCOPED_TRACE("driving the tank");
        // The use key seats him (pressed again until he sits in it: he may use something only a
        // while after spawning or standing up); the tank has not moved yet.
        const Position beforeSeating = whereIs(tank);
        std::optional<Snapshot> seated;
        for (int attempt = 0; attempt < 20 && !seated; ++attempt)
        {
            tap(host, "E");
            seated = waitFor(host, 3,
                             [&](const Snapshot& s)
                             { return s.player(player) && s.player(player)->controls == tank; });
        }
        ASSERT_TRUE(seated) << "the use key did not seat him in the tank\n" << lastReply;
        const Position standing = seated->objects.at(tank).at;
        EXPECT_LT(e2etest::across(standing, beforeSeating), 0.5f) << "it stood still";
        EXPECT_TRUE(holdKeyUntil(host, "W", host, 60,
                                 [&](const Snapshot& s)
                                 { return e2etest::distanceFrom(s, tank, standing) > 1.0f; }))
            << "the throttle did not drive it\n"
            << lastReply;
        EXPECT_EQ(snapshot(host).player(player)->controls, tank) << lastReply;
    }
    stop(host);
    EXPECT_EQ(read(folderOf(host) + "stderr.txt").find("Sanitizer"), std::string::npos);
}

// Shares of the picture's rows from `top` to `bottom` (0 .. 1) that are blue (blue well above
// red and above green) and that are near white.
struct WaterShares
{
    double blue = 0.0, white = 0.0;
};
WaterShares waterShares(const kv::ScreenPicture& picture, double top, double bottom)
{
    std::size_t blue = 0, white = 0, all = 0;
    for (unsigned y = unsigned(picture.height * top); y < unsigned(picture.height * bottom); ++y)
        for (unsigned x = 0; x < picture.width; ++x, ++all)
        {
            const kv::u8* p = &picture.pixels[(std::size_t(y) * picture.width + x) * 4];
            const int b = p[0], g = p[1], r = p[2]; // stored blue, green, red
            if (b > r + 40 && b > g) ++blue;
            if (r > 200 && g > 200 && b > 200) ++white;
        }
    return all ? WaterShares{double(blue) / double(all), double(white) / double(all)} : WaterShares{};
}

// The lake of the hosted level is blue as it is in the level's show: the hosted game's video
// settings draw the water's specular pass, which the show leaves off, over the lake's colours.
TEST_F(HostedPlay, TheLakeIsBlueInTheHostedGame)
{
    // The view waits above the lake's north shore looking south over it (both teams), in a
    // round that starts long after the test is over.
    placeWaitingView("143/25/115");
    noRoundStart();
    ASSERT_GE(hostTheLevel(), 0) << failureText();
    // The menus (the spawn screen) give way to the view.
    ASSERT_TRUE(ask(host, "Debug.showMenus 0"));
    const kv::ScreenPicture picture = shotUntil(60,
                                                [](const kv::ScreenPicture& shot)
                                                {
                                                    const WaterShares lake = waterShares(shot, 0.7, 0.95);
                                                    return lake.blue > 0.8 && lake.white < 0.02;
                                                });
    ASSERT_NE(picture.width, 0u) << "no screenshot";
    stop(host);
    // The lake fills the bottom third of the view.
    const WaterShares lake = waterShares(picture, 0.7, 0.95);
    EXPECT_GT(lake.blue, 0.8) << "the lake is not blue";
    EXPECT_LT(lake.white, 0.02) << "the lake is white";
}

// Spawned with the first kit, the scout's, his HUD names it and the number keys bring the
// weapons its tooltip lists to his hands; the in-game menu key (F10) brings up the spawn screen
// over his living soldier and holds him where he stands, a click on the anti-tank kit gives his
// soldier that kit at once, and F10 again takes the screen down: the HUD names the new kit, its
// keys bring its weapons to hand, W walks him, and the rockets of its launcher break the tank
// ahead of him: it goes from his view. The kit's name and each weapon in hand are read from the
// screen (reference pictures under tests/data/e2e).
TEST_F(HostedPlay, TheKitClickedOnTheSpawnScreenIsTheOneTheHudNamesAndItsKeysBringItsWeaponsToHand)
{
    spawnFacingTheTank();
    captureErrors = true; // a sanitizer's report
    const int player = hostTheLevel();
    ASSERT_GE(player, 0) << failureText();
    // The spawn screen's map shows the moved points at (530, 298), left of Spawn on its row.
    const int soldier = spawnAtThePoint(host, host, player, "108 -2", "146 1");
    ASSERT_NE(soldier, 0) << "he did not spawn\n" << failureText();
    const Snapshot spawned = snapshot(host);
    const int tank = standingTankOf(spawned);
    ASSERT_NE(tank, 0) << lastReply;
    EXPECT_EQ(countOf(spawned, "kv_scout_kit"), 1) << "he spawned with the first kit";
    ASSERT_FALSE(showsTheSpawnScreen(host)) << "the spawn screen went with the spawn";

    // The scout: knife, pistol, rifle, grenades, binoculars, on the keys 1 to 5.
    expectKitName("HudKitScout.tga");
    expectWeaponsOnTheirKeys({{"1", "HeldKnife.tga"},
                              {"2", "HeldPistol.tga"},
                              {"3", "HeldRifle.tga"},
                              {"4", "HeldGrenade.tga"},
                              {"5", "HeldBinoculars.tga"}});
    if (HasFatalFailure()) return;

    // F10 brings up the spawn screen over his soldier; its kit buttons run down a column on the
    // right, 34 apart from (705, 95), the scout's on top: the anti-tank kit's is the third.
    ASSERT_TRUE(tap(host, "F10"));
    ASSERT_TRUE(waitForTheSpawnScreen(host, 30)) << "F10 did not bring up the kit choice";
    // The screen holds his soldier where he stands: W does not walk him.
    const Position held = whereIs(soldier);
    EXPECT_FALSE(holdKeyUntil(host, "W", host, 3,
                              [&](const Snapshot& s)
                              { return e2etest::distanceFrom(s, soldier, held) > 0.3f; }))
        << "he walked with the kit choice up\n"
        << lastReply;
    const MenuPoint antiTankKit{705, 163};
    ASSERT_TRUE(clickAfterMoveGroups(
        host, {{e2etest::FromAnywhereToTopRight, e2etest::movesFromTopRightTo(antiTankKit)}}, 60))
        << "the click was not done";
    const std::optional<Snapshot> changed =
        waitFor(host, 30, [&](const Snapshot& s) { return countOf(s, "kv_at_kit") == 1; });
    ASSERT_TRUE(changed) << "his soldier did not take the anti-tank kit\n" << lastReply;
    EXPECT_EQ(e2etest::soldierOf(*changed, player), soldier) << "the same soldier, a new kit";

    // F10 again: back in the game, the HUD names the new kit and its keys bring its knife,
    // pistol, grenades and rocket launcher to hand.
    ASSERT_TRUE(tap(host, "F10"));
    expectKitName("HudKitAntiTank.tga");
    expectWeaponsOnTheirKeys({{"1", "HeldKnife.tga"},
                              {"2", "HeldPistol.tga"},
                              {"4", "HeldGrenade.tga"},
                              {"3", "HeldRocketLauncher.tga"}});
    if (HasFatalFailure()) return;
    // The screen is down: W walks him, a step towards the tank.
    EXPECT_FALSE(showsTheSpawnScreen(host));
    const Position standing = whereIs(soldier);
    EXPECT_TRUE(holdKeyUntil(host, "W", host, 30,
                             [&](const Snapshot& s)
                             { return e2etest::distanceFrom(s, soldier, standing) > 0.5f; }))
        << "W did not walk him once the screen was down\n"
        << lastReply;

    // The tank ahead of him, filling the middle of his view, breaks under the rockets he fires
    // with the left button and leaves the game: the middle of his view shows the level behind.
    const MenuArea middle{330, 240, 470, 320};
    const kv::ScreenPicture before = screenshotOf(host);
    EXPECT_GT(camouflageShare(before, middle), 0.3) << "the tank in the middle of his view";
    ASSERT_TRUE(inputHandled(host, e2etest::Press));
    const std::optional<Snapshot> broken =
        waitFor(host, 60, [&](const Snapshot& s) { return s.objects.count(tank) == 0; });
    ASSERT_TRUE(inputHandled(host, e2etest::Release));
    ASSERT_TRUE(broken) << "the tank did not break\n" << lastReply;
    const kv::ScreenPicture after = pictureUntil(
        30, [this] { return screenshotOf(host); },
        [&](const kv::ScreenPicture& s) { return camouflageShare(s, middle) < 0.05; });
    EXPECT_LT(camouflageShare(after, middle), 0.05) << "the tank still in his view";
    stop(host);
    EXPECT_EQ(read(folderOf(host) + "stderr.txt").find("Sanitizer"), std::string::npos);
}
} // namespace
