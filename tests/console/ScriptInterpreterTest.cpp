// The script interpreter: a whole script with every block kind, then the edge cases of
// blocks, loops, variables, arrows, access and nesting, each as a short script.
#include "ConsoleTestSupport.h"

#include "console/ConsoleBinding.h"
#include "console/ConsoleRegistry.h"
#include "platform/win32/StopSignals.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

using namespace vesk::tyr3;
using namespace vesk::tyr3::io;

namespace
{
using Lines = std::vector<std::string>;

// Joins the gtest fixture to the console fixture, so a test body can use the console, its script
// runner and its collected output directly. Tests that need the raw output, with the file names in
// the error lines, call takeOutput themselves instead of runAndCollect.
class ScriptTest : public ::testing::Test, public consoletest::ConsoleFixtureBase
{
protected:
    // The script's echoes as their text and its errors as "E:" + message.
    Lines runAndCollect(const std::string& text, std::string* result = nullptr)
    {
        console.setMaxLineSize(1000);
        std::string r;
        runScript(text, r);
        if (result) *result = r;
        Lines got;
        for (const std::string& line : takeOutput())
        {
            // The cut lengths are those of the prefixes: "Echo: " is 6 characters and "Error
            // test.con: " is 16. The "Error test.con (" lines, which quote the failing script
            // line, are dropped. Anything else is kept behind a "?", so an error of an included
            // file, such as "Error twice.inc: ...", still shows up and fails a comparison that did
            // not expect it.
            if (line.rfind("Echo: ", 0) == 0)
                got.push_back(line.substr(6));
            else if (line.rfind("Error test.con: ", 0) == 0)
                got.push_back("E:" + line.substr(16));
            else if (line.rfind("Error test.con (", 0) != 0)
                got.push_back("?" + line);
        }
        // Whatever the script left open, a finished run must be back at depth 0. This covers the
        // cases with unterminated blocks and with refused ifs and loops too, because they all go
        // through here.
        EXPECT_EQ(console.getDepth(), 0);
        return got;
    }
};

TEST_F(ScriptTest, WholeScript)
{
    // Three passes take v_sum from 0 over 10 and 20 to 30 and v_i to 3. The first if then takes
    // its own branch, and the second falls through to its elseIf, because 3 != 3 is false and 3 >=
    // 3 is true, which joins "3+3". Both rem blocks hold a record call that must leave no trace,
    // one at the top and one inside the loop body.
    const char* script = R"(rem A script that uses every kind of line.
beginRem
testObj.record never
endRem
const c_limit = 3
var v_i = 0
var v_sum = 0
var v_text
while v_i < c_limit
  testObj.add v_sum 10 -> v_sum
  testObj.add v_i 1 -> v_i
  beginRem
  testObj.record "not in the loop"
  endRem
endWhile
echo sum= v_sum
if v_sum == 30
  testObj.record thirty
elseIf v_sum > 30
  testObj.record more
else
  testObj.record less
endIf
if v_i != 3
  testObj.record wrong
elseIf v_i >= c_limit
  testObj.join v_i c_limit -> v_text
else
  testObj.record wrong
endIf
echo v_text
testObj.offset 1/2/3 v_i -> "v_vec"
echo v_vec
testObj.negate 0 -> "v_flag"
if not v_flag
  testObj.record unreachable
endIf
testObj.code A -> "v_code"
testObj.half 5 -> "v_half"
echo v_code " " v_half
testObj.record "done all"
v_result = v_sum
)";
    std::string result;
    // Echo puts its arguments together with nothing between them, hence "sum=30". The space inside
    // a quoted argument comes out as an underscore, which gives "65_2.5" here and "done_all" in
    // the recorded calls below.
    EXPECT_EQ(runAndCollect(script, &result), (Lines{"sum=30", "3+3", "4/5/6", "65_2.5"}));
    EXPECT_EQ(consoletest::recorded(), (Lines{"thirty", "done_all"}));
    // The script's last line assigns v_result, and that value is what the run hands back.
    EXPECT_EQ(result, "30");
    std::string unused;
    EXPECT_FALSE(console.findVariable("v_sum", unused)); // the run's level is gone
}

// One script with the output it must give. It serves both the table of edge cases and the loop
// cases further down, which build some of their scripts at run time; that is why the script is a
// std::string.
struct ScriptCase
{
    const char* name;
    std::string script;
    // In the form runAndCollect returns: echoes as plain text, errors as "E:" plus the message, in
    // the order they were put out.
    Lines expected;
};

