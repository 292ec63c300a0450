// Object light maps: the ".samples" file handed out in batches, the results written into
// the image, the gap filling, the Targa file under the level's "ObjectLightmaps/" named by
// the object's place (in the per-user copy of that folder when the player has one), and the
// light-map palette.
#include "MeshTestSupport.h"

#include "support/TextureFiles.h"

#include "ENGINE/RendPCDX8/ManagerInterfaces.h"
#include "ENGINE/RendPCDX8/TextureHandler.h"
#include "ENGINE/RendPCDX8/TextureManager.h"
#include "foundation/ByteOrder.h"
#include "geom/mesh/LightmapSampleSet.h"
#include "geom/mesh/StandardMeshGeometry.h"
#include "support/FolderChanges.h"

#include <cmath>
#include <cstring>
#include <utility>

using namespace vesk::tyr3;
using namespace vesk::tyr3::geom;

namespace
{
using SampleRecord = LightmapTexel;

std::string samplesFile(u32 w, u32 h, const std::vector<SampleRecord>& records)
{
    return writeLightmapSamplesFile(w, h, records);
}

class ObjectLightmapTest : public meshtest::StandardMeshTest
{
protected:
    void SetUp() override
    {
        StandardMeshTest::SetUp();
        if (HasFatalFailure()) return;
        textures = rend::getTextureManager();
        ASSERT_NE(textures, nullptr);
        targa = classRegistry().create<rend::ITextureHandler>(rend::CLSID_TargaTextureHandler);
        ASSERT_NE(targa, nullptr);
        textures->addHandler(targa);
        savedLevel = meshLevelDirectory();
        meshLevelDirectory() = "Levels/test/";
    }
    void TearDown() override
    {
        meshLevelDirectory() = savedLevel;
        if (textures && targa) textures->removeHandler(targa);
        if (targa) targa->release();
        StandardMeshTest::TearDown();
    }

