/*
 * Turns game paths into per-user or program-folder paths, and reads, writes and prepares the files
 * behind them. The environment is asked again on each call and no state is kept, so
 * resolveReadPath, resolveWritePath and getSettingsRoot all follow the prefix as it is at that
 * moment. File contents go through io::FileHandle, while permissions, renames and new folders need
 * a disk path from machinePath. Without a file manager, machinePath answers empty and
 * resolveReadPath returns its argument unchanged.
 */
#include "KVMainNewRend/SettingsPaths.h"

#include "foundation/Log.h"
#include "io/FileHandle.h"
#include "io/FileManager.h"
#include "io/Win32FileSystem.h"
#include "platform/win32/Files.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>

namespace kv
{
using namespace vesk::tyr3;
namespace pw = platform::win32;

namespace
{
// An unset variable and one set to nothing both come back empty, so userSettingsFolder passes over
// either and tries its next choice.
std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

// Opens and closes at once; true when the open succeeded.
bool probeOpen(const std::string& path, u32 creation)
{
    io::FileHandle file;
    return file.open(path, creation, io::Write, 0);
}
} // namespace

std::string machinePath(const std::string& path)
{
    io::FileManager* files = io::fileManager();
    // The disk path can be resolved only when the file manager's root is a Win32FileSystem;
    // another kind of root gives null here and an empty answer.
    auto* disk = files ? queryInterfaceAs<io::Win32FileSystem>(files->getRoot()) : nullptr;
    return disk ? disk->resolvePath(path) : std::string();
}

std::string userSettingsFolder()
{
    std::string home = environment("KV2031_HOME");
    if (!home.empty()) return home;
    std::string config = environment("XDG_CONFIG_HOME");
    if (!config.empty()) return config + "/kv2031";
    home = environment("HOME");
    return home.empty() ? std::string() : home + "/.config/kv2031";
}

std::string userSettingsPrefix()
{
    // Only the presence of a folder matters here: the prefix is the same "user:/" whichever
    // variable named it.
    return userSettingsFolder().empty() ? std::string() : std::string("user:/");
}

std::string resolveReadPath(std::string path)
{
    const std::string prefix = userSettingsPrefix();
    io::FileManager* files = io::fileManager();
    // With a per-user folder, "Settings/Profile.con" is looked for as
    // "user:/Settings/Profile.con". A path found in neither place also comes back unchanged, so
    // the caller's open is what fails.
    if (!prefix.empty() && files && files->exists(prefix + path)) return prefix + path;
    return path;
}

std::string resolveWritePath(std::string path)
{
    const std::string prefix = userSettingsPrefix();
    return prefix.empty() ? path : prefix + path;
}

std::string logWritePath(std::string path)
{
    const std::string user = resolveWritePath(path);
    // Equal paths mean there is no per-user folder, and nothing is probed. Otherwise an existing
    // log is tried first, and a new file is created only when that open fails.
    if (user == path || probeOpen(user, io::OpenExisting) || probeOpen(user, io::CreateNew)) return user;
    KV_LOG_AT(LogWarning) << "The per-user folder cannot take " << path
                          << ": it is written in the program folder";
    return path;
}

std::string getSettingsRoot()
{
    if (const std::string prefix = userSettingsPrefix(); !prefix.empty()) return prefix;
    const std::string probe = "Settings/TempFileName";
    if (probeOpen(probe, io::OpenExisting) || probeOpen(probe, io::CreateAlways))
    {
        // The probe file has done its work once it opened, so it is removed and does not stay
        // among the settings.
        if (io::FileManager* files = io::fileManager()) files->remove(probe);
        return std::string();
    }
    return userSettingsPrefix();
}

void clearReadOnlyFiles(std::string folder)
{
    io::FileManager* files = io::fileManager();
    if (!files) return;
    std::list<io::FileInfo> entries;
    files->list(folder, false, entries);
    for (const io::FileInfo& entry : entries)
    {
        if (entry.isDirectory) continue;
        // The folder and the name are joined without a separator, so the folder passed in must end
        // with '/'.
        const std::string onDisk = machinePath(folder + entry.name);
        struct stat status;
        // Entries without a disk path or that cannot be queried are skipped. The mask 07777 drops
        // the file type and keeps the permission bits, to which owner read and write are added:
        // 0444 becomes 0644.
        if (onDisk.empty() || ::stat(onDisk.c_str(), &status) != 0) continue;
        ::chmod(onDisk.c_str(), (status.st_mode & 07777) | S_IRUSR | S_IWUSR);
    }
}

void createSettingsFolder(const std::string& path)
{
    const std::string onDisk = machinePath(path);
    if (!onDisk.empty()) pw::createDirectories(onDisk);
}

bool isSafeProfileName(const std::string& name)
{
    if (name.empty() || name == "." || name == "..") return false;
    for (char c : name)
    {
        // The cast keeps bytes above 127 positive, so names with accented UTF-8 letters pass; as a
        // signed char they would compare below 32 and be refused.
        const auto u = static_cast<unsigned char>(c);
        if (u < 32 || u == 127 || c == '/' || c == '\\' || c == ':') return false;
    }
    return true;
}

bool readCurrentProfileName(std::string& profile)
{
    std::string text;
    if (!readWholeFile(resolveReadPath("Settings/Profile.con"), text)) return false;
    for (const std::string& line : splitLines(text))
    {
        char name[256] = {};
        // The width of 255 leaves room for the terminating zero in name. The line must start with
        // the command itself, so an indented line or one behind "rem" does not match.
        if (std::sscanf(line.c_str(), "game.setProfile %255s", name) != 1) continue;
        std::string found = name;
        found.erase(std::remove(found.begin(), found.end(), '"'), found.end());
        // The first matching line decides: when its name is refused, later lines are not tried and
        // the caller's profile keeps its value.
        if (found.empty() || !isSafeProfileName(found)) return false;
        profile = found;
        return true;
    }
    return false;
}

bool writeSettingsFile(const std::string& path, const std::string& text, bool ownerOnly)
{
    io::FileHandle file;
    if (!file.open(path, io::CreateAlways, io::Write, 0)) return false;
    if (ownerOnly)
    {
        // The mode is changed while the file is still empty, so the text is never on disk under
        // wider permissions. If that fails, nothing is written.
        const std::string onDisk = machinePath(path);
        if (onDisk.empty() || ::chmod(onDisk.c_str(), S_IRUSR | S_IWUSR) != 0)
        {
            KV_LOG_AT(LogWarning) << "Could not make " << path << " private; it is not written";
            return false;
        }
    }
    // A short write counts as a failure, though the part that was written stays in the file.
    const bool written = file.write(text.data(), u32(text.size())) == u32(text.size());
    file.close();
    return written;
}

bool replaceSettingsFile(const std::string& path, const std::string& text)
{
    // The temporary file lies in the same folder as its target, as rename cannot move a file
    // across file systems.
    const std::string temporary = path + ".tmp";
    const std::string onDisk = machinePath(path);
    const std::string temporaryOnDisk = machinePath(temporary);
    // Without disk paths there is nothing to rename, so the text is written straight into the
    // file.
    if (onDisk.empty() || temporaryOnDisk.empty()) return writeSettingsFile(path, text, false);
    if (!writeSettingsFile(temporary, text, false) ||
        std::rename(temporaryOnDisk.c_str(), onDisk.c_str()) != 0)
    {
        std::remove(temporaryOnDisk.c_str());
        KV_LOG_AT(LogWarning) << path << " was not replaced";
        return false;
    }
    return true;
}

bool readWholeFile(const std::string& path, std::string& text)
{
    io::FileHandle file;
    if (!file.open(path, io::OpenExisting, io::Read, 0)) return false;
    const u32 size = file.getSize();
    text.assign(size, '\0');
    u32 done = 0;
    // A read may deliver less than was asked for, so reading goes on until the size is reached. A
    // read of 0 bytes ends the loop early; text then holds what arrived and the answer is false.
    while (done < size)
    {
        const u32 n = file.read(text.data() + done, size - done);
        if (n == 0) break;
        done += n;
    }
    text.resize(done);
    return done == size;
}

std::vector<std::string> splitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    // Blank lines inside the text are kept, but a final '\n' adds no empty line: "a\r\n\nb\n"
    // gives "a", "" and "b".
    while (start < text.size())
    {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}
void makeUserControlScript(const std::string& commonScript)
{
    // Everything up to the last '/' is kept, so "x/Common.con" gives "x/User.con". Without a '/',
    // npos + 1 wraps to 0 and the path is just "User.con".
    const std::string path = commonScript.substr(0, commonScript.find_last_of('/') + 1) + "User.con";
    io::FileManager* files = io::fileManager();
    if (!files || files->exists(path)) return;
    if (!writeSettingsFile(
            path, "rem Your own control lines: Common.con runs them after the controls pages' lines.\n",
            false))
        KV_LOG_ERROR << "Could not write " << path;
}
} // namespace kv
