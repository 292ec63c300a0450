// The billboard pictures of the sample level's trees made by the program itself on a
// read-only install without them: the level's show, then game.createBillboards
// (scripts/make-sample-billboards.sh runs it so) writes one atlas per tree template its
// objects use into the player's folder, which is like the shipped one, and the next start's
// trees read those pictures. No run writes into the install.
#include "ProgramRun.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

namespace
{
// Named apart from the other end-to-end files' helpers, which share one unity source.
namespace treebillboards
{
namespace fs = std::filesystem;
using e2etest::ProgramRun;

struct Atlas
{
    unsigned width = 0, height = 0, bits = 0;
    // Texels whose coverage (alpha) is not 0.
    std::size_t covered = 0;
};

// The header and the covered texels of an uncompressed 32-bit Targa file; all 0 when it is not
// one.
Atlas atlasOf(const std::string& tga)
{
    Atlas a;
    if (tga.size() < 18 || tga[2] != 2) return a;
    const auto byte = [&](std::size_t i) { return unsigned(static_cast<unsigned char>(tga[i])); };
    a.width = byte(12) | byte(13) << 8;
    a.height = byte(14) | byte(15) << 8;
    a.bits = byte(16);
    const std::size_t start = 18 + byte(0);
    if (a.bits != 32 || tga.size() < start + std::size_t(a.width) * a.height * 4) return Atlas{};
    for (std::size_t i = 0; i < std::size_t(a.width) * a.height; ++i)
        a.covered += byte(start + 4 * i + 3) != 0 ? 1 : 0;
    return a;
}

class TreeBillboardsRun : public ProgramRun
{
protected:
    // Shows the level on the read-only install and runs the lines a few frames later; the log
    // of the run. The run leaves the install as it was.
    std::string show(const std::string& lines)
    {
        fs::remove_all(fs::path(home) / "Logs");
        overwrite("Settings/Default.con", readFile(fs::path(KV_DATA_DIR) / "Settings/Default.con") +
                                              "\nDebug.runScriptAfterFrames 1 Kv2031/Levels/Sample/Show.con\n"
                                              "Debug.runScriptAfterFrames 3 Tests/Lines.con\n");
        overwrite("Tests/Lines.con", lines + "\nquit\n");
        const e2etest::RunResult result = runReadOnly({"+restart", "1"}, 120);
        EXPECT_TRUE(result.finished);
        EXPECT_EQ(result.exitCode, 0);
        return logText();
    }
};

TEST_F(TreeBillboardsRun, TheProgramMakesTheBillboardsOfTheSampleLevelsTreesLikeTheShippedOnes)
{
    fs::remove_all(fs::path(install) / "TreeMesh/Billboards");
    const std::string log = show("game.createBillboards");
    EXPECT_EQ(log.find("the billboards could not be made"), std::string::npos) << log;
    EXPECT_EQ(log.find("could not be written"), std::string::npos) << log;

    for (const char* tree : {"Pine", "Birch"})
    {
        SCOPED_TRACE(tree);
        const std::string name = std::string("TreeMesh/Billboards/") + tree + ".tga";
        const Atlas made = atlasOf(readUser(name));
        const Atlas shipped = atlasOf(readFile(fs::path(KV_DATA_DIR) / name));
        // The level's resolution: eight views of 64 x 64 side by side.
        EXPECT_EQ(made.width, 512u);
        EXPECT_EQ(made.height, 64u);
        EXPECT_EQ(made.bits, 32u);
        EXPECT_GT(made.covered, 0u);
        EXPECT_LT(made.covered, std::size_t(made.width) * made.height) << "the tree stands in empty space";
        // The shipped pictures are these, as the generator made them.
        EXPECT_EQ(made.width, shipped.width);
        EXPECT_NEAR(double(made.covered), double(shipped.covered), 0.02 * double(shipped.covered));
    }

    // The next start's trees read their pictures from the player's folder: a cut one is named
    // there, the whole one loads without a word.
    fs::resize_file(fs::path(home) / "TreeMesh/Billboards/Birch.tga", 1000);
    const std::string next = show("");
    EXPECT_NE(next.find("Damaged file user:/TreeMesh/Billboards/Birch."), std::string::npos) << next;
    EXPECT_EQ(next.find("TreeMesh/Billboards/Pine."), std::string::npos) << next;
}
} // namespace treebillboards
} // namespace
