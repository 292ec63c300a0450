// The memory stream: a growable byte buffer behind the stream interfaces. Code that needs
// an in-memory file (the archive readers, tests, tools) makes one through the class
// registry ("vesk.tyr3.io.Stream.Memory") and uses it as a Stream; the MemoryStream
// interface reaches the buffer directly.
//
// Writes grow the buffer (doubling when the write is no larger than the buffer, else by
// twice the write); a size limit, when set, refuses writes that would end past it. The
// asynchronous face completes every transfer at once.
//
//   MemoryStream* m = createMemoryStream();
//   m->write(bytes, n); m->seek(0, 0); ... m->read(out, n); m->release();
#pragma once

#include "io/Stream.h"

namespace vesk::tyr3::io
{
class MemoryStream : public Stream
{
public:
    static constexpr u32 IID = 0x9f3e9ffc;
    // A second id answered with the same table.
    static constexpr u32 IID_ALIAS = 0xd9ebe2fb;
    static constexpr u32 ClassId = 0x80619afd;

    // The data; null while nothing was ever allocated.
    virtual u8* getBuffer() = 0;
    // Resizes the data (new bytes undefined; grows the buffer to exactly newSize when it
    // is too small); the position is clamped to it. When the buffer cannot grow, nothing
    // changes and getSize tells.
    virtual void setSize(u32 newSize) = 0;
    // Size and position become 0; the buffer stays.
    virtual void clear() = 0;
    // 0 means no limit.
    virtual void setSizeLimit(u32 limit) = 0;
    virtual u32 getSizeLimit() = 0;
};

// A new empty memory stream made through the class registry, or null when the class is
// not registered there.
MemoryStream* createMemoryStream();
// A memory stream constructed directly (for code that runs without the registry, such as
// the fuzz targets); never null.
MemoryStream* newMemoryStream();
} // namespace vesk::tyr3::io
