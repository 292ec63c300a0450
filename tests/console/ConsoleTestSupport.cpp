/*
 * Backs the console tests with script objects of known behaviour, a script runner that reads from
 * a map, and a fixture that ties both to a console. The members and the tests share state through
 * function-local statics and two file variables, which the fixture's constructor resets. runScript
 * stores its text in the map and calls console.run, which reaches memoryScriptRunner through the
 * installed pointer. The fixture must therefore exist before a script is run, and its destructor
 * removes the runner again.
 */
#include "ConsoleTestSupport.h"

#include "console/ConsoleBinding.h"
#include "console/ConsoleRegistry.h"

using namespace vesk::tyr3;
using namespace vesk::tyr3::io;

namespace consoletest
{
std::vector<std::string>& recorded()
{
    static std::vector<std::string> r;
    return r;
}

bool& toggledActive()
{
    static bool on = false;
    return on;
}

namespace
{
KV_CONSOLE_METHOD_LIST(testConsoleMethods)

i32 gLevel = 5;
std::string gName = "alpha";
std::string getName()
{
    return gName;
}
void setName(const std::string& s)
{
    gName = s;
}

KV_CONSOLE_OBJECT(testObject, testConsoleMethods, "TestObj", ConsoleAccess::EndUser);
// Adding as u32 makes an overflow wrap instead of being undefined: 2147483647 and 1 give
// -2147483648.
KV_CONSOLE_METHOD(testObject, "add", [](i32 a, i32 b) { return i32(u32(a) + u32(b)); });
KV_CONSOLE_METHOD(testObject, "scale", [](f32 a, f32 b) { return a * b; });
KV_CONSOLE_METHOD(testObject, "half", [](f64 v) { return v / 2; });
KV_CONSOLE_METHOD(testObject, "join", [](const std::string& a, const std::string& b) { return a + "+" + b; });
KV_CONSOLE_METHOD(testObject, "negate", [](bool b) { return !b; });
KV_CONSOLE_METHOD(testObject, "code", [](u8 c) { return u32(c); });
KV_CONSOLE_METHOD(testObject, "letter", [](u32 c) { return u8(c); });
KV_CONSOLE_METHOD(testObject, "wrap", [](u32 v) { return v; });
KV_CONSOLE_METHOD(testObject, "offset", [](const Vec3& v, f32 d) { return Vec3(v.x + d, v.y + d, v.z + d); },
                  {.argumentTypes = {"Math::Vec3"}});
KV_CONSOLE_METHOD(testObject, "flat", [](const Vec2& v) { return Vec4(v.x, v.y, 0, 1); });
KV_CONSOLE_METHOD(testObject, "record", [](const std::string& s) { recorded().push_back(s); });
KV_CONSOLE_METHOD(testObject, "keep",
                  [](i32 v, bool b) { recorded().push_back(std::to_string(v) + (b ? "+" : "-")); });
// Answers the count and ignores the two values, so a test can tell omitted arguments from given
// ones.
KV_CONSOLE_METHOD(testObject, "count", [](ConsoleArgCount n, i32, i32) { return n.count; },
                  {.minArguments = 0});
// The predicate reads the shared flag when it is called, so a test can switch the member without
// registering it again.
KV_CONSOLE_METHOD(testObject, "toggled", [] { return 1; }, {.active = [] { return toggledActive(); }});
KV_CONSOLE_METHOD(testObject, "mismatch", [](i32 v) { return v; }, {.argumentTypes = {"float"}});
// Calls itself through the current console before it reads its own arguments.
KV_CONSOLE_METHOD(testObject, "nest",
                  [](i32 n, const std::string& tag)
                  {
                      // The bounds end the recursion: 2 with tag "a" gives
                      // "a:2[inner2:1[inner1:0[]]]", while 5 or more does not nest. The tag is
                      // used after the inner call returns, so a wrong tag in the answer would show
                      // that the outer arguments were overwritten.
                      std::string inner;
                      if (n > 0 && n < 5)
                          currentConsole->execute("testObj.nest " + std::to_string(n - 1) + " inner" +
                                                      std::to_string(n) + "\n",
                                                  inner, false, false, false, true, false);
                      return tag + ":" + std::to_string(n) + "[" + inner + "]";
                  });
KV_CONSOLE_VARIABLE(testObject, "level", gLevel);
KV_CONSOLE_PROPERTY(testObject, "name", &getName, &setName);
KV_CONSOLE_READONLY_PROPERTY(testObject, "version", [] { return 7; });
// Writes the variable behind "level", so the effect of a write can be read there.
KV_CONSOLE_WRITEONLY_PROPERTY(testObject, "sink", [](i32 v) { gLevel = v; });

KV_CONSOLE_OBJECT_AS_NAMED(adminObject, testConsoleMethods, "Admin", ConsoleAccess::Full);
KV_CONSOLE_METHOD(adminObject, "secret", [] { return std::string("granted"); });

// The same object announced again, privileged: its members need full rights, the earlier
// group's do not.
KV_CONSOLE_OBJECT(testPrivilegedObject, testConsoleMethods, "TestObj", ConsoleAccess::Full);
KV_CONSOLE_METHOD(testPrivilegedObject, "reset", [] { return std::string("reset"); });

// Two members under one key: the first is never active.
KV_CONSOLE_OBJECT(dupObject, testConsoleMethods, "Dup", ConsoleAccess::EndUser);
KV_CONSOLE_METHOD(dupObject, "target", [] { return 1; }, {.active = [] { return false; }});
KV_CONSOLE_METHOD(dupObject, "target", [] { return 2; });
// Two active members under one key: the first registered wins.
KV_CONSOLE_OBJECT(twinObject, testConsoleMethods, "Twin", ConsoleAccess::EndUser);
KV_CONSOLE_METHOD(twinObject, "first", [] { return 1; });
KV_CONSOLE_METHOD(twinObject, "first", [] { return 2; });
} // namespace

void registerTestMembers()
{
    // The static's initialiser runs once per process, so later fixtures skip the registration.
    static bool done = consoleRegistry().registerMethods(testConsoleMethods());
    (void)done;
}

std::map<std::string, std::string>& scriptFiles()
{
    static std::map<std::string, std::string> files;
    return files;
}

bool memoryScriptRunner(Console& console, ScriptFileMode mode, const std::string& file,
                        const ScriptArguments& arguments, std::string& result)
{
    std::string path = file;
    // A dot anywhere in the path counts as an extension: "sub" becomes "sub.con" for a run and
    // "sub.inc" for an include, but "a.b/sub" stays as it is.
    if (path.find('.') == std::string::npos) path += mode == ScriptFileMode::Run ? ".con" : ".inc";
    auto it = scriptFiles().find(path);
    if (it == scriptFiles().end())
    {
        result = "Could not open file: " + path + "!";
        return false;
    }
    // An empty file succeeds before any console state is touched and leaves result as the caller
    // passed it.
    if (it->second.empty()) return true;
    const std::string text = it->second + "\n";
    // Taken before the level is opened, so closing back to it also ends levels the script left
    // open.
    const i32 savedDepth = console.getDepth();
    if (mode == ScriptFileMode::Run) console.openLevel();
    const std::string savedFile = console.getCurrentScriptFile();
    const u32 savedLine = console.getLineNumber();
    console.setCurrentScriptFile(path);
    console.setLineNumber(0);
    i32 last = 0;
    // Finds the position of the last non-empty argument, so gaps count: "a", "", "c" gives 3.
    for (i32 i = 0; i < 8; ++i)
        if (!arguments[std::size_t(i)].empty()) last = i + 1;
    console.setVariable("v_noArg", std::to_string(last));
    // Empty arguments are written too; an include shares its caller's level and would otherwise
    // see the caller's old values.
    for (i32 i = 0; i < 8; ++i)
        console.setVariable("v_arg" + std::to_string(i + 1), arguments[std::size_t(i)]);
    console.setVariable("v_result", "");
    console.executeScript(text);
    // Must come before the levels are closed, since v_result lives in the script's own level.
    console.findVariable("v_result", result);
    console.setCurrentScriptFile(savedFile);
    console.setLineNumber(savedLine);
    if (mode == ScriptFileMode::Run) console.closeLevelsTo(savedDepth);
    return true;
}

ConsoleFixtureBase::ConsoleFixtureBase()
{
    registerTestMembers();
    setScriptFileRunner(&memoryScriptRunner);
    recorded().clear();
    toggledActive() = false;
    gLevel = 5;
    gName = "alpha";
}

ConsoleFixtureBase::~ConsoleFixtureBase()
{
    setScriptFileRunner(nullptr);
    scriptFiles().clear();
    // The console member is destroyed after this body, so the global pointer must not be left on
    // it.
    currentConsole = mainConsole;
}

void ConsoleFixtureBase::runScript(const std::string& text, std::string& result)
{
    scriptFiles()["test.con"] = text;
    console.run("test.con", ScriptArguments{}, result);
}

std::vector<std::string> ConsoleFixtureBase::takeOutput()
{
    const auto& lines = console.getOutputLines();
    // The list can shrink when the history limit is lowered. With seen at 12 and 10 lines left,
    // the clamp gives an empty answer instead of an iterator past the end.
    std::vector<std::string> r(lines.begin() + std::ptrdiff_t(std::min(seen, lines.size())), lines.end());
    seen = lines.size();
    return r;
}
} // namespace consoletest
