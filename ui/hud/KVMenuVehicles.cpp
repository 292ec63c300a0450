// The menu host's side of getting into and out of vehicles: the control map of the vehicle's
// category, the switch between soldier and vehicle data, the tooltip that introduces the
// vehicle type, the passenger lines and seat icons; and every frame the weapon data of the
// object the local player controls (reload progress, overheat, cross-hair, ammunition).
#include "ui/menuhost/KVMenu.h"

#include "KVMainNewRend/Setup.h"
#include "KVMainNewRend/services/InputService.h"
#include "foundation/IBase.h"
#include "game/Game.h"
#include "game/KVPlayer.h"
#include "game/soldier/KVSoldier.h"
#include "game/vehicles/PlayerControlObjectTemplate.h"
#include "game/weapons/KVFireArms.h"
#include "game/weapons/KVFireArmsTemplate.h"
#include "ui/hud/HudNode.h"
#include "ui/menuhost/MenuServices.h"
#include "ui/nodes/KvOccupiedVehicle.h"
#include "world/IObject.h"
#include "world/IObjectTemplate.h"
#include "world/PlayerControl.h"

#include <cstdio>

namespace kv::ui
{
namespace
{
using vesk::tyr3::queryInterfaceAs;
using vesk::tyr3::world::IObject;
using vesk::tyr3::world::IPlayerControlObject;

// Bounds both the name table below and the check in tooltipTypeOf, so a new vehicle type needs the
// count and a name together.
constexpr i32 VehicleTypeCount = 15;
// Tooltip ids run from here in vehicle type order: types 0 to 14 take ids 7 to 21. Entering and
// leaving both work out the id this way, so the tooltip opened is the one closed.
constexpr u32 FirstVehicleTooltip = 7;
constexpr f32 VehicleTooltipSeconds = 15.0f;
// The land/sea page's select 1, select 2, fire and alt-fire: the keys the vehicle tooltips name.
constexpr i32 VehicleTooltipKeys[] = {35, 36, 62, 34};
// An aircraft's tooltip names the air page's select 1, select 2, fire and alt-fire, then its
// flying axes, each by its two keys: throttle up and down, pitch (nose down and up), roll right
// and left, yaw right and left.
constexpr i32 AirTooltipKeys[] = {53, 54, 63, 51};
// The first key of each pair is the one named first in the tooltip line.
constexpr i32 AirTooltipAxes[][2] = {{43, 44}, {47, 48}, {49, 50}, {45, 46}};
// Four single keys and four axes make eight lines, against four for land and sea.
constexpr i32 AirTooltipLines = i32(std::size(AirTooltipKeys) + std::size(AirTooltipAxes));
// Indexed by the vehicle type's number, so the order has to follow that enumeration.
constexpr const char* VehicleTooltipNames[VehicleTypeCount] = {
    "TOOLTIP_HEAVY_TANK", "TOOLTIP_LIGHT_TANK",  "TOOLTIP_ARTILLERY", "TOOLTIP_APC",       "TOOLTIP_SCOUTCAR",
    "TOOLTIP_FIGHTER",    "TOOLTIP_DIVE_BOMBER", "TOOLTIP_BOMBER",    "TOOLTIP_AAGUN",     "TOOLTIP_STATMAG",
    "TOOLTIP_DESTROYER",  "TOOLTIP_BATTLESHIP",  "TOOLTIP_CARRIER",   "TOOLTIP_SUBMARINE", "TOOLTIP_LCVP"};
// Seats past the seventh get no line and are not counted as occupants.
constexpr i32 PassengerLines = 7;
constexpr f32 DirectionBarReset = 999.0f;
// The seat states handed to the occupancy data.
enum SeatState : i32
{
    // Also stands for an occupied seat whose side can't be told, because its player or the local
    // player is not known.
    SeatOccupied = 0,
    SeatLocal = 1,
    SeatEmpty = 2,
    SeatFriend = 3,
    SeatEnemy = 4,
};

// Null for a null object, for one without a template and for a template that is no control
// object's, so callers need just the one check.
kv::game::IPlayerControlObjectTemplate* pcoTemplateOf(IObject* object)
{
    vesk::tyr3::world::IObjectTemplate* t = object ? object->getTemplate() : nullptr;
    return t ? queryInterfaceAs<kv::game::IPlayerControlObjectTemplate>(t) : nullptr;
}

// Climbs to the top of the object tree first, so that a seat far down in a vehicle still leads to
// the seat list of the whole vehicle.
IPlayerControlObject* rootControlOf(IObject* object)
{
    IObject* root = object ? object->getRootParent() : nullptr;
    return root ? queryInterfaceAs<IPlayerControlObject>(root) : nullptr;
}

// The vehicle type of a template when it has a tooltip, else -1.
i32 tooltipTypeOf(kv::game::IPlayerControlObjectTemplate* t)
{
    // The -1 of a missing template and a type beyond the name table end up the same, and callers
    // test only for type >= 0.
    const i32 type = t ? i32(t->getVehicleType()) : -1;
    return type >= 0 && type < VehicleTypeCount ? type : -1;
}

// The map is given under the local player's id. Without a local player, the setup or its threaded
// input, the request is dropped and not kept for later.
void giveControlMap(const char* mapName)
{
    vesk::tyr3::IPlayer* local = kv::game::getLocalPlayer();
    if (!local || !theSetup || !theSetup->threadedInput) return;
    theSetup->threadedInput->addPlayer(mapName, u32(local->getPlayerId()));
}
} // namespace

// Any category other than land, sea or air yields an empty name, which onEnterVehicle still hands
// on to giveControlMap.
const char* KVMenu::controlMapOfCategory(i32 category)
{
    switch (category)
    {
    case vesk::tyr3::world::VCLand:
    case vesk::tyr3::world::VCSea:
        return "LandSeaPlayerInputControlMap";
    case vesk::tyr3::world::VCAir:
        return "AirPlayerInputControlMap";
    default:
        return "";
    }
}

// Called for other players too: their entry refreshes the passenger lines and seat icons, while
// the icons, control map and tooltip change only for the local player.
void KVMenu::onEnterVehicle(IObject* object, bool localPlayer)
{
    if (!object || !object->getTemplate()) return;
    showParachute = false;
    if (localPlayer)
    {
        clearPendingTooltip();
        redrawPrimaryAmmo = redrawSecondaryAmmo = true;
        if (kv::game::IPlayerControlObjectTemplate* t = pcoTemplateOf(object))
        {
            showWeaponIcon = false;
            showVehicleIcon = true;
            scopeIndex = 0;
            showRecover = 0;
            // updateWeaponTimers raises this flag for a weapon with heat but does not lower it, so
            // it has to be cleared at each change of object.
            showOverHeat = false;
            reloadTime = 0.0f;
            guiIndex = t->getGUIIndex();
            giveControlMap(controlMapOfCategory(i32(t->getVehicleCategory())));
            const i32 type = tooltipTypeOf(t);
            if (toolTip && type >= 0)
            {
                // Type 3, for example, gives id 10 and the name TOOLTIP_APC.
                const u32 id = FirstVehicleTooltip + u32(type);
                const bool air = t->getVehicleCategory() == vesk::tyr3::world::VCAir;
                i32 lines = i32(std::size(VehicleTooltipKeys));
                if (air)
                {
                    lines = AirTooltipLines;
                    // The single keys fill parameters 0 to 3 and the axes go on from 4 to 7,
                    // matching the line count handed to openTooltip.
                    for (u32 line = 0; line < std::size(AirTooltipKeys); ++line)
                        setTooltipParameter(id, line, keyText(AirTooltipKeys[line]));
                    u32 line = u32(std::size(AirTooltipKeys));
                    for (const auto& [positive, negative] : AirTooltipAxes)
                    {
                        // A mouse axis bound to both ways is named once.
                        std::u16string keys = keyText(positive);
                        // A second key without a text is left out as well; two different texts are
                        // joined with a slash.
                        if (!keyText(negative).empty() && keyText(negative) != keys)
                            keys += u" / " + keyText(negative);
                        setTooltipParameter(id, line++, keys);
                    }
                }
                else
                    for (u32 line = 0; line < std::size(VehicleTooltipKeys); ++line)
                        setTooltipParameter(id, line, keyText(VehicleTooltipKeys[line]));
                openTooltip(id, VehicleTooltipNames[type], VehicleTooltipSeconds, false, lines, 2, false);
            }
        }
    }
    updateVehiclePlayers(object);
    updateSeatIcons(object);
}

void KVMenu::onExitVehicle(IObject* object, bool localPlayer)
{
    // Someone else's exit leaves the local player's HUD state and control map alone.
    if (!localPlayer)
    {
        updateVehiclePlayers(object);
        updateSeatIcons(object);
        return;
    }
    redrawPrimaryAmmo = redrawSecondaryAmmo = showWeaponIcon = true;
    showVehicleIcon = showVehiclePlayers = showOverHeat = showDirectionBar = false;
    showSubmarine = showPeriscope = showDepthHud = false;
    scopeIndex = timer = cameraTimer = showRecover = 0;
    reloadTime = reloadTimeSecondary = 0.0f;
    oldDirectionBarX = oldDirectionBarY = DirectionBarReset;
    if (hud::HudNode* node = getHudNode()) node->setSelectedArtilleryRequest(0);
    giveControlMap("defaultPlayerInputControlMap");
    // The type is read from the object being left, which is why the caller has to pass the vehicle
    // and not what the player controls afterwards.
    const i32 type = tooltipTypeOf(pcoTemplateOf(object));
    if (toolTip && type >= 0) closeTooltip(FirstVehicleTooltip + u32(type));
}

void KVMenu::refreshVehiclePlayers()
{
    auto* player = kv::game::KVPlayer::from(kv::game::getLocalPlayer());
    IObject* controlled = player ? player->getVehicle() : nullptr;
    // The player's secondary object does not count as a vehicle here, so the lines are left as
    // they are while he controls it.
    if (controlled && controlled != player->getSecondaryObject()) updateVehiclePlayers(controlled);
}

void KVMenu::updateVehiclePlayers(IObject* object)
{
    // Blanked before anything can return, so names of players who left, or of an earlier vehicle,
    // don't linger.
    for (i32 line = 0; line < PassengerLines; ++line)
    {
        vehiclePlayersTexts[std::size_t(line)].clear();
        setStringData(vehiclePlayersTextData[std::size_t(line)], {});
    }
    IPlayerControlObject* root = rootControlOf(object);
    if (!root) return;
    i32 position = 1;
    i32 occupants = 0;
    for (const auto& [index, seat] : root->getSeats())
    {
        (void)index;
        const i32 p = position++;
        if (p > PassengerLines) break;
        vesk::tyr3::IPlayer* player = seat ? seat->getPlayer() : nullptr;
        if (!seat || !seat->isOccupied() || !player) continue;
        std::string& line = vehiclePlayersTexts[std::size_t(p - 1)];
        line = "(" + std::to_string(p) + ") " + player->getName();
        setStringData(vehiclePlayersTextData[std::size_t(p - 1)], line);
        ++occupants;
    }
    // A player alone aboard does not bring up the list. The flag is only raised here; the local
    // player's own exit lowers it.
    if (occupants > 1) showVehiclePlayers = true;
}

void KVMenu::updateSeatIcons(IObject* object)
{
    IPlayerControlObject* root = rootControlOf(object);
    if (!root || !occupiedData) return;
    vesk::tyr3::IPlayer* local = kv::game::getLocalPlayer();
    for (const auto& [index, seat] : root->getSeats())
    {
        (void)index;
        if (!seat) continue;
        i32 state = SeatEmpty;
        if (seat->isOccupied())
        {
            vesk::tyr3::IPlayer* player = seat->getPlayer();
            if (!player || !local)
                state = SeatOccupied;
            else if (player == local)
                state = SeatLocal;
            else
                state = player->getTeam() == local->getTeam() ? SeatFriend : SeatEnemy;
        }
        // Each seat is an object with its own template, whose GUI index picks the icon to set.
        auto* seatObject = queryInterfaceAs<IObject>(seat);
        kv::game::IPlayerControlObjectTemplate* t = pcoTemplateOf(seatObject);
        if (!t) continue; // a seat without a template has no icon; the others still do
        occupiedData->setSeatState(t->getGUIIndex(), state);
    }
}

void KVMenu::updateWeaponHud(IObject* object)
{
    auto* control = object ? queryInterfaceAs<IPlayerControlObject>(object) : nullptr;
    if (control) updateWeaponSlots(control->getWeapons());
}

void KVMenu::updateSoldierWeaponHud(IObject* soldier)
{
    auto* body = dynamic_cast<kv::game::KVSoldier*>(soldier);
    if (!body) return;
    // The weapon in his hands, not the first of his kit: a kit begins with the knife, which
    // never runs out, and its main weapon is what he spawns holding.
    if (IObject* held = body->getItemContainer()->getItem(body->getActiveItemIndex()))
        updateWeaponSlots({held});
}

// Fills at most two slots, the first with the primary values and the second with the secondary
// ones. A soldier's single held weapon therefore always lands in the primary slot.
void KVMenu::updateWeaponSlots(const std::vector<IObject*>& weapons)
{
    i32 slot = 1;
    const std::string* previousName = nullptr;
    for (IObject* weapon : weapons)
    {
        if (slot > 2) break;
        kv::game::KVFireArms* arm = kv::game::KVFireArms::from(weapon);
        // Anything that is not a firearm is passed over without using up a slot.
        if (!arm) continue;
        kv::game::KVFireArmsTemplate* t = arm->getFireArmsTemplate();
        const std::string& name = weapon->getTemplate()->getName();
        // Neighbouring weapons of the same name share one slot: A, A, B shows the first A as
        // primary and B as secondary.
        if (previousName && *previousName == name) continue;
        previousName = &name;

        updateWeaponTimers(weapon, arm->getReloadTimer(), arm->getRoundTimer(), t->reloadTime,
                           arm->getRoundInterval(), slot);
        radius = arm->getDeviation() * crossHairRadiusFactor;
        deviation = arm->getDeviation() * crossHairSizeFactor;

        // The front magazine is the one in use. With {12, 30, 30}, a magazine size of 30 and 4
        // magazines, current is 12, total 72 and maximum 120.
        const std::vector<i32>& magazines = arm->getMagazines();
        const i32 maximum = magazines.empty() ? 0 : t->magSize * t->numOfMag;
        const i32 current = magazines.empty() ? 0 : magazines.front();
        i32 total = 0;
        for (i32 rounds : magazines)
            total += rounds;
        const bool unlimited = current == -1 || maximum == -1;
        if (slot == 1)
        {
            // The numeric fields keep their former values while the ammunition is unlimited, so
            // the flag has to be checked before they are read.
            if (unlimited)
                unlimitedPrimaryAmmo = true;
            else
            {
                primaryAmmoText = current;
                primaryAmmo = total;
                maxPrimaryAmmo = maximum;
                unlimitedPrimaryAmmo = false;
            }
            // Counts the spare magazines without the one in use; an empty list gives -1.
            primaryMag = i32(magazines.size()) - 1;
        }
        else
        {
            if (unlimited)
                unlimitedSecondaryAmmo = true;
            else
            {
                secondaryAmmoText = current;
                secondaryAmmo = total;
                maxSecondaryAmmo = maximum;
                unlimitedSecondaryAmmo = false;
            }
            break;
        }
        ++slot;
    }
}

void KVMenu::updateWeaponTimers(IObject* weapon, f32 reloadLeft, f32 otherLeft, f32 reloadLength,
                                f32 otherLength, i32 slot)
{
    kv::game::KVFireArms* arm = kv::game::KVFireArms::from(weapon);
    // A weapon with heat shows the heat instead of reload progress, and the slot's reload value
    // stays untouched.
    if (arm && arm->usesHeat())
    {
        showOverHeat = true;
        overHeat = arm->getHeat();
        return;
    }
    f32 progress = 0.0f;
    // A running reload goes before the wait between rounds, and a remainder of 0.1 or less counts
    // as finished. The stored value grows towards 1: with 1 second left of 4, progress is 0.25 and
    // 0.75 is stored; an idle weapon stores 1.
    if (reloadLeft > 0.1f)
        progress = reloadLeft / reloadLength;
    else if (otherLeft > 0.1f)
        progress = otherLeft / otherLength;
    (slot == 1 ? reloadTime : reloadTimeSecondary) = 1.0f - progress;
}
} // namespace kv::ui
