// The profile page: the list of profile folders with the player name each keeps, picking,
// creating (a copy of the current profile) and deleting profiles, and the switch that makes
// the profile-name field's profile current and reloads its settings.
#include "ui/menuhost/KVMenu.h"
#include "ui/nodes/KvListBoxData.h"

#include "gui/backend/Tyr3System.h"
#include "gui/classes/ValueData.h"

#include "KVMainNewRend/AppGraphics.h"
#include "KVMainNewRend/SettingsPaths.h"
#include "KVMainNewRend/Setup.h"
#include "foundation/Log.h"
#include "foundation/StringHelpers.h"
#include "io/FileManager.h"
#include "platform/win32/Files.h"

#include <algorithm>
#include <vector>

namespace kv::ui
{
namespace io = vesk::tyr3::io;
namespace pw = platform::win32;
using vesk::tyr3::equalsNoCase;

namespace
{
// Relative to the settings root. Targets and folders to delete get getSettingsRoot() in front,
// while the copy source and the check for an existing Custom go through resolveReadPath.
constexpr const char* ProfilesFolder = "Settings/Profiles";
// Copy and delete go no deeper than this below a profile folder.
constexpr int MaxFolderDepth = 8;

// Empty without a file manager. Names that begin with a dot are dropped, so "." and ".." cannot
// send copyFolder back into the same or the parent folder. A file such as ".notes" is therefore
// left out of a copy as well.
std::list<io::FileInfo> listProfileFolder(const std::string& folder)
{
    std::list<io::FileInfo> entries;
    if (io::FileManager* files = io::fileManager()) files->list(folder, false, entries);
    entries.remove_if([](const io::FileInfo& e) { return e.name.empty() || e.name.front() == '.'; });
    return entries;
}

// Takes a path as the file manager knows it and asks the platform about its place on disk. A path
// with no such place counts as no link.
bool isLink(const std::string& path)
{
    const std::string onDisk = machinePath(path);
    return !onDisk.empty() && pw::isSymbolicLink(onDisk);
}

// Copies every file and folder of the profile folder; links are not followed.
void copyFolder(const std::string& from, const std::string& to, int depth)
{
    io::FileManager* files = io::fileManager();
    // The profile folder itself is depth 0, so levels 0 to 8 are copied and anything deeper is
    // left out.
    if (!files || depth > MaxFolderDepth) return;
    // Made before the entries are walked, so files have a folder to go to and an empty source
    // folder still appears in the copy.
    createSettingsFolder(to);
    for (const io::FileInfo& entry : listProfileFolder(from))
    {
        const std::string source = from + "/" + entry.name;
        const std::string target = to + "/" + entry.name;
        if (isLink(source))
        {
            KV_LOG_AT(vesk::tyr3::LogWarning) << "Not copied (a link): " << source;
            continue;
        }
        if (entry.isDirectory)
            copyFolder(source, target, depth + 1);
        else if (!files->copy(source, target, false))
            KV_LOG_AT(vesk::tyr3::LogLog) << "Could not copy " << source << " to " << target;
    }
}

// Removes the folder and everything below it; a link is removed, never followed.
void removeFolder(const std::string& osFolder, int depth)
{
    std::vector<pw::DirEntry> entries;
    // osFolder is a path on disk, not one for the file manager. A folder that is too deep or
    // cannot be listed stays, itself included.
    if (depth > MaxFolderDepth || pw::listDirectory(osFolder, entries) != 0) return;
    for (const pw::DirEntry& entry : entries)
    {
        const std::string path = osFolder + "/" + entry.name;
        if (entry.isDirectory && !pw::isSymbolicLink(path))
            removeFolder(path, depth + 1);
        else if (pw::removeFile(path) != 0)
            KV_LOG_AT(vesk::tyr3::LogLog) << "Could not delete " << path;
    }
    // Comes after the loop because a folder has to be empty before the system removes it. One file
    // that could not be deleted can therefore also keep the folders above it.
    if (pw::removeDirectory(osFolder) != 0) KV_LOG_AT(vesk::tyr3::LogLog) << "Could not remove " << osFolder;
}
} // namespace

bool KVMenu::isPlainProfileName(const std::string& name)
{
    // Plain ASCII ranges, so the answer does not depend on the locale. "My Profile-2" passes;
    // "a/b", "..", a quoted name and the empty name do not, which keeps the name a single folder
    // below the profiles folder.
    return !name.empty() && std::all_of(name.begin(), name.end(),
                                        [](char c)
                                        {
                                            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                                                   (c >= '0' && c <= '9') || c == ' ' || c == '_' || c == '-';
                                        });
}

void KVMenu::setStringData(vesk::quil::StringData* data, const std::string& text)
{
    if (data && guiSystem) data->setString(guiSystem.get(), text.c_str());
}

// ---- the page's actions

bool KVMenu::InitProfile()
{
    // Column 0 holds the player name and column 1 the shown profile name; SelectProfile and
    // DeleteProfile read them back by these numbers.
    if (profileList)
    {
        profileList->clearRows();
        profileList->setSelectedRow(-1);
        // Counts only the rows added. Files and "Default" are skipped before the increment, so the
        // number stays equal to the row's index in the list.
        i32 row = 0;
        for (const io::FileInfo& entry : listProfileFolder(getSettingsRoot() + ProfilesFolder))
        {
            if (!entry.isDirectory || equalsNoCase(entry.name, "Default")) continue;
            const std::string shown =
                equalsNoCase(entry.name, "Custom") ? lexiconTextNarrow("Custom") : entry.name;
            const std::string player = readProfilePlayerName(entry.name);
            profileList->addTextCell(0, player, 1, 1, 1, 1);
            profileList->addTextCell(1, shown, 1, 1, 1, 1);
            if (entry.name == currentProfile)
            {
                profileList->setSelectedRow(row);
                setPlayerName(player);
            }
            ++row;
        }
    }
    // -1 means nothing captured. The next switchProfile fills these slots with the values then in
    // force.
    capturedSettings.fill(-1);
    return true;
}

bool KVMenu::NewProfile()
{
    // Only empties the fields and their text data. The folder is made later, when UseProfile finds
    // that the entered name has none.
    profileName.clear();
    playerName.clear();
    setStringData(profileNameData, profileName);
    setStringData(playerNameData, playerName);
    return true;
}

bool KVMenu::SelectProfile()
{
    if (!profileList) return true;
    const i32 row = profileList->selectedRow;
    const i32 rows = profileList->getNumRows();
    playerName = profileList->getCellText(0, row);
    profileName = profileList->getCellText(1, row);
    // A selection past the end moves to the last row without switching. With no rows left, row 0
    // becomes -1, no selection.
    if (row >= rows)
    {
        profileList->setSelectedRow(rows - 1);
        return true;
    }
    // No row selected: there is no profile to switch to.
    if (row < 0) return true;
    switchProfile();
    PlayMenuHighLight();
    return true;
}

bool KVMenu::UseProfile()
{
    readDataString(playerNameData, playerName);
    readDataString(profileNameData, profileName);
    std::string name = profileName;
    const std::string custom = lexiconTextNarrow("Custom");
    // The translated word for Custom may hold blanks or letters outside ASCII, so it skips this
    // change and the check below. It is turned into the folder name "Custom" before a path is
    // built from it.
    if (name != custom) name = spacesToUnderscores(name);
    // The name becomes a folder and script text: plain names only.
    if (name != custom && (!isPlainProfileName(name) || !isSafeProfileName(name)))
    {
        showProfileError = 1;
        return true;
    }
    if (equalsNoCase(name, custom))
        name = "Custom";
    else if (equalsNoCase(name, lexiconTextNarrow("Default")))
        name = "Default";

    io::FileManager* files = io::fileManager();
    const std::string target = getSettingsRoot() + ProfilesFolder + "/" + name;
    // Has to run before switchProfile, while currentProfile still names the profile to copy from.
    // A name whose folder exists is not copied over, only switched to.
    if (files && !files->exists(target))
        copyFolder(resolveReadPath(std::string(ProfilesFolder) + "/" + currentProfile), target, 0);

    profileName = name;
    switchProfile();
    // Puts back the sound and video values that were in force before the switch, whatever the
    // loads made of them. This must stay ahead of InitProfile, which resets the slots to -1, and
    // of the two saves below.
    if (capturedSettings[0] != -1) appliedSoundQuality = capturedSettings[0];
    if (capturedSettings[1] != -1) appliedSoundDetail = capturedSettings[1];
    if (capturedSettings[3] != -1) appliedTextureDetail = capturedSettings[3];
    if (capturedSettings[2] != -1) appliedLightmaps = capturedSettings[2] != 0;
    InitProfile();
    showProfile = false;
    saveSoundOptionsNoStatus();
    saveVideoOptionsNoStatus();
    showMainProfile = 0;
    PlayMenuOk();
    return true;
}

bool KVMenu::DeleteProfile()
{
    if (!profileList) return true;
    // This is the shown text, so Custom is tested in its translated form too. For the other rows
    // it equals the folder name.
    const std::string name = profileList->getSelectedText(1);
    if (name == "Custom" || name == lexiconTextNarrow("Custom"))
    {
        showPopupMessage("ERROR_DELETE_CUSTOM_PROFILE");
        PlayMenuInvalid();
        PlayMenuCancel();
        return true;
    }
    // Only a listed folder of the profiles folder is removed.
    const std::string folder = getSettingsRoot() + ProfilesFolder + "/" + name;
    io::FileManager* files = io::fileManager();
    if (isPlainProfileName(name) && isSafeProfileName(name) && !equalsNoCase(name, "Default") && files &&
        files->exists(folder) && !isLink(folder))
    {
        const std::string onDisk = machinePath(folder);
        if (!onDisk.empty()) removeFolder(onDisk, 0);
    }
    else
        KV_LOG_AT(vesk::tyr3::LogWarning) << "Profile not deleted: \"" << name << "\"";

    const i32 row = profileList->selectedRow;
    // The row number is kept first because the selection moves to the row above before the row is
    // taken out.
    profileList->setSelectedRow(row - 1);
    profileList->removeRow(row);
    if (name == profileName)
    {
        // UseProfile clears both flags on success, so they are put back and deleting leaves the
        // page state as it was.
        const bool keptShowProfile = showProfile;
        const i32 keptShowMainProfile = showMainProfile;
        SelectProfile();
        UseProfile();
        showProfile = keptShowProfile;
        showMainProfile = keptShowMainProfile;
    }
    PlayMenuCancel();
    return true;
}

bool KVMenu::ScrollUpProfileList()
{
    if (profileList) profileList->scrollUp();
    return true;
}

bool KVMenu::ScrollDownProfileList()
{
    if (profileList) profileList->scrollDown();
    return true;
}

// ---- the switch

void KVMenu::switchProfile()
{
    const std::string custom = lexiconTextNarrow("Custom");
    const std::string defaults = lexiconTextNarrow("Default");
    if (equalsNoCase(profileName, custom))
        profileName = "Custom";
    else if (equalsNoCase(profileName, defaults))
        profileName = "Default";
    // A copy, because the member may change while the new profile loads. It is set again after the
    // loads, so saveGeneralOptions runs with the name the caller chose.
    const std::string player = playerName;
    setProfile(profileName);
    setPlayerName(player);
    // "Default" is only read.
    if (equalsNoCase(currentProfile, "Default")) setProfile("Custom");
    writeProfileRedirectScripts();
    LoadGeneralOptions();

    const i32 inForce[] = {appliedSoundQuality, appliedSoundDetail, appliedLightmaps ? 1 : 0,
                           appliedTextureDetail};
    // Fills only empty slots and must come before the loads. With sound quality 2 in force,
    // selecting one profile and then another leaves 2 in slot 0, and UseProfile returns to it. The
    // order is sound quality, sound detail, lightmaps, texture detail, as UseProfile reads it.
    for (std::size_t i = 0; i < capturedSettings.size(); ++i)
        if (capturedSettings[i] == -1) capturedSettings[i] = inForce[i];

    LoadSoundOptions();
    applySoundSettings();
    LoadVideoOptions();
    applyVideoSettings();
    LoadAllControls();

    // Back to the translated form, which is what the list shows and what DeleteProfile compares
    // with profileName.
    if (equalsNoCase(profileName, "Custom"))
        profileName = custom;
    else if (equalsNoCase(profileName, "Default"))
        profileName = defaults;
    setPlayerName(player);
    saveGeneralOptions();

    menuMouseSensitivity = mouseSensitivity;
    infMouseSensitivity = infMouseSensitivityApplied;
    landSeaMouseSensitivity = landSeaMouseSensitivityApplied;
    airMouseSensitivity = airMouseSensitivityApplied;
}

void KVMenu::makeCustomProfile()
{
    io::FileManager* files = io::fileManager();
    const std::string custom = getSettingsRoot() + ProfilesFolder + "/Custom";
    // Does nothing if Custom can already be found for reading. Otherwise it is made below the
    // settings root, since switchProfile falls back to it when "Default" is picked.
    if (!files || files->exists(resolveReadPath(std::string(ProfilesFolder) + "/Custom"))) return;
    KV_LOG_AT(vesk::tyr3::LogWarning) << "The profile Custom is missing; it is made from the defaults";
    createSettingsFolder(custom + "/Controls");
    // Without a setup object only the folders are made. Without graphics, machine class 1 is
    // passed.
    if (theSetup)
        theSetup->copyDefaultProfile("Settings/Default/", custom + "/",
                                     theSetup->graphics ? theSetup->graphics->getMachineClass() : 1);
}
} // namespace kv::ui
