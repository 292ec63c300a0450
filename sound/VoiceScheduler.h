// The voice scheduler: the program-wide limit on how many sound instances play at once.
// Patches submit the instances that want to play while they commit; the scheduler keeps at
// most maxVoices of them, preferring the higher priority and, at equal priority, the voice
// nearer to the listener. Every sound update the voices that played last time compete again
// with the new requests.
//
//   VoiceScheduler& s = voiceScheduler();
//   s.setMaxVoices(32);
//   s.recheckVoices();                 // start of the update
//   s.requestVoice(instance, loop);    // from the patches' commits
//   s.startVoices(dt);                 // updates every granted voice, starts the new ones
#pragma once

#include "foundation/Types.h"

#include <vector>

namespace vesk::tyr3::sound
{
class ISoundInstance;

struct VoiceRecord
{
    ISoundInstance* instance = nullptr;
    u8 loop = 0;
    u8 started = 0;
    // The instance's priority and distance when the record entered the heap.
    i32 priority = 0;
    f32 distance = 0.0f;
};

class VoiceScheduler
{
public:
    // Asks for a voice for the coming start; refused silently when the limit is reached by
    // voices that are not worse.
    void requestVoice(ISoundInstance* instance, bool loop);
    // The voices of the last update that still play keep their grant while there is room.
    void recheckVoices();
    // Updates every granted voice and starts the new ones, worst first.
    void startVoices(f32 dt);
    // Forgets the requests and stops every active voice.
    void stopAllVoices();
    // Stops every active voice and forgets the requests.
    void setMaxVoices(u32 n);
    // Drops the grants of an instance that is going away (it is not told).
    void forgetVoice(const ISoundInstance* instance);
    u32 getMaxVoices() const { return maxVoices; }
    // The limit less the voices started or updated in the last update.
    u32 getFreeVoices() const { return maxVoices - u32(active.size()); }
    u32 getPendingVoices() const { return u32(pending.size()); }

private:
    void pushPending(VoiceRecord* r);
    void popPending();

    u32 maxVoices = 0;
    std::vector<VoiceRecord> records;
    std::vector<VoiceRecord*> freeRecords;
    std::vector<VoiceRecord*> pending; // heap, worst on top
    std::vector<VoiceRecord*> active;
};

// The process-wide scheduler.
VoiceScheduler& voiceScheduler();
} // namespace vesk::tyr3::sound
