// The remote file system against a small file server of the test's own, speaking the file-server
// protocol over loopback on a thread: files, streams, listings and watches through the client,
// the exact request bytes where they matter, and a table of broken replies that the client
// survives (truncated, oversized, stalled, closed).
#include "IoTestSupport.h"

#include "io/BufferedStream.h"
#include "io/RemoteFileSystem.h"
#include "support/LogCapture.h"

#include "platform/sockets/Sockets.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

using namespace vesk::tyr3;
using namespace vesk::tyr3::io;
namespace ps = platform::sockets;

namespace
{
using WireBytes = std::vector<u8>;
using Names = std::vector<std::string>;

// The fields of one request, as the server parsed them.
struct Request
{
    // Strings, words and flags are kept apart, each list in order of arrival; words[0] is the
    // first number even when a string came before it.
    u32 id = 0;
    std::vector<std::string> strings;
    std::vector<u32> words;
    std::vector<bool> flags;
    std::string data;
};

// The server side of one connection: blocking reads and writes with a 3 s limit.
class ServerIo
{
public:
    // Borrows the socket; FileServer::run closes it after serve returns.
    explicit ServerIo(ps::Handle socket) : socket(socket) {}

    // Collects exactly size bytes, however the network splits them, or fails on a timeout, an
    // error or a closed connection. The limit applies to each wait, so a slow trickle may take
    // longer in all. A size of 0 succeeds without touching the socket.
    bool read(void* buffer, std::size_t size)
    {
        u8* p = static_cast<u8*>(buffer);
        std::size_t done = 0;
        while (done < size)
        {
            bool readable = false;
            ps::waitReadable(socket, std::chrono::seconds(3), readable);
            std::size_t got = 0;
            if (!readable || ps::receive(socket, p + done, size - done, got) != ps::Error::None || got == 0)
                return false;
            done += got;
        }
        record.insert(record.end(), p, p + size);
        return true;
    }
    // Words travel with the lowest byte first: 0x10 0x27 0 0 is 0x2710, or 10000.
    bool u32Field(u32& v)
    {
        u8 b[4];
        if (!read(b, 4)) return false;
        v = u32(b[0]) | (u32(b[1]) << 8) | (u32(b[2]) << 16) | (u32(b[3]) << 24);
        return true;
    }
    // A string is its length followed by that many bytes, with no terminator. A length above 1 MiB
    // is refused before memory is set aside for it.
    bool stringField(std::string& s)
    {
        u32 n = 0;
        if (!u32Field(n) || n > (1u << 20)) return false;
        s.assign(n, '\0');
        return read(s.data(), n);
    }

    // The Out methods append to the buffer and send nothing until flush, and they return the
    // object so that a reply can be written as one chain.
    ServerIo& u32Out(u32 v)
    {
        for (int i = 0; i < 4; ++i)
            out.push_back(u8(v >> (8 * i)));
        return *this;
    }
    // Low half first, which puts all eight bytes in the same lowest-first order as a word.
    ServerIo& u64Out(u64 v) { return u32Out(u32(v)).u32Out(u32(v >> 32)); }
    ServerIo& boolOut(bool b)
    {
        out.push_back(b ? 1 : 0);
        return *this;
    }
    ServerIo& bytesOut(const std::string& s)
    {
        out.insert(out.end(), s.begin(), s.end());
        return *this;
    }
    ServerIo& stringOut(const std::string& s) { return u32Out(u32(s.size())).bytesOut(s); }
    // One send may take part of the buffer, so the loop goes on from where it stopped. With
    // nothing in out it sends nothing, which is how a request goes without a reply.
    bool flush()
    {
        std::size_t done = 0;
        while (done < out.size())
        {
            std::size_t n = 0;
            if (ps::send(socket, out.data() + done, out.size() - done, n) != ps::Error::None) return false;
            done += n;
        }
        out.clear();
        return true;
    }

