// What the HUD minimap reads of the game and what it tells the menu host. The world is read
// through IHudWorld, a view of plain records that the game side fills (GameHudWorld over the
// running game, or a test's own world); the menu host answers IHudHost. Keeping the scan on
// these records lets the control points, flags, supply depots and artillery requests come
// from whichever game-rule objects provide them.
//
//   HudNode node(system, &host);
//   node.setWorld(&world);         // null: the running game's world
#pragma once

#include "foundation/Types.h"

#include <cmath>
#include <span>
#include <string>

namespace kv::ui::hud
{
using vesk::tyr3::f32;
using vesk::tyr3::f64;
using vesk::tyr3::i32;
using vesk::tyr3::u32;
using vesk::tyr3::u8;

// Where an object stands: its translation, the z row (forward axis) of its transform and
// the x and z of its y row (up axis).
struct HudPlace
{
    f32 x = 0.0f, y = 0.0f, z = 0.0f;
    f32 forwardX = 0.0f, forwardY = 0.0f, forwardZ = 1.0f;
    f32 upX = 0.0f, upZ = 0.0f;
};

// The distance between two places.
inline f32 distanceBetween(const HudPlace& a, const HudPlace& b)
{
    const f32 dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

struct HudPlayer
{
    i32 id = -1;
    i32 team = 0;
    bool alive = false;
    // The own soldier's armour part reads exactly 0.
    bool armourZero = false;
    // The control object: the own soldier (on foot) or the vehicle driven.
    bool hasControlObject = false;
    bool onFoot = false;
    HudPlace place;
    bool carriesFlag = false;
    bool medicRequest = false;
    f64 medicRequestTime = 0.0;
    bool engineerRequest = false;
    f64 engineerRequestTime = 0.0;
    // Seconds outside the combat area.
    f32 outsideTime = 0.0f;
    std::string name;
};

// The local player's extras.
struct HudLocal
{
    // Index into players(); -1 without a local player.
    i32 index = -1;
    i32 kit = -1;
    // The own object's template is the soldier class.
    bool ownObjectIsSoldier = false;
    // The far clipping distance of the player's render view (0 without one).
    f32 viewRange = 0.0f;
    // The vehicle the player is in (object id), -1 on foot.
    i32 vehicleId = -1;
    bool vehicleHasArtillerySpotting = false;
    bool vehicleHasSonar = false;
    // The own player-control part's team-check query.
    bool teamCheck = false;
};

struct HudVehicle
{
    i32 objectId = -1;
    HudPlace place;
    bool hasParent = false;
    bool hidden = false;
    // The object's status query.
    bool status = false;
    // An armour part reading above 0.
    bool alive = false;
    // The vehicle-template part: type and category; -1 without one.
    i32 type = -1;
    i32 category = -1;
    bool hasControlPart = false;
    // 0: no team set.
    i32 team = 0;
    // Player ids of the occupied seats, in seat order.
    std::span<const i32> occupants;
    // The use key gets the local player, on foot, into this vehicle now.
    bool entryPointNear = false;
};

struct HudFlag
{
    HudPlace place;
    bool hidden = false;
    // The template is an item template (team and radius below).
    bool isItem = false;
    i32 team = 0;
    f32 radius = 0.0f;
};

struct HudControlPoint
{
    HudPlace place;
    // Owner state: 0 neutral, 1 team 1, 2 team 2.
    i32 state = 0;
    bool big = false;
    f32 radius = 0.0f;
    i32 team1Value = 0;
    i32 team2Value = 0;
};

// A supply depot's answers for the local player.
struct HudDepot
{
    bool canRepair = false;
    bool canResupply = false;
    bool canHeal = false;
};

struct HudArtilleryRequest
{
    i32 id = 0;
    i32 callerId = -1;
    i32 team = 0;
    f32 timeLeft = 0.0f;
    HudPlace place;
};

struct HudSonarContact
{
    i32 objectId = -1;
    f32 x = 0.0f, z = 0.0f;
    bool hasParent = false;
};

struct HudSpawnGroup
{
    i32 number = 0;
    bool exists = false;
    bool available = false;
    bool holdsSpawnPoints = false;
    f32 x = 0.0f, z = 0.0f;
};

class IHudWorld
{
public:
    virtual ~IHudWorld() = default;
    // Refreshes the records for one paint.
    virtual void refresh() {}
    // Custom map bounds of the current game; false without them.
    virtual bool getMapBounds(f32& minX, f32& minZ, f32& sizeX, f32& sizeZ) = 0;
    virtual f32 getWorldSize() = 0;
    virtual i32 getGameType() = 0;
    virtual u8 getDesertionTimeLimit() = 0;
    virtual f64 getFrameTime() = 0;
    virtual std::span<const HudPlayer> players() = 0;
    virtual const HudLocal& local() = 0;
    virtual std::span<const HudVehicle> vehicles() = 0;
    virtual std::span<const HudFlag> flags() = 0;
    virtual std::span<const HudControlPoint> controlPoints() = 0;
    virtual std::span<const HudDepot> depots() = 0;
    virtual std::span<const HudArtilleryRequest> artilleryRequests() = 0;
    // The local vehicle's sonar contacts.
    virtual std::span<const HudSonarContact> sonarContacts() = 0;
    // Where the object stands; false when it is gone.
    virtual bool findObject(i32 objectId, HudPlace& out) = 0;
    // The spawn groups of the team; false without a spawn point manager.
    virtual bool spawnGroups(i32 team, std::span<const HudSpawnGroup>& out) = 0;
    // Clears an expired radio marker of the player.
    virtual void clearRadioRequest(i32 playerId, bool medic) = 0;
    // Tells the current game the local player's spawn group.
    virtual void setPlayerSpawnGroup(i32 group) = 0;
};

// The menu host's side: tooltips, messages, alerts and the spawn and kit choices.
class IHudHost
{
public:
    virtual ~IHudHost() = default;
    virtual bool areHudTooltipsOn() = 0;
    virtual void queueTooltip(u32 id, const std::string& key, f32 seconds, bool small, i32 lines,
                              i32 priority, bool once) = 0;
    virtual void closeTooltip(u32 id) = 0;
    // A HUD alert (close to a vehicle, a flag, a control point, a depot) rises and ends with
    // where the player stands: here a queued tooltip of priority 1 and its close.
    virtual void raiseAlert(u32 id, const std::string& key, f32 seconds, i32 lines)
    {
        queueTooltip(id, key, seconds, false, lines, 1, false);
    }
    virtual void dropAlert(u32 id) { closeTooltip(id); }
    virtual void setTooltipOptionText(u32 id, u32 index, const std::u16string& text) = 0;
    virtual std::u16string firstInputName() = 0;
    virtual std::u16string lookupText(const char* key) = 0;
    virtual void addGameMessage(const std::u16string& text, i32 team) = 0;
    virtual void enableMedicIcon(bool on) = 0;
    virtual void enableEngineerIcon(bool on) = 0;
    virtual void setArtilleryRequestsActive(bool on) = 0;
    virtual void setArtilleryCountdown(i32 seconds) = 0;
    virtual void showDesertionWarning(const std::u16string& text, i32 seconds) = 0;
    virtual void setDesertionSeconds(i32 seconds) = 0;
    virtual void playDesertionSound() = 0;
    virtual bool& desertionSoundArmed() = 0;
    virtual void setTeam1InDanger(bool on) = 0;
    virtual void setTeam2InDanger(bool on) = 0;
    // The near flags of the HUD alerts.
    struct NearFlags
    {
        bool enemyFlag = false, enemyControlPoint = false, objective = false, base = false;
        bool repair = false, reload = false, heal = false;
    };
    virtual NearFlags& nearFlags() = 0;
    // Start mode: -1 none, 0, 1, 4 local games, 2 joining, 3 hosting.
    virtual i32 getStartMode() = 0;
    // One of the two dialogs that block the spawn pick is open.
    virtual bool isSpawnPickBlocked() = 0;
    virtual i32 getSelectedSpawnGroup() = 0;
    virtual void setSelectedSpawnGroup(i32 group) = 0;
    virtual void setCommittedSpawnGroup(i32 group) = 0;
    // The kit swaps of a dead local player's spawn choice: a click outside the map (the
    // player's kit becomes the current kit, the current the chosen), a pick (player's and
    // current kit become the chosen) and the commit (current becomes chosen, the player's the
    // current).
    virtual void swapKitsOnClickOutside() = 0;
    virtual void swapKitsOnPick() = 0;
    virtual void swapKitsOnCommit() = 0;
    // The artillery camera's texts: the scout line and the whole seconds left.
    virtual void setCameraMessage(const std::u16string& /*text*/, i32 /*seconds*/) {}
    // Aims the local player's artillery at the request (-1: none); false when the player's
    // control object cannot aim or no game runs.
    virtual bool setArtilleryTarget(i32 /*requestId*/) { return false; }
};
} // namespace kv::ui::hud
