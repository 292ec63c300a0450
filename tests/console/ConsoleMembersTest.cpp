// Console members: argument conversion by type name, kinds and their count checks,
// case-insensitive lookup with get/set aliases and active flags, re-entrant calls.
#include "ConsoleTestSupport.h"

#include "console/ConsoleBinding.h"
#include "console/ConsoleRegistry.h"
#include "console/ConsoleTypes.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

using namespace vesk::tyr3;
using namespace vesk::tyr3::io;

namespace
{
// One row is one console line and what must come of it. Rows do not see each other's writes:
// "testObj.level 9" is followed by "testObj.getLevel", which still expects 5. A new row may
// therefore rely on the starting values but not on the row above it.
struct MemberCase
{
    const char* line;
    // Rights the line is run with. With 1 the calls to Admin.secret and testObj.reset are turned
    // down as unauthorised; with 3 both run, and so do the members that 1 already reaches.
    u32 access;
    LineResult expected;
    // Holds the member's text on success and the refusal or error message on failure, since the
    // console hands both back through the same string. A member without a return value, such as
    // testObj.record, leaves it empty.
    const char* result;
    bool logs; // a refused conversion is logged, in one line
};

// Numbers are read as far as they go: "2abc" counts as 2, so adding 3 gives 5, while "abc" has no
// number at its start and refuses the call. Out of range refuses as well, yet an unsigned takes -1
// as 4294967295. Results carry six significant digits, hence 5e+06 for half of 1e7. The place of
// the dot does not matter for the lookup: "testObja.dd" finds testObj.add.
const MemberCase memberCases[] = {
    {"testObj.add 2 3", 1, LineResult::Done, "5", false},
    {"testObj.add -7 +2", 1, LineResult::Done, "-5", false},
    {"testObj.add 2abc 3", 1, LineResult::Done, "5", false},
    // An argument that does not read refuses the call: the line fails with the refusal, the
    // target is not called.
    {"testObj.add abc 3", 1, LineResult::Failed,
     "testObj.add: argument 1 \"abc\" is not a int; the call is refused", true},
    {"testObj.add 99999999999 1", 1, LineResult::Failed,
     "testObj.add: argument 1 \"99999999999\" is not a int; the call is refused", true},
    {"testObj.half 3", 1, LineResult::Done, "1.5", false},
    {"testObj.half 1e7", 1, LineResult::Done, "5e+06", false},
    {"testObj.half x", 1, LineResult::Failed,
     "testObj.half: argument 1 \"x\" is not a double; the call is refused", true},
    {"testObj.half 0.5e0", 1, LineResult::Done, "0.25", false},
    {"testObj.scale 0.5 1", 1, LineResult::Done, "0.5", false},
    {"testObj.scale 0.1 3", 1, LineResult::Done, "0.3", false},
    {"testObj.join a b", 1, LineResult::Done, "a+b", false},
    {"testObj.join \"x y\" z", 1, LineResult::Done, "x_y+z", false},
    {"testObj.negate 1", 1, LineResult::Done, "0", false},
    {"testObj.negate 0", 1, LineResult::Done, "1", false},
    {"testObj.negate true", 1, LineResult::Failed,
     "testObj.negate: argument 1 \"true\" is not a bool; the call is refused", true},
    {"testObj.negate 2", 1, LineResult::Failed,
     "testObj.negate: argument 1 \"2\" is not a bool; the call is refused", true},
    {"testObj.code 7", 1, LineResult::Done, "55", false},
    {"testObj.letter 55", 1, LineResult::Done, "7", false},
    {"testObj.wrap -1", 1, LineResult::Done, "4294967295", false},
    {"testObj.wrap 4294967296", 1, LineResult::Failed,
     "testObj.wrap: argument 1 \"4294967296\" is not a uint; the call is refused", true},
    {"testObj.offset 1/2/3 1", 1, LineResult::Done, "2/3/4", false},
    {"testObj.offset 1,2,3 0", 1, LineResult::Done, "1/2/3", false},
    {"testObj.offset 1/2 0.5", 1, LineResult::Failed,
     "testObj.offset: argument 1 \"1/2\" is not a Math::Vec3; the call is refused", true},
    {"testObj.offset 1 2 3 0", 1, LineResult::Failed, "Too many arguments, the max no of arguments is 2!",
     false},
    {"testObj.offset 1;2;3 0", 1, LineResult::Done, "1/2/3", false},
    {"testObj.offset 1/2/3 x", 1, LineResult::Failed,
     "testObj.offset: argument 2 \"x\" is not a float; the call is refused", true},
    {"testObj.flat 1.5/-2", 1, LineResult::Done, "1.5/-2/0/1", false},
    {"testObj.record hello", 1, LineResult::Done, "", false},
    {"testObj.count", 1, LineResult::Done, "0", false},
    {"testObj.count 4", 1, LineResult::Done, "1", false},
    {"testObj.count 4 5", 1, LineResult::Done, "2", false},
    // The type name "float" does not convert an int parameter: every call is refused.
    {"testObj.mismatch 5", 1, LineResult::Failed,
     "testObj.mismatch: argument 1 \"5\" is not a float; the call is refused", true},
    {"testObj.level", 1, LineResult::Done, "5", false},
    {"testObj.level 9", 1, LineResult::Done, "", false},
    {"testObj.getLevel", 1, LineResult::Done, "5", false},
    {"testObj.setLevel 3", 1, LineResult::Done, "", false},
    {"testObj.name", 1, LineResult::Done, "alpha", false},
    {"testObj.name two words", 1, LineResult::Failed, "Properties only takes one argument!", false},
    {"testObj.version", 1, LineResult::Done, "7", false},
    {"testObj.getVersion", 1, LineResult::Done, "7", false},
    {"testObj.setVersion 1", 1, LineResult::Failed, "Unknown object or method!", false},
    {"testObj.version 1", 1, LineResult::Failed, "Property is only readable!", false},
    {"testObj.sink", 1, LineResult::Failed, "Property is only setable!", false},
    {"testObj.sink 4", 1, LineResult::Done, "", false},
    {"testObj.level 1 2", 1, LineResult::Failed, "Properties only takes one argument!", false},
    {"testObj.add 1", 1, LineResult::Failed, "Too few arguments, the min no of arguments is 2!", false},
    {"testObj.add 1 2 3", 1, LineResult::Failed, "Too many arguments, the max no of arguments is 2!", false},
    {"TESTOBJ.ADD 1 1", 1, LineResult::Done, "2", false},
    {"testObja.dd 1 1", 1, LineResult::Done, "2", false},
    {"Admin.secret", 1, LineResult::Failed, "Unauthorised method!", false},
    // Each announcement of an object carries its own rights.
    {"testObj.reset", 1, LineResult::Failed, "Unauthorised method!", false},
    {"testObj.reset", 3, LineResult::Done, "reset", false},
    {"testObj.add 1 1", 3, LineResult::Done, "2", false},
    {"admin.SECRET", 3, LineResult::Done, "granted", false},
    {"dup.target", 1, LineResult::Done, "2", false},
    {"twin.first", 1, LineResult::Done, "1", false},
    {"testObj.toggled", 1, LineResult::Failed, "Unknown object or method!", false},
    {"nosuch.member", 1, LineResult::Failed, "Unknown object or method!", false},
    {"testObj.", 1, LineResult::Failed, "Unknown object or method!", false},
    // Each nested call keeps its own arguments.
    {"testObj.nest 2 outer", 1, LineResult::Done, "outer:2[inner2:1[inner1:0[]]]", false},
};

// GoogleTest builds a new instance of this class for each row, so a row gets its own console
// fixture.
class MemberCallTest : public ::testing::TestWithParam<MemberCase>, public consoletest::ConsoleFixtureBase
{
};

// Checks the outcome, the text and the silence of the log together. A row that expects no log
// entry fails if one appears at any of the three levels looked at, so a conversion that starts to
// log needs its row changed.
TEST_P(MemberCallTest, ConvertsChecksAndCalls)
{
    const MemberCase& c = GetParam();
    testsupport::LogCapture log;
    std::string result;
    // The text of the line is added to each check because a failing parameterised test otherwise
    // shows only the number of its row.
    EXPECT_EQ(console.executeLine(c.line, result, c.access), c.expected) << c.line;
    EXPECT_EQ(result, c.result) << c.line;
    EXPECT_EQ(!log.texts(LogWarning).empty() || !log.texts(LogError).empty() || !log.texts(LogLog).empty(),
              c.logs)
        << c.line;
    // Only refused conversions come here. Wrong argument counts, unknown names and missing rights
    // also fail the line, but they are answered to the caller alone and leave the log empty.
    if (c.logs && c.expected == LineResult::Failed)
    {
        // This has to stop the test on a mismatch, because the next line indexes the first entry
        // and would read past the end of an empty list.
        ASSERT_EQ(log.texts(LogLog).size(), 1u) << c.line;
        EXPECT_EQ(log.texts(LogLog)[0], c.result);
        EXPECT_TRUE(log.texts(LogError).empty()) << "no error report for a refused argument";
    }
}

// A new row in the table is picked up without further code. The test names end in the row's index,
// so a row put in the middle shifts the names of the ones after it, which matters for a filter
// that picks a row by number.
INSTANTIATE_TEST_SUITE_P(Members, MemberCallTest, ::testing::ValuesIn(memberCases));

// For tests that need several lines run against the same console, where a later line has to see
// what an earlier one wrote.
class MemberStateTest : public ::testing::Test, public consoletest::ConsoleFixtureBase
{
protected:
    // Drops the LineResult, so a failed line shows only through its message in the returned text.
    // Tests that run a line for its effect and ignore the return value will not notice a failure
    // here.
    std::string line(const std::string& text, u32 access = 1)
    {
        std::string result;
        console.executeLine(text, result, access);
        return result;
    }
};

TEST_F(MemberStateTest, PropertiesWriteAndReadBack)
{
    line("testObj.level 42");
    EXPECT_EQ(line("testObj.level"), "42");
    line("testObj.setName beta");
    EXPECT_EQ(line("testObj.getName"), "beta");
    // testObj.sink can be written but not read, so its effect is observed through testObj.level,
    // which shows the value that was written to it.
    line("testObj.sink 11");
    EXPECT_EQ(line("testObj.level"), "11");
    line("testObj.record one");
    EXPECT_EQ(consoletest::recorded(), std::vector<std::string>{"one"});
}

TEST_F(MemberStateTest, UnreadableArgumentsRefuseTheCall)
{
    // The later comparisons are against the whole list, so entries left from before would make
    // them fail.
    consoletest::recorded().clear();
    line("testObj.keep 4 1");
    {
        testsupport::LogCapture log;
        // The second call passes nothing on: not the first call's number, not zero. The line
        // is answered with the refusal, which the log takes in one line: no error report.
        EXPECT_EQ(line("testObj.keep four 1"),
                  "testObj.keep: argument 1 \"four\" is not a int; the call is refused");
        // The first argument is readable here and the second is not. The call is still dropped as
        // a whole: no "5" entry turns up in the recorded list below.
        EXPECT_EQ(line("testObj.keep 5 yes"),
                  "testObj.keep: argument 2 \"yes\" is not a bool; the call is refused");
        EXPECT_EQ(log.texts(LogLog),
                  (std::vector<std::string>{
                      "testObj.keep: argument 1 \"four\" is not a int; the call is refused",
                      "testObj.keep: argument 2 \"yes\" is not a bool; the call is refused"}));
        EXPECT_TRUE(log.texts(LogError).empty());
    }
    // An entry is the number followed by + for true or - for false, so "4 1" gives "4+". The two
    // refused calls in between have added nothing.
    EXPECT_EQ(consoletest::recorded(), std::vector<std::string>{"4+"});
    // The refusal flag sits on the member itself and tells about its latest call: it is set after
    // "5 yes" and gone again after the readable "6 0". Code that wants to know about a certain
    // call has to ask before the next one.
    ConsoleMethod* keep = consoleRegistry().findMethod("testObj", "keep");
    ASSERT_NE(keep, nullptr);
    EXPECT_TRUE(keep->wasRefused());
    line("testObj.keep 6 0");
    EXPECT_FALSE(keep->wasRefused());
    EXPECT_EQ(consoletest::recorded(), (std::vector<std::string>{"4+", "6-"}));

    // Properties keep their value.
    line("testObj.level 42");
    // Not a refusal: the number is read up to the x, so this writes 4 over the 42. The two lines
    // that follow have no leading number, and the 4 survives them.
    line("testObj.level 4x2");
    EXPECT_EQ(line("testObj.level"), "4");
    line("testObj.level fortytwo");
    line("testObj.sink none");
    EXPECT_EQ(line("testObj.level"), "4");
    line("testObj.level 5");
}

TEST_F(MemberStateTest, RefusalInAScriptNamesTheFileAndLine)
{
    console.setCurrentScriptFile("Levels/Test/objects.con");
    console.setFileLineNumber(0);
    std::string out;
    testsupport::LogCapture log;
    console.execute("testObj.add 1 1\n\ntestObj.add 1 x\nnosuch.member\n" + std::string(1100, 'x') + "\n",
                    out, false, false, false, true, true);
    // The file name is console state that outlives the run, so it is emptied here. Otherwise lines
    // run later would still count as belonging to this file.
    console.setCurrentScriptFile("");
    EXPECT_TRUE(log.texts(LogError).empty());
    // At the level the log file takes, not only on the console: one line each.
    EXPECT_EQ(
        log.texts(LogLog),
        (std::vector<std::string>{
            "script error in Levels/Test/objects.con line 3: testObj.add: argument 2 \"x\" is not a int; "
            "the call is refused",
            "script error in Levels/Test/objects.con line 4: Unknown object or method!",
            "script line of 1100 characters (at most 1022) not run in Levels/Test/objects.con line 5"}));
}

// A record kept around a run takes every fault of its script lines (file, line, what failed),
// also of a line whose fault the log already has, and the line too long to run; a typed line,
// and what runs outside the record's time, are not in it. Records nest: the one kept before
// is back once the inner one ends.
TEST_F(MemberStateTest, AFaultRecordTakesTheFaultsOfTheScriptLinesRunWhileItIsKept)
{
    const std::string script =
        "testObj.add 1 1\n\ntestObj.add 1 x\nnosuch.member\n" + std::string(1100, 'x') + "\n";
    std::string out;
    // Stands for one complete run of a script file: name set, numbering restarted, name taken away
    // again. Without the restart a second run of the same file would go on counting, and its
    // faults would look like faults of new lines.
    const auto runAs = [&](const char* file, const std::string& text)
    {
        console.setCurrentScriptFile(file);
        console.setFileLineNumber(0);
        console.execute(text, out, false, false, false, true, true);
        console.setCurrentScriptFile("");
    };
    testsupport::LogCapture log;
    // Runs before any record is kept, so its three faults reach the log only. The same script runs
    // again below, where the log already knows the faults and only the record can take them.
    runAs("Settings/Server.con", script);
    // The records are declared outside the scopes that fill them, because their contents are read
    // after the keeping has ended.
    ScriptFaultRecord outer, inner;
    {
        RecordScriptFaults keeping(console, outer);
        {
            // From here on faults go to the inner record alone. When this scope closes the outer
            // one is in force again, which is why the faults of Settings/Server.con are missing
            // from it and those of Settings/Other.con are present.
            RecordScriptFaults nested(console, inner);
            runAs("Settings/Server.con", script);
            // The last argument is false here and true for the script runs. The fault of this
            // typed line must not show up in the inner record, whose count stays at three.
            console.execute("nosuch.typed\n", out, false, false, false, true, false);
        }
        runAs("Settings/Other.con", "nosuch.member\n" + std::string(12, '\n') + "testObj.add y 1\n");
    }
    runAs("Settings/Third.con", "nosuch.member\n");

    const auto texts = [](const ScriptFaultRecord& r)
    {
        std::vector<std::string> t;
        for (const ScriptFault& f : r.faults)
            t.push_back(f.file + ":" + std::to_string(f.line) + ": " + f.what);
        return t;
    };
    EXPECT_EQ(texts(inner),
              (std::vector<std::string>{
                  "Settings/Server.con:3: testObj.add: argument 2 \"x\" is not a int; the call is "
                  "refused",
                  "Settings/Server.con:4: Unknown object or method!",
                  "Settings/Server.con:5: a line of 1100 characters (at most 1022) is not run"}));
    EXPECT_EQ(inner.count, 3u);
    EXPECT_EQ(texts(outer),
              (std::vector<std::string>{
                  "Settings/Other.con:1: Unknown object or method!",
                  "Settings/Other.con:14: testObj.add: argument 1 \"y\" is not a int; the call is "
                  "refused"}));
    // Setting a record hands back the one that was in force. Null means that both scopes above
    // have put back what they found.
    EXPECT_EQ(console.setFaultRecord(nullptr), nullptr) << "a record stays set";
    // The log still has each line once.
    EXPECT_EQ(log.texts(LogLog).size(), 3u + 2u + 1u);

    // Beyond the faults it keeps, a record counts them.
    ScriptFaultRecord many;
    {
        RecordScriptFaults keeping(console, many);
        std::string lines;
        // Line n of this script holds fault n, so line numbers show which faults were kept. The
        // last kept one has line MaxKept: the earliest faults stay and later ones are only
        // counted, up to 12.
        for (int i = 0; i < 12; ++i)
            lines += "nosuch.member\n";
        runAs("Settings/Many.con", lines);
    }
    EXPECT_EQ(many.faults.size(), ScriptFaultRecord::MaxKept);
    EXPECT_EQ(many.count, 12u);
    EXPECT_EQ(many.faults.back().line, u32(ScriptFaultRecord::MaxKept));
}

// A script run again and again (every frame, for every bot) logs each faulty line once; a
// fault of another line, or of the same line number in another file, is logged.
TEST_F(MemberStateTest, AFaultyScriptLineIsLoggedOnceHoweverOftenItRuns)
{
    testsupport::LogCapture log;
    std::string out;
    const auto runAs = [&](const char* file)
    {
        console.setCurrentScriptFile(file);
        console.setFileLineNumber(0);
        // The hex escape ends at the g, which is no hex digit; a word starting with a to f there
        // would be drawn into the escape and change the bytes.
        console.execute("rem fine\nAI.bogusMember 1\n\x01\x02garbage\n", out, false, false, false, true,
                        true);
        console.setCurrentScriptFile("");
    };
    // Each run has two faulty lines, so fifty runs meet a hundred faults, of which two may be
    // logged. The single run of the other file adds its own two, which makes the four expected
    // below.
    for (int frame = 0; frame < 50; ++frame)
        runAs("Levels/Test/ai/AISettings.con");
    runAs("Levels/Test/ai/Templates.con");
    const std::vector<std::string> faults = log.texts(LogLog);
    ASSERT_EQ(faults.size(), 4u);
    EXPECT_EQ(faults[0], "script error in Levels/Test/ai/AISettings.con line 2: Unknown object or method!");
    // Searching backwards from position 0 can only match at the start, so this tests for a prefix.
    // The rest of the message for the garbage line is left open.
    EXPECT_EQ(faults[1].rfind("script error in Levels/Test/ai/AISettings.con line 3: ", 0), 0u) << faults[1];
    EXPECT_EQ(faults[2], "script error in Levels/Test/ai/Templates.con line 2: Unknown object or method!");
    EXPECT_EQ(log.texts(LogWarning).size(), 0u);
}

// Once the logged faults are forgotten (a level loads again), the same line's fault is
// logged again, once.
TEST_F(MemberStateTest, AForgottenFaultyLineIsLoggedAgainOnce)
{
    testsupport::LogCapture log;
    std::string out;
    const auto run = [&]
    {
        console.setCurrentScriptFile("Levels/Test/objects.con");
        console.setFileLineNumber(0);
        console.execute("AI.bogusMember 1\n", out, false, false, false, true, true);
        console.setCurrentScriptFile("");
    };
    run();
    run();
    // The second run before this call and the second one after it log nothing. Four runs therefore
    // leave two entries, with the same text because file and line are the same.
    console.forgetLoggedFaults();
    run();
    run();
    EXPECT_EQ(log.texts(LogLog),
              std::vector<std::string>(
                  2, "script error in Levels/Test/objects.con line 1: Unknown object or method!"));
}

TEST_F(MemberStateTest, ActiveFlagIsAskedOnEveryLookup)
{
    EXPECT_EQ(line("testObj.toggled"), "Unknown object or method!");
    // The accessor hands out the flag itself, so the assignment changes what the next lookup sees.
    // The member is not registered again in between; the same line simply starts to find it.
    consoletest::toggledActive() = true;
    EXPECT_EQ(line("testObj.toggled"), "1");
}

TEST_F(MemberStateTest, MemberCallMakesTheConsoleCurrent)
{
    // Given a value beforehand so that a pointer left by an earlier call cannot satisfy the check
    // at the end.
    currentConsole = mainConsole;
    line("testObj.add 1 1");
    EXPECT_EQ(currentConsole, &console);
}

TEST_F(MemberStateTest, DescriptorsCarryTheirDeclaration)
{
    ConsoleRegistry& registry = consoleRegistry();
    // Lookup ignores case, but the descriptor keeps the spelling of its declaration, which is why
    // the object name comes back with a small t. Type names are likewise kept as declared: the
    // return type says "Vec3" and the argument "Math::Vec3".
    ConsoleMethod* offset = registry.findMethod("TestObj", "offset");
    ASSERT_NE(offset, nullptr);
    EXPECT_STREQ(offset->getObjectName(), "testObj");
    EXPECT_TRUE(offset->isDynamic());
    EXPECT_STREQ(offset->getReturnType(), "Vec3");
    EXPECT_STREQ(offset->getArgumentType(0), "Math::Vec3");
    EXPECT_STREQ(offset->getArgumentType(1), "float");
    // Asking one past the last argument gives null, so a caller can walk the types until it meets
    // null.
    EXPECT_EQ(offset->getArgumentType(2), nullptr);
    EXPECT_EQ(offset->getMinArguments(), 2);
    EXPECT_EQ(offset->getMaxArguments(), 2);
    EXPECT_EQ(offset->getKind(), ConsoleMethodKind::Method);
    EXPECT_EQ(offset->getObject(), nullptr);
    EXPECT_FALSE(offset->hasRange());
    // Filled with other text first, so the empty pair shows that a member without a range clears
    // both strings instead of leaving them alone.
    std::pair<std::string, std::string> texts{"x", "y"};
    offset->getRangeTexts(texts);
    EXPECT_EQ(texts, (std::pair<std::string, std::string>{}));

    ConsoleMethod* record = registry.findMethod("testobj", "RECORD");
    ASSERT_NE(record, nullptr);
    EXPECT_STREQ(record->getReturnType(), "void");
    std::string arg = "x";
    // Calls the member directly, without a console line. Its answer is an empty string, and only
    // hasResult tells a member that returns nothing from one that returned empty text.
    EXPECT_EQ(record->invoke(&arg, 1), "");
    EXPECT_FALSE(record->hasResult());

    ConsoleMethod* count = registry.findMethod("testObj", "count");
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(count->getMinArguments(), 0);
    EXPECT_EQ(count->getMaxArguments(), 2);

    // The registry finds a member whatever its rights are and takes no access value. Rights are
    // checked when a line is run, so code that calls a found member directly has to look at
    // getAccess itself.
    ConsoleMethod* secret = registry.findMethod("admin", "secret");
    ASSERT_NE(secret, nullptr);
    EXPECT_STREQ(secret->getObjectName(), "Admin");
    EXPECT_FALSE(secret->isDynamic());
    EXPECT_EQ(secret->getAccess(), ConsoleAccess::Full);

    ConsoleMethod* level = registry.findMethod("testObj", "level");
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->getKind(), ConsoleMethodKind::Property);
    // The single argument is the value to write; without it the property is read, as the call with
    // a count of 0 does below. A read-only property therefore has a maximum of 0.
    EXPECT_EQ(level->getMaxArguments(), 1);
    EXPECT_STREQ(level->getReturnType(), "int");
    EXPECT_EQ(level->invoke(nullptr, 0), "5");
    EXPECT_TRUE(level->hasResult());
    ConsoleMethod* version = registry.findMethod("testObj", "version");
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(version->getKind(), ConsoleMethodKind::ReadOnlyProperty);
    EXPECT_EQ(version->getMaxArguments(), 0);
}

