// Overlapped file transfers: a read or write at an absolute offset runs on the process's
// file I/O worker thread while the caller goes on; the caller polls or waits for the
// transfer's completion and then takes its byte count.
//
//   auto t = AsyncFileIo::startRead(file.descriptor(), buffer, size, offset);
//   if (t && t->wait(100000)) bytes = t->result();
//
// The transfer works on its own duplicate of the descriptor, so closing the file does not
// disturb it. The caller's buffer must stay valid until the transfer is done; dropping the
// last reference to a transfer waits for it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace platform::win32
{
class AsyncTransfer
{
public:
    virtual ~AsyncTransfer() = default;
    // True once the transfer has completed (or failed).
    virtual bool isDone() const = 0;
    // Waits up to timeoutMs; true when the transfer completed in that time.
    virtual bool wait(std::uint32_t timeoutMs) = 0;
    // Bytes moved, or -1 on failure; meaningful once done.
    virtual std::int64_t result() const = 0;
};

namespace AsyncFileIo
{
// Null when the descriptor cannot be duplicated.
std::shared_ptr<AsyncTransfer> startRead(int fd, void* buffer, std::size_t size, std::uint64_t offset);
std::shared_ptr<AsyncTransfer> startWrite(int fd, const void* buffer, std::size_t size, std::uint64_t offset);
} // namespace AsyncFileIo
} // namespace platform::win32
