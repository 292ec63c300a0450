// SIGTERM and SIGINT become a stop request the program takes in its own time; a second
// signal before the first is taken ends the process; the old handlers come back.
#include "platform/win32/StopSignals.h"

#include <gtest/gtest.h>

#include <csignal>

namespace pw = platform::win32;

namespace
{
class StopSignals : public ::testing::Test
{
protected:
    void SetUp() override { pw::installStopSignals(); }
    void TearDown() override { pw::uninstallStopSignals(); }
};

TEST_F(StopSignals, EachSignalRaisesTheRequestOnceUntilItIsTaken)
{
    for (int signal : {SIGTERM, SIGINT})
    {
        SCOPED_TRACE(signal);
        EXPECT_FALSE(pw::isStopRequested());
        ASSERT_EQ(std::raise(signal), 0); // the process lives on
        EXPECT_TRUE(pw::isStopRequested());
        EXPECT_TRUE(pw::takeStopRequest());
        EXPECT_FALSE(pw::takeStopRequest());
        EXPECT_FALSE(pw::isStopRequested());
    }
}

TEST_F(StopSignals, ASecondSignalBeforeTheFirstIsTakenEndsTheProcess)
{
    EXPECT_EXIT(
        {
            std::raise(SIGTERM);
            std::raise(SIGTERM);
            std::_Exit(0);
        },
        ::testing::KilledBySignal(SIGTERM), "");
}

TEST(StopSignalsRemoved, TheHandlersBeforeComeBack)
{
    static volatile std::sig_atomic_t seen;
    seen = 0;
    auto* const previous = std::signal(SIGINT, [](int) { seen = 1; });
    pw::installStopSignals();
    std::raise(SIGINT);
    EXPECT_EQ(seen, 0);
    pw::uninstallStopSignals();
    EXPECT_FALSE(pw::isStopRequested());
    std::raise(SIGINT);
    EXPECT_EQ(seen, 1);
    std::signal(SIGINT, previous);
}
} // namespace
