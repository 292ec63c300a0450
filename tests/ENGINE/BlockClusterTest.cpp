// Vertex and index blocks in block clusters on the headless device: placement in shared
// buffers, locks, the dynamic rings, system-memory blocks, device resets and drawing.
#include "RendererTestSupport.h"

#include "ENGINE/RendPCDX8/BlockCluster.h"
#include "ENGINE/RendPCDX8/BlockClusterManager.h"
#include "ENGINE/RendPCDX8/Blocks.h"
#include "ENGINE/RendPCDX8/IndexBlockMapper.h"
#include "ENGINE/RendPCDX8/PCDX8Renderer.h"
#include "ENGINE/RendPCDX8/RenderStateCache.h"
#include "ENGINE/RendPCDX8/VertexBlockMapper.h"
#include "ENGINE/RendPCDX8/Win32Window.h"
#include "foundation/ClassRegistry.h"
#include "io/MemoryStream.h"
#include "platform/d3d8/Device.h"
#include "platform/d3d8/Resources.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace vesk::tyr3::rend::test
{
namespace d3d = platform::d3d8;

namespace
{
// Bytes in a TlVertex: four floats for the position and a 32-bit colour, 5 * 4 = 20.
constexpr u32 TlStride = 20;
constexpr u32 LineFormat = 0x41; // position and diffuse colour: 16 bytes

// The four corners of a rectangle (for two indexed triangles 0-1-2, 1-3-2).
std::vector<TlVertex> corners(float l, float t, float r, float b, u32 color)
{
    // The order is top left, top right, bottom left, bottom right, so the same four vertices also
    // form a triangle strip, which the unindexed draw uses.
    return {{l, t, 0.5f, 1, color}, {r, t, 0.5f, 1, color}, {l, b, 0.5f, 1, color}, {r, b, 0.5f, 1, color}};
}

// Gives the tests the placement a block does not show publicly: its mapper, its buffer and its
// range. The overload below does the same for index blocks.
VertexBlockInternal* internal(VertexBlock* block)
{
    return queryInterfaceAs<VertexBlockInternal>(block);
}

IndexBlockInternal* internal(IndexBlock* block)
{
    return queryInterfaceAs<IndexBlockInternal>(block);
}

// A null buffer or a failed query counts as size 0, so a missing buffer fails the size comparison
// and does not crash the test.
u32 bufferSize(d3d::VertexBuffer* buffer)
{
    d3d::VertexBufferDesc desc;
    return buffer && buffer->getDesc(&desc) == d3d::Ok ? desc.size : 0;
}

u32 bufferSize(d3d::IndexBuffer* buffer)
{
    d3d::IndexBufferDesc desc;
    return buffer && buffer->getDesc(&desc) == d3d::Ok ? desc.size : 0;
}

// Sets up a renderer with a 640 by 480 mode and keeps a list of the blocks a test creates.
// Creating a block needs an open cluster, so tests call the two helpers between beginBlockCluster
// and endBlockCluster.
class BlockClusters : public RendererWindowTest
{
protected:
    void SetUp() override
    {
        RendererWindowTest::SetUp();
        if (HasFatalFailure()) return;
        DisplayModeRecord mode{640, 480, 32, 0, 1};
        ASSERT_TRUE(renderer->init(&mode, window));
        initStates(renderer);
        manager = renderer->getBlockClusterManager();
        ASSERT_NE(manager, nullptr);
    }
    // Blocks go before the renderer, since a block that outlives it is detached. shutdown must
    // also accept a second call, because one test has already shut the renderer down when this
    // runs.
    void TearDown() override
    {
        for (IBase* block : owned)
            block->release();
        owned.clear();
        renderer->shutdown();
    }

    // Blocks made inside one begin/end pair; the fixture releases them.
    VertexBlock* vertexBlock(u32 flags, u32 format, u32 count)
    {
        VertexBlock* block = renderer->createVertexBlock(flags, format, count);
        // Outside an open cluster creation answers null. Storing that null would make the teardown
        // call release through it.
        if (block) owned.push_back(block);
        return block;
    }
    IndexBlock* indexBlock(u32 flags, u32 format, u32 count)
    {
        IndexBlock* block = renderer->createIndexBlock(flags, format, count);
        if (block) owned.push_back(block);
        return block;
    }
    // Releases a block the fixture holds.
    void drop(IBase* block)
    {
        auto it = std::find(owned.begin(), owned.end(), block);
        ASSERT_NE(it, owned.end());
        // Taken off the list before the release, so the teardown does not release the block a
        // second time.
        owned.erase(it);
        block->release();
    }

    u32 pixel(u32 x, u32 y) { return backBufferPixel(renderer->getD3DDevice(), x, y); }

    // Clears target and depth to a known state, so each frame shows just what it draws. Culling is
    // turned off so that the winding of the test triangles does not matter; endFrame puts the
    // counter-clockwise setting back because the state outlives the frame.
    void beginFrame()
    {
        renderer->beginScene();
        renderer->clear(CF_Target | CF_Depth, Black, 1.0f, 0);
        RenderStateCache::setCullMode(d3d::CullNone);
    }
    void endFrame()
    {
        renderer->endScene();
        RenderStateCache::setCullMode(d3d::CullCcw);
    }

    BlockClusterManager* manager = nullptr;
    std::vector<IBase*> owned;
};
} // namespace

// ---- end to end ----

TEST_F(BlockClusters, MeshesOfOneClusterShareBuffersAndDrawFromTheirRanges)
{
    // The blocks are placed one after another while the cluster is open, but no buffer exists yet.
    // Its size is the sum of what was placed, so it can be made only when the first block is
    // locked after the end.
    renderer->beginBlockCluster("Meshes/BlockCluster", 0, 0, "");
    VertexBlock* first = vertexBlock(BF_Static, TlFormat, 4);
    VertexBlock* second = vertexBlock(BF_Static, TlFormat, 4);
    IndexBlock* firstIndexes = indexBlock(BF_Static, 0, 6);
    IndexBlock* secondIndexes = indexBlock(BF_Static, 0, 6);
    renderer->endBlockCluster();
    ASSERT_TRUE(first && second && firstIndexes && secondIndexes);

    // Filled through the mappers: the first lock makes each shared buffer.
    ASSERT_TRUE(first->write(corners(10, 10, 100, 100, Red).data(), 0, 0));
    ASSERT_TRUE(second->write(corners(200, 10, 300, 100, Green).data(), 0, 0));
    // Both meshes use the same indexes, which count from the start of their own vertex block.
    // Drawing has to add the block's first vertex, 4 for the second mesh, or the second draw would
    // repeat the red rectangle.
    const u16 triangles[6] = {0, 1, 2, 1, 3, 2};
    ASSERT_TRUE(firstIndexes->write(triangles, 0, 0));
    ASSERT_TRUE(secondIndexes->write(triangles, 0, 0));

    EXPECT_EQ(internal(first)->getD3DVertexBuffer(), internal(second)->getD3DVertexBuffer());
    EXPECT_EQ(internal(first)->getMapper(), internal(second)->getMapper());
    // Two blocks of 4 vertices at 20 bytes make 160. On the index side it is two blocks of 6
    // two-byte indexes, 24 bytes.
    EXPECT_EQ(bufferSize(internal(first)->getD3DVertexBuffer()), 8 * TlStride);
    EXPECT_EQ(internal(second)->getFirstVertex(), 4u);
    EXPECT_EQ(internal(firstIndexes)->getD3DIndexBuffer(), internal(secondIndexes)->getD3DIndexBuffer());
    EXPECT_EQ(bufferSize(internal(firstIndexes)->getD3DIndexBuffer()), 24u);
    EXPECT_EQ(internal(secondIndexes)->getFirstIndex(), 6u);

    beginFrame();
    renderer->setVertexBlock(first, 0);
    renderer->setIndexBlock(firstIndexes, 0);
    renderer->drawIndexedPrimitive(PK_TriangleList, 0, 0);
    renderer->setVertexBlock(second, 0);
    renderer->setIndexBlock(secondIndexes, 0);
    renderer->drawIndexedPrimitive(PK_TriangleList, 0, 0);
    endFrame();
    EXPECT_EQ(pixel(50, 50), Red);
    EXPECT_EQ(pixel(250, 50), Green);
    // A point between the rectangles and, in the next check, one below them: both stay black, so
    // neither mesh reads into the other's range.
    EXPECT_EQ(pixel(150, 50), Black);
    EXPECT_EQ(pixel(50, 150), Black);

    // Unindexed: the second block's range starts at its own first vertex.
    beginFrame();
    renderer->setVertexBlock(second, 0);
    renderer->drawPrimitive(PK_TriangleStrip, 0, 0);
    endFrame();
    EXPECT_EQ(pixel(250, 50), Green);
    // If the draw began at the start of the shared buffer, the first mesh's red rectangle would
    // appear here.
    EXPECT_EQ(pixel(50, 50), Black);
}

TEST_F(BlockClusters, ADynamicRingWrapsAndKeepsDrawing)
{
    renderer->beginBlockCluster("Dynamic:1", 0, 0, "");
    VertexBlock* block = vertexBlock(BF_Dynamic, TlFormat, 6);
    renderer->endBlockCluster();
    ASSERT_NE(block, nullptr);

    // A 1,024-byte ring holds eight 120-byte quads; the ninth lock wraps to the start.
    u32 wraps = 0;
    u32 previousFirst = 0;
    for (u32 frame = 0; frame < 20; ++frame)
    {
        SCOPED_TRACE(frame);
        const float left = float(20 * frame);
        const u32 color = frame % 2 ? Red : Green;
        ASSERT_TRUE(block->write(quad(left, 10, left + 15, 40, color).data(), 0, 6 * TlStride));
        const u32 first = internal(block)->getFirstVertex();
        // A quad is 6 vertices, so the ring's slots start at 0, 6, and so on to 42. Eight quads
        // take 960 bytes; a ninth would end at 1,080, past the ring, and goes back to 0.
        EXPECT_EQ(first, (frame % 8) * 6);
        if (frame > 0 && first < previousFirst) ++wraps;
        previousFirst = first;
        EXPECT_EQ(internal(block)->getVertexCount(), 6u);

        beginFrame();
        renderer->setVertexBlock(block, 0);
        renderer->drawPrimitive(PK_TriangleList, 0, 0);
        endFrame();
        EXPECT_EQ(pixel(u32(left) + 7, 25), color);
        if (frame > 0)
        {
            // 13 to the left of this frame's quad is 7 into the previous one: at frame 3 that is
            // 47, inside the 40 to 55 of frame 2.
            EXPECT_EQ(pixel(u32(left) - 13, 25), Black); // last frame's quad is gone
        }
    }
    EXPECT_EQ(wraps, 2u); // at locks 9 and 17
}

// ---- vertex blocks ----

TEST_F(BlockClusters, StaticBlocksLockOnceAndNeverWhileTheirClusterIsOpen)
{
    renderer->beginBlockCluster("Static", 0, 0, "");
    VertexBlock* block = vertexBlock(BF_Static, LineFormat, 10);
    ASSERT_NE(block, nullptr);
    void* data = nullptr;
    EXPECT_FALSE(block->lock(&data, 0, 0)); // its cluster is being built
    renderer->endBlockCluster();

    // A size of 0 means the whole block, 160 bytes here. From offset 8 that ends at 168, so the
    // lock is refused, and the refusal must not use up the single fill a static block has.
    EXPECT_FALSE(block->lock(&data, 8, 0)) << "the whole block from offset 8 runs past its end";
    ASSERT_TRUE(block->lock(&data, 0, 0));
    ASSERT_NE(data, nullptr);
    std::memset(data, 0x5A, 160);
    EXPECT_TRUE(block->unlock(true));
    EXPECT_FALSE(block->lock(&data, 0, 0)) << "a static block is filled once";

    // Opening the same cluster again blocks locks of its blocks; another cluster does not.
    renderer->beginBlockCluster("Exclusive", 0, 0, "");
    VertexBlock* own = vertexBlock(BF_OwnStatic, LineFormat, 4);
    renderer->endBlockCluster();
    ASSERT_NE(own, nullptr);
    // Just the cluster named Static is open now. The exclusive block belongs to another cluster,
    // so it can still be locked.
    renderer->beginBlockCluster("Static", 0, 0, "");
    EXPECT_TRUE(own->lock(&data, 0, 16));
    EXPECT_TRUE(own->unlock(true));
    renderer->endBlockCluster();
    EXPECT_TRUE(own->lock(&data, 0, 0)) << "an exclusive block stays lockable";
    EXPECT_TRUE(own->unlock(true));
}

TEST_F(BlockClusters, MappersAreSharedByFormatAndFlags)
{
    renderer->beginBlockCluster("Sharing", 0, 0, "");
    VertexBlock* a = vertexBlock(BF_Static, LineFormat, 10);
    VertexBlock* b = vertexBlock(BF_Static, LineFormat, 20);
    VertexBlock* otherFormat = vertexBlock(BF_Static, TlFormat, 10);
    VertexBlock* ownA = vertexBlock(BF_OwnStatic, LineFormat, 10);
    VertexBlock* ownB = vertexBlock(BF_OwnStatic, LineFormat, 10);
    VertexBlock* dynA = vertexBlock(BF_Dynamic, LineFormat, 10);
    VertexBlock* dynB = vertexBlock(BF_Dynamic, LineFormat, 5000);
    renderer->endBlockCluster();
    ASSERT_TRUE(a && b && otherFormat && ownA && ownB && dynA && dynB);

    // Blocks with the same format and flags go to one mapper: a takes vertices 0 to 9 and b 10 to
    // 29. Exclusive blocks get a mapper each, and the two dynamic ones share a ring despite their
    // different sizes.
    EXPECT_EQ(internal(a)->getMapper(), internal(b)->getMapper());
    EXPECT_EQ(internal(b)->getFirstVertex(), 10u);
    EXPECT_EQ(internal(b)->getLastVertex(), 29u);
    EXPECT_NE(internal(otherFormat)->getMapper(), internal(a)->getMapper());
    EXPECT_NE(internal(ownA)->getMapper(), internal(ownB)->getMapper());
    EXPECT_EQ(internal(dynA)->getMapper(), internal(dynB)->getMapper());

    BlockCluster* cluster = manager->findCluster("Sharing");
    ASSERT_NE(cluster, nullptr);
    // Each format is listed once, in the order it first appeared. The five mappers are the static
    // one for each of the two formats, one for each of the two exclusive blocks, and the dynamic
    // ring.
    EXPECT_EQ(cluster->getFormatOrder(), (std::vector<u32>{LineFormat, TlFormat}));
    EXPECT_EQ(cluster->getVertexMappers().size(), 5u);

    // Once the shared buffer exists (first lock), a new static block gets a mapper of its own.
    EXPECT_TRUE(a->write(std::vector<u8>(160, 1).data(), 0, 0));
    // 10 and 20 vertices of 16 bytes make 480. Writing a alone creates the buffer for b too, as
    // the next check shows.
    EXPECT_EQ(bufferSize(internal(a)->getD3DVertexBuffer()), 480u) << "the sum of the blocks placed";
    EXPECT_TRUE(internal(b)->getD3DVertexBuffer() != nullptr);
    renderer->beginBlockCluster("Sharing", 0, 0, "");
    VertexBlock* late = vertexBlock(BF_Static, LineFormat, 10);
    renderer->endBlockCluster();
    ASSERT_NE(late, nullptr);
    // The shared buffer was made to fit the blocks placed until then and has no room for more, so
    // the late block starts at vertex 0 of a new mapper.
    EXPECT_NE(internal(late)->getMapper(), internal(a)->getMapper());
    EXPECT_EQ(internal(late)->getFirstVertex(), 0u);
}

TEST_F(BlockClusters, ADeclaredStaticSizeKeepsTheMapperOpen)
{
    // The second argument reserves bytes for static vertices. The buffer is then made at 1,000
    // bytes and not at the 160 that are placed, which leaves room for later blocks.
    renderer->beginBlockCluster("Declared", 1000, 0, "");
    VertexBlock* a = vertexBlock(BF_Static, LineFormat, 10);
    renderer->endBlockCluster();
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(a->write(std::vector<u8>(160, 1).data(), 0, 0));
    EXPECT_EQ(bufferSize(internal(a)->getD3DVertexBuffer()), 1000u);

    // Reopening with sizes of 0 asks for no change, so the reservation stands. After a's 160 bytes
    // there are 840 left: b needs 320 and fits, the block of 100 needs 1,600 and gets another
    // mapper.
    renderer->beginBlockCluster("Declared", 0, 0, "");
    VertexBlock* b = vertexBlock(BF_Static, LineFormat, 20);
    VertexBlock* tooBig = vertexBlock(BF_Static, LineFormat, 100);
    renderer->endBlockCluster();
    ASSERT_TRUE(b && tooBig);
    EXPECT_EQ(internal(b)->getMapper(), internal(a)->getMapper()) << "room left in the declared size";
    EXPECT_NE(internal(tooBig)->getMapper(), internal(a)->getMapper());
    void* data = nullptr;
    ASSERT_TRUE(b->lock(&data, 0, 0));
    EXPECT_TRUE(b->unlock(true));
    EXPECT_EQ(internal(b)->getD3DVertexBuffer(), internal(a)->getD3DVertexBuffer());
    EXPECT_EQ(internal(b)->getFirstVertex(), 10u);
}

TEST_F(BlockClusters, MapperSizesLimitsAndResize)
{
    struct Case
    {
        const char* cluster;
        u32 ringBytes;
    };
    // The number after the colon is the ring size in units of 1,024 bytes, cut to a whole number:
    // 256 gives 262,144 and 2.9 gives 2,048. Water has a size of its own, 524,288, without a
    // number.
    const Case cases[] = {{"Dynamic:256", 262144}, {"Dynamic:2.9", 2048}, {"Water", 524288}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.cluster);
        renderer->beginBlockCluster(c.cluster, 0, 0, "");
        VertexBlock* block = vertexBlock(BF_Dynamic, LineFormat, 4);
        renderer->endBlockCluster();
        ASSERT_NE(block, nullptr);
        void* data = nullptr;
        ASSERT_TRUE(block->lock(&data, 0, 0));
        EXPECT_TRUE(block->unlock(true));
        EXPECT_EQ(bufferSize(internal(block)->getD3DVertexBuffer()), c.ringBytes);
    }

    // A dynamic ring can grow (and shrink, with a complaint); the blocks get the new buffer.
    renderer->beginBlockCluster("Resized", 0, 0, "");
    VertexBlock* block = vertexBlock(BF_Dynamic, LineFormat, 4);
    renderer->endBlockCluster();
    VertexBlockMapper* mapper = internal(block)->getMapper();
    // Makes the ring without locking a block, so that the resize has an existing buffer to
    // replace.
    ASSERT_TRUE(mapper->create());
    // The block reads its buffer through the mapper, so it sees the new one without being told. A
    // pointer to the old buffer kept by a caller would not follow.
    EXPECT_TRUE(mapper->resizeDynamic(4096)) << "a successful resize says so";
    EXPECT_EQ(bufferSize(internal(block)->getD3DVertexBuffer()), 4096u);
    LogCapture log;
    EXPECT_TRUE(mapper->resizeDynamic(2048));
    EXPECT_TRUE(log.contains("tries to shrink the dynamicVB. oldSz:4096 newSz:2048"));

    // Past 1,572,864 bytes a static mapper has no room left.
    renderer->beginBlockCluster("Huge", 0, 0, "");
    VertexBlock* huge = vertexBlock(BF_Static, LineFormat, 100000);
    renderer->endBlockCluster();
    ASSERT_NE(huge, nullptr);
    // The block takes 1,600,000 bytes, 27,136 more than the limit. The free size is unsigned and
    // must stop at 0; a plain subtraction would wrap to a huge number and invite more blocks.
    EXPECT_EQ(internal(huge)->getMapper()->getFreeBytes(), 0u);
    log.clear();
    // The limit brings a complaint and not a refusal: the oversized buffer is still made.
    EXPECT_TRUE(internal(huge)->getMapper()->create());
    EXPECT_TRUE(log.contains("vertexBuffer to large: 1600000"));
}

