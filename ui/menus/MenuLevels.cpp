// The menus' level data and the start-up load of levels and profile. Each level folder
// under the levels root gives one LevelMenuInfo: its display name, thumbnail, game types
// and the texts its "Menu/init.con" stores through the `game` setters registered here.
// Level folder names become paths and script names, so only plain names are taken.
#include "ui/menuhost/KVMenu.h"
#include "ui/menuhost/MenuServices.h"

#include "ui/nodes/KvEditNodes.h"
#include "ui/nodes/KvListBoxData.h"

#include "KVMainNewRend/Language.h"
#include "KVMainNewRend/SettingsPaths.h"
#include "KVMainNewRend/Setup.h"
#include "console/ConsoleBinding.h"
#include "console/ConsoleRegistry.h"
#include "console/IConsole.h"
#include "foundation/Log.h"
#include "foundation/PathRules.h"
#include "foundation/StringHelpers.h"
#include "gui/backend/Tyr3System.h"
#include "io/FileManager.h"
#include "world/LevelFolders.h"

#include <algorithm>
#include <list>

namespace kv::ui
{
namespace io = vesk::tyr3::io;

namespace
{
// Counts the dot and three letters, as in ".con": "Conquest.con" has 12 characters and leaves the
// 8 of "Conquest".
constexpr std::size_t ExtensionLength = 4;
constexpr const char* MenuFolder = "/Menu/";

// One folder name, not a path: no separator, no leading '.', no control character.
bool isPlainFolderName(const std::string& name)
{
    // "" and ".." fail before any path is built, and so does "a/b"; the backslash and the colon
    // are refused as well, since a name is later joined between a root and a subfolder.
    return !name.empty() && name[0] != '.' && name.find_first_of("/\\:") == std::string::npos &&
           vesk::tyr3::findRelativePathFault(name) == vesk::tyr3::PathFault::None;
}

bool fileExists(const std::string& path)
{
    // Without a file manager each file counts as absent, so callers take their "not there" branch
    // and need no check of their own.
    io::FileManager* files = io::fileManager();
    return files && files->exists(path);
}

std::list<io::FileInfo> listFolder(const std::string& folder)
{
    std::list<io::FileInfo> entries;
    if (io::FileManager* files = io::fileManager()) files->list(folder, false, entries);
    return entries;
}

// The record the level setters write to; a line outside a level load has none to change
// until a level was loaded.
LevelMenuInfo* loadingRecord()
{
    // The pointer is not cleared when a level's script ends, so a setter run later still changes
    // the level loaded last.
    KVMenu* menu = programMenuHost();
    LevelMenuInfo* info = menu ? menu->getLoadingLevelInfo() : nullptr;
    if (!info) KV_LOG_AT(vesk::tyr3::LogLog) << "No level menu data is being loaded";
    return info;
}

// The field is a template argument, so each field gets a plain function of its own that takes just
// the text. With no record the text is dropped.
template <std::string LevelMenuInfo::*Field> void setLevelText(const std::string& text)
{
    if (LevelMenuInfo* info = loadingRecord()) info->*Field = text;
}

// Changes only the stored offset. The lists receive it once, in loadLevelsAndProfile after the
// level scripts ran, so a later call does not move their text.
template <f32 KVMenu::*Field> void setTextOffset(f32 offset)
{
    if (KVMenu* menu = programMenuHost()) menu->*Field = offset;
}

KV_CONSOLE_METHOD_LIST(levelMenuConsoleMethods)
KV_CONSOLE_OBJECT(levelMenuGameObject, levelMenuConsoleMethods, "Game", io::ConsoleAccess::Full);
KV_CONSOLE_METHOD(levelMenuGameObject, "initLevels",
                  [](const std::string& root)
                  {
                      if (KVMenu* menu = programMenuHost()) menu->initLevels(root);
                  },
                  {.active = &hasProgramMenuHost});
KV_CONSOLE_METHOD(levelMenuGameObject, "setLocalized",
                  [](bool on)
                  {
                      if (LevelMenuInfo* info = loadingRecord()) info->localized = on;
                  },
                  {.active = &hasProgramMenuHost});
// One line per text field: "setBlueHints" binds setLevelText<&LevelMenuInfo::blueHints>. A new
// text needs its field in LevelMenuInfo and a line here.
#define KV_LEVEL_TEXT_SETTER(name, field)                                                                    \
    KV_CONSOLE_METHOD(levelMenuGameObject, name, &setLevelText<&LevelMenuInfo::field>,                       \
                      {.active = &hasProgramMenuHost});
KV_LEVEL_TEXT_SETTER("setBlueCampaign", blueCampaign)
KV_LEVEL_TEXT_SETTER("setBlueSkirmish", blueSkirmish)
KV_LEVEL_TEXT_SETTER("setBlueObjectives", blueObjectives)
KV_LEVEL_TEXT_SETTER("setBlueHints", blueHints)
KV_LEVEL_TEXT_SETTER("setRedCampaign", redCampaign)
KV_LEVEL_TEXT_SETTER("setRedSkirmish", redSkirmish)
KV_LEVEL_TEXT_SETTER("setRedObjectives", redObjectives)
KV_LEVEL_TEXT_SETTER("setRedHints", redHints)
KV_LEVEL_TEXT_SETTER("setBlueDebriefingMajorVictory", blueMajorVictory)
KV_LEVEL_TEXT_SETTER("setBlueDebriefingMinorVictory", blueMinorVictory)
KV_LEVEL_TEXT_SETTER("setBlueDebriefingMajorDefeat", blueMajorDefeat)
KV_LEVEL_TEXT_SETTER("setBlueDebriefingMinorDefeat", blueMinorDefeat)
KV_LEVEL_TEXT_SETTER("setRedDebriefingMajorVictory", redMajorVictory)
KV_LEVEL_TEXT_SETTER("setRedDebriefingMinorVictory", redMinorVictory)
KV_LEVEL_TEXT_SETTER("setRedDebriefingMajorDefeat", redMajorDefeat)
KV_LEVEL_TEXT_SETTER("setRedDebriefingMinorDefeat", redMinorDefeat)
KV_LEVEL_TEXT_SETTER("setRidezurezirBriefingObjectives", briefingObjectives)
KV_LEVEL_TEXT_SETTER("setRidezurezirBriefingMapType", briefingMapType)
KV_LEVEL_TEXT_SETTER("setLoadPicture", loadPicture)
#undef KV_LEVEL_TEXT_SETTER
KV_CONSOLE_METHOD(levelMenuGameObject, "setChineseYTextOffset", &setTextOffset<&KVMenu::chineseTextOffset>,
                  {.active = &hasProgramMenuHost});
KV_CONSOLE_METHOD(levelMenuGameObject, "setJapaneseYTextOffset", &setTextOffset<&KVMenu::japaneseTextOffset>,
                  {.active = &hasProgramMenuHost});
KV_CONSOLE_METHOD(levelMenuGameObject, "setKoreanYTextOffset", &setTextOffset<&KVMenu::koreanTextOffset>,
                  {.active = &hasProgramMenuHost});

// The constant exists for its initialiser, which hands the list to the registry before any menu
// code asks for it. Such initialisers run from top to bottom within a file, so keep it below the
// entries.
const bool levelMenuConsoleRegistered = io::consoleRegistry().registerMethods(levelMenuConsoleMethods());
} // namespace

// ---- level menu data

void KVMenu::initLevels(const std::string& root)
{
    // The root starts every path built below, and a script can pass it in, so it is checked before
    // anything is listed. It must end with a separator, because folder names are appended
    // directly.
    if (vesk::tyr3::findRelativePathFault(root) != vesk::tyr3::PathFault::None)
    {
        KV_LOG_ERROR << "Levels folder refused: \"" << root << "\"";
        return;
    }
    // Records are appended with no search for an earlier one; levelsInitialised is what keeps the
    // start-up from listing a level twice.
    for (const io::FileInfo& entry : listFolder(root))
    {
        if (!entry.isDirectory) continue;
        if (!isPlainFolderName(entry.name))
        {
            // A refused name costs only its own level; the rest of the folder still loads.
            KV_LOG_AT(vesk::tyr3::LogLog) << "Level folder skipped: \"" << entry.name << "\"";
            continue;
        }
        loadLevelMenuInfo(root, entry.name);
    }
}

void KVMenu::loadLevelMenuInfo(const std::string& root, const std::string& level)
{
    // With root "Levels/" and level "Blue_Bay" this gives "Levels/Blue_Bay/Menu/".
    const std::string menuFolder = root + level + MenuFolder;
    std::string thumbnail;
    // The .dds picture wins over the .tga, and with neither the path stays empty. The file test
    // uses the path without "../../"; only the stored thumbnail path carries that prefix.
    if (fileExists(menuFolder + "thumbnail.dds"))
        thumbnail = "../../" + menuFolder + "thumbnail.dds";
    else if (fileExists(menuFolder + "thumbnail.tga"))
        thumbnail = "../../" + menuFolder + "thumbnail.tga";

    LevelMenuInfo record;
    record.displayName = level;
    // Only the shown name changes: "Blue_Bay" reads "Blue Bay", while levelName keeps the
    // underscore that the folder has.
    std::replace(record.displayName.begin(), record.displayName.end(), '_', ' ');
    record.levelName = level;
    record.rootPath = root;
    record.thumbnailPath = thumbnail;
    // Listed at once, so that the script's setters find it.
    levelMenuInfos.push_back(std::move(record));
    // The local record was moved from, so work goes on with the listed one. The pointer must be
    // set before the script runs, or loadingRecord finds no record or the previous level's.
    LevelMenuInfo& info = levelMenuInfos.back();
    loadingLevelInfo = &info;

    for (const io::FileInfo& entry : listFolder(root + level + "/GameTypes/"))
    {
        // A name shorter than four characters is kept whole, because the unsigned subtraction
        // would wrap round to a huge length.
        const std::string stem = entry.name.size() < ExtensionLength
                                     ? entry.name
                                     : entry.name.substr(0, entry.name.size() - ExtensionLength);
        // Other game types are passed over. Case does not matter for the match, but the stem is
        // stored as the file spells it.
        if (vesk::tyr3::equalsNoCase(stem, "Conquest")) addGameType(info, stem);
    }

    // The script is optional: a level without one, or whose script fails, stays listed with
    // whatever was set up to then.
    const std::string script = menuFolder + "init.con";
    if (fileExists(script) && io::mainConsole)
    {
        std::string result;
        if (!io::mainConsole->run(script, io::ScriptArguments{}, result))
            KV_LOG_AT(vesk::tyr3::LogLog)
                << "Level menu script failed: " << (result.empty() ? script : result);
    }
}

void KVMenu::addGameType(LevelMenuInfo& info, const std::string& gameType)
{
    // The level keeps its own list, while allGameTypes holds each distinct spelling once, in the
    // order first met.
    info.gameTypes.push_back(gameType);
    if (std::find(allGameTypes.begin(), allGameTypes.end(), gameType) == allGameTypes.end())
        allGameTypes.push_back(gameType);
}

// ---- levels and profile at start-up

void KVMenu::loadLevelsAndProfile()
{
    // Two flags let this be called again: levels and profile are each set up once, and only the
    // font choice at the end runs on every call.
    if (!levelsInitialised)
    {
        // Comes before the offsets are read, since a level's script may set them.
        initLevels(vesk::tyr3::world::LevelsRoot);
        prepareEditFields();
        const std::string language = getInstalledLanguageName();
        const f32 offset = language == "Chinese"    ? chineseTextOffset
                           : language == "Japanese" ? japaneseTextOffset
                           : language == "Korean"   ? koreanTextOffset
                                                    : 0.0f;
        for (vesk::quil::KvListBoxData* list :
             {levelsList, selectedLevelsList, gameTypeList, skirmishLevelsList, campaignStatisticsList,
              campaignLevelsList})
            if (list) list->textOffsetY = offset;
        levelsInitialised = true;
    }
    if (!profileLoaded)
    {
        std::string result;
        // A missing console counts as a failed load, just like a script that does not run.
        const bool ran = io::mainConsole && io::mainConsole->run(resolveReadPath("Settings/Profile.con"),
                                                                 io::ScriptArguments{}, result);
        if (!ran)
        {
            // A failure asks the program to quit but does not return: the steps below still run,
            // and profileLoaded is set, so the load is not tried again.
            KV_LOG_ERROR << "Failed to load profile";
            saveServerList();
            if (theSetup) theSetup->quitRequested = true;
        }
        // The start-up's profile options ran the control scripts already.
        if (!controlPagesLoaded) loadProfileControlPages();
        loadVideoSettings();
        profileLoaded = true;
        buildProfileList();
        rescaleMenuFonts();
    }
    selectMenuFonts();
}

void KVMenu::prepareEditFields()
{
    for (vesk::quil::KvEditData* field :
         {confirmEditPlayerName, confirmEditProfileName, confirmEditJoinServerIp, confirmEditJoinServerPort})
        if (field) field->setHalfRate(true);
    if (confirmEditProfileName) confirmEditProfileName->setFitWidth(true);
    if (confirmEditJoinServerPort)
    {
        // Five characters hold the highest port number, 65535.
        confirmEditJoinServerPort->integerMode = true;
        confirmEditJoinServerPort->setMaxCharacters(5);
    }
}

void KVMenu::loadProfileControlPages()
{
    for (const char* group : {"Common", "Infantry", "Land", "Air"})
        loadControlSettings(group);
    controlPagesLoaded = true;
}

void KVMenu::loadControlSettings(const char* group)
{
    // The order gives the page number, counted from 1: "Land" stands at index 2 and loads page 3.
    // The comparison is by text, and an unknown group loads nothing.
    static constexpr const char* Groups[] = {"Common", "Infantry", "Land", "Air"};
    for (i32 page = 1; page <= 4; ++page)
        if (std::string_view(group) == Groups[page - 1]) loadControlsPage(page);
}

void KVMenu::loadVideoSettings()
{
    ResetVideoOptions();
}

void KVMenu::buildProfileList()
{
    InitProfile();
}

void KVMenu::selectMenuFonts()
{
    // The menus name the plain fonts (data/Font), which hold the ASCII letters; a language
    // written with more letters draws them in the " - Latin" variants, which add Latin-1.
    // The East Asian languages bring their own fonts in their language folder.
    static constexpr const char* Bases[] = {"standard6", "Trebuchet MS11", "Trebuchet MS14", "Trebuchet MS18"};
    const std::string language = getInstalledLanguageName();
    // Any name but these four counts as Latin, so a newly added language that brings its own fonts
    // must be listed here.
    const bool latin = language != "English" && language != "Chinese" && language != "Japanese" &&
                       language != "Korean";
    // Set only when a Latin variant really replaced a plain font, so the plain-font languages
    // cause no second rescale.
    bool changed = false;
    // The index is shared with Bases, so menuFontNames may not have more entries than its four.
    // For a Latin language "standard6.dif" becomes "standard6 - Latin.dif".
    for (std::size_t i = 0; i < menuFontNames.size(); ++i)
    {
        const std::string base = std::string(Bases[i]) + ".dif";
        menuFontNames[i] = latin ? std::string(Bases[i]) + " - Latin.dif" : base;
        // Only fonts the menus use are switched; a variant that is missing keeps the plain one.
        if (guiSystem && guiSystem->findLoadedFont(base))
            changed |= guiSystem->useFontInPlaceOf(base, menuFontNames[i]) && latin;
    }
    if (changed) rescaleMenuFonts();
}
} // namespace kv::ui
