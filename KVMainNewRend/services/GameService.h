// A service interface of the program's shell (a higher library implements it and registers it in
// its slot). Implemented by `ShellGameLink` (game/ShellGameLink.cpp), over the game server or client.
//
// The current game object (game server or game client) and its players, as the shell uses
// them. The game library keeps the one current game here (setCurrentGame); while no game
// runs, or in a build without the game, currentGame() answers null and the shell skips
// every game step of the frame.
//
//   if (IGameService* game = currentGame()) game->update(ticks, tickLength);
#pragma once

#include "KVMainNewRend/services/GameStatistics.h"

#include "foundation/MathTypes.h"
#include "foundation/Types.h"

#include <limits>
#include <vector>

namespace vesk::tyr3::rend
{
class IRenderView;
}
namespace vesk::tyr3::io
{
struct PlayerInputSnapshot;
}

namespace kv
{
using vesk::tyr3::f32;
using vesk::tyr3::i32;
using vesk::tyr3::u32;
using vesk::tyr3::u8;

class ViewObject;

// Game states the shell acts on.
inline constexpr i32 GameStateDebriefing = 2;
inline constexpr i32 GameStatePaused = 4;
// Game state in which the name tags are not advanced.
inline constexpr i32 GameStateNoNameTags = 6;

// A player of the game, as the player views draw it.
class IPlayer
{
public:
    virtual ~IPlayer() = default;
    // The player's own render view, or null.
    virtual vesk::tyr3::rend::IRenderView* getRenderView() = 0;
    // The world object the player controls, or null.
    virtual ViewObject* getControlObject() = 0;
    // The player's camera object, or null.
    virtual ViewObject* getCameraObject() = 0;
    // The camera-to-world matrix of the camera object for the frame time; false without one.
    virtual bool getCameraMatrix(f32 frameTime, vesk::tyr3::Mat4& out) = 0;
    // The player's alive flag (clear while dead or not yet spawned).
    virtual bool isAlive() = 0;
    // The control kind of the object the player controls; -1 without one.
    virtual i32 getControlKind() = 0;
};

// The control kind whose steering axes the mouse-look input replaces.
inline constexpr i32 ControlKindMouseLook = 1;

class IGameService
{
public:
    virtual ~IGameService() = default;

    // ---- flow
    // The per-frame update with the input ticks of the frame.
    virtual void update(i32 ticks, f32 tickLength) = 0;
    virtual i32 getState() = 0;
    virtual void setState(i32 state) = 0;
    // The game ends: the server's players let go of what they control.
    virtual bool endGame() = 0;
    virtual bool afterEndGame() = 0;

    // ---- queries
    // The game answers the game-server interface.
    virtual bool isServer() = 0;
    virtual bool isAiLevel() = 0;
    virtual u32 getPlayerCount() = 0;
    // The player of that id, or null.
    virtual IPlayer* getPlayer(u32 id) = 0;
    // The local player of the player manager, or null.
    virtual IPlayer* getLocalPlayer() = 0;
    // The score manager's result byte; false while no score manager exists.
    virtual bool getScoreResult(u8& result) = 0;
    // The longest name-tag distance and scope the server allows (no limit unless the game
    // sets one).
    virtual f32 getNameTagDistance() { return std::numeric_limits<f32>::max(); }
    virtual f32 getNameTagDistanceScope() { return std::numeric_limits<f32>::max(); }
    // The game's debug lines, drawn in the world's view once a frame.
    virtual void drawDebugLines() {}
    // The statistics page's figures for that local player (the network lines only with
    // networkInfo).
    virtual void collectStatistics(u32 localPlayerId, bool networkInfo, GameStatistics& out)
    {
        (void)localPlayerId;
        (void)networkInfo;
        (void)out;
    }

    // ---- input
    // The player's input record of the current tick; ids the game does not know are ignored.
    virtual void setPlayerInput(u32 id, const vesk::tyr3::io::PlayerInputSnapshot& input) = 0;
};

// The current game, or null while none exists.
IGameService* currentGame();
// The current game's player of the first of the local player ids, or null.
IPlayer* firstLocalPlayer(const std::vector<u32>& localPlayerIds);
// The game library's hand-over of the new current game (null: the game ended). The slot
// owns the current game: a new one, or null, deletes the previous one.
void setCurrentGame(IGameService* game);
} // namespace kv
