// The terrain object of a level that uses a PatchTerrain template: the shared height map
// turned into metres (sample spacing s = worldSize / N with integer division, height scale
// k = yScale / 256), the 16 x 16-sample cells with their four cell caches and 26 patterns,
// the 64 x 64-sample light-map tiles with textures and shadow bits, the material map, the
// water and the transform from map units to the world. It answers ITerrain (ground
// queries), IGeometry (drawing), ITerrainIntersect (segments against the ground) and
// ILightSampling, and makes itself the current terrain when its load succeeds.
//
//   RefPtr<PatchTerrainGeometry> t(new PatchTerrainGeometry(*patchTemplate));
//   if (t->load()) ...                     // now getCurrentTerrain()
//   float h = t->getHeight(120.0f, 75.5f);
#pragma once

#include "geom/templates/GeometryInterfaces.h"
#include "geom/terrain/HeightMap.h"
#include "geom/terrain/LightmapSampler.h"
#include "geom/terrain/PatchCellCache.h"
#include "geom/terrain/PatchCellGeometry.h"
#include "geom/terrain/PatchTerrain.h"
#include "geom/terrain/TerrainCell.h"
#include "geom/terrain/TerrainTile.h"
#include "geom/terrain/TerrainTileBatch.h"
#include "geom/terrain/Water.h"
#include "world/TerrainContracts.h"

#include <map>
#include <memory>
#include <vector>

namespace vesk::tyr3::geom
{
// The brightness of a light-map block (BC1, 8 bytes): its 16 texels' mean colour weighted
// 0.30 red, 0.59 green, 0.11 blue, the colours expanded without bit replication and always
// in four-colour mode.
float bc1BlockBrightness(const u8 block[8]);
// The renderer's fade for a cell drawn from the camera: 0 at full detail, else the squared
// distance beyond the cell's sphere over textureLodFactor squared, within 0..1.
float terrainCellFade(const PatchCellCacheEntry& entry, const Vec3& camera, float textureLodFactor);
// The folder part of a name with its separator: up to the last '/', else the last '\\';
// empty when it has neither.
std::string terrainFolderOf(const std::string& name);

class PatchTerrainGeometry final : public RefCounted<ITerrain>
{
public:
    explicit PatchTerrainGeometry(PatchTerrain& terrainTemplate);
    PatchTerrainGeometry(const PatchTerrainGeometry&) = delete;
    PatchTerrainGeometry& operator=(const PatchTerrainGeometry&) = delete;

    IBase* queryInterface(u32 iid) override;

    // Reads the height map, tiles, shadow bits and material map and becomes the current
    // terrain; false (a log line) when the height map cannot be used.
    bool load();

    // ITerrain.
    float getWorldSizeX() override { return float(worldSize); }
    float getWorldSizeZ() override { return float(worldSize); }
    void setDebugRleEnabled(bool on) override { debugRle = on; }
    bool getDebugRleEnabled() override { return debugRle; }
    void setShadowAmbient(const Vec3& v) override { shadowAmbient = v; }
    const Vec3& getShadowAmbient() override { return shadowAmbient; }
    void setShadowBorderFadeTime(float v) override { shadowBorderFadeTime = v; }
    float getShadowBorderFadeTime() override { return shadowBorderFadeTime; }
    void setShadowSamplingCullY(float v) override { shadowSamplingCullY = v; }
    float getShadowSamplingCullY() override { return shadowSamplingCullY; }
    Water* getWater() override { return &water; }
    void setShadowStaticObjectsCullBox(const Vec3& v) override { shadowStaticObjectsCullBox = v; }
    const Vec3& getShadowStaticObjectsCullBox() override { return shadowStaticObjectsCullBox; }
    float getLightAt(const Vec3& point) override;
    float getHeight(float x, float z) override;
    float getHeightAbove(const Vec3& point) override { return point.y - getHeight(point.x, point.z); }
    u8 getMaterial(float x, float z) override;
    void getNormal(float x, float z, Vec3& normal) override;
    float getHeightAndNormal(float x, float z, Vec3& normal) override;
    float getSlope(float x, float z) override;
    float getWaterLevel(float, float) override { return water.getWaterLevel(); }
    void setWaterLevel(float level) override { water.setWaterLevel(level); }
    bool getWaterDrawn() override { return waterDrawn; }
    float getSampleSpacing() override { return spacing; }
    void setWaterLightDirection(const Vec3& direction) override { water.setLightDirection(direction); }
    void collectVisibleTiles(rend::IRenderView* view, std::vector<TerrainTile*>& out) override;
    void collectShadowCells(rend::IRenderView* view, ITerrainShadow* shadow) override;
    void drawCellList(const std::vector<PatchCellCacheEntry*>& cells, rend::IRenderView* view) override;
    void drawAtLevel(rend::IRenderView* view, i32 level) override;
    void drawWater(rend::IRenderView* view, bool skip) override;
    float getTextureLodFactor() override { return textureLodFactor; }
    void setTextureLodFactor(float v) override { textureLodFactor = v; }

    // The full terrain draw; bindTextures false binds the tile and detail textures here.
    void draw(rend::IRenderView* view, bool callerBindsTextures);
    // The smoothed normal at (x, z): the cell corners' normals blended.
    void getSmoothNormal(float x, float z, Vec3& normal);
    // The normal at sample (x, z) from forward differences.
    void getVertexNormal(i32 x, i32 z, Vec3& normal);
    // While set, getHeightAndNormal answers the smoothed normal (light-map sampling).
    void setSmoothNormals(bool on) { smoothNormals = on; }

