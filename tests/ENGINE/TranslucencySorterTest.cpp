// The translucency sorter: buckets and their order, the frame's walk into batches, the
// states it sets, and translucent quads composited far to near on the headless device.
#include "RendererTestSupport.h"

#include "ENGINE/RendPCDX8/Blocks.h"
#include "ENGINE/RendPCDX8/IRenderer.h"
#include "ENGINE/RendPCDX8/PCDX8Renderer.h"
#include "ENGINE/RendPCDX8/RenderStateCache.h"
#include "ENGINE/RendPCDX8/RenderStateSetters.h"
#include "ENGINE/RendPCDX8/RendererModule.h"
#include "ENGINE/RendPCDX8/TranslucencySorter.h"
#include "platform/d3d8/Types.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace vesk::tyr3::rend::test
{
namespace d3d = platform::d3d8;

namespace
{
// A drawer that writes what the sorter asks of it into a shared journal.
struct Journal
{
    // Calls in the order they came: A(2) is a draw by A with two particles in the batch, K+ an add
    // on K.
    std::string text;
    std::vector<std::vector<u16>> batchIndices;
};

// Stands in for a particle system. It draws nothing, but keeps the drawer's side of the contract:
// it reads the batch in draw, then clears it.
class RecordingDrawer final : public ITranslucentDrawer
{
public:
    RecordingDrawer(Journal& journal, std::string name) : journal(journal), name(std::move(name)) {}
    void draw(TranslucencySorter& sorter) override
    {
        journal.text += name + "(" + std::to_string(sorter.getBatchParticleCount()) + ")";
        const std::span<const u16> indices = sorter.getBatchIndices();
        // The indices are copied because the span looks into the sorter's own storage, and the
        // batch is cleared just below. Draws without particles leave no entry, so batchIndices can
        // be shorter than the journal.
        if (sorter.getBatchParticleCount()) journal.batchIndices.emplace_back(indices.begin(), indices.end());
        sorter.clearBatch();
    }
    void add(TranslucencySorter& sorter) override
    {
        journal.text += name + "+";
        // Counts the item in the kind-1 total, which is separate from the particle count; that is
        // why a draw after two adds shows as K(0).
        sorter.addToKind1Count(1);
    }

private:
    Journal& journal;
    std::string name;
};

// Bit 0 is set for each item and the kind sits in the bits above it: kind 2 gives flags 1 | 4 = 5.
TranslucentItem sortable(ITranslucentDrawer& drawer, u32 kind)
{
    TranslucentItem i;
    i.drawer = &drawer;
    i.flags = 1u | (kind << 1);
    return i;
}

// The observer is a plain function without a context argument, so the vector it fills is reached
// through this pointer.
std::vector<DeviceCall>* observedCalls = nullptr;
void observeSorterCall(const DeviceCall& call)
{
    if (observedCalls) observedCalls->push_back(call);
}

// A sorter without a renderer: no blocks, no shaders; the state cache without a device.
class SorterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        initStates(nullptr);
        setSceneOpen(true);
        ASSERT_TRUE(sorter.init());
    }
    void TearDown() override
    {
        sorter.shutdown();
        setDeviceCallObserver(nullptr);
        // The vector it pointed to was a local of the test body and no longer exists.
        observedCalls = nullptr;
        setSceneOpen(false);
    }

    TranslucencySorter sorter{nullptr};
    Journal journal;
    RecordingDrawer a{journal, "A"}, b{journal, "B"}, x{journal, "X"}, k{journal, "K"}, m{journal, "M"};
};

