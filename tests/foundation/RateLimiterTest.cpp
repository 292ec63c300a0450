// Rate limits of what outside traffic causes: events per window, and log lines of one kind
// with the count held back reported once a minute.
#include "foundation/RateLimiter.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

using namespace vesk::tyr3;

namespace
{
TEST(RateLimiterTest, AFewEventsAWindowTheRestCounted)
{
    RateLimiter limiter(3, 10.0);
    struct Step
    {
        f64 at;
        bool allowed;
    };
    const Step steps[] = {{0.0, true},  {1.0, true},  {2.0, true},  {3.0, false},  {9.9, false},
                          {10.0, true}, {10.5, true}, {11.0, true}, {12.0, false}, {25.0, true}};
    for (const Step& s : steps)
        EXPECT_EQ(limiter.allow(s.at), s.allowed) << s.at;
    EXPECT_EQ(limiter.takeRefused(), 3u);
    EXPECT_EQ(limiter.takeRefused(), 0u);
    // A clock that went back starts a new window rather than refusing for ever.
    RateLimiter back(1, 10.0);
    EXPECT_TRUE(back.allow(100.0));
    EXPECT_FALSE(back.allow(100.5));
    EXPECT_TRUE(back.allow(50.0));
}

TEST(RateLimiterTest, LogLinesOfAKindAreHeldBackAndCountedOnceAMinute)
{
    testsupport::LogCapture log;
    LogRateLimit limit("test floods", 10);
    u32 passed = 0;
    for (int i = 0; i < 25; ++i)
        passed += limit.allow(1000.0 + i) ? 1 : 0;
    EXPECT_EQ(passed, 10u);
    EXPECT_TRUE(log.messages().empty());

    // The next line of the kind after the minute brings the count first.
    EXPECT_TRUE(limit.allow(1061.0));
    ASSERT_EQ(log.messages().size(), 1u);
    EXPECT_EQ(log.messages()[0].text, "15 more log lines of test floods were suppressed in the last minute");

    // With no further line of the kind, the owner's report brings it, once.
    log.clear();
    for (int i = 0; i < 20; ++i)
        limit.allow(1062.0);
    reportSuppressedLogLines(1100.0);
    EXPECT_TRUE(log.messages().empty()) << "the minute has not ended";
    reportSuppressedLogLines(1121.0);
    reportSuppressedLogLines(1130.0);
    ASSERT_EQ(log.messages().size(), 1u);
    EXPECT_EQ(log.messages()[0].text, "11 more log lines of test floods were suppressed in the last minute");
}
} // namespace