    PatchTerrain& getTemplate() { return *terrainTemplate; }
    u32 getCellsPerSide() const { return cellsPerSide; }
    u32 getTilesPerSide() const { return tilesPerSide; }
    TerrainTile* getTile(u32 x, u32 z) { return &tiles[(z << tileShift) + x]; }
    PatchCell* getCell(i32 x, i32 z)
    {
        return &cells[(u32(z) & cellMask) * cellsPerSide + (u32(x) & cellMask)];
    }
    const Mat4& getWorldTransform() const { return worldTransform; }
    float getHeightScale() const { return heightScale; }
    bool hasMaterialMap() const { return !materialMap.empty(); }
    PatchCellCache& getCellCache(i32 level) { return caches[level]; }
    TerrainBatchCache& getBatchCache() { return batches; }

private:
    ~PatchTerrainGeometry() override;
    void clear();
    bool loadMaterialMap();
    // The raw height plane at the map position (fx, fz).
    CellPlane planeAt(float fx, float fz);
    // Tile and cell collection of a frame (draw steps 2-5), from a centre and a radius.
    void collectCells(rend::IRenderView* view, bool forcedLevel, i32 level);
    void codeAndFill(i32 forcedLevel);
    // The pattern of a cell code, null for a code without one.
    const PatchCellGeometry* patternOf(u32 code) const
    {
        return code >= 256 && code < 4096 && (code & 0xF0) == 0 ? patternByCode[patternSlot(code)] : nullptr;
    }
    // Codes 256 .. 4095 without bits 4-7: the level bit (8-11) and the edge flags (0-3).
    static u32 patternSlot(u32 code) { return (code >> 4 & 0xF0) | (code & 0xF); }
    IHeightMap& heights() { return *heightMap; }

    class GeometryPart final : public InterfacePart<IGeometry, PatchTerrainGeometry>
    {
    public:
        using InterfacePart::InterfacePart;
        void render(IBase* context, IBase* renderer) override;
        i32 getRenderPass() override { return 0; }
        bool acceptsRenderer(IBase* renderer) override { return renderer == nullptr; }
        IGeometryTemplate* getTemplate() override { return owner.terrainTemplate.get(); }
        const BoundingBox& getBoundingBox() override { return owner.bounds; }
        float getRadius() override { return float(owner.worldSize) * 0.5f; }
        void setTransform(const Mat4&) override {}
        void setTransformLocked(bool) override {}
        void setLightLevel(float, float) override {}
    };

    class IntersectPart final : public InterfacePart<ITerrainIntersect, PatchTerrainGeometry>
    {
    public:
        using InterfacePart::InterfacePart;
        bool intersectSegment(bool twoSided, const Mat4& transform, const Vec3& start, const Vec3& direction,
                              Vec3& outNormal, Vec3& outPoint, float& outFacing, float& outDepth,
                              u32* material) override;
    };

    // Held, so that a template deleted while its terrain lives stays until the terrain goes.
    RefPtr<PatchTerrain> terrainTemplate;
    // The shared height map, held while the terrain lives (an empty one before load).
    RefPtr<IHeightMap> heightMap;
    Water water;
    u32 cellsPerSide = 0, cellMask = 0, cellShift = 0;
    u32 tilesPerSide = 0, tileShift = 0, samplesPerTile = 0;
    u32 tileWidthX = 0, tileWidthZ = 0;
    u32 worldSize = 0;
    float heightScale = 0.0f;
    float spacing = 0.0f, inverseSpacing = 0.0f;
    float inverseSamplesPerTile = 0.0f;
    float textureLodFactor = 0.0f;
    bool debugRle = false;
    bool smoothNormals = false;
    Vec3 shadowAmbient{10.0f, 10.0f, 10.0f};
    Vec3 shadowStaticObjectsCullBox{5.0f, 5.0f, 5.0f};
    float shadowBorderFadeTime = 0.5f;
    float shadowSamplingCullY = 15.0f;
    PatchCellCache caches[4];
    TerrainBatchCache batches;
    // This frame's tile copies in view (tiles at their unwrapped positions) with their cells
    // in the order collected; the storage is kept from frame to frame.
    struct TileCopy
    {
        TerrainTile* tile = nullptr;
        i32 x = 0, z = 0;
        std::vector<PatchCellCacheEntry*> cells;
        u32 lastCell = 0; // collected as the how-manieth cell of the frame
        float fade = 1.0f; // the smallest of its cells' fades
    };
    std::vector<TileCopy> tileCopies;
    size_t tileCopyCount = 0;
    std::vector<i32> copySlots;
    // The copies in drawing order.
    std::vector<const TileCopy*> copyOrder;
    std::map<u32, std::unique_ptr<PatchCellGeometry>> patterns;
    const PatchCellGeometry* patternByCode[256] = {};
    std::vector<PatchCell> cells;
    std::unique_ptr<TerrainTile[]> tiles;
    BoundingBox bounds;
    std::vector<u8> materialMap;
    i32 materialSize = 0;
    float materialTexel = 0.0f, inverseMaterialTexel = 0.0f;
    rend::ITexture* detailTexture = nullptr;
    rend::ITexture* defaultTexture = nullptr;
    bool waterDrawn = false;
    Mat4 worldTransform = Mat4::identity();
    TerrainTile* tileList = nullptr;
    GeometryPart geometry{*this};
    IntersectPart intersect{*this};
    PatchLightSampling lightSampling{*this};
};
} // namespace vesk::tyr3::geom
