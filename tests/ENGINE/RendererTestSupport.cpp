/*
 * Builds the fixtures that the renderer tests run on. One window is opened per suite and shared
 * through a static pointer, while the renderer singleton is looked up again for each test and, in
 * the started fixture, initialised before the test and shut down after it. The module has to be
 * registered before the window class can be created or the renderer found, so suite setup does
 * that first.
 */
#include "RendererTestSupport.h"

#include "ENGINE/RendPCDX8/PCDX8Renderer.h"
#include "ENGINE/RendPCDX8/RenderStateCache.h"
#include "ENGINE/RendPCDX8/RenderView.h"
#include "ENGINE/RendPCDX8/RendererModule.h"
#include "ENGINE/RendPCDX8/Win32Window.h"
#include "foundation/ClassRegistry.h"
#include "platform/d3d8/Device.h"

#include <cstring>

namespace vesk::tyr3::rend::test
{
void registerRendererModule()
{
    // The initialiser of a function-local static runs once, so later suites in the same process
    // skip the registration.
    static const bool done = []
    {
        classRegistry().registerModule(rendererModule());
        classRegistry().createSingletons();
        rendererModule()->init();
        return true;
    }();
    (void)done;
}

IWindow* RendererWindowTest::window = nullptr;

void RendererWindowTest::SetUpTestSuite()
{
    registerRendererModule();
    setResetDelay(0);
    window = classRegistry().create<IWindow>(CLSID_Win32Window);
    // A window that fails to open is released and nulled, so each test then stops at the null
    // check in SetUp.
    if (window && !window->open("KV2031 renderer test", 640, 480, false, false))
    {
        window->release();
        window = nullptr;
    }
}

void RendererWindowTest::TearDownTestSuite()
{
    if (window) window->release();
    window = nullptr;
}

void RendererWindowTest::SetUp()
{
    ASSERT_NE(window, nullptr);
    renderer = dynamic_cast<PCDX8Renderer*>(getRenderer());
    ASSERT_NE(renderer, nullptr) << "the Renderer singleton is the Direct3D 8 renderer";
}

void RendererStartedTest::SetUp()
{
    RendererWindowTest::SetUp();
    ASSERT_TRUE(start());
}

void RendererStartedTest::TearDown()
{
    setTexture(0, nullptr);
    renderer->shutdown();
}

bool RendererStartedTest::start()
{
    DisplayModeRecord mode{640, 480, 32, 0, 1};
    if (!renderer->init(&mode, window)) return false;
    initStates(renderer);
    return true;
}

IRenderView* pixelCameraView()
{
    IRenderView* view = getMainRenderView()->clone();
    view->setProjectionType(1);
    view->setOrthoWidth(640);
    view->setOrthoHeight(480);
    view->setNearPlane(1);
    view->setFarPlane(100);
    Mat4 camera;
    camera.setIdentity();
    camera[3] = Vec4(0, 0, -10, 1);
    view->setCameraMatrix(camera);
    return view;
}

u32 backBufferPixel(platform::d3d8::Device* device, u32 x, u32 y)
{
    namespace d3d = platform::d3d8;
    d3d::Surface* bb = nullptr;
    if (!device || device->getBackBuffer(0, d3d::BackBufferMono, &bb) != d3d::Ok) return 0xDEADBEEF;
    d3d::LockedRect locked;
    u32 value = 0xDEADBEEF;
    if (bb->lockRect(&locked, nullptr, d3d::LockReadOnly) == d3d::Ok)
    {
        // Rows lie pitch bytes apart and a pixel takes 4 bytes: with a pitch of 2560, pixel (320,
        // 240) starts at byte 240 * 2560 + 320 * 4 = 615680.
        std::memcpy(&value, static_cast<u8*>(locked.bits) + y * u32(locked.pitch) + x * 4, 4);
        bb->unlockRect();
    }
    bb->release();
    return value | 0xFF000000u;
}
} // namespace vesk::tyr3::rend::test