    ps::Handle socket;
    WireBytes record; // every byte received
    WireBytes out;
    // Set by a script to cut the connection; serve looks at it after the flush, so the bytes of
    // the partial reply still go out first.
    bool closeAfterReply = false;
};

// Reads the fields of a request after its id, as each message defines them.
bool parseRequest(ServerIo& io, Request& r)
{
    // These helpers are joined with &&, which evaluates left to right and stops at the first
    // failure, so the order in each case below is the order on the wire.
    auto str = [&] { return io.stringField(r.strings.emplace_back()); };
    auto word = [&] { return io.u32Field(r.words.emplace_back()); };
    auto flag = [&]
    {
        u8 b = 0;
        if (!io.read(&b, 1)) return false;
        r.flags.push_back(b != 0);
        return true;
    };
    auto words = [&](int n)
    {
        for (int i = 0; i < n; ++i)
            if (!word()) return false;
        return true;
    };
    // Takes its length from the last word read, so word() or words() has to come right before it.
    auto data = [&]
    {
        r.data.assign(r.words.back(), '\0');
        return io.read(r.data.data(), r.data.size());
    };
    // The format carries no total length, so an id that is not listed gives no way to find the
    // next request; false makes serve drop the connection.
    switch (r.id)
    {
    case 10000:
        return words(2);
    case 10002:
        return str() && flag() && word();
    case 10003:
        return word();
    case 10004:
        return true;
    case 10005:
        return str() && words(3);
    case 10006:
        return word();
    case 10007:
    case 10008:
    case 10014:
    case 10015:
        return str();
    case 10009:
        return str() && str();
    case 10010:
        return str() && str() && flag();
    case 10011:
        return str() && word();
    case 10012:
        return str() && flag() && word() && data();
    case 10013:
        return str() && flag();
    case 10016:
    case 10018:
        return words(2);
    case 10017:
        return words(2) && data();
    case 10019:
    case 10020:
    case 10021:
    case 10022:
    case 10024:
        return word();
    case 10023:
        return words(3);
    default:
        return false;
    }
}

// fileInfo sends this value, then +1 and +2, as the three times, so that a client mixing them up
// would be noticed.
constexpr u64 TestCreationTime = 0x01d0000000000001ull;

// The file server: files in memory, handles and watch ids of its own. A script may answer any
// request in its place (for broken replies).
class FileServer
{
public:
    using Script = std::function<bool(const Request&, ServerIo&)>;

    // Listens on a loopback port of the system's choice.
    FileServer()
    {
        EXPECT_EQ(ps::createTcp(listener), ps::Error::None);
        EXPECT_EQ(ps::bind(listener, ps::Address::loopback()), ps::Error::None);
        EXPECT_EQ(ps::listen(listener, 1), ps::Error::None);
        ps::Address bound;
        // The bind left the choice of port to the system, so the number is known only from here
        // on.
        ps::localAddress(listener, bound);
        port = bound.port;
        // Started last, when the listener is ready and all members, including those declared after
        // the thread, have been initialised.
        thread = std::thread([this] { run(); });
    }
    // Connects to a client that listens on the loopback port.
    explicit FileServer(u16 clientPort) : connectPort(clientPort)
    {
        thread = std::thread([this] { run(); });
    }
    ~FileServer()
    {
        // The thread looks at stop between waits of 20 ms. Joining it before the close keeps the
        // listener valid while the thread may still use it.
        stop = true;
        thread.join();
        if (listener != ps::InvalidHandle) ps::close(listener);
    }

    void setScript(Script s)
    {
        // serve runs the script under the same mutex, so once this returns the replaced script is
        // no longer running and what it captured may go away.
        std::lock_guard lock(mutex);
        script = std::move(s);
    }
    // Raw bytes of every request received so far, one entry per request.
    std::vector<WireBytes> requests()
    {
        std::lock_guard lock(mutex);
        return received;
    }

    u16 port = 0;
    // Held by the server thread from the time a request is parsed until its reply has been sent,
    // and by tests that touch the members below while a client is connected.
    std::mutex mutex;
    std::map<std::string, std::string> files;
    std::vector<u32> changedWatches; // answered by the next update request
    std::map<u32, std::string> watched;
    // Sent in the handshake reply; the client must accept 4.7 although it names itself 4.0.
    u32 versionMajor = 4;
    u32 versionMinor = 7;

private:
    // Refers to its file by name, so each stream request looks up the current content.
    struct OpenFile
    {
        std::string path;
        u32 position = 0;
        u32 access = 0;
    };

    // Gives one connection or InvalidHandle, which tells run to look at stop and try again. A
    // connectPort of 0 selects accepting; any other value selects calling a listening client.
    ps::Handle connectOrAccept()
    {
        ps::Handle h = ps::InvalidHandle;
        if (connectPort == 0)
        {
            bool readable = false;
            ps::waitReadable(listener, std::chrono::milliseconds(20), readable);
            if (readable && ps::accept(listener, h) == ps::Error::None) return h;
            return ps::InvalidHandle;
        }
        if (connected) return ps::InvalidHandle; // one connection only
        ps::createTcp(h);
        if (ps::connect(h, ps::Address::loopback(connectPort)) == ps::Error::None)
        {
            connected = true;
            return h;
        }
        ps::close(h);
        // The client may not be listening yet, so the attempt is repeated after a pause, with a
        // new socket each time.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return ps::InvalidHandle;
    }

    // Serves one connection at a time: the next client is accepted after serve has returned for
    // the one before.
    void run()
    {
        while (!stop)
        {
            ps::Handle h = connectOrAccept();
            if (h == ps::InvalidHandle) continue;
            serve(h);
            ps::close(h);
        }
    }

    void serve(ps::Handle h)
    {
        ServerIo io(h);
        while (!stop)
        {
            bool readable = false;
            ps::waitReadable(h, std::chrono::milliseconds(20), readable);
            if (!readable) continue;
            // Starts the record of a new request; u32Field and parseRequest fill it through read,
            // so it holds the id as well as the fields.
            io.record.clear();
            Request r;
            if (!io.u32Field(r.id) || !parseRequest(io, r)) return;
            std::lock_guard lock(mutex);
            // Stored before the reply is sent, so a client that has its answer will find the
            // request in requests().
            received.push_back(io.record);
            // A script that returns false has declined the request, and the regular answer is
            // given.
            if (!(script && script(r, io))) answer(r, io);
            if (!io.flush() || io.closeAfterReply) return;
        }
    }

