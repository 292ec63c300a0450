/*
 * Keeps one participant's link to the world: the object it drives, the camera it looks through and
 * the objects marked as its own on the network. Input goes to the driven object, altered first
 * when a free-look camera is in use. Changing the vehicle swaps messages and camera first, then
 * gives up the old claims and makes new ones. Team changes and request markers reach the rest of
 * the game through replaceable hooks. The player is reference counted and deletes itself at the
 * last release.
 */
#include "game/KVPlayer.h"

#include "ENGINE/RendPCDX8/RenderView.h"
#include "foundation/Log.h"
#include "foundation/Timer.h"
#include "game/Game.h"
#include "game/rules/ObjectSpawner.h"
#include "game/rules/RuleObjectGame.h"
#include "input/InputVocabulary.h"
#include "input/PlayerInputSnapshot.h"
#include "world/FreeCamera.h"
#include "world/IArmor.h"
#include "world/ICamera.h"
#include "world/PlayerManager.h"

#include <new>

namespace kv::game
{
using namespace vesk::tyr3;
namespace world = vesk::tyr3::world;

namespace
{
class NullPlayerHooks final : public IPlayerHooks
{
public:
    void localTeamChanged() override {}
    f64 gameClock() override
    {
        auto* game = dynamic_cast<Game*>(currentGameObject());
        return game ? game->getGameClock() : 0.0;
    }
};
NullPlayerHooks gNullHooks;
IPlayerHooks* gHooks = &gNullHooks;

world::IPlayerManager* players()
{
    return world::playerManager();
}

// Answers 0 for a missing object or template, which matches neither class that claim looks for.
u32 templateClassOf(world::IObject* o)
{
    world::IObjectTemplate* t = o ? o->getTemplate() : nullptr;
    return t ? t->getClassId() : 0;
}
} // namespace

IPlayerHooks& playerHooks()
{
    return *gHooks;
}

void setPlayerHooks(IPlayerHooks* hooks)
{
    gHooks = hooks ? hooks : &gNullHooks;
}

KVPlayer::KVPlayer() : writer(*this)
{
    history.allocate();
    // A failed allocation is logged and the player lives on without a queue, so users of
    // getActionBuffer must test for null.
    actionBuffer.reset(new (std::nothrow) PlayerActionQueue);
    if (!actionBuffer) KV_LOG_ERROR << "Failed to create actionBuffer";
}

KVPlayer::~KVPlayer()
{
    setRenderView(nullptr);
}

void KVPlayer::setRenderView(vesk::tyr3::rend::IRenderView* view)
{
    // The new view is referenced before the old one is released; otherwise setting the same view
    // again could destroy it in between.
    if (view) view->addRef();
    if (renderView) renderView->release();
    renderView = view;
}

KVPlayer* KVPlayer::from(vesk::tyr3::IPlayer* player)
{
    // The class id stands in for a dynamic cast, so no other player class may answer with this id.
    return player && player->getClassId() == ClassId ? static_cast<KVPlayer*>(player) : nullptr;
}

u32 KVPlayer::release()
{
    const u32 count = --refCount;
    if (count == 0) delete this;
    return count;
}

IBase* KVPlayer::queryInterface(u32 iid)
{
    // The pointer is returned without adding a reference. The script writer is a member that
    // forwards its counting to the player, so holding it keeps the player alive.
    if (iid == IBase::IID || iid == vesk::tyr3::IPlayer::IID) return static_cast<vesk::tyr3::IPlayer*>(this);
    if (iid == world::IConScriptWriter::IID) return &writer;
    return nullptr;
}

void KVPlayer::setName(const std::string& newName)
{
    world::IPlayerManager* m = players();
    if (m)
    {
        if (m->findPlayer(newName)) return; // taken, by this player too
        // Runs while name still holds the old text.
        m->renamePlayer(this, newName);
    }
    name = newName;
}

bool KVPlayer::testFlags(const PlayerFlagPair& pair)
{
    return (flags & pair.set) == pair.set && (flags & pair.clear) == 0;
}

void KVPlayer::handleInput(const io::PlayerInputSnapshot& inputs, f32 dt)
{
    // Without a vehicle the use key is ignored too.
    if (!vehicle) return;
    // The use key asks the spawners in reach for their vehicle.
    if (inputs.isActive(io::c_PIUse) && ruleObjectGame().isServer()) requestSpawnerUse(this);
    if (vehicle == body || !camera || !camera->getToggleMouseLook())
    {
        vehicle->handleInput(this, &inputs, dt);
        return;
    }
    // A free-look camera: the mouse turns the view while mouse look is held, else the vehicle.
    io::PlayerInputSnapshot copy = inputs;
    // Works on a copy because the caller's snapshot is const. With mouse look at 1.0 the steering
    // axes that were set become 0 and the look axes pass; at 0.5 or below the look axes become 0
    // and steering passes.
    if (copy.isSet(io::c_PIMouseLook) && copy.values[io::c_PIMouseLook] > 0.5f)
    {
        for (io::PlayerInputId axis : {io::c_PIYaw, io::c_PIPitch, io::c_PIRoll})
            if (copy.isSet(axis)) copy.values[axis] = 0.0f;
    }
    else
    {
        copy.setInput(io::c_PIMouseLookX, 0.0f);
        copy.setInput(io::c_PIMouseLookY, 0.0f);
    }
    vehicle->handleInput(this, &copy, dt);
}

bool KVPlayer::setVehicle(world::IObject* object, i32 newInputId)
{
    // The same object with another input id is not a repeat: it goes through the full leave and
    // take below.
    if (object == vehicle && newInputId == inputId) return true;
    if (!object && !vehicle) return true;
    attach(object, newInputId);
    // Works from the claimed list, not from vehicle, so it still finds the old objects after
    // attach. An object in both trees is briefly unowned and then claimed again.
    releaseClaims();
    if (vehicle) claim(vehicle);
    return true;
}

void KVPlayer::attach(world::IObject* object, i32 newInputId)
{
    world::IPlayerControlObject* control = world::findPlayerControlObject(object);
    // An object that cannot be controlled or has no camera leaves the player without vehicle and
    // camera, though the input id is still taken over.
    if (!object || !control || control->getCameras().empty())
    {
        inputId = newInputId;
        vehicle = nullptr;
        camera = nullptr;
        return;
    }
    const u32 self = u32(playerId);
    // Each side hears the position it concerns: the old one with the old id, the new one
    // with the new.
    if (vehicle)
    {
        vehicle->handleMessage(PlayerVehicleMessage::Leave, self);
        vehicle->handleMessage(PlayerVehicleMessage::Left, self);
    }
    inputId = newInputId;
    vehicle = object;
    vehicle->handleMessage(PlayerVehicleMessage::Take, self);
    vehicle->handleMessage(PlayerVehicleMessage::Taken, self);
    // Set after the messages, so a camera chosen by a handler during them is replaced by the first
    // one.
    camera = control->getCameras().front();
}

void KVPlayer::releaseClaims()
{
    // The list holds plain pointers, so claimed objects must still exist when the vehicle changes.
    for (world::IObject* o : claimedObjects)
    {
        IBase* networkable =
            o->getComponent(world::ComponentId::Networkable, world::ComponentId::Networkable);
        if (auto* owner = queryInterfaceAs<INetworkableOwnership>(networkable)) owner->setOwningPlayerId(-1);
    }
    claimedObjects.clear();
}

void KVPlayer::claim(world::IObject* object)
{
    if (IBase* networkable =
            object->getComponent(world::ComponentId::Networkable, world::ComponentId::Networkable))
    {
        if (auto* owner = queryInterfaceAs<INetworkableOwnership>(networkable))
            owner->setOwningPlayerId(playerId);
        claimedObjects.push_back(object);
    }
    for (world::IObject* child = object->getFirstChild(); child; child = child->getNextSibling())
    {
        const u32 kind = templateClassOf(child);
        const bool isControl = queryInterfaceAs<world::IPlayerControlObject>(child) != nullptr;
        // Soldiers are claimed even when they are controls themselves, flags only when they are
        // not. Other children are not entered, so a soldier below one of them stays unclaimed.
        if (kind == SoldierClassId || (!isControl && kind == FlagClassId)) claim(child);
    }
}

world::FreeCamera* KVPlayer::getFreeCamera()
{
    return dynamic_cast<world::FreeCamera*>(entryPointObject);
}

PlayerRanking KVPlayer::getRanking()
{
    // The join time is negated so that a larger value is better, as with score: joins at 10 and 50
    // seconds give -10 and -50.
    return {round.score, round.kills, round.deaths, -joinedTime};
}

bool KVPlayer::printScript(io::Stream* out)
{
    return world::writePlayerScript(out, *this, "KVPlayer");
}

void KVPlayer::setTeam(i32 newTeam)
{
    // Compared before the assignment, so setting the same team again keeps the chosen spawn group.
    if (newTeam != team) spawnGroup = 0;
    team = newTeam;
    world::IPlayerManager* m = players();
    // Called after team is stored, so the hook sees the new value; it runs even if the team did
    // not change.
    if (m && m->getLocalPlayer() == this) playerHooks().localTeamChanged();
}

void KVPlayer::setEntryPointObject(world::IObject* object)
{
    if (world::IPlayerControlObject* control = world::findPlayerControlObject(object))
        control->setPlayer(this);
    entryPointObject = object;
}

void KVPlayer::setJoined(bool on)
{
    joined = on;
    // Clearing the flag keeps the last join time.
    if (on) joinedTime = getTime();
}

void KVPlayer::mark(bool raise, bool& flag, f64& time)
{
    // Lowering needs no local player and works for any team.
    if (!raise)
    {
        flag = false;
        time = 0.0;
        return;
    }
    world::IPlayerManager* m = players();
    vesk::tyr3::IPlayer* local = m ? m->getLocalPlayer() : nullptr;
    // A refused raise leaves an earlier marker and its time as they were; an accepted one renews
    // the time.
    if (!local || local->getTeam() != team) return;
    time = playerHooks().gameClock();
    flag = true;
}

void KVPlayer::markMedicRequest(bool raise)
{
    mark(raise, medicRequest, medicRequestTime);
}

void KVPlayer::markRepairRequest(bool raise)
{
    mark(raise, repairRequest, repairRequestTime);
}

f32 KVPlayer::getVehicleHp()
{
    auto* armor = vehicle ? interfaceCast<world::IArmor>(
                                vehicle->getComponent(world::ComponentId::Armor, world::IArmor::IID))
                          : nullptr;
    // -1 keeps a missing vehicle or armour distinct from 0 hit points.
    return armor ? armor->getHitPoints() : -1.0f;
}

void KVPlayer::setVehicleHp(f32 value)
{
    auto* armor = vehicle ? interfaceCast<world::IArmor>(
                                vehicle->getComponent(world::ComponentId::Armor, world::IArmor::IID))
                          : nullptr;
    if (armor) armor->setHitPoints(value);
}
} // namespace kv::game
