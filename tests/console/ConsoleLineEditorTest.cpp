// The console's line editor: typing, Enter, recall, scrolling, the window text, game-input
// and script keys, the remote key path and Tab completion over the registered members.
#include "ConsoleTestSupport.h"

#include "console/GameInputSnapshot.h"

#include <gtest/gtest.h>

using namespace vesk::tyr3;
using namespace vesk::tyr3::io;

namespace
{
using Lines = std::vector<std::string>;

class LineEditorTest : public ::testing::Test, public consoletest::ConsoleFixtureBase
{
protected:
    // Sends the text key by key, as if typed, so the width limit and the recall index are affected
    // as they would be at the keyboard.
    void type(const std::string& text)
    {
        for (char c : text)
            console.handleKey(u8(c));
    }
    void enter(const std::string& text)
    {
        type(text);
        console.handleKey(0x0D);
    }
    void fill(int lines)
    {
        for (int i = 0; i < lines; ++i)
            console.print("line" + std::to_string(i));
        // Drops the captured output, so a later takeOutput() holds only what came after. The
        // console itself still has the lines for display().
        takeOutput();
    }
    Lines display(i32 count)
    {
        Lines lines;
        console.getDisplayLines(count, lines);
        return lines;
    }
};

TEST_F(LineEditorTest, EnterRunsTheLineAndShowsCommandAndResult)
{
    enter("testObj.add 2 3");
    EXPECT_EQ(takeOutput(), (Lines{"> testObj.add 2 3", "5"}));
    EXPECT_EQ(console.getEditLine(), "");
    ASSERT_EQ(console.getCommandHistory().size(), 1u);
    EXPECT_EQ(console.getCommandHistory().back(), "testObj.add 2 3");

    // An empty line shows the prompt alone; a failing one the long error form.
    console.handleKey(0x0D);
    enter("nosuch.thing");
    Lines out = takeOutput();
    // One line for the empty command, then three for the failing one: its echo, the place of the
    // error and the reason.
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[0], "> ");
    EXPECT_EQ(out[1], "> nosuch.thing");
    EXPECT_EQ(out[2], "Error  (0): nosuch.thing");
    EXPECT_EQ(out[3], "Error : Unknown object or method!");
}

TEST_F(LineEditorTest, EditingKeysAndWidthLimit)
{
    type("abc");
    // Three keys side by side: 0x08 removes the last character, 0x00 leaves the line alone and
    // 0x7F clears it.
    console.handleKey(0x08);
    EXPECT_EQ(console.getEditLine(), "ab");
    console.handleKey(0x00);
    EXPECT_EQ(console.getEditLine(), "ab");
    console.handleKey(0x7F);
    EXPECT_EQ(console.getEditLine(), "");
    console.handleKey(0x08); // nothing to remove
    EXPECT_EQ(console.getEditLine(), "");

    // The line holds 77 characters unless told otherwise: 76 a's and the b fit and cdef is
    // dropped. The backspace after it removes the b, so the dropped keys weren't kept anywhere.
    type(std::string(76, 'a') + "bcdef");
    EXPECT_EQ(console.getEditLine(), std::string(76, 'a') + "b");
    console.handleKey(0x08);
    EXPECT_EQ(console.getEditLine(), std::string(76, 'a'));
}

TEST_F(LineEditorTest, WidthBeyondTheEditLineIsClamped)
{
    struct Case
    {
        i32 width;
        std::size_t kept;
    };
    // A negative width counts as 0 and anything above 255 as 255, so even the largest integer
    // can't make the line longer than that.
    const Case cases[] = {{0, 0}, {-3, 0}, {5, 5}, {254, 254}, {255, 255}, {1000, 255}, {0x7fffffff, 255}};
    for (const Case& c : cases)
    {
        // The same console serves all cases, so the text left by the previous width has to go
        // first.
        console.handleKey(0x7F);
        console.setMaxLineSize(c.width);
        type(std::string(400, 'q'));
        EXPECT_EQ(console.getEditLine().size(), c.kept) << c.width;
    }
}

