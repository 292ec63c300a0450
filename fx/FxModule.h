// The effects module: the lens-flare template class and the console objects of the sky,
// the weather, the lens flares, the skid marks and the particle switch. The application (or
// a test) registers the module with the class registry after the world's modules; its
// start-up hook enters the console members and names the template type "LensFlare".
//
//   classRegistry().registerModule(fx::fxModule());
//   fx::fxModule()->init();
#pragma once

#include "console/ConsoleMethod.h"
#include "foundation/ClassRegistry.h"

namespace vesk::tyr3::fx
{
ClassModule* fxModule();
// The module's classes, collected by static registration.
ModuleClassList& fxClasses();
// The console members of the module, in registration order.
io::ConsoleMethodList& fxConsoleMethods();
// Registers the console type "rend::BlendMode" (once).
void registerFxConsoleTypes();

// The process-wide particles-disabled flag of "Debug.enableParticles".
bool getParticlesDisabled();
void setParticlesDisabled(bool disabled);
} // namespace vesk::tyr3::fx
