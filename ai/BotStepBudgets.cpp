#include "ai/BotStepBudgets.h"

#include <algorithm>

namespace vesk::tyr3::ai
{
void BotStepBudgets::beginFrame(const Shares& frameShares, u32 playing)
{
    whole = 0.0;
    for (u32 s = 0; s < StepCount; ++s)
    {
        shares[s] = playing ? std::max(frameShares[s], 0.0) / f64(playing) : 0.0;
        whole += shares[s];
    }
}

BotStepBudgets::Account& BotStepBudgets::account(u32 bot)
{
    if (bot >= accounts.size()) accounts.resize(size_t(bot) + 1);
    return accounts[bot];
}

f64 BotStepBudgets::allowance(u32 bot, Step step) const
{
    const f64 part = whole > 0.0 ? std::max(1.0 - debt(bot) / whole, MinimumPart) : 1.0;
    return shares[step] * part;
}

void BotStepBudgets::charge(u32 bot, f64 spent)
{
    Account& a = account(bot);
    a.debt = std::clamp(a.debt + std::max(spent, 0.0) - whole, 0.0, whole * DebtCapFrames);
}

bool BotStepBudgets::owes(u32 bot, f64 spent) const
{
    return debt(bot) + std::max(spent, 0.0) - whole > 0.0;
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