TEST(ConsoleRegistryTest, TypeAliases)
{
    ConsoleRegistry registry;
    EXPECT_TRUE(registry.addTypeAlias("world::IObject*", "object"));
    EXPECT_TRUE(registry.addTypeAlias("std::string", "string"));
    // The first alias of a type stays. The second one is turned down and leaves it unchanged, as
    // the later lookup of "string" shows.
    EXPECT_FALSE(registry.addTypeAlias("std::string", "text"));
    EXPECT_EQ(registry.getTypeAlias("world::IObject*"), "object");
    EXPECT_EQ(registry.getTypeAlias("std::string"), "string");
    // A type without an alias answers with its own name, so callers need no separate case for it.
    EXPECT_EQ(registry.getTypeAlias("float"), "float");
    // Type names compare exactly.
    EXPECT_EQ(registry.getTypeAlias("STD::STRING"), "STD::STRING");
}

// The members are listed in the order they are declared below, and the test picks them by index 0
// to 3. Moving a declaration means changing those indices.
KV_CONSOLE_METHOD_LIST(localMethods)
KV_CONSOLE_OBJECT(localObject, localMethods, "Local", ConsoleAccess::EndUser);
KV_CONSOLE_METHOD(localObject, "first", [] { return 1; });
KV_CONSOLE_METHOD(localObject, "second", [] { return 2; });
// One list entry that answers to three names: speed, getSpeed and setSpeed.
KV_CONSOLE_PROPERTY(
    localObject, "speed", [] { return 1.5f; }, [](f32) {});