TEST_F(SorterTest, KeysChooseTheirBucket)
{
    struct Case
    {
        float key;
        u32 bucket;
    };
    // The bucket is the whole part of the key, held within 0 to 1023: 3.7 goes to 3, 1024 and 5000
    // to 1023, -2 to 0.
    const Case cases[] = {{3.7f, 3}, {5000.0f, 1023}, {1023.9f, 1023}, {1024.0f, 1023},
                          {0.0f, 0}, {-2.0f, 0},      {10.0f, 10}};
    for (const Case& c : cases)
    {
        TranslucentItem i = sortable(a, TranslucentParticle);
        sorter.add(&i, c.key);
        EXPECT_EQ(sorter.bucketItems(c.bucket), std::vector<TranslucentItem*>{&i}) << c.key;
        // Only the bucket is limited. The item keeps its key as given, so items sharing the last
        // bucket can still be ordered.
        EXPECT_EQ(i.key, c.key);
        // The item dies at the end of this round, so the sorter has to forget it first.
        sorter.shutdown();
        ASSERT_TRUE(sorter.init());
    }
}

TEST_F(SorterTest, KeysFallWithinABucketAndTheNewestOfEqualKeysComesFirst)
{
    TranslucentItem low = sortable(a, 0), high = sortable(a, 0), middle = sortable(a, 0),
                    first = sortable(a, 0), second = sortable(a, 0);
    sorter.add(&low, 3.2f);
    sorter.add(&high, 3.7f);
    sorter.add(&middle, 3.5f);
    // Within bucket 3 the falling keys count and not the order of adding: low was added first and
    // comes last.
    EXPECT_EQ(sorter.bucketItems(3), (std::vector<TranslucentItem*>{&high, &middle, &low}));
    sorter.add(&first, 12.0f);
    sorter.add(&second, 12.0f);
    EXPECT_EQ(sorter.bucketItems(12), (std::vector<TranslucentItem*>{&second, &first}));
    EXPECT_EQ(sorter.getItemCount(), 5u);
    EXPECT_TRUE(sorter.bucketItems(4).empty());
}

// A kind-2 drawer that notes its number when it draws.
class NumberedDrawer final : public ITranslucentDrawer
{
public:
    // drawn must outlive the drawer, which keeps a pointer to it.
    NumberedDrawer(std::vector<int>& drawn, int number) : drawn(&drawn), number(number) {}
    void draw(TranslucencySorter&) override { drawn->push_back(number); }
    void add(TranslucencySorter&) override {}

private:
    std::vector<int>* drawn;
    int number;
};

// The order the sorter draws items of these keys in (numbered in add order).
std::vector<int> drawnOrder(TranslucencySorter& sorter, const std::vector<float>& keys)
{
    std::vector<int> drawn;
    std::vector<NumberedDrawer> drawers;
    // The items point at the drawers, so the vector must not move them while it grows. The items
    // are sized up front for the same reason: the sorter keeps their addresses.
    drawers.reserve(keys.size());
    std::vector<TranslucentItem> items(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i)
    {
        drawers.emplace_back(drawn, int(i));
        // Kind 2 gives each item a draw of its own, so the numbers show the order with no batching
        // to hide it.
        items[i] = sortable(drawers.back(), TranslucentKind2);
        sorter.add(&items[i], keys[i]);
    }
    sorter.drawAll(nullptr);
    return drawn;
}

// Far buckets first, within a bucket the keys falling, the newest of equal keys first: keys
// beyond the last bucket, below 0 and not a number among them.
TEST_F(SorterTest, ItemsAreDrawnFromTheFarthestBucketToTheNearest)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    //                             0    1     2     3      4     5      6      7      8      9     10
    const std::vector<float> keys{nan, -5.0f, 0.0f, -0.0f, 0.5f, 50.0f, 50.0f, 1023.5f, 5000.0f, inf, 12.25f};
    // Bucket 1023 holds infinity, 5000 and 1023.5 in that order. The two keys of 50 come newest
    // first, 6 before 5, then 12.25. In bucket 0 follow 0.5, the two zeros, which are equal and so
    // newest first, then -5, and the NaN last.
    EXPECT_EQ(drawnOrder(sorter, keys), (std::vector<int>{9, 8, 7, 6, 5, 10, 4, 3, 2, 1, 0}));
}

