#include "io/Stream.h"

#include "foundation/ByteOrder.h"

#include <algorithm>

namespace vesk::tyr3::io
{
namespace
{
// Largest string a stream may announce; a larger length is damaged data.
constexpr u32 MaxStreamStringLength = 0x7fffffff;
// Strings are read in pieces so that a damaged length cannot claim memory the data lacks.
constexpr u32 StringReadPiece = 1u << 20;
} // namespace

u32 Stream::writeU32(u32 value)
{
    return streamWriteU32(this, value);
}

u32 streamWriteU8(BasicStream* stream, u8 value)
{
    return stream->write(&value, 1);
}

u32 streamWriteU32(BasicStream* stream, u32 value)
{
    u8 bytes[4];
    writeLE(bytes, value, 4);
    return stream->write(bytes, 4);
}

u32 streamReadU8(BasicStream* stream, u8* value)
{
    return stream->read(value, 1);
}

u32 streamReadU32(BasicStream* stream, u32* value)
{
    u8 bytes[4] = {};
    u32 n = stream->read(bytes, 4);
    if (n == 4) *value = u32(readLE(bytes, 4));
    return n;
}

u32 streamReadU64(BasicStream* stream, u64* value)
{
    u8 bytes[8] = {};
    u32 n = stream->read(bytes, 8);
    if (n == 8) *value = readLE(bytes, 8);
    return n;
}

bool streamSeekTo(Stream* stream, u64 offset)
{
    return stream && offset <= 0x7fffffffu && stream->seek(0, i32(offset));
}

bool streamReadU32Exact(BasicStream* stream, u32* value)
{
    return streamReadU32(stream, value) == 4;
}

u32 streamWriteBytes(BasicStream* stream, const void* data, u32 size)
{
    return stream->write(data, size);
}

u32 streamReadBytes(BasicStream* stream, void* data, u32 size)
{
    return stream->read(data, size);
}

u32 streamWriteString(BasicStream* stream, const std::string& text)
{
    streamWriteU32(stream, u32(text.size()));
    return stream->write(text.data(), u32(text.size()));
}

u32 streamReadString(BasicStream* stream, std::string& text)
{
    u32 length = 0;
    streamReadU32(stream, &length);
    if (length == 0 || length > MaxStreamStringLength)
    {
        text.clear();
        return 0;
    }
    // The string grows with the data actually there, so a damaged length cannot claim
    // memory the stream does not hold; a short read is zero-filled to a modest length.
    text.clear();
    u32 done = 0;
    while (done < length)
    {
        u32 piece = std::min(length - done, StringReadPiece);
        text.resize(std::size_t(done) + piece);
        u32 n = stream->read(text.data() + done, piece);
        done += n;
        if (n < piece) break;
    }
    if (done < length) text.resize(length - done <= StringReadPiece ? length : done);
    return done;
}

bool resolveSeekPosition(i32 origin, i32 offset, u32 size, u32* position)
{
    i64 target;
    switch (origin)
    {
    case 0:
        target = offset;
        break;
    case 2:
        if (offset > 0) return false;
        target = i64(size) + offset;
        break;
    case 1:
        target = i64(*position) + offset;
        break;
    default:
        return false;
    }
    if (target < 0 || target > i64(size)) return false;
    *position = u32(target);
    return true;
}
} // namespace vesk::tyr3::io
