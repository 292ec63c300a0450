/*
 * Draws water patches in up to three passes: two scrolling texture layers, a specular highlight
 * from a half-vector cube map and a normal map, and an environment reflection. The builder owns
 * the textures, settings and matrices, while the shaders it hands out only choose which of its
 * pass setups to run. beginFrame() pushes the render states and computes the matrices and camera
 * height that the passes read, so passes belong between it and endFrame(), which pops the states.
 * A shader keeps the builder alive; the builder's shader map holds plain pointers that are removed
 * when a shader dies.
 */
#include "ENGINE/RendPCDX8/PatchSubShaderBuilder.h"

#include "ENGINE/RendPCDX8/CubeMaps.h"
#include "ENGINE/RendPCDX8/IRenderer.h"
#include "ENGINE/RendPCDX8/ManagerInterfaces.h"
#include "ENGINE/RendPCDX8/RenderStateSetters.h"
#include "ENGINE/RendPCDX8/RenderView.h"
#include "ENGINE/RendPCDX8/RendererModule.h"
#include "ENGINE/RendPCDX8/TextureInterfaces.h"
#include "foundation/ClassRegistry.h"
#include "foundation/Log.h"

#include <cmath>

namespace vesk::tyr3::rend
{
namespace
{
namespace d3d = platform::d3d8;

constexpr u32 WaterCubeMapEdge = 64;

ITerrainLevelSource*& terrainLevelSourceSlot()
{
    // A local static is initialised on first use, so a source can be set from another file's
    // start-up code.
    static ITerrainLevelSource* source = nullptr;
    return source;
}

// Row 2 carries the translation of two-dimensional texture coordinates.
void setWaterLayerMatrix(Mat4& m, float offset, const Vec2& direction, float tile)
{
    // The product is wrapped, not the offset. Dropping a whole number from the offset would shift
    // the layer by that number times the direction, which is seldom whole, and the water would
    // jump.
    m.rows[2].x = wrapWaterScroll(offset * direction.x);
    m.rows[2].y = wrapWaterScroll(offset * direction.y);
    // Only these four elements are written; the rest of the matrix keeps what it had.
    m.rows[0].x = tile;
    m.rows[1].y = tile;
}
} // namespace

KV_REGISTER_CLASS(rendererClasses, PatchSubShaderBuilder, CLSID_PatchSubShaderBuilder,
                  "vesk.tyr3.rend.SubShaderBuilder.Patch");

void setTerrainLevelSource(ITerrainLevelSource* source)
{
    terrainLevelSourceSlot() = source;
}

ITerrainLevelSource* getTerrainLevelSource()
{
    return terrainLevelSourceSlot();
}

float wrapWaterScroll(float offset)
{
    // Keeps the fraction once ten repeats are reached: 12.25 becomes 0.25 and -10.5 becomes -0.5,
    // while 9.75 stays. With wrapped addressing a whole repeat doesn't show, and small numbers
    // keep their precision.
    if (offset >= 10.0f || offset <= -10.0f) return offset - std::trunc(offset);
    return offset;
}

PatchTerrainShader::PatchTerrainShader(PatchSubShaderBuilder* owner) : builder(owner)
{
    // Keeps the builder alive as long as the shader, which reads its settings at each pass.
    builder->addRef();
}

u32 PatchTerrainShader::release()
{
    if (--refCount != 0) return refCount;
    // The map entry must go while the builder is still held, because the release after it may
    // destroy the builder.
    builder->forgetShader(this);
    builder->release();
    delete this;
    return 0;
}

IBase* PatchTerrainShader::queryInterface(u32 id)
{
    return id == IBase::IID || id == IShader::IID ? this : nullptr;
}

u32 PatchTerrainShader::getPassCount()
{
    // The base pass is always there; the specular and reflection passes count only while enabled,
    // so the number can change between frames.
    return 1 + (builder->getSpecularEnable() ? 1 : 0) + (builder->getEnvMapEnable() ? 1 : 0);
}

void PatchTerrainShader::beginPass(u32 pass)
{
    // Pass numbers are consecutive for the caller. With only the reflection enabled there are two
    // passes, and pass 1 has to mean the reflection setup.
    if (pass == 1 && !builder->getSpecularEnable()) pass = 2;
    if (pass == 0) builder->setupBasePass();
    if (pass == 1) builder->setupSpecularPass();
    if (pass == 2) builder->setupReflectionPass();
}

PatchSubShaderBuilder::~PatchSubShaderBuilder()
{
    // Shaders hold references to the builder, so none is left by the time this runs.
    if (halfVectorMap) halfVectorMap->release();
    for (int slot = 3; slot >= 0; --slot)
        if (textures[slot]) textures[slot]->release();
}

IBase* PatchSubShaderBuilder::queryInterface(u32 id)
{
    if (id == IBase::IID || id == ISubShaderBuilder::IID) return static_cast<ISubShaderBuilder*>(this);
    if (id == IPatchSubShaderBuilder::IID) return static_cast<IPatchSubShaderBuilder*>(this);
    return nullptr;
}

bool PatchSubShaderBuilder::beginSubShader(const std::string& name, const std::string& argument)
{
    // Rejected arguments leave the name, variant and parameters of the previous sub-shader
    // untouched.
    if (!equalsNoCase(argument, "Mask") && !equalsNoCase(argument, "Single") &&
        !equalsNoCase(argument, "Water"))
        return false;
    shaderName = name;
    variant = argument;
    params.clear();
    return true;
}

IShader* PatchSubShaderBuilder::endSubShader()
{
    // Shaders are shared by name alone. The slot is a reference into the map, so a new shader is
    // stored by the assignment; an existing one gains a reference for the caller.
    PatchTerrainShader*& slot = shaders[shaderName];
    if (slot)
        slot->addRef();
    else
        slot = new PatchTerrainShader(this);
    params.clear();
    return slot;
}

void PatchSubShaderBuilder::forgetShader(PatchTerrainShader* shader)
{
    for (auto it = shaders.begin(); it != shaders.end(); ++it)
    {
        // Searched by pointer, since a shader doesn't store its name. The loop has to end after
        // the erase, which invalidates the iterator.
        if (it->second != shader) continue;
        shaders.erase(it);
        return;
    }
    KV_LOG_ERROR << "Couldn't remove PatchTerrainShader from shader list";
}

u32 PatchSubShaderBuilder::reset()
{
    // The cube map isn't rebuilt here. Any nonzero direction set next differs from this one and
    // triggers the rebuild.
    lightDirection = Vec3(0.0f, 0.0f, 0.0f);
    frameTime = 0.0f;
    return 0;
}

void PatchSubShaderBuilder::setScrollDirection(u32 layer, const Vec2& direction)
{
    // The index isn't checked; layers 0 and 1 are the base textures and 2 is the normal map.
    Vec2& d = scrollDirection[layer];
    d = direction;
    const float l = d.lengthSquared();
    // Stores a unit vector so that speed alone sets the pace: (3, 4) has squared length 25 and
    // becomes (0.6, 0.8). The near-zero test squares the epsilon because l is a squared length; a
    // direction that short becomes zero instead of being divided by almost nothing.
    if (std::fabs(l - 1.0f) < Math::FloatEpsilon) return;
    if (l < Math::FloatEpsilon * Math::FloatEpsilon)
        d = Vec2(0.0f, 0.0f);
    else
        d *= 1.0f / std::sqrt(l);
}

void PatchSubShaderBuilder::setLightDirection(const Vec3& direction)
{
    // An unchanged direction returns early, so calling this every frame costs a rebuild only when
    // the light moves.
    if (direction == lightDirection) return;
    lightDirection = direction;
    rebuildHalfVectorMap();
}

void PatchSubShaderBuilder::setSpecularStreakFactor(float value)
{
    if (value == streakFactor) return;
    streakFactor = value;
    rebuildHalfVectorMap();
}

void PatchSubShaderBuilder::rebuildHalfVectorMap()
{
    // The streak factor scales only the vertical part of the light: with 0.5, a y of -0.8 goes in
    // as -0.4. The stored direction stays unscaled, so a later factor starts from the true one.
    Vec3 light(lightDirection.x, lightDirection.y * streakFactor, lightDirection.z);
    ITexture* rebuilt = makeNormalizedHalfVectorCubeMap(WaterCubeMapEdge, TF_ARGB_8888, &light, false);
    if (halfVectorMap) halfVectorMap->release();
    halfVectorMap = rebuilt;
    ++cubeMapBuilds;
}

void PatchSubShaderBuilder::loadTexture(u32 slot, const std::string& name)
{
    ITexture*& texture = textures[slot];
    // An empty name changes nothing, and neither does the name already loaded. An empty slot is
    // tried again even under the same name.
    if (name.empty() || (texture && equalsNoCase(name, textureNames[slot]))) return;
    ITextureManager* manager = getTextureManager();
    if (!manager) return;
    // The override is global to the manager and is set back to -1 at the end, so no path in
    // between may return.
    manager->setSkipMipmapsOverride(0);
    if (ITexture* loaded = manager->getTexture(name))
    {
        // A copy of our own with the full mip chain, whatever the loaded one has.
        ITexture* copy = nullptr;
        ITexture2D* loaded2D = queryInterfaceAs<ITexture2D>(loaded);
        IRenderer* renderer = getRenderer();
        if (loaded2D && renderer)
        {
            copy = renderer->createTexture(loaded2D->getWidth(), loaded2D->getHeight(), 0,
                                           loaded->getFormat(), loaded->getFlags(), "", nullptr);
            // A copy that can't be filled is dropped. The slot then ends up empty, as its earlier
            // texture is released below.
            if (copy && !manager->loadInto(name, copy))
            {
                copy->release();
                copy = nullptr;
            }
        }
        else
        {
            copy = loaded; // not a 2D texture: used as loaded
            // Balances the release of the loaded texture below, so the slot keeps a reference of
            // its own.
            copy->addRef();
        }
        // Reached only when the name was found; a missing texture leaves the slot's earlier one in
        // place.
        if (texture) texture->release();
        texture = copy;
        loaded->release();
        if (texture) textureNames[slot] = name;
    }
    else if (!manager->isDisabled())
    {
        // A program that draws nothing (a dedicated server) loads no texture: nothing is missing.
        KV_LOG_AT(LogWarning) << "Water texture \"" << name << "\" not found";
    }
    // The specular pass needs a normal map, so an empty slot falls back to a stock one. The slot
    // keeps the reference getTexture() returned.
    if (slot == TexNormalMap && !texture) texture = manager->getTexture("texture/normalmap");
    manager->setSkipMipmapsOverride(-1);
}

ITexture* PatchSubShaderBuilder::reflectionTexture() const
{
    // The builder's own map wins over the shader manager's "envmap" parameter. The result may be
    // null, and no reference is added for the caller.
    if (textures[TexEnvMap]) return textures[TexEnvMap];
    IShaderManager* manager = getShaderManager();
    return manager ? manager->getParamTexture(manager->getParamIndex("envmap")) : nullptr;
}

void PatchSubShaderBuilder::beginFrame(IRenderView* view)
{
    // Read before any state changes, since the shares below are computed from the scene's own fog
    // colour.
    const Color32 fog = RenderStateCache::deviceShadow().fogColor;
    pushStates();
    if (specularEnabled || envMapEnabled)
    {
        // The extra passes add their own fog: each pass gets its share.
        const float k = specularEnabled && envMapEnabled ? 1.0f / 3.0f : 1.0f / 2.0f;
        // With both extra passes on, a channel of 255 becomes 85 in each of three passes; with one
        // it becomes 127 in each of two. The extra passes add to the picture, so full fog in each
        // would come out too bright.
        auto share = [k](u32 channel) { return u8(float(channel & 0xFF) / 255.0f * k * 255.0f); };
        setFogColor(Color32(share(fog.value >> 16), share(fog.value >> 8), share(fog.value), 255));
    }
    recording::setLightingEnable(false);
    recording::setAlphaBlendEnable(true);
    setAlphaTestRef(0);
    recording::setCullMode(d3d::CullNone);

    // Offsets advance by the frame time at each call, so a second call in the same frame would
    // double the scroll speed.
    scrollOffset[0] += scrollSpeed[0] * frameTime;
    scrollOffset[1] += scrollSpeed[1] * frameTime;
    setWaterLayerMatrix(layerMatrix[0], scrollOffset[0], scrollDirection[0], tile[0]);
    setWaterLayerMatrix(layerMatrix[1], scrollOffset[1], scrollDirection[1], tile[1]);
    // Layer 2 moves the normal map, which only the specular pass uses.
    if (specularEnabled)
    {
        scrollOffset[2] += scrollSpeed[2] * frameTime;
        setWaterLayerMatrix(layerMatrix[2], scrollOffset[2], scrollDirection[2], tile[2]);
    }

    const Mat4& viewMatrix = view && view->getViewMatrix() ? *view->getViewMatrix() : Mat4::identity();
    // The device generates reflection vectors in camera space, while the cube maps are fixed to
    // the world; the inverse view rotation brings them back. The inverse used holds only for a
    // view matrix without scaling.
    reflectionMatrix.setInverseOrthonormal(viewMatrix);
    Mat4 turn;
    turn.setRotationY(180.0f);
    reflectionMatrix.setMul3x3(reflectionMatrix, turn);

    float cameraY = 0.0f;
    // Measured from the main view, even when another view is being drawn. Without a camera or a
    // level source the missing height counts as 0.
    if (IRenderView* main = getMainRenderView(); main && main->getCameraMatrix())
        cameraY = main->getCameraMatrix()->rows[3].y;
    ITerrainLevelSource* ground = getTerrainLevelSource();
    // The absolute value treats a camera below the level like one the same distance above.
    cameraHeight = std::fabs(cameraY - (ground ? ground->getTerrainLevel(0.0f, 0.0f) : 0.0f));
}

void PatchSubShaderBuilder::endFrame()
{
    popStates();
}

void PatchSubShaderBuilder::setupBasePass()
{
    recording::setTextureAddressMode(0, d3d::TaddressWrap, d3d::TaddressWrap, d3d::TaddressClamp);
    recording::setTextureAddressMode(1, d3d::TaddressWrap, d3d::TaddressWrap, d3d::TaddressClamp);
    recording::setBlendMode(d3d::BlendSrcAlpha, d3d::BlendInvSrcAlpha);
    recording::setColorCombine(0, d3d::TopModulate, d3d::TaTexture, d3d::TaDiffuse);
    recording::setAlphaCombine(0, d3d::TopModulate, d3d::TaTexture, d3d::TaDiffuse);
    // Stage 0 is the first layer times the vertex colour; the second layer is then added to it or
    // multiplied with it. Alpha is multiplied in both stages and drives the blend with the
    // background.
    recording::setColorCombine(1, addBlendEnabled ? d3d::TopAdd : d3d::TopModulate, d3d::TaTexture,
                               d3d::TaCurrent);
    recording::setAlphaCombine(1, d3d::TopModulate, d3d::TaTexture, d3d::TaCurrent);
    recording::setColorCombine(2, d3d::TopDisable, d3d::TaTexture, d3d::TaCurrent);
    recording::setAlphaCombine(2, d3d::TopDisable, d3d::TaTexture, d3d::TaCurrent);
    recording::setTexture(0, textures[TexLayer1]);
    recording::setTexture(1, textures[TexLayer2]);
    recording::setTextureTransformFlags(0, d3d::TtffCount2);
    setTextureMatrix(0, layerMatrix[0]);
    // With this flag stage 1 gets no transform or coordinate setup here, so only the first layer's
    // matrix is set.
    if (useATIWin98Fix) return;
    recording::setTextureTransformFlags(1, d3d::TtffCount2);
    setTextureMatrix(1, layerMatrix[1]);
    // Both layers read the same coordinate set and differ only by their matrices.
    recording::setTexCoordIndex(1, 0);
}

void PatchSubShaderBuilder::setupSpecularPass()
{
    recording::setTextureAddressMode(0, d3d::TaddressWrap, d3d::TaddressWrap, d3d::TaddressWrap);
    recording::setTextureAddressMode(1, d3d::TaddressWrap, d3d::TaddressWrap, d3d::TaddressClamp);
    recording::setColorCombine(0, d3d::TopSelectArg1, d3d::TaTexture, d3d::TaTexture);
    // Stage 0 looks up the half vector by reflection direction, and stage 1 takes its dot product
    // with the normal map to give the highlight's strength. Stage 2 then tints it with the texture
    // factor.
    recording::setColorCombine(1, d3d::TopDotProduct3, d3d::TaTexture, d3d::TaCurrent);
    recording::setColorCombine(2, d3d::TopModulate, d3d::TaTFactor, d3d::TaCurrent);
    recording::setColorCombine(3, d3d::TopDisable, d3d::TaTFactor, d3d::TaCurrent);
    // Alpha stays the vertex alpha throughout, so the added highlight fades where the water does.
    for (u32 stage = 0; stage < 3; ++stage)
        recording::setAlphaCombine(stage, d3d::TopSelectArg1, d3d::TaDiffuse, d3d::TaDiffuse);
    recording::setAlphaCombine(3, d3d::TopDisable, d3d::TaDiffuse, d3d::TaDiffuse);
    recording::setTexture(0, halfVectorMap);
    recording::setTexture(1, textures[TexNormalMap]);
    recording::setTextureTransformFlags(0, d3d::TtffCount3);
    setTextureMatrix(0, reflectionMatrix);
    recording::setTexCoordIndex(0, d3d::TciCameraSpaceReflectionVector);
    if (!useATIWin98Fix)
    {
        setTextureMatrix(1, layerMatrix[2]);
        recording::setTexCoordIndex(1, 0);
    }
    recording::setTextureFactor(Color32::fromVec3(specularColor));
    recording::setBlendMode(d3d::BlendSrcAlpha, d3d::BlendOne);
    // Sharpens the normal map near the water and fades to no bias with height: 0 gives -5, 10
    // gives -2, and from about 16.7 up it is held at 0 so the map never gets blurrier than normal.
    const float bias = cameraHeight * 0.3f - 5.0f;
    recording::setTextureMipmapBias(1, bias > 0.0f ? 0.0f : bias);
}

void PatchSubShaderBuilder::setupReflectionPass()
{
    recording::setTextureFactor(Color32::fromVec3(envmapColor));
    setTextureMatrix(0, reflectionMatrix);
    // Needs only stage 0, reflection times colour. Disabling stage 1 also cuts off the later
    // stages that the specular pass may have left on.
    recording::setTexture(0, reflectionTexture());
    recording::setTextureTransformFlags(0, d3d::TtffCount3);
    recording::setTexCoordIndex(0, d3d::TciCameraSpaceReflectionVector);
    recording::setColorCombine(0, d3d::TopModulate, d3d::TaTexture, d3d::TaTFactor);
    recording::setAlphaCombine(0, d3d::TopDisable, d3d::TaTexture, d3d::TaTFactor);
    recording::setColorCombine(1, d3d::TopDisable, d3d::TaTexture, d3d::TaCurrent);
    // Added at full strength whatever the alpha, so envmapColor alone controls how strong the
    // reflection is.
    recording::setBlendMode(d3d::BlendOne, d3d::BlendOne);
}
} // namespace vesk::tyr3::rend
