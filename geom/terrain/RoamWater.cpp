/*
 * Draws a terrain's water from a tile list that is rebuilt for each frame. setup must succeed
 * first, since the capacity starts at 0 and addTile drops tiles until then. In a frame, beginFrame
 * empties the list and scrolls the texture offsets, addTile appends, and draw has fillTile rewrite
 * the buffers before it issues two passes over the same triangles. The two vertex blocks hold
 * equal positions with different texture coordinates, so one index block serves both. Eye
 * position, texture scale and offsets are read as vertices are filled and so show at the next
 * draw, while the light direction lives in a cube map that is refilled when it changes.
 */
#include "geom/terrain/RoamWater.h"

#include "ENGINE/RendPCDX8/Blocks.h"
#include "ENGINE/RendPCDX8/CubeMaps.h"
#include "ENGINE/RendPCDX8/IRenderer.h"
#include "ENGINE/RendPCDX8/ManagerInterfaces.h"
#include "ENGINE/RendPCDX8/RenderStateSetters.h"
#include "ENGINE/RendPCDX8/TextureInterfaces.h"
#include "foundation/Log.h"
#include "platform/d3d8/Types.h"

#include <cstring>

namespace vesk::tyr3::geom
{
namespace
{
namespace roamd3d = platform::d3d8;

constexpr u32 RoamColourVertexFormat = 0x2441;
constexpr u32 RoamLightingVertexFormat = 0x4441;
// Far beyond any level's patch count: the capacity is 4 x patches a side squared.
constexpr i32 RoamWaterMaxTiles = 1 << 16;
constexpr u32 RoamLightCubeEdge = 64;

// draw casts locked buffer memory straight to these structs, so padding or a new field would shift
// every vertex after the first: 12 + 4 + 8 + 8 = 32 bytes here and 12 + 4 + 8 + 12 = 36 below.
static_assert(sizeof(RoamWater::ColourVertex) == 32);
static_assert(sizeof(RoamWater::LightingVertex) == 36);

rend::ITexture* roamWaterTexture(rend::ITextureManager* textures, const char* name)
{
    return textures ? textures->getTexture(name) : nullptr;
}
} // namespace

RoamWater::~RoamWater()
{
    release();
}

void RoamWater::release()
{
    // The object owns one reference to each block and texture. The pointers are cleared
    // afterwards, so setup can call this again before refilling them and the destructor can follow
    // any earlier release.
    for (IBase* b :
         {static_cast<IBase*>(lightingBlock), static_cast<IBase*>(colourBlock),
          static_cast<IBase*>(indexBlock), static_cast<IBase*>(layer1), static_cast<IBase*>(layer2),
          static_cast<IBase*>(normalMap), static_cast<IBase*>(lightCube)})
        if (b) b->release();
    lightingBlock = colourBlock = nullptr;
    indexBlock = nullptr;
    layer1 = layer2 = normalMap = lightCube = nullptr;
}

bool RoamWater::setup(i32 tileCapacity, float level, const RoamScale& s)
{
    // Checked before anything is released, so a refused capacity leaves the previous setup
    // working.
    if (tileCapacity <= 0 || tileCapacity > RoamWaterMaxTiles)
    {
        KV_LOG_ERROR << "RoamWater: " << tileCapacity << " tiles cannot be held";
        return false;
    }
    release();
    capacity = tileCapacity;
    tiles.assign(size_t(capacity), RoamWaterTile{});
    scale = s;
    // Without a renderer the blocks stay null and setup still returns true: tiles can be listed
    // and counted, and draw returns early.
    if (rend::IRenderer* r = rend::getRenderer())
    {
        r->beginBlockCluster("Dynamic:2001", 0, 0, "");
        // Sized for the full capacity at 9 vertices and 24 indexes a tile, because draw writes
        // from the start of each block without checking its size.
        colourBlock = r->createVertexBlock(2, RoamColourVertexFormat, u32(9 * capacity));
        lightingBlock = r->createVertexBlock(2, RoamLightingVertexFormat, u32(9 * capacity));
        r->endBlockCluster();
        r->beginBlockCluster("", 0, 0, "");
        indexBlock = r->createIndexBlock(2, 0, u32(24 * capacity));
        r->endBlockCluster();
    }
    rend::ITextureManager* textures = rend::getTextureManager();
    // The override covers only the fetch of layer1; it is set to -1 before the other textures are
    // requested.
    if (textures) textures->setSkipMipmapsOverride(0);
    layer1 = roamWaterTexture(textures, "texture/wadif1");
    if (textures) textures->setSkipMipmapsOverride(-1);
    layer2 = roamWaterTexture(textures, "texture/wadif2");
    normalMap = roamWaterTexture(textures, "texture/normalMap");
    Vec3 light = lightDirection; // the fill normalises its copy
    lightCube = rend::makeNormalizedHalfVectorCubeMap(RoamLightCubeEdge, rend::TF_ARGB_8888, &light, false);
    if (lightCube) ++lightCubeFills;
    normalOffset = layer1Offset = layer2Offset = Vec2(0, 0);
    normalSpeed = Vec2(0.1f, 0.01f);
    layer1Speed = Vec2(0.15f, 0.01f);
    layer2Speed = Vec2(0.08f, -0.05f);
    waterLevel = level;
    // The level in raw height units, cut towards zero: level 10.7 at a heightScale of 0.5 gives
    // 21. Only isTileVisible uses it; the vertices take the exact waterLevel.
    waterLevelRaw = scale.heightScale > 0.0f ? i32(level / scale.heightScale) : 0;
    tileCount = 0;
    return true;
}

void RoamWater::beginFrame(float timeStep)
{
    tileCount = 0;
    // One factor slows all three layers alike: a time step of 1 moves layer1 by 0.15 x 0.075 =
    // 0.01125 along its first coordinate. The offsets add up from frame to frame and are set back
    // to zero only by setup.
    const float t = timeStep * 0.075f;
    normalOffset = normalOffset + normalSpeed * t;
    layer1Offset = layer1Offset + layer1Speed * t;
    layer2Offset = layer2Offset + layer2Speed * t;
}

void RoamWater::addTile(i32 column, i32 row)
{
    // Extra tiles are dropped silently. Duplicates are not looked for: a position listed twice is
    // drawn twice, and the second pass then blends over itself.
    if (tileCount >= capacity) return;
    tiles[size_t(tileCount++)] = {column, row};
}

bool RoamWater::isTileVisible(i32 column, i32 row, const Frustum& frustum) const
{
    // Sample units, not world units: a tile is 64 samples a side, so tile (1, 0) has its centre at
    // x = 96, z = 32. The frustum must be given in the same units.
    const Vec3 centre(64.0f * float(column) + 32.0f, float(waterLevelRaw) * scale.heightPerStep,
                      64.0f * float(row) + 32.0f);
    // About half the diagonal of a 64 x 64 tile, 45.2, so the sphere reaches the corners.
    const float radius = 64.0f * 0.707f;
    // Plane normals point out of the frustum. A tile is rejected only when its sphere lies wholly
    // beyond one plane; one that straddles a plane counts as visible.
    for (const Plane& p : frustum.worldPlanes)
        if (p.normal.dot(centre) + p.d > radius) return false;
    return true;
}

void RoamWater::setLightDirection(const Vec3& direction)
{
    // Refilling the cube computes all its texels, so an unchanged direction is skipped. Without a
    // cube the direction is only stored, and setup builds the cube from it later.
    if (direction == lightDirection) return;
    lightDirection = direction;
    Vec3 light = direction;
    if (lightCube &&
        rend::calcCubeMap(lightCube, RoamLightCubeEdge, &light, false, rend::CubeLookupHalfVector))
        ++lightCubeFills;
}

void RoamWater::fillTile(const RoamWaterTile& tile, i32 base, ColourVertex* colour, LightingVertex* lighting,
                         u16* indexes) const
{
    // Half a tile in world units: with a cellSize of 8 the vertices stand 256 apart and the tile
    // spans 512.
    const float s = 64.0f * scale.cellSize / 2.0f;
    const float ox = 64.0f * float(tile.column) * scale.cellSize,
                oz = 64.0f * float(tile.row) * scale.cellSize;
    for (i32 j = 0; j < 3; ++j)
        for (i32 i = 0; i < 3; ++i)
        {
            const Vec3 p(ox + float(i) * s, waterLevel, oz + float(j) * s);
            ColourVertex& c = colour[3 * j + i];
            c.position = p;
            // Texture coordinates come from the world position, not from the place within the
            // tile, so the pattern runs on across the shared edge of neighbouring tiles.
            c.layer1 = Vec2(p.x * texScale.y + layer1Offset.x, p.z * texScale.y + layer1Offset.y);
            c.layer2 = Vec2(p.x * texScale.z + layer2Offset.x, p.z * texScale.z + layer2Offset.y);
            LightingVertex& l = lighting[3 * j + i];
            l.position = p;
            l.normalMap = Vec2(p.x * texScale.x + normalOffset.x, p.z * texScale.x + normalOffset.y);
            // Left at full length; it serves as the lookup direction into the light cube, where
            // only the direction counts.
            l.toEye = eye - p;
        }
    u16* out = indexes;
    for (i32 j = 0; j < 2; ++j)
        for (i32 i = 0; i < 2; ++i)
        {
            // base is the tile's first vertex in the shared block. With base 0 the first quad has
            // corners 0, 1, 3, 4 and gives the triangles 3, 1, 0 and 4, 1, 3, both wound the same
            // way.
            const u16 v0 = u16(base + 3 * j + i), v1 = u16(v0 + 1), v2 = u16(v0 + 3), v3 = u16(v2 + 1);
            for (u16 v : {v2, v1, v0, v3, v1, v2})
                *out++ = v;
        }
}

void RoamWater::draw()
{
    rend::IRenderer* r = rend::getRenderer();
    if (tileCount == 0 || !r || !colourBlock || !lightingBlock || !indexBlock) return;
    void *colourBits = nullptr, *lightingBits = nullptr, *indexBits = nullptr;
    if (!indexBlock->lock(&indexBits, 0, 0)) return;
    if (!lightingBlock->lock(&lightingBits, 0, 0))
    {
        // Each failed lock gives back the locks already taken, so no block stays locked on an
        // early return.
        indexBlock->unlock();
        return;
    }
    if (!colourBlock->lock(&colourBits, 0, 0))
    {
        indexBlock->unlock();
        lightingBlock->unlock(false);
        return;
    }
    auto* colour = static_cast<ColourVertex*>(colourBits);
    auto* lighting = static_cast<LightingVertex*>(lightingBits);
    auto* indexes = static_cast<u16*>(indexBits);
    // Indexes are 16-bit: tiles past 65536 vertices are left out.
    const i32 drawn = tileCount < 7281 ? tileCount : 7281;
    // 7281 tiles use 7281 x 9 = 65529 vertices, so the highest index, 65528, still fits a u16.
    for (i32 t = 0; t < drawn; ++t)
        fillTile(tiles[size_t(t)], 9 * t, colour + 9 * t, lighting + 9 * t, indexes + 24 * t);
    indexBlock->unlock();
    lightingBlock->unlock(false);
    colourBlock->unlock(false);

    r->setVertexBlock(colourBlock, 0);
    r->setIndexBlock(indexBlock, 0);
    // First pass: layer1 times layer2, doubled. The push and pop keep its states from leaking into
    // the lighting pass or into later drawing.
    rend::pushStates();
    rend::recording::setLightingEnable(false);
    rend::recording::setTexture(0, layer1);
    rend::recording::setColorCombine(0, roamd3d::TopSelectArg1, roamd3d::TaTexture, roamd3d::TaCurrent);
    rend::recording::setTexture(1, layer2);
    rend::recording::setColorCombine(1, roamd3d::TopModulate2x, roamd3d::TaTexture, roamd3d::TaCurrent);
    r->drawIndexedPrimitive(rend::PK_TriangleList, 0, u32(8 * drawn));
    rend::popStates();

    r->setVertexBlock(lightingBlock, 0);
    r->setIndexBlock(indexBlock, 0);
    rend::pushStates();
    rend::recording::setLightingEnable(false);
    rend::recording::setAlphaBlendEnable(true);
    // The lighting result weighs itself: source x source + target x (1 - source). Where the light
    // term is black the colour pass shows unchanged.
    rend::recording::setBlendMode(roamd3d::BlendSrcColor, roamd3d::BlendInvSrcColor);
    rend::recording::setTexture(0, normalMap);
    rend::recording::setColorCombine(0, roamd3d::TopSelectArg1, roamd3d::TaTexture, roamd3d::TaCurrent);
    rend::recording::setTextureTransformFlags(0, 2);
    rend::recording::setTextureFactor(rend::Color32(0xa0a0a0a0u));
    rend::recording::setTexture(1, lightCube);
    rend::recording::setTextureAddressMode(1, roamd3d::TaddressClamp, roamd3d::TaddressClamp,
                                           roamd3d::TaddressClamp);
    // Dots the normal map's texel with the half vector the cube returns for toEye, which gives the
    // brightness of the reflection at each pixel.
    rend::recording::setColorCombine(1, roamd3d::TopDotProduct3, roamd3d::TaCurrent, roamd3d::TaTexture);
    rend::recording::setAlphaCombine(1, roamd3d::TopSelectArg1, roamd3d::TaTFactor, roamd3d::TaCurrent);
    rend::recording::setTextureTransformFlags(1, 3);
    r->drawIndexedPrimitive(rend::PK_TriangleList, 0, u32(8 * drawn));
    rend::popStates();
}
} // namespace vesk::tyr3::geom
