// A client's start to its main menu: the KV2031 program on the offscreen device, run on a copy
// of data/ with `+restart 1` and a settings line that quits five frames after the menus show
// (`Debug.runScriptAfterFrames 5` of a script holding `quit`). Its processor time (user and
// system, every thread) and its peak resident memory come from wait4; the medians of several
// runs are printed, the first run of a fresh home folder (no per-user cache yet) apart.
// Beside it the plain alternative: a process that opens the same SDL window with the same
// OpenGL 3.3 core context, clears and shows five frames and ends: what any program of this
// kind pays for the window, the driver and the dynamic loader.
// KV_BENCH_PROGRAM names another build of the program to measure the same way (say, one
// before a change); its data is this tree's.
#include "ProgramBench.h"
#include "support/ProgramInstall.h"
#include "support/TestPaths.h"

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int WarmRuns = 5;
constexpr auto RunTimeout = std::chrono::seconds(120);
const char* PlainWindowFlag = "--plain-gl-window";

struct RunCost
{
    double cpuSeconds = -1.0;
    double peakMiB = -1.0;
};

// Waits for the process and reads what it used; a negative cost when it failed or hung.
RunCost waitAndMeasure(pid_t pid)
{
    const auto deadline = Clock::now() + RunTimeout;
    int status = 0;
    rusage usage{};
    pid_t done = 0;
    while ((done = wait4(pid, &status, WNOHANG, &usage)) == 0)
    {
        if (Clock::now() > deadline)
        {
            kill(pid, SIGKILL);
            wait4(pid, &status, 0, &usage);
            return {};
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (done != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) * 1e-6; };
    return {seconds(usage.ru_utime) + seconds(usage.ru_stime), double(usage.ru_maxrss) / 1024.0};
}

double median(std::vector<double> values)
{
    if (values.empty()) return -1.0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

void report(benchmark::State& state, const std::vector<RunCost>& runs)
{
    std::vector<double> cpu, peak;
    for (const RunCost& r : runs)
        if (r.cpuSeconds >= 0.0)
        {
            cpu.push_back(r.cpuSeconds);
            peak.push_back(r.peakMiB);
        }
    if (cpu.size() != runs.size()) return state.SkipWithError("a run failed or did not end");
    state.SetIterationTime(median(cpu));
    state.counters["cpu_s_median"] = median(cpu);
    state.counters["cpu_s_min"] = *std::min_element(cpu.begin(), cpu.end());
    state.counters["cpu_s_max"] = *std::max_element(cpu.begin(), cpu.end());
    state.counters["peak_MiB_median"] = median(peak);
    state.counters["runs"] = double(runs.size());
}

void clientStart(benchmark::State& state, bool fresh)
{
    testsupport::ProgramInstall made;
    try
    {
        if (!testsupport::makeProgramInstall("kv2031-bench-start", made))
            return state.SkipWithError("no install folder");
    }
    catch (const fs::filesystem_error& e)
    {
        testsupport::removeProgramInstall(made);
        return state.SkipWithError(e.what());
    }
    std::ofstream(fs::path(made.install) / "QuitAtTheMenu.con") << "quit\n";
    std::ofstream(fs::path(made.install) / "Settings/Default.con", std::ios::app)
        << "\nDebug.runScriptAfterFrames 5 QuitAtTheMenu.con\n";
    const std::string program = benchsupport::programUnderTest();
    std::vector<RunCost> runs;
    for (auto _ : state)
    {
        runs.clear();
        for (int i = 0; i < (fresh ? WarmRuns : WarmRuns + 1); ++i)
        {
            if (fresh)
            {
                std::error_code ec;
                fs::remove_all(made.home, ec);
                fs::create_directories(made.home);
            }
            const pid_t pid = testsupport::startProgram(program, {"+restart", "1"}, made);
            if (pid == 0)
            {
                testsupport::removeProgramInstall(made);
                return state.SkipWithError("the program did not start");
            }
            const RunCost cost = waitAndMeasure(pid);
            // The warm series leaves out its first run, which fills the per-user cache.
            if (fresh || i > 0) runs.push_back(cost);
        }
    }
    testsupport::removeProgramInstall(made);
    report(state, runs);
}

std::string selfPath()
{
    std::error_code ec;
    return fs::read_symlink("/proc/self/exe", ec).string();
}

void plainWindow(benchmark::State& state)
{
    const std::string self = selfPath();
    std::vector<RunCost> runs;
    for (auto _ : state)
        for (int i = 0; i < WarmRuns; ++i)
        {
            std::vector<std::string> args = {self, PlainWindowFlag};
            std::vector<char*> argv;
            for (std::string& a : args)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            setenv("SDL_VIDEODRIVER", "offscreen", 1);
            pid_t pid = 0;
            if (posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
                return state.SkipWithError("the plain window did not start");
            runs.push_back(waitAndMeasure(pid));
        }
    report(state, runs);
}

// The plain alternative's own process: exit code 0 when it showed its frames.
int runPlainWindow()
{
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
    SDL_Window* window = SDL_CreateWindow("plain", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 800, 600,
                                          SDL_WINDOW_SHOWN | SDL_WINDOW_OPENGL);
    if (!window) return 2;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (!context || SDL_GL_MakeCurrent(window, context) != 0) return 3;
    using ClearColor = void (*)(float, float, float, float);
    using Clear = void (*)(unsigned);
    auto clearColor = reinterpret_cast<ClearColor>(SDL_GL_GetProcAddress("glClearColor"));
    auto clear = reinterpret_cast<Clear>(SDL_GL_GetProcAddress("glClear"));
    if (!clearColor || !clear) return 4;
    constexpr unsigned ColourAndDepth = 0x4000 | 0x0100;
    for (int frame = 0; frame < 5; ++frame)
    {
        clearColor(0.0f, 0.0f, float(frame) / 5.0f, 1.0f);
        clear(ColourAndDepth);
        SDL_GL_SwapWindow(window);
    }
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
} // namespace

BENCHMARK_CAPTURE(clientStart, warm, false)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(clientStart, fresh_home, true)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(plainWindow)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], PlainWindowFlag) == 0) return runPlainWindow();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
