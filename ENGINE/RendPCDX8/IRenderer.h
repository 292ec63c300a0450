// IRenderer: the one interface through which the whole program draws.
//
// One renderer exists per process, made by the renderer module's singleton list and kept in
// the process-wide renderer pointer (getRenderer()). The application creates the window,
// calls init with the saved display mode, and then runs frames:
//
//   IRenderer* r = rend::getRenderer();
//   r->beginScene();
//   r->clear(CF_Target | CF_Depth, 0xFF000000, 1.0f, 0);
//   r->setVertexBlock(block, 0); r->drawPrimitive(PK_TriangleList, 0, 0);
//   r->endScene(); r->present();
//
// The operations are grouped by concern.
#pragma once

#include "ENGINE/RendPCDX8/RendererTypes.h"
#include "foundation/IBase.h"

#include <string>
#include <vector>

namespace platform::d3d8
{
class Device;
}

namespace vesk::tyr3::io
{
class Stream;
}

namespace vesk::tyr3::rend
{
class IWindow;
class IRenderView;
class ITexture;
class VertexBlock;
class IndexBlock;
class VertexBlockMapper;
class IndexBlockMapper;
class BlockCluster;
class TranslucencySorter;
class BlockClusterManager;
class IVertexShaderProgram;
class IPixelShaderProgram;
struct TranslucentItem;

class IRenderer : public IBase
{
public:
    static constexpr u32 IID = IID_IRenderer;

    // Life cycle.
    virtual bool init(const DisplayModeRecord* mode, IWindow* window) = 0;
    virtual bool shutdown() = 0;

    // Block clusters and blocks.
    virtual void beginBlockCluster(const std::string& name, u32 staticVertexBytes, u32 staticIndexBytes,
                                   const std::string& resourceName) = 0;
    virtual i32 endBlockCluster() = 0;
    virtual VertexBlock* createVertexBlock(u32 flags, u32 vertexFormat, u32 vertexCount) = 0;
    virtual IndexBlock* createIndexBlock(u32 flags, u32 indexFormat, u32 indexCount) = 0;

    // Shader programs.
    virtual IVertexShaderProgram* createVertexShader(const std::string& name,
                                                     const std::vector<u32>& vertexFormats) = 0;
    virtual IPixelShaderProgram* createPixelShader(const std::string& name) = 0;

    // Display modes.
    virtual bool setDisplayMode(const DisplayModeRecord* mode) = 0;
    virtual const DisplayModeRecord* getCurrentDisplayMode() = 0;
    virtual DisplayModeRecord* getDisplayModes() = 0;
    virtual i32 getDisplayModeCount() = 0;

    // Viewport and depth range.
    virtual void setViewport(u32 x, u32 y, u32 width, u32 height) = 0;
    virtual void getViewport(u32* x, u32* y, u32* width, u32* height) = 0;
    virtual void setDepthRange(float nearValue, float farValue) = 0;
    // first receives the far value, second the near value.
    virtual void getDepthRange(float* first, float* second) = 0;

    // Frames.
    virtual void beginScene() = 0;
    virtual void endScene() = 0;
    virtual void clear(u32 flags, u32 color, float depth, u32 stencil) = 0;
    virtual void setRenderTarget(ITexture* color, ITexture* depth) = 0;
    virtual void getRenderTarget(ITexture** color, ITexture** depth) = 0;
    virtual void present() = 0;
    virtual bool validateDevice(u32& passes) = 0;

    // Binding and drawing.
    virtual void setVertexBlock(VertexBlock* block, u32 stream) = 0;
    virtual void setIndexBlock(IndexBlock* block, u32 baseVertexOffset) = 0;
    virtual bool restoreDevice() = 0;
    virtual void drawPrimitive(u32 type, u32 startVertex, u32 primitiveCount) = 0;
    virtual void drawIndexedPrimitive(u32 type, u32 startIndex, u32 primitiveCount) = 0;
    virtual void drawPrimitiveUser(u32 type, u32 primitiveCount, u32 vertexFormat, const void* vertices) = 0;
    // The terrain's fade for the draws that follow: 0..1 per cell, -1 when the terrain is done.
    virtual void setFadeFactor(float fade) = 0;
    virtual float getFadeFactor() = 0;