// Many keys come out as a stable sort of the adds newest first, far first: keys that differ in
// their last bits only, over the whole range, a few values, all equal.
TEST_F(SorterTest, ManyKeysAreDrawnAsAStableSortFarFirst)
{
    constexpr int Count = 5000;
    struct Case
    {
        const char* what;
        float (*key)(int i, u32 random);
    };
    // The narrow range keeps all keys in bucket 20, so only the order inside one bucket is tested.
    // The third case runs from -1000 to 4999 and fills the first and last buckets with keys
    // outside the range.
    const Case cases[] = {
        {"a narrow range", [](int, u32 r) { return 20.0f + float(r % 100000) * 1e-6f; }},
        {"the whole range", [](int, u32 r) { return TranslucencySorter::depthKey(float(r % 30000) / 100, 300); }},
        {"beyond the buckets", [](int, u32 r) { return float(int(r % 6000) - 1000); }},
        {"three values", [](int i, u32) { return float(10 + i % 3); }},
        {"one value", [](int, u32) { return 42.0f; }},
    };
    for (const Case& c : cases)
    {
        std::vector<float> keys(Count);
        // A fixed start value and unsigned arithmetic that wraps give the same keys in each run.
        // The shift drops the low bits, which vary least in such a generator.
        u32 seed = 99;
        for (int i = 0; i < Count; ++i)
            keys[std::size_t(i)] = c.key(i, (seed = seed * 1664525u + 1013904223u) >> 8);
        std::vector<int> expected;
        // The list starts newest first, and a stable sort keeps that order among equal keys. With
        // one value for all keys the result is simply 4999 down to 0.
        for (int i = Count - 1; i >= 0; --i)
            expected.push_back(i);
        std::stable_sort(expected.begin(), expected.end(),
                         [&](int a, int b) { return keys[std::size_t(a)] > keys[std::size_t(b)]; });
        EXPECT_EQ(drawnOrder(sorter, keys), expected) << c.what;
    }
}

// An item added while the frame is drawn waits for the next frame.
TEST_F(SorterTest, AnItemAddedDuringTheWalkIsDrawnInTheNextFrame)
{
    TranslucentItem later = sortable(b, TranslucentKind2);
    struct Adder final : ITranslucentDrawer
    {
        TranslucentItem* item = nullptr;
        // 30 lies between the two items of the frame, 40 and 20. A walk that read the buckets live
        // would still meet it after this call.
        void draw(TranslucencySorter& sorter) override { sorter.add(item, 30.0f); }
        void add(TranslucencySorter&) override {}
    } adder;
    adder.item = &later;
    TranslucentItem first = sortable(adder, TranslucentKind2), particle = sortable(a, TranslucentParticle);
    sorter.add(&first, 40.0f);
    sorter.add(&particle, 20.0f);
    sorter.drawAll(nullptr);
    EXPECT_EQ(journal.text, "A(1)");
    EXPECT_EQ(sorter.getItemCount(), 1u);
    // The added item stays linked after the walk, while the two that were drawn are gone.
    EXPECT_EQ(sorter.bucketItems(30), std::vector<TranslucentItem*>{&later});
    sorter.drawAll(nullptr);
    EXPECT_EQ(journal.text, "A(1)B(0)");
    EXPECT_EQ(sorter.getItemCount(), 0u);
}

TEST_F(SorterTest, DepthKeysLeaveTheFirstTenBucketsToExplicitKeys)
{
    // The key is 10 + 1014 * depth / far. Half the far distance gives 517, and the full distance
    // gives 1024, which add puts into bucket 1023. A far distance of 0 gives 10 without a
    // division.
    EXPECT_FLOAT_EQ(TranslucencySorter::depthKey(0.0f, 100.0f), 10.0f);
    EXPECT_FLOAT_EQ(TranslucencySorter::depthKey(50.0f, 100.0f), 10.0f + 1014.0f / 2);
    EXPECT_FLOAT_EQ(TranslucencySorter::depthKey(100.0f, 100.0f), 1024.0f);
    EXPECT_FLOAT_EQ(TranslucencySorter::depthKey(5.0f, 0.0f), 10.0f) << "no far distance";
}

