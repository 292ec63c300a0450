// Console interpreter throughput: script lines per second for a loop with variables,
// conditions and member calls, beside the same loop in Lua 5.4 (the Debian library, the
// member calls as C functions, the vector as a table, the chunk loaded from its text each
// run as the console takes its script text), in the lua5.4 program (the members as Lua
// functions; the processor time it measures itself) and written in C++.
#include "console/Console.h"
#include "console/ConsoleBinding.h"
#include "console/ConsoleRegistry.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#if KV_BENCH_LUA
#include <lua5.4/lua.hpp>
#endif

using namespace vesk::tyr3;
using namespace vesk::tyr3::io;

namespace
{
KV_CONSOLE_METHOD_LIST(benchConsoleMethods)
KV_CONSOLE_OBJECT(benchObject, benchConsoleMethods, "Bench", ConsoleAccess::EndUser);
KV_CONSOLE_METHOD(benchObject, "add", [](i32 a, i32 b) { return i32(u32(a) + u32(b)); });
KV_CONSOLE_METHOD(benchObject, "scale", [](const Vec3& v, f32 s) { return Vec3(v.x * s, v.y * s, v.z * s); });
KV_CONSOLE_METHOD(benchObject, "name", [](const std::string& s) { return s; });

// 2 setup lines, then 100 passes of 7 lines, each pass evaluating its condition.
const char* const loopScript = "var v_i = 0\n"
                               "var v_sum = 0\n"
                               "while v_i < 100\n"
                               "bench.add v_sum v_i -> v_sum\n"
                               "bench.scale 1/2/3 2 -> \"v_v\"\n"
                               "if v_sum > 1000\n"
                               "bench.name big -> \"v_n\"\n"
                               "endIf\n"
                               "bench.add v_i 1 -> v_i\n"
                               "endWhile\n";
constexpr i64 linesPerRun = 2 + 100 * 7;

void BM_ConsoleScriptLoop(benchmark::State& state)
{
    static bool registered = consoleRegistry().registerMethods(benchConsoleMethods());
    (void)registered;
    Console console;
    for (auto _ : state)
    {
        console.openLevel();
        std::string out;
        console.execute(loopScript, out, false, false, false, false, true);
        console.closeLevelsTo(0);
        benchmark::DoNotOptimize(out);
    }
    state.counters["lines/s"] =
        benchmark::Counter(double(state.iterations() * linesPerRun), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ConsoleScriptLoop);

// The plain alternative: the same loop in C++ over the same three functions, with the
// vector passed as text and converted as the console does.
void BM_PlainLoop(benchmark::State& state)
{
    auto add = [](i32 a, i32 b) { return i32(u32(a) + u32(b)); };
    auto scale = [](const Vec3& v, f32 s) { return Vec3(v.x * s, v.y * s, v.z * s); };
    auto name = [](const std::string& s) { return s; };
    for (auto _ : state)
    {
        i32 i = 0, sum = 0;
        std::string v, n;
        while (i < 100)
        {
            sum = add(sum, i);
            Vec3 in;
            Math::fromString("1/2/3", in);
            v = Math::toString(scale(in, 2.0f));
            if (sum > 1000) n = name("big");
            i = add(i, 1);
        }
        benchmark::DoNotOptimize(v);
        benchmark::DoNotOptimize(n);
    }
    state.counters["lines/s"] =
        benchmark::Counter(double(state.iterations() * linesPerRun), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PlainLoop);

// The same loop in Lua, over the three members of a "bench" table.
const char* const luaLoop = "local i = 0\n"
                            "local sum = 0\n"
                            "while i < 100 do\n"
                            "  sum = bench.add(sum, i)\n"
                            "  v = bench.scale({1, 2, 3}, 2)\n"
                            "  if sum > 1000 then\n"
                            "    n = bench.name('big')\n"
                            "  end\n"
                            "  i = bench.add(i, 1)\n"
                            "end\n";

// The lua5.4 program, started once: the members as Lua functions, the loop as above. Asked
// "l <n>" it runs the loop n times loading the chunk from its text each time, asked "c <n>"
// n times compiled once; it answers the processor seconds the runs took.
class LuaProgram
{
public:
    explicit LuaProgram(std::string& error)
    {
        const std::string driver =
            "bench = {\n"
            "  add = function(a, b) return ((a + b + 0x80000000) & 0xffffffff) - 0x80000000 end,\n"
            "  scale = function(v, s) return {v[1] * s, v[2] * s, v[3] * s} end,\n"
            "  name = function(s) return s end,\n"
            "}\n"
            "local loop = [==[" +
            std::string(luaLoop) +
            "]==]\n"
            "local compiled = assert(load(loop))\n"
            "for line in io.lines() do\n"
            "  local mode, n = line:match('^(%a) (%d+)$')\n"
            "  n = tonumber(n)\n"
            "  local t0 = os.clock()\n"
            "  if mode == 'l' then for k = 1, n do assert(load(loop))() end\n"
            "  else for k = 1, n do compiled() end end\n"
            "  io.write(string.format('%.9f\\n', os.clock() - t0))\n"
            "  io.flush()\n"
            "end\n";
        int toChild[2], fromChild[2];
        if (pipe(toChild) != 0 || pipe(fromChild) != 0)
        {
            error = "no pipe for the lua5.4 program";
            return;
        }
        pid = fork();
        if (pid == 0)
        {
            dup2(toChild[0], STDIN_FILENO);
            dup2(fromChild[1], STDOUT_FILENO);
            for (int fd : {toChild[0], toChild[1], fromChild[0], fromChild[1]})
                close(fd);
            execlp("lua5.4", "lua5.4", "-e", driver.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(toChild[0]);
        close(fromChild[1]);
        to = fdopen(toChild[1], "w");
        from = fdopen(fromChild[0], "r");
        double seconds = 0;
        if (pid < 0 || !to || !from || !runs('c', 1, seconds))
            error = "the lua5.4 program does not run (scripts/install-deps.sh installs it)";
    }
    ~LuaProgram()
    {
        if (to) fclose(to); // the program's input ends: it ends too
        if (from) fclose(from);
        if (pid > 0) waitpid(pid, nullptr, 0);
    }
    LuaProgram(const LuaProgram&) = delete;
    LuaProgram& operator=(const LuaProgram&) = delete;

    // Runs the loop count times (mode 'l' or 'c'); false when the program does not answer.
    bool runs(char mode, int count, double& seconds)
    {
        if (!to || !from || std::fprintf(to, "%c %d\n", mode, count) < 0 || std::fflush(to) != 0)
            return false;
        return std::fscanf(from, "%lf", &seconds) == 1;
    }

private:
    pid_t pid = -1;
    FILE* to = nullptr;
    FILE* from = nullptr;
};

// The program's own processor time for a batch of runs, as the time of each run.
void luaProgramLoop(benchmark::State& state, char mode)
{
    // The bench must survive a program that ends early.
    signal(SIGPIPE, SIG_IGN);
    std::string error;
    LuaProgram program(error);
    if (!error.empty())
    {
        state.SkipWithError(error.c_str());
        return;
    }
    constexpr int RunsPerAnswer = 20;
    double total = 0;
    for (auto _ : state)
    {
        double seconds = 0;
        if (!program.runs(mode, RunsPerAnswer, seconds))
        {
            state.SkipWithError("the lua5.4 program stopped answering");
            break;
        }
        state.SetIterationTime(seconds / RunsPerAnswer);
        total += seconds;
    }
    if (total > 0)
        state.counters["lines/s"] = double(state.iterations()) * RunsPerAnswer * double(linesPerRun) / total;
}

void BM_Lua54ProgramLoop(benchmark::State& state)
{
    luaProgramLoop(state, 'l');
}
BENCHMARK(BM_Lua54ProgramLoop)->UseManualTime();

void BM_Lua54ProgramLoopCompiledOnce(benchmark::State& state)
{
    luaProgramLoop(state, 'c');
}
BENCHMARK(BM_Lua54ProgramLoopCompiledOnce)->UseManualTime();

#if KV_BENCH_LUA

int luaAdd(lua_State* L)
{
    const auto a = i32(luaL_checkinteger(L, 1)), b = i32(luaL_checkinteger(L, 2));
    lua_pushinteger(L, i32(u32(a) + u32(b)));
    return 1;
}
int luaScale(lua_State* L)
{
    luaL_checktype(L, 1, LUA_TTABLE);
    const lua_Number s = luaL_checknumber(L, 2);
    lua_createtable(L, 3, 0);
    for (int k = 1; k <= 3; ++k)
    {
        lua_rawgeti(L, 1, k);
        lua_pushnumber(L, f32(lua_tonumber(L, -1) * s));
        lua_rawseti(L, -3, k);
        lua_pop(L, 1);
    }
    return 1;
}
int luaName(lua_State* L)
{
    luaL_checkstring(L, 1);
    lua_pushvalue(L, 1);
    return 1;
}

// A Lua state with the "bench" table of the three members.
lua_State* benchLuaState()
{
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    const luaL_Reg members[] = {{"add", luaAdd}, {"scale", luaScale}, {"name", luaName}, {nullptr, nullptr}};
    luaL_newlib(L, members);
    lua_setglobal(L, "bench");
    return L;
}

void BM_LuaLoop(benchmark::State& state)
{
    lua_State* L = benchLuaState();
    for (auto _ : state)
    {
        if (luaL_loadstring(L, luaLoop) != LUA_OK || lua_pcall(L, 0, 0, 0) != LUA_OK)
        {
            state.SkipWithError(lua_tostring(L, -1));
            break;
        }
    }
    lua_close(L);
    state.counters["lines/s"] =
        benchmark::Counter(double(state.iterations() * linesPerRun), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LuaLoop);

// Lua's usual way: the chunk compiled once and run again each time.
void BM_LuaLoopCompiledOnce(benchmark::State& state)
{
    lua_State* L = benchLuaState();
    if (luaL_loadstring(L, luaLoop) != LUA_OK)
    {
        state.SkipWithError(lua_tostring(L, -1));
        lua_close(L);
        return;
    }
    for (auto _ : state)
    {
        lua_pushvalue(L, -1);
        if (lua_pcall(L, 0, 0, 0) != LUA_OK)
        {
            state.SkipWithError(lua_tostring(L, -1));
            break;
        }
    }
    lua_close(L);
    state.counters["lines/s"] =
        benchmark::Counter(double(state.iterations() * linesPerRun), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LuaLoopCompiledOnce);
#endif

void BM_ConsoleMemberCall(benchmark::State& state)
{
    static bool registered = consoleRegistry().registerMethods(benchConsoleMethods());
    (void)registered;
    Console console;
    for (auto _ : state)
    {
        std::string result;
        console.executeLine("bench.add 17 25", result, 1);
        benchmark::DoNotOptimize(result);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ConsoleMemberCall);
} // namespace

BENCHMARK_MAIN();
