// The template console of the game-rule templates: object spawners, flags, flag bases,
// supply depots, obstacles, area objects and control points. Members of one name (radius,
// team) exist per class; the first whose class the active template casts to answers.
#include "game/classes/GameConsoleMember.h"
#include "game/rules/GameRuleTemplates.h"
#include "game/rules/RuleTemplateConsole.h"

namespace kv::game
{
namespace
{
using namespace vesk::tyr3;
using Kind = io::ConsoleMethodKind;
using Spawner = ObjectSpawnerTemplate;
using Depot = SupplyDepotTemplate;
using Area = AreaObjectTemplate;
using Point = ControlPointTemplate;

// The members below all register on this one front object. Each passes an isActiveRule test for
// its class, which is what lets several classes share a member name.
KV_CONSOLE_OBJECT(ruleTemplateFront, gameClassConsoleMethods, "ObjectTemplate", io::ConsoleAccess::Full);

// Defines a readable and writable member bound straight to a template field. typeName serves both
// as the result type and as the single argument type, while V is the C++ type behind it, so the
// two must be changed together. The field is named from outside its class and must be public;
// private data such as triggerRadius or the depot's health row needs a handler written out by
// hand.
#define KV_RULE_PROPERTY(T, name, typeName, V, field)                                                        \
    KV_GAME_MEMBER(ruleTemplateFront, name, Kind::Property, typeName, {typeName}, &isActiveRule<T>,          \
                   &ruleProperty<T, V, &T::field>)

// ---- object spawners
KV_GAME_MEMBER(ruleTemplateFront, "setObjectTemplate", Kind::Method, "void", {"int", "std::string"},
               &isActiveRule<Spawner>,
               [](WorldCall& c)
               {
                   i32 index = 0;
                   std::string name;
                   // Arguments count from 1. Both must be read before the template is touched, so
                   // a failed one changes nothing. An index keeps its first name: "1 Tank"
                   // followed by "1 Jeep" leaves Tank.
                   if (Spawner* t = activeRule<Spawner>(); t && c.arg(1, index) && c.arg(2, name))
                       t->setObjectTemplate(index, name);
               });
// Writes minSpawnDelay and maxSpawnDelay together, so 20 makes both 20. Order matters in a script:
// a minSpawnDelay line placed earlier is overwritten, one placed later stands.
KV_GAME_MEMBER(ruleTemplateFront, "setSpawnDelay", Kind::Method, "void", {"float"}, &isActiveRule<Spawner>,
               &ruleSetter<Spawner, f32, [](Spawner& t, const f32& v) { t.setSpawnDelay(v); }>);
// A second name for the same setter. It is a method without a result, since two fields lie behind
// it; read them through minSpawnDelay and maxSpawnDelay.
KV_GAME_MEMBER(ruleTemplateFront, "spawnDelay", Kind::Method, "void", {"float"}, &isActiveRule<Spawner>,
               &ruleSetter<Spawner, f32, [](Spawner& t, const f32& v) { t.setSpawnDelay(v); }>);
KV_RULE_PROPERTY(Spawner, "spawnDelayAtStart", "bool", bool, spawnDelayAtStart);
KV_RULE_PROPERTY(Spawner, "timeToLive", "float", f32, timeToLive);
KV_RULE_PROPERTY(Spawner, "distance", "float", f32, distance);
// Unsigned here, while flag bases, depots and control points hold their team as a signed int.
KV_RULE_PROPERTY(Spawner, "team", "U32", u32, team);
// Reading and writing are not symmetric. Reading gives every name in index order; writing touches
// index 0 alone, and only while that index is free. With 1 set to Tank, writing Jeep adds index 0,
// and reading then gives Jeep and Tank, each on its own line.
KV_GAME_MEMBER(ruleTemplateFront, "objectTemplate", Kind::Property, "std::string", {"std::string"},
               &isActiveRule<Spawner>,
               [](WorldCall& c)
               {
                   Spawner* t = activeRule<Spawner>();
                   if (!t) return;
                   // No argument means a read.
                   if (c.count() == 0) return c.result(t->getObjectTemplateNames());
                   std::string name;
                   if (c.arg(1, name)) t->setObjectTemplate(0, name);
               });
// Signed, because the default is -1; maxNrOfObjectSpawned next to it is unsigned.
KV_RULE_PROPERTY(Spawner, "nrOfObjectToSpawn", "int", i32, nrOfObjectToSpawn);
KV_RULE_PROPERTY(Spawner, "maxNrOfObjectSpawned", "U32", u32, maxNrOfObjectSpawned);
KV_RULE_PROPERTY(Spawner, "radius", "float", f32, radius);
KV_RULE_PROPERTY(Spawner, "maxSpawnDelay", "float", f32, maxSpawnDelay);
KV_RULE_PROPERTY(Spawner, "minSpawnDelay", "float", f32, minSpawnDelay);
KV_RULE_PROPERTY(Spawner, "useButtonRadius", "float", f32, useButtonRadius);
KV_RULE_PROPERTY(Spawner, "effectOnSpawn", "std::string", std::string, effectOnSpawn);
KV_RULE_PROPERTY(Spawner, "spawnOffset", "Vec3", Vec3, spawnOffset);
KV_RULE_PROPERTY(Spawner, "damageWhenLost", "float", f32, damageWhenLost);
KV_RULE_PROPERTY(Spawner, "holdObject", "bool", bool, holdObject);
KV_RULE_PROPERTY(Spawner, "teamOnVehicle", "bool", bool, teamOnVehicle);

// ---- flags and flag bases
KV_RULE_PROPERTY(FlagTemplate, "radius", "float", f32, radius);
// A flag keeps a pointer to its template and copies this value when it is built, carried or sent
// home. A change therefore reaches a flag already lying on the ground only after its next refill.
KV_RULE_PROPERTY(FlagTemplate, "timeToReSpawn", "float", f32, timeToReSpawn);
// Stored as plain text and looked up in KVFlagBase::createFlag, so the flag template may be
// created after the base template, as long as it exists when the base updates.
KV_RULE_PROPERTY(FlagBaseTemplate, "flagTemplate", "std::string", std::string, flagTemplate);
KV_RULE_PROPERTY(FlagBaseTemplate, "radius", "float", f32, radius);
// Bases read this through their template, but a flag copies it in setBase, so set it before the
// base creates its flag.
KV_RULE_PROPERTY(FlagBaseTemplate, "team", "int", i32, team);
// Takes position and rotation together. "0/1.5/0 0/0/0" stands the flag 1.5 above the base without
// rotation.
KV_GAME_MEMBER(ruleTemplateFront, "setFlagLocation", Kind::Method, "void", {"Vec3", "Vec3"},
               &isActiveRule<FlagBaseTemplate>,
               [](WorldCall& c)
               {
                   // Read into locals first, so a bad rotation cannot leave a new position beside
                   // the old rotation.
                   Vec3 position, rotation;
                   if (FlagBaseTemplate* t = activeRule<FlagBaseTemplate>();
                       t && c.arg(1, position) && c.arg(2, rotation))
                   {
                       t->flagPosition = position;
                       t->flagRotation = rotation;
                   }
               });

// ---- supply depots
KV_RULE_PROPERTY(Depot, "radius", "float", f32, radius);
KV_RULE_PROPERTY(Depot, "team", "int", i32, team);
// Each call appends a row, even for a type already present; running the same line twice gives two
// rows.
KV_GAME_MEMBER(ruleTemplateFront, "addAmmoType", Kind::Method, "void", {"int", "int", "float", "float"},
               &isActiveRule<Depot>,
               [](WorldCall& c)
               {
                   i32 type = 0, amount = 0;
                   f32 rate = 0.0f, regain = 0.0f;
                   // All four values are required; if one cannot be read, no row is added.
                   if (Depot* t = activeRule<Depot>();
                       t && c.arg(1, type) && c.arg(2, amount) && c.arg(3, rate) && c.arg(4, regain))
                       t->addAmmoType(type, amount, rate, regain);
               });
// The third value, repair, lands in the rate of the supply row, the same place as the rate of
// addAmmoType.
KV_GAME_MEMBER(ruleTemplateFront, "addVehicleType", Kind::Method, "void",
               {"std::string", "int", "float", "float"}, &isActiveRule<Depot>,
               [](WorldCall& c)
               {
                   std::string name;
                   i32 amount = 0;
                   f32 repair = 0.0f, regain = 0.0f;
                   if (Depot* t = activeRule<Depot>();
                       t && c.arg(1, name) && c.arg(2, amount) && c.arg(3, repair) && c.arg(4, regain))
                       t->addVehicleType(name, amount, repair, regain);
               });
// Replaces the depot's single health row, so the last call counts, unlike the add methods above.
// The maximum and the reciprocal rate are rebuilt with it.
KV_GAME_MEMBER(ruleTemplateFront, "setHealth", Kind::Method, "void", {"int", "float", "float"},
               &isActiveRule<Depot>,
               [](WorldCall& c)
               {
                   i32 amount = 0;
                   f32 rate = 0.0f, regain = 0.0f;
                   if (Depot* t = activeRule<Depot>();
                       t && c.arg(1, amount) && c.arg(2, rate) && c.arg(3, regain))
                       t->setHealth(amount, rate, regain);
               });
KV_RULE_PROPERTY(Depot, "workOnVehicles", "bool", bool, workOnVehicles);
KV_RULE_PROPERTY(Depot, "workOnSoldiers", "bool", bool, workOnSoldiers);

// ---- obstacles
KV_RULE_PROPERTY(ObstacleTemplate, "damage", "float", f32, damage);

// ---- area objects
KV_GAME_MEMBER(ruleTemplateFront, "addLinePoint", Kind::Method, "void", {"Vec2"}, &isActiveRule<Area>,
               &ruleSetter<Area, Vec2, [](Area& t, const Vec2& v) { t.addLinePoint(v); }>);
// Goes through the setter because the bounds have to grow with the radius and the sign is dropped:
// writing -3 reads back as 3.
KV_GAME_MEMBER(ruleTemplateFront, "triggerRadius", Kind::Property, "float", {"float"}, &isActiveRule<Area>,
               [](WorldCall& c)
               {
                   Area* t = activeRule<Area>();
                   if (!t) return;
                   if (c.count() == 0) return c.result(t->getTriggerRadius());
                   f32 radius = 0.0f;
                   // An argument that cannot be read leaves both the radius and the box as they
                   // were.
                   if (c.arg(1, radius)) t->setTriggerRadius(radius);
               });

// ---- control points
KV_RULE_PROPERTY(Point, "radius", "float", f32, radius);
KV_RULE_PROPERTY(Point, "team", "int", i32, team);
KV_RULE_PROPERTY(Point, "timeToGetControl", "float", f32, timeToGetControl);
KV_RULE_PROPERTY(Point, "timeToLoseControl", "float", f32, timeToLoseControl);
KV_RULE_PROPERTY(Point, "disableIfEnemyInsideRadius", "bool", bool, disableIfEnemyInsideRadius);
KV_RULE_PROPERTY(Point, "disableWhenLosingControl", "bool", bool, disableWhenLosingControl);
KV_RULE_PROPERTY(Point, "loseControlWhenEnemyClose", "bool", bool, loseControlWhenEnemyClose);
KV_RULE_PROPERTY(Point, "loseControlWhenNotClose", "bool", bool, loseControlWhenNotClose);
// The same field answers getSpawnGroupId, through which a control point template serves as an
// IControlPointSpawnGroup.
KV_RULE_PROPERTY(Point, "spawnGroupId", "int", i32, spawnGroupId);
KV_RULE_PROPERTY(Point, "objectSpawnerId", "int", i32, objectSpawnerId);
KV_RULE_PROPERTY(Point, "areaValueTeam1", "U32", u32, areaValueTeam1);
KV_RULE_PROPERTY(Point, "areaValueTeam2", "U32", u32, areaValueTeam2);
// Sets the values of both teams at once. "setAreaValue 10" followed by "areaValueTeam2 5" gives 10
// and 5; in the other order both end up 10.
KV_GAME_MEMBER(ruleTemplateFront, "setAreaValue", Kind::Method, "void", {"U32"}, &isActiveRule<Point>,
               &ruleSetter<Point, u32, [](Point& t, const u32& v) { t.setAreaValue(v); }>);
// Another name for setAreaValue, again without a read; the values are read per team through
// areaValueTeam1 and areaValueTeam2.
KV_GAME_MEMBER(ruleTemplateFront, "areaValue", Kind::Method, "void", {"U32"}, &isActiveRule<Point>,
               &ruleSetter<Point, u32, [](Point& t, const u32& v) { t.setAreaValue(v); }>);
KV_RULE_PROPERTY(Point, "unableToChangeTeam", "bool", bool, unableToChangeTeam);
KV_RULE_PROPERTY(Point, "onlyTakeableByTeam", "U32", u32, onlyTakeableByTeam);
KV_RULE_PROPERTY(Point, "minNrToTakeControl", "U32", u32, minNrToTakeControl);
KV_RULE_PROPERTY(Point, "controlPointName", "std::string", std::string, controlPointName);
#undef KV_RULE_PROPERTY
} // namespace
} // namespace kv::game