TEST_F(SorterTest, InterleavedSystemsDrawOneBatchPerRunFarToNear)
{
    TranslucentItem a1 = sortable(a, 0), a2 = sortable(a, 0), a3 = sortable(a, 0), b1 = sortable(b, 0);
    // Added near first; drawn far first: A (two particles), B, A.
    sorter.add(&a3, 11.0f);
    sorter.add(&b1, 20.0f);
    sorter.add(&a1, 31.0f);
    sorter.add(&a2, 30.5f);
    sorter.drawAll(nullptr);
    // a1 and a2 lie in buckets 31 and 30 but form one batch, since no other drawer comes between
    // them. b1 at 20 ends that run, so a3 needs a batch of its own.
    EXPECT_EQ(journal.text, "A(2)B(1)A(1)");
    ASSERT_EQ(journal.batchIndices.size(), 3u);
    // Each particle is a quad of 4 vertices in two triangles. The second one repeats the pattern
    // of the first with 4 added: 0 1 2, 0 2 3, then 4 5 6, 4 6 7.
    EXPECT_EQ(journal.batchIndices[0], (std::vector<u16>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}));
    EXPECT_EQ(journal.batchIndices[2], (std::vector<u16>{0, 1, 2, 0, 2, 3}));

    // The buckets are empty afterwards and the items can come again in the next frame.
    EXPECT_EQ(sorter.getItemCount(), 0u);
    EXPECT_TRUE(sorter.bucketItems(31).empty());
    journal.text.clear();
    // Adding a1 again works only because the walk has unlinked it; a linked item would be refused.
    sorter.add(&a1, 15.0f);
    sorter.drawAll(nullptr);
    EXPECT_EQ(journal.text, "A(1)");
}

TEST_F(SorterTest, EveryKindIsDrawnOnceInDepthOrder)
{
    // The keys below run from far to near in the order of adding, so the journal can be read
    // alongside the calls.
    TranslucentItem p1 = sortable(a, 0), p2 = sortable(a, 0), p3 = sortable(a, 0), self = sortable(x, 2),
                    k1 = sortable(k, 1), k2 = sortable(k, 1), m1 = sortable(m, 1), far2 = sortable(x, 2),
                    skipped = sortable(b, 3);
    sorter.add(&far2, 900.0f); // draws itself
    sorter.add(&p1, 800.0f);   // A batch ...
    sorter.add(&p2, 700.0f);   // ... of two
    sorter.add(&k1, 600.0f);   // a run of K: two adds, one draw
    sorter.add(&k2, 500.0f);
    sorter.add(&m1, 450.0f); // another kind-1 drawer ends K's run
    sorter.add(&skipped, 420.0f);
    sorter.add(&self, 400.0f);
    sorter.add(&p3, 300.0f);
    sorter.drawAll(nullptr);
    // Kind 1 gets an add for each item and one draw when its run ends, kind 2 a draw each, kind 0
    // one draw per batch. The item of kind 3 leaves no trace: there is no B in the text.
    EXPECT_EQ(journal.text, "X(0)A(2)K+K+K(0)M+M(0)X(0)A(1)");
}

TEST_F(SorterTest, ALongRunOfOneSystemIsSplitAtTheBlockSize)
{
    // One particle more than a batch holds. The keys differ slightly, but all belong to one
    // drawer, so only the limit can split the run.
    std::vector<TranslucentItem> particles(TranslucencySorter::MaxBatchParticles + 1, sortable(a, 0));
    for (size_t i = 0; i < particles.size(); ++i)
        sorter.add(&particles[i], 20.0f + float(i) / 10000.0f);
    sorter.drawAll(nullptr);
    EXPECT_EQ(journal.text, "A(" + std::to_string(TranslucencySorter::MaxBatchParticles) + ")A(1)");
}

TEST_F(SorterTest, AnItemAddedTwiceInOneFrameIsRefused)
{
    TranslucentItem once = sortable(a, 0);
    sorter.add(&once, 20.0f);
    // Capturing starts after the first add, so the message can come only from the second.
    LogCapture log;
    sorter.add(&once, 30.0f);
    EXPECT_TRUE(log.contains("Translucent item added twice in one frame"));
    // The refused add neither counts nor moves the item: it is drawn once, from its first place.
    EXPECT_EQ(sorter.getItemCount(), 1u);
    sorter.drawAll(nullptr);
    EXPECT_EQ(journal.text, "A(1)");

    // A shutdown with items still linked lets them be added after the next start.
    sorter.add(&once, 20.0f);
    sorter.shutdown();
    ASSERT_TRUE(sorter.init());
    sorter.add(&once, 20.0f);
    EXPECT_EQ(sorter.getItemCount(), 1u);
}