// Some rules are easy to miss in the strings. A second var reports an error yet assigns its value,
// while a second const keeps the first. After an arrow, an unquoted variable must exist and a
// quoted name creates it. A refused if swallows its block up to its endIf. The nesting cases sit
// just past a limit: with eleven beginRem the last is refused, so ten endRem suffice; the ninth
// nested if is refused, and so is a while inside eight ifs.
const ScriptCase scriptCases[] = {
    {"blank lines", "\n   \n\t\necho x", {"x"}},
    {"return ends the script", "if 1\nreturn\nendIf\necho after", {}},
    {"skipped nested block", "if 0\nif 1\necho a\nelse\necho b\nendIf\necho c\nelse\necho d\nendIf", {"d"}},
    {"elseIf after taken branch", "if 1\necho a\nelseIf 5 gt 3\necho b\nendIf", {"a"}},
    {"elseIf still resolves", "if 1\nelseIf v_nope\nendIf", {"E:Unknown variable v_nope!"}},
    {"elseIf chain",
     "if 0\nelseIf 0\nelseIf 1\necho third\nelseIf 1\necho fourth\nelse\necho fifth\nendIf",
     {"third"}},
    {"nested loops",
     "var v_i = 0\nvar v_n = 0\nwhile v_i < 2\ntestObj.add v_i 1 -> v_i\nvar v_j = 0\nwhile v_j < 3\n"
     "testObj.add v_j 1 -> v_j\ntestObj.add v_n 1 -> v_n\nendWhile\nendWhile\necho v_n",
     {"6"}},
    {"endless loop stops",
     "var v_c = 0\nwhile 1\ntestObj.add v_c 1 -> v_c\nendWhile\necho v_c",
     {"E:Number of loops in while loop exceeded 1000, breaking!!", "1000"}},
    {"loop variables are per pass",
     "var v_k = 0\nwhile v_k < 2\nvar v_tmp = 1\ntestObj.add v_k 1 -> v_k\nendWhile\necho v_k",
     {"2"}},
    {"return ends one pass",
     "var v_k = 0\nwhile v_k < 3\ntestObj.add v_k 1 -> v_k\nreturn\necho never\nendWhile\necho v_k",
     {"3"}},
    {"a level used again starts without the variables of its last use",
     "if 1\nvar v_a = 1\nvar v_b = 2\nvar v_q = 0\nendIf\nif 1\nvar v_z = 26\nvar v_c = 3\nvar v_m = 13\n"
     "echo v_c\necho v_m\necho v_z\necho v_a\necho v_b\nendIf",
     {"3", "13", "26", "E:Unknown variable v_a!", "E:Unknown variable v_b!"}},
    {"a pass's variables are named in any case and made anew",
     "var v_k = 0\nwhile v_k < 3\nif v_k = 1\necho v_tmp\nendIf\nvar v_Tmp = v_k\nvar v_TMP = 9\necho v_tmp\n"
     "testObj.add v_k 1 -> v_k\nendWhile",
     {"E:Variable redefinition \"v_TMP\"!", "9", "E:Unknown variable v_tmp!", "E:Variable redefinition \"v_TMP\"!",
      "9", "E:Variable redefinition \"v_TMP\"!", "9"}},
    {"many variables on one level are found in any case",
     "var v_a0 = 0\nvar v_a1 = 1\nvar v_a2 = 2\nvar v_a3 = 3\nvar v_a4 = 4\nvar v_a5 = 5\nvar v_a6 = 6\n"
     "var v_a7 = 7\nvar v_a8 = 8\necho V_A7\necho v_a0\nv_A8 = x\necho v_a8\nvar V_a3 = 30\necho v_a3\necho v_b",
     {"7", "0", "x", "E:Variable redefinition \"V_a3\"!", "30", "E:Unknown variable v_b!"}},
    {"var redefinition", "var v_x = 1\nvar v_x = 2\necho v_x", {"E:Variable redefinition \"v_x\"!", "2"}},
    {"const redefinition",
     "const c_x = 1\nconst c_x = 2\necho c_x",
     {"E:Constant redefinition \"c_x\"!", "1"}},
    {"var syntax",
     "var v_x =\nvar x\nvar \"v_q\"",
     {"E:\"var\" syntax: (variableName [= initValue])!", "E:The variable name must begin with \"v_\"!",
      "E:'\"' not allowed in arg 0!"}},
    {"const syntax",
     "const c_x\nconst x = 1",
     {"E:\"const\" syntax: (constName = value)!", "E:The constant name must begin with \"c_\"!"}},
    {"arrow to undefined variable", "testObj.add 1 2 -> v_new", {"E:Unknown variable v_new!"}},
    {"arrow to quoted name", "testObj.add 1 2 -> \"v_new\"\necho v_new", {"3"}},
    {"arrow errors",
     "testObj.add 1 2 ->\nvar v_a\nvar v_b\ntestObj.add 1 2 -> v_a v_b\ntestObj.add 1 2 -> x",
     {"E:A variable is required after \"->\"!", "E:There can only be one variable after \"->\"!",
      "E:The variable after \"->\" must have a name that begins with \"v_\"!"}},
    {"echo arrow", "var v_e\necho a b -> v_e\necho v_e", {"ab"}},
    {"no execution still checks",
     "beginNoExecution\ntestObj.add 1\ntestObj.record x\nvar v_x = 4\nendNoExecution\necho v_x",
     {"E:Too few arguments, the min no of arguments is 2!", "4"}},
    {"operator in variable",
     "var v_op = >\nwhile 2 v_op 1\nendWhile\nif 2 v_op 1\necho yes\nendIf",
     {"E:Error: Unknown operand in expression \"v_op\"!",
      "E:Can not have a \"endWhile\" without a \"while\"!", "yes"}},
    {"variable line with arrow",
     "var v_x = 1\nvar v_y\nv_x -> v_y\nv_x = 5\necho v_x",
     {"E:Wrong syntax!", "5"}},
    {"skipped lines are not split", "if 0\necho v_undefined \"open\nendIf\necho ok", {"ok"}},
    {"constant line with argument", "const c_a = 1\nc_a 2", {"E:Wrong syntax!"}},
    {"unknown words",
     "hello\nv_unknown\nc_unknown",
     {"E:Wrong syntax!", "E:Unknown variable v_unknown!", "E:Unknown constant c_unknown!"}},
    {"block word errors",
     "endRem\nendNoExecution\nendIf\nelse\nelseIf 1\nendWhile\nendWhile x\nif\nif 1 2 3 4\nwhile\nwhile 1 2 "
     "3 4\n"
     "if 1\nelse\nelse\nelseIf 1\nelse x\nendIf x\nendIf",
     {"E:Can not have a \"endRem\" without a \"beginRem\"!",
      "E:Can not have a \"endNoExecution\" without a \"beginNoExecution\"!",
      "E:Can not have an \"endIf\" without an \"if\"!", "E:Can not have an \"else\" without an \"if\"!",
      "E:Can not have an \"elseIf\" without an \"if\"!", "E:Can not have a \"endWhile\" without a \"while\"!",
      "E:\"endWhile\" takes no arguments!", "E:\"if\" requires a expression!",
      "E:Syntax error in boolean expression!", "E:\"while\" requires a expression!",
      "E:Syntax error in boolean expression!", "E:Can not have an \"else\" after an \"else\"!",
      "E:Can not have an \"elseIf\" after an \"else\"!", "E:\"else\" takes no arguments!",
      "E:\"endIf\" takes no arguments!"}},
    {"rem depth",
     "beginRem\nbeginRem\nbeginRem\nbeginRem\nbeginRem\nbeginRem\nbeginRem\nbeginRem\nbeginRem\nbeginRem\n"
     "beginRem\nendRem\nendRem\nendRem\nendRem\nendRem\nendRem\nendRem\nendRem\nendRem\nendRem\necho out",
     {"E:\"beginRem\" max depth has been reached!", "out"}},
    {"rem lines inside a recorded loop act at once",
     "var v_k = 0\nwhile v_k < 1\nbeginRem\nendWhile\nendRem\ntestObj.add v_k 1 -> v_k\nendWhile\necho v_k",
     {"1"}},
    {"if at the deepest level is refused whole",
     "if 1\nif 1\nif 1\nif 1\nif 1\nif 1\nif 1\nif 1\nif 1\necho inside\nif 1\nendIf\nelse\necho "
     "else\nendIf\n"
     "echo level9\nendIf\nendIf\nendIf\nendIf\nendIf\nendIf\nendIf\nendIf\necho level1",
     {"E:\"if\" max depth has been reached!", "level9", "level1"}},
    {"loop at the deepest level is refused",
     "if 1\nif 1\nif 1\nif 1\nif 1\nif 1\nif 1\nif 1\nwhile 1\necho pass\nendWhile\necho after",
     {"E:\"while\" max depth has been reached!", "after"}},
    {"unterminated blocks", "if 1\nwhile 1\nbeginRem\necho x", {}},
    {"run arguments",
     "run\nrun a b c d e f g h i j",
     {"E:\"run/include\" requires atleast 1 argument (filename [arg1 arg2 arg3 arg4])!", "E:"}},
    {"missing file",
     "run nothing\ninclude \"no file\"",
     {"E:Could not open file: nothing.con!", "E:Could not open file: no_file.inc!"}},
};

