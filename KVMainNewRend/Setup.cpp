/*
 * Carries the application object from the command line to the exit code. WinMain builds one Setup
 * and calls run, which applies the options, checks the data folder, starts the systems, loops over
 * runFrame and shuts down. Failures do not show in run's result, which is true on each path that
 * returns; they travel in startFailed, from which WinMain picks the exit code. Shutdown lets go of
 * the game's resources in a fixed order, and the destructor frees the graphics object and the
 * window afterwards. Code outside the object reaches it through theSetup, set by the constructor
 * and cleared by the destructor.
 */
#include "KVMainNewRend/Setup.h"
#include "KVMainNewRend/SystemKeys.h"

#include "KVMainNewRend/AppGraphics.h"
#include "KVMainNewRend/CommandLineOptions.h"
#include "KVMainNewRend/ModuleList.h"
#include "KVMainNewRend/services/InputService.h"
#include "KVMainNewRend/services/MenuService.h"
#include "KVMainNewRend/services/NetworkService.h"
#include "KVMainNewRend/services/ReplicationService.h"
#include "KVMainNewRend/services/SoundService.h"
#include "KVMainNewRend/services/ToolService.h"
#include "KVMainNewRend/services/WorldSceneService.h"

#include "ENGINE/RendPCDX8/ManagerInterfaces.h"
#include "ENGINE/RendPCDX8/RendererModule.h"

#include "foundation/Log.h"
#include "foundation/Profiler.h"
#include "foundation/Random.h"
#include "io/InputDeviceManager.h"
#include "platform/win32/DisplayModes.h"
#include "platform/win32/Files.h"
#include "platform/win32/ProcessTimes.h"
#include "platform/win32/StopSignals.h"
#include "platform/win32/Thread.h"

#include <cstdlib>
#include <ctime>
#include <iostream>
#include <unistd.h>

