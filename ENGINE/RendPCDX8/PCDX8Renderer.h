// PCDX8Renderer: the Direct3D 8 renderer over our graphics layer (platform/d3d8).
//
// Made through the class registry ("vesk.tyr3.rend.Renderer.PC.DirectX8", class 510001) and
// driven through IRenderer. init (PCDX8RendererInit.cpp) creates the Direct3D object, checks
// the installed DirectX, writes the adapter lines to the log, builds the display-mode table,
// creates the device with the strongest vertex processing the card allows and wraps the
// back and depth buffers; resetDevice and restoreDevice survive display-mode changes and lost
// devices. The draw side (PCDX8Renderer.cpp) runs scenes, binds blocks and draws, always
// sending the render-state cache's pending restores first.
#pragma once

#include "ENGINE/RendPCDX8/IRenderer.h"
#include "platform/d3d8/Types.h"

#include <string>
#include <vector>

namespace platform::d3d8
{
// Forward declarations are enough because this header holds these three only by pointer; Caps,
// Viewport and PresentParameters are stored by value and so need the full definitions from
// Types.h.
class Direct3D;
class Device;
class Surface;
} // namespace platform::d3d8

namespace platform::win32
{
// A different type from platform::d3d8::DisplayMode, which is the one isModeAllowed takes; keep
// the namespace when naming either.
struct DisplayMode;
}

namespace vesk::tyr3::rend
{
class PCDX8DepthSurface;
class PCDX8TextureList;
class ShaderProgramStore;
class TranslucencySorter;

// The application object that holds device-dependent drawing resources: suspended around
// every reset, resumed after it.
class IDeviceLossListener
{
public:
    // Virtual, so an implementation can be deleted through this interface.
    virtual ~IDeviceLossListener() = default;
    // true releases the resources, false makes them again; a repeated value does nothing.
    virtual void setSuspended(bool suspended) = 0;
    virtual bool isSuspended() = 0;
};
// The interface has no addRef or release, so registering a listener cannot keep it alive; it has
// to outlive its registration.
void setDeviceLossListener(IDeviceLossListener* listener);
IDeviceLossListener* getDeviceLossListener();

// The device capability record kept by the renderer.
struct DeviceCaps
{
    platform::d3d8::Caps caps;
    // These versions carry the major number in the top byte and the minor in the next, so 1.1 is
    // 0x01010000. Direct3D packs its own version words differently (1.1 is 0xFFFE0101), so the two
    // cannot be compared without conversion.
    u32 mVertexShaderVersion10 = 0x01000000;
    u32 mVertexShaderVersion11 = 0x01010000;
    // 96 is the number of constant registers Direct3D 8 guarantees for version 1.1 vertex shaders.
    u32 mMinVertexShaderConstants = 96;
};

// NVIDIA cards and their families (0 when nothing matches).
bool isNvidiaCard(const platform::d3d8::AdapterIdentifier& id);
// Works on the identifier it is handed, whereas atiFamily takes no argument and looks at the
// renderer's own adapter, so this one can be asked before a renderer exists.
int nvidiaFamily(const platform::d3d8::AdapterIdentifier& id);
// The ATI family of the renderer's adapter (0 without a renderer, device or ATI card).
int atiFamily();

// Test seams over what the graphics layer reports about the card.
struct AdapterProbeFilters
{
    // Caps and identifier hooks receive a mutable reference and can edit single fields in place,
    // while dxVersion returns a whole value. They are plain function pointers, so a lambda with
    // captures will not convert.
    void (*caps)(platform::d3d8::Caps& caps) = nullptr;
    void (*identifier)(platform::d3d8::AdapterIdentifier& identifier) = nullptr;
    u32 (*dxVersion)() = nullptr;
    // The operating system's display modes (instead of the window layer's list).
    bool (*displaySettings)(std::vector<DisplayModeRecord>& modes) = nullptr;
};
// Takes the hooks as one set: a default-constructed AdapterProbeFilters has each of them null.
void setAdapterProbeFilters(const AdapterProbeFilters& filters);

// The installed DirectX version, as our layers answer it (0x801).
u32 getDXVersion();

// The pause after a successful device reset (300 ms by default).
void setResetDelay(u32 ms);

// Lifetime runs by reference count: the destructor is private, so outside code can neither delete
// a renderer nor put one on the stack. Construction and init are separate steps, and in between
// device, caps, blockClusters and translucencySorter are all null.
class PCDX8Renderer final : public IRenderer
{
public:
    // The new object already holds one reference, which belongs to whoever created it and has to
    // be given back with release.
    PCDX8Renderer();