    void fileInfo(ServerIo& io, const std::string& name, const std::string& content)
    {
        // The order of a listing record: name, directory flag, size, then three 64-bit times.
        io.stringOut(name).boolOut(false).u32Out(u32(content.size()));
        io.u64Out(TestCreationTime).u64Out(TestCreationTime + 1).u64Out(TestCreationTime + 2);
    }

    void answer(const Request& r, ServerIo& io)
    {
        // Requests without strings look up an empty path here; the cases that handle them do not
        // use the result.
        const std::string path = r.strings.empty() ? std::string() : r.strings[0];
        auto file = files.find(path);
        const bool found = file != files.end();
        switch (r.id)
        {
        case 10000:
            io.u32Out(versionMajor).u32Out(versionMinor);
            break;
        case 10002:
            io.boolOut(path != "refused");
            if (path != "refused")
            {
                // Ids count up from 100 and a refusal uses none up. The refusal itself is the
                // false flag alone, with no id after it.
                watched[nextWatch] = path;
                io.u32Out(nextWatch++);
            }
            break;
        case 10003:
            // Nothing is written for this request or for 10006, so a client waiting for an answer
            // to either would time out.
            watched.erase(r.words[0]);
            break;
        case 10004:
            io.u32Out(u32(changedWatches.size()));
            for (u32 id : changedWatches)
                io.u32Out(id);
            // Cleared so that a change is reported to one update request and not repeated in the
            // next.
            changedWatches.clear();
            break;
        case 10005:
        {
            const bool create = r.words[0] != OpenExisting;
            io.boolOut(found || create);
            if (!found && !create) break;
            // Indexing the map is enough to create an empty file. One that already exists keeps
            // its content, whatever the create mode.
            if (!found) files[path];
            open[nextHandle] = {path, 0, r.words[1]};
            io.u32Out(nextHandle++);
            break;
        }
        case 10006:
            open.erase(r.words[0]);
            break;
        case 10007:
            io.boolOut(found);
            break;
        case 10008:
            io.boolOut(files.erase(path) > 0);
            break;
        case 10009:
        case 10010:
        {
            const bool targetExists = files.count(r.strings[1]) > 0;
            // A move is refused whenever the target exists, a copy only when its flag is set.
            // Copying b.bin to c.bin twice with the flag succeeds, then fails.
            const bool ok = found && !(targetExists && (r.id == 10009 || r.flags[0]));
            if (ok)
            {
                // Adding an entry to a std::map leaves its iterators valid, so file may still be
                // read after the target has been created.
                files[r.strings[1]] = file->second;
                if (r.id == 10009) files.erase(path);
            }
            io.boolOut(ok);
            break;
        }
        case 10011:
            io.boolOut(found);
            if (found)
            {
                // Sends the smaller of the file and the asked size: "alpha" asked with 16 goes out
                // as 5 bytes.
                const std::string part = file->second.substr(0, r.words[0]);
                io.u32Out(u32(part.size())).bytesOut(part);
            }
            break;
        case 10012:
        {
            // The flag permits replacing an existing file; a new file does not need it.
            const bool ok = !found || r.flags[0];
            if (ok) files[path] = r.data;
            io.boolOut(ok);
            break;
        }
        case 10013:
        {
            // The slash keeps "dir" from matching "directory/x". Without the recursive flag a name
            // with a further slash is left out, so "dir/sub/four" is not listed.
            const std::string prefix = path.empty() ? path : path + "/";
            // Gathered first because the count goes out ahead of the records.
            std::vector<std::pair<std::string, std::string>> entries;
            for (const auto& [name, content] : files)
                if (name.compare(0, prefix.size(), prefix) == 0 &&
                    (r.flags[0] || name.find('/', prefix.size()) == std::string::npos))
                    entries.emplace_back(name.substr(prefix.size()), content);
            io.u32Out(u32(entries.size()));
            for (const auto& [name, content] : entries)
                fileInfo(io, name, content);
            break;
        }
        case 10014:
            io.boolOut(found);
            if (found) fileInfo(io, path, file->second);
            break;
        case 10015:
            io.boolOut(found);
            if (found) io.stringOut("remote:/" + path);
            break;
        default:
            answerStream(r, io);
            break;
        }
    }

