/*
 * Carries out file system calls on a file server over one socket connection. Each call builds a
 * Message, sends it and, where an answer is due, reads it field by field through a Reply before
 * returning. Replies carry no request id and are matched purely by order, so each must be read to
 * its end or the connection dropped. Open files and directory watches are known by numbers the
 * server hands out. All of them share the one channel and no lock guards it, so calls must not
 * overlap.
 */
#include "io/RemoteFileSystem.h"

#include "io/BufferedStream.h"
#include "io/IoModules.h"
#include "io/SocketStream.h"

#include "foundation/Log.h"

#include "platform/sockets/Sockets.h"

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

namespace vesk::tyr3::io
{
namespace
{
// These values go out as the first field of each request, so they are part of the protocol and
// cannot be renumbered on one side alone.
enum MessageId : u32
{
    MsgHandshake = 10000,
    MsgWatch = 10002,
    MsgUnwatch = 10003,
    MsgUpdate = 10004,
    MsgOpen = 10005,
    MsgCloseFile = 10006,
    MsgExists = 10007,
    MsgRemove = 10008,
    MsgMove = 10009,
    MsgCopy = 10010,
    MsgReadFile = 10011,
    MsgWriteFile = 10012,
    MsgList = 10013,
    MsgGetFileInfo = 10014,
    MsgGetFullPath = 10015,
    MsgStreamRead = 10016,
    MsgStreamWrite = 10017,
    MsgStreamSkip = 10018,
    MsgStreamBytesLeft = 10019,
    MsgStreamCanRead = 10020,
    MsgStreamCanWrite = 10021,
    MsgStreamGetSize = 10022,
    MsgStreamSeek = 10023,
    MsgStreamGetPosition = 10024,
};

// Bounds on what a reply may announce.
constexpr u32 MaxRemoteStringLength = 65536;
// 262144 records. The count comes from the server and drives the loop in list, so it is checked
// before any record is read.
constexpr u32 MaxListRecords = 1u << 18;
// 65536 ids, the bound that update applies before it collects them.
constexpr u32 MaxChangedWatches = 1u << 16;

// A request, built field by field.
class Message
{
public:
    explicit Message(u32 id) { u32Field(id); }
    Message& u32Field(u32 value)
    {
        // Lowest byte first on any host: 10005 is 0x2715 and goes out as 15 27 00 00.
        for (int i = 0; i < 4; ++i)
            bytes.push_back(u8(value >> (8 * i)));
        return *this;
    }
    Message& boolField(bool value)
    {
        bytes.push_back(value ? 1 : 0);
        return *this;
    }
    Message& stringField(const std::string& text)
    {
        // The length goes first and no terminator follows, so a text may contain zero bytes.
        u32Field(u32(text.size()));
        bytes.insert(bytes.end(), text.begin(), text.end());
        return *this;
    }
    const std::vector<u8>& data() const { return bytes; }

private:
    std::vector<u8> bytes;
};

// Reads reply fields; once one does not arrive every later field reads as zero.
class Reply
{
public:
    // The stream is borrowed and must outlive the Reply. A Reply is made only after send
    // succeeded, which proves that the channel is not null.
    explicit Reply(SocketStream* stream) : stream(stream) {}

