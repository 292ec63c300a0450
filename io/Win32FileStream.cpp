/*
 * Reads and writes one disk file, either at the file position or at an absolute offset through
 * request objects. An asynchronous call does the transfer at once, through the ordinary read and
 * write, or hands it to the platform's I/O worker. Both ways yield the same request type, which
 * finishRead or finishWrite turns into a byte count. open must succeed before transfers, since it
 * sets the access mode and flags that decide which path a call takes.
 */
#include "io/Win32FileStream.h"

#include "foundation/LoadCounter.h"

#include "platform/win32/AsyncFileIo.h"

#include <memory>

namespace vesk::tyr3::io
{
namespace
{
namespace pw = platform::win32;

// Holds either a count known from the start or a running transfer; pending tells which, and
// transfer is null when it is false.
class Win32AsyncRequest final : public RefCounted<AsyncRequest>
{
public:
    // A request completed at once.
    explicit Win32AsyncRequest(u32 count) : count(count) {}
    // A request running on the I/O worker.
    explicit Win32AsyncRequest(std::shared_ptr<pw::AsyncTransfer> transfer)
        : transfer(std::move(transfer)), pending(true)
    {
    }

    IBase* queryInterface(u32 id) override
    {
        return (id == IBase::IID || id == AsyncRequest::IID) ? this : nullptr;
    }

    bool isDone() override { return !pending || transfer->isDone(); }
    bool wait(u32 timeoutMs) override { return pending && transfer->wait(timeoutMs); }

