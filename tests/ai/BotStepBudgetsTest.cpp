// Each bot's allowances in an AI frame: the frame's shares divided among the bots in play,
// each step's overruns carried as its debt into later frames, a full decision pass every
// interval whatever the debt, and the frames a bot decides in.
#include "ai/BotStepBudgets.h"

#include <gtest/gtest.h>

using namespace vesk::tyr3;
using namespace vesk::tyr3::ai;

namespace
{
using B = BotStepBudgets;
const B::Shares FrameShares = {0.004, 0.004, 0.008, 0.004}; // sensing, memory, path, decision

TEST(BotStepBudgets, TheFramesSharesAreDividedAmongTheBotsInPlay)
{
    const struct
    {
        u32 playing;
        f64 sensing;
        f64 path;
    } cases[] = {{1, 0.004, 0.008}, {2, 0.002, 0.004}, {64, 0.004 / 64, 0.008 / 64}, {0, 0.0, 0.0}};
    for (const auto& c : cases)
    {
        B budgets;
        budgets.beginFrame(FrameShares, c.playing);
        EXPECT_DOUBLE_EQ(budgets.allowance(3, B::Sensing), c.sensing) << c.playing;
        EXPECT_DOUBLE_EQ(budgets.allowance(3, B::Path), c.path) << c.playing;
    }
    // A negative share counts as none.
    B budgets;
    budgets.beginFrame({-1.0, 0.004, 0.0, 0.0}, 1);
    EXPECT_EQ(budgets.allowance(0, B::Sensing), 0.0);
}

B::Shares only(B::Step step, f64 seconds)
{
    B::Shares spent{};
    spent[step] = seconds;
    return spent;
}

TEST(BotStepBudgets, AStepsOverrunIsItsOwnDebtThatShrinksItsLaterSharesDownToAQuarterAndIsRepaid)
{
    B budgets;
    budgets.beginFrame(FrameShares, 4);          // shares 1, 1, 2, 1 ms
    budgets.charge(0, only(B::Sensing, 0.0016)); // 0.6 ms beyond its 1 ms
    EXPECT_NEAR(budgets.debt(0, B::Sensing), 0.0006, 1e-12);
    EXPECT_NEAR(budgets.allowance(0, B::Sensing), 0.001 * 0.4, 1e-12) << "the debt takes 0.6 of 1 ms";
    EXPECT_NEAR(budgets.allowance(0, B::Path), 0.002, 1e-12) << "another step's account";
    EXPECT_NEAR(budgets.allowance(1, B::Sensing), 0.001, 1e-12) << "another bot's account";
    // The path search's unspent share pays for nothing else: sensing owes as much as before.
    budgets.charge(0, only(B::Sensing, 0.001));
    EXPECT_NEAR(budgets.debt(0, B::Sensing), 0.0006, 1e-12);
    // A frame spent within the smaller share repays the rest.
    budgets.charge(0, only(B::Sensing, 0.0003));
    EXPECT_EQ(budgets.debt(0, B::Sensing), 0.0);
    // Spending less than the shares leaves no credit.
    budgets.charge(0, {});
    EXPECT_NEAR(budgets.allowance(0, B::Sensing), 0.001, 1e-12);
    // A second's stall costs a few frames, and no step gets less than a quarter of its share.
    budgets.charge(2, {1.0, 1.0, 1.0, 1.0});
    for (B::Step step : {B::Sensing, B::Memory, B::Path, B::Decision})
    {
        EXPECT_NEAR(budgets.debt(2, step), B::DebtCapFrames * budgets.share(step), 1e-12);
        EXPECT_NEAR(budgets.allowance(2, step), budgets.share(step) * B::MinimumPart, 1e-12);
    }
    int frames = 0;
    for (; budgets.debt(2, B::Path) > 0.0 && frames < 100; ++frames)
        budgets.charge(2, only(B::Path, 0.002 * B::MinimumPart));
    EXPECT_EQ(frames, 11) << "repaid at three quarters of a share a frame";
    EXPECT_EQ(budgets.debt(2, B::Sensing), 0.0) << "a step that spent nothing repaid a share a frame";
}

TEST(BotStepBudgets, ABotDecidesOnEveryInterleaveThFrameInTurnByIndexAndAtOnceWhenItNeedsAPlan)
{
    const struct
    {
        u32 interleave;
        bool needsPlan;
        const char* framesOfBots0To3; // 'x': decides in frames 0 to 5, one row per bot
    } cases[] = {{2, false, "x.x.x. .x.x.x x.x.x. .x.x.x"},
                 {3, false, "x..x.. ..x..x .x..x. x..x.."},
                 {1, false, "xxxxxx xxxxxx xxxxxx xxxxxx"},
                 {0, false, "xxxxxx xxxxxx xxxxxx xxxxxx"},
                 {2, true, "xxxxxx xxxxxx xxxxxx xxxxxx"}};
    for (const auto& c : cases)
    {
        std::string got;
        for (u32 bot = 0; bot < 4; ++bot)
        {
            if (bot) got += ' ';
            for (u64 frame = 0; frame < 6; ++frame)
                got += B::decidesInFrame(frame, bot, c.needsPlan, c.interleave) ? 'x' : '.';
        }
        EXPECT_EQ(got, c.framesOfBots0To3)
            << "interleave " << c.interleave << (c.needsPlan ? ", needs a plan" : "");
    }
}

TEST(BotStepBudgets, EveryBotHasAFullDecisionPassEveryIntervalWhateverItsDebt)
{
    const f64 frame = 1.0 / 30.0;
    // Over 2 s: an interval (the bot manager's thresholds at full detail, and the 0.2 s of a
    // shorter one) and the passes each bot has in that time.
    const struct
    {
        f64 interval;
        int least, most;
    } cases[] = {{0.2, 8, 11}, {0.3, 5, 8}, {0.5, 3, 5}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "every " << c.interval << " s");
        B budgets;
        budgets.beginFrame(FrameShares, 8);
        for (u32 bot = 0; bot < 8; ++bot)
            budgets.charge(bot, {10.0, 10.0, 10.0, 10.0});
        std::vector<int> passes(8, 0);
        std::vector<f64> last(8, -1.0);
        for (int f = 0; f < 60; ++f)
        {
            const f64 now = 100.0 + f * frame;
            for (u32 bot = 0; bot < 8; ++bot)
            {
                if (!budgets.takeFullDecision(bot, now, c.interval)) continue;
                if (last[bot] >= 0.0)
                {
                    EXPECT_LE(now - last[bot], c.interval + frame + 1e-9) << "bot " << bot;
                }
                last[bot] = now;
                ++passes[bot];
            }
        }
        for (u32 bot = 0; bot < 8; ++bot)
        {
            EXPECT_GE(passes[bot], c.least) << "bot " << bot;
            EXPECT_LE(passes[bot], c.most) << "bot " << bot;
        }
        // A clock set back (a new game) makes a pass due at once.
        EXPECT_TRUE(budgets.takeFullDecision(0, 1.0, c.interval));
    }
    // The first passes are spread: not every bot in the first frame.
    B fresh;
    int first = 0;
    for (u32 bot = 0; bot < 8; ++bot)
        first += fresh.takeFullDecision(bot, 5.0, 0.5) ? 1 : 0;
    EXPECT_EQ(first, 1);
}
} // namespace