TEST_F(ScriptTest, EdgeCases)
{
    // The cases share one console, and many of them declare the same names, such as v_k or v_x. A
    // variable left over from one script would show up as a redefinition error in a later one.
    for (const auto& c : scriptCases)
    {
        // The recorded calls live outside the fixture's console, so they are emptied before each
        // script.
        consoletest::recorded().clear();
        EXPECT_EQ(runAndCollect(c.script), c.expected) << c.name;
        // No script of the table may reach testObj.record. The one that names it does so between
        // beginNoExecution and endNoExecution, where argument counts are still checked and var
        // still takes effect, but the member must not be called.
        EXPECT_TRUE(consoletest::recorded().empty()) << c.name;
    }
}

TEST_F(ScriptTest, TopLevelRules)
{
    // The rows depend on their order: "v_top = new" changes what the next "v_top" reads. The
    // assignment itself is Quiet and still gives the earlier "value" as its result.
    struct Case
    {
        const char* line;
        LineResult code;
        const char* result;
    } cases[] = {
        {"", LineResult::Quiet, ""},
        {"beginRem", LineResult::Failed, "\"beginRem\" not allowed on the highest level!"},
        {"beginNoExecution", LineResult::Failed, "\"beginNoExecution\" not allowed on the highest level!"},
        {"return", LineResult::Failed, "\"return\" not allowed on the highest level!"},
        {"while 1", LineResult::Failed, "\"while\" not allowed on the highest level!"},
        {"if 1", LineResult::Failed, "\"if\" not allowed on the highest level!"},
        {"v_top", LineResult::Done, "value"},
        {"c_top", LineResult::Done, "7"},
        {"v_top = new", LineResult::Quiet, "value"},
        {"v_top", LineResult::Done, "new"},
        {"REM anything", LineResult::Quiet, ""},
        // A run needs full access; refused aloud, as a privileged member is.
        {"run script", LineResult::Failed, "Unauthorised method!"},
    };
    // Set from code, not by a script line, so both names exist at the top level before the first
    // row reads them.
    console.setVariable("v_top", "value");
    console.setConstant("c_top", "7");
    for (const auto& c : cases)
    {
        // A fresh string for each row. A text left from the row before, such as "new", would
        // otherwise stand in the result of a row that expects it empty.
        std::string result;
        // The last argument is the access the line runs with; 1 is that of an end user, which is
        // why the "run script" row is refused before any file is looked for.
        EXPECT_EQ(console.executeLine(c.line, result, 1), c.code) << c.line;
        EXPECT_EQ(result, c.result) << c.line;
    }
}

