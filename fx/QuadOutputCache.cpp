/*
 * Stores captured GUI quads in vertex blocks and replays them with indexed draws. A capture
 * borrows the global QuadBatcher: beginCapture puts it in capturing mode, and endCapture takes a
 * free slot, cuts the batch from six vertices per quad to four, writes them to the slot's block
 * and notes the count in slotMap. drawAll walks slotMap, while recycleAll hands the slots back but
 * keeps their blocks for later captures. init has to run before a capture can succeed, since it
 * fills the stack of free slots and takes a share of the common index block.
 */
#include "fx/QuadOutputCache.h"

#include "fx/GuiTexture.h"
#include "fx/QuadBatcher.h"

#include "ENGINE/RendPCDX8/Blocks.h"
#include "ENGINE/RendPCDX8/IRenderer.h"
#include "ENGINE/RendPCDX8/PCDX8Renderer.h"
#include "ENGINE/RendPCDX8/RenderStateCache.h"
#include "ENGINE/RendPCDX8/RenderStateSetters.h"
#include "foundation/Log.h"
#include "platform/d3d8/Types.h"

#include <algorithm>
#include <cstring>

namespace vesk::tyr3::fx
{
namespace d3d = platform::d3d8;

namespace
{
// The index block every cache draws with, and how many caches hold it: the last cache that
// lets go releases it, so no cache draws with a released block.
struct SharedQuadIndexes
{
    rend::IndexBlock* block = nullptr;
    u32 users = 0;
};
SharedQuadIndexes& sharedQuadIndexes()
{
    static SharedQuadIndexes shared;
    return shared;
}

// Writes 0, 1, 2, 2, 3, 0 for the first quad and the same plus four for each next one, so index 7
// becomes 4 * 1 + 1 = 5. The 21845 entries make 3640 whole groups with five left over, which the
// limit of 3640 quads per slot keeps out of the draws. The highest value is 14563, so 16 bits are
// enough.
void fillQuadIndexes(rend::IndexBlock* block)
{
    void* data = nullptr;
    if (!block->lock(&data, 0, 0) || !data)
    {
        KV_LOG_ERROR << "QuadOutputCache: cannot lock the index block";
        return;
    }
    u16* out = static_cast<u16*>(data);
    const u16 pattern[6] = {0, 1, 2, 2, 3, 0};
    for (u32 i = 0; i < QuadOutputCache::SharedIndexCount; ++i)
        out[i] = u16(4 * (i / 6) + pattern[i % 6]);
    block->unlock();
}
} // namespace

rend::IndexBlock* QuadOutputCache::sharedIndexBlock()
{
    return sharedQuadIndexes().block;
}

QuadOutputCache::~QuadOutputCache()
{
    clear();
}

// Starts from an empty cache, so a second call replaces the first. Without a renderer no slots
// exist, and endCapture then answers -1. Slots are stacked in rising order and taken from the
// back: with two blocks the first capture gets slot 1.
QuadOutputCache& QuadOutputCache::init(i32 vertices, i32 blocks)
{
    clear();
    rend::IRenderer* renderer = rend::getRenderer();
    if (!rend::dx8Renderer() || !renderer) return *this;
    if (vertices < 0) vertices = 0;
    if (blocks < 0) blocks = 0;
    // A slot's vertex block is made by its first capture, as large as that capture needs.
    for (i32 i = 0; i < blocks; ++i)
        freeSlotStack.push_back(u32(i));
    vertexBlocks.assign(size_t(blocks), nullptr);
    blockVertices.assign(size_t(blocks), 0);
    slotTextures.assign(size_t(blocks), nullptr);
    renderer->beginBlockCluster("QuadOutputCache", 0, 0, "");
    SharedQuadIndexes& shared = sharedQuadIndexes();
    const bool created = !shared.block;
    if (created) shared.block = renderer->createIndexBlock(rend::BF_Static, 0, SharedIndexCount);
    if (shared.block)
    {
        ++shared.users;
        // Marks this cache as one of the counted users, so clear gives back one share at most,
        // even when it runs again from the destructor.
        holdsIndexShare = true;
    }
    renderer->endBlockCluster();
    if (created && shared.block) fillQuadIndexes(shared.block);
    verticesPerBlock = vertices;
    blockCount = blocks;
    return *this;
}

void QuadOutputCache::beginCapture()
{
    QuadBatcher& batcher = QuadBatcher::instance();
    if (batcher.isCapturing()) KV_LOG_ERROR << "beginCapture called twice";
    // Has to come before the capture opens, or quads already waiting for the screen would end up
    // in the slot.
    batcher.flush();
    batcher.setCapturing(true);
}

// Each way out ends the capturing mode, so ordinary batching resumes even when nothing could be
// stored.
i32 QuadOutputCache::endCapture()
{
    QuadBatcher& batcher = QuadBatcher::instance();
    if (!batcher.isCapturing()) KV_LOG_ERROR << "endCapture";
    if (batcher.getVertexCount() == 0 || !batcher.getTexture())
    {
        batcher.setCapturing(false);
        return -1;
    }
    if (freeSlotStack.empty())
    {
        KV_LOG_ERROR << "QuadOutputCache: no free slot, captured quads dropped";
        batcher.dropBatch();
        batcher.setCapturing(false);
        return -1;
    }
    const u32 slot = freeSlotStack.back();
    freeSlotStack.pop_back();
    slotTextures[slot] = batcher.getTexture();

    u32 quads = batcher.getVertexCount() / 6;
    // Both the slot's vertices and the shared indexes set a limit: init(1800, 1) leaves room for
    // min(450, 3640) = 450 quads.
    const u32 room = std::min(u32(verticesPerBlock) / 4, MaxQuadsPerSlot);
    if (quads > room)
    {
        KV_LOG_ERROR << "QuadOutputCache: capture of " << quads << " quads cut to the slot's " << room;
        quads = room;
    }
    rend::VertexBlock* block = blockFor(slot, quads * 4);
    void* data = nullptr;
    if (block && quads && block->lock(&data, 0, 0) && data)
    {
        BatchVertex* out = static_cast<BatchVertex*>(data);
        const BatchVertex* in = batcher.getVertices();
        // In the kept order the shared indexes draw corners 3, 0, 1 and then 1, 2, 3, the same two
        // triangles the batch held.
        for (u32 q = 0; q < quads; ++q, in += 6)
        {
            // Batched corners 3, 0, 1, 1, 2, 3: keep 3, 0, 1 and 2.
            *out++ = in[0];
            *out++ = in[1];
            *out++ = in[2];
            *out++ = in[4];
        }
        block->unlock(false);
    }
    // Six per quad although four vertices are stored, because drawAll uses this as the number of
    // indexes.
    slotMap[slot] = quads * 6;
    batcher.dropBatch();
    batcher.setCapturing(false);
    return i32(slot);
}

// Keeps a block that is large enough and replaces a smaller one. The old vertices are not carried
// over, as endCapture writes the slot anew.
rend::VertexBlock* QuadOutputCache::blockFor(u32 slot, u32 vertices)
{
    if (vertices == 0 || (vertexBlocks[slot] && blockVertices[slot] >= vertices)) return vertexBlocks[slot];
    rend::IRenderer* renderer = rend::getRenderer();
    if (!renderer) return vertexBlocks[slot];
    // Grown by doubling from a small block, never past the slot's size.
    u32 size = std::max(blockVertices[slot], MinBlockVertices);
    while (size < vertices)
        size *= 2;
    // A need of 160 vertices doubles 64 to 128 and then 256; with 200 per slot this cuts it to
    // 200. The result still fits the request, since endCapture has already limited the quads to
    // the slot's size.
    size = std::min(size, u32(verticesPerBlock));
    if (vertexBlocks[slot]) vertexBlocks[slot]->release();
    renderer->beginBlockCluster("QuadOutputCache", 0, 0, "");
    vertexBlocks[slot] = renderer->createVertexBlock(rend::BF_OwnStatic, QuadBatcher::VertexFormat, size);
    renderer->endBlockCluster();
    blockVertices[slot] = vertexBlocks[slot] ? size : 0;
    return vertexBlocks[slot];
}

void QuadOutputCache::recycleAll()
{
    for (const auto& [slot, count] : slotMap)
        freeSlotStack.push_back(slot);
    slotMap.clear();
}

void QuadOutputCache::drawAll()
{
    using rend::RenderStateCache;
    rend::IRenderer* renderer = rend::getRenderer();
    rend::IndexBlock* indexes = sharedQuadIndexes().block;
    if (!renderer || !indexes || slotMap.empty()) return;
    // Quads painted before the cached ones reach the device first, so the cached text lies
    // over them (a button's label over its picture).
    if (!QuadBatcher::instance().isCapturing()) QuadBatcher::flushAll();
    // Only a call that took the lock itself gives it back, so a lock held by the caller outlasts
    // this draw.
    const bool lock = !RenderStateCache::isLocked();
    if (lock) rend::lockStates();
    rend::setTextureFilterUnrecorded(0, d3d::TexfPoint, d3d::TexfPoint, d3d::TexfNone);
    rend::unrecorded::setTextureFactor(rend::Color32(0xFFFFFFFFu));
    // Texture plus a white factor saturates at white, and stage 1 multiplies that by the vertex
    // colour, so the colour comes from the vertices alone.
    rend::unrecorded::setColorCombine(0, d3d::TopAdd, d3d::TaTexture, d3d::TaTFactor);
    rend::unrecorded::setColorCombine(1, d3d::TopModulate, d3d::TaCurrent, d3d::TaDiffuse);
    rend::unrecorded::setAlphaBlendEnable(false);
    rend::unrecorded::setAlphaTestEnable(true);
    rend::unrecorded::setAlphaTestFunc(d3d::CmpGreater);
    rend::unrecorded::setAlphaRef(0);
    rend::unrecorded::setDepthWriteEnable(true);
    rend::unrecorded::setDepthBufferMode(d3d::ZbTrue);
    rend::unrecorded::setDepthFunc(d3d::CmpLess);
    for (const auto& [slot, count] : slotMap)
    {
        renderer->setVertexBlock(vertexBlocks[slot], 0);
        renderer->setIndexBlock(indexes, 0);
        GuiTexture* texture = slotTextures[slot];
        rend::ITexture* bound = nullptr;
        if (texture)
        {
            texture->ensureLoaded();
            bound = texture->texture;
        }
        rend::unrecorded::setTexture(0, bound);
        // The count is a multiple of six, so 10 quads give 60 indexes and 20 triangles.
        renderer->drawIndexedPrimitive(rend::PK_TriangleList, 0, count / 3);
        ++drawCount;
    }
    if (lock) rend::unlockStates();
    // The states above were set unrecorded, so they go on the reset list for the drawing that
    // follows.
    QuadBatcher::scheduleStateResets();
}

// Returns the cache to its state before init; on an unused or already cleared cache it changes
// nothing.
void QuadOutputCache::clear()
{
    for (rend::VertexBlock* block : vertexBlocks)
        if (block) block->release();
    vertexBlocks.clear();
    blockVertices.clear();
    slotTextures.clear();
    freeSlotStack.clear();
    slotMap.clear();
    if (holdsIndexShare)
    {
        SharedQuadIndexes& shared = sharedQuadIndexes();
        holdsIndexShare = false;
        if (shared.users > 0 && --shared.users == 0 && shared.block)
        {
            shared.block->release();
            shared.block = nullptr;
        }
    }
    verticesPerBlock = 0;
    blockCount = 0;
}
} // namespace vesk::tyr3::fx
