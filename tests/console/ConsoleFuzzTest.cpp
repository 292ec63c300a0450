// Random and truncated lines fed to the interpreter: every line is answered and the
// console stays usable (seeded, bounded and quick).
#include "ConsoleTestSupport.h"

#include <gtest/gtest.h>

using namespace vesk::tyr3;
using namespace vesk::tyr3::io;

namespace
{
// Repeats the same sequence for the same seed, so a failing script comes back on the next run. The
// state wraps at 32 bits, and each draw hands out 15 bits of it, 0 to 32767.
struct Lcg
{
    u32 state;
    u32 next()
    {
        state = state * 214013u + 2531011u;
        return (state >> 16) & 0x7fff;
    }
    // Gives 0 to n - 1. n must not be 0, since it is the divisor.
    u32 below(u32 n) { return next() % n; }
};

// Mixes block keywords, operators, known and unknown names, numbers at the 32-bit limits, a lone
// quote, bytes outside ASCII and an empty word, so that lines are often nearly valid.
const char* const words[] = {
    "if",
    "elseIf",
    "else",
    "endIf",
    "while",
    "endWhile",
    "var",
    "const",
    "rem",
    "beginRem",
    "endRem",
    "beginNoExecution",
    "endNoExecution",
    "return",
    "echo",
    "run",
    "include",
    "->",
    "=",
    "==",
    "<",
    "not",
    "and",
    "v_a",
    "v_b",
    "V_A",
    "c_k",
    "c_missing",
    "v_missing",
    "\"",
    "\"q w\"",
    "1",
    "0",
    "-1",
    "2147483647",
    "-2147483648",
    "abc",
    "1/2/3",
    "testObj.add",
    "testObj.nest",
    "testObj.level",
    "testObj.version",
    "testObj.getLevel",
    "testObj.setVersion",
    "testObj.offset",
    "testObj.count",
    "Admin.secret",
    "dup.target",
    "nosuch.x",
    ".",
    "testObj.",
    "self",
    "a",
    "\t",
    "\xff\xfe",
    "",
};
constexpr u32 wordCount = sizeof(words) / sizeof(words[0]);

// Joins up to six words. usedLoop is shared by the lines of one script and turns every leading
// while after the first into rem.
std::string randomLine(Lcg& rng, bool& usedLoop)
{
    std::string line;
    u32 n = rng.below(7);
    for (u32 i = 0; i < n; ++i)
    {
        std::string w = words[rng.below(wordCount)];
        if (w == "while" && i == 0)
        {
            if (usedLoop) w = "rem"; // one loop per script keeps the run short
            usedLoop = true;
        }
        // One time in four the space is left out and two words run together.
        if (i) line += rng.below(4) ? " " : "";
        line += w;
    }
    // One line in ten is cut short. The length drawn is below the present one, and the check for
    // an empty line keeps below() from dividing by 0.
    if (rng.below(10) == 0 && !line.empty()) line.resize(rng.below(u32(line.size())));
    return line;
}

class ConsoleFuzzTest : public ::testing::Test, public consoletest::ConsoleFixtureBase
{
};

TEST_F(ConsoleFuzzTest, RandomScriptsAndTypedLines)
{
    // The words self and a let a random run or include reach these files. One includes itself, the
    // other ends with its if and while still open.
    consoletest::scriptFiles()["self.inc"] = "include self";
    consoletest::scriptFiles()["a.con"] = "echo a\nif 1\nwhile v_arg1\n";
    Lcg rng{12345};
    for (int script = 0; script < 300; ++script)
    {
        bool usedLoop = false;
        std::string text = "var v_a = 0\nvar v_b = 1\nconst c_k = 2\n";
        u32 lines = 1 + rng.below(25);
        for (u32 i = 0; i < lines; ++i)
            text += randomLine(rng, usedLoop) + "\n";
        if (rng.below(3) == 0) text.resize(rng.below(u32(text.size())));
        std::string result;
        runScript(text, result);
        // Whatever a script left open or broke off, the console must be back at depth 0 before the
        // next one starts.
        ASSERT_EQ(console.getDepth(), 0) << text;

        // Starts as true, so a typed line never begins with the word while on its own; it becomes
        // rem.
        bool typedLoop = true;
        std::string out;
        console.execute(randomLine(rng, typedLoop) + "\n", out, true, true, true, false, false);
        ASSERT_EQ(console.getDepth(), 0);
    }
    // Still a working console.
    std::string result;
    EXPECT_EQ(console.executeLine("testObj.add 2 2", result, 1), LineResult::Done);
    EXPECT_EQ(result, "4");
}

TEST_F(ConsoleFuzzTest, EveryPrefixOfAScript)
{
    const std::string script =
        "var v_i = 0\nwhile v_i < 2\nif v_i == 0\necho \"zero one\"\nelse\n"
        "testObj.add v_i 10 -> v_x\nendIf\ntestObj.add v_i 1 -> v_i\nendWhile\n"
        "beginRem\nrem\nendRem\nbeginNoExecution\ntestObj.add 1 2 -> \"v_y\"\nendNoExecution\n";
    // Runs from the empty text up to the whole script, cutting inside words, quotes and every kind
    // of block.
    for (std::size_t n = 0; n <= script.size(); ++n)
    {
        std::string result;
        runScript(script.substr(0, n), result);
        ASSERT_EQ(console.getDepth(), 0) << n;
    }
}
} // namespace
