// Light maps traced in the program hosting the sample level ("+hostServer 1") on a read-only
// install: the level script's RayTracer lines trace one crate on the headless graphics device,
// the crate's light map is written into the player's copy of the level's "ObjectLightmaps/"
// folder, lit on the side that faces the light, and the next start of the program draws the
// crate with it. A damaged light-map file is reported and the crate is drawn as an untraced
// one. The ground's tile under the view is traced and the level's light maps merged: the
// traced map, the merged tiles and the shadow bits go into the player's copy of the level's
// "Textures/" folder without an error line, and the next start shades the crate by those bits.
// No run writes into the install.
#include "ProgramRun.h"
#include "ReferencePictures.h"

#include "KVMainNewRend/ScreenShot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;

// The crate the trace picks by its name, and its light map (named by its place).
const std::string CrateName = "Crate1";
const std::string LightmapFile = "Crate_258-20-250.tga";

// The 8-bit values of an uncompressed colour-mapped Targa file, top row first; false when it
// is not one.
bool readIndexedTarga(const std::string& bytes, unsigned& width, unsigned& height,
                      std::vector<unsigned char>& values)
{
    if (bytes.size() < 18) return false;
    auto byte = [&](std::size_t i) { return unsigned(static_cast<unsigned char>(bytes[i])); };
    if (byte(1) != 1 || byte(2) != 1 || byte(16) != 8) return false;
    width = byte(12) | byte(13) << 8;
    height = byte(14) | byte(15) << 8;
    const std::size_t mapBytes = std::size_t(byte(5) | byte(6) << 8) * ((byte(7) + 7) / 8);
    const std::size_t start = 18 + byte(0) + mapBytes;
    if (bytes.size() < start + std::size_t(width) * height) return false;
    const bool topDown = (byte(17) & 0x20) != 0;
    values.resize(std::size_t(width) * height);
    for (unsigned y = 0; y < height; ++y)
    {
        const std::size_t fileRow = topDown ? y : height - 1 - y;
        for (unsigned x = 0; x < width; ++x)
            values[std::size_t(y) * width + x] =
                static_cast<unsigned char>(bytes[start + fileRow * width + x]);
    }
    return true;
}

// The mean value of each side's tile of the crate's light map: six tiles of 16 texels, four to
// a row, in the order +x, -x, +y, -y, +z, -z, their surface the inner 12 x 12 texels.
std::array<double, 6> sideMeans(unsigned width, const std::vector<unsigned char>& values)
{
    std::array<double, 6> means{};
    for (unsigned side = 0; side < 6; ++side)
    {
        const unsigned left = (side % 4) * 16 + 2, top = (side / 4) * 16 + 2;
        double sum = 0.0;
        for (unsigned y = top; y < top + 12; ++y)
            for (unsigned x = left; x < left + 12; ++x)
                sum += values[std::size_t(y) * width + x];
        means[side] = sum / 144.0;
    }
    return means;
}

// The mean absolute difference of two pictures' colours over a box (fractions of the picture).
double meanDifference(const kv::ScreenPicture& a, const kv::ScreenPicture& b, double left, double top,
                      double right, double bottom)
{
    if (a.width != b.width || a.height != b.height || a.width == 0) return -1.0;
    double sum = 0.0;
    std::size_t count = 0;
    for (unsigned y = unsigned(a.height * top); y < unsigned(a.height * bottom); ++y)
        for (unsigned x = unsigned(a.width * left); x < unsigned(a.width * right); ++x)
            for (unsigned c = 0; c < 3; ++c, ++count)
            {
                const std::size_t at = (std::size_t(y) * a.width + x) * 4 + c;
                sum += std::abs(int(a.pixels[at]) - int(b.pixels[at]));
            }
    return count ? sum / double(count) : -1.0;
}

