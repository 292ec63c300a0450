// The Direct3D 8 renderer on the headless device: start-up, frames, draws, reset and loss.
#include "RendererTestSupport.h"

#include "ENGINE/RendPCDX8/Blocks.h"
#include "ENGINE/RendPCDX8/PCDX8Renderer.h"
#include "ENGINE/RendPCDX8/RenderStateCache.h"
#include "ENGINE/RendPCDX8/RenderStateSetters.h"
#include "ENGINE/RendPCDX8/RenderView.h"
#include "ENGINE/RendPCDX8/RendererInterfaces.h"
#include "ENGINE/RendPCDX8/RendererModule.h"
#include "ENGINE/RendPCDX8/Win32Window.h"
#include "foundation/ClassRegistry.h"
#include "platform/d3d8/Device.h"
#include "platform/d3d8/Resources.h"

#include <cstring>

namespace vesk::tyr3::rend::test
{
namespace d3d = platform::d3d8;

namespace
{
// Counts real changes of state rather than calls, so a test can tell one device reset (one suspend
// and one resume) from no reset at all.
class CountingListener : public IDeviceLossListener
{
public:
    void setSuspended(bool on) override
    {
        // A repeated call with the same value is dropped. Without this, a renderer that announces
        // the same loss twice would spoil the exact counts the tests compare.
        if (on == suspended) return;
        suspended = on;
        ++(on ? suspends : resumes);
    }
    bool isSuspended() override { return suspended; }
    bool suspended = false;
    int suspends = 0;
    int resumes = 0;
};

// Runs a test on the renderer shared by the whole process unless the test asks for its own with
// useFreshRenderer(). Tests on the shared object must put back the settings they change, because
// later tests see them.
class RendererDevice : public RendererWindowTest
{
protected:
    // Runs after the test body has returned. The adapter filters, the loss listener and the
    // refresh-rate query are process-wide, so leaving one set would change how the next test
    // starts its device.
    void TearDown() override
    {
        // A fresh renderer is shut down here and once more in dropFreshRenderer(), so shutdown()
        // has to accept a second call.
        if (renderer) renderer->shutdown();
        dropFreshRenderer();
        setAdapterProbeFilters({});
        setDeviceLossListener(nullptr);
        setAllowAllRefreshRatesQuery(nullptr);
    }

    // A renderer of its own (the capability record is read once per renderer object).
    void useFreshRenderer()
    {
        // An earlier fresh renderer goes first. Overwriting the pointer would lose the only
        // reference that dropFreshRenderer() can release.
        dropFreshRenderer();
        fresh = classRegistry().create<IRenderer>(CLSID_PCDX8Renderer);
        ASSERT_NE(fresh, nullptr);
        renderer = static_cast<PCDX8Renderer*>(fresh);
    }
    // Shuts down and releases the test's own renderer, then points the fixture back at the shared
    // one. It does nothing when no fresh renderer exists, so callers need not check.
    void dropFreshRenderer()
    {
        if (!fresh) return;
        // While fresh is set, renderer points at the same object, so this must come before the
        // release.
        renderer->shutdown();
        fresh->release();
        fresh = nullptr;
        // The old pointer now refers to a released object and has to be replaced. The cast gives
        // null if the shared renderer is of another class, which is why TearDown() tests the
        // pointer.
        renderer = dynamic_cast<PCDX8Renderer*>(getRenderer());
    }

    // Starts a 32-bit device of the given size on the test window and sets up the render states.
    // The states are touched only after init() succeeds, since they need a device; on failure the
    // caller just gets false.
    bool start(u32 width = 640, u32 height = 480)
    {
        DisplayModeRecord mode{width, height, 32, 0, 1};
        if (!renderer->init(&mode, window)) return false;
        initStates(renderer);
        return true;
    }

    // The back buffer pixel as 0xFFRRGGBB.
    u32 pixel(u32 x, u32 y) { return backBufferPixel(renderer->getD3DDevice(), x, y); }

    // Draws an axis-aligned rectangle in screen pixels as a list of two triangles, straight from
    // memory. It shows up only between beginScene() and endScene().
    void drawQuad(float l, float t, float r, float b, u32 color)
    {
        std::vector<TlVertex> v = quad(l, t, r, b, color);
        renderer->drawPrimitiveUser(PK_TriangleList, 2, TlFormat, v.data());
    }