    bool ok() const { return good; }
    bool bytes(void* buffer, u32 size)
    {
        if (size == 0) return good;
        // A short read is final: good never becomes true again, so callers can read several fields
        // and test ok() once at the end.
        if (good && stream->read(buffer, size) != size) good = false;
        return good;
    }
    u32 u32Field()
    {
        u8 b[4] = {};
        if (!bytes(b, 4)) return 0;
        return u32(b[0]) | (u32(b[1]) << 8) | (u32(b[2]) << 16) | (u32(b[3]) << 24);
    }
    u64 u64Field()
    {
        // The low half is read in a statement of its own, because the operands of | have no fixed
        // order of evaluation and the halves could be swapped.
        const u64 low = u32Field();
        return low | (u64(u32Field()) << 32);
    }
    bool boolField()
    {
        u8 b = 0;
        return bytes(&b, 1) && b != 0;
    }
    // A string of at most MaxRemoteStringLength bytes; a longer one breaks the connection.
    bool stringField(std::string& text)
    {
        const u32 length = u32Field();
        // Separates a length that never arrived, which also reads as 0, from a genuine empty
        // string.
        if (!good) return false;
        if (length > MaxRemoteStringLength)
        {
            violation("a string of " + std::to_string(length) + " bytes");
            return false;
        }
        std::string value(length, '\0');
        if (!bytes(value.data(), length)) return false;
        // Assigned only once all bytes have arrived, so a failure leaves the caller's text alone.
        text = std::move(value);
        return true;
    }
    bool fileInfo(FileInfo& info)
    {
        // Filled on the side and handed over only when complete. The fields after the name need no
        // check of their own, since a lost one makes good false for the test below.
        FileInfo record;
        if (!stringField(record.name)) return false;
        record.isDirectory = boolField();
        record.size = u32Field();
        record.creationTime = FileTime::from(u64Field());
        record.lastAccessTime = FileTime::from(u64Field());
        record.lastWriteTime = FileTime::from(u64Field());
        if (good) info = std::move(record);
        return good;
    }
    // Reads and throws away bytes that do not fit the caller's buffer.
    void discard(u32 count)
    {
        u8 scratch[4096];
        while (good && count > 0)
        {
            // Goes in pieces of the scratch size: 10000 bytes are read as 4096, 4096 and 1808.
            const u32 piece = std::min<u32>(count, sizeof scratch);
            bytes(scratch, piece);
            count -= piece;
        }
    }
    // For replies whose remainder is not worth reading. Bytes left unread would be taken for the
    // start of the next reply, so the connection is dropped and this Reply fails from here on.
    void violation(const std::string& what)
    {
        KV_LOG_AT(LogWarning) << "Remote file system: the file server sent " << what << "; connection closed";
        good = false;
        if (stream->getConnection()) stream->getConnection()->dropData();
    }

private:
    SocketStream* stream;
    bool good = true;
};

class StandardRemoteFileSystem;

// A file opened on the server, named by the server's handle.
class RemoteFileStream final : public RefCounted<Stream>
{
public:
    RemoteFileStream(StandardRemoteFileSystem* fileSystem, std::string path, u32 handle);
    ~RemoteFileStream() override;

    IBase* queryInterface(u32 id) override
    {
        if (id == IBase::IID || id == BasicStream::IID || id == Stream::IID)
            return static_cast<Stream*>(this);
        return nullptr;
    }
    u32 read(void* buffer, u32 size) override;
    u32 write(const void* buffer, u32 size) override;
    bool skip(u32 count) override { return askBool(Message(MsgStreamSkip).u32Field(handle).u32Field(count)); }
    u32 bytesLeft() override { return askU32(Message(MsgStreamBytesLeft).u32Field(handle)); }
    BasicStream* clone() override { return nullptr; }
    bool canRead() override { return askBool(Message(MsgStreamCanRead).u32Field(handle)); }
    bool canWrite() override { return askBool(Message(MsgStreamCanWrite).u32Field(handle)); }
    bool seek(i32 origin, i32 offset) override
    {
        // The signed values travel as their two's complement bits: an offset of -4 is sent as
        // 0xfffffffc.
        return askBool(Message(MsgStreamSeek).u32Field(handle).u32Field(u32(origin)).u32Field(u32(offset)));
    }
    u32 getPosition() override { return askU32(Message(MsgStreamGetPosition).u32Field(handle)); }
    u32 getSize() override { return askU32(Message(MsgStreamGetSize).u32Field(handle)); }

private:
    bool askBool(const Message& message);
    u32 askU32(const Message& message);

    StandardRemoteFileSystem* fileSystem;
    std::string path;
    u32 handle;
};

// Copying a record does not add a reference to the listener; the one held belongs to the entry in
// watches.
struct WatchRecord
{
    DirectoryChangeListener* listener = nullptr; // one reference held
    std::string directory;
    bool recursive = false;
    u32 filter = 0;
};

class StandardRemoteFileSystem final : public RefCounted<RemoteFileSystem, DirectoryWatcher>
{
public:
    ~StandardRemoteFileSystem() override
    {
        // Open RemoteFileStreams hold a reference to this object, so none is left when this runs.
        stream.reset();
        for (auto& [id, record] : watches)
            record.listener->release();
        watches.clear();
    }

