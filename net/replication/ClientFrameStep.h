// The game client's frame step: held fire buttons of locally moved players, one queued
// input per own player (condensed into the action the server will see and expanded back,
// so the client predicts with the server's values), buttons turned into object messages
// and camera changes, the actions handed to the action stream, then the object manager and
// the physics passes in their fixed order. The world is reached through IClientFrameWorld,
// which the game client implements.
//
//   ClientFrameStep step(world);
//   step.inputQueues[playerId].push_back(sampled);
//   step.simulate(1.0f / 30.0f);
#pragma once

#include "input/PlayerInputSnapshot.h"
#include "net/PlayerAction.h"

#include <deque>
#include <functional>
#include <map>
#include <vector>

namespace vesk::tyr3::net
{
// Numbers of the object messages a player's buttons send to his control object.
namespace ObjectMessage
{
constexpr i32 Fire = 6;
constexpr i32 AltFire = 7;
constexpr i32 Reload = 8;
// Menu selection k (1 to 9) is MenuSelectBase + k.
constexpr i32 MenuSelectBase = 8;
} // namespace ObjectMessage

// What the frame step asks of the client's world.
class IClientFrameWorld
{
public:
    virtual ~IClientFrameWorld() = default;

    // ---- players
    // Every player the client knows, ascending by id.
    virtual std::vector<u8> knownPlayers() = 0;
    // The player's control object has a networkable whose mark is set.
    virtual bool isMovedLocally(u8 playerId) = 0;
    virtual bool isFireHeld(u8 playerId) = 0;
    virtual bool isAltFireHeld(u8 playerId) = 0;
    virtual bool hasControlObject(u8 playerId) = 0;
    virtual bool isSecondaryTheControlObject(u8 playerId) = 0;
    virtual bool isControlObjectSoldier(u8 playerId) = 0;
    // Sends the message number with the player to his control object.
    virtual void sendObjectMessage(u8 playerId, i32 number) = 0;
    // The sequence number the player's next action will carry.
    virtual i32 nextActionSequence(u8 playerId) = 0;
    // Expands an action back into an input record, as the server reconstructs it.
    virtual io::PlayerInputSnapshot expandAction(const PlayerAction& action) = 0;
    virtual void handleInput(u8 playerId, const io::PlayerInputSnapshot& input, f32 frameTime) = 0;
    virtual void updateControlTree(u8 playerId, f32 frameTime) = 0;
    // Into the player's action history and the player action stream.
    virtual void handOverAction(u8 playerId, const PlayerAction& action) = 0;

    // ---- cameras
    // The vehicle enclosing the control object steps to its next camera (false: none).
    virtual bool nextVehicleCamera(u8 playerId) = 0;
    virtual i32 cameraMode(u8 playerId) = 0;
    // False when the camera refuses the mode.
    virtual bool setCameraMode(u8 playerId, i32 mode, bool third) = 0;
    virtual bool cameraToggleState(u8 playerId) = 0;
    virtual bool isSpecialPredictionOn() = 0;

    // ---- passes of the step
    virtual void updateObjects(f32 frameTime) = 0;
    virtual void updatePhysicsNodes(f32 frameTime) = 0;
    virtual void updateOwnObjects(f32 frameTime) = 0;
    virtual void raiseResponsePhysicsFlag() = 0;
    virtual void updateWorldPhysics(f32 frameTime) = 0;
    // The object manager's pass over moving objects and the response-physics frame counter.
    virtual void updateMovingObjects(f32 frameTime) = 0;
    virtual void physicsNodesOfPlayer(u8 playerId, f32 frameTime) = 0;
    virtual void responsePhysicsOfPlayer(u8 playerId, f32 frameTime) = 0;
};

class ClientFrameStep
{
public:
    static constexpr i32 CameraModeCount = 19;

    explicit ClientFrameStep(IClientFrameWorld& world) : world(world) {}

    // Offers the modes after current in turn (past the last back to 0) until take accepts
    // one; each mode at most once. False when none was taken.
    static bool takeNextCameraMode(i32 current, const std::function<bool(i32)>& take);

    // The step, in its fixed order; always true.
    bool simulate(f32 frameTime);
    // One queued input per own player; when any queue is empty every own player gets an
    // all-zero input and no queue shrinks.
    void applyQueuedInputs(f32 frameTime);
    void handleInputButtons(u8 playerId, const io::PlayerInputSnapshot& input);
    void updatePlayerPhysicsNodes(f32 frameTime);
    void updatePlayerResponsePhysics(f32 frameTime);

    std::map<u8, std::deque<io::PlayerInputSnapshot>> inputQueues;
    bool connectionProblem = false;
    bool specialPrediction = false;
    bool externalViews = false;
    bool allowNoseCam = false;
    i32 currentActionNumber = 0;

private:
    void cycleCameraMode(u8 playerId);

    IClientFrameWorld& world;
};
} // namespace vesk::tyr3::net
