/*
 * Posts the local player's choices to the server as messages, and carries out vehicle entry, exit
 * and target viewing on the client's world. The free functions build one message each and hand it
 * to the manager, answering false when there is nothing to post. ClientVehicles works through
 * IClientVehicleWorld and keeps the id of the viewed target plus the camera mode and field of view
 * to restore. Leaving a vehicle that grants the view ends it through viewTarget before the player
 * is unseated.
 */
#include "net/replication/ClientRequests.h"

#include "foundation/Log.h"
#include "net/replication/NetMessageManager.h"
#include "net/replication/ObjectMessages.h"
#include "net/replication/PlayerMessages.h"
#include "net/replication/VoteMessages.h"

namespace vesk::tyr3::net
{
bool postTeamChange(NetMessageManager* manager, bool forLocalPlayer, i32 team)
{
    // Team -1 has to be refused before the cast, as u8(-1) would travel as 255.
    if (!manager || !forLocalPlayer || team == -1) return false;
    TeamChangeMessage m;
    m.team = u8(team);
    return manager->postMessage(m);
}

bool postSpawnSelection(NetMessageManager* manager, bool forLocalPlayer, i32 value, u8 kit)
{
    if (!manager || !forLocalPlayer || value == 0) return false;
    SpawnSelectionMessage m;
    m.spawnGroup = u8(value);
    m.kit = kit;
    return manager->postMessage(m);
}

bool postSuicide(NetMessageManager* manager)
{
    return manager && manager->postMessage(SelfKillRequestMessage());
}

bool postTargetViewRequest(NetMessageManager* manager, u8 localPlayerId, u16 netId)
{
    if (!manager) return false;
    VehicleRequestMessage m;
    m.playerId = localPlayerId;
    m.netId = netId;
    return manager->postMessage(m);
}

bool ClientVehicles::enterVehicleById(u8 playerId, u16 vehicleNetId, bool enterFlag)
{
    // Each path answers true, also for an unknown player or vehicle, so the result does not tell
    // whether the player was seated.
    if (!world.hasPlayer(playerId)) return true;
    if (vehicleNetId == 0)
    {
        KV_LOG_ERROR << "Should not be called";
        return true;
    }
    if (world::IObject* object = world.objectByNetId(vehicleNetId))
    {
        enterVehicle(playerId, object, enterFlag);
        return true;
    }
    KV_LOG_ERROR << "player " << i32(playerId) << "Failed to find vehicle" << vehicleNetId << " default "
                 << i32(enterFlag);
    return true;
}

bool ClientVehicles::concernsLocalPlayer(u8 playerId, world::IObject* controlObject)
{
    const i32 local = world.localPlayerId();
    if (local < 0) return false;
    if (local == playerId) return true;
    world::IObject* localControl = world.controlObject(u8(local));
    // Compares roots, not the control objects, so players at different places of one object tree
    // match; a missing control object on either side means no.
    return localControl && controlObject && world.rootOf(localControl) == world.rootOf(controlObject);
}

bool ClientVehicles::enterVehicle(u8 playerId, world::IObject* object, bool enterFlag)
{
    world::IObject* vehicle = object ? world.enclosingVehicle(object) : nullptr;
    if (!vehicle) return false;
    // Seating may change the control object, so it is read only afterwards; showing and first
    // person still take the object that was passed in.
    world.seat(vehicle, playerId);
    world::IObject* control = world.controlObject(playerId);
    if (enterFlag) world.setSecondaryObject(playerId, control);
    if (!world.isRemote(playerId))
    {
        if (control) world.deactivateTree(control);
        world.showObject(object);
        if (enterFlag && world.isSoldier(object)) world.setFirstPerson(object);
    }
    if (concernsLocalPlayer(playerId, control))
        world.onEnterVehicle(control, world.localPlayerId() == playerId);
    return true;
}

bool ClientVehicles::exitVehicle(u8 playerId, bool leaveFlag)
{
    world::IObject* old = world.controlObject(playerId);
    if (!old) return false;
    const bool remote = world.isRemote(playerId);
    if (!remote) world.activateTree(old);
    world::IObject* vehicle = world.enclosingVehicle(old);
    if (!vehicle) return false;
    const bool local = world.localPlayerId() == playerId;
    // Has to come before unseat: viewTarget finds the vehicle through the local player's control
    // object and refuses once that is outside a vehicle granting the view. A null connection is
    // enough, as ending a view posts nothing.
    if (local && world.grantsTargetView(vehicle)) viewTarget(-1, nullptr);
    world.unseat(vehicle, playerId, leaveFlag);
    // The old control object is passed on because unseat may have replaced it; the new one is read
    // next.
    if (concernsLocalPlayer(playerId, old)) world.onExitVehicle(old, local);
    world::IObject* now = world.controlObject(playerId);
    if (!now) return true;
    if (!remote)
    {
        world.deactivateTree(now);
        world.resetTree(now);
    }
    else if (world.hasClearNetworkMark(now))
        world.hideObject(now);
    return true;
}
bool ClientVehicles::viewTarget(i32 objectId, NetMessageManager* connection)
{
    world::IObject* target = world.findObject(objectId);
    // Without a target and without a running view there is nothing to restore. A missing target
    // during a view goes on to the restoring branch below.
    if (!target && viewedTargetId == -1) return false;
    const i32 local = world.localPlayerId();
    world::IObject* control = local >= 0 ? world.controlObject(u8(local)) : nullptr;
    world::IObject* vehicle = control ? world.enclosingVehicle(control) : nullptr;
    if (!vehicle || !world.grantsTargetView(vehicle)) return false;
    const u8 player = u8(local);
    if (!target)
    {
        world.setFieldOfView(savedFieldOfView);
        world.setCameraMode(player, savedCameraMode);
        world.resetCameraTransform(player);
        world.setTargetViewFlag(false);
        world.clearSpotFlag();
        viewedTargetId = -1;
        return true;
    }
    world.setCameraTransform(player, target);
    // Moving from one target to another keeps the view saved before the first.
    if (world.cameraMode(player) != TargetViewCameraMode)
    {
        savedCameraMode = world.cameraMode(player);
        savedFieldOfView = world.fieldOfView();
    }
    if (!world.setCameraMode(player, TargetViewCameraMode)) return false;
    world.setTargetViewFlag(true);
    viewedTargetId = objectId;
    // The result is not used: without a connection the view still starts on the client and the
    // answer is true.
    postTargetViewRequest(connection, player, world.netIdOf(target));
    return true;
}
} // namespace vesk::tyr3::net
