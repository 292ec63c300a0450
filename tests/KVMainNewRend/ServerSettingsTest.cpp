/*
 * Checks how the server settings record travels to its console script and back. Most tests put a
 * script in a temporary program folder or save a record, let the fixture's Setup load it, and
 * compare the record, the file's text, the damage message or the log. The Setup keeps its current
 * record and the last damage text between calls, so tests that run several cases reset or
 * overwrite them. The last group needs no folder and tests the record's own rules and the helpers
 * for names and addresses.
 */
#include "AppTestSupport.h"

#include "KVMainNewRend/SettingsPaths.h"

#include "console/IConsole.h"
#include "foundation/PasswordText.h"
#include "platform/win32/SystemInfo.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sys/stat.h>

using namespace kv;

namespace
{
constexpr const char* File = "Settings/ServerSettings.con";

// The members depend on each other in the order they are declared: the folder comes first, then
// the subsystems, then the Setup. They are destroyed in reverse, so the Setup goes while the
// console and the folder still exist.
class ServerSettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder.write("Settings/Default.con", "");
        // The console is there because the subsystems member was constructed before SetUp() runs.
        vesk::tyr3::io::mainConsole->setUseRelativePaths(false);
    }
    // Reads the file anew on each call, so the result is what is on disk now.
    std::vector<std::string> fileLines() const { return splitLines(folder.read(File)); }

    // What the file holds, not where it goes: the per-user folder is the program folder.
    apptest::ProgramFolder folder{apptest::ProgramFolder::HomeInProgramFolder};
    apptest::SubsystemScope subsystems;
    kv::Setup setup;
};

// A record with every field away from its default.
ServerSettings changedRecord()
{
    ServerSettings s;
    s.serverName = "Korvath Ridge";
    s.dedicated = true;
    s.gamePlayMode = ServerModeTdm;
    s.gameTime = 25;
    s.maxPlayers = 48;
    s.scoreLimit = 150;
    s.numberOfRounds = 3;
    s.spawnTime = 12;
    s.spawnDelay = 4;
    s.gameStartDelay = 30;
    s.roundStartDelay = 7;
    s.soldierFriendlyFire = 50;
    s.vehicleFriendlyFire = 25;
    s.ticketRatio = 150;
    s.internet = true;
    s.blueTeamRatio = 2;
    s.redTeamRatio = 3;
    s.coopAiSkill = 40;
    s.coopCpu = 60;
    s.password = "hunter2";
    s.autoBalanceTeams = true;
    s.nameTagDistance = 80;
    s.nameTagDistanceScope = 400;
    s.bandwidthChokeLimit = 12000;
    s.maxAllowedConnectionType = ServerCTCable256Kbps;
    s.allowNoseCam = false;
    s.freeCamera = true;
    s.externalViews = false;
    // This value and the 1.25 below are exact in binary, so the six decimals in the file read back
    // to the very same floats.
    s.kickBack = 0.5f;
    s.kickBackOnSplash = 1.25f;
    s.soldierFriendlyFireOnSplash = 10;
    s.vehicleFriendlyFireOnSplash = 20;
    // The calls must run in this order, as a welcome line is taken only when it is the next free
    // one.
    s.setWelcomeMessage(0, "Welcome");
    // The underscore turns into a blank when the text is stored, which is why the file is expected
    // to hold "No camping".
    s.setWelcomeMessage(1, "No_camping");
    s.setWelcomeMessage(2, "Have fun");
    s.serverIP = "127.0.0.1";
    s.serverPort = 23000;
    s.maxPlayersPerAddress = 2;
    s.exemptLocalAddresses = true;
    s.remoteAdminPassword = "s3cret";
    return s;
}

