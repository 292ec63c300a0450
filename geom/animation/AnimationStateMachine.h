// The program-wide animation state machine: a list of named states shared by every
// animated character. Each state names up to two clips (slot 0 third person, slot 1 first
// person) with their speeds, a flag word for the game code, speed factors, a morph factor,
// camera-shake blocks and the rules that pick the next state (input transitions, a
// when-done target, random transitions, idles, a return-to target, two other states).
// Console scripts build it through the object "AnimationStateMachine"
// ("Animations/AnimationStates.con"); target names resolve to indexes on first use.
//
//   AnimationStateMachine::init();
//   AnimationStateMachine* m = AnimationStateMachine::get();
//   m->createState("Lb_Stand");
//   m->getActiveState()->addAnimation("Animations/Stand.baf", 1.0f, true);
//   i32 walk = m->getStateId("lb_walk");       // -1 when unknown
//
// Per character, AsmInstance (AsmInstance.h) runs the machine.
#pragma once

#include "foundation/StringHelpers.h"
#include "foundation/Types.h"
#include "geom/animation/BoneAnimation.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vesk::tyr3::io
{
struct PlayerInputSnapshot;
}

namespace vesk::tyr3::geom
{
class AnimationStateMachine;

// Target index values: not resolved yet, missing (or none), the pose target.
constexpr i32 AsmUnresolved = -1;
constexpr i32 AsmNoTarget = -2;
constexpr i32 AsmPoseTarget = 65535;

// The speed that leaves a slot's speed as it is.
constexpr float AsmKeepSpeed = 4711.0f;

// One loaded clip, shared by every state that names the same file.
struct AsmClip
{
    std::string name;
    std::unique_ptr<BoneAnimation> clip;
};

struct AsmStateAnimation
{
    AsmClip* clip = nullptr;
    float speed = 1.0f;
    bool looping = false;
};

struct AsmTransition
{
    i32 input1 = -1;
    i32 input2 = -1;
    float min1 = 0.0f, max1 = 0.0f;
    float min2 = 0.0f, max2 = 0.0f;
    i32 targetIndex = AsmUnresolved;
    std::string targetName;
};

struct AsmIdle
{
    i32 stateIndex = AsmUnresolved;
    std::string stateName;
};

struct AsmCameraShake
{
    bool active = false;
    float pitch[2] = {};
    float yaw[2] = {};
    float roll[2] = {};
    float upDown[2] = {};
    float leftRight[2] = {};
    float inOut[2] = {};
    float fadeIn = 0.0f;
    float fadeOut = 0.0f;
    float minFactor = 0.0f;
};

class AsmState
{
public:
    AsmState(AnimationStateMachine* machine, i32 index, const std::string& name);

    // Adds a clip (false when it cannot be loaded); a third is ignored (true).
    bool addAnimation(const std::string& fileName, float speed, bool looping);

    // ---- choosing the next state ----
    // The index of other-state slot 0 or 1 (AsmNoTarget when unset or missing).
    i32 getOtherState(i32 slot);
    // The state to switch to when the animation is done at timing value t (-1: not yet).
    i32 getDoneTransition(float t, const std::string& itemSuffix);
    // The state the inputs select, else the return-to state; hands out the speed factors.
    i32 evaluateTransitions(const io::PlayerInputSnapshot& inputs, float& speed0, float& speed1,
                            float& speed2, float t);
    // The return-to state, or a random idle when t < 0 and the state returns to itself.
    i32 getReturnState(float t);
    // Whether a transition tests the player input (as its first or second condition).
    bool hasTransitionOnInput(i32 input) const;

