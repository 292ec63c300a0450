// Streams: every byte the program reads from or writes to a file passes through one.
// A stream is a reference-counted registry object answering a family of interfaces: the
// sequential BasicStream, the random-access Stream and the asynchronous AsyncStream
// (transfers at an absolute offset that complete later, reported through AsyncRequest).
// File systems make streams (FileSystem::open); the memory and buffered streams come from
// the class registry.
//
// The free functions below read and write little-endian values and length-prefixed strings
// on any stream; resolveSeekPosition is the seek rule shared by the stream classes.
//
//   Stream* s = fileSystem->open("a.dat", OpenExisting, Read, 0);
//   u32 v; if (s && streamReadU32Exact(s, &v)) ...; s->release();
#pragma once

#include "foundation/IBase.h"

#include <string>

namespace vesk::tyr3::io
{
// Creation dispositions of an open.
enum FileCreation : u32
{
    CreateAlways = 0, // create or truncate
    CreateNew = 1,    // fail when it exists
    OpenExisting = 2, // fail when it does not exist
    OpenAlways = 3,   // open, create when missing
};

enum FileAccess : u32
{
    Read = 0,
    ReadWrite = 1,
    Write = 2,
};

enum OpenFlags : u32
{
    OpenAsync = 1,      // the file also gets overlapped transfers (AsyncStream)
    OpenUnbuffered = 2, // never wrap the stream in a buffered stream
};

class BasicStream : public IBase
{
public:
    static constexpr u32 IID = 0x6317c8fe;

    // Bytes read; 0 at the end, on failure or when the stream cannot read.
    virtual u32 read(void* buffer, u32 size) = 0;
    // Bytes written; 0 on failure or when the stream cannot write.
    virtual u32 write(const void* buffer, u32 size) = 0;
    // Advances the position.
    virtual bool skip(u32 count) = 0;
    // Bytes between the position and the end.
    virtual u32 bytesLeft() = 0;
    // An independent stream on the same data with its own position, or null.
    virtual BasicStream* clone() = 0;
    virtual bool canRead() = 0;
    virtual bool canWrite() = 0;
};

class Stream : public BasicStream
{
public:
    static constexpr u32 IID = 0x7ea9fdfd;

    // origin 0 from the beginning, 1 from the position, 2 from the end; false (position
    // unchanged) when the target is not reachable.
    virtual bool seek(i32 origin, i32 offset) = 0;
    virtual u32 getPosition() = 0;
    virtual u32 getSize() = 0;

    u32 writeU32(u32 value);
};

// A transfer started by an AsyncStream; the caller owns one reference.
class AsyncRequest : public IBase
{
public:
    static constexpr u32 IID = 0xeaa396fb;

    virtual bool isDone() = 0;
    // True when the request completed within the time.
    virtual bool wait(u32 timeoutMs) = 0;
};

class AsyncStream : public BasicStream
{
public:
    static constexpr u32 IID = 0xb4fa63fc;

    // Starts a read at an absolute offset without moving the position; null on failure.
    // The buffer must stay valid until finishRead.
    virtual AsyncRequest* readAsync(void* buffer, u32 fileOffset, u32 size) = 0;
    // Waits for the request when needed; bytes read.
    virtual u32 finishRead(AsyncRequest* request) = 0;
    virtual AsyncRequest* writeAsync(const void* buffer, u32 fileOffset, u32 size) = 0;
    virtual u32 finishWrite(AsyncRequest* request) = 0;
};

// Little-endian values and length-prefixed strings on any stream. Results are the byte
// counts of the underlying transfers unless noted.
u32 streamWriteU8(BasicStream* stream, u8 value);
u32 streamWriteU32(BasicStream* stream, u32 value);
u32 streamReadU8(BasicStream* stream, u8* value);
u32 streamReadU32(BasicStream* stream, u32* value);
u32 streamReadU64(BasicStream* stream, u64* value);
// Seeks from the start; false for a null stream, an offset past 2^31-1 or a failed seek.
bool streamSeekTo(Stream* stream, u64 offset);
// True when all 4 bytes came.
bool streamReadU32Exact(BasicStream* stream, u32* value);
u32 streamWriteBytes(BasicStream* stream, const void* data, u32 size);
u32 streamReadBytes(BasicStream* stream, void* data, u32 size);
// u32 length then the characters; answers the count of the character write.
u32 streamWriteString(BasicStream* stream, const std::string& text);
// A length of 0, or with its top bit set, gives an empty string and consumes only the
// length. A short read leaves the rest of the string zero-filled. Answers the bytes of the
// character read.
u32 streamReadString(BasicStream* stream, std::string& text);

// The seek rule of the stream classes: position holds the current position on entry and
// the new one on success; false leaves it unchanged.
bool resolveSeekPosition(i32 origin, i32 offset, u32 size, u32* position);
} // namespace vesk::tyr3::io
