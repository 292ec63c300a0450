// The cache file of one GUI load: while recording, every file the load opens is read through
// a CacheRecordingIStream that writes each byte it hands out to the cache; while replaying,
// every open answers a CachePlaybackIStream that reads the next bytes of the cache instead
// of a file. Skipped bytes are never recorded, so a replayed skip only advances the count
// that tell reports. A playback position counts only the bytes its own file read: a file
// loaded in the middle of another (a reference by path) does not move the outer position.
#pragma once

#include "gui/io/ClassStreams.h"

namespace vesk::quil
{
class OStream;

class CacheRecordingIStream : public FilterIStream
{
public:
    // Owns the file stream; writes to the cache it is given.
    CacheRecordingIStream(IStream* file, OStream* cache) : FilterIStream(file, true), cache(cache) {}

    u32 read(void* buffer, u32 count) override;

private:
    OStream* cache;
};

class CachePlaybackIStream : public FilterIStream
{
public:
    // Reads the cache from where it stands; the cache is not owned.
    explicit CachePlaybackIStream(IStream* cache);
    ~CachePlaybackIStream() override;

    u32 read(void* buffer, u32 count) override;
    bool skip(u32 count) override;
    u32 tell() override;

private:
    // A later wrapper over the same cache may have taken its link.
    void takeLink();

    IStream* previousLink;
    u32 consumed = 0;
    u32 skipped = 0;
};
} // namespace vesk::quil