TEST_F(LineEditorTest, RecallWalksTheHistoryAndWraps)
{
    for (const char* c : {"testObj.record A", "testObj.record B", "testObj.record C"})
        enter(c);
    // 0x10 steps to older commands and 0x0E to newer ones.
    const u8 previous = 0x10, next = 0x0E;
    // Three commands, newest first: C, B, A. The fourth step back wraps from the oldest to C, and
    // one step forward from C wraps to A.
    const std::pair<u8, std::string> steps[] = {
        {previous, "testObj.record C"}, {previous, "testObj.record B"}, {previous, "testObj.record A"},
        {previous, "testObj.record C"}, {next, "testObj.record A"},
    };
    for (const auto& [key, line] : steps)
    {
        console.handleKey(key);
        EXPECT_EQ(console.getEditLine(), line);
    }
    // Any other key sends the index home: the next 0x0E shows the second-oldest.
    console.handleKey('x');
    console.handleKey(next);
    EXPECT_EQ(console.getEditLine(), "testObj.record B");

    // A recalled command runs again as it was.
    console.handleKey(0x0D);
    EXPECT_EQ(consoletest::recorded().back(), "B");
}

TEST_F(LineEditorTest, RecallWithOneOrNoCommands)
{
    // With no history there is nothing to recall and the line stays empty.
    console.handleKey(0x10);
    EXPECT_EQ(console.getEditLine(), "");
    enter("testObj.record only");
    // A single command is its own neighbour, so stepping forward shows it too.
    console.handleKey(0x0E);
    EXPECT_EQ(console.getEditLine(), "testObj.record only");
}

TEST_F(LineEditorTest, LongCommandIsRecalledWhole)
{
    const std::string arg(600, 'z');
    std::string out;
    // Goes through execute() because typing would stop at the width limit and the history would
    // get a shortened command.
    console.execute("testObj.record " + arg + "\n", out, false, false, true, false, false);
    console.handleKey(0x10);
    // Recall isn't bound by the typing width, and Enter then runs all 600 characters of the
    // argument.
    EXPECT_EQ(console.getEditLine(), "testObj.record " + arg);
    console.handleKey(0x0D);
    EXPECT_EQ(consoletest::recorded().back(), arg);
}

TEST_F(LineEditorTest, ScrollingIsHeldWithinThePages)
{
    // Seven lines don't fill one page of eight, so there is nowhere to scroll.
    fill(7);
    console.handleKey(0x02);
    EXPECT_EQ(console.getScrollPages(), 0);

    fill(93); // 100 lines: 12 pages of 8
    for (int i = 0; i < 15; ++i)
        console.handleKey(0x02);
    // Pages count from 0, so the twelfth is number 11 and the last presses of the fifteen have no
    // effect.
    EXPECT_EQ(console.getScrollPages(), 11);
    console.handleKey(0x06);
    EXPECT_EQ(console.getScrollPages(), 10);
    console.handleKey(0x00); // any other key returns to the bottom
    EXPECT_EQ(console.getScrollPages(), 0);
    // Scrolling down at the bottom stays at 0 and doesn't go negative.
    console.handleKey(0x06);
    EXPECT_EQ(console.getScrollPages(), 0);
}

TEST_F(LineEditorTest, DisplayLinesShowTheTailOrTheScrolledPage)
{
    fill(100);
    type("ab");
    Lines expected;
    // Ten rows are nine history lines and the prompt, which leaves 91 to 99.
    for (int i = 91; i <= 99; ++i)
        expected.push_back("line" + std::to_string(i));
    expected.push_back("> ab");
    EXPECT_EQ(display(10), expected);

    // One page up moves the first row back by eight, from 91 to 83. The row of plus signs marks
    // the scrolled state and takes one of the ten rows, so eight lines are left.
    console.handleKey(0x02);
    expected.clear();
    for (int i = 83; i <= 90; ++i)
        expected.push_back("line" + std::to_string(i));
    expected.push_back(std::string(60, '+'));
    expected.push_back("> ab");
    EXPECT_EQ(display(10), expected);

    // Scrolled to the top: the first lines, never before line 0.
    for (int i = 0; i < 20; ++i)
        console.handleKey(0x02);
    Lines top = display(20);
    // Twenty presses are more than there are pages. At the top the window is full: 18 lines, the
    // marker and the prompt.
    ASSERT_EQ(top.size(), 20u);
    EXPECT_EQ(top[0], "line0");
    EXPECT_EQ(top[17], "line17");
    EXPECT_EQ(top[18], std::string(60, '+'));

    // The list is appended to; degenerate counts still give the prompt line.
    Lines lines{"kept"};
    console.getDisplayLines(0, lines);
    EXPECT_EQ(lines.front(), "kept");
    EXPECT_EQ(lines.back(), "> ab");
    lines.clear();
    console.getDisplayLines(-5, lines);
    EXPECT_EQ(lines.back(), "> ab");
}

