// The registry: keys and values of the string and DWORD kinds, kept in a small text file.
//
// The keys form a tree under two roots, HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE, each of
// which always has a "SOFTWARE" key; key and value names compare without regard to case;
// '\' separates the parts of a key path. Every call reads the file, and every change writes
// it anew (through a temporary file and a rename), so two processes see each other's values.
// The file of the running user is registry.ini in $KV2031_HOME when set, else in
// $XDG_CONFIG_HOME/kv2031 (~/.config/kv2031 by default):
//
//   [HKEY_CURRENT_USER\SOFTWARE\Korvath 2031]
//   PatchAvailable=dword:00000001
//   LANGUAGE=sz:English
//
// A damaged file is survived: lines that cannot be read are skipped (checkFile() reports
// them) and the next change writes the file clean. Failures are RegistryResult values.
//
//   Registry& registry = Registry::user();
//   RegistryKey key;
//   if (registry.createKey(RegistryKey::currentUser(), "SOFTWARE\\Korvath 2031", key) ==
//   RegistryResult::Success)
//       registry.setDword(key, "PatchAvailable", 1);
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

namespace platform::win32
{
enum class RegistryResult
{
    Success,
    NotFound,     // no such key or value
    WrongType,    // the value is of the other kind
    InvalidName,  // an empty part in a key path, or no key given
    AccessDenied, // the roots and their SOFTWARE keys cannot be deleted
    HasSubKeys,   // a key with sub-keys cannot be deleted
    BadFile,      // the file has lines that cannot be read (they are skipped)
    FileError,    // the file cannot be read or written
};

// A short English text for a result ("key not found").
const char* registryResultText(RegistryResult result);

// A key handle: the key's full path. Handles stay usable after the key is deleted; calls on
// them then answer NotFound.
class RegistryKey
{
public:
    RegistryKey() = default;
    static RegistryKey currentUser();
    static RegistryKey localMachine();
    bool isValid() const { return !fullPath.empty(); }
    const std::string& path() const { return fullPath; }

private:
    friend class Registry;
    explicit RegistryKey(std::string path) : fullPath(std::move(path)) {}
    std::string fullPath;
};

class Registry
{
public:
    // A registry kept in this file (the file and its folder are created at the first change).
    explicit Registry(std::string filePath);
    // The running user's registry, over defaultFilePath() as it was at the first call.
    static Registry& user();
    // $KV2031_HOME/registry.ini, else $XDG_CONFIG_HOME/kv2031/registry.ini, else
    // $HOME/.config/kv2031/registry.ini; empty when none of these is known.
    static std::string defaultFilePath();
    const std::string& filePath() const { return path; }

    // Keys. openKey finds an existing key; createKey also makes the missing ones on the way.
    // An empty sub-key path names the parent itself.
    RegistryResult openKey(const RegistryKey& parent, std::string_view subKey, RegistryKey& key);
    RegistryResult createKey(const RegistryKey& parent, std::string_view subKey, RegistryKey& key);
    // Deletes a key without sub-keys, with its values.
    RegistryResult deleteKey(const RegistryKey& parent, std::string_view subKey);

    // Values; the empty name is the key's default value.
    RegistryResult queryString(const RegistryKey& key, std::string_view name, std::string& value);
    RegistryResult queryDword(const RegistryKey& key, std::string_view name, std::uint32_t& value);
    RegistryResult setString(const RegistryKey& key, std::string_view name, std::string_view value);
    RegistryResult setDword(const RegistryKey& key, std::string_view name, std::uint32_t value);
    RegistryResult deleteValue(const RegistryKey& key, std::string_view name);

    // Success when the file is missing or reads cleanly, BadFile when lines are skipped,
    // FileError when it cannot be read.
    RegistryResult checkFile();

private:
    struct Store;
    RegistryResult load(Store& store);
    RegistryResult save(const Store& store);
    // Shared bodies of the string and DWORD value calls; a query fills the matching pointer.
    RegistryResult queryValue(const RegistryKey& key, std::string_view name, bool isDword, std::string* text,
                              std::uint32_t* dword);
    RegistryResult setValue(const RegistryKey& key, std::string_view name, bool isDword,
                            std::string_view text, std::uint32_t dword);

    std::string path;
    std::mutex mutex;
};
} // namespace platform::win32