    // Translucent items.
    virtual void addTranslucent(TranslucentItem* item, float farDistance, float key) = 0;
    // Mark the item for the first (second) translucent list, key it by distance and sort it in.
    virtual void addTranslucentToList1(TranslucentItem* item, float farDistance) = 0;
    virtual void addTranslucentToList2(TranslucentItem* item, float farDistance) = 0;
    virtual void drawTranslucents(IRenderView* view) = 0;
    // The sorter the translucent items go to, for drawing code that hands it many items at
    // once; null when there is none (addTranslucent then takes them).
    virtual TranslucencySorter* getTranslucencySorter() = 0;

    // Back-buffer copies and textures.
    virtual ITexture* createBackBufferImage(u32 width, u32 height, u32 unused, u32 formatFlags) = 0;
    virtual bool copyTexture(u32 unused1, u32 unused2, ITexture* source, ITexture* destination) = 0;
    virtual ITexture* createTextureFromCache(io::Stream* stream, const std::string& name) = 0;
    virtual ITexture* createDepthSurface(u32 width, u32 height, u32 format, u32 multiSampleMode, u32 flags,
                                         ITexture* existing) = 0;
    virtual ITexture* createTexture(u32 width, u32 height, u32 levels, u32 format, u32 flags,
                                    const std::string& name, ITexture* existing) = 0;
    virtual ITexture* createVolumeTexture(u32 width, u32 height, u32 depth, u32 levels, u32 format, u32 flags,
                                          const std::string& name) = 0;
    virtual ITexture* createCubeTexture(u32 size, u32 levels, u32 format, u32 flags,
                                        const std::string& name) = 0;
    virtual ITexture* getDepthBuffer() = 0;
    virtual void preloadTexture(ITexture* texture) = 0;

    // Multisampling.
    virtual void enableCenteredMultiSampling(bool on) = 0;
    virtual bool isMultiSamplingCentered() = 0;
    virtual void setMultiSampleMode(MultiSampleMode mode) = 0;
    virtual MultiSampleMode getMultiSampleMode() = 0;
    virtual void setMultiSamplePrefilter(MultiSampleMode mode) = 0;
    virtual MultiSampleMode getMultiSamplePrefilter() = 0;

    // Capabilities.
    virtual bool hasHardwareTransformAndLight() = 0;
    virtual bool supportsNPatches() = 0;
    virtual bool supportsPureDevice() = 0;
    virtual bool supportsQuinticRTPatches() = 0;
    virtual bool supportsRTPatches() = 0;
    virtual bool supportsNonLocalVideoMemoryTextures() = 0;
    virtual bool supportsCubeMaps() = 0;
    virtual bool supportsMipCubeMaps() = 0;
    virtual bool supportsVolumeMaps() = 0;
    virtual u32 getMaxTextureBlendStages() = 0;
    // Textures a single pass may sample.
    virtual u32 getMaxSimultaneousTextures() = 0;
    virtual bool supportsDirectionalLights() = 0;
    virtual bool supportsLocalViewer() = 0;
    virtual bool supportsMaterialSource7() = 0;
    virtual bool supportsPositionalLights() = 0;
    virtual bool supportsTexGen() = 0;
    virtual bool supportsTweening() = 0;
    virtual float getMaxPointSize() = 0;
    // Major version in bits 24-31, minor in bits 16-23.
    virtual u32 getVertexShaderVersion() = 0;
    virtual u32 getSupportedMaxVertexShaderConstants() = 0;
    virtual u32 getPixelShaderVersion() = 0;
    virtual bool isTextureFormatSupported(u32 format) = 0;
    virtual u32 getFrameNumber() = 0;
    virtual bool isInScene() = 0;

