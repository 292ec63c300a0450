// The PatchTerrain geometry template: the settings of a level's patch terrain, set by the
// "GeometryTemplate" console lines of its terrain script, written back by printScript, and
// the maker of the level's one terrain object (createGeometry builds and loads a
// PatchTerrainGeometry, which becomes the current terrain). Also the records the terrain
// keeps per 16 x 16-sample patch and per water block.
//
//   GeometryTemplate.create PatchTerrain hills
//   GeometryTemplate.file Levels/Hills/heightmap
//   GeometryTemplate.worldSize 1024
//
//   TerrainPatch patch;
//   computePatchBounds(patch, heightMap, px, pz, cellSize, heightScale, mapSize);
#pragma once

#include "foundation/MathTypes.h"
#include "geom/terrain/ITerrainTemplate.h"

#include <string>

namespace vesk::tyr3::io
{
class Stream;
}

namespace vesk::tyr3::geom
{
class IHeightMap;

class PatchTerrain final : public RefCounted<ITerrainTemplate>
{
public:
    static constexpr u32 ClassId = 0x3ab14e7e;
    // The console raises smaller level-of-detail distances to this.
    static constexpr float MinLodDistance = 335.0f;

    PatchTerrain() = default;
    PatchTerrain(const PatchTerrain&) = delete;
    PatchTerrain& operator=(const PatchTerrain&) = delete;

    // 1, the geometry templates' interface and ITerrainTemplate: the template; the script
    // writer for its interface.
    IBase* queryInterface(u32 iid) override;

    u32 getClassId() override { return ClassId; }
    void setName(const std::string& n) override { name = n; }
    const std::string& getName() override { return name; }
    // Builds and loads the level's terrain object; null (a log line) when it cannot load.
    IGeometry* createGeometry() override;

    void setFileName(const std::string& v) override { fileName = v; }
    const std::string& getFileName() override { return fileName; }
    void setMaterialMap(const std::string& v) override { materialMap = v; }
    const std::string& getMaterialMap() override { return materialMap; }
    void setMaterialSize(i32 v) override { materialSize = v; }
    i32 getMaterialSize() override { return materialSize; }
    void setTexBaseName(const std::string& v) override { texBaseName = v; }
    const std::string& getTexBaseName() override { return texBaseName; }
    void setDetailTexName(const std::string& v) override { detailTexName = v; }
    const std::string& getDetailTexName() override { return detailTexName; }
    void setDetailTexScale(float v) override { detailTexScale = v; }
    float getDetailTexScale() override { return detailTexScale; }
    void setTexOffsetX(i32 v) override { texOffsetX = v; }
    i32 getTexOffsetX() override { return texOffsetX; }
    void setTexOffsetY(i32 v) override { texOffsetY = v; }
    i32 getTexOffsetY() override { return texOffsetY; }
    void setTargetTriCount(i32 v) override { targetTriCount = v; }
    i32 getTargetTriCount() override { return targetTriCount; }
    void setWorldSize(float v) override { worldSize = v; }
    float getWorldSize() override { return worldSize; }
    void setYScale(float v) override { yScale = v; }
    float getYScale() override { return yScale; }
    void setWaterLevel(float v) override { waterLevel = v; }
    float getWaterLevel() override { return waterLevel; }
    // Stored, so that the written script gives the terrain back its wave height.
    void setWaveHeight(float v) override { waveHeight = v; }
    float getWaveHeight() override { return waveHeight; }
    void setWaterTexName(const std::string& v) override { waterTexName = v; }
    const std::string& getWaterTexName() override { return waterTexName; }
    void setWaterTexScale(const Vec3& v) override { waterTexScale = v; }
    const Vec3& getWaterTexScale() override { return waterTexScale; }
    void setSeaFloorLevel(float v) override { seaFloorLevel = v; }
    float getSeaFloorLevel() override { return seaFloorLevel; }
    void setShadowPrecision(float v) override { shadowPrecision = v; }
    float getShadowPrecision() override { return shadowPrecision; }
    void mergeLightmaps(float scale, float threshold) override;

    void setCullBackFaces(bool on) { cullBackFaces = on; }
    bool getCullBackFaces() const { return cullBackFaces; }
    // Values below MinLodDistance are stored as MinLodDistance.
    void setLodDistance(float distance)
    {
        lodDistance = distance < MinLodDistance ? MinLodDistance : distance;
    }
    float getLodDistance() const { return lodDistance; }

    // The console lines that make this template again.
    bool printScript(io::Stream* out);
    std::string scriptText();

private:
    ~PatchTerrain() override = default;

    std::string name;
    std::string fileName;
    std::string materialMap = "materialmap";
    i32 materialSize = 256;
    std::string texBaseName = "kv";
    std::string detailTexName = "detailmap.tga";
    float detailTexScale = 0.5f;
    i32 texOffsetX = 4;
    i32 texOffsetY = 4;
    i32 targetTriCount = 5000;
    float worldSize = 4096.0f;
    float yScale = 0.6f;
    float waterLevel = 70.0f;
    float waveHeight = 0.0f;
    std::string waterTexName = "Texture/Water";
    Vec3 waterTexScale{0.004f, 0.012f, 0.01f};
    float seaFloorLevel = 5.0f;
    float shadowPrecision = 4.0f;
    bool cullBackFaces = true;
    float lodDistance = 500.0f;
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
