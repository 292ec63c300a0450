// The world as the game client's frame step and vehicle handlers see it: players and their
// control objects, the player control objects (interface 50373) they sit in, the cameras,
// the object trees and the physics passes. It owns the client's frame step and vehicle
// handlers and answers the client's collision reaction with the impact effect of the two
// materials.
//
//   GameClientWorld world(client);
//   world.simulate(1.0f / 30.0f);
//   world.vehicles().enterVehicleById(playerId, netId, true);
#pragma once

#include "net/replication/ClientFrameStep.h"
#include "net/replication/ClientRequests.h"

#include <map>

namespace kv::game
{
class KVPlayer;
class PlayerActionQueue;
} // namespace kv::game

namespace kv::session
{
using vesk::tyr3::f32;
using vesk::tyr3::i32;
using vesk::tyr3::u16;
using vesk::tyr3::u8;
using vesk::tyr3::Vec3;
using vesk::tyr3::world::IObject;

class GameClient;

class GameClientWorld final : public vesk::tyr3::net::IClientFrameWorld,
                              public vesk::tyr3::net::IClientVehicleWorld
{
public:
    static constexpr vesk::tyr3::u32 SoldierClassId = 38035;

    explicit GameClientWorld(GameClient& client);

    // One simulation tick: the local player's queued input of the frame, then the step.
    void simulate(f32 tickSeconds);
    void clearInputs();
    // Replays the actions left in the queue on the object (the corrected local object).
    void replayActions(IObject* object, kv::game::PlayerActionQueue& queue, f32 tickSeconds);
    // A client does no damage: it only shows the impact.
    void handleCollision(IObject* first, IObject* second, const Vec3& speed, i32 a, i32 b, i32 firstMaterial,
                         i32 secondMaterial);
    // The effect of the two materials at the impact's angle, at the contact point.
    void showImpactEffect(IObject* first, IObject* second, const Vec3& velocity, const Vec3& normal,
                          const Vec3& contactOffset, i32 firstMaterial, i32 secondMaterial);

    vesk::tyr3::net::ClientFrameStep& frameStep() { return step; }
    vesk::tyr3::net::ClientVehicles& vehicles() { return vehicleHandlers; }
    // The object's template is the soldier class.
    static bool isSoldierObject(IObject* object);

    // ---- IClientFrameWorld
    std::vector<u8> knownPlayers() override;
    bool isMovedLocally(u8 playerId) override;
    bool isFireHeld(u8 playerId) override;
    bool isAltFireHeld(u8 playerId) override;
    bool hasControlObject(u8 playerId) override { return controlObject(playerId) != nullptr; }
    bool isSecondaryTheControlObject(u8 playerId) override;
    bool isControlObjectSoldier(u8 playerId) override { return isSoldierObject(controlObject(playerId)); }
    void sendObjectMessage(u8 playerId, i32 number) override;
    i32 nextActionSequence(u8 playerId) override;
    vesk::tyr3::io::PlayerInputSnapshot expandAction(const vesk::tyr3::net::PlayerAction& action) override;
    void handleInput(u8 playerId, const vesk::tyr3::io::PlayerInputSnapshot& input, f32 frameTime) override;
    // The update of the player's control object tree.
    void updateControlTree(u8 playerId, f32 frameTime) override;
    void handOverAction(u8 playerId, const vesk::tyr3::net::PlayerAction& action) override;
    bool nextVehicleCamera(u8 playerId) override;
    i32 cameraMode(u8 playerId) override;
    bool setCameraMode(u8 playerId, i32 mode, bool third) override;
    bool cameraToggleState(u8 playerId) override;
    bool isSpecialPredictionOn() override;
    // The object manager's step (update mode 3).
    void updateObjects(f32 frameTime) override;
    // The physics node manager's step.
    void updatePhysicsNodes(f32 frameTime) override;
    // The client has no objects of its own to step beyond the world's.
    void updateOwnObjects(f32) override {}
    // The response physics' candidate lists are built again before and after the world step.
    void raiseResponsePhysicsFlag() override;
    // The contact response of the world: moved objects take their places, then the pairs.
    void updateWorldPhysics(f32 frameTime) override;
    // The moved objects' places in the grid after the response.
    void updateMovingObjects(f32 frameTime) override;
    // The physics nodes of the player's control object tree (disabled ones too).
    void physicsNodesOfPlayer(u8 playerId, f32 frameTime) override;
    // The response physics of the player's control object tree.
    void responsePhysicsOfPlayer(u8 playerId, f32 frameTime) override;

    // ---- IClientVehicleWorld
    bool hasPlayer(u8 playerId) override;
    i32 localPlayerId() override;
    bool isRemote(u8 playerId) override;
    IObject* controlObject(u8 playerId) override;
    void setSecondaryObject(u8 playerId, IObject* object) override;
    IObject* objectByNetId(u16 netId) override;
    IObject* enclosingVehicle(IObject* object) override;
    IObject* rootOf(IObject* object) override;
    // An artillery position grants the target view.
    bool grantsTargetView(IObject* vehicle) override;
    bool isSoldier(IObject* object) override { return isSoldierObject(object); }
    void seat(IObject* vehicle, u8 playerId) override;
    void unseat(IObject* vehicle, u8 playerId, bool leaveFlag) override;
    void setFirstPerson(IObject* soldier) override;
    bool hasClearNetworkMark(IObject* object) override;
    void activateTree(IObject* object) override;
    void deactivateTree(IObject* object) override;
    void resetTree(IObject* object) override;
    void showObject(IObject* object) override;
    void hideObject(IObject* object) override;
    void onEnterVehicle(IObject* controlObject, bool isLocalPlayer) override;
    void onExitVehicle(IObject* controlObject, bool isLocalPlayer) override;
    IObject* findObject(i32 objectId) override;
    u16 netIdOf(IObject* object) override;
    void setCameraTransform(u8 playerId, IObject* object) override;
    void resetCameraTransform(u8 playerId) override;
    bool setCameraMode(u8 playerId, i32 mode) override { return setCameraMode(playerId, mode, false); }
    f32 fieldOfView() override;
    void setFieldOfView(f32 fieldOfView) override;
    void setTargetViewFlag(bool on) override;
    void clearSpotFlag() override;

private:
    kv::game::KVPlayer* player(u8 playerId);
    vesk::tyr3::world::ICamera* cameraOf(u8 playerId);

    GameClient& client;
    vesk::tyr3::net::ClientFrameStep step;
    vesk::tyr3::net::ClientVehicles vehicleHandlers;
    // The input each player last handed to his control object.
    std::map<u8, vesk::tyr3::io::PlayerInputSnapshot> lastInputs;
};
} // namespace kv::session
