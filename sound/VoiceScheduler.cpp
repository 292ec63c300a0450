/*
 * Hands out a limited number of voices from a fixed pool of records. A record goes from the free
 * list to the pending heap on a request, to the active list when it starts, and back to the free
 * list when it ends or gives way to a better voice. The heap keeps the worst pending voice on top,
 * so a request at a full limit is compared with that one record. The active voices must pass
 * through recheckVoices before new requests come in, because they still hold their records.
 */
#include "sound/VoiceScheduler.h"

#include "sound/SoundInstance.h"

#include <algorithm>

namespace vesk::tyr3::sound
{
namespace
{
// a is the worse voice: lower priority, or the same and farther.
bool worse(const VoiceRecord* a, const VoiceRecord* b)
{
    return a->priority < b->priority || (a->priority == b->priority && a->distance > b->distance);
}

// Heap order that keeps the worst record on top.
bool better(const VoiceRecord* a, const VoiceRecord* b)
{
    // The standard heap functions put the greatest element on top; with the arguments swapped that
    // is the worst voice, so priority 1 sits above priority 5.
    return worse(b, a);
}
} // namespace

VoiceScheduler& voiceScheduler()
{
    static VoiceScheduler scheduler;
    return scheduler;
}

void VoiceScheduler::pushPending(VoiceRecord* r)
{
    // Both values are copied so that the heap order holds while the instance moves or changes.
    r->priority = r->instance->getPriority();
    r->distance = r->instance->getDistance();
    pending.push_back(r);
    std::push_heap(pending.begin(), pending.end(), better);
}

void VoiceScheduler::popPending()
{
    std::pop_heap(pending.begin(), pending.end(), better);
    pending.pop_back();
}

void VoiceScheduler::requestVoice(ISoundInstance* instance, bool loop)
{
    if (maxVoices == 0 || !instance) return;
    if (pending.size() >= maxVoices)
    {
        VoiceRecord* worst = pending.front();
        const i32 priority = instance->getPriority();
        if (priority < worst->priority) return;
        // A tie keeps the voice already pending: at equal priority, distance 9 displaces 10, but
        // 10 does not.
        if (priority == worst->priority && !(instance->getDistance() < worst->distance)) return;
        worst->instance->stop();
        popPending();
        freeRecords.push_back(worst);
    }
    if (freeRecords.empty()) return; // only outside the patches' commits
    VoiceRecord* r = freeRecords.back();
    freeRecords.pop_back();
    r->instance = instance;
    r->loop = loop ? 1 : 0;
    r->started = 0;
    pushPending(r);
}

void VoiceScheduler::recheckVoices()
{
    for (VoiceRecord* r : active)
    {
        if (!r->instance->isPlaying())
            freeRecords.push_back(r);
        else if (pending.size() >= maxVoices)
        {
            r->instance->stop();
            freeRecords.push_back(r);
        }
        else
            pushPending(r);
    }
    active.clear();
}

void VoiceScheduler::startVoices(f32 dt)
{
    while (!pending.empty())
    {
        VoiceRecord* r = pending.front();
        r->instance->update(dt);
        // A voice that came back through recheckVoices still has started at 1, so it is updated
        // without being played again.
        if (!r->started)
        {
            r->instance->play(r->loop != 0);
            r->started = 1;
        }
        active.push_back(r);
        popPending();
    }
}

void VoiceScheduler::stopAllVoices()
{
    for (VoiceRecord* r : pending)
        freeRecords.push_back(r);
    pending.clear();
    for (VoiceRecord* r : active)
    {
        r->instance->stop();
        freeRecords.push_back(r);
    }
    active.clear();
}

void VoiceScheduler::forgetVoice(const ISoundInstance* instance)
{
    auto drop = [&](std::vector<VoiceRecord*>& list)
    {
        return std::erase_if(list,
                             [&](VoiceRecord* r)
                             {
                                 if (r->instance != instance) return false;
                                 freeRecords.push_back(r);
                                 return true;
                             });
    };
    // Erasing from the middle breaks the heap order, so the heap is rebuilt; the active list has
    // no order to restore.
    if (drop(pending)) std::make_heap(pending.begin(), pending.end(), better);
    drop(active);
}

void VoiceScheduler::setMaxVoices(u32 n)
{
    maxVoices = n;
    pending.clear();
    for (VoiceRecord* r : active)
        r->instance->stop();
    active.clear();
    freeRecords.clear();
    // Assigning can move the records, so the lists that point into them are emptied first.
    records.assign(n, VoiceRecord{});
    freeRecords.reserve(n);
    pending.reserve(n);
    active.reserve(n);
    for (VoiceRecord& r : records)
        freeRecords.push_back(&r);
}
} // namespace vesk::tyr3::sound
