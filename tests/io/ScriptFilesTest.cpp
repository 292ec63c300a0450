/*
 * Runs small console scripts from a temporary directory and checks how their names become paths,
 * which variables they leave behind and what a failure reports. A case writes its files, then
 * calls run or include on a console, which reaches the files through the installed runner and the
 * global file manager. The outcome is read from the result string that carries the script's
 * v_result, from the console's output lines and from captured log lines. The fixture sets the
 * global file manager before a case and clears it afterwards; the path rule test at the end does
 * both itself.
 */
#include "IoTestSupport.h"

#include "io/FileManager.h"
#include "io/ScriptFiles.h"
#include "io/Win32FileSystem.h"

#include "console/Console.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

using namespace iotest;

namespace
{
// A console over a file manager whose root is a temporary directory tree.
class ScriptFilesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        registerIoModules();
        installScriptFileRunner();
        installDiskFileManager(tmp.path());
        // With relative paths on, a name used inside a script is looked up beside that script:
        // "include local" in Scripts/sub/Worker.con finds Scripts/sub/Local.inc.
        console.setUseRelativePaths(true);
    }
    // The manager is global and its root is the directory owned by tmp, so it must not stay in
    // place after the case.
    void TearDown() override { setFileManager(nullptr); }

    std::vector<std::string> output() const
    {
        // Copies the lines into a vector of strings, so they can be compared with a braced list
        // and do not change when the console writes more.
        return std::vector<std::string>(console.getOutputLines().begin(), console.getOutputLines().end());
    }
    bool run(const std::string& file, std::string& result, ScriptArguments args = {})
    {
        return console.run(file, args, result);
    }

    // Declared before the console and therefore destroyed after it, so the files outlive the
    // console that runs them.
    TempDir tmp;
    Console console;
};

TEST_F(ScriptFilesTest, ScriptTreeRunsWithIncludesArgumentsAndResults)
{
    // "-> v_got" stores the v_result of the script that was run. The quoted empty argument keeps
    // its place: gamma becomes v_arg3, v_noArg is 3 and v_arg2 prints as nothing, which gives
    // worker3alphagamma. A leading backslash counts from the root, so \Scripts\Sub\Worker is found
    // although other names in this script count from its own folder.
    tmp.write("Scripts/Main.con", "var v_got\n"
                                  "var v_got2\n"
                                  "echo begin v_arg1\n"
                                  "include Common\\Defs\n"
                                  "echo shared v_shared\n"
                                  "echo afterInclude v_noArg\n"
                                  "run SUB\\worker.CON alpha \"\" gamma -> v_got\n"
                                  "echo got v_got\n"
                                  "run \\Scripts\\Sub\\Worker one -> v_got2\n"
                                  "echo root v_got2\n"
                                  "run Missing\n"
                                  "v_result = mainDone\n");
    tmp.write("Scripts/common/defs.inc", "var v_shared = fromInclude\n");
    // v_keep has to copy v_arg1 before the include, because an include sets the argument variables
    // of the level it shares with its caller. Main shows the same effect: v_noArg is 0 after its
    // own include.
    tmp.write("Scripts/sub/Worker.con", "echo worker v_noArg v_arg1 v_arg2 v_arg3\n"
                                        "var v_keep = v_arg1\n"
                                        "include local\n"
                                        "echo local v_local\n"
                                        "v_result = v_keep\n");
    tmp.write("Scripts/sub/Local.inc", "var v_local = here\n");

    std::string result;
    // The error lines repeat the path as it was asked for, with slashes, not as the disk spells
    // it. Their line number counts from zero: 10 is the eleventh line, "run Missing". That failure
    // costs only its own line, so the last line still sets mainDone and the whole run succeeds.
    ASSERT_TRUE(run("scripts\\MAIN.con", result, {"m1"}));
    EXPECT_EQ(result, "mainDone");
    EXPECT_EQ(output(), (std::vector<std::string>{
                            "Echo: beginm1",
                            "Echo: sharedfromInclude",
                            "Echo: afterInclude0", // the include set the caller's argument variables
                            "Echo: worker3alphagamma",
                            "Echo: localhere",
                            "Echo: gotalpha",
                            "Echo: worker1one",
                            "Echo: localhere",
                            "Echo: rootone",
                            "Error scripts/MAIN.con (10): run Missing",
                            "Error scripts/MAIN.con: Could not open file: scripts/Missing.con!",
                        }));
    // Everything the run changed is undone.
    EXPECT_EQ(console.getDepth(), 0);
    EXPECT_EQ(console.getWorkingPath(), "");
    EXPECT_EQ(console.getCurrentScriptFile(), "");
    std::string value;
    // The include put v_shared into Main's level, and that level is gone once the run ends.
    // v_result goes the same way and reaches the caller through the result string alone.
    EXPECT_FALSE(console.findVariable("v_shared", value));
    EXPECT_FALSE(console.findVariable("v_result", value));
}