    void answerStream(const Request& r, ServerIo& io)
    {
        auto it = open.find(r.words[0]);
        if (it == open.end())
        {
            // An unknown handle gets one zero word for every stream request.
            io.u32Out(0);
            return;
        }
        OpenFile& f = it->second;
        std::string& content = files[f.path];
        const u32 size = u32(content.size());
        switch (r.id)
        {
        case 10016:
        {
            const u32 n = std::min(r.words[1], size - std::min(f.position, size));
            io.u32Out(n).bytesOut(content.substr(f.position, n));
            f.position += n;
            break;
        }
        case 10017:
            // A write past the end enlarges the file first, so that replace changes bytes without
            // shifting any. "XY" at 8 in ten digits gives "01234567XY".
            if (content.size() < f.position + r.data.size()) content.resize(f.position + r.data.size());
            content.replace(f.position, r.data.size(), r.data);
            f.position += u32(r.data.size());
            io.u32Out(u32(r.data.size()));
            break;
        case 10018:
            // All or nothing: skipping 20 in a file of 10 answers false and leaves the position
            // alone.
            io.boolOut(f.position + r.words[1] <= size);
            if (f.position + r.words[1] <= size) f.position += r.words[1];
            break;
        case 10019:
            io.u32Out(size - std::min(f.position, size));
            break;
        case 10020:
            io.boolOut(true);
            break;
        case 10021:
            io.boolOut(f.access != Read);
            break;
        case 10022:
            io.u32Out(size);
            break;
        case 10023:
            // Negative offsets travel as their unsigned pattern, 0xfffffffe for -2, and the cast
            // turns them back.
            io.boolOut(resolveSeekPosition(i32(r.words[1]), i32(r.words[2]), size, &f.position));
            break;
        case 10024:
            io.u32Out(f.position);
            break;
        default:
            break;
        }
    }

    ps::Handle listener = ps::InvalidHandle;
    u16 connectPort = 0;
    bool connected = false;
    std::atomic<bool> stop{false};
    std::thread thread;
    Script script;
    std::vector<WireBytes> received;
    std::map<u32, OpenFile> open;
    u32 nextHandle = 7;
    u32 nextWatch = 100;
};

// Builds the expected bytes of a request made of words alone, lowest byte first as on the wire.
WireBytes le(std::initializer_list<u32> words)
{
    WireBytes out;
    for (u32 w : words)
        for (int i = 0; i < 4; ++i)
            out.push_back(u8(w >> (8 * i)));
    return out;
}

// Writes each notification as text into a list that several listeners can share, which makes their
// order visible. A recursive watch reads "dirA r 16", a plain one "dirB - 1".
class CountingListener final : public RefCounted<DirectoryChangeListener>
{
public:
    IBase* queryInterface(u32 id) override
    {
        return id == IBase::IID || id == DirectoryChangeListener::IID ? this : nullptr;
    }
    void onDirectoryChanged(const std::string& directory, bool recursive, u32 filter) override
    {
        calls->push_back(directory + (recursive ? " r " : " - ") + std::to_string(filter));
    }
    // Borrowed, and dereferenced without a test, so it has to be set before a notification can
    // arrive.
    Names* calls = nullptr;
};

class RemoteFileSystemTest : public ::testing::Test
{
protected:
    RemoteFileSystemTest() { iotest::registerIoModules(); }

    RefPtr<RemoteFileSystem> makeClient()
    {
        RefPtr<RemoteFileSystem> fs(
            classRegistry().create<RemoteFileSystem>("vesk.tyr3.io.FileSystem.Remote"));
        EXPECT_TRUE(fs);
        // In milliseconds; tests that expect a timeout lower it.
        if (fs) fs->setTransferTimeout(3000);
        return fs;
    }
    RefPtr<RemoteFileSystem> connected()
    {
        auto fs = makeClient();
        EXPECT_TRUE(fs->connect("127.0.0.1", server.port));
        return fs;
    }
    std::size_t requestCount() { return server.requests().size(); }

