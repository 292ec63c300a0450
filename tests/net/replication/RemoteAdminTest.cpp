// The remote-admin command line: one call of an admin or game member, blanks for
// underscores, no control characters.
#include "net/replication/RemoteAdmin.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>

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

TEST(RemoteAdminTest, ACommandIsReadOnlyWithinItsBuffer)
{
    const char unterminated[8] = {'g', 'a', 'm', 'e', '.', 'a', 'b', 'c'};
    EXPECT_EQ(adminCommandLine(unterminated, sizeof unterminated), "game.abc\n");
}
} // namespace
