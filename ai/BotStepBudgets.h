// Each bot's real-time allowance for its steps in one AI frame. The frame's share of a step
// (sensing, memory, path search, decision) is divided among the bots in play; each bot keeps
// one account per step, which carries the processor time the step spent beyond its share as
// debt, repaid in later frames: a step in debt gets a part of its share (never less than
// MinimumPart), so that no step starves, and no step lives on a share another step left
// unspent. The decision is never starved either: a bot that had no full decision pass for an
// interval of AI time (the caller's) gets one, whatever its account says, and its cost is
// booked as the decision's debt, which the bot's later frames repay.
//
//   budgets.beginFrame(shares, playing);
//   const f64 allowed = budgets.allowance(index, BotStepBudgets::Sensing);
//   bot->sense(&allowed);
//   ...
//   budgets.charge(index, cpuSecondsSpentOnEachStep);
#pragma once

#include "foundation/Types.h"

#include <array>
#include <vector>

namespace vesk::tyr3::ai
{
class BotStepBudgets
{
public:
    enum Step : u32
    {
        Sensing,
        Memory,
        Path,
        Decision,
        StepCount
    };
    using Shares = std::array<f64, StepCount>;
    // The least part of its shares a bot in debt still gets.
    static constexpr f64 MinimumPart = 0.25;
    // The largest debt, in frames of the step's share: a costly frame costs the bot a few
    // frames of smaller shares, not seconds.
    static constexpr f64 DebtCapFrames = 8.0;
    // The allowance of a full decision pass (seconds; no pass comes near it).
    static constexpr f64 FullDecisionAllowance = 1.0;

    // The frame's share of every step (seconds), divided by the bots in play (none: no share).
    void beginFrame(const Shares& frameShares, u32 playing);
    // What the bot may spend on the step now: its share, less the part the step's debt takes.
    f64 allowance(u32 bot, Step step) const;
    // Books the processor time each of the bot's steps took in this frame against its share.
    void charge(u32 bot, const Shares& spent);
    // True when the bot had no full decision pass for interval AI seconds at AI time now;
    // books it as given. A bot's first question staggers its passes by its index.
    bool takeFullDecision(u32 bot, f64 now, f64 interval);
    // True when the bot decides in the frame: a bot that needs a plan at once, otherwise on
    // every interleave-th frame, the bots in turn by index (0 or 1: every frame).
    static bool decidesInFrame(u64 frame, u32 bot, bool needsPlan, u32 interleave)
    {
        return needsPlan || interleave <= 1 || (frame + bot) % interleave == 0;
    }
    // The bot's share of a step this frame.
    f64 share(Step step) const { return shares[step]; }
    f64 debt(u32 bot, Step step) const { return bot < accounts.size() ? accounts[bot].debt[step] : 0.0; }

private:
    struct Account
    {
        Shares debt{};
        f64 lastFullDecision = 0.0;
        bool decided = false;
    };
    Account& account(u32 bot);

    Shares shares{};
    std::vector<Account> accounts;
};
} // namespace vesk::tyr3::ai
