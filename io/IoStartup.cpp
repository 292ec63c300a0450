/*
 * Supplies the start and stop hooks of the io modules, the console constants and the mounting of
 * the local disk. Static links first enter the singletons and control-map classes in the core
 * list, and the creators for those classes can arrive later, since they are looked up at each
 * creation. The core hook then fills the console registry, and its counterpart takes the methods
 * and profiler files out again. File-layer setup is a separate last step that needs the file
 * manager to exist already.
 */
#include "io/IoStartup.h"

#include "io/FileManager.h"
#include "io/FlatArchive.h"
#include "io/InputDeviceManager.h"
#include "io/IoModules.h"
#include "io/ProfilerFiles.h"
#include "io/Win32FileSystem.h"

#include "console/ConsoleConstants.h"
#include "console/ConsoleRegistry.h"
#include "console/CoreConsoleMembers.h"
#include "foundation/Log.h"
#include "foundation/Timer.h"

#include <sstream>

namespace vesk::tyr3::io
{
namespace
{
// These three stay null until the class registry makes the singletons through the links below.
IBase* inputDeviceManagerVariable = nullptr;
IBase* controlMapManagerVariable = nullptr;
IBase* networkableInfoManagerVariable = nullptr;

// Asks for the null variant's class id, so this is what gets made unless another class is selected
// before the singletons are created.
SingletonLink inputDeviceManagerLink(ioCoreClasses(), "InputDeviceManager", &inputDeviceManagerVariable,
                                     InputDeviceManager::IID, InputDeviceManager::NullClassId);
SingletonLink controlMapManagerLink(ioCoreClasses(), "ControlMapManager", &controlMapManagerVariable,
                                    ControlMapManagerIID, ControlMapManagerClassId);
SingletonLink networkableInfoManagerLink(ioCoreClasses(), "NetworkableInfoManager",
                                         &networkableInfoManagerVariable, NetworkableInfoManagerIID,
                                         NetworkableInfoManagerClassId);

// Filled by setControlMapCreators; null means the matching class cannot be made yet.
ClassCreator controlMapCreator = nullptr;
ClassCreator controlMapManagerCreator = nullptr;

// The class link needs a fixed function address at static initialization, before the real creator
// is known. This one forwards to whatever creator is set at the time of the call and returns null
// when there is none.
IBase* createControlMap(u32 interfaceId, IBase* outer)
{
    return controlMapCreator ? controlMapCreator(interfaceId, outer) : nullptr;
}

IBase* createControlMapManager(u32 interfaceId, IBase* outer)
{
    return controlMapManagerCreator ? controlMapManagerCreator(interfaceId, outer) : nullptr;
}

ClassLink controlMapLink(ioCoreClasses(), ControlMapClassId, "vesk.tyr3.io.ControlMap.Standard",
                         &createControlMap);

KV_CONSOLE_METHOD_LIST(resourceMethods)

// A float constant in the standard stream form (six significant digits).
void defineFloatConstant(const char* name, f32 value)
{
    // The default stream format drops trailing zeros, so 0.001f becomes "0.001", 10000.0f becomes
    // "10000" and -1.0f becomes "-1".
    std::ostringstream text;
    text << value;
    addConsoleConstant(name, text.str());
}

struct NamedInput
{
    const char* name;
    u32 value;
};

// The numbers jump from 21 to 24, so a value is not an index into this table; each entry carries
// its own.
const NamedInput gameInputs[] = {
    {"c_GIMenu", 0},
    {"c_GIToggleConsole", 1},
    {"c_GIEscape", 2},
    {"c_GIUp", 3},
    {"c_GIDown", 4},
    {"c_GILeft", 5},
    {"c_GIRight", 6},
    {"c_GIScript1", 7},
    {"c_GIScript2", 8},
    {"c_GIScript3", 9},
    {"c_GIScript4", 10},
    {"c_GIScript5", 11},
    {"c_GIPageUp", 12},
    {"c_GIPageDown", 13},
    {"c_GIRightShift", 14},
    {"c_GILeftShift", 15},
    {"c_GILeftCtrl", 16},
    {"c_GIRightCtrl", 17},
    {"c_GILeftAlt", 18},
    {"c_GIRightAlt", 19},
    {"c_GIOk", 20},
    {"c_GICancel", 21},
    {"c_GIToolTip", 24},
    {"c_GITogglePause", 25},
    {"c_GIMouseLookX", 26},
    {"c_GIMouseLookY", 27},
    {"c_GIInGameMenu", 28},
    {"c_GISayAll", 29},
    {"c_GISayTeam", 30},
    {"c_GIMouseWheelUp", 31},
    {"c_GIMouseWheelDown", 32},
    {"c_GIQuit", 33},
    {"c_GITab", 34},
    {"c_GIShowScoreBoard", 35},
    {"c_GIEnter", 36},
    {"c_GIDelete", 37},
    {"c_GIBack", 38},
    {"c_GINone", 39},
};

// Two names share 52, and their order matters: playerInputConstantName reports the later one, so
// c_PINone has to stay behind c_PINumInput.
const NamedInput playerInputs[] = {
    {"c_PIYaw", 0},
    {"c_PIPitch", 1},
    {"c_PIRoll", 2},
    {"c_PIThrottle", 3},
    {"c_PIMouseLookX", 4},
    {"c_PIMouseLookY", 5},
    {"c_PICameraX", 6},
    {"c_PICameraY", 7},
    {"c_PIFire", 8},
    {"c_PIAction", 9},
    {"c_PIUse", 10},
    {"c_PIMouseLook", 11},
    {"c_PIWalk", 12},
    {"c_PIRun", 13},
    {"c_PIMenuSelect1", 14},
    {"c_PIMenuSelect2", 15},
    {"c_PIMenuSelect3", 16},
    {"c_PIMenuSelect4", 17},
    {"c_PIMenuSelect5", 18},
    {"c_PIMenuSelect6", 19},
    {"c_PIMenuSelect7", 20},
    {"c_PIMenuSelect8", 21},
    {"c_PIMenuSelect9", 22},
    {"c_PIAltFire", 23},
    {"c_PIReload", 24},
    {"c_PIDrop", 25},
    {"c_PIToggleCameraMode", 26},
    {"c_PIToggleCamera", 27},
    {"c_PILie", 28},
    {"c_PICrouch", 29},
    {"c_PICameraMode1", 30},
    {"c_PICameraMode2", 31},
    {"c_PICameraMode3", 32},
    {"c_PICameraMode4", 33},
    {"c_PIRadio1", 34},
    {"c_PIRadio2", 35},
    {"c_PIRadio3", 36},
    {"c_PIRadio4", 37},
    {"c_PIRadio5", 38},
    {"c_PIRadio6", 39},
    {"c_PIRadio7", 40},
    {"c_PIRadio8", 41},
    {"c_PIScreenShot", 42},
    {"c_PIToolTip", 43},
    {"c_PISayAll", 44},
    {"c_PISayTeam", 45},
    {"c_PINextItem", 46},
    {"c_PIPrevItem", 47},
    {"c_PICommunication", 48},
    {"c_PIShowScoreBoard", 49},
    {"c_PIMap", 50},
    {"c_PIZoomMap", 51},
    {"c_PINumInput", 52},
    {"c_PINone", 52},
};
} // namespace

// Registered after the classes above so that the module lists them in their order.
static ClassLink controlMapManagerLink(ioCoreClasses(), ControlMapManagerClassId,
                                       "vesk.tyr3.io.ControlMapManager.Standard", &createControlMapManager);

// Takes effect for objects created afterwards, because the wrappers read these pointers on each
// call. Passing null makes a class produce nothing again.
void setControlMapCreators(ClassCreator controlMap, ClassCreator controlMapManager)
{
    controlMapCreator = controlMap;
    controlMapManagerCreator = controlMapManager;
}

IBase* controlMapManagerInstance()
{
    return controlMapManagerVariable;
}
IBase* networkableInfoManagerInstance()
{
    return networkableInfoManagerVariable;
}
InputDeviceManager* inputDeviceManager()
{
    return interfaceCast<InputDeviceManager>(inputDeviceManagerVariable);
}

// Gives code outside this file access to the list, whose own accessor has internal linkage.
ConsoleMethodList& ioResourceConsoleMethods()
{
    return resourceMethods();
}

void defineIoConsoleConstants()
{
    // The build flags are literals, so scripts see a Win32 release whatever configuration is
    // compiled.
    defineConsoleConstant("c_Debug", 0);
    defineConsoleConstant("c_Release", 1);
    defineConsoleConstant("c_Xbox", 0);
    defineConsoleConstant("c_Win32", 1);

    // Taken from the logger's own enumerators, so script levels follow if those are renumbered.
    defineConsoleConstant("c_DTDebug", LogDebug);
    defineConsoleConstant("c_DTInfo", LogInfo);
    defineConsoleConstant("c_DTWarning", LogWarning);
    defineConsoleConstant("c_DTAssert", LogAssert);
    defineConsoleConstant("c_DTError", LogError);

    defineFloatConstant("c_CMMinFallTime", 0.001f);
    defineFloatConstant("c_CMNonRepetive", 10000.0f);
    defineFloatConstant("c_CMPushAndHold", 0.0f);

    defineConsoleConstant("c_noAccess", 0);
    defineConsoleConstant("c_endUserAccess", 1);
    defineConsoleConstant("c_fullAccess", 2);
    defineConsoleConstant("c_totalAccess", 3);

    for (const NamedInput& input : gameInputs)
        defineConsoleConstant(input.name, input.value);
    // Kept out of the tables because their values are unsigned and cannot hold -1.
    defineFloatConstant("c_NIGhostAlways", -1.0f);
    for (const NamedInput& input : playerInputs)
        defineConsoleConstant(input.name, input.value);
}

// Returns a pointer to a string literal, so it stays valid for the whole run and is not to be
// freed. Values above 52 match no entry and give null.
const char* playerInputConstantName(u32 value)
{
    // The last name of a value wins: 52 is "c_PINone", not "c_PINumInput".
    const char* name = nullptr;
    for (const NamedInput& input : playerInputs)
        if (input.value == value) name = input.name;
    return name;
}

// Relies on nothing from the file manager, so it can run before setUpFileLayer. It has no failure
// path and reports success every time.
bool ioCoreInit()
{
    consoleRegistry().registerMethods(coreConsoleMethods());
    consoleRegistry().addTypeAlias("std::string", "string");
    initTime();
    defineIoConsoleConstants();
    installProfilerFiles();
    return true;
}

bool ioCoreShutdown()
{
    // Undoes the init in reverse order: profiler files first, then the console methods. The type
    // alias and the constants are left in place.
    uninstallProfilerFiles();
    consoleRegistry().unregisterMethods(coreConsoleMethods());
    return true;
}

// Follows the same pattern as the core hooks, so methods added to the resource list are registered
// and removed without further changes here.
bool ioResourceInit()
{
    consoleRegistry().registerMethods(ioResourceConsoleMethods());
    return true;
}

bool ioResourceShutdown()
{
    consoleRegistry().unregisterMethods(ioResourceConsoleMethods());
    return true;
}

bool setUpFileLayer(const std::string& baseDirectory)
{
    // The singletons must have been created, or a manager set with setFileManager, before this
    // point.
    FileManager* files = fileManager();
    if (!files)
    {
        KV_LOG_ERROR << "No file manager: the file layer is not set up";
        return false;
    }
    // Both objects are made before the manager is touched, so a missing class leaves its root and
    // handlers as they were.
    RefPtr<Win32FileSystem> disk(classRegistry().create<Win32FileSystem>(Win32FileSystem::ClassId));
    RefPtr<ArchiveHandler> flat(classRegistry().create<ArchiveHandler>(FlatArchiveHandlerClassId));
    if (!disk || !flat)
    {
        KV_LOG_ERROR << "The local file system or the flat archive handler is not registered";
        return false;
    }
    // The base directory has to be set before the merge below, which looks for "Archives" through
    // this root.
    if (!baseDirectory.empty()) disk->setBaseDirectory(baseDirectory);
    files->setRoot(disk.get());
    // Added before the merge so that the flat archives found there have a handler to open them.
    files->addArchiveHandler(flat.get());
    // The merge decides the result; when it fails, the root and the handler stay installed.
    return files->addMergeDirectory("Archives");
}
} // namespace vesk::tyr3::io
