// The profiler's reports through the file manager: numbered and named reports are found and
// written in the per-user folder, never in the install folder.
#include "IoTestSupport.h"

#include "foundation/Profiler.h"
#include "io/FileManager.h"
#include "io/ProfilerFiles.h"
#include "io/Win32FileSystem.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace
{
using namespace vesk::tyr3;
using namespace vesk::tyr3::io;
using namespace iotest;
namespace fs = std::filesystem;

// Puts a file manager with separate install and per-user folders in place of the process-wide one,
// and gives back the earlier manager and profiler files afterwards.
class ProfilerFilesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        registerIoModules();
        ASSERT_TRUE(enterIoModulesOnce());
        RefPtr<FileManager> manager(classRegistry().create<FileManager>(FileManager::ClassId));
        RefPtr<Win32FileSystem> root(makeDiskFileSystem(install.path()));
        ASSERT_TRUE(manager && root);
        root->setUserDirectory(home.path());
        manager->setRoot(root.get());
        previousManager = fileManager();
        // The extra reference keeps the earlier manager alive while another is installed; TearDown
        // drops it after putting the manager back.
        if (previousManager) previousManager->addRef();
        setFileManager(manager.get());
        // The exchange hands back the earlier files object, which TearDown needs, before the
        // install call sets a new one.
        previousFiles = setProfilerFiles(nullptr);
        installProfilerFiles();
        profiler.enable(true);
        profiler.startGlobalTimer();
        profiler.stopGlobalTimer();
    }
    void TearDown() override
    {
        setProfilerFiles(previousFiles);
        setFileManager(previousManager);
        if (previousManager) previousManager->release();
    }
    static std::string read(const fs::path& p)
    {
        // Binary mode leaves line ends as they were written. A file that cannot be opened reads as
        // an empty string, so a comparison fails without an exception.
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    TempDir install{"kv-profiler-install"};
    TempDir home{"kv-profiler-home"};
    Profiler profiler;
    FileManager* previousManager = nullptr;
    ProfilerFiles* previousFiles = nullptr;
};

TEST_F(ProfilerFilesTest, ReportsAreNumberedAndWrittenInThePerUserFolder)
{
    // Number 01 is taken in the per-user folder and 02 in the install folder alone. The report has
    // to become 02, which shows that install files do not count.
    std::ofstream(fs::path(home.path()) / "Profile01.txt") << "an earlier run's";
    std::ofstream(fs::path(install.path()) / "Profile02.txt") << "shipped, not ours";
    ASSERT_TRUE(profiler.reportFile(0.0f, 16, true));
    // The timer is stopped, so asking again with the same arguments gives the text that went into
    // the file.
    const std::string text = profiler.report(0.0f, 16, true) + "\n\n" + profiler.reportPerTimer();
    EXPECT_EQ(read(fs::path(home.path()) / "Profile02.txt"), text) << "01 is taken in the per-user folder";
    EXPECT_EQ(read(fs::path(install.path()) / "Profile02.txt"), "shipped, not ours");
    EXPECT_EQ(read(fs::path(home.path()) / "Profile01.txt"), "an earlier run's");

    ASSERT_TRUE(profiler.reportFile("named.txt", 0.0f, 16, true));
    EXPECT_EQ(read(fs::path(home.path()) / "named.txt"), text);
    EXPECT_FALSE(fs::exists(fs::path(install.path()) / "named.txt"));
}
} // namespace
