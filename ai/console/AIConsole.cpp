// The console object "AI": life cycle, the AI system's shares and bot counts, the bot
// commands, the strategic AI set-up and the view-point queries. The search-map members follow
// (SearchMapConsole.cpp), then the bot queries (TailAIConsole.cpp): the build's file order
// keeps the members in that order.
#include "AIInterfaces/IBotManager.h"
#include "ai/AILifecycle.h"
#include "ai/AIMain.h"
#include "ai/AIRegistry.h"
#include "ai/BotQueries.h"
#include "ai/console/AIConsoleMethods.h"
#include "console/ConsoleBinding.h"

namespace vesk::tyr3::ai
{
// The list declared in AIConsoleMethods.h. The console objects of the other AI files name the same
// function, so it stands outside the unnamed namespace: inside it, those files could not link to
// it.
KV_CONSOLE_METHOD_LIST(aiConsoleMethods)

namespace
{
namespace ConsoleAccess = io::ConsoleAccess;

// The target test for the members that call aiMain(). It asks anew at each call, so a member
// follows the AI main object as it comes and goes with the AI's life cycle.
bool hasAIMain()
{
    return getAIMain() != nullptr;
}

// Dereferences without a test of its own. A member that calls it must therefore name hasAIMain as
// its .active test; hasRegistry is no substitute, because it asks about a different object.
AIMain& aiMain()
{
    return *getAIMain();
}

// Guards the members that call botManager() directly: the three bot counts and showBotSense. The
// bot manager is looked up separately from the AI main object and the registry, so neither of
// their tests can stand in for this one.
bool botManagerExists()
{
    return botManager() != nullptr;
}

// Type names handed to the console as text. An entry of argumentTypes belongs to the parameter at
// the same position, and nullptr holds the place of a parameter that gets no name here, so adding
// or moving a parameter means moving the entries too.
constexpr const char* UnsignedType = "tyr3::uint";
constexpr const char* Pos3Type = "tyr3::Pos3";
constexpr const char* Vec3Type = "tyr3::Vec3";

KV_CONSOLE_OBJECT(aiObject, aiConsoleMethods, "AI", ConsoleAccess::Full);

// Takes the registry as its precondition, although initAI() is a free function: without a registry
// the AI cannot be initialised from the console.
KV_CONSOLE_METHOD(aiObject, "init", [](i32 argument) { initAI(argument); }, {.active = &hasRegistry});
// Unlike init, this and kill carry no target test, so resetAI() and shutdownAI() can be reached
// with no registry and no AI main object. Their results go back to the console as they are.
KV_CONSOLE_METHOD(aiObject, "reset", [] { return resetAI(); });
KV_CONSOLE_METHOD(aiObject, "kill", [] { return shutdownAI(); });
KV_CONSOLE_PROPERTY(
    aiObject, "aiSystemQuotient", [] { return aiMain().getAISystemQuotient(); },
    [](f64 value) { aiMain().setAISystemQuotient(value); }, {.active = &hasAIMain});
// Both parts are passed in one call, so they cannot be set one at a time. The parameters are u32,
// hence the type name for each of them.
KV_CONSOLE_METHOD(aiObject, "setAISystemComponentsQuotient",
                  [](u32 a, u32 b) { aiMain().setAISystemComponentsQuotient(a, b); },
                  {.active = &hasAIMain, .argumentTypes = {UnsignedType, UnsignedType}});
// The two shares of the AI's frame.
KV_CONSOLE_METHOD(aiObject, "getBotManagerQuotient", [] { return aiMain().getBotManagerQuotient(); },
                  {.active = &hasAIMain});
KV_CONSOLE_METHOD(aiObject, "getSAIQuotient", [] { return aiMain().getSAIQuotient(); },
                  {.active = &hasAIMain});
KV_CONSOLE_PROPERTY(
    aiObject, "botStatisticUpdateSpeed", [] { return aiMain().getBotStatisticUpdateSpeed(); },
    [](f64 seconds) { aiMain().setBotStatisticUpdateSpeed(seconds); }, {.active = &hasAIMain});
// The counts come straight from the bot manager and are named as unsigned for the console. The
// test matters here because the lambda dereferences the pointer at once.
KV_CONSOLE_METHOD(aiObject, "getBotCount", [] { return botManager()->getBotCount(); },
                  {.active = &botManagerExists, .returnType = UnsignedType});
KV_CONSOLE_METHOD(aiObject, "getNumberOfActiveBots", [] { return botManager()->getNumberOfActiveBots(); },
                  {.active = &botManagerExists, .returnType = UnsignedType});
// The string is the name scripts have to type, spelling included, and it matches the manager's
// method. Changing it here would break scripts that call it.
KV_CONSOLE_METHOD(aiObject, "getNumberOfDeactivedBots",
                  [] { return botManager()->getNumberOfDeactivedBots(); },
                  {.active = &botManagerExists, .returnType = UnsignedType});

// Four of the five arguments are strings or pass as text, so a swapped pair is not caught by the
// types: the order is player, team, moral admin, personality, equipment. addUnspawnedBot takes the
// same order and stops before the equipment.
KV_CONSOLE_METHOD(aiObject, "addBot",
                  [](const std::string& player, i32 team, const std::string& moralAdmin,
                     const std::string& personality, const std::string& equipment)
                  { return registry().addBot(player, team, moralAdmin, personality, equipment); },
                  {.active = &hasRegistry});
KV_CONSOLE_METHOD(aiObject, "addUnspawnedBot",
                  [](const std::string& player, i32 team, const std::string& moralAdmin,
                     const std::string& personality)
                  { return registry().addUnspawnedBot(player, team, moralAdmin, personality); },
                  {.active = &hasRegistry});
// Goes to the AI main object, unlike the other bot commands around it, hence the other test. The
// cast turns a negative id into a large one: -1 arrives as 4294967295.
KV_CONSOLE_METHOD(aiObject, "deactivateBot", [](i32 id) { return aiMain().deactivateBot(u32(id)); },
                  {.active = &hasAIMain});
KV_CONSOLE_METHOD(aiObject, "updateBot", [](i32 index) { registry().updateBot(index); },
                  {.active = &hasRegistry});
KV_CONSOLE_METHOD(aiObject, "killBotId", [](i32 index) { return registry().killBotId(index); },
                  {.active = &hasRegistry});
KV_CONSOLE_METHOD(aiObject, "killBotName",
                  [](const std::string& name) { return registry().killBotName(name); },
                  {.active = &hasRegistry});
KV_CONSOLE_METHOD(aiObject, "killAllBots", [] { registry().killAllBots(); }, {.active = &hasRegistry});
// Behaviour and modifier set are given by name and handed on unread; the registry does the
// look-up.
KV_CONSOLE_METHOD(aiObject, "botGiveOrder",
                  [](i32 bot, const std::string& behaviour, const std::string& modifierSet)
                  { registry().botGiveOrder(bot, behaviour, modifierSet); },
                  {.active = &hasRegistry});
// Five or six arguments: a left-out third point is (0, 0, 0).
KV_CONSOLE_METHOD(aiObject, "botSetWaypoints_Patrol",
                  [](i32 bot, f32 radius, i32 n, Pos3 p1, Pos3 p2, Pos3 p3)
                  { registry().botSetWaypointsPatrol(bot, radius, n, p1, p2, p3); },
                  {.minArguments = 5,
                   .active = &hasRegistry,
                   .argumentTypes = {nullptr, nullptr, nullptr, Pos3Type, Pos3Type, Pos3Type}});
// The same five-or-six rule as the patrol above. The count n is passed on as given and is not
// worked out from the points: a call with n = 3 and only two points still hands over (0, 0, 0) as
// the third.
KV_CONSOLE_METHOD(aiObject, "botSetWaypoints_Patrol3d",
                  [](i32 bot, f32 radius, i32 n, Pos3 p1, Pos3 p2, Pos3 p3)
                  { registry().botSetWaypointsPatrol3d(bot, radius, n, p1, p2, p3); },
                  {.minArguments = 5,
                   .active = &hasRegistry,
                   .argumentTypes = {nullptr, nullptr, nullptr, Pos3Type, Pos3Type, Pos3Type}});
// The radius comes first and the bot last here, while botFlyTo and the patrol commands start with
// the bot. The type list ends after the target, which leaves the bot without a type name.
KV_CONSOLE_METHOD(aiObject, "botMoveTo",
                  [](f32 radius, Pos3 target, i32 bot) { registry().botMoveTo(radius, target, bot); },
                  {.active = &hasRegistry, .argumentTypes = {nullptr, Pos3Type}});
// Four empty entries are needed so that Pos3Type lands on the fifth parameter, the target.
KV_CONSOLE_METHOD(aiObject, "botFlyTo",
                  [](i32 bot, f32 radius, f32 verticalTolerance, f32 parameter, Pos3 target)
                  { registry().botFlyTo(bot, radius, verticalTolerance, parameter, target); },
                  {.active = &hasRegistry, .argumentTypes = {nullptr, nullptr, nullptr, nullptr, Pos3Type}});

KV_CONSOLE_METHOD(aiObject, "createSAI", [] { aiMain().createStrategicAIs(); }, {.active = &hasAIMain});
KV_CONSOLE_PROPERTY(
    aiObject, "saiEnable", [] { return aiMain().isSAIEnabled(); },
    [](bool on) { aiMain().setSAIEnabled(on); }, {.active = &hasAIMain});
KV_CONSOLE_PROPERTY(
    aiObject, "saiMapXDimension", [] { return aiMain().getSAIMapXDimension(); },
    [](i32 cells) { aiMain().setSAIMapXDimension(cells); }, {.active = &hasAIMain});
KV_CONSOLE_PROPERTY(
    aiObject, "saiMapYDimension", [] { return aiMain().getSAIMapYDimension(); },
    [](i32 cells) { aiMain().setSAIMapYDimension(cells); }, {.active = &hasAIMain});
// Strategies are added through the registry, whereas createSAI and the saiEnable and map
// properties work on the AI main object; the two kinds of member can therefore be available at
// different times.
KV_CONSOLE_METHOD(aiObject, "addSAIStrategy",
                  [](i32 side, const std::string& strategy) { registry().addSAIStrategy(side, strategy); },
                  {.active = &hasRegistry});

// The AI debug view's switches: which side and bot it shows and what it draws.
KV_CONSOLE_PROPERTY(
    aiObject, "renderSide", [] { return aiMain().getRenderSide(); },
    [](i32 side) { aiMain().setRenderSide(side); }, {.active = &hasAIMain});
KV_CONSOLE_PROPERTY(
    aiObject, "snoopBot", [] { return aiMain().getSnoopBot(); }, [](i32 bot) { aiMain().setSnoopBot(bot); },
    {.active = &hasAIMain});
// This and most of the show switches below read and write a public field directly. Nothing else
// happens on a write; the new value counts from the next time the field is read.
KV_CONSOLE_PROPERTY(
    aiObject, "validateDataStructuresEnabled", [] { return aiMain().validateDataStructuresEnabled; },
    [](bool on) { aiMain().validateDataStructuresEnabled = on; }, {.active = &hasAIMain});
KV_CONSOLE_PROPERTY(
    aiObject, "showBotUrgencies", [] { return aiMain().showBotUrgencies; },
    [](bool on) { aiMain().showBotUrgencies = on; }, {.active = &hasAIMain});
KV_CONSOLE_PROPERTY(
    aiObject, "showBotSpawnCoord", [] { return aiMain().showBotSpawnCoord; },
    [](bool on) { aiMain().showBotSpawnCoord = on; }, {.active = &hasAIMain});
KV_CONSOLE_PROPERTY(
    aiObject, "showStrategies", [] { return aiMain().showStrategies; },
    [](bool on) { aiMain().showStrategies = on; }, {.active = &hasAIMain});
KV_CONSOLE_PROPERTY(
    aiObject, "showSAIStats", [] { return aiMain().showSAIStats; },
    [](bool on) { aiMain().showSAIStats = on; }, {.active = &hasAIMain});
KV_CONSOLE_PROPERTY(
    aiObject, "showBotStats", [] { return aiMain().showBotStats; },
    [](bool on) { aiMain().showBotStats = on; }, {.active = &hasAIMain});
// The flag is held by the bot manager and not by the AI main object, so this switch needs
// botManagerExists while its neighbours need hasAIMain.
KV_CONSOLE_PROPERTY(
    aiObject, "showBotSense", [] { return botManager()->getShowBotSense(); },
    [](bool on) { botManager()->setShowBotSense(on); }, {.active = &botManagerExists});
KV_CONSOLE_PROPERTY(
    aiObject, "showStrategicAreas", [] { return aiMain().showStrategicAreas; },
    [](bool on) { aiMain().showStrategicAreas = on; }, {.active = &hasAIMain});
// showAll, showStrategic and showBot are methods because they only pass a value on: there is no
// single state that could be read back as a property.
KV_CONSOLE_METHOD(aiObject, "showAll", [](bool on) { aiMain().showAll(on); }, {.active = &hasAIMain});
KV_CONSOLE_METHOD(aiObject, "showStrategic", [](bool on) { aiMain().showStrategic(on); },
                  {.active = &hasAIMain});
KV_CONSOLE_METHOD(aiObject, "showBot", [](bool on) { aiMain().showBot(on); }, {.active = &hasAIMain});
// The two camera queries are bound by address, without a lambda, so their own signatures decide
// what the console accepts and returns. Changing a signature in BotQueries changes the console
// member with it.
KV_CONSOLE_METHOD(aiObject, "getRendCameraPosition", &BotQueries::getRendCameraPosition,
                  {.active = &hasRegistry, .returnType = Vec3Type});
KV_CONSOLE_METHOD(aiObject, "getRendCameraRotation", &BotQueries::getRendCameraRotation,
                  {.active = &hasRegistry, .returnType = Vec3Type});
// The debug view on one bot at a time.
KV_CONSOLE_PROPERTY(
    aiObject, "attachCamera", [] { return aiMain().getAttachCamera(); },
    [](bool on) { aiMain().setAttachCamera(on); }, {.active = &hasAIMain});
KV_CONSOLE_METHOD(aiObject, "attachCameraCycle", [] { aiMain().cycleAttachedBot(); }, {.active = &hasAIMain});
} // namespace
} // namespace vesk::tyr3::ai