TEST_F(BlockClusters, TheVertexRingTakesNoOverwriteRangesThenDiscards)
{
    renderer->beginBlockCluster("Dynamic:1", 0, 0, "");
    VertexBlock* block = vertexBlock(BF_Dynamic, LineFormat, 4);
    renderer->endBlockCluster();
    VertexBlockMapper* mapper = internal(block)->getMapper();
    ASSERT_TRUE(mapper->create());
    IVertexRing* ring = queryInterfaceAs<IVertexRing>(mapper);
    ASSERT_NE(ring, nullptr);
    d3d::VertexBuffer* buffer = mapper->getVertexBuffer();
    struct Step
    {
        u32 bytes, start, end;
    };
    // A lock that ends exactly at 1,024 wraps too.
    const Step steps[] = {{400, 0, 400}, {400, 400, 800}, {224, 0, 224}, {400, 224, 624}, {1025, 0, 0}};
    for (const Step& s : steps)
    {
        SCOPED_TRACE(s.bytes);
        void* data = nullptr;
        u32 start = 99, end = 99;
        if (s.end == 0)
        {
            EXPECT_FALSE(ring->lockRing(&data, s.bytes, &start, &end)) << "larger than the ring";
            // A refused lock must leave the ring where it was, or the next block would start at
            // the wrong place. The block lock further down counts on these 624 bytes.
            EXPECT_EQ(mapper->getUsedBytes(), 624u);
            continue;
        }
        ASSERT_TRUE(ring->lockRing(&data, s.bytes, &start, &end));
        EXPECT_EQ(start, s.start);
        EXPECT_EQ(end, s.end);
        // lockRing goes past the blocks straight to the buffer, so the buffer itself has to be
        // unlocked before the next turn.
        EXPECT_EQ(buffer->unlock(), d3d::Ok);
    }

    // Dynamic blocks describe the vertices of their last lock.
    void* data = nullptr;
    ASSERT_TRUE(block->lock(&data, 0, 100 * 16) == false) << "1,600 bytes do not fit a 1,024-byte ring";
    ASSERT_TRUE(block->lock(&data, 0, 10 * 16));
    EXPECT_TRUE(block->unlock(true));
    // 624 bytes at 16 a vertex is vertex 39.
    EXPECT_EQ(internal(block)->getFirstVertex(), 39u) << "624 + 160 reaches 784 < 1024: no wrap";
    // The block was made for 4 vertices but now reports 10: a dynamic block takes its range from
    // the lock and not from its creation.
    EXPECT_EQ(internal(block)->getVertexCount(), 10u);
}