TEST_F(ScriptTest, RunPassesArgumentsAndResult)
{
    // The file records its argument count and its third argument, then returns its first. The
    // empty quoted argument in the call below still counts and holds its place, so v_noArg is 3
    // and v_arg3 is "third".
    consoletest::scriptFiles()["sub.con"] =
        "testObj.record v_noArg\ntestObj.record v_arg3\nv_result = v_arg1";
    std::string result;
    // Run with access 3, since run is refused to an end user. The name after the arrow is quoted
    // because v_out does not exist yet. The result is both returned to the caller and stored in
    // the variable.
    EXPECT_EQ(console.executeLine("run sub first \"\" third -> \"v_out\"", result, 3), LineResult::Done);
    EXPECT_EQ(result, "first");
    EXPECT_EQ(consoletest::recorded(), (Lines{"3", "third"}));
    std::string out;
    ASSERT_TRUE(console.findVariable("v_out", out));
    EXPECT_EQ(out, "first");
    EXPECT_FALSE(console.findVariable("v_arg1", out)); // the run's level is gone
}

TEST_F(ScriptTest, IncludeSharesTheLevel)
{
    // A return in an included file ends the script that included it as well, so the echo is not
    // reached and not even its unknown v_arg1 is reported.
    consoletest::scriptFiles()["part.inc"] = "return";
    EXPECT_EQ(runAndCollect("var v_a = 1\ninclude part\necho v_arg1 v_a"), Lines{});
    consoletest::scriptFiles()["part.inc"] = "var v_fromInclude = 5";
    // The variable made in the file and the argument passed to it both stay visible after the
    // include, and are echoed together as "5x". With run they would be gone, as the test above
    // shows for v_arg1.
    EXPECT_EQ(runAndCollect("include part x\necho v_fromInclude v_arg1"), Lines{"5x"});
}