    // The test's own sockets need the layer started before the server is made.
    struct SocketsStarted
    {
        SocketsStarted()
        {
            ps::Version granted;
            ps::startup({2, 2}, granted);
        }
        ~SocketsStarted() { ps::cleanup(); }
    } sockets;
    // Declared after sockets and therefore destroyed first, so the server has joined its thread
    // and closed its listener before the socket layer is cleaned up.
    FileServer server;
};

TEST_F(RemoteFileSystemTest, HandshakeAcceptsAnyMinorAndRefusesAnotherMajor)
{
    auto fs = makeClient();
    EXPECT_FALSE(fs->isConnected());
    ASSERT_TRUE(fs->connect("127.0.0.1", server.port));
    EXPECT_TRUE(fs->isConnected());
    ASSERT_EQ(server.requests().size(), 1u);
    // The client opens with message 10000 and its own version, 4.0.
    EXPECT_EQ(server.requests()[0], le({10000, 4, 0}));

    {
        // The server thread is already running, so the version is changed under its mutex.
        std::lock_guard lock(server.mutex);
        server.versionMajor = 3;
        server.versionMinor = 0;
    }
    testsupport::LogCapture log;
    EXPECT_FALSE(fs->connect("127.0.0.1", server.port));
    EXPECT_EQ(log.texts(LogError),
              (Names{"Invalid FileServer version detected! Client version is 4.0, server version is 3.0"}));
    // A refused server leaves no connection behind.
    EXPECT_FALSE(fs->isConnected());
    EXPECT_FALSE(fs->exists("anything"));
}

TEST_F(RemoteFileSystemTest, FileOperationsTravelToTheServer)
{
    server.files["data/a.txt"] = "alpha";
    auto fs = connected();

    EXPECT_TRUE(fs->exists("data/a.txt"));
    EXPECT_FALSE(fs->exists("data/missing"));
    char buffer[16] = {};
    // A value that no call here would give, so that a missing assignment shows; the failed read
    // below must set 0.
    u32 got = 99;
    EXPECT_TRUE(fs->readFile("data/a.txt", buffer, sizeof buffer, &got));
    EXPECT_EQ(std::string(buffer, got), "alpha");
    EXPECT_FALSE(fs->readFile("nope", buffer, sizeof buffer, &got));
    EXPECT_EQ(got, 0u);

    EXPECT_TRUE(fs->writeFile("data/b.bin", "\x01\x00\x02", 3, false));
    EXPECT_FALSE(fs->writeFile("data/b.bin", "x", 1, false));
    // The bytes in order: 0x271c is 10012, then the path length 10 and the path, the overwrite
    // flag 0, the data length 1 and the data.
    EXPECT_EQ(server.requests().back(), (WireBytes{0x1c, 0x27, 0,   0,   10,  0,   0, 0, 'd', 'a', 't', 'a',
                                               '/',  'b',  '.', 'b', 'i', 'n', 0, 1, 0,   0,   0,   'x'}));
    EXPECT_TRUE(fs->copy("data/b.bin", "data/c.bin", true));
    EXPECT_FALSE(fs->copy("data/b.bin", "data/c.bin", true));
    EXPECT_TRUE(fs->move("data/c.bin", "data/d.bin"));
    EXPECT_TRUE(fs->remove("data/d.bin"));
    EXPECT_FALSE(fs->remove("data/d.bin"));
    {
        std::lock_guard lock(server.mutex);
        EXPECT_EQ(server.files["data/b.bin"], std::string("\x01\x00\x02", 3));
    }

    FileInfo info;
    ASSERT_TRUE(fs->getFileInfo("data/a.txt", info));
    EXPECT_EQ(info.name, "data/a.txt");
    EXPECT_EQ(info.size, 5u);
    EXPECT_FALSE(info.isDirectory);
    EXPECT_EQ(info.creationTime.value(), TestCreationTime);
    EXPECT_EQ(info.lastWriteTime.value(), TestCreationTime + 2);
    EXPECT_FALSE(fs->getFileInfo("nope", info));

    std::string path = "data/a.txt";
    EXPECT_TRUE(fs->getFullPath(path));
    EXPECT_EQ(path, "remote:/data/a.txt");
    path = "nope";
    EXPECT_FALSE(fs->getFullPath(path));
    // A refusal leaves the caller's string as it was.
    EXPECT_EQ(path, "nope");
}

TEST_F(RemoteFileSystemTest, ListAppendsTheReceivedRecords)
{
    server.files = {{"dir/one", "1"}, {"dir/two", "22"}, {"dir/three", "333"}, {"dir/sub/four", "4444"}};
    auto fs = connected();
    // Two blank entries beforehand show that list appends and that it returns the length of the
    // whole list, 2 + 3 = 5.
    std::list<FileInfo> names(2);
    EXPECT_EQ(fs->list("dir", false, names), 5u);
    Names got;
    for (const auto& i : names)
        got.push_back(i.name);
    // The received names come in the server's map order, which is alphabetical, so "three" stands
    // before "two".
    EXPECT_EQ(got, (Names{"", "", "one", "three", "two"}));
    EXPECT_EQ(names.back().size, 2u);

    std::list<FileInfo> all;
    EXPECT_EQ(fs->list("dir", true, all), 4u);
    EXPECT_EQ(server.requests().back(), (WireBytes{0x1d, 0x27, 0, 0, 3, 0, 0, 0, 'd', 'i', 'r', 1}));
}

TEST_F(RemoteFileSystemTest, OpenWrapsPlainReadsAndWritesInABufferedStream)
{
    server.files["f.dat"] = iotest::patternBytes(70000);
    auto fs = connected();

    struct Case
    {
        u32 access;
        u32 flags;
        bool buffered;
    };
    // Plain reading or plain writing is buffered; opening for both, or asking for OpenUnbuffered,
    // gives the remote stream itself.
    for (const Case& c : {Case{Read, 0, true}, Case{Write, 0, true}, Case{ReadWrite, 0, false},
                          Case{Read, OpenUnbuffered, false}})
    {
        RefPtr<Stream> s(fs->open("f.dat", OpenExisting, c.access, c.flags));
        ASSERT_TRUE(s);
        EXPECT_EQ(queryInterfaceAs<BufferedStream>(s.get()) != nullptr, c.buffered)
            << "access " << c.access << " flags " << c.flags;
    }
    EXPECT_EQ(fs->open("missing", OpenExisting, Read, 0), nullptr);

    // Reading through the buffered stream gives the file's bytes.
    RefPtr<Stream> s(fs->open("f.dat", OpenExisting, Read, 0));
    std::string content(70000, '\0');
    u32 done = 0;
    // A read may return less than was asked, so the loop goes on until all bytes are there; a
    // return of 0 ends it, and the count below then fails.
    while (done < content.size())
    {
        const u32 n = s->read(content.data() + done, u32(content.size() - done));
        if (n == 0) break;
        done += n;
    }
    EXPECT_EQ(done, 70000u);
    EXPECT_EQ(content, iotest::patternBytes(70000));
}

TEST_F(RemoteFileSystemTest, RemoteStreamOperationsAndRelease)
{
    server.files["s.txt"] = "0123456789";
    auto fs = connected();
    // Opened for both reading and writing, it is not buffered, so each operation shows up as a
    // request. The raw pointer lets the test choose the moment of release.
    Stream* s = fs->open("s.txt", OpenExisting, ReadWrite, 0);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->getSize(), 10u);
    EXPECT_TRUE(s->canRead());
    EXPECT_TRUE(s->canWrite());
    // The position goes 0, 2 after the skip, 5 after the read, 8 after seeking two back from the
    // end and 10 after the write. The seek to 11 is refused, and the last read finds nothing.
    EXPECT_FALSE(s->skip(20));
    EXPECT_TRUE(s->skip(2));
    char b[8] = {};
    EXPECT_EQ(s->read(b, 3), 3u);
    EXPECT_EQ(std::string(b, 3), "234");
    EXPECT_EQ(s->getPosition(), 5u);
    EXPECT_EQ(s->bytesLeft(), 5u);
    EXPECT_TRUE(s->seek(2, -2));
    // Handle 7 is the first the server gives out; then come origin 2 and offset -2.
    EXPECT_EQ(server.requests().back(), le({10023, 7, 2, 0xfffffffe}));
    EXPECT_EQ(s->write("XY", 2), 2u);
    EXPECT_FALSE(s->seek(0, 11));
    EXPECT_EQ(s->read(b, 8), 0u);

