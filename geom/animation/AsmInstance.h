// The per-character runtime of the animation state machine: the character's current
// state, the chosen animation with its playback time, the blend weight that fades a new
// animation in over the skeleton's pose, the idle timer and the camera-shake playback.
// The owner calls the update operations every frame, then applies the animations to its
// skeleton and recomputes the bone matrices.
//
//   AsmInstance legs;
//   legs.reset(machine->getStateId("Lb_Stand"));
//   legs.updateFromInput(inputs, s0, s1, s2);
//   if (legs.update(dt, 0, "")) skeleton.copyFrom(templateSkeleton);
//   legs.applyAnimations(skeleton, 0, -1);
//   skeleton.updateBoneMatrices(&objectMatrix, -1);
//
// The instance keeps states and animations as indexes, so a machine rebuilt by init
// leaves it with an invalid state rather than dangling records.
#pragma once

#include "foundation/MathTypes.h"
#include "foundation/Types.h"

#include <string>

namespace vesk::tyr3::io
{
struct PlayerInputSnapshot;
}

namespace vesk::tyr3::geom
{
class AsmState;
class Skeleton;
struct AsmStateAnimation;

// The slot that means "first person if the state has it".
constexpr i32 AsmFirstPersonSlot = 58;
// State hand-overs followed within one update call (two states that hand over to each
// other at once would otherwise never settle).
constexpr int AsmMaxHandoversPerUpdate = 8;
// The player input that restarts play-once animations.
constexpr i32 AsmRestartInput = 8;
constexpr u8 AsmNoShake = 255;

class AsmInstance
{
public:
    AsmInstance() = default;

    void reset(i32 startState);
    // False when s is already current (or not a state); the next update enters s.
    bool setState(i32 s);
    // Advances the instance; true when it entered a state that resets the skeleton.
    bool update(float dt, i32 slot, const std::string& itemSuffix);
    void updateFromInput(const io::PlayerInputSnapshot& inputs, float& speed0, float& speed1, float& speed2);
    void updateIdle();
    void applyAnimations(Skeleton& skeleton, i32 slot, i32 depthAndSnap);
    void applyAnimationSlot(Skeleton& skeleton, i32 slot, i32 depthAndSnap);

    i32 getSoundTrigger();
    i32 getStateVec3(float& a, float& b, float& c);
    i32 getOtherState(i32 i);
    u32 getStateFlags();
    void adjustAnimationSpeeds(float a, float b);
    // The camera offset of the current state's shake; true while a shake block runs.
    bool applyCameraShake(Mat4& out, float dt);

    i32 getCurrentState() const { return currentState; }
    i32 getPreviousState() const { return previousState; }
    i32 getDefaultState() const { return defaultState; }
    // The state a finished state without a transition goes back to.
    void setDefaultState(i32 s) { defaultState = s; }
    float getTimer() const { return timer; }
    float getAnimationTime() const { return animationTime; }
    void setAnimationTime(float t) { animationTime = t; }
    float getBlendWeight() const { return blendWeight; }
    // The slot of the current state that plays, or -1.
    i32 getAnimationSlot() const { return animation.slot; }
    bool hasBlendSource() const { return blendSource.slot >= 0; }
    // Forgets the animation being faded out.
    void clearBlendSource() { blendSource = {}; }
    float getShakeFactor() const { return shakeFactor; }
    u8 getShakeBlock() const { return shakeBlock; }
    void setStartTime(float t) { startTime = t; }

private:
    struct AnimationRef
    {
        i32 state = -1;
        i32 slot = -1;
    };
    static AsmState* stateAt(i32 index);
    static const AsmStateAnimation* resolve(const AnimationRef& ref);
    AsmState* current() const { return stateAt(currentState); }
    bool enterOrAdvance(AsmState& state, float dt, i32 slot);
    static i32 resolveSlot(const AsmState& state, i32 slot);

    bool inputLatch = false;
    float shakeTime = 0.0f;
    float shakeFactor = 0.0f;
    bool shakeFadingIn = true;
    u8 shakeBlock = 0;
    i32 soundTrigger = 0;
    i32 defaultState = 0;
    i32 currentState = -2;
    i32 previousState = -1;
    float timer = 10.0f;
    AnimationRef animation;
    float animationTime = 0.0f;
    float blendWeight = 0.0f;
    AnimationRef blendSource;
    float blendSourceTime = 0.0f;
    float startTime = 0.0f;
};
} // namespace vesk::tyr3::geom