// A point anywhere in the name keeps the extension away, even one in a directory: d.x/b opens the
// file b itself, not b.con. Without a point, run adds .con and include adds .inc, so the same name
// "a" leads to two different files.
TEST_F(ScriptFilesTest, NamesGetTheDefaultExtensionOnlyWithoutAPoint)
{
    tmp.write("a.con", "v_result = runA\n");
    tmp.write("a.inc", "v_result = includeA\n");
    tmp.write("d.x/b", "v_result = noExtension\n");
    struct Case
    {
        ScriptFileMode mode;
        const char* file;
        const char* result;
    } cases[] = {{ScriptFileMode::Run, "a", "runA"},
                 {ScriptFileMode::Include, "a", "includeA"},
                 {ScriptFileMode::Include, "a.con", "runA"},
                 {ScriptFileMode::Run, "d.x/b", "noExtension"}};
    for (const auto& c : cases)
    {
        std::string result;
        bool ok = c.mode == ScriptFileMode::Run ? console.run(c.file, {}, result)
                                                : console.include(c.file, {}, result);
        EXPECT_TRUE(ok) << c.file;
        EXPECT_EQ(result, c.result) << c.file;
    }
}

// An include works in its caller's level, so its variables and its arguments stay there
// afterwards. A run gets a level of its own that is closed at its end: it sets v_arg1 to y there,
// and the x of the earlier include is found again.
TEST_F(ScriptFilesTest, IncludedDefinitionsStayAndRunDefinitionsGo)
{
    tmp.write("def.inc", "var v_fromInclude = 1\nv_result = inc\n");
    tmp.write("def.con", "var v_fromRun = 1\nv_result = run\n");
    std::string result;
    ASSERT_TRUE(console.include("def", {"x"}, result));
    EXPECT_EQ(result, "inc");
    ASSERT_TRUE(console.run("def", {"y"}, result));
    EXPECT_EQ(result, "run");
    std::string value;
    EXPECT_TRUE(console.findVariable("v_fromInclude", value));
    EXPECT_TRUE(console.findVariable("v_arg1", value));
    EXPECT_EQ(value, "x");
    EXPECT_FALSE(console.findVariable("v_fromRun", value));
}

// Empty arguments count only when a filled one follows. For a, empty, c the answer is 3 although
// two were filled, and an h in the eighth place gives 8.
TEST_F(ScriptFilesTest, ArgumentCountIsThePositionOfTheLastGivenArgument)
{
    tmp.write("args.con", "v_result = v_noArg\n");
    struct Case
    {
        ScriptArguments args;
        const char* count;
    } cases[] = {{{}, "0"}, {{"a"}, "1"}, {{"a", "", "c"}, "3"}, {{"", "", "", "", "", "", "", "h"}, "8"}};
    for (const auto& c : cases)
    {
        std::string result;
        ASSERT_TRUE(console.run("args", c.args, result));
        EXPECT_EQ(result, c.count);
    }
}

TEST_F(ScriptFilesTest, WithoutRelativePathsNamesAreUsedAsTheyStand)
{
    console.setUseRelativePaths(false);
    console.setWorkingPath("elsewhere/");
    // The inner name counts from the root although the script itself stands in Dir. With relative
    // paths on, it would be looked for in a dir below the script's own folder.
    tmp.write("Dir/Outer.con", "run dir\\inner\n");
    tmp.write("dir/inner.con", "v_result = inner\n");
    std::string result;
    ASSERT_TRUE(console.run("DIR\\outer", result.empty() ? ScriptArguments{} : ScriptArguments{}, result));
    EXPECT_EQ(console.getWorkingPath(), "elsewhere/");
    // The success of the inner run shows only here. A run command that fails inside a script
    // writes error lines to the console, while the outer run still answers true.
    EXPECT_TRUE(output().empty()) << output().front();
}

