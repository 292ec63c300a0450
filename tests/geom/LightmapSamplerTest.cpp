// Terrain light maps: the lit tiles and their sizes, sample points handed out in batches,
// light values written as 8-bit Targa files, the terrain palette, the merge of light maps
// into colour tiles with their run-coded shadow bits, and a reload that reads the bits back;
// what the tools make goes into the per-user copy of the level's folder.
#include "MeshTestSupport.h"

#include "ENGINE/RendPCDX8/IRenderer.h"
#include "ENGINE/RendPCDX8/ManagerInterfaces.h"
#include "ENGINE/RendPCDX8/RendererTypes.h"
#include "ENGINE/RendPCDX8/TextureHandler.h"
#include "foundation/ClassRegistry.h"
#include "geom/templates/NullHeightMap.h"
#include "geom/terrain/LightmapSampler.h"
#include "geom/terrain/PatchTerrain.h"
#include "geom/terrain/PatchTerrainGeometry.h"
#include "geom/terrain/ShadowBits.h"
#include "io/FileManager.h"
#include "io/Win32FileSystem.h"
#include "support/FolderChanges.h"
#include "support/TextureFiles.h"
#include "world/NullTerrain.h"

#include <cmath>

using namespace vesk::tyr3;
using namespace vesk::tyr3::geom;
namespace tf = testsupport::texturefiles;

