/*
 * Moves the values of collision blocks between a byte stream and memory, little-endian, with a
 * failure flag on each side that never clears. Reader values pass through take and writer values
 * through put, and both stop touching the stream once the flag has dropped. A caller can therefore
 * run a whole sequence of reads or writes and test ok() once at the end, before it uses the
 * result.
 */
#include "geom/collision/CollisionStream.h"

#include "foundation/ByteOrder.h"
#include "io/Stream.h"

#include <cstring>

namespace vesk::tyr3::geom
{
bool CollisionBlockReader::take(void* out, u32 size)
{
    if (good && stream && stream->read(out, size) == size) return true;
    fail("the block ends early");
    // A short read may have filled part of the buffer; clearing all of it keeps half a value from
    // being decoded.
    std::memset(out, 0, size);
    return false;
}

void CollisionBlockReader::fail(const char* reason)
{
    if (good) why = reason;
    good = false;
}

u32 CollisionBlockReader::u32v()
{
    u8 b[4];
    take(b, 4);
    return readLE32(b);
}

u16 CollisionBlockReader::u16v()
{
    u8 b[2];
    take(b, 2);
    return readLE16(b);
}

u8 CollisionBlockReader::u8v()
{
    u8 b = 0;
    take(&b, 1);
    return b;
}

float CollisionBlockReader::f32()
{
    const u32 bits = u32v();
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

Vec3 CollisionBlockReader::vec3()
{
    const float x = f32(), y = f32();
    // Braces evaluate from left to right and x and y are already read, so z is the third float in
    // the stream.
    return {x, y, f32()};
}

u32 CollisionBlockReader::count(u32 elementSize)
{
    const u32 n = u32v();
    if (!good) return 0;
    // The product is taken in 64 bits: 0x40000000 elements of 16 bytes would wrap to 0 in 32 bits
    // and pass.
    if (u64(n) * elementSize > u64(stream->bytesLeft()))
    {
        fail("a count is larger than the data left");
        return 0;
    }
    return n;
}

bool CollisionBlockReader::bytes(void* out, u32 size)
{
    return take(out, size);
}

u32 CollisionBlockReader::left()
{
    return good && stream ? stream->bytesLeft() : 0;
}

bool CollisionBlockReader::skip(u64 size)
{
    if (!good) return false;
    if (size > u64(left()) || !stream->skip(u32(size)))
    {
        fail("the block ends early");
        return false;
    }
    return true;
}

std::string CollisionBlockReader::text(u32 maxLength)
{
    const u32 length = u32v();
    if (!good) return {};
    // Both limits are tested before the string is sized, so a bad length allocates nothing.
    if (length > maxLength || length > left())
    {
        fail("a text is longer than allowed or than the data left");
        return {};
    }
    std::string value(length, '\0');
    if (length > 0) take(value.data(), length);
    return good ? value : std::string();
}

void CollisionBlockWriter::put(const void* bytes, u32 size)
{
    // A null stream counts as a failed write.
    if (good && (!stream || stream->write(bytes, size) != size)) good = false;
}

void CollisionBlockWriter::u32v(u32 value)
{
    u8 b[4];
    writeLE32(b, value);
    put(b, 4);
}

void CollisionBlockWriter::u16v(u16 value)
{
    u8 b[2];
    writeLE16(b, value);
    put(b, 2);
}

void CollisionBlockWriter::u8v(u8 value)
{
    put(&value, 1);
}

void CollisionBlockWriter::f32(float value)
{
    u32 bits;
    std::memcpy(&bits, &value, 4);
    u32v(bits);
}

void CollisionBlockWriter::bytes(const void* data, u32 size)
{
    if (size > 0) put(data, size);
}

void CollisionBlockWriter::text(const std::string& value)
{
    u32v(u32(value.size()));
    bytes(value.data(), u32(value.size()));
}

void CollisionBlockWriter::vec3(const Vec3& v)
{
    f32(v.x);
    f32(v.y);
    f32(v.z);
}
} // namespace vesk::tyr3::geom
