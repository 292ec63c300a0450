// The patch table: every sound that plays goes through one process-wide table of sound
// patches, one per distinct PatchKey, shared by every script patch, object and menu that
// uses the sample that way. Callers keep the patch's index and a SoundHandle that names one
// instance of it, never a patch or instance pointer. The table also holds the switches that
// apply to every voice (where voices play, the master volume, the pitch interval), drives
// the per-update cycle of patches and voice scheduler, and keeps the list of sound players
// updated every sound update.
//
//   SoundHandle h;
//   h.setPatch(getPatchIndex(PatchKey::of(definition)));
//   if (h.acquire())
//       if (ISoundInstance* v = h.getInstance()) { v->setPosition(p); h.play(); }
//   updateSoundPatches(dt);   // once per sound update
#pragma once

#include "foundation/Types.h"

namespace vesk::tyr3::sound
{
class ISoundInstance;
class SoundInstance;
class SoundPatch;
struct PatchKey;

// The index of the patch for the key, made on first use; 0 when its sample cannot be
// loaded (not remembered: the next request tries again).
u32 getPatchIndex(const PatchKey& key);
// The patch at an index; null for 0 and past the end.
SoundPatch* getSoundPatch(u32 index);
u32 getSoundPatchCount();
// Commits every patch, starts and updates the granted voices, reaps the ended ones.
void updateSoundPatches(f32 dt);
// Destroys every patch and forgets every voice (sound shutdown); handles then name nothing.
void clearSoundPatches();
// The location switches, master volume and pitch interval as the process started them.
void restoreSoundPatchDefaults();

// Where voices play: every patch gets location flags 2, 4 or 0 and every voice stops, once
// per change.
void setPlayInHardware();
void setPlayInSoftware();
void setPlayInAvailable();

// Clamped to [0, 1]; read by every instance as its global volume.
void setSoundMasterVolume(f32 v);
f32 getSoundMasterVolume();
// Pitch controllers apply every 1 / rate seconds; 0 applies them only to idle voices.
void setPitchChangeRate(u32 rate);
u32 getPitchChangeRate();
// Seconds between pitch-controller applications (0 before any rate is set).
f32 getPitchInterval();

SoundInstance* createSoundInstance();

// Names one instance of one patch; all zero names nothing.
struct SoundHandle
{
    u32 patchIndex = 0;
    u32 instanceId = 0;
    u8 flag = 0;

    bool operator==(const SoundHandle& o) const = default;

    // Names the patch, no instance yet; the flag stays.
    void setPatch(u32 index);
    // Makes sure the handle names a live instance and caches it. False for no patch, for a
    // one-shot sound that has ended (the handle becomes all zero) and when the patch has no
    // instance to give.
    bool acquire();
    // The cached instance when this handle was the last one acquired, else null.
    ISoundInstance* getInstance();
    // Confirms the play of the instance this handle acquired last.
    void play();
    // Gives the instance back to its patch; the handle becomes all zero.
    void release();
};

// What the table updates every sound update.
class ISoundPlayer
{
public:
    virtual ~ISoundPlayer() = default;
    virtual void update(f32 dt) = 0;
};

// Identifies a registered player; given up once, by unregister or schedule.
struct SoundPlayerToken;

SoundPlayerToken* registerSoundPlayer(ISoundPlayer* player);
// Unlinks at once; null is ignored.
void unregisterSoundPlayer(SoundPlayerToken* token);
// Unlinks after the current (or next) update pass.
void scheduleSoundPlayerRemoval(SoundPlayerToken* token);
// Unlinks at once every scheduled removal of the player (one that goes away before the
// next update pass).
void cancelSoundPlayerRemoval(ISoundPlayer* player);
// Updates every player, newest first, then removes the scheduled ones.
void updateSoundPlayers(f32 dt);
u32 getSoundPlayerCount();
} // namespace vesk::tyr3::sound