    // Holds a reference while a test uses its own renderer and is null while the fixture works on
    // the shared one.
    IRenderer* fresh = nullptr;
};

TEST_F(RendererDevice, StartsWithTheStrongestVertexProcessingAndLogsTheAdapter)
{
    LogCapture log;
    // Asks for a weaker behaviour on purpose: the pure device expected further down then proves
    // that init() raised the setting, not that it was already there.
    renderer->setDeviceBehaviour(DBMMixedVertexProcessing);
    ASSERT_TRUE(start());
    for (const char* line : {"Number of adapters:1", "Adapter:0", "Windowed Mode", "32bit depth buffer",
                             "supports pure d3d device. validVersion:1", "D3D Present parameters",
                             "m_d3dpp.BackBufferWidth 640", "m_d3dpp.Windowed 1"})
        EXPECT_TRUE(log.contains(line)) << line;
    EXPECT_EQ(renderer->getDeviceBehaviour(), DBMPureDevice);
    // The flags are compared as a whole, so an extra flag fails too. Direct3D accepts a pure
    // device only together with hardware vertex processing, hence the pair.
    EXPECT_EQ(renderer->getCreationFlags(), u32(d3d::CreatePureDevice | d3d::CreateHardwareVertexProcessing));
    EXPECT_EQ(renderer->getVertexShaderVersion(), 0x01010000u);
    EXPECT_EQ(renderer->getPixelShaderVersion(), 0x01030000u);
    EXPECT_TRUE(renderer->hasHardwareTransformAndLight());
    EXPECT_EQ(renderer->getMaxSimultaneousTextures(), 2u);
    u32 x, y, w, h;
    renderer->getViewport(&x, &y, &w, &h);
    EXPECT_EQ(w, 640u);
    EXPECT_EQ(h, 480u);
    ASSERT_NE(renderer->getDepthBuffer(), nullptr);
    EXPECT_EQ(renderer->getBackBufferFormat(), u32(TF_XRGB_8888));

    // The switch acts on the reported version at once, without a device restart. It is turned on
    // again because the renderer object outlives this test.
    renderer->setHWProgramableTransformEnabled(false);
    EXPECT_EQ(renderer->getVertexShaderVersion(), 0u);
    renderer->setHWProgramableTransformEnabled(true);
}

// Runs start-up against altered adapter data. The first four rows still start and only log what
// they found; just the unknown display mode makes init() fail.
TEST_F(RendererDevice, StartUpFailuresAreReported)
{
    struct Case
    {
        const char* what;
        // An empty filter leaves that part of the adapter data as the device reports it.
        AdapterProbeFilters filters;
        DisplayModeRecord mode;
        bool ok;
        std::vector<const char*> lines;
    };
    AdapterProbeFilters oldDirectX;
    // The log prints this number in hexadecimal, so 0x800 is looked for as "800".
    oldDirectX.dxVersion = [] { return 0x800u; };
    AdapterProbeFilters geforceMx;
    geforceMx.identifier = [](d3d::AdapterIdentifier& id)
    {
        id.vendorId = 4318;
        id.deviceId = 369;
        id.description = "GeForce4 MX 440";
        // The version packs four 16-bit fields: 6 in the top one, then 13, 10 and 2000. The log
        // splits them again as "Product:6", "DriverVersion:13:10" and "Build:2000".
        id.driverVersion = (u64(6) << 48) | (u64(13) << 32) | (u64(10) << 16) | 2000;
    };
    AdapterProbeFilters noPureDevice;
    noPureDevice.caps = [](d3d::Caps& caps) { caps.devCaps &= ~u32(d3d::DevCapsPureDevice); };
    AdapterProbeFilters noTnL;
    // The pure-device bit is cleared as well, because a pure device depends on hardware vertex
    // processing and the record would otherwise contradict itself.
    noTnL.caps = [](d3d::Caps& caps)
    { caps.devCaps &= ~u32(d3d::DevCapsHwTransformAndLight | d3d::DevCapsPureDevice); };
    // The order matters: the code after the loop picks the row without T&L as cases[3].
    const Case cases[] = {
        {"old DirectX",
         oldDirectX,
         {640, 480, 32, 0, 1},
         true,
         {"Your version of DirectX is 800, you need at least DirectX8.1 "}},
        {"GeForce4 MX",
         geforceMx,
         {640, 480, 32, 0, 1},
         true,
         {"driver version 2000 is fairly old",
          "GeForce4 MX detected. Disabling hardware accelerated vertex shaders.",
          "VendorId:4318 DeviceId:369", "Product:6 Build:2000", "DriverVersion:13:10", "validVersion:0"}},
        {"no pure device", noPureDevice, {640, 480, 32, 0, 1}, true, {"doesn't supports pure d3d device."}},
        {"no T&L",
         noTnL,
         {640, 480, 32, 0, 1},
         true,
         {"does not support Hardware Transform and Lighting (HTL)"}},
        {"unknown mode",
         {},
         {123, 45, 32, 0, 1},
         false,
         {"Invalid videomode specified", "Failed to create 3d device."}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        LogCapture log;
        setAdapterProbeFilters(c.filters);
        // The filters have to be in place before this. A renderer reads its capabilities once, so
        // one that had already started would keep the previous row's card.
        useFreshRenderer();
        renderer->setDeviceBehaviour(DBMMixedVertexProcessing);
        EXPECT_EQ(renderer->init(&c.mode, window), c.ok);
        for (const char* line : c.lines)
            EXPECT_TRUE(log.contains(line)) << line;
        // Both rows that filter the capabilities take the pure device away, so the requested mixed
        // behaviour has to survive start-up instead of being raised.
        if (c.ok && c.filters.caps)
        {
            EXPECT_EQ(renderer->getDeviceBehaviour(), DBMMixedVertexProcessing);
        }
        // A failed start must not leave a half-made device behind.
        if (!c.ok)
        {
            EXPECT_EQ(renderer->getD3DDevice(), nullptr);
        }
        renderer->shutdown();
        renderer->setHWProgramableTransformEnabled(true);
    }
    // Without T&L the device asks for software vertex processing whatever the behaviour.
    setAdapterProbeFilters(cases[3].filters);
    useFreshRenderer();
    ASSERT_TRUE(start());
    EXPECT_EQ(renderer->getCreationFlags(), u32(d3d::CreateSoftwareVertexProcessing));
}

// Checks that nested scenes act as one frame and that drawing depends on an open scene, reading
// the results back from the back buffer.
TEST_F(RendererDevice, ClearPresentAndDrawFromMemoryReadBack)
{
    ASSERT_TRUE(start());
    renderer->beginScene();
    renderer->beginScene(); // nested: one device scene
    EXPECT_TRUE(renderer->isInScene());
    renderer->clear(CF_Target | CF_Depth, Blue, 1.0f, 0);
    drawQuad(100, 100, 200, 200, Red);
    renderer->endScene();
    EXPECT_TRUE(renderer->isInScene());
    // Read with one of the two scenes closed. The inner endScene() must leave the scene open, and
    // the frame number moves only when the outer one ends.
    u32 frames = renderer->getFrameNumber();
    renderer->endScene();
    EXPECT_EQ(renderer->getFrameNumber(), frames + 1);
    renderer->endScene(); // no scene open: nothing
    EXPECT_EQ(renderer->getFrameNumber(), frames + 1);
    EXPECT_EQ(pixel(150, 150), Red);
    EXPECT_EQ(pixel(50, 50), Blue);
    renderer->present();

    // Outside a scene nothing is drawn.
    drawQuad(300, 300, 400, 400, Red);
    // The pixel still shows the blue of the earlier clear. This relies on present() leaving the
    // back buffer's contents in place.
    EXPECT_EQ(pixel(350, 350), Blue);
}

// A primitive count of 0 makes the renderer work the count out from the bound block's vertices and
// the primitive type: n - 2 for a strip, n / 3 for a list.
TEST_F(RendererDevice, DrawsFromABoundBlockDeriveTheirCount)
{
    ASSERT_TRUE(start());
    // A strip of four vertices covering a square: count 0 draws both triangles (4 - 2).
    TlVertex strip[] = {{10, 10, 0.5f, 1, Green},
                        {90, 10, 0.5f, 1, Green},
                        {10, 90, 0.5f, 1, Green},
                        {90, 90, 0.5f, 1, Green}};
    // The strip's block lies after three vertices of another block in the same buffer.
    renderer->beginBlockCluster("Strip", 0, 0, "");
    // Fills the first three places of the shared buffer, so the second block starts at vertex 3. A
    // draw that ignored the block's start would read these unwritten vertices instead of the green
    // ones.
    RefPtr<VertexBlock> before(renderer->createVertexBlock(1, TlFormat, 3));
    RefPtr<VertexBlock> block(renderer->createVertexBlock(1, TlFormat, 4));
    renderer->endBlockCluster();
    ASSERT_TRUE(before && block);
    ASSERT_TRUE(block->write(strip, 0, 0));
    ASSERT_EQ(queryInterfaceAs<VertexBlockInternal>(block.get())->getFirstVertex(), 3u);
    renderer->beginScene();
    renderer->clear(CF_Target, Blue, 1.0f, 0);
    // Culling is off so that winding cannot decide which pixels appear. The counter-clockwise mode
    // is put back at the end of the test.
    rend::recording::setCullMode(d3d::CullNone);
    renderer->setVertexBlock(block.get(), 0);
    renderer->drawPrimitive(PK_TriangleStrip, 0, 0);
    renderer->endScene();
    // The strip's triangles meet on the line x + y = 100. The point (20, 20) sums to 40 and lies
    // in the first, (80, 80) sums to 160 and lies in the second, so both must have been drawn.
    EXPECT_EQ(pixel(20, 20), Green);
    EXPECT_EQ(pixel(80, 80), Green);

    // As a list the same four vertices make one triangle (4 / 3): the far corner stays clear.
    renderer->beginScene();
    renderer->clear(CF_Target, Blue, 1.0f, 0);
    // The block is still bound from the previous frame; ending a scene does not unbind it.
    renderer->drawPrimitive(PK_TriangleList, 0, 0);
    renderer->endScene();
    EXPECT_EQ(pixel(20, 20), Green);
    EXPECT_EQ(pixel(85, 85), Blue);
    // Unbound before the local references go, so the renderer is not left set to a block of this
    // test.
    renderer->setVertexBlock(nullptr, 0);
    rend::recording::setCullMode(d3d::CullCcw);
}

// Compares two paths through the same view: points projected by worldToScreen() and pixels drawn
// with the view's matrices. If one of them treats the camera differently, the pixels and the
// projected points no longer agree.
TEST_F(RendererDevice, ARenderViewPlacesTheCamera)
{
    ASSERT_TRUE(start());
    RefPtr<IRenderView> view(classRegistry().create<IRenderView>(CLSID_RenderView));
    ASSERT_TRUE(view);
    Mat4 camera = Mat4::identity();
    // Row 3 holds the position. The camera stands at z = -5 looking along +z, which puts the world
    // origin 5 units in front of it.
    camera[3] = Vec4(0.0f, 0.0f, -5.0f, 1.0f);
    view->setCameraMatrix(camera);

    Vec3 screen;
    ASSERT_TRUE(worldToScreen(Vec3(0, 0, 0), screen, view.get()));
    // The origin lies on the camera's axis, so it lands in the middle of the 640 by 480 target.
    EXPECT_NEAR(screen.x, 320.0f, 1e-3f);
    EXPECT_NEAR(screen.y, 240.0f, 1e-3f);
    // A point at the camera itself has depth 0 and cannot be divided by it, so it is refused just
    // like the point behind the camera at z = -9.
    EXPECT_FALSE(worldToScreen(Vec3(0, 0, -5), screen, view.get()));
    EXPECT_FALSE(worldToScreen(Vec3(0, 0, -9), screen, view.get()));

    // The memory layout has to match format 0x41: twelve bytes of position and four of colour, 16
    // in all. Unlike TlVertex, these positions still go through the matrices.
    struct Vertex
    {
        float x, y, z;
        u32 color;
    };
    Vertex triangle[] = {{-1, -1, 0, Green}, {0, 1, 0, Green}, {1, -1, 0, Green}};
    renderer->beginScene();
    renderer->clear(CF_Target | CF_Depth, Blue, 1.0f, 0);
    pushStates();
    rend::recording::setCullMode(d3d::CullNone);
    setViewMatrix(*view->getViewMatrix());
    setProjectionMatrix(*view->getProjectionMatrix());
    renderer->drawPrimitiveUser(PK_TriangleList, 1, 0x41, triangle);
    popStates();
    renderer->endScene();
    EXPECT_EQ(pixel(320, 240), Green);
    EXPECT_EQ(pixel(10, 10), Blue);
    // The triangle's top vertex is 1 unit above the centre at distance 5.
    Vec3 top;
    ASSERT_TRUE(worldToScreen(Vec3(0, 1, 0), top, view.get()));
    // Screen y grows downwards, so three pixels more is just inside the tip and three less is just
    // above it. The margin absorbs rounding at the edge.
    EXPECT_EQ(pixel(320, u32(top.y) + 3), Green);
    EXPECT_EQ(pixel(320, u32(top.y) - 3), Blue);
}

TEST_F(RendererDevice, DisplayModeChangeResetsTheDevice)
{
    CountingListener listener;
    setDeviceLossListener(&listener);
    ASSERT_TRUE(start());
    // The change below needs a second mode to switch to.
    ASSERT_GE(renderer->getDisplayModeCount(), 2);
    DisplayModeRecord bigger{800, 600, 32, 0, 1};
    EXPECT_TRUE(renderer->setDisplayMode(&bigger));
    // One suspend and one resume mean exactly one reset for one mode change.
    EXPECT_EQ(listener.suspends, 1);
    EXPECT_EQ(listener.resumes, 1);
    EXPECT_EQ(renderer->getCurrentDisplayMode()->width, 800u);
    EXPECT_EQ(renderer->getPresentParameters().backBufferWidth, 800u);
    EXPECT_EQ(RenderStateCache::getDepth(), 1u); // the cache was rebuilt

    renderer->setViewport(0, 0, 800, 600);
    renderer->beginScene();
    renderer->clear(CF_Target | CF_Depth, Blue, 1.0f, 0);
    // The quad lies wholly outside the old 640 by 480 area, so it can only appear if the back
    // buffer and the viewport have really grown.
    drawQuad(700, 500, 780, 580, Red);
    renderer->endScene();
    EXPECT_EQ(pixel(740, 540), Red);
    EXPECT_EQ(pixel(10, 10), Blue);

    DisplayModeRecord unknown{801, 600, 32, 0, 1};
    EXPECT_FALSE(renderer->setDisplayMode(&unknown));
    // An unknown mode is turned down before the device is touched, so the listener hears nothing
    // more.
    EXPECT_EQ(listener.suspends, 1);
}

TEST_F(RendererDevice, ALostDeviceWaitsForTheApplication)
{
    CountingListener listener;
    setDeviceLossListener(&listener);
    ASSERT_TRUE(start());
    renderer->getD3DDevice()->injectDeviceLoss();
    // The loss is noticed here. beginScene() opens no scene, tells the listener to suspend and
    // gives up the device resources. No endScene() must follow, as there is nothing to close.
    renderer->beginScene();
    EXPECT_FALSE(renderer->isInScene());
    EXPECT_TRUE(listener.suspended);
    EXPECT_EQ(renderer->getDepthBuffer(), nullptr); // device resources released
    EXPECT_FALSE(renderer->restoreDevice());        // nothing to do until the application restores

    // The test plays the application's part: it resets the device first and lifts the suspension
    // afterwards, so nothing resumes on a device that is still lost.
    ASSERT_TRUE(renderer->resetDevice(true));
    listener.setSuspended(false);
    EXPECT_NE(renderer->getDepthBuffer(), nullptr);
    renderer->beginScene();
    renderer->clear(CF_Target, Blue, 1.0f, 0);
    drawQuad(10, 10, 50, 50, Red);
    renderer->endScene();
    EXPECT_EQ(pixel(30, 30), Red);
}

TEST_F(RendererDevice, PresentationSettingsInAWindow)
{
    CountingListener listener;
    setDeviceLossListener(&listener);
    ASSERT_TRUE(start());
    renderer->setVSyncEnabled(true, false);
    renderer->setVSyncEnabled(false, true);
    EXPECT_EQ(listener.suspends, 0); // a window has no vertical sync to change

    // A back-buffer count the device refuses keeps the device on its previous parameters.
    LogCapture log;
    // Direct3D 8 allows at most three back buffers, so the reset with ten fails. The setting must
    // fall back with the device, otherwise the next reset would fail as well.
    renderer->setNumBackbuffers(10);
    EXPECT_TRUE(log.contains("Direct3D error:"));
    EXPECT_EQ(renderer->getNumBackbuffers(), 1u);
    renderer->setNumBackbuffers(2);
    EXPECT_EQ(renderer->getNumBackbuffers(), 2u);
    // A full frame after one refused and one accepted change shows that the device is still
    // usable.
    renderer->beginScene();
    renderer->clear(CF_Target, Blue, 1.0f, 0);
    drawQuad(10, 10, 50, 50, Red);
    renderer->endScene();
    EXPECT_EQ(pixel(30, 30), Red);
}

TEST_F(RendererDevice, IdentityAndSettings)
{
    // IBase is reached through more than one interface, so the cast goes by way of IRenderer to
    // name the base whose address is expected.
    EXPECT_EQ(renderer->queryInterface(IID_PCDX8Renderer),
              static_cast<IBase*>(static_cast<IRenderer*>(renderer)));
    EXPECT_EQ(renderer->queryInterface(IID_IRendererInternal), renderer->queryInterface(IID_IRenderer));
    IBase* stats = renderer->queryInterface(IID_IRendererStatistics);
    ASSERT_NE(stats, nullptr);
    // The statistics interface has its own IBase part at another address. Pointers from different
    // interfaces therefore cannot be compared to tell whether they belong to one object.
    EXPECT_NE(stats, renderer->queryInterface(IID_IRenderer));
    EXPECT_EQ(renderer->queryInterface(IID_IWindow), nullptr);
    // Type 0 has no Direct3D counterpart and becomes 1, the point list; 5 passes through
    // unchanged.
    EXPECT_EQ(renderer->toD3DPrimitiveType(0), 1u);
    EXPECT_EQ(renderer->toD3DPrimitiveType(5), 5u);
    // Only the target, depth and stencil bits survive: 1 + 2 + 4 = 7. Higher bits are dropped
    // before they reach the device.
    EXPECT_EQ(renderer->convertClearFlags(0xFF), 7u);

    renderer->setMultiSampleMode(MSM4SamplesMultiSampleLinear);
    EXPECT_EQ(renderer->getMultiSampleMode(), MSMNone);
    EXPECT_EQ(renderer->getMultiSamplePrefilter(), MSMPrefilterDefault);

    LogCapture log;
    renderer->setGlobalLodPercent(0.5f);
    // A value out of range is logged and ignored, so 0.5 stays. Both ends of the range, 0 and 1,
    // are accepted below.
    renderer->setGlobalLodPercent(1.5f);
    EXPECT_TRUE(log.contains("Cannot set lod percent above 1 or below 0"));
    EXPECT_EQ(renderer->getGlobalLodPercent(), 0.5f);
    renderer->setGlobalLodPercent(0.0f);
    EXPECT_EQ(renderer->getGlobalLodPercent(), 0.0f);
    renderer->setGlobalLodPercent(1.0f);
    EXPECT_EQ(renderer->getTextureDetailFactor(), -1.0f);

    renderer->setDepthRange(0.25f, 0.75f);
    float first = 0, second = 0;
    renderer->getDepthRange(&first, &second);
    // The range comes back with the larger value first, the reverse of the order in which it was
    // set.
    EXPECT_EQ(first, 0.75f);
    EXPECT_EQ(second, 0.25f);
    renderer->setDepthRange(0.0f, 1.0f);

    // Texture switches are counted per frame (an earlier test's frame may not have ended).
    auto* statistics = interfaceCast<IRendererStatistics>(stats);
    // Compared as a difference because the shared counter may not start at zero; present() then
    // clears it.
    const u32 before = statistics->getTextureChanges();
    renderer->countTextureChange();
    EXPECT_EQ(statistics->getTextureChanges(), before + 1);
    renderer->present();
    EXPECT_EQ(statistics->getTextureChanges(), 0u);
}

struct FakeVertexShader : RefCounted<IVertexShaderProgram>
{
    // The comparison binds tighter than the conditional, so both ids return this object and every
    // other id returns null.
    IBase* queryInterface(u32 id) override { return id == IID || id == 1 ? this : nullptr; }
    u32* getHandlePointer() override { return &handle; }
    u32 getConstantCount() override { return constants; }
    u32 handle = 0x41;
    u32 constants = 4;
};

TEST_F(RendererDevice, VertexShadersBeyondTheCardSwitchToSoftwareProcessing)
{
    AdapterProbeFilters fewConstants;
    // Lowered before the fresh renderer exists, because the limit is read with the other
    // capabilities.
    fewConstants.caps = [](d3d::Caps& caps) { caps.maxVertexShaderConst = 64; };
    setAdapterProbeFilters(fewConstants);
    useFreshRenderer();
    ASSERT_TRUE(start());
    RefPtr<FakeVertexShader> shader(new FakeVertexShader);
    u32 software = 0;
    EXPECT_TRUE(setVertexShader(shader.get()));
    // Read from the device itself, so the check covers the state that was really sent and not just
    // the cache's flag.
    renderer->getD3DDevice()->getRenderState(d3d::RsSoftwareVertexProcessing, &software);
    EXPECT_EQ(software, 1u);
    EXPECT_TRUE(RenderStateCache::isSoftwareVertexProcessingForced());
    // Removing the shader must lift the forced software mode in both the device and the cache, or
    // later draws would stay on the slow path.
    EXPECT_TRUE(setVertexShader(nullptr));
    renderer->getD3DDevice()->getRenderState(d3d::RsSoftwareVertexProcessing, &software);
    EXPECT_EQ(software, 0u);
    EXPECT_FALSE(RenderStateCache::isSoftwareVertexProcessingForced());
}

TEST_F(RendererDevice, StateSettersAfterShutdownLeaveTheFreedDeviceAlone)
{
    ASSERT_TRUE(start());
    ASSERT_NE(getDevice(), nullptr);
    renderer->shutdown();
    // The state setters use a device pointer of their own, apart from the renderer's. shutdown()
    // has to clear it too, so the setters below find null and skip the device.
    EXPECT_EQ(getDevice(), nullptr);
    Mat4 m;
    setWorldMatrix(m); // would write through the released device
    setLightingEnable(true);
    ASSERT_TRUE(start()); // a new start binds the new device
    EXPECT_EQ(getDevice(), renderer->getD3DDevice());
}

TEST(DisplayModeRules, WindowsSettingsAndAdapterModes)
{
    std::vector<DisplayModeRecord> windows = {
        {1024, 768, 32, 75, 0}, {1024, 768, 32, 1, 0}, {1280, 1024, 24, 60, 0}, {1600, 1200, 16, 0, 0}};
    // With the 60 Hz limit, the 75 Hz record goes, as does the 24-bit one, and two remain. Without
    // the limit the 75 Hz record stays and only the 24-bit one is dropped, leaving three.
    auto only60 = PCDX8Renderer::filterDisplaySettings(windows, true);
    ASSERT_EQ(only60.size(), 2u);
    EXPECT_EQ(only60[0].refreshRate, 60u); // 1 is written as 60
    EXPECT_EQ(only60[1].width, 1600u);
    EXPECT_EQ(PCDX8Renderer::filterDisplaySettings(windows, false).size(), 3u);

    struct Case
    {
        d3d::DisplayMode mode;
        bool allowed;
    };
    // 640x480 and 800x600 pass without an entry in the list, but still need a suitable rate and
    // format. Larger modes need an entry: 1600x1200 is listed with rate 0, which also lets 60
    // through.
    const Case cases[] = {
        {{640, 480, 60, d3d::FmtR5G6B5}, true},    {{800, 600, 0, d3d::FmtX8R8G8B8}, true},
        {{800, 600, 75, d3d::FmtX8R8G8B8}, false}, {{800, 600, 60, d3d::FmtX1R5G5B5}, false},
        {{1024, 768, 60, d3d::FmtX8R8G8B8}, true}, {{1024, 768, 75, d3d::FmtX8R8G8B8}, false},
        {{1600, 1200, 60, d3d::FmtR5G6B5}, true},  {{1600, 1200, 60, d3d::FmtX1R5G5B5}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PCDX8Renderer::isModeAllowed(c.mode, only60), c.allowed)
            << c.mode.width << "x" << c.mode.height << "@" << c.mode.refreshRate << " " << c.mode.format;
}

TEST(CardFamilies, NvidiaTable)
{
    struct Case
    {
        u32 vendor, device;
        bool nvidia;
        int family;
    };
    // Family 0 does not mean another maker: device 999 is accepted as NVIDIA but belongs to no
    // known family. For vendor 4818 the device decides, so 25 is accepted and 26 is not.
    const Case cases[] = {{4318, 32, true, 2},   {4318, 368, true, 8},   {4318, 377, true, 9},
                          {4318, 595, true, 10}, {4318, 999, true, 0},   {4818, 25, true, 1},
                          {4818, 26, false, 0},  {4098, 20825, false, 0}};
    for (const Case& c : cases)
    {
        d3d::AdapterIdentifier id;
        id.vendorId = c.vendor;
        id.deviceId = c.device;
        EXPECT_EQ(isNvidiaCard(id), c.nvidia) << c.vendor << "/" << c.device;
        EXPECT_EQ(nvidiaFamily(id), c.family) << c.vendor << "/" << c.device;
    }
}
} // namespace
} // namespace vesk::tyr3::rend::test