    const std::size_t before = requestCount();
    EXPECT_EQ(s->clone(), nullptr);
    // Release sends exactly the id and the handle and waits for nothing.
    s->release();
    // The answer to this call proves that the release sent before it has been handled, as one
    // connection is served in order. The two together are the +2 below, so clone sent nothing.
    EXPECT_TRUE(fs->exists("s.txt"));
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), before + 2);
    EXPECT_EQ(requests[before], le({10006, 7}));
    std::lock_guard lock(server.mutex);
    EXPECT_EQ(server.files["s.txt"], "01234567XY");
}

TEST_F(RemoteFileSystemTest, WatchesReachTheirListenersInTheOrderOfTheIds)
{
    auto fs = connected();
    auto* watcher = queryInterfaceAs<DirectoryWatcher>(fs.get());
    ASSERT_NE(watcher, nullptr);
    Names calls;
    RefPtr<CountingListener> a(new CountingListener), b(new CountingListener), never(new CountingListener);
    a->calls = b->calls = never->calls = &calls;

    EXPECT_TRUE(watcher->watch(a.get(), "dirA", true, ChangeLastWrite));
    EXPECT_TRUE(watcher->watch(b.get(), "dirB", false, ChangeFileName));
    EXPECT_FALSE(watcher->watch(never.get(), "refused", false, 1));
    // One reference is the test's and one the file system's; a refused watch takes none.
    EXPECT_EQ(a->getRefCount(), 2u);
    EXPECT_EQ(never->getRefCount(), 1u);

    {
        std::lock_guard lock(server.mutex);
        // The server names dirB's id 101 before dirA's 100, and the calls must follow that order.
        // No watch has 999, which must be passed over.
        server.changedWatches = {101, 999, 100};
    }
    fs->update();
    EXPECT_EQ(calls, (Names{"dirB - 1", "dirA r 16"}));

    // Unwatching a listener that was never watched sends nothing.
    std::size_t before = requestCount();
    watcher->unwatch(never.get());
    // A round trip, after which any earlier request would have been recorded; a count of one more
    // means that unwatch stayed silent.
    EXPECT_FALSE(fs->exists("x"));
    EXPECT_EQ(requestCount(), before + 1);

    before = requestCount();
    watcher->unwatch(a.get());
    EXPECT_EQ(a->getRefCount(), 1u);
    EXPECT_FALSE(fs->exists("x"));
    ASSERT_EQ(requestCount(), before + 2);
    // 100 is the id the server gave to dirA, the first watch.
    EXPECT_EQ(server.requests()[before], le({10003, 100}));

    // The file system's last release lets go of the remaining listener.
    fs.reset();
    EXPECT_EQ(b->getRefCount(), 1u);
}

TEST_F(RemoteFileSystemTest, ListeningConnectWaitsForTheServerToConnect)
{
    // A free loopback port for the client to listen on.
    ps::Handle probe = ps::InvalidHandle;
    // Binding without a port makes the system pick one; closing the socket frees the number for
    // the client.
    ASSERT_EQ(ps::createTcp(probe), ps::Error::None);
    ASSERT_EQ(ps::bind(probe, ps::Address::loopback()), ps::Error::None);
    ps::Address freePort;
    ps::localAddress(probe, freePort);
    ps::close(probe);

    // Has to exist before connect, which blocks until a server calls. Its thread keeps trying
    // until the client listens.
    FileServer calling(freePort.port);
    {
        std::lock_guard lock(calling.mutex);
        calling.files["x"] = "1";
    }
    auto fs = makeClient();
    ASSERT_TRUE(fs->connect("", freePort.port));
    EXPECT_TRUE(fs->isConnected());
    EXPECT_TRUE(fs->exists("x"));
    EXPECT_EQ(calling.requests().front(), le({10000, 4, 0}));
}