TEST_F(ScriptFilesTest, TheTenthLevelRunsInPlace)
{
    // v_result tells whether inner had a level of its own. From depth 7, outer runs at 8 and inner
    // at 9, so outer's v_arg1 stays "first". From depth 8, outer is already at 9, no further level
    // is opened, and inner's argument "second" overwrites it.
    tmp.write("outer.con", "run inner second\nv_result = v_arg1\n");
    // This script must not be empty: an empty file sets no argument variables, and "second" would
    // then not show up in any case.
    tmp.write("inner.con", "rem nothing\n");
    struct Case
    {
        int startDepth;
        const char* result;
    } cases[] = {{0, "first"}, {7, "first"}, {8, "second"}}; // outer at depth 9: inner shares its level
    for (const auto& c : cases)
    {
        for (int i = 0; i < c.startDepth; ++i)
            console.openLevel();
        std::string result;
        ASSERT_TRUE(console.run("outer", {"first"}, result));
        EXPECT_EQ(result, c.result) << c.startDepth;
        // A run closes only the levels it opened itself; those opened by the loop above are still
        // there and have to be closed before the next case starts.
        EXPECT_EQ(console.getDepth(), c.startDepth);
        console.closeLevelsTo(0);
    }
}

TEST_F(ScriptFilesTest, EmptyFileChangesNothing)
{
    tmp.write("empty.con", "");
    // The old values of v_arg1 and result are set first so that a change would be seen. An empty
    // file counts as a success, yet it neither leaves its arguments in the variables nor clears
    // the result.
    console.setVariable("v_arg1", "kept");
    std::string result = "unchanged";
    EXPECT_TRUE(console.run("empty", {"new"}, result));
    EXPECT_EQ(result, "unchanged");
    std::string value;
    ASSERT_TRUE(console.findVariable("v_arg1", value));
    EXPECT_EQ(value, "kept");
}