namespace
{
std::string lightmapBytes(const tf::Bytes& b)
{
    return std::string(b.begin(), b.end());
}

// The row-major runs of a row as (length, bit) pairs.
std::vector<std::pair<u32, bool>> lightmapRuns(const ShadowBits& bits, u32 row)
{
    std::vector<std::pair<u32, bool>> out;
    for (u16 r : bits.getRuns(row))
        out.emplace_back(r & ShadowRunLengthMask, (r & ShadowRunBit) != 0);
    return out;
}

TEST(LightmapNames, LitRangeSidesAndFileNames)
{
    struct RangeCase
    {
        i32 count, offset, first, end;
    };
    for (const RangeCase& c : {RangeCase{16, 2, 2, 14}, {16, -3, 0, 13}, {16, 0, 0, 16}, {4, 1, 1, 3}})
    {
        i32 first = -1, end = -1;
        litTileRange(c.count, c.offset, first, end);
        EXPECT_EQ(first, c.first) << c.offset;
        EXPECT_EQ(end, c.end) << c.offset;
    }
    struct SideCase
    {
        float texels;
        u32 side;
    };
    for (const SideCase& c :
         {SideCase{256 * 0.5f, 128}, {256 * 0.6f, 128}, {1.5f, 1}, {0.0f, 1}, {2.0f, 2}, {1023.9f, 512}})
        EXPECT_EQ(lightmapSide(c.texels), c.side) << c.texels;
    struct ByteCase
    {
        float light;
        u8 byte;
    };
    for (const ByteCase& c :
         {ByteCase{1.0f, 255}, {0.5f, 127}, {0.0f, 0}, {1.5f, 255}, {-0.25f, 0}, {NAN, 0}})
        EXPECT_EQ(lightmapByte(c.light), c.byte) << c.light;

    std::string folder, file;
    splitTerrainBaseName("Textures/ground", folder, file);
    EXPECT_EQ(terrainTileName(folder + "/lightmaps/" + file, 3, 7) + "_lgt.tga",
              "Textures/lightmaps/ground03x07_lgt.tga");
    splitTerrainBaseName("ground", folder, file);
    EXPECT_EQ(folder, "ground");
    EXPECT_EQ(file, "ground");
    splitTerrainBaseName("a\\b/c\\kv", folder, file);
    EXPECT_EQ(folder, "a\\b") << "the last '/' first";
    EXPECT_EQ(file, "c\\kv");
}

TerrainPalette whitePalette()
{
    TerrainPalette p;
    for (auto& e : p)
        e = {1.0f, 1.0f, 1.0f, 1.0f};
    return p;
}

TEST(LightmapMergeTexels, AWhitePaletteKeepsTheColoursAndCastsNoShadow)
{
    const u32 w = 4, h = 2;
    std::vector<u8> colour(w * h * 3), out(w * h * 3), light(w * h, 0);
    for (size_t i = 0; i < colour.size(); ++i)
        colour[i] = u8(i * 7);
    ShadowBits bits;
    mergeLightmapTexels(colour.data(), light.data(), out.data(), w, h, 1, whitePalette(), 1.0f, 0.5f, bits);
    EXPECT_EQ(out, colour);
    ASSERT_EQ(bits.getRowCount(), h);
    for (u32 r = 0; r < h; ++r)
        EXPECT_EQ(lightmapRuns(bits, r), (std::vector<std::pair<u32, bool>>{{w, false}}));
}

TEST(LightmapMergeTexels, RedRampLuminanceScalingAndRuns)
{
    TerrainPalette ramp;
    loadTerrainPalette("no/such/palette", ramp);
    EXPECT_EQ(ramp[0], (std::array<float, 4>{0, 0, 0, 1}));
    EXPECT_EQ(ramp[255], (std::array<float, 4>{0, 0, 1, 1}));

    // One row: light 0,0,255,255,255,0 with the white-on-red ramp.
    const u32 w = 6;
    const std::vector<u8> light = {0, 0, 255, 255, 255, 0};
    std::vector<u8> colour(w * 3, 200), out(w * 3);
    ShadowBits bits;
    // Luminance 0 for value 0, 0.3 for 255: a threshold of 0.1 shadows only the 0s.
    mergeLightmapTexels(colour.data(), light.data(), out.data(), w, 1, 1, ramp, 2.0f, 0.1f, bits);
    EXPECT_EQ(lightmapRuns(bits, 0), (std::vector<std::pair<u32, bool>>{{2, true}, {3, false}, {1, true}}));
    EXPECT_EQ(bits.getRuns(0).size() - 1, 2u) << "two further runs";
    // Blue and green go to 0; red 200 * 2 * 1 is held at 255.
    EXPECT_EQ((std::vector<u8>(out.begin() + 6, out.begin() + 9)), (std::vector<u8>{0, 0, 255}));
    EXPECT_EQ((std::vector<u8>(out.begin(), out.begin() + 3)), (std::vector<u8>{0, 0, 0}));
    // At a threshold of 0.3 every texel is in shadow.
    mergeLightmapTexels(colour.data(), light.data(), out.data(), w, 1, 1, ramp, 1.0f, 0.3f, bits);
    EXPECT_EQ(lightmapRuns(bits, 0), (std::vector<std::pair<u32, bool>>{{6, true}}));
}

TEST(LightmapMergeTexels, EachLightTexelCoversAWholeBlock)
{
    // 8 x 8 colour texels over a 2 x 2 light map: each light texel is a 4 x 4 block.
    TerrainPalette p{};
    p[1] = {0.5f, 0.5f, 0.5f, 1};
    p[2] = {1, 1, 1, 1};
    const std::vector<u8> light = {1, 2, 2, 1};
    std::vector<u8> colour(8 * 8 * 3, 100), out(8 * 8 * 3);
    ShadowBits bits;
    mergeLightmapTexels(colour.data(), light.data(), out.data(), 8, 8, 4, p, 1.0f, 0.6f, bits);
    for (u32 y = 0; y < 8; ++y)
        for (u32 x = 0; x < 8; ++x)
        {
            const bool half = (y < 4) == (x < 4);
            EXPECT_EQ(out[(y * 8 + x) * 3], half ? 50 : 100) << x << "," << y;
            EXPECT_EQ(bits.isShadowed(x, y), half) << x << "," << y;
        }
    EXPECT_EQ(lightmapRuns(bits, 5), (std::vector<std::pair<u32, bool>>{{4, false}, {4, true}}));
}

TEST(LightmapMergeTexels, ARowLongerThanOneRunContinuesInTheNext)
{
    const u32 w = 8192;
    std::vector<u8> colour(w * 3, 1), out(w * 3), light(w, 0);
    ShadowBits bits;
    mergeLightmapTexels(colour.data(), light.data(), out.data(), w, 1, 1, whitePalette(), 1.0f, 0.5f, bits);
    EXPECT_EQ(lightmapRuns(bits, 0), (std::vector<std::pair<u32, bool>>{{8191, false}, {1, false}}));
}

// Light values by texel: the left half of every tile dark.
void lightTheTiles(ILightmapSampler& s)
{
    LightSample batch[16];
    for (u32 t = 0; t < s.getTileCount(); ++t)
    {
        ASSERT_EQ(s.getSamples(t, 16, batch), 16u);
        for (u32 i = 0; i < 16; ++i)
            batch[i].light = i % 4 < 2 ? 0.0f : 1.0f;
        s.setSampleResults();
    }
}

class LightmapSamplerTest : public meshtest::StandardMeshTest
{
protected:
    void SetUp() override
    {
        StandardMeshTest::SetUp();
        if (HasFatalFailure()) return;
        textures = rend::getTextureManager();
        ASSERT_NE(textures, nullptr);
        for (u32 id : {rend::CLSID_TargaTextureHandler, rend::CLSID_DdsTextureHandler})
        {
            auto* h = classRegistry().create<rend::ITextureHandler>(id);
            ASSERT_NE(h, nullptr);
            textures->addHandler(h);
            handlers.push_back(h);
        }
    }
    void TearDown() override
    {
        geometry.reset();
        setCurrentTerrain(nullptr);
        if (textures) textures->unloadAll();
        for (rend::ITextureHandler* h : handlers)
        {
            textures->removeHandler(h);
            h->release();
        }
        classRegistry().setSingletonClass("HeightMap", NullHeightMap::ClassId);
        StandardMeshTest::TearDown();
    }

