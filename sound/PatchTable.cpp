/*
 * Keeps one shared patch per key in a single table and lets handles reach its instances by index
 * and id. Index 0 stands for no patch. A handle must acquire its instance before getInstance or
 * play, and only the handle acquired last can use them. Sound players are kept in a separate list;
 * updateSoundPlayers updates them, then unlinks those whose removal was scheduled.
 */
#include "sound/PatchTable.h"

#include "sound/SoundInstance.h"
#include "sound/SoundPatch.h"
#include "sound/VoiceScheduler.h"

#include <limits>
#include <list>
#include <map>
#include <memory>
#include <new>
#include <vector>

namespace vesk::tyr3::sound
{
struct SoundPlayerToken
{
    // List iterators stay valid while other players come and go, so a token can remove its own
    // node directly.
    std::list<ISoundPlayer*>::iterator node;
};

namespace
{
struct PatchTableState
{
    std::vector<std::unique_ptr<SoundPatch>> patches; // index 0 is null
    std::map<PatchKey, u32> indexByKey;
    bool playInHardware = false;
    bool playInSoftware = false;
    f32 masterVolume = 1.0f;
    f32 pitchInterval = 0.0f;
    u32 pitchRate = 0;
    // The handle acquired last and its instance.
    bool cached = false;
    SoundHandle cachedHandle;
    ISoundInstance* cachedInstance = nullptr;
    std::list<ISoundPlayer*> players; // newest first
    std::vector<SoundPlayerToken*> removals;
};

PatchTableState& table()
{
    static PatchTableState state;
    return state;
}

void clearCache()
{
    PatchTableState& t = table();
    t.cached = false;
    t.cachedInstance = nullptr;
}

void setLocationOfAll(u32 flags)
{
    for (auto& p : table().patches)
        if (p) p->setLocationFlags(flags);
    voiceScheduler().stopAllVoices();
}

void unlink(SoundPlayerToken* token)
{
    table().players.erase(token->node);
    delete token;
}
} // namespace

u32 getPatchIndex(const PatchKey& key)
{
    PatchTableState& t = table();
    if (const auto it = t.indexByKey.find(key); it != t.indexByKey.end()) return it->second;
    if (t.patches.empty()) t.patches.emplace_back();
    auto patch = std::make_unique<SoundPatch>();
    // A failed init records nothing, so the same key is tried again next time.
    if (!patch->init(key)) return 0;
    patch->setTerminateFlags(TerminateByPriority);
    if (t.playInHardware)
        patch->setLocationFlags(LocationHardware);
    else if (t.playInSoftware)
        patch->setLocationFlags(LocationSoftware);
    const u32 index = u32(t.patches.size());
    t.indexByKey.emplace(key, index);
    t.patches.push_back(std::move(patch));
    return index;
}

SoundPatch* getSoundPatch(u32 index)
{
    PatchTableState& t = table();
    return index < t.patches.size() ? t.patches[index].get() : nullptr;
}

u32 getSoundPatchCount()
{
    const u32 n = u32(table().patches.size());
    return n ? n - 1 : 0;
}

void updateSoundPatches(f32 dt)
{
    PatchTableState& t = table();
    voiceScheduler().recheckVoices();
    // Slot 0 is null and every later one holds a patch that passed init, so no null test is
    // needed.
    for (std::size_t i = 1; i < t.patches.size(); ++i)
        t.patches[i]->commit(dt);
    voiceScheduler().startVoices(dt);
    for (std::size_t i = 1; i < t.patches.size(); ++i)
        t.patches[i]->reap();
}

void clearSoundPatches()
{
    PatchTableState& t = table();
    voiceScheduler().stopAllVoices();
    // The cached pointer is dropped before the patches go. Numbering then restarts at 1, so an
    // index kept from earlier no longer names the same patch.
    clearCache();
    t.indexByKey.clear();
    t.patches.clear();
}

void restoreSoundPatchDefaults()
{
    PatchTableState& t = table();
    t.playInHardware = t.playInSoftware = false;
    t.masterVolume = 1.0f;
    t.pitchInterval = 0.0f;
    t.pitchRate = 0;
}

void setPlayInHardware()
{
    PatchTableState& t = table();
    if (t.playInHardware) return;
    t.playInHardware = true;
    t.playInSoftware = false;
    setLocationOfAll(LocationHardware);
}

void setPlayInSoftware()
{
    PatchTableState& t = table();
    if (t.playInSoftware) return;
    t.playInSoftware = true;
    t.playInHardware = false;
    setLocationOfAll(LocationSoftware);
}

void setPlayInAvailable()
{
    PatchTableState& t = table();
    if (!t.playInHardware && !t.playInSoftware) return;
    t.playInHardware = t.playInSoftware = false;
    setLocationOfAll(0);
}

void setSoundMasterVolume(f32 v)
{
    // 1.5 becomes 1, -0.2 becomes 0, and NaN fails both tests and becomes 0 too.
    table().masterVolume = v > 1.0f ? 1.0f : (v > 0.0f ? v : 0.0f);
}

f32 getSoundMasterVolume()
{
    return table().masterVolume;
}

void setPitchChangeRate(u32 rate)
{
    PatchTableState& t = table();
    t.pitchRate = rate;
    // A rate of 20 gives 0.05; 0 gives the largest float instead of a division by zero.
    t.pitchInterval = rate ? 1.0f / f32(rate) : std::numeric_limits<f32>::max();
}

u32 getPitchChangeRate()
{
    // The rate as set: the reciprocal of the stored interval would read 15 back as 14.
    return table().pitchRate;
}

f32 getPitchInterval()
{
    return table().pitchInterval;
}

SoundInstance* createSoundInstance()
{
    return new (std::nothrow) SoundInstance;
}

void SoundHandle::setPatch(u32 index)
{
    patchIndex = index;
    instanceId = 0;
}

bool SoundHandle::acquire()
{
    SoundPatch* patch = patchIndex ? getSoundPatch(patchIndex) : nullptr;
    if (!patch)
    {
        clearCache();
        return false;
    }
    ISoundInstance* instance = patch->getInstance(instanceId);
    if (!instance)
    {
        // Unless it streams, a handle whose instance is gone is reset, so an ended sound does not
        // start again by itself. A stream gets a new instance and plays at once, while a
        // non-streaming handle with id 0 gets one but waits for play.
        if (!patch->getKey().stream && instanceId != 0)
        {
            *this = SoundHandle{};
            clearCache();
            return false;
        }
        instanceId = patch->requestInstance();
        instance = patch->getInstance(instanceId);
        if (patch->getKey().stream) patch->play(instanceId);
    }
    if (!instance)
    {
        clearCache();
        return false;
    }
    PatchTableState& t = table();
    t.cached = true;
    t.cachedHandle = *this;
    t.cachedInstance = instance;
    return true;
}

// Acquire A, then B: asking A now answers null and also clears the cache, so B must acquire again
// too.
ISoundInstance* SoundHandle::getInstance()
{
    PatchTableState& t = table();
    if (t.cached && t.cachedHandle == *this) return t.cachedInstance;
    clearCache();
    return nullptr;
}

void SoundHandle::play()
{
    PatchTableState& t = table();
    if (!t.cached || !(t.cachedHandle == *this))
    {
        clearCache();
        return;
    }
    if (SoundPatch* patch = getSoundPatch(patchIndex)) patch->play(instanceId);
}

void SoundHandle::release()
{
    if (patchIndex == 0) return;
    if (SoundPatch* patch = getSoundPatch(patchIndex)) patch->release(instanceId);
    *this = SoundHandle{};
    clearCache();
}

SoundPlayerToken* registerSoundPlayer(ISoundPlayer* player)
{
    PatchTableState& t = table();
    // Added at the front, so a player registered during an update is first updated in the next
    // one.
    t.players.push_front(player);
    return new SoundPlayerToken{t.players.begin()};
}

// Takes effect at once, so a player must not call it from its own update, where updateSoundPlayers
// stands on that node; scheduleSoundPlayerRemoval serves that case. A token already scheduled must
// not be passed, or it would be unlinked twice.
void unregisterSoundPlayer(SoundPlayerToken* token)
{
    if (token) unlink(token);
}

void scheduleSoundPlayerRemoval(SoundPlayerToken* token)
{
    if (token) table().removals.push_back(token);
}

// Carries out the pending removal now rather than dropping it, so the queue no longer holds a
// token for this player. A player with nothing scheduled stays registered.
void cancelSoundPlayerRemoval(ISoundPlayer* player)
{
    auto& removals = table().removals;
    for (auto it = removals.begin(); it != removals.end();)
        if (*(*it)->node == player)
        {
            unlink(*it);
            it = removals.erase(it);
        }
        else
            ++it;
}

void updateSoundPlayers(f32 dt)
{
    PatchTableState& t = table();
    for (ISoundPlayer* p : t.players)
        p->update(dt);
    // Unlinking waits until the walk is over, because erasing the node in use would break it. A
    // player scheduled between updates still gets one more.
    for (SoundPlayerToken* token : t.removals)
        unlink(token);
    t.removals.clear();
}

u32 getSoundPlayerCount()
{
    return u32(table().players.size());
}
} // namespace vesk::tyr3::sound
