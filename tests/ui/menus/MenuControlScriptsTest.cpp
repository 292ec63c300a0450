// The controls-page tables, the control script lines the menu host writes from its bindings
// and the line parse that takes them back.
#include "KeptControlMaps.h"
#include "MenuHostFixture.h"

#include "KVMainNewRend/SettingsPaths.h"
#include "input/ControlMapManager.h"
#include "input/ControlsPageTables.h"
#include "input/InputVocabulary.h"

#include <filesystem>
#include <optional>
#include <set>
#include <sstream>

namespace menutest
{
namespace
{
namespace io = vesk::tyr3::io;
using vesk::tyr3::i32;
using vesk::tyr3::u32;

// Checks the controls pages from the static row tables up to the script files of a profile. The
// plain tests read the tables; ControlScripts binds inputs on the menu host, writes them as script
// lines and parses such lines back, all in memory; ControlsPages adds a settings folder with
// profiles and goes through real saves and loads. A control's id ties these together: it indexes
// the host's name, text and flag arrays, and an axis takes two ids, the positive half and the one
// after it. Round trips clear the bindings before loading, since old values would otherwise hide a
// line that was not taken.
struct TableCase
{
    const char* name;
    io::ControlsPageTable table;
    std::size_t rows;
    // The page number as getControlsPage gives it: 1 Common, 2 Infantry, 3 Land/Sea, 4 Air.
    i32 page;
};

// The game and common tables both belong to page 1. A control can have a row in each: id 2 is
// c_GISayAll in one and c_PISayAll in the other.
const TableCase Tables[] = {
    {"game", io::GameControlsTable, 6, 1},          {"common", io::CommonControlsTable, 22, 1},
    {"infantry", io::InfantryControlsTable, 18, 2}, {"landsea", io::LandSeaControlsTable, 13, 3},
    {"air", io::AirControlsTable, 10, 4},
};

TEST(ControlsPageTables, RowsLieOnTheirPageAndAvoidTheFreeIds)
{
    // Ids that no row may use.
    const std::set<u32> freeIds{12, 32, 33, 41, 52};
    for (const TableCase& c : Tables)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.table.size(), c.rows);
        for (const io::ControlsPageAction& row : c.table)
        {
            SCOPED_TRACE(std::string(row.actionName));
            // The table is told apart by its data pointer, because the page number is 1 for the
            // game table and the common table alike.
            EXPECT_TRUE(
                row.actionName.starts_with(c.table.data() == io::GameControlsTable.data() ? "c_GI" : "c_PI"));
            // A row that is no axis needs one of these two mode words, spelled exactly so, since
            // the word goes into the script line as it stands.
            EXPECT_TRUE(row.isAxis() || row.controlMode == "c_CMNonRepetive" ||
                        row.controlMode == "c_CMPushAndHold");
            EXPECT_EQ(freeIds.count(row.id), 0u);
            // Next and previous item are shared with the Infantry page, which owns them.
            const bool shared = row.id == 16 || row.id == 17;
            EXPECT_EQ(kv::ui::KVMenu::getControlsPage(i32(row.id)), shared ? 2 : c.page);
            if (row.isAxis())
            {
                // An axis row carries the id of its positive half alone; the negative half is the
                // next id, as with throttle 6 and 7. Writing and parsing rely on this, so the two
                // ids must stay neighbours and on the same page.
                EXPECT_EQ(kv::ui::KVMenu::getOppositeControl(i32(row.id)), i32(row.id + 1));
                EXPECT_EQ(kv::ui::KVMenu::getControlsPage(i32(row.id + 1)), c.page);
            }
        }
    }
}

// An action name is unique within a table but not across tables: c_PIFire is 13, 62 or 63
// depending on the table given. A caller must therefore pass the table of the script it is
// reading.
TEST(ControlsPageTables, LookupSearchesOneTableWholeAndWithCase)
{
    struct Case
    {
        io::ControlsPageTable table;
        const char* action;
        i32 id; // -1: no row
    };
    // The misses matter as much as the hits. c_PIRun and c_PIMouseLookX occur in a saved Infantry
    // script but have no row, so their lines bind nothing on the page; "c_pifire" and "c_PIFir"
    // show that neither another case nor a mere prefix matches.
    const Case cases[] = {
        {io::InfantryControlsTable, "c_PIFire", 13},
        {io::LandSeaControlsTable, "c_PIFire", 62},
        {io::AirControlsTable, "c_PIFire", 63},
        {io::InfantryControlsTable, "c_PIThrottle", 6},
        {io::LandSeaControlsTable, "c_PIThrottle", 26},
        {io::AirControlsTable, "c_PIThrottle", 43},
        {io::AirControlsTable, "c_PIMenuSelect1", 53},
        {io::InfantryControlsTable, "c_PIRun", -1},
        {io::InfantryControlsTable, "c_PIMouseLookX", -1},
        {io::InfantryControlsTable, "c_pifire", -1},
        {io::InfantryControlsTable, "c_PIFir", -1},
        {io::GameControlsTable, "c_PISayAll", -1},
        {io::CommonControlsTable, "c_PISayAll", 2},
        {io::GameControlsTable, "c_GISayAll", 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.action);
        // A miss is a null pointer, turned into -1 here because 0 is a real control id.
        const io::ControlsPageAction* row = io::findControlsPageRow(c.table, c.action);
        EXPECT_EQ(row ? i32(row->id) : -1, c.id);
    }
    EXPECT_EQ(io::GridLetterTable.front(), "A");
    EXPECT_EQ(io::GridLetterTable.back(), "H");
}

// The relation holds both ways, 6 to 7 and 7 to 6. A control without an opposite gives 0, as does
// an id of -1, so a caller has to read 0 as "none" although 0 is also a control's id.
TEST(ControlsPageTables, OppositeControls)
{
    const std::pair<i32, i32> cases[] = {{6, 7},   {7, 6},  {16, 17}, {17, 16}, {49, 50},
                                         {50, 49}, {10, 0}, {51, 0},  {0, 0},   {-1, 0}};
    for (auto [id, opposite] : cases)
        EXPECT_EQ(kv::ui::KVMenu::getOppositeControl(id), opposite) << id;
}

