// Sound patches: the run-time form of one sample with its flags. A patch keeps a pool of
// loaded instances that play the sample and one loaded spare. Callers ask for an instance
// id, set up the instance behind it and confirm the play; at the next commit the patch
// gives the request a free voice, a new one (up to maxVoices) or a stolen one, and submits
// it to the voice scheduler. A play request never loads a sample.
//
//   SoundPatch patch;
//   patch.init(PatchKey{"Sound/shot.wav", 1, 0, 0});
//   u32 id = patch.requestInstance();
//   patch.getInstance(id)->setPosition(where);
//   patch.play(id);
//   patch.commit(dt);   // then the scheduler starts it; reap() frees it when it ended
#pragma once

#include "foundation/Types.h"

#include <deque>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vesk::tyr3::sound
{
class ISoundInstance;
struct PatchDefinition;

// What makes two definitions share a patch.
struct PatchKey
{
    std::string sampleName;
    u8 is3D = 1;
    u8 stream = 0;
    u8 loop = 0;

    static PatchKey of(const PatchDefinition& d);
    // By stream, then 3D, then loop, then name.
    bool operator<(const PatchKey& o) const;
    bool operator==(const PatchKey& o) const = default;
};

// Committed voices by distance: the farthest on top, of equally far ones the newest.
// Pushing into a full heap first removes the top.
class DistanceHeap
{
public:
    using Entry = std::pair<u32, f32>; // instance id, distance

    void push(u32 id, f32 distance);
    // {0, 0} when empty.
    Entry top() const;
    void clear() { entries.clear(); }
    void setCapacity(u32 n);
    u32 size() const { return u32(entries.size()); }
    bool empty() const { return entries.empty(); }

private:
    std::vector<Entry> entries;
    u32 capacity = 0;
};

class SoundPatch
{
public:
    // The pool limit every patch starts with.
    static constexpr u32 DefaultMaxVoices = 8;

    SoundPatch();
    ~SoundPatch();
    SoundPatch(const SoundPatch&) = delete;
    SoundPatch& operator=(const SoundPatch&) = delete;

    // Loads the first voice and the spare; false when the first cannot be loaded.
    bool init(const PatchKey& key);
    // Resolves a confirmed request and submits the queued voices to the scheduler.
    void commit(f32 dt);
    // Frees the voices that stopped playing.
    void reap();
    // Confirms the newest request, or queues an idle committed voice to play again.
    void play(u32 id);
    // The spare for the newest request, else the committed voice; null for others.
    ISoundInstance* getInstance(u32 id);
    void release(u32 id);
    void stopAll();
    // A new instance id bound to the spare; 0 when the patch has nothing to play.
    u32 requestInstance();
    // A change stops every voice; 0 means the default.
    void setMaxVoices(u32 n);
    const PatchKey& getKey() const { return key; }
    u32 countPlaying();
    ISoundInstance* voiceAt(u32 index);
    void setTerminateFlags(u32 f);
    void setLocationFlags(u32 f);

    u32 getPoolSize() const { return u32(voices.size()); }
    u32 getMaxVoices() const { return maxVoices; }
    bool isActive(u32 id) const { return active.count(id) != 0; }

private:
    std::unique_ptr<ISoundInstance> makeInstance();
    f32 distanceOf(ISoundInstance& voice);
    void resolveRequest();
    void activate(u32 index, f32 distance);
    void resort();

    std::unique_ptr<ISoundInstance> spare;
    bool pending = false;
    bool confirmed = false;
    PatchKey key;
    std::vector<std::unique_ptr<ISoundInstance>> voices;
    u32 maxVoices = DefaultMaxVoices;
    u32 lastId = 0;
    std::deque<u32> freeSlots;
    std::map<u32, u32> active; // instance id -> pool index
    std::set<u32> playQueue;
    DistanceHeap heap;
    std::list<u32> ageList; // newest first
    std::unordered_map<u32, std::list<u32>::iterator> ageIndex;
    u32 terminateFlags = 0;
    u32 locationFlags = 0;
};
} // namespace vesk::tyr3::sound
