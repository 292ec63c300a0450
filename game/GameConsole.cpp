// The game's console objects: "game" (the members that reach the current game object and
// the level loader's switch) and "KVPlayer" (the lines the game's player writer produces,
// so that a saved players file runs back).
#include "console/ConsoleBinding.h"
#include "game/Game.h"
#include "game/GameModule.h"
#include "game/GameTexts.h"
#include "world/PlayerManager.h"

#include <algorithm>
#include <cmath>

namespace kv::game
{
namespace
{
using vesk::tyr3::Pos3;
namespace ConsoleAccess = vesk::tyr3::io::ConsoleAccess;
using vesk::tyr3::io::ConsoleArgCount;
namespace world = vesk::tyr3::world;

// Asks for the game object on every call and keeps no pointer, because createGameInstance releases
// the previous game and a stored one would dangle after a change of game. The result is null while
// none runs, so each caller tests it first.
IGame* current()
{
    return currentGameObject();
}
// Reaches the members that Game declares beyond IGame, such as setKit or spawnPlayerById. The
// dynamic_cast gives null both when no game runs and when the current object does not derive from
// Game, so one test covers both cases.
Game* currentBase()
{
    return dynamic_cast<Game*>(currentGameObject());
}
// Handed by address as the active condition of the entries that need only the IGame interface.
// Those entries still test current() themselves, so their bodies do not depend on the condition
// having been asked.
bool hasGame()
{
    return current() != nullptr;
}
// The stricter condition, for entries whose body goes through currentBase(). An entry that changes
// from an IGame call to a Game call has to change its condition too.
bool hasGameBase()
{
    return currentBase() != nullptr;
}

// The entries below name gameObject as their owner, so this declaration has to stand before them.
KV_CONSOLE_OBJECT(gameObject, gameConsoleMethods, "Game", ConsoleAccess::Full);

// The getter's && stops at a null game, so reading without one gives false instead of calling
// through null. The other bool getters here use the same form.
KV_CONSOLE_PROPERTY(
    gameObject, "spawnAtCameraPosition",
    [] { return currentBase() && currentBase()->getSpawnAtCameraPosition(); },
    [](bool on)
    {
        if (Game* g = currentBase()) g->setSpawnAtCameraPosition(on);
    },
    {.active = &hasGameBase});
// The one gameObject entry without an active condition: the switch is a pair of free functions
// that take no game object, so it does not depend on a game having been created.
KV_CONSOLE_PROPERTY(gameObject, "enableConFileCache", &getEnableConFileCache, &setEnableConFileCache);
KV_CONSOLE_PROPERTY(
    gameObject, "isAiLevel", [] { return current() && current()->isAiLevel(); },
    [](bool on)
    {
        if (IGame* g = current()) g->setIsAiLevel(on);
    },
    {.active = &hasGame});
KV_CONSOLE_PROPERTY(
    gameObject, "randomNames", [] { return current() && current()->getRandomNames(); },
    [](bool on)
    {
        if (IGame* g = current()) g->setRandomNames(on);
    },
    {.active = &hasGame});
// A read without a game gives 0, which is also the value a new Game starts with, so 0 alone does
// not tell the two cases apart.
KV_CONSOLE_PROPERTY(
    gameObject, "maxNrOfPlayers", [] { return current() ? current()->getMaxNrOfPlayers() : 0; },
    [](i32 count)
    {
        if (IGame* g = current()) g->setMaxNrOfPlayers(count);
    },
    {.active = &hasGame});
// The console side is f32 while the game stores u32, so the value is converted in both directions.
KV_CONSOLE_PROPERTY(
    gameObject, "timeLimit", [] { return current() ? f32(current()->getTimeLimit()) : 0.0f; },
    [](f32 limit)
    {
        // Truncated to whole seconds; what no unsigned count can hold becomes 0.
        const bool representable = std::isfinite(limit) && limit >= 0.0f && limit < 4294967296.0f;
        // The range test has to come before the cast, since converting a float that u32 cannot
        // hold is undefined behaviour. 90.7 passes and is stored as 90; -1, NaN and infinity are
        // stored as 0. The bound 4294967296 is 2^32, the first value too large, hence the strict
        // comparison.
        if (IGame* g = current()) g->setTimeLimit(representable ? u32(limit) : 0u);
    },
    {.active = &hasGame});
KV_CONSOLE_METHOD(gameObject, "setTeamSkin",
                  [](i32 team, const std::string& skin)
                  {
                      if (IGame* g = current()) g->setTeamSkin(team, skin);
                  },
                  {.active = &hasGame});
KV_CONSOLE_METHOD(gameObject, "setKit",
                  [](i32 team, i32 kit, const std::string& templateName)
                  {
                      if (Game* g = currentBase()) g->setKit(team, kit, templateName);
                  },
                  {.active = &hasGameBase});
// Player ids are the number alone: "0x1" names no player rather than player 0.
KV_CONSOLE_METHOD(gameObject, "spawnPlayer",
                  [](i32 id) { return currentBase() && currentBase()->spawnPlayerById(id); },
                  {.active = &hasGameBase, .exactArguments = true});
// The first argument is a player id here as well, so it takes the same exact reading as
// spawnPlayer.
KV_CONSOLE_METHOD(gameObject, "spawnTemplateName",
                  [](i32 id, const std::string& templateName)
                  { return currentBase() && currentBase()->setSpawnTemplateName(id, templateName); },
                  {.active = &hasGameBase, .exactArguments = true});
KV_CONSOLE_METHOD(gameObject, "spawnObjectAt",
                  [](const std::string& templateName, Pos3 position, Vec3 rotation)
                  { return current() && current()->spawnObjectAt(templateName, position, rotation); },
                  {.active = &hasGame});
KV_CONSOLE_METHOD(gameObject, "getGameLevelPath",
                  [] { return current() ? current()->getGameLevelPath() : std::string(); },
                  {.active = &hasGame});
KV_CONSOLE_METHOD(gameObject, "listPlayers",
                  [] { return current() ? current()->listPlayers() : std::string(); }, {.active = &hasGame});
KV_CONSOLE_METHOD(gameObject, "listMaps", [] { return current() ? current()->listMaps() : std::string(); },
                  {.active = &hasGame});
KV_CONSOLE_METHOD(gameObject, "writePrecache", &writePrecache, {.active = &hasGame});
KV_CONSOLE_METHOD(gameObject, "getRandomNameForTeam",
                  [](i32 team) { return current() ? current()->getRandomNameForTeam(team) : std::string(); },
                  {.active = &hasGame});
// Fills the word lists that getRandomNameForTeam draws from, so a script adds its names before it
// asks for one.
KV_CONSOLE_METHOD(gameObject, "addFirstNameOnTeam",
                  [](i32 team, const std::string& name)
                  {
                      if (IGame* g = current()) g->addFirstNameOnTeam(team, name);
                  },
                  {.active = &hasGame});
KV_CONSOLE_METHOD(gameObject, "addSecondNameOnTeam",
                  [](i32 team, const std::string& name)
                  {
                      if (IGame* g = current()) g->addSecondNameOnTeam(team, name);
                  },
                  {.active = &hasGame});
KV_CONSOLE_METHOD(gameObject, "enableRemoteAdmin",
                  [](const std::string& password)
                  { return current() && current()->enableRemoteAdmin(password); },
                  {.active = &hasGame});
KV_CONSOLE_METHOD(gameObject, "disableRemoteAdmin",
                  []
                  {
                      if (IGame* g = current()) g->disableRemoteAdmin();
                  },
                  {.active = &hasGame});
KV_CONSOLE_METHOD(gameObject, "setUseActiveCombatArea",
                  [](bool on)
                  {
                      if (IGame* g = current()) g->setUseActiveCombatArea(on);
                  },
                  {.active = &hasGame});
KV_CONSOLE_METHOD(gameObject, "setActiveCombatArea",
                  [](f32 a, f32 b, f32 c, f32 d)
                  {
                      if (IGame* g = current()) g->setActiveCombatArea(a, b, c, d);
                  },
                  {.active = &hasGame});
KV_CONSOLE_METHOD(gameObject, "changePlayerName",
                  [](const std::string& name) { return current() && current()->changePlayerName(name); },
                  {.active = &hasGame});
KV_CONSOLE_METHOD(gameObject, "createAIPlayer",
                  [](ConsoleArgCount given, const std::string& name, i32 value, i32 kit, Pos3 position)
                  {
                      // The position is optional: minArguments lets a call through with three
                      // values, and given.count tells whether a fourth was written. A name, value
                      // and kit make the count 3 and pass Pos3(); with a position the count is 4
                      // and the parsed one is used.
                      if (Game* g = currentBase())
                          g->createAIPlayer(name, value, kit, given.count >= 4 ? position : Pos3());
                  },
                  {.minArguments = 3, .active = &hasGameBase});
KV_CONSOLE_METHOD(gameObject, "createUnspawnedAIPlayer",
                  [](const std::string& name, i32 value)
                  {
                      if (Game* g = currentBase()) g->createUnspawnedAIPlayer(name, value);
                  },
                  {.active = &hasGameBase});

// ---- the game player's script lines

vesk::tyr3::IPlayer* activePlayer()
{
    // Both steps can come back null, the manager itself and its active player, and callers see the
    // same null for either.
    world::IPlayerManager* m = world::playerManager();
    return m ? m->getActivePlayer() : nullptr;
}
bool hasActivePlayer()
{
    return activePlayer() != nullptr;
}
// Weaker than hasActivePlayer on purpose of use: create needs only the manager, since it must work
// before any player is active.
bool hasPlayerManager()
{
    return world::playerManager() != nullptr;
}

KV_CONSOLE_OBJECT_AS_NAMED(playerLines, gameConsoleMethods, "KVPlayer", ConsoleAccess::Full);
// Returns the manager's new player, or null without a manager. The lambda does not select that
// player itself; the properties below act on whichever player the manager reports as active.
KV_CONSOLE_METHOD(playerLines, "create",
                  [](const std::string& className, const std::string& name) -> vesk::tyr3::IPlayer*
                  {
                      world::IPlayerManager* m = world::playerManager();
                      return m ? m->createPlayerByClassName(className, name, -1) : nullptr;
                  },
                  {.active = &hasPlayerManager, .returnType = "IPlayer*"});
KV_CONSOLE_PROPERTY(
    playerLines, "isAi",
    [] { return activePlayer() && activePlayer()->testFlags(vesk::tyr3::PlayerFlags::isAi); },
    [](bool on)
    {
        // Setting and clearing both go through setFlags: clear() turns the flag into the argument
        // that removes it, so passing false must not be shortened to skipping the call.
        if (vesk::tyr3::IPlayer* p = activePlayer())
            p->setFlags(on ? vesk::tyr3::PlayerFlags::isAi
                           : vesk::tyr3::PlayerFlags::clear(vesk::tyr3::PlayerFlags::isAi));
    },
    {.active = &hasActivePlayer});
KV_CONSOLE_PROPERTY(
    playerLines, "isNetwork",
    [] { return activePlayer() && activePlayer()->testFlags(vesk::tyr3::PlayerFlags::isNetwork); },
    [](bool on)
    {
        // Follows the isAi pattern with its own flag; the getter and both branches must name the
        // same flag, or a saved value would not read back.
        if (vesk::tyr3::IPlayer* p = activePlayer())
            p->setFlags(on ? vesk::tyr3::PlayerFlags::isNetwork
                           : vesk::tyr3::PlayerFlags::clear(vesk::tyr3::PlayerFlags::isNetwork));
    },
    {.active = &hasActivePlayer});
} // namespace
} // namespace kv::game
