// NullDevice: the renderer of a run without graphics (the dedicated server).
//
// Made through the class registry ("vesk.tyr3.rend.Renderer.NullDevice") when the renderer
// module's null-device switch is on. It owns no graphics device and opens no window: it
// draws nothing, creates no texture and answers capability questions with fixed values,
// yet keeps what engine code relies on without a screen: the block-cluster manager, the
// viewport and detail settings, the global cluster values and the per-frame statistics.
//
//   rend::setNullDevice(true);                     // before the renderer singleton is made
//   rend::getRenderer()->init(&mode, nullptr);     // no window needed
#pragma once

#include "ENGINE/RendPCDX8/IRenderer.h"

#include <string>

namespace vesk::tyr3::rend
{
// A forward declaration is enough, since this header only stores and returns a pointer to it; code
// that calls into the store needs its full header.
class ShaderProgramStore;

// Fills in the whole IRenderer interface so that callers need no separate path for a run without a
// screen. The inline methods come in three kinds: settings that are stored and read back, calls
// that do nothing, and constant answers. Before relying on a getter, check which kind its setter
// is, because some setters drop their value.
class NullDevice final : public IRenderer
{
public:
    NullDevice();

    // IBase.
    u32 addRef() override;
    u32 release() override;
    IBase* queryInterface(u32 id) override;

    bool init(const DisplayModeRecord* mode, IWindow* window) override;
    bool shutdown() override;

    void beginBlockCluster(const std::string& name, u32 staticVertexBytes, u32 staticIndexBytes,
                           const std::string& resourceName) override;
    i32 endBlockCluster() override;
    VertexBlock* createVertexBlock(u32 flags, u32 vertexFormat, u32 vertexCount) override;
    IndexBlock* createIndexBlock(u32 flags, u32 indexFormat, u32 indexCount) override;
    IVertexShaderProgram* createVertexShader(const std::string& name,
                                             const std::vector<u32>& formats) override;
    IPixelShaderProgram* createPixelShader(const std::string& name) override;

    // Reports success without looking at the record, so code that switches modes carries on; read
    // the mode in force through getCurrentDisplayMode().
    bool setDisplayMode(const DisplayModeRecord*) override { return true; }
    const DisplayModeRecord* getCurrentDisplayMode() override;
    // Null goes with the count of 0 below: a loop bounded by the count never touches the pointer.
    DisplayModeRecord* getDisplayModes() override { return nullptr; }
    i32 getDisplayModeCount() override { return 0; }

    void setViewport(u32 x, u32 y, u32 width, u32 height) override;
    void getViewport(u32* x, u32* y, u32* width, u32* height) override;
    void setDepthRange(float nearValue, float farValue) override;
    void getDepthRange(float* first, float* second) override;

    // Scenes leave no trace here: isInScene() answers false even between these two calls, so it
    // cannot be used to check that they are paired.
    void beginScene() override {}
    void endScene() override {}
    void clear(u32, u32, float, u32) override {}
    // The arguments are dropped, so neither colorTarget nor depthSurface changes through this
    // call.
    void setRenderTarget(ITexture*, ITexture*) override {}
    void getRenderTarget(ITexture** color, ITexture** depth) override;
    void present() override;
    // The pass count is not written: after the call it still holds what the caller put in.
    bool validateDevice(u32&) override { return true; }

    void setVertexBlock(VertexBlock*, u32) override {}
    void setIndexBlock(IndexBlock*, u32) override {}
    // There is no device to lose, so a restore succeeds at once.
    bool restoreDevice() override { return true; }
    // The three draws leave the draw and triangle counters alone, unlike those of PCDX8Renderer,
    // which count each draw the device accepts.
    void drawPrimitive(u32, u32, u32) override {}
    void drawIndexedPrimitive(u32, u32, u32) override {}
    void drawPrimitiveUser(u32, u32, u32, const void*) override {}
    // The factor is only stored for the getter; it reads -1 until someone sets it.
    void setFadeFactor(float fade) override { fadeFactor = fade; }
    float getFadeFactor() override { return fadeFactor; }

