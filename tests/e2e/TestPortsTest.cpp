// The ports the cases draw for their servers: a port one test process drew is never another's,
// however many draw at once.
#include "support/ProgramInstall.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

namespace
{
TEST(TestPorts, APortOneProcessDrewIsNotAnothersWhileItRuns)
{
    const std::uint16_t mine = testsupport::freeLoopbackPort();
    ASSERT_NE(mine, 0);
    EXPECT_FALSE(mine >= 22000 && mine < 22100) << "a host service's query port";
    EXPECT_FALSE(mine >= 23000 && mine < 23100) << "a host service's query port";
    const pid_t other = ::fork();
    ASSERT_GE(other, 0);
    if (other == 0)
    {
        // The other process cannot keep this one's port, and keeps one of its own.
        const bool taken = !testsupport::reservePortForThisProcess(mine);
        const std::uint16_t its = testsupport::freeLoopbackPort();
        ::_exit(taken && its != 0 && its != mine ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(other, &status, 0), other);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // This process still keeps its own: a second reservation of it fails here too.
    EXPECT_FALSE(testsupport::reservePortForThisProcess(mine));
}
} // namespace
