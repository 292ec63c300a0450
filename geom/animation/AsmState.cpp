// A state of the animation state machine: its clips and the questions the runtime asks it
// about the next state.
#include "foundation/Log.h"
#include "foundation/Random.h"
#include "geom/animation/AnimationStateMachine.h"
#include "input/PlayerInputSnapshot.h"

#include <cmath>

namespace vesk::tyr3::geom
{
AsmState::AsmState(AnimationStateMachine* machine, i32 index, const std::string& name)
    : machine(machine), index(index), name(name)
{
}

i32 AsmState::lookUp(const std::string& stateName) const
{
    return machine ? machine->getStateId(stateName) : -1;
}

bool AsmState::addAnimation(const std::string& fileName, float speed, bool looping)
{
    if (animations.size() >= 2) return true;
    AsmClip* clip = machine ? machine->getClip(fileName) : nullptr;
    if (!clip) return false;
    // The flags go to the shared clip, so they also affect other states using this file. removeX,
    // removeY and removeZ must be set before the clip is added.
    if ((removeX || removeY || removeZ) && clip->clip) clip->clip->setFlags(removeX, removeY, removeZ);
    animations.push_back({clip, speed, looping});
    // A first clip with "1p" in its file name belongs in slot 1: the entry is copied there, and
    // slot 0 stays as a clipless entry with the same speed. Both slots are then taken, so a later
    // clip is ignored.
    if (animations.size() == 1 && fileName.find("1p") != std::string::npos)
    {
        animations.push_back(animations[0]);
        animations[0].clip = nullptr;
    }
    if (animations.size() == 2 && animations[1].clip &&
        animations[1].clip->name.find("/3P") != std::string::npos)
        KV_LOG_ERROR << "3P animation used on 1P animation group error. path:" << animations[1].clip->name
                     << " state:" << name;
    return true;
}

i32 AsmState::getOtherState(i32 slot)
{
    if (slot < 0 || slot > 1) return AsmNoTarget;
    if (otherStateIndexes[slot] != AsmUnresolved) return otherStateIndexes[slot];
    const i32 found = lookUp(otherStateNames[slot]);
    // A missing name is stored as AsmNoTarget, so it is not looked up again, even if a state of
    // that name is created later.
    otherStateIndexes[slot] = found == -1 ? AsmNoTarget : found;
    return otherStateIndexes[slot];
}

i32 AsmState::getDoneTransition(float t, const std::string& itemSuffix)
{
    if (whenDoneIndex == AsmUnresolved)
    {
        if (whenDoneName == "_POSE_")
            whenDoneIndex = AsmPoseTarget;
        else
        {
            const i32 found = lookUp(whenDoneName);
            whenDoneIndex = found == -1 ? AsmNoTarget : found;
        }
    }
    // A resolved when-done target comes first and, until the clip is done, holds back the item and
    // random choices, which do not look at t.
    if (whenDoneIndex >= 0)
    {
        if (std::isnan(t)) return -1;
        // Forward clips finish above 1.0 and backward ones below 0; exactly 1.0 is not done,
        // because backward clips start there.
        return t > 1.0f || t < 0.0f ? whenDoneIndex : -1;
    }
    if (transitionItem)
    {
        // The result is not cached, as the suffix can differ per call: state "Ub_Fire" with suffix
        // "_Bow" looks up "Ub_Fire_Bow".
        const i32 found = lookUp(name + itemSuffix);
        return found == -1 ? AsmNoTarget : found;
    }
    if (randomTransitionNames.empty()) return -1;
    const std::size_t r = std::size_t(crtRand()) % randomTransitionNames.size();
    // The index list runs parallel to the name list, so both must have the same length.
    if (randomTransitionIndexes[r] != AsmUnresolved) return randomTransitionIndexes[r];
    randomTransitionIndexes[r] = lookUp(randomTransitionNames[r]);
    return randomTransitionIndexes[r];
}

i32 AsmState::evaluateTransitions(const io::PlayerInputSnapshot& inputs, float& speed0, float& speed1,
                                  float& speed2, float t)
{
    speed0 = speed[0];
    speed1 = speed[1];
    speed2 = speed[2];
    const i32 fallback = getReturnState(t);
    // An unset input reads as 0, so a range from 0 to 0 matches an input that is not pressed.
    auto valueOf = [&inputs](i32 input)
    { return input >= 0 && inputs.isSet(io::PlayerInputId(input)) ? inputs.values[input] : 0.0f; };
    // The first matching transition wins, so the order of the list is its priority.
    for (AsmTransition& transition : transitions)
    {
        if (transition.targetIndex == AsmNoTarget) continue;
        if (transition.targetIndex == AsmUnresolved)
        {
            const i32 found = lookUp(transition.targetName);
            transition.targetIndex = found == -1 ? AsmNoTarget : found;
            transition.targetName.clear();
        }
        if (transition.input1 == -1) continue;
        const float v1 = valueOf(transition.input1);
        // Both bounds are inclusive, and the negated form also rejects a NaN value.
        if (!(transition.min1 <= v1 && v1 <= transition.max1)) continue;
        if (transition.input2 != -1)
        {
            const float v2 = valueOf(transition.input2);
            if (!(transition.min2 <= v2 && v2 <= transition.max2)) continue;
        }
        return transition.targetIndex;
    }
    return fallback;
}

i32 AsmState::getReturnState(float t)
{
    if (returnToIndex == AsmUnresolved)
    {
        if (!transitionItem && !returnToName.empty())
        {
            returnToIndex = lookUp(returnToName);
            // Logged once per state: the lookup repeats every evaluation until the state exists.
            if (returnToIndex == -1 && !returnToMissingLogged)
            {
                KV_LOG_ERROR << "return to " << returnToName << " not found";
                returnToMissingLogged = true;
            }
        }
        else
            returnToIndex = index;
        // Idles are resolved only along with the return target, and unknown ones are erased for
        // good. Idles and the states they name must therefore exist before the first evaluation.
        std::erase_if(idles,
                      [this](AsmIdle& idle)
                      {
                          idle.stateIndex = lookUp(idle.stateName);
                          return idle.stateIndex == -1;
                      });
    }
    // A negative t means the idle wait has run out; an idle listed twice is twice as likely to be
    // drawn.
    if (t < 0.0f && returnToIndex == index && !idles.empty())
        return idles[std::size_t(crtRand()) % idles.size()].stateIndex;
    return returnToIndex;
}

bool AsmState::hasTransitionOnInput(i32 input) const
{
    for (const AsmTransition& t : transitions)
        if (t.input1 == input || t.input2 == input) return true;
    return false;
}
} // namespace vesk::tyr3::geom