    // IBase.
    u32 addRef() override;
    // Also reached through Statistics::release, so the last reference may be dropped by someone
    // who holds only the statistics interface.
    u32 release() override;
    IBase* queryInterface(u32 id) override;

    // Life cycle (PCDX8RendererInit.cpp).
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

    bool setDisplayMode(const DisplayModeRecord* mode) override;
    const DisplayModeRecord* getCurrentDisplayMode() override;
    // The pointer carries no length; getDisplayModeCount gives the bound for walking it.
    DisplayModeRecord* getDisplayModes() override;
    i32 getDisplayModeCount() override;

    void setViewport(u32 x, u32 y, u32 width, u32 height) override;
    void getViewport(u32* x, u32* y, u32* width, u32* height) override;
    void setDepthRange(float nearValue, float farValue) override;
    void getDepthRange(float* first, float* second) override;

    void beginScene() override;
    void endScene() override;
    // The flags are the engine's own and need convertClearFlags before Direct3D can take them.
    void clear(u32 flags, u32 color, float depth, u32 stencil) override;
    void setRenderTarget(ITexture* color, ITexture* depth) override;
    void getRenderTarget(ITexture** color, ITexture** depth) override;
    void present() override;
    bool validateDevice(u32& passes) override;

    void setVertexBlock(VertexBlock* block, u32 stream) override;
    // Direct3D 8 takes the base vertex together with the index buffer, not with the draw call,
    // hence the offset here: with a base of 100, index 3 reads vertex 103. Drawing the same
    // indices from another base means setting the block again.
    void setIndexBlock(IndexBlock* block, u32 baseVertexOffset) override;
    // Direct3D refuses to reset a lost device until it reports that it is ready for one, so
    // recovery can take repeated attempts.
    bool restoreDevice() override;
    void drawPrimitive(u32 type, u32 startVertex, u32 primitiveCount) override;
    void drawIndexedPrimitive(u32 type, u32 startIndex, u32 primitiveCount) override;
    // There is no vertex count: type and primitiveCount imply it, and the array has to be long
    // enough. Two triangles read 6 vertices as a list but 4 as a strip.
    void drawPrimitiveUser(u32 type, u32 primitiveCount, u32 vertexFormat, const void* vertices) override;
    // Stored as given, with no clamping; the field starts at -1.
    void setFadeFactor(float fade) override { fadeFactor = fade; }
    float getFadeFactor() override { return fadeFactor; }

    void addTranslucent(TranslucentItem* item, float farDistance, float key) override;
    void addTranslucentToList1(TranslucentItem* item, float farDistance) override;
    void addTranslucentToList2(TranslucentItem* item, float farDistance) override;
    void drawTranslucents(IRenderView* view) override;

    ITexture* createBackBufferImage(u32 width, u32 height, u32 unused, u32 formatFlags) override;
    bool copyTexture(u32 unused1, u32 unused2, ITexture* source, ITexture* destination) override;
    ITexture* createTextureFromCache(io::Stream* stream, const std::string& name) override;
    ITexture* createDepthSurface(u32 width, u32 height, u32 format, u32 multiSampleMode, u32 flags,
                                 ITexture* existing) override;
    ITexture* createTexture(u32 width, u32 height, u32 levels, u32 format, u32 flags, const std::string& name,
                            ITexture* existing) override;
    ITexture* createVolumeTexture(u32 width, u32 height, u32 depth, u32 levels, u32 format, u32 flags,
                                  const std::string& name) override;
    ITexture* createCubeTexture(u32 size, u32 levels, u32 format, u32 flags,
                                const std::string& name) override;
    ITexture* getDepthBuffer() override;
    void preloadTexture(ITexture* texture) override;

    void enableCenteredMultiSampling(bool on) override;
    bool isMultiSamplingCentered() override { return centeredMultiSampling; }
    // Ignores the request, so getMultiSampleMode goes on answering the multiSampleMode field,
    // which starts as MSMNone.
    void setMultiSampleMode(MultiSampleMode) override {}
    MultiSampleMode getMultiSampleMode() override { return multiSampleMode; }
    void setMultiSamplePrefilter(MultiSampleMode) override {}
    MultiSampleMode getMultiSamplePrefilter() override { return MSMPrefilterDefault; }