    // Items are dropped, not queued, so a caller must not wait for its item to be drawn. The
    // sorter below is null and has to be checked before use.
    void addTranslucent(TranslucentItem*, float, float) override {}
    TranslucencySorter* getTranslucencySorter() override { return nullptr; }
    void addTranslucentToList1(TranslucentItem*, float) override {}
    void addTranslucentToList2(TranslucentItem*, float) override {}
    void drawTranslucents(IRenderView*) override {}

    // Nothing is ever created: callers accept null textures.
    ITexture* createBackBufferImage(u32, u32, u32, u32) override { return nullptr; }
    // Answers false because nothing was copied; PCDX8Renderer answers true even when it has no
    // device.
    bool copyTexture(u32, u32, ITexture*, ITexture*) override { return false; }
    ITexture* createTextureFromCache(io::Stream*, const std::string&) override { return nullptr; }
    ITexture* createDepthSurface(u32, u32, u32, u32, u32, ITexture*) override { return nullptr; }
    // An existing texture passed for reuse is not handed back either: the result is null whatever
    // the arguments.
    ITexture* createTexture(u32, u32, u32, u32, u32, const std::string&, ITexture*) override
    {
        return nullptr;
    }
    ITexture* createVolumeTexture(u32, u32, u32, u32, u32, u32, const std::string&) override
    {
        return nullptr;
    }
    ITexture* createCubeTexture(u32, u32, u32, u32, const std::string&) override { return nullptr; }
    ITexture* getDepthBuffer() override { return depthSurface; }
    void preloadTexture(ITexture*) override {}

    void enableCenteredMultiSampling(bool on) override { centeredMultiSampling = on; }
    bool isMultiSamplingCentered() override { return centeredMultiSampling; }
    // The request is dropped, so the getter below keeps reporting the stored mode, which starts as
    // MSMNone.
    void setMultiSampleMode(MultiSampleMode) override {}
    MultiSampleMode getMultiSampleMode() override { return multiSampleMode; }
    void setMultiSamplePrefilter(MultiSampleMode) override {}
    MultiSampleMode getMultiSamplePrefilter() override { return MSMPrefilterDefault; }

    // These answers are constants with no hardware behind them. Most flags say yes, N-patches say
    // no. Both shader versions are 0 while 512 vertex shader constants are reported, so code must
    // test the version and not infer shader support from the constant count.
    bool hasHardwareTransformAndLight() override { return true; }
    bool supportsNPatches() override { return false; }
    bool supportsPureDevice() override { return true; }
    bool supportsQuinticRTPatches() override { return true; }
    bool supportsRTPatches() override { return true; }
    bool supportsNonLocalVideoMemoryTextures() override { return true; }
    bool supportsCubeMaps() override { return true; }
    bool supportsMipCubeMaps() override { return true; }
    bool supportsVolumeMaps() override { return true; }
    // Blend stages and textures are separate limits: four stages, but only two textures bound at
    // once.
    u32 getMaxTextureBlendStages() override { return 4; }
    u32 getMaxSimultaneousTextures() override { return 2; }
    bool supportsDirectionalLights() override { return true; }
    bool supportsLocalViewer() override { return true; }
    bool supportsMaterialSource7() override { return true; }
    bool supportsPositionalLights() override { return true; }
    bool supportsTexGen() override { return true; }
    bool supportsTweening() override { return true; }
    float getMaxPointSize() override { return 10000.0f; }
    u32 getVertexShaderVersion() override { return 0; }
    u32 getSupportedMaxVertexShaderConstants() override { return 512; }
    u32 getPixelShaderVersion() override { return 0; }
    // Accepts any format code, even an unknown one. A yes here does not promise a texture, since
    // the create calls still return null.
    bool isTextureFormatSupported(u32) override { return true; }
    // Nothing on the null device advances the frame number.
    u32 getFrameNumber() override { return frameNumber; }
    bool isInScene() override { return false; }

