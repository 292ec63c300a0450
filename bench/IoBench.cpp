// Reading a file in small pieces through the local file system: with the 64 KB read-ahead
// and without it, and the cost of finding a path without regard to case.
#include "io/BufferedStream.h"
#include "io/IoModules.h"
#include "io/Win32FileSystem.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

using namespace vesk::tyr3;
using namespace vesk::tyr3::io;

namespace
{
// Shared fixture of the benchmarks: a temporary directory holding one 4 MB file, and a file system
// based at it, so relative paths resolve inside. The destructor releases the file system before it
// deletes the tree.
struct BenchFiles
{
    BenchFiles()
    {
        // The module goes in first, since create() below looks the class up by its id.
        classRegistry().registerModule(ioClassModule());
        std::string pattern = (std::filesystem::temp_directory_path() / "kvbench-XXXXXX").string();
        // mkdtemp overwrites the six X characters in place, so afterwards pattern holds the real
        // directory name.
        dir = mkdtemp(pattern.data()) ? pattern : std::string();
        std::filesystem::create_directories(dir + "/Data/Levels/Harbour");
        // 4 << 20 is 4,194,304 bytes. The temporary stream closes at the end of the statement, so
        // the data is written out before any read.
        std::ofstream(dir + "/Data/Levels/Harbour/Init.con", std::ios::binary) << std::string(4 << 20, 'x');
        fs = classRegistry().create<Win32FileSystem>(Win32FileSystem::ClassId);
        fs->setBaseDirectory(dir);
    }
    ~BenchFiles()
    {
        fs->release();
        std::filesystem::remove_all(dir);
    }
    std::string dir;
    Win32FileSystem* fs = nullptr;
};

BenchFiles& files()
{
    // Built on the first call and kept until the program exits, so the file is written once for
    // all runs.
    static BenchFiles f;
    return f;
}

void readInPieces(benchmark::State& state, u32 flags)
{
    const u32 piece = u32(state.range(0));
    std::string buffer(piece, '\0');
    for (auto _ : state)
    {
        // Opened and released in every pass, so the measured time includes the cost of opening.
        Stream* s = files().fs->open("Data/Levels/Harbour/Init.con", OpenExisting, Read, flags);
        u64 total = 0;
        // A read of 0 bytes ends the pass. Pieces of 16 bytes take 262,144 reads to cover the
        // file.
        while (u32 n = s->read(buffer.data(), piece))
            total += n;
        s->release();
        benchmark::DoNotOptimize(total);
    }
    // The size here must match the file the fixture writes, or the reported rate is wrong.
    state.SetBytesProcessed(i64(state.iterations()) * (4 << 20));
}

void BM_BufferedRead(benchmark::State& state)
{
    readInPieces(state, 0);
}
void BM_DirectRead(benchmark::State& state)
{
    readInPieces(state, OpenUnbuffered);
}
BENCHMARK(BM_BufferedRead)->Arg(16)->Arg(4096)->Arg(65536);
BENCHMARK(BM_DirectRead)->Arg(16)->Arg(4096)->Arg(65536);

void BM_ExistsAsWritten(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(files().fs->exists("Data/Levels/Harbour/Init.con"));
}
void BM_ExistsOtherCase(benchmark::State& state)
{
    // Both the separators and the case differ from the names on disk.
    for (auto _ : state)
        benchmark::DoNotOptimize(files().fs->exists("data\\levels\\harbour\\INIT.CON"));
}
BENCHMARK(BM_ExistsAsWritten);
BENCHMARK(BM_ExistsOtherCase);
} // namespace

BENCHMARK_MAIN();
