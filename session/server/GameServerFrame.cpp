// The server's simulation frame: one queued input of each player to what he drives, the
// world's objects and physics, the free cameras and the round flow; and the views a player's
// camera takes of a networked object.
#include "session/server/GameServer.h"

#include "ENGINE/RendPCDX8/RenderView.h"
#include "foundation/Log.h"
#include "game/KVPlayer.h"
#include "game/PlayerActionQueue.h"
#include "game/weapons/KVProjectile.h"
#include "input/PlayerInputSnapshot.h"
#include "net/NetServer.h"
#include "net/replication/ClientRequests.h"
#include "net/replication/NetworkableDescriptorManager.h"
#include "net/replication/ObjectTreeWalks.h"
#include "session/server/ServerRuleHooks.h"
#include "session/server/ServerServices.h"
#include "world/FreeCamera.h"
#include "world/ICamera.h"
#include "world/IObjectManager.h"
#include "world/PlayerControl.h"
#include "world/physics/PhysicsPass.h"

#include <algorithm>

namespace kv::session
{
using namespace vesk::tyr3;
using kv::game::KVPlayer;

namespace
{
// Inputs a client's queue keeps into the frame.
constexpr size_t KeptInputs = 4;
// The object update mode of a paused game.
constexpr u32 PausedUpdate = 0x4;
constexpr i32 RemoteViewCameraMode = net::ClientVehicles::TargetViewCameraMode;

// The player's camera when his controlled object (or one of its parents) is a vehicle that
// offers its view; else null.
world::ICamera* viewingCamera(KVPlayer* p)
{
    IObject* control = p ? p->getVehicle() : nullptr;
    world::IPlayerControlObject* vehicle = world::findPlayerControlObject(control);
    if (!vehicle) return nullptr;
    IObject* vehicleObject = control;
    while (vehicleObject && queryInterfaceAs<world::IPlayerControlObject>(vehicleObject) != vehicle)
        vehicleObject = vehicleObject->getParent();
    if (!serverRuleHooks().grantsRemoteView(vehicleObject)) return nullptr;
    return p->getCamera();
}

rend::IRenderView* localView()
{
    KVPlayer* local = KVPlayer::from(kv::game::getLocalPlayer());
    return local ? local->getRenderView() : nullptr;
}

// The camera lies on the target; the mode and view value in force before any remote view
// are kept.
void layCameraOn(world::ICamera* camera, IObject* target, i32& savedMode, f32& savedValue)
{
    const Mat4* placement = target->getAbsoluteMatrix();
    camera->setExternPlacement(placement ? *placement : Mat4::identity());
    if (camera->getViewMode() == RemoteViewCameraMode) return;
    savedMode = camera->getViewMode();
    rend::IRenderView* view = localView();
    savedValue = view ? view->getFieldOfView() : 0.0f;
}

void restoreCamera(world::ICamera* camera, i32 savedMode, f32 savedValue)
{
    if (rend::IRenderView* view = localView()) view->setFieldOfView(savedValue);
    camera->setViewMode(savedMode, 0, false);
    camera->setExternPlacement(Mat4::identity());
}
} // namespace

void GameServer::trimInputQueues()
{
    for (auto& [id, client] : clients)
    {
        // A client's player takes its connection id.
        KVPlayer* p = playerOfClient(client);
        if (!p) p = KVPlayer::from(getPlayer(id));
        kv::game::PlayerActionQueue* queue = p ? p->getActionBuffer() : nullptr;
        if (!queue) continue;
        // Taking the front keeps it as the last record taken. What it held goes into the next
        // input, so a short press or a turn of the mouse of a client whose inputs come faster
        // than the server's ticks take them still counts.
        while (queue->size() > KeptInputs)
        {
            queue->takeFront();
            queue->front().action = net::foldActions(queue->current.action, queue->front().action);
        }
        p->setMissedInputs(0);
    }
}

void GameServer::applyPlayerInputs(f32 dt)
{
    for (KVPlayer* p : knownPlayers())
    {
        const i32 id = p->getPlayerId();
        const ServerClient* client = clientOfPlayerId(id);
        if (client && !client->ready) continue;
        p->setInputApplied(false);
        io::PlayerInputSnapshot input;
        kv::game::PlayerActionQueue* queue = p->getActionBuffer();
        // A bot's input comes from the AI as it is, without a client's network coding.
        if (p->isBot() && serverRuleHooks().botInput(id, input))
        {
        }
        else if (!queue || queue->empty())
        {
            const i32 last = queue ? queue->current.sequence : -1;
            lastInputStamp = last == -1 ? 0 : last;
        }
        else
        {
            queue->takeFront();
            lastInputStamp = queue->current.sequence;
            net::decodePlayerAction(queue->current.action, input);
        }
        const bool drives = gameState == kv::game::GameState::Playing ||
                            (gameState == kv::game::GameState::BeforeRound && p->isBot());
        if (drives)
        {
            handlePlayerActions(p, input);
            p->handleInput(input, dt);
            // The actions may have changed what he drives.
            if (IObject* control = p->getVehicle()) net::updateObjectTree(control, dt, 0, false);
        }
        else if (world::FreeCamera* camera = p->getFreeCamera())
            camera->handleInput(p, &input, dt);
        p->setInputApplied(true);
        if (netServer) netServerTime = i32(netServer->getTime());
        // Nobody draws a remote player's view here: his camera is advanced with the step so
        // that what the server reads of it (aim, follow views) keeps up with his vehicle.
        if (p->isRemote() && !p->isBot())
            if (world::ICamera* camera = p->getCamera())
            {
                Mat4 view;
                camera->computeViewMatrix(dt, view);
            }
    }
}

bool GameServer::simulateFrame(f32 tickLength)
{
    const bool paused = gameState == kv::game::GameState::Paused;
    if (!paused) serverRuleHooks().updateAI(tickLength);
    applyPlayerInputs(tickLength);
    world::IObjectManager* objects = world::objectManager();
    if (!paused)
    {
        if (objects) objects->update(tickLength, 0, 0);
        const std::vector<KVPlayer*> players = knownPlayers();
        for (KVPlayer* p : players)
            if (p->isInputApplied() && p->getVehicle())
                net::forEachPhysicsNodeInTree(p->getVehicle(), false, tickLength);
        world::physics::runPhysicsStep(tickLength);
        for (KVPlayer* p : players)
        {
            if (!p->isInputApplied()) continue;
            p->setInputApplied(false);
            if (p->getVehicle()) net::forEachResponsePhysicsInTree(p->getVehicle(), false, tickLength);
        }
        for (KVPlayer* p : players)
            if (!p->isBot() && !p->isSpawned())
                if (world::FreeCamera* camera = p->getFreeCamera()) camera->updateSpectator();
        updateRoundFlow(tickLength);
    }
    else if (objects)
        objects->update(tickLength, 0, PausedUpdate);
    // The running round advances the game clock.
    ++tickCount;
    return true;
}

void GameServer::attachLocalView(i32 objectId)
{
    world::IObjectManager* objects = world::objectManager();
    IObject* target = objects && objectId >= 0 ? objects->getObjectById(u32(objectId)) : nullptr;
    world::ICamera* camera = viewingCamera(KVPlayer::from(kv::game::getLocalPlayer()));
    if (!camera) return;
    if (target)
    {
        layCameraOn(camera, target, savedViewCameraMode, savedViewValue);
        if (!camera->setViewMode(RemoteViewCameraMode, 0, false)) return;
        serverMenuHost().setRemoteViewFlag(true);
        attachedViewObjectId = objectId;
        return;
    }
    if (attachedViewObjectId == -1) return;
    restoreCamera(camera, savedViewCameraMode, savedViewValue);
    serverMenuHost().setRemoteViewFlag(false);
    serverMenuHost().refreshViewState();
    attachedViewObjectId = -1;
}

bool GameServer::viewableByPlayer(KVPlayer* viewer, IObject* target)
{
    if (!viewer || !target) return false;
    const auto& requests = getProjectiles();
    if (std::find(requests.begin(), requests.end(), target) == requests.end()) return false;
    kv::game::KVProjectile* request = kv::game::KVProjectile::from(target);
    IPlayer* scout = request ? getPlayer(request->ownerPlayerId) : nullptr;
    return scout && scout->getTeam() == viewer->getTeam();
}

void GameServer::attachRemoteView(i32 objectNetworkId, i32 playerId)
{
    net::NetworkableDescriptorManager* descriptors = net::networkableDescriptorManager();
    IObject* target = descriptors && objectNetworkId > 0 && objectNetworkId <= 0xFFFF
                          ? descriptors->getObject(u16(objectNetworkId))
                          : nullptr;
    if (target)
    {
        KVPlayer* viewer = KVPlayer::from(playerId >= 0 ? getPlayer(playerId) : nullptr);
        if (!viewableByPlayer(viewer, target))
        {
            KV_LOG_AT(LogWarning) << "Player " << playerId << " may not view object " << objectNetworkId;
            return;
        }
        // The host's saved camera state is his own: a remote viewer's is not kept.
        i32 remoteMode = 0;
        f32 remoteValue = 0.0f;
        world::ICamera* camera = viewingCamera(viewer);
        if (camera) layCameraOn(camera, target, remoteMode, remoteValue);
        return;
    }
    // Only the hosting player's own request gives him back his camera.
    vesk::tyr3::IPlayer* local = kv::game::getLocalPlayer();
    if (!local || playerId != local->getPlayerId()) return;
    if (attachedViewObjectId == -1) return;
    world::ICamera* camera = viewingCamera(KVPlayer::from(kv::game::getLocalPlayer()));
    if (!camera) return;
    restoreCamera(camera, savedViewCameraMode, savedViewValue);
    attachedViewObjectId = -1;
}
} // namespace kv::session
