// The per-user copy of a data path: what the program writes goes there, and readers take it
// first; without a per-user folder both name the install file.
#include "IoTestSupport.h"

#include "io/GamePathCheck.h"

#include <gtest/gtest.h>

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
    void TearDown() override { setFileManager(previous.get()); }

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

} // namespace
