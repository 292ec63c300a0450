// TranslucencySorter: orders the frame's translucent items far to near and draws them.
//
// The Direct3D 8 renderer owns one. During the frame each item is recorded with its key and
// bucket (IRenderer::addTranslucent and its two list forms); once per frame drawAll sorts
// them (one radix sort: buckets from the farthest to the nearest, within a bucket the keys
// falling, among equal keys the newest first), sets the sprite render states and shader
// constants and walks them, gathering consecutive particles of one particle system (or of
// systems that draw alike) into one batch that the system then draws into the sorter's
// dynamic blocks (SpriteBatch.h). A batch is a run of the sorted items, not a copy of them;
// its index list is the start of one fixed list of quad indexes, written once into the
// sprite index block.
//
//   sorter.add(&item, 37.0f);          // bucket 37; 0 to 9 are left for explicit keys
//   sorter.drawAll(view);              // once per frame; the buckets are empty afterwards
#pragma once

#include "ENGINE/RendPCDX8/TranslucentItem.h"

#include <array>
#include <cstring>
#include <span>
#include <vector>

namespace vesk::tyr3::rend
{
class IRenderer;
class IRenderView;
class VertexBlock;
class IndexBlock;
class IVertexShaderProgram;

class TranslucencySorter
{
public:
    static constexpr u32 BucketCount = 1024;
    // Keys computed from a depth start here; lower buckets take explicit keys only.
    static constexpr u32 FirstDepthBucket = 10;
    static constexpr u32 SpriteModeCount = 9;
    // Centre, colour, corner offset, sine and cosine, three texture coordinates: 44 bytes.
    static constexpr u32 SpriteVertexFormat = 140353;
    static constexpr u32 SpriteVertexBytes = 44;
    // A batch holds at most as many quads as 16-bit indexes reach (four vertices each); a
    // longer run is drawn in several batches.
    static constexpr u32 MaxBatchParticles = 16384;

    // The renderer outlives the sorter (no reference is taken on it).
    explicit TranslucencySorter(IRenderer* renderer);
    ~TranslucencySorter();
    TranslucencySorter(const TranslucencySorter&) = delete;
    TranslucencySorter& operator=(const TranslucencySorter&) = delete;

    // The bucket table, the dynamic blocks and the sprite shaders (a missing shader is
    // logged and leaves its slot empty); false when the bucket table cannot be made.
    bool init();
    void shutdown();

    // Records a sortable item in the bucket of its key (keys below 0 go to bucket 0).
    // Inline: particle systems hand every particle in here.
    void add(TranslucentItem* item, float key)
    {
        if (!ready || !item) return;
        if (item->addedInFrame == frameStamp)
        {
            warnAddedTwice();
            return;
        }
        item->key = key;
        item->flags |= 1u;
        item->addedInFrame = frameStamp;
        added.push_back({orderOf(key), u32(items.size())});
        items.push_back(item);
    }
    // Marks the item sortable and of its kind and records it; a key of -1 is computed from
    // the depth the item's key holds. The renderer's adds and the particle systems come here.
    void addOfKind(TranslucentItem* item, u32 kind, float farDistance, float key)
    {
        if (!item) return;
        item->flags = 1u | (kind << 1);
        if (key == -1.0f) key = depthKey(item->key, farDistance);
        add(item, key);
    }
    // The key of an item at that depth: 10 + (1024 - 10) x depth / far distance.
    static float depthKey(float depth, float farDistance)
    {
        if (!(farDistance > 0.0f)) return float(FirstDepthBucket);
        return float(FirstDepthBucket) + float(BucketCount - FirstDepthBucket) * depth / farDistance;
    }
    // The bucket of a key: keys below 0 (and a NaN) go to the first, keys beyond the last
    // bucket to the last.
    static u32 bucketOf(float key)
    {
        if (!(key >= 0.0f)) return 0;
        return key < float(BucketCount) ? u32(key) : BucketCount - 1;
    }
    // Draws and empties every bucket; does nothing when nothing was added.
    void drawAll(IRenderView* view);

