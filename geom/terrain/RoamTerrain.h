// The RoamTerrain geometry template: the settings of a level whose ground is refined every
// frame by a real-time optimally adapting mesh over the height map. Its createGeometry builds
// and loads a RoamTerrainGeometry, which becomes the current terrain and writes the scale
// from height-map samples to the world back into the template's transform.
//
//   GeometryTemplate.create RoamTerrain hills
//   GeometryTemplate.file Levels/Hills/heightmap
//   GeometryTemplate.targetTriCount 7000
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
class RoamTerrain final : public RefCounted<ITerrainTemplate>
{
public:
    static constexpr u32 ClassId = 0x8a769efd;

    RoamTerrain() = default;
    RoamTerrain(const RoamTerrain&) = delete;
    RoamTerrain& operator=(const RoamTerrain&) = delete;

    // 1, 2, the geometry templates' interface and ITerrainTemplate: the template; the
    // script writer for its interface.
    IBase* queryInterface(u32 iid) override;

    u32 getClassId() override { return ClassId; }
    void setName(const std::string& n) override { name = n; }
    const std::string& getName() override { return name; }
    // Builds and loads a RoamTerrainGeometry; null (a log line) when it cannot load.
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
    // Kept as a whole number of units, truncated toward zero.
    void setWorldSize(float v) override;
    float getWorldSize() override { return float(worldSize); }
    void setYScale(float v) override { yScale = v; }
    float getYScale() override { return yScale; }
    void setWaterLevel(float v) override { waterLevel = v; }
    float getWaterLevel() override { return waterLevel; }
    void setWaveHeight(float v) override { waveHeight = v; }
    float getWaveHeight() override { return waveHeight; }
    void setWaterTexName(const std::string& v) override { waterTexName = v; }
    const std::string& getWaterTexName() override { return waterTexName; }
    void setWaterTexScale(const Vec3& v) override { waterTexScale = v; }
    const Vec3& getWaterTexScale() override { return waterTexScale; }
    void setSeaFloorLevel(float v) override { seaFloorLevel = v; }
    float getSeaFloorLevel() override { return seaFloorLevel; }
    // This terrain has no light maps: the precision is not kept and merging does nothing.
    void setShadowPrecision(float) override {}
    float getShadowPrecision() override { return 0.0f; }
    void mergeLightmaps(float, float) override {}

    // From height-map samples to the world; set by the geometry's load.
    const Mat4& getTransform() const { return transform; }
    void setTransform(const Mat4& m) { transform = m; }

    // The console lines that make this template again.
    bool printScript(io::Stream* out);
    std::string scriptText();

private:
    ~RoamTerrain() override = default;

    Mat4 transform = Mat4::identity();
    std::string name;
    std::string materialMap = "material.map";
    std::string fileName;
    i32 materialSize = 256;
    i32 targetTriCount = 5000;
    i32 worldSize = 4096;
    float yScale = 0.6f;
    std::string texBaseName = "kv";
    std::string detailTexName = "detailmap.tga";
    float detailTexScale = 0.5f;
    i32 texOffsetX = 0, texOffsetY = 0;
    float waterLevel = 70.0f;
    float waveHeight = 0.0f;
    std::string waterTexName;
    Vec3 waterTexScale{0.004f, 0.012f, 0.01f};
    float seaFloorLevel = 5.0f;
    ScriptWriterPart<RoamTerrain> writer{*this};
};
} // namespace vesk::tyr3::geom
