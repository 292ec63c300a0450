// The graphics device of the layer: Direct3D 8's device interface, drawn with OpenGL.
//
// A Device is made by Direct3D::createDevice for an SDL window (created with
// SDL_WINDOW_OPENGL) and owns one OpenGL context on it. The renderer sets render states,
// texture stage states, transforms, lights and the material, binds buffers, textures and
// shader programs, and draws between beginScene and endScene; present shows the frame.
// Drawing goes to an off-screen back buffer, so frames can be read back without a display.
// Fixed-function state is drawn by GLSL programs generated per state combination; vertex and
// pixel shader programs (Direct3D 8 token streams, see ShaderAssembler.h) are translated to
// GLSL. Errors are Result values; lastError() says what went wrong in words.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/d3d8/Resources.h"
#include "platform/d3d8/Types.h"

namespace platform::d3d8
{

class Direct3D;
struct DeviceGL;
struct DrawRequest;

class Device : public Unknown
{
public:
    // Life cycle and presentation.
    Result testCooperativeLevel();
    Result reset(PresentParameters* parameters);
    Result present();
    Result getBackBuffer(uint32_t index, BackBufferType type, Surface** surface);
    Result getDepthStencilSurface(Surface** surface);
    Result getRenderTarget(Surface** surface);
    Result setRenderTarget(Surface* color, Surface* depth);
    Result getDirect3D(Direct3D** direct3d);
    Result getDeviceCaps(Caps* caps) const;
    Result getDisplayMode(DisplayMode* mode) const;
    const PresentParameters& presentParameters() const { return parameters_; }

    // Scenes, clears, viewport.
    Result beginScene();
    Result endScene();
    // rects null (count 0): the whole viewport.
    Result clear(uint32_t count, const Rect* rects, uint32_t flags, uint32_t color, float z,
                 uint32_t stencil);
    Result setViewport(const Viewport* viewport);
    Result getViewport(Viewport* viewport) const;

    // Fixed-function state.
    Result setTransform(uint32_t state, const Matrix* matrix);
    Result getTransform(uint32_t state, Matrix* matrix) const;
    Result setRenderState(uint32_t state, uint32_t value);
    Result getRenderState(uint32_t state, uint32_t* value) const;
    Result setTextureStageState(uint32_t stage, uint32_t state, uint32_t value);
    Result getTextureStageState(uint32_t stage, uint32_t state, uint32_t* value) const;
    Result setLight(uint32_t index, const Light* light);
    Result getLight(uint32_t index, Light* light) const;
    Result lightEnable(uint32_t index, bool enable);
    Result getLightEnable(uint32_t index, bool* enable) const;
    Result setMaterial(const Material* material);
    Result getMaterial(Material* material) const;
    Result setPaletteEntries(uint32_t palette, const PaletteEntry* entries); // 256 entries
    Result getPaletteEntries(uint32_t palette, PaletteEntry* entries) const;
    Result setCurrentTexturePalette(uint32_t palette);
    Result getCurrentTexturePalette(uint32_t* palette) const;
    // Whether the current states can be drawn in one pass; passes receives 1.
    Result validateDevice(uint32_t* passes);