    IBase* queryInterface(u32 id) override
    {
        if (id == IBase::IID || id == FileSystem::IID || id == RemoteFileSystem::IID)
            return static_cast<RemoteFileSystem*>(this);
        if (id == DirectoryWatcher::IID) return static_cast<DirectoryWatcher*>(this);
        return nullptr;
    }

    // The stream requests go on; null before a connection was made.
    SocketStream* channel() { return stream.get(); }

    // True only when the whole message was written. Without a connection it returns false, so
    // every request fails quietly before connect.
    bool send(const Message& message)
    {
        SocketStream* s = channel();
        const u32 size = u32(message.data().size());
        return s && s->write(message.data().data(), size) == size;
    }

    // ---- FileSystem
    Stream* open(const std::string& path, u32 creation, u32 access, u32 flags) override
    {
        if (!send(Message(MsgOpen).stringField(path).u32Field(creation).u32Field(access).u32Field(flags)))
            return nullptr;
        Reply reply(channel());
        if (!reply.boolField()) return nullptr;
        const u32 handle = reply.u32Field();
        if (!reply.ok()) return nullptr;
        auto* remote = new RemoteFileStream(this, path, handle);
        // Streams opened for both reading and writing, or with OpenUnbuffered, send every call
        // straight to the server. Others get a BufferedStream in front, if that class is
        // registered.
        if (access == ReadWrite || (flags & OpenUnbuffered)) return remote;

        auto* buffered = classRegistry().create<BufferedStream>(BufferedStream::ClassId);
        if (!buffered) return remote;
        buffered->setSource(static_cast<BasicStream*>(remote));
        // Gives up this function's own reference, leaving the buffered stream's as the one that
        // keeps the remote stream alive.
        remote->release();
        return interfaceCast<Stream>(buffered->queryInterface(Stream::IID));
    }

    bool exists(const std::string& path) override { return askBool(Message(MsgExists).stringField(path)); }
    bool remove(const std::string& path) override { return askBool(Message(MsgRemove).stringField(path)); }
    bool move(const std::string& from, const std::string& to) override
    {
        return askBool(Message(MsgMove).stringField(from).stringField(to));
    }
    bool copy(const std::string& from, const std::string& to, bool failIfExists) override
    {
        return askBool(Message(MsgCopy).stringField(from).stringField(to).boolField(failIfExists));
    }

    bool readFile(const std::string& path, void* buffer, u32 maxSize, u32* bytesRead) override
    {
        u32 dummy = 0;
        // Lets the code below store the count without testing for null each time.
        if (!bytesRead) bytesRead = &dummy;
        *bytesRead = 0;
        if (!send(Message(MsgReadFile).stringField(path).u32Field(maxSize))) return false;
        Reply reply(channel());
        if (!reply.boolField()) return false;
        const u32 size = reply.u32Field();
        // With maxSize 4096 and 5000 bytes announced, 4096 go to the buffer and 904 are discarded.
        // Skipping the discard would leave them in front of the next reply.
        const u32 take = std::min(size, maxSize);
        if (size > maxSize)
            KV_LOG_AT(LogWarning) << "Remote file system: the file server sent " << size << " bytes of "
                                  << path << " where at most " << maxSize
                                  << " were asked; the rest is dropped";
        reply.bytes(buffer, take);
        reply.discard(size - take);
        if (!reply.ok()) return false;
        *bytesRead = take;
        return true;
    }

    bool writeFile(const std::string& path, const void* data, u32 size, bool overwrite) override
    {
        if (!send(Message(MsgWriteFile).stringField(path).boolField(overwrite).u32Field(size))) return false;
        // The contents follow the request directly and are not copied into the Message. The reply
        // is read only after all of them were sent.
        if (size > 0 && channel()->write(data, size) != size) return false;
        return Reply(channel()).boolField();
    }