    // ---- for the drawers, during drawAll
    IRenderer* getRenderer() const { return renderer; }
    IRenderView* getRenderView() const { return view; }
    // The particles of the current batch, in drawing order, and their index list: 4n, 4n + 1,
    // 4n + 2, 4n, 4n + 2, 4n + 3 for the n-th particle, the start of the quad index block.
    std::span<TranslucentItem* const> getBatchParticles() const
    {
        return {drawOrder.data() + batchStart, batchCount};
    }
    std::span<const u16> getBatchIndices() const;
    u32 getBatchParticleCount() const { return batchCount; }
    u32 getBatchIndexCount() const { return batchCount * 6; }
    void clearBatch() { batchCount = 0; }
    // Kind-1 drawables count what their add gathered; the count decides when they draw.
    void addToKind1Count(u32 count) { kind1Count += count; }
    u32 getKind1Count() const { return kind1Count; }
    void clearKind1Count() { kind1Count = 0; }
    VertexBlock* getSpriteVertexBlock() const { return spriteVertices; }
    IndexBlock* getSpriteIndexBlock() const { return spriteIndices; }
    // The index list of MaxBatchParticles quads, which the sprite index block holds once
    // written (written again after a device reset made its buffer anew).
    std::span<const u16> getQuadIndices() const;
    bool spriteIndicesWritten() const;
    VertexBlock* getOtherVertexBlock() const { return otherVertices; }
    IndexBlock* getOtherIndexBlock() const { return otherIndices; }
    // The vertex shader of a sprite mode (0 to 8), or null.
    IVertexShaderProgram* getSpriteShader(u32 mode) const;

    // ---- inspection
    bool isReady() const { return ready; }
    // Items added since the last drawAll.
    u32 getItemCount() const { return u32(items.size()); }
    // The items of one bucket in chain order (tests and tools).
    std::vector<TranslucentItem*> bucketItems(u32 bucket) const;

private:
    // An added item: its order (the key falling in drawing order, which orders the buckets
    // too) and its place in the items.
    struct Entry
    {
        u32 order;
        u32 index;
    };
    static u32 orderOf(float key)
    {
        // The key's bits in the order of the floats (equal zeros alike); a NaN sorts lowest.
        u32 bits = 0;
        if (key == key)
        {
            if (key == 0.0f) key = 0.0f;
            std::memcpy(&bits, &key, sizeof bits);
            bits = (bits & 0x80000000u) ? ~bits : bits | 0x80000000u;
        }
        // Rising order = drawing order: high keys first.
        return ~bits;
    }
    static void warnAddedTwice();
    // Sorts the first `count` entries into drawOrder.
    void sortAdded(std::size_t count);
    // sortAdded's passes over digits of `digitBits` bits from bit `low` on.
    template <u32 Passes> void sortInPasses(std::size_t count, u32 low, u32 digitBits);
    void nextFrameStamp();
    void createBlocks();
    void loadShaders();
    void setSpriteStates();
    void setShaderConstants();
    void walk();

    IRenderer* renderer;
    bool ready = false;
    u32 frameStamp = 0;
    // The frame's items and their orders in add order; the items in drawing order.
    std::vector<TranslucentItem*> items;
    std::vector<Entry> added;
    std::vector<Entry> sortSpace;
    std::vector<TranslucentItem*> drawOrder;
    // The radix sort's digit counts, kept from frame to frame.
    std::vector<u32> digitCounts;
    IRenderView* view = nullptr;
    VertexBlock* spriteVertices = nullptr;
    IndexBlock* spriteIndices = nullptr;
    VertexBlock* otherVertices = nullptr;
    IndexBlock* otherIndices = nullptr;
    // The current batch: a run of drawOrder.
    std::size_t batchStart = 0;
    u32 batchCount = 0;
    u32 kind1Count = 0;
    std::array<IVertexShaderProgram*, SpriteModeCount> shaders{};
};
} // namespace vesk::tyr3::rend