// Works on the host's arrays directly and writes no files: bind fills a slot, write turns a
// table's rows into text, load parses text back, and names takes a copy of all slots for
// comparison.
class ControlScripts : public MenuHostFixture
{
protected:
    // setControlBinding takes its target from activeKey and alternate, so both are set first. They
    // keep these values afterwards, and a test that needs others must set them itself.
    void bind(i32 id, bool alternateSlot, const std::string& input)
    {
        menu->activeKey = id;
        menu->alternate = alternateSlot;
        menu->setControlBinding(input, kv::ui::KVMenu::getInputDisplayText(input));
    }
    // Refers to the host's own string, so a later bind or clear changes what the caller sees.
    const std::string& name(i32 id, bool alternateSlot) const
    {
        return alternateSlot ? menu->alternateKeyNames[id] : menu->primaryKeyNames[id];
    }
    // Gives the bare rows of one table, without the headings, settings and fixed lines that a
    // saved page has around them.
    std::string write(io::ControlsPageTable table) const
    {
        std::string out;
        menu->writeControlRows(out, table, 0);
        return out;
    }
    // Parses every line; the names of every control afterwards.
    std::vector<std::string> load(const std::string& script, io::ControlsPageTable table)
    {
        // Reading by lines drops the line feed; ParseTable covers lines that still carry their
        // line end.
        std::istringstream lines(script);
        for (std::string line; std::getline(lines, line);)
            menu->parseControlLine(line, table, false);
        return names();
    }
    // Control id has its primary name at 2 * id and its alternate name at 2 * id + 1. The result
    // is a copy, so it survives a later clear.
    std::vector<std::string> names() const
    {
        std::vector<std::string> all;
        for (i32 id = 0; id < kv::ui::KVMenu::ControlCount; ++id)
        {
            all.push_back(menu->primaryKeyNames[id]);
            all.push_back(menu->alternateKeyNames[id]);
        }
        return all;
    }
};

// Binds one example of each kind of row, compares the script word for word, then clears, loads and
// writes again. Lines come in the order of the table's rows, whatever the order of the binds.
TEST_F(ControlScripts, InfantryRowsWriteTheirLinesAndLoadBack)
{
    bind(6, false, "IDKey_W");
    bind(7, false, "IDKey_S");
    bind(6, true, "IDKey_ArrowUp");
    bind(7, true, "IDKey_ArrowDown");
    // A mouse axis drives both halves, so 8 and 9 get the same input and together give one
    // addAxisToAxisMapping line.
    bind(8, false, "Mouse_IDAxis_0");
    bind(9, false, "Mouse_IDAxis_0");
    bind(10, false, "IDKey_Space");
    bind(11, true, "IDKey_LeftAlt"); // only an alternate binding: written as the primary line
    bind(13, false, "Mouse_IDButton_0");
    bind(14, false, "IDKey_R");
    bind(15, false, "Joystick_IDButton_3");
    // The two wheel directions are merged into one line that names both actions.
    bind(16, false, "MWheelUp");
    bind(17, false, "MWheelDown");
    bind(18, false, "IDKey_1");
    bind(24, false, "IDKey_LeftCtrl");
    bind(59, false, "IDKey_G");
    bind(59, true, "IDKey_H");

    // A last " 1" on a key line marks the alternate slot, as for the arrow keys and IDKey_H.
    // Control 11 has no such mark although it was bound as alternate, because its primary slot is
    // empty.
    const std::string golden =
        "ControlMap.addKeysToAxisMapping c_PIThrottle IDFKeyboard IDKey_W IDKey_S\n"
        "ControlMap.addKeysToAxisMapping c_PIThrottle IDFKeyboard IDKey_ArrowUp "
        "IDKey_ArrowDown 1\n"
        "ControlMap.addAxisToAxisMapping c_PIYaw IDFMouse IDAxis_0 0\n"
        "ControlMap.addKeyToTriggerMapping c_PIAction IDFKeyboard IDKey_Space c_CMNonRepetive\n"
        "ControlMap.addKeyToTriggerMapping c_PIWalk IDFKeyboard IDKey_LeftAlt c_CMPushAndHold\n"
        "ControlMap.addButtonToTriggerMapping c_PIFire IDFMouse IDButton_0 c_CMPushAndHold\n"
        "ControlMap.addKeyToTriggerMapping c_PIReload IDFKeyboard IDKey_R c_CMNonRepetive\n"
        "ControlMap.addButtonToTriggerMapping c_PIAltFire IDFGameController_0 IDButton_3 "
        "c_CMPushAndHold\n"
        "ControlMap.addAxisToTriggerMapping c_PINextItem c_PIPrevItem IDFMouse IDAxis_2\n"
        "ControlMap.addKeyToTriggerMapping c_PIMenuSelect1 IDFKeyboard IDKey_1 c_CMNonRepetive\n"
        "ControlMap.addKeyToTriggerMapping c_PICrouch IDFKeyboard IDKey_LeftCtrl "
        "c_CMPushAndHold\n"
        "ControlMap.addKeyToTriggerMapping c_PIDrop IDFKeyboard IDKey_G c_CMNonRepetive\n"
        "ControlMap.addKeyToTriggerMapping c_PIDrop IDFKeyboard IDKey_H c_CMNonRepetive 1\n";
    const std::string script = write(io::InfantryControlsTable);
    EXPECT_EQ(script, golden);

    // Taken before the clear, as the state that the load has to restore.
    std::vector<std::string> saved = names();
    // The alternate-only binding comes back in the first slot.
    std::swap(saved[2 * 11], saved[2 * 11 + 1]);
    const std::u16string shownW = menu->primaryKeyTexts[6];
    menu->clearAllControls();
    EXPECT_TRUE(menu->primaryKeyNames[6].empty());
    // Comparing the slots of all controls also catches a line that lands on the wrong control or
    // in the wrong slot.
    EXPECT_EQ(load(script, io::InfantryControlsTable), saved);
    // Script lines hold input names alone, so the shown text has to be made anew by the load.
    EXPECT_EQ(menu->primaryKeyTexts[6], shownW);
    EXPECT_EQ(menu->primaryKeyTexts[16], kv::ui::KVMenu::getInputDisplayText("MWheelUp"));
    // Written again, the loaded bindings give the same script.
    EXPECT_EQ(write(io::InfantryControlsTable), golden);
}

