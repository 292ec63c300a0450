// Where settings live. Settings and profiles are written to the per-user folder, which the
// file system reaches as "user:/" ($KV2031_HOME when set, else $XDG_CONFIG_HOME/kv2031, else
// ~/.config/kv2031), so that the install folder stays as shipped (and may be read-only);
// only without any of these they stay in the program folder ("Settings/..."). Every reader of
// settings goes through resolveReadPath (the per-user copy first, else the shipped file),
// every writer through resolveWritePath.
//
//   io::FileHandle f;
//   f.open(resolveWritePath("Settings/maplist.con"), io::CreateAlways, io::Write, 0);
//
// The first start fills the profiles "Default" and "Custom" from "Settings/Default/",
// picking the low, medium or high option scripts by machine class (Setup::prepareProfiles).
#pragma once

#include <string>
#include <vector>

namespace kv
{
// The per-user folder on disk; empty when no environment names one.
std::string userSettingsFolder();
// The game-path prefix of the per-user folder: "user:/", or empty when there is none.
std::string userSettingsPrefix();

// The machine path of a game path, through the file manager's local disk; empty without one.
std::string machinePath(const std::string& path);
// The per-user copy when the file exists there, else the path unchanged.
std::string resolveReadPath(std::string path);
// The per-user path; the path unchanged when there is no per-user folder.
std::string resolveWritePath(std::string path);
// The log files' path: the per-user path when it can be written there, else unchanged (the
// program folder).
std::string logWritePath(std::string path);
// The per-user prefix; without a per-user folder empty when the program folder is writable
// (probe "Settings/TempFileName").
std::string getSettingsRoot();
// Makes every file (not folder) directly in the folder readable and writable by its owner.
void clearReadOnlyFiles(std::string folder);
// Creates a folder (and the folders above it); failures are ignored.
void createSettingsFolder(const std::string& path);

// A profile name that can become one folder name: no separators, "..", drive letters or
// control characters.
bool isSafeProfileName(const std::string& name);

// The profile that "Settings/Profile.con" names on its first "game.setProfile" line, double
// quotes removed; false without such a line or for a name that is no safe folder name.
bool readCurrentProfileName(std::string& profile);

// Creates or empties the file and writes the text; ownerOnly makes it readable and writable
// by its owner alone before anything is written. False when it cannot be opened or written.
bool writeSettingsFile(const std::string& path, const std::string& text, bool ownerOnly);
// Writes the text beside the file and renames it over the file, so that a failed write
// leaves the old file whole. False when nothing was replaced.
bool replaceSettingsFile(const std::string& path, const std::string& text);

// Whole-file read through the file manager.
bool readWholeFile(const std::string& path, std::string& text);

// The player's own control script, User.con beside the Common page's script that runs it last:
// made with no line to run when it is missing, so that every start finds it; a file the player
// wrote stays as it is.
void makeUserControlScript(const std::string& commonScript);
// Lines split at '\n', '\r' removed.
std::vector<std::string> splitLines(const std::string& text);
} // namespace kv
