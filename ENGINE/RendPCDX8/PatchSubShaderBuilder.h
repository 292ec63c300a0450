// The "PatchTerrain" sub-shader builder ("vesk.tyr3.rend.SubShaderBuilder.Patch") and its
// water shaders. A water shader draws in up to three passes: the base (two scrolling, tiled
// colour layers times the vertex colour, alpha blended), the specular glint (a normal map
// dotted with a half-vector cube map, times the specular colour, added) and the reflection
// (an environment texture looked up by the camera-space reflection vector, added).
//
// The builder holds the whole look; every shader draws with the builder's current settings,
// so a change through the "Water" console methods reaches all water at once. Per frame:
//
//   builder->setFrameTime(dt);
//   builder->beginFrame(view);
//   for (u32 p = 0; p < shader->getPassCount(); ++p)
//       { shader->beginPass(p); ...setWorldMatrix and draw each block...; shader->endPass(p); }
//   builder->endFrame();
#pragma once

#include "ENGINE/RendPCDX8/SubShaderBuilder.h"
#include "ENGINE/RendPCDX8/SubShaderBuilderInterfaces.h"
#include "foundation/StringHelpers.h"

#include <map>
#include <string>

namespace vesk::tyr3::rend
{
class PatchSubShaderBuilder;

// The ground level under a point, which the water measures the camera's height from. The
// terrain code installs its answer; without one the ground is at 0.
class ITerrainLevelSource
{
public:
    virtual float getTerrainLevel(float x, float z) = 0;

protected:
    ~ITerrainLevelSource() = default;
};
void setTerrainLevelSource(ITerrainLevelSource* source);
ITerrainLevelSource* getTerrainLevelSource();

class PatchTerrainShader final : public IShader
{
public:
    explicit PatchTerrainShader(PatchSubShaderBuilder* builder);
    PatchTerrainShader(const PatchTerrainShader&) = delete;
    PatchTerrainShader& operator=(const PatchTerrainShader&) = delete;

    u32 addRef() override { return ++refCount; }
    u32 release() override;
    IBase* queryInterface(u32 id) override;
    // 1, plus 1 with specular, plus 1 with the env map.
    u32 getPassCount() override;
    // Pass 1 is the reflection when specular is off; passes above 2 set nothing.
    void beginPass(u32 pass) override;
    void endPass(u32) override {}
    bool isTransparent() override { return false; }

    u32 refCount = 1;
    PatchSubShaderBuilder* builder;

private:
    ~PatchTerrainShader() override = default;
};

class PatchSubShaderBuilder final : public RefCounted<SubShaderBuilder, IPatchSubShaderBuilder>
{
public:
    PatchSubShaderBuilder() = default;

    IBase* queryInterface(u32 id) override;

    // ISubShaderBuilder: the variants are "Mask", "Single" and "Water"; no parameter is read.
    std::string getName() override { return "PatchTerrain"; }
    bool beginSubShader(const std::string& shaderName, const std::string& variant) override;
    IShader* endSubShader() override;