    u32 list(const std::string& directory, bool recursive, std::list<FileInfo>& out) override
    {
        // Records are appended to out, and the result is its whole size, including entries the
        // caller had there before.
        if (!send(Message(MsgList).stringField(directory).boolField(recursive))) return u32(out.size());
        Reply reply(channel());
        const u32 count = reply.u32Field();
        if (count > MaxListRecords) reply.violation("a listing of " + std::to_string(count) + " records");
        for (u32 i = 0; i < count && reply.ok(); ++i)
        {
            FileInfo info;
            if (reply.fileInfo(info)) out.push_back(std::move(info));
        }
        return u32(out.size());
    }

    bool getFileInfo(const std::string& path, FileInfo& info) override
    {
        if (!send(Message(MsgGetFileInfo).stringField(path))) return false;
        Reply reply(channel());
        // The record is read only after a true flag; a false one ends the reply.
        return reply.boolField() && reply.fileInfo(info);
    }

    bool getFullPath(std::string& path) override
    {
        if (!send(Message(MsgGetFullPath).stringField(path))) return false;
        Reply reply(channel());
        return reply.boolField() && reply.stringField(path);
    }

    void update() override
    {
        if (!send(Message(MsgUpdate))) return;
        Reply reply(channel());
        const u32 count = reply.u32Field();
        if (count > MaxChangedWatches)
        {
            reply.violation(std::to_string(count) + " changed watches");
            return;
        }
        // All ids are read before any listener is called. A listener may send requests of its own
        // on this channel, and their replies would otherwise get mixed up with the ids still
        // waiting.
        std::vector<u32> ids;
        for (u32 i = 0; i < count; ++i)
        {
            const u32 id = reply.u32Field();
            if (!reply.ok()) return;
            ids.push_back(id);
        }
        for (u32 id : ids)
        {
            // Looked up afresh: a listener may unwatch from its call.
            auto it = watches.find(id);
            if (it == watches.end()) continue;
            // A copy, since unwatch during the call erases the entry. The extra reference taken
            // below likewise keeps the listener alive until its call has returned.
            const WatchRecord record = it->second;
            record.listener->addRef();
            RefPtr<DirectoryChangeListener> hold(record.listener);
            record.listener->onDirectoryChanged(record.directory, record.recursive, record.filter);
        }
    }

    // ---- RemoteFileSystem
    bool connect(const std::string& host, u32 port) override
    {
        // A connection held before is closed, not left open.
        stream.reset();
        connection = std::make_unique<SocketConnection>();
        if (!connection->open(host, port, listenAddress, timeoutMs))
        {
            connection.reset();
            return false;
        }
        // SocketStream gets the bare connection pointer, which is why the stream is always reset
        // before the connection.
        stream.reset(new SocketStream(connection.get()));

        if (!send(Message(MsgHandshake).u32Field(ProtocolMajor).u32Field(ProtocolMinor)))
        {
            disconnect();
            return false;
        }
        Reply reply(channel());
        const u32 major = reply.u32Field();
        const u32 minor = reply.u32Field();
        // Only the major version decides; the minor one is just logged. If the reply never
        // arrives, both read as 0.
        if (major == ProtocolMajor) return true;
        KV_LOG_ERROR << "Invalid FileServer version detected! Client version is " << ProtocolMajor << "."
                     << ProtocolMinor << ", server version is " << major << "." << minor;
        disconnect();
        return false;
    }

    bool isConnected() override { return connection && connection->isOpen(); }

    // Takes effect at the next connect. An address that does not parse leaves the earlier one in
    // place.
    bool setListenAddress(const std::string& address) override
    {
        platform::sockets::Address parsed;
        if (!platform::sockets::parseIpv4(address, parsed)) return false;
        listenAddress = address;
        return true;
    }

    // Kept for later connections and also applied to a current one.
    void setTransferTimeout(u32 milliseconds) override
    {
        timeoutMs = milliseconds;
        if (connection) connection->setTimeout(milliseconds);
    }

