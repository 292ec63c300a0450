// The HUD's layout as a player meets it, hosting the sample level from the menus: the spawn
// screen's lower buttons stand apart from Spawn and Change team asks before it changes his
// team; once he plays, the ammunition block keeps its digits within its gauges and the grid
// square stands named under the corner map; the pointer goes as far for a move on the spawn
// screen as on the menus. The score board Tab holds up lies over nothing else, on the spawn
// screen and in play, and the message list's four lines end above the kit's name, icons and
// health bar. Every place clicked or read is found in a screenshot of the running program.
#include "ReferencePictures.h"
#include "SampleLevelPeers.h"
#include "ScreenSpots.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace
{
// Named apart from the other end-to-end files' helpers, which share one unity source.
namespace hudlayout
{
using namespace e2etest;

constexpr int HostPlayer = 255;
// The spawn screen's button column (inside the buttons, left of their labels) and its span.
constexpr float ButtonColumn = 640.0f;
constexpr float ButtonsTop = 70.0f, ButtonsBottom = 470.0f;
// The five kits, Spawn, Close, Change team and Suicide; while Change team asks, its No and Yes
// stand in the place of the three lower ones.
constexpr std::size_t KitButtons = 5, AllButtons = 9, ButtonsWhileAsking = 8;

// The HUD's light text (its numbers and labels), not the sky nor the weapon's paint.
bool isHudText(int r, int g, int b)
{
    return r > 225 && g > 220 && b > 180 && r - b < 60;
}
// The reload gauges' yellow.
bool isGaugeYellow(int r, int g, int b)
{
    return r > 200 && g > 160 && b < 120 && r - b > 110;
}

// The score board's dark panel (60, 80 to 740, 520) lets 45 % of what lies under it through:
// a colour drawn under it shows so darkened.
bool underTheBoard(int r, int g, int b, int drawnR, int drawnG, int drawnB, int by)
{
    const auto near = [&](int v, int drawn) { return std::abs(v - drawn * 45 / 100) <= by; };
    return near(r, drawnR) && near(g, drawnG) && near(b, drawnB);
}
// The light line of the corner map's frame, and the spawn screen's button labels, under it.
bool mapFrameUnderTheBoard(int r, int g, int b)
{
    return underTheBoard(r, g, b, 140, 158, 115, 8);
}
bool buttonLabelUnderTheBoard(int r, int g, int b)
{
    return underTheBoard(r, g, b, 230, 230, 202, 10);
}
// The light line of the corner map's frame as drawn.
bool isMapFrame(int r, int g, int b)
{
    return std::abs(r - 140) <= 12 && std::abs(g - 158) <= 12 && std::abs(b - 115) <= 12;
}
// The board's team headings: "Red" at 85, 88.
constexpr MenuArea RedHeading{85, 88, 160, 108};

// The pointer's tip in the menu space: the top end of the white that `with` shows and
// `without` (the same screen with the pointer elsewhere) does not, within the area.
std::optional<MenuPoint> pointerTip(const kv::ScreenPicture& with, const kv::ScreenPicture& without,
                                    const MenuArea& area)
{
    if (with.width == 0 || with.width != without.width || with.height != without.height) return std::nullopt;
    const float sx = float(with.width) / 800.0f, sy = float(with.height) / 600.0f;
    const auto white = [](const kv::u8* p) { return p[0] >= 235 && p[1] >= 235 && p[2] >= 235; };
    for (int y = std::max(0, int(area.top * sy)); y < std::min(int(with.height), int(area.bottom * sy)); ++y)
        for (int x = std::max(0, int(area.left * sx)); x < std::min(int(with.width), int(area.right * sx));
             ++x)
        {
            const std::size_t at = (std::size_t(y) * with.width + std::size_t(x)) * 4;
            if (white(&with.pixels[at]) && !white(&without.pixels[at]))
                return MenuPoint{float(x) / sx, float(y) / sy};
        }
    return std::nullopt;
}

std::string boxesOf(const std::vector<MenuArea>& boxes)
{
    std::string text;
    for (const MenuArea& box : boxes)
        text += std::to_string(int(box.top)) + "-" + std::to_string(int(box.bottom)) + "; ";
    return text;
}

class HudLayout : public SampleLevelPeers
{
protected:
    std::string failureText() const { return lastReply + read(folderOf(player) + "stderr.txt") + allLogs(); }

    // Host game and Host on the main menu; the spawn screen of the hosted game is up.
    void hostToTheSpawnScreen()
    {
        ASSERT_FALSE(serveOnFreePort().empty());
        writeOnePointConquestScript(0);
        ASSERT_TRUE(startPeer(player, {"+restart", "1"}, "offscreen"));
        ASSERT_TRUE(clickAfterMoveGroups(player, {{"0 -65"}, {"142 228"}}, 180)) << failureText();
        ASSERT_TRUE(waitFor(player, 180,
                            [](const Snapshot& s)
                            { return s.player(HostPlayer) && s.player(HostPlayer)->team != 0; }))
            << failureText();
        ASSERT_TRUE(waitForTheSpawnScreen(player, 120)) << failureText();
    }

    // The buttons of the spawn screen's column, the pointer off them, once there are `count`.
    std::vector<MenuArea> spawnScreenButtons(std::size_t count)
    {
        inputHandled(player, "Debug.injectMouseMove " + FromAnywhereToTopLeft);
        return buttonsDown(
            pictureUntil(
                30, [&] { return screenshotOf(player); },
                [&](const kv::ScreenPicture& shot)
                { return buttonsDown(shot, ButtonColumn, ButtonsTop, ButtonsBottom).size() == count; }),
            ButtonColumn, ButtonsTop, ButtonsBottom);
    }

    void clickAt(const MenuPoint& at)
    {
        ASSERT_TRUE(clickAfterMoveGroups(player, {{FromAnywhereToTopRight, movesFromTopRightTo(at)}}, 60))
            << failureText();
    }

    int teamNow()
    {
        const Snapshot s = snapshot(player);
        return s.player(HostPlayer) ? s.player(HostPlayer)->team : 0;
    }

    // How far the pointer goes in the menu space for a move of PointerStep counts right and
    // down, from where a move from the top-left corner put it: its tip found on screenshots
    // of both places.
    std::optional<MenuPoint> pointerStepOnScreen()
    {
        const auto shotAfter = [&](const std::string& move)
        {
            inputHandled(player, "Debug.injectMouseMove " + move);
            // A frame after the one that took the move in draws the pointer there.
            screenshotOf(player);
            return screenshotOf(player);
        };
        shotAfter(FromAnywhereToTopLeft);
        const kv::ScreenPicture first = shotAfter("250 100");
        const kv::ScreenPicture second =
            shotAfter(std::to_string(PointerStep) + " " + std::to_string(PointerStep));
        // At about 1.2 menu units a count: near 300, 120 and 480, 300.
        const std::optional<MenuPoint> from = pointerTip(first, second, {200, 40, 420, 220});
        const std::optional<MenuPoint> to = pointerTip(second, first, {380, 200, 600, 400});
        if (!from || !to) return std::nullopt;
        return MenuPoint{to->x - from->x, to->y - from->y};
    }

    // Tab held down until the score board shows; its screenshot.
    kv::ScreenPicture holdTheScoreBoard()
    {
        EXPECT_TRUE(inputHandled(player, "Debug.injectKey Tab 1"));
        const kv::ScreenPicture board = pictureUntil(
            30, [&] { return screenshotOf(player); },
            [](const kv::ScreenPicture& shot) { return pixelsIn(shot, RedHeading, &isTeamRed) > 40; });
        EXPECT_GT(pixelsIn(board, RedHeading, &isTeamRed), 40) << "Tab held, no score board";
        return board;
    }

    // Four lines said to all in one frame, as the say box's Enter says each (the chat case
    // types them), and a screenshot two frames later: said together, the lines stay up
    // together for their five seconds, however slow the machine's frames.
    kv::ScreenPicture sayFourLines(const std::string& letters)
    {
        std::string lines;
        for (const char letter : letters)
            lines += std::string(lines.empty() ? "" : "\n") + "Game.sayAll " + letter;
        std::vector<ProgramStep> steps{{lines, 0}};
        steps.push_back({Shot, 2});
        const std::string folder = folderOf(player);
        steps.push_back({"FileManager.copyFile " + folder + "Poll.con " + folder + "Said.txt"});
        std::filesystem::remove(std::filesystem::path(install) / (folder + "Said.txt"));
        const auto asked = std::filesystem::file_time_type::clock::now();
        runInTurn(player, "Say", steps, 1);
        kv::ScreenPicture shot;
        if (!chainDone(player, "Said.txt", 60)) return shot;
        const std::filesystem::path shots = std::filesystem::path(homeOf(player)) / "ScreenShots";
        for (const auto& entry : std::filesystem::directory_iterator(shots))
            if (entry.last_write_time() >= asked && levelimages::readPicture(entry.path(), shot)) break;
        return shot;
    }

    static constexpr int PointerStep = 150;
    Peer player{"player", "Hosting level"};
};

// The rows of the menu space between `top` and `bottom` in which the area holds pixels of the
// colour, as runs (from, to) from the top.
std::vector<std::pair<float, float>> rowsOf(const kv::ScreenPicture& shot, float left, float right, float top,
                                            float bottom, const PixelTest& colour)
{
    std::vector<std::pair<float, float>> runs;
    const float step = 600.0f / float(shot.height);
    bool inRun = false;
    for (float y = top; y < bottom; y += step)
    {
        const bool lit = pixelsIn(shot, {left, y, right, y + step}, colour) > 0;
        if (lit && !inRun) runs.push_back({y, y + step});
        if (lit) runs.back().second = y + step;
        inRun = lit;
    }
    return runs;
}

// Close, Change team and Suicide lie a button's height apart from Spawn, as Spawn lies from the
// kits; Change team puts a question in their place and changes nothing; its No, where Change
// team was, keeps the team, and its Yes moves him to the other team.
TEST_F(HudLayout, TheSpawnScreensChangeTeamStandsApartFromSpawnAndAsksFirst)
{
    hostToTheSpawnScreen();
    const std::vector<MenuArea> buttons = spawnScreenButtons(AllButtons);
    ASSERT_EQ(buttons.size(), AllButtons) << boxesOf(buttons);
    const MenuArea& spawn = buttons[KitButtons];
    const MenuArea& close = buttons[KitButtons + 1];
    const MenuArea& changeTeam = buttons[KitButtons + 2];
    const float height = spawn.bottom - spawn.top;
    EXPECT_GE(spawn.top - buttons[KitButtons - 1].bottom, 0.8f * height) << boxesOf(buttons);
    EXPECT_GE(close.top - spawn.bottom, 0.8f * height)
        << "Close lies right under Spawn: " << boxesOf(buttons);
    const int team = teamNow();
    ASSERT_TRUE(team == 1 || team == 2);

    // Tab held: the score board, and nothing of the spawn screen under it. The kit buttons'
    // labels would show through its dark panel.
    const kv::ScreenPicture board = holdTheScoreBoard();
    EXPECT_EQ(pixelsIn(board, {ButtonColumn, 170, 780, 480}, &buttonLabelUnderTheBoard), 0)
        << "the spawn screen's buttons lie under the score board";
    ASSERT_TRUE(inputHandled(player, "Debug.injectKey Tab 0"));
    ASSERT_EQ(spawnScreenButtons(AllButtons).size(), AllButtons) << "let go of Tab, no spawn screen";

    clickAt(centreOf(changeTeam));
    const std::vector<MenuArea> asking = spawnScreenButtons(ButtonsWhileAsking);
    ASSERT_EQ(asking.size(), ButtonsWhileAsking) << "no question: " << boxesOf(asking);
    // The host's team changes in the frame of the click: the question on the screen comes after it.
    EXPECT_EQ(teamNow(), team) << "Change team changed the team before its question was answered";
    const MenuArea& no = asking[KitButtons + 1];
    const MenuArea& yes = asking[KitButtons + 2];
    EXPECT_LT(no.top, centreOf(changeTeam).y);
    EXPECT_GT(no.bottom, centreOf(changeTeam).y) << "No is not where Change team was";

    // A second click on the same place is the No.
    clickAt(centreOf(changeTeam));
    EXPECT_EQ(spawnScreenButtons(AllButtons).size(), AllButtons) << "No did not bring the buttons back";
    EXPECT_EQ(teamNow(), team);

    clickAt(centreOf(changeTeam));
    ASSERT_EQ(spawnScreenButtons(ButtonsWhileAsking).size(), ButtonsWhileAsking);
    clickAt(centreOf(yes));
    const int other = team == 1 ? 2 : 1;
    EXPECT_TRUE(waitFor(player, 30,
                        [&](const Snapshot& s)
                        { return s.player(HostPlayer) && s.player(HostPlayer)->team == other; }))
        << "Yes did not change the team\n"
        << lastReply;
    EXPECT_EQ(spawnScreenButtons(AllButtons).size(), AllButtons) << "the question stayed";
    stop(player);
}

// Spawned, the soldier's ammunition block shows its digits between the ends of its reload
// gauge and none past its right end; the grid square is under the corner map with its caption,
// not under the stance figure.
TEST_F(HudLayout, TheAmmunitionDigitsStayInTheirBlockAndTheGridSquareIsNamedUnderTheCornerMap)
{
    hostToTheSpawnScreen();
    ASSERT_TRUE(clickTheOnlySpawnPointAndSpawn(player)) << failureText();
    ASSERT_TRUE(waitFor(player, 60, [](const Snapshot& s) { return soldierOf(s, HostPlayer) != 0; }))
        << failureText();

    // The upper reload gauge's line runs along the block's top.
    const MenuArea gaugeRow{560, 524, 800, 532};
    const kv::ScreenPicture hud = pictureUntil(
        60, [&] { return screenshotOf(player); },
        [&](const kv::ScreenPicture& shot)
        {
            return pixelsIn(shot, gaugeRow, &isGaugeYellow) > 40 &&
                   pixelsIn(shot, {560, 536, 800, 580}, &isHudText) > 40;
        });
    float left = 800, right = 0;
    for (float x = gaugeRow.left; x < gaugeRow.right; x += 1.0f)
        if (pixelsIn(hud, {x, gaugeRow.top, x + 1.0f, gaugeRow.bottom}, &isGaugeYellow) > 0)
        {
            left = std::min(left, x);
            right = std::max(right, x + 1.0f);
        }
    ASSERT_LT(left, right) << "no reload gauge";
    EXPECT_GT(pixelsIn(hud, {left, 536, right, 580}, &isHudText), 40) << "no digits in the block";
    EXPECT_EQ(pixelsIn(hud, {right + 2.0f, 534, 800, 582}, &isHudText), 0)
        << "digits past the block's right end at " << right;

    // Under the corner map (175 units square at 620, 30): the caption and the square.
    EXPECT_GT(pixelsIn(hud, {620, 206, 707, 226}, &isHudText), 10) << "no caption under the corner map";
    EXPECT_GT(pixelsIn(hud, {707, 206, 795, 226}, &isHudText), 10) << "no grid square under the corner map";
    EXPECT_EQ(pixelsIn(hud, {20, 578, 140, 600}, &isHudText), 0) << "a label under the stance figure";

    // Tab held: the score board; the corner map gives way to it (the map's frame would show
    // through the board's dark panel, over its Blue columns).
    const MenuArea cornerMap{615, 25, 800, 210};
    const auto mapInTheCorner = [&](const kv::ScreenPicture& shot)
    { return pixelsIn(shot, cornerMap, &isMapFrame) > 200; };
    EXPECT_TRUE(mapInTheCorner(pictureUntil(
        30, [&] { return screenshotOf(player); }, mapInTheCorner)))
        << "no corner map";
    const kv::ScreenPicture board = holdTheScoreBoard();
    EXPECT_EQ(pixelsIn(board, {615, 82, 738, 210}, &mapFrameUnderTheBoard), 0)
        << "the corner map lies under the score board";
    EXPECT_EQ(pixelsIn(board, cornerMap, &isMapFrame), 0)
        << "the corner map shows while the score board is up";
    ASSERT_TRUE(inputHandled(player, "Debug.injectKey Tab 0"));

    // The message list's four lines (white) end above the kit's name, its icons and the health
    // bar at the bottom left, found in the picture before the lines.
    const MenuArea kit{20, 470, 190, 530};
    const auto kitPart = [](int r, int g, int b)
    { return isHudText(r, g, b) || isTeamBlue(r, g, b) || g - r > 60; };
    const std::vector<std::pair<float, float>> kitRows =
        rowsOf(hud, kit.left, kit.right, kit.top, kit.bottom, kitPart);
    ASSERT_FALSE(kitRows.empty()) << "no kit at the bottom left";
    const kv::ScreenPicture said = sayFourLines("abcd");
    ASSERT_NE(said.width, 0u) << failureText();
    const std::string log = logOf(player);
    for (const char letter : std::string("abcd"))
        ASSERT_TRUE(std::regex_search(log, std::regex(std::string("Game message: .*: ") + letter + "\n")))
            << "the line \"" << letter << "\" did not reach the message list\n"
            << failureText();
    const std::vector<std::pair<float, float>> lines = rowsOf(said, 10, 500, 380, 560, &isWhite);
    ASSERT_EQ(lines.size(), 4u) << "not four lines on the screen";
    EXPECT_LT(lines.back().second, kitRows.front().first)
        << "the fourth line reaches down to " << lines.back().second << ", the kit begins at "
        << kitRows.front().first;
    stop(player);
}
// A move of the mouse takes the pointer as far on the spawn screen of a game hosted from the
// command line as on the menus Escape puts over the game.
TEST_F(HudLayout, ThePointerGoesAsFarForAMoveOnTheSpawnScreenAsOnTheMenus)
{
    // Hosted from the command line, the spawn screen is the first screen.
    ASSERT_FALSE(serveOnFreePort().empty());
    writeOnePointConquestScript(0);
    ASSERT_TRUE(startPeer(player, {"+restart", "1", "+hostServer", "1"}, "offscreen"));
    ASSERT_TRUE(waitForTheSpawnScreen(player, 120)) << failureText();
    const std::optional<MenuPoint> onSpawnScreen = pointerStepOnScreen();
    ASSERT_TRUE(onSpawnScreen) << "no pointer found on the spawn screen\n" << failureText();
    ASSERT_TRUE(tap(player, "Escape"));
    runChain(player, "Menus", {WhenPointerShown}, "MenusShown.txt");
    ASSERT_TRUE(chainDone(player, "MenusShown.txt", 60)) << "no menus over the game\n" << failureText();
    const std::optional<MenuPoint> onMenus = pointerStepOnScreen();
    ASSERT_TRUE(onMenus) << "no pointer found on the menus\n" << failureText();
    EXPECT_GT(onMenus->x, PointerStep * 0.5f) << "the pointer hardly moved on the menus";
    EXPECT_NEAR(onSpawnScreen->x / onMenus->x, 1.0f, 0.03f)
        << "across: " << onSpawnScreen->x << " on the spawn screen, " << onMenus->x << " on the menus";
    EXPECT_NEAR(onSpawnScreen->y / onMenus->y, 1.0f, 0.03f)
        << "down: " << onSpawnScreen->y << " on the spawn screen, " << onMenus->y << " on the menus";
    stop(player);
}

// The editors' green (0xFF00FF00).
bool isEditorGreen(int r, int g, int b)
{
    return g > 200 && r < 90 && b < 90;
}

// A rectangle of the screen's pixels as one of the menu space.
MenuArea pixelArea(const kv::ScreenPicture& shot, float left, float top, float right, float bottom)
{
    const float sx = 800.0f / float(shot.width), sy = 600.0f / float(shot.height);
    return {left * sx, top * sy, right * sx, bottom * sy};
}

class HudMarks : public HudLayout
{
protected:
    // The marks of a stray radio icon under the corner map, left of its caption, where it
    // stood without the radio keys beside it.
    static int strayRadioIcon(const kv::ScreenPicture& shot)
    {
        return pixelsIn(shot, {616, 210, 640, 234}, &isWhite);
    }
    static bool inTank(const Snapshot& s)
    {
        return controlledOf(s, HostPlayer, {"Tank", "TankDriverSeat"}) != 0;
    }
};

// On the sample level of the terrain editor a new player spawns beside the tank's entry: the
// tooltip box names the use key at once, before the introductions of his spawn. In play (on
// foot and in the tank) no radio icon stands alone under the corner map; over his living
// soldier F10's spawn screen has no crosshair over its map; while the object editor or the
// terrain editor is on, their lines lie where the HUD has given way (the tickets under "Edit
// mode", the health beside the brush value).
TEST_F(HudMarks, BesideTheTankTheUseHintNamesEAndNoMarkLiesOverAnother)
{
    ASSERT_FALSE(serveOnFreePort().empty());
    write("Settings/maplist.con", "\ngame.addLevel SampleRoam\ngame.setCurrentLevel SampleRoam\n");
    writeConquestScript("Object.create Team1Base 216/22.64/216\n"
                        "Object.create Team1Spawn 264.3/21/243\nObject.rotation 90/0/0\n"
                        "Object.create Team2Base 296/24.62/296\n"
                        "Object.create Team2Spawn 264.3/21/245\nObject.rotation 90/0/0\n",
                        "game.spawnWaves 0\ngame.spawnDelay 0\ngame.autoBalanceTeam 0\n");
    const std::string folder = folderOf(player);
    write(folder + "ObjectEditor.con", "ToolHandler.setToolActive ObjectEditor 1\n");
    write(folder + "ObjectEditorOff.con", "ToolHandler.setToolActive ObjectEditor 0\n");
    write(folder + "TerrainEditor.con", "TerrainEditor.enable\n");
    ASSERT_TRUE(startPeer(player, {"+restart", "1", "+hostServer", "1"}, "offscreen"));
    ASSERT_TRUE(waitForTheSpawnScreen(player, 120)) << failureText();
    ASSERT_TRUE(clickTheOnlySpawnPointAndSpawn(player)) << failureText();
    ASSERT_TRUE(waitFor(player, 60, [](const Snapshot& s) { return soldierOf(s, HostPlayer) != 0; }))
        << failureText();

    // The key of the tooltip box's first line, in the key colour: "E:".
    const std::filesystem::path useKey =
        std::filesystem::path(KV_TEST_DATA_DIR) / "e2e" / "HudUseHintKey.tga";
    const auto keyLine = [](const kv::ScreenPicture& shot)
    {
        const auto across = [&](unsigned v) { return v * shot.width / 800; };
        const auto down = [&](unsigned v) { return v * shot.height / 600; };
        return levelimages::crop(shot, across(10), down(254), across(20), down(22));
    };
    const kv::ScreenPicture beside = pictureUntil(
        30, [&] { return screenshotOf(player); },
        [&](const kv::ScreenPicture& shot)
        { return levelimages::textLikeReference(keyLine(shot), useKey, 100); });
    levelimages::expectTextLikeReference(keyLine(beside), useKey, 100);
    EXPECT_EQ(strayRadioIcon(beside), 0) << "a radio icon under the corner map, on foot";

    // F10 over the living soldier: the spawn screen, its map without the crosshair.
    ASSERT_TRUE(tap(player, "F10"));
    ASSERT_TRUE(waitForTheSpawnScreen(player, 30)) << failureText();
    const MenuArea crosshair{384, 284, 416, 316};
    EXPECT_LT(pixelsIn(screenshotOf(player), crosshair, &isHudText), 5) << "the crosshair over the spawn map";
    ASSERT_TRUE(tap(player, "F10"));

    ASSERT_TRUE(useUntil(player, player, &inTank)) << failureText();
    EXPECT_EQ(strayRadioIcon(pictureUntil(
                  30, [&] { return screenshotOf(player); },
                  [](const kv::ScreenPicture& shot) {
                      return pixelsIn(shot, {560, 536, 800, 580}, &isHudText) > 40;
                  })),
              0)
        << "a radio icon under the corner map, in the tank";
    ASSERT_TRUE(useUntil(player, player, [](const Snapshot& s) { return soldierOf(s, HostPlayer) != 0; }))
        << failureText();

    // The object editor's mode line (8, 24 of the screen's pixels): green, and no ticket under it.
    const kv::ScreenPicture playing = screenshotOf(player);
    ASSERT_TRUE(ask(player, "run ObjectEditor.con"));
    const kv::ScreenPicture editing = pictureUntil(
        30, [&] { return screenshotOf(player); },
        [](const kv::ScreenPicture& shot)
        { return pixelsIn(shot, pixelArea(shot, 0, 18, 160, 42), &isEditorGreen) > 40; });
    const MenuArea modeLine = pixelArea(editing, 0, 18, 160, 42);
    EXPECT_GT(pixelsIn(editing, modeLine, &isEditorGreen), 40) << "no \"Edit mode\" line";
    EXPECT_GT(pixelsIn(playing, modeLine, &isTeamBlue), 20) << "the tickets are not where the mode line goes";
    EXPECT_EQ(pixelsIn(editing, modeLine, &isTeamBlue), 0) << "the tickets under the mode line";
    ASSERT_TRUE(ask(player, "run ObjectEditorOff.con"));

    // The terrain editor's brush value at the bottom left (0, height - 20): the HUD's health
    // and stance beside it gave way.
    ASSERT_TRUE(ask(player, "run TerrainEditor.con"));
    const MenuArea health{20, 530, 200, 580};
    ASSERT_GT(pixelsIn(playing, health, &isHudText), 20) << "no health on the HUD";
    const kv::ScreenPicture terrain = pictureUntil(
        30, [&] { return screenshotOf(player); },
        [&](const kv::ScreenPicture& shot) { return pixelsIn(shot, health, &isHudText) == 0; });
    EXPECT_EQ(pixelsIn(terrain, health, &isHudText), 0) << "the health beside the brush value";
    const MenuArea value = pixelArea(terrain, 0, float(terrain.height) - 22, 90, float(terrain.height) - 4);
    const auto part = [&](const kv::ScreenPicture& shot)
    {
        const unsigned top = unsigned(value.top * float(shot.height) / 600.0f);
        return levelimages::crop(shot, 0, top, unsigned(value.right * float(shot.width) / 800.0f),
                                 unsigned(value.bottom * float(shot.height) / 600.0f) - top);
    };
    EXPECT_GT(levelimages::compare(part(terrain), part(playing)).farShare, 0.02) << "no brush value line";
    stop(player);
}
} // namespace hudlayout
} // namespace