TEST_F(BlockClusters, NonDirectFormatsStageAndAreNotConverted)
{
    renderer->beginBlockCluster("Staged", 0, 0, "");
    VertexBlock* block = vertexBlock(BF_OwnStatic, 0x41 | 0x2, 4);
    renderer->endBlockCluster();
    ASSERT_NE(block, nullptr);
    void* data = nullptr;
    ASSERT_TRUE(block->lock(&data, 0, 0));
    // For a format that is not stored directly, the lock hands out memory of the block's own and
    // not the device buffer. unlock would convert it; it logs that it cannot, and still has to
    // free that memory.
    EXPECT_EQ(data, internal(block)->getStagingBuffer());
    LogCapture log;
    block->unlock(true);
    EXPECT_TRUE(log.contains("vertex format conversion not suppported."));
    EXPECT_EQ(internal(block)->getStagingBuffer(), nullptr);
}

// ---- index blocks ----

TEST_F(BlockClusters, IndexBlocksTakeRangesInTheirMapper)
{
    renderer->beginBlockCluster("Indexes", 0, 0, "");
    IndexBlock* a = indexBlock(BF_Static, 0, 300);
    IndexBlock* b = indexBlock(BF_Static, 0, 600);
    IndexBlock* c = indexBlock(BF_Static, 0, 10);
    IndexBlock* wide = indexBlock(BF_Static, 1, 100);
    renderer->endBlockCluster();
    ASSERT_TRUE(a && b && c && wide);
    EXPECT_EQ(a->getIndexSize(), 2u);
    EXPECT_EQ(a->getByteSize(), 600u);
    EXPECT_FALSE(a->is32Bit());
    EXPECT_EQ(wide->getIndexSize(), 4u);
    EXPECT_EQ(wide->getByteSize(), 400u);
    EXPECT_TRUE(wide->is32Bit());
    // Ranges follow one another in indexes: a has 0 to 299, b 300 to 899, c 900 to 909. The 32-bit
    // block cannot share their buffer, since an index buffer has one index size.
    EXPECT_EQ(internal(b)->getFirstIndex(), 300u);
    EXPECT_EQ(internal(b)->getLastIndex(), 899u);
    EXPECT_NE(internal(wide)->getMapper(), internal(a)->getMapper());

    // Removing a middle block keeps the end of the used range: a new block cannot overlap c.
    IndexBlockMapper* mapper = internal(a)->getMapper();
    // 600 + 1,200 + 20 bytes. Dropping b leaves this unchanged because c still ends there; if the
    // 1,200 bytes were simply subtracted, the next block would be placed at 620 and later overrun
    // c.
    EXPECT_EQ(mapper->getUsedBytes(), 1820u);
    drop(b);
    ASSERT_EQ(mapper->getBlocks().size(), 2u);
    EXPECT_EQ(mapper->getBlocks()[0], internal(a));
    EXPECT_EQ(mapper->getBlocks()[1], internal(c));
    EXPECT_EQ(mapper->getUsedBytes(), 1820u);
    drop(c);
    // Just c's 20 bytes come back. The hole that b left before it stays unused, so the buffer made
    // next is 1,800 bytes although a needs 600.
    EXPECT_EQ(mapper->getUsedBytes(), 1800u) << "the last block's range is given back";

    ASSERT_TRUE(a->write(std::vector<u16>(300, 7).data(), 0, 0));
    EXPECT_EQ(bufferSize(internal(a)->getD3DIndexBuffer()), 1800u);
    void* data = nullptr;
    EXPECT_FALSE(a->lock(&data, 0, 0)) << "a static index block is filled once";
    ASSERT_TRUE(wide->write(std::vector<u32>(100, 7).data(), 0, 0));
    d3d::IndexBufferDesc desc;
    ASSERT_EQ(internal(wide)->getD3DIndexBuffer()->getDesc(&desc), d3d::Ok);
    EXPECT_EQ(desc.format, d3d::FmtIndex32);
}