TEST_F(ScriptTest, IncludedFileKeepsTheAccessOfTheLineThatIncludedIt)
{
    // Two lines that both need more than end-user access: a privileged member and a run. The
    // quoted arrow would create v_got if the member were called.
    consoletest::scriptFiles()["admin.inc"] = "Admin.secret -> \"v_got\"\nrun admin.inc";
    std::string result;
    // An end-user line: the file's lines get end-user access only.
    EXPECT_EQ(console.executeLine("include admin", result, 1), LineResult::Done);
    // Read raw, because these errors carry the name admin.inc and the index of the line, counted
    // from 0. Both lines of the file are refused, so the first failure does not end it, and the
    // include itself still reports Done.
    EXPECT_EQ(takeOutput(),
              (Lines{"Error admin.inc (0): Admin.secret -> \"v_got\"", "Error admin.inc: Unauthorised method!",
                     "Error admin.inc (1): run admin.inc", "Error admin.inc: Unauthorised method!"}));
    std::string got;
    EXPECT_FALSE(console.findVariable("v_got", got));
    // From a script line (total access) the same file runs fully.
    consoletest::scriptFiles()["admin.inc"] = "Admin.secret -> \"v_got\"";
    // The include shares the caller's level, here the top one, so v_got can be found after the
    // call.
    EXPECT_EQ(console.executeLine("include admin", result, 3), LineResult::Done);
    ASSERT_TRUE(console.findVariable("v_got", got));
    EXPECT_EQ(got, "granted");
    // A script file run by code runs with total access again.
    std::string scriptResult;
    runAndCollect("Admin.secret -> \"v_seen\"\nv_result = v_seen", &scriptResult);
    EXPECT_EQ(scriptResult, "granted");
}

TEST_F(ScriptTest, LoopBodiesRunWithTheConsolesOwnAccess)
{
    // A script's own lines have total access, but the lines between while and endWhile are checked
    // against the access level set on the console. The fixture's level lets testObj.add through
    // and refuses Admin.secret, so the loop still counts up and ends after one pass with one
    // error.
    EXPECT_EQ(runAndCollect("var v_k = 0\nwhile v_k < 1\ntestObj.add v_k 1 -> v_k\nAdmin.secret\nendWhile"),
              Lines{"E:Unauthorised method!"});
    console.setAccessLevel(2);
    EXPECT_EQ(runAndCollect("var v_k = 0\nwhile v_k < 1\ntestObj.add v_k 1 -> v_k\nAdmin.secret\nendWhile"),
              Lines{});
}

TEST_F(ScriptTest, SelfIncludingFileStops)
{
    consoletest::scriptFiles()["self.inc"] = "include self";
    console.setMaxLineSize(1000);
    std::string result;
    // Called directly and not through runAndCollect, so that the message can be matched with the
    // name self.inc in it. The line size and the depth check that runAndCollect would provide are
    // therefore repeated here.
    runScript("include self\necho survived", result);
    Lines got = takeOutput();
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.back(), "Echo: survived");
    EXPECT_NE(std::find(got.begin(), got.end(), "Error self.inc: Script files nested too deep!"), got.end());
    EXPECT_EQ(console.getDepth(), 0);
}

