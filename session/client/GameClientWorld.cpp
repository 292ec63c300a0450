/*
 * Answers the questions that the simulation step and the vehicle handlers ask about the client's
 * world, and carries out their orders on its players, objects, cameras and physics. For each tick,
 * simulate passes in one queued input and the current settings, runs the step and copies the
 * prediction flag back to the client. Corrections take another path: replayActions runs recorded
 * actions again on a single object's tree. Players are named by id throughout, and a lookup for an
 * unknown one gives null, zero or false.
 */
#include "session/client/GameClientWorld.h"

#include "ENGINE/RendPCDX8/RenderView.h"
#include "foundation/Log.h"
#include "game/Game.h"
#include "game/KVPlayer.h"
#include "game/PlayerActionQueue.h"
#include "game/soldier/KVSoldier.h"
#include "game/vehicles/PlayerControlObjectTemplate.h"
#include "input/PlayerInputSnapshot.h"
#include "net/replication/Networkable.h"
#include "net/replication/NetworkableDescriptorManager.h"
#include "net/replication/ObjectTreeWalks.h"
#include "session/ImpactEffect.h"
#include "session/client/ClientServices.h"
#include "session/client/GameClient.h"
#include "world/ICamera.h"
#include "world/IObjectManager.h"
#include "world/IObjectTemplate.h"
#include "world/PhysicsInterfaces.h"
#include "world/PlayerControl.h"
#include "world/physics/PhysicsSystem.h"

#include <cmath>

