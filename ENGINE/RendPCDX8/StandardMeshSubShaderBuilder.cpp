/*
 * Builds the standard mesh shaders from script parameters and sends their Direct3D 8
 * fixed-function states while meshes are drawn. The builder collects one block's values, then
 * creates a shader or hands back the one already listed under that name. Drawing is bracketed by a
 * batch: its start records the common states and fetches the environment map, each shader pass
 * then sends its own states unrecorded, and its end schedules those for reset. Passes read the
 * builder's lightmap, environment map and current material, so they belong between the two batch
 * calls. Shaders hold a reference to the builder, while its list of them holds none.
 */
#include "ENGINE/RendPCDX8/StandardMeshSubShaderBuilder.h"

#include "ENGINE/RendPCDX8/ManagerInterfaces.h"
#include "ENGINE/RendPCDX8/RenderStateSetters.h"
#include "ENGINE/RendPCDX8/RenderView.h"
#include "ENGINE/RendPCDX8/RendererModule.h"
#include "ENGINE/RendPCDX8/TextureInterfaces.h"
#include "foundation/ClassRegistry.h"
#include "foundation/Log.h"
#include "platform/d3d8/Device.h"

#include <algorithm>
#include <cmath>

namespace vesk::tyr3::rend
{
namespace
{
namespace d3d = platform::d3d8;

struct MeshBlendName
{
    const char* name;
    u32 factor;
};
// Tried in this order.
constexpr MeshBlendName meshBlendNames[] = {
    {"zero", d3d::BlendZero},
    {"one", d3d::BlendOne},
    {"sourceColor", d3d::BlendSrcColor},
    {"invSourceColor", d3d::BlendInvSrcColor},
    {"sourceAlpha", d3d::BlendSrcAlpha},
    {"invSourceAlpha", d3d::BlendInvSrcAlpha},
    {"destColor", d3d::BlendDestColor},
    {"invDestColor", d3d::BlendInvDestColor},
    {"destAlpha", d3d::BlendDestAlpha},
    {"invDestAlpha", d3d::BlendInvDestAlpha},
    {"sourceAlphaSat", d3d::BlendSrcAlphaSat},
};

// The vector's w becomes alpha, so a script colour of three numbers is opaque.
d3d::ColorValue meshColorOf(const Vec4& v)
{
    return {v.x, v.y, v.z, v.w};
}

bool sameMeshColor(const d3d::ColorValue& a, const d3d::ColorValue& b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

// Floats are compared exactly: materials are shared only when every component is equal, and a
// value that is not a number never matches.
bool sameMeshMaterial(const Material& a, const Material& b)
{
    return sameMeshColor(a.diffuse, b.diffuse) && sameMeshColor(a.ambient, b.ambient) &&
           sameMeshColor(a.specular, b.specular) && sameMeshColor(a.emissive, b.emissive) &&
           a.power == b.power;
}

// The states the shaders send without recording, put back after a batch.
constexpr u32 meshMaterialResets[] = {
    STextureFactor,     STexture0 + 1,    SAlphaBlendEnable,  SDepthWriteEnable,  SAlphaTestRef,
    SBlendMode,         SCullMode,        SLightingEnable,    SSpecularEnable,    SMaterial,
    SColorCombine0,     SAlphaCombine0,   SColorCombine0 + 1, SAlphaCombine0 + 1, SColorCombine0 + 2,
    SAlphaCombine0 + 2, SProjectionMatrix};
} // namespace

KV_REGISTER_CLASS(rendererClasses, StandardMeshSubShaderBuilder, CLSID_StandardMeshSubShaderBuilder,
                  "vesk.tyr3.rend.SubShaderBuilder.StandardMesh");

// Gives null when there is no shader manager, so callers have to test the result.
IStandardMeshSubShaderBuilder* getStandardMeshBuilder()
{
    IShaderManager* shaders = getShaderManager();
    return shaders
               ? queryInterfaceAs<IStandardMeshSubShaderBuilder>(shaders->getSubShaderBuilder("StandardMesh"))
               : nullptr;
}

// These switches are shared by all standard mesh shaders and read at each pass. This one makes
// shaders on the opaque path blend by source alpha.
bool StandardMeshShader::blendForFade = false;
bool StandardMeshShader::envMapSuppressed = false;
// Combined with the shader's own depthWrite: both must be true for depth to be written, and a
// texture fade writes none in either case.
bool StandardMeshShader::depthWriteAllowed = true;
bool StandardMeshShader::envMapsDisabled = false;

StandardMeshShader::StandardMeshShader(StandardMeshSubShaderBuilder* owner, const std::string& shaderName)
    : builder(owner), name(shaderName)
{
    // Keeps the builder alive as long as any of its shaders, since passes read it without a null
    // test.
    builder->addRef();
}

StandardMeshShader::~StandardMeshShader() = default;

u32 StandardMeshShader::release()
{
    if (--refCount != 0) return refCount;
    if (texture) texture->release();
    if (builder)
    {
        // The shader must leave the list before the builder's reference is dropped: that release
        // may destroy the builder, and a pointer left in the list would dangle after the delete
        // below.
        builder->forgetShader(this);
        builder->release();
    }
    delete this;
    return 0;
}

IBase* StandardMeshShader::queryInterface(u32 id)
{
    return id == IBase::IID || id == IShader::IID ? this : nullptr;
}

void StandardMeshShader::beginPass(u32)
{
    // Sent even when the material is suppressed, so such a batch still gets each shader's texture
    // and nothing else from here.
    unrecorded::setTexture(0, texture);
    if (builder->materialSuppressed) return;

    const bool writeDepth = depthWrite && depthWriteAllowed;
    // A texture fade takes precedence over transparency, and transparency counts only while the
    // builder enables it; otherwise the shader is drawn on the opaque path with its own alpha
    // reference.
    if (textureFade)
    {
        unrecorded::setAlphaBlendEnable(true);
        unrecorded::setDepthWriteEnable(false);
        unrecorded::setBlendMode(d3d::BlendSrcAlpha, d3d::BlendInvSrcAlpha);
        // The batch's alpha test passes values greater than the reference, so 0 drops only fully
        // transparent pixels.
        setAlphaRef(0);
    }
    else if (transparent && builder->transparencyEnabled)
    {
        unrecorded::setAlphaBlendEnable(true);
        unrecorded::setDepthWriteEnable(writeDepth);
        unrecorded::setBlendMode(sourceBlend, destinationBlend);
        setAlphaRef(0);
    }
    else
    {
        unrecorded::setAlphaBlendEnable(blendForFade);
        // Sent although blending is usually off here: blendForFade may turn it on, and the pair of
        // an earlier transparent shader would still be set.
        unrecorded::setBlendMode(d3d::BlendSrcAlpha, d3d::BlendInvSrcAlpha);
        unrecorded::setDepthWriteEnable(writeDepth);
        setAlphaRef(alphaReference);
    }
    unrecorded::setCullMode(twosided ? d3d::CullNone : d3d::CullCcw);

    // A lightmap replaces vertex lighting: stage 0 then passes the plain texture on and stage 1
    // multiplies it by the lightmap, doubled. Transparent shaders keep their normal lighting.
    const bool lightmapInUse = builder->lightmapTexture && builder->lightmapEnabled && !transparent;
    if (lighting && !lightmapInUse)
    {
        unrecorded::setLightingEnable(true);
        setSpecularEnableUnrecorded(lightingSpecular);
        // The builder remembers the last material sent, so consecutive shaders with the same index
        // do not send it again. Equal materials share an index, which makes comparing indexes
        // enough.
        if (materialIndex != -1 && materialIndex != builder->currentMaterial)
        {
            setMaterialUnrecorded(builder->getMaterials()[size_t(materialIndex)]);
            builder->currentMaterial = materialIndex;
        }
        unrecorded::setColorCombine(0, d3d::TopModulate2x, d3d::TaTexture, d3d::TaDiffuse);
    }
    else
    {
        unrecorded::setLightingEnable(false);
        unrecorded::setColorCombine(0, d3d::TopSelectArg1, d3d::TaTexture, d3d::TaDiffuse);
        // A fading shader skips the lightmap because it needs stage 1 for the texture factor that
        // carries the fade.
        if (lightmapInUse && !textureFade)
        {
            unrecorded::setTexture(1, builder->lightmapTexture);
            unrecorded::setColorCombine(1, d3d::TopModulate2x, d3d::TaCurrent, d3d::TaTexture);
            return;
        }
    }

    if (envmap && builder->envMapTexture && !envMapSuppressed && !envMapsDisabled)
    {
        unrecorded::setTexture(1, builder->envMapTexture);
        unrecorded::setTextureTransformFlags(1, d3d::TtffCount3);
        // The coordinates are reflection vectors in camera space; the stage 1 texture matrix set
        // at the batch's start turns them into the map's space.
        unrecorded::setTexCoordIndex(1, d3d::TciCameraSpaceReflectionVector);
        unrecorded::setAlphaCombine(1, d3d::TopSelectArg1, d3d::TaCurrent, d3d::TaDiffuse);
        // The alpha from stage 0 weighs the base colour against the reflection: alpha 0.75 shows
        // three quarters base and one quarter environment map, alpha 1 no reflection.
        unrecorded::setColorCombine(1, d3d::TopBlendCurrentAlpha, d3d::TaCurrent, d3d::TaTexture);
        unrecorded::setColorCombine(2, d3d::TopDisable, d3d::TaCurrent, d3d::TaTexture);
        return;
    }
    unrecorded::setColorCombine(1, d3d::TopModulate, d3d::TaCurrent, d3d::TaTFactor);
    // A fade takes its alpha from the texture factor alone, other shaders multiply the two. With
    // texture alpha 0.5 and factor alpha 0.5 the results are 0.5 and 0.25.
    if (textureFade)
        unrecorded::setAlphaCombine(1, d3d::TopSelectArg1, d3d::TaTFactor, d3d::TaDiffuse);
    else
        unrecorded::setAlphaCombine(1, d3d::TopModulate, d3d::TaCurrent, d3d::TaTFactor);
    unrecorded::setColorCombine(2, d3d::TopDisable, d3d::TaCurrent, d3d::TaTexture);
    unrecorded::setAlphaCombine(2, d3d::TopDisable, d3d::TaCurrent, d3d::TaTexture);
}

void StandardMeshShader::endPass(u32)
{
    if (builder->materialSuppressed) return;
    if (twosided) unrecorded::setCullMode(d3d::CullCcw);
    if (textureFade) unrecorded::setAlphaCombine(0, d3d::TopSelectArg1, d3d::TaTexture, d3d::TaDiffuse);
    // Other passes do not set these two states, and the batch's reset list does not hold them.
    // Left as they are, a following lightmap would be sampled with reflection vectors.
    if (envmap)
    {
        unrecorded::setTextureTransformFlags(1, d3d::TtffDisable);
        unrecorded::setTexCoordIndex(1, 1);
    }
}

StandardMeshSubShaderBuilder::~StandardMeshSubShaderBuilder()
{
    // Every shader holds a reference to its builder: none is left here.
    for (StandardMeshShader* shader : shaders)
        shader->builder = nullptr;
}

IBase* StandardMeshSubShaderBuilder::queryInterface(u32 id)
{
    // The casts choose the base the pointer goes through; the IBase and ISubShaderBuilder ids give
    // the same one. No reference is added here.
    if (id == IBase::IID || id == ISubShaderBuilder::IID) return static_cast<ISubShaderBuilder*>(this);
    if (id == IStandardMeshSubShaderBuilder::IID) return static_cast<IStandardMeshSubShaderBuilder*>(this);
    return nullptr;
}

bool StandardMeshSubShaderBuilder::beginSubShader(const std::string& name, const std::string& argument)
{
    shaderName = name;
    variant = argument;
    // A syntax error can abandon a block before it ends, so leftovers are cleared here as well as
    // at the end.
    params.clear();
    return true;
}

u32 StandardMeshSubShaderBuilder::blendFactorOfName(const std::string& name)
{
    for (const MeshBlendName& b : meshBlendNames)
        if (equalsNoCase(name, b.name)) return b.factor;
    // Zero can mean "unknown" because Direct3D 8 blend factors start at 1.
    return 0;
}

// Entries are only appended here, so indexes already stored in shaders stay valid.
i32 StandardMeshSubShaderBuilder::findOrAddMaterial(const Material& material)
{
    for (size_t i = 0; i < materials.size(); ++i)
        if (sameMeshMaterial(materials[i], material)) return i32(i);
    materials.push_back(material);
    return i32(materials.size() - 1);
}

IShader* StandardMeshSubShaderBuilder::endSubShader()
{
    // The first block of a name wins, whatever its letter case: a later one gets the existing
    // shader with one more reference, and its own parameters are dropped.
    for (StandardMeshShader* existing : shaders)
    {
        if (!equalsNoCase(existing->name, shaderName)) continue;
        existing->addRef();
        params.clear();
        return existing;
    }
    auto* shader = new StandardMeshShader(this, shaderName);
    // The list takes no reference; the shader removes itself when its last one is released.
    shaders.push_back(shader);

    std::string textureName, blendSource, blendDestination;
    float alphaTestRef = 0.0f;
    Vec4 diffuse(1, 1, 1, 1), specular(1, 1, 1, 1);
    Material material;
    material.power = 20.0f;
    getString("texture", textureName);
    getBool("transparent", shader->transparent);
    getBool("lighting", shader->lighting);
    getBool("lightingSpecular", shader->lightingSpecular);
    getBool("twosided", shader->twosided);
    getBool("envmap", shader->envmap);
    getBool("textureFade", shader->textureFade);
    getBool("depthWrite", shader->depthWrite);
    getString("blendSrc", blendSource);
    getString("blendDest", blendDestination);
    getFloat("alphaTestRef", alphaTestRef);
    getVec4("materialDiffuse", diffuse);
    getVec4("materialSpecular", specular);
    getFloat("materialSpecularPower", material.power);

    if (shader->lighting)
    {
        material.diffuse = meshColorOf(diffuse);
        material.ambient = {1.0f, 1.0f, 1.0f, 1.0f};
        material.specular = meshColorOf(specular);
        material.emissive = {0.0f, 0.0f, 0.0f, 0.0f};
        shader->materialIndex = findOrAddMaterial(material);
    }
    // Nearest integer, halves to the even neighbour; the reference is a byte.
    const float reference = std::nearbyint(alphaTestRef * 255.0f);
    // The default 0 gives 0; 0.5 gives 127.5, which rounds to 128. Clamping comes before the cast
    // because a negative float has no defined conversion to an unsigned integer.
    shader->alphaReference = u32(std::clamp(reference, 0.0f, 255.0f));
    if (!textureName.empty())
        if (ITextureManager* textures = getTextureManager())
            shader->texture = textures->getTexture(textureName);
    for (auto [text, factor] : {std::pair{&blendSource, &shader->sourceBlend},
                                std::pair{&blendDestination, &shader->destinationBlend}})
    {
        // A name left out keeps the default factor silently; only one that is given but not
        // recognised is warned about.
        if (text->empty()) continue;
        if (const u32 f = blendFactorOfName(*text))
            *factor = f;
        else
            KV_LOG_AT(LogWarning) << "Shader " << shaderName << ": unknown blend name \"" << *text
                                  << "\", the default factor stays";
    }
    params.clear();
    return shader;
}

void StandardMeshSubShaderBuilder::forgetShader(StandardMeshShader* shader)
{
    auto it = std::find(shaders.begin(), shaders.end(), shader);
    if (it != shaders.end()) shaders.erase(it);
}

void StandardMeshSubShaderBuilder::beginBatch(IRenderView* view, bool suppressMaterial)
{
    // No index equals -1, so the first lit shader of the batch sends its material.
    currentMaterial = -1;
    pushStates();
    materialSuppressed = suppressMaterial;
    if (!suppressMaterial)
    {
        if (d3d::Device* device = getDevice()) device->setCurrentTexturePalette(0);
        Mat4 viewMatrix = view && view->getViewMatrix() ? *view->getViewMatrix() : Mat4::identity();
        // Reflection vectors are directions, so the camera's position is removed. The transpose of
        // the remaining rotation is its inverse and leads from camera space back to world space; a
        // half turn about Y is then multiplied in.
        viewMatrix.rows[3] = Vec4(0.0f, 0.0f, 0.0f, viewMatrix.rows[3].w);
        envMapMatrix.transpose(viewMatrix);
        Mat4 turn;
        turn.setRotationY(180.0f);
        envMapMatrix.setMul3x3(envMapMatrix, turn);

        // Looked up anew for each batch; when it stays null, passes with envmap set use the plain
        // texture factor path.
        envMapTexture = nullptr;
        if (IShaderManager* manager = getShaderManager())
            envMapTexture = manager->getParamTexture(manager->getParamIndex("envmap"));

        recording::setColorCombine(0, d3d::TopModulate2x, d3d::TaTexture, d3d::TaDiffuse);
        recording::setAlphaCombine(0, d3d::TopSelectArg1, d3d::TaTexture, d3d::TaDiffuse);
        recording::setBlendMode(d3d::BlendSrcAlpha, d3d::BlendInvSrcAlpha);
        // The test stays on for the whole batch, and passes change only its reference.
        recording::setAlphaTestEnable(true);
        recording::setAlphaTestFunc(d3d::CmpGreater);
        setTextureMatrix(1, envMapMatrix);
    }
    lockStates();
}

void StandardMeshSubShaderBuilder::endBatch()
{
    unlockStates();
    // Reset even for a suppressed batch, because its passes still set the stage 0 texture.
    scheduleStateReset(STexture0);
    scheduleStateReset(SWorldMatrix);
    if (!materialSuppressed)
        for (u32 id : meshMaterialResets)
            scheduleStateReset(id);
    popStates();
    // Cleared last, since the choice of resets above depends on how the batch was begun.
    materialSuppressed = false;
}
} // namespace vesk::tyr3::rend
