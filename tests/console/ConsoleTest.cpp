// The console object: output lines and their width, command history, execute's line
// reading, its error and echo reports, and the argument splitter with the variable and
// constant levels.
#include "ConsoleTestSupport.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

using namespace vesk::tyr3;
using namespace vesk::tyr3::io;

namespace
{
using Lines = std::vector<std::string>;

// The expected lines are what the console stores after a single print on a new console.
struct PrintCase
{
    i32 width;
    std::string text;
    Lines lines;
};

// A first line holds width + 1 characters and what is left goes on behind a blank: at 77, 100
// characters become 78 and then a blank with 22. Text that fills its last line exactly leaves a
// line with only the blank. Empty lines are dropped, a negative width acts like 0, and a zero byte
// ends the text.
TEST(ConsolePrintTest, CutsLinesAtWidthPlusOne)
{
    // The lengths sit on the limits for width 77: 78 fills the first line exactly, and 155 fills
    // it and one continuation of 77.
    const std::string s100(100, 'a'), s78(78, 'b'), s155(155, 'c');
    const PrintCase cases[] = {
        {77, "", {}},
        {77, "x\n\ny", {"x", "y"}},
        {77, "x\n", {"x"}},
        {77, s100, {s100.substr(0, 78), " " + s100.substr(78)}},
        {77, s78, {s78, " "}},
        {77, s155, {s155.substr(0, 78), " " + s155.substr(78, 77), " "}},
        {0, "ab", {"a", " b", " "}},
        {-5, "ab", {"a", " b", " "}},
        {77, std::string("ab\0cd", 5), {"ab"}},
        {300, std::string(400, 'd'), {std::string(301, 'd'), " " + std::string(99, 'd')}},
    };
    for (const auto& c : cases)
    {
        // A new console for each case, because both the stored lines and the count of new lines
        // add up over prints.
        Console console;
        console.setMaxLineSize(c.width);
        console.print(c.text);
        Lines got(console.getOutputLines().begin(), console.getOutputLines().end());
        EXPECT_EQ(got, c.lines) << c.width << " " << c.text.size();
        EXPECT_EQ(console.getNewLineCount(), c.lines.size());
    }
}

TEST(ConsolePrintTest, HistorySizeDropsOldestLines)
{
    Console console;
    for (int i = 0; i < 50; ++i)
        console.print(std::to_string(i));
    // Lowering the limit cuts at once, without waiting for the next print: of 0 to 49 the last ten
    // stay, so 40 is now the oldest.
    console.setMaxHistorySize(10);
    EXPECT_EQ(console.getOutputLines().size(), 10u);
    EXPECT_EQ(console.getOutputLines().front(), "40");
    console.print("50");
    EXPECT_EQ(console.getOutputLines().size(), 10u);
    EXPECT_EQ(console.getOutputLines().front(), "41");
    // With a limit of 0 even the line just printed is not kept.
    console.setMaxHistorySize(0);
    console.print("gone");
    EXPECT_TRUE(console.getOutputLines().empty());
}

class ConsoleExecuteTest : public ::testing::Test, public consoletest::ConsoleFixtureBase
{
protected:
    // Runs text the way a typed line is run. It returns the collected results; the echoed and
    // printed lines go to the console's output, which tests fetch with takeOutput.
    std::string typed(const std::string& text)
    {
        std::string out;
        console.execute(text, out, true, true, true, false, false);
        return out;
    }
};

TEST_F(ConsoleExecuteTest, OnlyTerminatedLinesRun)
{
    std::string out;
    console.execute("testObj.add 1 1\ntestObj.add 2 2", out, false, false, false, false, false);
    // The second line has no line break at its end and is not run. With the break both run, and
    // their results 2 and 4 are joined without a separator to "24".
    EXPECT_EQ(out, "2");
    out.clear();
    console.execute("testObj.add 1 1\ntestObj.add 2 2\n", out, false, false, false, false, false);
    EXPECT_EQ(out, "24");
}

TEST_F(ConsoleExecuteTest, TypedLinesEchoAndPrintResults)
{
    typed("\n");
    EXPECT_EQ(takeOutput(), Lines{"> "});
    typed("testObj.add 2 3\n");
    EXPECT_EQ(takeOutput(), (Lines{"> testObj.add 2 3", "5"}));
    // Only one entry after two typed lines: the empty one is echoed but does not enter the
    // history.
    EXPECT_TRUE(console.getCommandHistory().size() == 1);
}

TEST_F(ConsoleExecuteTest, CommandHistorySkipsRepeats)
{
    typed("testObj.add 1 1\n");
    typed("testObj.add 1 1\n");
    typed("testObj.level\n");
    typed("testObj.add 1 1\n");
    // Only a repeat of the line directly before is skipped, so the first command appears again
    // after testObj.level.
    EXPECT_EQ(Lines(console.getCommandHistory().begin(), console.getCommandHistory().end()),
              (Lines{"testObj.add 1 1", "testObj.level", "testObj.add 1 1"}));
    console.setMaxCommandHistorySize(1);
    EXPECT_EQ(console.getCommandHistory().size(), 1u);
    for (int i = 0; i < 5; ++i)
        typed("testObj.add " + std::to_string(i) + " 0\n");
    EXPECT_EQ(Lines(console.getCommandHistory().begin(), console.getCommandHistory().end()),
              Lines{"testObj.add 4 0"});
}

TEST_F(ConsoleExecuteTest, ErrorReports)
{
    typed("nosuch.thing\n");
    EXPECT_EQ(takeOutput(),
              (Lines{"> nosuch.thing", "Error  (0): nosuch.thing", "Error : Unknown object or method!"}));

    // Switching this off shortens the report for typed lines to the message alone, while a script
    // then reports nothing at all on the console.
    console.setEchoErrors(false);
    typed("nosuch.thing\n");
    EXPECT_EQ(takeOutput(), (Lines{"> nosuch.thing", "Error: Unknown object or method!"}));
    std::string result;
    runScript("nosuch.thing", result);
    EXPECT_EQ(takeOutput(), Lines{});
}

TEST_F(ConsoleExecuteTest, ScriptErrorsNameFileAndLine)
{
    std::string result;
    runScript("var v_a = 1\n\n\nrem fine\nnosuch.thing\nvar v_b", result);
    // The number in brackets is not the position in the text: nosuch.thing stands fifth and is
    // reported as 2.
    EXPECT_EQ(takeOutput(),
              (Lines{"Error test.con (2): nosuch.thing", "Error test.con: Unknown object or method!"}));
    // Once a script is done, the file name and line number are back to empty and 0, so later
    // reports do not name it.
    EXPECT_EQ(console.getCurrentScriptFile(), "");
    EXPECT_EQ(console.getLineNumber(), 0u);
}

TEST_F(ConsoleExecuteTest, EchoLines)
{
    typed("echo a b\n");
    // The words of an echo are joined without the blanks between them.
    EXPECT_EQ(takeOutput(), (Lines{"> echo a b", "Echo: ab"}));
    std::string result;
    runScript("echo in script", result);
    EXPECT_EQ(takeOutput(), Lines{"Echo: inscript"});
    // Silences echo in scripts only; the typed one below still prints.
    console.setEcho(false);
    runScript("echo in script", result);
    EXPECT_EQ(takeOutput(), Lines{});
    typed("echo typed\n");
    EXPECT_EQ(takeOutput(), (Lines{"> echo typed", "Echo: typed"}));
}

TEST_F(ConsoleExecuteTest, LongLinesAreCutAndLogged)
{
    testsupport::LogCapture log;
    std::string out;
    std::string line = "echo " + std::string(2000, 'x') + "\n";
    console.execute(line, out, false, false, false, true, false);
    // The line is cut to MaxLineLength characters and still run, and "echo " takes five of them.
    // Runs that pass true as the last argument drop such a line instead.
    EXPECT_EQ(out.size(), Console::MaxLineLength - 5);
    EXPECT_FALSE(log.texts(LogWarning).empty());
}

TEST_F(ConsoleExecuteTest, ExecuteLinesCollectsResults)
{
    std::vector<std::string> results;
    // Each line gets one result and needs no line break. The message of a failed line takes its
    // place in the list, and the lines after it still run.
    console.executeLines({"testObj.add 1 2", "nosuch.x", "echo q"}, results, false, false, false);
    EXPECT_EQ(results, (Lines{"3", "Unknown object or method!", "q"}));
}

TEST_F(ConsoleExecuteTest, QuitCallsTheCallback)
{
    // Static so that the callback can use it without a capture; it is set to 0 below because a
    // repeated run would otherwise go on counting.
    static int calls = 0;
    calls = 0;
    console.setQuitCallback([] { ++calls; });
    // Both words ask to quit, in any case, and the rest of the text still runs after the first, so
    // the callback comes twice.
    EXPECT_EQ(typed("quit\nEXIT\n"), "*** Game will exit! ****** Game will exit! ***");
    EXPECT_EQ(calls, 2);
}

TEST_F(ConsoleExecuteTest, SettingsAreStoredAsGiven)
{
    console.setMaxLineSize(500);
    EXPECT_EQ(console.getMaxLineSize(), 500);
    console.setUseRelativePaths(true);
    EXPECT_TRUE(console.getUseRelativePaths());
    console.setWorkingPath("a/b/");
    EXPECT_EQ(console.getWorkingPath(), "a/b/");
    EXPECT_EQ(console.getAccessLevel(), 1u);
    EXPECT_EQ(console.getMaxHistorySize(), 1024u);
    EXPECT_EQ(console.getMaxCommandHistorySize(), 10u);
    EXPECT_TRUE(console.getEcho());
    EXPECT_TRUE(console.getEchoErrors());
}

// Argument splitting and the levels of variables and constants.
class ConsoleArgumentsTest : public ::testing::Test, public consoletest::ConsoleFixtureBase
{
protected:
    // Arguments before firstResolved are taken as written: their names are not looked up, and
    // quotes around them are an error. Returns the number of arguments, or -1 with the reason in
    // error.
    i32 split(const std::string& text, i32 firstResolved = 0, i32 maxCount = 13)
    {
        error.clear();
        return console.splitArguments(text, 0, raw, resolved, maxCount, error, firstResolved);
    }
    Lines raw, resolved;
    std::string error;
};

// Blanks inside quotes become underscores, while a tab stays. A closing quote ends its argument
// even without a blank after it, and a quote in the middle of a word is an ordinary character. On
// failure the raw list still holds the argument at fault, except for an unclosed quote. Words
// beyond the maximum are dropped without an error.
TEST_F(ConsoleArgumentsTest, SplitsQuotesAndWords)
{
    struct Case
    {
        const char* text;
        i32 firstResolved;
        i32 count;
        Lines raw;
        const char* error;
    } cases[] = {
        {"\"two words\"", 0, 1, {"two_words"}, ""},
        {"\"\"", 0, 1, {""}, ""},
        {"\"a b\"c", 0, 2, {"a_b", "c"}, ""},
        {"ab\"cd", 0, 1, {"ab\"cd"}, ""},
        {"  x\t y ", 0, 2, {"x", "y"}, ""},
        {"\"tab\there\"", 0, 1, {"tab\there"}, ""},
        {"\"open", 0, -1, {}, "no closing '\"'!"},
        {"\"v_name\" = 1", 1, -1, {"v_name"}, "'\"' not allowed in arg 0!"},
        {"a \"b\"", 10, -1, {"a", "b"}, "'\"' not allowed in arg 1!"},
        {"v_missing", 0, -1, {"v_missing"}, "Unknown variable v_missing!"},
        {"c_missing", 0, -1, {"c_missing"}, "Unknown constant c_missing!"},
        {"v_missing", 1, 1, {"v_missing"}, ""},
        {"1 2 3 4 5 6 7 8 9 10 11 12 13 14 15",
         0,
         13,
         {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13"},
         ""},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(split(c.text, c.firstResolved), c.count) << c.text;
        EXPECT_EQ(raw, c.raw) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
}

TEST_F(ConsoleArgumentsTest, ResolvesVariablesAndConstantsButNotQuotes)
{
    console.setVariable("v_x", "ten");
    console.setConstant("c_y", "5");
    // Names are found in any case, and the raw list keeps them as written. The quoted v_x stays
    // plain text, which is how a line passes such a name on without its value.
    EXPECT_EQ(split("V_X \"v_x\" c_Y plain"), 4);
    EXPECT_EQ(resolved, (Lines{"ten", "v_x", "5", "plain"}));
    EXPECT_EQ(raw, (Lines{"V_X", "v_x", "c_Y", "plain"}));
}

TEST_F(ConsoleArgumentsTest, LevelsHideAndVanish)
{
    EXPECT_TRUE(console.setVariable("v_a", "0"));
    // False means the name already existed on this level, not that nothing happened: the value is
    // replaced. For a constant the same answer means the old value stays.
    EXPECT_FALSE(console.setVariable("V_A", "1"));
    std::string v;
    ASSERT_TRUE(console.findVariable("v_a", v));
    EXPECT_EQ(v, "1");
    EXPECT_TRUE(console.setConstant("c_k", "old"));
    EXPECT_FALSE(console.setConstant("C_K", "new"));
    ASSERT_TRUE(console.getConstant("c_k", v));
    EXPECT_EQ(v, "old");

    ASSERT_TRUE(console.openLevel());
    // Creates a second variable that hides the one on level 0, so closing the level brings back
    // "1" and loses "changed".
    EXPECT_TRUE(console.setVariable("v_a", "inner"));
    ASSERT_TRUE(console.findVariable("v_a", v));
    EXPECT_EQ(v, "inner");
    EXPECT_TRUE(console.assignVariable("v_a", "changed"));
    EXPECT_FALSE(console.assignVariable("v_none", "x"));
    console.closeLevel();
    ASSERT_TRUE(console.findVariable("v_a", v));
    EXPECT_EQ(v, "1");
    console.closeLevel(); // level 0 stays
    EXPECT_EQ(console.getDepth(), 0);
    // Opening more levels than there are stops at the last one.
    for (int i = 0; i < 20; ++i)
        console.openLevel();
    EXPECT_EQ(console.getDepth(), Console::LevelCount - 1);
}

TEST_F(ConsoleArgumentsTest, ListsByPrefixAndLevel)
{
    console.setVariable("v_beta", "b");
    console.setVariable("v_ab", "2");
    console.setVariable("v_a_b", "1");
    console.setVariable("V_Abc", "3");
    console.openLevel();
    console.openLevel();
    console.setVariable("v_alpha", "x");
    // Names are sorted as if in small letters, where the underscore comes before b; that puts
    // v_a_b ahead of v_ab and V_Abc after both. The level follows in brackets unless it is 0.
    EXPECT_EQ(console.listVariables("v_a"), "v_a_b 1\nv_ab 2\nV_Abc 3\nv_alpha x (2)\n");
    EXPECT_EQ(console.listVariables("zz"), "");
    EXPECT_EQ(console.listVariables(""), console.listVariables("v_"));
    console.setConstant("c_one", "1");
    EXPECT_EQ(console.listConstants("C_"), "c_one 1 (2)\n");
}
} // namespace