TEST_F(SorterTest, AnEmptyFrameSendsNothingAndAFullOneSetsTheSpriteStates)
{
    std::vector<DeviceCall> calls;
    observedCalls = &calls;
    setDeviceCallObserver(&observeSorterCall);
    // A frame without items must return before it sets any state, so that it costs no device
    // calls.
    sorter.drawAll(nullptr);
    EXPECT_TRUE(calls.empty());

    TranslucentItem one = sortable(a, 0);
    sorter.add(&one, 20.0f);
    sorter.drawAll(nullptr);
    // Gives the first value sent for the state, since a later call may set it differently, or -1
    // if none was sent. The wider signed type keeps -1 apart from any u32 value.
    auto sentValue = [&](u32 state) -> i64
    {
        for (const DeviceCall& c : calls)
            if (c.kind == DeviceCall::RenderState && c.index == state) return c.value;
        return -1;
    };
    // Both sides of a sprite are drawn, blended over what is there. Depth is not written, so a
    // near sprite cannot hide one drawn later.
    EXPECT_EQ(sentValue(d3d::RsCullMode), d3d::CullNone);
    EXPECT_EQ(sentValue(d3d::RsAlphaBlendEnable), 1);
    EXPECT_EQ(sentValue(d3d::RsZWriteEnable), 0);
    EXPECT_EQ(sentValue(d3d::RsAlphaFunc), d3d::CmpGreater);
    EXPECT_EQ(sentValue(d3d::RsAlphaTestEnable), 1);
    // The changed states are put back at the next draw.
    EXPECT_TRUE(RenderStateCache::isPending(SCullMode));
    EXPECT_TRUE(RenderStateCache::isPending(SDepthWriteEnable));
    EXPECT_FALSE(RenderStateCache::isLocked());
}

// ---- on the device ----

// A half-transparent quad over the whole target that draws itself (a kind-2 item).
class TranslucentQuad final : public ITranslucentDrawer
{
public:
    TranslucentQuad(IRenderer* renderer, u32 rgb) : renderer(renderer), color(0x80000000u | rgb)
    {
        // The entry points back at this object, so a quad must stay where it is while its entry is
        // with the sorter.
        entry.drawer = this;
    }
    void draw(TranslucencySorter&) override
    {
        // The result is source * alpha + target * (1 - alpha), with alpha 0x80, about one half.
        unrecorded::setBlendMode(d3d::BlendSrcAlpha, d3d::BlendInvSrcAlpha);
        // Colour and alpha are both taken from the vertex alone, so a texture left on stage 0 has
        // no influence.
        unrecorded::setColorCombine(0, d3d::TopSelectArg1, d3d::TaDiffuse, d3d::TaDiffuse);
        unrecorded::setAlphaCombine(0, d3d::TopSelectArg1, d3d::TaDiffuse, d3d::TaDiffuse);
        const std::vector<TlVertex> v = quad(0, 0, 64, 64, color);
        renderer->drawPrimitiveUser(PK_TriangleList, 2, TlFormat, v.data());
        ++draws;
    }
    void add(TranslucencySorter&) override {}

    TranslucentItem entry;
    int draws = 0;

private:
    IRenderer* renderer;
    u32 color;
};