    // The settings from here on are mostly plain storage, kept so that a value written by
    // configuration code reads back unchanged.
    void setUseCompressedTextures(bool on) override { useCompressedTextures = on; }
    bool getUseCompressedTextures() override { return useCompressedTextures; }
    void setPrefer16BitTextures(bool on) override { prefer16BitTextures = on; }
    bool getPrefer16BitTextures() override { return prefer16BitTextures; }
    void setDeviceBehaviour(DeviceBehaviourMode mode) override { deviceBehaviour = mode; }
    DeviceBehaviourMode getDeviceBehaviour() override { return deviceBehaviour; }
    // Vertical sync and the back buffer count are not stored: after setNumBackbuffers(2) the
    // getter still says 0.
    void setVSyncEnabled(bool, bool) override {}
    bool getVSyncEnabled() override { return false; }
    void setNumBackbuffers(u32) override {}
    u32 getNumBackbuffers() override { return 0; }
    void setHWProgramableTransformEnabled(bool on) override { hwProgramableTransform = on; }
    bool getHWProgramableTransformEnabled() override { return hwProgramableTransform; }
    void setGlobalLodPercent(float percent) override;
    float getGlobalLodPercent() override { return globalLodPercent; }
    void setTextureDetailFactor(float factor) override { textureDetailFactor = factor; }
    float getTextureDetailFactor() override { return textureDetailFactor; }
    void setGlobalLodRadius(float radius) override { globalLodRadius = radius; }
    float getGlobalLodRadius() override { return globalLodRadius; }
    void setGlobalLodRadiusScaleFactor(float factor) override { globalLodRadiusScaleFactor = factor; }
    float getGlobalLodRadiusScaleFactor() override { return globalLodRadiusScaleFactor; }
    void beginGlobalCluster(const std::string& name) override;
    void endGlobalCluster() override;
    // Refers to the member itself, so copy the string if it must outlive the device or a later
    // change of the name.
    const std::string& getGlobalClusterName() override { return globalClusterName; }
    // The first of a pair; getSecondGlobalClusterValue() gives the other.
    u32 getGlobalClusterValue() override { return globalClusterValues[0]; }
    void setDrawEnable(bool on) override { drawEnable = on; }
    bool getDrawEnable() override { return drawEnable; }

    bool resetDevice(bool) override { return true; }
    // Code that asks for the device has to test for null before calling into it.
    platform::d3d8::Device* getD3DDevice() override { return nullptr; }
    u32 getBackBufferD3DFormat() override { return backBufferFormat; }
    u32 getBackBufferFormat() override;
    u32 toD3DPrimitiveType(u32 type) override;
    // Adds to the running total even though no texture exists: calls with 1024 and 2048 make 3072.
    // The slot is the one Statistics::getTextureBytesBound() reads, and the sum wraps at 32 bits.
    void addTextureMemoryUsed(u32 bytes) override { statistics.counters[3] += bytes; }
    void countTextureChange() override { statistics.counters[4] += 1; }
    // The mapper and block factories from here on ignore their arguments and return null, so their
    // callers must handle a missing result.
    VertexBlockMapper* createVertexBlockMapper(BlockClusterManager*, BlockCluster*, platform::d3d8::Device*,
                                               u32, u32) override
    {
        return nullptr;
    }
    IndexBlockMapper* createIndexBlockMapper(BlockClusterManager*, BlockCluster*, platform::d3d8::Device*,
                                             u32, u32) override
    {
        return nullptr;
    }
    VertexBlock* makeVertexBlock(BlockClusterManager*, u32, u32, u32) override { return nullptr; }
    IndexBlock* makeIndexBlock(BlockClusterManager*, u32, u32, u32) override { return nullptr; }
    void setSoftwareVertexProcessing(bool) override {}

