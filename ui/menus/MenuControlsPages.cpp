// The four controls pages (Common, Infantry, Land/Sea, Air): their control scripts in the
// current profile, written from the page's bindings and read back into them, the entry
// script "Settings/Controls.con", and the sensitivities the scripts set.
#include "ui/menuhost/KVMenu.h"
#include "ui/menuhost/MenuSessionLink.h"

#include "KVMainNewRend/SettingsPaths.h"
#include "console/Console.h"
#include "foundation/Log.h"
#include "foundation/StringHelpers.h"
#include "io/FileManager.h"

#include <algorithm>

namespace kv::ui
{
namespace io = vesk::tyr3::io;
using vesk::tyr3::appendFormat;

namespace
{
// Turns each page's bindings into a console script under the current profile and reads such
// scripts back into the page. A save writes the entry script, then the page's script from the
// control tables and sensitivities, and at once loads that file again, so the page and the console
// work from what was written. currentProfile is the shared state behind the script paths, so a
// change of profile has to come before a path is built. checkControlConflicts sets the flags that
// stop SaveAllControls from writing.
constexpr const char* ControlsEntryScript = "Settings/Controls.con";
// Indexed by page number less one, so the order must stay that of the pages: page 3 takes entry 2,
// "Controls/Land.con". The paths are relative to a profile's folder.
constexpr const char* ScriptFiles[] = {"Controls/Common.con", "Controls/Infantry.con", "Controls/Land.con",
                                       "Controls/Air.con"};

// Fixed text for page 1's script, written after the rows of GameControlsTable and not changed by
// any binding on the page.
constexpr const char* CommonGameInputLines =
    "ControlMap.addAxisToAxisMapping c_GIMouseLookX IDFMouse IDAxis_0 0\n"
    "ControlMap.addAxisToAxisMapping c_GIMouseLookY IDFMouse IDAxis_1 0\n"
    "ControlMap.addButtonToTriggerMapping c_GIOk IDFMouse IDButton_0 c_CMPushAndHold\n"
    "ControlMap.addKeyToTriggerMapping c_GIEscape IDFKeyboard IDKey_Escape c_CMNonRepetive\n"
    "ControlMap.addKeyToTriggerMapping c_GITab IDFKeyboard IDKey_Tab c_CMNonRepetive\n"
    "ControlMap.addKeyToTriggerMapping c_GIEnter IDFKeyboard IDKey_Enter c_CMNonRepetive\n"
    "ControlMap.addKeyToTriggerMapping c_GIDelete IDFKeyboard IDKey_Delete c_CMNonRepetive\n"
    "ControlMap.addKeyToTriggerMapping c_GIUp IDFKeyboard IDKey_ArrowUp c_CMNonRepetive\n"
    "ControlMap.addKeyToTriggerMapping c_GIDown IDFKeyboard IDKey_ArrowDown c_CMNonRepetive\n"
    "ControlMap.addKeyToTriggerMapping c_GILeft IDFKeyboard IDKey_ArrowLeft c_CMNonRepetive\n"
    "ControlMap.addKeyToTriggerMapping c_GIRight IDFKeyboard IDKey_ArrowRight c_CMNonRepetive\n"
    "ControlMap.addKeyToTriggerMapping c_GIBack IDFKeyboard IDKey_Backspace c_CMNonRepetive\n"
    "ControlMap.addAxisToTriggerMapping c_GIMouseWheelUp c_GIMouseWheelDown IDFMouse IDAxis_2\n"
    "ControlMap.addKeyToTriggerMapping c_GIMenu IDFKeyboard IDKey_Escape c_CMNonRepetive\n"
    "ControlMap.addKeyToTriggerMapping c_GIToggleConsole IDFKeyboard IDKey_Grave c_CMNonRepetive\n"
    "ControlMap.addKeyToTriggerMapping c_GIScript1 IDFKeyboard IDKey_F1 c_CMNonRepetive\n"
    "ControlMap.addKeyToTriggerMapping c_GIScript2 IDFKeyboard IDKey_F2 c_CMNonRepetive\n"
    "ControlMap.addKeyToTriggerMapping c_GIScript3 IDFKeyboard IDKey_F3 c_CMNonRepetive\n"
    "ControlMap.addKeyToTriggerMapping c_GIScript4 IDFKeyboard IDKey_F4 c_CMNonRepetive\n"
    "ControlMap.addKeyToTriggerMapping c_GIPageUp IDFKeyboard IDKey_PageUp c_CMNonRepetive\n"
    "ControlMap.addKeyToTriggerMapping c_GIPageDown IDFKeyboard IDKey_PageDown c_CMNonRepetive\n"
    "ControlMap.addKeyToTriggerMapping c_GIRightShift IDFKeyboard IDKey_RightShift c_CMPushAndHold\n"
    "ControlMap.addKeyToTriggerMapping c_GILeftShift IDFKeyboard IDKey_LeftShift c_CMPushAndHold\n"
    "ControlMap.addKeyToTriggerMapping c_GIRightCtrl IDFKeyboard IDKey_RightCtrl c_CMNonRepetive\n"
    "ControlMap.addKeyToTriggerMapping c_GILeftCtrl IDFKeyboard IDKey_LeftCtrl c_CMPushAndHold\n"
    "ControlMap.addKeyToTriggerMapping c_GIRightAlt IDFKeyboard IDKey_RightAlt c_CMPushAndHold\n"
    "ControlMap.addKeyToTriggerMapping c_GILeftAlt IDFKeyboard IDKey_LeftAlt c_CMPushAndHold\n";

// Goes into all four scripts, since writeCommonPlayerInput adds it after the common rows.
constexpr const char* CameraLines =
    "ControlMap.addKeysToAxisMapping c_PICameraX IDFKeyboard IDKey_Numpad6 IDKey_Numpad4\n"
    "ControlMap.addKeysToAxisMapping c_PICameraY IDFKeyboard IDKey_Numpad8 IDKey_Numpad2\n";

// Creates the file's folder, then writes the text; false (logged) when it cannot be written.
bool writeScript(const std::string& path, const std::string& text)
{
    // Only the part before the last slash is a folder: "a/b/c.con" asks for "a/b". A bare file
    // name has no folder to create, and the result of the write alone decides success.
    const std::size_t slash = path.find_last_of('/');
    if (slash != std::string::npos) createSettingsFolder(path.substr(0, slash));
    if (writeSettingsFile(path, text, false)) return true;
    KV_LOG_ERROR << "Could not write " << path;
    return false;
}
} // namespace

// ---- the pages

const KVMenu::ControlsPageInfo& KVMenu::controlsPageInfo(i32 page)
{
    // The pointers to members let the code shared by the pages reach each page's own fields. A
    // null marks what a page lacks: Common has no invert and no keyboard sensitivity, Infantry no
    // keyboard sensitivity. Row 0 must hold page 1, and so on, because the lookup goes by
    // position.
    static const ControlsPageInfo Pages[] = {
        {1, "defaultGameControlMap", io::CommonControlsTable, &KVMenu::menuMouseSensitivity,
         &KVMenu::mouseSensitivity, nullptr, nullptr, "Common", nullptr},
        {2, "defaultPlayerInputControlMap", io::InfantryControlsTable, &KVMenu::infMouseSensitivity,
         &KVMenu::infMouseSensitivityApplied, &KVMenu::infMouseInvert, nullptr, "Inf", nullptr},
        {3, "LandSeaPlayerInputControlMap", io::LandSeaControlsTable, &KVMenu::landSeaMouseSensitivity,
         &KVMenu::landSeaMouseSensitivityApplied, &KVMenu::landSeaMouseInvert,
         &KVMenu::landSeaKeyboardSensitivity, "LandSea", "LandSea"},
        {4, "AirPlayerInputControlMap", io::AirControlsTable, &KVMenu::airMouseSensitivity,
         &KVMenu::airMouseSensitivityApplied, &KVMenu::airMouseInvert, &KVMenu::airKeyboardSensitivity, "Air",
         "Air"},
    };
    // A page outside 1 to 4 falls back to Common: 0 and 5 both give row 0, while 3 gives row 2.
    // Callers that go on with info.page instead of their argument therefore stay in range.
    return Pages[page < 1 || page > 4 ? 0 : page - 1];
}

std::string KVMenu::controlScriptPath(i32 page, const std::string& profile)
{
    // The page number comes from the looked-up row, so the index stays within ScriptFiles even for
    // an odd argument. Page 2 of "Custom" gives "Settings/Profiles/Custom/Controls/Infantry.con".
    return "Settings/Profiles/" + profile + "/" + ScriptFiles[controlsPageInfo(page).page - 1];
}

// With onlyPage 0 the entry script runs all four pages in order; with 1 to 4 it runs just that
// one. For "Custom" and 4 the only run line is "run Profiles/Custom/Controls/Air.con".
std::string KVMenu::controlsEntryText(const std::string& profile, i32 onlyPage)
{
    std::string text;
    appendFormat(text, "rem ** %s **\n", profile.c_str());
    for (i32 page = 1; page <= 4; ++page)
        if (onlyPage == 0 || onlyPage == page)
            appendFormat(text, "run Profiles/%s/%s\n", profile.c_str(), ScriptFiles[page - 1]);
    return text;
}

// The value in force always changes, but the shown one only while it is -1.0, the mark for "not
// set". With shown at -1.0, a value of 0.5 sets both; a following 0.8 changes the applied value
// and leaves 0.5 on the page.
void KVMenu::setMouseSensitivity(i32 page, f32 value)
{
    const ControlsPageInfo& info = controlsPageInfo(page);
    this->*info.applied = value;
    if (this->*info.shown == -1.0f) this->*info.shown = value;
}

// A null member pointer means the page has no such setting, so the call does nothing for Common.
void KVMenu::setMouseInvert(i32 page, bool on)
{
    if (bool KVMenu::*invert = controlsPageInfo(page).invert) this->*invert = on;
}

// Takes effect for Land/Sea and Air only; the other two rows hold a null here.
void KVMenu::setKeyboardSensitivity(i32 page, f32 value)
{
    if (f32 KVMenu::*keyboard = controlsPageInfo(page).keyboard) this->*keyboard = value;
}

// The caller must have written a "ControlMap.create" line first, as this adds rows without naming
// a map of its own.
void KVMenu::writeCommonPlayerInput(std::string& out) const
{
    writeControlRows(out, io::CommonControlsTable, 0);
    out += CameraLines;
}

// Builds the whole script text for a page, and in doing so settles the sensitivity: shown and
// applied are equal afterwards. A call therefore changes the menu's state even if the text is
// never written.
std::string KVMenu::controlScriptText(i32 page)
{
    const ControlsPageInfo& info = controlsPageInfo(page);
    // A shown value never set stands for the value in force.
    if (this->*info.shown == -1.0f) this->*info.shown = this->*info.applied;
    // The shown value wins on a save: shown 0.7 over applied 0.5 makes 0.7 the value in force and
    // the one written.
    this->*info.applied = this->*info.shown;
    const double sensitivity = this->*info.shown;

    std::string text = "rem *** Controlmaps ***\n\n";
    // Common has its own layout with two maps and returns early. The code after this block may
    // then use info.invert without a null check, since pages 2 to 4 all have one.
    if (info.page == 1)
    {
        text += "rem *** Game Input ***\nControlMap.create defaultGameControlMap\n";
        writeControlRows(text, io::GameControlsTable, 0);
        text += CommonGameInputLines;
        text += "\nrem *** Additional variables***\n";
        // "%f" writes six decimals, so 0.5 becomes "game.setCommonMouseSensitivity 0.500000".
        appendFormat(text, "game.setCommonMouseSensitivity %f\n", sensitivity);
        text += "\nrem *** Common Player Input ***\nControlMap.create defaultPlayerInputControlMap\n";
        writeCommonPlayerInput(text);
        text += "\nrem *** Run User defined control map file ***\nrun User.con\n";
        return text;
    }
    appendFormat(text, "rem *** Player Input ***\nControlMap.create %s\n", info.mapName);
    writeControlRows(text, info.table, 0);
    text += "ControlMap.addAxisToAxisMapping c_PIMouseLookX IDFMouse IDAxis_0 0\n"
            "ControlMap.addAxisToAxisMapping c_PIMouseLookY IDFMouse IDAxis_1 0\n";
    if (info.page == 2)
        text += "rem *** For free camera ***\n"
                "ControlMap.addKeyToTriggerMapping c_PIRun IDFKeyboard IDKey_LeftCtrl c_CMPushAndHold\n";
    text += "\nrem *** Additional variables***\n";
    // Infantry has no keyboard sensitivity, and its null keyboardSetter must not reach the format,
    // so both are used only under this test.
    if (info.keyboard)
        appendFormat(text, "game.set%sKeyboardSensitivity %f\n", info.keyboardSetter,
                     double(this->*info.keyboard));
    appendFormat(text, "game.set%sMouseSensitivity %f\n", info.mouseSetter, sensitivity);
    // The setter name is built from the row: for page 2 with invert on the line reads
    // "game.setInfMouseInvert 1".
    appendFormat(text, "game.set%sMouseInvert %d\n", info.mouseSetter, this->*info.invert ? 1 : 0);
    text += "\nrem *** Common Player Input ***\n";
    writeCommonPlayerInput(text);
    return text;
}

// Saving page 1 also saves pages 2 to 4. The recursion goes one level deep, because a call for
// another page returns before the loop.
bool KVMenu::saveControlsPage(i32 page)
{
    // Has to come first: it may change currentProfile from "Default" to "Custom", and the paths
    // and the entry text below are built from that name.
    leaveDefaultProfile();
    // The entry script is tried first. If that fails, the page's text is not even built, so
    // controlScriptText does not touch the sensitivities.
    if (!writeScript(resolveWritePath(ControlsEntryScript), controlsEntryText(currentProfile, 0)) ||
        !writeScript(resolveWritePath(controlScriptPath(page, currentProfile)), controlScriptText(page)))
    {
        showConfirmText = 4;
        return false;
    }
    // Only the Common script ends with "run User.con", so only page 1 asks for the user script.
    if (page == 1) makeUserControlScript(resolveWritePath(controlScriptPath(page, currentProfile)));
    loadControlsPage(page);
    if (page != 1) return true;
    // Every vehicle script repeats the common rows.
    bool saved = true;
    // The save stands before "&& saved" so that it runs for each page even after one has failed;
    // the other way round, the first failure would skip the rest.
    for (i32 vehicle = 2; vehicle <= 4; ++vehicle)
        saved = saveControlsPage(vehicle) && saved;
    return saved;
}

// Replaces the page's bindings with those in the current profile's script and then has the console
// run the same file. Unsaved changes on the page are lost. The result is true in every case, a
// missing file included.
bool KVMenu::loadControlsPage(i32 page)
{
    const ControlsPageInfo& info = controlsPageInfo(page);
    clearControlsPage(info.page);
    // The page and the control maps come from the same file.
    const std::string path = resolveReadPath(controlScriptPath(info.page, currentProfile));
    std::string text;
    // With no file to read, the page stays cleared and no script is run, so the console keeps the
    // control maps it has.
    if (!readWholeFile(path, text))
    {
        KV_LOG_AT(vesk::tyr3::LogLog) << "No control script " << path;
        return true;
    }
    for (const std::string& line : splitLines(text))
    {
        // The Common script holds rows of two tables. A line taken as a game input row is done
        // with; other lines are tried against the page's own table.
        if (info.page == 1 && parseControlLine(line, io::GameControlsTable, true)) continue;
        parseControlLine(line, info.table, false);
    }
    checkControlConflicts();
    std::string result;
    // Without a console the page still shows the bindings read above, but no control map is set up
    // from them.
    if (io::mainConsole) io::mainConsole->run(path, io::ScriptArguments{}, result);
    return true;
}

// Loads the page from the "Default" profile and saves the result into the player's own. If the
// player is on "Default", the save moves to "Custom" first.
bool KVMenu::defaultControlsPage(i32 page)
{
    const ControlsPageInfo& info = controlsPageInfo(page);
    // Clears the shown value to the "not set" mark, so that the next value set through
    // setMouseSensitivity reaches the page too. If none comes, controlScriptText takes the applied
    // value.
    this->*info.shown = -1.0f;
    if (!writeScript(resolveWritePath(ControlsEntryScript), controlsEntryText("Default", info.page)))
    {
        showConfirmText = 4;
        return false;
    }
    // loadControlsPage finds its file through currentProfile, so the name is swapped for that one
    // call. It must be back before the save, which would otherwise see "Default" and switch the
    // player to "Custom".
    const std::string kept = currentProfile;
    currentProfile = "Default";
    loadControlsPage(info.page);
    currentProfile = kept;
    // The save also rewrites the entry script with all four pages of the player's profile,
    // replacing the one above that runs a single default page.
    return saveControlsPage(info.page);
}

// ---- menu actions (a failed save shows in the save status)

bool KVMenu::SaveCommonControls()
{
    saveControlsPage(1);
    return true;
}
bool KVMenu::SaveInfantryControls()
{
    saveControlsPage(2);
    return true;
}
bool KVMenu::SaveLandSeaControls()
{
    saveControlsPage(3);
    return true;
}
bool KVMenu::SaveAirControls()
{
    saveControlsPage(4);
    return true;
}
bool KVMenu::LoadCommonControls()
{
    return loadControlsPage(1);
}
bool KVMenu::LoadInfantryControls()
{
    return loadControlsPage(2);
}
bool KVMenu::LoadLandSeaControls()
{
    return loadControlsPage(3);
}
bool KVMenu::LoadAirControls()
{
    return loadControlsPage(4);
}
// The Reset actions do the same as the Load ones: going back means reading the profile's script
// again.
bool KVMenu::ResetCommonControls()
{
    return loadControlsPage(1);
}
bool KVMenu::ResetInfantryControls()
{
    return loadControlsPage(2);
}
bool KVMenu::ResetLandSeaControls()
{
    return loadControlsPage(3);
}
bool KVMenu::ResetAirControls()
{
    return loadControlsPage(4);
}
bool KVMenu::DefaultCommonControls()
{
    return defaultControlsPage(1);
}
bool KVMenu::DefaultInfantryControls()
{
    return defaultControlsPage(2);
}
bool KVMenu::DefaultLandSeaControls()
{
    return defaultControlsPage(3);
}
bool KVMenu::DefaultAirControls()
{
    return defaultControlsPage(4);
}

// Any conflict, in either slot of any control, stops the save before a file is written. The flags
// are worked out afresh first, and the action returns true either way.
bool KVMenu::SaveAllControls()
{
    checkControlConflicts();
    for (i32 id = 0; id < ControlCount; ++id)
        if (primaryConflicts[id] || alternateConflicts[id]) return true;
    i32 failures = 0;
    // Counts failed calls, not files: the call for page 1 covers pages 2 to 4 as well.
    for (i32 page = 1; page <= 4; ++page)
        if (!saveControlsPage(page)) ++failures;
    if (failures > 0)
    {
        KV_LOG_ERROR << failures << " control pages were not saved";
        showConfirmText = 4;
    }
    radioKeysChanged = true;
    return true;
}

bool KVMenu::LoadAllControls()
{
    for (i32 page = 1; page <= 4; ++page)
        loadControlsPage(page);
    return true;
}

// Page 1 has to go first, as its save also writes pages 2 to 4 with the bindings they still hold;
// their own turns then replace these with the defaults.
bool KVMenu::DefaultAllControls()
{
    for (i32 page = 1; page <= 4; ++page)
        defaultControlsPage(page);
    return true;
}

// ---- conflicts

void KVMenu::checkControlConflicts()
{
    // Two controls conflict when they hold the same input on pages that are in force together:
    // the same page, or the Common page with any other. The two halves of an axis pair do not.
    std::array<bool, 5> pagesInConflict{};
    for (i32 id = 0; id < ControlCount; ++id)
    {
        primaryConflicts[id] = false;
        alternateConflicts[id] = false;
    }
    for (i32 a = 0; a < ControlCount; ++a)
        for (int slotA = 0; slotA < 2; ++slotA)
        {
            const std::string& input = slotA ? alternateKeyNames[a] : primaryKeyNames[a];
            if (input.empty()) continue;
            // Starting at a visits each pair of controls once, which is enough because both sides
            // are marked together.
            for (i32 b = a; b < ControlCount; ++b)
                for (int slotB = 0; slotB < 2; ++slotB)
                {
                    if (b == a && slotB <= slotA) continue;
                    // A control with the same input in both its slots is not in conflict with
                    // itself.
                    if (b == a || getOppositeControl(a) == b) continue;
                    if ((slotB ? alternateKeyNames[b] : primaryKeyNames[b]) != input) continue;
                    const i32 pageA = getControlsPage(a), pageB = getControlsPage(b);
                    // Controls on no page never conflict. Ids 6 (Infantry) and 26 (Land/Sea) may
                    // share a key, as neither is on page 1; ids 0 (Common) and 26 may not.
                    if (pageA == 0 || pageB == 0 || (pageA != pageB && pageA != 1 && pageB != 1)) continue;
                    (slotA ? alternateConflicts : primaryConflicts)[a] = true;
                    (slotB ? alternateConflicts : primaryConflicts)[b] = true;
                    pagesInConflict[pageA] = pagesInConflict[pageB] = true;
                }
        }
    std::u16string text;
    static constexpr const char* PageKeys[] = {"", "CONTROLS_COMMON", "CONTROLS_INFANTRY", "CONTROLS_LANDSEA",
                                               "CONTROLS_AIR"};
    for (i32 page = 1; page <= 4; ++page)
        if (pagesInConflict[page])
        {
            text += u' ';
            text += lexiconText(PageKeys[page]);
        }
    // Conflicts between Common and Air give the heading followed by those two page names, each
    // after a space. Without a conflict the text is empty, which clears an earlier message.
    conflictText = text.empty() ? std::u16string{} : lexiconText("CONTROLS_CONFLICT_DETECTED") + text;
    pushText(conflictTextData, conflictText);
}

// ---- the profile

void KVMenu::setProfile(std::string name)
{
    io::FileManager* files = io::fileManager();
    // Names go into console scripts and folder names.
    const bool found = isPlainProfileName(name) && isSafeProfileName(name) && files &&
                       files->exists(resolveReadPath("Settings/Profiles/" + name));
    if (!found)
    {
        name = "Custom";
        makeCustomProfile();
    }
    // Two forms of the name are kept: spaces for showing, underscores for folders and scripts.
    // "My_Profile" is shown as "My Profile" and stored as "My_Profile" again.
    const std::string shown = underscoresToSpaces(name);
    name = spacesToUnderscores(shown);
    currentProfile = name;
    setStringData(currentProfileData, shown);
    profileName = shown;
    // The two built-in profiles are shown under their lexicon text, while currentProfile keeps the
    // plain name that the paths need.
    if (name == "Custom" || name == "Default") profileName = lexiconTextNarrow(name.c_str());
    setStringData(profileNameData, profileName);
    // Once per fallback: the switch itself sets "Custom" again.
    if (found || profileFallback) return;
    profileFallback = true;
    switchProfile();
    profileFallback = false;
    menuSessionLink().restartProgram("");
}

std::string KVMenu::lexiconTextNarrow(const char* key)
{
    // 8-bit text: the lexicon's characters beyond it become '?'.
    std::string text;
    // U+00E9 is kept as the byte 0xE9, while U+20AC is above 255 and turns into '?'.
    for (char16_t c : lexiconText(key))
        text.push_back(c < 256 ? char(c) : '?');
    return text;
}

std::string KVMenu::spacesToUnderscores(std::string text)
{
    std::replace(text.begin(), text.end(), ' ', '_');
    return text;
}

// Not a full inverse of spacesToUnderscores: "a_b c" becomes "a b c", and going back gives
// "a_b_c".
std::string KVMenu::underscoresToSpaces(std::string text)
{
    std::replace(text.begin(), text.end(), '_', ' ');
    return text;
}

// An unreadable options file gives an empty name; a readable one without a name line gives the
// lexicon's default player name.
std::string KVMenu::readProfilePlayerName(const std::string& profile)
{
    std::string text, name;
    if (!readWholeFile(resolveReadPath("Settings/Profiles/" + profile + "/GeneralOptions.con"), text))
        return {};
    return findPlayerNameLine(text, name) ? name : lexiconTextNarrow("DEFAULT_PLAYER_NAME");
}

// Keeps saves out of the "Default" profile's folder; for any other profile it does nothing. The
// profile is set before the redirect scripts are written, because they take their name from
// currentProfile.
void KVMenu::leaveDefaultProfile()
{
    if (currentProfile != "Default") return;
    setProfile("Custom");
    // The next start takes up the profile the save goes into.
    writeProfileRedirectScripts();
}

// Points the scripts directly under "Settings" at the current profile and returns how many were
// written, 0 to 5. One failure does not stop the others, so a caller that needs them all must
// compare the count with 5.
i32 KVMenu::writeProfileRedirectScripts()
{
    const std::string& p = currentProfile;
    std::string profileScript;
    appendFormat(profileScript, "rem ** %s **\ngame.setProfile \"%s\"", p.c_str(), p.c_str());
    auto redirect = [&](const char* file)
    {
        std::string text;
        // For "Custom" and "Sound.con" the script's command is "run Profiles/Custom/Sound.con".
        appendFormat(text, "rem ** %s **\nrun Profiles/%s/%s\n", p.c_str(), p.c_str(), file);
        return text;
    };
    const std::pair<const char*, std::string> scripts[] = {
        {"Settings/Profile.con", profileScript},
        {ControlsEntryScript, controlsEntryText(p, 0)},
        {"Settings/Sound.con", redirect("Sound.con")},
        {"Settings/Video.con", redirect("Video.con")},
        {"Settings/GeneralOptions.con", redirect("GeneralOptions.con")},
    };
    i32 written = 0;
    for (const auto& [path, text] : scripts)
        if (writeScript(resolveWritePath(path), text)) ++written;
    return written;
}

// The left and right mouse buttons change places in every binding of every page, as a
// left-handed player wants them; Save keeps the change.
bool KVMenu::PrimaryMouseButton()
{
    static const std::string Left = "Mouse_IDButton_0";
    static const std::string Right = "Mouse_IDButton_1";
    for (i32 id = 0; id < ControlCount; ++id)
        for (const bool second : {false, true})
        {
            std::string& name = second ? alternateKeyNames[id] : primaryKeyNames[id];
            if (name != Left && name != Right) continue;
            // Each slot is visited once and changed at most once, so a button just swapped is not
            // swapped back.
            name = name == Left ? Right : Left;
            std::u16string& shown = second ? alternateKeyTexts[id] : primaryKeyTexts[id];
            shown = getInputDisplayText(name);
            pushText(second ? alternateKeyData[id] : primaryKeyData[id], shown);
        }
    checkControlConflicts();
    return PlayMenuCheck();
}
} // namespace kv::ui
