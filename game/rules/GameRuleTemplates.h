// The templates of the game-rule objects placed in a level: object spawners, flags, flag
// bases, supply depots, obstacles, area objects and control points. Level scripts fill
// them through the "ObjectTemplate" console (each member available only while a template
// of its class is active); printScript writes back every setting that differs from its
// default, so that the text re-runs to the same template.
//
//   ObjectTemplate.create ObjectSpawner tank_spawner
//   ObjectTemplate.setObjectTemplate 1 Tank
//   ObjectTemplate.spawnDelay 20
//   ObjectTemplate.create ControlPoint yard
//   ObjectTemplate.setAreaValue 10
#pragma once

#include "game/KVSpawnPointManager.h"
#include "game/animated/AnimatedBundle.h"
#include "game/classes/GameClassIds.h"
#include "game/classes/GameTemplateOf.h"
#include "game/items/KVItem.h"
#include "world/BundleTemplate.h"
#include "world/SimpleObjectTemplate.h"

#include <map>
#include <string>
#include <vector>

namespace kv::game
{
using vesk::tyr3::f32;
using vesk::tyr3::i32;
using vesk::tyr3::u32;
using vesk::tyr3::Vec2;
using vesk::tyr3::Vec3;

class ObjectSpawnerTemplate final
    : public GameTemplateOf<vesk::tyr3::world::SimpleObjectTemplate, ClassIds::ObjectSpawner>
{
public:
    // A KVObjectSpawner; null ("mem err") without the world object pool.
    vesk::tyr3::world::IObject* createObject() override;
    // The SimpleObject lines, then the spawner's.
    void appendScript(std::string& text) override;

    // Adds the pair when the index is new; an index keeps its first name.
    void setObjectTemplate(i32 index, const std::string& name) { spawnTemplates.emplace(index, name); }
    // Every name in index order, each followed by a line feed.
    std::string getObjectTemplateNames() const;
    const std::map<i32, std::string>& getSpawnTemplates() const { return spawnTemplates; }
    void setSpawnDelay(f32 seconds) { minSpawnDelay = maxSpawnDelay = seconds; }

    f32 minSpawnDelay = 30.0f;
    f32 maxSpawnDelay = 60.0f;
    bool spawnDelayAtStart = false;
    f32 timeToLive = 30.0f;
    f32 distance = 100.0f;
    f32 damageWhenLost = 1.0f;
    u32 team = 0;
    i32 nrOfObjectToSpawn = -1;
    u32 maxNrOfObjectSpawned = 1;
    f32 radius = 5.0f;
    f32 useButtonRadius = 0.0f;
    Vec3 spawnOffset;
    std::string effectOnSpawn;
    bool holdObject = false;
    bool teamOnVehicle = false;

private:
    std::map<i32, std::string> spawnTemplates;
};

// A flag is an item.
class FlagTemplate final : public GameTemplateOf<KVItemTemplate, ClassIds::Flag>
{
public:
    static constexpr i32 ItemSlot = 7;
    FlagTemplate() { itemIndex = ItemSlot; }
    // A KVFlag; null ("mem err") without the world object pool.
    vesk::tyr3::world::IObject* createObject() override;
    // The item lines, then the flag's.
    void appendScript(std::string& text) override;

    f32 radius = DefaultRadius;
    f32 timeToReSpawn = -1.0f;
    static constexpr f32 DefaultRadius = 2.0f;
};

class FlagBaseTemplate final
    : public GameTemplateOf<vesk::tyr3::world::SimpleObjectTemplate, ClassIds::FlagBase>
{
public:
    // A KVFlagBase; null ("mem err") without the world object pool.
    vesk::tyr3::world::IObject* createObject() override;
    // The SimpleObject lines, then the flag base's.
    void appendScript(std::string& text) override;

    std::string flagTemplate;
    f32 radius = DefaultRadius;
    i32 team = 0;
    static constexpr f32 DefaultRadius = 5.0f;
    // Where the flag stands at home: offset from the base and its rotation.
    Vec3 flagPosition;
    Vec3 flagRotation;
};

// One supply of a depot: the amount twice (stock and maximum), a rate with its
// reciprocal, and the regain per second.
struct SupplyRow
{
    f32 amount = 0.0f;
    f32 maxAmount = 0.0f;
    f32 rate = 0.0f;
    f32 inverseRate = 0.0f;
    f32 regain = 0.0f;

