// The ground of a level that uses a RoamTerrain template. The height map is cut into
// patches of 64 x 64 sample steps; each patch is two right triangles, the roots of binary
// triangle trees split along their hypotenuses while a triangle's height error, weighted by
// its distance to the camera, exceeds the frame's threshold. The threshold follows the
// number of triangles a frame takes so that it stays near the template's target; forced
// splits keep neighbours crack-free and new vertices blend towards their true height near
// the threshold. Patch positions around the camera repeat the map. Geometry is kept in
// sample space (x, z in samples, heights in raw units); the template's transform carries it
// to the world. It answers ITerrain, IGeometry, ITerrainIntersect, ILightSampling (which it
// does not support) and the height map's editing interface in world units.
//
//   IGeometry* g = roamTemplate->createGeometry();     // loads; now the current terrain
//   float h = queryInterfaceAs<ITerrain>(g)->getHeight(x, z);
//   g->render(view, nullptr);                           // tessellates and draws a frame
#pragma once

#include "geom/templates/GeometryInterfaces.h"
#include "geom/terrain/HeightMap.h"
#include "geom/terrain/RoamTerrain.h"
#include "geom/terrain/RoamWater.h"
#include "geom/terrain/TerrainCell.h"
#include "world/TerrainContracts.h"

#include <array>
#include <memory>
#include <vector>

namespace vesk::tyr3::rend
{
class ITexture;
class VertexBlock;
class IndexBlock;
} // namespace vesk::tyr3::rend

namespace vesk::tyr3::geom
{
struct RoamTriangle
{
    RoamTriangle* baseNeighbour = nullptr;
    RoamTriangle* leftNeighbour = nullptr;
    RoamTriangle* rightNeighbour = nullptr;
    RoamTriangle* leftChild = nullptr;
    RoamTriangle* rightChild = nullptr;
    // 0 outside the frustum, 1 partly inside, 3 wholly inside.
    u8 visibility = 1;
    // Blend weight of the vertex that splitting this triangle adds.
    float morph = 1.0f;
};

// A point of a patch in samples (relative to the patch origin).
struct RoamCorner
{
    i32 x = 0, z = 0;
};

enum RoamPatchKind : i32
{
    RoamSeaFloor = 1,
    RoamShore = 2,
    RoamDry = 3,
};

struct RoamPatch
{
    RoamTriangle* leftRoot = nullptr;
    RoamTriangle* rightRoot = nullptr;
    // The error trees (byte n: node n's largest height error / 256); a static patch owns
    // them, an instance points at its static patch's.
    const u8* leftVariance = nullptr;
    const u8* rightVariance = nullptr;
    std::vector<u8> leftVarianceData, rightVarianceData;
    i32 gridX = 0, gridZ = 0;
    rend::ITexture* texture = nullptr; // a reference in static patches only
    i32 kind = RoamDry;
    i32 originX = 0, originZ = 0;
    // Of an instance: from the camera to the patch's middle, world units, for its texture level.
    float distance = 0.0f;
    Vec3 boxMin, boxMax;
};

class RoamTerrainGeometry final : public RefCounted<ITerrain>
{
public:
    static constexpr i32 PatchSteps = 64;
    static constexpr i32 VarianceTreeSize = PatchSteps * PatchSteps;
    // Triangle nodes per frame are 20 x the target count, held to this.
    static constexpr i32 MaxTargetTriCount = 50000;

    explicit RoamTerrainGeometry(RoamTerrain& terrainTemplate);
    RoamTerrainGeometry(const RoamTerrainGeometry&) = delete;
    RoamTerrainGeometry& operator=(const RoamTerrainGeometry&) = delete;

    IBase* queryInterface(u32 iid) override;
    // Reads the height map, builds the patches and becomes the current terrain; false (a
    // log line, nothing built) when the map cannot be used.
    bool load();
    bool isLoaded() const { return loaded; }

