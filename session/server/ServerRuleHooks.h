// What the game server's round rules (score events, spawning, vehicles) ask of the parts of
// the game that are not built into the server: the bot manager, the control points and the
// vehicle entry search. A stand-in answers until the AI and the rule objects install their
// own: no bots, no control points, and the game rules' vehicle entry search.
//
//   ServerRuleHooks& hooks = serverRuleHooks();
//   if (hooks.aiActive() && player->isBot()) hooks.botSpawned(player->getPlayerId());
//   ScopedServerRuleHooks fake(&recording);      // tests
#pragma once

#include "foundation/MathTypes.h"

#include <string>
#include <vector>

namespace vesk::tyr3
{
class IPlayer;
}

namespace vesk::tyr3::world
{
class IObject;
}

namespace vesk::tyr3::io
{
struct PlayerInputSnapshot;
}

namespace kv::session
{
using vesk::tyr3::f32;
using vesk::tyr3::i32;

// A control point as the spawn check sees it.
struct ControlPointState
{
    // Owning team: 0 none, 1 or 2.
    i32 team = 0;
    // The spawn group its template names.
    i32 spawnGroup = 0;
};

// An entry point found near a position.
struct EntryPointSearch
{
    // The nearest free vehicle (its object), or null.
    vesk::tyr3::world::IObject* entryPoint = nullptr;
    // With the occupied search: the nearest taken one, when no free one was found.
    vesk::tyr3::world::IObject* occupied = nullptr;
};

class ServerRuleHooks
{
public:
    virtual ~ServerRuleHooks() = default;

    // ---- bots
    // Whether bots are in play (the server's AI flag).
    virtual bool aiActive() { return false; }
    // The AI's step of one simulation frame (not run while the game is paused).
    virtual void updateAI(f32 frameTime) { (void)frameTime; }
    // A player leaves the game; the player manager still holds him.
    virtual void playerLeaving(vesk::tyr3::IPlayer* player) { (void)player; }
    virtual void botSpawned(i32 playerId) { (void)playerId; }
    virtual void botEntered(i32 playerId) { (void)playerId; }
    virtual void botLeftVehicle(i32 playerId, vesk::tyr3::world::IObject* vehicle)
    {
        (void)playerId;
        (void)vehicle;
    }
    // A player left the vehicle: the AI stamps it as just used.
    virtual void vehicleLeft(vesk::tyr3::world::IObject* vehicle) { (void)vehicle; }
    // The bot was taken out of play.
    virtual void botDied(i32 playerId) { (void)playerId; }
    // The AI takes the bot away to make room for a player.
    virtual void removeBot(i32 playerId) { (void)playerId; }
    // The AI's god mode: the local player's objects take no damage.
    virtual bool godMode() { return false; }
    // A weapon hit, for the AI's damage listener.
    virtual void hitReported(vesk::tyr3::world::IObject* target, f32 damage, i32 attackerId,
                             i32 weaponTemplateId, const vesk::tyr3::Vec3& position)
    {
        (void)target;
        (void)damage;
        (void)attackerId;
        (void)weaponTemplateId;
        (void)position;
    }
    // The vehicle the bot manager chose for the bot, or null.
    virtual vesk::tyr3::world::IObject* vehicleForBot(vesk::tyr3::IPlayer* bot)
    {
        (void)bot;
        return nullptr;
    }
    // The bot gives its seat or place to the human player.
    virtual void giveSeatToHuman(vesk::tyr3::IPlayer* human, vesk::tyr3::IPlayer* bot)
    {
        (void)human;
        (void)bot;
    }

    // The bot's input of this tick, written by the AI (every input the bot drives is marked
    // in mappedMask); false: the player is no bot of the AI.
    virtual bool botInput(i32 playerId, vesk::tyr3::io::PlayerInputSnapshot& out)
    {
        (void)playerId;
        (void)out;
        return false;
    }

    // The bots the AI wants in play and the ones its bot manager runs.
    virtual i32 wantedBotCount() { return 0; }
    virtual i32 runningBotCount() { return 0; }
    // Before the round starts the bot spawner may take the team's next bot; false: refused.
    virtual bool spawnBot(i32 team)
    {
        (void)team;
        return false;
    }
    // A new bot player the AI main object takes over.
    virtual void addBot(vesk::tyr3::IPlayer* bot, i32 team, const std::string& name)
    {
        (void)bot;
        (void)team;
        (void)name;
    }
    // The map restarted.
    virtual void roundRestarted() {}
    // The game ends (a server's, or a client's, whose copy of the level ran its scripts too)
    // while its world and players still exist: what the level's scripts made for it goes (a
    // game started after it makes its own).
    virtual void gameEnded() {}
    // A projectile struck an object (for the AI's event sink).
    virtual void projectileHit(vesk::tyr3::world::IObject* projectile, vesk::tyr3::world::IObject* struck)
    {
        (void)projectile;
        (void)struck;
    }
    // The killer's shot with the weapon (its object-template id, -1 none) killed the victim's
    // control object.
    virtual void playerKilled(vesk::tyr3::world::IObject* victim, i32 killerId, i32 weaponTemplateId)
    {
        (void)victim;
        (void)killerId;
        (void)weaponTemplateId;
    }
    // A living player's radio message (after the players got it): the sender, his team, the
    // message id, where his control object is and whether it goes to the whole team.
    virtual void radioMessageSent(i32 playerId, i32 team, vesk::tyr3::u16 message,
                                  const vesk::tyr3::Vec3& origin, bool toWholeTeam)
    {
        (void)playerId;
        (void)team;
        (void)message;
        (void)origin;
        (void)toWholeTeam;
    }

    // ---- rule objects
    // The level's control points: their team and the spawn group their template names.
    virtual std::vector<ControlPointState> controlPoints();
    // The area values of the control points team 1 and team 2 hold (the level's points).
    virtual void heldAreaValues(vesk::tyr3::u32& team1, vesk::tyr3::u32& team2);
    // The nearest free vehicle of the team whose entry point lies within the radius (a bot's
    // search).
    virtual EntryPointSearch findEntryPoint(i32 team, const vesk::tyr3::Vec3& position, f32 radius);
    // The vehicle the use key gets a player of the team on foot at the position into, and the
    // nearest taken one (kv::game::findVehicleForPlayer, the rule the HUD's hint shows).
    virtual EntryPointSearch findEntryPointForPlayer(i32 team, const vesk::tyr3::Vec3& position);
    // The object a player control object reports beside its player (a deployed part), or
    // null.
    virtual vesk::tyr3::world::IObject* relatedObject(vesk::tyr3::world::IObject* controlObject)
    {
        (void)controlObject;
        return nullptr;
    }
    // Whether the vehicle (a player control object) offers its view of other objects to its
    // player: an artillery position does.
    virtual bool grantsRemoteView(vesk::tyr3::world::IObject* vehicle);
};

// The installed hooks, or the stand-in.
ServerRuleHooks& serverRuleHooks();
// Null puts the stand-in back; answers the one replaced (null for the stand-in).
ServerRuleHooks* setServerRuleHooks(ServerRuleHooks* hooks);

class ScopedServerRuleHooks
{
public:
    explicit ScopedServerRuleHooks(ServerRuleHooks* hooks) : previous(setServerRuleHooks(hooks)) {}
    ~ScopedServerRuleHooks() { setServerRuleHooks(previous); }
    ScopedServerRuleHooks(const ScopedServerRuleHooks&) = delete;
    ScopedServerRuleHooks& operator=(const ScopedServerRuleHooks&) = delete;

private:
    ServerRuleHooks* previous;
};
} // namespace kv::session
