// The "StandardMesh" sub-shader builder ("vesk.tyr3.rend.SubShaderBuilder.StandardMesh") and
// its shaders: fixed-function, single-pass mesh shaders with an optional texture, lighting
// from a material table shared by all shaders of the builder, blending, alpha test, two-sided
// drawing, a reflection map in stage 1, a per-object light map and a per-object fade.
//
//   subshader Body StandardMesh/Default {
//       texture "Textures/tank_body";
//       lightingSpecular true;
//       materialSpecularPower 30;
//   }
//
// Shaders are shared by name (without regard to case): a second description of a name
// gives the first shader unchanged. All their passes run inside a batch of the builder
// (IStandardMeshSubShaderBuilder): beginBatch records the batch defaults once, each pass
// sends only what differs from the device, and endBatch schedules the resets.
#pragma once

#include "ENGINE/RendPCDX8/RenderStateCache.h"
#include "ENGINE/RendPCDX8/SubShaderBuilder.h"
#include "ENGINE/RendPCDX8/SubShaderBuilderInterfaces.h"

#include <string>
#include <vector>

namespace vesk::tyr3::rend
{
class StandardMeshSubShaderBuilder;

class StandardMeshShader final : public IShader
{
public:
    // Switches of the whole program, written by the mesh drawer before each object.
    static bool blendForFade;      // the object is partly faded: opaque shaders blend too
    static bool envMapSuppressed;  // no reflection map for this object
    static bool depthWriteAllowed; // depth writes allowed for this object
    static bool envMapsDisabled;   // reflection maps off for the whole program
    static void setEnvMapsEnabled(bool enabled) { envMapsDisabled = !enabled; }

    StandardMeshShader(StandardMeshSubShaderBuilder* builder, const std::string& name);
    StandardMeshShader(const StandardMeshShader&) = delete;
    StandardMeshShader& operator=(const StandardMeshShader&) = delete;

    u32 addRef() override { return ++refCount; }
    u32 release() override;
    IBase* queryInterface(u32 id) override;
    u32 getPassCount() override { return 1; }
    void beginPass(u32 pass) override;
    void endPass(u32 pass) override;
    bool isTransparent() override { return transparent; }

    u32 refCount = 1;
    ITexture* texture = nullptr; // one reference held
    StandardMeshSubShaderBuilder* builder;
    std::string name;
    bool transparent = false, lighting = true, lightingSpecular = false, twosided = false, envmap = false,
         textureFade = false, depthWrite = true;
    u32 sourceBlend = platform::d3d8::BlendSrcAlpha;
    u32 destinationBlend = platform::d3d8::BlendInvSrcAlpha;
    u32 alphaReference = 0;
    i32 materialIndex = -1;

private:
    ~StandardMeshShader() override;
};

class StandardMeshSubShaderBuilder final : public RefCounted<SubShaderBuilder, IStandardMeshSubShaderBuilder>
{
public:
    StandardMeshSubShaderBuilder() = default;

    IBase* queryInterface(u32 id) override;

    // ISubShaderBuilder
    std::string getName() override { return "StandardMesh"; }
    bool beginSubShader(const std::string& shaderName, const std::string& variant) override;
    IShader* endSubShader() override;

    // IStandardMeshSubShaderBuilder
    void beginBatch(IRenderView* view, bool suppressMaterial) override;
    void endBatch() override;
    void reserved(u32) override {}
    void setLightmapTexture(ITexture* texture) override { lightmapTexture = texture; }
    bool setTransparencyEnable(bool on) override { return transparencyEnabled = on; }
    bool setLightmapEnable(bool on) override { return lightmapEnabled = on; }
    bool getLightmapEnable() override { return lightmapEnabled; }

    // The blend factor of a blend name (without regard to case); 0 for a name it does not know.
    static u32 blendFactorOfName(const std::string& name);

    // Called by a shader at its last release.
    void forgetShader(StandardMeshShader* shader);
    const std::vector<StandardMeshShader*>& getShaders() const { return shaders; }
    const std::vector<Material>& getMaterials() const { return materials; }
    const Mat4& getEnvMapMatrix() const { return envMapMatrix; }

    ITexture* envMapTexture = nullptr; // not reference counted
    bool materialSuppressed = false;
    bool transparencyEnabled = true;
    ITexture* lightmapTexture = nullptr; // not reference counted
    bool lightmapEnabled = true;
    i32 currentMaterial = -1;

private:
    ~StandardMeshSubShaderBuilder() override;
    i32 findOrAddMaterial(const Material& material);

    std::vector<StandardMeshShader*> shaders; // no references held
    std::string shaderName;
    std::string variant;
    Mat4 envMapMatrix = Mat4::identity();
    std::vector<Material> materials;
};
} // namespace vesk::tyr3::rend