// Begins with the name getSpeed, which the property before it answers to, so a lookup that settled
// for the shorter match would return the wrong member.
KV_CONSOLE_METHOD(localObject, "getSpeedy", [] { return 3; });

TEST(ConsoleRegistryTest, RegistrationKeepsListOrderAndFindsByKey)
{
    ConsoleRegistry registry;
    ASSERT_EQ(localMethods().size(), 4u);
    EXPECT_EQ(registry.findMethod("local", "first"), nullptr); // not entered before the module starts
    EXPECT_TRUE(registry.registerMethods(localMethods()));
    // Entered members stay entered: the call answers false, and the list still has its four
    // entries on the next line.
    EXPECT_FALSE(registry.unregisterMethods(localMethods()));
    ASSERT_EQ(registry.getMethodList().size(), 4u);
    EXPECT_STREQ(registry.getMethodList()[1]->getMethodName(), "second");
    // Compares pointers: the registry gives back the very descriptors of the list, not copies, so
    // they must live as long as the registry refers to them.
    EXPECT_EQ(registry.findMethod("LOCAL", "First"), localMethods()[0]);
    EXPECT_EQ(registry.findMethod("local", "getSpeed"), localMethods()[2]);
    EXPECT_EQ(registry.findMethod("local", "SETSPEED"), localMethods()[2]);
    // A longer member name wins over the alias.
    EXPECT_EQ(registry.findMethod("local", "getSpeedy"), localMethods()[3]);
    // The beginning of a name is not enough, although "ge" starts both getSpeed and getSpeedy.
    EXPECT_EQ(registry.findMethod("local", "ge"), nullptr);
    EXPECT_EQ(registry.findMethod("local", "third"), nullptr);
}