    // A flat 128 x 128 map over 128 units (2 x 2 tiles of 64 units) at raw height h.
    RefPtr<PatchTerrain> flatTemplate(u16 h)
    {
        files->write("Levels/L/hm.raw", geomtest::heightFileBytes(std::vector<u16>(128 * 128, h)));
        RefPtr<PatchTerrain> t(new PatchTerrain);
        t->setFileName("Levels/L/hm");
        t->setWorldSize(128.0f);
        t->setYScale(2.56f);
        t->setTexBaseName("Levels/L/Textures/kv");
        t->setTexOffsetX(0);
        t->setTexOffsetY(0);
        t->setShadowPrecision(1.0f / 16.0f); // 4 x 4 texels a tile
        return t;
    }

    PatchTerrainGeometry* build(PatchTerrain& t)
    {
        IGeometry* g = t.createGeometry();
        if (!g) return nullptr;
        geometry.reset(g);
        return static_cast<PatchTerrainGeometry*>(queryInterfaceAs<ITerrain>(g));
    }
    // The terrain of the template, every tile lit by lightTheTiles.
    PatchTerrainGeometry* buildLit(PatchTerrain& t)
    {
        PatchTerrainGeometry* terrain = build(t);
        if (!terrain) return nullptr;
        RefPtr<ILightmapSampler> s(
            queryInterfaceAs<ILightSampling>(static_cast<ITerrain*>(terrain))->sampleLight());
        lightTheTiles(*s);
        return terrain;
    }

    // The texels of an 8-bit colour-mapped Targa the sampler wrote, top row first.
    std::vector<u8> readLightmap(const std::string& name, u32 w, u32 h)
    {
        const std::string bytes = files->read(name);
        if (bytes.size() != 18 + 768 + size_t(w) * h) return {};
        std::vector<u8> texels(size_t(w) * h);
        for (u32 y = 0; y < h; ++y)
            for (u32 x = 0; x < w; ++x)
                texels[y * w + x] = u8(bytes[18 + 768 + (h - 1 - y) * w + x]);
        return texels;
    }

