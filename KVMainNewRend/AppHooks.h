// Services of other subsystems that the application shell calls while it starts, runs
// frames and shuts down. Each entry is a plain function pointer that the owning subsystem
// installs once at start-up (from its module's init or a static initialiser):
//
//   kv::appHooks().sound.update = &updateSound;
//   kv::appHooks().menu.create = [] { return new KVMenu; };
//
// A null entry means the service is not part of this build: the shell skips the step
// (creation steps then leave their pointer null, as a failed allocation would). The
// renderer's entries let the window, device and frame render come from the renderer
// library without the shell depending on it.
#pragma once

#include "foundation/Types.h"

#include <string>
#include <vector>

namespace platform::win32
{
class Window;
}

namespace kv
{
using vesk::tyr3::f32;
using vesk::tyr3::i32;
using vesk::tyr3::u32;

class Setup;
class KVMenu;
class NameTagRenderer;
class InputTickBuffer;

// The renderer's display-mode record handed to its initialisation.
struct DisplayModeRecord
{
    u32 width = 800;
    u32 height = 600;
    u32 bitsPerPixel = 32;
    u32 refreshRate = 0;
    bool windowed = false;
};

// Renderer module, texture and shader managers, sub-shader builders, fonts, frame render.
struct RendererHooks
{
    void (*setNullDevice)(bool on) = nullptr;
    void (*setTextureLoadingDisabled)(bool on) = nullptr;
    void (*setMipmaps)(bool on) = nullptr;
    void (*createTextureHandlers)() = nullptr;
    void (*createShaderHandler)() = nullptr;
    // IRenderer::init on the opened window; false after its own log line.
    bool (*init)(platform::win32::Window& window, const DisplayModeRecord& mode) = nullptr;
    // Sub-shader builders, render-state cache and the rest of the graphics start-up.
    bool (*finishStartup)(Setup& setup) = nullptr;
    bool (*createShadowGenerator)() = nullptr;
    bool (*createDecalManager)() = nullptr;
    bool (*createPatchSubShaderBuilder)() = nullptr;
    bool (*createObjectDrawer)() = nullptr;
    void (*createConsoleBand)() = nullptr;
    bool (*createFonts)() = nullptr;
    // Draws and presents one frame; false when nothing could be drawn.
    bool (*renderFrame)(Setup& setup) = nullptr;
    void (*prepareExtrapolatedFrame)(Setup& setup) = nullptr;
    // Text screen of a run without graphics: console or statistics.
    void (*paintTextWindow)(Setup& setup, bool console) = nullptr;
    // Per-frame steps of trees and the water surface.
    void (*advanceFrame)(f32 frameTime) = nullptr;
    bool (*hasQueuedVideo)() = nullptr;
    void (*resetDevice)() = nullptr;
    // Drawing resources, then the renderer itself (IRenderer::shutdown).
    void (*releaseGraphics)() = nullptr;
    void (*shutdown)() = nullptr;
    // Shaders and textures unloaded at shutdown.
    void (*unloadAll)() = nullptr;
};

// The current game object, the world and its players (game rules, session, world).
struct GameHooks
{
    bool (*exists)() = nullptr;
    // The game answers the game-server interface.
    bool (*isServer)() = nullptr;
    i32 (*getState)() = nullptr;
    void (*update)(i32 ticks, f32 tickLength) = nullptr;
    // Game::endGame, Sky::clear, ObjectManager::clearWorld, Game::afterEndGame and the
    // release of the current game object.
    void (*endGame)() = nullptr;
    void (*setDedicatedWorld)(bool on) = nullptr;
    // Spawn point, material and score managers made after the singletons.
    void (*createWorldSingletons)() = nullptr;
    void (*updateObjects)(f32 frameTime) = nullptr;
    bool (*hasPlayers)() = nullptr;
    // The object manager's camera follows the local players (or the terrain editor).
    void (*placeCamera)(Setup& setup) = nullptr;
    // Object and geometry templates cleared at shutdown.
    void (*clearTemplates)() = nullptr;
    // Tree billboards and sway before the game init script.
    void (*prepareTrees)() = nullptr;
    // The dedicated or graphics-less server start of post-initialisation: server
    // settings, map list, host page and server start.
    void (*startServerFromSettings)(Setup& setup) = nullptr;
    // Game pause toggle of the console settings.
    void (*toggleGamePause)(Setup& setup, bool showText) = nullptr;
};

// The menu host and the name-tag drawer (game GUI, menus).
struct MenuHooks
{
    KVMenu* (*create)() = nullptr;
    void (*destroy)(KVMenu* menu) = nullptr;
    void (*updateConfirmations)(KVMenu* menu) = nullptr;
    // General, sound, video options and the control pages of the current profile.
    void (*loadProfileOptions)(KVMenu* menu) = nullptr;
    void (*setPlayerName)(KVMenu* menu, const std::string& name) = nullptr;
    void (*loadMenuSounds)(KVMenu* menu) = nullptr;
    void (*loadMenuFiles)(KVMenu* menu, i32 flags) = nullptr;
    void (*loadLevelsAndProfile)(KVMenu* menu) = nullptr;
    void (*setStartMode)(KVMenu* menu, i32 mode) = nullptr;
    void (*exit)(KVMenu* menu) = nullptr;
    void (*continueCampaign)(KVMenu* menu, const std::string& profile, i32 id, bool isNew) = nullptr;
    void (*setJoinPassword)(KVMenu* menu, const std::string& password) = nullptr;
    void (*joinServer)(KVMenu* menu, const std::string& address, bool internet) = nullptr;
    void (*hostFromCommandLine)(KVMenu* menu) = nullptr;
    void (*goToInterface)(KVMenu* menu, i32 page) = nullptr;
    bool (*isHosting)(KVMenu* menu) = nullptr;
    bool (*isLocalizedDialog)(KVMenu* menu) = nullptr;
    NameTagRenderer* (*createNameTags)(f32 distance, f32 scope) = nullptr;
    void (*destroyNameTags)(NameTagRenderer* tags) = nullptr;
    void (*updateNameTags)(NameTagRenderer* tags, f32 frameTime) = nullptr;
};

// Input devices, the fixed-rate tick buffer and the per-frame input pass.
struct InputHooks
{
    // Creates the devices of the kinds in the mask; answers the kinds created.
    u32 (*createDevices)(u32 mask) = nullptr;
    InputTickBuffer* (*createTickBuffer)(f32 ticksPerSecond, u32 capacity) = nullptr;
    void (*destroyTickBuffer)(InputTickBuffer* buffer) = nullptr;
    void (*setGameControlMap)(InputTickBuffer* buffer, const std::string& name) = nullptr;
    // The input pass of one frame; answers the ticks to simulate.
    i32 (*handleInput)(Setup& setup) = nullptr;
    void (*releaseDeviceManager)() = nullptr;
};

struct SoundHooks
{
    bool (*start)() = nullptr;
    void (*applyOutput)() = nullptr;
    void (*update)(f32 frameTime) = nullptr;
    void (*shutdown)() = nullptr;
    // Defines the sound-script variable "@" + name.
    void (*setScriptVariable)(const std::string& name, const std::string& value) = nullptr;
};

// Network objects made at start-up; false stops the start-up.
struct NetworkHooks
{
    bool (*createNetworkableInfoManager)() = nullptr;
    bool (*createSocketLayer)() = nullptr;
};

// The remote console server (port 4711) and its services.
struct RemoteConsoleHooks
{
    // Registers the "ConsoleRun", "ConsoleMessage" and "LogService" services.
    void (*registerServices)() = nullptr;
    void (*update)() = nullptr;
};

// Editor tools, archive building and the patch check.
struct ToolHooks
{
    bool (*addTool)(const std::string& name) = nullptr;
    bool (*buildArchives)(const std::string& folder, bool first, bool second) = nullptr;
    void (*checkForAvailablePatch)(Setup& setup) = nullptr;
    void (*checkForPatch)(Setup& setup) = nullptr;
};

struct AppHooks
{
    RendererHooks renderer;
    GameHooks game;
    MenuHooks menu;
    InputHooks input;
    SoundHooks sound;
    NetworkHooks network;
    RemoteConsoleHooks remoteConsole;
    ToolHooks tools;
};

// The process-wide table; every entry starts null.
AppHooks& appHooks();
} // namespace kv
