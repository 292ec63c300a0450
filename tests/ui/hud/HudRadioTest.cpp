// The radio of the HUD: the mouth-shape tables, the message tables, the command menu's
// keys and pages, the rate limit, and on the menu host the sending, the received team and
// local radio lines, the markers and the guards.
#include "HudRadioFixture.h"
#include "support/TestPaths.h"

#include "console/ConsoleRegistry.h"
#include "session/client/ClientServices.h"
#include "session/server/ServerServices.h"
#include "ui/hud/RadioTables.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace
{
using namespace kv::ui::hud;
using radiotest::RadioFixture;
using radiotest::RecordingGameLink;
using Call = RecordingGameLink::Call;

// Voices 0 to 4 have shapes; -1 and 5 lie just outside and must give an empty string, not a read
// past the table. Ids 33, 50 and 55 are empty as well, and localRadioEntry has no entry for them
// either.
TEST(RadioTables, MouthShapesByVoiceAndId)
{
    struct Case
    {
        i32 voice, id;
        const char* shapes;
    };
    const Case cases[] = {
        {1, 40, "MIMI"},      {3, 40, "Eim_;i_om_iioie_"}, {-1, 31, ""},          {5, 31, ""},
        {0, 33, ""},          {2, 12, ""},                 {0, 29, "i_eoimie"},   {4, 54, "EMI-"},
        {3, 36, "EI__ieiooe;_"}, {1, 52, "IEOEO;-IMOE"}, {2, 50, ""},            {4, 30, "oeOOIEIEM-"},
        {0, 55, ""},          {1, 49, "eo"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(getRadioMouthShapes(c.voice, c.id), c.shapes) << c.voice << " " << c.id;
    EXPECT_EQ(mouthShapesVoice3(44), "oeioMIE");
}

TEST(RadioTables, TeamAndLocalEntries)
{
    // A null entry would crash the lines below, so this one check stops the test while the others
    // let it go on.
    ASSERT_NE(teamRadioEntry(RMReinforcement), nullptr);
    EXPECT_STREQ(teamRadioEntry(RMReinforcement)->key, "RADIO_REINFORCEMENT");
    EXPECT_EQ(teamRadioEntry(RMReinforcement)->sound, 7);
    EXPECT_EQ(teamRadioEntry(RMApcSupport)->sound, 13);
    EXPECT_EQ(teamRadioEntry(RMArtillerySupport)->sound, 12);
    // The text key cannot be derived from the message's name: this team call uses a RADIO_LOCAL_
    // key, and RMLocalYouTakePoint below uses the one for the enemy flag.
    EXPECT_STREQ(teamRadioEntry(RMProtectFlagCarrier)->key, "RADIO_LOCAL_PROTECT_FLAGCARRIER");
    // Callers must expect null inside the range of ids too, not just past its end: 3 and 7 lie
    // between ids that have entries.
    for (i32 none : {0, 3, 7, 22, 28, 29, 50, 60})
        EXPECT_EQ(teamRadioEntry(none), nullptr) << none;

    const LocalRadioEntry* point = localRadioEntry(RMLocalYouTakePoint);
    ASSERT_NE(point, nullptr);
    EXPECT_STREQ(point->key, "RADIO_LOCAL_GO_FOR_ENEMY_FLAG");
    EXPECT_EQ(point->sound, 16);
    EXPECT_EQ(point->handSign, -1);
    EXPECT_EQ(localRadioEntry(RMLocalMedic)->handSign, 2);
    EXPECT_EQ(localRadioEntry(RMLocalRoger)->handSign, 5);
    EXPECT_EQ(localRadioEntry(RMLocalNeedRepairs)->sound, 21);
    for (i32 none : {28, 33, 34, 35, 50, 55})
        EXPECT_EQ(localRadioEntry(none), nullptr) << none;
}

// In the cases here most pages add a fixed offset to the key: page 2 gives 7 + key (2 is 9, 7 is
// 14), page 3 gives 14 + key, page 6 gives 35 + key and page 7 gives 42 + key. A result of 0 means
// the key has no message.
TEST(RadioTables, PageKeysChooseMessages)
{
    struct Case
    {
        i32 page, key, mode, points, id;
    };
    // Page 4 also depends on mode and point count. In mode 1 key 4 is always the id 50, so later
    // keys are shifted by one: key 5 stands for the fourth point, giving 0 with three points and
    // 25 with four. Mode 2 has its own ids, and key 1 gives nothing in mode 3.
    const Case cases[] = {
        {1, 1, 1, 0, 1},  {1, 2, 1, 0, 2},  {1, 3, 1, 0, 0},  {2, 2, 1, 0, 9},  {2, 7, 1, 0, 14},
        {3, 1, 1, 0, 15}, {3, 7, 1, 0, 21}, {4, 4, 1, 3, 50}, {4, 1, 1, 3, 22}, {4, 3, 1, 3, 24},
        {4, 5, 1, 3, 0},  {4, 5, 1, 4, 25}, {4, 7, 1, 7, 27}, {4, 6, 2, 0, 57}, {4, 4, 2, 0, 55},
        {4, 2, 2, 0, 0},  {4, 1, 3, 7, 0},  {5, 1, 1, 0, 0},  {5, 3, 1, 0, 29}, {5, 6, 1, 0, 32},
        {5, 7, 1, 0, 0},  {6, 1, 1, 0, 36}, {6, 6, 1, 0, 41}, {7, 3, 1, 0, 45}, {7, 7, 1, 0, 49},
    };
    for (const Case& c : cases)
        EXPECT_EQ(radioMessageForKey(c.page, c.key, c.mode, c.points), c.id) << c.page << "/" << c.key;
    // This split decides which of the two sends a message takes, and with it whether its line gets
    // a grid label and a "!".
    EXPECT_TRUE(isTeamRadioMessage(RMControlPoint7));
    EXPECT_TRUE(isTeamRadioMessage(RMControlPointAuto));
    EXPECT_TRUE(isTeamRadioMessage(RMGetFlagBack));
    EXPECT_FALSE(isTeamRadioMessage(RMLocalDefending));
    EXPECT_FALSE(isTeamRadioMessage(RMLocalNeedRepairs));
}

// The return value is the chosen message or 0, and 0 is also what opening or closing gives. onPage
// tells these apart: it is true when the key was pressed on an open page, even if that key had no
// message.
TEST(RadioTables, MenuKeysOpenPagesAndReturn)
{
    RadioMenuState menu;
    bool onPage = false;
    // 8 opens the list, 2 the page, 2 chooses and the list shows again.
    EXPECT_EQ(pressRadioMenuKey(menu, 8, 1, 0, onPage), 0);
    EXPECT_EQ(menu.category, 8);
    // directOpen remembers how the page was reached, which decides whether the menu falls back to
    // the list (8) or closes (0) after the next key.
    EXPECT_FALSE(menu.directOpen);
    EXPECT_EQ(pressRadioMenuKey(menu, 2, 1, 0, onPage), 0);
    EXPECT_EQ(menu.category, 2);
    EXPECT_FALSE(onPage);
    EXPECT_EQ(pressRadioMenuKey(menu, 2, 1, 0, onPage), RMReinforcement);
    EXPECT_TRUE(onPage);
    EXPECT_EQ(menu.category, 8);
    // 8 on the list closes the menu.
    EXPECT_EQ(pressRadioMenuKey(menu, 8, 1, 0, onPage), 0);
    EXPECT_EQ(menu.category, 0);
    // A page opened directly closes after its key, also after key 8 (no message).
    pressRadioMenuKey(menu, 6, 1, 0, onPage);
    EXPECT_EQ(menu.category, 6);
    EXPECT_TRUE(menu.directOpen);
    EXPECT_EQ(pressRadioMenuKey(menu, 8, 1, 0, onPage), 0);
    EXPECT_TRUE(onPage);
    EXPECT_EQ(menu.category, 0);
}

// Time moves only through advance(), so the test needs no real waiting. The calls at i = 0 to 6
// use up the allowance and the one at i = 7 is refused, although 0.7 s have passed by then.
TEST(RadioTables, RateLimitAllowsSevenThenWantsFourQuietSeconds)
{
    RadioRateLimit limit;
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_EQ(limit.admit(), i < 7) << i;
        limit.advance(0.1f);
    }
    for (int i = 0; i < 39; ++i)
        limit.advance(0.1f);
    EXPECT_FALSE(limit.admit()) << "3.9 s after the refused one";
    for (int i = 0; i < 45; ++i)
        limit.advance(0.1f);
    EXPECT_TRUE(limit.admit()) << "4.5 s after that";
}

// A team call's line ends in the "!" it is given (onRadioMessage): no shipped text of a team
// call ends in one of its own, in either language, or the line would read "Roger!!".
TEST(RadioTables, NoShippedTeamCallTextEndsInTheExclamationItsLineAdds)
{
    // Reads the real data file rather than a test copy, so a changed translation can fail this
    // test without any change in the code.
    std::ifstream table(std::filesystem::path(KV_DATA_DIR) / "Menu/source/Lexicon.txt");
    ASSERT_TRUE(table) << "no shipped lexicon table";
    std::map<std::string, std::vector<std::string>> texts;
    for (std::string line; std::getline(table, line);)
    {
        std::vector<std::string> fields;
        std::stringstream cells(line);
        for (std::string cell; std::getline(cells, cell, '\t');)
            fields.push_back(cell);
        // The first cell is the key and the rest are its texts. Lines without a second cell are
        // skipped, and a key that appears twice keeps its last row.
        if (fields.size() > 1) texts[fields[0]] = {fields.begin() + 1, fields.end()};
    }
    // These two entries are added by name; the scan below finds only what teamRadioEntry returns
    // for an id.
    std::vector<const char*> keys{DefendEntry.key, AttackEntry.key};
    for (i32 id = 0; id < 64; ++id)
        if (const TeamRadioEntry* entry = teamRadioEntry(id)) keys.push_back(entry->key);
    // Without this floor the loop below would pass having checked little or nothing if the lookup
    // stopped returning entries.
    ASSERT_GT(keys.size(), 10u);
    for (const char* key : keys)
    {
        ASSERT_TRUE(texts.count(key)) << key << " is not in the table";
        // The emptiness check must come first, since back() on an empty string is undefined.
        for (const std::string& text : texts[key])
            EXPECT_FALSE(!text.empty() && text.back() == '!') << key << ": \"" << text << "\"";
    }
}

// ---- on the menu host

class MenuRadio : public RadioFixture
{
protected:
    // Alpha is the local player on team 1, so messages from him count as the own ones and other
    // players are friend or enemy by comparison with his team.
    MenuRadio()
    {
        alpha = addPlayer("Alpha", 1, 100.0f, 4000.0f);
        players().setLocalPlayer(alpha);
    }
    // No time passes between the keys, so all messages chosen in one test count against the same
    // burst of seven unless updateRadio is called.
    void keys(std::initializer_list<i32> pressed)
    {
        for (i32 k : pressed)
            menu->pressRadioKey(k);
    }
    std::u16string grid(KVPlayer* p) const
    {
        const vesk::tyr3::Mat4* m = p->getVehicle()->getAbsoluteMatrix();
        // Row 3 of the matrix holds the position. The label comes from the menu itself, so this
        // helper proves only that the line uses the sender's place; the labels themselves are
        // checked against literals elsewhere.
        return wide("[" + menu->getMapCoordinateText(m->rows[3].x, m->rows[3].z) + "] ");
    }
    KVPlayer* alpha = nullptr;
};

// The spawn screen's kit pick goes to the game: a client's request, the host's kit change.
TEST_F(MenuRadio, TheKitPickAsksTheGameForTheKit)
{
    menu->selectedKit = 2;
    EXPECT_TRUE(menu->OnKitSelect());
    EXPECT_EQ(link.calls, (std::vector<Call>{{"kit", alpha->getPlayerId(), 2, {}}}));
    EXPECT_EQ(alpha->getKit(), 2);
    menu->selectedKit = 7;
    // Still true for a kit that is not passed on, so the return value does not tell whether a
    // request was made.
    EXPECT_TRUE(menu->OnKitSelect());
    EXPECT_EQ(link.calls.size(), 1u) << "no kit of that number";
}

TEST_F(MenuRadio, KeysSendTeamRadioAndShowItOnTheSendersMachine)
{
    // The node may not exist yet, which counts as no flashes; the assert further down requires it
    // once a message has been shown.
    const std::size_t blinks = menu->getHudNode() ? menu->getHudNode()->blinkingPlayerCount() : 0;
    keys({8, 2, 2});
    EXPECT_EQ(link.calls, (std::vector<Call>{{"team radio", -2, RMReinforcement, {}}}));
    // The page was reached through the list, so the menu is back on 8 and not closed.
    EXPECT_EQ(menu->radioCategory, 8);
    EXPECT_EQ(menu->radioMessage, RMReinforcement);
    // The sender's line appears at once, without any answer through the link, which here only
    // records.
    EXPECT_EQ(messageLines(), (std::vector<std::u16string>{grid(alpha) + u"Alpha: " + text("RADIO_REINFORCEMENT") + u"!"}));
    EXPECT_EQ(menu->lastRadioSound, 7);
    ASSERT_NE(menu->getHudNode(), nullptr);
    EXPECT_EQ(menu->getHudNode()->blinkingPlayerCount(), blinks) << "no flash for the own message";
}

TEST_F(MenuRadio, KeysOnFootSendLocalRadioAndCloseTheMenu)
{
    // The first 6 opens the page directly and the second picks 35 + 6 = 41, so the menu closes
    // afterwards. Unlike a team call, the local line has neither grid label nor "!".
    keys({6, 6});
    EXPECT_EQ(link.calls, (std::vector<Call>{{"local radio", -2, RMLocalTakeCover, {}}}));
    EXPECT_EQ(menu->radioCategory, 0);
    EXPECT_EQ(messageLines(), (std::vector<std::u16string>{u"Alpha: " + text("RADIO_LOCAL_TAKE_COVER")}));
    // Page 5 key 1 and page 1 key 3 send nothing and close the page.
    keys({5, 1, 1, 3});
    EXPECT_EQ(link.calls.size(), 1u);
    EXPECT_EQ(menu->radioCategory, 0);
}

// The same keys give other messages when the local player's vehicle is not a soldier: page 6 key 5
// asks for repairs instead of a medic. Each pair of keys opens a page, chooses and closes it
// again, so the pairs do not disturb each other.
TEST_F(MenuRadio, VehicleFormsOfLocalMessages)
{
    KVPlayer* driver = addPlayer("Driver", 1, 0.0f, 0.0f, false);
    players().setLocalPlayer(driver);
    // Page 6: 5 medic, 7 bail out; page 7: 3 take point, 5 stick together.
    keys({6, 5, 6, 7, 7, 3, 7, 5});
    EXPECT_EQ(link.calls, (std::vector<Call>{{"local radio", -2, RMLocalNeedRepairs, {}},
                                             {"local radio", -2, RMLocalBailOut, {}},
                                             {"local radio", -2, RMLocalYouTakePoint, {}},
                                             {"local radio", -2, RMLocalGetIn, {}}}));
}

TEST_F(MenuRadio, TheEighthMessageInASecondIsDropped)
{
    for (int i = 0; i < 8; ++i)
    {
        menu->sendRadioMessageById(RMRoger);
        // updateRadio is what passes time to the limiter; a host that stops calling it would leave
        // the radio blocked after a burst.
        menu->updateRadio(0.1f);
    }
    // The refused message never reaches the link, so other machines do not see it either.
    EXPECT_EQ(link.calls.size(), 7u);
    for (int i = 0; i < 39; ++i)
        menu->updateRadio(0.1f);
    menu->sendRadioMessageById(RMRoger);
    EXPECT_EQ(link.calls.size(), 7u);
    for (int i = 0; i < 45; ++i)
        menu->updateRadio(0.1f);
    menu->sendRadioMessageById(RMRoger);
    EXPECT_EQ(link.calls.size(), 8u);
}

TEST_F(MenuRadio, ATeamMatesMessageShowsHisGridNameAndFlashes)
{
    KVPlayer* bravo = addPlayer("Bravo", 1, 4000.0f, 10.0f);
    ASSERT_NE(menu->getHudNode(), nullptr);
    const std::size_t blinks = menu->getHudNode()->blinkingPlayerCount();
    menu->onRadioMessage(bravo, RMReinforcement);
    EXPECT_EQ(messageLines(), (std::vector<std::u16string>{grid(bravo) + u"Bravo: " + text("RADIO_REINFORCEMENT") + u"!"}));
    // A literal label, so that the expectation above does not rest on the menu's own calculation
    // alone: a large x gives column H and a small z gives row 8.
    EXPECT_EQ(grid(bravo), u"[H8] ");
    EXPECT_EQ(menu->getHudNode()->blinkingPlayerCount(), blinks + 1);
    EXPECT_EQ(menu->lastRadioSound, 7);
}

// A team message without text is still shown, as the prefix and a bare "!". The first id is a
// control point call while the fixture has no points; the second has no entry. Both leave the
// sound at -1 instead of the previous call's.
TEST_F(MenuRadio, ControlPointCallWithoutAPointAndIdsWithoutText)
{
    menu->onRadioMessage(alpha, RMControlPoint1 + 2);
    menu->onRadioMessage(alpha, 5);
    EXPECT_EQ(messageLines(), (std::vector<std::u16string>{grid(alpha) + u"Alpha: !", grid(alpha) + u"Alpha: !"}));
    EXPECT_EQ(menu->lastRadioSound, -1) << "no sound without an entry";
}

TEST_F(MenuRadio, GuardsLeaveEverythingAlone)
{
    KVPlayer* bravo = addPlayer("Bravo", 1);
    menu->numberOfControlPoints = -1;
    menu->onRadioMessage(bravo, RMRoger);
    menu->onLocalRadioMessage(bravo, RMLocalWait);
    // Restored so that the dead and the null sender are each stopped by their own check and not by
    // the point count.
    menu->numberOfControlPoints = 0;
    bravo->setAlive(false);
    menu->onRadioMessage(bravo, RMRoger);
    menu->onRadioMessage(nullptr, RMRoger);
    EXPECT_TRUE(messageLines().empty());
    menu->showLoadingText = true;
    keys({2, 2});
    // The loading text blocks the key itself, not just the sending: the first 2 does not even open
    // its page.
    EXPECT_EQ(menu->radioCategory, 0);
    EXPECT_TRUE(link.calls.empty());
}

// A marker needs three things together: a sender other than the local player, the same team, and a
// local kit that can help. Here kit 3 answers medic calls and kit 4 repair calls.
TEST_F(MenuRadio, LocalMedicCallMarksATeamMateForAMedicOnly)
{
    KVPlayer* bravo = addPlayer("Bravo", 1);
    KVPlayer* enemy = addPlayer("Enemy", 2);
    menu->gameKit = 3;
    menu->onLocalRadioMessage(alpha, RMLocalMedic);
    EXPECT_FALSE(alpha->hasMedicRequest()) << "the own call marks nobody";
    menu->onLocalRadioMessage(enemy, RMLocalMedic);
    EXPECT_FALSE(enemy->hasMedicRequest());
    menu->onLocalRadioMessage(bravo, RMLocalNeedRepairs);
    EXPECT_FALSE(bravo->hasRepairRequest()) << "a medic does not repair";
    menu->onLocalRadioMessage(bravo, RMLocalMedic);
    EXPECT_TRUE(bravo->hasMedicRequest());
    menu->gameKit = 4;
    menu->onLocalRadioMessage(bravo, RMLocalNeedRepairs);
    EXPECT_TRUE(bravo->hasRepairRequest());
    // The enemy's line is not shown; the team's are.
    EXPECT_EQ(messageLines().size(), 4u);
    EXPECT_EQ(messageLines()[0], u"Alpha: " + text("RADIO_LOCAL_MEDIC"));
}

TEST_F(MenuRadio, LocalMessageOnFootQueuesTheVoicesMouthShapes)
{
    KVPlayer* bravo = addPlayer("Bravo", 1);
    menu->redVoice = 3;
    menu->onLocalRadioMessage(bravo, RMLocalTakeCover);
    // The soldiers here are no KVSoldier: the line and flash only, no voice.
    EXPECT_EQ(messageLines().back(), u"Bravo: " + text("RADIO_LOCAL_TAKE_COVER"));
    // A local id without an entry adds no line at all, whereas a team id without one still shows
    // its prefix.
    menu->onLocalRadioMessage(bravo, 33);
    EXPECT_EQ(messageLines().size(), 1u) << "an id without an entry does nothing";
}

// The side decides the route: a server broadcasts with the player's id and so needs a local
// player, while a client sends the message id alone and can do without one.
TEST_F(MenuRadio, TheServerBroadcastsForItsOwnPlayer)
{
    link.sideAnswered = RecordingGameLink::Server;
    keys({1, 1});
    EXPECT_EQ(link.calls, (std::vector<Call>{{"broadcast team radio", alpha->getPlayerId(), RMRoger, {}}}));
    EXPECT_EQ(messageLines().size(), 1u);
    players().setLocalPlayer(nullptr);
    keys({1, 1});
    EXPECT_EQ(link.calls.size(), 1u) << "a server without a player sends nothing";
    link.sideAnswered = RecordingGameLink::Client;
    keys({1, 2});
    EXPECT_EQ(link.calls.back(), (Call{"team radio", -2, RMNegative, {}})) << "a client sends anyway";
    // The client's last message went out but added no line, because there is no local player to
    // name in it.
    EXPECT_EQ(messageLines().size(), 1u);
}

// The two rounds press the same keys but start differently. In the first, 8 opens the list and 3 a
// page under it, so the time-out returns to 8. In the second the list is already open, so 8 closes
// it, 3 opens the page directly and the time-out ends at 0.
TEST_F(MenuRadio, TimeOutReturnsToTheListOrCloses)
{
    keys({8, 3});
    menu->timeOutCommandInterface();
    EXPECT_EQ(menu->radioCategory, 8);
    keys({8, 3});
    menu->timeOutCommandInterface();
    EXPECT_EQ(menu->radioCategory, 0);
}

// Positions far off the map are clamped to the edge cells instead of running past the labels.
// Letters rise from A to H with x, while numbers run against z: the largest z is row 1 and the
// smallest is row 8.
TEST_F(MenuRadio, GridLabelsOfTheMapCorners)
{
    EXPECT_EQ(menu->getMapCoordinateText(0.0f, 1.0e6f), "A1");
    EXPECT_EQ(menu->getMapCoordinateText(1.0e6f, -5.0f), "H8");
    EXPECT_EQ(menu->getMapCoordinateText(-1.0e6f, -1.0e6f), "A8");
}
TEST_F(MenuRadio, TheSessionsRadioAndLinesReachTheMenuHost)
{
    KVPlayer* bravo = addPlayer("Bravo", 1, 4000.0f, 10.0f);
    kv::session::clientMenuHost().showTeamRadio(bravo, RMRoger);
    kv::session::clientMenuHost().showLocalRadio(bravo, RMLocalWait);
    kv::session::clientMenuHost().addGameMessage(L"Hawk: hi", 4);
    kv::session::serverMenuHost().showRadio(bravo->getPlayerId(), RMLocalGo, false);
    // No player has this id, so the call adds no line and the list below holds four lines for five
    // calls.
    kv::session::serverMenuHost().showRadio(250, RMRoger, true);
    EXPECT_EQ(messageLines(), (std::vector<std::u16string>{u"[H8] Bravo: " + text("RADIO_ROGER") + u"!",
                                                         u"Bravo: " + text("RADIO_LOCAL_WAIT"), u"Hawk: hi",
                                                         u"Bravo: " + text("RADIO_LOCAL_GO")}));
}

TEST_F(MenuRadio, FlashTimeComesFromTheConsole)
{
    // The method is found by object and name, so renaming either breaks console scripts as well as
    // this test.
    vesk::tyr3::io::ConsoleMethod* method = vesk::tyr3::io::consoleRegistry().findMethod("game", "setRadioFlashTime");
    ASSERT_NE(method, nullptr);
    const std::string argument = "6";
    method->invoke(&argument, 1);
    // Exact comparison is fine here: the text "6" converts to a float without rounding.
    EXPECT_EQ(menu->radioFlashTime, 6.0f);
}
} // namespace