    rend::ITextureManager* textures = nullptr;
    std::vector<rend::ITextureHandler*> handlers;
    RefPtr<IGeometry> geometry;
    ScopedCurrentTerrain restore{nullptr};
};

TEST_F(LightmapSamplerTest, TilesAreListedWithTheirBoxesAndSizes)
{
    ASSERT_NE(textures, nullptr);
    RefPtr<PatchTerrain> t = flatTemplate(100);
    t->setShadowPrecision(0.5f);
    t->setTexOffsetX(1);
    PatchTerrainGeometry* terrain = build(*t);
    ASSERT_NE(terrain, nullptr);
    auto* sampling = queryInterfaceAs<ILightSampling>(static_cast<ITerrain*>(terrain));
    ASSERT_NE(sampling, nullptr);
    EXPECT_TRUE(sampling->supportsLightSampling());
    ILightmapSampler* s = sampling->sampleLight();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(queryInterfaceAs<ILightmapSampler>(s), s);
    EXPECT_EQ(s->queryInterface(0x12345678), nullptr);
    // Offset 1 on two tiles a side: columns 1 .. 0 lit, none.
    EXPECT_EQ(s->getTileCount(), 0u);
    EXPECT_TRUE(sampling->releaseSampler(s));
    EXPECT_FALSE(sampling->releaseSampler(nullptr));

    t->setTexOffsetX(-1);
    terrain = build(*t);
    ASSERT_NE(terrain, nullptr);
    s = queryInterfaceAs<ILightSampling>(static_cast<ITerrain*>(terrain))->sampleLight();
    // Columns 0 .. 0, rows 0 .. 1, column-major.
    ASSERT_EQ(s->getTileCount(), 2u);
    BoundingBox box;
    EXPECT_EQ(s->getTile(1, box), 32u * 32u) << "64 units at 0.5 texels a unit";
    EXPECT_EQ(box.min, Vec3(0, 0, 64));
    EXPECT_NEAR(box.max.x, 64.0f, 1e-4f);
    EXPECT_NEAR(box.max.y, 0.01f * 65535.0f / 2.0f, 1e-2f) << "the height split like the sides";
    EXPECT_EQ(s->getTile(2, box), 0u);
    auto* sampler = static_cast<LightmapSampler*>(s);
    EXPECT_EQ(sampler->getTileInfo(1).column, 0);
    EXPECT_EQ(sampler->getTileInfo(1).row, 1);
    s->release();
}

TEST_F(LightmapSamplerTest, BatchesCoverTheTileAndTheResultsAreWrittenAtItsEnd)
{
    ASSERT_NE(textures, nullptr);
    RefPtr<PatchTerrain> t = flatTemplate(100);
    PatchTerrainGeometry* terrain = build(*t);
    ASSERT_NE(terrain, nullptr);
    RefPtr<ILightmapSampler> s(
        queryInterfaceAs<ILightSampling>(static_cast<ITerrain*>(terrain))->sampleLight());
    ASSERT_EQ(s->getTileCount(), 4u);
    BoundingBox box;
    ASSERT_EQ(s->getTile(2, box), 16u); // column 1, row 0
    LightSample batch[10];
    ASSERT_EQ(s->getSamples(2, 10, batch), 10u);
    // Texel centres: 16 units a texel, the tile starting at x = 64.
    EXPECT_EQ(batch[0].position, Vec3(64 + 8, 1.0f, 8));
    EXPECT_EQ(batch[5].position, Vec3(64 + 24, 1.0f, 24));
    EXPECT_NEAR(batch[5].normal.y, 1.0f, 1e-5f);
    for (u32 i = 0; i < 10; ++i)
        batch[i].light = float(i) / 15.0f;
    EXPECT_TRUE(s->setSampleResults());
    EXPECT_TRUE(files->read("Levels/L/Textures/lightmaps/kv01x00_lgt.tga").empty()) << "not before its end";
    ASSERT_EQ(s->getSamples(2, 10, batch), 6u) << "the last batch stops at the tile's end";
    EXPECT_EQ(batch[0].position, Vec3(64 + 40, 1.0f, 40));
    for (u32 i = 0; i < 6; ++i)
        batch[i].light = float(10 + i) / 15.0f;
    EXPECT_TRUE(s->setSampleResults());
    std::vector<u8> expected;
    for (u32 i = 0; i < 16; ++i)
        expected.push_back(lightmapByte(float(i) / 15.0f));
    EXPECT_EQ(readLightmap("Levels/L/Textures/lightmaps/kv01x00_lgt.tga", 4, 4), expected);
    EXPECT_EQ(static_cast<LightmapSampler*>(s.get())->getTileInfo(2).done, true);
}

TEST_F(LightmapSamplerTest, ATileLeftUnfinishedIsWrittenWhenTheNextBegins)
{
    ASSERT_NE(textures, nullptr);
    RefPtr<PatchTerrain> t = flatTemplate(100);
    PatchTerrainGeometry* terrain = build(*t);
    ASSERT_NE(terrain, nullptr);
    RefPtr<ILightmapSampler> s(
        queryInterfaceAs<ILightSampling>(static_cast<ITerrain*>(terrain))->sampleLight());
    LightSample batch[4];
    ASSERT_EQ(s->getSamples(0, 4, batch), 4u);
    for (LightSample& b : batch)
        b.light = 1.0f;
    s->setSampleResults();
    ASSERT_EQ(s->getSamples(1, 4, batch), 4u);
    std::vector<u8> expected(16, 0);
    std::fill_n(expected.begin(), 4, 255);
    EXPECT_EQ(readLightmap("Levels/L/Textures/lightmaps/kv00x00_lgt.tga", 4, 4), expected);
}

TEST_F(LightmapSamplerTest, ABaseNameLeavingTheGameFoldersWritesNothing)
{
    ASSERT_NE(textures, nullptr);
    RefPtr<PatchTerrain> t = flatTemplate(100);
    PatchTerrainGeometry* terrain = build(*t);
    ASSERT_NE(terrain, nullptr);
    t->setTexBaseName("../outside/kv");
    RefPtr<ILightmapSampler> s(
        queryInterfaceAs<ILightSampling>(static_cast<ITerrain*>(terrain))->sampleLight());
    testsupport::LogCapture log;
    LightSample batch[16];
    ASSERT_EQ(s->getSamples(0, 16, batch), 16u);
    s->setSampleResults();
    s->mergeLightmaps(1.0f, 0.5f);
    EXPECT_FALSE(log.texts().empty());
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(files->path()) / "../outside"));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(files->path()).parent_path() / "outside"));
}

