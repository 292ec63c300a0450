// The light-map trace over fake receivers and fake shadow tiles: how samples are lit, shadowed,
// skipped and handed back; the progress screen's texts; the "RayTracer" console object.
#include "RayTracerTestSupport.h"

#include "console/Console.h"
#include "console/ConsoleMethod.h"
#include "console/IConsole.h"
#include "support/LogCapture.h"
#include "tools/raytracer/LightmapTrace.h"
#include "tools/raytracer/RayTracer.h"

#include <gtest/gtest.h>


using namespace vesk::tyr3;
using namespace vesk::tyr3::tool;
using testsupport::LogCapture;

namespace
{
using FakeMesh = raytracertest::LightmappedMesh;

// Shadow tiles that answer a fixed number of black pixels per light.
class FakeTiles final : public IShadowTiles
{
public:
    struct Counts
    {
        int batches = 0, tiles = 0, progress = 0, readBacks = 0;
        std::vector<ProgressLine> lastLines;
    };
    FakeTiles(Counts& counts, std::vector<u32> blackPerLight, bool readable)
        : counts(counts), blackPerLight(std::move(blackPerLight)), readable(readable)
    {
    }
    bool beginBatch() override
    {
        ++counts.batches;
        return true;
    }
    void drawTile(u32, u32, const Vec3&, const Vec3&, RayTracerLight&, const TraceRecord&,
                  const std::vector<world::IObject*>&) override
    {
        ++counts.tiles;
    }
    void showProgress(const std::vector<ProgressLine>& lines) override
    {
        ++counts.progress;
        counts.lastLines = lines;
    }
    // The answer takes the tiles as grouped by light, n for each: with 6 tiles and counts {0,
    // 256}, n is 3, so tiles 0 to 2 get 0 and tiles 3 to 5 get 256. A batch must therefore hold a
    // whole number of tiles per light, and blackPerLight must have at least one entry.
    bool readBack(u32 tileCount, std::vector<u32>& black) override
    {
        ++counts.readBacks;
        if (!readable) return false;
        black.assign(tileCount, 0);
        const u32 n = tileCount / u32(blackPerLight.size());
        for (u32 k = 0; k < tileCount; ++k)
            black[k] = blackPerLight[k / n];
        return true;
    }
    void endTrace() override {}

private:
    Counts& counts;
    std::vector<u32> blackPerLight;
    bool readable;
};

// Gives each test a tracer of its own, so settings changed here never reach the shared object
// behind rayTracer(). The reference gained with new is given back through release, not delete.
struct TracerOfTest
{
    TracerOfTest() : tracer(new RayTracer) {}
    ~TracerOfTest() { tracer->release(); }
    RayTracer* operator->() const { return tracer; }
    RayTracer* tracer;
};

class LightmapTraceTest : public raytracertest::RayTracerWorld
{
protected:
    // A light-mapped mesh at the origin with samples facing up (normal 0/1/0) and sideways.
    world::IObject* placeMesh(const std::vector<std::pair<Vec3, Vec3>>& points)
    {
        mesh->samples->setPoints(points);
        return place("LitBox", Vec3(0, 0, 0), mesh.get());
    }
    // The tracer with fake tiles of these black counts (per light, of 16 x 16 = 256 pixels).
    void useTiles(std::vector<u32> black, bool readable = true)
    {
        // The maker may run after useTiles has returned, so it holds black and readable by value;
        // black is copied again into each FakeTiles, so every call yields the same answers. The
        // counts are reached through this.
        tracer->setShadowTilesMaker([this, black, readable](RayTracer&)
                                    { return std::make_unique<FakeTiles>(counts, black, readable); });
    }
    bool trace(world::IObject* o)
    {
        TraceRecord record;
        return buildTraceRecord(o, record) && tracer->traceRecord(record);
    }

    RefPtr<FakeMesh> mesh{new FakeMesh};
    TracerOfTest tracer;
    FakeTiles::Counts counts;
};

const Vec3 Up(0, 1, 0);
const Vec3 Side(1, 0, 0);
} // namespace

TEST_F(LightmapTraceTest, LightsWithoutShadowsGiveAmbientPlusCosinesWithoutRenderingOrProgress)
{
    world::IObject* box = placeMesh({{Vec3(0, 1, 0), Up}, {Vec3(1, 0, 0), Side}});
    // With all 256 pixels black, a shadow would leave the upward sample at the ambient 0.1. The
    // expected 0.6 therefore shows that the tiles were not consulted.
    useTiles({256});
    tracer->ambientIntensity = 0.1f;
    tracer->createLight();
    RayTracerLight& light = *tracer->getLastLight();
    light.setDirection(Vec3(0, 1, 0));
    light.intensity = 0.5f;
    light.selfShadowing = false;
    light.objectShadows = false;

    ASSERT_TRUE(trace(box));
    EXPECT_FLOAT_EQ(mesh->samples->results[0], 0.1f + 0.5f);
    EXPECT_FLOAT_EQ(mesh->samples->results[1], 0.1f) << "a cosine of 0";
    EXPECT_EQ(counts.batches, 0);
    EXPECT_EQ(counts.readBacks, 0);
    EXPECT_EQ(counts.progress, 0) << "no progress screen without shadows";
    EXPECT_EQ(mesh->finished, 1);
}

