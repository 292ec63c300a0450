// Helpers of the io tests: a temporary directory tree, a file manager over it, the io class modules
// registered once with the program's class registry, and an in-memory stream whose
// transfers the tests can count, limit and complete by hand.
#pragma once

#include "io/FileManager.h"
#include "io/FileSystem.h"
#include "io/IoModules.h"
#include "io/Stream.h"
#include "io/Win32FileSystem.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <list>
#include <string>
#include <vector>

namespace iotest
{
using namespace vesk::tyr3;
using namespace vesk::tyr3::io;

inline void registerIoModules()
{
    static bool done = []
    {
        classRegistry().registerModule(ioCoreModule());
        classRegistry().registerModule(ioClassModule());
        classRegistry().registerModule(ioResourceModule());
        return true;
    }();
    (void)done;
}

// Enters the io core and resource modules once per process, as the program does at its
// start-up: a second entry would register their console members twice. True when both
// init hooks succeeded.
inline bool enterIoModulesOnce()
{
    static const bool entered = ioCoreModule()->init() && ioResourceModule()->init();
    return entered;
}

using testsupport::TempDir;

// A local-disk file system rooted at `dir` (null when the class is missing).
inline Win32FileSystem* makeDiskFileSystem(const std::string& dir)
{
    Win32FileSystem* fs = classRegistry().create<Win32FileSystem>(Win32FileSystem::ClassId);
    if (fs) fs->setBaseDirectory(dir);
    return fs;
}

// Installs a file manager over a local-disk file system rooted at `dir` as the process-wide one.
inline void installDiskFileManager(const std::string& dir)
{
    RefPtr<FileManager> manager(classRegistry().create<FileManager>(FileManager::ClassId));
    RefPtr<Win32FileSystem> root(makeDiskFileSystem(dir));
    manager->setRoot(root.get());
    setFileManager(manager.get());
}

// Deterministic bytes for content checks.
inline std::string patternBytes(std::size_t size, unsigned seed = 1)
{
    std::string s(size, '\0');
    unsigned x = seed * 2654435761u + 12345u;
    for (auto& c : s)
    {
        x = x * 1103515245u + 12345u;
        c = char(x >> 16);
    }
    return s;
}

// An in-memory Stream and AsyncStream. Reads and writes are counted; writeLimit caps how
// many bytes one write takes; asynchronous requests complete at once or, with
// deferAsync, when completePending() is called.
class MemoryTestStream final : public RefCounted<Stream, AsyncStream>
{
public:
    std::string data;
    u32 position = 0;
    u32 readCalls = 0;
    u32 bytesRead = 0;
    u32 writeCalls = 0;
    u32 writeLimit = ~0u;
    bool deferAsync = false;
    bool failAsync = false;
    u32 finishReadCalls = 0;
    u32 finishWriteCalls = 0;

    class Request final : public RefCounted<AsyncRequest>
    {
    public:
        bool done = false;
        u32 count = 0;
        IBase* queryInterface(u32 id) override
        {
            return (id == IBase::IID || id == AsyncRequest::IID) ? this : nullptr;
        }
        bool isDone() override { return done; }
        bool wait(u32) override { return done; }
    };
    std::vector<Request*> pending;

    ~MemoryTestStream() override
    {
        for (Request* r : pending)
            r->release();
    }

    IBase* queryInterface(u32 id) override
    {
        if (id == IBase::IID || id == BasicStream::IID || id == Stream::IID)
            return static_cast<Stream*>(this);
        if (id == AsyncStream::IID) return static_cast<AsyncStream*>(this);
        return nullptr;
    }
    u32 read(void* buffer, u32 size) override
    {
        ++readCalls;
        u32 n = position < data.size() ? std::min<u32>(size, u32(data.size()) - position) : 0;
        if (n) std::memcpy(buffer, data.data() + position, n);
        position += n;
        bytesRead += n;
        return n;
    }
    u32 write(const void* buffer, u32 size) override
    {
        ++writeCalls;
        u32 n = std::min(size, writeLimit);
        if (data.size() < position + n) data.resize(position + n);
        if (n) std::memcpy(data.data() + position, buffer, n);
        position += n;
        return n;
    }
    bool skip(u32 count) override { return seek(1, i32(count)); }
    u32 bytesLeft() override { return u32(data.size()) - position; }
    BasicStream* clone() override { return nullptr; }
    bool canRead() override { return true; }
    bool canWrite() override { return true; }
    bool seek(i32 origin, i32 offset) override
    {
        return resolveSeekPosition(origin, offset, u32(data.size()), &position);
    }
    u32 getPosition() override { return position; }
    u32 getSize() override { return u32(data.size()); }

    AsyncRequest* readAsync(void* buffer, u32 offset, u32 size) override
    {
        if (failAsync || offset > data.size()) return nullptr;
        u32 n = std::min<u32>(size, u32(data.size()) - offset);
        if (n) std::memcpy(buffer, data.data() + offset, n);
        return makeRequest(n);
    }
    u32 finishRead(AsyncRequest* r) override
    {
        ++finishReadCalls;
        return static_cast<Request*>(r)->count;
    }
    AsyncRequest* writeAsync(const void* buffer, u32 offset, u32 size) override
    {
        if (failAsync) return nullptr;
        if (data.size() < offset + size) data.resize(offset + size);
        if (size) std::memcpy(data.data() + offset, buffer, size);
        return makeRequest(size);
    }
    u32 finishWrite(AsyncRequest* r) override
    {
        ++finishWriteCalls;
        return static_cast<Request*>(r)->count;
    }

    void completePending()
    {
        for (Request* r : pending)
            r->done = true;
    }

private:
    AsyncRequest* makeRequest(u32 n)
    {
        auto* r = new Request;
        r->count = n;
        r->done = !deferAsync;
        r->addRef();
        pending.push_back(r);
        return r;
    }
};

// A file system that only opens: every other member answers as a missing folder would.
// Tests derive from it to hand out a stream of their own.
class OpenOnlyFileSystem : public RefCounted<FileSystem>
{
public:
    IBase* queryInterface(u32 id) override
    {
        return (id == IBase::IID || id == FileSystem::IID) ? this : nullptr;
    }
    bool exists(const std::string&) override { return true; }
    bool remove(const std::string&) override { return false; }
    bool move(const std::string&, const std::string&) override { return false; }
    bool copy(const std::string&, const std::string&, bool) override { return false; }
    bool readFile(const std::string&, void*, u32, u32*) override { return false; }
    bool writeFile(const std::string&, const void*, u32, bool) override { return false; }
    u32 list(const std::string&, bool, std::list<FileInfo>&) override { return 0; }
    bool getFileInfo(const std::string&, FileInfo&) override { return false; }
    bool getFullPath(std::string&) override { return false; }
    void update() override {}
};
} // namespace iotest
