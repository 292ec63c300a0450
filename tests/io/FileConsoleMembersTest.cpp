// The file layer's console members, called from script files and lines: file tests,
// copies, moves and deletes on the local disk, merge directories and path overloads,
// the file-change manager's settings and the bit stream's switch.
#include "IoTestSupport.h"

#include "io/FileChangeManager.h"
#include "io/FileManager.h"
#include "io/NetworkSettings.h"
#include "io/ResourceManager.h"
#include "io/ScriptFiles.h"
#include "io/Win32FileSystem.h"
#include "io/ZipArchive.h"
#include "support/LogCapture.h"

#include "console/Console.h"
#include "console/ConsoleRegistry.h"
#include "console/CoreConsoleMembers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

using namespace iotest;

namespace
{
// Runs console lines and script files against a disk file manager in a temporary directory. The
// console belongs to the fixture, but the managers, the current console and several settings are
// process-wide, so TearDown or the test itself has to put them back.
class FileConsoleMembersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        registerIoModules();
        ASSERT_TRUE(enterIoModulesOnce());
        installScriptFileRunner();
        installDiskFileManager(tmp.path());
        // The file members need a higher level than an end user has: with level 1, deleteFile is
        // refused, as a later test shows.
        console.setAccessLevel(3);
        tmp.write("data/a.txt", "alpha");
    }
    void TearDown() override
    {
        setFileChangeManager(nullptr);
        setFileManager(nullptr);
        // The fixture's console is about to be destroyed, so the global pointer must not be left
        // on it.
        currentConsole = mainConsole;
    }

    // Runs one line and returns the text it produced. Results and error messages come back the
    // same way, so a test compares either with a plain string; a setter gives an empty one.
    std::string call(const std::string& line)
    {
        std::string out;
        console.execute(line + "\n", out, false, false, false, true, false);
        return out;
    }
    std::vector<std::string> echoes() const
    {
        std::vector<std::string> r;
        // Keeps the lines that begin with the six characters "Echo: " and returns what follows, so
        // other console output does not disturb the comparison.
        for (const auto& l : console.getOutputLines())
            if (l.rfind("Echo: ", 0) == 0) r.push_back(l.substr(6));
        return r;
    }

    TempDir tmp;
    Console console;
};

TEST_F(FileConsoleMembersTest, ScriptCopiesMovesAndDeletesFiles)
{
    tmp.write("data/moved/keep.txt", "keep");
    // Each operation stores its result in v_r and echoes it after a label; echo joins its words
    // without a space, so "echo copy v_r" gives "copy1". The steps build on each other: b.txt
    // exists only from the first copy until it is moved to c.txt, and keep.txt blocks a copy and a
    // move until deleteFile removes it, after which the same copy succeeds.
    tmp.write("ops.con", "var v_r\n"
                         "FileManager.copyFile data/a.txt data/b.txt -> v_r\n"
                         "echo copy v_r\n"
                         "FileManager.copyFile data/a.txt data/moved/keep.txt -> v_r\n"
                         "echo copyOntoExisting v_r\n"
                         "FileManager.moveFile data/b.txt data/moved/c.txt -> v_r\n"
                         "echo move v_r\n"
                         "FileManager.moveFile data/a.txt data/moved/keep.txt -> v_r\n"
                         "echo moveOntoExisting v_r\n"
                         "FileManager.moveFile data/none.txt data/x.txt -> v_r\n"
                         "echo moveMissing v_r\n"
                         "fileManager.FILEEXISTS data/moved/c.txt -> v_r\n"
                         "echo exists v_r\n"
                         "FileManager.fileExists data/b.txt -> v_r\n"
                         "echo existsMoved v_r\n"
                         "FileManager.deleteFile data/moved/keep.txt -> v_r\n"
                         "echo delete v_r\n"
                         "FileManager.copyFile data/a.txt data/moved/keep.txt -> v_r\n"
                         "echo copyAfterDelete v_r\n"
                         "FileManager.deleteFile data/none.txt -> v_r\n"
                         "echo deleteMissing v_r\n"
                         "FileManager.copyFile data/none.txt data/y.txt -> v_r\n"
                         "echo copyMissing v_r\n"
                         "FileManager.copyFile data/a.txt no/such/dir/a.txt -> v_r\n"
                         "echo copyNowhere v_r\n");
    std::string result;
    ASSERT_TRUE(console.run("ops", ScriptArguments{}, result));
    EXPECT_EQ(echoes(), (std::vector<std::string>{"copy1", "copyOntoExisting0", "move1", "moveOntoExisting0",
                                                  "moveMissing0", "exists1", "existsMoved0", "delete1",
                                                  "copyAfterDelete1", "deleteMissing0", "copyMissing0",
                                                  "copyNowhere0"}));
    // Failed operations left their sources and targets as they were.
    EXPECT_EQ(tmp.read("data/a.txt"), "alpha");
    // The text went from a.txt to b.txt by the copy and on to c.txt by the move. keep.txt holds
    // "alpha" only because it was deleted first; the two attempts to write over it had failed.
    EXPECT_EQ(tmp.read("data/moved/c.txt"), "alpha");
    EXPECT_EQ(tmp.read("data/moved/keep.txt"), "alpha");
    EXPECT_FALSE(tmp.exists("data/b.txt"));
    EXPECT_FALSE(tmp.exists("data/y.txt"));
    // Copying into a missing directory fails and does not create any part of the path.
    EXPECT_FALSE(tmp.exists("no"));
}

