// "+makeArchive <folder>" on the real program in a copy of the install made read-only: the
// archive lands beside the folder in the player's copy of its place, mounts through the file
// manager's flat handler and reads back every file.
#include "ProgramRun.h"

#include "../io/ArchiveTestSupport.h"
#include "../io/IoTestSupport.h"
#include "io/FlatArchive.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace
{
using e2etest::ProgramRun;
using e2etest::RunResult;
namespace fs = std::filesystem;
using namespace vesk::tyr3;

class MakeArchiveEndToEndTest : public ProgramRun
{
protected:
    // The fixture folder: files at the top and in a subfolder, an empty file and a folder
    // beginning with '.', which is not packed.
    std::map<std::string, std::string> writeFixture()
    {
        const std::map<std::string, std::string> packed = {
            {"Fixture/a.con", "echo a\n"},
            {"Fixture/sub/b.bin", iotest::patternBytes(70000, 5)},
            {"Fixture/sub/deeper/c.txt", "deep text"},
        };
        for (const auto& [name, bytes] : packed)
            write(name, bytes);
        write("Fixture/empty.txt", "");
        write("Fixture/.svn/entries", "not packed");
        return packed;
    }
};

TEST_F(MakeArchiveEndToEndTest, TheArchiveMountsAndHoldsEveryFileOnce)
{
    const std::map<std::string, std::string> packed = writeFixture();
    const RunResult first = runReadOnly({"+makeArchive", "Fixture"}, 60, "kv2031-no-video");
    ASSERT_TRUE(first.finished);
    EXPECT_EQ(first.exitCode, 0);
    ASSERT_TRUE(fs::exists(fs::path(home) / "Fixture.tya"));
    const std::string header = readUser("Fixture.tya").substr(0, io::FlatArchiveHeaderSize);
    ASSERT_EQ(header.size(), io::FlatArchiveHeaderSize);
    EXPECT_EQ(u8(header[io::FlatHeaderCompression]), 1) << "LZO chunks";

    // A second build adds nothing twice.
    const std::uintmax_t size = fs::file_size(fs::path(home) / "Fixture.tya");
    const RunResult second = runReadOnly({"+makeArchive", "Fixture"}, 60, "kv2031-no-video");
    ASSERT_TRUE(second.finished);
    EXPECT_EQ(second.exitCode, 0);

    // Mounted by a file manager of the program's own over the install, the source moved away.
    fs::rename(fs::path(install) / "Fixture", fs::path(install) / "Source");
    fs::create_directories(fs::path(install) / "Packed");
    fs::rename(fs::path(home) / "Fixture.tya", fs::path(install) / "Packed/Fixture.tya");
    iotest::registerIoModules();
    iotest::installDiskFileManager(install);
    io::FileManager* files = io::fileManager();
    ASSERT_NE(files, nullptr);
    RefPtr<io::ArchiveHandler> flat(io::makeFlatArchiveHandler());
    files->addArchiveHandler(flat.get());
    ASSERT_TRUE(files->addMergeDirectory("Packed"));
    std::list<io::FileInfo> listing;
    EXPECT_EQ(files->list("Fixture/", true, listing), packed.size());
    for (const auto& [name, bytes] : packed)
    {
        RefPtr<io::Stream> entry(files->open(name, io::OpenExisting, io::Read, 0));
        ASSERT_TRUE(entry) << name;
        EXPECT_EQ(iotest::readAll(entry.get()), bytes) << name;
    }
    EXPECT_FALSE(files->exists("Fixture/empty.txt"));
    EXPECT_FALSE(files->exists("Fixture/.svn/entries"));
    files->removeMergeDirectory("Packed");
    files->removeArchiveHandler(flat.get());
    io::setFileManager(nullptr);
    EXPECT_EQ(size, fs::file_size(fs::path(install) / "Packed/Fixture.tya"))
        << "the second build added nothing";
}

TEST_F(MakeArchiveEndToEndTest, TheShippedObjectsFolderPacksWithoutAFrame)
{
    std::size_t files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(fs::path(install) / "Objects"))
        if (entry.is_regular_file() && entry.file_size() > 0) ++files;
    const RunResult result = runReadOnly({"+makeArchive", "Objects"}, 60, "kv2031-no-video");
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 0);
    ASSERT_TRUE(fs::exists(fs::path(home) / "Objects.tya"));
    EXPECT_NE(logText().find("added " + std::to_string(files) + " files to user:/Objects.tya"),
              std::string::npos)
        << logText();
}

TEST_F(MakeArchiveEndToEndTest, AMissingFolderOrADamagedArchiveFailsTheRun)
{
    const RunResult missing = run({"+makeArchive", "NoSuchFolder"}, 60, "kv2031-no-video");
    ASSERT_TRUE(missing.finished);
    EXPECT_NE(missing.exitCode, 0);
    EXPECT_FALSE(fs::exists(fs::path(install) / "NoSuchFolder.tya"));
    EXPECT_FALSE(fs::exists(fs::path(home) / "NoSuchFolder.tya"));

    const RunResult outside = run({"+makeArchive", "../Outside"}, 60, "kv2031-no-video");
    ASSERT_TRUE(outside.finished);
    EXPECT_NE(outside.exitCode, 0);

    writeFixture();
    // A damaged archive in the player's folder, where the build goes, is left as it is.
    const std::string damaged = "TYA but not an archive header at all";
    fs::create_directories(home);
    std::ofstream(fs::path(home) / "Fixture.tya", std::ios::binary) << damaged;
    const RunResult refused = run({"+makeArchive", "Fixture"}, 60, "kv2031-no-video");
    ASSERT_TRUE(refused.finished);
    EXPECT_NE(refused.exitCode, 0);
    EXPECT_EQ(readUser("Fixture.tya"), damaged);
    EXPECT_NE(logText().find("is not a readable archive"), std::string::npos);
}
} // namespace
