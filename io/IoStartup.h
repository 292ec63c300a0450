// Start-up of the file layer. The io core module's init enters the core console bindings
// into the console registry, restarts the time base and publishes the program-wide console
// constants (build flags, log levels, control-map timings, access levels, game and player
// input numbers, c_NIGhostAlways) in both consoles. The core module also lists the area's
// singletons; the control-map classes it registers are made by the input subsystem, which
// hands its creators over with setControlMapCreators.
//
// setUpFileLayer is the application's file-system start-up: the local disk as the file
// manager's root, the flat archive handler, and the archives below "Archives" mounted.
//
//   classRegistry().registerModule(ioCoreModule()); ... classRegistry().createSingletons();
//   ioCoreModule()->init();           // runs ioCoreInit
//   setUpFileLayer("/opt/kv2031");
#pragma once

#include "console/ConsoleMethod.h"
#include "foundation/ClassRegistry.h"

#include <string>

namespace vesk::tyr3::io
{
constexpr u32 ControlMapClassId = 0xc4cd20fb;
constexpr u32 ControlMapManagerClassId = 0xc90479fb;
constexpr u32 ControlMapManagerIID = 0x355fc2ff;
constexpr u32 NetworkableInfoManagerIID = 0x8e29a2fd;
constexpr u32 NetworkableInfoManagerClassId = 0xcccce9fb;

// Hooks of the io modules.
bool ioCoreInit();
bool ioCoreShutdown();
bool ioResourceInit();
bool ioResourceShutdown();

// The descriptor list of the resource module (empty).
ConsoleMethodList& ioResourceConsoleMethods();

// The 109 "c_" constants, defined in both consoles.
void defineIoConsoleConstants();
// The "c_PI" constant of a player input ("c_PIYaw" for 0 ... "c_PINone" for 52); null
// for any other value.
const char* playerInputConstantName(u32 value);

// The creators behind "vesk.tyr3.io.ControlMap.Standard" and
// "vesk.tyr3.io.ControlMapManager.Standard"; until they are set both classes make nothing.
void setControlMapCreators(ClassCreator controlMap, ClassCreator controlMapManager);

// The singletons whose interfaces belong to later subsystems (null until made).
IBase* controlMapManagerInstance();
IBase* networkableInfoManagerInstance();

// The file manager's root becomes a local-disk file system at baseDirectory (the
// process's current directory when empty), the flat archive handler is added, and
// "Archives" is merged. False (logged) when the file manager or a class is missing.
bool setUpFileLayer(const std::string& baseDirectory = {});
} // namespace vesk::tyr3::io