TEST_F(RemoteFileSystemTest, ListeningConnectWithoutAServerTimesOut)
{
    auto fs = makeClient();
    // Short, because this test waits out the whole time; the log text below repeats the number.
    fs->setTransferTimeout(100);
    EXPECT_FALSE(fs->setListenAddress("every.where"));
    EXPECT_TRUE(fs->setListenAddress("127.0.0.1"));
    testsupport::LogCapture log;
    EXPECT_FALSE(fs->connect("", 0));
    EXPECT_TRUE(log.contains("no file server connected within 100 ms"));
}

TEST_F(RemoteFileSystemTest, OperationsBeforeConnectAnswerNothing)
{
    auto fs = makeClient();
    std::list<FileInfo> names;
    u32 got = 5;
    char b[4];
    std::string path = "p";
    FileInfo info;
    EXPECT_FALSE(fs->exists("a"));
    EXPECT_FALSE(fs->readFile("a", b, 4, &got));
    EXPECT_EQ(got, 0u);
    EXPECT_FALSE(fs->writeFile("a", b, 4, true));
    EXPECT_EQ(fs->list("", true, names), 0u);
    EXPECT_FALSE(fs->getFileInfo("a", info));
    EXPECT_FALSE(fs->getFullPath(path));
    EXPECT_EQ(fs->open("a", OpenExisting, Read, 0), nullptr);
    // Without a connection this has nothing to ask and must simply return.
    fs->update();
    Names calls;
    RefPtr<CountingListener> l(new CountingListener);
    l->calls = &calls;
    EXPECT_FALSE(queryInterfaceAs<DirectoryWatcher>(fs.get())->watch(l.get(), "d", false, 1));
    EXPECT_EQ(l->getRefCount(), 1u);
    // The server was running all along, so a count of 0 shows that the client answered by itself.
    EXPECT_EQ(requestCount(), 0u);
}

TEST_F(RemoteFileSystemTest, ConnectionRefusedAndBadPortFail)
{
    ps::Handle probe = ps::InvalidHandle;
    ASSERT_EQ(ps::createTcp(probe), ps::Error::None);
    ASSERT_EQ(ps::bind(probe, ps::Address::loopback()), ps::Error::None);
    ps::Address closedPort;
    ps::localAddress(probe, closedPort);
    // Nothing listens on the port once this is closed, so the connection below is refused.
    ps::close(probe);
    auto fs = makeClient();
    EXPECT_FALSE(fs->connect("127.0.0.1", closedPort.port));
    EXPECT_FALSE(fs->isConnected());
    // Above the largest port, 65535; cut down to 16 bits it would become 4464 and reach for the
    // wrong one.
    EXPECT_FALSE(fs->connect("127.0.0.1", 70000));
}

// Broken replies: what the server sends instead of the honest answer, the call that meets it,
// and whether the connection survives.
struct BrokenReplyCase
{
    // Becomes part of the test's name, so it may hold letters, digits and underscores only, and
    // must be unique in the table.
    const char* name;
    u32 messageId;
    std::function<void(const Request&, ServerIo&)> reply;
    std::function<void(RemoteFileSystem&)> call; // checks the call's answer
    bool connectionSurvives;
    const char* log;
};

