// The core console bindings: the members of the console objects that the console and the
// file layer publish for themselves ("Console", "Utils", "FileManager", "FileChangeManager",
// "BitStream", ...). Their descriptors collect in one list at static initialisation; the
// io core module's start-up hook enters it into the console registry, after which
// scripts reach the members:
//
//   consoleRegistry().registerMethods(coreConsoleMethods());
#pragma once

#include "console/ConsoleMethod.h"

namespace vesk::tyr3::io
{
// The descriptor list of the core console bindings, made on first use.
ConsoleMethodList& coreConsoleMethods();
} // namespace vesk::tyr3::io
