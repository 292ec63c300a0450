// The online patch check against version-check servers of the test's own on loopback: the
// answer's strict reading, the registry value, and the patch fetched into the download folder
// and started only after the user agrees.
#include "AppTestSupport.h"
#include "support/LogCapture.h"
#include "support/LoopbackHttpServer.h"

#include "KVMainNewRend/PatchCheck.h"

#include "platform/win32/Registry.h"

#include <sys/stat.h>

#include <chrono>
#include <thread>

namespace apptest
{
namespace
{
namespace pw = platform::win32;
using testsupport::LogCapture;
using testsupport::LoopbackHttpServer;

TEST(PatchAnswer, StrictReading)
{
    struct Case
    {
        const char* body;
        bool accepted;
        bool available;
    };
    const std::string longUrl = "http://h/" + std::string(89, 'a') + ".zip";    // 102 characters
    const std::string longestUrl = "http://h/" + std::string(88, 'a') + ".zip"; // 101
    const std::string withLong = "\\newver\\1\\dlurl\\" + longUrl;
    const std::string withLongest = "\\newver\\1\\dlurl\\" + longestUrl;
    const Case cases[] = {
        {"\\newver\\0", true, false},
        {"\\newver\\0\\lockout\\0\\fpfileid\\0\\newvername\\\\dlurl\\", true, false},
        {"\\newver\\1\\lockout\\1\\fpfileid\\42\\newvername\\1.2\\dlurl\\https://h/p.exe\r\n", true, true},
        {withLongest.c_str(), true, true},
        {withLong.c_str(), false, false},                         // address over 101 characters
        {"\\newver\\1", false, false},                            // newer, but nowhere to get it
        {"\\newver\\1\\dlurl\\file:///etc/passwd", false, false}, // not http
        {"\\newver\\1\\dlurl\\http://h/a b.exe", false, false},   // a blank in the address
        {"\\newver\\x", false, false},                            // not a number
        {"\\newver\\-1", false, false},
        {"\\newver\\", false, false},
        {"\\newver\\0\\newver\\1", false, false}, // twice
        {"\\newver\\0\\surprise\\1", false, false},
        {"\\newver", false, false}, // a key without a value
        {"newver\\1", false, false},
        {"", false, false},
        {"\\lockout\\1", false, false}, // no newver
        {"\\newver\\0\\newvername\\a\tb", false, false},
        {"<html>garbage</html>", false, false},
    };
    for (const Case& c : cases)
    {
        kv::VersionCheckResult result;
        result.newVersionAvailable = true;
        std::string error;
        EXPECT_EQ(kv::parseVersionCheckAnswer(c.body, result, error), c.accepted) << c.body << ": " << error;
        if (c.accepted)
            EXPECT_EQ(result.newVersionAvailable, c.available) << c.body;
        else
            EXPECT_FALSE(error.empty()) << c.body;
    }

    kv::VersionCheckResult full;
    std::string error;
    const std::string name(300, 'n');
    ASSERT_TRUE(kv::parseVersionCheckAnswer("\\newver\\3\\lockout\\1\\fpfileid\\42\\newvername\\" + name +
                                                "\\dlurl\\http://h/Patch-1.1.zip",
                                            full, error))
        << error;
    EXPECT_TRUE(full.newVersionAvailable);
    EXPECT_TRUE(full.mandatory);
    EXPECT_EQ(full.fileId, 42);
    EXPECT_EQ(full.newVersionName, std::string(256, 'n'));
    EXPECT_EQ(full.downloadUrl, "http://h/Patch-1.1.zip");
}

// A program folder with a registry of its own naming the version-check server, a patch
// program that records its argument, and the user's answer chosen by the test.
class PatchCheckTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        registry = std::make_unique<pw::Registry>(folder.home() + "/registry.ini");
        saved = kv::patchLaunchSettings();
        kv::PatchLaunchSettings& s = kv::patchLaunchSettings();
        s.registry = registry.get();
        s.confirm = &answerConfirmation;
        s.downloadFolder = folder / "home/Downloads";
        s.patchProgram = folder / "mendtool";
        s.startDelayMs = 0;
        // The record appears whole (renamed into place), so a reader never sees it half written.
        folder.write("mendtool", "#!/bin/sh\nprintf '%s' \"$1\" > \"$0.tmp\" && mv \"$0.tmp\" \"$0.ran\"\n");
        ::chmod((folder / "mendtool").c_str(), 0755);
        userAgrees = false;
        confirmations.clear();
        setServer(service.url(""));
        setPatchSetting("PatchSigningKey", SigningKey);
    }
    void TearDown() override { kv::patchLaunchSettings() = saved; }