    // IPatchSubShaderBuilder
    u32 reset() override;
    void beginFrame(IRenderView* view) override;
    void endFrame() override;
    void setSpecularStreakFactor(float value) override;
    float getSpecularStreakFactor() override { return streakFactor; }
    void setLightDirection(const Vec3& direction) override;
    const Vec3& getLightDirection() override { return lightDirection; }
    void setFrameTime(float seconds) override { frameTime = seconds; }
    float getFrameTime() override { return frameTime; }
    void setTileLayer1(float value) override { tile[0] = value; }
    float getTileLayer1() override { return tile[0]; }
    void setTileLayer2(float value) override { tile[1] = value; }
    float getTileLayer2() override { return tile[1]; }
    void setTileNormalmap(float value) override { tile[2] = value; }
    float getTileNormalmap() override { return tile[2]; }
    void setScrollLayer1(float value) override { scrollSpeed[0] = value; }
    float getScrollLayer1() override { return scrollSpeed[0]; }
    void setScrollLayer2(float value) override { scrollSpeed[1] = value; }
    float getScrollLayer2() override { return scrollSpeed[1]; }
    void setScrollNormalmap(float value) override { scrollSpeed[2] = value; }
    float getScrollNormalmap() override { return scrollSpeed[2]; }
    void setScrollDirection1(const Vec2& direction) override { setScrollDirection(0, direction); }
    const Vec2& getScrollDirection1() override { return scrollDirection[0]; }
    void setScrollDirection2(const Vec2& direction) override { setScrollDirection(1, direction); }
    const Vec2& getScrollDirection2() override { return scrollDirection[1]; }
    void setScrollDirectionNormalmap(const Vec2& direction) override { setScrollDirection(2, direction); }
    const Vec2& getScrollDirectionNormalmap() override { return scrollDirection[2]; }
    void setSpecularEnable(bool on) override { specularEnabled = on; }
    bool getSpecularEnable() override { return specularEnabled; }
    void setEnvMapEnable(bool on) override { envMapEnabled = on; }
    bool getEnvMapEnable() override { return envMapEnabled; }
    void setAddBlendEnable(bool on) override { addBlendEnabled = on; }
    bool getAddBlendEnable() override { return addBlendEnabled; }
    void setSpecularColor(const Vec3& color) override { specularColor = color; }
    const Vec3& getSpecularColor() override { return specularColor; }
    void setEnvmapColor(const Vec3& color) override { envmapColor = color; }
    const Vec3& getEnvmapColor() override { return envmapColor; }
    void setEnvmapTexture(const std::string& name) override { loadTexture(TexEnvMap, name); }
    std::string getEnvmapTexture() override { return textureNames[TexEnvMap]; }
    void setTexLayer1(const std::string& name) override { loadTexture(TexLayer1, name); }
    std::string getTexLayer1() override { return textureNames[TexLayer1]; }
    void setTexLayer2(const std::string& name) override { loadTexture(TexLayer2, name); }
    std::string getTexLayer2() override { return textureNames[TexLayer2]; }
    void setNormalmap(const std::string& name) override { loadTexture(TexNormalMap, name); }
    std::string getNormalmap() override { return textureNames[TexNormalMap]; }
    void setUseATIWin98Fix(bool on) override { useATIWin98Fix = on; }
    bool getUseATIWin98Fix() override { return useATIWin98Fix; }

    // Passes of the shaders (PatchTerrainShader::beginPass).
    void setupBasePass();
    void setupSpecularPass();
    void setupReflectionPass();

    // Called by a shader at its last release.
    void forgetShader(PatchTerrainShader* shader);
    size_t getShaderCount() const { return shaders.size(); }

    enum TextureSlot : u32
    {
        TexLayer1 = 0,
        TexLayer2 = 1,
        TexNormalMap = 2,
        TexEnvMap = 3,
    };
    // No reference added.
    ITexture* getTexture(u32 slot) const { return slot < 4 ? textures[slot] : nullptr; }
    ITexture* getHalfVectorCubeMap() const { return halfVectorMap; }
    const Mat4& getLayerMatrix(u32 layer) const { return layerMatrix[layer < 3 ? layer : 0]; }
    const Mat4& getReflectionMatrix() const { return reflectionMatrix; }
    float getCameraHeight() const { return cameraHeight; }
    u32 getCubeMapBuilds() const { return cubeMapBuilds; }

private:
    ~PatchSubShaderBuilder() override;
    void setScrollDirection(u32 layer, const Vec2& direction);
    void rebuildHalfVectorMap();
    void loadTexture(u32 slot, const std::string& name);
    // The env-map texture of the reflection pass: the named one, else the shader manager's
    // texture parameter "envmap".
    ITexture* reflectionTexture() const;

    std::map<std::string, PatchTerrainShader*, NoCaseLess> shaders; // no references held
    std::string shaderName, variant;
    Vec3 lightDirection{0.0f, 0.0f, 0.0f};
    float cameraHeight = 0.0f;
    float streakFactor = 1.0f;
    bool addBlendEnabled = false;
    bool specularEnabled = true;
    bool envMapEnabled = false;
    bool useATIWin98Fix = false;
    Vec3 specularColor{1.0f, 1.0f, 1.0f};
    Vec3 envmapColor{0.4f, 0.4f, 0.4f};
    float frameTime = 0.0f;
    float tile[3] = {1.0f, 1.0f, 1.0f};
    float scrollSpeed[3] = {0.0f, 0.0f, 0.0f};
    Vec2 scrollDirection[3] = {{1.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 0.0f}};
    float scrollOffset[3] = {0.0f, 0.0f, 0.0f};
    Mat4 layerMatrix[3] = {Mat4::identity(), Mat4::identity(), Mat4::identity()};
    Mat4 reflectionMatrix = Mat4::identity();
    std::string textureNames[4] = {"texture/layer1", "texture/layer2", "texture/normalmap", ""};
    ITexture* textures[4] = {nullptr, nullptr, nullptr, nullptr}; // one reference each
    ITexture* halfVectorMap = nullptr;                            // one reference
    u32 cubeMapBuilds = 0;
};

// The scroll offset kept within (-10, 10): the integer part goes once it reaches 10.
float wrapWaterScroll(float offset);
} // namespace vesk::tyr3::rend