    // ITerrain.
    float getWorldSizeX() override { return scale.worldSize; }
    float getWorldSizeZ() override { return scale.worldSize; }
    void setDebugRleEnabled(bool) override {}
    bool getDebugRleEnabled() override { return false; }
    void setShadowAmbient(const Vec3&) override {}
    const Vec3& getShadowAmbient() override { return zero; }
    void setShadowBorderFadeTime(float) override {}
    float getShadowBorderFadeTime() override { return 0.0f; }
    void setShadowSamplingCullY(float) override {}
    float getShadowSamplingCullY() override { return 0.0f; }
    Water* getWater() override { return nullptr; }
    void setShadowStaticObjectsCullBox(const Vec3&) override {}
    const Vec3& getShadowStaticObjectsCullBox() override { return zero; }
    // No light map: every point is unshadowed, as on a PatchTerrain tile without one; the
    // objects the shading pass lights by it are not drawn black.
    float getLightAt(const Vec3&) override { return 255.0f; }
    float getHeight(float x, float z) override;
    float getHeightAbove(const Vec3& p) override { return p.y - getHeight(p.x, p.z); }
    u8 getMaterial(float, float) override { return 0; }
    void getNormal(float x, float z, Vec3& normal) override;
    float getHeightAndNormal(float x, float z, Vec3& normal) override;
    float getSlope(float x, float z) override;
    float getWaterLevel(float, float) override { return waterLevel; }
    void setWaterLevel(float level) override { waterLevel = level; }
    bool getWaterDrawn() override { return false; }
    float getSampleSpacing() override { return scale.cellSize; }
    void setWaterLightDirection(const Vec3& d) override { water.setLightDirection(d); }
    void collectVisibleTiles(rend::IRenderView*, std::vector<TerrainTile*>&) override {}
    void collectShadowCells(rend::IRenderView*, ITerrainShadow*) override {}
    void drawCellList(const std::vector<PatchCellCacheEntry*>&, rend::IRenderView*) override {}
    void drawAtLevel(rend::IRenderView*, i32) override {}
    void drawWater(rend::IRenderView*, bool) override {}
    float getTextureLodFactor() override { return 0.0f; }
    void setTextureLodFactor(float) override {}
    float getSeaFloorLevel() const { return seaFloorLevel; }
    void setSeaFloorLevel(float v) { seaFloorLevel = v; }

    // One frame: tessellates for the view's camera and frustum, then draws.
    void draw(rend::IRenderView* view);
    // The frame's tessellation alone: camera in world units, frustum planes in world units
    // (null: every patch around the camera is wholly visible).
    void tessellateFrame(const Vec3& camera, const Frustum* worldFrustum);

    // Rebuilds the error trees of the static patches a brush at samples (x, z) of w x h
    // touched.
    void refreshPatches(i32 x, i32 z, i32 w, i32 h);

    const RoamScale& getScale() const { return scale; }
    i32 getPatchesPerSide() const { return patchesPerSide; }
    RoamPatch& getPatch(i32 column, i32 row) { return patches[size_t(row * patchesPerSide + column)]; }
    const std::vector<RoamPatch*>& getVisiblePatches() const { return visible; }
    float getFrameVariance() const { return frameVariance; }
    void setFrameVariance(float v) { frameVariance = v; }
    i32 getTargetTriangles() const { return targetTriangles; }
    i32 getPatchRadius() const { return patchRadius; }
    // Nodes taken from the triangle pool this frame.
    i32 getUsedTriangles() const { return poolCapacity - poolFree; }
    bool poolExhausted() const { return exhausted; }
    // The frame's leaf triangles of a patch, as (apex, left, right) corners in samples
    // relative to the patch origin.
    void collectLeaves(const RoamPatch& patch, std::vector<std::array<RoamCorner, 3>>& out) const;
    RoamWater& getRoamWater() { return water; }
    RoamTerrain& getTemplate() { return *terrainTemplate; }
    // The threshold after a frame that took n nodes: the mean of the old one and the old
    // one scaled by n / target, never below the floor.
    static float nextFrameVariance(float variance, i32 nodes, i32 target);
    // The blend weight of a split at ratio against the threshold.
    static float morphWeight(float ratio, float threshold);
    // The most detailed level a patch texture of levelCount levels is drawn with at that
    // distance: distance / textureDistance x (levelCount - 2), within 0 .. levelCount - 2.
    static u32 patchTextureLevel(float distance, float textureDistance, u32 levelCount);

private:
    ~RoamTerrainGeometry() override;
    void unload();
    i32 sample(i32 x, i32 z) { return heightMap ? heightMap->getSample(x, z) : 0; }
    CellPlane planeAt(float fx, float fz);
    u16 computeVariance(const RoamPatch& p, std::vector<u8>& tree, RoamCorner apex, RoamCorner left,
                        RoamCorner right, i32 node);
    void computeVariances(RoamPatch& p);
    bool buildPatches();
    RoamTriangle* takeTriangle();
    void resetPool();
    void split(RoamTriangle* t);
    void splitOne(RoamTriangle* t);
    u8 triangleVisibility(const RoamPatch& p, RoamCorner apex, RoamCorner left, RoamCorner right,
                          u8 error) const;
    void selectPatches();
    void tessellate(RoamPatch& p, RoamTriangle* t, const u8* tree, RoamCorner apex, RoamCorner left,
                    RoamCorner right, i32 node);
    void drawPatches();
    void emit(const RoamPatch& p, const RoamTriangle* t, u16 apexVertex, u16 leftVertex, u16 rightVertex,
              RoamCorner apex, RoamCorner left, RoamCorner right);
    void collect(const RoamTriangle* t, RoamCorner apex, RoamCorner left, RoamCorner right,
                 std::vector<std::array<RoamCorner, 3>>& out) const;

