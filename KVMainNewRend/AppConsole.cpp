#include "KVMainNewRend/AppConsole.h"

#include "KVMainNewRend/AppSettingsConsole.h"
#include "KVMainNewRend/ConsoleWindow.h"
#include "KVMainNewRend/Setup.h"
#include "KVMainNewRend/services/MenuService.h"

#include "console/ConsoleBinding.h"
#include "console/ConsoleRegistry.h"
#include "foundation/Log.h"
#include "platform/dinput/InjectedInput.h"

#include <cmath>

namespace kv
{
using namespace vesk::tyr3;
using namespace vesk::tyr3::io;

namespace
{
KV_CONSOLE_METHOD_LIST(applicationConsoleMethods)

bool hasSetup()
{
    return theSetup != nullptr;
}

KV_CONSOLE_OBJECT(debugObject, applicationConsoleMethods, "Debug", ConsoleAccess::Full);
KV_CONSOLE_PROPERTY(
    debugObject, "doNotDisplayErrorWindow", [] { return theSetup && theSetup->doNotDisplayErrorWindow; },
    [](bool on)
    {
        if (theSetup) theSetup->doNotDisplayErrorWindow = on;
    },
    {.active = &hasSetup});
bool useFrustumGrid = false;
KV_CONSOLE_METHOD(debugObject, "useFrustumGrid", [](bool on) { useFrustumGrid = on; });
KV_CONSOLE_METHOD(debugObject, "runScriptAfterFrames",
                  [](i32 frames, const std::string& file)
                  {
                      if (theSetup) theSetup->runScriptAfterFrames(frames, file);
                  },
                  {.active = &hasSetup});
// The menus and the HUD over the world: off, the world shows from its camera alone (the
// sample level's free-camera show).
KV_CONSOLE_PROPERTY(
    debugObject, "showMenus", [] { return theSetup && theSetup->menusActive; },
    [](bool on)
    {
        if (!theSetup) return;
        theSetup->menusActive = on && theSetup->menu;
        theSetup->useHud = on;
        // A spawn screen up goes too: not drawn, it would still hold the player's input.
        if (!on && theSetup->menu && theSetup->menu->isLoadingMode()) theSetup->menu->setLoadingMode(false);
        theSetup->setFreeCameraShow(!on);
    },
    {.active = &hasSetup});
// Mouse input put into the device events, as the tests drive the program.
KV_CONSOLE_METHOD(debugObject, "injectMouseMove",
                  [](i32 dx, i32 dy) { platform::dinput::injectMouseMotion(dx, dy); }, {.active = &hasSetup});
KV_CONSOLE_METHOD(debugObject, "injectMouseButton",
                  [](i32 button, bool down) { platform::dinput::injectMouseButton(button, down); },
                  {.active = &hasSetup});
KV_CONSOLE_METHOD(debugObject, "injectKey",
                  [](const std::string& key, bool down)
                  {
                      if (!platform::dinput::injectKey(key.c_str(), down))
                          KV_LOG_AT(LogWarning) << "Debug.injectKey: no key is named \"" << key << "\"";
                  },
                  {.active = &hasSetup});
// The lines the console shows now (the newest `count`, its edit line last) written into the
// log, so that a test reads what a player sees on the console.
KV_CONSOLE_METHOD(debugObject, "logConsoleLines",
                  [](i32 count)
                  {
                      std::vector<std::string> lines;
                      if (count <= 0 || !recentConsoleLines(count, lines)) return;
                      for (const std::string& line : lines)
                          KV_LOG_AT(LogLog) << "Console shows: " << line;
                  });

// Engine settings: simulated time, world size and log routing (full access), the overlays a
// player may switch (end user), and the sound overlays and update rate.
KV_CONSOLE_OBJECT(consoleObject, applicationConsoleMethods, "Console", ConsoleAccess::Full);
KV_CONSOLE_PROPERTY(
    consoleObject, "engineSpeed",
    [] { return theSetup ? AppSettingsConsole(*theSetup).getEngineSpeed() : 0.0f; },
    [](f32 factor)
    {
        if (theSetup) AppSettingsConsole(*theSetup).setEngineSpeed(factor);
    },
    {.active = &hasSetup});
KV_CONSOLE_PROPERTY(
    consoleObject, "worldsize", [] { return theSetup ? AppSettingsConsole(*theSetup).getWorldSize() : 0; },
    [](i32 size)
    {
        if (theSetup) AppSettingsConsole(*theSetup).setWorldSize(size);
    },
    {.active = &hasSetup});
KV_CONSOLE_PROPERTY(
    consoleObject, "debugOutputOnlyToFile", [] { return theSetup && theSetup->noDebuggerOutput; },
    [](bool on)
    {
        if (theSetup) theSetup->noDebuggerOutput = on;
    },
    {.active = &hasSetup});

KV_CONSOLE_OBJECT(consoleUserObject, applicationConsoleMethods, "Console", ConsoleAccess::EndUser);
KV_CONSOLE_PROPERTY(
    consoleUserObject, "showFPS", [] { return theSetup && theSetup->showFPS; },
    [](bool on)
    {
        if (theSetup) theSetup->showFPS = on;
    },
    {.active = &hasSetup});
KV_CONSOLE_PROPERTY(
    consoleUserObject, "showStats", [] { return theSetup && theSetup->showStats; },
    [](bool on)
    {
        if (theSetup) theSetup->showStats = on;
    },
    {.active = &hasSetup});

KV_CONSOLE_OBJECT(soundObject, applicationConsoleMethods, "Sound", ConsoleAccess::Full);
KV_CONSOLE_PROPERTY(
    soundObject, "showSoundInfo", [] { return theSetup && theSetup->showSoundInfo; },
    [](bool on)
    {
        if (theSetup) theSetup->showSoundInfo = on;
    },
    {.active = &hasSetup});
KV_CONSOLE_PROPERTY(
    soundObject, "drawSoundObjects", [] { return theSetup && theSetup->drawSoundObjects; },
    [](bool on)
    {
        if (theSetup) theSetup->drawSoundObjects = on;
    },
    {.active = &hasSetup});
KV_CONSOLE_PROPERTY(
    soundObject, "updateFrequency", [] { return theSetup ? theSetup->getSoundUpdateFrequency() : 0.0f; },
    [](f32 frequency)
    {
        if (theSetup) theSetup->setSoundUpdateFrequency(frequency);
    },
    {.active = &hasSetup});
} // namespace

bool getUseFrustumGrid()
{
    return useFrustumGrid;
}

void registerApplicationConsoleMembers()
{
    static const bool registered = consoleRegistry().registerMethods(applicationConsoleMethods());
    (void)registered;
    registerHostedGameConsoleMembers();
}
} // namespace kv