    // ---- DirectoryWatcher
    bool watch(DirectoryChangeListener* listener, const std::string& directory, bool recursive,
               u32 filter) override
    {
        if (!listener) return false;
        if (!send(Message(MsgWatch).stringField(directory).boolField(recursive).u32Field(filter)))
            return false;
        Reply reply(channel());
        if (!reply.boolField()) return false;
        const u32 id = reply.u32Field();
        if (!reply.ok()) return false;
        // Added before the old entry's release: if the same listener already holds this id, its
        // count cannot drop to zero in between.
        listener->addRef();
        auto [it, added] = watches.try_emplace(id);
        // The server has reused an id, so the listener it stood for loses the reference held here.
        if (!added) it->second.listener->release();
        it->second = WatchRecord{listener, directory, recursive, filter};
        return true;
    }

    // Removes one watch per call, the one with the lowest id, so a listener with several watches
    // needs as many calls. No reply is read.
    void unwatch(DirectoryChangeListener* listener) override
    {
        for (auto it = watches.begin(); it != watches.end(); ++it)
        {
            if (it->second.listener != listener) continue;
            send(Message(MsgUnwatch).u32Field(it->first));
            it->second.listener->release();
            watches.erase(it);
            return;
        }
    }

    // ---- shared with the streams
    bool askBool(const Message& message) { return send(message) && Reply(channel()).boolField(); }
    // Returns 0 on failure too, which callers cannot tell from a real 0.
    u32 askU32(const Message& message) { return send(message) ? Reply(channel()).u32Field() : 0; }

    u32 streamRead(u32 handle, void* buffer, u32 size)
    {
        if (!send(Message(MsgStreamRead).u32Field(handle).u32Field(size))) return 0;
        Reply reply(channel());
        const u32 count = reply.u32Field();
        const u32 take = std::min(count, size);
        if (count > size)
            KV_LOG_AT(LogWarning) << "Remote file system: the file server sent " << count
                                  << " bytes where at most " << size << " were asked; the rest is dropped";
        reply.bytes(buffer, take);
        reply.discard(count - take);
        // An incomplete reply counts as 0 bytes, though part of the buffer may already be
        // overwritten.
        return reply.ok() ? take : 0;
    }

    u32 streamWrite(u32 handle, const void* buffer, u32 size)
    {
        if (!send(Message(MsgStreamWrite).u32Field(handle).u32Field(size))) return 0;
        if (size > 0 && channel()->write(buffer, size) != size) return 0;
        // Capped at size, so that a larger count from the server never reaches the caller.
        return std::min(Reply(channel()).u32Field(), size);
    }

    // Sends without reading a reply, and the result is ignored because the destructor calling it
    // could not report a failure.
    void closeFile(u32 handle) { send(Message(MsgCloseFile).u32Field(handle)); }

private:
    void disconnect()
    {
        stream.reset();
        connection.reset();
    }

    // Keyed by the id the server gave in its reply to MsgWatch; update receives the same ids.
    std::map<u32, WatchRecord> watches;
    // Declared before stream, as members are destroyed in reverse order and the stream must go
    // first.
    std::unique_ptr<SocketConnection> connection;
    RefPtr<SocketStream> stream;
    std::string listenAddress = "127.0.0.1";
    u32 timeoutMs = DefaultTimeoutMs;
};

RemoteFileStream::RemoteFileStream(StandardRemoteFileSystem* fileSystem, std::string path, u32 handle)
    : fileSystem(fileSystem), path(std::move(path)), handle(handle)
{
    // Keeps the file system, and with it the channel, alive for as long as the file is open.
    fileSystem->addRef();
}

RemoteFileStream::~RemoteFileStream()
{
    // The close request must come before the release, which may destroy the file system.
    fileSystem->closeFile(handle);
    fileSystem->release();
}

u32 RemoteFileStream::read(void* buffer, u32 size)
{
    return fileSystem->streamRead(handle, buffer, size);
}

u32 RemoteFileStream::write(const void* buffer, u32 size)
{
    return fileSystem->streamWrite(handle, buffer, size);
}

bool RemoteFileStream::askBool(const Message& message)
{
    return fileSystem->askBool(message);
}

u32 RemoteFileStream::askU32(const Message& message)
{
    return fileSystem->askU32(message);
}

KV_REGISTER_CLASS(ioClassClasses, StandardRemoteFileSystem, RemoteFileSystem::ClassId,
                  "vesk.tyr3.io.FileSystem.Remote");
} // namespace
} // namespace vesk::tyr3::io
