// Console members of the graphics side: `renderer.createBackBufferImage` asks the next
// frame for a screenshot. Active only while the graphics side exists.
#include "KVMainNewRend/GraphicsSide.h"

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

const bool registered = consoleRegistry().registerMethods(graphicsConsoleMethods());
} // namespace
} // namespace kv
