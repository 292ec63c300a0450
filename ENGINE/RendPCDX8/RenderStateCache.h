// The render-state cache: all drawing code sets device state through it.
//
// It keeps a shadow of what the device was last sent and skips every call that would change
// nothing; it gives drawing code a stack of state frames whose changes are put back, lazily,
// at the next draw after the frame is closed; and it names each state by one of
// 128 engine state ids (StateId).
//
//   rend::pushStates();
//   rend::setBlendMode(BlendSrcAlpha, BlendInvSrcAlpha);   // recording setter
//   rend::setTexture(0, texture);
//   renderer->drawPrimitive(...);                          // applyStates runs first
//   rend::popStates();                                     // restores wait for the next draw
//
// Each state has a recording setter (records the state in the current frame, so that a pop
// restores it) and an unrecorded setter (device and shadow only, true when it sent
// something). Code that drives the device itself after a pop brackets itself with
// lockStates/unlockStates. The cache is rebuilt by initStates once the device exists and
// after every reset; the defaults it sends are those of setDefaultStates. Main thread only.
#pragma once

#include "ENGINE/RendPCDX8/RendererTypes.h"
#include "foundation/MathTypes.h"
#include "platform/d3d8/Types.h"

#include <iosfwd>

namespace platform::d3d8
{
class Device;
class BaseTexture;
} // namespace platform::d3d8

namespace vesk::tyr3::rend
{
class IRenderer;
class ITexture;
class IVertexShaderProgram;
class IPixelShaderProgram;

// Engine state ids.
enum StateId : u32
{
    SVertexShader = 0,
    SPixelShader = 1,
    SVertexShaderConstant = 2,
    SPixelShaderConstant = 3,
    SBlendMode = 4,
    SBlendOp = 5,
    SBlendColor = 6,
    SAlphaBlendEnable = 7,
    SAlphaTestEnable = 8,
    SAlphaTestRef = 9,
    SAlphaTestFunc = 10,
    SDepthBufferMode = 11,
    SDepthWriteEnable = 12,
    SDepthBias = 13,
    SDepthFunc = 14,
    SStencilEnable = 15,
    SStencilPassOp = 16,
    SStencilFunc = 17,
    SStencilTestValue = 18,
    SWorldMatrix = 19,
    SViewMatrix = 20,
    SProjectionMatrix = 21,
    SCullMode = 22,
    SFillMode = 23,
    SLightingEnable = 24,
    SSpecularEnable = 25,
    SMaterial = 26,
    SBackMaterial = 27,
    SMaterialSource = 28,
    SShadeMode = 29,
    STwosidedLightingEnable = 30,
    SNormalizeNormalsEnable = 31,
    SLocalViewerEnable = 32,
    SAmbient = 33,
    SBackAmbient = 34,
    SColorWrite = 35,
    SShadowOnlyFlag = 36, // a flag kept in the shadow and the frames only, never sent
    SFogEnable = 37,
    SFogVertexMode = 38,
    SFogTableMode = 39,
    SFogStart = 40,
    SFogEnd = 41,
    SFogDensity = 42,
    SFogColor = 43,
    SPointSpriteEnable = 44,
    SPointSpriteScaleEnable = 45,
    SPointSpriteSize = 46,
    SPointSpriteSizeMin = 47,
    SPointSpriteSizeMax = 48,
    SPointSpriteScaleA = 49,
    SPointSpriteScaleB = 50,
    SPointSpriteScaleC = 51,
    SLight = 52,       // 52-59, one per light slot
    SLightEnable = 60, // 60-67
    STextureFactor = 68,
    STexture0 = 69,            // 69-72
    SColorCombine0 = 73,       // 73-76
    SAlphaCombine0 = 77,       // 77-80
    STexturePalette0 = 81,     // 81-84
    STextureFilter0 = 85,      // 85-88
    STextureCoord0 = 89,       // 89-92
    STextureTransform0 = 93,   // 93-96
    STextureAddressMode0 = 97, // 97-100
    STextureMatrix0 = 101,     // 101-104
    STextureAlphaKill0 = 105,  // 105-108
    STextureMipmapBias0 = 109, // 109-112
    SBumpEnvLumScale0 = 113,
    SBumpEnvLumOffset0 = 117,
    SBumpEnvDuDvMatrix0 = 121,
    SFrontFaceVertexOrder = 125,
    SLineWidth = 126,
    SLineAntialiasingEnable = 127,
};
constexpr u32 StateCount = 128;
constexpr u32 CacheStageCount = 4;
constexpr u32 CacheLightCount = 8;
constexpr u32 MaxStateFrames = 15;

// A colour as the device takes it: alpha, red, green, blue from the high byte down.
struct Color32
{
    u32 value = 0;