TEST_F(LightmapSamplerTest, PaletteFilesAreReadInOrderPalThenAct)
{
    std::string pal(1048, '\0');
    for (u32 k = 0; k < 256; ++k)
    {
        pal[24 + 4 * k] = char(k);       // red
        pal[25 + 4 * k] = char(255 - k); // green
        pal[26 + 4 * k] = char(10);      // blue
        pal[27 + 4 * k] = char(k / 2);   // flags
    }
    std::string act(768, '\0');
    for (u32 k = 0; k < 256; ++k)
    {
        act[3 * k] = char(255);
        act[3 * k + 1] = char(k);
        act[3 * k + 2] = char(0);
    }
    files->write("Levels/L/Textures/TerrainPalette.act", act);
    TerrainPalette p;
    loadTerrainPalette("Levels/L/Textures/TerrainPalette", p);
    EXPECT_EQ(p[51], (std::array<float, 4>{0.0f, 51 / 255.0f, 1.0f, 1.0f}));
    files->write("Levels/L/Textures/TerrainPalette.pal", pal);
    loadTerrainPalette("Levels/L/Textures/TerrainPalette", p);
    EXPECT_EQ(p[51], (std::array<float, 4>{10 / 255.0f, 204 / 255.0f, 51 / 255.0f, 25 / 255.0f}));
    files->write("Levels/L/Textures/TerrainPalette.pal", pal.substr(0, 100));
    testsupport::LogCapture log;
    loadTerrainPalette("Levels/L/Textures/TerrainPalette", p);
    EXPECT_FALSE(log.texts().empty()) << "a short palette is reported";
}

// A terrain palette that is too long or cut is named in one line, as the file being read,
// whatever file its reader was reading; one of the right length says nothing.
TEST_F(LightmapSamplerTest, ADamagedTerrainPaletteIsNamedInOneLine)
{
    const std::string act(768, '\x40');
    const struct
    {
        const char* what;
        std::string content;
        int lines;
    } cases[] = {
        {"as made", act, 0},
        {"too long", act + std::string(4096, '\x11'), 1},
        {"empty", "", 1},
        {"cut", act.substr(0, 300), 1},
    };
    const std::string file = "Levels/L/Textures/TerrainPalette.act";
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        files->write(file, c.content);
        TerrainPalette p;
        testsupport::LogCapture log;
        {
            // Read while the terrain's own file is being read, which has told its damage.
            ContentFileScope terrainFile("Levels/L/Heightmap.raw");
            EXPECT_TRUE(takeFirstContentFileError());
            loadTerrainPalette("Levels/L/Textures/TerrainPalette", p);
        }
        int named = 0;
        for (const auto& m : log.messages())
            named += m.text.find(file) != std::string::npos &&
                     (m.level == LogLog || (m.level == LogError && m.contentFile == file));
        EXPECT_EQ(named, c.lines);
    }
}

