// Which vehicle a player can get into from where he stands, and which weapons a vehicle
// carries. Vehicles are player control objects whose trees hold entry points (template
// class EntryPoint) naming the vehicle they lead into. The game server asks when a player
// wants to enter a vehicle, the spawn points when a player may spawn into one. What the use
// key of a player on foot gets him into is one rule (findVehicleForPlayer), which the game
// server follows and the HUD's close-to-vehicle hint shows. While the object editor is active
// no vehicle is found.
//
//   IPlayerControlObject* v = findEntryPointNear(position, team, 15.0f, EntryModeDistance, nullptr);
//   IPlayerControlObject* occupied = nullptr;
//   v = findVehicleForPlayer(soldierPosition, team, &occupied);
//   collectMountedWeapons(vehicle);     // when the vehicle rebuilds its weapon list
#pragma once

#include "foundation/MathTypes.h"

namespace vesk::tyr3::world
{
class IArmor;
class IObject;
class IPlayerControlObject;
} // namespace vesk::tyr3::world

namespace kv::game
{
using vesk::tyr3::i32;
using vesk::tyr3::u8;
using vesk::tyr3::Vec3;
using vesk::tyr3::world::IObject;
using vesk::tyr3::world::IPlayerControlObject;

// How findEntryPointNear limits the distance: by maxDistance alone, or also by the entry
// point template's entry radius.
constexpr u8 EntryModeDistance = 0;
constexpr u8 EntryModeEntryRadius = 1;

// The object editor's switch, as the editor tools set it (off at start).
bool isObjectEditorActive();
void setObjectEditorActive(bool on);

// The armour of o or of the first object above it that has one; null when none has.
vesk::tyr3::world::IArmor* armorOnWayUp(IObject* o);

// Empties the vehicle's weapon list, then adds the weapons below the vehicle's object.
void collectMountedWeapons(IPlayerControlObject* vehicle);
// Adds o to the list when it is a firearm (not entered); skips a nested player control
// object with its subtree; enters anything else, children in order.
void addMountedWeaponsInTree(IPlayerControlObject* vehicle, IObject* o);
// Breadth first below the vehicle (itself not tested): the first entry point; nested
// player control objects are neither answered nor entered.
IObject* findEntryPointInTree(IObject* vehicle);

// The free, intact vehicle of the object (itself or the first player control object up
// its chain) when the object lies within maxDistance of position (or within the entry
// radius of the vehicle's entry point with useEntryRadius); null otherwise.
IPlayerControlObject* findVehicleToEnter(IObject* o, const Vec3& position, float maxDistance,
                                         bool useEntryRadius);
// The nearest free vehicle a player of team may enter through an entry point near
// position (distances cut to whole centimetres; on a tie the later one wins unless the
// earlier one's template is saved in a separate file); the nearest occupied one goes to
// *occupiedOut when it is given.
IPlayerControlObject* findEntryPointNear(const Vec3& position, i32 team, float maxDistance, u8 mode,
                                         IPlayerControlObject** occupiedOut);

// How far from an entry point a player on foot reaches it with the use key (bots reach
// further); the entry point's own radius bounds it as well.
constexpr float PlayerEntryReach = 3.0f;
// The vehicle position the use key of a player of team whose soldier stands at position gets
// him into: the nearest free one whose entry point lies within PlayerEntryReach and its entry
// radius of him; the nearest taken one goes to *occupiedOut when it is given.
IPlayerControlObject* findVehicleForPlayer(const Vec3& position, i32 team,
                                           IPlayerControlObject** occupiedOut = nullptr);
} // namespace kv::game
