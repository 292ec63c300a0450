// What a player steers on the game server: entering and leaving player control objects
// (soldier, vehicle seat, free camera), the use action and the seat change, and what the
// ready clients and the server's own screen hear of them.
#include "session/server/GameServer.h"

#include "foundation/Log.h"
#include "game/KVPlayer.h"
#include "game/classes/GameClassIds.h"
#include "game/classes/GameObjectHelpers.h"
#include "game/soldier/KVSoldier.h"
#include "game/vehicles/PlayerControlObject.h"
#include "net/replication/ObjectMessages.h"
#include "net/replication/ObjectTreeWalks.h"
#include "session/server/ServerRuleHooks.h"
#include "session/server/ServerServices.h"
#include "world/IObjectTemplate.h"
#include "world/ObjectTreeSearch.h"
#include "world/PlayerControl.h"
#include "world/physics/PhysicsNode.h"

#include <algorithm>

namespace kv::session
{
using namespace vesk::tyr3;
using vesk::tyr3::IPlayer;
using kv::game::KVPlayer;
using kv::game::KVSoldier;
using kv::game::templateClassIdOf;
namespace ClassIds = kv::game::ClassIds;

namespace
{
// Game-clock seconds between two use actions of a player.
constexpr f32 UseInterval = 1.0f;
// Distance limit for both bot searches in useVehicle: the vehicle chosen for him and the open
// search while spawning. In nearestEntryPointOf a point exactly 15 away still counts.
constexpr f32 BotEntryRadius = 15.0f;

IObject* objectOf(world::IPlayerControlObject* control)
{
    return queryInterfaceAs<IObject>(control);
}

// The first player of the manager's list who is not remote: the one at the server's screen.
IPlayer* screenPlayer()
{
    world::IPlayerManager* m = world::playerManager();
    if (!m) return nullptr;
    for (IPlayer* p : m->getPlayers())
        if (!p->isRemote()) return p;
    return nullptr;
}

// The server's screen follows its player's vehicle: his own change, or one in his vehicle.
void notifyScreen(IPlayer* p, bool entering)
{
    IPlayer* local = screenPlayer();
    if (!local) return;
    // Both callers have already changed the control, so this is what the player holds after the
    // change.
    IObject* control = p->getVehicle();
    IObject* localControl = local->getVehicle();
    // Seats of one vehicle hang under the same root parent, so a gunner at the server's screen
    // also hears of a change in the driver's seat. Two players without a vehicle share nothing.
    const bool sharesVehicle =
        control && localControl && control->getRootParent() == localControl->getRootParent();
    if (local != p && !sharesVehicle) return;
    if (entering)
        serverMenuHost().onEnterVehicle(control, local == p);
    else
        serverMenuHost().onExitVehicle(control, local == p);
}

// The team a vehicle belongs to (0: nobody's); a soldier or camera belongs to nobody.
i32 vehicleTeam(IObject* o)
{
    // Looked up from the root, so that any part of a vehicle answers with the team of the whole.
    kv::game::PlayerControlObject* position = kv::game::enclosingPosition(o ? o->getRootParent() : nullptr);
    return position ? position->getTeam() : 0;
}

// The entry point of the vehicle position nearest to the position within the radius, or null;
// the entry points of the further positions nested in it lead into those.
IObject* nearestEntryPointOf(IObject* vehicle, const Vec3& position, f32 radius)
{
    IObject* best = nullptr;
    // One variable is both the limit and the best distance so far. With radius 15 and points met
    // at 12, 13 and 9, the first lowers it to 12, the second is skipped and the third wins.
    f32 bestDistance = radius;
    std::vector<IObject*> open{vehicle};
    while (!open.empty())
    {
        IObject* o = open.back();
        open.pop_back();
        // A nested position is dropped with its whole subtree. The starting vehicle is exempt, as
        // the walk would otherwise end at once when it is a control object itself.
        if (o != vehicle && queryInterfaceAs<world::IPlayerControlObject>(o)) continue;
        for (IObject* c = o->getFirstChild(); c; c = c->getNextSibling())
            open.push_back(c);
        if (templateClassIdOf(o) != world::TemplateClassId::EntryPoint) continue;
        const f32 d = (*o->getAbsolutePosition() - position).length();
        if (d > bestDistance) continue;
        best = o;
        bestDistance = d;
    }
    return best;
}

// Refuses a dead KVSoldier and nothing else: null or an object of another class fails the cast and
// counts as able to act.
bool canAct(IObject* soldier)
{
    auto* s = dynamic_cast<KVSoldier*>(soldier);
    return !s || !s->isDead;
}
} // namespace

// Puts the player in control of the position found from the object. A nonzero notify also records
// what he now controls as his secondary object, the one he returns to on leaving a vehicle, and
// chooses which of the two messages the clients get. The use action and the seat change pass 0, so
// the soldier stays recorded.
bool GameServer::enterVehicle(IPlayer* player, IObject* object, i32 notify)
{
    KVPlayer* p = KVPlayer::from(player);
    world::IPlayerControlObject* control = object ? world::findPlayerControlObject(object) : nullptr;
    if (!p || !control) return false;
    // Must come before setPlayer: afterwards the position has a player and this test for an empty
    // one would fail.
    if (!control->getPlayer())
        if (IObject* related = serverRuleHooks().relatedObject(objectOf(control))) destroyObjects(related);
    control->setPlayer(p);
    // The controlled tree leaves the world's own simulation: the player's inputs drive it.
    IObject* controlled = p->getVehicle();
    // Undone by activateObjectTree in exitVehicle.
    if (controlled) net::deactivateObjectTree(controlled, false);
    if (notify)
    {
        p->setSecondaryObject(controlled);
        if (!p->isRemote() && templateClassIdOf(object) == ClassIds::KVSoldier)
            if (auto* soldier = dynamic_cast<KVSoldier*>(object)) soldier->setFirstPerson(true);
    }
    notifyScreen(p, true);
    const u16 networkId = networkIdOf(controlled);
    // The messages name the object by its network id, so with 0 there is nothing to post. The
    // server's screen has been told by then.
    if (networkId == 0) return false;
    // The player's own client gets the state of what he controls whatever its range.
    markControlledInScope(p, controlled, true);
    if (notify)
    {
        net::EnterVehicleMessage entered;
        entered.playerId = u8(p->getPlayerId());
        entered.netId = networkId;
        postToReadyClients(entered);
    }
    else
    {
        net::EnterVehicleNoticeMessage entered;
        entered.playerId = u8(p->getPlayerId());
        entered.netId = networkId;
        postToReadyClients(entered);
    }
    ServerRuleHooks& hooks = serverRuleHooks();
    if (hooks.aiActive() && p->isBot()) hooks.botEntered(p->getPlayerId());
    return true;
}

// Takes the player out of what he controls. If he is alive with a soldier to return to,
// removePlayer is used; otherwise releasePlayer, and whatever he controls next is deactivated and
// reset. The clients learn which case it was from the message's flag.
bool GameServer::exitVehicle(IPlayer* player)
{
    KVPlayer* p = KVPlayer::from(player);
    if (!p) return false;
    IObject* vehicle = p->getVehicle();
    // Has to use the vehicle read before the control changes, since getVehicle may answer
    // differently afterwards.
    if (vehicle) net::activateObjectTree(vehicle, false);
    world::IPlayerControlObject* control = world::findPlayerControlObject(vehicle);
    if (!control) return false;
    // The scope mark set on entering is cleared for a vehicle but kept when he leaves his
    // secondary object.
    if (vehicle != p->getSecondaryObject()) markControlledInScope(p, vehicle, false);
    // The local player's view of another object ends with the vehicle he viewed it from.
    if (p == kv::game::getLocalPlayer() && attachedViewObjectId != -1) attachLocalView(-1);

    IObject* soldier = p->getSecondaryObject();
    // Being alive is not enough: without a secondary object, or with a free camera as one, there
    // is no soldier to step back into.
    const bool leftAlive =
        p->isAlive() && soldier && templateClassIdOf(soldier) != world::TemplateClassId::FreeCamera;
    IObject* handedOn = nullptr;
    if (!leftAlive)
    {
        control->releasePlayer();
        if (IObject* now = p->getVehicle())
        {
            net::deactivateObjectTree(now, false);
            net::resetObjectTree(now, false);
        }
    }
    else
    {
        IObject* exitPoint = world::findObjectOfClass(vehicle, ClassIds::SeatObject, 0);
        control->removePlayer();
        IObject* related = exitPoint ? nullptr : serverRuleHooks().relatedObject(objectOf(control));
        // Only noted here. The destruction waits until the exit message has been posted.
        if (related && (related->flags & world::ObjectFlags::IsDisabled) != 0) handedOn = related;
    }
    notifyScreen(p, false);
    net::ExitVehicleMessage left;
    left.playerId = u8(p->getPlayerId());
    left.flag = leftAlive;
    postToReadyClients(left);
    if (handedOn) destroyObjects(handedOn);
    markControlledInScope(p, p->getVehicle(), true);
    ServerRuleHooks& hooks = serverRuleHooks();
    if (hooks.aiActive() && vehicle) hooks.vehicleLeft(vehicle);
    if (hooks.aiActive() && p->isBot()) hooks.botLeftVehicle(p->getPlayerId(), vehicle);
    return true;
}

void GameServer::markControlledInScope(kv::game::KVPlayer* player, IObject* controlled, bool on)
{
    // Only a remote player has a client to mark for, so the local one becomes -1 and is turned
    // away. The player id doubles as the connection id and must fit a byte: 256 would wrap to 0
    // and reach another client.
    const i32 id = player && player->isRemote() ? player->getPlayerId() : -1;
    if (id < 0 || id > 0xFF || !controlled) return;
    if (net::NetStreamConnection* endpoint = getConnection(u8(id)))
        setTreeAlwaysInScope(endpoint, controlled->getRootParent(), on);
}

// One action with three outcomes: a player in a vehicle gets out, one on foot enters the entry
// point found, and a human who finds a bot in the place may be given its seat. The spawning flag
// matters for bots alone.
void GameServer::useVehicle(IPlayer* player, bool spawning)
{
    KVPlayer* p = KVPlayer::from(player);
    if (!p) return;
    const f32 now = f32(gameTime);
    // After a change at 10.0 a use at 10.6 is ignored and one at 11.0 is accepted. Just a
    // successful exit or entry stores the time, so a failed try can be repeated at once.
    if (now - p->getLastVehicleChangeTime() < UseInterval) return;
    IObject* control = p->getVehicle();
    IObject* soldier = p->getSecondaryObject();

    // Controlling something other than the secondary object means he sits in a vehicle; on foot
    // the two are the same soldier.
    if (control && control != soldier)
    {
        if (templateClassIdOf(control) != world::IPlayerControlObject::TemplateClassId) return;
        kv::game::PlayerControlObject* position = kv::game::enclosingPosition(control);
        if (position && !position->canExit()) return;
        // Read before the exit, because the vehicle's velocity is still needed once the player no
        // longer controls it.
        IObject* root = control->getRootParent();
        if (!exitVehicle(p)) return;
        p->setLastVehicleChangeTime(now);
        if (!soldier || p->getVehicle() != soldier) return;
        world::IPhysicsNode* from = world::physics::physicsNodeOf(root);
        world::IPhysicsNode* to = world::physics::physicsNodeOf(soldier);
        const f32 factor = position ? position->getPcoTemplate()->exitSpeedMod : 1.0f;
        // The soldier keeps part of the vehicle's motion: a velocity of (20, 0, 0) with an
        // exitSpeedMod of 0.5 gives him (10, 0, 0).
        if (from && to) to->setVelocity(from->getVelocity() * factor);
        return;
    }

    if (templateClassIdOf(soldier) == ClassIds::KVSoldier && !canAct(soldier)) return;
    const Vec3 at = control ? *control->getAbsolutePosition() : Vec3();
    ServerRuleHooks& hooks = serverRuleHooks();
    const bool bot = hooks.aiActive() && p->isBot();
    EntryPointSearch found;
    if (bot && !spawning)
    {
        IObject* chosen = hooks.vehicleForBot(p);
        found.entryPoint = chosen ? nearestEntryPointOf(chosen, at, BotEntryRadius) : nullptr;
    }
    else if (bot)
        found = hooks.findEntryPoint(p->getTeam(), at, BotEntryRadius);
    else
        found = hooks.findEntryPointForPlayer(p->getTeam(), at);

    if (found.entryPoint)
    {
        IObject* root = found.entryPoint->getRootParent();
        const i32 team = vehicleTeam(root);
        // Team 0 is open to both sides; a vehicle of team 2 turns away a player of team 1.
        if (!world::findPlayerControlObject(root) || (team != 0 && team != p->getTeam())) return;
        if (enterVehicle(p, found.entryPoint, 0)) p->setLastVehicleChangeTime(now);
        return;
    }
    if (!hooks.aiActive() || p->isBot() || !found.occupied) return;
    world::IPlayerControlObject* taken = world::findPlayerControlObject(found.occupied);
    IPlayer* occupant = taken ? taken->getPlayer() : nullptr;
    if (occupant && occupant->isBot()) hooks.giveSeatToHuman(p, occupant);
}

// Moves the player to another position of the same vehicle by a full exit and entry. The seat is a
// key of the root position's control map. True means that he entered the new seat here.
bool GameServer::changeSeat(IPlayer* player, i32 seat)
{
    KVPlayer* p = KVPlayer::from(player);
    IObject* control = p ? p->getVehicle() : nullptr;
    kv::game::PlayerControlObject* position = kv::game::enclosingPosition(control);
    if (!position || position->getControlIndex() == seat) return false;
    const std::vector<i32>& allowed = position->getPcoPosIds();
    // An empty list allows every seat; with {1, 3} a request for 2 is refused.
    if (!allowed.empty() && std::find(allowed.begin(), allowed.end(), seat) == allowed.end()) return false;
    kv::game::PlayerControlObject* root = kv::game::enclosingPosition(control->getRootParent());
    if (!root) return false;
    auto entry = root->getControlMap().find(seat);
    world::IPlayerControlObject* target = entry == root->getControlMap().end() ? nullptr : entry->second;
    if (!target) return false;
    if (IPlayer* occupant = target->getPlayer())
    {
        ServerRuleHooks& hooks = serverRuleHooks();
        // The hook handles the exchange with the bot, and the answer stays false because no move
        // was made here.
        if (hooks.aiActive() && !p->isBot() && occupant->isBot()) hooks.giveSeatToHuman(p, occupant);
        return false;
    }
    // With 0 stored, the interval test in useVehicle passes once the game clock has reached 1, so
    // a seat change does not delay the next use action.
    p->setLastVehicleChangeTime(0.0f);
    exitVehicle(p);
    p->setLastVehicleChangeTime(0.0f);
    return enterVehicle(p, objectOf(target), 0);
}
} // namespace kv::session
