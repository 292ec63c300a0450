// A file read through an engine stream (plain folders or archives) as the byte source the
// media decoders of platform/video read from. Takes over one reference of the stream.
//
//   io::Stream* s = fileManager()->open(name, OpenExisting, Read, 0);
//   auto source = std::make_unique<io::StreamByteSource>(s);
#pragma once

#include "io/Stream.h"

#include "platform/video/Video.h"

#include <cstdio>

namespace vesk::tyr3::io
{
class StreamByteSource final : public platform::video::ByteSource
{
public:
    explicit StreamByteSource(Stream* s) : stream(s) {}
    ~StreamByteSource() override { stream->release(); }
    StreamByteSource(const StreamByteSource&) = delete;
    StreamByteSource& operator=(const StreamByteSource&) = delete;

    int read(platform::video::u8* buffer, int size) override
    {
        return size <= 0 ? 0 : int(stream->read(buffer, u32(size)));
    }
    platform::video::i64 seek(platform::video::i64 offset, int whence) override
    {
        platform::video::i64 target = offset;
        if (whence == SEEK_CUR)
            target += stream->getPosition();
        else if (whence == SEEK_END)
            target += stream->getSize();
        else if (whence != SEEK_SET)
            return -1;
        // Stream offsets are 32-bit signed.
        if (target < 0 || target > platform::video::i64(stream->getSize()) || target > 0x7FFFFFFF ||
            !stream->seek(0, i32(target)))
            return -1;
        return stream->getPosition();
    }
    platform::video::i64 size() override { return stream->getSize(); }

private:
    Stream* stream;
};
} // namespace vesk::tyr3::io
