/*
 * Answers the AI's questions by forwarding each one to the stored player pointer, with a fixed
 * fallback when a link in the chain is missing. Some answers come straight from IPlayer, others
 * need the KVPlayer that KVPlayer::from finds, and setters do nothing without their target.
 * Nothing is cached here, so an answer is as current as the player itself. Only removeFromGame
 * changes the handle.
 */
#include "ai/AiObjectHandle.h"

#include "ENGINE/RendPCDX8/RenderView.h"
#include "game/Game.h"
#include "game/KVPlayer.h"
#include "session/server/IGameServer.h"
#include "world/IObject.h"
#include "world/IObjectTemplate.h"

namespace vesk::tyr3::ai
{
using kv::game::KVPlayer;

namespace
{
IBase* aiUnitOf(world::IObject* object)
{
    return object ? object->getComponent(world::ComponentId::AiUnitPart, world::ComponentId::AiUnitPart) : nullptr;
}
} // namespace

// No copy is made: the reference is to the matrix getAbsoluteMatrix points at, so a caller that
// needs the value later must copy it.
const Mat4& AiObjectHandle::getTransform() const
{
    world::IObject* view = player ? player->getVehicle() : nullptr;
    const Mat4* m = view ? view->getAbsoluteMatrix() : nullptr;
    return m ? *m : Mat4::identity();
}

i32 AiObjectHandle::getId() const
{
    return player ? player->getPlayerId() : -1;
}

i32 AiObjectHandle::getOperatedIndex() const
{
    // The input id counts only while there is a vehicle; on foot the answer is -1 whatever
    // getInputId holds.
    return player && player->getVehicle() ? player->getInputId() : -1;
}

bool AiObjectHandle::isAlive() const
{
    KVPlayer* p = KVPlayer::from(player);
    // A player that is no KVPlayer counts as alive while it is spawned.
    return p ? p->isAlive() : player && player->isSpawned();
}

void AiObjectHandle::setGroup(i32 group)
{
    if (KVPlayer* p = KVPlayer::from(player)) p->setSpawnGroup(group);
}

i32 AiObjectHandle::getGroup() const
{
    KVPlayer* p = KVPlayer::from(player);
    return p ? p->getSpawnGroup() : 0;
}

void AiObjectHandle::setGroupValue(i32 value)
{
    // The value is kept unsigned and cast back in getGroupValue, so -1 is stored as 4294967295 and
    // reads as -1 again.
    if (player) player->setUserValue(u32(value));
}

i32 AiObjectHandle::getGroupValue() const
{
    return player ? i32(player->getUserValue()) : 0;
}

IBase* AiObjectHandle::getAiUnit() const
{
    KVPlayer* p = KVPlayer::from(player);
    return p ? aiUnitOf(p->getSecondaryObject()) : nullptr;
}

IBase* AiObjectHandle::getOperatedAiUnit() const
{
    if (!player) return nullptr;
    if (world::IObject* vehicle = player->getVehicle()) return aiUnitOf(vehicle);
    // A living player who drives nothing operates his own soldier.
    KVPlayer* p = KVPlayer::from(player);
    return p && p->isAlive() ? aiUnitOf(p->getSecondaryObject()) : nullptr;
}

namespace
{
rend::IRenderView* viewOf(IPlayer* player)
{
    KVPlayer* p = KVPlayer::from(player);
    return p ? p->getRenderView() : nullptr;
}
} // namespace

f32 AiObjectHandle::getFieldOfView() const
{
    rend::IRenderView* view = viewOf(player);
    return view ? view->getFieldOfView() : 0.0f;
}

f32 AiObjectHandle::getProjectionScale() const
{
    rend::IRenderView* view = viewOf(player);
    return view ? view->getZoom() : 1.0f;
}

f32 AiObjectHandle::getViewDistance() const
{
    rend::IRenderView* view = viewOf(player);
    return view ? view->getFarPlane() : 0.0f;
}

void AiObjectHandle::setViewDistance(f32 distance)
{
    if (rend::IRenderView* view = viewOf(player)) view->setFarPlane(distance);
}

i32 AiObjectHandle::getTeam() const
{
    return player ? player->getTeam() : 0;
}

void AiObjectHandle::setTeam(i32 team)
{
    if (KVPlayer* p = KVPlayer::from(player)) p->setTeam(team);
}

i32 AiObjectHandle::getBulletsFired(world::IObject* weapon) const
{
    KVPlayer* p = KVPlayer::from(player);
    world::IObjectTemplate* t = weapon ? weapon->getTemplate() : nullptr;
    if (!p || !t) return 0;
    const auto& counts = p->getRoundBulletsFired();
    // Counts are keyed by template id, so two weapons made from one template share a count.
    auto it = counts.find(t->getId());
    return it == counts.end() ? 0 : i32(it->second);
}

void AiObjectHandle::setName(const std::string& name)
{
    if (player) player->setName(name);
}

bool AiObjectHandle::removeFromGame()
{
    kv::game::IGame* game = kv::game::currentGameObject();
    kv::session::IGameServer* server = kv::session::gameServerOf(game);
    if (!player || !server) return false;
    IPlayer* p = player;
    // Emptied before the call because the server frees the player; the local copy carries the
    // pointer over. The handle stays empty even if removePlayer answers false.
    player = nullptr;
    return server->removePlayer(p);
}
} // namespace vesk::tyr3::ai