    Color32() = default;
    explicit Color32(u32 argb) : value(argb) {}
    Color32(u8 red, u8 green, u8 blue, u8 alpha)
        : value((u32(alpha) << 24) | (u32(red) << 16) | (u32(green) << 8) | u32(blue))
    {
    }
    // Components clamped to [0, 1], times 255, truncated; alpha 255.
    static Color32 fromVec3(const Vec3& color);
    bool operator==(const Color32&) const = default;
};

// An engine light.
struct LightDesc
{
    u32 type = 0; // 0 directional, 1 point, 2 spot
    Vec3 position;
    Vec3 direction;
    Vec3 diffuse{1.0f, 1.0f, 1.0f};
    Vec3 specular{1.0f, 1.0f, 1.0f};
    Vec3 ambient{0.0f, 0.0f, 0.0f};
    float range = 1000.0f;
    float falloff = 0.0f;
    float attenuation0 = 0.0f;
    float attenuation1 = 0.0f;
    float attenuation2 = 0.0f;
    float theta = 0.0f;
    float phi = 0.0f;
};

using Material = platform::d3d8::Material;

// The value fields of every state, plus the changed flags of one frame.
struct StateFrame
{
    u8 changed[StateCount];
    u32 changedIds[StateCount];
    u32 changedCount;

    Mat4 world, view, projection;
    u8 alphaTestEnable;
    u32 alphaFunc, alphaRef;
    u8 alphaBlendEnable;
    u32 srcBlend, destBlend;
    u32 blendOp;
    Color32 blendColor;
    u32 depthFunc;
    u8 depthWriteEnable;
    u32 depthBias;
    u32 depthBufferMode;
    u8 stencilEnable;
    u32 stencilPassOp, stencilFunc, stencilRef;
    u8 lightingEnable, specularEnable, normalizeNormalsEnable, localViewerEnable;
    Color32 ambient;
    u32 shadeMode;
    Material material;
    u32 materialColorIndex, materialSource;
    LightDesc lights[CacheLightCount];
    u8 lightEnable[CacheLightCount];
    u8 fogEnable;
    u32 fogTableMode;
    u32 fogVertexMode;
    u8 rangeFogEnable;
    float fogStart, fogEnd, fogDensity;
    Color32 fogColor;
    u8 pointSpriteEnable, pointScaleEnable;
    float pointSize, pointSizeMin, pointSizeMax, pointScaleA, pointScaleB, pointScaleC;
    Color32 textureFactor;
    ITexture* textures[CacheStageCount];
    u32 palettes[CacheStageCount];
    u32 colorOp[CacheStageCount], colorArg1[CacheStageCount], colorArg2[CacheStageCount];
    u32 alphaOp[CacheStageCount], alphaArg1[CacheStageCount], alphaArg2[CacheStageCount];
    u32 address[CacheStageCount][3];
    u32 filter[CacheStageCount][3];
    float mipmapBias[CacheStageCount];
    u32 textureTransformFlags[CacheStageCount];
    u32 texCoordIndex[CacheStageCount];
    Mat4 textureMatrix[CacheStageCount];
    IVertexShaderProgram* vertexShader;
    IPixelShaderProgram* pixelShader;
    u32 fillMode;
    u32 cullMode;
    u32 colorWrite;
    u8 state36;
    float lineWidth;

    StateFrame();
};

// Values the fog sends mirror for the sprite and tree shaders.
struct RendererFogParams
{
    bool enabled = false;
    float start = 0.0f;
    float end = 0.0f;
};
RendererFogParams& rendererFogParams();

// One device call of the cache, for observers (tests and debugging tools).
struct DeviceCall
{
    enum Kind : u32
    {
        RenderState,
        StageState,
        Transform,
        Light,
        LightEnable,
        SetMaterial,
        Texture,
        PixelShader,
        VertexShader,
    };
    Kind kind;
    u32 index; // render state, stage, transform state or light slot
    u32 state; // stage state
    u32 value; // value sent (float bits for floats)
};
using DeviceCallObserver = void (*)(const DeviceCall& call);

class RenderStateCache
{
public:
    // Marks the id as changed in the current frame (once per frame).
    static void recordState(u32 id);