TEST_F(LineEditorTest, FewLinesAreAllShown)
{
    fill(3);
    // The window is wider than the history, and no blank rows are added to fill it.
    EXPECT_EQ(display(20), (Lines{"line0", "line1", "line2", "> "}));
}

TEST_F(LineEditorTest, GameInputsActAsEditorKeys)
{
    enter("testObj.record A");
    enter("testObj.record B");
    // Gives the page keys something to scroll; with only the two commands and their echoes a page
    // up would have no effect.
    fill(40);

    GameInputSnapshot weak;
    weak.set(GameInputUp, 0.5f); // not above one half
    console.handleGameInput(weak);
    EXPECT_EQ(console.getEditLine(), "");

    GameInputSnapshot absent;
    absent.values[GameInputUp] = 1.0f; // a value without its present bit
    console.handleGameInput(absent);
    EXPECT_EQ(console.getEditLine(), "");

    GameInputSnapshot both;
    both.set(GameInputUp, 1.0f);
    both.set(GameInputPageUp, 1.0f); // only the first counting input acts
    // Up comes before page up, so the command is recalled and the scroll position stays at 0.
    console.handleGameInput(both);
    EXPECT_EQ(console.getEditLine(), "testObj.record B");
    EXPECT_EQ(console.getScrollPages(), 0);

    GameInputSnapshot page;
    page.set(GameInputPageUp, 1.0f);
    console.handleGameInput(page);
    EXPECT_EQ(console.getScrollPages(), 1);
    GameInputSnapshot down;
    down.set(GameInputPageDown, 0.9f);
    console.handleGameInput(down);
    EXPECT_EQ(console.getScrollPages(), 0);

    // Asking about an input that was never set answers false, even for a number as large as 1000.
    EXPECT_FALSE(GameInputSnapshot{}.isSet(39));
    EXPECT_FALSE(GameInputSnapshot{}.isSet(1000));
}

TEST_F(LineEditorTest, ScriptKeysRunTheirBoundFile)
{
    // One binding names its file without .con and the other with it; both have to find their
    // script.
    consoletest::scriptFiles()["keys/three.con"] = "testObj.record three";
    consoletest::scriptFiles()["five.con"] = "testObj.record five";
    // Script keys are numbered 1 to 5, and the numbers on either side are refused.
    EXPECT_FALSE(console.bindKeyToConsoleScript(0, "x"));
    EXPECT_FALSE(console.bindKeyToConsoleScript(6, "x"));
    EXPECT_TRUE(console.bindKeyToConsoleScript(3, "keys/three"));
    EXPECT_TRUE(console.bindKeyToConsoleScript(5, "five.con"));
    EXPECT_EQ(console.getScriptKeyBinding(3), "keys/three");
    EXPECT_EQ(console.getScriptKeyBinding(6), "");

    // The inputs are offset from the key numbers: GameInputScript1 + 2 is key 3 and
    // GameInputScript1 + 4 is key 5. Only the first bound key that is down runs, so five has to
    // wait although it is down as well.
    GameInputSnapshot inputs;
    inputs.set(GameInputScript1, 1.0f); // unbound: passed over
    inputs.set(GameInputScript1 + 2, 1.0f);
    inputs.set(GameInputScript1 + 4, 1.0f);
    console.handleScriptKeys(inputs);
    EXPECT_EQ(consoletest::recorded(), (Lines{"three"}));

    // Unbinding, and a bound file that cannot be opened, do nothing visible.
    EXPECT_TRUE(console.bindKeyToConsoleScript(3, ""));
    // With key 3 unbound, the same inputs now get as far as key 5.
    console.handleScriptKeys(inputs);
    EXPECT_EQ(consoletest::recorded(), (Lines{"three", "five"}));
    EXPECT_TRUE(console.bindKeyToConsoleScript(5, "missing"));
    console.handleScriptKeys(inputs);
    EXPECT_EQ(consoletest::recorded().size(), 2u);
    // A file that can't be opened leaves no error line either.
    EXPECT_TRUE(takeOutput().empty());
}

