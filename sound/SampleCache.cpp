/*
 * Keeps one master buffer per sample file and hands each sound source a duplicate of it, with a
 * user count that decides when the master goes. A load first tries to duplicate an existing master
 * and otherwise reads the WAV file. Each load that returns an entry must be paired with one drop
 * of it, because the count keeps the master alive. The output device is looked up again on each
 * load, so nothing here holds on to a device that was replaced.
 */
#include "sound/SampleCache.h"

#include "foundation/Log.h"
#include "platform/dsound/Buffer.h"
#include "platform/dsound/Device.h"
#include "sound/SoundDevice.h"
#include "sound/WaveFile.h"

#include <cstring>

namespace vesk::tyr3::sound
{
namespace
{
using namespace platform::dsound;

constexpr u32 flags2D = BufferCtrlFrequency | BufferCtrlPan | BufferCtrlVolume | BufferLocDefer;
constexpr u32 flags3D =
    BufferCtrl3D | BufferCtrlFrequency | BufferCtrlVolume | BufferMute3DAtMaxDistance | BufferLocDefer;
// Pins both sums at compile time: 2D buffers have pan but no 3D control, 3D buffers the reverse.
static_assert(flags2D == 0x400E0 && flags3D == 0x600B0);

Device* soundOutput()
{
    ISoundDevice* device = getSoundDevice();
    return device ? device->getDirectSound() : nullptr;
}
} // namespace

SampleCache& SampleCache::of(Kind kind)
{
    // Never destroyed: sources that static tables free at exit still drop their samples.
    static SampleCache& cache2D = *new SampleCache(Kind2D);
    static SampleCache& cache3D = *new SampleCache(Kind3D);
    return kind == Kind2D ? cache2D : cache3D;
}

const SampleCache::Entry* SampleCache::find(const std::string& fileName) const
{
    auto it = entries.find(fileName);
    return it == entries.end() ? nullptr : &it->second;
}

std::unique_ptr<Buffer> SampleCache::createFromFile(const std::string& fileName)
{
    Device* output = soundOutput();
    WaveFile wave;
    if (!output || !wave.open(fileName)) return nullptr;
    const BufferDesc desc{kind == Kind2D ? flags2D : flags3D, wave.sampleBytes, wave.format};
    std::string error;
    std::unique_ptr<Buffer> buffer = output->createBuffer(desc, error);
    if (!buffer && kind == Kind2D) buffer = output->createBuffer(desc, error); // one retry
    if (!buffer)
    {
        KV_LOG_AT(LogWarning) << "cannot play " << fileName << ": " << error;
        return nullptr;
    }
    u8* data = nullptr;
    u32 size = 0;
    // A buffer that cannot be filled would play silence as if loaded: the load fails.
    if (!buffer->lock(data, size)) return nullptr;
    // The smaller size bounds the copy, so neither the locked memory nor the file's samples are
    // overrun when they differ.
    std::memcpy(data, wave.samples, size < wave.sampleBytes ? size : wave.sampleBytes);
    if (!buffer->unlock()) return nullptr;
    return buffer;
}

std::unique_ptr<Buffer> SampleCache::load(const std::string& fileName, Entry*& entry)
{
    entry = nullptr;
    Device* output = soundOutput();
    if (!output) return nullptr;
    std::string error;
    auto it = entries.find(fileName);
    if (it != entries.end())
    {
        // A failed duplicate falls through to the file; the count rises only once the copy exists.
        if (std::unique_ptr<Buffer> copy = output->duplicateBuffer(*it->second.master, error))
        {
            ++it->second.users;
            entry = &it->second;
            return copy;
        }
    }
    std::unique_ptr<Buffer> master = createFromFile(fileName);
    if (!master) return nullptr;
    // The entry's master is on another output (the sound restarted): this source plays its
    // own copy, outside the cache.
    if (it != entries.end()) return master;
    // Duplicated before the entry is inserted, so a failure here frees the master and leaves no
    // entry with zero users.
    std::unique_ptr<Buffer> copy = output->duplicateBuffer(*master, error);
    if (!copy) return nullptr;
    Entry& fresh = entries[fileName];
    fresh.sampleBytes = master->getSize();
    fresh.users = 1;
    fresh.master = std::move(master);
    sampleMemory += fresh.sampleBytes;
    entry = &fresh;
    return copy;
}

void SampleCache::drop(Entry* entry)
{
    if (!entry) return;
    if (entry->users > 1)
    {
        --entry->users;
        return;
    }
    // Searched by address, since the caller passes no file name; map nodes do not move, so the
    // pointer from load stays valid while other entries come and go.
    for (auto it = entries.begin(); it != entries.end(); ++it)
    {
        if (&it->second != entry) continue;
        sampleMemory -= it->second.sampleBytes;
        entries.erase(it);
        return;
    }
}
} // namespace vesk::tyr3::sound
