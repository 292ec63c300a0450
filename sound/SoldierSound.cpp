/*
 * Decides on each update whether a soldier's movement state makes a sound now, and starts the
 * matching players of the sound group. The surface is reported first: it picks the footstep player
 * and also marks ground contact, which the next update consumes. That update advances the timers,
 * lets the decision step turn the state into a landing, then plays the resulting state. Material
 * names are mapped to sound indexes in one table shared by all soldiers.
 */
#include "sound/SoldierSound.h"

#include "foundation/Random.h"
#include "sound/ObjectSoundPlayer.h"
#include "sound/SoundPatchGroup.h"

#include <map>

namespace vesk::tyr3::sound
{
namespace
{
constexpr f32 LandingInterval = 1.0f;
constexpr f32 SlowInterval = 3.0f;
constexpr f32 RandMax = 32767.0f;

// Built on first use, so materials can be registered even during static initialization.
std::map<u32, u32>& materials()
{
    static std::map<u32, u32> map;
    return map;
}

void startFootstep(SoundPlayerGroup& member, u32 surface)
{
    member.start(surface);
    member.start(SoundMaterial::AlwaysFirst);
    member.start(SoundMaterial::AlwaysSecond);
}
} // namespace

SoldierSoundSettings& soldierSoundSettings()
{
    static SoldierSoundSettings settings;
    return settings;
}

void registerSoundMaterial(u32 materialId, const std::string& name)
{
    static const struct
    {
        const char* word;
        u32 index;
    } words[] = {
        {"Sand", SoundMaterial::Sand},     {"Metal", SoundMaterial::Metal},
        {"Wood", SoundMaterial::Wood},     {"Concrete", SoundMaterial::Concrete},
        {"Grass", SoundMaterial::Grass},   {"Gravel", SoundMaterial::Gravel},
        {"Frozen", SoundMaterial::Frozen}, {"Mud", SoundMaterial::Mud},
        {"Water", SoundMaterial::Water},
    };
    u32 index = SoundMaterial::Unknown;
    // The first word in table order wins, not the first in the name: "Water_Metal" gives Metal.
    // The match is case-sensitive.
    for (const auto& w : words)
        if (name.find(w.word) != std::string::npos)
        {
            index = w.index;
            break;
        }
    materials()[materialId] = index;
}

bool findSoundMaterial(u32 materialId, u32& index)
{
    const auto it = materials().find(materialId);
    if (it == materials().end()) return false;
    index = it->second;
    return true;
}

void clearSoundMaterials()
{
    materials().clear();
}

void SoldierSound::setSurfaceMaterial(u32 materialId)
{
    // A failed lookup leaves the material untouched, yet contact is still set: unknown ground also
    // ends a jump.
    findSoundMaterial(materialId, material);
    contact = 1;
}

bool SoldierSound::stepDue(f32& timer, f32& next, f32 base, f32 random)
{
    if (timer <= next) return false;
    timer = 0.0f;
    // The next interval is drawn only when a sound is due. Walking with the default settings waits
    // 0.66 s plus up to 0.04 s. Intervals start at 0, so the first step sounds on the first update
    // with a positive dt.
    next = base + random * f32(crtRand()) / RandMax;
    return true;
}

SoldierSound::Repeat SoldierSound::repeatOf(i32 state, const SoldierSoundSettings& s)
{
    namespace S = SoldierSoundState;
    switch (state)
    {
    case S::Walk:
        return {&walkTimer, &nextWalk, s.walk, s.randomWalk};
    case S::Run:
        return {&runTimer, &nextRun, s.run, s.randomRun};
    case S::Crouch:
        return {&crouchTimer, &nextCrouch, s.crouch, s.randomCrouch};
    case S::Crawl:
        return {&crawlTimer, &nextCrawl, s.crawl, s.randomCrawl};
    case S::Swim:
        return {&swimTimer, &nextSwim, s.swim, s.randomSwim};
    case S::HitDamage:
        return {&hitDamageTimer, &nextHitDamage, s.hitDamage, s.randomHitDamage};
    default:
        return {&ladderTimer, &nextLadder, s.ladder, s.randomLadder};
    }
}

bool SoldierSound::decide(i32& state)
{
    namespace S = SoldierSoundState;
    const SoldierSoundSettings& s = soldierSoundSettings();
    // Contact after leaving the ground overrides whatever state the caller passed. Contact is
    // cleared on every update, so a report counts for one update only.
    if (airborne && contact)
    {
        airborne = 0;
        state = S::Land;
    }
    contact = 0;

    bool due = false;
    switch (state)
    {
    case S::None:
        groundedReady = 1;
        break;
    case S::Stand:
        groundedReady = 1;
        // Sounds only on the update that enters the stance, and only if the last stance sound is
        // more than the stand interval ago; if that check fails, standing stays silent until the
        // state changes.
        if (state != lastState && standTimer > s.stand)
        {
            standTimer = 0.0f;
            due = true;
        }
        break;
    case S::Walk:
    case S::Run:
        // No footsteps in the air; the break also skips groundedReady, so a running state cannot
        // re-arm the jump.
        if (airborne) break;
        [[fallthrough]];
    case S::Crouch:
    case S::Crawl:
    case S::Swim:
    case S::HitDamage:
    case S::Ladder:
    {
        groundedReady = 1;
        const Repeat r = repeatOf(state, s);
        due = stepDue(*r.timer, *r.next, r.base, r.random);
        break;
    }
    case S::Land:
        groundedReady = 1;
        if (landingTimer > LandingInterval)
        {
            landingTimer = 0.0f;
            due = true;
        }
        break;
    case S::Slow:
        groundedReady = 1;
        if (slowTimer > SlowInterval)
        {
            slowTimer = 0.0f;
            due = true;
        }
        break;
    case S::Continuous:
        due = true;
        break;
    default:
        // The remaining states sound once, on entry.
        if (state == lastState) break;
        due = true;
        // Needs a grounded state since the last takeoff, so one jump sets airborne once.
        if (state == S::LeaveGround && groundedReady)
        {
            airborne = 1;
            groundedReady = 0;
        }
        break;
    }
    lastState = state;
    return due;
}

void SoldierSound::update(f32 dt, SoundPatchGroup* group, i32 state)
{
    // All timers run in every state, so time spent in other states counts towards the next sound.
    for (f32* t : {&standTimer, &runTimer, &walkTimer, &swimTimer, &crouchTimer, &crawlTimer, &ladderTimer,
                   &hitDamageTimer, &slowTimer, &landingTimer})
        *t += dt;
    lastSound = 0;
    if (!decide(state)) return;
    lastSound = state;
    if (!group) return;
    namespace S = SoldierSoundState;
    // Cut before the new players start. Members are numbered from state 1, so state 17 is member
    // 16.
    if (state != S::Interruptible)
        if (SoundPlayerGroup* cut = group->member(u32(S::Interruptible - 1))) cut->releaseAll();
    SoundPlayerGroup* member = group->member(u32(state - 1));
    if (!member) return;
    switch (state)
    {
    case S::Stand:
    case S::Walk:
    case S::Run:
    case S::Land:
        startFootstep(*member, material);
        break;
    case S::Ladder:
        // Ladder steps always use player 0, whatever surface was last reported.
        startFootstep(*member, 0);
        break;
    default:
        member->startAll();
        break;
    }
}
} // namespace vesk::tyr3::sound
