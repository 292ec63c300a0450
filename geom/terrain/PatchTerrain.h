// The PatchTerrain geometry template's own settings and the records the terrain keeps per
// patch of 16 x 16 cells and per water block: the patch bounds taken from the height map,
// and the reset and placement of the records.
//
//   TerrainPatch patch;
//   resetPatchRecord(patch);
//   computePatchBounds(patch, heightMap, px, pz, cellSize, heightScale, mapSize);
//   if (frustum.testSphere(patch.centre, patch.radius)) ...
#pragma once

#include "foundation/MathTypes.h"
#include "geom/templates/GeometryInterfaces.h"

#include <string>

namespace vesk::tyr3::geom
{
class IHeightMap;

// The settings of a PatchTerrain template.
class IPatchTerrainTemplate : public IBase
{
public:
    static constexpr u32 IID = 1516546846;

    virtual void setShadowPrecision(float value) = 0;
    virtual float getShadowPrecision() = 0;
    virtual bool setCullBackFaces(bool on) = 0;
    virtual bool getCullBackFaces() = 0;
};

class PatchTerrain final : public RefCounted<IGeometryTemplate, IPatchTerrainTemplate>
{
public:
    PatchTerrain() = default;
    PatchTerrain(const PatchTerrain&) = delete;
    PatchTerrain& operator=(const PatchTerrain&) = delete;

    // Itself for 1, the geometry template and its own interface; the script-writer part for
    // the script-writer interface.
    IBase* queryInterface(u32 iid) override;

    u32 getClassId() override { return 0; }
    void setName(const std::string& n) override { name = n; }
    const std::string& getName() override { return name; }
    // The terrain draws itself: the template makes no per-object geometry.
    IGeometry* createGeometry() override { return nullptr; }

    void setShadowPrecision(float value) override { shadowPrecision = value; }
    float getShadowPrecision() override { return shadowPrecision; }
    bool setCullBackFaces(bool on) override { return cullBackFaces = on; }
    bool getCullBackFaces() override { return cullBackFaces; }

    // The terrain's own settings script is written by the terrain code: nothing here.
    bool printScript(io::Stream*) { return true; }

private:
    ~PatchTerrain() override = default;

    std::string name;
    float shadowPrecision = 0.0f;
    bool cullBackFaces = true;
    ScriptWriterPart<PatchTerrain> writer{*this};
};

// One patch of 16 x 16 cells.
struct TerrainPatch
{
    Vec3 centre;
    float radius = 0.0f;
    float highestY = 0.0f, lowestY = 0.0f;
    Vec3 minCorner, maxCorner;
    u32 a = 0, b = 0;
    bool valid = false;
    u32 c = 0, d = 0, e = 0, f = 0, g = 0;
};

// One block of the water surface.
struct WaterBlock
{
    u32 first = 0, second = 0, third = 0;
    Mat4 world = Mat4::identity();
    u32 fourth = 0;
};

// The bounds of patch (px, pz) from the 17 x 17 height samples under it (the last row and
// column are the neighbours' first, wrapping at the map's edge): each point is
// (x * horizontalScale, height * verticalScale, z * horizontalScale). The maximum starts at
// zero, so a patch wholly below zero on an axis keeps 0 there. False (the record untouched)
// for a map size of 0.
bool computePatchBounds(TerrainPatch& patch, IHeightMap& heights, i32 px, i32 pz, float horizontalScale,
                        float verticalScale, u32 mapSize);
// Corners zero, the counters zero, valid; the centre, radius and heights stay.
void resetPatchRecord(TerrainPatch& patch);
void resetWaterBlock(WaterBlock& block);
// The first two values set and the block placed at the position (identity rotation).
void placeWaterBlock(WaterBlock& block, u32 first, u32 second, const Vec3& position, float unused1,
                     u32 unused2);
} // namespace vesk::tyr3::geom
