/*
 * Brings the program up in one fixed sequence, from the class modules through network, log, file
 * system, renderer, input, consoles and menu to the tools, and then waits for the window to gain
 * focus. Setup::init drives the other methods; a step that returns false ends the start, and later
 * steps use what earlier ones created. A dedicated run takes the same path with a null device and
 * graphics switched off. The remote console reaches the running program through three plain
 * functions that look up the global theSetup.
 */
#include "KVMainNewRend/AppConsole.h"
#include "KVMainNewRend/AppGraphics.h"
#include "KVMainNewRend/CpuInfo.h"
#include "KVMainNewRend/DebugCallback.h"
#include "KVMainNewRend/FrameLoop.h"
#include "KVMainNewRend/Language.h"
#include "KVMainNewRend/ModuleList.h"
#include "KVMainNewRend/Setup.h"
#include "KVMainNewRend/services/InputService.h"
#include "KVMainNewRend/services/MenuService.h"
#include "KVMainNewRend/services/NetworkService.h"
#include "KVMainNewRend/services/ReplicationService.h"
#include "KVMainNewRend/services/ToolService.h"
#include "KVMainNewRend/services/WorldSceneService.h"

#include "ENGINE/RendPCDX8/ManagerInterfaces.h"
#include "ENGINE/RendPCDX8/RendererModule.h"

#include "console/FoundationConsoleObjects.h"
#include "console/IConsole.h"
#include "console/RemoteConsoleServices.h"
#include "foundation/Locale.h"
#include "foundation/Log.h"
#include "foundation/Profiler.h"
#include "foundation/SharedHelpers.h"
#include "io/FileManager.h"
#include "io/GamePathCheck.h"
#include "io/InputDeviceManager.h"
#include "platform/win32/DisplayModes.h"

#include <cstring>

