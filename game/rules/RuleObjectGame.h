// What the game-rule objects placed in a level (object spawners, control points) ask of
// the running game: which side this machine is, the round's state, the player limit, the
// server's networked objects and their removal, the spawn effect announcement, local
// effect objects, score events and the HUD's capture line. The default forwards to the
// current game object; the game server and tests install their own.
//
//   RuleObjectGame& game = ruleObjectGame();
//   if (!game.isServer() || game.getState() != GameState::Playing) return;
//   IObject* tank = game.createObject(tankTemplate, position, rotation);
#pragma once

#include "foundation/MathTypes.h"

namespace vesk::tyr3
{
class IPlayer;
}
namespace vesk::tyr3::world
{
class IObject;
class IObjectTemplate;
} // namespace vesk::tyr3::world

namespace kv::game
{
class RuleObjectGame
{
public:
    virtual ~RuleObjectGame() = default;

    // Whether the current game answers the game-server interface (120001).
    virtual bool isServer();
    // The current game's state; 0 without a game.
    virtual vesk::tyr3::i32 getState();
    // The players of the player manager and the game's limit (at most 32).
    virtual vesk::tyr3::i32 getPlayerCount();
    virtual vesk::tyr3::i32 getMaxPlayers();
    // A networked object on the server; null on a client or when none is made.
    virtual vesk::tyr3::world::IObject* createObject(vesk::tyr3::world::IObjectTemplate* t,
                                                     const vesk::tyr3::Vec3& position,
                                                     const vesk::tyr3::Vec3& rotation);
    // Occupants out, clients told; false when the object refuses.
    virtual bool removeObject(vesk::tyr3::world::IObject* o);
    // Every client and the server's own machine play the spawn effect of that spawner.
    virtual void announceSpawnEffect(vesk::tyr3::u32 spawnerId);
    // An object made on this machine only, turned to up and sent message 0.
    virtual vesk::tyr3::world::IObject* createLocalObject(vesk::tyr3::world::IObjectTemplate* t,
                                                          const vesk::tyr3::Vec3& position,
                                                          const vesk::tyr3::Vec3& up);
    // A score event of the server (kind 0 capture, 1 attack, 2 defence).
    virtual void scoreEvent(vesk::tyr3::IPlayer* player, vesk::tyr3::i32 kind, vesk::tyr3::IPlayer* other,
                            vesk::tyr3::i32 a, vesk::tyr3::i32 b);
    // The HUD's line and sound for a control point changing owner (the shell's menu host).
    virtual void announceControlPointCapture(vesk::tyr3::i32 previousTeam, vesk::tyr3::i32 newTeam,
                                             vesk::tyr3::i32 controlPointId);
};

// The installed hooks (the default until someone installs others; null puts it back).
RuleObjectGame& ruleObjectGame();
void setRuleObjectGame(RuleObjectGame* game);
} // namespace kv::game
