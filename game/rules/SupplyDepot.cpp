/*
 * Keeps a depot's stocks, hands them out on the game server and answers the HUD with similar team
 * and reach tests. The constructor fills the stocks, init enters the depot in the manager's
 * registry, and update turns the game clock into ticks. A tick first regains stock and works out
 * what is due, then walks the players and vehicles, which draw on the shared stocks in turn. The
 * stock, due and timer arrays match the template's lists by index, so those lists must keep their
 * length while a depot built from them is ticking.
 */
#include "game/rules/SupplyDepot.h"

#include "foundation/Random.h"
#include "game/KVPlayer.h"
#include "game/classes/GameObjectHelpers.h"
#include "game/rules/VehicleEntry.h"
#include "game/vehicles/PlayerControlObject.h"
#include "game/weapons/KVFireArms.h"
#include "game/weapons/WeaponGame.h"
#include "world/IArmor.h"
#include "world/IObjectManager.h"
#include "world/ObjectTemplateManager.h"
#include "world/PlayerControl.h"

#include <algorithm>
#include <new>

namespace kv::game
{
using namespace vesk::tyr3;

namespace
{
// Compared exactly: a stock of -1 is neither regained nor drawn down. healthStock, a whole number,
// uses -1 the same way.
constexpr f32 Unlimited = -1.0f;

bool isSoldier(IObject* o)
{
    return templateClassIdOf(o) == ClassIds::KVSoldier;
}

// The player's soldier, on foot or inside a vehicle; null without one.
IObject* soldierOfPlayer(IPlayer* p)
{
    if (!p) return nullptr;
    if (IObject* controlled = p->getVehicle(); isSoldier(controlled)) return controlled;
    // In a vehicle the controlled object is not the soldier, who is then found as the player's
    // secondary object.
    KVPlayer* player = KVPlayer::from(p);
    IObject* body = player ? player->getSecondaryObject() : nullptr;
    return isSoldier(body) ? body : nullptr;
}

// The root of the vehicle the player controls; null on foot or without an object.
IObject* vehicleRootOf(IPlayer* p)
{
    IObject* controlled = p ? p->getVehicle() : nullptr;
    if (!controlled || isSoldier(controlled)) return nullptr;
    // The player may control a position further down the tree, while serveVehicles deals with
    // roots.
    return controlled->getRootParent();
}

i32 vehicleTeam(IObject* vehicle)
{
    // Anything that is not a PlayerControlObject counts as team 0, so a depot with a team of its
    // own turns it away and a depot of team 0 still serves it.
    auto* position = dynamic_cast<PlayerControlObject*>(vehicle);
    return position ? position->getTeam() : 0;
}

// The firearms the vehicle interface of o (or of its first ancestor with one) lists.
template <class Visit> void forEachListedFireArm(IObject* o, Visit visit)
{
    IPlayerControlObject* holder = world::findPlayerControlObject(o);
    if (!holder) return;
    // The cast skips null entries and weapons of other classes.
    for (IObject* w : holder->getWeapons())
        if (auto* fireArm = dynamic_cast<KVFireArms*>(w)) visit(*fireArm);
}

// A new tick offset from the program-wide generator: staggers the depots' ticks.
f64 staggeredTickTime()
{
    // Gives 0 to 29/30 in steps of 1/30: a draw of 45 leaves 15, which is 0.5 s.
    return f64(crtRand() % 30) / 30.0;
}

// What a limited stock gives when want is asked of it and missing points are open: the
// whole want when the stock is larger, else the stock; and how much the stock loses.
struct Portion
{
    f32 given;
    f32 used;
};
Portion portionOf(f32 stock, f32 want, f32 missing)
{
    if (stock > want)
    {
        // r is the part of the offer beyond what is missing, and the stock is not charged for it.
        // With stock 100, want 10 and missing 4, r is 6, so 10 are given and 4 used. With 25
        // missing, r is -15 and all 10 are charged; with none missing, nothing is.
        const i32 r = wholePart(want - missing);
        return {want, r < 0 ? f32(wholePart(want)) : f32(wholePart(want - f32(r)))};
    }
    // The same sum with the whole stock on offer: stock 5, want 10 and missing 3 gives 5 and uses
    // 3, so 2 stay in stock.
    const i32 r = wholePart(stock - missing);
    return {stock, r < 0 ? f32(wholePart(stock)) : f32(wholePart(stock - f32(r)))};
}
} // namespace

IObject* SupplyDepotTemplate::createObject()
{
    return new (std::nothrow) KVSupplyDepot(this);
}

KVSupplyDepot::KVSupplyDepot(SupplyDepotTemplate* t) : SimpleObject(t), depotTemplate(t), team(t->team)
{
    world::ObjectTemplateManager* templates = world::objectTemplateManager();
    for (const VehicleSupply& v : t->getVehicles())
    {
        world::IObjectTemplate* vt = templates ? templates->findTemplate(v.templateName) : nullptr;
        // -1 holds the place of a kind whose template is not found, so an index into this list
        // still fits getVehicles and vehicleStock.
        vehicleTemplateIds.push_back(vt ? i32(vt->getId()) : -1);
    }
    restock();
    if (weaponGame().isServer())
    {
        lastTickTime = staggeredTickTime();
        setFlags(world::ObjectFlags::HasUpdate, world::ObjectFlags::IsVisible);
    }
}

KVSupplyDepot::~KVSupplyDepot()
{
    // Covers a depot destroyed without remove; after remove this does nothing.
    leaveRegistry();
}

void KVSupplyDepot::restock()
{
    ammoStock.clear();
    for (const AmmoSupply& a : depotTemplate->getAmmo())
        ammoStock.push_back(a.row.amount);
    // No time is owed yet: a timer falls below 0 as ticks pass, and tick pays the debt back in
    // rounds.
    ammoDue.assign(ammoStock.size(), 0);
    ammoTimer.assign(ammoStock.size(), 0.0f);
    healthStock = wholePart(depotTemplate->getHealth().amount);
    vehicleStock.clear();
    for (const VehicleSupply& v : depotTemplate->getVehicles())
        vehicleStock.push_back(v.row.amount);
    listsVehicles = !vehicleStock.empty();
    ammoIsDue = false;
    heals = depotTemplate->getHealth().rate != 0.0f;
}

void KVSupplyDepot::reset()
{
    // The vehicle template ids, the object flags and the registry entry stay as they are.
    restock();
    if (weaponGame().isServer()) lastTickTime = staggeredTickTime();
}

void resetSupplyDepots()
{
    world::IObjectManager* m = world::objectManager();
    if (!m) return;
    // reset leaves the registry alone, so it can be walked without a copy, unlike the vehicles in
    // serveVehicles.
    for (const auto& [id, o] : *m->getSupplyDepots())
        if (auto* depot = dynamic_cast<KVSupplyDepot*>(o)) depot->reset();
}

void KVSupplyDepot::init()
{
    SimpleObject::init();
    if (world::IObjectManager* m = world::objectManager())
    {
        m->addSupplyDepot(this);
        // Remembered so that leaveRegistry acts on an entry that was really made; without a
        // manager at init it stays false.
        inRegistry = true;
    }
}

void KVSupplyDepot::leaveRegistry()
{
    if (!inRegistry) return;
    inRegistry = false;
    if (world::IObjectManager* m = world::objectManager()) m->removeSupplyDepot(this);
}

void KVSupplyDepot::remove()
{
    // Leaving comes first, so resetSupplyDepots no longer finds a depot that the base class is
    // removing.
    leaveRegistry();
    SimpleObject::remove();
}

void KVSupplyDepot::update(float dt, u32 mode)
{
    SimpleObject::update(dt, mode);
    const f64 clock = weaponGame().gameClock();
    const f64 t = clock - lastTickTime;
    // The tick gets the whole time since the last one, for example 0.6 s, so amounts that depend
    // on time make up for a late tick.
    if (t <= TickInterval) return;
    tick(f32(t));
    // Moves on even when the tick of a destroyed depot did nothing, so that time is not saved up.
    lastTickTime = clock;
}

void KVSupplyDepot::tick(f32 dt)
{
    if (world::IArmor* armor = armorOnWayUp(this); armor && armor->hasBeenDestroyed()) return;
    ammoIsDue = false;
    const std::vector<AmmoSupply>& ammo = depotTemplate->getAmmo();
    for (std::size_t i = 0; i < ammo.size(); ++i)
    {
        const SupplyRow& row = ammo[i].row;
        if (ammoStock[i] != Unlimited) ammoStock[i] = std::min(ammoStock[i] + dt * row.regain, row.maxAmount);
        // An empty stock also halts its timer, so no rounds pile up while there is nothing to
        // give.
        if (ammoStock[i] == 0.0f) continue;
        ammoTimer[i] -= dt;
        if (ammoTimer[i] >= 0.0f) continue;
        // The negative timer is a debt of time. At rate 4, a timer of -0.6 s gives 2.4, so 2
        // rounds are due; adding back 2 / 4 leaves -0.1 s for the next tick.
        ammoDue[i] = wholePart(-ammoTimer[i] * row.rate);
        // Also guards the division below, since a rate of 0 gives 0 rounds and stops here. A slow
        // rate keeps its debt until it amounts to a whole round.
        if (ammoDue[i] < 1) continue;
        ammoTimer[i] += f32(ammoDue[i]) / row.rate;
        ammoIsDue = true;
    }
    if (depotTemplate->workOnSoldiers)
    {
        if (heals)
        {
            const SupplyRow& health = depotTemplate->getHealth();
            if (healthStock != -1)
                healthStock =
                    std::min(wholePart(f32(healthStock) + dt * health.regain), wholePart(health.maxAmount));
            // The points offered to each soldier in this tick: 0.5 s at rate 2 is 1. It must be
            // set before serveSoldiers, as heal reads it.
            healthDue = dt * health.rate;
        }
        serveSoldiers();
    }
    if (depotTemplate->workOnVehicles)
    {
        const std::vector<VehicleSupply>& kinds = depotTemplate->getVehicles();
        for (std::size_t i = 0; i < kinds.size(); ++i)
            if (vehicleStock[i] != Unlimited)
                vehicleStock[i] =
                    std::min(vehicleStock[i] + dt * kinds[i].row.regain, kinds[i].row.maxAmount);
        serveVehicles();
    }
}

bool KVSupplyDepot::withinReach(IObject* o) const
{
    const Vec3 d = *o->getAbsolutePosition() - *const_cast<KVSupplyDepot*>(this)->getAbsolutePosition();
    // Measured between the two positions in three dimensions, with the edge included.
    return d.length() <= depotTemplate->radius;
}

bool KVSupplyDepot::soldierMayBeServed(IObject* soldier)
{
    return !soldier->getParent() || soldier->getRootParent() == getRootParent();
}

void KVSupplyDepot::serveSoldiers()
{
    world::IPlayerManager* players = world::playerManager();
    if (!players) return;
    for (IPlayer* p : players->getPlayers())
    {
        IObject* soldier = soldierOfPlayer(p);
        if (!p->isSpawned() || !soldier || !soldierMayBeServed(soldier)) continue;
        if (!teamRuleHolds(p->getTeam()) || !withinReach(soldier)) continue;
        // Each soldier is offered the full amount due, not a share of it, and players earlier in
        // the list draw on a low stock first.
        if (ammoIsDue) supplyAmmo(soldier);
        if (heals) heal(soldier);
    }
}

void KVSupplyDepot::serveVehicles()
{
    world::IObjectManager* m = world::objectManager();
    if (!m) return;
    // A copy: serving may change the registry.
    std::vector<IObject*> vehicles;
    for (const auto& [id, o] : *m->getPlayerControlObjects())
        vehicles.push_back(o);
    for (IObject* v : vehicles)
    {
        // Objects with a parent are skipped, so a vehicle is served through its root. Soldiers are
        // left to serveSoldiers.
        if (v->getParent() || isSoldier(v)) continue;
        if (!teamRuleHolds(vehicleTeam(v)) || !withinReach(v)) continue;
        if (ammoIsDue) supplyAmmo(v);
        if (listsVehicles) repair(v);
    }
}

void KVSupplyDepot::supplyAmmo(IObject* target)
{
    const std::vector<AmmoSupply>& ammo = depotTemplate->getAmmo();
    forEachListedFireArm(target,
                         [&](KVFireArms& fireArm)
                         {
                             for (std::size_t i = 0; i < ammo.size(); ++i)
                             {
                                 const i32 due = ammoDue[i];
                                 if (due == 0 || ammo[i].ammoType != fireArm.getAmmoType()) continue;
                                 f32& stock = ammoStock[i];
                                 // The sums below treat refillAmmo's result as the rounds not
                                 // taken, so a limited stock pays for the rest: 5 due with 2 left
                                 // over costs 3.
                                 if (stock == Unlimited)
                                     fireArm.refillAmmo(u32(due));
                                 else if (f32(due) < stock)
                                     stock -= f32(due) - f32(fireArm.refillAmmo(u32(due)));
                                 else
                                 {
                                     // The stock does not exceed what is due, so its whole rounds
                                     // are offered and the remainder becomes the new stock: 3
                                     // offered with 1 left over leaves 1. The clamp keeps a
                                     // negative stock from turning into a huge unsigned count.
                                     const f32 left =
                                         f32(fireArm.refillAmmo(u32(std::max(wholePart(stock), 0))));
                                     stock = stock - (stock - left);
                                 }
                             }
                         });
}

void KVSupplyDepot::heal(IObject* soldier)
{
    if (!isSoldier(soldier)) return;
    world::IArmor* armor =
        interfaceCast<world::IArmor>(soldier->getComponent(world::ComponentId::Armor, world::IArmor::IID));
    if (!armor) return;
    if (healthStock == -1)
    {
        armor->repair(healthDue);
        return;
    }
    const f32 missing = armor->getMaxHitPoints() - armor->getHitPoints();
    const Portion p = portionOf(f32(healthStock), healthDue, missing);
    armor->repair(p.given);
    // portionOf returns used as a whole number, so the cast drops nothing.
    healthStock -= i32(p.used);
}

void KVSupplyDepot::repair(IObject* vehicle)
{
    auto* position = dynamic_cast<PlayerControlObject*>(vehicle);
    if (position && position->getTimeToLive() == 0.0f) return;
    world::IObjectTemplate* t = vehicle->getTemplate();
    if (!t) return;
    // If a kind is listed twice, the first row supplies it.
    const auto it = std::find(vehicleTemplateIds.begin(), vehicleTemplateIds.end(), i32(t->getId()));
    if (it == vehicleTemplateIds.end()) return;
    world::IArmor* armor =
        interfaceCast<world::IArmor>(vehicle->getComponent(world::ComponentId::Armor, world::IArmor::IID));
    if (!armor) return;
    const std::size_t kind = std::size_t(it - vehicleTemplateIds.begin());
    // The vehicle rate is points per tick; unlike the health rate it is not multiplied by the
    // tick's length.
    const f32 perTick = depotTemplate->getVehicles()[kind].row.rate;
    f32& stock = vehicleStock[kind];
    if (stock == Unlimited)
    {
        armor->repair(perTick);
        return;
    }
    const Portion p = portionOf(stock, perTick, armor->getMaxHitPoints() - armor->getHitPoints());
    armor->repair(p.given);
    stock -= p.used;
}

// ---- what the HUD asks

bool KVSupplyDepot::healsSoldiers() const
{
    // This answer and the two below read the template, not the stocks, so a depot that has run dry
    // still says yes.
    return depotTemplate->getHealth().rate > 0.0f;
}

bool KVSupplyDepot::repairsVehicles() const
{
    return !depotTemplate->getVehicles().empty();
}

bool KVSupplyDepot::suppliesAmmo() const
{
    return !depotTemplate->getAmmo().empty();
}

bool KVSupplyDepot::canHealFor(IPlayer* player)
{
    IObject* soldier = soldierOfPlayer(player);
    // The order matters: a null player gives a null soldier, which ends the test before player is
    // dereferenced.
    return depotTemplate->workOnSoldiers && soldier && soldierMayBeServed(soldier) &&
           teamRuleHolds(player->getTeam()) && withinReach(soldier) && healsSoldiers();
}

bool KVSupplyDepot::canRepairFor(IPlayer* player)
{
    IObject* vehicle = vehicleRootOf(player);
    // Here the vehicle's team decides, not the player's, as in serveVehicles.
    return depotTemplate->workOnVehicles && vehicle && teamRuleHolds(vehicleTeam(vehicle)) &&
           withinReach(vehicle) && repairsVehicles();
}

bool KVSupplyDepot::usesListedAmmo(IObject* o)
{
    bool listed = false;
    forEachListedFireArm(o,
                         [&](KVFireArms& fireArm)
                         {
                             for (const AmmoSupply& a : depotTemplate->getAmmo())
                                 listed = listed || a.ammoType == fireArm.getAmmoType();
                         });
    return listed;
}

bool KVSupplyDepot::canSupplyAmmoFor(IPlayer* player)
{
    if (!player || !teamRuleHolds(player->getTeam())) return false;
    IObject* soldier = soldierOfPlayer(player);
    auto soldierServed = [&]
    {
        return depotTemplate->workOnSoldiers && soldier && soldierMayBeServed(soldier) &&
               withinReach(soldier) && usesListedAmmo(soldier);
    };
    IObject* vehicle = vehicleRootOf(player);
    if (!vehicle) return soldierServed();
    if (depotTemplate->workOnVehicles && withinReach(vehicle) && usesListedAmmo(vehicle)) return true;
    // Inside a vehicle, the vehicle's firearms are asked first and the soldier's second.
    // soldierMayBeServed then wants the seated soldier on the depot's own root, as with a depot
    // mounted on that vehicle.
    return soldier && soldier->getParent() && soldierServed();
}
} // namespace kv::game