// The wheel takes two controls but one script line, which must appear once and keep its slot, even
// when the other slot of one control holds a key.
TEST_F(ControlScripts, WheelPairsInEitherSlot)
{
    bind(16, true, "MWheelUp");
    bind(17, true, "MWheelDown");
    bind(16, false, "IDKey_PageUp");
    const std::string script = write(io::InfantryControlsTable);
    // The first wheel row keeps the line of its other slot; the second writes the pair.
    EXPECT_EQ(script,
              "ControlMap.addKeyToTriggerMapping c_PINextItem IDFKeyboard IDKey_PageUp c_CMNonRepetive\n"
              "ControlMap.addAxisToTriggerMapping c_PINextItem c_PIPrevItem IDFMouse IDAxis_2 1\n");
    menu->clearAllControls();
    load(script, io::InfantryControlsTable);
    // The " 1" at the end of the pair's line sends both directions to the alternate slot and
    // leaves PageUp in the primary slot of 16.
    EXPECT_EQ(name(16, true), "MWheelUp");
    EXPECT_EQ(name(17, true), "MWheelDown");
    EXPECT_EQ(name(16, false), "IDKey_PageUp");
    EXPECT_TRUE(name(17, false).empty());

    // An axis row on the wheel, positive on the wheel's down direction.
    menu->clearAllControls();
    // Here the positive half is the wheel's down direction. The " 1" in the resulting line is the
    // invert number of an axis, not a slot mark.
    bind(43, false, "MWheelDown");
    bind(44, false, "MWheelUp");
    const std::string air = write(io::AirControlsTable);
    EXPECT_EQ(air, "ControlMap.addAxisToAxisMapping c_PIThrottle IDFMouse IDAxis_2 1\n");
    menu->clearAllControls();
    load(air, io::AirControlsTable);
    // If the invert number were dropped while parsing, the two directions would come back
    // exchanged.
    EXPECT_EQ(name(43, false), "MWheelDown");
    EXPECT_EQ(name(44, false), "MWheelUp");
}