    u32 finish()
    {
        if (!pending) return count;
        if (!transfer->isDone()) transfer->wait(100000);
        transfer->wait(~0u);
        // Read after the waits above; a negative result is reported as 0 bytes.
        std::int64_t n = transfer->result();
        return n < 0 ? 0 : u32(n);
    }

private:
    // Dropping the transfer waits for it, so the caller's buffer is never written late.
    std::shared_ptr<pw::AsyncTransfer> transfer;
    bool pending = false;
    u32 count = 0;
};
} // namespace

Win32FileStream::Win32FileStream(IBase* owner) : owner(owner)
{
    if (owner) owner->addRef();
}

Win32FileStream::~Win32FileStream()
{
    file.close();
    if (owner) owner->release();
}

bool Win32FileStream::open(const std::string& path, u32 creation, u32 accessMode, u32 openFlags)
{
    file.close();
    hasOverlapped = false;
    LoadCounter::addOpen();
    LoadCounter::setCurrentFile(path);
    nativePath = path;
    access = accessMode;
    flags = openFlags;
    // The two values index the tables below, whose order must match FileCreation and FileAccess.
    if (creation > OpenAlways || accessMode > Write) return false;

    static const pw::Disposition dispositions[] = {pw::Disposition::CreateAlways, pw::Disposition::CreateNew,
                                                   pw::Disposition::OpenExisting,
                                                   pw::Disposition::OpenAlways};
    static const pw::Access accesses[] = {pw::Access::Read, pw::Access::ReadWrite, pw::Access::Write};

    std::string resolved = pw::findPathNoCase(path);
    // Missing folders are made just for the two creating modes, OpenAlways not among them. The
    // lookup is then repeated, as the path's folders may exist now.
    if (creation == CreateAlways || creation == CreateNew)
    {
        auto slash = resolved.rfind('/');
        if (slash != std::string::npos && slash > 0) pw::createDirectories(resolved.substr(0, slash));
        resolved = pw::findPathNoCase(path);
    }
    if (file.open(resolved, dispositions[creation], accesses[accessMode]) != 0) return false;
    hasOverlapped = (flags & OpenAsync) && access != Write;
    return true;
}

IBase* Win32FileStream::queryInterface(u32 id)
{
    // Both bases contain their own BasicStream and IBase, so the cast picks the Stream side and
    // these ids give one and the same address. No reference is added.
    if (id == IBase::IID || id == BasicStream::IID || id == Stream::IID) return static_cast<Stream*>(this);
    if (id == AsyncStream::IID) return static_cast<AsyncStream*>(this);
    return nullptr;
}

u32 Win32FileStream::read(void* buffer, u32 size)
{
    if (size == 0 || access == Write) return 0;
    std::int64_t n = file.read(buffer, size);
    if (n <= 0) return 0;
    LoadCounter::addBytesRead(u32(n));
    return u32(n);
}

u32 Win32FileStream::write(const void* buffer, u32 size)
{
    if (size == 0 || access == Read) return 0;
    std::int64_t n = file.write(buffer, size);
    return n <= 0 ? 0 : u32(n);
}

bool Win32FileStream::skip(u32 count)
{
    return file.seek(std::int64_t(count), 1);
}

u32 Win32FileStream::bytesLeft()
{
    u32 size = getSize();
    u32 position = getPosition();
    // A position past the end, say 120 in 100 bytes, gives 0 instead of wrapping round.
    return size > position ? size - position : 0;
}

BasicStream* Win32FileStream::clone()
{
    auto* copy = new Win32FileStream(owner);
    // OpenExisting replaces the first disposition, since CreateAlways would empty the file being
    // cloned. The copy opens the file itself and so has its own position.
    copy->open(nativePath, OpenExisting, access, flags);
    return static_cast<Stream*>(copy);
}

bool Win32FileStream::canRead()
{
    return access == Read || access == ReadWrite;
}
bool Win32FileStream::canWrite()
{
    return access == Write || access == ReadWrite;
}

bool Win32FileStream::seek(i32 origin, i32 offset)
{
    return file.seek(offset, origin == 0 ? 0 : origin == 2 ? 2 : 1);
}

u32 Win32FileStream::getPosition()
{
    std::int64_t p = file.position();
    return p < 0 ? 0 : u32(p);
}

u32 Win32FileStream::getSize()
{
    std::int64_t s = file.size();
    return s < 0 ? 0 : u32(s);
}

AsyncRequest* Win32FileStream::transferAt(bool isRead, void* readBuffer, const void* writeBuffer, u32 offset,
                                          u32 size)
{
    // Done at once: the position is kept, also when the transfer fails.
    u32 position = getPosition();
    if (!seek(0, i32(offset))) return nullptr;
    u32 n = isRead ? read(readBuffer, size) : write(writeBuffer, size);
    seek(0, i32(position));
    if (n == 0) return nullptr;
    // The count is already known, so the request carries it and finish answers without waiting.
    return new Win32AsyncRequest(n);
}

AsyncRequest* Win32FileStream::readAsync(void* buffer, u32 fileOffset, u32 size)
{
    if (size == 0 || access == Write) return nullptr;
    // On an OpenAsync stream 500 bytes are read here and now, while 501 go to the worker.
    if (!(flags & OpenAsync) || size <= ImmediateAsyncLimit)
        return transferAt(true, buffer, nullptr, fileOffset, size);
    if (!hasOverlapped || !file.isOpen()) return nullptr;
    auto transfer = pw::AsyncFileIo::startRead(file.descriptor(), buffer, size, fileOffset);
    if (!transfer) return nullptr;
    readPending = true;
    // Counts the bytes asked for, as the number that will arrive is not known yet.
    LoadCounter::addBytesRead(size);
    return new Win32AsyncRequest(std::move(transfer));
}

AsyncRequest* Win32FileStream::writeAsync(const void* buffer, u32 fileOffset, u32 size)
{
    if (size == 0 || access == Read) return nullptr;
    // Unlike in readAsync, size plays no part: with OpenAsync even a 10-byte write skips the
    // immediate path.
    if (!(flags & OpenAsync)) return transferAt(false, nullptr, buffer, fileOffset, size);
    if (!hasOverlapped || !file.isOpen()) return nullptr;
    auto transfer = pw::AsyncFileIo::startWrite(file.descriptor(), buffer, size, fileOffset);
    if (!transfer) return nullptr;
    return new Win32AsyncRequest(std::move(transfer));
}

u32 Win32FileStream::finish(AsyncRequest* request)
{
    // Null or a request of another class gives 0. The caller's reference is not released here.
    auto* r = dynamic_cast<Win32AsyncRequest*>(request);
    return r ? r->finish() : 0;
}

u32 Win32FileStream::finishRead(AsyncRequest* request)
{
    u32 n = finish(request);
    readPending = false;
    return n;
}

u32 Win32FileStream::finishWrite(AsyncRequest* request)
{
    return finish(request);
}
} // namespace vesk::tyr3::io