    // Recording setters named here by the cache's own vocabulary.
    static void setVertexShader(IVertexShaderProgram* shader);
    static void setAlphaTestEnable(bool on);
    static void setAlphaTestFunc(u32 func);
    static void setDepthWriteEnable(bool on);
    static void setCullMode(u32 mode);
    static void setTextureFactor(Color32 color);
    static void setColorCombine(u32 stage, u32 op, u32 arg1, u32 arg2);
    static void setAlphaCombine(u32 stage, u32 op, u32 arg1, u32 arg2);
    static void setTexCoordIndex(u32 stage, u32 index);
    static void setTextureTransformFlags(u32 stage, u32 flags);

    // Unrecorded setters named here.
    static bool setBlendFunc(u32 source, u32 destination);
    static bool setAlphaBlendEnable(bool on);
    static bool setZEnable(u32 mode);
    static bool setLightingEnable(bool on);
    static bool setColorWrite(u32 mask);
    static bool setColorCombineUnrecorded(u32 stage, u32 op, u32 arg1, u32 arg2);
    static bool setAlphaCombineUnrecorded(u32 stage, u32 op, u32 arg1, u32 arg2);
    static bool setTextureAddressMode(u32 stage, u32 u, u32 v, u32 w);
    static bool setTextureMipmapBias(u32 stage, float bias);

