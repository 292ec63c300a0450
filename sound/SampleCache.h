// The sample caches: one for 2D and one for 3D sources, from file name (compared byte-wise)
// to the master buffer that holds the file's samples. The first source of a file makes the
// buffer from the WAV file; every further source duplicates it, so a sample's memory exists
// once however many sources play it. The entry keeps its own master buffer, so it stays
// valid when the source that loaded the file is gone. Two counters keep the bytes of sample
// memory held by each cache for the statistics.
//
//   SampleCache::Entry* entry = nullptr;
//   std::unique_ptr<platform::dsound::Buffer> b = SampleCache::of(SampleCache::Kind3D).load(name, entry);
//   ...
//   SampleCache::of(SampleCache::Kind3D).drop(entry);   // when the source goes
//
// Both caches and counters are process-wide and outlive sound restarts. Main thread only.
#pragma once

#include "foundation/Types.h"

#include <map>
#include <memory>
#include <string>

namespace platform::dsound
{
class Buffer;
}

namespace vesk::tyr3::sound
{
class SampleCache
{
public:
    enum Kind
    {
        Kind2D,
        Kind3D,
    };
    struct Entry
    {
        std::unique_ptr<platform::dsound::Buffer> master;
        u32 sampleBytes = 0;
        u32 users = 0;
    };

    static SampleCache& of(Kind kind);
    // Bytes of sample memory held by the cache's entries.
    u32 getSampleMemory() const { return sampleMemory; }
    // Entry of a file, or null.
    const Entry* find(const std::string& fileName) const;
    std::size_t size() const { return entries.size(); }

    // A buffer of the file's samples for a new source, counting it in the file's entry
    // (entry null when the buffer is not cached); null when the file cannot be played.
    std::unique_ptr<platform::dsound::Buffer> load(const std::string& fileName, Entry*& entry);
    // A source counted in the entry is gone: the last one erases it.
    void drop(Entry* entry);

private:
    explicit SampleCache(Kind kind) : kind(kind) {}
    std::unique_ptr<platform::dsound::Buffer> createFromFile(const std::string& fileName);

    Kind kind;
    std::map<std::string, Entry> entries;
    u32 sampleMemory = 0;
};
} // namespace vesk::tyr3::sound
