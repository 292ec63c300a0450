/*
 * Splits each step's frame time among the bots and carries overspending forward as debt, so charge
 * must use the shares of the same beginFrame.
 */
#include "ai/BotStepBudgets.h"

#include <algorithm>

namespace vesk::tyr3::ai
{
void BotStepBudgets::beginFrame(const Shares& frameShares, u32 playing)
{
    for (u32 s = 0; s < StepCount; ++s)
        shares[s] = playing ? std::max(frameShares[s], 0.0) / f64(playing) : 0.0;
}

// Growing the vector may move the accounts, so a reference from an earlier call must not be kept.
BotStepBudgets::Account& BotStepBudgets::account(u32 bot)
{
    if (bot >= accounts.size()) accounts.resize(size_t(bot) + 1);
    return accounts[bot];
}

f64 BotStepBudgets::allowance(u32 bot, Step step) const
{
    const f64 share = shares[step];
    if (share <= 0.0) return 0.0;
    // With a share of 1 ms, a debt of 0.5 ms leaves 0.5 ms; a debt of 2 ms leaves the minimum,
    // 0.25 ms.
    return share * std::max(1.0 - debt(bot, step) / share, MinimumPart);
}

void BotStepBudgets::charge(u32 bot, const Shares& spent)
{
    Account& a = account(bot);
    // The lower bound of 0 drops unspent time instead of saving it as credit.
    for (u32 s = 0; s < StepCount; ++s)
        a.debt[s] =
            std::clamp(a.debt[s] + std::max(spent[s], 0.0) - shares[s], 0.0, shares[s] * DebtCapFrames);
}

bool BotStepBudgets::takeFullDecision(u32 bot, f64 now)
{
    Account& a = account(bot);
    if (!a.decided)
    {
        // Spread over the interval: bot i's first pass comes i / 8 of it (mod 1) from now.
        a.decided = true;
        a.lastFullDecision = now - FullDecisionInterval * (1.0 - f64(bot % 8) / 8.0);
    }
    if (now - a.lastFullDecision < FullDecisionInterval && now >= a.lastFullDecision) return false;
    a.lastFullDecision = now;
    return true;
}
} // namespace vesk::tyr3::ai