// The mean of a picture's colour values over a box (fractions of the picture).
double meanLevel(const kv::ScreenPicture& p, double left, double top, double right, double bottom)
{
    double sum = 0.0;
    std::size_t count = 0;
    for (unsigned y = unsigned(p.height * top); y < unsigned(p.height * bottom); ++y)
        for (unsigned x = unsigned(p.width * left); x < unsigned(p.width * right); ++x)
            for (unsigned c = 0; c < 3; ++c, ++count)
                sum += p.pixels[(std::size_t(y) * p.width + x) * 4 + c];
    return count ? sum / double(count) : -1.0;
}

// The files below a folder (its parts found without regard to case) whose names end so.
std::vector<fs::path> filesEndingIn(const fs::path& folder, const std::string& end)
{
    std::vector<fs::path> found;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
    {
        std::string name = it->path().generic_string();
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return char(std::tolower(c)); });
        if (it->is_regular_file() && name.size() >= end.size() &&
            name.compare(name.size() - end.size(), end.size(), end) == 0)
            found.push_back(it->path());
    }
    return found;
}

class LightmapTraceEndToEnd : public e2etest::ProgramRun
{
protected:
    void SetUp() override
    {
        ProgramRun::SetUp();
        if (HasFatalFailure()) return;
        // Both teams' views wait south of the crate looking at its -z side, in a round that
        // starts long after the test is over.
        placeWaitingView("258/21/247");
        write("Settings/ServerSettings.con", "\ngame.serverGameStartDelay 3600\ngame.setServerPort " +
                                                 std::to_string(e2etest::freeLoopbackPort()) + "\n");
        shippedSettings = read("Settings/Default.con");
    }

    // Hosts the level on the read-only install, takes a screenshot of the view once the menus
    // are gone, runs the lines after it and quits; the screenshot is kept as `picture` beside
    // the install. The run leaves the install as it was.
    void hostAndShoot(const std::string& linesAfter, const std::string& picture)
    {
        std::vector<e2etest::ProgramStep> steps{
            {"Debug.showMenus 0", 10}, {e2etest::Shot, 5}};
        if (!linesAfter.empty()) steps.push_back({linesAfter, 5});
        steps.push_back({"quit", 0});
        // Each start runs its own steps once: the step scripts and the settings line that
        // starts them are written afresh (they are appended to).
        fs::remove_all(fs::path(install) / "Tests");
        std::ofstream(fs::path(install) / "Settings/Default.con", std::ios::trunc) << shippedSettings;
        runSteps(steps);
        const e2etest::RunResult result = runReadOnly({"+restart", "1", "+hostServer", "1"}, 170);
        ASSERT_TRUE(result.finished);
        EXPECT_EQ(result.exitCode, 0);
        const fs::path shot = shotFile(0);
        ASSERT_TRUE(fs::exists(shot)) << logText();
        fs::rename(shot, fs::path(root) / picture);
    }

    kv::ScreenPicture picture(const std::string& name) const
    {
        kv::ScreenPicture p;
        EXPECT_TRUE(levelimages::readPicture(fs::path(root) / name, p)) << name;
        return p;
    }

    std::string shippedSettings;

    // The crate's light map in the player's copy of the level folder; empty when there is none.
    fs::path lightmapPath() const
    {
        const fs::path p = fs::path(home) / "Kv2031/Levels/Sample/ObjectLightmaps" / LightmapFile;
        return fs::exists(p) ? p : fs::path();
    }
};

