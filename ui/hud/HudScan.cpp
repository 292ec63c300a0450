// The HUD node's world scan: one fixed sequence of rules per paint that fills the icon
// layers and tells the menu host which tooltips, messages and warnings to raise.
#include "ui/hud/HudNode.h"

#include "gui/core/Effect.h"

#include <cmath>
#include <string>

namespace kv::ui::hud
{
namespace quil = vesk::quil;

namespace
{
// Gathers the paint's minimap icons into numbered layers, draws them, and reports to the menu host
// what the local player stands near. scanWorld drives it: it resets the per-paint team state, runs
// the scans in a fixed order, then paints the layers from the lowest up. The scans read plain
// records from IHudWorld and share the node's rotation, centre, fade, blink state and shown flags.
// Later steps depend on earlier ones: the elimination test needs teamAlive from the player scan,
// and flags and control points settle one common objective flag between them.
constexpr i32 KitMedic = 3;
constexpr i32 KitEngineer = 4;
constexpr f32 RadioRequestSeconds = 20.0f;
constexpr f32 Grey = 0.75f;
constexpr f32 VehicleGrey = 147.0f / 256.0f;

// Team friend colours; a team other than 1 or 2 keeps grey.
void friendColour(i32 team, MinimapIcon& icon)
{
    // Only the three colour channels change; alpha stays as the caller set it.
    if (team == 1)
    {
        icon.r = 255.0f / 256.0f;
        icon.g = 81.0f / 256.0f;
        icon.b = 81.0f / 256.0f;
    }
    else if (team == 2)
    {
        icon.r = 76.0f / 256.0f;
        icon.g = 127.0f / 256.0f;
        icon.b = 255.0f / 256.0f;
    }
}

// Sets alpha as well, so a fade applied before this call is lost; callers scale alpha afterwards,
// except for the blink highlight.
void setColour(MinimapIcon& icon, f32 r, f32 g, f32 b, f32 a)
{
    icon.r = r;
    icon.g = g;
    icon.b = b;
    icon.a = a;
}

// Player names and numbers join HUD texts widened byte by byte.
void appendBytes(std::u16string& out, const std::string& text)
{
    // The cast through unsigned char stops sign extension where char is signed: byte 0xE9 becomes
    // U+00E9, not U+FFE9.
    for (char c : text)
        out.push_back(char16_t(static_cast<unsigned char>(c)));
}
} // namespace

// Returns a pointer into the players() records, or null for an unknown id. Callers compare it with
// the local player by address, so players() has to return the same storage for the whole scan.
const HudPlayer* HudNode::findPlayer(IHudWorld& w, i32 id) const
{
    for (const HudPlayer& p : w.players())
        if (p.id == id) return &p;
    return nullptr;
}

// Yields a map position relative to the view centre, so an object standing exactly at the centre
// gives 0, 0. Nothing is clamped here; callers that want the icon kept within bounds clamp
// afterwards.
void HudNode::offsetOf(IHudWorld& w, const HudPlace& place, f32& u, f32& v) const
{
    toMap(w, place.x, place.z, u, v);
    u -= centreU;
    v -= centreV;
}

// Subtracts the object's heading from the map's own rotation, so icons stay aligned with the tiles
// when the map turns.
f32 HudNode::headingRotation(const HudPlace& place) const
{
    return rotation - headingFromVector(place.forwardX, place.forwardZ);
}

// Paints a blinking player's icon opaque yellow during the on phase. It must follow the normal
// colour and alpha, which it overwrites. It counts nothing down itself, so one player can be
// checked several times in a paint, for the icon and for the ring, and both blink in step.
void HudNode::blinkCheck(i32 playerId, MinimapIcon& icon)
{
    for (auto it = blinkingPlayers.begin(); it != blinkingPlayers.end(); ++it)
    {
        if (it->playerId != playerId) continue;
        // A spent entry is removed at its first check. The erase invalidates the iterator, which
        // is harmless only because the function returns straight after.
        if (it->blinks <= 0.0f)
            blinkingPlayers.erase(it);
        else if (blinkPhaseOn)
            setColour(icon, 1.0f, 1.0f, 0.0f, 1.0f);
        return;
    }
}

// Raises the alert once per approach: the shown flag holds back repeats on the following paints
// until dropTooltip clears it.
void HudNode::raiseTooltip(Shown flag, u32 id, const char* key, f32 seconds, i32 lines)
{
    if (shown[flag]) return;
    shown[flag] = true;
    host->raiseAlert(id, key, seconds, lines);
}

// Runs on every paint in which the player is not near, whether or not the alert was up. With
// tooltips off, both the flag and the alert stay as they are.
void HudNode::dropTooltip(Shown flag, u32 id)
{
    if (!host->areHudTooltipsOn()) return;
    shown[flag] = false;
    host->dropAlert(id);
}

// Runs one paint's scan. The icon layers must be empty on entry, since the scans only append to
// them. Without a host nothing happens at all.
void HudNode::scanWorld(IHudWorld& w, quil::System* system, const quil::ClipRect* clip,
                        quil::EffectChain* chain)
{
    if (!host) return;
    // Needs a local player: the index has to lie within players(). The pointer also serves as
    // identity in the scans, which test for the own player by address.
    const HudPlayer* local = &w.players()[std::size_t(w.local().index)];
    // These hold one paint's findings and are rebuilt each time. Left uncleared, the point totals
    // would grow with every paint and a wiped-out team would still count as alive.
    teamAlive[0] = teamAlive[1] = teamAlive[2] = false;
    team1Danger = team2Danger = false;
    team1Total = team2Total = 0;

    scanPlayers(w, local);
    scanVehicles(w, local);
    scanFlags(w, local);
    scanControlPoints(w, local);
    scanDepots(w, local);

    // The ring; its place and layer come last.
    ring = MinimapIcon();
    ring.picture = ringPicture;
    ring.size = 32.0f;
    if (local->team == 1)
        setColour(ring, 214.0f / 256.0f, 45.0f / 256.0f, 45.0f / 256.0f, 1.0f);
    else if (local->team == 2)
        setColour(ring, 84.0f / 256.0f, 143.0f / 256.0f, 234.0f / 256.0f, 1.0f);
    // Only the yellow survives from this check, because placeRing sets the ring's alpha again.
    blinkCheck(local->id, ring);

    // Without a control object (spectating before the first spawn) only the tiles show.
    if (!local->hasControlObject) return;

    scanArtillery(w, local);
    scanSonar(w, local, system, clip, chain);
    placeRing(w, local);

    // Index order is paint order, so higher layers cover lower ones: 0 flag carriers and grey
    // players, 1 the ring, 2 vehicles, 3 team mates, 4 flags, 5 control points, 6 medic calls, 7
    // engineer calls, 8 artillery, 9 sonar contacts, 10 the own soldier or vehicle.
    for (const auto& layer : iconLayers())
        for (const MinimapIcon& icon : layer)
        {
            const f32 colour[4] = {icon.r, icon.g, icon.b, icon.a};
            drawMinimapIcon(M, icon.u, icon.v, icon.rotation, icon.size, icon.picture, system, clip, colour,
                            chain);
        }

    // Comes after the layers so that spawn points lie on top, and before the host calls because it
    // can still put a team in danger.
    if (spawnSelection) drawSpawnGroups(w, local, system, clip, chain);
    host->setTeam1InDanger(team1Danger);
    host->setTeam2InDanger(team2Danger);

    if (expansion < 0.1f)
    {
        const quil::Frame frame{clip->x, clip->y, clip->width, clip->height, frameDepth};
        const f32 white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        quil::QuadRecord quad;
        makeFrameQuad(&quad, &frame, clip, white);
        quil::EffectChain::paintQuad(chain, system, mapBarPicture, &quad);
    }
}

// Picks at most one icon per player, the first matching rule winning: flag carrier, medic call,
// engineer call, team mate on foot. Players in vehicles normally fall through here and are shown
// by scanVehicles.
void HudNode::scanPlayers(IHudWorld& w, const HudPlayer* local)
{
    const HudLocal& loc = w.local();
    const f64 now = w.getFrameTime();
    bool medicShown = false, engineerShown = false;
    for (const HudPlayer& p : w.players())
    {
        if (!p.alive) continue;
        // Counted before the armour and control object tests, so a living player without an icon
        // still keeps the team from counting as eliminated.
        if (p.team == 1 || p.team == 2) teamAlive[p.team] = true;
        if (p.armourZero) continue;
        bool medic = p.medicRequest, engineer = p.engineerRequest;
        // A request made at 100.0 still stands at 120.0 and is cleared at 120.5. Expiry is handled
        // before the control object test, so it also reaches living players who have none.
        if (medic && now - p.medicRequestTime > RadioRequestSeconds)
        {
            w.clearRadioRequest(p.id, true);
            medic = false;
        }
        if (engineer && now - p.engineerRequestTime > RadioRequestSeconds)
        {
            w.clearRadioRequest(p.id, false);
            engineer = false;
        }
        if (!p.hasControlObject) continue;

        MinimapIcon icon;
        icon.picture = soldierPicture;
        setColour(icon, Grey, Grey, Grey, 1.0f);
        icon.size = 16.0f;
        bool headingOn = true;
        i32 layer = 0;
        const bool isLocal = &p == local;
        if (p.carriesFlag && w.getGameType() == 1)
        {
            if (p.team == 1 || p.team == 2)
            {
                // The picture is that of the flag being carried, not of the carrier's team: a team
                // 1 player shows the team 2 flag.
                icon.picture = p.team == 1 ? team2FlagPicture : team1FlagPicture;
                setColour(icon, 1.0f, 1.0f, 1.0f, 1.0f);
                headingOn = false;
            }
        }
        else if (medic && !isLocal && loc.ownObjectIsSoldier && loc.kit == KitMedic)
        {
            icon.picture = medicPicture;
            setColour(icon, 1.0f, 1.0f, 1.0f, 1.0f);
            headingOn = false;
            layer = 6;
            medicShown = true;
        }
        else if (engineer && !isLocal && loc.ownObjectIsSoldier && loc.kit == KitEngineer)
        {
            icon.picture = engineerPicture;
            setColour(icon, 1.0f, 1.0f, 1.0f, 1.0f);
            headingOn = false;
            layer = 7;
            engineerShown = true;
        }
        else if (p.onFoot && p.team == local->team)
        {
            friendColour(p.team, icon);
            layer = isLocal ? 10 : 3;
        }
        else if (!debugMap)
            continue;

        // Alpha is set before the blink check so that a blinking icon appears at full strength,
        // whatever the fade.
        icon.a = (spawnSelection ? 0.45f : 0.9f) * fade;
        blinkCheck(p.id, icon);
        offsetOf(w, p.place, icon.u, icon.v);
        if (layer == 10)
            clampOwnIcon(icon.u, icon.v);
        else
            clampIcon(icon.u, icon.v);
        if (headingOn) icon.rotation = headingRotation(p.place);
        iconLayers()[std::size_t(layer)].push_back(icon);
    }
    host->enableMedicIcon(medicShown);
    host->enableEngineerIcon(engineerShown);
}

// Shows vehicles by team and by who sits in them, and raises the tooltip for one that can be
// entered. Vehicles rejected by the first filter count for neither.
void HudNode::scanVehicles(IHudWorld& w, const HudPlayer* local)
{
    const HudLocal& loc = w.local();
    const f32 range = loc.viewRange;
    const i32 startMode = host->getStartMode();
    // In these start modes vehicles beyond the view range are left out. Without a control object
    // there is no place to measure from, so none pass; in the other modes distance is ignored.
    const bool limitRange = startMode == 3 || startMode == 0 || startMode == 1 || startMode == 4;
    const bool tooltipsOn = host->areHudTooltipsOn();
    bool nearVehicle = false;
    for (const HudVehicle& vehicle : w.vehicles())
    {
        const bool inRange =
            !limitRange || (local->hasControlObject && distanceBetween(vehicle.place, local->place) <= range);
        if (vehicle.hasParent || vehicle.hidden || vehicle.status || !vehicle.alive || !inRange) continue;

        MinimapIcon icon;
        i32 layer = 2;
        icon.picture = chooseVehicleIcon(vehicle.type, vehicle.category, icon.size);
        setColour(icon, VehicleGrey, VehicleGrey, VehicleGrey, 1.0f);
        bool shownOn = true;
        const HudPlayer* occupant = nullptr;
        if (vehicle.hasControlPart)
        {
            // An empty vehicle shows if it has no team or the local player's team. With the team
            // check on, having no team is not enough unless the local team is also 0.
            if (vehicle.team != 0 && vehicle.team != local->team) shownOn = false;
            if (loc.teamCheck && vehicle.team != local->team) shownOn = false;
            // Seats are read in order and later ones override earlier ones: the last player found
            // decides the blink, and a seated team mate turns the icon to the team colour and
            // shows it. Ids without a player record are skipped.
            for (i32 id : vehicle.occupants)
            {
                const HudPlayer* p = findPlayer(w, id);
                if (!p) continue;
                occupant = p;
                // Once the local player is found, layer 10 sticks, so passengers in later seats
                // cannot push the own vehicle back to layer 2.
                if (p == local)
                    layer = 10;
                else if (layer != 10)
                    layer = 2;
                if (p->onFoot)
                    shownOn = false;
                else if (p->team == local->team)
                {
                    icon.picture = chooseVehicleIcon(vehicle.type, vehicle.category, icon.size);
                    friendColour(p->team, icon);
                    icon.rotation = 0.0f;
                    shownOn = true;
                }
            }
        }
        if (shownOn || debugMap)
        {
            icon.a = 0.9f * fade;
            if (occupant) blinkCheck(occupant->id, icon);
            offsetOf(w, vehicle.place, icon.u, icon.v);
            if (layer == 10)
                clampOwnIcon(icon.u, icon.v);
            else
                clampIcon(icon.u, icon.v);
            icon.rotation = headingRotation(vehicle.place);
            iconLayers()[std::size_t(layer)].push_back(icon);
        }

        if (tooltipsOn && local->hasControlObject && vehicle.entryPointNear)
        {
            nearVehicle = true;
            // Has to be tested before raiseTooltip, which sets the flag. The key name is thus
            // filled in once per approach, ahead of the alert that uses it.
            if (!shown[ShownVehicle])
                host->setTooltipOptionText(TooltipNearVehicle, 0, host->firstInputName());
            raiseTooltip(ShownVehicle, TooltipNearVehicle, "TOOLTIP_CLOSE_TO_VEHICLE", 10.0f, 1);
        }
    }
    if (!nearVehicle) dropTooltip(ShownVehicle, TooltipNearVehicle);
}

// Draws team flags and notes whether the player is within reach of one that is not the own team's.
// A flag of no team counts as near too, though it is drawn only on the debug map.
void HudNode::scanFlags(IHudWorld& w, const HudPlayer* local)
{
    IHudHost::NearFlags& near = host->nearFlags();
    const bool tooltipsOn = host->areHudTooltipsOn();
    bool nearFlag = false;
    for (const HudFlag& flag : w.flags())
    {
        if (flag.hidden || !flag.isItem) continue;
        MinimapIcon icon;
        setColour(icon, Grey, Grey, Grey, 1.0f);
        icon.size = 16.0f;
        bool headingOn = true, owned = false;
        if (flag.team == 1 || flag.team == 2)
        {
            icon.picture = flag.team == 1 ? team1FlagPicture : team2FlagPicture;
            setColour(icon, 1.0f, 1.0f, 1.0f, 1.0f);
            headingOn = false;
            owned = true;
        }
        if (flag.team != local->team && local->alive && local->hasControlObject &&
            distanceBetween(flag.place, local->place) <= flag.radius)
        {
            nearFlag = true;
            near.enemyFlag = near.objective = true;
            if (tooltipsOn) raiseTooltip(ShownFlag, TooltipNearFlag, "TOOLTIP_CLOSE_TO_FLAG", 10.0f, 0);
        }
        if (!owned && !debugMap) continue;
        icon.a = (spawnSelection ? 0.3f : 0.6f) * fade;
        offsetOf(w, flag.place, icon.u, icon.v);
        if (headingOn) icon.rotation = headingRotation(flag.place);
        iconLayers()[4].push_back(icon);
    }
    if (!nearFlag)
    {
        near.enemyFlag = false;
        // The control point value is still that of the previous paint here; scanControlPoints runs
        // next and settles the objective flag for this one.
        near.objective = near.enemyControlPoint;
        dropTooltip(ShownFlag, TooltipNearFlag);
    }
}

// Draws the control points, adds up their values for the danger flags, raises the nearby tooltip
// and announces when one team holds them all.
void HudNode::scanControlPoints(IHudWorld& w, const HudPlayer* local)
{
    IHudHost::NearFlags& near = host->nearFlags();
    const bool tooltipsOn = host->areHudTooltipsOn();
    bool nearPoint = false;
    i32 heldBy = -1;
    for (const HudControlPoint& point : w.controlPoints())
    {
        MinimapIcon icon;
        icon.picture = neutralPointPicture;
        setColour(icon, Grey, Grey, Grey, 1.0f);
        icon.size = 16.0f;
        bool headingOn = true, shownOn = false;
        if (point.state == 0)
        {
            setColour(icon, 1.0f, 1.0f, 1.0f, 1.0f);
            headingOn = false;
            shownOn = true;
        }
        else if (point.state == 1 || point.state == 2)
        {
            const bool one = point.state == 1;
            icon.picture =
                point.big ? (one ? team1PointBig : team2PointBig) : (one ? team1PointSmall : team2PointSmall);
            icon.size = point.big ? 32.0f : 16.0f;
            setColour(icon, 1.0f, 1.0f, 1.0f, 1.0f);
            headingOn = false;
            shownOn = true;
            if (one)
                team1Total += point.team1Value;
            else
                team2Total += point.team2Value;
        }
        // Folds all owners into one value: -1 before the first point, the common state while they
        // agree, -2 once they differ. States 1, 1 give 1; states 1, 2, 1 give 1, -2, -2, since no
        // later state can match -2.
        heldBy = heldBy == -1 || heldBy == point.state ? point.state : -2;

        // Neutral points count as well as enemy ones, but big points never raise the tooltip.
        if (point.state != local->team && !point.big && local->alive && local->hasControlObject &&
            distanceBetween(point.place, local->place) <= point.radius)
        {
            nearPoint = true;
            near.enemyControlPoint = near.objective = true;
            if (tooltipsOn)
                raiseTooltip(ShownControlPoint, TooltipNearControlPoint, "TOOLTIP_CLOSE_TO_CONTROLPOINT",
                             15.0f, 0);
        }
        if (!shownOn && !debugMap) continue;
        icon.a = (spawnSelection ? 0.5f : 1.0f) * fade;
        offsetOf(w, point.place, icon.u, icon.v);
        if (headingOn) icon.rotation = headingRotation(point.place);
        iconLayers()[5].push_back(icon);
    }
    // A team is in danger once the other side's held points are worth 100 or more: team 2 holding
    // points of team2Value 60 and 40 reaches 100 and endangers team 1, while 60 and 39 do not.
    team1Danger = team2Total >= 100;
    team2Danger = team1Total >= 100;
    if (!nearPoint)
    {
        near.enemyControlPoint = false;
        // The flag scan has already run, so enemyFlag is current and the objective flag stays on
        // if the player is near a flag but no point.
        near.objective = near.enemyFlag;
        near.base = false;
        dropTooltip(ShownControlPoint, TooltipNearControlPoint);
    }

    // "All points held" is told once per change of the holder, not every paint.
    const i32 held = heldBy == 1 || heldBy == 2 ? heldBy : 0;
    if (held != allHeldAnnounced && held != 0)
        host->addGameMessage(
            host->lookupText(held == 1 ? "AXIS_HOLD_ALL_CONTROLPOINTS" : "ALLIES_HOLD_ALL_CONTROLPOINTS"), 0);
    // Stored even when it is 0, so a team that loses a point and takes it back is announced again.
    allHeldAnnounced = held;
}

// Combines the answers of all depots: one that can help is enough for each service. Flags and
// tooltips are cleared after the loop, so a depot that cannot help does not undo one that can.
void HudNode::scanDepots(IHudWorld& w, const HudPlayer* local)
{
    IHudHost::NearFlags& near = host->nearFlags();
    const bool tooltipsOn = host->areHudTooltipsOn();
    bool repair = false, reload = false, heal = false;
    for (const HudDepot& depot : w.depots())
    {
        // A dead player leaves all three results false, which clears the flags and drops the
        // tooltips below.
        if (!local->alive) break;
        if (depot.canRepair)
        {
            repair = near.repair = true;
            if (tooltipsOn) raiseTooltip(ShownRepair, TooltipNearRepair, "TOOLTIP_CLOSE_TO_REPAIR", 10.0f, 0);
        }
        if (depot.canResupply)
        {
            reload = near.reload = true;
            if (tooltipsOn) raiseTooltip(ShownReload, TooltipNearReload, "TOOLTIP_CLOSE_TO_RELOAD", 10.0f, 0);
        }
        if (depot.canHeal)
        {
            heal = near.heal = true;
            if (tooltipsOn) raiseTooltip(ShownHeal, TooltipNearHeal, "TOOLTIP_CLOSE_TO_HEAL", 10.0f, 0);
        }
    }
    if (!repair)
    {
        near.repair = false;
        dropTooltip(ShownRepair, TooltipNearRepair);
    }
    if (!reload)
    {
        near.reload = false;
        dropTooltip(ShownReload, TooltipNearReload);
    }
    if (!heal)
    {
        near.heal = false;
        dropTooltip(ShownHeal, TooltipNearHeal);
    }
}

// Announces new requests, runs the selected request's countdown and places the markers. It works
// only in a vehicle with artillery spotting; elsewhere the host is told that no requests are
// active.
void HudNode::scanArtillery(IHudWorld& w, const HudPlayer* local)
{
    if (w.local().vehicleId < 0 || !w.local().vehicleHasArtillerySpotting)
    {
        host->setArtilleryRequestsActive(false);
        return;
    }
    const auto requests = w.artilleryRequests();
    if (!requests.empty() && requests.front().id != lastAnnouncedArtilleryId)
    {
        const HudArtilleryRequest& first = requests.front();
        const HudPlayer* caller = findPlayer(w, first.callerId);
        if (caller && caller->team == local->team)
        {
            std::u16string text;
            appendBytes(text, caller->name);
            text += u" ";
            text += host->lookupText("CALLED_FOR_ARTILLERY");
            text += u": ";
            appendBytes(text, std::to_string(i32(first.timeLeft)));
            text += u")";
            host->addGameMessage(text, caller->team);
        }
        // Remembered even when the caller is unknown or on the other team, so each new front
        // request is considered once rather than on every paint.
        lastAnnouncedArtilleryId = first.id;
    }
    const HudArtilleryRequest* selected = nullptr;
    for (const HudArtilleryRequest& r : requests)
        if (r.id == selectedArtilleryId) selected = &r;

    bool active = false;
    for (const HudArtilleryRequest& r : requests)
    {
        // An expired selection is dropped before any marker is built, so no marker is drawn as
        // selected after that. The countdown otherwise shows whole seconds cut down: 12.9 reads as
        // 12.
        if (selected && selected->timeLeft <= 0.0f)
        {
            host->setArtilleryCountdown(0);
            selectedArtilleryId = 0;
            selected = nullptr;
        }
        else
            host->setArtilleryCountdown(showCountdown && selected ? i32(selected->timeLeft) : 0);

        if (r.team != local->team || r.timeLeft <= 0.0f) continue;
        active = true;
        MinimapIcon icon;
        icon.size = 128.0f;
        const bool isSelected = selected && r.id == selected->id;
        icon.picture = isSelected ? selectedArtilleryPicture : artilleryPicture;
        if (isSelected)
        {
            // The selected marker is hidden until blinkTimer passes artilleryHiddenTime, then
            // shown at 0.6 until it passes artilleryBlinkPeriod, which starts the cycle again.
            if (blinkTimer <= artilleryHiddenTime)
                icon.a = 0.0f;
            else
            {
                icon.a = 0.6f;
                if (blinkTimer > artilleryBlinkPeriod) blinkTimer = 0.0f;
            }
        }
        // During spawn selection the markers are left out, but the requests have already counted
        // as active for the host.
        if (spawnSelection) continue;
        offsetOf(w, r.place, icon.u, icon.v);
        icon.rotation = headingRotation(r.place) - Pi / 2.0f;
        iconLayers()[8].push_back(icon);
    }
    host->setArtilleryRequestsActive(active);
    if (!active) host->setArtilleryCountdown(0);
}

// Turns the sweep by one step per paint, picks up the contacts it passes and fades those found
// earlier. Outside a sonar vehicle the angle and the contact list stay as they were.
void HudNode::scanSonar(IHudWorld& w, const HudPlayer* local, quil::System* system,
                        const quil::ClipRect* clip, quil::EffectChain* chain)
{
    const HudLocal& loc = w.local();
    if (loc.vehicleId < 0 || !loc.vehicleHasSonar) return;
    // The angle runs from 0 down past minus one full turn and then restarts at 0; the tests below
    // use its absolute value.
    if (std::fabs(sonarSweepAngle) >= 2.0f * Pi)
        sonarSweepAngle = 0.0f;
    else
        sonarSweepAngle -= sonarStep;

    f32 u, v;
    offsetOf(w, local->place, u, v);
    clampIcon(u, v);
    const f32 size = zoom != 1.5f && !expanded ? 128.0f * zoomTarget : 128.0f;
    const f32 grey[4] = {Grey, Grey, Grey, 1.0f};
    // Drawn at once rather than through a layer, so the sweep lies beneath all the icons.
    drawMinimapQuad(M, u, v, sonarSweepAngle, size, size, sonarSweepPicture, system, clip, grey, chain);

    const f32 oX = local->place.x, oZ = local->place.z;
    for (const HudSonarContact& contact : w.sonarContacts())
    {
        if (contact.hasParent || contact.objectId == loc.vehicleId) continue;
        const f32 cX = contact.x, cZ = contact.z;
        // A contact level with the player on either axis is passed over, which keeps the divisors
        // in the bearing formulas from being zero.
        if (cX == oX || cZ == oZ) continue;
        const f32 dx = std::fabs(oX - cX), dz = std::fabs(oZ - cZ);
        f32 bearing;
        // The bearing starts at 0 towards -x and grows through +z, +x and -z up to a full turn,
        // joining smoothly between quadrants. A contact 10 units towards -x and 10 towards +z
        // gives atan(1), an eighth of a turn; one 10 towards +x and 10 towards +z gives three
        // eighths.
        if (cX < oX && cZ > oZ)
            bearing = std::atan(dz / dx);
        else if (cX < oX && cZ < oZ)
            bearing = std::atan(dx / dz) + 3.0f * Pi / 2.0f;
        else if (cX > oX && cZ > oZ)
            bearing = std::atan(dx / dz) + Pi / 2.0f;
        else
            bearing = std::atan(dz / dx) + Pi;
        const f32 sweep = std::fabs(sonarSweepAngle);
        // A contact is caught only while the sweep is less than one step away on either side.
        if (!(bearing - sonarStep < sweep && sweep < bearing + sonarStep)) continue;
        bool known = false;
        for (const Contact& c : sonarContacts)
            known = known || c.objectId == contact.objectId;
        // Each object has one entry, and a second pass does not renew its intensity; it has to
        // fade out before it can be picked up afresh.
        if (!known) sonarContacts.push_back({contact.objectId, 1.0f});
    }

    for (auto it = sonarContacts.begin(); it != sonarContacts.end();)
    {
        it->intensity -= sonarFadeStep;
        HudPlace place;
        // Contacts are drawn where the object stands now, not where the sweep met it, and vanish
        // when the object is gone. A contact added above loses its first fade step in this same
        // paint.
        if (it->intensity <= 0.0f || !w.findObject(it->objectId, place))
        {
            it = sonarContacts.erase(it);
            continue;
        }
        MinimapIcon icon;
        setColour(icon, Grey, Grey, Grey, it->intensity);
        icon.picture = sonarContactPicture;
        icon.size = 16.0f;
        offsetOf(w, place, icon.u, icon.v);
        iconLayers()[9].push_back(icon);
        ++it;
    }
}

// Finishes the ring begun in scanWorld and handles the desertion warning while the player is
// outside the combat area.
void HudNode::placeRing(IHudWorld& w, const HudPlayer* local)
{
    ring.a = (spawnSelection ? 0.5f : 1.0f) * fade;
    offsetOf(w, local->place, ring.u, ring.v);
    // The fraction is cut off, so the warning begins after one full second outside. With a limit
    // of 10 and 3.7 seconds outside, 7 are left.
    const i32 outside = i32(local->outsideTime);
    if (outside > 0)
    {
        bool& armed = host->desertionSoundArmed();
        // The sound plays once per excursion: playing it disarms it, and only returning to the
        // combat area arms it again.
        if (armed)
        {
            host->playDesertionSound();
            armed = false;
        }
        if (blinkPhaseOn)
        {
            ring.size = 24.0f;
            ring.a = 0.0f;
        }
        const i32 left = i32(w.getDesertionTimeLimit() & 0xFF) - outside;
        host->showDesertionWarning(host->lookupText("DESSERTION_MESSAGE"), left);
    }
    else
    {
        host->setDesertionSeconds(0);
        host->desertionSoundArmed() = true;
    }
    clampIcon(ring.u, ring.v);
    const HudPlace& p = local->place;
    // Looking straight down or up, the z row has no heading: the y row gives it.
    const bool straight = p.forwardY == -1.0f || p.forwardY == 1.0f;
    ring.rotation =
        rotation - (straight ? headingFromVector(p.upX, p.upZ) : headingFromVector(p.forwardX, p.forwardZ));
    iconLayers()[1].push_back(ring);
}

// Adds wiped-out teams to the danger flags, then draws the local team's available spawn groups.
void HudNode::drawSpawnGroups(IHudWorld& w, const HudPlayer* local, quil::System* system,
                              const quil::ClipRect* clip, quil::EffectChain* chain)
{
    std::span<const HudSpawnGroup> groups;
    // The groups read here are not used; a false answer means there is no spawn point manager, so
    // neither danger flags nor icons apply.
    if (!w.spawnGroups(1, groups)) return;
    bool eliminated[3] = {};
    for (i32 team = 1; team <= 2; ++team)
    {
        if (!w.spawnGroups(team, groups)) continue;
        bool holding = false;
        for (const HudSpawnGroup& g : groups)
            holding = holding || g.holdsSpawnPoints;
        // A team counts as eliminated only with no living player and no group holding spawn
        // points; either one is enough to keep it in play.
        eliminated[team] = !teamAlive[team] && !holding;
    }
    team1Danger = team1Danger || eliminated[1];
    team2Danger = team2Danger || eliminated[2];
    if (!w.spawnGroups(local->team, groups)) return;
    const f32 colour[4] = {1.0f, 1.0f, 1.0f, fade};
    const i32 selected = host->getSelectedSpawnGroup();
    for (const HudSpawnGroup& g : groups)
    {
        if (!g.exists || !g.available) continue;
        HudPlace place;
        place.x = g.x;
        place.z = g.z;
        f32 u, v;
        offsetOf(w, place, u, v);
        clampIcon(u, v);
        drawMinimapIcon(M, u, v, 0.0f, 16.0f, spawnPointPicture, system, clip, colour, chain);
        // Drawn second at the same place, so the selection mark lies over the ordinary spawn
        // point.
        if (g.number == selected)
            drawMinimapIcon(M, u, v, 0.0f, 16.0f, selectedSpawnPointPicture, system, clip, colour, chain);
    }
}
} // namespace kv::ui::hud