TEST_F(ServerSettingsTest, SavedRecordLoadsBackTheSame)
{
    const ServerSettings saved = changedRecord();
    setup.saveServerSettings(saved);
    // Saving leaves the record in the Setup too, so no separate load is needed for this check.
    EXPECT_EQ(setup.serverSettings, saved);
    // A second program reads the same file.
    kv::Setup* first = theSetup;
    {
        kv::Setup other;
        // This Setup starts without the saved values, so equality here can come only from the
        // file.
        EXPECT_EQ(other.loadServerSettings(), saved);
    }
    // Making a second Setup can change the global pointer. It is put back after the second one is
    // gone, so that it does not point to a dead object.
    theSetup = first;
}

TEST_F(ServerSettingsTest, DefaultRecordWithEmptyAddressLoadsBack)
{
    ServerSettings saved;
    saved.serverName = "Plain";
    setup.saveServerSettings(saved);
    EXPECT_EQ(setup.serverSettings, saved);
    // The address comes just before the port, which is last, hence size() - 2. An empty address is
    // still written, as a command with no argument, and must load back as empty.
    EXPECT_EQ(fileLines()[fileLines().size() - 2], "game.setServerIP ");
}

// The lines that show the file's form: every field, its spelling and its number format.
TEST_F(ServerSettingsTest, FileHoldsOneLinePerField)
{
    setup.saveServerSettings(changedRecord());
    // The whole list is compared, so order, letter case and the blank line before each welcome
    // text count. Flags are 0 or 1, modes and connection types go by name, floats have six
    // decimals, and texts are quoted while the address is not. A new setting needs its line here.
    const std::vector<std::string> expected = {
        "game.serverName \"Korvath Ridge\"",
        "game.serverDedicated 1",
        "game.serverGamePlayMode GPM_TDM",
        "game.serverGameTime 25",
        "game.serverMaxPlayers 48",
        "game.serverScoreLimit 150",
        "game.serverInternet 1",
        "game.serverNumberOfRounds 3",
        "game.serverSpawnTime 12",
        "game.serverSpawnDelay 4",
        "game.serverGameStartDelay 30",
        "game.serverGameRoundStartDelay 7",
        "game.serverSoldierFriendlyFire 50",
        "game.serverVehicleFriendlyFire 25",
        "game.serverTicketRatio 150",
        "game.serverBlueTeamRatio 2",
        "game.serverRedTeamRatio 3",
        "game.serverCoopAiSkill 40",
        "game.serverCoopCpu 60",
        "game.serverPassword \"hunter2\"",
        "",
        "game.serverWelcomeMessage 0 \"Welcome\"",
        "",
        "game.serverWelcomeMessage 1 \"No camping\"",
        "",
        "game.serverWelcomeMessage 2 \"Have fun\"",
        "game.ServerBandwidthChokeLimit 12000",
        "game.serverMaxAllowedConnectionType CTCable256Kbps",
        "game.ServerAllowNoseCam 0",
        "game.ServerFreeCamera 1",
        "game.ServerExternalViews 0",
        "game.ServerAutoBalanceTeams 1",
        "game.ServerNameTagDistance 80",
        "game.ServerNameTagDistanceScope 400",
        "game.ServerKickBack 0.500000",
        "game.ServerKickBackOnSplash 1.250000",
        "game.setServerSoldierFriendlyFireOnSplash 10",
        "game.setServerVehicleFriendlyFireOnSplash 20",
        "game.serverMaxPlayersPerAddress 2",
        "game.serverExemptLocalAddresses 1",
        "game.serverRemoteAdminPassword \"s3cret\"",
        "game.setServerIP 127.0.0.1",
        "game.setServerPort 23000",
    };
    EXPECT_EQ(fileLines(), expected);
}

// The file holds both passwords as plain text, so only its owner may read or write it.
TEST_F(ServerSettingsTest, FileIsPrivateToItsOwner)
{
    setup.saveServerSettings(changedRecord());
    struct stat status = {};
    ASSERT_EQ(::stat((folder / File).c_str(), &status), 0);
    // The mask drops the file type bits that st_mode also carries and leaves the permissions.
    EXPECT_EQ(status.st_mode & 0777, 0600u);
}