    bool hasHardwareTransformAndLight() override;
    bool supportsNPatches() override;
    bool supportsPureDevice() override;
    bool supportsQuinticRTPatches() override;
    bool supportsRTPatches() override;
    bool supportsNonLocalVideoMemoryTextures() override;
    bool supportsCubeMaps() override;
    bool supportsMipCubeMaps() override;
    bool supportsVolumeMaps() override;
    u32 getMaxTextureBlendStages() override;
    // A fixed answer that does not depend on the card's capability record.
    u32 getMaxSimultaneousTextures() override { return 2; }
    bool supportsDirectionalLights() override;
    bool supportsLocalViewer() override;
    bool supportsMaterialSource7() override;
    bool supportsPositionalLights() override;
    bool supportsTexGen() override;
    bool supportsTweening() override;
    float getMaxPointSize() override;
    u32 getVertexShaderVersion() override;
    u32 getSupportedMaxVertexShaderConstants() override;
    u32 getPixelShaderVersion() override;
    bool isTextureFormatSupported(u32 format) override;
    // An unsigned 32-bit count that wraps to 0, so test frame numbers for equality rather than
    // order.
    u32 getFrameNumber() override { return frameNumber; }
    // Nesting depths of 1 and 2 both answer true; the answer turns false only when the depth is
    // back at 0.
    bool isInScene() override { return sceneNesting != 0; }

    void setUseCompressedTextures(bool on) override { useCompressedTextures = on; }
    bool getUseCompressedTextures() override { return useCompressedTextures; }
    void setPrefer16BitTextures(bool on) override { prefer16BitTextures = on; }
    bool getPrefer16BitTextures() override { return prefer16BitTextures; }
    // Changes the stored choice and nothing else. Direct3D fixes the vertex-processing flags when
    // a device is created, so an existing device keeps the ones it has.
    void setDeviceBehaviour(DeviceBehaviourMode mode) override { deviceBehaviour = mode; }
    DeviceBehaviourMode getDeviceBehaviour() override { return deviceBehaviour; }
    void setVSyncEnabled(bool on, bool unused) override;
    bool getVSyncEnabled() override;
    // The back-buffer count is a present parameter, which a Direct3D 8 device takes only at
    // creation or reset.
    void setNumBackbuffers(u32 count) override;
    u32 getNumBackbuffers() override;
    void setHWProgramableTransformEnabled(bool on) override { hwProgramableTransform = on; }
    bool getHWProgramableTransformEnabled() override { return hwProgramableTransform; }
    void setGlobalLodPercent(float percent) override;
    float getGlobalLodPercent() override { return globalLodPercent; }
    // This setter and the two radius setters below store any value unchecked, unlike
    // storeLodPercent, which refuses what lies outside 0..1.
    void setTextureDetailFactor(float factor) override { textureDetailFactor = factor; }
    float getTextureDetailFactor() override { return textureDetailFactor; }
    void setGlobalLodRadius(float radius) override { globalLodRadius = radius; }
    float getGlobalLodRadius() override { return globalLodRadius; }
    void setGlobalLodRadiusScaleFactor(float factor) override { globalLodRadiusScaleFactor = factor; }
    float getGlobalLodRadiusScaleFactor() override { return globalLodRadiusScaleFactor; }
    // Global clusters are accepted and ignored here: neither globalClusterName nor
    // globalClusterValue changes through this pair.
    void beginGlobalCluster(const std::string&) override {}
    void endGlobalCluster() override {}
    const std::string& getGlobalClusterName() override { return globalClusterName; }
    u32 getGlobalClusterValue() override { return globalClusterValue; }
    void setDrawEnable(bool on) override { drawEnable = on; }
    bool getDrawEnable() override { return drawEnable; }

