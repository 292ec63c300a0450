// The local file system's stream: Stream and AsyncStream over one open file of the
// platform layer. Asynchronous transfers of more than 500 bytes on a stream opened with
// OpenAsync run on the platform's I/O worker; smaller ones, and those of other streams,
// are done at once. Made only by the local file system, whose reference it holds.
#pragma once

#include "io/Stream.h"

#include "platform/win32/Files.h"

#include <string>

namespace vesk::tyr3::io
{
class Win32FileStream final : public RefCounted<Stream, AsyncStream>
{
public:
    // Transfers of this size or less are done at once even on an asynchronous stream.
    static constexpr u32 ImmediateAsyncLimit = 500;

    // owner: the file system that made the stream (a reference is held), or null.
    explicit Win32FileStream(IBase* owner);
    ~Win32FileStream() override;

    // Opens a machine path (already resolved) with the open parameters of FileSystem::open.
    bool open(const std::string& nativePath, u32 creation, u32 access, u32 flags);

    IBase* queryInterface(u32 id) override;

    u32 read(void* buffer, u32 size) override;
    u32 write(const void* buffer, u32 size) override;
    bool skip(u32 count) override;
    u32 bytesLeft() override;
    BasicStream* clone() override;
    bool canRead() override;
    bool canWrite() override;

    bool seek(i32 origin, i32 offset) override;
    u32 getPosition() override;
    u32 getSize() override;

    AsyncRequest* readAsync(void* buffer, u32 fileOffset, u32 size) override;
    u32 finishRead(AsyncRequest* request) override;
    AsyncRequest* writeAsync(const void* buffer, u32 fileOffset, u32 size) override;
    u32 finishWrite(AsyncRequest* request) override;

    bool isReadPending() const { return readPending; }

private:
    AsyncRequest* transferAt(bool isRead, void* readBuffer, const void* writeBuffer, u32 offset, u32 size);
    u32 finish(AsyncRequest* request);

    u32 access = 0;
    platform::win32::File file;
    bool hasOverlapped = false;
    bool readPending = false;
    std::string nativePath;
    u32 flags = 0;
    IBase* owner;
};
} // namespace vesk::tyr3::io