TEST_F(LineEditorTest, RemoteKeysHandBackEditLineAndNewLines)
{
    enter("testObj.record first");
    // Holds a text the console never had, to show that the prefix key writes nothing back.
    std::string edit = "unchanged";
    Lines lines;
    // 0xE0 only announces that the next key is a special one. The line echoed by the earlier Enter
    // isn't handed over yet.
    console.handleRemoteKey(0xE0, edit, lines);
    EXPECT_EQ(edit, "unchanged");
    EXPECT_TRUE(lines.empty());

    console.handleRemoteKey(0x48, edit, lines); // cursor up after the prefix
    EXPECT_EQ(edit, "testObj.record first");
    // The first full key brings the edit line together with the output waiting since the Enter,
    // and the count of new lines goes back to 0.
    EXPECT_EQ(lines, (Lines{"> testObj.record first"}));
    EXPECT_EQ(console.getNewLineCount(), 0u);

    lines.clear();
    // The prefix holds for one key only.
    console.handleRemoteKey(0x48, edit, lines); // without the prefix it is the letter H
    EXPECT_EQ(edit, "testObj.record firstH");
    EXPECT_TRUE(lines.empty());

    // The backspace takes off the H, so Enter runs the recalled command as it was.
    console.handleRemoteKey(0x08, edit, lines);
    console.handleRemoteKey(0x0D, edit, lines);
    EXPECT_EQ(edit, "");
    EXPECT_EQ(lines, (Lines{"> testObj.record first"}));

    // More new lines than are kept: only the kept ones come back.
    console.setMaxHistorySize(2);
    for (int i = 0; i < 5; ++i)
    {
        std::string line = "p";
        line += std::to_string(i);
        console.print(line);
    }
    lines.clear();
    // 0x00 doesn't edit the line, so this call does no more than collect the output.
    console.handleRemoteKey(0x00, edit, lines);
    EXPECT_EQ(lines, (Lines{"p3", "p4"}));
}

class TabCompletionTest : public LineEditorTest
{
protected:
    // Takes the output after every Tab, so each list holds just what that one key press printed.
    Lines tab()
    {
        console.handleKey(0x09);
        return takeOutput();
    }
};

TEST_F(TabCompletionTest, ObjectThenMethodsThenSignatures)
{
    // The match ignores case, and the completed line takes the registered spelling with the dot
    // after it.
    type("TESTo");
    EXPECT_TRUE(tab().empty());
    EXPECT_EQ(console.getEditLine(), "testObj.");

    // The repeat prints the prompt line and every active member of the object.
    Lines listed = tab();
    // Guards the three entries read below.
    ASSERT_GE(listed.size(), 3u);
    EXPECT_EQ(listed[0], "> testObj.");
    EXPECT_EQ(listed[1], "testObj.add ");
    EXPECT_EQ(listed[2], "testObj.scale ");
    EXPECT_EQ(std::count(listed.begin(), listed.end(), "testObj.toggled "), 0); // inactive
    EXPECT_EQ(std::count(listed.begin(), listed.end(), "testObj.level "), 1);
    EXPECT_EQ(console.getEditLine(), "testObj.");

    // The third Tab on an unchanged line prints the same members again, now with parameters and
    // result, which is why both lists have the same length.
    Lines signatures = tab();
    ASSERT_EQ(signatures.size(), listed.size());
    EXPECT_EQ(signatures[0], "> testObj.");
    EXPECT_EQ(signatures[1], "testObj.add  int int -> int");
    // Exactly once, so a member listed twice fails as well as a missing one.
    auto has = [&](const std::string& s) { return std::count(signatures.begin(), signatures.end(), s) == 1; };
    EXPECT_TRUE(has("testObj.count  [int int] -> int"));
    EXPECT_TRUE(has("testObj.level  [int] -> int"));
    EXPECT_TRUE(has("testObj.version  -> int"));
    EXPECT_TRUE(has("testObj.record  std::string -> void"));

    // After the signatures, further Tabs on the same line stay silent.
    EXPECT_TRUE(tab().empty());
    EXPECT_TRUE(tab().empty());
}

