// QuadOutputCache: kept quads of a GUI element whose text or pictures stay the same for many
// frames. The element captures the quads it would hand to the quad batcher once per block
// of content, each capture filling one slot (a vertex block of its own), and redraws every
// filled slot each frame with one indexed draw. All caches share one index block of quads.
// A slot's vertex block is made by its first capture and grows with later ones, up to the
// size init gives: a cache holds memory for what it draws, not for what it might.
//
//   cache.init(1800, 1);
//   cache.recycleAll();                 // content changed
//   cache.beginCapture(); ...quads of one texture to QuadBatcher...; cache.endCapture();
//   cache.drawAll();                    // every frame
//   cache.clear();                      // owner goes
//
// Without the Direct3D 8 renderer a cache has no slots and draws nothing. Main thread only.
#pragma once

#include "foundation/Types.h"

#include <map>
#include <vector>

namespace vesk::tyr3::rend
{
class VertexBlock;
class IndexBlock;
} // namespace vesk::tyr3::rend

namespace vesk::tyr3::fx
{
class GuiTexture;

class QuadOutputCache
{
public:
    // Indexes in the shared block: groups of six per quad (0x5555 of them).
    static constexpr u32 SharedIndexCount = 0x5555;
    static constexpr u32 MaxQuadsPerSlot = SharedIndexCount / 6;
    // The smallest vertex block a slot gets (16 quads: most labels are short).
    static constexpr u32 MinBlockVertices = 64;

    QuadOutputCache() = default;
    ~QuadOutputCache();
    QuadOutputCache(const QuadOutputCache&) = delete;
    QuadOutputCache& operator=(const QuadOutputCache&) = delete;

    QuadOutputCache& init(i32 verticesPerBlock, i32 blockCount);
    // Opens a capture on the global batcher (pending quads are drawn first).
    void beginCapture();
    // The slot filled, or -1 when nothing with a texture was captured or no slot is free.
    i32 endCapture();
    void drawAll();
    // Every filled slot becomes free again.
    void recycleAll();
    // Releases the blocks and the share of the index block.
    void clear();

    // Inspection (tests, statistics).
    const std::map<u32, u32>& filledSlots() const { return slotMap; }
    const std::vector<u32>& freeSlots() const { return freeSlotStack; }
    GuiTexture* slotTexture(u32 slot) const
    {
        return slot < slotTextures.size() ? slotTextures[slot] : nullptr;
    }
    u32 getDrawCount() const { return drawCount; }
    // Vertices the slot's block holds (0 before its first capture).
    u32 slotBlockVertices(u32 slot) const { return slot < blockVertices.size() ? blockVertices[slot] : 0; }
    // The shared index block while any cache holds it (tests).
    static rend::IndexBlock* sharedIndexBlock();

private:
    // The slot's block, made or grown to hold at least `vertices`; null when none can be made.
    rend::VertexBlock* blockFor(u32 slot, u32 vertices);

    std::map<u32, u32> slotMap; // slot -> captured batcher vertex count
    std::vector<u32> freeSlotStack;
    std::vector<rend::VertexBlock*> vertexBlocks;
    std::vector<u32> blockVertices;
    std::vector<GuiTexture*> slotTextures;
    i32 verticesPerBlock = 0;
    i32 blockCount = 0;
    bool holdsIndexShare = false;
    u32 drawCount = 0;
};
} // namespace vesk::tyr3::fx