    // The public key that signed the test patch below.
    static constexpr const char* SigningKey =
        "6c4f83eebbc1e6e4177a09ea305a12a14b085f58b459d264e0406cc83cad21cf";
    static std::string signatureOfPatch()
    {
        static const char hex[] = "45bdeeb44c79b29ea5b0214562a28fca738f103b5416bba087832645279b2919"
                                  "c11a663b057701aa1c8440817e02d7053843b92bd00cfeeffab35e75c5f88008";
        std::string bytes;
        for (std::size_t i = 0; i + 1 < sizeof(hex); i += 2)
            bytes += char(std::stoi(std::string(hex + i, 2), nullptr, 16));
        return bytes;
    }
    void setPatchSetting(const char* name, const std::string& value)
    {
        pw::RegistryKey key;
        ASSERT_EQ(registry->createKey(pw::RegistryKey::currentUser(), "SOFTWARE\\Korvath 2031", key),
                  pw::RegistryResult::Success);
        registry->setString(key, name, value);
    }
    void setServer(const std::string& address)
    {
        pw::RegistryKey key;
        ASSERT_EQ(registry->createKey(pw::RegistryKey::currentUser(), "SOFTWARE\\Korvath 2031", key),
                  pw::RegistryResult::Success);
        registry->setString(key, "VersionCheckServer", address);
    }
    std::uint32_t patchAvailable()
    {
        pw::RegistryKey key;
        std::uint32_t value = 99;
        if (registry->openKey(pw::RegistryKey::currentUser(), "SOFTWARE\\Korvath 2031", key) ==
            pw::RegistryResult::Success)
            registry->queryDword(key, "PatchAvailable", value);
        return value;
    }
    // The patch program's record of its argument, waited for a while (it runs on its own).
    std::string patchProgramArgument()
    {
        for (int i = 0; i < 500 && !folder.exists("mendtool.ran"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return folder.exists("mendtool.ran") ? folder.read("mendtool.ran") : std::string("(not run)");
    }

    static bool answerConfirmation(const std::string& text)
    {
        confirmations.push_back(text);
        return userAgrees;
    }

    static inline bool userAgrees = false;
    static inline std::vector<std::string> confirmations;

    ProgramFolder folder;
    std::unique_ptr<pw::Registry> registry;
    kv::PatchLaunchSettings saved;
    LoopbackHttpServer service;
    FakeMenu menu;
};

TEST_F(PatchCheckTest, AvailablePatchIsRecordedInTheRegistry)
{
    kv::Setup setup;
    service.setReply(LoopbackHttpServer::okReply("\\newver\\1\\lockout\\0\\fpfileid\\7\\newvername\\1.2"
                                                 "\\dlurl\\http://patches.example/p.exe"));
    setup.checkForAvailablePatch();
    EXPECT_EQ(patchAvailable(), 1u);
    ASSERT_EQ(service.requestLines().size(), 1u);
    EXPECT_EQ(service.requestLines()[0], "GET /motd/vercheck.asp?productid=10136&versionuniqueid="
                                         "KV2031%20Ridezurezir%20Zeve%20zeve%20v1.1&distid=691 HTTP/1.1");

    service.setReply(LoopbackHttpServer::okReply("\\newver\\0"));
    setup.checkForAvailablePatch();
    EXPECT_EQ(patchAvailable(), 0u);
}

TEST_F(PatchCheckTest, BadOrMissingAnswersCountAsNoNewerVersion)
{
    kv::Setup setup;
    const std::string replies[] = {
        "complete garbage\r\n\r\n",
        LoopbackHttpServer::okReply("\\newver\\1\\dlurl\\ftp://h/p.exe"),
        LoopbackHttpServer::okReply("\\newver\\1" + std::string(10000, '1')), // over the size limit
        "HTTP/1.1 500 Oops\r\nContent-Length: 0\r\n\r\n",
        "",
    };
    for (const std::string& reply : replies)
    {
        service.setReply(LoopbackHttpServer::okReply("\\newver\\1\\dlurl\\http://h/p.exe"));
        setup.checkForAvailablePatch();
        ASSERT_EQ(patchAvailable(), 1u);
        service.setReply(reply);
        LogCapture log;
        setup.checkForAvailablePatch();
        EXPECT_EQ(patchAvailable(), 0u) << reply.substr(0, 40);
        EXPECT_TRUE(log.contains("Patch check")) << reply.substr(0, 40);
    }

    int port = 0;
    {
        LoopbackHttpServer gone;
        port = gone.port();
    }
    setServer("http://127.0.0.1:" + std::to_string(port));
    setup.checkForAvailablePatch();
    EXPECT_EQ(patchAvailable(), 0u);

    // Without a configured server no request is made.
    setServer("");
    setup.menu = &menu;
    setup.checkForPatch();
    EXPECT_EQ(menu.count("no patch"), 1);
    EXPECT_EQ(menu.count("exit"), 0);
    setup.menu = nullptr;
}

TEST_F(PatchCheckTest, UpToDateVersionTellsTheMenu)
{
    kv::Setup setup;
    setup.menu = &menu;
    service.setReply(
        LoopbackHttpServer::okReply("\\newver\\0\\lockout\\0\\fpfileid\\0\\newvername\\\\dlurl\\"));
    setup.checkForPatch();
    EXPECT_EQ(menu.count("no patch"), 1);
    EXPECT_EQ(menu.count("exit"), 0);
    EXPECT_TRUE(confirmations.empty());
    setup.menu = nullptr;
}

TEST_F(PatchCheckTest, PatchIsFetchedAndStartedAfterTheUserAgrees)
{
    LoopbackHttpServer files;
    const std::string patch = "PK\x03\x04 patch bytes";
    files.setReply(LoopbackHttpServer::okReply(patch));
    files.setReplyFor(".zip.sig", LoopbackHttpServer::okReply(signatureOfPatch()));
    service.setReply(
        LoopbackHttpServer::okReply("\\newver\\1\\lockout\\1\\fpfileid\\3\\newvername\\1.2\\dlurl\\" +
                                    files.url("/files/Patch_1.2.zip?session=1")));
    kv::Setup setup;
    setup.menu = &menu;
    userAgrees = true;
    setup.checkForPatch();

    const std::string downloaded = folder / "home/Downloads/Patch_1.2.zip";
    ASSERT_EQ(confirmations.size(), 1u);
    EXPECT_NE(confirmations[0].find(downloaded), std::string::npos) << confirmations[0];
    EXPECT_EQ(folder.read("home/Downloads/Patch_1.2.zip"), patch);
    EXPECT_EQ(patchProgramArgument(), downloaded);
    EXPECT_EQ(menu.count("exit"), 1);
    setup.menu = nullptr;
}

TEST_F(PatchCheckTest, NothingStartsWithoutTheUsersConsent)
{
    LoopbackHttpServer files;
    files.setReply(LoopbackHttpServer::okReply("MZ fake program"));
    kv::Setup setup;
    setup.menu = &menu;

    // A signed patch file: fetched, but not started.
    const std::string patch = "PK\x03\x04 patch bytes";
    files.setReply(LoopbackHttpServer::okReply(patch));
    files.setReplyFor(".exe.sig", LoopbackHttpServer::okReply(signatureOfPatch()));
    service.setReply(LoopbackHttpServer::okReply("\\newver\\1\\dlurl\\" + files.url("/p.exe")));
    setup.checkForPatch();
    EXPECT_EQ(confirmations.size(), 1u);
    EXPECT_TRUE(folder.exists("home/Downloads/p.exe"));
    // A web page: not opened.
    service.setReply(LoopbackHttpServer::okReply("\\newver\\1\\dlurl\\https://example.org/news"));
    setup.checkForPatch();
    ASSERT_EQ(confirmations.size(), 2u);
    EXPECT_NE(confirmations[1].find("https://example.org/news"), std::string::npos);

    EXPECT_EQ(menu.count("exit"), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(folder.exists("mendtool.ran"));
    setup.menu = nullptr;
}

TEST_F(PatchCheckTest, APatchWithoutAValidSignatureIsNeitherKeptNorStarted)
{
    LoopbackHttpServer files;
    const std::string patch = "PK\x03\x04 patch bytes";
    service.setReply(LoopbackHttpServer::okReply("\\newver\\1\\dlurl\\" + files.url("/files/p.zip")));
    kv::Setup setup;
    setup.menu = &menu;
    userAgrees = true;
    struct Case
    {
        const char* name;
        std::string body;
        std::string signature;
        std::string key;
    };
    std::string flipped = signatureOfPatch();
    flipped[10] = char(flipped[10] ^ 1);
    const Case cases[] = {
        {"another file", "PK\x03\x04 patch bytez", signatureOfPatch(), SigningKey},
        {"a damaged signature", patch, flipped, SigningKey},
        {"a short signature", patch, signatureOfPatch().substr(0, 63), SigningKey},
        {"no signature file", patch, "", SigningKey},
        {"no key", patch, signatureOfPatch(), ""},
        {"a bad key", patch, signatureOfPatch(),
         "zz4f83eebbc1e6e4177a09ea305a12a14b085f58b459d264e0406cc83cad21cf"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        files.setReply(LoopbackHttpServer::okReply(c.body));
        files.setReplyFor(".zip.sig", c.signature.empty()
                                          ? std::string("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n")
                                          : LoopbackHttpServer::okReply(c.signature));
        setPatchSetting("PatchSigningKey", c.key);
        LogCapture log;
        setup.checkForPatch();
        EXPECT_TRUE(log.contains("the patch is not started"));
        EXPECT_FALSE(folder.exists("home/Downloads/p.zip"));
    }
    EXPECT_TRUE(confirmations.empty());
    EXPECT_EQ(menu.count("exit"), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(folder.exists("mendtool.ran"));
    setup.menu = nullptr;
}

TEST_F(PatchCheckTest, PatchNamesThatCouldLeaveTheDownloadFolderAreRefused)
{
    LoopbackHttpServer files;
    files.setReply(LoopbackHttpServer::okReply("payload"));
    kv::Setup setup;
    setup.menu = &menu;
    userAgrees = true;
    for (const char* path :
         {"/..%2F..%2Fevil.zip", "/.hidden.zip", "/a.zip/", "/a.zip/page", "/x/%2e%2e.exe", "/we%20ird.exe"})
    {
        service.setReply(LoopbackHttpServer::okReply("\\newver\\1\\dlurl\\" + files.url(path)));
        LogCapture log;
        setup.checkForPatch();
        EXPECT_TRUE(log.contains("names no plain .exe or .zip file")) << path;
    }
    EXPECT_TRUE(files.requestLines().empty());
    EXPECT_TRUE(confirmations.empty());
    EXPECT_FALSE(folder.exists("home/Downloads"));
    EXPECT_EQ(menu.count("exit"), 0);
    setup.menu = nullptr;
}
} // namespace
} // namespace apptest
