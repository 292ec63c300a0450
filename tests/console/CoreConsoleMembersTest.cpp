// The "Console" and "Utils" console objects, called through the interpreter as scripts
// and typed lines call them.
#include "ConsoleTestSupport.h"

#include "console/ConsoleRegistry.h"
#include "console/CoreConsoleMembers.h"
#include "console/GameInputSnapshot.h"

#include <gtest/gtest.h>

using namespace vesk::tyr3;
using namespace vesk::tyr3::io;

namespace
{
// Joins the gtest fixture to the console fixture. The console base is built before the constructor
// body, so the memory runner and the test members are in place when the core members are added.
class CoreMembersTest : public ::testing::Test, public consoletest::ConsoleFixtureBase
{
protected:
    CoreMembersTest()
    {
        static bool registered = consoleRegistry().registerMethods(coreConsoleMethods());
        (void)registered;
        // High enough for the members under test; EndUserAccessIsRefused lowers it to 1 to see
        // them refused.
        console.setAccessLevel(3);
    }
    // Runs one line in the fixture's console and answers its result text.
    std::string call(const std::string& line)
    {
        // Holds the member's answer, or the error text when the call is refused, so tests compare
        // both in the same way.
        std::string out;
        console.execute(line + "\n", out, false, false, false, true, false);
        return out;
    }
};

TEST_F(CoreMembersTest, SettingsActOnTheCurrentConsoleOnly)
{
    // Read beforehand, so the later comparison holds whatever the main console was set to.
    const bool mainEcho = mainConsole->getEcho();
    EXPECT_EQ(call("Console.echo"), "1");
    call("Console.echo 0");
    EXPECT_FALSE(console.getEcho());
    EXPECT_EQ(mainConsole->getEcho(), mainEcho);
    // Object and member names are matched without regard to case.
    EXPECT_EQ(call("console.ECHO"), "0");

    call("Console.echoErrors 0");
    EXPECT_FALSE(console.getEchoErrors());
    call("Console.useRelativePaths 1");
    EXPECT_TRUE(console.getUseRelativePaths());
    EXPECT_EQ(call("Console.useRelativePaths"), "1");
    // A text of several words stores its first word.
    console.setVariable("v_path", "levels/harbour/ and more");
    // Without quotes v_path is read as a variable, so the member receives its value and not the
    // name.
    call("Console.workingPath v_path");
    EXPECT_EQ(console.getWorkingPath(), "levels/harbour/");
    EXPECT_EQ(call("Console.workingPath"), "levels/harbour/");
    call("Console.maxLineSize 40");
    EXPECT_EQ(console.getMaxLineSize(), 40);
    EXPECT_EQ(call("Console.maxLineSize"), "40");
    call("Console.maxCommandHistorySize 3");
    EXPECT_EQ(console.getMaxCommandHistorySize(), 3u);
    // The get and set forms of a variable.
    call("Console.setMaxLineSize 50");
    // The get and set prefixes reach the same setting as the plain name; getActiveMethods lists
    // only the plain one.
    EXPECT_EQ(call("Console.getMaxLineSize"), "50");
}

TEST_F(CoreMembersTest, MaxHistorySizeDropsTheOldestLines)
{
    for (int i = 0; i < 50; ++i)
        console.print("line" + std::to_string(i));
    // Lowering the limit trims the stored lines at once: of line0 to line49, the ten from line40
    // on remain.
    call("Console.maxHistorySize 10");
    // An assertion, because front() on an empty list would be undefined.
    ASSERT_EQ(console.getOutputLines().size(), 10u);
    EXPECT_EQ(console.getOutputLines().front(), "line40");
    EXPECT_EQ(call("Console.maxHistorySize"), "10");
}

TEST_F(CoreMembersTest, EndUserAccessIsRefused)
{
    // Applies to lines executed directly. The script further down runs with total access, so the
    // same command succeeds there while the console is still at level 1.
    console.setAccessLevel(1);
    std::string out;
    console.execute("Console.echo 0\n", out, false, false, false, true, false);
    EXPECT_EQ(out, "Unauthorised method!");
    EXPECT_TRUE(console.getEcho());
    std::string result;
    runScript("Console.echo 0", result);
    EXPECT_FALSE(console.getEcho());
}

TEST_F(CoreMembersTest, RunPassesArgumentsAndAnswersWhetherItRan)
{
    consoletest::scriptFiles()["sub.con"] =
        "testObj.record v_noArg\ntestObj.record v_arg2\ntestObj.record v_arg4";
    // "sub" has no dot, so the runner looks up "sub.con". The four texts make v_noArg 4 and fill
    // v_arg1 to v_arg4.
    EXPECT_EQ(call("Console.run sub first second third fourth"), "1");
    EXPECT_EQ(consoletest::recorded(), (std::vector<std::string>{"4", "second", "fourth"}));
    consoletest::recorded().clear();
    EXPECT_EQ(call("Console.run sub"), "1");
    // The second run sees empty texts, not "second" and "fourth" from the first, because the
    // runner sets the argument variables afresh.
    EXPECT_EQ(consoletest::recorded(), (std::vector<std::string>{"0", "", ""}));
    EXPECT_EQ(call("Console.run missing"), "0");
    // Six texts are more than the member takes.
    EXPECT_NE(call("Console.run sub a b c d e"), "1");
    // Back at depth 0, which shows that the runs closed the levels they opened, and that the
    // missing file and the refused call left none behind.
    EXPECT_EQ(console.getDepth(), 0);
}

TEST_F(CoreMembersTest, ListingsDefaultToEveryVariableOrConstant)
{
    console.setVariable("v_alpha", "1");
    console.setVariable("v_beta", "2");
    console.setConstant("c_gamma", "3");
    // Quoted, so that the prefix is not read as a variable.
    EXPECT_EQ(call("Console.listVariables"), call("Console.listVariables \"v_\""));
    // The exact text also fixes the format, a name, a space and the value on each line, and shows
    // that c_gamma is kept out of the variable list.
    EXPECT_EQ(call("Console.listVariables"), "v_alpha 1\nv_beta 2\n");
    EXPECT_EQ(call("Console.listVariables \"v_b\""), "v_beta 2\n");
    EXPECT_EQ(call("Console.listConstants"), "c_gamma 3\n");
}

TEST_F(CoreMembersTest, BindKeyToConsoleScript)
{
    consoletest::scriptFiles()["bound.con"] = "testObj.record pressed";
    // Slot numbers start at 1, so 0 is refused, as is 6 beyond the upper end.
    EXPECT_EQ(call("Console.bindKeyToConsoleScript 0 bound"), "0");
    EXPECT_EQ(call("Console.bindKeyToConsoleScript 6 bound"), "0");
    EXPECT_EQ(call("Console.bindKeyToConsoleScript 1 bound"), "1");
    GameInputSnapshot inputs;
    // Stands for the key of slot 1 being held down; handleScriptKeys then runs the bound script
    // before it returns, so the record can be checked directly.
    inputs.set(GameInputScript1, 1.0f);
    console.handleScriptKeys(inputs);
    EXPECT_EQ(consoletest::recorded(), (std::vector<std::string>{"pressed"}));
}

TEST_F(CoreMembersTest, QuestionsAboutMembers)
{
    // Compared letter for letter with the console's answer, so it must keep this spelling.
    const std::string invalid = "ERROR: Objectname or/and functionname are invalide";
    // An empty answer is valid and differs from the error text: "version" exists but takes no
    // arguments. "toggled" gives the error because the fixture switches its flag off, so an
    // inactive member is treated like an unknown one.
    const std::pair<std::string, std::string> cases[] = {
        {"Console.getArgumentTypes Console run",
         "std::string std::string std::string std::string std::string"},
        {"Console.getArgumentTypes utils mathExprF", "float std::string float"},
        {"Console.getArgumentTypes testObj version", ""},
        {"Console.getArgumentTypes Console nothing", invalid},
        {"Console.getArgumentTypes testObj toggled", invalid}, // not active
        {"Console.getReturnType Console bindKeyToConsoleScript", "bool"},
        {"Console.getReturnType testObj record", "void"},
        {"Console.getReturnType Console getEcho", "bool"},
        {"Console.getReturnType nobody nothing", invalid},
        {"Console.isDynamic Console echo", "0"},
        {"Console.isDynamic Utils modI", "0"},
        {"Console.isDynamic testObj add", "1"},
        {"Console.isDynamic Console nothing", invalid},
    };
    for (const auto& [line, answer] : cases)
        EXPECT_EQ(call(line), answer) << line;
}

TEST_F(CoreMembersTest, ActiveMethodsInRegistrationOrder)
{
    // The order is that of registration, so adding or moving a member of this object means
    // changing this text too.
    const std::string consoleMembers =
        "workingPath\nrun\necho\nechoErrors\nlistVariables\nlistConstants\n"
        "bindKeyToConsoleScript\ngetArgumentTypes\ngetReturnType\nisDynamic\n"
        "getActiveMethods\nmaxLineSize\nmaxHistorySize\nmaxCommandHistorySize\n"
        "useRelativePaths\n";
    EXPECT_EQ(call("Console.getActiveMethods Console"), consoleMembers);
    EXPECT_EQ(call("Console.getActiveMethods console"), consoleMembers);
    EXPECT_EQ(call("Console.getActiveMethods Utils"),
              "modI\nsetV3X\nsetV3Y\nsetV3Z\ngetV3X\ngetV3Y\ngetV3Z\nexpr\nmathExprI\nmathExprF\nmathExprV2\n"
              "mathExprV3\nmathExprV4\n");
    // An unknown object gives an empty list here, not the error text that the other questions
    // answer.
    EXPECT_EQ(call("Console.getActiveMethods nobody"), "");
    // Two members share the key but one is never active, so the name appears once.
    const std::string dup = call("Console.getActiveMethods dup");
    EXPECT_EQ(dup, "target\n");
    EXPECT_EQ(call("Console.getActiveMethods testObj").find("toggled"), std::string::npos);
}

TEST_F(CoreMembersTest, UtilsCalculations)
{
    // The remainder takes the sign of the dividend, so -7 and 3 give -1 while 7 and -3 give 1. A
    // zero divisor answers 0, and so does the lowest i32 with -1, a pair for which the plain C++
    // operator is undefined. An unknown operator or a missing operand makes expr answer 0. Vectors
    // are read with slashes or commas but written with slashes, and "mul" on two of them yields
    // zeros.
    const std::pair<std::string, std::string> cases[] = {
        {"Utils.modI 7 3", "1"},
        {"Utils.modI -7 3", "-1"},
        {"Utils.modI 7 -3", "1"},
        {"Utils.modI 7 0", "0"},
        {"Utils.modI -2147483648 -1", "0"},
        {"Utils.setV3X 1/2/3 9", "9/2/3"},
        {"Utils.setV3Y 1/2/3 9", "1/9/3"},
        {"Utils.setV3Z 1/2/3 9", "1/2/9"},
        {"Utils.getV3X 1/2/3", "1"},
        {"Utils.getV3Y 1/2/3", "2"},
        {"Utils.getV3Z 1/2/3", "3"},
        {"Utils.expr 1", "1"},
        {"Utils.expr 0", "0"},
        {"Utils.expr 3 greaterThan 2", "1"},
        {"Utils.expr abc == abc", "1"},
        {"Utils.expr not 1", "0"},
        {"Utils.expr 1 nonsense 2", "0"},
        {"Utils.expr 1 and", "0"},
        // The arithmetic itself is tabled in ConsoleExpressionTest; these rows show that
        // each member reads its operands and writes its result.
        {"Utils.mathExprI -6 mul 7", "-42"},
        {"Utils.mathExprF 1 / 4", "0.25"},
        {"Utils.mathExprV2 1/2 add 3/4", "4/6"},
        {"Utils.mathExprV3 1/2/3 - 1/1/1", "0/1/2"},
        {"Utils.mathExprV4 1/1/1/1 - 1/2/3/4", "0/-1/-2/-3"},
        {"Utils.mathExprV4 1,2,3,4 + 0.5/0/0/0", "1.5/2/3/4"},
        {"Utils.mathExprV2 1/2 mul 3/4", "0/0"},
    };
    // The streamed line names the failing row, since the rows share one expectation.
    for (const auto& [line, answer] : cases)
        EXPECT_EQ(call(line), answer) << line;
}

TEST_F(CoreMembersTest, ResultsReachScriptVariables)
{
    std::string result;
    // The first call stores 20 - 8 = 12 in v_r, and the second stores 12 modulo 5 = 2 in v_result,
    // which the memory runner hands back as the script's result.
    runScript("var v_r\nUtils.mathExprI 20 sub 8 -> v_r\nUtils.modI v_r 5 -> v_result", result);
    EXPECT_EQ(result, "2");
}
} // namespace