TEST_F(LightmapSamplerTest, MergedTilesAndShadowBitsComeBackOnReload)
{
    ASSERT_NE(textures, nullptr);
    RefPtr<PatchTerrain> t = flatTemplate(100);
    PatchTerrainGeometry* terrain = buildLit(*t);
    ASSERT_NE(terrain, nullptr);
    // Colour tiles of 8 x 8 (twice the light maps), grey 120; tile 01x01 is the wrong size.
    for (i32 x = 0; x < 2; ++x)
        for (i32 z = 0; z < 2; ++z)
        {
            tf::TgaSpec c;
            c.width = c.height = (x == 1 && z == 1) ? 6 : 8;
            c.pixels.assign(size_t(c.width) * c.height * 3, 120);
            files->write(terrainTileName("Levels/L/Textures/kv", x, z) + ".tga",
                         lightmapBytes(tf::tgaFile(c)));
        }
    testsupport::LogCapture log;
    t->mergeLightmaps(1.0f, 0.1f);

    // The red ramp: dark texels turn black and shadowed, lit ones keep only red.
    // Folders are matched without regard to case: "Lightmaps" is the sampler's "lightmaps".
    const std::string merged = files->read("Levels/L/Textures/lightmaps/Merged/kv00x01.tga");
    ASSERT_EQ(merged.size(), 18u + 8 * 8 * 3);
    for (u32 x : {0u, 3u, 4u, 7u})
    {
        const size_t at = 18 + x * 3;
        EXPECT_EQ(u8(merged[at]), 0);
        EXPECT_EQ(u8(merged[at + 2]), x < 4 ? 0 : 120) << x;
    }
    EXPECT_TRUE(files->read("Levels/L/Textures/lightmaps/Merged/kv01x01.tga").empty());
    bool sizeReported = false;
    for (const std::string& m : log.texts())
        sizeReported = sizeReported || m.find("is no whole enlargement") != std::string::npos;
    EXPECT_TRUE(sizeReported);

    const ShadowBits& bits = terrain->getTile(0, 1)->shadowBits;
    ASSERT_EQ(bits.getWidth(), 8u);
    ASSERT_EQ(bits.getRowCount(), 8u);
    EXPECT_EQ(lightmapRuns(bits, 3), (std::vector<std::pair<u32, bool>>{{4, true}, {4, false}}));
    EXPECT_EQ(terrain->getTile(1, 1)->shadowBits.getWidth(), 0u) << "the unmerged tile keeps its bits";
    ASSERT_FALSE(files->read("Levels/L/Textures/LightmapShadowBits.lsb").empty());

    // A new terrain reads the same bits back; light is full where nothing shadows.
    std::vector<std::vector<std::pair<u32, bool>>> before;
    for (u32 r = 0; r < 8; ++r)
        before.push_back(lightmapRuns(bits, r));
    geometry.reset();
    terrain = build(*t);
    ASSERT_NE(terrain, nullptr);
    const ShadowBits& back = terrain->getTile(0, 1)->shadowBits;
    ASSERT_EQ(back.getWidth(), 8u);
    for (u32 r = 0; r < 8; ++r)
        EXPECT_EQ(lightmapRuns(back, r), before[r]) << r;
    EXPECT_EQ(terrain->getTile(1, 1)->shadowBits.getWidth(), 0u);
    EXPECT_EQ(terrain->getLightAt(Vec3(48, 1.0f, 80)), 255.0f) << "an unshadowed texel";
}