    // Inspection.
    static const StateFrame& currentFrame();
    static const StateFrame& frame(u32 index);
    static const StateFrame& deviceShadow();
    static u32 getDepth();
    static u32 getPendingCount();
    static bool isPending(u32 id);
    static bool isLocked();
    static u32 getCurrentVertexShaderHandle();
    static void setCurrentVertexShaderHandle(u32 handle);
    static bool isSoftwareVertexProcessingForced();
    static void setSoftwareVertexProcessingForced(bool on);
    // While set, the draws leave the vertex shader alone.
    static bool isVertexShaderForced();
    static void setVertexShaderForced(bool on);
};

// Frames and restoring.
void pushStates();
void popStates();
void applyStates();
void lockStates();
void unlockStates();
void scheduleStateReset(u32 id);
// (Re)builds the cache from the renderer singleton's device and sends the defaults.
void initStates();
// As initStates, with the renderer given (tests and start-up before the singleton is set).
void initStates(IRenderer* renderer);
// Opens the base frame and sets every state.
void setDefaultStates();
platform::d3d8::Device* getDevice();
// The device is going away: the cache stops sending to it until the next initStates.
void forgetDevice(platform::d3d8::Device* device);
platform::d3d8::BaseTexture* getTextureHandle(ITexture* texture);
std::ostream& printStateName(std::ostream& out, u32 id);
void lightDescToDevice(const LightDesc& light, platform::d3d8::Light& out);

// The renderer's scene-open flag (restores are sent only inside a scene).
void setSceneOpen(bool open);
bool isSceneOpen();

void setDeviceCallObserver(DeviceCallObserver observer);

// Recording setters.
void setBlendMode(u32 source, u32 destination);
void setBlendOp(u32 op);
void setBlendColor(Color32 color);
void setAlphaBlendEnable(bool on);
void setAlphaTestRef(u32 ref);
void setDepthBufferMode(u32 mode);
void setDepthBias(u32 bias);
void setDepthFunc(u32 func);
void setStencilEnable(bool on);
void setStencilPassOp(u32 op);
void setStencilFunc(u32 func);
void setStencilTestValue(u32 value);
void setWorldMatrix(const Mat4& m);
void setViewMatrix(const Mat4& m);
void setProjectionMatrix(const Mat4& m);
void setFillMode(u32 mode);
void setLightingEnable(bool on);
void setSpecularEnable(bool on);
void setMaterial(const Material& material);
void setMaterialSource(u32 colorIndex, u32 source);
void setShadeMode(u32 mode);
void setNormalizeNormalsEnable(bool on);
void setLocalViewerEnable(bool on);
void setAmbient(Color32 color);
void setColorWrite(u32 mask);
void setState36(bool on);
void setFogEnable(bool on);
void setFogVertexMode(u32 mode, bool rangeFog);
void setFogTableMode(u32 mode);
void setFogStart(float value);
void setFogEnd(float value);
void setFogDensity(float value);
void setFogColor(Color32 color);
void setPointSpriteEnable(bool on);
void setPointSpriteScaleEnable(bool on);
void setPointSpriteSize(float value);
void setPointSpriteSizeMin(float value);
void setPointSpriteSizeMax(float value);
void setPointSpriteScaleA(float value);
void setPointSpriteScaleB(float value);
void setPointSpriteScaleC(float value);
void setLight(u32 slot, const LightDesc& light);
void setLightEnable(u32 slot, bool on);
void setTexture(u32 stage, ITexture* texture);
void setTexturePalette(u32 stage, u32 palette);
void setTextureFilter(u32 stage, u32 minification, u32 magnification, u32 mip);
void setTextureAddressMode(u32 stage, u32 u, u32 v, u32 w);
void setTextureMatrix(u32 stage, const Mat4& m);
void setTextureMipmapBias(u32 stage, float bias);
void setLineWidth(float width);
void setPixelShader(IPixelShaderProgram* shader);
// Recording forms of the alpha function and reference under their other names.
void setAlphaTestFuncRecorded(u32 func);
void setAlphaRefRecorded(u32 ref);

// Unrecorded setters.
bool setVertexShader(IVertexShaderProgram* shader);
bool setPixelShaderUnrecorded(IPixelShaderProgram* shader);
bool setBlendOpUnrecorded(u32 op);
bool setAlphaTestEnable(bool on);
bool setAlphaTestRefUnrecorded(u32 ref);
bool setAlphaRef(u32 ref);
bool setAlphaTestFunc(u32 func);
bool setDepthWriteEnable(bool on);
bool setDepthBiasUnrecorded(u32 bias);
bool setDepthFuncUnrecorded(u32 func);
bool setStencilEnableUnrecorded(bool on);
bool setStencilPassOpUnrecorded(u32 op);
bool setStencilFuncUnrecorded(u32 func);
bool setStencilTestValueUnrecorded(u32 value);
bool setWorldMatrixUnrecorded(const Mat4& m);
bool setViewMatrixUnrecorded(const Mat4& m);
bool setProjectionMatrixUnrecorded(const Mat4& m);
bool setCullMode(u32 mode);
bool setFillModeUnrecorded(u32 mode);
bool setSpecularEnableUnrecorded(bool on);
bool setMaterialUnrecorded(const Material& material);
bool setMaterialSourceUnrecorded(u32 colorIndex, u32 source);
bool setShadeModeUnrecorded(u32 mode);
bool setNormalizeNormalsEnableUnrecorded(bool on);
bool setLocalViewerEnableUnrecorded(bool on);
bool setAmbientUnrecorded(Color32 color);
bool setState36Unrecorded(bool on);
bool setFogEnableUnrecorded(bool on);
bool setFogVertexModeUnrecorded(u32 mode, bool rangeFog);
bool setFogTableModeUnrecorded(u32 mode);
bool setFogStartUnrecorded(float value);
bool setFogEndUnrecorded(float value);
bool setFogDensityUnrecorded(float value);
bool setFogColorUnrecorded(Color32 color);
bool setPointSpriteEnableUnrecorded(bool on);
bool setPointSpriteScaleEnableUnrecorded(bool on);
bool setPointSpriteSizeUnrecorded(float value);
bool setPointSpriteSizeMinUnrecorded(float value);
bool setPointSpriteSizeMaxUnrecorded(float value);
bool setPointSpriteScaleAUnrecorded(float value);
bool setPointSpriteScaleBUnrecorded(float value);
bool setPointSpriteScaleCUnrecorded(float value);
bool setLightUnrecorded(u32 slot, const LightDesc& light);
bool setLightEnableUnrecorded(u32 slot, bool on);
bool setTextureFactor(Color32 color);
bool bindTexture(u32 stage, ITexture* texture);
bool setTextureFilterUnrecorded(u32 stage, u32 minification, u32 magnification, u32 mip);
bool setTexCoordIndex(u32 stage, u32 index);
bool setTextureTransformFlags(u32 stage, u32 flags);
bool setTextureMatrixUnrecorded(u32 stage, const Mat4& m);
bool setLineWidthUnrecorded(float width);

// The left-handed perspective projection (row vectors); 0, or -20000 when far - near is
// below the float epsilon (the matrix is then left as it was).
int setPerspective(Mat4& m, float fieldOfView, float aspect, float nearDistance, float farDistance);
} // namespace vesk::tyr3::rend
