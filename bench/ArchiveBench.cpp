// Reading every entry of a 100 MB flat archive (stored, and in LZO chunks) against reading
// the same files from a directory. The files are made once, in a temporary folder that is
// removed at exit.
#include "io/FlatArchive.h"
#include "io/IoModules.h"
#include "io/Win32FileSystem.h"

#include "foundation/ClassRegistry.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace vesk::tyr3;
using namespace vesk::tyr3::io;

namespace
{
constexpr std::size_t FileCount = 400;
constexpr std::size_t FileSize = 256 * 1024; // 400 x 256 KiB = 100 MiB

// Game-like data: text and numbers that compress, with some noise.
std::string makeContent(std::size_t index)
{
    std::string s;
    s.reserve(FileSize);
    // The seed depends only on the index, so a file's bytes are the same in each run. Index 0
    // seeds 1; the first step gives 1103527590, hence the line "ObjectTemplate.setPosition
    // 3750/15" and then the noise byte 65, an 'A'.
    unsigned x = unsigned(index) * 2654435761u + 1;
    while (s.size() < FileSize)
    {
        x = x * 1103515245u + 12345u;
        s += "ObjectTemplate.setPosition " + std::to_string(x % 4096) + "/" +
             std::to_string((x >> 12) % 300) + "\n";
        s += char(x >> 24);
    }
    // The last round usually overshoots, so the text is cut to exactly FileSize, mid-line if need
    // be.
    s.resize(FileSize);
    return s;
}

class Install
{
public:
    Install()
    {
        // Registered first, because the disk below is created through the registry by its class
        // id.
        classRegistry().registerModule(ioCoreModule());
        classRegistry().registerModule(ioClassModule());
        std::string pattern = (std::filesystem::temp_directory_path() / "kvbench-XXXXXX").string();
        // mkdtemp overwrites the X's in place, so it needs a writable, null-terminated copy of the
        // pattern.
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        root = mkdtemp(buffer.data()) ? buffer.data() : "";
        disk.reset(classRegistry().create<Win32FileSystem>(Win32FileSystem::ClassId));
        disk->setBaseDirectory(root);

        RefPtr<ArchiveHandler> handler(makeFlatArchiveHandler());
        RefPtr<FileSystem> stored(handler->openArchive("stored.tya", disk.get(), ArchiveOpenCreate));
        RefPtr<FileSystem> packed(handler->openArchive("lzo.tya", disk.get(), ArchiveOpenCreate));
        // Set before the first write, and on this archive alone; the other keeps its entries
        // stored.
        queryInterfaceAs<WritableArchive>(packed.get())->setCompression(1);
        for (std::size_t i = 0; i < FileCount; ++i)
        {
            // Ten folders of 40 files each: i = 123 becomes files/d3/f123.con.
            std::string name = "files/d" + std::to_string(i % 10) + "/f" + std::to_string(i) + ".con";
            std::string content = makeContent(i);
            names.push_back(name);
            // An ofstream does not create missing folders; for one that already exists this call
            // does nothing.
            std::filesystem::create_directories((std::filesystem::path(root) / name).parent_path());
            std::ofstream(std::filesystem::path(root) / name, std::ios::binary)
                .write(content.data(), std::streamsize(content.size()));
            stored->writeFile(name, content.data(), u32(content.size()), true);
            packed->writeFile(name, content.data(), u32(content.size()), true);
        }
        // Both written archives are let go before the same names are opened again, this time
        // without the create flag.
        stored.reset();
        packed.reset();
        storedArchive.reset(handler->openArchive("stored.tya", disk.get(), 0));
        lzoArchive.reset(handler->openArchive("lzo.tya", disk.get(), 0));
    }
    ~Install()
    {
        // The archives go before the disk they were opened on, and the folder last; the error_code
        // overload keeps a failed removal from throwing out of the destructor.
        storedArchive.reset();
        lzoArchive.reset();
        disk.reset();
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }

    std::string root;
    std::vector<std::string> names;
    RefPtr<Win32FileSystem> disk;
    RefPtr<FileSystem> storedArchive;
    RefPtr<FileSystem> lzoArchive;
};

Install& install()
{
    // Built on the first call. The benchmarks call this for their argument before the timed loop
    // starts, so making the files is not measured.
    static Install files;
    return files;
}

void readEverything(benchmark::State& state, FileSystem* fs)
{
    std::vector<char> buffer(64 * 1024);
    // Summed over all iterations, as SetBytesProcessed expects: 400 x 262144 = 104857600 bytes for
    // each full pass.
    std::size_t bytes = 0;
    for (auto _ : state)
    {
        for (const std::string& name : install().names)
        {
            Stream* s = fs->open(name, OpenExisting, Read, 0);
            if (!s)
            {
                state.SkipWithError("missing file");
                return;
            }
            // A read of 0 bytes ends the file; a 256 KiB file takes at least four reads with this
            // buffer before that.
            while (u32 n = s->read(buffer.data(), u32(buffer.size())))
                bytes += n;
            s->release();
        }
    }
    state.SetBytesProcessed(i64(bytes));
}
} // namespace

static void BM_ReadDirectory(benchmark::State& state)
{
    readEverything(state, install().disk.get());
}
BENCHMARK(BM_ReadDirectory)->Unit(benchmark::kMillisecond);

static void BM_ReadStoredArchive(benchmark::State& state)
{
    readEverything(state, install().storedArchive.get());
}
BENCHMARK(BM_ReadStoredArchive)->Unit(benchmark::kMillisecond);

static void BM_ReadLzoArchive(benchmark::State& state)
{
    readEverything(state, install().lzoArchive.get());
}
BENCHMARK(BM_ReadLzoArchive)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
