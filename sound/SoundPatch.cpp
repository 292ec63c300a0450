/*
 * Runs a small pool of loaded voices for one sample. requestInstance hands out an id that stands
 * for the spare instance, and play only marks it as confirmed; commit then moves the spare into
 * the pool under that id and submits it to the voice scheduler. reap returns ended voices to the
 * free slots. A slot index is either in freeSlots or held by one entry of active, and the heap and
 * the age list, which resort brings up to date, decide which voice is given up when no slot is
 * free.
 */
#include "sound/SoundPatch.h"

#include "sound/PatchDefinition.h"
#include "sound/PatchTable.h"
#include "sound/SoundInstance.h"
#include "sound/SoundListener.h"
#include "sound/VoiceScheduler.h"

#include <algorithm>

namespace vesk::tyr3::sound
{
PatchKey PatchKey::of(const PatchDefinition& d)
{
    return PatchKey{d.sampleName, d.is3D, d.stream, d.loop};
}

bool PatchKey::operator<(const PatchKey& o) const
{
    if (stream != o.stream) return stream < o.stream;
    if (is3D != o.is3D) return is3D < o.is3D;
    if (loop != o.loop) return loop < o.loop;
    return sampleName < o.sampleName;
}

namespace
{
// Farther is greater; at equal distance the newer id.
bool nearerFirst(const DistanceHeap::Entry& a, const DistanceHeap::Entry& b)
{
    return a.second < b.second || (a.second == b.second && a.first < b.first);
}
} // namespace

// A full heap gives up its farthest entry whatever the new distance is: with room for two, (1, 5)
// and (2, 9), pushing (3, 20) drops id 2 and puts id 3 on top.
void DistanceHeap::push(u32 id, f32 distance)
{
    if (capacity == 0) return;
    if (entries.size() >= capacity)
    {
        std::pop_heap(entries.begin(), entries.end(), nearerFirst);
        entries.pop_back();
    }
    entries.emplace_back(id, distance);
    std::push_heap(entries.begin(), entries.end(), nearerFirst);
}

DistanceHeap::Entry DistanceHeap::top() const
{
    return entries.empty() ? Entry{0, 0.0f} : entries.front();
}

void DistanceHeap::setCapacity(u32 n)
{
    capacity = n;
    entries.clear();
    entries.reserve(n);
}

SoundPatch::SoundPatch() = default;

SoundPatch::~SoundPatch()
{
    // The scheduler must not keep voices that go now.
    for (const auto& v : voices)
        voiceScheduler().forgetVoice(v.get());
    // After a steal the spare is a former pool voice, which the scheduler may know as well.
    if (spare) voiceScheduler().forgetVoice(spare.get());
}

std::unique_ptr<ISoundInstance> SoundPatch::makeInstance()
{
    std::unique_ptr<ISoundInstance> v(createSoundInstance());
    if (!v || !v->load(key.sampleName, key.is3D != 0, key.loop != 0)) return nullptr;
    v->setLocationFlags(locationFlags);
    v->setTerminateFlags(terminateFlags);
    return v;
}

f32 SoundPatch::distanceOf(ISoundInstance& voice)
{
    SoundListener* listener = getSoundListener();
    if (!listener) return 0.0f;
    Vec3 at, here;
    listener->getPosition(&at);
    voice.getPosition(here);
    return (here - at).length();
}

// A failed load leaves the pool empty, so init can be tried again; once a voice exists it refuses.
// A missing spare is no failure here, but requestInstance then answers 0.
bool SoundPatch::init(const PatchKey& k)
{
    if (!voices.empty()) return false;
    key = k;
    heap.setCapacity(maxVoices);
    std::unique_ptr<ISoundInstance> first = makeInstance();
    if (!first) return false;
    voices.push_back(std::move(first));
    freeSlots.push_back(0);
    spare = makeInstance();
    pending = false;
    return true;
}

void SoundPatch::activate(u32 index, f32 d)
{
    active[lastId] = index;
    voices[index]->setDistance(d);
    heap.push(lastId, d);
    playQueue.insert(lastId);
}

// Gives the confirmed request a voice by swapping pointers: the instance the caller set up moves
// into the pool and stays the same object, and the voice it replaces becomes the next spare. The
// request is cleared first, so when no voice can be had it is dropped and its id finds nothing
// afterwards.
void SoundPatch::resolveRequest()
{
    pending = false;
    confirmed = false;
    if (!spare) return;
    const f32 d = distanceOf(*spare);
    if (!freeSlots.empty())
    {
        const u32 i = freeSlots.back();
        freeSlots.pop_back();
        voices[i]->stop();
        std::swap(voices[i], spare);
        activate(i, d);
        return;
    }
    if (voices.size() < maxVoices)
    {
        // When the new instance cannot be loaded, the code goes on to steal a voice.
        if (std::unique_ptr<ISoundInstance> fresh = makeInstance())
        {
            voices.push_back(std::move(spare));
            spare = std::move(fresh);
            activate(u32(voices.size() - 1), d);
            return;
        }
    }
    // Steal: a streamed patch only from a farther voice, the others from the oldest one.
    u32 victim = 0;
    if (key.stream)
    {
        // An equal distance is not enough: with 20 on top, a request at 12 steals that voice and
        // one at 20 is dropped.
        if (heap.empty() || !(d < heap.top().second)) return;
        victim = heap.top().first;
    }
    else if (!ageList.empty())
    {
        // The age list knows only voices that were active at the last resort; younger ones are in
        // the heap, which is used when the list is empty.
        victim = ageList.back();
        ageIndex.erase(victim);
        ageList.pop_back();
    }
    else if (!heap.empty())
        victim = heap.top().first;
    const auto it = active.find(victim);
    if (it == active.end()) return;
    const u32 i = it->second;
    active.erase(it);
    voices[i]->stop();
    std::swap(voices[i], spare);
    activate(i, d);
}

u32 SoundPatch::requestInstance()
{
    if (voices.empty() || !spare) return 0;
    // A confirmed request must be resolved before lastId moves on, so two plays between commits
    // each get their try at a voice. One that was never confirmed is dropped and its id goes dead.
    if (pending && confirmed) resolveRequest();
    pending = true;
    confirmed = false;
    return ++lastId;
}

ISoundInstance* SoundPatch::getInstance(u32 id)
{
    if (id == 0) return nullptr;
    if (id == lastId && pending) return spare.get();
    const auto it = active.find(id);
    return it == active.end() ? nullptr : voices[it->second].get();
}

void SoundPatch::play(u32 id)
{
    if (id == 0) return;
    if (id == lastId && pending)
    {
        confirmed = true;
        return;
    }
    const auto it = active.find(id);
    if (it != active.end() && !voices[it->second]->isPlaying()) playQueue.insert(id);
}

void SoundPatch::commit(f32)
{
    if (pending && confirmed) resolveRequest();
    // The set holds an id once and runs in ascending order, so voices are submitted in the order
    // of their requests.
    for (u32 id : playQueue)
    {
        const auto it = active.find(id);
        if (it != active.end()) voiceScheduler().requestVoice(voices[it->second].get(), key.stream != 0);
    }
    playQueue.clear();
}

// isPlaying alone decides, so a voice that has not started by now loses its id and slot like one
// that ended.
void SoundPatch::reap()
{
    for (auto it = active.begin(); it != active.end();)
    {
        if (voices[it->second]->isPlaying())
        {
            ++it;
            continue;
        }
        freeSlots.push_back(it->second);
        it = active.erase(it);
    }
    resort();
}

void SoundPatch::release(u32 id)
{
    if (const auto it = active.find(id); it != active.end())
    {
        voices[it->second]->stop();
        freeSlots.push_back(it->second);
        active.erase(it);
        playQueue.erase(id);
        resort();
    }
    else if (playQueue.erase(id))
        resort();
    else if (id != 0 && id == lastId && pending)
        pending = confirmed = false;
}

void SoundPatch::stopAll()
{
    for (const auto& [id, index] : active)
    {
        voices[index]->stop();
        freeSlots.push_back(index);
    }
    active.clear();
    playQueue.clear();
    resort();
}

// Rebuilds the order for stealing. A streamed patch gets its distances measured anew; for the
// others the heap stays empty until the next activate and the age list takes over. Of two voices
// new to that list, at distances 9 and 3, the nearer ends in front, so the one at 9 is stolen
// sooner.
void SoundPatch::resort()
{
    heap.clear();
    if (key.stream)
    {
        for (const auto& [id, index] : active)
        {
            const f32 d = distanceOf(*voices[index]);
            voices[index]->setDistance(d);
            heap.push(id, d);
        }
        return;
    }
    for (auto it = ageList.begin(); it != ageList.end();)
    {
        if (active.count(*it))
        {
            ++it;
            continue;
        }
        ageIndex.erase(*it);
        it = ageList.erase(it);
    }
    // Newcomers go to the front, farthest first, so the nearest ends in front.
    std::vector<DistanceHeap::Entry> newcomers;
    for (const auto& [id, index] : active)
        if (!ageIndex.count(id)) newcomers.emplace_back(id, voices[index]->getDistance());
    std::sort(newcomers.begin(), newcomers.end(),
              [](const auto& a, const auto& b) { return nearerFirst(b, a); });
    for (const auto& [id, distance] : newcomers)
    {
        ageList.push_front(id);
        ageIndex[id] = ageList.begin();
    }
}

void SoundPatch::setMaxVoices(u32 n)
{
    if (n == maxVoices) return;
    stopAll();
    maxVoices = n ? n : DefaultMaxVoices;
    heap.setCapacity(maxVoices);
}

u32 SoundPatch::countPlaying()
{
    u32 n = 0;
    for (const auto& v : voices)
        if (v->isPlaying()) ++n;
    return n;
}

ISoundInstance* SoundPatch::voiceAt(u32 index)
{
    return index < voices.size() ? voices[index].get() : nullptr;
}

void SoundPatch::setTerminateFlags(u32 f)
{
    terminateFlags = f;
    for (const auto& v : voices)
        v->setTerminateFlags(f);
    if (spare) spare->setTerminateFlags(f);
}

void SoundPatch::setLocationFlags(u32 f)
{
    locationFlags = f;
    for (const auto& v : voices)
        v->setLocationFlags(f);
    if (spare) spare->setLocationFlags(f);
}
} // namespace vesk::tyr3::sound
