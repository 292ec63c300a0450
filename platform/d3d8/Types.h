// Direct3D 8 vocabulary of the graphics layer: result codes, enumerations and records.
//
// The renderer code talks to platform::d3d8::Device with these values. The numbers follow
// the classic Direct3D 8 numbering, because the renderer's state tables, cache files and
// compiled shader files store them; the names are our own. Everything here is plain data.
#pragma once

#include <cstdint>
#include <string>

namespace platform::d3d8
{

// Results: 0 is success, negative values are errors; resultText() names them.
using Result = int32_t;
constexpr Result Ok = 0;
constexpr Result ErrDeviceLost = static_cast<int32_t>(0x88760868u);
constexpr Result ErrDeviceNotReset = static_cast<int32_t>(0x88760869u);
constexpr Result ErrNotAvailable = static_cast<int32_t>(0x8876086Au);
constexpr Result ErrInvalidCall = static_cast<int32_t>(0x8876086Cu);
constexpr Result ErrOutOfVideoMemory = static_cast<int32_t>(0x8876017Cu);
constexpr Result ErrWrongTextureFormat = static_cast<int32_t>(0x88760818u);
constexpr Result ErrUnsupportedColorOperation = static_cast<int32_t>(0x88760819u);
constexpr Result ErrUnsupportedAlphaOperation = static_cast<int32_t>(0x8876081Bu);
constexpr Result ErrTooManyOperations = static_cast<int32_t>(0x8876081Du);
constexpr Result ErrInvalidData = static_cast<int32_t>(0x88760820u); // bad shader or texture data
constexpr Result ErrOutOfMemory = static_cast<int32_t>(0x8007000Eu);
constexpr Result ErrFail = static_cast<int32_t>(0x80004005u);

inline bool succeeded(Result r)
{
    return r >= 0;
}
inline bool failed(Result r)
{
    return r < 0;
}
const char* resultText(Result r);

// Pixel, depth and index formats.
enum Format : uint32_t
{
    FmtUnknown = 0,
    FmtR8G8B8 = 20,
    FmtA8R8G8B8 = 21,
    FmtX8R8G8B8 = 22,
    FmtR5G6B5 = 23,
    FmtX1R5G5B5 = 24,
    FmtA1R5G5B5 = 25,
    FmtA4R4G4B4 = 26,
    FmtR3G3B2 = 27,
    FmtA8 = 28,
    FmtA8R3G3B2 = 29,
    FmtX4R4G4B4 = 30,
    FmtA8P8 = 40,
    FmtP8 = 41,
    FmtL8 = 50,
    FmtA8L8 = 51,
    FmtA4L4 = 52,
    FmtV8U8 = 60,
    FmtL6V5U5 = 61,
    FmtX8L8V8U8 = 62,
    FmtQ8W8V8U8 = 63,
    FmtV16U16 = 64,
    FmtW11V11U10 = 65,
    FmtUYVY = 0x59565955, // 'UYVY'
    FmtYUY2 = 0x32595559, // 'YUY2'
    FmtDXT1 = 0x31545844, // 'DXT1'
    FmtDXT2 = 0x32545844,
    FmtDXT3 = 0x33545844,
    FmtDXT4 = 0x34545844,
    FmtDXT5 = 0x35545844,
    FmtD16Lockable = 70,
    FmtD32 = 71,
    FmtD15S1 = 73,
    FmtD24S8 = 75,
    FmtD16 = 80,
    FmtD24X8 = 77,
    FmtD24X4S4 = 79,
    FmtVertexData = 100,
    FmtIndex16 = 101,
    FmtIndex32 = 102,
};

enum ResourceType : uint32_t
{
    RtypeSurface = 1,
    RtypeVolume = 2,
    RtypeTexture = 3,
    RtypeVolumeTexture = 4,
    RtypeCubeTexture = 5,
    RtypeVertexBuffer = 6,
    RtypeIndexBuffer = 7,
};

enum Pool : uint32_t
{
    PoolDefault = 0,
    PoolManaged = 1,
    PoolSystemMem = 2
};

enum Usage : uint32_t
{
    UsageRenderTarget = 0x1,
    UsageDepthStencil = 0x2,
    UsageWriteOnly = 0x8,
    UsageSoftwareProcessing = 0x10,
    UsageDoNotClip = 0x20,
    UsagePoints = 0x40,
    UsageDynamic = 0x200,
};

enum LockFlags : uint32_t
{
    LockReadOnly = 0x10,
    LockNoSysLock = 0x800,
    LockNoOverwrite = 0x1000,
    LockDiscard = 0x2000,
    LockNoDirtyUpdate = 0x8000,
};

enum ClearFlags : uint32_t
{
    ClearTarget = 1,
    ClearZBuffer = 2,
    ClearStencil = 4
};

enum PrimitiveType : uint32_t
{
    PtPointList = 1,
    PtLineList = 2,
    PtLineStrip = 3,
    PtTriangleList = 4,
    PtTriangleStrip = 5,
    PtTriangleFan = 6,
};

enum CubeFace : uint32_t
{
    CubePositiveX = 0,
    CubeNegativeX = 1,
    CubePositiveY = 2,
    CubeNegativeY = 3,
    CubePositiveZ = 4,
    CubeNegativeZ = 5,
};

enum DeviceType : uint32_t
{
    DevTypeHal = 1,
    DevTypeRef = 2,
    DevTypeSw = 3
};

enum CreateFlags : uint32_t
{
    CreateFpuPreserve = 0x2,
    CreateMultithreaded = 0x4,
    CreatePureDevice = 0x10,
    CreateSoftwareVertexProcessing = 0x20,
    CreateHardwareVertexProcessing = 0x40,
    CreateMixedVertexProcessing = 0x80,
};

enum SwapEffect : uint32_t
{
    SwapDiscard = 1,
    SwapFlip = 2,
    SwapCopy = 3,
    SwapCopyVsync = 4
};

enum PresentInterval : uint32_t
{
    PresentIntervalDefault = 0,
    PresentIntervalOne = 1,
    PresentIntervalTwo = 2,
    PresentIntervalImmediate = 0x80000000u,
};

enum BackBufferType : uint32_t
{
    BackBufferMono = 0
};

enum TransformState : uint32_t
{
    TsView = 2,
    TsProjection = 3,
    TsTexture0 = 16, // TsTexture0 + stage, stages 0-7
    TsWorld = 256,   // TsWorld + n, world matrices 0-255 (only 0 is used)
};

// Render states. Values beyond the named ones up to RenderStateCount are stored only.
enum RenderState : uint32_t
{
    RsZEnable = 7,
    RsFillMode = 8,
    RsShadeMode = 9,
    RsLinePattern = 10,
    RsZWriteEnable = 14,
    RsAlphaTestEnable = 15,
    RsLastPixel = 16,
    RsSrcBlend = 19,
    RsDestBlend = 20,
    RsCullMode = 22,
    RsZFunc = 23,
    RsAlphaRef = 24,
    RsAlphaFunc = 25,
    RsDitherEnable = 26,
    RsAlphaBlendEnable = 27,
    RsFogEnable = 28,
    RsSpecularEnable = 29,
    RsZVisible = 30,
    RsFogColor = 34,
    RsFogTableMode = 35,
    RsFogStart = 36,
    RsFogEnd = 37,
    RsFogDensity = 38,
    RsEdgeAntialias = 40,
    RsZBias = 47,
    RsRangeFogEnable = 48,
    RsStencilEnable = 52,
    RsStencilFail = 53,
    RsStencilZFail = 54,
    RsStencilPass = 55,
    RsStencilFunc = 56,
    RsStencilRef = 57,
    RsStencilMask = 58,
    RsStencilWriteMask = 59,
    RsTextureFactor = 60,
    RsWrap0 = 128,
    RsClipping = 136,
    RsLighting = 137,
    RsAmbient = 139,
    RsFogVertexMode = 140,
    RsColorVertex = 141,
    RsLocalViewer = 142,
    RsNormalizeNormals = 143,
    RsDiffuseMaterialSource = 145,
    RsSpecularMaterialSource = 146,
    RsAmbientMaterialSource = 147,
    RsEmissiveMaterialSource = 148,
    RsVertexBlend = 151,
    RsClipPlaneEnable = 152,
    RsSoftwareVertexProcessing = 153,
    RsPointSize = 154,
    RsPointSizeMin = 155,
    RsPointSpriteEnable = 156,
    RsPointScaleEnable = 157,
    RsPointScaleA = 158,
    RsPointScaleB = 159,
    RsPointScaleC = 160,
    RsMultiSampleAntialias = 161,
    RsMultiSampleMask = 162,
    RsPointSizeMax = 166,
    RsIndexedVertexBlendEnable = 167,
    RsColorWriteEnable = 168,
    RsTweenFactor = 170,
    RsBlendOp = 171,
};
constexpr uint32_t RenderStateCount = 256;

enum TextureStageState : uint32_t
{
    TssColorOp = 1,
    TssColorArg1 = 2,
    TssColorArg2 = 3,
    TssAlphaOp = 4,
    TssAlphaArg1 = 5,
    TssAlphaArg2 = 6,
    TssBumpEnvMat00 = 7,
    TssBumpEnvMat01 = 8,
    TssBumpEnvMat10 = 9,
    TssBumpEnvMat11 = 10,
    TssTexCoordIndex = 11,
    TssAddressU = 13,
    TssAddressV = 14,
    TssBorderColor = 15,
    TssMagFilter = 16,
    TssMinFilter = 17,
    TssMipFilter = 18,
    TssMipMapLodBias = 19,
    TssMaxMipLevel = 20,
    TssMaxAnisotropy = 21,
    TssBumpEnvLScale = 22,
    TssBumpEnvLOffset = 23,
    TssTextureTransformFlags = 24,
    TssAddressW = 25,
    TssColorArg0 = 26,
    TssAlphaArg0 = 27,
    TssResultArg = 28,
};
constexpr uint32_t TextureStageStateCount = 32;
constexpr uint32_t MaxTextureStages = 8;

// Texture coordinate index: low bits select the set, these select generation.
enum TexCoordIndexFlags : uint32_t
{
    TciPassThru = 0,
    TciCameraSpaceNormal = 0x10000,
    TciCameraSpacePosition = 0x20000,
    TciCameraSpaceReflectionVector = 0x30000,
};

enum TextureTransformFlags : uint32_t
{
    TtffDisable = 0,
    TtffCount1 = 1,
    TtffCount2 = 2,
    TtffCount3 = 3,
    TtffCount4 = 4,
    TtffProjected = 256,
};

enum TextureOp : uint32_t
{
    TopDisable = 1,
    TopSelectArg1 = 2,
    TopSelectArg2 = 3,
    TopModulate = 4,
    TopModulate2x = 5,
    TopModulate4x = 6,
    TopAdd = 7,
    TopAddSigned = 8,
    TopAddSigned2x = 9,
    TopSubtract = 10,
    TopAddSmooth = 11,
    TopBlendDiffuseAlpha = 12,
    TopBlendTextureAlpha = 13,
    TopBlendFactorAlpha = 14,
    TopBlendTextureAlphaPm = 15,
    TopBlendCurrentAlpha = 16,
    TopPremodulate = 17,
    TopModulateAlphaAddColor = 18,
    TopModulateColorAddAlpha = 19,
    TopModulateInvAlphaAddColor = 20,
    TopModulateInvColorAddAlpha = 21,
    TopBumpEnvMap = 22,
    TopBumpEnvMapLuminance = 23,
    TopDotProduct3 = 24,
    TopMultiplyAdd = 25,
    TopLerp = 26,
};

enum TextureArg : uint32_t
{
    TaDiffuse = 0,
    TaCurrent = 1,
    TaTexture = 2,
    TaTFactor = 3,
    TaSpecular = 4,
    TaTemp = 5,
    TaSelectMask = 0xF,
    TaComplement = 0x10,
    TaAlphaReplicate = 0x20,
};

enum TextureFilter : uint32_t
{
    TexfNone = 0,
    TexfPoint = 1,
    TexfLinear = 2,
    TexfAnisotropic = 3,
};

enum TextureAddress : uint32_t
{
    TaddressWrap = 1,
    TaddressMirror = 2,
    TaddressClamp = 3,
    TaddressBorder = 4,
    TaddressMirrorOnce = 5,
};

enum Blend : uint32_t
{
    BlendZero = 1,
    BlendOne = 2,
    BlendSrcColor = 3,
    BlendInvSrcColor = 4,
    BlendSrcAlpha = 5,
    BlendInvSrcAlpha = 6,
    BlendDestAlpha = 7,
    BlendInvDestAlpha = 8,
    BlendDestColor = 9,
    BlendInvDestColor = 10,
    BlendSrcAlphaSat = 11,
    BlendBothSrcAlpha = 12,
    BlendBothInvSrcAlpha = 13,
};

enum BlendOp : uint32_t
{
    BlendOpAdd = 1,
    BlendOpSubtract = 2,
    BlendOpRevSubtract = 3,
    BlendOpMin = 4,
    BlendOpMax = 5,
};

enum CmpFunc : uint32_t
{
    CmpNever = 1,
    CmpLess = 2,
    CmpEqual = 3,
    CmpLessEqual = 4,
    CmpGreater = 5,
    CmpNotEqual = 6,
    CmpGreaterEqual = 7,
    CmpAlways = 8,
};

enum StencilOp : uint32_t
{
    StencilKeep = 1,
    StencilZero = 2,
    StencilReplace = 3,
    StencilIncrSat = 4,
    StencilDecrSat = 5,
    StencilInvert = 6,
    StencilIncr = 7,
    StencilDecr = 8,
};

enum CullMode : uint32_t
{
    CullNone = 1,
    CullCw = 2,
    CullCcw = 3
};
enum FillMode : uint32_t
{
    FillPoint = 1,
    FillWireframe = 2,
    FillSolid = 3
};
enum ShadeMode : uint32_t
{
    ShadeFlat = 1,
    ShadeGouraud = 2
};
enum ZBufferType : uint32_t
{
    ZbFalse = 0,
    ZbTrue = 1,
    ZbUseW = 2
};
enum FogMode : uint32_t
{
    FogNone = 0,
    FogExp = 1,
    FogExp2 = 2,
    FogLinear = 3
};
enum MaterialColorSource : uint32_t
{
    McsMaterial = 0,
    McsColor1 = 1,
    McsColor2 = 2
};
enum LightType : uint32_t
{
    LightPoint = 1,
    LightSpot = 2,
    LightDirectional = 3
};

// Flexible vertex format bits.
enum Fvf : uint32_t
{
    FvfXyz = 0x002,
    FvfXyzRhw = 0x004,
    FvfXyzB1 = 0x006,
    FvfXyzB2 = 0x008,
    FvfXyzB3 = 0x00A,
    FvfXyzB4 = 0x00C,
    FvfXyzB5 = 0x00E,
    FvfPositionMask = 0x00E,
    FvfNormal = 0x010,
    FvfPSize = 0x020,
    FvfDiffuse = 0x040,
    FvfSpecular = 0x080,
    FvfTexCountMask = 0xF00,
    FvfTexCountShift = 8,
    FvfLastBetaUByte4 = 0x1000,
};
// Coordinate count of texture set i in an FVF: bits 16 + 2i: 0 -> 2, 1 -> 3, 2 -> 4, 3 -> 1.
inline uint32_t fvfTexCoordCount(uint32_t fvf, uint32_t set)
{
    static const uint32_t counts[4] = {2, 3, 4, 1};
    return counts[(fvf >> (16 + set * 2)) & 3];
}

// Vertex declaration tokens.
enum DeclType : uint32_t
{
    DeclFloat1 = 0,
    DeclFloat2 = 1,
    DeclFloat3 = 2,
    DeclFloat4 = 3,
    DeclColor = 4,
    DeclUByte4 = 5,
    DeclShort2 = 6,
    DeclShort4 = 7,
};
constexpr uint32_t declStream(uint32_t stream)
{
    return (1u << 29) | stream;
}
constexpr uint32_t declReg(uint32_t reg, uint32_t type)
{
    return (2u << 29) | (type << 16) | reg;
}
constexpr uint32_t declSkip(uint32_t dwords)
{
    return (2u << 29) | (1u << 28) | (dwords << 16);
}
constexpr uint32_t declEnd()
{
    return 0xFFFFFFFFu;
}

// Shader version words as the caps carry them.
constexpr uint32_t vertexShaderVersion(uint32_t major, uint32_t minor)
{
    return 0xFFFE0000u | (major << 8) | minor;
}
constexpr uint32_t pixelShaderVersion(uint32_t major, uint32_t minor)
{
    return 0xFFFF0000u | (major << 8) | minor;
}

// Capability bits (subset the renderer reads).
enum DevCaps : uint32_t
{
    DevCapsTextureNonLocalVidMem = 0x1000,
    DevCapsDrawPrimTlVertex = 0x400,
    DevCapsHwTransformAndLight = 0x10000,
    DevCapsPureDevice = 0x100000,
    DevCapsQuinticRtPatches = 0x200000,
    DevCapsRtPatches = 0x400000,
    DevCapsNPatches = 0x1000000,
};
enum TextureCaps : uint32_t
{
    PTextureCapsPerspective = 0x1,
    PTextureCapsAlpha = 0x4,
    PTextureCapsNonPow2Conditional = 0x100,
    PTextureCapsProjected = 0x400,
    PTextureCapsCubeMap = 0x800,
    PTextureCapsVolumeMap = 0x2000,
    PTextureCapsMipMap = 0x4000,
    PTextureCapsMipVolumeMap = 0x8000,
    PTextureCapsMipCubeMap = 0x10000,
};
enum VertexProcessingCaps : uint32_t
{
    VtxPCapsTexGen = 0x1,
    VtxPCapsMaterialSource7 = 0x2,
    VtxPCapsDirectionalLights = 0x8,
    VtxPCapsPositionalLights = 0x10,
    VtxPCapsLocalViewer = 0x20,
    VtxPCapsTweening = 0x40,
};

struct Vector3
{
    float x = 0, y = 0, z = 0;
};
struct ColorValue
{
    float r = 0, g = 0, b = 0, a = 0;
};
// Row-major 4x4 matrix used with row vectors (v' = v * M).
struct Matrix
{
    float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
};
struct Rect
{
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};
struct Point
{
    int32_t x = 0, y = 0;
};
struct Box
{
    uint32_t left = 0, top = 0, right = 0, bottom = 0, front = 0, back = 0;
};
struct Viewport
{
    uint32_t x = 0, y = 0, width = 0, height = 0;
    float minZ = 0.0f, maxZ = 1.0f;
};
struct Light
{
    uint32_t type = LightDirectional;
    ColorValue diffuse, specular, ambient;
    Vector3 position, direction;
    float range = 0, falloff = 0, attenuation0 = 0, attenuation1 = 0, attenuation2 = 0, theta = 0, phi = 0;
};
struct Material
{
    ColorValue diffuse, ambient, specular, emissive;
    float power = 0;
};
struct LockedRect
{
    int32_t pitch = 0;
    void* bits = nullptr;
};
struct LockedBox
{
    int32_t rowPitch = 0, slicePitch = 0;
    void* bits = nullptr;
};
struct SurfaceDesc
{
    Format format = FmtUnknown;
    ResourceType type = RtypeSurface;
    uint32_t usage = 0;
    Pool pool = PoolDefault;
    uint32_t size = 0;
    uint32_t multiSampleType = 0;
    uint32_t width = 0, height = 0;
};
struct VolumeDesc
{
    Format format = FmtUnknown;
    ResourceType type = RtypeVolume;
    uint32_t usage = 0;
    Pool pool = PoolDefault;
    uint32_t size = 0;
    uint32_t width = 0, height = 0, depth = 0;
};
struct VertexBufferDesc
{
    Format format = FmtVertexData;
    ResourceType type = RtypeVertexBuffer;
    uint32_t usage = 0;
    Pool pool = PoolDefault;
    uint32_t size = 0;
    uint32_t fvf = 0;
};
struct IndexBufferDesc
{
    Format format = FmtIndex16;
    ResourceType type = RtypeIndexBuffer;
    uint32_t usage = 0;
    Pool pool = PoolDefault;
    uint32_t size = 0;
};
struct PaletteEntry
{
    uint8_t red = 0, green = 0, blue = 0, flags = 0; // flags holds the alpha
};

// Presentation parameters: deviceWindow is the SDL_Window* the device draws into.
struct PresentParameters
{
    uint32_t backBufferWidth = 0, backBufferHeight = 0;
    Format backBufferFormat = FmtUnknown;
    uint32_t backBufferCount = 1;
    uint32_t multiSampleType = 0;
    uint32_t swapEffect = SwapDiscard;
    void* deviceWindow = nullptr;
    bool windowed = true;
    bool enableAutoDepthStencil = false;
    Format autoDepthStencilFormat = FmtUnknown;
    uint32_t flags = 0;
    uint32_t fullScreenRefreshRateInHz = 0;
    uint32_t fullScreenPresentationInterval = PresentIntervalDefault;
};

struct DisplayMode
{
    uint32_t width = 0, height = 0, refreshRate = 0;
    Format format = FmtUnknown;
};

struct AdapterIdentifier
{
    std::string driver, description;
    uint64_t driverVersion = 0; // product, version, sub-version, build in 16-bit parts
    uint32_t vendorId = 0, deviceId = 0, subSysId = 0, revision = 0;
    uint32_t whqlLevel = 0;
};

struct Caps
{
    uint32_t deviceType = DevTypeHal;
    uint32_t adapterOrdinal = 0;
    uint32_t devCaps = 0;
    uint32_t textureCaps = 0;
    uint32_t vertexProcessingCaps = 0;
    uint32_t presentationIntervals = 0;
    uint32_t maxTextureWidth = 0, maxTextureHeight = 0, maxVolumeExtent = 0;
    uint32_t maxTextureBlendStages = 0, maxSimultaneousTextures = 0;
    uint32_t maxActiveLights = 0;
    float maxPointSize = 0;
    uint32_t maxPrimitiveCount = 0, maxVertexIndex = 0;
    uint32_t maxStreams = 0, maxStreamStride = 0;
    uint32_t vertexShaderVersion = 0;
    uint32_t maxVertexShaderConst = 0;
    uint32_t pixelShaderVersion = 0;
    float maxPixelShaderValue = 0;
};

} // namespace platform::d3d8
