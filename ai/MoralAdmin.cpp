/*
 * Sorts a bot's morale into states by thresholds and lets a newly entered state pick one of its
 * weight sets at random. evaluate ties this together: stateOf finds the state, draw chooses an
 * entry, and the bot receives the weights before it recomputes. The choice is stored in the
 * MoraleState and holds until its next draw.
 */
#include "ai/MoralAdmin.h"

#include "ai/AiBot.h"
#include "foundation/Log.h"
#include "foundation/Random.h"

#include <new>

namespace vesk::tyr3::ai
{
MoraleState::MoraleState(std::vector<f32> probabilities, std::vector<std::vector<f32>> weightSets,
                         std::vector<u8> flags)
    : probabilities(std::move(probabilities)), weightSets(std::move(weightSets)), flags(std::move(flags))
{
    // Every entry has a chance, a weight set and a flag.
    if (this->probabilities.empty()) this->probabilities.push_back(1.0f);
    // The parameters of the same names have been moved from, so this-> is needed to reach the
    // members.
    this->weightSets.resize(this->probabilities.size());
    this->flags.resize(this->probabilities.size(), 0);
}

void MoraleState::draw()
{
    drawAt(RandomGenerator::unitDraw(globalRandomGenerator.next()));
}

// With chances 0.2, 0.5 and 0.3 and u = 0.6 the sum passes u at 0.7, so entry 1 is chosen.
void MoraleState::drawAt(f32 u)
{
    f32 sum = 0.0f;
    const u16 count = getEntryCount();
    for (u16 i = 0; i < count; ++i)
    {
        sum += probabilities[i];
        if (sum > u)
        {
            chosen = i;
            return;
        }
    }
    chosen = u16(count - 1);
}

MoralAdmin::MoralAdmin(std::vector<std::unique_ptr<MoraleState>> states, std::vector<f32> thresholds)
    : states(std::move(states)), thresholds(std::move(thresholds))
{
    if (this->states.empty()) this->states.push_back(std::make_unique<MoraleState>(std::vector<f32>{}, std::vector<std::vector<f32>>{}, std::vector<u8>{}));
    // Missing thresholds repeat the last one: two states given 0 and 0.5 end up with 0, 0.5 and
    // 0.5.
    this->thresholds.resize(this->states.size() + 1, this->thresholds.empty() ? 1.0f : this->thresholds.back());
}

u32 MoralAdmin::stateOf(f32 morale, bool* capped) const
{
    *capped = false;
    // Morale below the first threshold is also state 0. With thresholds 0, 0.5 and 1, a morale of
    // 0.5 falls in state 1, and 1 is capped there.
    if (morale < thresholds[0]) return 0;
    const u32 count = u32(states.size());
    for (u32 k = 1; k <= count; ++k)
        if (morale < thresholds[k]) return k - 1;
    *capped = true;
    return count - 1;
}

void MoralAdmin::evaluate(AiBot& bot)
{
    bool capped = false;
    const u32 s = stateOf(bot.getMorale(), &capped);
    if (capped) bot.setMorale(thresholds[states.size()]);
    // Without a change of state there is no draw, so the bot keeps its mood.
    if (s == bot.getMoraleState()) return;
    MoraleState& state = *states[s];
    state.draw();
    bot.setMood(&state.getChosenWeights(), state.getChosenFlag() != 0);
    bot.recomputeWeights();
    bot.setMoraleState(u8(s));
}

MoralAdmin* MoralAdmin::clone() const
{
    std::vector<std::unique_ptr<MoraleState>> copies;
    // Copies the chosen entry too, so the clone starts with the same pick.
    for (const auto& state : states) copies.push_back(std::make_unique<MoraleState>(*state));
    MoralAdmin* admin = new (std::nothrow) MoralAdmin(std::move(copies), thresholds);
    if (!admin) KV_LOG_ERROR << "AI::Allocation failed";
    return admin;
}

MoralAdmin* makeDefaultMoralAdmin(i32 behaviourCount)
{
    std::vector<std::vector<f32>> weights(1, std::vector<f32>(size_t(behaviourCount > 0 ? behaviourCount : 0), 1.0f));
    std::vector<std::unique_ptr<MoraleState>> states;
    states.push_back(std::make_unique<MoraleState>(std::vector<f32>{1.0f}, std::move(weights), std::vector<u8>{1}));
    MoralAdmin* admin = new (std::nothrow) MoralAdmin(std::move(states), {0.0f, 1.0f});
    if (!admin) KV_LOG_ERROR << "AI::Allocation failed";
    return admin;
}
} // namespace vesk::tyr3::ai
