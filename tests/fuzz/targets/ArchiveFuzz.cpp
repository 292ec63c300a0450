// Fuzz target of an archive reader: the input is an archive file, served by a file system
// in memory; the archive is opened, listed and every entry read. Built twice: with
// KV_FUZZ_FLAT for flat archives, with KV_FUZZ_ZIP for ZIP files. The runs start from the
// corpus kept in tests/fuzz/corpus/; when KV_FUZZ_SEED_DIR is set, fresh seeds (valid
// archives made by the writers) are written there first, to start a corpus anew.
#include "io/FlatArchive.h"
#include "io/MemoryStream.h"
#include "io/ZipArchive.h"

#include "foundation/Log.h"

#include "support/ZipBuilder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <list>
#include <map>
#include <string>
#include <vector>

using namespace vesk::tyr3;
using namespace vesk::tyr3::io;

namespace
{
// Files kept as memory streams; reads get a copy, writes go to the kept stream.
class MemoryFileSystem final : public RefCounted<FileSystem>
{
public:
    ~MemoryFileSystem() override
    {
        for (auto& [path, stream] : files)
            stream->release();
    }
    IBase* queryInterface(u32 id) override
    {
        return (id == IBase::IID || id == FileSystem::IID) ? this : nullptr;
    }

    void put(const std::string& path, const u8* data, std::size_t size)
    {
        MemoryStream* s = newMemoryStream();
        if (size > 0) s->write(data, u32(size));
        s->seek(0, 0);
        if (files.count(path)) files[path]->release();
        files[path] = s;
    }
    std::string get(const std::string& path)
    {
        auto it = files.find(path);
        if (it == files.end()) return {};
        MemoryStream* s = it->second;
        return std::string(reinterpret_cast<const char*>(s->getBuffer()), s->getSize());
    }

    Stream* open(const std::string& path, u32 creation, u32 access, u32) override
    {
        auto it = files.find(path);
        if (access != Read)
        {
            if (it == files.end() || creation == CreateAlways) put(path, nullptr, 0);
            MemoryStream* s = files[path];
            s->seek(0, 0);
            s->addRef();
            return s;
        }
        if (it == files.end()) return nullptr;
        MemoryStream* copy = newMemoryStream();
        if (it->second->getSize() > 0) copy->write(it->second->getBuffer(), it->second->getSize());
        copy->seek(0, 0);
        return copy;
    }
    bool exists(const std::string& path) override { return files.count(path) != 0; }
    bool remove(const std::string&) override { return false; }
    bool move(const std::string&, const std::string&) override { return false; }
    bool copy(const std::string&, const std::string&, bool) override { return false; }
    bool readFile(const std::string&, void*, u32, u32*) override { return false; }
    bool writeFile(const std::string&, const void*, u32, bool) override { return false; }
    u32 list(const std::string&, bool, std::list<FileInfo>&) override { return 0; }
    bool getFileInfo(const std::string&, FileInfo&) override { return false; }
    bool getFullPath(std::string&) override { return false; }
    void update() override {}

private:
    std::map<std::string, MemoryStream*> files;
};

void quietLog(i32, const std::string&, const std::string&, i32, const std::string&, const std::string&,
              const std::string&)
{
}

void drain(BasicStream* s)
{
    static std::vector<u8> buffer(70000);
    while (s->read(buffer.data(), u32(buffer.size())) > 0)
    {
    }
}

void exercise(FileSystem* archive)
{
    std::list<FileInfo> listing;
    archive->list("", true, listing);
    std::list<FileInfo> top;
    archive->list("", false, top);
    for (const FileInfo& info : listing)
    {
        FileInfo detail;
        archive->getFileInfo(info.name, detail);
        archive->exists(info.name);
        if (Stream* s = archive->open(info.name, OpenExisting, Read, 0))
        {
            drain(s);
            if (s->seek(0, s->getSize() / 2)) drain(s);
            if (BasicStream* c = s->clone())
            {
                drain(c);
                c->release();
            }
            s->release();
        }
        std::vector<u8> buffer(std::min<u32>(info.size, 1u << 20) + 1);
        u32 got = 0;
        archive->readFile(info.name, buffer.data(), u32(buffer.size()), &got);
    }
}

[[maybe_unused]] std::string zipSeed()
{
    testsupport::ZipBuilder zip;
    zip.add("a/readme.txt", "some text some text some text");
    zip.add("a/b/data.bin", std::string(3000, 'q') + "tail", testsupport::zipMethod(0));
    return zip.build();
}

[[maybe_unused]] std::string flatSeed(u32 compression)
{
    RefPtr<MemoryFileSystem> fs(new MemoryFileSystem);
    RefPtr<ArchiveHandler> handler(makeFlatArchiveHandler());
    {
        RefPtr<FileSystem> archive(handler->openArchive("seed.tya", fs.get(), ArchiveOpenCreate));
        if (!archive) return {};
        queryInterfaceAs<WritableArchive>(archive.get())->setCompression(compression);
        const std::string big = std::string(40000, 'x') + "end";
        archive->writeFile("objects/a.con", "echo a\n", 7, true);
        archive->writeFile("objects/sub/b.bin", big.data(), u32(big.size()), true);
        archive->remove("objects/a.con");
        archive->writeFile("objects/c.con", "rem c\n", 6, true);
    }
    return fs->get("seed.tya");
}

void writeSeed(const std::string& dir, const std::string& name, const std::string& bytes)
{
    std::ofstream(std::filesystem::path(dir) / name, std::ios::binary)
        .write(bytes.data(), std::streamsize(bytes.size()));
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    for (i32 level = 0; level < LogLevelCount; ++level)
        setLogSink(level, &quietLog);
    if (const char* dir = std::getenv("KV_FUZZ_SEED_DIR"))
    {
        std::filesystem::create_directories(dir);
#ifdef KV_FUZZ_FLAT
        writeSeed(dir, "stored.tya", flatSeed(0));
        writeSeed(dir, "lzo.tya", flatSeed(1));
#else
        writeSeed(dir, "seed.zip", zipSeed());
#endif
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const u8* data, std::size_t size)
{
    if (size > (1u << 20)) return 0;
    RefPtr<MemoryFileSystem> fs(new MemoryFileSystem);
#ifdef KV_FUZZ_FLAT
    const char* path = "in.tya";
    RefPtr<ArchiveHandler> handler(makeFlatArchiveHandler());
#else
    const char* path = "in.zip";
    RefPtr<ArchiveHandler> handler(makeZipArchiveHandler());
#endif
    fs->put(path, data, size);
    if (FileSystem* archive = handler->openArchive(path, fs.get(), 0))
    {
        exercise(archive);
        archive->release();
    }
    return 0;
}
