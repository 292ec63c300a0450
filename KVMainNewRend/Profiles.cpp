/*
 * Fills in missing settings and profile files from the shipped defaults, then runs the control
 * scripts of the current profile. prepareProfiles makes the folders, lets copyDefaultProfile
 * complete the Default and Custom profiles, and adds missing top-level files. loadProfileControls
 * expects this to have happened, since it falls back to Custom; loadSettingsScripts keeps that
 * order. Copies go only to targets that do not exist, so the preparation can run at every start.
 */
#include "KVMainNewRend/AppGraphics.h"
#include "KVMainNewRend/SettingsPaths.h"
#include "KVMainNewRend/Setup.h"

#include "foundation/Log.h"
#include "io/FileManager.h"

namespace kv
{
using namespace vesk::tyr3;

namespace
{
// A complete profile lists four files, the Controls folder and its four files.
constexpr std::size_t CompleteProfileEntries = 9;

const char* const controlFiles[] = {"Air.con", "Land.con", "Common.con", "Infantry.con"};
// The order in which a profile's control scripts are loaded.
const char* const controlLoadOrder[] = {"Common.con", "Infantry.con", "Land.con", "Air.con"};
const char* const topLevelFiles[] = {"Controls.con", "Profile.con", "Video.con", "Sound.con",
                                     "GeneralOptions.con"};

// Copies a shipped default unless the target exists: user settings are never overwritten.
void copyIfMissing(io::FileManager& files, const std::string& from, const std::string& to)
{
    if (files.exists(to)) return;
    if (!files.copy(from, to, true)) KV_LOG_AT(LogLog) << "Could not copy " << from << " to " << to;
}
} // namespace

// Completes one profile folder. Both paths must end in a slash, because names are appended
// directly. Failed copies are only logged, so true does not mean that every file arrived.
bool Setup::copyDefaultProfile(std::string source, std::string destination, i32 machineClass)
{
    io::FileManager* files = io::fileManager();
    if (!files) return false;
    createSettingsFolder(destination + "Controls");
    for (const char* name : controlFiles)
        copyIfMissing(*files, source + "Controls/" + name, destination + "Controls/" + name);
    clearReadOnlyFiles(destination + "Controls/");

    static const char* const variants[] = {"Low", "Medium", "High"};
    // Classes 1, 2 and 3 pick Low, Medium and High. With another value only the control files are
    // copied, and the index below would leave the array.
    if (machineClass >= 1 && machineClass <= 3)
    {
        const std::string variant = variants[machineClass - 1];
        copyIfMissing(*files, source + "Video" + variant + ".con", destination + "Video.con");
        // One variant fills two targets: for class 2, VideoMedium.con becomes both Video.con and
        // VideoCustom.con. With Sound.con and GeneralOptions.con these are the four files counted
        // in CompleteProfileEntries.
        copyIfMissing(*files, source + "Video" + variant + ".con", destination + "VideoCustom.con");
        copyIfMissing(*files, source + "Sound" + variant + ".con", destination + "Sound.con");
        copyIfMissing(*files, source + "GeneralOptions" + variant + ".con",
                      destination + "GeneralOptions.con");
    }
    clearReadOnlyFiles(destination);
    return true;
}

bool Setup::prepareProfiles()
{
    io::FileManager* files = io::fileManager();
    if (!files) return false;
    const std::string root = getSettingsRoot();
    if (root.empty() && !files->exists("Settings/Profiles")) createSettingsFolder("Settings/Profiles");
    if (!root.empty()) createSettingsFolder(root + "Settings");
    const std::string profiles = root + "Settings/Profiles";
    if (!files->exists(profiles)) createSettingsFolder(profiles);

    bool needsFilling[2] = {};
    const char* const names[2] = {"Default", "Custom"};
    for (int i = 0; i < 2; ++i)
    {
        std::list<io::FileInfo> entries;
        files->list(profiles + "/" + names[i], true, entries);
        // Only the number of entries counts, not their names. An absent folder gives none and a
        // half-filled one fewer than nine, so both are completed.
        needsFilling[i] = entries.size() < CompleteProfileEntries;
    }
    if (needsFilling[0] || needsFilling[1])
    {
        // Without graphics there is nothing to ask for a class, so the profile gets the Low
        // variants.
        const i32 machineClass = graphics ? graphics->getMachineClass() : 1;
        for (int i = 0; i < 2; ++i)
        {
            if (!needsFilling[i]) continue;
            const std::string folder = profiles + "/" + names[i] + "/";
            createSettingsFolder(folder + "Controls");
            copyDefaultProfile("Settings/Default/", folder, machineClass);
        }
    }

    for (const char* name : topLevelFiles)
    {
        const std::string target = root + "Settings/" + name;
        if (files->exists(target)) continue;
        // The install's own file (an older run's) carries over to the per-user folder.
        const std::string own = std::string("Settings/") + name;
        // With an empty root the target is the install's own path, already found missing, so only
        // the shipped default can be the source.
        copyIfMissing(*files,
                      !root.empty() && files->exists(own) ? own : "Settings/Default/" + std::string(name),
                      target);
        clearReadOnlyFiles(root + "Settings/");
    }
    return true;
}

void Setup::loadProfileControls()
{
    io::FileManager* files = io::fileManager();
    std::string profile;
    // Custom is used when no profile name can be read or the named profile has no Common.con.
    if (!readCurrentProfileName(profile) || !files ||
        !files->exists(resolveReadPath("Settings/Profiles/" + profile + "/Controls/Common.con")))
        profile = "Custom";
    // A Common page saved before its User.con was made with it runs one that is missing.
    const std::string common = resolveReadPath("Settings/Profiles/" + profile + "/Controls/Common.con");
    std::string text;
    if (files && readWholeFile(common, text) && text.find("\nrun User.con") != std::string::npos)
        makeUserControlScript(common);
    for (const char* name : controlLoadOrder)
        runSettingsScript(resolveReadPath("Settings/Profiles/" + profile + "/Controls/" + name));
}
} // namespace kv