namespace kv
{
using namespace vesk::tyr3;
namespace pw = platform::win32;

namespace
{
// The class registry lives for the whole process: its modules are entered once.
bool modulesRegistered = false;

constexpr u32 InputDeviceManagerDX8ClassId = 120508928;
constexpr u32 HeightMapClassId = 2332269565u;

// These hooks are free functions because the console is given plain function addresses, not an
// object. With no Setup alive they answer false instead of following a null pointer.
bool enableRemoteConsoleHook()
{
    return theSetup && theSetup->startRemoteConsole();
}
bool disableRemoteConsoleHook()
{
    return theSetup && theSetup->stopRemoteConsole();
}
bool isRemoteConsoleOnHook()
{
    return theSetup && theSetup->remoteConsoleStarted;
}
} // namespace

// The start-up of the program, step by step; the first failing step ends it (a fatal
// failure, or a quit while it waits for the window).
bool Setup::init()
{
    installDebugCallback();
    // Taken before the dedicated branch, which needs it to choose the frame limit: at a tick rate
    // of 50, a stepped run is locked to 50 and any other dedicated run to 100.
    const bool stepped = takeSteppedFramesFromEnvironment();
    if (dedicated)
    {
        // These switches must be thrown before the steps below read them: graphicsEnabled decides
        // whether textures are disabled, and the null device has to be chosen before
        // initWindowAndRenderer.
        worldScene().setDedicated(true);
        useMenu = false;
        graphicsEnabled = false;
        objectLightmaps = false;
        rend::setNullDevice(true);
        if (graphics) graphics->setFullscreen(false);
        // Stepped, a frame is a tick: at the tick rate the game keeps the wall clock's pace.
        lockFps = stepped ? tickRate : 2.0f * tickRate;
    }
    if (!registerModules()) return false;
    io::mainConsole->setUseRelativePaths(true);

    if (!networkSession().createNetworkableInfoManager() ||
        !replicationRegistry().createDescriptorRegistry() || !networkSession().createSocketLayer())
        return failStart(FatalFailure::NoNetworkLayer);

    // The lexicons are read through the file system, which the log file's step roots.
    if (!openLogFile()) return false;
    localeManager().setLanguage(LocaleAll, getInstalledLanguageCode());
    if (io::FileManager* files = io::fileManager())
        if (!files->addMergeDirectory("Archives"))
            KV_LOG_AT(LogLog) << "No archives mounted from \"Archives\"";

    // Comes after openLogFile, since it works through the file system and may write to the log. It
    // runs ahead of the graphics check below and therefore tests that pointer itself.
    readSavedDisplayMode();
    logSystemInfo();

    // From here on graphics is used without further null checks, so this test has to stay ahead of
    // the steps that follow.
    if (!graphics) return failStart(FatalFailure::NoGraphics);
    if (!graphics->createTextureHandlers()) return failStart(FatalFailure::NoRenderer, "no texture handlers");
    if (!graphicsEnabled)
        if (rend::ITextureManager* textures = rend::getTextureManager()) textures->setDisabled(true);
    if (!graphics->createShaderHandler()) return failStart(FatalFailure::NoRenderer, "no shader handler");
    KV_LOG_AT(LogLog) << "Renderer:";
    if (!graphics->initWindowAndRenderer()) return failStart(FatalFailure::NoRenderer);
    // No failStart here: createInput has already reported a real failure itself, and a plain quit
    // during its focus wait must not be shown as a fatal one.
    if (!createInput()) return false;
    if (!graphics->createShadowGenerator() || !graphics->createDecalManager() ||
        !graphics->createPatchSubShaderBuilder())
        return failStart(FatalFailure::NoRenderer, "no shadow, decal or patch services");
    if (startRemoteConsoleRequested && !remoteConsoleStarted) startRemoteConsole();
    io::setRemoteConsoleHooks({&enableRemoteConsoleHook, &disableRemoteConsoleHook, &isRemoteConsoleOnHook});

    io::mainConsole->setQuitCallback(&Setup::onConsoleQuit);
    io::remoteConsoleConsole->setQuitCallback(&Setup::onConsoleQuit);

    graphics->createConsoleBand();
    if (!graphics->createObjectDrawer()) return failStart(FatalFailure::NoRenderer, "no object drawer");

    nameTags = menuSystem().createNameTags(nameTagDistance, nameTagDistanceScope);
    rend::ITextureManager* textures = rend::getTextureManager();
    // Mipmaps are off just while the menu is created and are switched on again right after it. A
    // return added between the two calls would leave them off for later textures.
    if (textures) textures->setMipmaps(false);
    menu = menuSystem().createMenu();
    if (textures) textures->setMipmaps(true);

    if (!createTools()) return failStart(FatalFailure::NoTools);
    return initFocusWait();
}

bool Setup::initFocusWait()
{
    // Having no window counts as success, as there is nothing to wait for. Otherwise false means a
    // quit request or a closed window, and init passes that on without a fatal failure.
    if (!window) return true;
    while (!window->hasFocus())
    {
        window->setFocus();
        pumpMessages();
        if (quitRequested) return false;
        if (!window->isOpen()) return false;
    }
    return true;
}

bool Setup::registerModules()
{
    const std::vector<ClassModule*> modules = applicationModules();
    ClassRegistry& registry = classRegistry();
    // The registry part runs once per process, while the module init calls and console members
    // below run on each call, so a second Setup gets them too.
    if (!modulesRegistered)
    {
        modulesRegistered = true;
        for (ClassModule* module : modules)
            registry.registerModule(module);
        registry.setDefaultClass(50040, 50041);
        registry.setDefaultClass(50040, 50061);
        registry.setDefaultClass(40005, 40051);
        registry.setDefaultClass(50000, 50001);
        registry.setSingletonClass("HeightMap", HeightMapClassId);
        // Until the DirectInput manager is part of the build the null one stays.
        std::string name;
        // The lookup only tests whether this class id is registered; the name it fills in is not
        // used. It must precede createSingletons, which acts on the classes chosen here.
        if (registry.getClassName(InputDeviceManagerDX8ClassId, name))
            registry.setSingletonClass("InputDeviceManager", InputDeviceManagerDX8ClassId);
        registry.createSingletons();
    }
    registerGameModeConsoleType();
    for (ClassModule* module : modules)
        module->init();
    registerApplicationConsoleMembers();
    worldScene().createWorldSingletons();
    mainProfiler().enable(false);
    return true;
}

// Start-up stops at the first tool that cannot be added.
bool Setup::createTools()
{
    for (const char* tool : {"ObjectEditor", "Benchmark", "ObjectAssembler"})
        if (!toolHandler().addTool(tool)) return false;
    return true;
}

bool Setup::createInput()
{
    const u32 mask = dedicated ? 2u : 0x3Fu;
    // Returns false only for a quit. A window that is missing or gets closed ends the wait as
    // well, and input creation then goes on.
    auto waitForFocus = [this]
    {
        pumpMessages();
        while (window && window->isOpen() && !window->hasFocus())
        {
            if (quitRequested) return false;
            pumpMessages();
        }
        return !quitRequested;
    };
    if (!waitForFocus()) return false;
    if (io::InputDeviceManager* devices = io::inputDeviceManager())
    {
        // A device kind that cannot be made yet (another program holds it) is asked again.
        u32 created = mask;
        // The argument carries the wanted mask in and is read afterwards as the result, so it is
        // set back to mask before a retry. Retries happen only while nothing at all was created,
        // at most five, 500 ms apart; a partial set is accepted.
        bool all = devices->init(created);
        for (int attempt = 0; !all && created == 0 && attempt < 5; ++attempt)
        {
            sleepMilliseconds(500);
            if (!waitForFocus()) return false;
            created = mask;
            all = devices->init(created);
        }
        if (!all && created == 0) return failStart(FatalFailure::NoInput);
    }
    delete threadedInput;
    threadedInput = inputSystem().createTickBuffer(tickRate, 1024);
    if (!threadedInput && InputSystemSlot::isInstalled())
        return failStart(FatalFailure::NoInput, "no input tick buffer");
    tickLength = 1.0f / tickRate;
    return true;
}

bool Setup::startRemoteConsole()
{
    if (remoteConsoleStarted) return true;
    io::RemoteConsoleHost& host = remoteConsoleHost();
    host.registerServices();
    host.update();
    remoteConsoleStarted = true;
    return true;
}

// Clears only the flag, so the hook reports the console as off and the next start goes through
// registerServices again.
bool Setup::stopRemoteConsole()
{
    remoteConsoleStarted = false;
    return true;
}

void Setup::readSavedDisplayMode()
{
    const std::string path = io::perUserPath(SavedDisplayModeFile);
    io::FileManager* files = io::fileManager();
    if (!graphics || !graphics->isFullscreen())
    {
        savedDisplayModePresent = false;
        if (files) files->remove(path);
        return;
    }
    io::FileHandle file;
    if (!file.open(path, io::OpenExisting, io::Read, 0)) return;
    const u32 read = file.read(savedDisplayMode.data(), u32(savedDisplayMode.size()));
    file.close();
    pw::DisplayMode mode;
    // Decoding serves purely as a check: the decoded mode is dropped and the raw bytes in
    // savedDisplayMode are what is kept. A short read fails the size test before decoding is
    // tried.
    if (read == savedDisplayMode.size() && pw::decodeDisplayMode(savedDisplayMode.data(), read, mode))
        savedDisplayModePresent = true;
    else
        KV_LOG_AT(LogLog) << "Ignored a damaged " << path;
    // Removed whether it was good or damaged, so a saved mode is picked up by one start only.
    if (files) files->remove(path);
}

void Setup::logSystemInfo()
{
    KV_LOG_AT(LogLog) << "SystemInfo:";
    KV_LOG_AT(LogLog) << "-----------\n";
    if (!detectCpu()) return;
    const CpuInfo& cpu = cpuInfo();
    KV_LOG_AT(LogLog) << "Cpu:";
    for (const std::string& line : cpuInfoLogLines(cpu))
        KV_LOG_AT(LogLog) << line;
}
} // namespace kv
