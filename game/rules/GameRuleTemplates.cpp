/*
 * Writes the rule templates back as console lines and keeps the derived data of supply rows and
 * area boxes. Each appendScript lets its base class write first, then adds its own lines through
 * RuleScriptLines, passing a default beside most values. Those defaults repeat the member
 * initializers in the header, so the two places must change together. Lists and maps are written
 * entry by entry, in an order that rebuilds the same content when the text is run.
 */
#include "game/rules/GameRuleTemplates.h"

#include "game/rules/RuleScriptLines.h"

#include <algorithm>
#include <cmath>

namespace kv::game
{
using namespace vesk::tyr3;

namespace
{
// "amount rate regain" of a supply row.
std::string supplyRowText(const SupplyRow& row)
{
    // The amount is stored as a float but printed as an integer, the type the console methods
    // read. maxAmount and inverseRate are left out because the SupplyRow constructor derives them:
    // 50 at rate 2 gives maximum 50 and reciprocal 0.5.
    return std::to_string(i32(row.amount)) + " " + floatText(row.rate) + " " + floatText(row.regain);
}
} // namespace

// ---- object spawner

std::string ObjectSpawnerTemplate::getObjectTemplateNames() const
{
    std::string names;
    for (const auto& [index, name] : spawnTemplates)
        names += name + "\n";
    return names;
}

void ObjectSpawnerTemplate::appendScript(std::string& text)
{
    SimpleObjectTemplate::appendScript(text);
    RuleScriptLines lines(text);
    // Written with explicit indices, since the objectTemplate property could restore only index 0.
    for (const auto& [index, name] : spawnTemplates)
        lines.line("setObjectTemplate", std::to_string(index) + " " + name);
    // The delays are written separately because spawnDelay would force them to be equal. A default
    // here that differed from the header's 30 would drop a real setting or print a needless one.
    lines.number("minSpawnDelay", minSpawnDelay, 30.0f);
    lines.number("maxSpawnDelay", maxSpawnDelay, 60.0f);
    lines.flag("spawnDelayAtStart", spawnDelayAtStart, false);
    lines.number("timeToLive", timeToLive, 30.0f);
    lines.number("distance", distance, 100.0f);
    lines.number("nrOfObjectToSpawn", nrOfObjectToSpawn, -1);
    lines.number("maxNrOfObjectSpawned", maxNrOfObjectSpawned, 1u);
    lines.number("radius", radius, 5.0f);
    lines.number("useButtonRadius", useButtonRadius, 0.0f);
    lines.vector("spawnOffset", spawnOffset);
    lines.number("team", team, 0u);
    lines.flag("holdObject", holdObject, false);
    lines.flag("teamOnVehicle", teamOnVehicle, false);
    lines.word("effectOnSpawn", effectOnSpawn);
    lines.number("damageWhenLost", damageWhenLost, 1.0f);
}

// ---- flags and flag bases

void FlagTemplate::appendScript(std::string& text)
{
    KVItemTemplate::appendScript(text);
    RuleScriptLines lines(text);
    lines.number("radius", radius, DefaultRadius);
    lines.number("timeToReSpawn", timeToReSpawn, -1.0f);
}

void FlagBaseTemplate::appendScript(std::string& text)
{
    SimpleObjectTemplate::appendScript(text);
    RuleScriptLines lines(text);
    lines.word("flagTemplate", flagTemplate);
    lines.number("radius", radius, DefaultRadius);
    lines.number("team", team, 0);
    // One changed vector is enough to write both, as setFlagLocation takes the pair.
    if (flagPosition != Vec3() || flagRotation != Vec3())
        lines.line("setFlagLocation", Math::toString(flagPosition) + " " + Math::toString(flagRotation));
}

// ---- supply depots

SupplyRow::SupplyRow(i32 amount, f32 rate, f32 regain)
    : amount(f32(amount)), maxAmount(f32(amount)), rate(rate), inverseRate(1.0f / rate), regain(regain)
{
}

void SupplyDepotTemplate::appendScript(std::string& text)
{
    SimpleObjectTemplate::appendScript(text);
    RuleScriptLines lines(text);
    lines.number("radius", radius, 2.0f);
    lines.number("team", team, 0);
    lines.flag("workOnSoldiers", workOnSoldiers, true);
    lines.flag("workOnVehicles", workOnVehicles, false);
    // Rows have no default to compare with, so all are written, in the order they were added and
    // with duplicates kept.
    for (const AmmoSupply& a : ammo)
        lines.line("addAmmoType", std::to_string(a.ammoType) + " " + supplyRowText(a.row));
    for (const VehicleSupply& v : vehicles)
        lines.line("addVehicleType", v.templateName + " " + supplyRowText(v.row));
    // Compares all five fields of the row, the derived ones included, with the header's initial
    // row.
    if (!(health == SupplyRow{-1, 0.5f, 0.25f})) lines.line("setHealth", supplyRowText(health));
}

// ---- obstacles

void ObstacleTemplate::appendScript(std::string& text)
{
    BundleTemplate::appendScript(text);
    RuleScriptLines(text).number("damage", damage, 5.0f);
}

// ---- area objects

void GrowingBox::include(const Vec3& p)
{
    // Each axis is widened on its own, so a point may move one side of the box and leave the
    // others.
    for (int i = 0; i < 3; ++i)
    {
        min[i] = std::min(min[i], p[i]);
        max[i] = std::max(max[i], p[i]);
    }
    // Set on each call, even when the point already lay inside the box.
    dirty = true;
}

void AreaObjectTemplate::addLinePoint(const Vec2& point)
{
    linePoints.push_back(point);
    // Uses the trigger radius of this moment; points added before a larger radius is set are not
    // widened again.
    const f32 reach = 2.0f * triggerRadius;
    // Moves a coordinate away from zero, counting zero as positive. With trigger radius 3 the
    // reach is 6, so point (10, -4) includes (16, 0, -10) in the box.
    const auto outward = [reach](f32 v) { return v >= 0.0f ? v + reach : v - reach; };
    bounds.include(Vec3(outward(point.x), 0.0f, outward(point.y)));
}

void AreaObjectTemplate::setTriggerRadius(f32 radius)
{
    // A radius of -3 is stored as 3 and makes the box span at least -6 to 6 on each axis. A
    // smaller radius set later leaves the box as large as it was.
    triggerRadius = std::fabs(radius);
    const f32 d = 2.0f * triggerRadius;
    bounds.include(Vec3(d, d, d));
    bounds.include(Vec3(-d, -d, -d));
}

void AreaObjectTemplate::appendScript(std::string& text)
{
    BundleTemplate::appendScript(text);
    RuleScriptLines lines(text);
    lines.number("triggerRadius", triggerRadius, 0.0f);
    for (const Vec2& p : linePoints)
        lines.line("addLinePoint", Math::toString(p));
}

// ---- control points

void ControlPointTemplate::appendScript(std::string& text)
{
    AnimatedBundleTemplate::appendScript(text);
    RuleScriptLines lines(text);
    lines.number("radius", radius, 10.0f);
    lines.number("team", team, 0);
    lines.number("spawnGroupId", spawnGroupId, -1);
    lines.number("objectSpawnerId", objectSpawnerId, -1);
    lines.number("areaValueTeam1", areaValueTeam1, 0u);
    lines.number("areaValueTeam2", areaValueTeam2, 0u);
    lines.number("timeToGetControl", timeToGetControl, 5.0f);
    lines.number("timeToLoseControl", timeToLoseControl, 5.0f);
    lines.flag("disableIfEnemyInsideRadius", disableIfEnemyInsideRadius, false);
    lines.flag("disableWhenLosingControl", disableWhenLosingControl, false);
    lines.flag("loseControlWhenEnemyClose", loseControlWhenEnemyClose, true);
    lines.flag("loseControlWhenNotClose", loseControlWhenNotClose, false);
    lines.number("minNrToTakeControl", minNrToTakeControl, 1u);
    lines.flag("unableToChangeTeam", unableToChangeTeam, false);
    lines.number("onlyTakeableByTeam", onlyTakeableByTeam, 0u);
    lines.word("controlPointName", controlPointName);
    // The map yields the geometries in ascending team number, one line for each.
    for (const auto& [teamNumber, geometry] : teamGeometry)
        lines.line("setTeamGeometry", std::to_string(teamNumber) + " " + geometry);
}
} // namespace kv::game