// The work of one call (here a script file the program runs) is bounded whatever its few
// lines hold: self-including files, loops inside loops, loop bodies of garbage and values
// that double on each pass all stop at the call's budget, the call's own later lines still
// run, and the next call has the whole budget again.
TEST_F(ScriptTest, TheWorkOfOneCallIsBounded)
{
    // Ten recorded calls for one endWhile, so that nearly all the lines run again leave a record.
    // That lets the case set a lower bound of eight tenths of the line budget besides the budget
    // itself as the upper one.
    const std::string garbageBody = []
    {
        std::string body;
        for (int i = 0; i < 10; ++i)
            body += "testObj.record y\n";
        return body;
    }();
    struct Case
    {
        const char* what;
        std::string script;
        const char* message;
        // Bounds on the calls recorded during the case. The lower one shows that the work was not
        // cut off far too early, the upper one that it was cut off at all.
        std::size_t fewestRecords, mostRecords;
    };
    // The inner loop stops after 1000 passes, so 100000 nested passes allow about 100 outer ones,
    // hence 99 to 100 records. The echo case doubles "ab" from 2 characters to 4096, which still
    // fits, and then to 8192, which is refused. The join case adds a "+" each time: 2, 5, 11 and
    // so on to 3071, then 6143. Twenty passes are enough to reach both limits.
    const Case cases[] = {
        {"a file that includes itself twice", "include twice\ninclude once\n",
         "Error twice.inc: Too many lines run again for one call!", 30000,
         Console::MaxRepeatedLinesPerCall / 2},
        {"loops that include a file of no lines",
         "while 1 == 1\nwhile 1 == 1\ninclude empty\nendWhile\nendWhile\n",
         "E:Too many script files run for one call!", 0, 0},
        {"loops inside loops", "while 1 == 1\nwhile 1 == 1\nendWhile\ntestObj.record pass\nendWhile\n",
         "E:Number of loops in nested while loops exceeded 100000, breaking!!", 99, 100},
        {"loop bodies run again", "while 1 == 1\nwhile 1 == 1\n" + garbageBody + "endWhile\nendWhile\n",
         "E:Too many lines run again for one call!", Console::MaxRepeatedLinesPerCall * 8 / 10,
         Console::MaxRepeatedLinesPerCall},
        {"a value doubled on each pass",
         "var v_a = ab\nvar v_n = 0\nwhile v_n < 20\ntestObj.add v_n 1 -> v_n\necho v_a v_a -> "
         "v_a\nendWhile\n",
         "E:A value of 8192 characters is too long for v_a (at most 4096)!", 0, 0},
        {"a member's value doubled on each pass",
         "var v_a = ab\nvar v_n = 0\nwhile v_n < 20\ntestObj.add v_n 1 -> v_n\ntestObj.join v_a v_a -> v_a\n"
         "endWhile\n",
         "E:A value of 6143 characters is too long for v_a (at most 4096)!", 0, 0},
    };
    // The nesting limit alone would not bound this file: it includes itself twice, so the number
    // of files doubles with each level. The budget over the whole call has to stop it.
    consoletest::scriptFiles()["twice.inc"] = "testObj.record x\ninclude twice\ninclude twice";
    consoletest::scriptFiles()["once.inc"] = "testObj.record once";
    consoletest::scriptFiles()["empty.inc"] = "";
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        consoletest::recorded().clear();
        // Made anew for each case, so the warnings counted below belong to this case alone.
        testsupport::LogCapture log;
        // The output starts empty: the last case filled it.
        console.setMaxHistorySize(0);
        console.setMaxHistorySize(1024);
        takeOutput();
        const Lines got = runAndCollect(c.script + "echo survived");
        // An error raised in an included file does not begin with "Error test.con: ", so
        // runAndCollect puts "?" before it. The message is looked for in both forms, and one or
        // more finds will do, since a refused assignment is repeated on the later passes.
        std::string marked = "?";
        marked += c.message;
        EXPECT_GE(std::count(got.begin(), got.end(), c.message) + std::count(got.begin(), got.end(), marked),
                  1)
            << (got.empty() ? std::string() : got.back());
        ASSERT_FALSE(got.empty());
        EXPECT_EQ(got.back(), "survived");
        const std::size_t records = consoletest::recorded().size();
        EXPECT_GE(records, c.fewestRecords);
        EXPECT_LE(records, c.mostRecords);
        // Each budget spent is logged once.
        const auto warnings = log.texts(LogWarning);
        for (const char* budget : {"script files run for one call", "lines run again for one call"})
            EXPECT_LE(std::count_if(warnings.begin(), warnings.end(),
                                    [budget](const std::string& text)
                                    { return text.find(budget) != std::string::npos; }),
                      1)
                << budget;

        // The next call has the whole budget again.
        consoletest::recorded().clear();
        runAndCollect("include once");
        EXPECT_EQ(consoletest::recorded(), Lines{"once"});
    }
}

// Members for the loops below: one switches testObj.toggled on and off, one registers a
// member of a name no earlier run of the test registered.
KV_CONSOLE_METHOD_LIST(loopTestMethods)
KV_CONSOLE_OBJECT(loopTestObject, loopTestMethods, "LoopTest", ConsoleAccess::EndUser);
// Turns testObj.toggled on if it is off and off if it is on. The object is open to end users, so a
// loop body can call it without a raised access level.
KV_CONSOLE_METHOD(loopTestObject, "flip",
                  [] { consoletest::toggledActive() = !consoletest::toggledActive(); });
