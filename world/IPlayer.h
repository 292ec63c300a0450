// The player interface (50150): one participant of a game as the engine sees it, whether
// the engine's plain player (world::Player) or the game's own. The player manager files
// players by id and name; the console front, the cameras and the game read and drive them
// through this interface.
//
//   player->setFlags(PlayerFlags::isAi);              // set bit 1
//   player->setFlags(PlayerFlags::clear(PlayerFlags::isAi));
//   player->setVehicle(tank, -1);                     // messages 5, 3 to the old; 2, 4 to the new
#pragma once

#include "foundation/IBase.h"

#include <string>

namespace vesk::tyr3::io
{
struct PlayerInputSnapshot;
}
namespace vesk::tyr3::world
{
class ICamera;
class IObject;
class FreeCamera;
} // namespace vesk::tyr3::world

namespace vesk::tyr3
{
// A change of the player flag word: flags = (flags | set) & ~clear. A test is true when
// every set bit is on and every clear bit is off.
struct PlayerFlagPair
{
    u32 set = 0;
    u32 clear = 0;
};

namespace PlayerFlags
{
constexpr PlayerFlagPair isAi{1, 0};
constexpr PlayerFlagPair isNetwork{2, 0};
constexpr PlayerFlagPair third{4, 0};
// The pair that clears what the given pair sets.
constexpr PlayerFlagPair clear(PlayerFlagPair p)
{
    return {0, p.set};
}
} // namespace PlayerFlags

// What the player manager ranks players by: a greater first, then a greater second, then a
// smaller third, then a greater fourth value ranks higher.
struct PlayerRanking
{
    i32 first = 0;
    i32 second = 0;
    i32 third = 0;
    f64 fourth = 0.0;
};

// Object messages sent to the object a player takes (2 then 4) and leaves (5 then 3).
namespace PlayerVehicleMessage
{
constexpr u32 Take = 2;
constexpr u32 Taken = 4;
constexpr u32 Leave = 5;
constexpr u32 Left = 3;
} // namespace PlayerVehicleMessage

// The argument of an object message sent without a player.
constexpr u32 NoPlayerArgument = 0xFFFFFFFFu;
class IPlayer;
// An object's action: the message with the player's id as its argument (NoPlayerArgument
// without a player); nothing without an object.
void sendObjectAction(world::IObject* object, u32 action, IPlayer* player);

class IPlayer : public IBase
{
public:
    static constexpr u32 IID = 50150;

    virtual u32 getClassId() = 0;
    // A name another player has (without regard to case) changes nothing.
    virtual void setName(const std::string& name) = 0;
    virtual const std::string& getName() = 0;
    virtual void setFlags(const PlayerFlagPair& pair) = 0;
    virtual bool testFlags(const PlayerFlagPair& pair) = 0;
    // The group notification of the player manager; the players here ignore it.
    virtual void notify(i32 a, i32 b) = 0;
    // A value callers keep in the player (the manager's group id).
    virtual u32 getUserValue() = 0;
    virtual void setUserValue(u32 value) = 0;
    // Hands one tick of inputs to the object the player drives.
    virtual void handleInput(const io::PlayerInputSnapshot& inputs, f32 dt) = 0;
    // The camera the player looks through, or null.
    virtual world::ICamera* getCamera() = 0;
    // The object the player drives, or null.
    virtual world::IObject* getVehicle() = 0;
    // Takes the object (null: none) with the input id; true.
    virtual bool setVehicle(world::IObject* object, i32 inputId) = 0;
    virtual i32 getInputId() = 0;
    virtual i32 getPlayerId() = 0;
    // Takes effect only while the id is still -1.
    virtual void setPlayerId(i32 id) = 0;
    virtual void setRemote(bool remote) = 0;
    virtual bool isRemote() = 0;
    virtual void setBot(bool bot) = 0;
    virtual bool isBot() = 0;

    // ---- what the game and the world read beyond the engine's player
    // The team (1 or 2 in a game; -1 none).
    virtual i32 getTeam() = 0;
    // The player is alive in the round (spawned).
    virtual bool isSpawned() = 0;
    // The player's own free camera, or null.
    virtual world::FreeCamera* getFreeCamera() = 0;
    virtual PlayerRanking getRanking() = 0;
    // While set, the player's soldier keeps its item display, picks no usable item on a
    // client and a vehicle keeps its inside view; the plain player never sets it.
    virtual bool getStateFlag() { return false; }

protected:
    ~IPlayer() override = default;
};
} // namespace vesk::tyr3