TEST_F(FileConsoleMembersTest, ReadOnlyTargetFailsWithoutLoss)
{
    if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind the super-user";
    tmp.write("locked/old.txt", "old");
    // Without the write bit on the directory no entry can be added or removed in it, while read
    // and execute still let its files be found. All three operations therefore fail at the target
    // and not because of a missing file.
    std::filesystem::permissions(tmp / "locked",
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    EXPECT_EQ(call("FileManager.copyFile data/a.txt locked/new.txt"), "0");
    EXPECT_EQ(call("FileManager.moveFile data/a.txt locked/new.txt"), "0");
    EXPECT_EQ(call("FileManager.deleteFile locked/old.txt"), "0");
    // The rights come back before the checks, so the temporary directory can be cleaned up even if
    // one of them fails.
    std::filesystem::permissions(tmp / "locked", std::filesystem::perms::owner_all);
    EXPECT_EQ(tmp.read("data/a.txt"), "alpha");
    EXPECT_EQ(tmp.read("locked/old.txt"), "old");
    EXPECT_FALSE(tmp.exists("locked/new.txt"));
}

TEST_F(FileConsoleMembersTest, PathTextsAndArgumentCounts)
{
    // A text of several words passes its first word only.
    console.setVariable("v_path", "data/a.txt and more");
    EXPECT_EQ(call("FileManager.fileExists v_path"), "1");
    EXPECT_EQ(call("FileManager.fileExists data/a.txt data/b.txt"),
              "Too many arguments, the max no of arguments is 1!");
    EXPECT_EQ(call("FileManager.copyFile data/a.txt"), "Too few arguments, the min no of arguments is 2!");
    // File names are matched without regard to case, and a backslash separates directories,
    // although the disk beneath may tell the cases apart.
    EXPECT_EQ(call("FileManager.fileExists DATA\\A.TXT"), "1");
}

TEST_F(FileConsoleMembersTest, MergeDirectoriesAndPathOverloads)
{
    // Neither "first" nor "second" exists on disk: an overload is only a pair of paths, and adding
    // it does not look for them.
    EXPECT_EQ(call("FileManager.addPathOverload first second"), "1");
    EXPECT_EQ(call("FileManager.removePathOverload second first"), "0"); // the order counts
    EXPECT_EQ(call("FileManager.removePathOverload first second"), "1");
    EXPECT_EQ(call("FileManager.removeMergeDirectory data"), "0");
    EXPECT_EQ(call("FileManager.addMergeDirectory data"), "1");
    EXPECT_EQ(call("FileManager.removeMergeDirectory data"), "1");
}

TEST_F(FileConsoleMembersTest, MembersNeedTheirSingletons)
{
    const std::string unknown = "Unknown object or method!";
    // A member answers as unknown while its singleton is not set, even though the modules have
    // declared it. The same line works as soon as setFileChangeManager has been called.
    EXPECT_EQ(call("FileChangeManager.enable"), unknown);
    EXPECT_EQ(call("FileChangeManager.delayTime"), unknown);

    RefPtr<FileChangeManager> changes(classRegistry().create<FileChangeManager>(FileChangeManager::ClassId));
    setFileChangeManager(changes.get());
    EXPECT_EQ(call("FileChangeManager.enable"), "0");
    // The same name reads the setting without an argument and writes it with one. Writing gives an
    // empty text.
    EXPECT_EQ(call("fileChangeManager.enable 1"), "");
    EXPECT_TRUE(changes->isEnabled());
    EXPECT_EQ(call("FileChangeManager.delayTime"), "0.1");
    call("FileChangeManager.setDelayTime 0.25");
    EXPECT_FLOAT_EQ(changes->getDelayTime(), 0.25f);
    EXPECT_EQ(call("Console.isDynamic FileChangeManager enable"), "1");

    // The list is compared as one text, so the order of the members and the line break after the
    // last one count too.
    EXPECT_EQ(call("Console.getActiveMethods FileManager"),
              "fileExists\ndeleteFile\nmoveFile\ncopyFile\naddMergeDirectory\nremoveMergeDirectory\n"
              "addPathOverload\nremovePathOverload\nmaxZipEntrySize\n");
    EXPECT_EQ(call("Console.isDynamic FileManager copyFile"), "1");

    // Without the file manager its members vanish from the list and from calls. The BitStream
    // member tested next depends on no singleton, which is why it is not dynamic.
    setFileManager(nullptr);
    EXPECT_EQ(call("FileManager.fileExists data/a.txt"), unknown);
    EXPECT_EQ(call("Console.getActiveMethods FileManager"), "");

    // The bit stream's switch is always there.
    EXPECT_EQ(call("BitStream.relativeCompressionEnabled"), "1");
    EXPECT_EQ(call("Console.isDynamic BitStream relativeCompressionEnabled"), "0");
    call("BitStream.relativeCompressionEnabled 0");
    EXPECT_FALSE(vesk::tyr3::net::relativeCompressionEnabled);
    // Puts the switch back to on, since it is a global that outlives the test, and checks at the
    // same time that object and member names ignore case.
    call("bitstream.relativecompressionenabled 1");
    EXPECT_TRUE(vesk::tyr3::net::relativeCompressionEnabled);
}

TEST_F(FileConsoleMembersTest, ResourceManagerMembers)
{
    // Whether a resource manager exists depends on the process the test runs in, so both outcomes
    // are accepted, each with its own text.
    EXPECT_EQ(call("Console.getReturnType ResourceManager memoryLimit"),
              resourceManager() ? "uint" : "ERROR: Objectname or/and functionname are invalide");
    if (!resourceManager())
    {
        EXPECT_EQ(call("ResourceManager.memoryLimit 100"), "Unknown object or method!");
        return;
    }
    // The limit belongs to a manager that outlives this test, so the old value is kept and put
    // back at the end.
    const u32 saved = resourceManager()->getMemoryLimit();
    EXPECT_EQ(call("ResourceManager.memoryLimit 100"), "");
    EXPECT_EQ(call("ResourceManager.memoryLimit"), "100");
    EXPECT_EQ(call("ResourceManager.tempPrintPriorityList"), "");
    resourceManager()->setMemoryLimit(saved);
}

TEST_F(FileConsoleMembersTest, EndUserLinesAreRefused)
{
    console.setAccessLevel(1);
    EXPECT_EQ(call("FileManager.deleteFile data/a.txt"), "Unauthorised method!");
    EXPECT_TRUE(tmp.exists("data/a.txt"));
}

TEST_F(FileConsoleMembersTest, SingletonIsCreatedByTheRegistry)
{
    // The io modules declare the singleton with the standard class.
    RefPtr<FileChangeManager> made(
        classRegistry().create<FileChangeManager>("vesk.tyr3.io.FileChangeManager.Standard"));
    ASSERT_TRUE(made.get());
    EXPECT_FALSE(made->isEnabled());
    EXPECT_NE(made->queryInterface(DirectoryChangeListener::IID), nullptr);
}
TEST_F(FileConsoleMembersTest, PathsOutsideTheInstallAndUserFoldersAreRefused)
{
    TempDir outside("kvoutside");
    outside.write("secret.txt", "secret");
    // Both temporary directories lie side by side, so "../" and the last part of the other one's
    // path lead from the install root straight into it.
    const std::string sibling = "../" + std::filesystem::path(outside.path()).filename().string();
    // The paths take each position a member can have: source, target, directory and the second
    // half of an overload. They leave the root by parent steps with either separator, by a drive
    // letter before an absolute path, or by ".." alone.
    const std::string lines[] = {
        "FileManager.fileExists " + sibling + "/secret.txt",
        "FileManager.copyFile " + sibling + "/secret.txt data/copy.txt",
        "FileManager.copyFile data/a.txt " + sibling + "/planted.txt",
        "FileManager.moveFile data/a.txt C:" + outside.path() + "/moved.txt",
        "FileManager.deleteFile " + sibling + "/secret.txt",
        "FileManager.deleteFile data\\..\\..\\x",
        "FileManager.addMergeDirectory ..",
        "FileManager.addPathOverload data/a.txt " + sibling + "/secret.txt",
    };
    for (const std::string& line : lines)
    {
        // A new capture for each line, so a refusal logged for an earlier line cannot count for
        // this one.
        testsupport::LogCapture log;
        EXPECT_EQ(call(line), "0") << line;
        EXPECT_TRUE(log.contains("refused path")) << line;
    }
    // A refused source must not be copied and a refused target must not be written, and the
    // refused move has to leave a.txt in place.
    EXPECT_FALSE(tmp.exists("data/copy.txt"));
    EXPECT_EQ(tmp.read("data/a.txt"), "alpha");
    EXPECT_EQ(outside.read("secret.txt"), "secret");
    EXPECT_FALSE(outside.exists("planted.txt"));
    EXPECT_FALSE(outside.exists("moved.txt"));
    // The per-user folder and a leading separator (the install root) stay allowed.
    EXPECT_EQ(call("FileManager.fileExists /data/a.txt"), "1");
    EXPECT_EQ(call("FileManager.fileExists user:/nothing.txt"), "0");
}

TEST_F(FileConsoleMembersTest, ZipEntrySizeLimitIsASetting)
{
    // The limit is process-wide. It is put back at the end, and the next check needs other tests
    // to do the same, because it expects the default.
    const u32 saved = zipEntrySizeLimit();
    EXPECT_EQ(call("FileManager.maxZipEntrySize"), std::to_string(DefaultZipEntrySizeLimit));
    EXPECT_EQ(call("FileManager.maxZipEntrySize 4096"), "");
    EXPECT_EQ(zipEntrySizeLimit(), 4096u);
    setZipEntrySizeLimit(saved);
}
} // namespace