// A zero byte is damage: the script stops before the line it stands in, and one line in the
// log names the file, that line and how many lines did not run.
TEST_F(ScriptFilesTest, ZeroByteEndsTheScriptWithALine)
{
    using namespace std::string_literals;
    const struct
    {
        const char* what;
        std::string text;
        std::vector<std::string> output;
        const char* logged; // "" for nothing
    } cases[] = {
        {"in the middle line",
         "echo one\necho tw\0o\necho three\n"s,
         {"Echo: one"},
         "Script file nul.con holds a zero byte in line 2: the script stops before that line, 2 lines are "
         "not run"},
        {"in the first line",
         "\0echo one\necho two\n"s,
         {},
         "Script file nul.con holds a zero byte in line 1: the script stops before that line, 2 lines are "
         "not run"},
        {"in a last line without its end",
         "echo one\necho two\0"s,
         {"Echo: one"},
         "Script file nul.con holds a zero byte in line 2: the script stops before that line, 1 line is not "
         "run"},
        {"as padding after the last line",
         "echo one\n"s + std::string(16, '\0'),
         {"Echo: one"},
         "Script file nul.con holds a zero byte in line 2: the script stops before that line, 1 line is not "
         "run"},
        {"nowhere", "echo one\necho two"s, {"Echo: one", "Echo: two"}, ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        tmp.write("nul.con", c.text);
        // The cases share one console, which keeps its lines, so each case compares only what was
        // written after this mark.
        const std::size_t before = output().size();
        testsupport::LogCapture log;
        std::string result;
        // The run still answers true for a damaged file; the log line is what tells that part of
        // the script was left out.
        ASSERT_TRUE(console.run("nul", {}, result));
        const std::vector<std::string> all = output();
        EXPECT_EQ(std::vector<std::string>(all.begin() + std::ptrdiff_t(before), all.end()), c.output);
        // Looks at the first character of the text: an empty one asks for no log line at all, not
        // for an empty line.
        EXPECT_EQ(log.texts(LogLog),
                  *c.logged ? std::vector<std::string>{c.logged} : std::vector<std::string>{});
    }

    // An included file stops alone: its caller goes on.
    tmp.write("main.con", "include part\necho after\n");
    // The include does not count as failed, so no error line stands between "a" from the part that
    // ran and "after" from the caller.
    tmp.write("part.inc", "echo a\n\0echo b\n"s);
    const std::size_t before = output().size();
    testsupport::LogCapture log;
    std::string result;
    ASSERT_TRUE(console.run("main", {}, result));
    const std::vector<std::string> all = output();
    EXPECT_EQ(std::vector<std::string>(all.begin() + std::ptrdiff_t(before), all.end()),
              (std::vector<std::string>{"Echo: a", "Echo: after"}));
    EXPECT_EQ(log.texts(LogLog),
              (std::vector<std::string>{"Script file part.inc holds a zero byte in line 2: "
                                        "the script stops before that line, 1 line is not run"}));
}

TEST_F(ScriptFilesTest, UnopenableFilesAnswerTheMessageWithTheResolvedPath)
{
    tmp.write("dir.con/x", ""); // a directory cannot be opened as a script
    // The working path and the name are joined and the separators turned, which gives
    // sub/missing.con in the message. The leading slash of /dir.con leaves the working path out,
    // and its point keeps .inc from being added.
    console.setWorkingPath("sub\\");
    std::string result;
    EXPECT_FALSE(console.run("missing", {}, result));
    EXPECT_EQ(result, "Could not open file: sub/missing.con!");
    EXPECT_FALSE(console.include("/dir.con", {}, result));
    EXPECT_EQ(result, "Could not open file: dir.con!");
    // Still with its backslash: separators are turned in the resolved path, not in the stored
    // working path.
    EXPECT_EQ(console.getWorkingPath(), "sub\\");
    // Called directly, run and include put the message into result and write nothing to the
    // console. The error lines of the first test come from a run command inside a script.
    EXPECT_TRUE(output().empty());
}

// A root whose only file claims more bytes than it holds.
class ShortFileSystem final : public OpenOnlyFileSystem
{
public:
    // The name and the modes play no part: each call gives a new stream with the same content, so
    // no file has to exist on the disk.
    Stream* open(const std::string&, u32, u32, u32) override
    {
        class Short final : public RefCounted<Stream>
        {
        public:
            IBase* queryInterface(u32 id) override { return id == Stream::IID ? this : nullptr; }
            // Gives at most 7 bytes on the first call and 0 afterwards, while getSize claims 100.
            // A reader that asks again for the missing 93 therefore comes to an end instead of
            // looping.
            u32 read(void* b, u32 n) override
            {
                if (done || n == 0) return 0;
                done = true;
                // The bytes form a complete script line, so a runner that used the part it
                // received would show "x" on the console.
                std::memcpy(b, "echo x\n", std::min(n, 7u));
                return std::min(n, 7u);
            }
            u32 write(const void*, u32) override { return 0; }
            bool skip(u32) override { return false; }
            u32 bytesLeft() override { return 0; }
            BasicStream* clone() override { return nullptr; }
            bool canRead() override { return true; }
            bool canWrite() override { return false; }
            bool seek(i32, i32) override { return false; }
            u32 getPosition() override { return 0; }
            u32 getSize() override { return 100; }
            bool done = false;
        };
        return new Short;
    }
};

// A file over the size limit is refused before any of it is read; one at the limit runs.
TEST_F(ScriptFilesTest, ScriptsOverTheSizeLimitAreRefusedUnread)
{
    const std::string line = "v_result = whole\n";
    // Exactly 64 bytes: 4 for "rem" and its space, 59 times x, and the line end.
    const std::string padding = "rem " + std::string(59, 'x') + "\n";
    std::string atLimit;
    atLimit.reserve(MaxScriptFileBytes);
    // Stops when another 64 bytes would leave no room for the 17 bytes of the last line. The gap
    // that remains is below 64 bytes and is filled with empty lines, so the size meets the limit
    // to the byte.
    while (atLimit.size() + padding.size() + line.size() <= MaxScriptFileBytes)
        atLimit += padding;
    atLimit.append(MaxScriptFileBytes - line.size() - atLimit.size(), '\n');
    // The line that sets the result stands last, so "whole" proves that the script ran to its end.
    atLimit += line;
    ASSERT_EQ(atLimit.size(), MaxScriptFileBytes);
    tmp.write("limit.con", atLimit);
    std::string result;
    EXPECT_TRUE(run("limit", result));
    EXPECT_EQ(result, "whole");

    // Sparse: the size is there without the disk space.
    for (ScriptFileMode mode : {ScriptFileMode::Run, ScriptFileMode::Include})
    {
        const std::string name = mode == ScriptFileMode::Run ? "huge.con" : "huge.inc";
        // If the file were read in spite of its size, this first line would run and leave "read"
        // in the result.
        tmp.write(name, "v_result = read\n");
        // Growing a file fills it with zero bytes. The limit is widened to 64 bits before 1 is
        // added, so the sum cannot wrap.
        std::filesystem::resize_file(tmp / name, u64(MaxScriptFileBytes) + 1);
        testsupport::LogCapture log;
        result.clear();
        const bool ok = mode == ScriptFileMode::Run ? console.run("huge", {}, result)
                                                    : console.include("huge", {}, result);
        EXPECT_FALSE(ok) << name;
        EXPECT_EQ(result, "Script file too large: " + name + " (" + std::to_string(MaxScriptFileBytes + 1) +
                              " bytes, at most " + std::to_string(MaxScriptFileBytes) + ")!");
        // In the log file, not only on the console.
        ASSERT_EQ(log.texts(LogLog).size(), 1u) << name;
        // rfind from position 0 asks whether the line starts with this text; what follows it is
        // left open.
        EXPECT_EQ(log.texts(LogLog)[0].rfind("Script file too large: " + name, 0), 0u) << name;
    }
}

TEST_F(ScriptFilesTest, ShortReadAnswersCouldNotRead)
{
    RefPtr<ShortFileSystem> shortRoot(new ShortFileSystem);
    // Takes the place of the disk root that the fixture installed, so the console's next open
    // reaches the short stream.
    fileManager()->setRoot(shortRoot.get());
    std::string result;
    EXPECT_FALSE(console.run("Short", {}, result));
    EXPECT_EQ(result, "Could not read file: Short.con!");
    // A part of a script is not run: the 7 bytes that arrived hold a valid echo, yet nothing is
    // written and no level stays open.
    EXPECT_TRUE(output().empty());
    EXPECT_EQ(console.getDepth(), 0);
}

TEST_F(ScriptFilesTest, MainConsoleRunsFilesThroughTheInstalledRunner)
{
    tmp.write("main.con", "v_result = v_arg2\n");
    std::string result;
    // mainConsole is a global console separate from the fixture's. It finds main.con because the
    // runner and the file manager installed in SetUp are global as well.
    ASSERT_NE(mainConsole, nullptr);
    EXPECT_TRUE(mainConsole->run("main", {"a", "b"}, result));
    EXPECT_EQ(result, "b");
}
// Scripts, and the remote peers that can make them run, reach the install folder and the
// per-user folder only; every other form is refused with a log line and reads nothing.
TEST(ScriptPathRuleTest, RunAndIncludeStayInsideTheInstallAndUserFolders)
{
    registerIoModules();
    installScriptFileRunner();
    TempDir tmp;
    // Built step by step instead of with installDiskFileManager, because the root also needs a
    // user directory. The install and user folders both lie below tmp, so a file directly in tmp
    // exists on the disk but belongs to neither.
    RefPtr<FileManager> manager(classRegistry().create<FileManager>(FileManager::ClassId));
    RefPtr<Win32FileSystem> root(makeDiskFileSystem(tmp / "install"));
    ASSERT_TRUE(manager && root);
    root->setUserDirectory(tmp / "user");
    manager->setRoot(root.get());
    setFileManager(manager.get());
    tmp.write("install/Scripts/in.con", "v_result = install\n");
    tmp.write("install/Scripts/in.inc", "v_result = installInclude\n");
    tmp.write("install/etc/os-release.con", "v_result = installEtc\n");
    tmp.write("user/Settings/mine.con", "v_result = user\n");
    tmp.write("secret.con", "v_result = secret\n");
    tmp.write("secret.inc", "v_result = secret\n");
    // An absolute path. With "C:" in front it names the secret file itself, since the file system
    // maps a drive letter to the root of the machine.
    const std::string machinePath = tmp / "secret.con";
    // Links: one to a file outside, one to a folder outside, one from the user folder to
    // outside, and one that stays inside.
    namespace fs = std::filesystem;
    // The names of the links lie inside the permitted folders, so their text alone gives no reason
    // to refuse them; the decision has to follow the link to its target.
    fs::create_symlink(tmp / "secret.con", tmp / "install/Scripts/link.con");
    fs::create_directories(tmp / "outside");
    tmp.write("outside/far.con", "v_result = secret\n");
    fs::create_symlink(tmp / "outside", tmp / "install/out");
    fs::create_symlink(tmp / "secret.inc", tmp / "user/Settings/link.inc");
    // A relative target counts from the folder of the link, so this one leads to in.con beside it
    // and remains allowed.
    fs::create_symlink("in.con", tmp / "install/Scripts/alias.con");

    struct Case
    {
        ScriptFileMode mode;
        std::string file;
        // Put in front of the name unless that starts with a slash. "secret" with "../" thus
        // becomes ../secret.con, and "far" with "out/" becomes out/far.con, which passes through a
        // link. The rule has to judge the joined path, not the name as given.
        std::string workingPath;
        const char* result; // null: refused
    } cases[] = {
        {ScriptFileMode::Run, "Scripts/in", "", "install"},
        {ScriptFileMode::Include, "Scripts\\in", "", "installInclude"},
        {ScriptFileMode::Run, "/Scripts/in", "elsewhere/", "install"},
        {ScriptFileMode::Run, "in", "Scripts/", "install"},
        {ScriptFileMode::Run, "/etc/os-release", "", "installEtc"}, // the install root, not the machine's
        {ScriptFileMode::Run, "user:/Settings/mine", "", "user"},
        {ScriptFileMode::Run, "../secret", "", nullptr},
        {ScriptFileMode::Include, "../secret", "", nullptr},
        {ScriptFileMode::Run, "..\\secret", "", nullptr},
        {ScriptFileMode::Run, "Scripts/../../secret", "", nullptr},
        {ScriptFileMode::Run, "/../secret", "", nullptr},
        {ScriptFileMode::Run, "secret", "../", nullptr}, // through the working path
        {ScriptFileMode::Run, "C:" + machinePath, "", nullptr},
        {ScriptFileMode::Include, "c:" + machinePath, "", nullptr},
        {ScriptFileMode::Run, "user:/../secret", "", nullptr},
        {ScriptFileMode::Run, "temp:/secret", "", nullptr},
        {ScriptFileMode::Run, "Scripts/in\t", "", nullptr},
        {ScriptFileMode::Run, "Scripts/alias", "", "install"},
        {ScriptFileMode::Include, "Scripts/link.con", "", nullptr},
        {ScriptFileMode::Run, "scripts/LINK", "", nullptr},
        {ScriptFileMode::Run, "out/far", "", nullptr},
        {ScriptFileMode::Run, "far", "out/", nullptr},
        {ScriptFileMode::Include, "user:/Settings/link.inc", "", nullptr},
    };
    for (const Case& c : cases)
    {
        // A new console for each case keeps the variables and working path of one case out of the
        // next.
        Console console;
        console.setUseRelativePaths(true);
        console.setWorkingPath(c.workingPath);
        testsupport::LogCapture log;
        std::string result;
        const bool ok = c.mode == ScriptFileMode::Run ? console.run(c.file, {}, result)
                                                      : console.include(c.file, {}, result);
        if (c.result)
        {
            EXPECT_TRUE(ok) << c.file;
            EXPECT_EQ(result, c.result) << c.file;
            EXPECT_TRUE(log.texts(LogWarning).empty()) << c.file;
            continue;
        }
        EXPECT_FALSE(ok) << c.file;
        // The prefix tells a refusal apart from a file that merely could not be opened, which has
        // a message of its own.
        EXPECT_EQ(result.rfind("Refused script path: ", 0), 0u) << c.file << ": " << result;
        EXPECT_TRUE(log.contains("Refused script path: ")) << c.file;
        std::string value;
        // An include leaves its variables behind, so a secret.inc that had run would be seen here
        // even if the call answered false.
        EXPECT_FALSE(console.findVariable("v_result", value) && value == "secret") << c.file;
    }
    // There is no fixture to do this: the global manager is cleared before the local manager, root
    // and directory are destroyed.
    setFileManager(nullptr);
}
} // namespace
