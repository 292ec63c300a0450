// The input subsystem's class module: the DirectInput device manager class, and on init
// the console types of the device words and the console objects "ControlMap" and
// "InputDevices". The control-map classes themselves are listed by the io core module,
// which this library hands their creators at static initialisation.
//
//   classRegistry().registerModule(inputModule());   // before createSingletons
//   inputModule()->init();
#pragma once

#include "console/ConsoleMethod.h"
#include "foundation/ClassRegistry.h"

namespace vesk::tyr3::io
{
ModuleClassList& inputClasses();
ConsoleMethodList& inputConsoleMethods();
ClassModule* inputModule();
} // namespace vesk::tyr3::io