    i32 soundTrigger = -1;
    bool resetSkeleton = false;
    bool speedChanged = false;
    bool removeX = false, removeY = false, removeZ = false;
    bool transitionItem = false;
    bool useRandomStartTime = false;
    std::vector<std::string> randomTransitionNames;
    std::vector<i32> randomTransitionIndexes;
    u32 flags = 0;
    AnimationStateMachine* machine = nullptr;
    float morphFactor = 5.0f;
    i32 returnToIndex = AsmUnresolved;
    std::string returnToName;
    AsmCameraShake cameraShake[2];
    i32 whenDoneIndex = AsmNoTarget;
    std::string whenDoneName;
    float speed[3] = {1.0f, 1.0f, 1.0f};
    std::vector<AsmIdle> idles;
    std::vector<AsmTransition> transitions;
    i32 index = 0;
    std::string name;
    std::vector<AsmStateAnimation> animations;
    std::map<std::string, i32> animationGroups;
    std::string otherStateNames[2];
    i32 otherStateIndexes[2] = {AsmNoTarget, AsmNoTarget};

private:
    i32 lookUp(const std::string& stateName) const;
    bool returnToMissingLogged = false;
};

class AnimationStateMachine
{
public:
    static constexpr const char* CacheFile = "cache/animationCache.dat";
    static constexpr const char* FirstPersonTweakFile = "Animations/1pAnimationsTweaking.con";
    static constexpr const char* ThirdPersonTweakFile = "Animations/3pAnimationsTweaking.con";
    static constexpr const char* MiscTweakFile = "Animations/MiscAnimationsTweaking.con";

    // The machine, or null before the first init.
    static AnimationStateMachine* get();
    // Replaces the machine (if any) with an empty one.
    static void init();
    // Destroys the machine (program end and tests).
    static void shutdown();
    // Whether the clip list was read from the cache file (never cleared during a run).
    static bool clipsFromCache();
    static void setClipsFromCache(bool on);

    AnimationStateMachine();
    ~AnimationStateMachine();
    AnimationStateMachine(const AnimationStateMachine&) = delete;
    AnimationStateMachine& operator=(const AnimationStateMachine&) = delete;

    // ---- states ----
    AsmState* createState(const std::string& name);
    AsmState* getActiveState();
    void setActiveStateByName(const std::string& name);
    void setActiveState(AsmState* state) { activeState = state; }
    // Index of the state of that name (any case), -1 when unknown.
    i32 getStateId(const std::string& name) const;
    i32 getStateCount() const { return i32(states.size()); }
    AsmState* getState(i32 index);
    void copyState(const std::string& newText, const std::string& oldText, const std::string& newText3p,
                   float speed3p, const std::string& newText1p, float speed1p);
    void copyState2(const std::string& newText, const std::string& oldText);

    // ---- clips ----
    // The clip of that file name (exact case), loaded on first request; null on failure.
    AsmClip* getClip(const std::string& fileName);
    std::size_t getClipCount() const { return clips.size(); }
    const AsmClip* getClipAt(std::size_t i) const { return i < clips.size() ? clips[i].get() : nullptr; }

    // ---- speak connections ----
    void addSpeakConnectionSymbol(const std::string& symbol);
    i32 getSpeakConnection(i32 characterCode) const;

    // ---- speeds, tweak scripts, cache ----
    // The tweak scripts and the cache are written into the per-user copy of their folders; the
    // cache is read from there first.
    void setAnimationSpeeds(const std::string& stateName, float speed0, float speed1);
    void set1pAnimationSpeed(const std::string& stateName, float speed);
    void set3pAnimationSpeed(const std::string& stateName, float speed);
    void writeAnimationSpeedChanges();
    // One tweak script; false when the file cannot be written.
    bool writeTweakFile(const std::string& fileName);
    // Leaves the named file alone: the machine has no script form of its own.
    bool saveAll(const std::string& fileName);
    bool saveAnimationCache();
    void loadAnimationCache();

    bool debugMode = false;

private:
    AsmClip* appendClip(const std::string& name, std::unique_ptr<BoneAnimation> clip);

    std::vector<std::unique_ptr<AsmClip>> clips;
    std::vector<std::unique_ptr<AsmState>> states;
    i32 speakConnections[256];
    std::map<std::string, i32, NoCaseLess> stateIds;
    AsmState* activeState = nullptr;
};

// Replaces every occurrence of search in text (not searching the inserted text again);
// false when nothing was replaced or an argument is empty or search equals replacement.
bool replaceAll(std::string& text, const std::string& search, const std::string& replacement);
} // namespace vesk::tyr3::geom