TEST_F(LightmapTraceEndToEnd, ATracedCrateIsLitOnItsSideTowardsTheLightAndDrawnWithItsMapOnTheNextStart)
{
    hostAndShoot("RayTracer.init\nRayTracer.light.create\nRayTracer.light.direction 0.3/-1/0.2\n"
                 "RayTracer.traceObject " +
                     CrateName,
                 "untraced.tga");
    const fs::path written = lightmapPath();
    ASSERT_FALSE(written.empty()) << logText();

    std::string bytes;
    {
        std::ifstream in(written, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    unsigned width = 0, height = 0;
    std::vector<unsigned char> values;
    ASSERT_TRUE(readIndexedTarga(bytes, width, height, values));
    ASSERT_EQ(width, 64u);
    ASSERT_EQ(height, 32u);
    // The light comes from +x, +z and below: the +x side is lit, the -x side (facing away) is not.
    const std::array<double, 6> sides = sideMeans(width, values);
    EXPECT_GT(sides[0], sides[1] + 20.0) << "+x " << sides[0] << ", -x " << sides[1];
    EXPECT_GT(sides[4], sides[5] + 20.0) << "+z " << sides[4] << ", -z " << sides[5];

    // The next start draws the crate with its map: its side in the view is no longer drawn lit
    // by the scene's lights.
    hostAndShoot("", "traced.tga");
    const double change =
        meanDifference(picture("untraced.tga"), picture("traced.tga"), 0.4, 0.45, 0.6, 0.75);
    EXPECT_GT(change, 8.0) << "the crate looks as it did before the trace";
    // Beside the crate nothing changed.
    EXPECT_LT(meanDifference(picture("untraced.tga"), picture("traced.tga"), 0.0, 0.0, 1.0, 0.2), 4.0);

    // A cut light-map file: reported, and the crate is drawn as an untraced one.
    fs::resize_file(written, 18 + 768 + 100);
    hostAndShoot("", "cut.tga");
    const std::string log = logText();
    EXPECT_NE(log.find("Damaged file user:/Kv2031/Levels/Sample/ObjectLightmaps/Crate_258-20-250."),
              std::string::npos)
        << log;
    EXPECT_LT(meanDifference(picture("untraced.tga"), picture("cut.tga"), 0.4, 0.45, 0.6, 0.75), 4.0);
}

TEST_F(LightmapTraceEndToEnd, TheGroundTracedAndMergedGoesToThePlayersFolderAndShadesTheCrateOnTheNextStart)
{
    // The ground gets a name the trace picks it by.
    const std::string staticObjects = "Kv2031/Levels/Sample/StaticObjects.con";
    std::string objects = read(staticObjects);
    const std::string ground = "Object.create SampleTerrain 0/0/0\n";
    const std::size_t at = objects.find(ground);
    ASSERT_NE(at, std::string::npos);
    objects.insert(at + ground.size(), "Object.name Ground\n");
    overwrite(staticObjects, objects);

    // The tile under the view is traced, then every tile merged with a threshold that counts
    // all light as shadow.
    hostAndShoot("RayTracer.init\nRayTracer.light.create\nRayTracer.light.direction 0.3/-1/0.2\n"
                 "RayTracer.onlyNearest 1\nRayTracer.traceObject Ground\n"
                 "GeometryTemplate.active SampleTerrain\nGeometryTemplate.mergeLightmaps 1 1",
                 "unmerged.tga");
    const std::string log = logText();
    for (const char* fault : {"Lightmap merge", "Error saving lightmap", "Error creating lightmap texture",
                              "texture and lightmap"})
        EXPECT_EQ(log.find(fault), std::string::npos) << fault << "\n" << log;
    const fs::path textures = fs::path(home) / "Kv2031/Levels/Sample/Textures";
    EXPECT_EQ(filesEndingIn(textures, "_lgt.tga").size(), 1u) << "the traced tile's light map";
    const std::vector<fs::path> merged = filesEndingIn(textures, ".tga");
    EXPECT_EQ(std::count_if(merged.begin(), merged.end(),
                            [](const fs::path& p) { return p.parent_path().filename() == "Merged"; }),
              16)
        << "every tile merged";
    EXPECT_TRUE(fs::exists(textures / "LightmapShadowBits.lsb"));

    // The next start reads the player's shadow bits: the crate stands in shadow.
    hostAndShoot("", "merged.tga");
    const double before = meanLevel(picture("unmerged.tga"), 0.4, 0.45, 0.6, 0.75);
    const double after = meanLevel(picture("merged.tga"), 0.4, 0.45, 0.6, 0.75);
    EXPECT_LT(after, before - 8.0) << "the crate is as light as before: " << before << " to " << after;
}
} // namespace
