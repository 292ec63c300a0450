// The per-user copy of a data path: what the program writes goes there, and readers take it
// first; without a per-user folder both name the install file. The profiler's report files
// follow the same rule once the file layer installs their access.
#include "IoTestSupport.h"

#include "foundation/Profiler.h"
#include "io/GamePathCheck.h"
#include "io/IoStartup.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace iotest;

namespace
{
class PerUserPaths : public ::testing::Test
{
protected:
    void SetUp() override
    {
        registerIoModules();
        previous.reset(fileManager());
        if (previous) previous->addRef();
        manager.reset(classRegistry().create<FileManager>(FileManager::ClassId));
        root.reset(makeDiskFileSystem(tmp / "install"));
        ASSERT_TRUE(manager && root);
        root->setUserDirectory(tmp / "user");
        manager->setRoot(root.get());
        setFileManager(manager.get());
    }
    void TearDown() override
    {
        setProfilerFileAccess({});
        setFileManager(previous.get());
    }

    TempDir tmp;
    RefPtr<FileManager> previous, manager;
    RefPtr<Win32FileSystem> root;
};

TEST(PerUserPathTest, EveryFormOfAPathNamesOnePerUserFile)
{
    const struct
    {
        const char* path;
        const char* perUser;
    } cases[] = {
        {"Kv2031/Levels/Sample/Textures/a.tga", "user:/Kv2031/Levels/Sample/Textures/a.tga"},
        {"/Kv2031/a.con", "user:/Kv2031/a.con"},      // named from the install root
        {"\\\\Kv2031\\a.con", "user:/Kv2031\\a.con"}, // either separator
        {"user:/Settings/a.con", "user:/Settings/a.con"},
        {"USER:\\Settings\\a.con", "user:/Settings\\a.con"},
        {"", "user:/"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(perUserPath(c.path), c.perUser) << c.path;
}

TEST_F(PerUserPaths, AReaderTakesThePerUserCopyWhenItIsThere)
{
    tmp.write("install/Levels/L/Shipped.con", "shipped");
    tmp.write("install/Levels/L/Both.con", "shipped");
    tmp.write("user/Levels/L/Both.con", "made");
    tmp.write("user/Levels/L/Made.con", "made");
    EXPECT_EQ(perUserReadPath("Levels/L/Shipped.con"), "Levels/L/Shipped.con");
    EXPECT_EQ(perUserReadPath("Levels/L/Both.con"), "user:/Levels/L/Both.con");
    EXPECT_EQ(perUserReadPath("Levels/L/Made.con"), "user:/Levels/L/Made.con");
    EXPECT_EQ(perUserReadPath("Levels/L/Missing.con"), "Levels/L/Missing.con");
    // The suffix is looked for, the path answered without it.
    EXPECT_EQ(perUserReadPath("Levels/L/Both", ".con"), "user:/Levels/L/Both");
    EXPECT_EQ(perUserReadPath("Levels/L/Both", ".raw"), "Levels/L/Both");
    EXPECT_EQ(perUserReadPath("user:/Levels/L/Both.con"), "user:/Levels/L/Both.con");

    // Without a per-user folder "user:/" is the install itself: readers keep the install name.
    root->setUserDirectory("");
    EXPECT_EQ(perUserReadPath("Levels/L/Shipped.con"), "Levels/L/Shipped.con");
}

TEST_F(PerUserPaths, ProfilerReportsAreWrittenIntoThePerUserFolderAndNumberedFromThere)
{
    installProfilerReportFiles();
    Profiler profiler;
    ASSERT_TRUE(profiler.reportFile(0.0f, 1, false));
    ASSERT_TRUE(profiler.reportFile(0.0f, 1, false));
    EXPECT_TRUE(tmp.exists("user/Profile01.txt"));
    EXPECT_TRUE(tmp.exists("user/Profile02.txt"));
    ASSERT_TRUE(profiler.reportFile("Reports/Frame.txt", 0.0f, 1, false));
    EXPECT_TRUE(tmp.exists("user/Reports/Frame.txt"));
    EXPECT_FALSE(std::filesystem::exists(tmp / "install")) << "nothing is written into the install";

    // A new numbering starts from the files the per-user folder holds: the first free number.
    installProfilerReportFiles();
    ASSERT_TRUE(profiler.reportFile(0.0f, 1, false));
    EXPECT_TRUE(tmp.exists("user/Profile03.txt"));
}
} // namespace
