// Supply depots: placed objects (ammunition boxes, repair stations, field hospitals) that
// on the game server, every half second, hand rounds to the firearms of soldiers and
// vehicles near them, heal soldiers and repair vehicles of listed kinds. Every supply has
// a stock drawn down by use and regained over time, and a rate that limits how fast it is
// handed out. A depot of team 0 serves everybody. The HUD asks a depot whether it could
// serve the local player; the server resets depots at a round restart.
//
//   ObjectTemplate.create SupplyDepot ammo_box
//   ObjectTemplate.radius 4
//   ObjectTemplate.addAmmoType 2 200 4 1      // type, stock (-1 unlimited), rounds/s, regain/s
//   ObjectTemplate.addVehicleType tank 500 20 5
//   ObjectTemplate.setHealth 100 2 1
#pragma once

#include "game/rules/GameRuleTemplates.h"
#include "world/SimpleObject.h"

#include <vector>

namespace kv::game
{
class KVSupplyDepot final : public vesk::tyr3::world::SimpleObject
{
public:
    // Seconds between two ticks.
    static constexpr f32 TickInterval = 0.5f;

    explicit KVSupplyDepot(SupplyDepotTemplate* t);

    // As every object, then into the object manager's depot registry.
    void init() override;
    // Out of the depot registry, then removed as every object.
    void remove() override;
    // Ticks when more than TickInterval of game time has passed since the last tick.
    void update(float dt, u32 mode) override;

    // One tick over dt seconds: regains stock, works out what is due, serves soldiers and
    // vehicles in reach. A destroyed depot does nothing.
    void tick(f32 dt);
    // Stocks, timers and switches as at construction (a round restart).
    void reset();

    // ---- what the HUD asks
    bool healsSoldiers() const;
    bool repairsVehicles() const;
    bool suppliesAmmo() const;
    bool canHealFor(vesk::tyr3::IPlayer* player);
    bool canRepairFor(vesk::tyr3::IPlayer* player);
    bool canSupplyAmmoFor(vesk::tyr3::IPlayer* player);

    // ---- state
    i32 getTeam() const { return team; }
    const std::vector<f32>& getAmmoStock() const { return ammoStock; }
    const std::vector<i32>& getAmmoDue() const { return ammoDue; }
    const std::vector<f32>& getVehicleStock() const { return vehicleStock; }
    i32 getHealthStock() const { return healthStock; }
    f32 getHealthDue() const { return healthDue; }
    f64 getLastTickTime() const { return lastTickTime; }
    SupplyDepotTemplate* getDepotTemplate() const { return depotTemplate; }

protected:
    ~KVSupplyDepot() override;

private:
    void restock();
    void serveSoldiers();
    void serveVehicles();
    void supplyAmmo(IObject* target);
    void heal(IObject* soldier);
    void repair(IObject* vehicle);
    bool teamRuleHolds(i32 otherTeam) const { return team == 0 || team == otherTeam; }
    bool withinReach(IObject* o) const;
    // A soldier on foot, or in a vehicle on the depot's own root.
    bool soldierMayBeServed(IObject* soldier);
    // Whether a firearm the object lists uses an ammunition type the depot lists.
    bool usesListedAmmo(IObject* o);
    void leaveRegistry();

    SupplyDepotTemplate* depotTemplate;
    i32 team;
    std::vector<f32> ammoStock;
    std::vector<i32> ammoDue;
    std::vector<f32> ammoTimer;
    i32 healthStock = -1;
    std::vector<f32> vehicleStock;
    std::vector<i32> vehicleTemplateIds;
    f32 healthDue = 0.0f;
    bool listsVehicles = false;
    bool ammoIsDue = false;
    bool heals = false;
    f64 lastTickTime = 0.0;
    bool inRegistry = false;
};

// The round restart of every depot in the object manager's depot registry.
void resetSupplyDepots();

static_assert(sizeof(KVSupplyDepot) <= vesk::tyr3::world::WorldObjectBlockSize);
} // namespace kv::game
