// Console members of the graphics side: `renderer.createBackBufferImage` asks the next
// frame for a screenshot, `renderer.playBink` queues a video to play full screen. Active
// only while the graphics side exists.
#include "KVMainNewRend/AppGraphics.h"
#include "KVMainNewRend/GraphicsSide.h"
#include "KVMainNewRend/Setup.h"

#include "console/ConsoleBinding.h"
#include "console/ConsoleRegistry.h"

namespace kv
{
using namespace vesk::tyr3;
using namespace vesk::tyr3::io;

namespace
{
KV_CONSOLE_METHOD_LIST(graphicsConsoleMethods)

bool hasGraphicsSide()
{
    return graphicsSide() != nullptr;
}

KV_CONSOLE_OBJECT(graphicsRendererObject, graphicsConsoleMethods, "Renderer", ConsoleAccess::Full);
KV_CONSOLE_METHOD(graphicsRendererObject, "createBackBufferImage",
                  []
                  {
                      if (GraphicsSide* side = graphicsSide()) side->requestScreenshot();
                  },
                  {.active = &hasGraphicsSide});
KV_CONSOLE_METHOD(graphicsRendererObject, "playBink",
                  [](const std::string& file, f32 minimumSeconds)
                  {
                      if (theSetup && theSetup->graphics)
                          theSetup->graphics->queueVideo(file, minimumSeconds);
                  },
                  {.active = &hasGraphicsSide});

const bool registered = consoleRegistry().registerMethods(graphicsConsoleMethods());
} // namespace
} // namespace kv
