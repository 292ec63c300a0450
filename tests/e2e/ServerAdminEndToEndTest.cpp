// The dedicated server as its operator runs it: the saved ban list, run back through the Admin
// object when the server starts, without being rewritten meanwhile, and saved again after the
// next change; the one line it prints on the terminal; a second server on its port refused,
// and a server whose settings file cannot be read whole.
#include "LoopbackPeers.h"
#include "ProgramRun.h"
#include "StrangerPeer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

namespace
{
using e2etest::freeLoopbackPort;
using e2etest::ProgramRun;
using e2etest::RunResult;

TEST_F(ProgramRun, DedicatedServerRunsItsBanListBack)
{
    quitAfterFrames(3);
    write("Tests/Quit.con", "admin.addAddressToBanList 10.0.0.9\n"
                            "FileManager.copyFile Tests/Marker.txt Tests/Done.txt\n"
                            "quit\n");
    const std::uint16_t port = freeLoopbackPort();
    ASSERT_NE(port, 0);
    write("Settings/ServerSettings.con",
          "game.setServerIP 127.0.0.1\ngame.setServerPort " + std::to_string(port) + "\n");
    write("Settings/banlist.con", "admin.addAddressToBanList 10.0.0.7:1234\n");
    const RunResult result = run({"+restart", "1", "+dedicated", "1"}, 60, "kv2031-no-video");
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(read("Tests/Done.txt"), "frames turned\n");
    // The address of the file reached the server: the save after the new entry holds both.
    EXPECT_EQ(readUser("Settings/banlist.con"),
              "admin.addAddressToBanList 10.0.0.7:1234\nadmin.addAddressToBanList 10.0.0.9:0\n");
}

class DedicatedServerPort : public e2etest::LoopbackPeers
{
protected:
    e2etest::Peer first{"first", "Dedicated server"}, second{"second", "Dedicated server"};
};

// The server tells its operator on the terminal, in one line, what it hosts, where, and how to
// stop it. A second server on the address and port the first holds (the same settings)
// refuses to start with exit status 2 and says why; the first serves on.
TEST_F(DedicatedServerPort, TheServerSaysWhereItRunsAndASecondOneOnItsPortIsRefused)
{
    const std::string address = serveOnFreePort();
    ASSERT_FALSE(address.empty());
    ASSERT_TRUE(startPeer(first, {"+restart", "1", "+dedicated", "1"}, "kv2031-no-video"));
    // Its first answer comes once it hosts.
    ASSERT_TRUE(ask(first, "Debug.logNetworkObjects")) << allLogs();
    const std::string said = read(folderOf(first) + "stdout.txt");
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_NE(said.find("level Sample on " + address), std::string::npos) << said;
    EXPECT_NE(said.find("stop it with Ctrl+C"), std::string::npos) << said;

    ASSERT_TRUE(startPeer(second, {"+restart", "1", "+dedicated", "1"}, "kv2031-no-video"));
    const RunResult refused = ProgramRun::waitFor(second.pid, 60);
    second.pid = 0;
    ASSERT_TRUE(refused.finished) << "the second server runs on the port the first holds";
    EXPECT_EQ(refused.exitCode, 2);
    const std::string why = read(folderOf(second) + "stderr.txt");
    EXPECT_NE(why.find(address + " is in use by another program"), std::string::npos) << why;
    EXPECT_EQ(read(folderOf(second) + "stdout.txt"), "") << "the refused server says it hosts";

    ASSERT_TRUE(ask(first, "Debug.logNetworkObjects")) << "the first server stopped";
    stop(first);
}

// The operator's settings file (the shipped one with an address and a port added) with a zero
// byte in its first line, or with a password line written wrong each way a person writes one
// wrong (blanks without quotes, a misspelt key, cut inside its quotes at the end of the file):
// the server does not come up on what it could take (all addresses, no password: a client who
// gives none would join), but says which file and lines and how to mend them, on the terminal
// and in its log, and ends with the status of a failed start; the file stays as it was.
TEST_F(DedicatedServerPort, AServerWhoseSettingsFileCannotBeReadWholeDoesNotStart)
{
    const std::string shipped = read("Settings/ServerSettings.con");
    const std::uint16_t port = freeLoopbackPort();
    ASSERT_NE(port, 0);
    const std::string added =
        "\ngame.setServerIP 127.0.0.1\ngame.setServerPort " + std::to_string(port) + "\n";
    std::string zeroByte = shipped;
    zeroByte.insert(zeroByte.find(' '), 1, '\0');
    zeroByte += added + "game.serverPassword s3cret\n";
    const std::string failing =
        shipped + added +
        "game.serverPassword kv secret 9\ngame.serverPasword kvsecret9\ngame.serverPassword \"kvsec";
    const auto line = [&](int after)
    { return std::to_string(std::count(failing.begin(), failing.end(), '\n') - 1 + after); };
    const std::filesystem::path file = std::filesystem::path(homeOf(first)) / "Settings/ServerSettings.con";
    const struct
    {
        std::string text, why;
    } cases[] = {
        {zeroByte, file.string() +
                       " holds a zero byte in line 1, so the settings from there on would be lost: "
                       "remove it from that line (or delete the file to start from the shipped "
                       "settings)"},
        {failing,
         file.string() + " lines " + line(0) + " (Properties only takes one argument!), " + line(1) +
             " (Unknown object or method!) and " + line(2) +
             " (no closing '\"'!) could not be run, so what they set would be lost: mend those lines (or "
             "delete the file to start from the shipped settings)"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.why);
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary | std::ios::trunc) << c.text;
        std::filesystem::remove(std::filesystem::path(install) / (folderOf(first) + "stderr.txt"));
        for (const std::filesystem::path& log : logFiles())
            std::filesystem::remove(log);

        ASSERT_TRUE(startPeer(first, {"+restart", "1", "+dedicated", "1"}, "kv2031-no-video"));
        // While it runs, a client who gives no password tries to join (an answer on loopback
        // takes far less than the half second each try waits).
        {
            e2etest::Stranger stranger(port);
            int joined = -1000;
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (joined < 0 && running(first) && std::chrono::steady_clock::now() < deadline)
                joined = stranger.join("", 500);
            EXPECT_LT(joined, 0) << "a client who gives no password joins";
        }
        const RunResult refused = ProgramRun::waitFor(first.pid, 60);
        first.pid = 0;
        ASSERT_TRUE(refused.finished) << "the server runs on the settings it could take";
        EXPECT_EQ(refused.exitCode, 2);
        const std::string said = read(folderOf(first) + "stderr.txt");
        EXPECT_NE(said.find("The server's settings could not be read or run whole: " + c.why),
                  std::string::npos)
            << said;
        EXPECT_EQ(read(folderOf(first) + "stdout.txt"), "") << "the server says it hosts";
        const std::string log = logOf(first);
        EXPECT_NE(log.find(c.why), std::string::npos) << log;
        EXPECT_EQ(log.find("Hosting level"), std::string::npos) << log;
        EXPECT_EQ(log.find("kvsec"), std::string::npos) << "the password is in the log";
        EXPECT_EQ(readFile(file), c.text) << "the file was written over";
    }
}
} // namespace
