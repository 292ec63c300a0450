// Errors met in full screen, while the renderer starts and once the game runs: each is
// logged and the program goes on, in full screen, with no box and no end of the process.
#include "GraphicsTestSupport.h"

#include "KVMainNewRend/AppGraphics.h"
#include "KVMainNewRend/DebugCallback.h"
#include "KVMainNewRend/FatalFailure.h"
#include "KVMainNewRend/GraphicsSide.h"
#include "KVMainNewRend/Setup.h"

#include "ENGINE/RendPCDX8/IRenderer.h"
#include "ENGINE/RendPCDX8/RendererModule.h"
#include "console/Console.h"
#include "console/IConsole.h"
#include "foundation/Log.h"
#include "platform/win32/MessagePump.h"

#include <gtest/gtest.h>

namespace
{
using namespace vesk::tyr3;
namespace pw = platform::win32;

std::vector<std::string> fullScreenBoxes;

class ErrorsInFullScreen : public ::testing::Test
{
protected:
    void SetUp() override
    {
        graphicstest::registerRenderer();
        fullScreenBoxes.clear();
        pw::pump_detail::clearQueue();
        kv::setErrorBoxFunction(
            [](const std::string& text, const std::string&)
            {
                fullScreenBoxes.push_back(text);
                return 0;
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

    // The game is still up: full screen, the graphics side and the renderer's device alive,
    // the window open.
    void expectStillRunning() const
    {
        EXPECT_TRUE(fullScreenBoxes.empty()) << fullScreenBoxes.front();
        EXPECT_TRUE(setup->graphics->isFullscreen());
        EXPECT_NE(kv::graphicsSide(), nullptr);
        ASSERT_NE(rend::getRenderer(), nullptr);
        EXPECT_NE(rend::getRenderer()->getD3DDevice(), nullptr);
        ASSERT_NE(setup->window, nullptr);
        EXPECT_TRUE(setup->window->isOpen());
    }

    // The newest lines of the main console.
    std::string consoleTail() const
    {
        std::string text;
        for (const std::string& line : static_cast<io::Console*>(io::mainConsole)->getOutputLines())
            text += line + "\n";
        return text.size() > 2000 ? text.substr(text.size() - 2000) : text;
    }

    apptest::ProgramFolder folder;
    apptest::SubsystemScope subsystems;
    std::unique_ptr<kv::Setup> setup;
};

TEST_F(ErrorsInFullScreen, AnErrorWhileTheRendererStartsIsLoggedAndTheStartGoesOn)
{
    // A sprite shader source that holds a pixel shader: the translucency sorter logs an error
    // while the renderer starts.
    folder.write("Shaders/Sprite.vs", "ps.1.1\ntex t0\nmov r0, t0\n");

    EXPECT_TRUE(setup->graphics->initWindowAndRenderer());

    expectStillRunning();
    EXPECT_NE(consoleTail().find("Shader program source Shaders/Sprite.vs holds a pixel shader"),
              std::string::npos)
        << consoleTail();
}

TEST_F(ErrorsInFullScreen, ErrorsAndFailedChecksOfARunningGameAreLoggedAndNothingEnds)
{
    ASSERT_TRUE(setup->graphics->initWindowAndRenderer());
    setup->logFile.open("Logs/test.log", io::CreateAlways, io::Write, 0);
    struct Case
    {
        i32 level;
        bool noErrorWindow;
        const char* text;
    };
    const Case cases[] = {
        {LogError, false, "a stranger's packet does not read"},
        {LogError, true, "ObjectTemplate:NoSuchTemplate not found"},
        {LogAssert, false, "a check failed"},
        {LogAssert, true, "another check failed"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        setup->doNotDisplayErrorWindow = c.noErrorWindow;
        EXPECT_NO_THROW(kv::debugCallback(c.level, "net", "f", 7, "n > 0", c.text, "net\\f"));
        expectStillRunning();
        EXPECT_NE(consoleTail().find(std::string("Error[net] : ") + c.text), std::string::npos)
            << consoleTail();
    }
    // No quit was asked for: the frame loop would go on.
    pw::WindowMessage message;
    while (pw::peekMessage(message, true))
        EXPECT_NE(message.message, pw::WM_QUIT);
    setup->logFile.close();
    const std::string log = folder.read("Logs/test.log");
    for (const Case& c : cases)
        EXPECT_NE(log.find(std::string("Text: ") + c.text + "\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Debug asertion failed!\n\nModule: net\nFile: net\\f\nLine: 7\n\nExpression: n > 0\n"),
              std::string::npos)
        << log;
}
} // namespace
