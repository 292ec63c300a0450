// Value types shared by the renderer's interfaces: display modes, the multisample and
// device-behaviour settings, engine texture formats, primitive types and clear flags, and
// the numeric interface and class ids of the renderer's objects.
//
// Plain values only; include it wherever a renderer interface is declared.
#pragma once

#include "foundation/Types.h"

namespace vesk::tyr3::rend
{
// One display mode: a requested mode, a Windows display setting or an adapter mode.
struct DisplayModeRecord
{
    u32 width = 0;
    u32 height = 0;
    u32 bitsPerPixel = 0; // 16, 24 or 32; 0 marks an unusable format
    u32 refreshRate = 0;  // Hz; 0 in a request means any
    u8 windowed = 0;      // 1 runs in a window
};

// One bit per mode: sampling modes 1-1024, prefilter formats 2048-32768.
enum MultiSampleMode : u32
{
    MSMNone = 1,
    MSM2SamplesMultiSampleLinear = 2,
    MSM2SamplesMultiSampleLinearQuinCunx = 4,
    MSM2SamplesSuperSampleHorizontalLinear = 8,
    MSM2SamplesSuperSampleVerticalLinear = 16,
    MSM4SamplesMultiSampleLinear = 32,
    MSM4SamplesMultiSampleGaussian = 64,
    MSM4SamplesSuperSampleLinear = 128,
    MSM4SamplesSuperSampleGaussian = 256,
    MSM9SamplesMultiSampleGaussian = 512,
    MSM9SamplesSuperSampleGaussian = 1024,
    MSMPrefilterDefault = 2048,
    MSMPrefilter_XRGB_1555 = 4096,
    MSMPrefilter_RGB_565 = 8192,
    MSMPrefilter_XRBG_8888 = 16384,
    MSMPrefilter_ARGB_8888 = 32768,
    MSMUnknown = 65536, // what a name that is no mode reads as
};

// Vertex processing asked for when the device is created.
enum DeviceBehaviourMode : u32
{
    DBMHardwareVertexProcessing = 1,
    DBMMixedVertexProcessing = 2,
    DBMPureDevice = 3,
    DBMSoftwareVertexProcessing = 4,
};

// Engine texture format ids.
enum TextureFormat : u32
{
    TF_Unknown = 0,
    TF_RGB_888 = 1,
    TF_ARGB_8888 = 2,
    TF_XRGB_8888 = 3,
    TF_ARGB_4444 = 4,
    TF_ARGB_1555 = 5,
    TF_RGB_565 = 6,
    TF_RGB_555 = 7,
    TF_A_8 = 8,
    TF_L_8 = 9,
    TF_P_8 = 10,
    TF_S3TC1 = 12,
    TF_S3TC2 = 13,
    TF_S3TC3 = 14,
    TF_S3TC4 = 15,
    TF_S3TC5 = 16,
    TF_D24S8 = 17,
    TF_D16 = 18,
    TF_D32 = 19,
};

// Engine primitive types (the draws send 0, 7 and 8 as triangle lists).
enum PrimitiveKind : u32
{
    PK_PointList = 1,
    PK_LineList = 2,
    PK_LineStrip = 3,
    PK_TriangleList = 4,
    PK_TriangleStrip = 5,
    PK_TriangleFan = 6,
};

// Engine clear flags.
enum ClearFlag : u32
{
    CF_Target = 1,
    CF_Depth = 2,
    CF_Stencil = 4,
};

// Interface ids.
constexpr u32 IID_IRenderer = 500000;
constexpr u32 IID_IVertexBlock = 500001;
constexpr u32 IID_IIndexBlock = 500002;
constexpr u32 IID_ITexture = 500004;
constexpr u32 IID_ITexture2D = 500005;
constexpr u32 IID_IVolumeTexture = 500006;
constexpr u32 IID_ICubeTexture = 500007;
constexpr u32 IID_IViewTexture = 500008;
constexpr u32 IID_ITextureHandler = 500009;
constexpr u32 IID_ITextureMakerHandler = 500010;
constexpr u32 IID_ITextureNameHandler = 500011;
constexpr u32 IID_ITextureHandlerStream = 500012;
constexpr u32 IID_ITextureDescription = 500014;
constexpr u32 IID_ITextureDescription2D = 500015;
constexpr u32 IID_ITextureDescriptionVolume = 500016;
constexpr u32 IID_ITextureDescriptionCube = 500017;
constexpr u32 IID_ITextureConverter = 500019;
constexpr u32 IID_IMemoryTexture2D = 500020;
constexpr u32 IID_IMemoryTexture3D = 500021;
constexpr u32 IID_IScaleFilter = 500026;
constexpr u32 IID_IWindow = 500025;
constexpr u32 IID_IRendererStatistics = 500029;
constexpr u32 IID_IRenderView = 500030;
constexpr u32 IID_IShaderProgram = 500031;
constexpr u32 IID_IVertexShaderProgramBase = 500032;
constexpr u32 IID_IPixelShaderProgramBase = 500033;
constexpr u32 IID_IFileChangeListener = 1014715647; // 0x3C7B54FF
constexpr u32 IID_IRendererInternal = 1100000;
constexpr u32 IID_IVertexBlockInternal = 1100010;
constexpr u32 IID_IIndexBlockInternal = 1100020;
constexpr u32 IID_INativeTexture = 1100030;
constexpr u32 IID_INativeTexture2D = 1100040;
constexpr u32 IID_INativeCubeTexture = 1100060;
constexpr u32 IID_INativeVolumeTexture = 1100140;
constexpr u32 IID_IVertexShaderProgram = 1100070;
constexpr u32 IID_IPixelShaderProgram = 1100080;
constexpr u32 IID_PCDX8Renderer = 1100120;
constexpr u32 IID_NullDevice = 1100121;
constexpr u32 IID_IVertexBlockMapper = 1100090;
constexpr u32 IID_IIndexBlockMapper = 1100100;
constexpr u32 IID_BlockCluster = 1100110;
constexpr u32 IID_INativeDepthSurface = 1100160;
constexpr u32 IID_ISysmemIndexBlock = 1100170;
constexpr u32 IID_ISysmemVertexBlock = 1100190;
constexpr u32 IID_IVertexRing = 1100210;
constexpr u32 IID_Win32Window = 0x8C32C2FD;
constexpr u32 IID_RendererModule = 40003;
constexpr u32 IID_ModuleBase = 40000;

// Class ids.
constexpr u32 CLSID_PCDX8Renderer = 510001;
constexpr u32 CLSID_TextureManager = 510003;
constexpr u32 CLSID_TargaTextureHandler = 510004;
constexpr u32 CLSID_DdsTextureHandler = 510005;
constexpr u32 CLSID_BmpTextureHandler = 510006;
constexpr u32 CLSID_CubeTextureHandler = 510007;
constexpr u32 CLSID_RtxTextureHandler = 0x636A6AFE;
constexpr u32 CLSID_TextureConverter = 510012;
constexpr u32 CLSID_MemoryTexture2D = 510013;
constexpr u32 CLSID_MemoryTexture3D = 0x4E01C2FE;
constexpr u32 CLSID_AverageMipmapFilter = 0xCD3279FB;
constexpr u32 CLSID_NullDevice = 47519321;
constexpr u32 CLSID_Win32Window = 0x474B54FE;
constexpr u32 CLSID_RenderView = 184730624;
constexpr u32 CLSID_IndexBlockMemory = 648317435;
constexpr u32 CLSID_VertexBlockMemory = 3217567133u;
constexpr u32 CLSID_ShaderManager = 1182517246;
constexpr u32 CLSID_ShaderHandler = 1182517247;
constexpr u32 CLSID_StandardMeshSubShaderBuilder = 1182517248;
constexpr u32 CLSID_PatchSubShaderBuilder = 1182517249;
} // namespace vesk::tyr3::rend