TEST_F(TabCompletionTest, MethodCompletionAndCommonPrefix)
{
    // Object and method are both matched without regard to case. A single match is written out
    // with a space after it, ready for the arguments.
    type("testobj.SC");
    tab();
    EXPECT_EQ(console.getEditLine(), "testObj.scale ");

    console.handleKey(0x7F);
    type("testObj.n"); // nest, name, negate: the shared "ne" is not all of them
    tab();
    EXPECT_EQ(console.getEditLine(), "testObj.n");
    console.handleKey(0x7F);
    type("testObj.ne"); // nest, negate
    tab();
    EXPECT_EQ(console.getEditLine(), "testObj.ne");
    console.handleKey(0x7F);
    type("testObj.neg");
    tab();
    EXPECT_EQ(console.getEditLine(), "testObj.negate ");
    // The argument follows directly, because the completion already ended with a space.
    type("1");
    console.handleKey(0x0D);
    EXPECT_EQ(takeOutput().back(), "0");

    // Nothing matches: the line stays.
    type("testObj.zzz");
    EXPECT_TRUE(tab().empty());
    EXPECT_EQ(console.getEditLine(), "testObj.zzz");
}

TEST_F(TabCompletionTest, FullAccessMembersNeedFullAccess)
{
    type("Admin.se");
    tab();
    // The only match needs full access, so it isn't completed and the line doesn't give it away.
    // The same text completes once the level is 3.
    EXPECT_EQ(console.getEditLine(), "Admin.se");
    console.setAccessLevel(3);
    tab();
    EXPECT_EQ(console.getEditLine(), "Admin.secret ");
}

TEST_F(TabCompletionTest, EmptyLineListsEveryObjectOnce)
{
    tab();
    // The text the first Tab leaves is read back and not assumed, since the prompt line of the
    // second Tab has to repeat it.
    const std::string afterFirst = console.getEditLine();
    Lines listed = tab();
    ASSERT_FALSE(listed.empty());
    EXPECT_EQ(listed[0], "> " + afterFirst);
    // An object with many members, such as testObj, still gets one entry.
    EXPECT_EQ(std::count(listed.begin(), listed.end(), "testObj."), 1);
    EXPECT_EQ(std::count(listed.begin(), listed.end(), "Admin."), 1);
    EXPECT_EQ(std::count(listed.begin(), listed.end(), "dup."), 1);
    // Object mode prints no signatures and no prompt line on the third Tab.
    EXPECT_TRUE(tab().empty());
}

TEST_F(TabCompletionTest, SecondWordStopsCompletion)
{
    type("testObj.add 1");
    EXPECT_TRUE(tab().empty());
    EXPECT_TRUE(tab().empty()); // no length was recorded, so no repeat
    EXPECT_EQ(console.getEditLine(), "testObj.add 1");

    // A line whose length equals the one an earlier Tab recorded counts as a repeat.
    console.handleKey(0x7F);
    type("testO");
    tab(); // "testObj." recorded, length 8
    // Clearing the line doesn't forget the recorded length of 8, which is what the next Tab
    // compares with.
    console.handleKey(0x7F);
    type("dup.t xy"); // eight characters, two words
    Lines out = tab();
    // As a repeat the Tab prints the prompt line, but no member fits the text, so nothing follows
    // it and the line is left as typed.
    EXPECT_EQ(out, (Lines{"> dup.t xy"}));
    EXPECT_EQ(console.getEditLine(), "dup.t xy");
}
} // namespace
