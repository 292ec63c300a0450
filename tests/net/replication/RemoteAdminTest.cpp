// The remote-admin command line: one call of an admin or game member, blanks for
// underscores, no control characters; and the gate's lock-outs of addresses that guess.
#include "net/replication/RemoteAdmin.h"
#include "net/replication/VoteMessages.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vesk::tyr3;
using namespace vesk::tyr3::net;

namespace
{
TEST(RemoteAdminTest, OnlyOneAdminOrGameCallBecomesAConsoleLine)
{
    struct Row
    {
        const char* command;
        const char* line; // empty: refused
    };
    const Row rows[] = {
        {"admin.kick_Bob", "admin.kick Bob\n"},
        {"game.changeMap__Harbour", "game.changeMap  Harbour\n"},
        {"GAME.setTimeLimit_600", "GAME.setTimeLimit 600\n"},
        {"_admin.ban_7", " admin.ban 7\n"},
        {"admin.kick_1\nrun_evil.con", "admin.kick 1run evil.con\n"},
        {"game.x\rconsole.quit", ""},
        {"run_evil.con", ""},
        {"console.quit", ""},
        {"admin._kick", ""},
        {"admin.", ""},
        {"admin.kick;x", ""},
        {"administrator.kick_1", ""},
        {"if_1", ""},
        {"", ""},
        {"___", ""},
    };
    for (const Row& r : rows)
    {
        testsupport::LogCapture log;
        std::string text(r.command);
        EXPECT_EQ(adminCommandLine(text.c_str(), u32(text.size() + 1)), r.line) << r.command;
    }
}

// Wrong guesses are counted per address: each third one locks the address out for a wait
// that doubles (30, 60, 120 s ...), during which even the right password is not taken; the
// right password before that clears the count.
TEST(RemoteAdminTest, GuessingLocksTheAddressOutForLongerEachTime)
{
    RemoteAdminGate gate;
    const auto matches = [](const std::string& p) { return p == "s3cret"; };
    AdminCommandMessage right, wrong;
    ASSERT_TRUE(right.set("s3cret", "game.timeLimit_99"));
    ASSERT_TRUE(wrong.set("guess", "game.timeLimit_99"));
    const u32 guesser = 0x0A00000A, other = 0x0B00000A;
    testsupport::LogCapture log;
    f64 now = 100.0;
    for (const f64 wait : {30.0, 60.0, 120.0, 240.0})
    {
        for (u32 i = 0; i < RemoteAdminGate::MaxWrongPasswords; ++i)
            EXPECT_EQ(gate.admit(guesser, wrong, true, matches, now), "");
        EXPECT_TRUE(gate.isLockedOut(guesser, now));
        EXPECT_EQ(gate.admit(guesser, right, true, matches, now + wait - 0.5), "") << wait;
        EXPECT_EQ(gate.admit(other, right, true, matches, now), "game.timeLimit 99\n");
        now += wait;
        EXPECT_FALSE(gate.isLockedOut(guesser, now)) << wait;
    }
    EXPECT_EQ(log.messages().size(), 4u) << "one line per lock-out";

    // Two wrong guesses, then the right password: the count starts again.
    RemoteAdminGate fresh;
    for (int round = 0; round < 3; ++round)
    {
        EXPECT_EQ(fresh.admit(guesser, wrong, true, matches, now), "");
        EXPECT_EQ(fresh.admit(guesser, wrong, true, matches, now), "");
        EXPECT_EQ(fresh.admit(guesser, right, true, matches, now), "game.timeLimit 99\n");
    }
    // The longest wait is an hour.
    for (int lockOut = 0; lockOut < 12; ++lockOut)
        for (u32 i = 0; i < RemoteAdminGate::MaxWrongPasswords; ++i)
            fresh.admit(guesser, wrong, true, matches, now += RemoteAdminGate::LongestLockOutSeconds);
    EXPECT_TRUE(fresh.isLockedOut(guesser, now + RemoteAdminGate::LongestLockOutSeconds - 1));
    EXPECT_FALSE(fresh.isLockedOut(guesser, now + RemoteAdminGate::LongestLockOutSeconds));
}

TEST(RemoteAdminTest, ACommandIsReadOnlyWithinItsBuffer)
{
    const char unterminated[8] = {'g', 'a', 'm', 'e', '.', 'a', 'b', 'c'};
    EXPECT_EQ(adminCommandLine(unterminated, sizeof unterminated), "game.abc\n");
}
} // namespace