    // Direct3D 8 fails a reset while default-pool resources or references to the back buffer are
    // still held, so those must be let go first and made again afterwards.
    bool resetDevice(bool restore) override;
    // Hands out the bare pointer without adding a reference. It is null until a device has been
    // created, and a copy kept by the caller goes stale once the device is released.
    platform::d3d8::Device* getD3DDevice() override { return device; }
    // The Direct3D format number; getBackBufferFormat is the call for code that works in engine
    // texture formats.
    u32 getBackBufferD3DFormat() override { return presentParameters.backBufferFormat; }
    u32 getBackBufferFormat() override;
    u32 toD3DPrimitiveType(u32 type) override;
    void addTextureMemoryUsed(u32 bytes) override;
    void countTextureChange() override;
    // Blocks and their mappers (PCDX8RendererBlocks.cpp).
    VertexBlockMapper* createVertexBlockMapper(BlockClusterManager* manager, BlockCluster* cluster,
                                               platform::d3d8::Device* device, u32 vertexFormat,
                                               u32 flags) override;
    IndexBlockMapper* createIndexBlockMapper(BlockClusterManager* manager, BlockCluster* cluster,
                                             platform::d3d8::Device* device, u32 indexSize32,
                                             u32 flags) override;
    VertexBlock* makeVertexBlock(BlockClusterManager* manager, u32 flags, u32 vertexFormat,
                                 u32 count) override;
    IndexBlock* makeIndexBlock(BlockClusterManager* manager, u32 flags, u32 indexFormat, u32 count) override;
    // Direct3D 8 lets a device switch between software and hardware vertex processing only if it
    // was created with mixed processing, which is the default deviceBehaviour.
    void setSoftwareVertexProcessing(bool on) override;

    // The class's own operation: engine clear flags to Direct3D clear flags.
    virtual u32 convertClearFlags(u32 flags);

    // Inspection for tools and tests.
    const platform::d3d8::PresentParameters& getPresentParameters() const { return presentParameters; }
    // Null until the capabilities have been read, so test it before use.
    const DeviceCaps* getDeviceCaps() const { return caps; }
    u32 getCreationFlags() const { return creationFlags; }
    const std::vector<DisplayModeRecord>& getWindowsDisplaySettings() const { return windowsModes; }
    // Points into the renderer itself. No reference is added here, so a caller that keeps it
    // should call addRef on it, which counts on the renderer.
    IRendererStatistics* getStatistics() { return &statistics; }
    BlockClusterManager* getBlockClusterManager() { return blockClusters; }
    TranslucencySorter* getTranslucencySorter() override { return translucencySorter; }
    PCDX8TextureList* getTextureList() const { return textureList; }
    ShaderProgramStore* getShaderProgramStore() const { return programStore; }

    // Display-mode rules, also for tests.
    static std::vector<DisplayModeRecord> filterDisplaySettings(const std::vector<DisplayModeRecord>& modes,
                                                                bool only60Hz);
    // The list of permitted modes is an argument rather than the windowsModes member, so the rule
    // can be tried without a renderer or a device.
    static bool isModeAllowed(const platform::d3d8::DisplayMode& mode,
                              const std::vector<DisplayModeRecord>& windowsModes);
    static u32 bitsOfFormat(u32 d3dFormat);
    // The engine texture format of a back-buffer format (TF_Unknown for others).
    static u32 backBufferTextureFormat(u32 d3dFormat);
    // Stores a level-of-detail percent in 0..1; others are logged and leave it.
    static void storeLodPercent(float percent, float& stored);

private:
    // One successful draw of that many primitives, for the statistics.
    void countDraw(u32 primitives);
    // Private, so that destruction has to go through the class's own code and not through a stray
    // delete.
    ~PCDX8Renderer();

    // Start-up steps (PCDX8RendererInit.cpp).
    bool initDirect3D();
    // Run this before buildAdapterModeTable: adapter modes are judged by isModeAllowed against the
    // operating system's list.
    bool enumerateDisplaySettings(bool only60Hz);
    bool buildAdapterModeTable();
    // The result is an index, signed like currentMode, where -1 means no mode; check it before
    // passing it to setupPresentParameters.
    i32 findDisplayMode(const DisplayModeRecord& request);
    bool setupPresentParameters(i32 index);
    bool createDevice(const DisplayModeRecord& request);
    // One attempt with one set of creation flags. The result tells createDevice whether to go on
    // to a weaker kind of vertex processing.
    bool tryCreateDevice(u32 flags);
    void logPresentParameters();
    bool createBackAndDepthBuffer();
    // Fetching the back buffer from Direct3D adds a reference to it, and that reference blocks a
    // reset until it is released.
    void releaseBackBuffer();
    void releaseDepthBuffer();
    void releaseDevice();
    void readCaps();
    // The block-cluster manager around the device's life (PCDX8RendererBlocks.cpp).
    void createBlockClusters();
    void destroyBlockClusters();
    // The translucency sorter, made last at start-up and destroyed first at shutdown.
    void createTranslucencySorter();
    void destroyTranslucencySorter();

