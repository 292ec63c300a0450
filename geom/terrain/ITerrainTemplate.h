// The settings of a terrain template, as the "GeometryTemplate" console and the geometry
// module set up a level's terrain. A terrain template answers 1, the geometry templates'
// interface and this one with the same interface; its createGeometry builds and loads the
// level's terrain object, which then becomes the current terrain (world/NullTerrain.h).
//
//   auto* t = queryInterfaceAs<ITerrainTemplate>(geometryTemplateManager()->getActiveTemplate());
//   if (t) t->setWorldSize(4096.0f);
#pragma once

#include "foundation/MathTypes.h"
#include "geom/templates/GeometryInterfaces.h"

#include <string>

namespace vesk::tyr3::geom
{
class ITerrainTemplate : public IGeometryTemplate
{
public:
    static constexpr u32 IID = 0x5a64ab1e;

    // The height map's name (".raw" is added on load).
    virtual void setFileName(const std::string& name) = 0;
    virtual const std::string& getFileName() = 0;
    // The material map's name (".raw" is added on load).
    virtual void setMaterialMap(const std::string& name) = 0;
    virtual const std::string& getMaterialMap() = 0;
    // Side of the material map in texels.
    virtual void setMaterialSize(i32 size) = 0;
    virtual i32 getMaterialSize() = 0;
    // Start of the tile textures' names ("<base>XXxZZ").
    virtual void setTexBaseName(const std::string& name) = 0;
    virtual const std::string& getTexBaseName() = 0;
    virtual void setDetailTexName(const std::string& name) = 0;
    virtual const std::string& getDetailTexName() = 0;
    virtual void setDetailTexScale(float scale) = 0;
    virtual float getDetailTexScale() = 0;
    virtual void setTexOffsetX(i32 offset) = 0;
    virtual i32 getTexOffsetX() = 0;
    virtual void setTexOffsetY(i32 offset) = 0;
    virtual i32 getTexOffsetY() = 0;
    virtual void setTargetTriCount(i32 count) = 0;
    virtual i32 getTargetTriCount() = 0;
    // Side of the terrain in world units.
    virtual void setWorldSize(float size) = 0;
    virtual float getWorldSize() = 0;
    // World units of height per 256 raw height units.
    virtual void setYScale(float scale) = 0;
    virtual float getYScale() = 0;
    virtual void setWaterLevel(float level) = 0;
    virtual float getWaterLevel() = 0;
    virtual void setWaveHeight(float height) = 0;
    virtual float getWaveHeight() = 0;
    virtual void setWaterTexName(const std::string& name) = 0;
    virtual const std::string& getWaterTexName() = 0;
    virtual void setWaterTexScale(const Vec3& scale) = 0;
    virtual const Vec3& getWaterTexScale() = 0;
    // The height answered where the ground lies at raw height 0.
    virtual void setSeaFloorLevel(float level) = 0;
    virtual float getSeaFloorLevel() = 0;
    virtual void setShadowPrecision(float precision) = 0;
    virtual float getShadowPrecision() = 0;
    // Bakes the light maps of the level into its tile textures.
    virtual void mergeLightmaps(float scale, float threshold) = 0;
};
} // namespace vesk::tyr3::geom