TEST_F(LightmapTraceTest, ShadowFactorsCombineAsTheLightsSettingsSay)
{
    struct Case
    {
        const char* what;
        f32 ambient, intensity, shadowIntensity, softness;
        u32 black; // of 256
        f32 upward, sideways;
        int tiles; // the sideways sample (cosine 0) takes one only where its shadow counts
    };
    // The black share of the 256 pixels is taken off the light's own part, not off the ambient:
    // 128 black gives 0.2 + 1.0 * 0.5 = 0.7. With intensity 0 there is no such part, and full
    // shadow brings the ambient itself from 0.4 to 0.2 whatever the cosine, so both samples need a
    // tile. Softness 1 lifts the sideways cosine from 0 to 0.5, and half shadow then makes that
    // 0.25.
    const Case cases[] = {
        {"open sky", 0.0f, 1.0f, 1.0f, 0.0f, 0, 1.0f, 0.0f, 1},
        {"half shadowed", 0.2f, 1.0f, 1.0f, 0.0f, 128, 0.7f, 0.2f, 1},
        {"shadowIntensity 0 leaves the tile white", 0.0f, 1.0f, 0.0f, 0.0f, 256, 1.0f, 0.0f, 0},
        {"a shadow light darkens to half the ambient", 0.4f, 0.0f, 1.0f, 0.0f, 256, 0.2f, 0.2f, 2},
        {"softness 1 wraps cosines 0 and 1 to 0.5 and 1", 0.0f, 1.0f, 1.0f, 1.0f, 0, 1.0f, 0.5f, 2},
        {"softness 1, the sideways sample half shadowed", 0.0f, 1.0f, 1.0f, 1.0f, 128, 0.5f, 0.25f, 2},
        {"in full shadow, the sideways sample keeps the ambient", 0.2f, 1.0f, 1.0f, 0.0f, 256, 0.2f, 0.2f, 1},
        {"an impossible black count is not used", 0.0f, 1.0f, 1.0f, 0.0f, 300, 1.0f, 0.0f, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        RefPtr<FakeMesh> own{new FakeMesh};
        mesh = own;
        world::IObject* box = placeMesh({{Vec3(0, 1, 0), Up}, {Vec3(1, 0, 0), Side}});
        counts = {};
        useTiles({c.black});
        tracer->getLights().clear(); // init without a graphics device keeps them
        tracer->ambientIntensity = c.ambient;
        tracer->createLight();
        RayTracerLight& light = *tracer->getLastLight();
        light.setDirection(Vec3(0, 1, 0));
        light.intensity = c.intensity;
        light.shadowIntensity = c.shadowIntensity;
        light.softness = c.softness;
        LogCapture log;
        ASSERT_TRUE(trace(box));
        EXPECT_NEAR(mesh->samples->results[0], c.upward, 1e-5f);
        EXPECT_NEAR(mesh->samples->results[1], c.sideways, 1e-5f);
        EXPECT_EQ(counts.tiles, c.tiles);
        // 256 black pixels are the most a 16 x 16 tile can have and still count as full shadow.
        // 300 lies beyond that, so the factor is dropped, the upward sample stays fully lit at 1.0
        // and an error is logged.
        EXPECT_EQ(!log.texts(LogError).empty(), c.black > 256) << "only the impossible factor is logged";
    }
}

TEST_F(LightmapTraceTest, SamplesOutsideTheRangeOrTheBlocksAreNotTraced)
{
    world::IObject* box = placeMesh({{Vec3(0, 5, 0), Up}, {Vec3(3, 0, 0), Side}});
    useTiles({256});
    tracer->ambientIntensity = 0.3f;
    tracer->createLight();
    tracer->getLastLight()->setDirection(Vec3(0, 1, 0));

    // Every sample lies farther than 0 from the camera: ambient, nothing rendered.
    tracer->shadowsNearCamera = 0.0f;
    ASSERT_TRUE(trace(box));
    EXPECT_FLOAT_EQ(mesh->samples->results[0], 0.3f);
    EXPECT_FLOAT_EQ(mesh->samples->results[1], 0.3f);
    // A traced upward sample in full shadow would come out at the ambient 0.3 as well, so the
    // results cannot tell skipped from shadowed; the zero counts do.
    EXPECT_EQ(counts.tiles, 0);
    EXPECT_EQ(counts.readBacks, 0);

    // A first block beyond the mesh's one block: nothing traced, the receiver still finishes.
    RefPtr<FakeMesh> other{new FakeMesh};
    mesh = other;
    world::IObject* second = placeMesh({{Vec3(0, 1, 0), Up}});
    tracer->shadowsNearCamera = -1.0f;
    tracer->startLightmap = 2;
    counts = {};
    EXPECT_TRUE(trace(second));
    // A result of -1 means nothing was ever stored for the sample. A sample skipped for its
    // distance gets the ambient instead, as in the first half of this test.
    EXPECT_FLOAT_EQ(mesh->samples->results[0], -1.0f);
    EXPECT_EQ(mesh->samples->stores, 0);
    EXPECT_EQ(mesh->finished, 1);
    EXPECT_EQ(counts.batches, 0);
}

TEST_F(LightmapTraceTest, RefusedTracesWriteNothing)
{
    struct Case
    {
        const char* what;
        u32 blockSize;
        u32 lights;
        bool readable;
        bool stored;
    };
    const Case cases[] = {
        {"more lights than tiles", 256, 5, true, false},
        {"no light at all", 16, 0, true, false},
        {"blockSize 0", 0, 1, true, false},
        {"a batch that could not be read back", 16, 1, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        RefPtr<FakeMesh> own{new FakeMesh};
        mesh = own;
        world::IObject* box = placeMesh({{Vec3(0, 1, 0), Up}});
        // readBack divides by the number of entries, so the case without lights still passes one.
        useTiles(std::vector<u32>(std::max(c.lights, 1u), 0), c.readable);
        tracer->getLights().clear();
        tracer->blockSize = c.blockSize;
        for (u32 i = 0; i < c.lights; ++i)
        {
            tracer->createLight();
            tracer->getLastLight()->setDirection(Up); // it reaches the sample: a tile is drawn
        }
        LogCapture log;
        trace(box);
        EXPECT_EQ(mesh->samples->stores, 0);
        EXPECT_FLOAT_EQ(mesh->samples->results[0], -1.0f);
        EXPECT_FALSE(log.texts(LogError).empty()) << "each refusal is logged";
        // The first three cases are turned down before the trace gets going, so finish is not
        // reached. The failed read happens inside a running trace, which stores nothing yet still
        // goes on to call finish once.
        EXPECT_EQ(mesh->finished, c.readable ? 0 : 1) << "a refused trace never reaches the receiver's finish";
    }
}

TEST_F(LightmapTraceTest, ALampSampleAtTheLampsRadiusGetsNoLight)
{
    RayTracerLight lamp;
    lamp.isLamp = true;
    lamp.radius = 25.0f;
    lamp.position = Vec3(0, 25, 0);
    Vec3 target;
    EXPECT_FLOAT_EQ(cosineTerm(lamp, Vec3(0, 0, 0), Up, target), 0.0f);
    // The sample is 5 below the lamp and its normal points straight at it: 1 - (5 / 25)^2 = 1 -
    // 0.04 = 0.96. The target is the sample moved one unit towards the lamp, from y 20 to 21.
    EXPECT_NEAR(cosineTerm(lamp, Vec3(0, 20, 0), Up, target), 1.0f - 0.04f, 1e-6f);
    EXPECT_EQ(target, Vec3(0, 21, 0)) << "the camera looks towards the lamp";
}

TEST_F(LightmapTraceTest, TraceObjectCountsOneObjectOfOneOnTheProgressScreen)
{
    world::IObject* box = placeMesh({{Vec3(0, 1, 0), Up}});
    box->setName("TracedBox");
    useTiles({0});
    tracer->createLight();
    // Stands for a count left over from a run over several objects; traceObject has to put 1 in
    // its place, or the text below would end in 1 / 7.
    traceProgress().objectCount = 7;
    EXPECT_TRUE(tracer->traceObject("tracedbox"));
    ASSERT_EQ(counts.progress, 1);
    ASSERT_GE(counts.lastLines.size(), 2u);
    // Two names are at work: the lookup goes by the one set with setName, in any letter case,
    // while the screen shows LitBox, the name given to place.
    EXPECT_EQ(counts.lastLines[1].text, "Current:LitBox    1 / 1 objects");
    EXPECT_FALSE(tracer->traceObject("NoSuchObject"));
}

TEST(TraceProgressTexts, FollowTheEstimateAndTheMode)
{
    // Fractions of a second are cut off, not rounded: 59.9 gives 59. Minutes are not turned into
    // hours: 3725 = 62 * 60 + 5.
    EXPECT_EQ(remainingTimeText(59.9), "59sec");
    EXPECT_EQ(remainingTimeText(60.0), "1min 0sec");
    EXPECT_EQ(remainingTimeText(3725.0), "62min 5sec");
    EXPECT_EQ(remainingTimeText(0.0), "0sec");

    struct Case
    {
        bool onlyNearest;
        std::vector<ProgressLine> lines;
    };
    const Case cases[] = {
        {false,
         {{30, "25.00%"},
          {70, "Current:Crate    3 / 4 objects"},
          {110, "2 / 5 blocks"},
          {150, "250 / 1000 samples"},
          {190, "512 samples/sec"},
          {230, "1min 2sec left"}}},
        {true,
         {{30, "25.00%"},
          {70, "Current:Crate    3 / 4 objects"},
          {110, "250 / 1000 samples"},
          {150, "512 samples/sec"},
          {190, "1min 2sec left"}}},
    };
    for (const Case& c : cases)
    {
        ProgressValues v;
        v.total = 1000;
        v.done = 250;
        v.objectName = "Crate";
        // Object and block indices count from 0 but are shown from 1: index 2 of 4 becomes 3 / 4,
        // and block 1 of 5 becomes 2 / 5.
        v.objectIndex = 2;
        v.objectCount = 4;
        v.block = 1;
        v.blockCount = 5;
        v.onlyNearest = c.onlyNearest;
        v.samplesPerSecond = 512.9;
        v.secondsLeft = 62.5;
        const std::vector<ProgressLine> lines = progressLines(v);
        ASSERT_EQ(lines.size(), c.lines.size());
        for (std::size_t i = 0; i < lines.size(); ++i)
        {
            EXPECT_EQ(lines[i].y, c.lines[i].y) << i;
            EXPECT_EQ(lines[i].text, c.lines[i].text) << i;
        }
    }
}

namespace
{
// The console lines act on the shared rayTracer() object, which outlives the test, so the
// destructor has to put back the lights and the block size. It also restores currentConsole before
// the console member is destroyed, so that pointer does not outlive its target.
class RayTracerConsoleTest : public raytracertest::RayTracerWorld
{
protected:
    RayTracerConsoleTest() { io::currentConsole = &console; }
    ~RayTracerConsoleTest() override
    {
        io::currentConsole = savedConsole;
        rayTracer()->getLights().clear();
        rayTracer()->blockSize = 16;
    }
    std::string run(const std::string& line)
    {
        std::string result;
        console.executeLine(line, result, io::ConsoleAccess::Full);
        return result;
    }
    // This initializer runs before the constructor's body, so it still catches the console that
    // was current before &console replaced it.
    io::IConsole* savedConsole = io::currentConsole;
    io::Console console;
};
} // namespace

TEST_F(RayTracerConsoleTest, TheLightMembersActOnTheLastLightCreatedSinceInit)
{
    RayTracer* tracer = rayTracer();
    ASSERT_NE(tracer, nullptr);
    struct Step
    {
        const char* line;
        const char* expected; // null: not checked
    };
    const Step steps[] = {
        {"RayTracer.blockSize", "16"},
        {"RayTracer.init", nullptr},
        {"RayTracer.light.intensity 0.5", nullptr},
        {"RayTracer.light.create", nullptr},
        {"RayTracer.light.create", nullptr},
        {"RayTracer.light.fov 5", nullptr},
        {"RayTracer.light.fov", "5"},
        {"RayTracer.light.direction 0/2/0", nullptr},
        {"RayTracer.ambientIntensity 0.25", nullptr},
        {"RayTracer.blockSize 8", nullptr},
        {"RayTracer.blockSize", "8"},
    };
    for (const Step& s : steps)
    {
        const std::string result = run(s.line);
        if (s.expected)
        {
            EXPECT_EQ(result, s.expected) << s.line;
        }
        if (std::string(s.line) == "RayTracer.light.intensity 0.5")
        {
            EXPECT_EQ(tracer->getLastLight(), nullptr) << "unavailable before light.create";
        }
    }
    ASSERT_EQ(tracer->getLights().size(), 2u);
    EXPECT_FLOAT_EQ(tracer->getLights()[0].fov, 2.0f);
    EXPECT_FLOAT_EQ(tracer->getLights()[1].fov, 5.0f);
    EXPECT_EQ(tracer->getLights()[1].direction, Vec3(0, 1, 0));
    // Still the default: the 0.5 given before any light existed was dropped, not saved up for the
    // next one.
    EXPECT_FLOAT_EQ(tracer->getLights()[1].intensity, 1.0f);
    EXPECT_FLOAT_EQ(tracer->ambientIntensity, 0.25f);
    // The fixture's destructor does not reset the ambient, so the test does it for the shared
    // tracer.
    tracer->ambientIntensity = 0.0f;
}