    // Lives inside the renderer and has no count of its own: references are forwarded to the
    // owner, so holding the statistics keeps the whole renderer alive, and this object is never
    // deleted separately.
    class Statistics final : public IRendererStatistics
    {
    public:
        // Must do no more than keep the reference: it runs while the renderer is still under
        // construction, when the members declared after statistics are not yet initialised.
        explicit Statistics(PCDX8Renderer& owner) : owner(owner) {}
        u32 addRef() override { return owner.addRef(); }
        u32 release() override { return owner.release(); }
        IBase* queryInterface(u32 id) override { return owner.queryInterface(id); }
        void setFlag(u8 value) override { flag = value; }
        u8 getFlag() override { return flag; }
        u32 getDrawCalls() override { return counters[0]; }
        u32 getTriangles() override { return counters[1]; }
        u32 getTextureBytesBound() override { return counters[3]; }
        u32 getTextureCount() override;
        u32 getTextureMemory() override;
        u32 getTextureChanges() override { return counters[4]; }
        u32 getClusterCounter(u32 index) override;
        u32 getBackBufferMemory() override;
        // Always 0, so callers cannot take it as a measure of free memory.
        u32 getAvailableTextureMemory() override { return 0; }

        PCDX8Renderer& owner;
        u8 flag = 1;
        // The slots are read by position: 0 draw calls, 1 triangles, 3 texture bytes bound, 4
        // texture changes. Renumbering them means changing the getters above as well.
        u32 counters[5] = {};
    };

    u32 refCount = 1;
    platform::d3d8::Surface* backBuffer = nullptr;
    Statistics statistics{*this};
    ITexture* depthTarget = nullptr;
    ITexture* colorTarget = nullptr;
    // A depth rather than a flag, so an inner scene can end without closing the outer one.
    i32 sceneNesting = 0;
    bool centeredMultiSampling = false;
    MultiSampleMode multiSampleMode = MSMNone;
    VertexBlock* currentVertexBlock = nullptr;
    u32 currentStream = 0;
    IndexBlock* currentIndexBlock = nullptr;
    u32 currentBaseVertexOffset = 0;
    float fadeFactor = -1.0f;
    bool hwProgramableTransform = true;
    u32 frameNumber = 0;
    void* windowHandle = nullptr;
    platform::d3d8::Viewport viewport;
    // The device is created from this object, so it has to exist first and is let go after the
    // device.
    platform::d3d8::Direct3D* direct3d = nullptr;
    platform::d3d8::Device* device = nullptr;
    PCDX8DepthSurface* depthBuffer = nullptr;
    PCDX8TextureList* textureList = nullptr;
    ShaderProgramStore* programStore = nullptr; // one reference
    std::vector<DisplayModeRecord> windowsModes;
    std::vector<DisplayModeRecord> adapterModes;
    // Index of the mode in use; -1 while none is chosen, so test it before indexing a table.
    i32 currentMode = -1;
    u32 vertexProcessing = 0;
    u32 creationFlags = 0;
    platform::d3d8::PresentParameters presentParameters;
    BlockClusterManager* blockClusters = nullptr;
    TranslucencySorter* translucencySorter = nullptr;
    DeviceCaps* caps = nullptr;
    bool useCompressedTextures = true;
    bool prefer16BitTextures = false;
    DeviceBehaviourMode deviceBehaviour = DBMMixedVertexProcessing;
    float globalLodPercent = 1.0f;
    float textureDetailFactor = -1.0f;
    float globalLodRadius = 5.0f;
    float globalLodRadiusScaleFactor = 5.0f;
    std::string globalClusterName;
    u32 globalClusterValue = 0;
    bool drawEnable = true;
    bool initialising = true;
    // Kept apart from presentParameters, which may describe a mode still being tried, so that a
    // refused change has something to fall back on.
    platform::d3d8::PresentParameters workingParameters; // the last ones the device took
    i32 workingMode = -1;
    // Guards workingParameters and workingMode: while it is false, both hold only their starting
    // values.
    bool hasWorkingParameters = false;
    // lastUserFVF and lastUserStride belong to this vertex format. Update the three together, or a
    // later user draw could pair one format with the stride of another.
    u32 lastUserFormat = 47114711;
    u32 lastUserFVF = 0;
    u32 lastUserStride = 0;
};

// The Direct3D 8 renderer object, set by its constructor (null when none exists).
PCDX8Renderer* dx8Renderer();
} // namespace vesk::tyr3::rend
