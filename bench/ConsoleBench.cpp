// Console interpreter throughput: script lines per second for a loop with variables,
// conditions and member calls, beside the same loop in Lua 5.4 (the Debian library, the
// member calls as C functions, the vector as a table, the chunk loaded from its text each
// run as the console takes its script text) and written in C++.
#include "console/Console.h"
#include "console/ConsoleBinding.h"
#include "console/ConsoleRegistry.h"

#include <benchmark/benchmark.h>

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

#if KV_BENCH_LUA
// The same loop in Lua: the three members as C functions of a "bench" table.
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
