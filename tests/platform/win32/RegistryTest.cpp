/*
 * Exercises a registry kept in a text file: keys and values are written through one Registry
 * object and read back through another, or the file is written by hand and then loaded. Each
 * fixture test gets its own folder, and results are compared as RegistryResult codes. The cases
 * cover case-insensitive names, deletion rules, damaged content and unusable paths. The last test
 * needs no file and checks how environment variables choose the default path.
 */
#include "platform/win32/Registry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

using namespace platform::win32;
namespace fs = std::filesystem;

namespace
{
// A registry in a fresh temporary folder (the file's folder does not exist yet).
class RegistryFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process id and the test name keep test programs running at the same time out of each
        // other's folders.
        folder =
            fs::temp_directory_path() / ("kv2031-registry-" + std::to_string(getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A process id can come round again, so a folder left by an earlier run is cleared first.
        fs::remove_all(folder);
        file = (folder / "kv2031" / "registry.ini").string();
    }
    void TearDown() override { fs::remove_all(folder); }

    void writeFile(const std::string& text)
    {
        // The fixture leaves this folder uncreated, and a file stream does not create folders
        // itself.
        fs::create_directories(fs::path(file).parent_path());
        // Binary mode writes the bytes as given, which matters for the cases with zero bytes and
        // \r\n line ends.
        std::ofstream(file, std::ios::binary) << text;
    }
    std::string readFile()
    {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    fs::path folder;
    std::string file;
};

TEST_F(RegistryFile, ValuesRoundTripThroughTheFile)
{
    {
        // The inner scope destroys this registry before the second one is opened, so the values
        // below can only come from the file.
        Registry registry(file);
        RegistryKey key;
        ASSERT_EQ(registry.createKey(RegistryKey::currentUser(), "SOFTWARE\\Korvath 2031", key),
                  RegistryResult::Success);
        EXPECT_EQ(registry.setDword(key, "PatchAvailable", 0xDEADBEEF), RegistryResult::Success);
        EXPECT_EQ(registry.setString(key, "LANGUAGE", "English"), RegistryResult::Success);
        // An empty name addresses the key's default value. The value named "@" further down is a
        // different one, and both must survive side by side.
        EXPECT_EQ(registry.setString(key, "", "default value"), RegistryResult::Success);
        // Texts with the file's own syntax and line breaks survive.
        EXPECT_EQ(registry.setString(key, "odd=name[1]%", "line 1\nline 2 = [x] 100%\r\t\x01"),
                  RegistryResult::Success);
        EXPECT_EQ(registry.setString(key, "@", "at"), RegistryResult::Success);
        // The registry creates the missing folder itself and must give other users no permission
        // on it.
        EXPECT_EQ(fs::status(fs::path(file).parent_path()).permissions() & fs::perms::others_all,
                  fs::perms::none);
    }
    Registry reread(file); // a second reader sees the values through the file
    RegistryKey key;
    // Key and value names are matched without regard to case: this path was created as
    // SOFTWARE\Korvath 2031.
    ASSERT_EQ(reread.openKey(RegistryKey::currentUser(), "software\\KORVATH 2031", key),
              RegistryResult::Success);
    std::uint32_t dword = 0;
    EXPECT_EQ(reread.queryDword(key, "patchavailable", dword), RegistryResult::Success);
    EXPECT_EQ(dword, 0xDEADBEEFu);
    std::string text;
    EXPECT_EQ(reread.queryString(key, "Language", text), RegistryResult::Success);
    EXPECT_EQ(text, "English");
    EXPECT_EQ(reread.queryString(key, "", text), RegistryResult::Success);
    EXPECT_EQ(text, "default value");
    EXPECT_EQ(reread.queryString(key, "odd=name[1]%", text), RegistryResult::Success);
    EXPECT_EQ(text, "line 1\nline 2 = [x] 100%\r\t\x01");
    EXPECT_EQ(reread.queryString(key, "@", text), RegistryResult::Success);
    EXPECT_EQ(text, "at");
    EXPECT_EQ(reread.checkFile(), RegistryResult::Success);

    // Changing the kind of a value replaces it.
    EXPECT_EQ(reread.setString(key, "PatchAvailable", "yes"), RegistryResult::Success);
    // A name holds one value of one kind. The number is gone after setString, yet the name exists,
    // so the answer is WrongType and not NotFound.
    EXPECT_EQ(reread.queryDword(key, "PatchAvailable", dword), RegistryResult::WrongType);
    EXPECT_EQ(reread.queryString(key, "PatchAvailable", text), RegistryResult::Success);
    EXPECT_EQ(reread.deleteValue(key, "PatchAvailable"), RegistryResult::Success);
    EXPECT_EQ(reread.queryString(key, "PatchAvailable", text), RegistryResult::NotFound);
    EXPECT_EQ(reread.deleteValue(key, "PatchAvailable"), RegistryResult::NotFound);
}

TEST_F(RegistryFile, KeysAreCreatedOpenedAndDeletedLikeTheGameExpects)
{
    Registry registry(file);
    RegistryKey software, key;
    // SOFTWARE exists under both roots without a file.
    ASSERT_EQ(registry.openKey(RegistryKey::currentUser(), "SOFTWARE", software), RegistryResult::Success);
    ASSERT_EQ(registry.openKey(RegistryKey::localMachine(), "Software", key), RegistryResult::Success);
    // Opening keys, even the built-in ones, must not create the file.
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(registry.openKey(software, "Korvath 2031", key), RegistryResult::NotFound);

    ASSERT_EQ(registry.createKey(software, "Korvath 2031\\Initiated", key), RegistryResult::Success);
    // One createKey call makes every missing level of the path; Korvath 2031 did not exist a
    // moment ago.
    EXPECT_EQ(key.path(), "HKEY_CURRENT_USER\\SOFTWARE\\Korvath 2031\\Initiated");
    RegistryKey parent;
    ASSERT_EQ(registry.openKey(software, "Korvath 2031", parent), RegistryResult::Success);
    EXPECT_EQ(registry.createKey(parent, "INITIATED", key), RegistryResult::Success); // exists: same key
    // The path keeps the spelling used at creation, although the second call asked for INITIATED.
    EXPECT_EQ(key.path(), "HKEY_CURRENT_USER\\SOFTWARE\\Korvath 2031\\Initiated");

    // Deletion is not recursive: Initiated has to go before its parent could.
    EXPECT_EQ(registry.deleteKey(software, "Korvath 2031"), RegistryResult::HasSubKeys);
    EXPECT_EQ(registry.deleteKey(parent, "Initiated"), RegistryResult::Success);
    EXPECT_EQ(registry.openKey(parent, "Initiated", key), RegistryResult::NotFound);
    EXPECT_EQ(registry.deleteKey(parent, "Initiated"), RegistryResult::NotFound);
    // A handle of a deleted key answers NotFound.
    EXPECT_EQ(registry.setDword(key, "x", 1), RegistryResult::NotFound);

    struct BadCall
    {
        const char* subKey;
        RegistryResult expected;
    };
    // Each of these paths has an empty part: in the middle, at the start or at the end.
    const BadCall bad[] = {{"a\\\\b", RegistryResult::InvalidName},
                           {"\\a", RegistryResult::InvalidName},
                           {"a\\", RegistryResult::InvalidName}};
    for (const BadCall& call : bad)
    {
        EXPECT_EQ(registry.createKey(software, call.subKey, key), call.expected) << call.subKey;
        EXPECT_EQ(registry.openKey(software, call.subKey, key), call.expected) << call.subKey;
    }
    // A default-constructed RegistryKey refers to no key, so nothing can be created below it.
    EXPECT_EQ(registry.createKey(RegistryKey(), "x", key), RegistryResult::InvalidName);
    // SOFTWARE is always present under the roots and cannot be deleted. An empty sub key name is
    // refused as well, so a key cannot be deleted through its own handle.
    EXPECT_EQ(registry.deleteKey(RegistryKey::currentUser(), "SOFTWARE"), RegistryResult::AccessDenied);
    EXPECT_EQ(registry.deleteKey(software, ""), RegistryResult::InvalidName);
}

TEST_F(RegistryFile, DamagedFilesAreSurvivedAndRepairedByTheNextChange)
{
    struct Case
    {
        std::string text;
        RegistryResult check;
    };
    // The first text is built with an explicit length because a plain C string would end at its
    // leading zero byte. In the second, one readable line stands among broken ones, to show that
    // damage costs only the lines it touches.
    const Case cases[] = {
        {std::string("\x00\xFF\xFEgarbage\n[\n]]]\n=\n", 16), RegistryResult::BadFile},
        {"value before any key=sz:x\n[HKEY_CURRENT_USER\\SOFTWARE\\K]\nGood=dword:00000002\nBad=dword:xyz\n"
         "Long=dword:123456789\nNoKind=text\nPct=sz:%G1\n[NOT_A_ROOT\\x]\nv=sz:y\n[HKEY_CURRENT_USER\\\\x]\n",
         RegistryResult::BadFile},
        {std::string(100000, '['), RegistryResult::BadFile},
        // Line ends of another system and a missing last line end are fine.
        {"[HKEY_CURRENT_USER\\SOFTWARE\\K]\r\nGood=dword:2\r\nTail=sz:no newline at the end",
         RegistryResult::Success},
    };
    for (const Case& c : cases)
    {
        // Names the failing case by its first 40 characters; one of the texts is 100,000
        // characters long.
        SCOPED_TRACE(c.text.substr(0, 40));
        writeFile(c.text);
        Registry registry(file);
        // Has to come before the first change, which rewrites the file and removes the damage.
        EXPECT_EQ(registry.checkFile(), c.check);
        RegistryKey key;
        std::uint32_t dword = 0;
        // Only the texts with a readable K section get in here; for the others the key does not
        // exist.
        if (registry.openKey(RegistryKey::currentUser(), "SOFTWARE\\K", key) == RegistryResult::Success)
        {
            EXPECT_EQ(registry.queryDword(key, "Good", dword), RegistryResult::Success);
            EXPECT_EQ(dword, 2u);
            // An unreadable number is dropped as if it had never been stored, not reported as
            // WrongType. The file without a Bad line gives the same answer.
            EXPECT_EQ(registry.queryDword(key, "Bad", dword), RegistryResult::NotFound);
        }
        ASSERT_EQ(registry.createKey(RegistryKey::currentUser(), "SOFTWARE\\New", key),
                  RegistryResult::Success);
        EXPECT_EQ(registry.setDword(key, "v", 5), RegistryResult::Success);
        // The change wrote the file anew from what could be read, so the same check that gave
        // BadFile now succeeds.
        EXPECT_EQ(registry.checkFile(), RegistryResult::Success);
        EXPECT_EQ(registry.queryDword(key, "v", dword), RegistryResult::Success);
        EXPECT_EQ(dword, 5u);
        fs::remove(file);
    }
}

TEST_F(RegistryFile, AnUnusableFileGivesFileErrors)
{
    fs::create_directories(file); // a folder where the file should be
    Registry registry(file);
    RegistryKey key;
    EXPECT_EQ(registry.checkFile(), RegistryResult::FileError);
    EXPECT_EQ(registry.createKey(RegistryKey::currentUser(), "SOFTWARE\\K", key), RegistryResult::FileError);
    // An empty path is accepted by the constructor; the error appears with the first change.
    Registry nowhere("");
    EXPECT_EQ(nowhere.createKey(RegistryKey::currentUser(), "SOFTWARE\\K", key), RegistryResult::FileError);
    EXPECT_STRNE(registryResultText(RegistryResult::FileError), "");
}

TEST(RegistryPath, FollowsTheSettingsFolderVariables)
{
    // Copies the value, because the pointer from getenv may no longer hold after setenv. An unset
    // variable becomes nullopt, which keeps it apart from one set to an empty text.
    auto keep = [](const char* name)
    {
        const char* value = std::getenv(name);
        return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
    };
    auto restore = [](const char* name, const std::optional<std::string>& value)
    {
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    };
    // Saved before the first setenv, since the environment belongs to the whole test process and
    // later tests would see the changes.
    auto home = keep("KV2031_HOME"), config = keep("XDG_CONFIG_HOME"), user = keep("HOME");

    setenv("KV2031_HOME", "/tmp/kvhome", 1);
    setenv("XDG_CONFIG_HOME", "/tmp/config", 1);
    // KV2031_HOME wins over XDG_CONFIG_HOME and is used directly, while the other two get a kv2031
    // folder added.
    EXPECT_EQ(Registry::defaultFilePath(), "/tmp/kvhome/registry.ini");
    unsetenv("KV2031_HOME");
    EXPECT_EQ(Registry::defaultFilePath(), "/tmp/config/kv2031/registry.ini");
    setenv("XDG_CONFIG_HOME", "relative", 1); // only absolute folders count
    setenv("HOME", "/home/someone", 1);
    EXPECT_EQ(Registry::defaultFilePath(), "/home/someone/.config/kv2031/registry.ini");

    // A failed EXPECT does not leave the test, so these lines are reached even when a path above
    // was wrong.
    restore("KV2031_HOME", home);
    restore("XDG_CONFIG_HOME", config);
    restore("HOME", user);
}
} // namespace