enum class Colour
{
    Red,
    Green,
};
// A reader reports text it does not know by returning false and then leaves the target alone. The
// comparison is exact, so "red" is refused.
bool readColour(const std::string& text, Colour& c)
{
    if (text == "Red")
        c = Colour::Red;
    else if (text == "Green")
        c = Colour::Green;
    else
        return false;
    return true;
}
// Has no failure path: whatever is not Red is written as "Green". A further colour needs a branch
// here as well as in the reader, or it would be written under the wrong name.
void writeColour(const Colour& c, std::string& text)
{
    text = c == Colour::Red ? "Red" : "Green";
}

KV_CONSOLE_METHOD_LIST(colourMethods)
KV_CONSOLE_OBJECT(colourObject, colourMethods, "Paint", ConsoleAccess::EndUser);
// The conversion is named by text and looked up later, so the member can be declared before a type
// of that name exists. It has to be added before the first call.
KV_CONSOLE_METHOD(colourObject, "swap",
                  [](Colour c) { return c == Colour::Red ? Colour::Green : Colour::Red; },
                  {.returnType = "TestColour", .argumentTypes = {"TestColour"}});

TEST(ConsoleTypesTest, SubsystemsAddTypesByName)
{
    // Types cannot be taken back: every run of the test adds a name of its own.
    static int runs = 0;
    const std::string name = "TestShade" + std::to_string(++runs);
    EXPECT_EQ(findConsoleType(name), nullptr);
    // The extra parentheses keep the commas between the template arguments from being taken as
    // separators of macro arguments.
    EXPECT_TRUE((registerConsoleType<Colour, &readColour, &writeColour>(name)));
    // A name can be added once. Neither a repeat with the same functions nor a built-in name such
    // as "int" is accepted.
    EXPECT_FALSE((registerConsoleType<Colour, &readColour, &writeColour>(name)));
    EXPECT_FALSE((registerConsoleType<Colour, &readColour, &writeColour>("int")));
    const ConsoleType* type = findConsoleType(name);
    ASSERT_NE(type, nullptr);
    Colour c = Colour::Red;
    // The target is passed without its type, so the caller must hand over an object of the type
    // the name stands for; nothing at this call can check it.
    EXPECT_TRUE(type->read("Green", &c));
    EXPECT_EQ(c, Colour::Green);
    std::string text;
    type->write(&c, text);
    EXPECT_EQ(text, "Green");
}