    std::string readFile(const std::string& path)
    {
        std::ifstream in(std::filesystem::path(files->path()) / path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    rend::ITextureManager* textures = nullptr;
    rend::ITextureHandler* targa = nullptr;
    std::string savedLevel;
};

TEST_F(ObjectLightmapTest, SamplesAreHandedOutSkippingUncoveredTexelsAndResultsFillTheImage)
{
    writeFile("StandardMesh/s.samples", samplesFile(2, 2,
                                                    {{{1, 2, 3}, {0, 1, 0}},
                                                     {{0, 0, 0}, {0, 1, 0}},
                                                     {{4, 5, 6}, {1, 0, 0}},
                                                     {{7, 8, 9}, {0, 0, 1}}}));
    RefPtr<LightmapSampleSet> set(LightmapSampleSet::load("StandardMesh/s.samples", "Levels/test/out.tga"));
    ASSERT_TRUE(set);
    EXPECT_EQ(set->getValidCount(), 3u);
    LightmapSample info;
    set->getInfo(&info, 0);
    u32 count = 0;
    std::memcpy(&count, &info.position.x, 4);
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(info.flag, 1);

    LightmapSample batch[10];
    ASSERT_EQ(set->getSamples(0, 10, batch), 3u);
    EXPECT_EQ(batch[1].position, Vec3(4, 5, 6));
    EXPECT_EQ(batch[2].normal, Vec3(0, 0, 1));
    batch[0].light = 0.5f;
    batch[1].light = 0.999f;
    batch[2].light = 1.0f;
    set->setResults();
    EXPECT_EQ(set->getImage(), (std::vector<u8>{127, 0, 254, 255}));
    EXPECT_EQ(set->getSamples(0, 10, batch), 0u); // all handed out
}

TEST_F(ObjectLightmapTest, ASamplesFileThatIsMissingShortOrOutsideTheGameFoldersGivesNoSet)
{
    testsupport::LogCapture log;
    EXPECT_FALSE(RefPtr<LightmapSampleSet>(LightmapSampleSet::load("StandardMesh/none.samples", "x.tga")));
    writeFile("StandardMesh/short.samples", samplesFile(100000, 100000, {{{1, 2, 3}, {0, 1, 0}}}));
    EXPECT_FALSE(RefPtr<LightmapSampleSet>(LightmapSampleSet::load("StandardMesh/short.samples", "x.tga")));
    writeFile("StandardMesh/ok.samples", samplesFile(1, 1, {{{1, 2, 3}, {0, 1, 0}}}));
    EXPECT_FALSE(RefPtr<LightmapSampleSet>(LightmapSampleSet::load("StandardMesh/ok.samples", "../x.tga")));
    EXPECT_FALSE(RefPtr<LightmapSampleSet>(LightmapSampleSet::load("StandardMesh/ok.samples", "c:/x.tga")));
}

TEST(LightmapGapFilling, UncoveredInteriorTexelsTakeTheAverageOfTheirCoveredNeighbours)
{
    // 3 x 3, corners only: the centre takes their average, the edges stay 0.
    std::vector<u8> image = {10, 0, 20, 0, 0, 0, 30, 0, 41};
    LightmapSampleSet::fillGaps(image, 3, 3);
    EXPECT_EQ(image, (std::vector<u8>{10, 0, 20, 0, 25, 0, 30, 0, 41}));

    // Each pass grows the covered area by one texel: three passes reach three texels away.
    std::vector<u8> wide(7 * 7, 0);
    wide[1 * 7 + 1] = 90;
    LightmapSampleSet::fillGaps(wide, 7, 7);
    EXPECT_EQ(wide[4 * 7 + 4], 90);
    EXPECT_EQ(wide[5 * 7 + 5], 0);

    // Two rows: no interior, nothing changes.
    std::vector<u8> flat = {0, 9, 0, 9, 0, 9};
    LightmapSampleSet::fillGaps(flat, 3, 2);
    EXPECT_EQ(flat, (std::vector<u8>{0, 9, 0, 9, 0, 9}));
}

// The light-map layout of a mesh of box faces: every vertex's second texture coordinates
// fall on texels whose samples lie on its own face, next to it, so that the map traced from
// the samples is drawn where it was traced.
TEST(LightmapLayout, EveryVertexLiesOverTheSamplesOfItsOwnFace)
{
    const Vec3 half(0.5f, 1.0f, 1.5f);
    MeshMaterialSpec material = boxMaterial("m", half, 4);
    const std::string samples = addLightmapLayout(material, 4, 12);
    ASSERT_EQ(material.vertexFormat, 0x2411u);
    ASSERT_EQ(material.vertexStride, 40u);
    ASSERT_EQ(material.vertexCount(), 6u * 25u);

    auto floatAt = [](const u8* p)
    {
        const u32 bits = readLE32(p);
        float f;
        std::memcpy(&f, &bits, 4);
        return f;
    };
    const auto* bytes = reinterpret_cast<const u8*>(samples.data());
    ASSERT_GE(samples.size(), 8u);
    const u32 w = readLE32(bytes), h = readLE32(bytes + 4);
    ASSERT_EQ(w, 64u);
    ASSERT_EQ(h, 32u);
    ASSERT_EQ(samples.size(), 8u + std::size_t(w) * h * 24);
    auto texel = [&](u32 x, u32 y, u32 field)
    {
        const u8* t = bytes + 8 + (std::size_t(y) * w + x) * 24 + field * 12;
        return Vec3(floatAt(t), floatAt(t + 4), floatAt(t + 8));
    };
    u32 covered = 0;
    for (u32 y = 0; y < h; ++y)
        for (u32 x = 0; x < w; ++x)
            covered += texel(x, y, 0) == Vec3() ? 0 : 1;
    EXPECT_EQ(covered, 6u * 12u * 12u);

    // A texel spans at most 3 m / 12 on a side: its centre is within a texel's diagonal.
    const float reach = 0.25f * 1.5f;
    for (u32 v = 0; v < material.vertexCount(); ++v)
    {
        const u8* vertex = material.vertices.data() + std::size_t(v) * 40;
        const Vec3 position(floatAt(vertex), floatAt(vertex + 4), floatAt(vertex + 8));
        const Vec3 normal(floatAt(vertex + 12), floatAt(vertex + 16), floatAt(vertex + 20));
        const float u = floatAt(vertex + 32) * float(w), t = floatAt(vertex + 36) * float(h);
        // The texel under the vertex; a vertex on a face's far edge lies on the texel before.
        const u32 x0 = u32(std::floor(u)), y0 = u32(std::floor(t));
        ASSERT_TRUE(x0 >= 1 && x0 <= w && y0 >= 1 && y0 <= h) << "vertex " << v;
        u32 x = x0, y = y0;
        const std::pair<u32, u32> steps[] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
        for (const auto& [dx, dy] : steps)
            if (x0 - dx < w && y0 - dy < h && !(texel(x0 - dx, y0 - dy, 0) == Vec3()))
            {
                x = x0 - dx;
                y = y0 - dy;
                break;
            }
        const Vec3 sample = texel(x, y, 0);
        ASSERT_NE(sample, Vec3()) << "vertex " << v << " lies over an uncovered texel " << x << ", " << y;
        EXPECT_EQ(texel(x, y, 1), normal) << "vertex " << v;
        EXPECT_LT((sample - position).length(), reach) << "vertex " << v << " at texel " << x << ", " << y;
    }

    // Only materials made of box faces get a layout.
    MeshMaterialSpec shadow = shadowMaterial(boxMaterial("m", half, 1));
    EXPECT_TRUE(addLightmapLayout(shadow, 1, 12).empty());
    EXPECT_EQ(shadow.vertexFormat, 0x11u);
}

TEST_F(ObjectLightmapTest, TheMapIsNamedByTheObjectsPlaceTruncatedTowardZero)
{
    MeshFileSpec spec = meshtest::threeCubeLods();
    spec.firstLodOnly = 1;
    writeMesh("bunker", writeStandardMeshFile(spec));
    StandardMeshTemplate* t = meshTemplate("bunker", "bunker");
    RefPtr<IGeometry> g(t->createGeometry());
    ASSERT_TRUE(g);
    auto* mesh = asStandardMeshGeometry(g.get());
    const struct
    {
        Vec3 place;
        const char* name;
    } cases[] = {{{1023.7f, 14.2f, -88.9f}, "bunker_1023-14--88.tga"},
                 {{-0.5f, 0, 0}, "bunker_0-0-0.tga"},
                 {{-1.5f, 2, 3}, "bunker_-1-2-3.tga"}};
    for (const auto& c : cases)
    {
        Mat4 m = Mat4::identity();
        m.rows[3] = Vec4(c.place, 1);
        g->setTransform(m);
        EXPECT_EQ(mesh->lightmapFileName(), std::string("Levels/test/ObjectLightmaps/") + c.name);
    }
    EXPECT_TRUE(queryInterfaceAs<ILightmapTarget>(g.get())->usesObjectLightmaps());
    EXPECT_EQ(t->getLodCount(), 1u); // light-mapped meshes keep their first level only
}

TEST_F(ObjectLightmapTest, ATracedMapIsWrittenWithItsGapsFilledAndShownAtOnce)
{
    MeshFileSpec spec = meshtest::threeCubeLods();
    spec.firstLodOnly = 1;
    writeMesh("props/hut", writeStandardMeshFile(spec));
    // 4 x 4 texels (textures are powers of two): the top row and one interior texel
    // covered, the rest not.
    std::vector<SampleRecord> records(16, SampleRecord{});
    for (u32 i : {0u, 1u, 2u, 3u, 5u})
        records[i] = {{float(i + 1), 1, 1}, {0, 1, 0}};
    writeFile("StandardMesh/props/hut.samples", samplesFile(4, 4, records));

    StandardMeshTemplate* t = meshTemplate("hut", "props/hut");
    RefPtr<IGeometry> g(t->createGeometry());
    ASSERT_TRUE(g);
    Mat4 place = Mat4::identity();
    place.rows[3] = Vec4(12.5f, 3, -7.25f, 1);
    g->setTransform(place);
    auto* target = queryInterfaceAs<ILightmapTarget>(g.get());
    ASSERT_NE(target, nullptr);
    ILightmapSamples* samples = target->createLightmapSamples();
    ASSERT_NE(samples, nullptr);
    LightmapSample batch[3];
    u32 traced = 0;
    while (u32 n = samples->getSamples(0, 3, batch))
    {
        for (u32 i = 0; i < n; ++i)
            batch[i].light = 0.2f * float(traced + i + 1); // 51, 102, 153, 204, 255
        samples->setResults();
        traced += n;
    }
    EXPECT_EQ(traced, 5u);
    EXPECT_TRUE(target->lightmapFinished(samples));

    const std::string file = readFile("Levels/test/ObjectLightmaps/hut_12-3--7.tga");
    ASSERT_EQ(file.size(), 18u + 768u + 16u);
    EXPECT_EQ(u8(file[1]), 1); // colour-mapped
    EXPECT_EQ(u8(file[2]), 1);
    EXPECT_EQ(readLE16(reinterpret_cast<const u8*>(file.data()) + 12), 4u);
    EXPECT_EQ(readLE16(reinterpret_cast<const u8*>(file.data()) + 14), 4u);
    // Rows are stored bottom first. (2, 1) was not covered: it takes the average of its
    // covered neighbours (102, 153, 204, 255); (1, 2) and (2, 2) see only the 255 of (1, 1).
    // Edge texels are not filled.
    const u8* pixels = reinterpret_cast<const u8*>(file.data()) + 18 + 768;
    auto row = [pixels](u32 y) { return std::vector<u8>(pixels + (3 - y) * 4, pixels + (4 - y) * 4); };
    EXPECT_EQ(row(0), (std::vector<u8>{51, 102, 153, 204}));
    EXPECT_EQ(row(1), (std::vector<u8>{0, 255, (102 + 153 + 204 + 255) / 4, 0}));
    EXPECT_EQ(row(2), (std::vector<u8>{0, 255, 255, 0}));
    EXPECT_EQ(row(3), (std::vector<u8>{0, 0, 0, 0}));

    // The new map is held by the geometry at once.
    EXPECT_NE(asStandardMeshGeometry(g.get())->getObjectLightmap(), nullptr);
}

// On a player's machine a traced map goes into the per-user copy of the level's light-map
// folder, the installed level is left as it was, and a mesh placed there later (the next
// start) finds the traced map, also where the level ships none.
TEST_F(ObjectLightmapTest, ATracedMapGoesToThePerUserCopyAndTheNextMeshLoadsIt)
{
    const testsupport::TempDir& home = usePerUserFolder();
    MeshFileSpec spec = meshtest::threeCubeLods();
    spec.firstLodOnly = 1;
    writeMesh("shed", writeStandardMeshFile(spec));
    writeFile("StandardMesh/shed.samples", samplesFile(2, 2, {{{1, 1, 1}, {0, 1, 0}}, {}, {}, {}}));
    standardMeshRenderer()->loadLightmapPalette();
    StandardMeshTemplate* t = meshTemplate("shed", "shed");
    const testsupport::FolderListing installed = testsupport::listFolder(files->path());

    RefPtr<IGeometry> traced(t->createGeometry());
    ASSERT_TRUE(traced);
    auto* target = queryInterfaceAs<ILightmapTarget>(traced.get());
    ILightmapSamples* samples = target->createLightmapSamples();
    ASSERT_NE(samples, nullptr);
    LightmapSample batch[4];
    while (u32 n = samples->getSamples(0, 4, batch))
    {
        for (u32 i = 0; i < n; ++i)
            batch[i].light = 1.0f;
        samples->setResults();
    }
    EXPECT_TRUE(target->lightmapFinished(samples));
    EXPECT_EQ(testsupport::folderChanges(installed, testsupport::listFolder(files->path())), "");
    const std::string map = home.read("Levels/test/ObjectLightmaps/shed_0-0-0.tga");
    ASSERT_EQ(map.size(), 18u + 768u + 4u);
    EXPECT_EQ(u8(map[18 + 768 + 2]), 255) << "the covered texel, top left (rows are stored bottom first)";
    EXPECT_NE(asStandardMeshGeometry(traced.get())->getObjectLightmap(), nullptr) << "shown at once";
    traced.reset();
    textures->unloadAll();

    RefPtr<IGeometry> next(t->createGeometry());
    ASSERT_TRUE(next);
    auto* mesh = asStandardMeshGeometry(next.get());
    mesh->loadLightmap();
    rend::ITexture* loaded = mesh->getObjectLightmap();
    ASSERT_NE(loaded, nullptr) << "the per-user map is found";
    std::string name;
    ASSERT_TRUE(textures->getTextureName(loaded, name));
    EXPECT_EQ(name, "Levels/test/ObjectLightmaps/shed_0-0-0");
    mesh->unloadLightmap();
}

TEST_F(ObjectLightmapTest, ThePaletteComesFromPalThenActElseTheRamp)
{
    StandardMeshRenderer* r = standardMeshRenderer();
    ASSERT_NE(r, nullptr);
    r->loadLightmapPalette();
    EXPECT_TRUE(r->isPaletteLoaded());
    EXPECT_EQ(r->getPalette()[3 * 7 + 0], 0);
    EXPECT_EQ(r->getPalette()[3 * 7 + 1], 7);
    EXPECT_EQ(r->getPalette()[3 * 7 + 2], 7);

    std::string act(768, '\0');
    act[3 * 5] = 10;
    act[3 * 5 + 1] = 20;
    act[3 * 5 + 2] = 30;
    writeFile("Levels/test/ObjectLightmaps/Palette.act", act);
    r->loadLightmapPalette();
    EXPECT_EQ(std::vector<u8>(r->getPalette().begin() + 15, r->getPalette().begin() + 18),
              (std::vector<u8>{10, 20, 30}));

    std::string pal(1048, '\0');
    pal[24 + 4 * 5] = 1;
    pal[24 + 4 * 5 + 1] = 2;
    pal[24 + 4 * 5 + 2] = 3;
    pal[24 + 4 * 5 + 3] = 99; // the flags byte is not a colour
    writeFile("Levels/test/ObjectLightmaps/Palette.pal", pal);
    r->loadLightmapPalette();
    EXPECT_EQ(std::vector<u8>(r->getPalette().begin() + 15, r->getPalette().begin() + 18),
              (std::vector<u8>{1, 2, 3}));
}

// The level's light-map palette too long, empty or cut: one line names it, and its first
// bytes are taken as before; read again (a device reset), it is not named again. A palette
// of the right length says nothing.
TEST_F(ObjectLightmapTest, ADamagedPaletteIsNamedInOneLine)
{
    StandardMeshRenderer* r = standardMeshRenderer();
    ASSERT_NE(r, nullptr);
    std::string act(768, '\0');
    act[3 * 5] = 10;
    const struct
    {
        const char* what;
        std::string content;
        int lines;
        u8 fifth; // the red of entry 5 after the load
    } cases[] = {
        {"as made", act, 0, 10},
        {"too long", act + std::string(5000, '\x33'), 1, 10},
        {"empty", "", 1, 0},
        {"cut", act.substr(0, 400), 1, 0},
    };
    const std::string file = "Levels/test/ObjectLightmaps/Palette.act";
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        writeFile(file, c.content);
        testsupport::LogCapture log;
        r->loadLightmapPalette();
        r->loadLightmapPalette();
        int named = 0;
        for (const auto& m : log.messages())
            named += m.text.find(file) != std::string::npos ? 1 : 0;
        EXPECT_EQ(named, c.lines);
        EXPECT_EQ(r->getPalette()[15], c.fifth);
    }
}

TEST_F(ObjectLightmapTest, LightmapsLoadOnlyAfterThePaletteAndOnlyOnce)
{
    // A fresh renderer: no palette loaded yet.
    IBase* previous = meshRendererVariable();
    auto* fresh = new StandardMeshRenderer;
    meshRendererVariable() = static_cast<IStandardMeshRenderer*>(fresh);
    {
        MeshFileSpec spec = meshtest::threeCubeLods();
        spec.firstLodOnly = 1;
        writeMesh("lit", writeStandardMeshFile(spec));
        writeFile("StandardMesh/lit.samples", samplesFile(2, 2, {{{1, 1, 1}, {0, 1, 0}}, {}, {}, {}}));
        StandardMeshTemplate* t = meshTemplate("lit", "lit");
        RefPtr<IGeometry> g(t->createGeometry());
        ASSERT_TRUE(g);
        EXPECT_EQ(fresh->getRegisteredCount(), 1u);
        auto* mesh = asStandardMeshGeometry(g.get());
        // The traced map of the object at the origin.
        auto* target = queryInterfaceAs<ILightmapTarget>(g.get());
        target->lightmapFinished(target->createLightmapSamples());
        mesh->unloadLightmap();
        ASSERT_EQ(mesh->getObjectLightmap(), nullptr);

        fresh->loadObjectLightmaps(); // no palette yet: nothing
        EXPECT_FALSE(fresh->areLightmapsLoaded());
        EXPECT_EQ(mesh->getObjectLightmap(), nullptr);
        fresh->loadLightmapPalette();
        fresh->loadObjectLightmaps();
        EXPECT_TRUE(fresh->areLightmapsLoaded());
        rend::ITexture* held = mesh->getObjectLightmap();
        EXPECT_NE(held, nullptr);
        // The maps are the objects', not textures the level pre-caches; the manager records
        // again afterwards.
        textures->setPreCachePath("Cache/");
        textures->writePreCache();
        const std::string preCache = readFile("Cache/" + std::string(rend::TextureManager::PreCacheFileName));
        ASSERT_GE(preCache.size(), 8u) << "written";
        EXPECT_EQ(preCache.find("ObjectLightmaps"), std::string::npos);
        EXPECT_TRUE(textures->setPreCacheRecording(true)) << "recording is switched on again";
        fresh->loadObjectLightmaps(); // once only
        EXPECT_EQ(mesh->getObjectLightmap(), held);
        fresh->unloadObjectLightmaps();
        EXPECT_EQ(mesh->getObjectLightmap(), nullptr);
        EXPECT_FALSE(fresh->areLightmapsLoaded());
    }
    meshRendererVariable() = previous;
    fresh->release();
}

// The texture manager answers a missing or unreadable file with its stand-in texture: a mesh
// whose map is missing or cut is drawn without one (lit by the scene), never with the stand-in.
TEST_F(ObjectLightmapTest, AMissingOrCutMapLeavesTheMeshWithoutOne)
{
    namespace tf = testsupport::texturefiles;
    tf::TgaSpec standIn;
    standIn.width = standIn.height = 1;
    standIn.pixels = {255, 0, 255};
    const tf::Bytes standInFile = tf::tgaFile(standIn);
    writeFile("texture/defaultTexture.tga", std::string(standInFile.begin(), standInFile.end()));
    standardMeshRenderer()->loadLightmapPalette();
    {
        testsupport::LogCapture log;
        rend::ITexture* given = textures->getTexture("Levels/test/none.tga");
        ASSERT_NE(given, nullptr) << "the manager gives its stand-in for a missing file";
        given->release();
        given = textures->getTexture("Levels/test/none.tga");
        given->release();
        int told = 0;
        for (const auto& m : log.messages())
            told += m.text.find("Texture Levels/test/none not found") != std::string::npos;
        EXPECT_EQ(told, 1) << "named once";
    }

    MeshFileSpec spec = meshtest::threeCubeLods();
    spec.firstLodOnly = 1;
    writeMesh("lit", writeStandardMeshFile(spec));
    writeFile("StandardMesh/lit.samples", samplesFile(2, 2, {{{1, 1, 1}, {0, 1, 0}}, {}, {}, {}}));
    RefPtr<IGeometry> g(meshTemplate("lit", "lit")->createGeometry());
    ASSERT_TRUE(g);
    auto* mesh = asStandardMeshGeometry(g.get());
    {
        testsupport::LogCapture log;
        mesh->loadLightmap();
        EXPECT_EQ(mesh->getObjectLightmap(), nullptr) << "no map traced";
        EXPECT_FALSE(log.contains("not found")) << "a map never traced is not a missing file";
    }

    auto* target = queryInterfaceAs<ILightmapTarget>(g.get());
    target->lightmapFinished(target->createLightmapSamples());
    ASSERT_NE(mesh->getObjectLightmap(), nullptr) << "the traced map";
    mesh->unloadLightmap();

    const std::string map = "Levels/test/ObjectLightmaps/lit_0-0-0.tga";
    const std::string whole = readFile(map);
    ASSERT_GT(whole.size(), 18u + 768u);
    writeFile(map, whole.substr(0, 18 + 768 + 1));
    mesh->loadLightmap();
    EXPECT_EQ(mesh->getObjectLightmap(), nullptr) << "a cut map";
}
} // namespace
