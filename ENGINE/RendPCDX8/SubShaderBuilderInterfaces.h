// The own interfaces of the two sub-shader builders, as the mesh drawers, the water code,
// the console and the application reach them. Both builders live in the shader manager
// under their names; ask it and query the interface:
//
//   ISubShaderBuilder* b = getShaderManager()->getSubShaderBuilder("StandardMesh");
//   auto* mesh = queryInterfaceAs<IStandardMeshSubShaderBuilder>(b);
//   mesh->beginBatch(view, false);
//   ... per object: setTransparencyEnable, setLightmapTexture; per sub-mesh:
//       shader->beginPass(0); draw; shader->endPass(0);
//   mesh->endBatch();
#pragma once

#include "foundation/IBase.h"
#include "foundation/MathTypes.h"

#include <string>

namespace vesk::tyr3::rend
{
class IRenderView;
class ITexture;

// The "StandardMesh" builder's batch operations and per-object inputs.
class IStandardMeshSubShaderBuilder : public IBase
{
public:
    static constexpr u32 IID = 12271733;

    // Opens a batch: one state frame, locked until endBatch. With suppressMaterial the
    // shaders bind their texture and nothing else.
    virtual void beginBatch(IRenderView* view, bool suppressMaterial) = 0;
    // Closes the batch and schedules the resets of what the shaders sent.
    virtual void endBatch() = 0;
    // Does nothing.
    virtual void reserved(u32 value) = 0;
    // The object's light map (not reference counted), or null.
    virtual void setLightmapTexture(ITexture* texture) = 0;
    virtual bool setTransparencyEnable(bool on) = 0;
    virtual bool setLightmapEnable(bool on) = 0;
    virtual bool getLightmapEnable() = 0;
};

// The "StandardMesh" builder of the shader manager; null without one.
IStandardMeshSubShaderBuilder* getStandardMeshBuilder();

// The "PatchTerrain" builder: the water's look, shared by all its shaders.
class IPatchSubShaderBuilder : public IBase
{
public:
    static constexpr u32 IID = 3954129913u;

    // Light direction (0, 0, 0) and frame time 0; answers 0.
    virtual u32 reset() = 0;
    // Opens the frame's state frame and works out the scrolling and reflection matrices.
    virtual void beginFrame(IRenderView* view) = 0;
    virtual void endFrame() = 0;

    virtual void setSpecularStreakFactor(float value) = 0;
    virtual float getSpecularStreakFactor() = 0;
    virtual void setLightDirection(const Vec3& direction) = 0;
    virtual const Vec3& getLightDirection() = 0;
    virtual void setFrameTime(float seconds) = 0;
    virtual float getFrameTime() = 0;
    virtual void setTileLayer1(float value) = 0;
    virtual float getTileLayer1() = 0;
    virtual void setTileLayer2(float value) = 0;
    virtual float getTileLayer2() = 0;
    virtual void setTileNormalmap(float value) = 0;
    virtual float getTileNormalmap() = 0;
    virtual void setScrollLayer1(float value) = 0;
    virtual float getScrollLayer1() = 0;
    virtual void setScrollLayer2(float value) = 0;
    virtual float getScrollLayer2() = 0;
    virtual void setScrollNormalmap(float value) = 0;
    virtual float getScrollNormalmap() = 0;
    // Directions are kept normalised.
    virtual void setScrollDirection1(const Vec2& direction) = 0;
    virtual const Vec2& getScrollDirection1() = 0;
    virtual void setScrollDirection2(const Vec2& direction) = 0;
    virtual const Vec2& getScrollDirection2() = 0;
    virtual void setScrollDirectionNormalmap(const Vec2& direction) = 0;
    virtual const Vec2& getScrollDirectionNormalmap() = 0;
    virtual void setSpecularEnable(bool on) = 0;
    virtual bool getSpecularEnable() = 0;
    virtual void setEnvMapEnable(bool on) = 0;
    virtual bool getEnvMapEnable() = 0;
    virtual void setAddBlendEnable(bool on) = 0;
    virtual bool getAddBlendEnable() = 0;
    virtual void setSpecularColor(const Vec3& color) = 0;
    virtual const Vec3& getSpecularColor() = 0;
    virtual void setEnvmapColor(const Vec3& color) = 0;
    virtual const Vec3& getEnvmapColor() = 0;
    // The reflection texture by name: the shader manager's texture parameter "envmap" is used
    // while no name is set.
    virtual void setEnvmapTexture(const std::string& name) = 0;
    virtual std::string getEnvmapTexture() = 0;
    // Texture names: a new name loads the texture (with all its mip levels).
    virtual void setTexLayer1(const std::string& name) = 0;
    virtual std::string getTexLayer1() = 0;
    virtual void setTexLayer2(const std::string& name) = 0;
    virtual std::string getTexLayer2() = 0;
    virtual void setNormalmap(const std::string& name) = 0;
    virtual std::string getNormalmap() = 0;
    // The water setting that keeps stage 1 on the vertex texture coordinates untransformed.
    virtual void setUseATIWin98Fix(bool on) = 0;
    virtual bool getUseATIWin98Fix() = 0;
};
} // namespace vesk::tyr3::rend
