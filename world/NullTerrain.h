// The current terrain of the program and the null terrain that stands in for it until a
// level's terrain has loaded: flat ground at height 10 with water at 70 (a level of its
// own that setWaterLevel replaces), no material, no light map, nothing to draw.
//
// A terrain makes itself current when its load succeeds; the slot keeps a counted
// reference, and setting none puts a new null terrain in its place:
//
//   geom::setCurrentTerrain(terrain);           // adds a reference
//   float h = geom::currentTerrainInterface().getHeight(x, z);
//   geom::setCurrentTerrain(nullptr);           // released, the null terrain again
//
// Tests derive from NullTerrain to answer what they need and install it for their scope
// with ScopedCurrentTerrain.
#pragma once

#include "world/GeometryContracts.h"
#include "world/TerrainContracts.h"

namespace vesk::tyr3::geom
{
class NullTerrain : public RefCounted<ITerrain>
{
public:
    static constexpr u32 ClassId = 0x173be5ff;
    static constexpr float GroundHeight = 10.0f;
    static constexpr float InitialWaterLevel = 70.0f;

    NullTerrain() = default;
    NullTerrain(const NullTerrain&) = delete;
    NullTerrain& operator=(const NullTerrain&) = delete;

    // Itself for 1 and ITerrain, the flat ground for ITerrainIntersect.
    IBase* queryInterface(u32 iid) override;

    float getWorldSizeX() override { return -1.0f; }
    float getWorldSizeZ() override { return -1.0f; }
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
    float getLightAt(const Vec3&) override { return 0.0f; }
    float getHeight(float, float) override { return GroundHeight; }
    float getHeightAbove(const Vec3& point) override { return point.y - GroundHeight; }
    u8 getMaterial(float, float) override { return 0; }
    void getNormal(float, float, Vec3& normal) override { normal = Vec3(0.0f, 1.0f, 0.0f); }
    float getHeightAndNormal(float, float, Vec3& normal) override
    {
        normal = Vec3(0.0f, 1.0f, 0.0f);
        return GroundHeight;
    }
    float getSlope(float, float) override { return 0.0f; }
    float getWaterLevel(float, float) override { return waterLevel; }
    void setWaterLevel(float level) override { waterLevel = level; }
    bool getWaterDrawn() override { return false; }
    float getSampleSpacing() override { return 0.0f; }
    void setWaterLightDirection(const Vec3&) override {}
    void collectVisibleTiles(rend::IRenderView*, std::vector<TerrainTile*>&) override {}
    void collectShadowCells(rend::IRenderView*, ITerrainShadow*) override {}
    void drawCellList(const std::vector<PatchCellCacheEntry*>&, rend::IRenderView*) override {}
    void drawAtLevel(rend::IRenderView*, i32) override {}
    void drawWater(rend::IRenderView*, bool) override {}
    float getTextureLodFactor() override { return 0.0f; }
    void setTextureLodFactor(float) override {}

protected:
    ~NullTerrain() override = default;

    // The flat ground: depth = start height - 10; a hit needs a start at or below the
    // ground and a downward direction.
    class GroundPart final : public ITerrainIntersect
    {
    public:
        explicit GroundPart(NullTerrain& owner) : owner(owner) {}
        u32 addRef() override { return owner.addRef(); }
        u32 release() override { return owner.release(); }
        IBase* queryInterface(u32 iid) override { return owner.queryInterface(iid); }
        bool intersectSegment(bool twoSided, const Mat4& transform, const Vec3& start, const Vec3& direction,
                              Vec3& outNormal, Vec3& outPoint, float& outFacing, float& outDepth,
                              u32* material) override;

    private:
        NullTerrain& owner;
    };

    static inline const Vec3 zero{};
    float waterLevel = InitialWaterLevel;
    GroundPart ground{*this};
};

// The current terrain: a null terrain until setCurrentTerrain names another.
IBase* getCurrentTerrain();
// Makes the terrain current, keeping a reference (null: a new null terrain). The previous
// one is released.
void setCurrentTerrain(IBase* terrain);
// How often the current terrain was set: what holds parts of a terrain (its cells) compares
// it to know that they are gone.
u32 currentTerrainChanges();
// The current terrain's ITerrain; a null terrain's when the current one has none.
ITerrain& currentTerrainInterface();

// Installs a terrain for a scope and puts the previous one back.
class ScopedCurrentTerrain
{
public:
    explicit ScopedCurrentTerrain(IBase* terrain);
    ~ScopedCurrentTerrain();
    ScopedCurrentTerrain(const ScopedCurrentTerrain&) = delete;
    ScopedCurrentTerrain& operator=(const ScopedCurrentTerrain&) = delete;

private:
    RefPtr<IBase> previous;
};
} // namespace vesk::tyr3::geom