// What loading makes of the script's values.
TEST_F(ServerSettingsTest, LoadingAppliesTheLimits)
{
    // Each case is one script and a check of the record it gives. The check is a std::function
    // because some of the lambdas capture the long strings below, which outlive the table.
    struct Case
    {
        const char* name;
        std::string script;
        std::function<void(const ServerSettings&)> check;
    };
    // Both strings are longer than their limit: the 40 letters are cut to 31 for the name, the 35
    // to 30 for the password.
    const std::string forty(40, 'n');
    const std::string longPassword(35, 'p');
    // Values that are not accepted leave the default in place: an unknown mode stays conquest's
    // ServerModeCq, and CTNumTypes, which is a known name but no type, leaves ServerCTLanT1. Some
    // commands are written with "set" and some without, since both spellings run.
    const std::vector<Case> cases = {
        {"UnderscoresBecomeBlanks", "game.serverName Ridge_Top_Server\n",
         [](const ServerSettings& s) { EXPECT_EQ(s.serverName, "Ridge Top Server"); }},
        {"LongNameIsCut", "game.serverName " + forty + "\n",
         [&](const ServerSettings& s) { EXPECT_EQ(s.serverName, forty.substr(0, 31)); }},
        {"LongPasswordIsCut", "game.serverPassword " + longPassword + "\n",
         [&](const ServerSettings& s) { EXPECT_EQ(s.password, longPassword.substr(0, 30)); }},
        {"MaxPlayersStopAt64", "game.serverMaxPlayers 100\n",
         [](const ServerSettings& s) { EXPECT_EQ(s.maxPlayers, 64); }},
        {"ModeByNameAndNumber", "game.serverGamePlayMode GPM_COOP\n",
         [](const ServerSettings& s) { EXPECT_EQ(s.gamePlayMode, ServerModeCoop); }},
        {"UnknownModeKeepsDefault", "game.serverGamePlayMode GPM_NONE\n",
         [](const ServerSettings& s) { EXPECT_EQ(s.gamePlayMode, ServerModeCq); }},
        {"ConnectionTypeNumTypesIsIgnored", "game.serverMaxAllowedConnectionType CTNumTypes\n",
         [](const ServerSettings& s) { EXPECT_EQ(s.maxAllowedConnectionType, ServerCTLanT1); }},
        {"ConnectionTypeByName", "game.setServerMaxAllowedConnectionType CTModem56Kbps\n",
         [](const ServerSettings& s) { EXPECT_EQ(s.maxAllowedConnectionType, ServerCTModem56Kbps); }},
        {"BadAddressIsRefused", "game.setServerIP 1.2.3.4;quit\n",
         [](const ServerSettings& s) { EXPECT_EQ(s.serverIP, ""); }},
        {"WelcomeLinesInOrder", "game.serverWelcomeMessage 0 a_b\ngame.setServerWelcomeMessage 1 c\n",
         [](const ServerSettings& s)
         {
             // One line came through each spelling of the command, and both count toward the same
             // list.
             EXPECT_EQ(s.welcomeMessageCount, 2);
             EXPECT_EQ(s.welcomeMessages[0], "a b");
         }},
        {"BadLineIsSkippedTheRestRuns", "game.serverGameTime many\ngame.serverScoreLimit 9\n",
         [](const ServerSettings& s) { EXPECT_EQ(s.scoreLimit, 9); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A load keeps the old name and password when the script sets none, so without this reset
        // a case would see the texts of the one before.
        setup.serverSettings = ServerSettings();
        folder.write(File, c.script);
        c.check(setup.loadServerSettings());
    }
}

// More players than the server holds: the setting takes what it holds and says so once, in
// the log file (the level the log file takes).
TEST_F(ServerSettingsTest, APlayerLimitBeyondWhatTheServerHoldsIsClampedWithOneLogLine)
{
    testsupport::LogCapture log;
    // Counts over everything captured so far. The second check therefore expects 1 again: the
    // quiet load must add nothing to the first message.
    const auto told = [&]
    {
        const auto lines = log.messages();
        return std::count_if(lines.begin(), lines.end(),
                             [](const auto& m)
                             {
                                 return m.level == vesk::tyr3::LogLog &&
                                        m.text.find("the server holds at most 64 players") !=
                                            std::string::npos;
                             });
    };
    folder.write(File, "game.serverMaxPlayers 100\n");
    EXPECT_EQ(setup.loadServerSettings().maxPlayers, MaxServerPlayers);
    EXPECT_EQ(told(), 1);
    folder.write(File, "game.serverMaxPlayers 64\n");
    EXPECT_EQ(setup.loadServerSettings().maxPlayers, 64);
    EXPECT_EQ(told(), 1) << "a limit it holds is taken quietly";
}

// The expected name is asked of the same system call instead of being fixed, so the test holds on
// any machine. Where the call fails, the name stays empty.
TEST_F(ServerSettingsTest, EmptyNameTakesTheComputerName)
{
    folder.write(File, "game.serverName \"\"\n");
    std::string computer;
    const bool known = platform::win32::getComputerName(computer, 15);
    EXPECT_EQ(setup.loadServerSettings().serverName, known ? computer : "");
}

// Loading starts from the defaults, but the name, the password and the welcome texts stay.
TEST_F(ServerSettingsTest, MissingFileLeavesDefaultsAndKeptTexts)
{
    // The kept texts come from the record already in the Setup, not from a file, as there is none.
    setup.serverSettings = changedRecord();
    std::filesystem::remove(folder / File);
    const ServerSettings loaded = setup.loadServerSettings();
    ServerSettings expected;
    expected.serverName = "Korvath Ridge";
    expected.password = "hunter2";
    // Only the texts are copied and not their count. Loading sets the count back to 0, so the old
    // texts stay in the array but lines from a script fill it from the start again.
    expected.welcomeMessages = changedRecord().welcomeMessages;
    EXPECT_EQ(loaded, expected);
    EXPECT_EQ(loaded.welcomeMessageCount, 0);
}

// Quotes and line breaks in the texts never become commands of their own.
TEST_F(ServerSettingsTest, TextsCannotAddCommands)
{
    ServerSettings s;
    // Each text tries to close its quotes, begin a new line and run a command there. The name also
    // ends in a rem that would swallow the leftover quote.
    s.serverName = "Evil\"\ngame.serverMaxPlayers 3\nrem \"";
    // A carriage return is tried here, as it may not end a line either.
    s.password = "pw\"\rgame.serverScoreLimit 7";
    s.setWelcomeMessage(0, "hi\"\ngame.serverSpawnTime 1");
    // The address is written without quotes, so nothing would hold a line break inside it.
    s.serverIP = "1.2.3.4\ngame.serverGameTime 99";
    setup.saveServerSettings(s);
    const ServerSettings& loaded = setup.serverSettings;
    // Had the smuggled commands run, these would be 3, 7, 1 and 99 instead of the defaults.
    EXPECT_EQ(loaded.maxPlayers, ServerSettings().maxPlayers);
    EXPECT_EQ(loaded.scoreLimit, 0);
    EXPECT_EQ(loaded.spawnTime, 20);
    EXPECT_EQ(loaded.gameTime, 0);
    // An address with a bad character is dropped whole, since one with parts cut out could be some
    // other host.
    EXPECT_EQ(loaded.serverIP, "");
    // For the name only the quotes and line breaks go. What is left of the commands is harmless
    // text within one quoted argument.
    EXPECT_EQ(loaded.serverName, "Evilgame.serverMaxPlayers 3rem ");
}

// A server whose settings file is missing comes up no more open than on the shipped file: the
// defaults of who may come in and how the server is reached are the shipped file's.
TEST_F(ServerSettingsTest, WhatOpensTheServerDefaultsToTheShippedFilesValues)
{
    std::ifstream in(std::string(KV_DATA_DIR) + "/" + File, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    // An unreadable file would give an empty text, which loads as the defaults, and every
    // comparison below would pass without having tested anything.
    ASSERT_FALSE(text.empty());
    folder.write(File, text);
    const ServerSettings shipped = setup.loadServerSettings();
    const ServerSettings defaults;
    EXPECT_FALSE(defaults.internet);
    EXPECT_EQ(shipped.internet, defaults.internet);
    EXPECT_EQ(shipped.dedicated, defaults.dedicated);
    EXPECT_EQ(shipped.maxPlayers, defaults.maxPlayers);
    EXPECT_EQ(shipped.maxPlayersPerAddress, defaults.maxPlayersPerAddress);
    EXPECT_EQ(shipped.exemptLocalAddresses, defaults.exemptLocalAddresses);
    EXPECT_EQ(shipped.maxAllowedConnectionType, defaults.maxAllowedConnectionType);
    // Checked against empty as well as against the default, so the two cannot both change to some
    // password unnoticed.
    EXPECT_EQ(shipped.remoteAdminPassword, "");
    EXPECT_EQ(shipped.remoteAdminPassword, defaults.remoteAdminPassword);
    EXPECT_EQ(shipped.serverIP, defaults.serverIP);
    EXPECT_EQ(shipped.serverPort, defaults.serverPort);
}

// A settings file that cannot be read whole, or holds lines that fail to run: loading names the
// file, its lines (what failed in each, never what they hold) and how to mend it, and saving
// leaves the file as it is (the record lacks what the rest of it holds); a whole file loads
// without a word and is written.
TEST_F(ServerSettingsTest, AFileThatCannotBeReadWholeIsNamedAndNotWrittenOver)
{
    using namespace std::string_literals;
    const std::string zeroByteMend = "remove it from that line (or delete the file";
    const std::string lineMend = "mend that line (or delete the file";
    const std::string linesMend = "mend those lines (or delete the file";
    folder.write("Settings/Extra.con", "game.serverMaxPlayers 12\ngame.serverMaxPlayer 12\n");
    const struct
    {
        const char* what;
        // A std::string, because some texts hold zero bytes. Their literals carry the s suffix,
        // without which the text would end at the first zero.
        std::string text;
        std::string named; // "" for a whole file
        std::string mend;
    } cases[] = {
        {"in the first line", "game.server\0Name Ridge\ngame.serverPassword secret\n"s,
         "ServerSettings.con holds a zero byte in line 1", zeroByteMend},
        {"before the address line", "game.serverPassword secret\n\0game.setServerIP 127.0.0.1\n"s,
         "ServerSettings.con holds a zero byte in line 2", zeroByteMend},
        {"padding after the last line", "game.serverPassword secret\n"s + std::string(8, '\0'),
         "ServerSettings.con holds a zero byte in line 2", zeroByteMend},
        // The three ways a password line is written wrong.
        {"cut inside its quotes at the end", "game.serverName Ridge\ngame.serverPassword \"kvsec",
         "ServerSettings.con line 2 (no closing '\"'!) could not be run, so what it sets would be lost",
         lineMend},
        {"blanks without quotes", "game.serverPassword kv secret 9\n",
         "ServerSettings.con line 1 (Properties only takes one argument!) could not be run", lineMend},
        {"a misspelt key", "game.serverPasword kvsecret9\n",
         "ServerSettings.con line 1 (Unknown object or method!) could not be run", lineMend},
        {"a line too long to run",
         "game.serverName Ridge\n\ngame.serverPassword " + std::string(1100, 'p') + "\n",
         "ServerSettings.con line 3 (a line of 1120 characters (at most 1022) is not run) could not be run",
         lineMend},
        {"several lines",
         "game.serverPasword a\ngame.serverScoreLimit 9\ngame.serverPassword a b\nrem x\n"
         "game.serverGameTime many\n",
         "ServerSettings.con lines 1 (Unknown object or method!), 3 (Properties only takes one argument!) "
         "and 5 "
         "(game.serverGameTime: argument 1 \"many\" is not a int; the call is refused) could not be run, so "
         "what they set would be lost",
         linesMend},
        {"values the settings do not take",
         "game.setServerIP 1.2.3.4;quit\ngame.serverGamePlayMode GPM_NONE\n"
         "game.serverMaxAllowedConnectionType CTFast\n",
         "ServerSettings.con lines 1 (game.serverIP: \"1.2.3.4;quit\" is no address (a dotted address or a "
         "host name)), 2 (game.serverGamePlayMode: unknown game play mode \"GPM_NONE\") and 3 "
         "(game.serverMaxAllowedConnectionType: unknown connection type \"CTFast\") could not be run",
         linesMend},
        {"a line of a file it runs", "run Settings/Extra.con\n",
         "ServerSettings.con line 2 of " + (folder / "Settings/Extra.con") +
             " (Unknown object or method!) could not be run",
         lineMend},
        {"whole", "game.serverPassword secret\n"s, "", ""},
        {"whole, its last line unended", "game.serverPassword \"kv secret 9\"", "", ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        folder.write(File, c.text);
        // A new capture for each case, so a message from an earlier one cannot satisfy the log
        // check at the end.
        testsupport::LogCapture log;
        setup.loadServerSettings();
        // The record saved differs from what any of the scripts holds, so a write would show in
        // the file's text.
        setup.saveServerSettings(changedRecord());
        if (c.named.empty())
        {
            EXPECT_TRUE(setup.serverSettingsDamage.empty()) << setup.serverSettingsDamage;
            // For a whole file the save goes through, and the Setup now holds the new record.
            EXPECT_EQ(setup.serverSettings, changedRecord());
            continue;
        }
        EXPECT_NE(setup.serverSettingsDamage.find(c.named), std::string::npos) << setup.serverSettingsDamage;
        EXPECT_NE(setup.serverSettingsDamage.find(c.mend), std::string::npos) << setup.serverSettingsDamage;
        // The cut password and the one under the misspelt key both contain these letters, so a
        // message that quoted the failing line would be caught here.
        EXPECT_EQ(setup.serverSettingsDamage.find("kvsec"), std::string::npos) << "the password is shown";
        // Compared as a whole, zero bytes included: not even a repaired version may take the
        // file's place.
        EXPECT_EQ(folder.read(File), c.text) << "the damaged file was written over";
        EXPECT_TRUE(log.contains("not written over"));
    }
}

// The file as it is when the record is saved counts, not as it was loaded: a line written
// wrong by hand while a server runs (its round's end saves the record) is not written over,
// and the running record stays; once the file is mended, the next save writes it.
TEST_F(ServerSettingsTest, AFileDamagedSinceItWasLoadedIsNotWrittenOver)
{
    folder.write(File, "game.serverName Ridge\n");
    const ServerSettings running = setup.loadServerSettings();
    // The file was whole when loaded, so the refusal below cannot come from a damage text left by
    // the load.
    ASSERT_TRUE(setup.serverSettingsDamage.empty()) << setup.serverSettingsDamage;
    // Blanks without quotes make three arguments where the command takes one, so this line fails
    // to run.
    const std::string edited = "game.serverName Ridge\ngame.serverPassword kv secret 9\n";
    folder.write(File, edited);
    {
        testsupport::LogCapture log;
        // Saves the running record, as a server would. The save has to look at the file again
        // before it writes.
        setup.saveServerSettings(setup.getServerSettings());
        EXPECT_EQ(folder.read(File), edited) << "the operator's line is gone";
        EXPECT_TRUE(log.contains("not written over"));
        // Looking at the damaged file must not bring its values into the running record either.
        EXPECT_EQ(setup.serverSettings, running);
    }

    // The quotes make the password one argument, so the file is whole again and the next save may
    // replace it.
    folder.write(File, "game.serverName Ridge\ngame.serverPassword \"kv secret 9\"\n");
    setup.saveServerSettings(changedRecord());
    // The successful save also clears the damage text that the refused one left.
    EXPECT_TRUE(setup.serverSettingsDamage.empty()) << setup.serverSettingsDamage;
    EXPECT_EQ(setup.serverSettings, changedRecord());
}

// What the program writes itself, and what it ships, runs without a failing line: it never
// stands in its own way when it loads them again.
TEST_F(ServerSettingsTest, TheShippedFileAndTheFilesTheProgramWritesRunWithoutAFailingLine)
{
    std::ifstream in(std::string(KV_DATA_DIR) + "/" + File, std::ios::binary);
    const std::string shipped((std::istreambuf_iterator<char>(in)), {});
    // Without this check a missing file would pass as an empty script with no failing line.
    ASSERT_FALSE(shipped.empty());
    folder.write(File, shipped);
    {
        testsupport::LogCapture log;
        setup.loadServerSettings();
        EXPECT_TRUE(setup.serverSettingsDamage.empty()) << setup.serverSettingsDamage;
        EXPECT_FALSE(log.contains("script error")) << "the shipped file";
    }

    ServerSettings awkward = changedRecord();
    // Blanks at both ends, quotes, an underscore and a tab are what could break a quoted argument
    // when the name is written.
    awkward.serverName = "  \"Quoted\" _ name\t ";
    awkward.password = "kv secret 9";
    awkward.remoteAdminPassword = "a b";
    awkward.serverIP = "not an address";
    for (i32 i = 1; i < MaxWelcomeLines; ++i)
        awkward.setWelcomeMessage(i, i % 2 ? "" : "rem \"x\" endIf");
    for (const ServerSettings& record : {ServerSettings(), changedRecord(), awkward})
    {
        // Cleared first, so a message found after the load belongs to this record.
        setup.serverSettingsDamage.clear();
        setup.saveServerSettings(record);
        // Starts after the save, so only what the load logs is looked at.
        testsupport::LogCapture log;
        setup.loadServerSettings();
        EXPECT_TRUE(setup.serverSettingsDamage.empty()) << setup.serverSettingsDamage << "\n"
                                                        << folder.read(File);
        EXPECT_FALSE(log.contains("script error")) << folder.read(File);
    }
}

// A password written in quotes with blanks, or with underscores for them, and a password typed
// with blanks on the host page (saved and read back) are the password a player types.
TEST_F(ServerSettingsTest, APasswordWithBlanksIsTheOneAPlayerTypes)
{
    // The file may give blanks in quotes or as underscores, and both forms must match the same
    // typed password.
    for (const char* line : {"game.serverPassword \"kv secret 9\"\n", "game.serverPassword kv_secret_9\n"})
    {
        folder.write(File, line);
        const ServerSettings loaded = setup.loadServerSettings();
        EXPECT_TRUE(setup.serverSettingsDamage.empty()) << setup.serverSettingsDamage;
        EXPECT_TRUE(vesk::tyr3::samePasswordText("kv secret 9", loaded.password)) << line;
        // One wrong digit must fail, so the comparison above does not pass just because it accepts
        // too much.
        EXPECT_FALSE(vesk::tyr3::samePasswordText("kv secret 8", loaded.password)) << line;
    }
    ServerSettings typed;
    typed.password = "kv secret 9";
    typed.remoteAdminPassword = "kv sec 1";
    // Both passwords go through the file here, which shows that they are written in a form that
    // keeps their blanks.
    setup.saveServerSettings(typed);
    EXPECT_TRUE(vesk::tyr3::samePasswordText("kv secret 9", setup.serverSettings.password));
    EXPECT_TRUE(vesk::tyr3::samePasswordText("kv sec 1", setup.serverSettings.remoteAdminPassword));
}

TEST_F(ServerSettingsTest, UnwritableFileIsReported)
{
    // A folder at the target's path makes the write fail for any user, root included, which a
    // permission bit would not do.
    std::filesystem::create_directories(folder / "Settings/Folder");
    EXPECT_FALSE(writeSettingsFile("Settings/Folder", "x", true));
    // The failed write must not have removed or replaced what stood there.
    EXPECT_TRUE(std::filesystem::is_directory(folder / "Settings/Folder"));
}

TEST(ServerSettingsRecord, WelcomeLinesFillInOrderOnly)
{
    struct Step
    {
        i32 line;
        const char* text;
        i32 countAfter;
    };
    const std::vector<Step> steps = {
        {1, "early", 0},                      // out of order: ignored
        {0, "first", 1},     {0, "again", 1}, // a stored line is not replaced
        {-1, "negative", 1}, {1, "___", 2},   // underscores only: blanks
    };
    ServerSettings s;
    for (const Step& step : steps)
    {
        s.setWelcomeMessage(step.line, step.text);
        EXPECT_EQ(s.welcomeMessageCount, step.countAfter) << step.line << " " << step.text;
    }
    EXPECT_EQ(s.getWelcomeMessage(0), "first");
    // The three underscores became three blanks, and that still counts as a stored line.
    EXPECT_EQ(s.getWelcomeMessage(1), "   ");
    EXPECT_EQ(s.getWelcomeMessage(2), "");
    // Asking past the last line gives an empty text, not an error.
    EXPECT_EQ(s.getWelcomeMessage(10), "");
    // Two lines are stored, so these eight fill the record up to its ten.
    for (i32 i = 2; i < 10; ++i)
        s.setWelcomeMessage(i, "line");
    // Number 10 is the next in order, so here it is the array's end and not the order that refuses
    // it.
    s.setWelcomeMessage(10, "eleventh");
    EXPECT_EQ(s.welcomeMessageCount, 10);
    EXPECT_EQ(s.getWelcomeMessage(10), "");
}

// Numbers out of range get a name too: a mode falls back to the default GPM_CQ, a connection type
// to CTNumTypes, which loading ignores.
TEST(ServerSettingsRecord, NamesOfModesAndConnectionTypes)
{
    EXPECT_STREQ(gamePlayModeName(ServerModeCoop), "GPM_COOP");
    EXPECT_STREQ(gamePlayModeName(9), "GPM_CQ");
    EXPECT_STREQ(connectionTypeName(7), "CTNumTypes");
    EXPECT_STREQ(connectionTypeName(-1), "CTNumTypes");
    EXPECT_STREQ(connectionTypeName(ServerCTConnecting), "CTConnecting");
    i32 value = 0;
    // The parsers take a number in place of a name, but it must be in range and be the whole text:
    // "5" is no mode, and "2x" is refused for what follows the digit.
    EXPECT_TRUE(parseConnectionType("3", value));
    EXPECT_EQ(value, 3);
    EXPECT_FALSE(parseGamePlayMode("5", value));
    EXPECT_FALSE(parseGamePlayMode("2x", value));
}

// An empty address is valid and means none is set. A blank, a quote or a line break could end the
// argument when the address is written unquoted. A hyphen is refused only at the start, and a
// colon because the port is a setting of its own.
TEST(ServerSettingsRecord, ServerAddressTexts)
{
    for (const char* good : {"", "127.0.0.1", "game-host.example", "localhost"})
        EXPECT_TRUE(isValidServerAddressText(good)) << good;
    for (const char* bad : {"1.2.3.4 +makeArchive", "a\"b", "host\n", "-x", "a/b", "a:1"})
        EXPECT_FALSE(isValidServerAddressText(bad)) << bad;
}
} // namespace