    // Inspection for tools and tests.
    IRendererStatistics* getStatistics() { return &statistics; }
    BlockClusterManager* getBlockClusterManager() { return blockClusters; }
    ShaderProgramStore* getShaderProgramStore() { return programStore; }
    void* getWindowHandle() const { return windowHandle; }
    // The second value read from "allocationdata.dat".
    u32 getSecondGlobalClusterValue() const { return globalClusterValues[1]; }

private:
    // Private, so an instance cannot live on the stack or be deleted by a caller; its lifetime
    // runs through the reference count.
    ~NullDevice();

    // The statistics interface as a part of the device and not an object of its own. It shares the
    // device's reference count, so holding the statistics keeps the whole device alive, and
    // queryInterface() leads back to the device.
    class Statistics final : public IRendererStatistics
    {
    public:
        // Runs while the device is still being built, so it may only bind the reference; members
        // declared after statistics do not exist yet.
        explicit Statistics(NullDevice& owner) : owner(owner) {}
        u32 addRef() override { return owner.addRef(); }
        u32 release() override { return owner.release(); }
        IBase* queryInterface(u32 id) override { return owner.queryInterface(id); }
        void setFlag(u8 value) override { flag = value; }
        u8 getFlag() override { return flag; }
        u32 getDrawCalls() override { return counters[0]; }
        u32 getTriangles() override { return counters[1]; }
        u32 getTextureBytesBound() override { return counters[3]; }
        // The null device lists no textures.
        u32 getTextureCount() override { return 0; }
        u32 getTextureMemory() override { return 0; }
        u32 getTextureChanges() override { return counters[4]; }
        u32 getClusterCounter(u32 index) override;
        u32 getBackBufferMemory() override;
        u32 getAvailableTextureMemory() override { return 0; }

        // A plain reference without a count. A counted one would have the device hold itself, and
        // the count could never reach 0.
        NullDevice& owner;
        u8 flag = 1;
        // Slot 0 holds draw calls, 1 triangles, 3 texture bytes and 4 texture changes.
        // PCDX8Renderer fills the same slots, so renumbering means changing both.
        u32 counters[5] = {};
    };

    // Starts at 1: the maker already owns a reference and must not add one for itself.
    u32 refCount = 1;
    Statistics statistics{*this};
    void* windowHandle = nullptr;
    BlockClusterManager* blockClusters = nullptr;
    // The programs by name, without device shaders (their handles are 0); one reference.
    ShaderProgramStore* programStore = nullptr;
    ITexture* depthSurface = nullptr;
    ITexture* colorTarget = nullptr;
    // In the order x, y, width, height; 800 by 600 is reported until something sets another size.
    u32 viewport[4] = {0, 0, 800, 600};
    // The full Direct3D depth range, near 0 to far 1.
    float depthNear = 0.0f, depthFar = 1.0f;
    bool centeredMultiSampling = false;
    MultiSampleMode multiSampleMode = MSMNone;
    DeviceBehaviourMode deviceBehaviour = DBMMixedVertexProcessing;
    bool hwProgramableTransform = true;
    bool drawEnable = true;
    bool useCompressedTextures = true;
    bool prefer16BitTextures = false;
    // Full detail, the upper end of the 0 to 1 range that PCDX8Renderer::storeLodPercent()
    // accepts.
    float globalLodPercent = 1.0f;
    float textureDetailFactor = -1.0f;
    float globalLodRadius = 5.0f;
    float globalLodRadiusScaleFactor = 5.0f;
    // Code that detects a new frame by comparing numbers sees the same value each time here.
    u32 frameNumber = 0;
    u32 backBufferFormat = 0;
    std::string globalClusterName;
    u32 globalClusterValues[2] = {};
    bool initialising = false;
    float fadeFactor = -1.0f;
};
} // namespace vesk::tyr3::rend
