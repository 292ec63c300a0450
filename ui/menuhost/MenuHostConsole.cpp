// The "game" console members that only reach the menu host: they live with the host because
// the game library cannot see it.
#include "ui/hud/HudNode.h"
#include "ui/menuhost/KVMenu.h"
#include "ui/menuhost/MenuServices.h"
#include "ui/nodes/KvListBoxData.h"

#include "KVMainNewRend/Setup.h"
#include "console/ConsoleBinding.h"
#include "console/ConsoleRegistry.h"
#include "foundation/Log.h"

namespace kv::ui
{
namespace
{
using vesk::tyr3::io::ConsoleArgCount;

// Sets the chat text's blend factor from a name when one is given and known; answers the
// factor in force by name.
std::string chatBlendFunc(ConsoleArgCount given, const std::string& name,
                          int vesk::quil::TextQuadParams::*factor)
{
    // Both chat blend members end up here; the member pointer decides whether the source or the
    // destination factor is read and written.
    KVMenu* menu = programMenuHost();
    vesk::quil::KvListBoxData* chat = menu ? menu->messageList : nullptr;
    // Without a menu host or a message list there is no factor to name, so the answer is an empty
    // string.
    if (!chat) return {};
    if (given.count > 0)
    {
        // Zero from the lookup means that the name is not known: the factor then stays as it was
        // and the name goes to the log.
        if (const vesk::tyr3::i32 number = blendFuncFromString(name))
            chat->textQuadParams.*factor = number;
        else
            KV_LOG_AT(vesk::tyr3::LogLog) << "Unknown blend factor \"" << name << "\"";
    }
    // Read back from the list itself, so the answer names the new factor after a successful
    // change, and the old one after an unknown name or a call without arguments.
    return blendFuncToString(chat->textQuadParams.*factor);
}

// Collects the "Game" members defined below, down to fontRatio and setProfile. They reach the
// console through the registerMethods call that follows the last of them.
KV_CONSOLE_METHOD_LIST(menuGameConsoleMethods)
KV_CONSOLE_OBJECT(menuGameObject, menuGameConsoleMethods, "Game", vesk::tyr3::io::ConsoleAccess::Full);
// Members without arguments that call the menu host.
#define KV_MENU_HOST_CALL(name, call)                                                                        \
    KV_CONSOLE_METHOD(menuGameObject, name,                                                                  \
                      []                                                                                     \
                      {                                                                                      \
                          if (KVMenu* menu = programMenuHost()) menu->call();                                \
                      },                                                                                     \
                      {.active = &hasProgramMenuHost});
// The macro already ends in a semicolon, so these lines carry none. Each member looks the menu
// host up again when it runs and does nothing if there is none; the active test asks for the host
// as well.
KV_MENU_HOST_CALL("getIp", printIp)
KV_MENU_HOST_CALL("getLevelName", printLevelName)
// The item keys' console members (see KVMenu::nextItem).
KV_MENU_HOST_CALL("nextItem", nextItem)
KV_MENU_HOST_CALL("previousItem", previousItem)
#undef KV_MENU_HOST_CALL
KV_CONSOLE_METHOD(menuGameObject, "chatSrcBlendFunc",
                  [](ConsoleArgCount given, const std::string& name)
                  { return chatBlendFunc(given, name, &vesk::quil::TextQuadParams::sourceBlend); },
                  {.minArguments = 0, .active = &hasProgramMenuHost});
// The destination half of the pair, under the same rules as chatSrcBlendFunc. With minArguments at
// 0, a call without a name is accepted and just answers the factor in force.
KV_CONSOLE_METHOD(menuGameObject, "chatDstBlendFunc",
                  [](ConsoleArgCount given, const std::string& name)
                  { return chatBlendFunc(given, name, &vesk::quil::TextQuadParams::destBlend); },
                  {.minArguments = 0, .active = &hasProgramMenuHost});

// The settings the option pages' scripts set.
#define KV_CONTROLS_SETTER(name, type, call)                                                                 \
    KV_CONSOLE_METHOD(menuGameObject, name,                                                                  \
                      [](type value)                                                                         \
                      {                                                                                      \
                          if (KVMenu* menu = programMenuHost()) menu->call;                                  \
                      },                                                                                     \
                      {.active = &hasProgramMenuHost});
// The third macro argument is pasted behind "menu->", so it may be a method call or a plain
// assignment: setToolTip runs a method, while setShadows just stores the shadows field. The first
// number of the mouse and keyboard setters picks the control group: 1 is common, 2 Inf, 3 LandSea
// and 4 Air. A new line has to use the same group number for sensitivity and invert. The
// debriefing value is cut to eight bits, so 258 would arrive as 2.
KV_CONTROLS_SETTER("setCommonMouseSensitivity", vesk::tyr3::f32, setMouseSensitivity(1, value))
KV_CONTROLS_SETTER("setInfMouseSensitivity", vesk::tyr3::f32, setMouseSensitivity(2, value))
KV_CONTROLS_SETTER("setInfMouseInvert", bool, setMouseInvert(2, value))
KV_CONTROLS_SETTER("setLandSeaMouseSensitivity", vesk::tyr3::f32, setMouseSensitivity(3, value))
KV_CONTROLS_SETTER("setLandSeaMouseInvert", bool, setMouseInvert(3, value))
KV_CONTROLS_SETTER("setLandSeaKeyboardSensitivity", vesk::tyr3::f32, setKeyboardSensitivity(3, value))
KV_CONTROLS_SETTER("setAirMouseSensitivity", vesk::tyr3::f32, setMouseSensitivity(4, value))
KV_CONTROLS_SETTER("setAirMouseInvert", bool, setMouseInvert(4, value))
KV_CONTROLS_SETTER("setAirKeyboardSensitivity", vesk::tyr3::f32, setKeyboardSensitivity(4, value))
KV_CONTROLS_SETTER("setPlayerName", const std::string&, setPlayerName(value))
KV_CONTROLS_SETTER("setSoundQuality", vesk::tyr3::i32, setSoundQuality(value))
KV_CONTROLS_SETTER("setSoundDetail", vesk::tyr3::i32, setSoundDetail(value))
KV_CONTROLS_SETTER("setLocalizedDialog", bool, localizedDialog = value)
KV_CONTROLS_SETTER("setConnection", vesk::tyr3::i32, setLineSpeed(value))
KV_CONTROLS_SETTER("setToolTip", bool, setToolTip(value))
KV_CONTROLS_SETTER("setDetailTexture", vesk::tyr3::i32, setDetailTexture(value))
KV_CONTROLS_SETTER("setShadows", bool, shadows = value)
KV_CONTROLS_SETTER("setEnvironmentMapping", bool, environmentMapping = value)
KV_CONTROLS_SETTER("setGraphicsQuality", vesk::tyr3::i32, graphicsQuality = value)
KV_CONTROLS_SETTER("setMenuViewdistance", vesk::tyr3::i32, viewdistance = value)
KV_CONTROLS_SETTER("setLightmaps", bool, lightmaps = value)
KV_CONTROLS_SETTER("setEffectsQuality", vesk::tyr3::i32, effectsQuality = value)
KV_CONTROLS_SETTER("setRenderWhenSpawnMenu", bool, renderWhenSpawnMenu = value)
KV_CONTROLS_SETTER("setPerformance", vesk::tyr3::i32, performance = value)
// The round-over screen with the score manager's result.
KV_CONTROLS_SETTER("debriefing", vesk::tyr3::i32, debriefing(vesk::tyr3::u8(value)))
// The campaign options a saved campaign file sets again.
KV_CONTROLS_SETTER("setCampaignAiSkill", vesk::tyr3::i32, campaignAiSkill = value)
KV_CONTROLS_SETTER("setCampaignBotRatio", vesk::tyr3::i32, campaignBotRatio = value)
KV_CONTROLS_SETTER("setCampaignNrOfLives", vesk::tyr3::i32, campaignNrOfLives = value)
KV_CONTROLS_SETTER("setCampaignDifficulty", vesk::tyr3::i32, campaignDifficultyLevel = value)
KV_CONTROLS_SETTER("setCampaignPercentageOfBots", vesk::tyr3::i32, campaignPercentageOfBots = value)
KV_CONTROLS_SETTER("setCampaignPercentageOfCpu", vesk::tyr3::i32, campaignPercentageOfCpu = value)
#undef KV_CONTROLS_SETTER
KV_CONSOLE_METHOD(menuGameObject, "setGameDisplayMode",
                  [](vesk::tyr3::i32 width, vesk::tyr3::i32 height, vesk::tyr3::i32 depth,
                     vesk::tyr3::i32 refresh)
                  {
                      // The four numbers are passed on unchanged and in this order, so 1024, 768,
                      // 32 and 60 mean width, height, depth and refresh. All four are i32, so the
                      // compiler would not notice two of them swapped.
                      if (KVMenu* menu = programMenuHost())
                          menu->setGameDisplayMode(width, height, depth, refresh);
                  },
                  {.active = &hasProgramMenuHost});
// A property rather than a method: the first function answers a read and the second takes a write,
// both through the menu host.
KV_CONSOLE_PROPERTY(
    menuGameObject, "fontRatio",
    []
    {
        // A read has to answer some number, so 1.0 stands in when there is no menu host.
        KVMenu* menu = programMenuHost();
        return menu ? menu->getFontRatio() : 1.0f;
    },
    [](vesk::tyr3::f32 ratio)
    {
        if (KVMenu* menu = programMenuHost()) menu->setFontRatio(ratio);
    },
    {.active = &hasProgramMenuHost});
KV_CONSOLE_METHOD(menuGameObject, "setProfile",
                  [](const std::string& name)
                  {
                      if (KVMenu* menu = programMenuHost()) menu->setProfile(name);
                  },
                  {.active = &hasProgramMenuHost});

// Stands below the last member of its list on purpose: objects of one file that are initialised at
// start-up are set up from top to bottom. A new "Game" member belongs above this line.
const bool menuGameConsoleRegistered =
    vesk::tyr3::io::consoleRegistry().registerMethods(menuGameConsoleMethods());

// The minimap's settings: the "Hud" members that reach the menu host's HUD node.
hud::HudNode* programHudNode()
{
    // Null means either no menu host or a host without a HUD node; the callers treat both alike
    // and drop the call. The node is looked up for each call and not kept, so no stale pointer can
    // remain here.
    KVMenu* menu = programMenuHost();
    return menu ? menu->getHudNode() : nullptr;
}

// The "Hud" members have a list and a registration of their own, since each list belongs to one
// console object.
KV_CONSOLE_METHOD_LIST(menuHudConsoleMethods)
KV_CONSOLE_OBJECT(menuHudObject, menuHudConsoleMethods, "Hud", vesk::tyr3::io::ConsoleAccess::Full);
KV_CONSOLE_METHOD(menuHudObject, "setMinimapTransparency",
                  [](vesk::tyr3::f32 percent)
                  {
                      if (KVMenu* menu = programMenuHost())
                          menu->setMinimapTransparency(vesk::tyr3::i32(percent));
                  },
                  {.active = &hasProgramMenuHost});
KV_CONSOLE_METHOD(menuHudObject, "setStaticMinimap",
                  [](bool on)
                  {
                      if (KVMenu* menu = programMenuHost()) menu->setStaticMinimap(on);
                  },
                  {.active = &hasProgramMenuHost});
// The first number is the hidden part of the period, while setPlayerBlink below takes the "on"
// part first. The same pair of numbers therefore does not describe the same blink in both.
KV_CONSOLE_METHOD(menuHudObject, "setCameraBlink",
                  [](vesk::tyr3::f32 hidden, vesk::tyr3::f32 period)
                  {
                      if (hud::HudNode* node = programHudNode()) node->setCameraBlink(hidden, period);
                  },
                  {.active = &hasProgramMenuHost});
KV_CONSOLE_METHOD(menuHudObject, "setPlayerBlink",
                  [](vesk::tyr3::f32 on, vesk::tyr3::f32 period)
                  {
                      if (hud::HudNode* node = programHudNode()) node->setPlayerBlink(on, period);
                  },
                  {.active = &hasProgramMenuHost});
// The speed goes straight to the node. If there is no node at that moment, the value is not kept
// for a later one.
KV_CONSOLE_METHOD(menuHudObject, "setSonarRotationSpeed",
                  [](vesk::tyr3::f32 speed)
                  {
                      if (hud::HudNode* node = programHudNode()) node->setSonarRotationSpeed(speed);
                  },
                  {.active = &hasProgramMenuHost});

// Registers the "Hud" members only; the "Debug" members further down have their own call.
const bool menuHudConsoleRegistered =
    vesk::tyr3::io::consoleRegistry().registerMethods(menuHudConsoleMethods());

// Whether the menus show their pointer, so that it moves and clicks: the end-to-end tests wait
// for it before they click (a menu brought up over a running game holds it back a while).
KV_CONSOLE_METHOD_LIST(menuDebugConsoleMethods)
KV_CONSOLE_OBJECT(menuDebugObject, menuDebugConsoleMethods, "Debug", vesk::tyr3::io::ConsoleAccess::Full);
KV_CONSOLE_READONLY_PROPERTY(menuDebugObject, "menuPointerShown",
                             []
                             {
                                 const KVMenu* menu = programMenuHost();
                                 // Without a menu host the answer is false, so a script that waits
                                 // for the pointer simply goes on waiting.
                                 return menu && menu->hasCursor();
                             },
                             {.active = &hasProgramMenuHost});
// Whether a message box the player closes is up, and its text in the log ("Menu message box:
// <text>", line breaks as blanks, or "none").
KV_CONSOLE_READONLY_PROPERTY(menuDebugObject, "menuMessageBoxShown",
                             []
                             {
                                 // True only for a box that the player can close; any other box
                                 // leaves this false.
                                 const KVMenu* menu = programMenuHost();
                                 return menu && menu->closableBoxShown();
                             },
                             {.active = &hasProgramMenuHost});
KV_CONSOLE_METHOD(menuDebugObject, "logMenuMessageBox",
                  []
                  {
                      // Logs a line in any case: "none" stays in place when there is no menu host
                      // or no closable box, so a reader of the log always finds an answer to the
                      // call.
                      const KVMenu* menu = programMenuHost();
                      std::string shown = "none";
                      // The mode decides which text counts: any errorTextMode other than 0 logs
                      // errorText, and 0 logs infoText. The box test comes first, so a text left
                      // over from a closed box is not reported.
                      if (menu && menu->closableBoxShown())
                          shown = logText(menu->errorTextMode != 0 ? menu->errorText : menu->infoText);
                      KV_LOG_AT(vesk::tyr3::LogLog) << "Menu message box: " << shown;
                  },
                  {.active = &hasProgramMenuHost});
// Whether the spawn screen is up (it holds the player's input while it is).
KV_CONSOLE_READONLY_PROPERTY(menuDebugObject, "spawnScreenShown",
                             []
                             {
                                 // The host's loading mode is what counts as the spawn screen
                                 // here; without a host the answer is false.
                                 KVMenu* menu = programMenuHost();
                                 return menu && menu->isLoadingMode();
                             },
                             {.active = &hasProgramMenuHost});

// Registers the "Debug" members, again after the last of them. The constant's initialiser is what
// makes the call at start-up; nothing else in this file reads the value.
const bool menuDebugConsoleRegistered =
    vesk::tyr3::io::consoleRegistry().registerMethods(menuDebugConsoleMethods());
} // namespace
} // namespace kv::ui
