// An error box opened while the renderer starts in full screen: the graphics are stopped
// only once the start has returned (the graphics side and the renderer are still on the
// stack while the box is up), and the start then reports failure.
#include "GraphicsTestSupport.h"

#include "KVMainNewRend/AppGraphics.h"
#include "KVMainNewRend/DebugCallback.h"
#include "KVMainNewRend/GraphicsSide.h"
#include "KVMainNewRend/Setup.h"

#include "ENGINE/RendPCDX8/IRenderer.h"
#include "ENGINE/RendPCDX8/RendererModule.h"
#include "foundation/Log.h"
#include "platform/win32/MessageBox.h"
#include "platform/win32/MessagePump.h"

#include <gtest/gtest.h>

namespace
{
using namespace vesk::tyr3;
namespace pw = platform::win32;

std::vector<std::string> startBoxes;
// Whether the graphics side still existed when each box came up.
std::vector<bool> sideAliveAtBox;

class ErrorBoxDuringStart : public ::testing::Test
{
protected:
    void SetUp() override
    {
        graphicstest::registerRenderer();
        startBoxes.clear();
        sideAliveAtBox.clear();
        pw::pump_detail::clearQueue();
        kv::setErrorBoxFunction(
            [](const std::string& text, const std::string&)
            {
                startBoxes.push_back(text);
                sideAliveAtBox.push_back(kv::graphicsSide() != nullptr);
                return int(pw::IDIGNORE);
            });
        setup = std::make_unique<kv::Setup>();
        setup->graphics->setFullscreen(true);
        ASSERT_TRUE(setup->installDebugCallback());
    }
    void TearDown() override
    {
        for (int level = 0; level < LogLevelCount; ++level)
            setLogSink(level, nullptr);
        if (setup && setup->graphics) setup->graphics->stopGraphics();
        if (setup && setup->window) setup->window->destroy();
        setup.reset();
        kv::setErrorBoxFunction(nullptr);
        pw::pump_detail::clearQueue();
    }

    bool anyBoxSays(const std::string& text) const
    {
        for (const std::string& box : startBoxes)
            if (box.find(text) != std::string::npos) return true;
        return false;
    }

    apptest::ProgramFolder folder;
    apptest::SubsystemScope subsystems;
    std::unique_ptr<kv::Setup> setup;
};

TEST_F(ErrorBoxDuringStart, TheGraphicsStopOnlyAfterTheRendererStartReturns)
{
    // A sprite shader source that holds a pixel shader: the translucency sorter logs an
    // error while the renderer starts.
    folder.write("Shaders/Sprite.vs", "ps.1.1\ntex t0\nmov r0, t0\n");

    EXPECT_FALSE(setup->graphics->initWindowAndRenderer());

    ASSERT_FALSE(startBoxes.empty());
    EXPECT_TRUE(anyBoxSays("Shader program source Shaders/Sprite.vs holds a pixel shader"));
    EXPECT_TRUE(sideAliveAtBox.front()) << "the box came up inside the start, before the teardown";
    EXPECT_TRUE(anyBoxSays("Error initializing renderer"));
    // Stopped afterwards: no graphics side, the renderer shut down, the small error window.
    EXPECT_EQ(kv::graphicsSide(), nullptr);
    ASSERT_NE(rend::getRenderer(), nullptr);
    EXPECT_EQ(rend::getRenderer()->getD3DDevice(), nullptr);
    ASSERT_NE(setup->window, nullptr);
    EXPECT_TRUE(setup->window->isOpen());
}
} // namespace