    // Resources.
    Result createVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, Pool pool,
                              VertexBuffer** buffer);
    Result createIndexBuffer(uint32_t length, uint32_t usage, Format format, Pool pool, IndexBuffer** buffer);
    Result createTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, Format format,
                         Pool pool, Texture** texture);
    Result createCubeTexture(uint32_t edge, uint32_t levels, uint32_t usage, Format format, Pool pool,
                             CubeTexture** texture);
    Result createVolumeTexture(uint32_t width, uint32_t height, uint32_t depth, uint32_t levels,
                               uint32_t usage, Format format, Pool pool, VolumeTexture** texture);
    Result createDepthStencilSurface(uint32_t width, uint32_t height, Format format, uint32_t multiSample,
                                     Surface** surface);
    Result createRenderTarget(uint32_t width, uint32_t height, Format format, uint32_t multiSample,
                              bool lockable, Surface** surface);
    Result createImageSurface(uint32_t width, uint32_t height, Format format, Surface** surface);
    // Copies rectangles between surfaces of one format without scaling (rects null: all).
    Result copyRects(Surface* source, const Rect* rects, uint32_t count, Surface* destination,
                     const Point* points);
    // Copies every level of a system-memory texture into a texture of the same shape.
    Result updateTexture(BaseTexture* source, BaseTexture* destination);

    // Bindings.
    Result setTexture(uint32_t stage, BaseTexture* texture);
    Result getTexture(uint32_t stage, BaseTexture** texture);
    Result setStreamSource(uint32_t stream, VertexBuffer* buffer, uint32_t stride);
    Result getStreamSource(uint32_t stream, VertexBuffer** buffer, uint32_t* stride);
    Result setIndices(IndexBuffer* buffer, uint32_t baseVertexIndex);
    Result getIndices(IndexBuffer** buffer, uint32_t* baseVertexIndex);

    // Shader programs. Declarations and functions are token arrays with their length in words.
    // A vertex shader handle is odd; an even value given to setVertexShader is an FVF code.
    Result createVertexShader(const uint32_t* declaration, size_t declarationWords, const uint32_t* function,
                              size_t functionWords, uint32_t* handle, uint32_t usage);
    Result deleteVertexShader(uint32_t handle);
    Result setVertexShader(uint32_t handleOrFvf);
    Result getVertexShader(uint32_t* handleOrFvf) const;
    Result setVertexShaderConstant(uint32_t reg, const void* data, uint32_t count);
    Result getVertexShaderConstant(uint32_t reg, void* data, uint32_t count) const;
    Result createPixelShader(const uint32_t* function, size_t functionWords, uint32_t* handle);
    Result deletePixelShader(uint32_t handle);
    Result setPixelShader(uint32_t handle);
    Result getPixelShader(uint32_t* handle) const;
    Result setPixelShaderConstant(uint32_t reg, const void* data, uint32_t count);
    Result getPixelShaderConstant(uint32_t reg, void* data, uint32_t count) const;

    // Drawing: only between beginScene and endScene.
    Result drawPrimitive(PrimitiveType type, uint32_t startVertex, uint32_t primitiveCount);
    Result drawIndexedPrimitive(PrimitiveType type, uint32_t minIndex, uint32_t vertexCount,
                                uint32_t startIndex, uint32_t primitiveCount);
    Result drawPrimitiveUP(PrimitiveType type, uint32_t primitiveCount, const void* vertices,
                           uint32_t stride);
    Result drawIndexedPrimitiveUP(PrimitiveType type, uint32_t minIndex, uint32_t vertexCount,
                                  uint32_t primitiveCount, const void* indices, Format indexFormat,
                                  const void* vertices, uint32_t stride);

    // Layer extras.
    // The text of the last failure ("" when none).
    const std::string& lastError() const { return lastError_; }
    // The GL renderer string of the context.
    std::string glRenderer() const;
    // Makes the device behave as lost (tests): cooperative level answers lost, then not-reset,
    // until reset() succeeds.
    void injectDeviceLoss() { lostState_ = 1; }

    // Internals used by the resources.
    void registerResource(Resource* resource);
    void unregisterResource(Resource* resource);
    bool makeCurrent();
    // Fills a level of a new render target's GL texture with one colour (ARGB).
    void clearNewTarget(uint32_t glTarget, uint32_t glTexture, int32_t level, uint32_t argb);
    bool s3tcSupported() const;
    const PaletteEntry* palette(uint32_t number) const;
    uint32_t currentPalette() const { return currentPalette_; }
    uint64_t paletteStamp(uint32_t number) const;

private:
    friend class Direct3D;
    Device(Direct3D* direct3d, void* window, uint32_t flags);
    ~Device() override;
    Result initialise(PresentParameters* parameters);
    Result createBackBuffers();
    void setDefaultStates();
    Result fail(Result result, std::string text);
    friend class DrawCommand;
    Result draw(const DrawRequest& request);
    void markRenderTargetsRendered();

    Direct3D* direct3d_; // one reference held
    void* window_;
    uint32_t flags_;
    PresentParameters parameters_;
    std::unique_ptr<DeviceGL> gl_;
    std::vector<Resource*> resources_;
    std::string lastError_;
    int lostState_ = 0; // 0 fine, 1 lost, 2 ready for reset
    int sceneDepth_ = 0;

    Surface* backBuffer_ = nullptr;
    Surface* autoDepth_ = nullptr;
    Surface* renderTarget_ = nullptr;
    Surface* depthTarget_ = nullptr;

    Viewport viewport_;
    uint32_t renderStates_[RenderStateCount] = {};
    uint32_t stageStates_[MaxTextureStages][TextureStageStateCount] = {};
    Matrix world_, view_, projection_, textureMatrices_[MaxTextureStages];
    static constexpr uint32_t MaxLights = 8;
    Light lights_[MaxLights];
    bool lightEnabled_[MaxLights] = {};
    Material material_;
    BaseTexture* textures_[MaxTextureStages] = {};
    struct Stream
    {
        VertexBuffer* buffer = nullptr;
        uint32_t stride = 0;
    };
    static constexpr uint32_t MaxStreams = 8;
    Stream streams_[MaxStreams];
    IndexBuffer* indices_ = nullptr;
    uint32_t baseVertexIndex_ = 0;
    uint32_t vertexShader_ = FvfXyz;
    uint32_t pixelShader_ = 0;
    static constexpr uint32_t VertexConstantCount = 96;
    static constexpr uint32_t PixelConstantCount = 8;
    float vertexConstants_[VertexConstantCount][4] = {};
    float pixelConstants_[PixelConstantCount][4] = {};
    std::vector<std::vector<PaletteEntry>> palettes_;
    std::vector<uint64_t> paletteStamps_;
    uint64_t nextPaletteStamp_ = 1;
    uint32_t currentPalette_ = 0;
};

} // namespace platform::d3d8
