// The buffered stream: 64 KB of read-ahead and 64 KB of write-behind over any BasicStream.
// The local file system wraps every plain read-only open in one, so the many small reads
// of file parsers reach the operating system in 64 KB pieces. Reads and writes of 64 KB
// or more go straight to the source.
//
// Made through the class registry ("vesk.tyr3.io.Stream.Buffered"); setSource gives it its
// source once, before the first transfer. A write-behind flush that the source does not
// take completely is logged, and every later write answers 0.
//
//   BufferedStream* b = classRegistry().create<BufferedStream>(BufferedStream::ClassId);
//   b->setSource(fileStream);
#pragma once

#include "io/Stream.h"

namespace vesk::tyr3::io
{
class BufferedStream : public BasicStream
{
public:
    static constexpr u32 IID = 0xb78360fc;
    static constexpr u32 ClassId = 0xffb8f1fa;
    static constexpr u32 BufferSize = 65536;

    // Flushes into the old source, then keeps the new one (a reference is held).
    virtual void setSource(BasicStream* source) = 0;
    // No reference added.
    virtual BasicStream* getSource() = 0;
    // Bytes asked of the source per refill; clamped to BufferSize.
    virtual void setReadAheadSize(u32 size) = 0;
    virtual u32 getReadAheadSize() = 0;
};
} // namespace vesk::tyr3::io