TEST(ConsoleTypesTest, MembersConvertThroughAnAddedType)
{
    // The member below names "TestColour"; the first run adds it, later runs find it.
    if (!findConsoleType("TestColour"))
    {
        // Stops the test on failure, since without the type both calls below would be refused and
        // report misleading results.
        ASSERT_TRUE((registerConsoleType<Colour, &readColour, &writeColour>("TestColour")));
    }
    std::string text = "Red";
    EXPECT_EQ(colourMethods()[0]->invoke(&text, 1), "Green");
    text = "Green";
    EXPECT_EQ(colourMethods()[0]->invoke(&text, 1), "Red");
}

TEST(ConsoleTypesTest, BuiltInReaders)
{
    // Starts as true so that the false seen afterwards must come from the reader.
    bool b = true;
    EXPECT_TRUE(readConsoleBool(" 0", b));
    EXPECT_FALSE(b);
    EXPECT_FALSE(readConsoleBool("-1", b));
    i32 i = 0;
    EXPECT_TRUE(readConsoleInt("-2147483648", i));
    EXPECT_EQ(i, INT32_MIN);
    // One above the largest value is refused, not cut down to it, while the smallest value itself
    // is accepted on the line before.
    EXPECT_FALSE(readConsoleInt("2147483648", i));
    EXPECT_FALSE(readConsoleInt("", i));
    EXPECT_FALSE(readConsoleInt("- 1", i));
    f32 f = 0;
    EXPECT_TRUE(readConsoleFloat(".5x", f));
    EXPECT_EQ(f, 0.5f);
    EXPECT_FALSE(readConsoleFloat("inf", f));
    EXPECT_FALSE(readConsoleFloat("1e999", f));
    u8 c = 0;
    EXPECT_FALSE(readConsoleChar("  ", c));
    EXPECT_TRUE(readConsoleChar(" 1", c));
    // The result is the character '1', not the number 1. Leading blanks are skipped, so text of
    // blanks alone has no character to give.
    EXPECT_EQ(c, '1');
    Vec3 v;
    const ConsoleType* vec3 = findConsoleType("Vec3");
    ASSERT_NE(vec3, nullptr);
    EXPECT_FALSE(vec3->read("1 2 3", &v)) << "blanks alone do not separate";
    // Commas separate the parts and blanks around them are ignored.
    EXPECT_TRUE(vec3->read(" 1, 2,3", &v));
    EXPECT_EQ(v, Vec3(1, 2, 3));
    std::string w;
    EXPECT_TRUE(readConsoleWord("\tone two", w));
    EXPECT_EQ(w, "one");
    // As a double, 0.1f is slightly more than 0.1; six significant digits hide the difference. The
    // same limit turns 123456789 into 1.23457e+08.
    EXPECT_EQ(formatConsoleDouble(0.1f), "0.1");
    EXPECT_EQ(formatConsoleDouble(123456789.0), "1.23457e+08");
    EXPECT_EQ(formatConsoleDouble(2.0), "2");
}