namespace kv
{
using namespace vesk::tyr3;
namespace pw = platform::win32;

Setup* theSetup = nullptr;

namespace
{
ProcessExitHandler exitHandler = nullptr;
} // namespace

void setProcessExitHandler(ProcessExitHandler handler)
{
    exitHandler = handler;
}

// std::exit does not unwind the stack, so the destructor of the Setup in WinMain never runs on
// this path; that is why the log file is closed here by hand. A handler that returns is followed
// by the normal exit.
void endProcess(int code)
{
    if (theSetup) theSetup->logFile.close();
    if (exitHandler) exitHandler(code);
    std::exit(code);
}

void CharacterQueue::push(u8 c)
{
    // The position wraps on the next use, not right after the increment: the 256th push stores at
    // 255 and leaves 256 behind, and the push after it stores at 0. pop treats readPosition the
    // same way, so two equal positions of 256 compare as drained.
    if (writePosition > 255) writePosition = 0;
    data[std::size_t(writePosition)] = c;
    ++writePosition;
    ++count;
    if (count > 255) count = 0;
}

bool CharacterQueue::pop(u8& c)
{
    if (count == 0 && readPosition == writePosition) return false;
    if (readPosition > 255) readPosition = 0;
    c = data[std::size_t(readPosition)];
    ++readPosition;
    if (count > 0) --count;
    return true;
}

namespace
{
// The C library generator's seed: the time, or the number KV2031_RANDOM_SEED gives, so that a
// run's draws (each tree's size among them) can be repeated.
u32 startSeed()
{
    const char* text = std::getenv("KV2031_RANDOM_SEED");
    if (!text || !*text) return u32(std::time(nullptr));
    char* end = nullptr;
    const unsigned long seed = std::strtoul(text, &end, 10);
    // The whole text must be digits: "12x" stops at 'x' and is refused. A leading minus is refused
    // separately because strtoul accepts it and wraps the value to a large positive one.
    if (*end == '\0' && *text != '-') return u32(seed);
    std::cerr << "KV2031: KV2031_RANDOM_SEED \"" << text << "\" is not a number; the time seeds the draws"
              << std::endl;
    return u32(std::time(nullptr));
}
} // namespace

Setup::Setup() : frameTimeHistory(), language("English")
{
    // The history starts full of zeros, its 200 entries matching the initial frameTimeCount.
    for (int i = 0; i < 200; ++i)
        frameTimeHistory.push_back(0.0f);
    theSetup = this;
    crtSrand(startSeed());
    beforeSpawnCamera[0] = Vec3(150.0f, 10.0f, 150.0f);
    beforeSpawnCamera[1] = Vec3(150.0f, 10.0f, 150.0f);
    // A failed allocation leaves graphics null instead of throwing, which is why shutdown and the
    // frame loop test it before use.
    graphics = new (std::nothrow) AppGraphics(*this, false);
}

// Safe to run after shutdown or without it, since deleting a null pointer does nothing. theSetup
// is cleared only if it still points here, because a Setup built later takes it over in its
// constructor.
Setup::~Setup()
{
    delete graphics;
    graphics = nullptr;
    delete window;
    window = nullptr;
    logFile.close();
    // Log messages after this point must not reach a destroyed object.
    if (theSetup == this) theSetup = nullptr;
}

// Options are gathered first and applied after the loop, so the order in which they stand on the
// line does not matter for joins and campaigns. A switch option counts only with the value "1";
// any other value leaves the setting as it was. The archive and patch options act at once and
// return, so whatever follows them on the line is not looked at.
CommandLineOutcome Setup::applyCommandLine()
{
    CommandLineOutcome outcome;
    std::vector<CommandLineOption> options;
    programOptions().parse(commandLine, options);

    std::string join;
    bool internet = false, host = false, skirmish = false, campaign = false, isNewCampaign = false;
    i32 page = -1, id = -1;
    std::string profile;
    for (const CommandLineOption& option : options)
    {
        const bool one = option.value == "1";
        switch (option.index)
        {
        case OptRestart:
            if (one) restartFlag = true;
            break;
        case OptDedicated:
            if (one) dedicated = true;
            break;
        case OptMakeArchive:
            // This option brings up just what the build uses and unregisters the modules itself,
            // because run returns or ends the process afterwards without calling shutdown.
            installDebugCallback();
            rend::setNullDevice(true);
            registerModules();
            openLogFile();
            // A failed build ends the run with its own code, not as a success.
            outcome.exitCode =
                toolHandler().buildArchives(option.value, true, true) ? ExitNormal : ExitArchiveFailed;
            unregisterApplicationModules();
            outcome.kind = CommandLineOutcome::ArchiveBuilt;
            return outcome;
        case OptJoinServer:
            join = option.value;
            break;
        case OptIsInternet:
            if (one) internet = true;
            break;
        case OptPlayerName:
            playerName = option.value;
            break;
        case OptPassword:
            password = option.value;
            break;
        case OptCheckForAvailablePatch:
        case OptCheckForPatch:
            if (!one) break;
            if (option.index == OptCheckForAvailablePatch)
                checkForAvailablePatch();
            else
                checkForPatch();
            outcome.kind = CommandLineOutcome::EndProcess;
            outcome.exitCode = ExitHandedOver;
            return outcome;
        case OptHostServer:
            if (one) host = true;
            break;
        case OptContinueSkirmish:
            if (one) skirmish = true;
            break;
        case OptGoToInterface:
            // -1 stands for "no page asked for". atoi gives 0 for text that is no number, so such
            // a value asks for page 0.
            page = std::atoi(option.value.c_str());
            break;
        case OptContinueCampaign:
            if (one) campaign = true;
            break;
        case OptCampaignProfile:
            profile = option.value;
            break;
        case OptCampaignId:
            id = std::atoi(option.value.c_str());
            break;
        case OptNewCampaign:
            if (one) isNewCampaign = true;
            break;
        default:
            break;
        }
    }
    if (!join.empty())
    {
        // A password given on the command line wins over the one in the environment. The variable
        // is removed either way, so that programs started later from this one do not inherit it.
        joinAddress = join;
        joinRequested = true;
        joinIsInternet = internet;
        // A rejoin after a server restart hands its password through the environment.
        if (const char* handed = std::getenv(JoinPasswordVariable); handed && password.empty())
            password = handed;
        ::unsetenv(JoinPasswordVariable);
    }
    if (host) hostServer = true;
    if (skirmish) continueSkirmish = true;
    if (page != -1) goToInterface = page;
    // The profile, the id and the new-campaign flag take effect only together with the
    // continue-campaign option; given alone they are dropped.
    if (campaign)
    {
        campaignProfile = profile;
        continueCampaign = true;
        campaignId = id;
        newCampaign = isNewCampaign;
    }
    return outcome;
}

bool Setup::run(const std::string& line)
{
    // The process-memory query is part of the platform layer: nothing to load.
    commandLine = line;
    if (!commandLine.empty())
    {
        const CommandLineOutcome outcome = applyCommandLine();
        if (outcome.kind == CommandLineOutcome::ArchiveBuilt)
        {
            // A successful build returns normally and leaves startFailed false, so WinMain answers
            // ExitNormal; only a failed one needs endProcess to carry its own code.
            if (outcome.exitCode != ExitNormal) endProcess(outcome.exitCode);
            return true;
        }
        if (outcome.kind == CommandLineOutcome::EndProcess) endProcess(outcome.exitCode);
    }

    if (!restartFlag)
    {
        // Started without "+restart 1": elsewhere a sibling program takes over here and starts
        // the game with it. That program is not part of this system: the game starts here.
        restartFlag = true;
        std::cerr << "KV2031: started without \"+restart 1\": the game starts as with it" << std::endl;
    }

    // Checked before init, when there is nothing to take down yet, so the failure is reported
    // without a shutdown.
    if (!findDataFolder())
    {
        startFailed = true;
        reportFatalFailure();
        return true;
    }
    // postInit runs only after init succeeded. The shutdown comes before the report, so that a
    // full-screen window is gone when the message box appears. A quit during the start also lands
    // here: it records no failure, so nothing is shown, but startFailed still sets the exit code.
    if (!init() || !postInit())
    {
        startFailed = true;
        shutdown(true);
        reportFatalFailure();
        return true;
    }
    if (window) window->setForeground();
    while (runFrame())
    {
        // In full screen the window is brought to the front again after each frame, but not while
        // graphics are disabled or suspended.
        if (window && graphics && graphics->isFullscreen() && graphicsEnabled && !graphics->isSuspended())
            window->setForeground();
    }
    if (gameRunning) stopGame();
    shutdown(true);
    return true;
}

bool Setup::findDataFolder()
{
    // The game runs in its data folder: without its settings and fonts there is nothing to
    // start, and no log folder is made in a folder that is not the game's.
    const std::string folder = pw::currentDirectory();
    for (const char* part : {"Settings", "Font"})
    {
        pw::DirEntry entry;
        // findFirst answers 0 on success. One of the two folders is enough, and a plain file of
        // that name does not count.
        if (pw::findFirst(folder + "/" + part, entry) == 0 && entry.isDirectory) return true;
    }
    return failStart(FatalFailure::NoDataFolder,
                     "it was looked for in " + folder +
                         " (the current folder), which holds no \"Settings\" or \"Font\" folder; start "
                         "KV2031 in its data folder");
}

// Also called after a start that broke off part-way, so the window, the graphics object and the
// managers may be missing and are tested first. The order matters: users of a resource go before
// its owner.
bool Setup::shutdown(bool restoreDisplayMode)
{
    graphicsEnabled = false;
    delete menu;
    menu = nullptr;
    delete nameTags;
    nameTags = nullptr;
    // The world's objects, terrain and templates hold renderer buffers and shaders: they go
    // before the graphics do.
    forgetScriptedWorld();
    // The graphics object lets go of its resources before the shader and texture managers unload
    // theirs; the graphics themselves are stopped further down.
    if (graphics) graphics->releaseGraphics();
    if (rend::IShaderManager* shaders = rend::getShaderManager()) shaders->unloadAll();
    if (rend::ITextureManager* textures = rend::getTextureManager()) textures->unloadAll();
    // The threaded input goes before the devices are unacquired, so that it is no longer there to
    // use them.
    delete threadedInput;
    threadedInput = nullptr;
    // The device manager stays the registry's singleton; its devices are let go.
    if (io::InputDeviceManager* devices = io::inputDeviceManager()) devices->unacquire(0xFFFFFFFFu);
    soundSystem().shutdownSound();
    soundStarted = false;
    if (graphics) graphics->stopGraphics();
    if (window && window->isOpen())
    {
        // The desktop mode is restored through the window's platform handle, so this has to happen
        // before the window is destroyed.
        if (restoreDisplayMode && graphics && graphics->isFullscreen() && savedDisplayModePresent)
            pw::restoreDisplayMode(window->platformWindow());
        window->destroy();
    }
    replicationRegistry().destroyDescriptorRegistry();
    unregisterApplicationModules();
    // A shutdown while a level loaded in full screen gives the task-switching keys back.
    setSystemKeysEnabled(*this, true);
    // The log file is still open at this point; the destructor closes it.
    KV_LOG_AT(LogLog) << "Shutdown complete";
    return true;
}

// The stop signals are installed before the Setup exists, so they cover the whole start. A null
// command line is taken as empty, and run then skips applyCommandLine. The exit code is read from
// setup before its destructor runs.
int WinMain(void* instance, void* /*previousInstance*/, const char* commandLine, int /*showCommand*/)
{
    mainProfiler().addThread(pw::getCurrentThreadHandle(), pw::getCurrentThreadId(), "MainThread");
    pw::installStopSignals();
    Setup setup;
    setup.instance = instance;
    const std::string line = commandLine ? commandLine : "";
    setup.run(line);
    return setup.startFailed ? ExitStartFailed : ExitNormal;
}
} // namespace kv
