// The morale model: a bot's morale falls into one of a few morale states, and each state
// draws, with fixed chances, one of its sets of per-behaviour mood weights. When a bot's
// morale crosses into another state the bot takes that state's fresh draw and recomputes
// its behaviour weights.
//
//   MoralAdmin* admin = makeDefaultMoralAdmin(behaviourCount);   // the "default" admin
//   admin->evaluate(bot);                                        // after every morale change
//
// Each bot owns its own admin. Draws advance the process-wide RandomGenerator; main thread
// only.
#pragma once

#include "foundation/Types.h"

#include <memory>
#include <vector>

namespace vesk::tyr3::ai
{
class AiBot;

class MoraleState
{
public:
    // One probability, weight set and flag per entry; at least one entry (else the state
    // keeps one entry of no weights).
    MoraleState(std::vector<f32> probabilities, std::vector<std::vector<f32>> weightSets, std::vector<u8> flags);

    // Steps the process-wide generator once and chooses with its unit draw.
    void draw();
    // The first entry whose running sum of chances exceeds u; the last entry when none does
    // (u = 1.0, or chances that add up to less than u).
    void drawAt(f32 u);
    const std::vector<f32>& getChosenWeights() const { return weightSets[chosen]; }
    u8 getChosenFlag() const { return flags[chosen]; }
    u16 getChosen() const { return chosen; }
    u16 getEntryCount() const { return u16(probabilities.size()); }

private:
    std::vector<f32> probabilities;
    std::vector<std::vector<f32>> weightSets;
    std::vector<u8> flags;
    u16 chosen = 0;
};

class MoralAdmin
{
public:
    // thresholds: one more than the states, ascending; state k covers [t[k], t[k + 1]).
    MoralAdmin(std::vector<std::unique_ptr<MoraleState>> states, std::vector<f32> thresholds);

    // Maps the bot's morale to a state (capping it at the top threshold); on a change of
    // state draws that state's weights into the bot.
    void evaluate(AiBot& bot);
    // A copy with its own states; null (logged) when it cannot be allocated.
    MoralAdmin* clone() const;
    // The state of the morale value; the top state (with capped = true) above the last
    // threshold or for NaN.
    u32 stateOf(f32 morale, bool* capped) const;
    u16 getStateCount() const { return u16(states.size()); }
    MoraleState* getState(u32 index) const { return index < states.size() ? states[index].get() : nullptr; }

private:
    std::vector<std::unique_ptr<MoraleState>> states;
    std::vector<f32> thresholds;
};

// The admin of the name "default": one state over [0, 1] with one entry of chance 1.0,
// flag 1 and behaviourCount mood weights of 1.0.
MoralAdmin* makeDefaultMoralAdmin(i32 behaviourCount);
} // namespace vesk::tyr3::ai