// The exact readers take a number only with nothing but blanks after it; where the plain
// reader takes a number they take the same one.
TEST(ConsoleTypesTest, ExactReadersTakeTheNumberAlone)
{
    const struct
    {
        const char* type;
        const char* text;
        // No row has exact without plain: the exact reader only narrows what the plain one takes.
        // "3abc" passes the plain reader because it starts with a number and fails the exact one
        // because of what follows.
        bool plain, exact;
    } cases[] = {
        {"int", "7", true, true},           {"int", " -7 \t", true, true},
        {"int", "+1", true, true},          {"int", "0x1", true, false},
        {"int", "3abc", true, false},       {"int", "1.0", true, false},
        {"int", "1 2", true, false},        {"int", "2147483648", false, false},
        {"uint", "4294967295", true, true}, {"uint", "5u", true, false},
        {"bool", "1", true, true},          {"bool", "1true", true, false},
        {"float", "0.5", true, true},       {"float", ".5x", true, false},
        {"float", "1e3", true, true},       {"double", "2.5;", true, false},
        {"std::string", "a b", true, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.type) + " \"" + c.text + "\"");
        const ConsoleType* type = findConsoleType(c.type);
        ASSERT_NE(type, nullptr);
        std::string plainWord, exactWord;
        // One piece of storage for whichever number type the row names; the reader behind that
        // name decides which member is filled. Strings are kept outside because they need proper
        // construction and destruction.
        union Number
        {
            bool b;
            i32 i;
            u32 u;
            f32 f;
            f64 d;
        } plainNumber{}, exactNumber{};
        const bool word = std::string(c.type) == "std::string";
        void* plain = word ? static_cast<void*>(&plainWord) : &plainNumber;
        void* exact = word ? static_cast<void*>(&exactWord) : &exactNumber;
        EXPECT_EQ(type->read(c.text, plain), c.plain);
        EXPECT_EQ(type->readExact(c.text, exact), c.exact);
        // A refused read leaves no exact value to compare.
        if (!c.exact) continue;
        std::string plainText, exactText;
        // Both values are turned back into text by the type's own writer, which spares the test
        // from knowing which union member is in use.
        type->write(plain, plainText);
        type->write(exact, exactText);
        EXPECT_EQ(plainText, exactText) << "the same value";
    }
}

TEST(ConsoleTypesTest, EveryVocabularyNameHasAConversion)
{
    // Covers the different spellings of one type as well, since a declaration may use any of them.
    // The check does not stop at the first miss, so one run reports all missing names.
    for (const char* name :
         {"bool", "int",        "uint",       "unsigned int", "unsigned",   "U32",        "tyr3::uint",
          "U8",   "float",      "double",     "std::string",  "Vec2",       "Pos2",       "tyr3::Pos2",
          "Vec3", "Math::Vec3", "tyr3::Vec3", "Pos3",         "Math::Pos3", "tyr3::Pos3", "Vec4"})
        EXPECT_NE(findConsoleType(name), nullptr) << name;
}
} // namespace