TEST_F(BlockClusters, TheIndexRingWrapsOnlyPastItsCapacity)
{
    renderer->beginBlockCluster("DynamicIndexes", 0, 0, "");
    IndexBlock* block = indexBlock(BF_Dynamic, 0, 10);
    renderer->endBlockCluster();
    ASSERT_NE(block, nullptr);
    struct Step
    {
        u32 bytes;
        bool ok;
        u32 first;
    };
    // The first lock leaves 1,000 bytes and the second fills them exactly, starting at index
    // 523,788 without a wrap. The vertex ring would already wrap there, so the two comparisons
    // differ and should not be merged. The next 2 bytes no longer fit and start again at 0.
    const Step steps[] = {{1048576 - 1000, true, 0},
                          {1000, true, (1048576 - 1000) / 2}, // ends exactly at the capacity
                          {2, true, 0},                       // one byte more wraps
                          {1048578, false, 0}};
    for (const Step& s : steps)
    {
        SCOPED_TRACE(s.bytes);
        void* data = nullptr;
        // The block was created for 10 indexes, yet these locks ask for far more. For a dynamic
        // block the limit is the ring's capacity.
        ASSERT_EQ(block->lock(&data, 0, s.bytes), s.ok);
        if (!s.ok) continue;
        EXPECT_TRUE(block->unlock());
        EXPECT_EQ(internal(block)->getFirstIndex(), s.first);
        // The count comes from the size of the last lock, at 2 bytes an index.
        EXPECT_EQ(block->getIndexCount(), s.bytes / 2);
    }
    EXPECT_EQ(bufferSize(internal(block)->getD3DIndexBuffer()), 1048576u);
}

