// The interfaces through which everything reaches the ground of a level: ITerrain (heights,
// normals, materials, light, water, the shadow settings and the terrain's drawing family),
// ITerrainIntersect (a segment against the ground; object geometries answer it too) and
// ILightSampling (the editor's light-map sampler). The terrain library implements them;
// they are declared here, below it, because world objects and physics ask the ground.
//
// One terrain is current at a time (world/NullTerrain.h keeps it); a null terrain answers
// until a level's terrain has loaded:
//
//   geom::ITerrain& ground = geom::currentTerrainInterface();
//   Vec3 n;
//   float h = ground.getHeightAndNormal(x, z, n);
//   if (auto* hit = queryInterfaceAs<geom::ITerrainIntersect>(geom::getCurrentTerrain())) ...
#pragma once

#include "foundation/IBase.h"
#include "foundation/MathTypes.h"
#include "world/GeometryContracts.h"

#include <vector>

namespace vesk::tyr3::rend
{
class IRenderView;
}

namespace vesk::tyr3::geom
{
class Water;
class ILightmapSampler;
struct TerrainTile;
struct PatchCellCacheEntry;

// A segment against a surface: the ground of a terrain or an object's collision mesh.
using ITerrainIntersect = ICollisionMesh;

// What a dynamic shadow tells the terrain when it gathers the cells under it.
class ITerrainShadow
{
public:
    // The shadow's centre (its owner's position), world units.
    virtual Vec3 getShadowCentre() = 0;
    // Half the side of the square the shadow covers.
    virtual float getShadowHalfSize() = 0;
    // The list the terrain appends the cells under the shadow to.
    virtual std::vector<PatchCellCacheEntry*>& getShadowCells() = 0;

protected:
    ~ITerrainShadow() = default;
};

class ITerrain : public IBase
{
public:
    static constexpr u32 IID = 0x5fc276fe;

    // Side of the terrain along x and along z.
    virtual float getWorldSizeX() = 0;
    virtual float getWorldSizeZ() = 0;
    // Draws the shadow-bit runs for inspection (console debugRLEenabled).
    virtual void setDebugRleEnabled(bool on) = 0;
    virtual bool getDebugRleEnabled() = 0;
    // Ambient light of shadowed ground, 0 .. 255 per channel.
    virtual void setShadowAmbient(const Vec3& ambient) = 0;
    virtual const Vec3& getShadowAmbient() = 0;
    // Seconds over which lit geometry follows a new light value.
    virtual void setShadowBorderFadeTime(float seconds) = 0;
    virtual float getShadowBorderFadeTime() = 0;
    virtual void setShadowSamplingCullY(float y) = 0;
    virtual float getShadowSamplingCullY() = 0;
    // The terrain's water surface, or null.
    virtual Water* getWater() = 0;
    // Objects up to this box take their light from the light map (one light-map cell).
    virtual void setShadowStaticObjectsCullBox(const Vec3& box) = 0;
    virtual const Vec3& getShadowStaticObjectsCullBox() = 0;
    // Brightness of the ground under the point, 0 .. 255 (255 unshadowed).
    virtual float getLightAt(const Vec3& point) = 0;
    // Ground height at (x, z).
    virtual float getHeight(float x, float z) = 0;
    // The point's height above the ground under it.
    virtual float getHeightAbove(const Vec3& point) = 0;
    // Material index of the ground at (x, z).
    virtual u8 getMaterial(float x, float z) = 0;
    // Ground normal at (x, z).
    virtual void getNormal(float x, float z, Vec3& normal) = 0;
    // Ground height at (x, z), its normal written to normal.
    virtual float getHeightAndNormal(float x, float z, Vec3& normal) = 0;
    // Angle of the ground against the horizontal at (x, z), radians.
    virtual float getSlope(float x, float z) = 0;
    // Height of the water surface (the same everywhere).
    virtual float getWaterLevel(float x, float z) = 0;
    virtual void setWaterLevel(float level) = 0;
    // Whether the water was drawn in the last water pass.
    virtual bool getWaterDrawn() = 0;
    // World units between two height samples.
    virtual float getSampleSpacing() = 0;
    virtual void setWaterLightDirection(const Vec3& direction) = 0;
    // The light-map tiles the view sees, appended to out.
    virtual void collectVisibleTiles(rend::IRenderView* view, std::vector<TerrainTile*>& out) = 0;
    // The cells near the shadow, appended to its cell list.
    virtual void collectShadowCells(rend::IRenderView* view, ITerrainShadow* shadow) = 0;
    // Draws the given cells (gathered by collectShadowCells).
    virtual void drawCellList(const std::vector<PatchCellCacheEntry*>& cells, rend::IRenderView* view) = 0;
    // Draws every visible cell at one level of detail, 0 .. 3.
    virtual void drawAtLevel(rend::IRenderView* view, i32 level) = 0;
    // The water pass; skip leaves the water undrawn for this frame.
    virtual void drawWater(rend::IRenderView* view, bool skip) = 0;
    virtual float getTextureLodFactor() = 0;
    virtual void setTextureLodFactor(float factor) = 0;
};

class ILightSampling : public IBase
{
public:
    static constexpr u32 IID = 0xb99f8efc;

    // Whether the terrain can be sampled for light maps.
    virtual bool supportsLightSampling() = 0;
    // A new sampler for the caller, or null.
    virtual ILightmapSampler* sampleLight() = 0;
    // Gives back a sampler made by sampleLight.
    virtual bool releaseSampler(ILightmapSampler* sampler) = 0;
};
} // namespace vesk::tyr3::geom
