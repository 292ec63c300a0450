// The game server's rule settings on the console object "game": tickets, friendly fire,
// kick-back, the tagged player, the attacking team and the debug lines. They do nothing
// (answering 0) while the current game is no server.
#include "console/ConsoleBinding.h"
#include "game/Game.h"
#include "session/SessionModule.h"
#include "session/server/GameServer.h"

namespace kv::session
{
namespace
{
namespace ConsoleAccess = vesk::tyr3::io::ConsoleAccess;

// Looked up afresh on every use, because the current game can change between two console calls.
// The cast gives null both for no game and for a game of another type.
GameServer* ruleServer()
{
    return dynamic_cast<GameServer*>(kv::game::currentGameObject());
}
// Handed to the console as the active test of every entry below. The entries still check for null
// themselves, so they do not depend on the console having asked first.
bool hasRuleServer()
{
    return ruleServer() != nullptr;
}

KV_CONSOLE_OBJECT(ruleSettingsObject, sessionConsoleMethods, "Game", ConsoleAccess::Full);

// The loss is scaled by the player limit in force at the call, so a script should set the limit
// before it.
KV_CONSOLE_METHOD(ruleSettingsObject, "setTicketLostPerMin",
                  [](i32 team, f32 perMinute)
                  {
                      if (GameServer* s = ruleServer()) s->setTicketLostPerMin(team, perMinute);
                  },
                  {.active = &hasRuleServer});
// Sets the starting figure; the running count of a game under way is changed by
// setCurrentNumberOfTickets.
KV_CONSOLE_METHOD(ruleSettingsObject, "setNumberOfTickets",
                  [](i32 team, i32 tickets)
                  {
                      if (GameServer* s = ruleServer()) s->setNumberOfTickets(team, tickets);
                  },
                  {.active = &hasRuleServer});
KV_CONSOLE_METHOD(ruleSettingsObject, "setCurrentNumberOfTickets",
                  [](i32 team, i32 tickets)
                  {
                      if (GameServer* s = ruleServer()) s->setCurrentNumberOfTickets(team, tickets);
                  },
                  {.active = &hasRuleServer});
KV_CONSOLE_METHOD(ruleSettingsObject, "setNumberOfTicketPerPlayer",
                  [](i32 team, i32 perPlayer)
                  {
                      // The server takes an unsigned count, so a negative one is dropped here: -1
                      // would turn into 4294967295 tickets per player.
                      if (GameServer* s = ruleServer(); s && perPlayer >= 0)
                          s->setNumberOfTicketPerPlayer(team, u32(perPlayer));
                  },
                  {.active = &hasRuleServer});
KV_CONSOLE_METHOD(ruleSettingsObject, "clearDebugLines",
                  []
                  {
                      if (GameServer* s = ruleServer()) s->clearDebugLines();
                  },
                  {.active = &hasRuleServer});

// Makes a property whose getter answers Type(), that is 0, without a server, and whose setter then
// does nothing. Further arguments are added after .active, with __VA_OPT__ supplying the comma
// only when there are some. They are designated initialisers, so they must name members declared
// after active.
#define KV_RULE_PROPERTY(name, Type, getter, setter, ...)                                                    \
    KV_CONSOLE_PROPERTY(                                                                                     \
        ruleSettingsObject, name, [] { return ruleServer() ? Type(ruleServer()->getter()) : Type(); },       \
        [](Type v)                                                                                           \
        {                                                                                                    \
            if (GameServer* s = ruleServer()) s->setter(v);                                                  \
        },                                                                                                   \
        {.active = &hasRuleServer __VA_OPT__(, ) __VA_ARGS__})

// Despite the verb in its name, this is a property that is both read and written.
KV_RULE_PROPERTY("setTicketRatio", f32, getTicketRatio, setTicketRatio);
// This ratio and the three after it are clamped by the server, so assigning 2 stores 1 and a
// negative value stores 0.
KV_RULE_PROPERTY("soldierFFRatio", f32, getSoldierFFRatio, setSoldierFFRatio);
KV_RULE_PROPERTY("vehicleFFRatio", f32, getVehicleFFRatio, setVehicleFFRatio);
KV_RULE_PROPERTY("soldierFFRatioOnSplash", f32, getSoldierFFRatioOnSplash, setSoldierFFRatioOnSplash);
KV_RULE_PROPERTY("vehicleFFRatioOnSplash", f32, getVehicleFFRatioOnSplash, setVehicleFFRatioOnSplash);
KV_RULE_PROPERTY("kickBack", f32, getKickBackRatio, setKickBackRatio);
KV_RULE_PROPERTY("kickBackOnSplash", f32, getKickBackOnSplash, setKickBackOnSplash);
// A player id is the number alone: "0x1" does not tag player 0.
KV_RULE_PROPERTY("tagPlayerId", i32, getTagPlayerId, setTagPlayerId, .exactArguments = true);
// The attacking team; anything but 1 and 2 stores 0.
KV_CONSOLE_PROPERTY(
    ruleSettingsObject, "assultTeam", [] { return ruleServer() ? i32(ruleServer()->getAssaultTeam()) : 0; },
    [](i32 team)
    {
        // The range is tested on the full i32 before it is narrowed: 257 cut to a u8 would pass
        // for team 1.
        if (GameServer* s = ruleServer())
            s->setAssaultTeam(team == 1 || team == 2 ? vesk::tyr3::u8(team) : 0);
    },
    {.active = &hasRuleServer});
} // namespace
} // namespace kv::session
