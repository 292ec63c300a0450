// The io area's class modules. Classes of the file layer register themselves into these
// lists with KV_REGISTER_CLASS; the application registers the three module objects with
// the class registry at start-up (core before classes before resources).
//
//   classRegistry().registerModule(ioCoreModule());
//   classRegistry().registerModule(ioClassModule());
//   classRegistry().registerModule(ioResourceModule());
#pragma once

#include "foundation/ClassRegistry.h"

namespace vesk::tyr3::io
{
// Control maps, null managers and the area's singletons.
ModuleClassList& ioCoreClasses();
// File manager, file systems, archive handlers, streams, the multi-streamer.
ModuleClassList& ioClassClasses();
// Resource and cache managers.
ModuleClassList& ioResourceClasses();

// The module objects over those lists, made on first use.
ClassModule* ioCoreModule();
ClassModule* ioClassModule();
ClassModule* ioResourceModule();
} // namespace vesk::tyr3::io
