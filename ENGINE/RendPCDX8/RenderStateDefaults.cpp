// The base frame of the render-state cache, the light conversion, the default projection
// and the state names.
#include "ENGINE/RendPCDX8/RenderStateCache.h"

#include "ENGINE/RendPCDX8/RendererInterfaces.h"

#include <cmath>
#include <ostream>

namespace vesk::tyr3::rend
{
namespace d3d = platform::d3d8;

// Pushes one frame and then writes the defaults into it. No pop follows, so the frame is still on
// the stack on return, and a second call would put another frame on top of the first. Mostly the
// recording setters are used, which is why some calls go to RenderStateCache and others to the
// plain functions: picking the wrong one of a pair would change the state without recording it in
// this frame.
void setDefaultStates()
{
    pushStates();

    setWorldMatrix(Mat4::identity());
    setViewMatrix(Mat4::identity());

    setAlphaBlendEnable(false);
    RenderStateCache::setAlphaTestEnable(false);
    RenderStateCache::setAlphaTestFunc(d3d::CmpAlways);
    setAlphaTestRef(0);

    setBlendMode(d3d::BlendOne, d3d::BlendZero);
    setBlendOp(d3d::BlendOpAdd);
    // No value is chosen for the blend colour; the state is just recorded in the new frame. The
    // palettes, SShadowOnlyFlag and SLineWidth are handled the same way further down.
    RenderStateCache::recordState(SBlendColor);

    RenderStateCache::setDepthWriteEnable(true);
    setDepthFunc(d3d::CmpLessEqual);
    setDepthBias(0);
    setDepthBufferMode(d3d::ZbTrue);

    setStencilEnable(false);
    setStencilPassOp(d3d::StencilKeep);
    setStencilFunc(d3d::CmpAlways);
    setStencilTestValue(0);

    setLightingEnable(false);
    setSpecularEnable(false);
    setNormalizeNormalsEnable(true);
    setLocalViewerEnable(true);

    setAmbient(Color32::fromVec3(Vec3(0.2f, 0.2f, 0.2f)));
    setShadeMode(1);

    // A white material without emission. Together with the sources set below, it lets lit geometry
    // take its colours from the material and not from the vertices until a caller changes a
    // source.
    Material material;
    material.diffuse = material.ambient = material.specular = {1.0f, 1.0f, 1.0f, 1.0f};
    material.emissive = {0.0f, 0.0f, 0.0f, 0.0f};
    material.power = 20.0f;
    setMaterial(material);
    for (u32 colorIndex = 0; colorIndex < 4; ++colorIndex)
        setMaterialSource(colorIndex, d3d::McsMaterial);

    // Each slot gets a straight-down direction of unit length, so that no light is left with a
    // zero vector. The fields not set here keep what LightDesc starts with.
    for (u32 slot = 0; slot < CacheLightCount; ++slot)
    {
        LightDesc light;
        light.position = Vec3(0.0f, 0.0f, 0.0f);
        light.direction = Vec3(0.0f, -1.0f, 0.0f);
        setLight(slot, light);
    }
    // The lights are switched off in a second pass, after all slots have a description.
    for (u32 slot = 0; slot < CacheLightCount; ++slot)
        setLightEnable(slot, false);

    // Fog is off, so the equal start and end do no harm here. A caller that turns linear fog on
    // has to set a real range first, because the linear formula divides by end minus start. The
    // density matters to the exponential modes only.
    setFogEnable(false);
    setFogTableMode(d3d::FogLinear);
    setFogVertexMode(d3d::FogLinear, false);
    setFogStart(0.0f);
    setFogEnd(0.0f);
    setFogDensity(1.0f);
    setFogColor(Color32(255, 255, 255, 0));

    setPointSpriteEnable(false);
    setPointSpriteScaleEnable(false);
    setPointSpriteSize(1.0f);
    setPointSpriteSizeMin(1.0f);
    setPointSpriteSizeMax(64.0f);
    // With A = 1 and B = C = 0 the distance drops out of Direct3D's point scaling formula, so
    // sprites keep one size at any depth even if scaling is enabled.
    setPointSpriteScaleA(1.0f);
    setPointSpriteScaleB(0.0f);
    setPointSpriteScaleC(0.0f);

    // The result code can be ignored because 0.1 and 2000 pass the range check in setPerspective.
    // The 0.75 is height over width, as for a 4:3 picture.
    Mat4 projection;
    setPerspective(projection, 60.0f * Math::DegToRad, 0.75f, 0.1f, 2000.0f);
    setProjectionMatrix(projection);

    RenderStateCache::setCullMode(d3d::CullCcw);
    setFillMode(d3d::FillSolid);

    for (u32 stage = 0; stage < CacheStageCount; ++stage)
    {
        // Only stage 0 produces colour, as texture times diffuse. Direct3D stops at the first
        // disabled stage, so a caller that wants a second texture has to enable stage 1 before
        // stage 2. The arguments are set for the disabled stages too, so that their whole state is
        // known.
        u32 op = stage == 0 ? d3d::TopModulate : d3d::TopDisable;
        RenderStateCache::setColorCombine(stage, op, d3d::TaTexture, d3d::TaDiffuse);
        RenderStateCache::setAlphaCombine(stage, op, d3d::TaTexture, d3d::TaDiffuse);
        setTexture(stage, nullptr);
        // The ids of a per-stage state follow one another, so the id for a stage is the stage 0 id
        // plus the stage number.
        RenderStateCache::recordState(STexturePalette0 + stage);
        // Stage n reads texture coordinate set n.
        RenderStateCache::setTexCoordIndex(stage, stage);
        setTextureFilter(stage, d3d::TexfLinear, d3d::TexfLinear, d3d::TexfLinear);
        setTextureAddressMode(stage, d3d::TaddressWrap, d3d::TaddressWrap, d3d::TaddressWrap);
        RenderStateCache::setTextureTransformFlags(stage, d3d::TtffDisable);
        setTextureMipmapBias(stage, 0.0f);
        setTextureMatrix(stage, Mat4::identity());
    }

    RenderStateCache::setTextureFactor(Color32(0u));
    RenderStateCache::setVertexShader(nullptr);
    setPixelShader(nullptr);
    // The four low bits stand for red, green, blue and alpha, so 0xF writes all channels.
    setColorWrite(0xF);
    RenderStateCache::recordState(SShadowOnlyFlag);
    RenderStateCache::recordState(SLineWidth);
}

// Overwrites the whole of out, so nothing survives from an earlier light. Types 0, 1 and 2 become
// directional, point and spot. Any other type keeps 0, which is not a Direct3D light type, with
// just the colours filled in.
void lightDescToDevice(const LightDesc& light, d3d::Light& out)
{
    out = d3d::Light();
    out.type = 0;
    out.diffuse = {light.diffuse.x, light.diffuse.y, light.diffuse.z, 0.0f};
    out.specular = {light.specular.x, light.specular.y, light.specular.z, 0.0f};
    out.ambient = {light.ambient.x, light.ambient.y, light.ambient.z, 0.0f};
    const d3d::Vector3 position{light.position.x, light.position.y, light.position.z};
    const d3d::Vector3 direction{light.direction.x, light.direction.y, light.direction.z};
    switch (light.type)
    {
    case 0:
        out.type = d3d::LightDirectional;
        // A directional light has no place or reach, so position, range and attenuation stay as
        // d3d::Light() made them.
        out.direction = direction;
        break;
    case 1:
    case 2:
        out.type = light.type == 1 ? d3d::LightPoint : d3d::LightSpot;
        out.position = position;
        out.range = light.range; // a spot light without a range would light nothing
        // Direct3D divides the light by a0 + a1 * d + a2 * d * d at distance d. For example,
        // factors 0, 0.1 and 0 give half strength at distance 20.
        out.attenuation0 = light.attenuation0;
        out.attenuation1 = light.attenuation1;
        out.attenuation2 = light.attenuation2;
        if (light.type == 2)
        {
            // The cone fields apply to spot lights alone. Direct3D takes theta as the full inner
            // angle and phi as the full outer one, both in radians, and expects theta not to
            // exceed phi.
            out.direction = direction;
            out.falloff = light.falloff;
            out.theta = light.theta;
            out.phi = light.phi;
        }
        break;
    default:
        break;
    }
}

// Builds a left-handed projection for row vectors, with depth running from 0 to 1. Here
// farDistance is measured from the eye, unlike the far plane of IRenderView, which is measured
// from the near plane. When the range is empty or reversed it returns -20000 and leaves m as it
// was, so a caller with variable distances should check the result.
int setPerspective(Mat4& m, float fieldOfView, float aspect, float nearDistance, float farDistance)
{
    if (farDistance - nearDistance < Math::FloatEpsilon) return -20000;
    float half = Math::clampAngle(fieldOfView * 0.5f);
    // The cotangent of the half angle is the vertical scale: a half angle of 30 degrees gives
    // about 1.732. The horizontal scale is that times aspect, so 0.75 gives about 1.299.
    float c = std::cos(half) / std::sin(half);
    // With near 1 and far 11, q is 1.1. A point at z = 1 gets depth 1.1 - 1.1 = 0, and one at z =
    // 11 gets (12.1 - 1.1) / 11 = 1.
    float q = farDistance / (farDistance - nearDistance);
    m = Mat4(Vec4(c * aspect, 0.0f, 0.0f, 0.0f), Vec4(0.0f, c, 0.0f, 0.0f), Vec4(0.0f, 0.0f, q, 1.0f),
             Vec4(0.0f, 0.0f, -q * nearDistance, 0.0f));
    return 0;
}

namespace
{
// Indexed directly by state id, so the order must follow the ids exactly: id 4 prints SBlendMode.
// The null entry at 36 keeps the later names in place and sends that id on to the other tests in
// printStateName.
const char* const plainNames[] = {"SVertexShader",
                                  "SPixelShader",
                                  "SVertexShaderConstant",
                                  "SPixelShaderConstant",
                                  "SBlendMode",
                                  "SBlendOp",
                                  "SBlendColor",
                                  "SAlphaBlendEnable",
                                  "SAlphaTestEnable",
                                  "SAlphaTestRef",
                                  "SAlphaTestFunc",
                                  "SDepthBufferMode",
                                  "SDepthWriteEnable",
                                  "SDepthBias",
                                  "SDepthFunc",
                                  "SStencilEnable",
                                  "SStencilPassOp",
                                  "SStencilFunc",
                                  "SStencilTestValue",
                                  "SWorldMatrix",
                                  "SViewMatrix",
                                  "SProjectionMatrix",
                                  "SCullMode",
                                  "SFillMode",
                                  "SLightingEnable",
                                  "SSpecularEnable",
                                  "SMaterial",
                                  "SBackMaterial",
                                  "SMaterialSource",
                                  "SShadeMode",
                                  "STwosidedLightingEnable",
                                  "SNormalizeNormalsEnable",
                                  "SLocalViewerEnable",
                                  "SAmbient",
                                  "SBackAmbient",
                                  "SColorWrite",
                                  nullptr,
                                  "SFogEnable",
                                  "SFogVertexMode",
                                  "SFogTableMode",
                                  "SFogStart",
                                  "SFogEnd",
                                  "SFogDensity",
                                  "SFogColor",
                                  "SPointSpriteEnable",
                                  "SPointSpriteScaleEnable",
                                  "SPointSpriteSize",
                                  "SPointSpriteSizeMin",
                                  "SPointSpriteSizeMax",
                                  "SPointSpriteScaleA",
                                  "SPointSpriteScaleB",
                                  "SPointSpriteScaleC"};

// A block of CacheStageCount consecutive ids, one per texture stage, that share a name.
struct StageRun
{
    u32 first;
    const char* name;
};
const StageRun stageRuns[] = {
    {STexture0, "STexture"},
    {SColorCombine0, "SColorCombine"},
    {SAlphaCombine0, "SAlphaCombine"},
    {STexturePalette0, "STexturePalette"},
    {STextureFilter0, "STextureFilter"},
    {STextureCoord0, "STextureCoord"},
    {STextureTransform0, "STextureTransform"},
    {STextureAddressMode0, "STextureAddressMode"},
    {STextureMatrix0, "STextureMatrix"},
    {STextureAlphaKill0, "STextureAlphaKill"},
    {STextureMipmapBias0, "STextureMipmapBias"},
    {SBumpEnvLumScale0, "SBumpEnvLumScale"},
    {SBumpEnvLumOffset0, "SBumpEnvLumOffset"},
    {SBumpEnvDuDvMatrix0, "SBumpEnvDuDvMatrix"},
};
} // namespace

// Tries the direct table, then single ids, then the stage runs, and returns the stream so that
// calls can be chained.
std::ostream& printStateName(std::ostream& out, u32 id)
{
    // The bound is tested before the table is read, and the null test keeps a null string from
    // reaching the stream.
    if (id < sizeof plainNames / sizeof plainNames[0] && plainNames[id]) return out << plainNames[id];
    if (id == SLight) return out << "SLight";
    if (id == SLightEnable) return out << "SLightEnable";
    if (id == STextureFactor) return out << "STextureFactor";
    // The stage number is appended to the name, so STexture0 + 2 prints "STexture2". The
    // subtraction binds tighter than the stream operator and cannot wrap, since id >= run.first
    // was tested first.
    for (const StageRun& run : stageRuns)
        if (id >= run.first && id < run.first + CacheStageCount) return out << run.name << id - run.first;
    if (id == SFrontFaceVertexOrder) return out << "SFrontFaceVertexOrder";
    if (id == SLineWidth) return out << "SLineWidth";
    if (id == SLineAntialiasingEnable) return out << "SLineAntialiasingEnable";
    // An id without a name still prints its number, so the output stays useful when a state is
    // added but not named here.
    return out << "Unknown State " << id;
}
} // namespace vesk::tyr3::rend
