// Each bot's real-time allowance for its steps in one AI frame. The frame's share of a step
// (sensing, memory, path search, decision) is divided among the bots in play; one account per
// bot carries the processor time it spent beyond its shares as debt, repaid in later frames:
// a bot in debt gets a part of each share (never less than MinimumPart), so that no step
// starves. The decision is never starved either: a bot that had no full decision pass for
// FullDecisionInterval seconds of AI time gets one, whatever its account says, and its cost
// is booked as debt, which the bot's later frames repay.
//
//   budgets.beginFrame(shares, playing);
//   const f64 allowed = budgets.allowance(index, BotStepBudgets::Sensing);
//   bot->sense(&allowed);
//   ...
//   budgets.charge(index, cpuSecondsSpentOnTheBot);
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
    // AI seconds between two full decision passes of a bot at the latest.
    static constexpr f64 FullDecisionInterval = 0.2;
    // The least part of its shares a bot in debt still gets.
    static constexpr f64 MinimumPart = 0.25;
    // The largest debt, in frames of a bot's whole share: a costly frame costs the bot a few
    // frames of smaller shares, not seconds.
    static constexpr f64 DebtCapFrames = 8.0;
    // The allowance of a full decision pass (seconds; no pass comes near it).
    static constexpr f64 FullDecisionAllowance = 1.0;

    // The frame's share of every step (seconds), divided by the bots in play (none: no share).
    void beginFrame(const Shares& frameShares, u32 playing);
    // What the bot may spend on the step now: its share, less the part its debt takes.
    f64 allowance(u32 bot, Step step) const;
    // Books the processor time the bot's steps took in this frame against its shares.
    void charge(u32 bot, f64 spent);
    // True when charging spent would leave the bot in debt; when false, any smaller time
    // charged leaves it without debt as well.
    bool owes(u32 bot, f64 spent) const;
    // True when the bot is owed a full decision pass at AI time now; books it as given. A
    // bot's first question staggers its passes by its index.
    bool takeFullDecision(u32 bot, f64 now);
    // The bot's share of a step, and of all of them, this frame.
    f64 share(Step step) const { return shares[step]; }
    f64 wholeShare() const { return whole; }
    f64 debt(u32 bot) const { return bot < accounts.size() ? accounts[bot].debt : 0.0; }

private:
    struct Account
    {
        f64 debt = 0.0;
        f64 lastFullDecision = 0.0;
        bool decided = false;
    };
    Account& account(u32 bot);

    Shares shares{};
    f64 whole = 0.0;
    std::vector<Account> accounts;
};
} // namespace vesk::tyr3::ai
