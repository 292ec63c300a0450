// The renderer module: the renderer's entry in the class registry. Its class list holds the
// renderer's classes (the Direct3D 8 renderer, the window, the render view, the memory
// blocks); its singleton list names the renderer ("Renderer"), the main render view
// ("RenderView"), the texture manager and the shader manager; its start-up hook registers
// the console objects `renderer`, `textureList`, `TextureManager` and `ShaderManager`.
//
//   rend::setNullDevice(dedicated);                 // before the module is registered
//   classRegistry().registerModule(rend::rendererModule());
//   classRegistry().createSingletons();
//   rend::rendererModule()->init();                 // console objects
#pragma once

#include "foundation/ClassRegistry.h"

#include <vector>

namespace vesk::tyr3::io
{
class ConsoleMethod;
}

namespace vesk::tyr3::rend
{
class IRenderView;

// The classes of the renderer, collected by static registration.
ModuleClassList& rendererClasses();
// The module object, made on first use.
ClassModule* rendererModule();

// The null-device switch, read when the module's singleton list is taken.
void setNullDevice(bool on);
bool getNullDevice();

// The console members of the module.
std::vector<io::ConsoleMethod*>& rendererConsoleMethods();
bool registerRendererConsoleMethods();

// The main render view (the "RenderView" singleton), or null.
IRenderView* getMainRenderView();
// The texture and shader manager singletons' variables.
IBase*& textureManagerSingletonVariable();
IBase*& shaderManagerSingletonVariable();

// The application's `allowAllRefreshRates` setting, read by IRenderer::init.
using BoolQuery = bool (*)();
void setAllowAllRefreshRatesQuery(BoolQuery query);
bool getAllowAllRefreshRates();
} // namespace vesk::tyr3::rend