// The list that LoopTest.appear is to register, or null when there is nothing to do. The test sets
// it; appear clears it, so a call on a later pass does not register the same list again.
ConsoleMethodList* lateMethods = nullptr;
KV_CONSOLE_METHOD(loopTestObject, "appear",
                  []
                  {
                      if (lateMethods) consoleRegistry().registerMethods(*lateMethods);
                      lateMethods = nullptr;
                  });

// A loop's lines keep what they found on one pass for the next: the values of their words,
// the entries of their variables, their members. Each case changes one of those between
// passes, or inside one.
TEST_F(ScriptTest, LoopLinesSeeWhatChangedSinceTheLastPass)
{
    // Static, so the registration happens once per process even when the test is repeated.
    static bool registered = consoleRegistry().registerMethods(loopTestMethods());
    (void)registered;
    // A member no run of the test has registered yet.
    static int runs = 0;
    // Late1 on the first run, Late2 on the next, and so on. A name registered by an earlier run
    // would be found on the first pass, and the case needs it to be unknown there.
    const std::string late = "Late" + std::to_string(++runs);
    // The lists, objects and members are static because they stay registered after the test
    // returns. Each is held by pointer, so its address stays the same when the vectors grow; the
    // object refers to its list and the member to its object, so they are built in that order.
    static std::vector<std::unique_ptr<ConsoleMethodList>> lists;
    static std::vector<std::unique_ptr<ConsoleObjectLink>> objects;
    lists.push_back(std::make_unique<ConsoleMethodList>());
    objects.push_back(std::make_unique<ConsoleObjectLink>(*lists.back(), late.c_str(), ConsoleAccess::EndUser,
                                                          ConsoleObjectLink::AsNamed));
    static std::vector<std::unique_ptr<ConsoleMethodLink>> members;
    members.push_back(std::make_unique<ConsoleMethodLink>(
        *objects.back(), "value", +[] { return 7; }));
    lateMethods = lists.back().get();

    // The file counts the loop's own v_k up and makes a variable on the level of the pass, which
    // must be new on every pass to avoid a redefinition error.
    consoletest::scriptFiles()["step.inc"] = "testObj.add v_k 1 -> v_k\nvar v_fromInclude = v_k";
    consoletest::scriptFiles()["report.con"] = "v_result = v_arg1";
    console.setAccessLevel(2); // loop bodies may run files
    // In the first case the sum is echoed as 0, 1, 3 and 6, so a value of v_k kept from the pass
    // before would show at once. In the third, v_x goes 2, 3, then "abc", where the add is refused
    // and the text stays, then 10 and 11, and the final join gives "11+4".
    const ScriptCase cases[] = {
        {"a variable changed on every pass",
         "var v_k = 0\nvar v_sum = 0\nwhile v_k < 4\ntestObj.add v_sum v_k -> v_sum\n"
         "testObj.add v_k 1 -> v_k\necho v_sum\nendWhile\necho v_k v_sum\nif v_sum == 6\necho six\nendIf\nv_k",
         {"0", "1", "3", "6", "46", "six"}},
        {"names in any case; a pass's variable hides the outer one in its own pass only",
         "var V_Total = 1\nvar v_k = 0\nwhile V_K < 3\necho v_total\ntestObj.add v_k 1 -> V_k\n"
         "var v_TOTAL = pass\necho V_TOTAL\nendWhile\necho v_Total",
         {"1", "pass", "1", "pass", "1", "pass", "1"}},
        {"a number in one pass, a text in the next, a number again",
         "var v_x = 1\nvar v_k = 0\nwhile v_k < 4\ntestObj.add v_x 1 -> v_x\necho v_x\nif v_k = 1\n"
         "v_x = abc\nendIf\nif v_k = 2\nv_x = 10\nendIf\ntestObj.add v_k 1 -> v_k\nendWhile\n"
         "testObj.join v_x v_k -> v_x\necho v_x",
         {"2", "3", "E:testObj.add: argument 1 \"abc\" is not a int; the call is refused", "abc", "11",
          "11+4"}},
        {"a member gone and back between passes",
         "var v_k = 0\nwhile v_k < 3\ntestObj.toggled -> \"v_got\"\necho v_got\nLoopTest.flip\n"
         "testObj.add v_k 1 -> v_k\nendWhile",
         {"E:Unknown object or method!", "E:Unknown variable v_got!", "1", "E:Unknown object or method!",
          "E:Unknown variable v_got!"}},
        {"a member registered while the loop runs",
         "var v_k = 0\nwhile v_k < 2\n" + late + ".value -> \"v_late\"\necho v_late\n" +
             "LoopTest.appear\ntestObj.add v_k 1 -> v_k\nendWhile",
         {"E:Unknown object or method!", "E:Unknown variable v_late!", "7"}},
        {"nested loops, the inner one run anew on every outer pass",
         "var v_i = 0\nvar v_n = 0\nwhile v_i < 3\nvar v_j = 0\nwhile v_j < v_i\ntestObj.add v_n 1 -> v_n\n"
         "testObj.add v_j 1 -> v_j\nendWhile\ntestObj.add v_i 1 -> v_i\necho v_n\nendWhile",
         {"0", "1", "3"}},
        {"include and run in a loop see and change its variables",
         "var v_k = 0\nwhile v_k < 3\ninclude step\necho v_fromInclude\nrun report v_k -> \"v_r\"\necho v_r\n"
         "endWhile",
         {"1", "1", "2", "2", "3", "3"}},
        {"a line that fails in one pass runs in the next; the loop goes on",
         "var v_k = 0\nvar v_text = none\nwhile v_k < 3\ntestObj.add v_text 1 -> v_text\n"
         "echo v_text v_missing\necho v_text\nv_text = v_k\ntestObj.add v_k 1 -> v_k\nendWhile",
         {"E:testObj.add: argument 1 \"none\" is not a int; the call is refused",
          "E:Unknown variable v_missing!", "none", "E:Unknown variable v_missing!", "1",
          "E:Unknown variable v_missing!", "2"}},
        {"a failed line's values are not the next line's",
         "if 0 or c_missing\nif 12abc\necho yes\nendIf\nvar v_n = 5\nif v_n x\nif 0abc\necho no\nendIf",
         {"E:Unknown constant c_missing!", "yes", "E:Error: Syntax error in expression!"}},
    };
    for (const auto& c : cases)
    {
        // The case with LoopTest.flip flips three times and so leaves the member switched on. It
        // expects the member to be off on its first pass, on in the second and off in the third.
        consoletest::toggledActive() = false;
        EXPECT_EQ(runAndCollect(c.script), c.expected) << c.name;
    }
}