// The method word of the line follows from the devices of the two halves, in the order positive,
// negative: key and button, button and key, two buttons, or one axis for both.
TEST_F(ControlScripts, AxisRowsOfMixedDevices)
{
    struct Case
    {
        const char* positive;
        const char* negative;
        const char* line; // empty: no line
    };
    // The first two cases bind one half alone. An axis row needs both, so nothing is written for
    // them.
    const Case cases[] = {
        {"IDKey_W", "", ""},
        {"", "IDKey_S", ""},
        {"IDKey_W", "Mouse_IDButton_1",
         "ControlMap.addKeyAndButtonToAxisMapping c_PIYaw IDFKeyboard IDKey_W IDFMouse "
         "IDButton_1\n"},
        {"Joystick_IDButton_2", "IDKey_S",
         "ControlMap.addButtonAndKeyToAxisMapping c_PIYaw IDFGameController_0 IDButton_2 IDFKeyboard "
         "IDKey_S\n"},
        {"Mouse_IDButton_0", "Mouse_IDButton_1",
         "ControlMap.addButtonsToAxisMapping c_PIYaw IDFMouse IDButton_0 IDButton_1\n"},
        {"Joystick_IDButton_4", "Joystick_IDButton_5",
         "ControlMap.addButtonsToAxisMapping c_PIYaw IDFGameController_0 IDButton_4 IDButton_5\n"},
        {"Joystick_IDAxis_3", "Joystick_IDAxis_3",
         "ControlMap.addAxisToAxisMapping c_PIYaw IDFGameController_0 IDAxis_3 0\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.line);
        menu->clearAllControls();
        // For a controller axis this mark is written as the invert number. It is set to false so
        // that the last case gives 0.
        menu->primaryKeyFlags[8] = false;
        if (*c.positive) bind(8, false, c.positive);
        if (*c.negative) bind(9, false, c.negative);
        const std::string script = write(io::InfantryControlsTable);
        EXPECT_EQ(script, c.line);
        // Without a line there is nothing to parse back.
        if (!*c.line) continue;
        const std::vector<std::string> saved = names();
        menu->clearAllControls();
        // The script is passed with its line feed still on it, which the parse has to accept.
        EXPECT_TRUE(menu->parseControlLine(script, io::InfantryControlsTable, false));
        EXPECT_EQ(names(), saved);
    }
}

// A controller axis line also marks one half of the control in primaryKeyFlags. Which half depends
// on the axis as well as on the number: 0 marks the positive half for IDAxis_0 but the negative
// half for IDAxis_1.
TEST_F(ControlScripts, ControllerAxisDirectionMarks)
{
    struct Case
    {
        const char* line;
        bool positive, negative;
    };
    // The lower-case "idaxis_2" shows that the axis name is read without regard to case, unlike
    // action names.
    const Case cases[] = {
        {"ControlMap.addAxisToAxisMapping c_PIYaw IDFGameController_0 IDAxis_0 0", true, false},
        {"ControlMap.addAxisToAxisMapping c_PIYaw IDFGameController_0 IDAxis_0 1", false, true},
        {"ControlMap.addAxisToAxisMapping c_PIYaw IDFGameController_0 IDAxis_1 0", false, true},
        {"ControlMap.addAxisToAxisMapping c_PIYaw IDFGameController_0 idaxis_2 1", true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.line);
        // Nothing is cleared between the cases, so each line must also take away the mark that the
        // line before it left on the other half.
        ASSERT_TRUE(menu->parseControlLine(c.line, io::InfantryControlsTable, false));
        EXPECT_EQ(menu->primaryKeyFlags[8], c.positive);
        EXPECT_EQ(menu->primaryKeyFlags[9], c.negative);
    }
    // A controller axis writes its positive mark as the invert number.
    menu->primaryKeyFlags[8] = true;
    std::string out;
    // The mode word is empty because an axis line has none.
    menu->writeControlLine(out, 8, "c_PIYaw", "", "Joystick_IDAxis_0", "Joystick_IDAxis_0", false);
    EXPECT_EQ(out, "ControlMap.addAxisToAxisMapping c_PIYaw IDFGameController_0 IDAxis_0 1\n");
}

// Each line is parsed alone into cleared bindings. A line that is taken must fill the one expected
// slot; a refused line must leave every control empty.
TEST_F(ControlScripts, ParseTable)
{
    struct Case
    {
        const char* line;
        bool taken;
        i32 id;
        bool alternateSlot;
        const char* input;              // of id; nullptr: nothing stored
        // When this stays null, the control after id is expected to be empty.
        const char* negative = nullptr; // of id + 1
    };
    // An axis line can end in two numbers, invert and then slot: "IDAxis_0 0 1" goes to the
    // alternate slot, while "IDAxis_0 1" is merely inverted and stays primary. The refused lines
    // have an action without a row in this table, a device that does not suit the method, an
    // invert value that is no number, a missing key, or some other command.
    const Case cases[] = {
        {"ControlMap.addKeyToTriggerMapping c_PIFire IDFKeyboard IDKey_F c_CMPushAndHold\r\n", true, 13,
         false, "IDKey_F"},
        {"ControlMap.addKeyToTriggerMapping c_PIFire IDFKeyboard IDKey_F c_CMPushAndHold 1\r", true, 13, true,
         "IDKey_F"},
        {"ControlMap.addKeysToAxisMapping c_PIThrottle IDFKeyboard IDKey_W IDKey_S", true, 6, false,
         "IDKey_W", "IDKey_S"},
        {"ControlMap.addKeysToAxisMapping c_PIThrottle IDFKeyboard IDKey_W IDKey_S 1", true, 6, true,
         "IDKey_W", "IDKey_S"},
        {"ControlMap.addAxisToAxisMapping c_PIYaw IDFMouse IDAxis_0 0 1", true, 8, true, "Mouse_IDAxis_0",
         "Mouse_IDAxis_0"},
        {"ControlMap.addAxisToAxisMapping c_PIYaw IDFMouse IDAxis_0 1", true, 8, false, "Mouse_IDAxis_0",
         "Mouse_IDAxis_0"},
        {"ControlMap.addButtonToTriggerMapping c_PIFire IDFMouse IDButton_2 c_CMPushAndHold", true, 13, false,
         "Mouse_IDButton_2"},
        {"ControlMap.addButtonToTriggerMapping c_PIFire IDFGameController_0 IDButton_7 c_CMPushAndHold", true,
         13, false, "Joystick_IDButton_7"},
        {"ControlMap.addKeyToTriggerMapping c_PIRun IDFKeyboard IDKey_LeftShift c_CMPushAndHold", false, 0,
         false, nullptr},
        {"ControlMap.addAxisToAxisMapping c_PIMouseLookX IDFMouse IDAxis_0 0", false, 0, false, nullptr},
        {"ControlMap.addKeyToTriggerMapping c_GISayAll IDFKeyboard IDKey_T c_CMNonRepetive", false, 0, false,
         nullptr},
        {"ControlMap.addButtonToTriggerMapping c_PIFire IDFKeyboard IDKey_F c_CMPushAndHold", false, 0, false,
         nullptr},
        {"ControlMap.addAxisToAxisMapping c_PIYaw IDFMouse IDAxis_0 x", false, 0, false, nullptr},
        {"ControlMap.addKeyToTriggerMapping c_PIFire IDFKeyboard", false, 0, false, nullptr},
        {"rem ControlMap.addKeyToTriggerMapping c_PIFire IDFKeyboard IDKey_F c_CMPushAndHold", false, 0,
         false, nullptr},
        {"ControlMap.create defaultPlayerInputControlMap", false, 0, false, nullptr},
        {"game.setInfMouseSensitivity 0.500000", false, 0, false, nullptr},
        {"", false, 0, false, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.line);
        menu->clearAllControls();
        EXPECT_EQ(menu->parseControlLine(c.line, io::InfantryControlsTable, false), c.taken);
        if (!c.input)
        {
            // Compared with a list of empty strings for both slots of all controls, so a line
            // refused halfway may not leave a part behind.
            EXPECT_EQ(names(), std::vector<std::string>(2 * kv::ui::KVMenu::ControlCount));
            continue;
        }
        EXPECT_EQ(name(c.id, c.alternateSlot), c.input);
        // The other slot has to stay empty, or a slot mark could be ignored or applied twice
        // without notice.
        EXPECT_TRUE(name(c.id, !c.alternateSlot).empty());
        EXPECT_EQ(name(c.id + 1, c.alternateSlot), c.negative ? c.negative : "");
    }
}

// Lines of the game table are parsed with the last argument true, those of the player tables with
// false.
TEST_F(ControlScripts, GameInputsAndOverlongWords)
{
    EXPECT_TRUE(
        menu->parseControlLine("ControlMap.addKeyToTriggerMapping c_GIInGameMenu IDFKeyboard IDKey_Escape "
                               "c_CMNonRepetive",
                               io::GameControlsTable, true));
    EXPECT_EQ(name(60, false), "IDKey_Escape");
    // A game-only control bound to a mouse button comes back from its own line.
    EXPECT_TRUE(
        menu->parseControlLine("ControlMap.addButtonToTriggerMapping c_GITogglePause IDFMouse IDButton_3 "
                               "c_CMNonRepetive 1",
                               io::GameControlsTable, true));
    // The " 1" after the mode word selects the alternate slot for game lines as well.
    EXPECT_EQ(name(64, true), "Mouse_IDButton_3");
    // Player lines are not game lines.
    EXPECT_FALSE(menu->parseControlLine("ControlMap.addKeyToTriggerMapping c_PISayAll IDFKeyboard IDKey_T "
                                        "c_CMNonRepetive",
                                        io::GameControlsTable, true));

    menu->clearAllControls();
    // A word of 300 characters makes the parse refuse the whole line; no shortened name may end up
    // in the slot.
    const std::string longKey(300, 'K');
    EXPECT_FALSE(menu->parseControlLine("ControlMap.addKeyToTriggerMapping c_PIFire IDFKeyboard " + longKey +
                                            " c_CMPushAndHold",
                                        io::InfantryControlsTable, false));
    EXPECT_TRUE(name(13, false).empty());
}

// Both halves of an axis share one input. Once one half gets a key, the other cannot keep the axis
// alone, so its slot is emptied.
TEST_F(ControlScripts, ReplacingAnAxisFreesTheOppositeControl)
{
    bind(8, false, "Mouse_IDAxis_0");
    bind(9, false, "Mouse_IDAxis_0");
    bind(8, true, "IDKey_Q");
    // Replaces the primary slot of 8, which also empties the primary slot of 9. IDKey_Q in the
    // alternate slot is not touched.
    bind(8, false, "IDKey_A");
    EXPECT_EQ(name(8, false), "IDKey_A");
    EXPECT_TRUE(name(9, false).empty());
    EXPECT_TRUE(menu->primaryKeyTexts[9].empty());
    EXPECT_EQ(name(8, true), "IDKey_Q");
    // A key replaced by a key leaves the opposite control alone.
    bind(9, false, "IDKey_D");
    // The old input is a key here and not an axis, so 9 keeps IDKey_D.
    bind(8, false, "IDKey_Z");
    EXPECT_EQ(name(9, false), "IDKey_D");
}

// The first half checks what the player sees for an input, the second how a stored name is split
// into the device, input and method words of a script line.
TEST_F(ControlScripts, DisplayTexts)
{
    // A key named by a single letter or digit shows just that character.
    EXPECT_EQ(kv::ui::KVMenu::getInputDisplayText("IDKey_W"), u"W");
    EXPECT_EQ(kv::ui::KVMenu::getInputDisplayText("IDKey_1"), u"1");
    // Without a lexicon entry a named input shows its name.
    EXPECT_EQ(kv::ui::KVMenu::getInputDisplayText("IDKey_LeftCtrl"), u"IDKey_LeftCtrl");
    EXPECT_EQ(kv::ui::KVMenu::getInputDisplayText("Mouse_IDButton_0"), u"Mouse_IDButton_0");

    bind(13, false, "Mouse_IDButton_0");
    bind(14, false, "Joystick_IDButton_1");
    bind(15, false, "IDKey_R");
    bind(16, false, "MWheelUp");
    // The device prefix is cut off, as the script names the device in a word of its own. The
    // argument true selects the primary slot.
    EXPECT_EQ(menu->getControlInputName(13, true), "IDButton_0");
    EXPECT_EQ(menu->getControlDevice(13, true), "IDFMouse");
    EXPECT_EQ(menu->getControlDevice(14, true), "IDFGameController_0");
    EXPECT_EQ(menu->getControlDevice(15, true), "IDFKeyboard");
    // The wheel gives its own word here, although its script lines name IDFMouse and IDAxis_2.
    EXPECT_EQ(menu->getControlDevice(16, true), "MWheel");
    // Mouse and controller buttons share a method; the device word in the line tells them apart.
    EXPECT_EQ(menu->getTriggerMethod(13, true), "addButtonToTriggerMapping");
    EXPECT_EQ(menu->getTriggerMethod(14, true), "addButtonToTriggerMapping");
    EXPECT_EQ(menu->getTriggerMethod(15, true), "addKeyToTriggerMapping");
}

TEST_F(ControlScripts, ClearingOnePageKeepsTheOthers)
{
    bind(0, false, "IDKey_E");  // Common
    bind(13, true, "IDKey_F");  // Infantry
    bind(62, false, "IDKey_G"); // Land/Sea
    // Clears both slots of the page's controls, names and texts alike; control 13 is bound as
    // alternate to show it.
    menu->clearControlsPage(2);
    EXPECT_EQ(name(0, false), "IDKey_E");
    EXPECT_TRUE(name(13, true).empty());
    EXPECT_TRUE(menu->alternateKeyTexts[13].empty());
    EXPECT_EQ(name(62, false), "IDKey_G");
}
} // namespace
} // namespace menutest