    class GeometryPart final : public InterfacePart<IGeometry, RoamTerrainGeometry>
    {
    public:
        using InterfacePart::InterfacePart;
        void render(IBase* context, IBase* renderer) override;
        i32 getRenderPass() override { return 0; }
        bool acceptsRenderer(IBase* renderer) override { return renderer == nullptr; }
        IGeometryTemplate* getTemplate() override { return owner.terrainTemplate.get(); }
        const BoundingBox& getBoundingBox() override { return owner.bounds; }
        float getRadius() override { return owner.scale.worldSize * 0.5f; }
        void setTransform(const Mat4&) override {}
        void setTransformLocked(bool) override {}
        void setLightLevel(float, float) override {}
    };

    class IntersectPart final : public InterfacePart<ITerrainIntersect, RoamTerrainGeometry>
    {
    public:
        using InterfacePart::InterfacePart;
        bool intersectSegment(bool twoSided, const Mat4& transform, const Vec3& start, const Vec3& direction,
                              Vec3& outNormal, Vec3& outPoint, float& outFacing, float& outDepth,
                              u32* material) override;
    };

    class LightSamplingPart final : public InterfacePart<ILightSampling, RoamTerrainGeometry>
    {
    public:
        using InterfacePart::InterfacePart;
        bool supportsLightSampling() override { return true; }
        ILightmapSampler* sampleLight() override;
        bool releaseSampler(ILightmapSampler* sampler) override;
    };

    // The height map's editing in world units; brushes refresh the error trees they touch.
    class EditPart final : public InterfacePart<IEditableHeightMap, RoamTerrainGeometry>
    {
    public:
        using InterfacePart::InterfacePart;
        bool load(const std::string& name) override;
        bool save(const std::string& name, bool eightBit, bool writeLowBytes) override;
        void addScaled(float x, float z, IHeightMap* brush, float s) override;
        void add(float x, float z, IHeightMap* brush) override;
        void subtractScaled(float x, float z, IHeightMap* brush, float s) override;
        void subtract(float x, float z, IHeightMap* brush) override;
        void blendToward(float x, float z, IHeightMap* brush, float level) override;
        void fillRect(float x, float z, float width, float height, float value) override;
        void smooth(float x, float z, IHeightMap* brush, float strength) override;

    private:
        IEditableHeightMap* map();
        void refresh(float x, float z, IHeightMap* brush);
    };

    // Held, so that a template deleted while its terrain lives stays until the terrain goes.
    RefPtr<RoamTerrain> terrainTemplate;
    RefPtr<IHeightMap> heightMap;
    RoamScale scale;
    BoundingBox bounds;
    RoamWater water;
    float waterLevel = 0.0f, seaFloorLevel = 0.0f;
    Vec3 zero;
    // Frame state, sample units.
    Frustum frustum;
    bool haveFrustum = false;
    Vec3 camera;
    i32 cameraColumn = 0, cameraRow = 0;
    float frameVariance = 0.06f;
    float minFrameVariance = 0.0005f;
    float varianceBias = 1.0f;
    float morphRamp = 0.001f;
    bool loaded = false;
    i32 patchesPerSide = 0;
    std::vector<RoamPatch> patches;
    std::vector<RoamPatch> instances;
    i32 freeInstances = 0;
    std::vector<RoamPatch*> grid;
    i32 gridSide = 0;
    std::vector<RoamPatch*> visible;
    i32 targetTriangles = 0;
    std::vector<RoamTriangle> pool;
    i32 poolCapacity = 0, poolFree = 0;
    bool exhausted = false;
    i32 patchRadius = 0;
    float lastFar = -1.0f;
    i32 texOffsetX = 0, texOffsetY = 0;
    std::string texBaseName;
    float textureDistance = 2000.0f;
    // The level count of the first patch texture drawn: every patch texture's level follows it.
    u32 patchTextureLevels = 0;
    rend::ITexture* detailTexture = nullptr;
    rend::VertexBlock* vertexBlock = nullptr;
    rend::IndexBlock* indexBlock = nullptr;
    double lastDrawTime = -1.0;
    // Seconds since the last frame, moved into the water at the next selection.
    float waterStep = 0.0f;
    // Draw state of one tree.
    struct DrawVertex
    {
        Vec3 position;
        u32 colour = 0xffffffffu;
        Vec2 texture, detail;
    };
    DrawVertex* drawVertices = nullptr;
    u16* drawIndexes = nullptr;
    u32 drawVertexCount = 0, drawTriangleCount = 0;
    float texScale = 0.0f, texBorder = 0.0f, detailScale = 0.0f;
    GeometryPart geometry{*this};
    IntersectPart intersect{*this};
    LightSamplingPart lightSampling{*this};
    EditPart edit{*this};
};
} // namespace vesk::tyr3::geom
