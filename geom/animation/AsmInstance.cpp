/*
 * Moves one character through the shared states in two steps: setState requests a state, and the
 * next update enters it. While currentState and previousState differ the request is still open;
 * enterOrAdvance closes it by choosing the clip and making them equal. The input and idle checks
 * therefore come before update and applyAnimations after it, since a requested state has no clip
 * to sample yet. States and clips are looked up in the machine on each use and are shared between
 * characters.
 */
#include "geom/animation/AsmInstance.h"

#include "foundation/Random.h"
#include "geom/animation/AnimationStateMachine.h"
#include "geom/animation/Skeleton.h"
#include "input/PlayerInputSnapshot.h"

#include <cmath>

namespace vesk::tyr3::geom
{
AsmState* AsmInstance::stateAt(i32 index)
{
    AnimationStateMachine* m = AnimationStateMachine::get();
    return m ? m->getState(index) : nullptr;
}

const AsmStateAnimation* AsmInstance::resolve(const AnimationRef& ref)
{
    AsmState* s = stateAt(ref.state);
    if (!s || ref.slot < 0 || std::size_t(ref.slot) >= s->animations.size()) return nullptr;
    return &s->animations[std::size_t(ref.slot)];
}

i32 AsmInstance::resolveSlot(const AsmState& state, i32 slot)
{
    // A state with a single clip plays it for both views, otherwise slot 1 is used. An empty state
    // also gives 1, so callers must still check the range.
    if (slot == AsmFirstPersonSlot) return state.animations.size() == 1 ? 0 : 1;
    return slot;
}

void AsmInstance::reset(i32 startState)
{
    // No state has index -1, so the next update sees a change and enters startState even if it was
    // already current.
    previousState = -1;
    currentState = startState;
    defaultState = startState;
    timer = 10.0f;
    soundTrigger = 0;
    inputLatch = false;
    shakeTime = 0.0f;
    shakeFactor = 0.0f;
    shakeFadingIn = true;
    shakeBlock = 0;
    animation = {};
    animationTime = 0.0f;
    blendSource = {};
}

bool AsmInstance::setState(i32 s)
{
    if (s == currentState || !stateAt(s)) return false;
    if (blendSource.slot < 0)
    {
        blendSource = animation;
        blendSourceTime = animationTime;
    }
    animation = {};
    currentState = s;
    // Parks the idle timer far above zero until enterOrAdvance draws the real wait, so no idle is
    // picked for a state not yet entered.
    timer = 1000.0f;
    shakeFactor = 0.0f;
    shakeBlock = 0;
    shakeFadingIn = true;
    return true;
}

// Advances the running animation, or enters the current state and chooses its animation;
// true when a state with resetSkeleton was entered.
bool AsmInstance::enterOrAdvance(AsmState& state, float dt, i32 slot)
{
    const AsmStateAnimation* running = currentState == previousState ? resolve(animation) : nullptr;
    if (running)
    {
        animationTime += dt * running->speed;
        // With the default morphFactor of 5 and a dt of 0.02 the weight gains 0.1 per update, so
        // the fade takes about ten updates.
        blendWeight += dt * state.morphFactor;
        const AsmStateAnimation* source = resolve(blendSource);
        if (blendWeight < 1.0f)
        {
            if (source) blendSourceTime += dt * source->speed;
        }
        else
        {
            blendSource = {};
            blendWeight = 1.0f;
        }
        return false;
    }
    // Must be worked out before the next line overwrites previousState, or the skeleton reset
    // would never be reported.
    const bool entered = currentState != previousState && state.resetSkeleton;
    previousState = currentState;
    timer = 4.0f + float(crtRand() & 3);
    const i32 chosen = resolveSlot(state, slot);
    if (chosen < 0 || std::size_t(chosen) >= state.animations.size())
    {
        animation = {};
        blendSource = {};
        // A time above 1.0 counts as done, so a state without a clip passes on to its when-done
        // target in the same update.
        animationTime = 100.0f;
        return entered;
    }
    animation = {currentState, chosen};
    blendSource = {};
    // Entry adds no dt to the weight, so a fade spends its first update at 0; a morphFactor above
    // 1000 skips that and shows the clip in full at once.
    blendWeight = state.morphFactor > 1000.0f ? 1.0f : 0.0f;
    const AsmStateAnimation& a = state.animations[std::size_t(chosen)];
    if (a.looping)
    {
        // With neither a random nor a set start time, a looping clip carries on from the
        // animationTime of the clip before it.
        if (state.useRandomStartTime)
            animationTime = float(crtRand() & 255) / 255.0f;
        else if (startTime > 0.0f)
            animationTime = startTime;
    }
    else
        animationTime = a.speed < 0.0f ? 1.0f : 0.0f;
    return entered;
}

bool AsmInstance::update(float dt, i32 slot, const std::string& itemSuffix)
{
    bool result = false;
    // Passes after the first follow a successful setState, so they enter a state rather than
    // advance one, and dt moves the clip time at most once per call.
    for (int pass = 0; pass <= AsmMaxHandoversPerUpdate; ++pass)
    {
        AsmState* state = current();
        if (!state) return result;
        // After its entry pass, a state that resets the skeleton is held here until setState or
        // reset is called from elsewhere.
        if (currentState == previousState && state->resetSkeleton) return result;
        // The call stands to the left of || so that it still runs once result is true.
        result = enterOrAdvance(*state, dt, slot) || result;
        timer -= dt;
        i32 next = state->getDoneTransition(animationTime, itemSuffix);
        // The value -1 means "not yet" and is caught below; the pose target and a missing target
        // both lead to the default state.
        if (next == AsmPoseTarget || next == AsmNoTarget) next = defaultState;
        if (next < 0 || next == currentState || !setState(next)) return result;
    }
    return result;
}

void AsmInstance::updateFromInput(const io::PlayerInputSnapshot& inputs, float& speed0, float& speed1,
                                  float& speed2)
{
    for (int pass = 0; pass <= AsmMaxHandoversPerUpdate; ++pass)
    {
        AsmState* state = current();
        if (!state || state->resetSkeleton) return;
        if (currentState != previousState) timer = 1000.0f;
        const AsmStateAnimation* a = resolve(animation);
        if (a && !a->looping && state->hasTransitionOnInput(AsmRestartInput))
        {
            const bool pressed =
                inputs.isSet(io::PlayerInputId(AsmRestartInput)) && inputs.values[AsmRestartInput] > 0.0f;
            // The latch stays set while the input is held, so a long press rewinds the clip once.
            // Clips with negative speed rewind to 1.0, their starting end.
            if (pressed && !inputLatch) animationTime = a->speed < 0.0f ? 1.0f : 0.0f;
            inputLatch = pressed;
        }
        const i32 next = state->evaluateTransitions(inputs, speed0, speed1, speed2, timer);
        if (next < 0 || next == currentState || !setState(next)) return;
    }
}

void AsmInstance::updateIdle()
{
    AsmState* state = current();
    if (!state) return;
    if (currentState != previousState) timer = 1000.0f;
    const i32 next = state->getReturnState(timer);
    if (next >= 0 && next != currentState) setState(next);
}

void AsmInstance::applyAnimations(Skeleton& skeleton, i32 slot, i32 depthAndSnap)
{
    AsmState* state = current();
    if (!state) return;
    const i32 chosen = resolveSlot(*state, slot);
    const AsmStateAnimation* a = resolve(animation);
    if (chosen < 0 || std::size_t(chosen) >= state->animations.size() || !a) return;
    const AsmStateAnimation* source = resolve(blendSource);
    if (source && source->clip && source->clip->clip)
    {
        source->clip->clip->setLooping(source->looping);
        source->clip->clip->sample(skeleton, blendSourceTime, 1.0f - blendWeight, depthAndSnap);
    }
    if (a->clip && a->clip->clip)
    {
        // The clip object is shared by all states that name its file, so the looping flag has to
        // be set again before each sample.
        a->clip->clip->setLooping(a->looping);
        a->clip->clip->sample(skeleton, animationTime, blendWeight, depthAndSnap);
    }
}

void AsmInstance::applyAnimationSlot(Skeleton& skeleton, i32 slot, i32 depthAndSnap)
{
    AsmState* state = current();
    if (!state || slot < 0 || std::size_t(slot) >= state->animations.size()) return;
    const AsmStateAnimation& a = state->animations[std::size_t(slot)];
    if (!a.clip || !a.clip->clip) return;
    a.clip->clip->setLooping(a.looping);
    a.clip->clip->sample(skeleton, animationTime, 1.0f, depthAndSnap);
}

i32 AsmInstance::getSoundTrigger()
{
    AsmState* state = current();
    soundTrigger = state && state->soundTrigger >= 0 ? state->soundTrigger : 0;
    return soundTrigger;
}

i32 AsmInstance::getStateVec3(float& a, float& b, float& c)
{
    AsmState* state = current();
    if (!state) return -1;
    a = state->speed[0];
    b = state->speed[1];
    c = state->speed[2];
    return currentState;
}

i32 AsmInstance::getOtherState(i32 i)
{
    AsmState* state = current();
    return state ? state->getOtherState(i) : -1;
}

u32 AsmInstance::getStateFlags()
{
    AsmState* state = current();
    return state ? state->flags : 0;
}

void AsmInstance::adjustAnimationSpeeds(float a, float b)
{
    AsmState* state = current();
    if (!state) return;
    // The state is shared, so the new speeds apply to every character that uses it.
    state->speedChanged = true;
    if (state->animations.size() > 0) state->animations[0].speed += a;
    if (state->animations.size() > 1) state->animations[1].speed += b;
}

bool AsmInstance::applyCameraShake(Mat4& out, float dt)
{
    out.setIdentity();
    AsmState* state = current();
    if (!state || currentState == 0 || shakeBlock == AsmNoShake || shakeBlock > 1) return false;
    const AsmCameraShake& block = state->cameraShake[shakeBlock];
    if (!block.active)
    {
        shakeTime = 0.0f;
        shakeBlock = AsmNoShake;
        if (state->animations.empty() && state->transitions.empty() &&
            state->returnToIndex == AsmUnresolved && !state->transitionItem)
            reset(0);
        return false;
    }
    shakeTime += dt;
    if (shakeFadingIn)
    {
        if (block.fadeIn > 0.0f)
        {
            shakeFactor += dt * block.fadeIn;
            if (shakeFactor >= 1.0f)
            {
                shakeFactor = 1.0f;
                shakeFadingIn = false;
            }
        }
        else
        {
            shakeFactor = 1.0f;
            shakeFadingIn = false;
        }
    }
    else if (block.fadeOut > 0.0f)
    {
        shakeFactor -= dt * block.fadeOut;
        if (shakeFactor < 0.001f)
        {
            shakeFactor = 0.0f;
            shakeBlock = shakeBlock + 1 > 1 ? AsmNoShake : u8(shakeBlock + 1);
            shakeFadingIn = true;
        }
    }
    // This comes after the fade-out test and can hold a block open: with fadeOut 1, dt 0.02 and
    // minFactor 0.2, the factor drops to 0.18 and returns to 0.2 each time.
    if (shakeFactor < block.minFactor) shakeFactor = block.minFactor;

    // A sine over shakeTime: pair[0] is its amplitude, pair[1] its angular speed.
    auto wave = [this](const float pair[2]) { return std::sin(pair[1] * shakeTime) * pair[0] * shakeFactor; };
    Mat4 r;
    // Matrix products depend on their order, so pitch, yaw and roll must stay in this sequence.
    if (block.pitch[0] != 0.0f) out.setMul3x3(out, r.setRotationX(wave(block.pitch)));
    if (block.yaw[0] != 0.0f) out.setMul3x3(out, r.setRotationY(wave(block.yaw)));
    if (block.roll[0] != 0.0f) out.setMul3x3(out, r.setRotationZ(wave(block.roll)));
    if (block.leftRight[0] != 0.0f) out.rows[3].x += wave(block.leftRight);
    if (block.upDown[0] != 0.0f) out.rows[3].y += wave(block.upDown);
    if (block.inOut[0] != 0.0f) out.rows[3].z += wave(block.inOut);
    return true;
}
} // namespace vesk::tyr3::geom
