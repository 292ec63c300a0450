/*
 * Brings up a real renderer on a test window and takes it down again for each graphics test.
 * Registration happens once per process, while folder, subsystem slots, Setup, window and
 * GraphicsSide are made anew in SetUp and released in roughly the reverse order in TearDown. Tests
 * draw through side and check the result with pixel, which reads the back buffer.
 */
#include "GraphicsTestSupport.h"

#include "KVMainNewRend/AppGraphics.h"
#include "KVMainNewRend/PlayerViews.h"
#include "KVMainNewRend/ScreenShot.h"
#include "KVMainNewRend/Setup.h"

#include "ENGINE/RendPCDX8/ManagerInterfaces.h"
#include "ENGINE/RendPCDX8/PCDX8Renderer.h"
#include "ENGINE/RendPCDX8/RendererModule.h"
#include "foundation/ClassRegistry.h"
#include "foundation/Log.h"
#include "platform/win32/MessagePump.h"

#include <filesystem>

namespace graphicstest
{
using namespace vesk::tyr3;

void registerRenderer()
{
    // The static initialiser runs the lambda on the first call only, so later fixtures reuse the
    // registered module.
    static const bool done = []
    {
        apptest::prepareProcess();
        if (!rend::getRenderer())
        {
            classRegistry().registerModule(rend::rendererModule());
            classRegistry().createSingletons();
            rend::rendererModule()->init();
        }
        rend::setResetDelay(0);
        return true;
    }();
    (void)done;
}

void RendererFixture::SetUp()
{
    registerRenderer();
    folder = std::make_unique<apptest::ProgramFolder>();
    subsystems = std::make_unique<apptest::SubsystemScope>();
    // A quit message left by an earlier test's window would suspend this test's graphics.
    platform::win32::pump_detail::clearQueue();
    setup = std::make_unique<kv::Setup>();
    setup->graphics->setFullscreen(false);
    // The shipped textures (the console band's white) through the application's handlers.
    std::filesystem::copy(std::string(KV_DATA_DIR) + "/texture", folder->path() + "/texture",
                          std::filesystem::copy_options::recursive);
    ASSERT_TRUE(start(640, 480));
    ASSERT_TRUE(side->createTextureHandlers());
}

bool RendererFixture::start(unsigned width, unsigned height)
{
    // A second call replaces the running side but keeps the Setup's window object and opens it
    // again at the new size.
    delete side;
    side = new kv::GraphicsSide(*setup);
    if (!setup->window) setup->window = new kv::AppWindow;
    if (!setup->window->open("graphics test", int(width), int(height), false, false)) return false;
    rend::DisplayModeRecord mode{width, height, 32, 0, 1};
    return side->initRenderer(&setup->window->platformWindow(), mode);
}

void RendererFixture::TearDown()
{
    // Textures of this test's device are not handed to the next test.
    if (rend::ITextureManager* textures = rend::getTextureManager()) textures->unloadAll();
    if (side)
    {
        // Graphics stop while the window and the Setup, which the side was built on, still exist.
        side->stopGraphics();
        delete side;
        side = nullptr;
    }
    if (setup && setup->window) setup->window->destroy();
    setup.reset();
    subsystems.reset();
    platform::win32::pump_detail::clearQueue();
    folder.reset();
}

unsigned RendererFixture::pixel(unsigned x, unsigned y)
{
    kv::ScreenPicture picture;
    // Real pixels carry 0xFF in the top byte, so this value cannot be mistaken for one.
    if (!kv::readBackBuffer(picture) || x >= picture.width || y >= picture.height) return 0xDEADBEEF;
    // Four bytes per pixel, blue first, row after row: in a 640 wide picture, x 2 and y 1 start at
    // byte (640 + 2) * 4 = 2568.
    const u8* p = &picture.pixels[(size_t(y) * picture.width + x) * 4];
    return 0xFF000000u | (u32(p[2]) << 16) | (u32(p[1]) << 8) | p[0];
}
} // namespace graphicstest