// Refused commands: an address's first is said with the address, then at most one line a
// second for it, which tells how many were left unsaid and the last of them; a command that
// is no admin call is one of them. Another address's refusals are said and counted on their
// own, however many the first sends.
TEST(RemoteAdminTest, RefusalsAreSaidOnceThenCountedOnceASecondForEachAddress)
{
    RemoteAdminGate gate;
    testsupport::LogCapture log;
    const auto lines = [&]
    {
        std::vector<std::string> texts;
        for (const auto& m : log.messages())
            texts.push_back(m.text);
        log.clear();
        return texts;
    };
    using Lines = std::vector<std::string>;
    const u32 a = 0x0100000A, b = 0x0200000A; // 10.0.0.1, 10.0.0.2
    const std::string why = "admin.kickPlayer: no player has the id 200; nobody was kicked";
    for (int i = 0; i < 300; ++i)
    {
        gate.noteRefusal(a, why, 100.0 + i / 300.0);
        if (i == 150) gate.noteRefusal(b, "admin.banPlayer: no player has the id 9", 100.5);
    }
    EXPECT_EQ(lines(),
              (Lines{"Remote admin command from 10.0.0.1 refused: " + why,
                     "Remote admin command from 10.0.0.2 refused: admin.banPlayer: no player has the id 9"}));
    gate.reportRefusals(100.99);
    EXPECT_EQ(lines(), Lines{}) << "within the second";
    gate.reportRefusals(101.0);
    EXPECT_EQ(
        lines(),
        Lines{"Remote admin: 299 more commands from 10.0.0.1 refused since the last line, the last: " + why});
    gate.reportRefusals(101.4);
    EXPECT_EQ(lines(), Lines{}) << "nothing left unsaid";

    // A refusal within the second of the count's line waits; the next one after it is said
    // with the count of those before it.
    gate.noteRefusal(a, why, 101.5);
    const AdminCommandMessage notAdmin = []
    {
        AdminCommandMessage m;
        m.set("pw", "console.quit");
        return m;
    }();
    EXPECT_EQ(gate.admit(
                  a, notAdmin, true, [](const std::string&) { return true; }, 101.9),
              "");
    EXPECT_EQ(lines(), Lines{});
    gate.noteRefusal(a, why, 102.0);
    EXPECT_EQ(lines(), Lines{"Remote admin command from 10.0.0.1 refused: " + why +
                             " (after 2 more refused since the last line)"});
    gate.reportRefusals(110.0);
    EXPECT_EQ(gate.admit(
                  b, notAdmin, true, [](const std::string&) { return true; }, 110.0),
              "");
    EXPECT_EQ(lines(),
              Lines{"Remote admin command from 10.0.0.2 refused: \"console.quit\" is no admin or game call"});
}

// Refusals from more addresses within a second than the gate keeps: the oldest address's
// count is said before it is forgotten, so nothing is lost unsaid.
TEST(RemoteAdminTest, RefusalsOfMoreAddressesThanKeptLoseNoCount)
{
    RemoteAdminGate gate;
    testsupport::LogCapture log;
    const f64 now = 50.0;
    const u32 first = 0x0100000A;
    gate.noteRefusal(first, "x", now);
    gate.noteRefusal(first, "y", now + 0.1);
    for (u32 i = 1; i < RemoteAdminGate::MaxAddresses; ++i)
        gate.noteRefusal(first + (i << 8), "x", now + 0.2);
    log.clear();
    gate.noteRefusal(0x0A0A0A0A, "z", now + 0.3);
    const auto messages = log.messages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].text,
              "Remote admin: 1 more commands from 10.0.0.1 refused since the last line, the last: y");
    EXPECT_EQ(messages[1].text, "Remote admin command from 10.10.10.10 refused: z");
}