// A damaged light map is named in one line (every error its reading meets is told as the
// damage of that file, which the application logs once), its tile is left unmerged, and the
// merge goes on with the other tiles. A header claiming more texels than any tile holds makes
// no texture of that size.
TEST_F(LightmapSamplerTest, ADamagedLightMapIsNamedInOneLineAndTheOtherTilesMerge)
{
    ASSERT_NE(textures, nullptr);
    RefPtr<PatchTerrain> t = flatTemplate(100);
    PatchTerrainGeometry* terrain = buildLit(*t);
    ASSERT_NE(terrain, nullptr);
    for (i32 x = 0; x < 2; ++x)
        for (i32 z = 0; z < 2; ++z)
        {
            tf::TgaSpec c;
            c.width = c.height = 8;
            c.pixels.assign(size_t(c.width) * c.height * 3, 120);
            files->write(terrainTileName("Levels/L/Textures/kv", x, z) + ".tga",
                         lightmapBytes(tf::tgaFile(c)));
        }
    const std::string damaged = "Levels/L/Textures/lightmaps/kv00x00_lgt.tga";
    const std::string shipped = files->read(damaged);
    ASSERT_EQ(shipped.size(), 18u + 768 + 16);
    const struct
    {
        const char* what;
        std::string bytes;
        const char* told;
    } cases[] = {
        {"cut", shipped.substr(0, shipped.size() / 2), "pixel data is short"},
        {"empty", "", "header is short"},
        {"an image id past its data", std::string(1, char(255)) + shipped.substr(1), "is short"},
        {"a run-length header of 30000 x 30000 texels",
         shipped.substr(0, 2) + char(9) + shipped.substr(3, 9) + "\x30\x75\x30\x75" + shipped.substr(16),
         "claims 30000 x 30000 texels"},
    };
    const std::string merged = "Levels/L/Textures/lightmaps/Merged/";
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        files->write(damaged, c.bytes);
        for (const char* tile : {"kv00x00.tga", "kv01x01.tga"})
            files->write(merged + tile, "");
        textures->unloadAll();
        testsupport::LogCapture log;
        t->mergeLightmaps(1.0f, 0.1f);

        EXPECT_TRUE(files->read(merged + "kv00x00.tga").empty()) << "the damaged tile is not merged";
        EXPECT_EQ(files->read(merged + "kv01x01.tga").size(), 18u + 8 * 8 * 3) << "the others are";
        bool told = false;
        for (const auto& m : log.messages())
        {
            if (m.level != LogError) continue;
            EXPECT_EQ(m.contentFile, damaged) << m.text;
            told = told || m.text.find(c.told) != std::string::npos;
        }
        EXPECT_TRUE(told) << c.told;
    }
    files->write(damaged, shipped);
}