// ---- system memory ----

TEST_F(BlockClusters, SystemMemoryBlocksLiveInTheMapperArea)
{
    renderer->beginBlockCluster("Sysmem", 0, 0, "");
    VertexBlock* before = vertexBlock(BF_SystemMemory, LineFormat, 10);
    VertexBlock* block = vertexBlock(BF_SystemMemory, LineFormat, 4);
    IndexBlock* indexes = indexBlock(BF_SystemMemory, 0, 8);
    void* data = nullptr;
    ASSERT_TRUE(before && block && indexes);
    // Stricter than for blocks in device buffers, where just the block's own cluster matters: here
    // a lock fails while any cluster is open.
    EXPECT_FALSE(block->lock(&data, 0, 0)) << "no lock while any cluster is open";
    renderer->endBlockCluster();

    renderer->beginBlockCluster("Other", 0, 0, "");
    EXPECT_FALSE(block->lock(&data, 0, 0)) << "not even while another cluster is open";
    renderer->endBlockCluster();

    ASSERT_TRUE(block->lock(&data, 8, 0) == false) << "past the block's end";
    ASSERT_TRUE(block->lock(&data, 8, 8));
    auto* sysmem = queryInterfaceAs<SysmemVertexBlockInternal>(block);
    ASSERT_NE(sysmem, nullptr);
    // The block of 10 vertices before it takes 160 bytes of the area, and the lock adds its offset
    // of 8, which makes 168.
    EXPECT_EQ(static_cast<u8*>(data), static_cast<u8*>(sysmem->getSystemMemoryBase()) + 168);
    EXPECT_TRUE(block->unlock(true));
    EXPECT_TRUE(block->lock(&data, 0, 0)) << "a system-memory block can be locked again";
    EXPECT_TRUE(block->unlock(true));

    LogCapture log;
    // These blocks have no device buffer at all, so a caller has to handle null here; the request
    // is also logged.
    EXPECT_EQ(internal(block)->getD3DVertexBuffer(), nullptr);
    EXPECT_TRUE(log.contains("cannot get vertexbuffer on sysmem"));
    const u16 values[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // The write is carried out even though it logs a message, as the comparison of the bytes below
    // shows.
    EXPECT_TRUE(indexes->write(values, 0, 0));
    EXPECT_TRUE(log.contains("Update called Why??"));
    auto* sysIndexes = queryInterfaceAs<SysmemIndexBlockInternal>(indexes);
    ASSERT_NE(sysIndexes, nullptr);
    EXPECT_EQ(std::memcmp(sysIndexes->getSystemMemoryBase(), values, sizeof values), 0);

    // A block that does not fit the 65,536 bytes left goes to a new mapper; one larger than
    // a whole area is refused.
    renderer->beginBlockCluster("Sysmem", 0, 0, "");
    // 14 vertices already use 224 bytes. These 64,000 bring it to 64,224, leaving 1,312, so the
    // 1,600 bytes of the next block go to a new area.
    VertexBlock* fits = vertexBlock(BF_SystemMemory, LineFormat, 4000);
    VertexBlock* next = vertexBlock(BF_SystemMemory, LineFormat, 100);
    log.clear();
    // 4,097 * 16 is 65,552, which is 16 more than a whole area holds, so a new area would not help
    // and the result is null.
    EXPECT_EQ(renderer->createVertexBlock(BF_SystemMemory, LineFormat, 4097), nullptr);
    EXPECT_TRUE(log.contains("is too large"));
    renderer->endBlockCluster();
    ASSERT_TRUE(fits && next);
    EXPECT_EQ(internal(fits)->getMapper(), internal(block)->getMapper());
    EXPECT_NE(internal(next)->getMapper(), internal(block)->getMapper());
}

// ---- clusters and the manager ----

TEST_F(BlockClusters, ClustersAreFoundByNameAndGoWithTheirLastBlock)
{
    LogCapture log;
    renderer->beginBlockCluster("", 100, 100, "");
    renderer->endBlockCluster();
    BlockCluster* defaultCluster = manager->findCluster("");
    ASSERT_NE(defaultCluster, nullptr);
    renderer->beginBlockCluster("", 0, 0, "");
    renderer->endBlockCluster();
    // Reopening finds the same object, although no block was ever placed in it. A named cluster,
    // in contrast, goes with its last block.
    EXPECT_EQ(manager->findCluster(""), defaultCluster);
    EXPECT_EQ(defaultCluster->getStaticVertexBufferBytes(), 0u) << "the default cluster takes no sizes";

    renderer->beginBlockCluster("Named", 2000, 3000, "res");
    VertexBlock* a = vertexBlock(BF_Static, LineFormat, 4);
    renderer->endBlockCluster();
    // Repeating the same size, or giving 0 for no wish, passes in silence. A different size that
    // is not 0 is logged for each side and ignored, so the 2,000 bytes stay.
    renderer->beginBlockCluster("Named", 2000, 0, "");
    renderer->endBlockCluster();
    EXPECT_TRUE(log.texts().empty());
    renderer->beginBlockCluster("Named", 4000, 1, "");
    VertexBlock* b = vertexBlock(BF_Static, LineFormat, 4);
    renderer->endBlockCluster();
    EXPECT_TRUE(log.contains("Resizing static vertex buffer size in cluster is not allowed"));
    EXPECT_TRUE(log.contains("Resizing static index buffer size in cluster is not allowed"));
    BlockCluster* named = manager->findCluster("Named");
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(named->getStaticVertexBufferBytes(), 2000u);
    EXPECT_EQ(named->getVertexBlocks().size(), 2u);

    drop(a);
    EXPECT_EQ(manager->findCluster("Named"), named);
    // This deletes the cluster, so the pointer in named must not be used afterwards; the check
    // asks the manager by name.
    drop(b);
    EXPECT_EQ(manager->findCluster("Named"), nullptr);

    // Outside begin/end: the vertex side complains, the index side is silent.
    log.clear();
    EXPECT_EQ(renderer->createVertexBlock(BF_Static, LineFormat, 4), nullptr);
    EXPECT_TRUE(log.contains("beginBlockCluster() was called before"));
    log.clear();
    // Both kinds of block are refused with null outside begin and end, but just the vertex side
    // writes to the log.
    EXPECT_EQ(renderer->createIndexBlock(BF_Static, 0, 4), nullptr);
    EXPECT_TRUE(log.texts().empty());
}

TEST_F(BlockClusters, BuffersTheDeviceStillHasBoundAreReleasedWhenTheirClusterGoes)
{
    // A mesh drawn last, then let go: the device still holds its buffers as stream source and
    // indices, yet the cluster's release is the last reference and nothing is reported.
    LogCapture log;
    d3d::Device* device = renderer->getD3DDevice();
    ASSERT_NE(device, nullptr);
    renderer->beginBlockCluster("Bound", 0, 0, "");
    VertexBlock* vertexes = vertexBlock(BF_Static, TlFormat, 4);
    IndexBlock* indexes = indexBlock(BF_Static, 0, 6);
    renderer->endBlockCluster();
    renderer->beginBlockCluster("Other", 0, 0, "");
    VertexBlock* other = vertexBlock(BF_Static, TlFormat, 4);
    renderer->endBlockCluster();
    ASSERT_TRUE(vertexes && indexes && other);
    const u16 triangles[6] = {0, 1, 2, 1, 3, 2};
    ASSERT_TRUE(vertexes->write(corners(10, 10, 100, 100, Red).data(), 0, 0));
    ASSERT_TRUE(indexes->write(triangles, 0, 0));
    ASSERT_TRUE(other->write(corners(10, 10, 100, 100, Red).data(), 0, 0));
    renderer->setVertexBlock(vertexes, 0);
    // The other cluster's buffer is bound to a second stream to show that clearing the bindings of
    // one cluster leaves foreign buffers in place.
    renderer->setVertexBlock(other, 1);
    renderer->setIndexBlock(indexes, 0);

    drop(vertexes);
    // The cluster holds one vertex and one index block, so it goes only with this second drop.
    drop(indexes);
    EXPECT_EQ(manager->findCluster("Bound"), nullptr);
    // The log's first text is read just when the check fails, because the streamed message is
    // evaluated only then. With an empty log there would be no first text.
    EXPECT_TRUE(log.texts().empty()) << log.texts().front();

    d3d::VertexBuffer* bound = nullptr;
    u32 stride = 0;
    ASSERT_EQ(device->getStreamSource(0, &bound, &stride), d3d::Ok);
    EXPECT_EQ(bound, nullptr);
    d3d::IndexBuffer* boundIndexes = nullptr;
    u32 base = 0;
    ASSERT_EQ(device->getIndices(&boundIndexes, &base), d3d::Ok);
    EXPECT_EQ(boundIndexes, nullptr);
    // A stream holding another cluster's buffer keeps it.
    ASSERT_EQ(device->getStreamSource(1, &bound, &stride), d3d::Ok);
    EXPECT_EQ(bound, internal(other)->getD3DVertexBuffer());
    // In Direct3D 8 getStreamSource adds a reference to the buffer it returns, so it has to be
    // given back or the buffer would outlive its cluster.
    if (bound) bound->release();
}

TEST_F(BlockClusters, StatisticsCountBlocksBuffersAndBytes)
{
    IRendererStatistics* stats = renderer->getStatistics();
    // The renderer's own dynamic blocks (the translucency sorter's) are counted already.
    const u32 dynamicBefore = stats->getClusterCounter(BlockClusterManager::DynamicVertexBlocks);
    renderer->beginBlockCluster("Counted", 0, 0, "");
    VertexBlock* s1 = vertexBlock(BF_Static, LineFormat, 10);
    VertexBlock* s2 = vertexBlock(BF_Static, LineFormat, 5);
    VertexBlock* own = vertexBlock(BF_OwnStatic, LineFormat, 2);
    vertexBlock(BF_Dynamic, LineFormat, 2);
    renderer->endBlockCluster();
    ASSERT_TRUE(s1 && s2 && own);
    // 10 and 5 vertices of 16 bytes make 240. The exclusive block's 32 bytes are counted apart.
    EXPECT_EQ(stats->getClusterCounter(BlockClusterManager::StaticVertexBytes), 240u);
    EXPECT_EQ(stats->getClusterCounter(BlockClusterManager::ExclusiveVertexBytes), 32u);
    EXPECT_EQ(stats->getClusterCounter(BlockClusterManager::StaticVertexBlocks), 2u);
    EXPECT_EQ(stats->getClusterCounter(BlockClusterManager::ExclusiveVertexBlocks), 1u);
    EXPECT_EQ(stats->getClusterCounter(BlockClusterManager::DynamicVertexBlocks), dynamicBefore + 1);
    // Blocks are counted when they are made, buffers when the first lock creates them. The two
    // writes below therefore bring this to 2, and the exclusive buffer counts as a static one
    // here.
    EXPECT_EQ(stats->getClusterCounter(BlockClusterManager::StaticVertexBuffers), 0u);
    EXPECT_TRUE(s1->write(std::vector<u8>(160, 0).data(), 0, 0));
    EXPECT_TRUE(own->write(std::vector<u8>(32, 0).data(), 0, 0));
    EXPECT_EQ(stats->getClusterCounter(BlockClusterManager::StaticVertexBuffers), 2u);
    drop(s2);
    EXPECT_EQ(stats->getClusterCounter(BlockClusterManager::StaticVertexBlocks), 1u);
    EXPECT_EQ(stats->getClusterCounter(17), 0u);
}

// ---- device reset ----

TEST_F(BlockClusters, DeviceResetKeepsStaticContentsAndRemakesDynamicBuffers)
{
    renderer->beginBlockCluster("Reset", 0, 0, "");
    VertexBlock* still = vertexBlock(BF_Static, TlFormat, 4);
    IndexBlock* stillIndexes = indexBlock(BF_Static, 0, 6);
    VertexBlock* moving = vertexBlock(BF_Dynamic, TlFormat, 6);
    IndexBlock* movingIndexes = indexBlock(BF_Dynamic, 0, 6);
    renderer->endBlockCluster();
    ASSERT_TRUE(still && stillIndexes && moving && movingIndexes);
    const u16 triangles[6] = {0, 1, 2, 1, 3, 2};
    ASSERT_TRUE(still->write(corners(10, 10, 100, 100, Red).data(), 0, 0));
    ASSERT_TRUE(stillIndexes->write(triangles, 0, 0));
    ASSERT_TRUE(moving->write(quad(200, 10, 300, 100, Green).data(), 0, 0));
    ASSERT_TRUE(movingIndexes->write(triangles, 0, 0));
    d3d::VertexBuffer* staticBuffer = internal(still)->getD3DVertexBuffer();

    // Released before the reset: only the dynamic buffers go.
    ASSERT_TRUE(renderer->resetDevice(false));
    EXPECT_EQ(internal(still)->getD3DVertexBuffer(), staticBuffer);
    EXPECT_NE(internal(stillIndexes)->getD3DIndexBuffer(), nullptr);
    EXPECT_EQ(internal(moving)->getD3DVertexBuffer(), nullptr);
    EXPECT_EQ(internal(movingIndexes)->getD3DIndexBuffer(), nullptr);
    EXPECT_FALSE(internal(still)->getMapper()->validate(false)) << "a static mapper has nothing to release";
    ASSERT_TRUE(renderer->resetDevice(true));
    EXPECT_NE(internal(moving)->getD3DVertexBuffer(), nullptr);
    EXPECT_NE(internal(movingIndexes)->getD3DIndexBuffer(), nullptr);

    // A full reset (a settings change) in between: the static mesh draws as it was filled,
    // the dynamic one after its owner refills it.
    renderer->setNumBackbuffers(renderer->getNumBackbuffers());
    // The dynamic buffer is made again without its contents, so its owner has to write the quad
    // once more. The static mesh below is drawn without a refill.
    ASSERT_TRUE(moving->write(quad(200, 10, 300, 100, Green).data(), 0, 0));
    beginFrame();
    renderer->setVertexBlock(still, 0);
    renderer->setIndexBlock(stillIndexes, 0);
    renderer->drawIndexedPrimitive(PK_TriangleList, 0, 0);
    renderer->setVertexBlock(moving, 0);
    renderer->drawPrimitive(PK_TriangleList, 0, 0);
    endFrame();
    EXPECT_EQ(pixel(50, 50), Red);
    EXPECT_EQ(pixel(250, 50), Green);
}

TEST_F(BlockClusters, BlocksOutlivingTheRendererAreDetached)
{
    renderer->beginBlockCluster("Leftover", 0, 0, "");
    // Made directly through the renderer and kept off the fixture's list, because the test
    // releases them itself and the teardown would release them again.
    VertexBlock* block = renderer->createVertexBlock(BF_Static, LineFormat, 4);
    IndexBlock* indexes = renderer->createIndexBlock(BF_Dynamic, 0, 4);
    renderer->endBlockCluster();
    ASSERT_TRUE(block && indexes);
    // The renderer goes first here. It has to detach the blocks, so that a later lock answers
    // false and does not reach into a mapper that no longer exists.
    renderer->shutdown();
    void* data = nullptr;
    EXPECT_FALSE(block->lock(&data, 0, 0));
    EXPECT_FALSE(indexes->lock(&data, 0, 0));
    // The answer of 0 shows that the caller held the last reference and that the shutdown neither
    // kept nor dropped one.
    EXPECT_EQ(block->release(), 0u);
    EXPECT_EQ(indexes->release(), 0u);
}

// ---- caching ----

TEST_F(BlockClusters, BlockBytesMoveThroughAStream)
{
    renderer->beginBlockCluster("Cached", 0, 0, "");
    // Exclusive blocks are used because the test fills this one more than once; an ordinary static
    // block would refuse the second write.
    VertexBlock* block = vertexBlock(BF_OwnStatic, LineFormat, 2);
    IndexBlock* indexes = indexBlock(BF_OwnStatic, 1, 3);
    renderer->endBlockCluster();
    ASSERT_TRUE(block && indexes);
    const u8 bytes[32] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16,
                          17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32};
    ASSERT_TRUE(block->write(bytes, 0, 0));
    ASSERT_TRUE(indexes->write(bytes, 0, 0));

    RefPtr<io::MemoryStream> stream(io::newMemoryStream());
    ASSERT_TRUE(internal(block)->doCachingOld(stream.get(), false));
    ASSERT_TRUE(internal(indexes)->doCachingOld(stream.get(), false));
    // The stream holds the bare bytes with no header: 2 vertices of 16 bytes, then 3 indexes of 4.
    // Reading therefore needs blocks of the same sizes in the same order.
    ASSERT_EQ(stream->getSize(), 44u);
    EXPECT_EQ(std::memcmp(stream->getBuffer(), bytes, 32), 0);
    EXPECT_EQ(std::memcmp(stream->getBuffer() + 32, bytes, 12), 0);

    // Read back into cleared blocks.
    ASSERT_TRUE(block->write(std::vector<u8>(32, 0).data(), 0, 0));
    // Writing left the stream at its end, so it is set back to the start, where the vertex bytes
    // are.
    ASSERT_TRUE(stream->seek(0, 0));
    ASSERT_TRUE(internal(block)->doCachingOld(stream.get(), true));
    void* data = nullptr;
    ASSERT_TRUE(block->lock(&data, 0, 0));
    EXPECT_EQ(std::memcmp(data, bytes, 32), 0);
    block->unlock(true);
    EXPECT_FALSE(internal(block)->doCachingOld(nullptr, true));
}
} // namespace vesk::tyr3::rend::test
