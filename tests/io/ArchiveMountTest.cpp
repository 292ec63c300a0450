/*
 * Mounts archives from a temporary install and checks that scripts, listings and streams reach the
 * files inside them. The fixture makes a disk file system and a file manager and sets that manager
 * globally; each test then writes its archives to disk before mounting them. One test mounts
 * through the start-up call and runs console scripts, the other sets the root, handler and
 * directory by hand and reads from a ZIP file.
 */
#include "ArchiveTestSupport.h"

#include "io/FileHandle.h"
#include "io/FileManager.h"
#include "io/IoStartup.h"
#include "io/Win32FileSystem.h"
#include "io/ZipArchive.h"

#include "console/Console.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

using namespace iotest;

namespace
{
// The start-up's file layer over a temporary install: the local disk as root, the flat
// handler, and the archives below "Archives" mounted.
class ArchiveMountTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Must come first: the manager below is created by class id from the registry.
        registerIoModules();
        disk.reset(makeDiskFileSystem(tmp.path()));
        manager.reset(classRegistry().create<FileManager>(FileManager::ClassId));
        setFileManager(manager.get());
    }
    // Runs before the fixture's members are destroyed, so the global manager is unset before its
    // object is let go.
    void TearDown() override { setFileManager(nullptr); }

    // Builds a flat archive at a path relative to the temporary install. Its reference is dropped
    // on return, before the test mounts anything. A failing ASSERT leaves only this helper, not
    // the calling test.
    void writeArchive(const std::string& path, u32 compression,
                      const std::vector<std::pair<std::string, std::string>>& files)
    {
        std::filesystem::create_directories(std::filesystem::path(tmp / path).parent_path());
        RefPtr<FileSystem> fs(handler->openArchive(path, disk.get(), ArchiveOpenCreate));
        ASSERT_TRUE(fs) << path;
        queryInterfaceAs<WritableArchive>(fs.get())->setCompression(compression);
        for (const auto& [name, content] : files)
            ASSERT_TRUE(fs->writeFile(name, content.data(), u32(content.size()), true));
    }

    std::vector<std::string> output() const
    {
        return std::vector<std::string>(console.getOutputLines().begin(), console.getOutputLines().end());
    }

    // Declared first and so destroyed last, after the objects that work on this directory.
    TempDir tmp;
    RefPtr<Win32FileSystem> disk;
    RefPtr<FileManager> manager;
    RefPtr<ArchiveHandler> handler{makeFlatArchiveHandler()};
    Console console;
};

TEST_F(ArchiveMountTest, ScriptsRunFromInsideMountedArchives)
{
    // The script passes values both ways: helper receives "fromX" as v_arg1 and its v_result lands
    // in v_back, which x.con returns as "helped". The included file shares the script's variables,
    // so v_common is visible after it. Echo joins its words without blanks: "inX" and "a1" print
    // as "inXa1".
    writeArchive("Archives/objects.tya", 1,
                 {{"objects/x.con", "echo inX v_arg1\n"
                                    "var v_back = none\n"
                                    "run sub/helper fromX -> v_back\n"
                                    "include common\n"
                                    "echo common v_common\n"
                                    "v_result = v_back\n"},
                  {"objects/sub/helper.con", "echo helper v_arg1\nv_result = helped\n"},
                  {"objects/common.inc", "var v_common = included\n"}});
    writeArchive("Archives/Kv2031/Levels/Harbour.tya", 0,
                 {{"Kv2031/Levels/Harbour/Init.con", "echo harbour\n"}});
    // A second archive adds to the same level directory; files of both must be reachable.
    writeArchive("Archives/Kv2031/Levels/Harbour_001.tya", 0,
                 {{"Kv2031/Levels/Harbour/Cache.con", "echo cache\n"}});
    tmp.write("Archives/broken.tya", std::string(300, 'b'));
    // Has the same path as the archived script, so the output shows which of the two was run.
    tmp.write("objects/x.con", "echo from disk: must not run\n");

    testsupport::LogCapture log;
    ASSERT_TRUE(setUpFileLayer(tmp.path()));
    EXPECT_FALSE(log.texts().empty()) << "the broken archive is logged and skipped";

    // Needed because x.con names sub/helper and common relative to its own directory.
    console.setUseRelativePaths(true);
    std::string result;
    ASSERT_TRUE(console.run("objects/x.con", ScriptArguments{"a1"}, result)) << result;
    EXPECT_EQ(result, "helped");
    // Backslashes and a missing extension still lead to Init.con.
    ASSERT_TRUE(console.run("Kv2031\\Levels\\Harbour\\Init", ScriptArguments{}, result)) << result;
    ASSERT_TRUE(console.run("Kv2031/Levels/Harbour/Cache.con", ScriptArguments{}, result)) << result;
    EXPECT_EQ(output(), (std::vector<std::string>{"Echo: inXa1", "Echo: helperfromX", "Echo: commonincluded",
                                                  "Echo: harbour", "Echo: cache"}));

    // The same files through the file manager and a file handle.
    EXPECT_TRUE(manager->exists("objects/sub/helper.con"));
    EXPECT_FALSE(manager->exists("objects/missing.con"))
        << "mounted directories do not fall back to the disk";
    std::list<FileInfo> listing;
    // The two files are Init.con and Cache.con, merged from separate archives.
    EXPECT_EQ(manager->list("Kv2031/Levels/", true, listing), 2u);
    FileHandle file;
    ASSERT_TRUE(file.open("objects/sub/helper.con", OpenExisting, Read, 0));
    std::string line;
    ASSERT_TRUE(file.readLine(line, '\n'));
    EXPECT_EQ(line, "echo helper v_arg1");
}

TEST_F(ArchiveMountTest, ZipArchivesMountThroughTheirHandler)
{
    ZipBuilder zip;
    const std::string big = patternBytes(200000, 3);
    zip.add("maps/readme.txt", "zipped text");
    zip.add("maps/big.bin", big, zipMethod(0));
    std::filesystem::create_directories(tmp / "Mods");
    tmp.write("Mods/maps.zip", zip.build());

    // The handler is added before the directory, since mounting maps.zip depends on it.
    manager->setRoot(disk.get());
    RefPtr<ArchiveHandler> zipHandler(classRegistry().create<ArchiveHandler>(ZipArchiveHandlerClassId));
    manager->addArchiveHandler(zipHandler.get());
    ASSERT_TRUE(manager->addMergeDirectory("Mods"));
    // Paths inside the archive count from the mounted root, without "Mods/".
    RefPtr<Stream> s(manager->open("maps/big.bin", OpenExisting, Read, 0));
    ASSERT_TRUE(s);
    EXPECT_EQ(readAll(s.get()), big);
    char text[32];
    u32 got = 0;
    ASSERT_TRUE(manager->getRoot() && manager->exists("maps/readme.txt"));
    // Other slashes and capitals find the same entry as maps/readme.txt.
    RefPtr<Stream> t(manager->open("maps\\README.TXT", OpenExisting, Read, 0));
    ASSERT_TRUE(t);
    got = t->read(text, sizeof text);
    // The length is passed because the read adds no terminator; "zipped text" fills 11 of the 32
    // bytes.
    EXPECT_EQ(std::string(text, got), "zipped text");
}
} // namespace