namespace kv::session
{
using namespace vesk::tyr3;
using kv::game::KVPlayer;

namespace
{
// The client's object update mode.
constexpr u32 ClientUpdateMode = 3;
world::IPlayerControlObject* vehicleInterface(IObject* object)
{
    return queryInterfaceAs<world::IPlayerControlObject>(object);
}
} // namespace

// Both parts receive a reference to this object before its construction has finished, so their
// constructors may keep it but must not call into it.
GameClientWorld::GameClientWorld(GameClient& client) : client(client), step(*this), vehicleHandlers(*this) {}

// ---- the tick

void GameClientWorld::simulate(f32 tickSeconds)
{
    // One queued input of each own player a tick, from the game's queues of the frame.
    KVPlayer* local = client.getLocalPlayerObject();
    if (local)
    {
        const u8 id = u8(local->getPlayerId());
        auto& queue = step.inputQueues[id];
        auto it = client.getPlayerInputQueues().find(id);
        // An input moves over only when the step's queue is empty, so one left from an earlier
        // tick is used first. With three inputs waiting, a tick takes at most one and the others
        // stay in the client's queue.
        if (queue.empty() && it != client.getPlayerInputQueues().end() && it->second && !it->second->empty())
        {
            queue.push_back(it->second->front());
            it->second->pop_front();
        }
    }
    // These are copied for each tick because the server can change the settings at any time while
    // the game runs.
    step.connectionProblem = client.hasConnectionProblem();
    step.externalViews = client.externalViews;
    step.allowNoseCam = client.allowNoseCam;
    step.simulate(tickSeconds);
    // The flag is read after the step has run, so the client sees this tick's value. replayActions
    // writes the same field for the actions it repeats.
    client.specialPrediction = step.specialPrediction;
}

void GameClientWorld::clearInputs()
{
    // Only the step's queues are emptied. Inputs still in the client's own queues stay there, and
    // the next simulate can draw on them.
    for (auto& [id, queue] : step.inputQueues)
        queue.clear();
}

void GameClientWorld::replayActions(IObject* object, kv::game::PlayerActionQueue& queue, f32 tickSeconds)
{
    KVPlayer* local = client.getLocalPlayerObject();
    if (!local) return;
    const bool soldier = isSoldierObject(object);
    // A replaying soldier keeps its footstep surface and sounds as they were.
    auto* replaying = soldier ? dynamic_cast<kv::game::KVSoldier*>(object) : nullptr;
    // The flag is cleared again after the loop. An early return added in between would leave the
    // soldier marked as replaying.
    if (replaying) replaying->isResimulating = true;
    for (const kv::game::PlayerActionEntry& entry : queue)
    {
        io::PlayerInputSnapshot input;
        net::decodePlayerAction(entry.action, input);
        // The client's tick stamp takes the number the action was recorded under, so anything that
        // reads it during the replay sees that tick and not the present one.
        client.tickStamp = entry.sequence;
        client.specialPrediction = soldier && isSpecialPredictionOn();
        // The input goes straight to the player and not through this class's handleInput.
        // lastInputs therefore keeps the live buttons, and isFireHeld is not changed by old
        // actions.
        local->handleInput(input, tickSeconds);
        // Only the corrected object's tree steps: the rest of the world is not replayed.
        net::updateObjectTree(object, tickSeconds, 0, false);
        net::forEachPhysicsNodeInTree(object, false, tickSeconds);
        net::forEachResponsePhysicsInTree(object, false, tickSeconds);
    }
    if (replaying) replaying->isResimulating = false;
}

// Speed is passed both as velocity and as normal, so for a moving object the angle factor in
// showImpactEffect comes out as 1, the value of a head-on hit.
void GameClientWorld::handleCollision(IObject* first, IObject* second, const Vec3& speed, i32, i32,
                                      i32 firstMaterial, i32 secondMaterial)
{
    // Without a contact normal and offset the impact faces along its speed at the object.
    showImpactEffect(first, second, speed, speed, Vec3{}, firstMaterial, secondMaterial);
}

void GameClientWorld::showImpactEffect(IObject* first, IObject* second, const Vec3& velocity,
                                       const Vec3& normal, const Vec3& contactOffset, i32 firstMaterial,
                                       i32 secondMaterial)
{
    // The second object gives the position only when there is no first one. If there is neither,
    // or the chosen one has no position, no effect appears.
    IObject* reference = first ? first : second;
    const Vec3* at = reference ? reference->getAbsolutePosition() : nullptr;
    if (!at) return;
    // This is the cosine of the angle between normal and velocity without its sign, so it does not
    // matter which way the normal points. Head-on gives 1, 60 degrees gives 0.5 and a grazing hit
    // is near 0. The unit vectors lose the speed, so its length is passed on separately.
    const f32 impact = std::fabs(unitVector(normal).dot(unitVector(velocity)));
    spawnImpactEffect(*at + contactOffset, firstMaterial, secondMaterial, impact, normal, velocity.length());
}

bool GameClientWorld::isSoldierObject(IObject* object)
{
    world::IObjectTemplate* t = object ? object->getTemplate() : nullptr;
    // The template's class id decides, without a cast of the object itself. Null, or an object
    // without a template, is not a soldier.
    return t && t->getClassId() == SoldierClassId;
}

// ---- players

KVPlayer* GameClientWorld::player(u8 playerId)
{
    return client.findPlayer(playerId);
}

std::vector<u8> GameClientWorld::knownPlayers()
{
    std::vector<u8> ids;
    for (KVPlayer* p : client.knownPlayers())
        ids.push_back(u8(p->getPlayerId()));
    // Sorting makes the order depend on the ids alone and not on how the client stores its
    // players.
    std::sort(ids.begin(), ids.end());
    return ids;
}

bool GameClientWorld::isMovedLocally(u8 playerId)
{
    net::INetworkable* n = net::networkableOf(controlObject(playerId));
    // An object without a networkable gives false here and in hasClearNetworkMark too, so one
    // cannot be replaced by the negation of the other.
    return n && n->getMark() != 0;
}

bool GameClientWorld::isFireHeld(u8 playerId)
{
    auto it = lastInputs.find(playerId);
    // The answer comes from the last input given to handleInput, so a button stays held until a
    // newer input says otherwise. A player who has had no input yet holds nothing.
    return it != lastInputs.end() && it->second.isActive(io::c_PIFire);
}

bool GameClientWorld::isAltFireHeld(u8 playerId)
{
    auto it = lastInputs.find(playerId);
    return it != lastInputs.end() && it->second.isActive(io::c_PIAltFire);
}

bool GameClientWorld::isSecondaryTheControlObject(u8 playerId)
{
    KVPlayer* p = player(playerId);
    // The test of the control object keeps a player who has neither object from passing, since two
    // null pointers would compare equal.
    return p && p->getVehicle() && p->getSecondaryObject() == p->getVehicle();
}

void GameClientWorld::sendObjectMessage(u8 playerId, i32 number)
{
    if (IObject* o = controlObject(playerId)) o->handleMessage(u32(number), playerId);
}

i32 GameClientWorld::nextActionSequence(u8 playerId)
{
    KVPlayer* p = player(playerId);
    kv::game::PlayerActionQueue* queue = p ? p->getActionBuffer() : nullptr;
    return queue ? queue->nextSequence : 0;
}

io::PlayerInputSnapshot GameClientWorld::expandAction(const net::PlayerAction& action)
{
    io::PlayerInputSnapshot input;
    net::decodePlayerAction(action, input);
    return input;
}

void GameClientWorld::handleInput(u8 playerId, const io::PlayerInputSnapshot& input, f32 frameTime)
{
    // The input is stored before the player handles it, so a question about his fire buttons
    // during that call already gets the new state.
    lastInputs[playerId] = input;
    if (KVPlayer* p = player(playerId)) p->handleInput(input, frameTime);
}

void GameClientWorld::handOverAction(u8 playerId, const net::PlayerAction& action)
{
    KVPlayer* local = client.getLocalPlayerObject();
    // Only the local player's actions are queued; those of any other player are dropped here.
    if (local && local->getPlayerId() == playerId) client.queueLocalAction(action);
}

// ---- cameras

world::ICamera* GameClientWorld::cameraOf(u8 playerId)
{
    KVPlayer* p = player(playerId);
    return p ? p->getCamera() : nullptr;
}

bool GameClientWorld::nextVehicleCamera(u8 playerId)
{
    world::IPlayerControlObject* vehicle = world::findPlayerControlObject(controlObject(playerId));
    // The camera list is checked first, so false tells the caller that there was nothing to switch
    // to.
    if (!vehicle || vehicle->getCameras().empty()) return false;
    vehicle->nextCamera();
    return true;
}

i32 GameClientWorld::cameraMode(u8 playerId)
{
    world::ICamera* camera = cameraOf(playerId);
    return camera ? camera->getViewMode() : 0;
}

bool GameClientWorld::setCameraMode(u8 playerId, i32 mode, bool third)
{
    world::ICamera* camera = cameraOf(playerId);
    return camera && camera->setViewMode(mode, 0, third);
}

bool GameClientWorld::cameraToggleState(u8 playerId)
{
    world::ICamera* camera = cameraOf(playerId);
    return camera && camera->getUseOutsideHudOffset();
}

bool GameClientWorld::isSpecialPredictionOn()
{
    net::NetworkableDescriptorManager* descriptors = net::networkableDescriptorManager();
    return descriptors && descriptors->specialPredictActive;
}

void GameClientWorld::updateControlTree(u8 playerId, f32 frameTime)
{
    if (IObject* control = controlObject(playerId)) net::updateObjectTree(control, frameTime, 0, false);
}

void GameClientWorld::updateObjects(f32 frameTime)
{
    if (world::IObjectManager* objects = world::objectManager())
        objects->update(frameTime, 0, ClientUpdateMode);
}

void GameClientWorld::updatePhysicsNodes(f32 frameTime)
{
    if (world::IPhysicsNodeManager* nodes = world::physics::physicsNodeManager())
        nodes->updateNodes(frameTime, 0, nullptr);
}

void GameClientWorld::raiseResponsePhysicsFlag()
{
    if (world::IResponsePhysicsManager* responses = world::physics::responsePhysicsManager())
        responses->markCandidatesDirty();
}

void GameClientWorld::updateWorldPhysics(f32 frameTime)
{
    // The grid is brought up to date before the responses run, so that they work with where the
    // objects are now.
    if (world::IObjectManager* objects = world::objectManager()) objects->updateGrid();
    if (world::IResponsePhysicsManager* responses = world::physics::responsePhysicsManager())
    {
        responses->nextFrame();
        responses->update(frameTime, nullptr);
    }
}

void GameClientWorld::updateMovingObjects(f32)
{
    // No object is moved here, and the frame time is not used. The grid only catches up with
    // positions that have already changed.
    if (world::IObjectManager* objects = world::objectManager()) objects->updateGrid();
}

void GameClientWorld::physicsNodesOfPlayer(u8 playerId, f32 frameTime)
{
    if (IObject* control = controlObject(playerId)) net::forEachPhysicsNodeInTree(control, false, frameTime);
}

void GameClientWorld::responsePhysicsOfPlayer(u8 playerId, f32 frameTime)
{
    if (IObject* control = controlObject(playerId))
        net::forEachResponsePhysicsInTree(control, false, frameTime);
}

void GameClientWorld::setCameraTransform(u8 playerId, IObject* object)
{
    world::ICamera* camera = cameraOf(playerId);
    const Mat4* placement = object ? object->getAbsoluteMatrix() : nullptr;
    // An object that is null or has no matrix gives the identity, the same placement that
    // resetCameraTransform sets.
    if (camera) camera->setExternPlacement(placement ? *placement : Mat4::identity());
}

void GameClientWorld::resetCameraTransform(u8 playerId)
{
    if (world::ICamera* camera = cameraOf(playerId)) camera->setExternPlacement(Mat4::identity());
}

f32 GameClientWorld::fieldOfView()
{
    KVPlayer* local = client.getLocalPlayerObject();
    rend::IRenderView* view = local ? local->getRenderView() : nullptr;
    // Zero stands for having no view and is not an angle, so it should not be handed back to
    // setFieldOfView as a saved value.
    return view ? view->getFieldOfView() : 0.0f;
}

void GameClientWorld::setFieldOfView(f32 fieldOfView)
{
    KVPlayer* local = client.getLocalPlayerObject();
    if (rend::IRenderView* view = local ? local->getRenderView() : nullptr) view->setFieldOfView(fieldOfView);
}

// ---- vehicles

bool GameClientWorld::hasPlayer(u8 playerId)
{
    return player(playerId) != nullptr;
}

i32 GameClientWorld::localPlayerId()
{
    KVPlayer* local = client.getLocalPlayerObject();
    return local ? local->getPlayerId() : -1;
}

bool GameClientWorld::isRemote(u8 playerId)
{
    KVPlayer* p = player(playerId);
    return p && p->isRemote();
}

IObject* GameClientWorld::controlObject(u8 playerId)
{
    KVPlayer* p = player(playerId);
    // Despite its name, getVehicle gives whatever the player controls now, which can also be his
    // secondary object.
    return p ? p->getVehicle() : nullptr;
}

void GameClientWorld::setSecondaryObject(u8 playerId, IObject* object)
{
    if (KVPlayer* p = player(playerId)) p->setSecondaryObject(object);
}

IObject* GameClientWorld::objectByNetId(u16 netId)
{
    net::NetworkableDescriptorManager* descriptors = net::networkableDescriptorManager();
    return descriptors ? descriptors->getObject(netId) : nullptr;
}

IObject* GameClientWorld::enclosingVehicle(IObject* object)
{
    // The search begins with the object itself and the nearest match wins. For something inside a
    // seat that has the control interface, the result is the seat and not the hull around it;
    // rootOf gives the top of the tree.
    for (IObject* o = object; o; o = o->getParent())
        if (vehicleInterface(o)) return o;
    return nullptr;
}

bool GameClientWorld::grantsTargetView(IObject* vehicle)
{
    return kv::game::isArtilleryPosition(vehicle);
}

IObject* GameClientWorld::rootOf(IObject* object)
{
    return object ? object->getRootParent() : nullptr;
}

void GameClientWorld::seat(IObject* vehicle, u8 playerId)
{
    world::IPlayerControlObject* control = vehicleInterface(vehicle);
    KVPlayer* p = player(playerId);
    // Nothing happens unless the object can be controlled and the player is known.
    if (control && p) control->setPlayer(p);
}

void GameClientWorld::unseat(IObject* vehicle, u8, bool leaveFlag)
{
    world::IPlayerControlObject* control = vehicleInterface(vehicle);
    if (!control) return;
    // The player id is not looked at: whoever is in the seat is put out. The flag selects
    // releasePlayer, which destroyRequestedObject also uses for a driver; without it the seat is
    // emptied with removePlayer, as letGoOfSeats does.
    if (leaveFlag)
        control->releasePlayer();
    else
        control->removePlayer();
}

void GameClientWorld::setFirstPerson(IObject* soldier)
{
    if (world::ISoldierViews* views = world::soldierViews()) views->setFirstPerson(soldier, true);
}

bool GameClientWorld::hasClearNetworkMark(IObject* object)
{
    net::INetworkable* n = net::networkableOf(object);
    return n && n->getMark() == 0;
}

void GameClientWorld::activateTree(IObject* object)
{
    net::activateObjectTree(object, false);
}

void GameClientWorld::deactivateTree(IObject* object)
{
    net::deactivateObjectTree(object, false);
}

void GameClientWorld::resetTree(IObject* object)
{
    net::resetObjectTree(object, false);
}

void GameClientWorld::showObject(IObject* object)
{
    net::showObject(object);
}

void GameClientWorld::hideObject(IObject* object)
{
    net::hideObject(object);
}

void GameClientWorld::onEnterVehicle(IObject* controlObject, bool isLocalPlayer)
{
    clientMenuHost().onEnterVehicle(controlObject, isLocalPlayer);
}

void GameClientWorld::onExitVehicle(IObject* controlObject, bool isLocalPlayer)
{
    clientMenuHost().onExitVehicle(controlObject, isLocalPlayer);
}

void GameClientWorld::setTargetViewFlag(bool on)
{
    clientMenuHost().setTargetViewFlag(on);
}

void GameClientWorld::clearSpotFlag()
{
    clientMenuHost().clearSpotFlag();
}

IObject* GameClientWorld::findObject(i32 objectId)
{
    world::IObjectManager* objects = world::objectManager();
    // The id is signed so that a negative number can mean no object. It has to be caught before
    // the cast, which would turn -1 into 4294967295.
    if (!objects || objectId < 0) return nullptr;
    const auto* all = objects->getObjects();
    auto it = all ? all->find(u32(objectId)) : decltype(all->end()){};
    // The object map answers first. The manager's own lookup is the fallback when the map lacks
    // the id or there is no map.
    if (all && it != all->end()) return it->second;
    return objects->getObjectById(u32(objectId));
}

u16 GameClientWorld::netIdOf(IObject* object)
{
    net::INetworkable* n = net::networkableOf(object);
    // Zero means no network id, which is also how registerAt and describePlayer read it.
    return n ? n->getNetworkId() : 0;
}
} // namespace kv::session
