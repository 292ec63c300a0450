// The water of a RoamTerrain: a flat plane at the terrain's water level drawn only over the
// patch positions where water can be seen, one square tile per position, listed every frame
// by the terrain's patch selection. Each tile is nine vertices and eight triangles, drawn
// with two scrolling colour layers and then, blended over them, a scrolling normal map lit
// against a light cube.
//
//   water.setup(4 * patchesPerSide * patchesPerSide, waterLevel, scale);
//   water.beginFrame(timeStep);
//   water.addTile(column, row);         // from the patch selection
//   water.draw();
#pragma once

#include "foundation/BoundingVolumes.h"
#include "foundation/MathTypes.h"

#include <vector>

namespace vesk::tyr3::rend
{
class VertexBlock;
class IndexBlock;
class ITexture;
} // namespace vesk::tyr3::rend

namespace vesk::tyr3::geom
{
// The scale of a RoamTerrain: world units per sample step and per raw height unit.
struct RoamScale
{
    float worldSize = 4096.0f;
    i32 mapSize = 512;
    float cellSize = 8.0f;
    float invCellSize = 0.125f;
    float heightScale = 1.0f;
    float heightPerStep = 0.125f;
};

struct RoamWaterTile
{
    i32 column = 0, row = 0;
};

class RoamWater
{
public:
    RoamWater() = default;
    ~RoamWater();
    RoamWater(const RoamWater&) = delete;
    RoamWater& operator=(const RoamWater&) = delete;

    // Sizes the tile list and the buffers for capacity tiles and takes the textures; false
    // for a capacity that cannot be held.
    bool setup(i32 capacity, float waterLevel, const RoamScale& scale);
    void setEye(const Vec3& position) { eye = position; }
    // Empties the tile list and moves the texture layers on by the time step.
    void beginFrame(float timeStep);
    // Lists the tile of patch position (column, row); ignored beyond the capacity.
    void addTile(i32 column, i32 row);
    // Whether the tile's sphere (sample units) lies inside every plane of the frustum.
    bool isTileVisible(i32 column, i32 row, const Frustum& frustum) const;
    void setLightDirection(const Vec3& direction);
    void setTexScale(const Vec3& scale) { texScale = scale; }
    // Fills the buffers with the listed tiles and draws them; nothing without tiles.
    void draw();

    i32 getTileCount() const { return tileCount; }
    const RoamWaterTile& getTile(i32 i) const { return tiles[size_t(i)]; }
    const Vec2& getNormalMapOffset() const { return normalOffset; }
    const Vec2& getLayer1Offset() const { return layer1Offset; }
    const Vec2& getLayer2Offset() const { return layer2Offset; }
    float getWaterLevel() const { return waterLevel; }
    const Vec3& getLightDirection() const { return lightDirection; }
    // The lighting pass's cube of half vectors between the light and each direction (64
    // texels a side); null without a renderer.
    rend::ITexture* getLightCube() const { return lightCube; }
    // How often the cube was filled from a light direction.
    u32 getLightCubeFills() const { return lightCubeFills; }

    // The nine colour vertices (position, colour, two texture sets) and 24 indexes of a tile.
    struct ColourVertex
    {
        Vec3 position;
        u32 colour = 0xffffffffu;
        Vec2 layer1, layer2;
    };
    struct LightingVertex
    {
        Vec3 position;
        u32 colour = 0xffffffffu;
        Vec2 normalMap;
        Vec3 toEye;
    };
    void fillTile(const RoamWaterTile& tile, i32 base, ColourVertex* colour, LightingVertex* lighting,
                  u16* indexes) const;

private:
    void release();

    Vec3 eye;
    rend::VertexBlock* lightingBlock = nullptr;
    rend::VertexBlock* colourBlock = nullptr;
    rend::IndexBlock* indexBlock = nullptr;
    rend::ITexture* layer1 = nullptr;
    rend::ITexture* layer2 = nullptr;
    rend::ITexture* normalMap = nullptr;
    rend::ITexture* lightCube = nullptr;
    u32 lightCubeFills = 0;
    float waterLevel = 0.0f;
    i32 waterLevelRaw = 0;
    RoamScale scale;
    i32 tileCount = 0;
    i32 capacity = 0;
    std::vector<RoamWaterTile> tiles;
    Vec2 normalOffset{0, 0}, normalSpeed{0.1f, 0.01f};
    Vec2 layer1Offset{0, 0}, layer1Speed{0.15f, 0.01f};
    Vec2 layer2Offset{0, 0}, layer2Speed{0.08f, -0.05f};
    Vec3 texScale{0.004f, 0.012f, 0.01f};
    Vec3 lightDirection{0.6f, 0.3f, 0.6f};
};
} // namespace vesk::tyr3::geom