    SupplyRow() = default;
    SupplyRow(i32 amount, f32 rate, f32 regain);
    bool operator==(const SupplyRow&) const = default;
};
struct AmmoSupply
{
    i32 ammoType = 0;
    SupplyRow row;
};
struct VehicleSupply
{
    std::string templateName;
    SupplyRow row;
};

class SupplyDepotTemplate final
    : public GameTemplateOf<vesk::tyr3::world::SimpleObjectTemplate, ClassIds::SupplyDepot>
{
public:
    // A KVSupplyDepot; null ("mem err") without the world object pool.
    vesk::tyr3::world::IObject* createObject() override;
    // The SimpleObject lines, then the depot's.
    void appendScript(std::string& text) override;

    // Rows are appended in call order, duplicates included.
    void addAmmoType(i32 type, i32 amount, f32 rate, f32 regain)
    {
        ammo.push_back({type, {amount, rate, regain}});
    }
    void addVehicleType(const std::string& name, i32 amount, f32 repair, f32 regain)
    {
        vehicles.push_back({name, {amount, repair, regain}});
    }
    void setHealth(i32 amount, f32 rate, f32 regain) { health = {amount, rate, regain}; }

    const std::vector<AmmoSupply>& getAmmo() const { return ammo; }
    const std::vector<VehicleSupply>& getVehicles() const { return vehicles; }
    const SupplyRow& getHealth() const { return health; }

    f32 radius = 2.0f;
    i32 team = 0;
    bool workOnVehicles = false;
    bool workOnSoldiers = true;

private:
    std::vector<AmmoSupply> ammo;
    std::vector<VehicleSupply> vehicles;
    SupplyRow health{-1, 0.5f, 0.25f};
};

class ObstacleTemplate final : public GameTemplateOf<vesk::tyr3::world::BundleTemplate, ClassIds::Obstacle>
{
public:
    // A KVObstacle; null ("mem err") without the world object pool.
    vesk::tyr3::world::IObject* createObject() override;
    // The bundle lines, then the damage.
    void appendScript(std::string& text) override;

    // What a soldier touching the obstacle takes on the server.
    f32 damage = 5.0f;
};

// An axis-aligned box that only grows.
struct GrowingBox
{
    Vec3 min;
    Vec3 max;
    bool dirty = false;

    void include(const Vec3& p);
};

class AreaObjectTemplate final
    : public GameTemplateOf<vesk::tyr3::world::BundleTemplate, ClassIds::AreaObject>
{
public:
    // A KVAreaObject; null ("mem err") without the world object pool.
    vesk::tyr3::world::IObject* createObject() override;
    bool soundStartsWithObject() const override { return false; }
    // The bundle lines, then the trigger radius and the line points (the radius first,
    // so the box read back is at least as large).
    void appendScript(std::string& text) override;

    // Appends the point (x, z on the ground) and grows the box by twice the trigger
    // radius outward from it, and to height 0.
    void addLinePoint(const Vec2& point);
    // Stores the magnitude and grows the box to twice it on every axis.
    void setTriggerRadius(f32 radius);
    f32 getTriggerRadius() const { return triggerRadius; }
    const std::vector<Vec2>& getLinePoints() const { return linePoints; }
    const GrowingBox& getBounds() const { return bounds; }

private:
    std::vector<Vec2> linePoints;
    f32 triggerRadius = 0.0f;
    GrowingBox bounds;
};

// A control point: an animated bundle with a geometry per team that hands its spawn group
// and object spawners to the team holding it.
class ControlPointTemplate final
    : public GameTemplateOf<vesk::tyr3::world::AnimatedBundleTemplate, ClassIds::ControlPoint>,
      public IControlPointSpawnGroup
{
public:
    // A KVControlPoint; null ("mem err") without the world object pool.
    vesk::tyr3::world::IObject* createObject() override;
    // The animated bundle lines, then the control point's and its team geometries.
    void appendScript(std::string& text) override;

    // A team that has a geometry keeps it.
    void setTeamGeometry(i32 team, const std::string& geometry) { teamGeometry.emplace(team, geometry); }
    const std::map<i32, std::string>& getTeamGeometry() const { return teamGeometry; }
    i32 getSpawnGroupId() override { return spawnGroupId; }
    void setAreaValue(u32 value) { areaValueTeam1 = areaValueTeam2 = value; }

    f32 radius = 10.0f;
    i32 team = 0;
    f32 timeToGetControl = 5.0f;
    f32 timeToLoseControl = 5.0f;
    bool disableIfEnemyInsideRadius = false;
    bool disableWhenLosingControl = false;
    bool loseControlWhenEnemyClose = true;
    bool loseControlWhenNotClose = false;
    bool unableToChangeTeam = false;
    i32 spawnGroupId = -1;
    i32 objectSpawnerId = -1;
    u32 areaValueTeam1 = 0;
    u32 areaValueTeam2 = 0;
    u32 onlyTakeableByTeam = 0;
    u32 minNrToTakeControl = 1;
    std::string controlPointName;

private:
    std::map<i32, std::string> teamGeometry;
};
} // namespace kv::game
