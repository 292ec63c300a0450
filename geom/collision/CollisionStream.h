// Bounded reading and writing of the collision stream blocks. Every count read from a
// block is checked against the bytes the stream still holds before anything is sized by
// it, so that a damaged or hostile mesh file cannot make the reader allocate or walk
// beyond its data. The reader remembers the first failure; later reads answer zeros.
//
//   CollisionBlockReader in(stream);
//   u32 count = in.count(16);            // fails when count x 16 bytes are not left
//   for (...) v.x = in.f32(); ...
//   if (!in.ok()) return false;
#pragma once

#include "foundation/MathTypes.h"
#include "foundation/Types.h"

#include <string>

namespace vesk::tyr3::io
{
class Stream;
}

namespace vesk::tyr3::geom
{
class CollisionBlockReader
{
public:
    explicit CollisionBlockReader(io::Stream* stream) : stream(stream) {}

    u32 u32v();
    u16 u16v();
    u8 u8v();
    float f32();
    Vec3 vec3();
    // A count of elements of elementSize bytes each that must still be in the stream;
    // 0 and failure when they are not.
    u32 count(u32 elementSize);
    // Exactly size raw bytes (zeros and failure when they are not there).
    bool bytes(void* out, u32 size);
    // Passes over size bytes; failure when fewer are left.
    bool skip(u64 size);
    // A u32 length and that many characters; failure when the length exceeds maxLength
    // or the data left.
    std::string text(u32 maxLength);
    // Bytes between the position and the end (0 after a failure).
    u32 left();
    // The stream read (for blocks that read themselves).
    io::Stream* getStream() const { return stream; }
    // Marks the read as failed (the first reason is kept for the log line).
    void fail(const char* reason);
    bool ok() const { return good; }
    const std::string& reason() const { return why; }

private:
    bool take(void* out, u32 size);

    io::Stream* stream;
    bool good = true;
    std::string why;
};

class CollisionBlockWriter
{
public:
    explicit CollisionBlockWriter(io::Stream* stream) : stream(stream) {}

    void u32v(u32 value);
    void u16v(u16 value);
    void u8v(u8 value);
    void f32(float value);
    void vec3(const Vec3& v);
    void bytes(const void* data, u32 size);
    // A u32 length and the characters.
    void text(const std::string& value);
    bool ok() const { return good; }

private:
    void put(const void* bytes, u32 size);

    io::Stream* stream;
    bool good = true;
};
} // namespace vesk::tyr3::geom