// Where the reply is complete, the client can clip or drain it and keep the connection. Where a
// count or length is absurd or the bytes stop coming, the place of the next reply is lost and the
// connection has to go.
std::vector<BrokenReplyCase> brokenReplyCases()
{
    return {
        {"ReadFileLargerThanAsked", 10011,
         [](const Request&, ServerIo& io) { io.boolOut(true).u32Out(10).bytesOut("0123456789"); },
         [](RemoteFileSystem& fs)
         {
             // Four of the ten bytes fit. The other six must still be taken off the socket, or
             // they would be read as the next reply.
             char b[4] = {};
             u32 got = 0;
             EXPECT_TRUE(fs.readFile("f", b, 4, &got));
             EXPECT_EQ(got, 4u);
             EXPECT_EQ(std::string(b, 4), "0123");
         },
         true, "at most 4 were asked"},
        {"ReadFileClosedInTheMiddle", 10011,
         [](const Request&, ServerIo& io)
         {
             // Promises 100 bytes and sends 3 before closing, so the count that starts at 7 must
             // end at 0.
             io.boolOut(true).u32Out(100).bytesOut("abc");
             io.closeAfterReply = true;
         },
         [](RemoteFileSystem& fs)
         {
             char b[100];
             u32 got = 7;
             EXPECT_FALSE(fs.readFile("f", b, 100, &got));
             EXPECT_EQ(got, 0u);
         },
         false, "closed the connection"},
        {"StreamReadLargerThanAsked", 10016,
         [](const Request&, ServerIo& io) { io.u32Out(6).bytesOut("abcdef"); },
         [](RemoteFileSystem& fs)
         {
             // The open itself gets the regular answer, since the script replaces message 10016
             // alone.
             RefPtr<Stream> s(fs.open("f", OpenExisting, ReadWrite, 0));
             char b[2] = {};
             EXPECT_EQ(s->read(b, 2), 2u);
             EXPECT_EQ(std::string(b, 2), "ab");
         },
         true, "at most 2 were asked"},
        {"HugeListCount", 10013, [](const Request&, ServerIo& io) { io.u32Out(0xffffffffu); },
         [](RemoteFileSystem& fs)
         {
             // One entry beforehand: a return of 1 means that nothing was added.
             std::list<FileInfo> names(1);
             EXPECT_EQ(fs.list("", true, names), 1u);
         },
         false, "a listing of 4294967295 records"},
        {"ListRecordWithHugeName", 10013,
         [](const Request&, ServerIo& io)
         {
             // The first record is whole and must be kept; the second begins with a name length of
             // 0x7fffffff, which is 2147483647.
             io.u32Out(2).stringOut("good").boolOut(false).u32Out(1).u64Out(0).u64Out(0).u64Out(0);
             io.u32Out(0x7fffffff);
         },
         [](RemoteFileSystem& fs)
         {
             std::list<FileInfo> names;
             EXPECT_EQ(fs.list("", true, names), 1u);
             EXPECT_EQ(names.front().name, "good");
         },
         false, "a string of 2147483647 bytes"},
        {"ListShorterThanItsCount", 10013,
         [](const Request&, ServerIo& io)
         {
             // Three records are announced and one is sent, so the client keeps the one it has.
             io.u32Out(3).stringOut("only").boolOut(false).u32Out(1).u64Out(0).u64Out(0).u64Out(0);
             io.closeAfterReply = true;
         },
         [](RemoteFileSystem& fs)
         {
             std::list<FileInfo> names;
             EXPECT_EQ(fs.list("", false, names), 1u);
         },
         false, "closed the connection"},
        {"HugeUpdateCount", 10004, [](const Request&, ServerIo& io) { io.u32Out(0x10000000u); },
         [](RemoteFileSystem& fs) { fs.update(); }, false, "changed watches"},
        {"HugeFullPath", 10015, [](const Request&, ServerIo& io) { io.boolOut(true).u32Out(1u << 30); },
         [](RemoteFileSystem& fs)
         {
             std::string path = "keep";
             EXPECT_FALSE(fs.getFullPath(path));
             EXPECT_EQ(path, "keep");
         },
         false, "a string of 1073741824 bytes"},
        {"StalledReply", 10007, [](const Request&, ServerIo&) {},
         [](RemoteFileSystem& fs) { EXPECT_FALSE(fs.exists("f")); }, false, "no reply from the file server"},
        {"WriteCountAboveTheSize", 10017, [](const Request&, ServerIo& io) { io.u32Out(1000); },
         [](RemoteFileSystem& fs)
         {
             RefPtr<Stream> s(fs.open("f", OpenExisting, ReadWrite, 0));
             // The server claims 1000 bytes; the caller must not be told more than the 2 it passed
             // in.
             EXPECT_EQ(s->write("ab", 2), 2u);
         },
         true, ""},
    };
}

class RemoteFileSystemBrokenReplyTest : public RemoteFileSystemTest,
                                        public ::testing::WithParamInterface<BrokenReplyCase>
{
};

TEST_P(RemoteFileSystemBrokenReplyTest, ClientSurvives)
{
    const BrokenReplyCase& c = GetParam();
    {
        std::lock_guard lock(server.mutex);
        server.files["f"] = "content";
    }
    auto fs = connected();
    // Lowered after the handshake, so that the stalled case ends soon.
    fs->setTransferTimeout(200);
    // Set after connecting, so the handshake gets its regular answer.
    server.setScript(
        [&c](const Request& r, ServerIo& io)
        {
            if (r.id != c.messageId) return false;
            c.reply(r, io);
            return true;
        });
    testsupport::LogCapture log;
    c.call(*fs);
    // Removed before the exists call below, which uses message 10007, the very one the stalled
    // case leaves unanswered.
    server.setScript(nullptr);

    EXPECT_EQ(fs->isConnected(), c.connectionSurvives);
    // A surviving connection is still in step: the next request gets its own answer.
    EXPECT_EQ(fs->exists("f"), c.connectionSurvives);
    if (*c.log)
    {
        EXPECT_TRUE(log.contains(c.log)) << "no log line containing \"" << c.log << "\"";
    }
    // A broken reply may be logged at another level but not as an error.
    EXPECT_TRUE(log.texts(LogError).empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, RemoteFileSystemBrokenReplyTest, ::testing::ValuesIn(brokenReplyCases()),
                         [](const auto& info) { return std::string(info.param.name); });
} // namespace
