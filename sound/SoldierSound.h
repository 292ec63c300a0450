// Soldier movement sounds. Every soldier owns a SoldierSound and calls it every frame with
// its movement state and its sound group (member state - 1 holds the sounds of that state);
// it reports the surface it stands on. Per-state timers decide whether a footstep, a stance
// change, a landing or a hit sounds now; footsteps play the member's player of the surface
// material and the two players that always sound. The step rates are the program-wide
// settings of the "SoldierSound" console object.
//
//   registerSoundMaterial(7, "Default_Metal");   // "SoldierSound.addMaterialToSound"
//   soldierSound->setSurfaceMaterial(groundMaterialId);
//   soldierSound->update(dt, soundGroup, SoldierSoundState::Walk);
#pragma once

#include "foundation/Types.h"

#include <string>

namespace vesk::tyr3::sound
{
class SoundPatchGroup;

// Sound material indexes; 8 and 9 are the footstep players that always sound.
namespace SoundMaterial
{
constexpr u32 Sand = 0;
constexpr u32 Metal = 1;
constexpr u32 Wood = 2;
constexpr u32 Concrete = 3;
constexpr u32 Grass = 4;
constexpr u32 Gravel = 5;
constexpr u32 Frozen = 6;
constexpr u32 Mud = 7;
constexpr u32 AlwaysFirst = 8;
constexpr u32 AlwaysSecond = 9;
constexpr u32 Water = 10;
constexpr u32 Unknown = 11;
} // namespace SoundMaterial

// The soldier's movement states as its sounds see them.
namespace SoldierSoundState
{
constexpr i32 None = 0;
constexpr i32 Stand = 1;
constexpr i32 Walk = 2;
constexpr i32 Run = 3;
constexpr i32 LeaveGround = 4;
constexpr i32 Land = 5;
constexpr i32 Crouch = 8;
constexpr i32 Crawl = 11;
constexpr i32 Swim = 13;
// Its sounds are cut whenever another state sounds.
constexpr i32 Interruptible = 17;
constexpr i32 HitDamage = 19;
constexpr i32 Ladder = 23;
// Sounds on every update.
constexpr i32 Continuous = 24;
// Sounds at most every three seconds.
constexpr i32 Slow = 26;
} // namespace SoldierSoundState

// Seconds between sounds of a state; the random part adds up to that much more.
struct SoldierSoundSettings
{
    f32 stand = 1.5f;
    f32 run = 0.37f, randomRun = 0.025f;
    f32 walk = 0.66f, randomWalk = 0.04f;
    f32 swim = 0.66f, randomSwim = 0.025f;
    f32 crouch = 0.66f, randomCrouch = 0.025f;
    f32 crawl = 0.66f, randomCrawl = 0.025f;
    f32 ladder = 0.66f, randomLadder = 0.025f;
    f32 hitDamage = 0.0f, randomHitDamage = 0.0f;
};

SoldierSoundSettings& soldierSoundSettings();

// Maps a game material to the sound material whose word ("Sand", "Metal", ... "Water") the
// name contains first in that order; none gives Unknown.
void registerSoundMaterial(u32 materialId, const std::string& name);
// The sound material of a game material; false when it was never registered.
bool findSoundMaterial(u32 materialId, u32& index);
// Forgets every registered material (tests).
void clearSoundMaterials();

class ISoldierSound
{
public:
    virtual ~ISoldierSound() = default;
    // The surface under the soldier this frame; an unregistered id keeps the material.
    virtual void setSurfaceMaterial(u32 materialId) = 0;
    // Plays what the state calls for now from the group (null: nothing plays).
    virtual void update(f32 dt, SoundPatchGroup* group, i32 state) = 0;
};

class SoldierSound final : public ISoldierSound
{
public:
    void setSurfaceMaterial(u32 materialId) override;
    void update(f32 dt, SoundPatchGroup* group, i32 state) override;

    u32 getMaterial() const { return material; }
    // The state that sounded in the last update (a jump can become a landing); 0 for none.
    i32 getLastSound() const { return lastSound; }
    bool isAirborne() const { return airborne != 0; }

private:
    // The timer, next interval and settings of a repeating state.
    struct Repeat
    {
        f32* timer;
        f32* next;
        f32 base;
        f32 random;
    };
    Repeat repeatOf(i32 state, const SoldierSoundSettings& s);
    // Whether a sound is due; may turn the state into a landing.
    bool decide(i32& state);
    // Restarts a repeating timer when it passed the interval and draws the next interval.
    static bool stepDue(f32& timer, f32& next, f32 base, f32 random);

    f32 standTimer = 0.0f, runTimer = 0.0f, walkTimer = 0.0f, swimTimer = 0.0f, crouchTimer = 0.0f,
        crawlTimer = 0.0f, ladderTimer = 0.0f, hitDamageTimer = 0.0f, slowTimer = 0.0f, landingTimer = 0.0f;
    f32 nextRun = 0.0f, nextWalk = 0.0f, nextSwim = 0.0f, nextCrouch = 0.0f, nextCrawl = 0.0f,
        nextLadder = 0.0f, nextHitDamage = 0.0f;
    i32 lastState = 0;
    u32 material = 0;
    u8 groundedReady = 1;
    u8 airborne = 0;
    u8 contact = 0;
    i32 lastSound = 0;
};
} // namespace vesk::tyr3::sound
