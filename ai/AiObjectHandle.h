// A bot's handle on its player: every question the AI asks about its own body (where it
// looks from, what it operates, its team, whether it lives, how far it sees) goes through
// it. The handle does not own or count the player; the bot manager points it at another
// player (or none) with setPlayer.
//
//   AiObjectHandle body(player);
//   const Mat4& m = body.getTransform();      // the shared identity without a view object
//   bool onFoot = body.getAiUnit() == body.getOperatedAiUnit();
//
// Main thread only.
#pragma once

#include "foundation/MathTypes.h"
#include "foundation/Types.h"

#include <string>

namespace vesk::tyr3
{
class IBase;
class IPlayer;
}

namespace vesk::tyr3::world
{
class IObject;
}

namespace vesk::tyr3::ai
{
class AiObjectHandle
{
public:
    explicit AiObjectHandle(IPlayer* player = nullptr) : player(player) {}

    void setPlayer(IPlayer* p) { player = p; }
    IPlayer* getPlayer() const { return player; }

    // The transform of the object the player looks from; the shared identity without one.
    const Mat4& getTransform() const;
    // -1 without a player.
    i32 getId() const;
    // The place the player occupies in the object it operates; -1 for none.
    i32 getOperatedIndex() const;
    bool isAlive() const;
    // The player's group (its spawn group; a team change clears it) and group value.
    void setGroup(i32 group);
    i32 getGroup() const;
    void setGroupValue(i32 value);
    i32 getGroupValue() const;
    // The AI unit part of the player's soldier and of the object it operates; null when
    // either is missing.
    IBase* getAiUnit() const;
    IBase* getOperatedAiUnit() const;
    // The player's render view: field of view, its projection scale (1.0 without a view),
    // far plane.
    f32 getFieldOfView() const;
    f32 getProjectionScale() const;
    f32 getViewDistance() const;
    void setViewDistance(f32 distance);
    // 0 without a player.
    i32 getTeam() const;
    void setTeam(i32 team);
    // Shots the player fired this round with the weapon's template; 0 when none counted.
    i32 getBulletsFired(world::IObject* weapon) const;
    void setName(const std::string& name);
    // Asks the game server to take the player out of the game (its life ended, out of its
    // vehicle, its camera gone); the server frees the player, so the handle is left empty.
    // False without a player or a game server.
    bool removeFromGame();

private:
    IPlayer* player;
};
} // namespace vesk::tyr3::ai