    // Settings.
    virtual void setUseCompressedTextures(bool on) = 0;
    virtual bool getUseCompressedTextures() = 0;
    virtual void setPrefer16BitTextures(bool on) = 0;
    virtual bool getPrefer16BitTextures() = 0;
    virtual void setDeviceBehaviour(DeviceBehaviourMode mode) = 0;
    virtual DeviceBehaviourMode getDeviceBehaviour() = 0;
    // The second argument has no effect.
    virtual void setVSyncEnabled(bool on, bool unused) = 0;
    virtual bool getVSyncEnabled() = 0;
    virtual void setNumBackbuffers(u32 count) = 0;
    virtual u32 getNumBackbuffers() = 0;
    virtual void setHWProgramableTransformEnabled(bool on) = 0;
    virtual bool getHWProgramableTransformEnabled() = 0;
    virtual void setGlobalLodPercent(float percent) = 0;
    virtual float getGlobalLodPercent() = 0;
    virtual void setTextureDetailFactor(float factor) = 0;
    virtual float getTextureDetailFactor() = 0;
    virtual void setGlobalLodRadius(float radius) = 0;
    virtual float getGlobalLodRadius() = 0;
    virtual void setGlobalLodRadiusScaleFactor(float factor) = 0;
    virtual float getGlobalLodRadiusScaleFactor() = 0;
    virtual void beginGlobalCluster(const std::string& name) = 0;
    virtual void endGlobalCluster() = 0;
    virtual const std::string& getGlobalClusterName() = 0;
    virtual u32 getGlobalClusterValue() = 0;
    virtual void setDrawEnable(bool on) = 0;
    virtual bool getDrawEnable() = 0;

    // Device access for the renderer's own parts.
    virtual bool resetDevice(bool restore) = 0;
    virtual platform::d3d8::Device* getD3DDevice() = 0;
    virtual u32 getBackBufferD3DFormat() = 0;
    virtual u32 getBackBufferFormat() = 0;
    virtual u32 toD3DPrimitiveType(u32 type) = 0;
    virtual void addTextureMemoryUsed(u32 bytes) = 0;
    virtual void countTextureChange() = 0;
    virtual VertexBlockMapper* createVertexBlockMapper(BlockClusterManager* manager, BlockCluster* cluster,
                                                       platform::d3d8::Device* device, u32 vertexFormat,
                                                       u32 flags) = 0;
    virtual IndexBlockMapper* createIndexBlockMapper(BlockClusterManager* manager, BlockCluster* cluster,
                                                     platform::d3d8::Device* device, u32 indexSize32,
                                                     u32 flags) = 0;
    virtual VertexBlock* makeVertexBlock(BlockClusterManager* manager, u32 flags, u32 vertexFormat,
                                         u32 count) = 0;
    virtual IndexBlock* makeIndexBlock(BlockClusterManager* manager, u32 flags, u32 indexFormat,
                                       u32 count) = 0;
    virtual void setSoftwareVertexProcessing(bool on) = 0;
};

// The statistics sub-object of a renderer.
class IRendererStatistics : public IBase
{
public:
    static constexpr u32 IID = IID_IRendererStatistics;

    virtual void setFlag(u8 flag) = 0;
    virtual u8 getFlag() = 0;
    virtual u32 getDrawCalls() = 0;
    virtual u32 getTriangles() = 0;
    virtual u32 getTextureBytesBound() = 0;
    virtual u32 getTextureCount() = 0;
    virtual u32 getTextureMemory() = 0;
    virtual u32 getTextureChanges() = 0;
    // The block-cluster manager's counters (0: static vertex bytes, 1: exclusive static vertex
    // bytes, 2: dynamic vertex bytes, 8-10: static, exclusive and dynamic vertex blocks, 11:
    // static vertex buffers, 12: dynamic vertex buffers; the others stay 0).
    virtual u32 getClusterCounter(u32 index) = 0;
    // Bytes of the back buffer of the current display mode.
    virtual u32 getBackBufferMemory() = 0;
    virtual u32 getAvailableTextureMemory() = 0;
};

// The process-wide renderer (the "Renderer" singleton), or null.
IRenderer* getRenderer();
// The singleton's variable, filled by the class registry.
IBase*& rendererSingletonVariable();
} // namespace vesk::tyr3::rend
