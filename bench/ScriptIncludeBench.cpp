// Including a 16 MB script file through the file manager: a file of one-character lines
// (8 million lines, each a failing line) and one of long lines, beside a plain read of the
// same file into memory. Each run is a child process of its own, so that its peak memory is
// its own: "peak MB" is the resident memory the include (or the read) added at its peak,
// "x file" that peak over the file's size.
#include "io/FileManager.h"
#include "io/IoModules.h"
#include "io/ScriptFiles.h"
#include "io/Win32FileSystem.h"

#include "console/Console.h"
#include "foundation/Log.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace vesk::tyr3;
using namespace vesk::tyr3::io;

namespace
{
constexpr std::size_t FileBytes = 16u << 20;

struct ScriptFolder
{
    ScriptFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "kvbench-XXXXXX").string();
        dir = mkdtemp(pattern.data()) ? pattern : std::string();
        std::ofstream(dir + "/Short.inc", std::ios::binary) << repeated("x\n");
        // Lines of 1,000 characters: a member name that fails, then blanks.
        std::ofstream(dir + "/Long.inc", std::ios::binary) << repeated("x" + std::string(998, ' ') + "\n");
        classRegistry().registerModule(ioCoreModule());
        classRegistry().registerModule(ioClassModule());
        installScriptFileRunner();
        RefPtr<FileManager> manager(classRegistry().create<FileManager>(FileManager::ClassId));
        RefPtr<Win32FileSystem> root(classRegistry().create<Win32FileSystem>(Win32FileSystem::ClassId));
        root->setBaseDirectory(dir);
        manager->setRoot(root.get());
        setFileManager(manager.get());
    }
    ~ScriptFolder()
    {
        setFileManager(nullptr);
        std::filesystem::remove_all(dir);
    }
    static std::string repeated(const std::string& line)
    {
        std::string text;
        text.reserve(FileBytes);
        while (text.size() + line.size() <= FileBytes)
            text += line;
        return text;
    }
    std::string dir;
};

ScriptFolder& folder()
{
    static ScriptFolder f;
    return f;
}

// A field of /proc/self/status in bytes.
std::size_t statusBytes(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string name = std::string(field) + ":";
    while (std::getline(status, line))
        if (line.rfind(name, 0) == 0) return std::size_t(std::atoll(line.c_str() + name.size())) * 1024;
    return 0;
}

struct Measured
{
    double seconds = 0;
    double peakBytes = 0;
};

// Runs the work in a child process: its time and the resident memory it added at its peak.
template <class Work> Measured measureInChild(Work work)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return {};
    const pid_t child = fork();
    if (child == 0)
    {
        close(pipeEnds[0]);
        malloc_trim(0);
        std::ofstream("/proc/self/clear_refs") << "5"; // the peak starts again from here
        const std::size_t before = statusBytes("VmRSS");
        const auto start = std::chrono::steady_clock::now();
        work();
        Measured m;
        m.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        m.peakBytes = double(statusBytes("VmHWM")) - double(before);
        const bool sent = write(pipeEnds[1], &m, sizeof m) == ssize_t(sizeof m);
        _exit(sent ? 0 : 1);
    }
    close(pipeEnds[1]);
    Measured m;
    if (read(pipeEnds[0], &m, sizeof m) != ssize_t(sizeof m)) m = {};
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return m;
}

template <class Work> void report(benchmark::State& state, Work work)
{
    folder();
    Measured last;
    for (auto _ : state)
    {
        last = measureInChild(work);
        state.SetIterationTime(last.seconds);
    }
    state.counters["peak MB"] = last.peakBytes / double(1 << 20);
    state.counters["x file"] = last.peakBytes / double(FileBytes);
    state.SetBytesProcessed(i64(state.iterations()) * i64(FileBytes));
}

void includeFile(const char* name)
{
    // Quiet: 8 million failing lines would otherwise each print to the log sink.
    for (int level = 0; level < LogLevelCount; ++level)
        setLogSink(level, nullptr);
    Console console;
    std::string result;
    console.include(name, ScriptArguments{}, result);
    benchmark::DoNotOptimize(console.getOutputLines().size());
}

void BM_IncludeShortLines(benchmark::State& state)
{
    report(state, [] { includeFile("Short.inc"); });
}
BENCHMARK(BM_IncludeShortLines)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_IncludeLongLines(benchmark::State& state)
{
    report(state, [] { includeFile("Long.inc"); });
}
BENCHMARK(BM_IncludeLongLines)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// The plain alternative: the same file read whole into memory.
void BM_PlainRead(benchmark::State& state)
{
    report(state,
           []
           {
               std::ifstream in(folder().dir + "/Short.inc", std::ios::binary);
               std::string text(FileBytes, '\0');
               in.read(text.data(), std::streamsize(text.size()));
               benchmark::DoNotOptimize(text.data());
           });
}
BENCHMARK(BM_PlainRead)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
} // namespace

BENCHMARK_MAIN();