namespace menutest
{
namespace
{
namespace io = vesk::tyr3::io;

// Adds what a save or load needs on disk: two profile folders, with "Custom" as the current
// profile. A load runs its script, so these tests change the program's control maps as well as the
// page.
class ControlsPages : public ControlScripts
{
protected:
    // The base set-up comes first because it provides the folder and the menu. The maps are
    // recorded last but before any load, so that maps a script makes are known as new.
    void SetUp() override
    {
        ControlScripts::SetUp();
        // A profile is accepted only if its folder exists, so an empty file is enough to make both
        // selectable.
        folder->write("Settings/Profiles/Custom/Profile.con", "");
        folder->write("Settings/Profiles/Default/Profile.con", "");
        menu->currentProfile = "Custom";
        maps.emplace();
    }
    // The loads run the scripts, which make control maps: those are removed again.
    void TearDown() override
    {
        // Undone in the reverse order of SetUp, before the base class takes the host down.
        maps.reset();
        ControlScripts::TearDown();
    }
    // Optional, so that recording and restoring happen at chosen moments and not when the fixture
    // object is made and destroyed.
    std::optional<KeptControlMaps> maps;
    std::string script(const std::string& profile, const char* file) const
    {
        return folder->read("Settings/Profiles/" + profile + "/Controls/" + file);
    }
    // The expected Settings/Controls.con: a heading and four run lines that lead to the profile's
    // own scripts, Common first. The Land/Sea page's script is named Land.con.
    static std::string entry(const std::string& profile)
    {
        return "rem ** " + profile + " **\nrun Profiles/" + profile + "/Controls/Common.con\nrun Profiles/" +
               profile + "/Controls/Infantry.con\nrun Profiles/" + profile +
               "/Controls/Land.con\nrun Profiles/" + profile + "/Controls/Air.con\n";
    }
};

// A save writes the page's script and the redirect file, then loads the script again, so the
// applied settings and the page both follow from what is on disk.
TEST_F(ControlsPages, InfantrySaveWritesTheScriptAndLoadsItBack)
{
    bind(6, false, "IDKey_W");
    bind(7, false, "IDKey_S");
    bind(16, false, "MWheelUp");
    bind(17, false, "MWheelDown");
    bind(13, false, "Mouse_IDButton_0");
    // This control belongs to the Common page, yet the Infantry script must contain it too, in its
    // last section.
    bind(0, false, "IDKey_E");
    menu->infMouseSensitivity = 0.75f;
    menu->infMouseInvert = true;
    ASSERT_TRUE(menu->saveControlsPage(2));

    EXPECT_EQ(folder->read("Settings/Controls.con"), entry("Custom"));
    // Besides the bound rows the script has fixed lines that no bind here asked for: the two mouse
    // look axes, c_PIRun and the two camera axes. Inverting the mouse changes
    // game.setInfMouseInvert to 1, while the invert number on the c_PIMouseLookY line stays 0.
    const std::string golden =
        "rem *** Controlmaps ***\n\n"
        "rem *** Player Input ***\n"
        "ControlMap.create defaultPlayerInputControlMap\n"
        "ControlMap.addKeysToAxisMapping c_PIThrottle IDFKeyboard IDKey_W IDKey_S\n"
        "ControlMap.addButtonToTriggerMapping c_PIFire IDFMouse IDButton_0 c_CMPushAndHold\n"
        "ControlMap.addAxisToTriggerMapping c_PINextItem c_PIPrevItem IDFMouse IDAxis_2\n"
        "ControlMap.addAxisToAxisMapping c_PIMouseLookX IDFMouse IDAxis_0 0\n"
        "ControlMap.addAxisToAxisMapping c_PIMouseLookY IDFMouse IDAxis_1 0\n"
        "rem *** For free camera ***\n"
        "ControlMap.addKeyToTriggerMapping c_PIRun IDFKeyboard IDKey_LeftCtrl c_CMPushAndHold\n"
        "\nrem *** Additional variables***\n"
        "game.setInfMouseSensitivity 0.750000\n"
        "game.setInfMouseInvert 1\n"
        "\nrem *** Common Player Input ***\n"
        "ControlMap.addKeyToTriggerMapping c_PIUse IDFKeyboard IDKey_E c_CMPushAndHold\n"
        "ControlMap.addKeysToAxisMapping c_PICameraX IDFKeyboard IDKey_Numpad6 IDKey_Numpad4\n"
        "ControlMap.addKeysToAxisMapping c_PICameraY IDFKeyboard IDKey_Numpad8 IDKey_Numpad2\n";
    EXPECT_EQ(script("Custom", "Infantry.con"), golden);
    EXPECT_EQ(menu->infMouseSensitivityApplied, 0.75f);

    // The save ended with a load: the page holds what the file holds.
    EXPECT_EQ(menu->primaryKeyNames[6], "IDKey_W");
    EXPECT_EQ(menu->primaryKeyNames[16], "MWheelUp");
    EXPECT_EQ(menu->primaryKeyNames[17], "MWheelDown");

    // A reset replaces unsaved bindings by the file's.
    bind(13, false, "IDKey_F");
    bind(14, false, "IDKey_R");
    // Control 14 has no line in the file and comes back empty, so a reset must clear the page
    // before it parses the lines.
    EXPECT_TRUE(menu->ResetInfantryControls());
    EXPECT_EQ(menu->primaryKeyNames[13], "Mouse_IDButton_0");
    EXPECT_TRUE(menu->primaryKeyNames[14].empty());
    // The Common control is not the Infantry page's: a load leaves it.
    EXPECT_EQ(menu->primaryKeyNames[0], "IDKey_E");
}

// Follows a binding past the text: the save ends by running the script, and the records of the
// resulting control map are compared with the key codes.
TEST_F(ControlsPages, ASavedScriptBuildsTheControlMap)
{
    io::ControlMapManager* manager = io::controlMapManager();
    if (!manager) GTEST_SKIP() << "no control map manager in this program";
    bind(6, false, "IDKey_W");
    bind(7, false, "IDKey_S");
    bind(6, true, "IDKey_ArrowUp");
    bind(7, true, "IDKey_ArrowDown");
    bind(13, false, "IDKey_F");
    ASSERT_TRUE(menu->saveControlsPage(2));
    // The map exists by now because the script's create line has run during the save.
    io::ControlMap* map = manager->getByName("defaultPlayerInputControlMap");
    ASSERT_NE(map, nullptr);
    const io::ControlMap::AxisMappingRecord* throttle = map->findAxisRecord(i32(io::c_PIThrottle));
    ASSERT_NE(throttle, nullptr);
    EXPECT_EQ(throttle->primary.deviceFlags, io::IDFKeyboard);
    EXPECT_EQ(throttle->primary.p1, io::inputDeviceKeyFromName("IDKey_W"));
    EXPECT_EQ(throttle->primary.p2, io::inputDeviceKeyFromName("IDKey_S"));
    // The alternate line, with " 1" at its end, fills the secondary part of the same record.
    EXPECT_EQ(throttle->secondary.p1, io::inputDeviceKeyFromName("IDKey_ArrowUp"));
    const io::ControlMap::TriggerMappingRecord* fire = map->findTriggerRecord(i32(io::c_PIFire));
    ASSERT_NE(fire, nullptr);
    EXPECT_EQ(fire->primary.code, io::inputDeviceKeyFromName("IDKey_F"));
}

TEST_F(ControlsPages, AnAlternateOnlyBindingReachesTheControlMap)
{
    io::ControlMapManager* manager = io::controlMapManager();
    if (!manager) GTEST_SKIP() << "no control map manager in this program";
    bind(13, true, "IDKey_G");  // fire: alternate only
    bind(14, false, "IDKey_H"); // a row with both slots keeps its " 1"
    bind(14, true, "IDKey_J");
    ASSERT_TRUE(menu->saveControlsPage(2));
    const std::string text = script("Custom", "Infantry.con");
    // The line break directly after the mode word proves that no slot mark was written.
    EXPECT_NE(text.find("c_PIFire IDFKeyboard IDKey_G c_CMPushAndHold\n"), std::string::npos) << text;
    EXPECT_NE(text.find(" IDKey_J c_CMNonRepetive 1\n"), std::string::npos) << text;
    io::ControlMap* map = manager->getByName("defaultPlayerInputControlMap");
    ASSERT_NE(map, nullptr);
    const io::ControlMap::TriggerMappingRecord* fire = map->findTriggerRecord(i32(io::c_PIFire));
    ASSERT_NE(fire, nullptr);
    // Without the mark the key lands in the primary part of the record, although the player bound
    // it as alternate.
    EXPECT_EQ(fire->primary.code, io::inputDeviceKeyFromName("IDKey_G"));
    // The page shows it again, now in the first slot.
    EXPECT_EQ(menu->primaryKeyNames[13], "IDKey_G");
    EXPECT_EQ(menu->alternateKeyNames[13], "");
}

TEST_F(ControlsPages, ScriptsWithCarriageReturnsLoad)
{
    // Written by hand with both line end characters, including an otherwise empty line. The last
    // line puts the carriage return right after the slot mark, where it could spoil the reading of
    // the number.
    folder->write("Settings/Profiles/Custom/Controls/Air.con",
                  "rem *** Controlmaps ***\r\n\r\nControlMap.create AirPlayerInputControlMap\r\n"
                  "ControlMap.addKeysToAxisMapping c_PIThrottle IDFKeyboard IDKey_W IDKey_S\r\n"
                  "ControlMap.addKeyToTriggerMapping c_PIFire IDFKeyboard IDKey_Space c_CMPushAndHold 1\r\n");
    EXPECT_TRUE(menu->LoadAirControls());
    EXPECT_EQ(menu->primaryKeyNames[43], "IDKey_W");
    EXPECT_EQ(menu->primaryKeyNames[44], "IDKey_S");
    // The mark was read as 1 despite the carriage return, so the key is in the alternate slot.
    EXPECT_EQ(menu->alternateKeyNames[63], "IDKey_Space");
}

// The "Default" profile is not written to. A save made under it switches the current profile to
// "Custom" first, and both the script and the redirect file follow that change.
TEST_F(ControlsPages, SavingUnderDefaultMovesToCustom)
{
    menu->setProfile("Default");
    ASSERT_EQ(menu->currentProfile, "Default");
    // Control 51 is on the Air page, the one saved next.
    bind(51, false, "Mouse_IDButton_1");
    ASSERT_TRUE(menu->saveControlsPage(4));
    EXPECT_EQ(menu->currentProfile, "Custom");
    EXPECT_EQ(folder->read("Settings/Controls.con"), entry("Custom"));
    EXPECT_TRUE(folder->exists("Settings/Profiles/Custom/Controls/Air.con"));
    EXPECT_FALSE(folder->exists("Settings/Profiles/Default/Controls/Air.con"));
}

// The Common controls are repeated in the scripts of the other three pages, so a save of page 1
// must rewrite those files too, or they would keep the old keys.
TEST_F(ControlsPages, CommonSaveRewritesTheVehicleScripts)
{
    // Has a row in the game table and in the common table, so one binding gives a c_GISayAll line
    // and a c_PISayAll line.
    bind(2, false, "IDKey_T");
    bind(60, false, "IDKey_Escape");
    ASSERT_TRUE(menu->saveControlsPage(1));
    const std::string common = script("Custom", "Common.con");
    EXPECT_NE(common.find("ControlMap.create defaultGameControlMap\n"
                          "ControlMap.addKeyToTriggerMapping c_GISayAll IDFKeyboard IDKey_T c_CMNonRepetive\n"
                          "ControlMap.addKeyToTriggerMapping c_GIInGameMenu IDFKeyboard IDKey_Escape "
                          "c_CMNonRepetive\n"),
              std::string::npos);
    EXPECT_NE(common.find("\nrem *** Additional variables***\ngame.setCommonMouseSensitivity 0.200000\n"),
              std::string::npos);
    // The player's own script has to run last, after everything the page wrote.
    EXPECT_TRUE(common.ends_with("\nrem *** Run User defined control map file ***\nrun User.con\n"));
    // Matched as one unbroken text: c_PICameraX follows c_PISayAll directly, so control 60, which
    // exists for the game alone, left no player line between them.
    const std::string commonRows =
        "\nrem *** Common Player Input ***\n"
        "ControlMap.addKeyToTriggerMapping c_PISayAll IDFKeyboard IDKey_T c_CMNonRepetive\n"
        "ControlMap.addKeysToAxisMapping c_PICameraX IDFKeyboard IDKey_Numpad6 IDKey_Numpad4\n";
    EXPECT_NE(common.find("ControlMap.create defaultPlayerInputControlMap\nControlMap.addKeyToTriggerMapping "
                          "c_PISayAll"),
              std::string::npos);
    for (const char* file : {"Infantry.con", "Land.con", "Air.con"})
    {
        SCOPED_TRACE(file);
        EXPECT_NE(script("Custom", file).find(commonRows), std::string::npos);
    }
    // The game-only control comes back from the game line.
    EXPECT_EQ(menu->primaryKeyNames[60], "IDKey_Escape");
    EXPECT_EQ(menu->primaryKeyNames[2], "IDKey_T");
    // The player's own script that the last line runs is there; a later save keeps what he
    // wrote into it.
    EXPECT_EQ(script("Custom", "User.con").rfind("rem ", 0), 0u) << script("Custom", "User.con");
    // Replaces the generated file by the player's text, which the second save must leave as it is.
    folder->write("Settings/Profiles/Custom/Controls/User.con", "rem the player's own\n");
    ASSERT_TRUE(menu->saveControlsPage(1));
    EXPECT_EQ(script("Custom", "User.con"), "rem the player's own\n");
}

TEST_F(ControlsPages, SensitivitySettersAndUnsetSliders)
{
    // A slider never set takes the first value a script gives; later ones change only the applied value.
    menu->setMouseSensitivity(4, 0.3f);
    // The slider and the applied value are kept apart: after 0.3 and then 0.6 the slider still
    // shows 0.3, while 0.6 is in force.
    EXPECT_EQ(menu->airMouseSensitivity, 0.3f);
    menu->setMouseSensitivity(4, 0.6f);
    EXPECT_EQ(menu->airMouseSensitivity, 0.3f);
    EXPECT_EQ(menu->airMouseSensitivityApplied, 0.6f);
    menu->setKeyboardSensitivity(4, 0.9f);
    menu->setMouseInvert(4, true);
    EXPECT_EQ(menu->airKeyboardSensitivity, 0.9f);
    EXPECT_TRUE(menu->airMouseInvert);
    // A load runs the script: its setters reach the page.
    menu->airMouseSensitivity = -1.0f;
    folder->write("Settings/Profiles/Custom/Controls/Air.con",
                  "game.setAirMouseSensitivity 0.250000\ngame.setAirMouseInvert 0\n");
    EXPECT_TRUE(menu->LoadAirControls());
    // The slider was put back to -1, the unset value, so it takes the 0.25 that the script sets.
    EXPECT_EQ(menu->airMouseSensitivity, 0.25f);
    EXPECT_FALSE(menu->airMouseInvert);
    // Saving with a slider still unset writes the value in force, not -1.
    ASSERT_EQ(menu->landSeaMouseSensitivity, -1.0f);
    ASSERT_TRUE(menu->saveControlsPage(3));
    const std::string land = script("Custom", "Land.con");
    EXPECT_NE(land.find("game.setLandSeaKeyboardSensitivity 0.500000\ngame.setLandSeaMouseSensitivity "
                        "0.500000\ngame.setLandSeaMouseInvert 0\n"),
              std::string::npos);
    EXPECT_EQ(menu->landSeaMouseSensitivityApplied, 0.5f);
}

TEST_F(ControlsPages, FailedWritesAreReported)
{
    // A file where the Controls folder belongs: the page's script cannot be written.
    folder->write("Settings/Profiles/Custom/Controls", "not a folder");
    // The same obstacle below "home", so that a write to that place fails as well.
    folder->write("home/Settings/Profiles/Custom/Controls", "not a folder");
    menu->showConfirmText = 0;
    // The confirm value was reset to 0 just before, so the 4 that follows comes from this call.
    EXPECT_FALSE(menu->saveControlsPage(2));
    EXPECT_EQ(menu->showConfirmText, 4);
    menu->showConfirmText = 0;
    // Returns true although the writes fail, unlike saveControlsPage. The failure shows in
    // showConfirmText alone.
    EXPECT_TRUE(menu->SaveAllControls());
    EXPECT_EQ(menu->showConfirmText, 4);
}

// The same key on two controls is a conflict when both can be in force at once: within a page, or
// between Common and another page such as Infantry. Opposite halves of an axis are exempt.
TEST_F(ControlsPages, ConflictsOfPagesInForceTogether)
{
    struct Case
    {
        i32 a, b;
        bool conflict;
    };
    const Case cases[] = {
        {10, 14, true},  // same page
        {0, 10, true},   // Common and Infantry
        {10, 63, false}, // Infantry and Air are never in force together
        {6, 7, false},   // the two halves of an axis
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.a << " " << c.b);
        menu->clearAllControls();
        bind(c.a, false, "IDKey_K");
        // The second control takes the key in its alternate slot, so the check must compare across
        // slots. The marks are kept per slot, which is why the two expectations read different
        // arrays.
        bind(c.b, true, "IDKey_K");
        menu->checkControlConflicts();
        EXPECT_EQ(menu->primaryConflicts[c.a], c.conflict);
        EXPECT_EQ(menu->alternateConflicts[c.b], c.conflict);
        EXPECT_EQ(menu->conflictText.empty(), !c.conflict);
    }
    // While a conflict is marked nothing is saved.
    bind(0, false, "IDKey_K");
    // Controls 6 and 7 still hold IDKey_K from the last case, so giving it to Common control 0
    // makes a conflict. The call still returns true.
    EXPECT_TRUE(menu->SaveAllControls());
    // A successful page save writes this file, so its absence shows that the save was held back.
    EXPECT_FALSE(folder->exists("Settings/Controls.con"));
}

TEST_F(ControlsPages, ProfileNames)
{
    folder->write("Settings/Profiles/My_Profile/Controls/Common.con", "");
    struct Case
    {
        const char* name;
        const char* current;
    };
    // Every refused name ends at "Custom", not at the profile before it: "Missing" follows
    // "My_Profile" and still gives "Custom". A name with a path in it is refused even though it
    // leads to an existing folder.
    const Case cases[] = {
        {"My_Profile", "My_Profile"}, {"Missing", "Custom"}, {"../Custom", "Custom"}, {"", "Custom"},
        {"Default", "Default"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        menu->setProfile(c.name);
        EXPECT_EQ(menu->currentProfile, c.current);
    }
    menu->setProfile("My_Profile");
    // The shown name has spaces where the folder name has underscores.
    EXPECT_EQ(menu->profileName, "My Profile");
    // Names that could break a script line are refused even when their folder exists.
    for (const char* name : {"a.b", ".hidden", "!x", "a\"b", "a\nb"})
    {
        SCOPED_TRACE(name);
        // Makes the folder first, so that the name itself is the sole reason for the refusal.
        folder->write(std::string("Settings/Profiles/") + name + "/Profile.con", "");
        menu->setProfile(name);
        EXPECT_EQ(menu->currentProfile, "Custom");
    }
}

TEST_F(ControlsPages, RedirectScriptsNameTheCurrentProfile)
{
    folder->write("Settings/Profiles/My_Profile/Profile.con", "");
    menu->setProfile("My_Profile");
    // The result counts the files written: Profile, Controls, Sound, Video and GeneralOptions.
    EXPECT_EQ(menu->writeProfileRedirectScripts(), 5);
    // This script sets the profile by a quoted name and has no line end; the other four run a file
    // of the profile by its path below Settings.
    EXPECT_EQ(folder->read("Settings/Profile.con"), "rem ** My_Profile **\ngame.setProfile \"My_Profile\"");
    EXPECT_EQ(folder->read("Settings/Controls.con"), entry("My_Profile"));
    for (const char* name : {"Sound.con", "Video.con", "GeneralOptions.con"})
        EXPECT_EQ(folder->read(std::string("Settings/") + name),
                  std::string("rem ** My_Profile **\nrun Profiles/My_Profile/") + name + "\n");
    // The start-up reader finds the profile again.
    std::string profile;
    ASSERT_TRUE(kv::readCurrentProfileName(profile));
    EXPECT_EQ(profile, "My_Profile");
}

TEST_F(ControlsPages, PlayerNameOfAProfile)
{
    struct Case
    {
        const char* file; // nullptr: no file
        // Null stands for the lexicon's default name. It differs from the empty string, which is
        // expected when there is no file at all.
        const char* name;
    };
    // The first PlayerName line with a value wins, so "Bob" is ignored and the empty entry before
    // "Cy" is passed over. The key is matched with its case, and a carriage return is not part of
    // the name.
    const Case cases[] = {
        {"game.setConnection 2\nPlayerName=Ann Smith\r\nPlayerName=Bob\n", "Ann Smith"},
        {"PlayerName=\nPlayerName=Cy\n", "Cy"},
        {"playername=Dee\n", nullptr},
        {nullptr, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file ? c.file : "no file");
        // Removes the file of the case before, or the case without a file would read "Cy" or the
        // default.
        std::filesystem::remove(*folder / "Settings/Profiles/Custom/GeneralOptions.con");
        if (c.file) folder->write("Settings/Profiles/Custom/GeneralOptions.con", c.file);
        const std::string expected =
            c.name ? c.name : kv::ui::KVMenu::lexiconTextNarrow("DEFAULT_PLAYER_NAME");
        EXPECT_EQ(kv::ui::KVMenu::readProfilePlayerName("Custom"), expected);
    }
    // Each character is replaced singly: two spaces give two underscores, and an underscore at the
    // end becomes a space.
    EXPECT_EQ(kv::ui::KVMenu::spacesToUnderscores("My  Profile"), "My__Profile");
    EXPECT_EQ(kv::ui::KVMenu::underscoresToSpaces("My_Profile_"), "My Profile ");
}
} // namespace
} // namespace menutest