class SorterOnDevice : public RendererWindowTest
{
protected:
    void SetUp() override
    {
        RendererWindowTest::SetUp();
        // An ASSERT that fails in the base SetUp only leaves that function, so it has to be
        // checked here before the renderer is used.
        if (HasFatalFailure()) return;
        DisplayModeRecord mode{640, 480, 32, 0, 1};
        // The log is captured around init because the line about the sprite shader is written
        // there; the last test reads the flag.
        LogCapture log;
        ASSERT_TRUE(renderer->init(&mode, window));
        sawMissingShaderLine = log.contains("warning  :Shaders/Sprite vertex shader not created");
        initStates(renderer);
        ASSERT_NE(renderer->getTranslucencySorter(), nullptr);
    }
    void TearDown() override
    {
        setDeviceCallObserver(nullptr);
        observedCalls = nullptr;
        // The renderer may be null if SetUp stopped early.
        if (renderer) renderer->shutdown();
    }

    bool sawMissingShaderLine = false;
};

TEST_F(SorterOnDevice, TranslucentQuadsCompositeBackToFront)
{
    TranslucencySorter* sorter = renderer->getTranslucencySorter();
    EXPECT_TRUE(sorter->isReady());
    EXPECT_NE(sorter->getSpriteVertexBlock(), nullptr);
    EXPECT_NE(sorter->getSpriteIndexBlock(), nullptr);
    EXPECT_EQ(sorter->getSpriteVertexBlock()->getStride(), TranslucencySorter::SpriteVertexBytes);

    TranslucentQuad red(renderer, 0xFF0000), green(renderer, 0x00FF00), blue(renderer, 0x0000FF);
    renderer->beginScene();
    renderer->clear(CF_Target | CF_Depth, Black, 1.0f, 0);
    // Given near to far; the depth (the item's key on entry) decides the order.
    blue.entry.key = 10.0f;
    renderer->addTranslucentToList2(&blue.entry, 100.0f);
    red.entry.key = 90.0f;
    renderer->addTranslucentToList2(&red.entry, 100.0f);
    green.entry.key = 50.0f;
    renderer->addTranslucentToList2(&green.entry, 100.0f);
    EXPECT_FLOAT_EQ(red.entry.key, 10.0f + 1014.0f * 0.9f);
    renderer->drawTranslucents(getMainRenderView());
    renderer->endScene();

    // Red, then green, then blue, each at half strength over what lies below:
    // red 255/2 -> 128; green over it halves red again -> 64, adds 128; blue -> 32, 64, 128.
    const u32 got = backBufferPixel(renderer->getD3DDevice(), 32, 32);
    const int expected[3] = {32, 64, 128};
    // Channel 0 is red, at bit 16, then green at 8 and blue at 0. The order of drawing shows in
    // the values: the last quad, blue, is the strongest.
    for (int channel = 0; channel < 3; ++channel)
        EXPECT_NEAR(int((got >> (16 - 8 * channel)) & 0xFF), expected[channel], 3)
            << std::hex << "pixel 0x" << got;
    EXPECT_EQ(red.draws + green.draws + blue.draws, 3);
}

TEST_F(SorterOnDevice, AFrameWithoutTranslucentItemsTouchesNoState)
{
    std::vector<DeviceCall> calls;
    observedCalls = &calls;
    setDeviceCallObserver(&observeSorterCall);
    renderer->beginScene();
    renderer->drawTranslucents(getMainRenderView());
    renderer->endScene();
    // Removed before the renderer shuts down, because calls goes out of scope with this function.
    setDeviceCallObserver(nullptr);
    EXPECT_TRUE(calls.empty());
}

TEST_F(SorterOnDevice, AMissingSpriteShaderIsLoggedAndTheSorterRunsWithoutShaders)
{
    TranslucencySorter* sorter = renderer->getTranslucencySorter();
    // Where the shaders could be made there is nothing to check, so the test is skipped and does
    // not fail.
    if (sorter->getSpriteShader(1)) GTEST_SKIP() << "the sprite shaders are available here";
    EXPECT_TRUE(sawMissingShaderLine);
    for (u32 mode = 0; mode < TranslucencySorter::SpriteModeCount; ++mode)
        EXPECT_EQ(sorter->getSpriteShader(mode), nullptr) << mode;
    // Missing shaders do not keep the sorter from being ready; it stays usable with a null shader
    // for each mode.
    EXPECT_TRUE(sorter->isReady());
}
} // namespace
} // namespace vesk::tyr3::rend::test