TEST_F(ScriptTest, RunWithoutRunnerFails)
{
    setScriptFileRunner(nullptr);
    std::string result;
    // Access 3 rules out a refusal for lack of rights. Without a runner the line fails with the
    // same message as a file that cannot be opened, and the name, which already ends in .con, is
    // not given a second ending.
    EXPECT_EQ(console.executeLine("run x.con", result, 3), LineResult::Failed);
    EXPECT_EQ(result, "Could not open file: x.con!");
}

// Asks for the stop a signal asks for, from inside a script.
KV_CONSOLE_METHOD_LIST(stopTestMethods)
KV_CONSOLE_OBJECT(stopTestObject, stopTestMethods, "StopTest", ConsoleAccess::EndUser);
// Open to end users, because the call is made from a loop body, which has just the console's own
// access.
KV_CONSOLE_METHOD(stopTestObject, "request", [] { platform::win32::requestStop(); });

TEST_F(ScriptTest, AStopRequestEndsTheScriptAtItsNextLineEvenInsideLoops)
{
    ASSERT_TRUE(consoleRegistry().registerMethods(stopTestMethods()));
    // Three nested loops of a thousand passes: a billion lines unless the stop cuts them.
    EXPECT_EQ(runAndCollect("echo before\nwhile 1\nwhile 1\nwhile 1\nStopTest.request\necho inside\n"
                            "endWhile\nendWhile\nendWhile\necho after"),
              Lines{"before"});
    // Taking the request returns true if one was pending and clears it. Left pending, it would
    // stop the script below and those of later tests.
    EXPECT_TRUE(platform::win32::takeStopRequest());
    // Taken, the request no longer stops anything.
    EXPECT_EQ(runAndCollect("echo again"), Lines{"again"});
    // Undoes the registration made at the start, which is asserted to succeed and so must be
    // possible again when the test is repeated in one process.
    consoleRegistry().unregisterMethods(stopTestMethods());
}
} // namespace