TEST_F(LightmapSamplerTest, ReloadedShadowBitsDarkenTheGroundThroughTheBlockColours)
{
    ASSERT_NE(textures, nullptr);
    RefPtr<PatchTerrain> t = flatTemplate(100);
    PatchTerrainGeometry* terrain = buildLit(*t);
    ASSERT_NE(terrain, nullptr);
    for (i32 x = 0; x < 2; ++x)
        for (i32 z = 0; z < 2; ++z)
        {
            tf::TgaSpec c;
            c.width = c.height = 4;
            c.pixels.assign(4 * 4 * 3, 200);
            const std::string name = terrainTileName("Levels/L/Textures/kv", x, z);
            files->write(name + ".tga", lightmapBytes(tf::tgaFile(c)));
            // The drawn tile: one compressed block, colour 0 = pure red (31 << 11) everywhere.
            tf::DdsSpec d;
            d.fourCC = "DXT1";
            d.width = d.height = 4;
            d.levels = {tf::dxt1Block(0xf800, 0, 0)};
            files->write(name + ".dds", lightmapBytes(tf::ddsFile(d)));
        }
    t->mergeLightmaps(1.0f, 0.1f);
    geometry.reset();
    textures->unloadAll();
    terrain = build(*t);
    ASSERT_NE(terrain, nullptr);
    auto* drawn = queryInterfaceAs<rend::ITexture2D>(terrain->getTile(0, 0)->texture);
    ASSERT_NE(drawn, nullptr);
    EXPECT_EQ(drawn->getFormat(), u32(rend::TF_S3TC1));
    EXPECT_EQ(terrain->getTile(0, 0)->shadowBits.getWidth(), 4u);
    // Left half of tile (0, 0) shadowed: the block's brightness, 0.30 * 248.
    EXPECT_NEAR(terrain->getLightAt(Vec3(10, 1.0f, 10)), 0.30f * 248.0f, 1e-3f);
    EXPECT_EQ(terrain->getLightAt(Vec3(50, 1.0f, 10)), 255.0f);
}
// A player's light-map work on a level: the traced light maps, the merged tiles and the
// shadow bits go into the per-user copy of the level's folder, the level as installed is left
// as it was, the merge takes the traced light maps before the level's own and a new terrain
// the per-user shadow bits before the level's.
TEST_F(LightmapSamplerTest, TracedMapsMergedTilesAndShadowBitsGoToThePerUserCopyAndAreReadFirst)
{
    ASSERT_NE(textures, nullptr);
    RefPtr<PatchTerrain> t = flatTemplate(100);
    // The level as installed: colour tiles of 4 x 4, light maps lit everywhere and the shadow
    // bits merged from them (none set).
    for (i32 x = 0; x < 2; ++x)
        for (i32 z = 0; z < 2; ++z)
        {
            tf::TgaSpec c;
            c.width = c.height = 4;
            c.pixels.assign(4 * 4 * 3, 200);
            files->write(terrainTileName("Levels/L/Textures/kv", x, z) + ".tga",
                         lightmapBytes(tf::tgaFile(c)));
        }
    PatchTerrainGeometry* terrain = build(*t);
    ASSERT_NE(terrain, nullptr);
    {
        RefPtr<ILightmapSampler> s(
            queryInterfaceAs<ILightSampling>(static_cast<ITerrain*>(terrain))->sampleLight());
        LightSample batch[16];
        for (u32 tile = 0; tile < s->getTileCount(); ++tile)
        {
            ASSERT_EQ(s->getSamples(tile, 16, batch), 16u);
            for (LightSample& b : batch)
                b.light = 1.0f;
            s->setSampleResults();
        }
    }
    t->mergeLightmaps(1.0f, 0.1f);
    ASSERT_TRUE(files->exists("Levels/L/Textures/LightmapShadowBits.lsb"));
    const std::vector<std::pair<u32, bool>> unshadowed{{4, false}}, leftHalfShadowed{{2, true}, {2, false}};
    ASSERT_EQ(lightmapRuns(terrain->getTile(0, 0)->shadowBits, 0), unshadowed);

    // From here on the player's per-user folder takes what the program makes.
    const testsupport::TempDir& home = usePerUserFolder();
    const testsupport::FolderListing installed = testsupport::listFolder(files->path());
    terrain = buildLit(*t);
    ASSERT_NE(terrain, nullptr);
    textures->unloadAll();
    testsupport::LogCapture log;
    t->mergeLightmaps(1.0f, 0.1f);
    EXPECT_EQ(testsupport::folderChanges(installed, testsupport::listFolder(files->path())), "")
        << "the installed level is left as it was";
    EXPECT_TRUE(log.texts().empty()) << log.texts().front();
    for (const char* made :
         {"Levels/L/Textures/lightmaps/kv01x01_lgt.tga", "Levels/L/Textures/lightmaps/Merged/kv01x01.tga",
          "Levels/L/Textures/LightmapShadowBits.lsb"})
        EXPECT_TRUE(home.exists(made)) << made;
    // The traced maps were merged, not the installed ones.
    EXPECT_EQ(lightmapRuns(terrain->getTile(1, 1)->shadowBits, 0), leftHalfShadowed);

    geometry.reset();
    terrain = build(*t);
    ASSERT_NE(terrain, nullptr);
    EXPECT_EQ(lightmapRuns(terrain->getTile(1, 1)->shadowBits, 0), leftHalfShadowed) << "the per-user bits";
    // Without its per-user folder the level has its own bits again.
    queryInterfaceAs<io::Win32FileSystem>(io::fileManager()->getRoot())->setUserDirectory("");
    geometry.reset();
    terrain = build(*t);
    ASSERT_NE(terrain, nullptr);
    EXPECT_EQ(lightmapRuns(terrain->getTile(1, 1)->shadowBits, 0), unshadowed);
}
} // namespace