namespace menutest
{
namespace
{
// Covers the wait for a key: an input ends it and fills the chosen slot, escape ends it and
// changes nothing, and an empty input lets it go on.
TEST_F(ControlScripts, CaptureBindsThePressedInput)
{
    vesk::tyr3::io::GameInputSnapshot input{};
    EXPECT_FALSE(menu->isCapturingKey());
    // With no wait under way the capture reports false and takes nothing from the input.
    EXPECT_FALSE(menu->handleControlsCapture(input));

    struct Case
    {
        const char* input;
        bool alternate;
        bool escape;
        const char* bound; // the slot afterwards
    };
    // The cases build on each other, as nothing is cleared between them. The last one expects the
    // controller button of the case before it, because escape keeps the slot.
    const Case cases[] = {
        {"IDKey_W", false, false, "IDKey_W"},
        {"Mouse_IDButton_1", true, false, "Mouse_IDButton_1"},
        {"MWheelUp", false, false, "MWheelUp"},
        {"Joystick_IDButton_3", false, false, "Joystick_IDButton_3"},
        {"", false, true, "Joystick_IDButton_3"},
    };
    menu->activeKey = 13;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.input);
        // Set again for every case, since the capture before has ended the wait.
        menu->waitForKey = true;
        menu->alternate = c.alternate;
        ASSERT_TRUE(menu->isCapturingKey());
        // Nothing pressed: the wait goes on and the menus see nothing.
        menu->takeCapturedInput("", false);
        EXPECT_TRUE(menu->waitForKey);
        menu->takeCapturedInput(c.input, c.escape);
        EXPECT_FALSE(menu->waitForKey);
        EXPECT_EQ(c.alternate ? menu->alternateKeyNames[13] : menu->primaryKeyNames[13], c.bound);
    }
    // The mouse button from the second case is still there, so the later captures into the primary
    // slot left the alternate slot alone.
    EXPECT_EQ(menu->alternateKeyNames[13], "Mouse_IDButton_1");
    EXPECT_EQ(menu->primaryKeyTexts[13], kv::ui::KVMenu::getInputDisplayText("Joystick_IDButton_3"));

    // A captured key another control of the page holds is marked at once.
    menu->activeKey = 14;
    menu->alternate = true;
    menu->waitForKey = true;
    menu->takeCapturedInput("Joystick_IDButton_3", false);
    // No call to checkControlConflicts is made here; the capture itself has to mark both holders,
    // each in the array of its own slot.
    EXPECT_TRUE(menu->primaryConflicts[13]);
    EXPECT_TRUE(menu->alternateConflicts[14]);
}
} // namespace
} // namespace menutest
