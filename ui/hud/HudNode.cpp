/*
 * Keeps the minimap's view state, draws the map from it and turns clicks into spawn group choices.
 * Setters store targets, animate moves expansion, rotation, zoom, fade and the node's rectangle
 * towards them, and paint builds the view centre and the matrix M from the result before the world
 * scan adds its icons. onButtonPress applies the rotation and scale backwards to find the map
 * point under the pointer. A click sets both the picked and the chosen spawn group;
 * commitSpawnSelection hands the chosen one to the world and the host.
 */
#include "ui/hud/HudNode.h"

#include "gui/core/Effect.h"
#include "gui/core/System.h"
#include "ui/hud/GameHudWorld.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kv::ui::hud
{
namespace quil = vesk::quil;

namespace
{
constexpr f32 TwoPi = 2.0f * Pi;

// An angle brought to [-π, π).
f32 wrapAngle(f32 a)
{
    // Example: 3π/2 is 0.75 turns, floor(1.25) takes off one turn, and -0.25 turns, or -π/2,
    // remain.
    return TwoPi * (a / TwoPi - std::floor(a / TwoPi + 0.5f));
}

f32 frac(f32 a)
{
    // floor rounds down, so negative input lands in [0, 1) too: -0.75 gives 0.25.
    return a - std::floor(a);
}

// The nearer periodic copy of a map difference.
f32 nearest(f32 d)
{
    // The result lies in [-0.5, 0.5): 0.9 becomes -0.1.
    return d - std::floor(d + 0.5f);
}

// The end of the effect chain of a hidden map: what it would draw goes nowhere.
class DroppedQuads final : public quil::Effect
{
public:
    bool paintGlyph(quil::System*, int, quil::Font*, int, quil::QuadRecord*, quil::EffectChain*) override
    {
        return true;
    }
    bool paintQuad(quil::System*, quil::Picture*, quil::QuadRecord*, quil::EffectChain*) override
    {
        return true;
    }
};

// Centre v, centre u, own v and own u ranges of the zoom levels.
constexpr f32 ZoomRows[3][8] = {
    {-0.65f, -0.33f, 0.35f, 0.66f, -0.31f, 0.31f, -0.31f, 0.31f},
    {-0.85f, -0.14f, 0.14f, 0.86f, -0.14f, 0.14f, -0.14f, 0.14f},
    {-0.91f, -0.07f, 0.07f, 0.93f, -0.06f, 0.06f, -0.06f, 0.06f},
};
} // namespace

HudNode::HudNode(quil::System* system, IHudHost* menuHost) : host(menuHost)
{
    // Row 1 belongs to zoom level 1, whose scale 2.3^1.5 is about 3.49. The corner map then spans
    // about 0.287 of the whole map, so the centre stops some 0.14 from the edges and the own icon
    // stays within 0.14 of the centre.
    const f32* row = ZoomRows[1];
    applyBounds({row[0], row[1], row[2], row[3], row[4], row[5], row[6], row[7]});
    auto find = [system](const char* name) { return system ? system->findPicture(name) : nullptr; };
    mapPicture = find("");
    mapBarPicture = find("Minimap/Icon_mapbar_small.tga");
    spawnPointPicture = find("Minimap/map_dot.tga");
    selectedSpawnPointPicture = find("Minimap/map_circle.tga");
    ringPicture = find("Minimap/minimap_icon_ring_32x32.tga");
    commonLandPicture = find("Minimap/minimap_icon_common_16x16.tga");
    planePicture = find("Minimap/minimap_icon_plane_16x16.tga");
    destroyerPicture = find("Minimap/minimap_icon_destoyer_32x32.tga");
    battleshipPicture = find("Minimap/minimap_icon_battleship_64x64.tga");
    carrierPicture = find("Minimap/minimap_icon_aircraft_carrier_64x64.tga");
    submarinePicture = find("Minimap/minimap_icon_submarine_32x32.tga");
    stationaryPicture = find("Minimap/minimap_icon_stationary_16x16.tga");
    commonOtherPicture = find("Minimap/minimap_icon_common_16x16.tga");
    tankPicture = find("Minimap/minimap_icon_tank_16x16.tga");
    apcPicture = find("Minimap/minimap_icon_apc_16x16.tga");
    soldierPicture = find("Minimap/minimap_icon_soldier_16x16.tga");
    team1FlagPicture = find("");
    team2FlagPicture = find("");
    team1PointSmall = find("");
    team1PointBig = find("");
    team2PointSmall = find("");
    team2PointBig = find("");
    neutralPointPicture = find("conp_neutral.tga");
    sonarSweepPicture = find("Submarine/sonar.tga");
    sonarContactPicture = find("Minimap/map_dot.tga");
    medicPicture = find("Minimap/map_medic.tga");
    engineerPicture = find("Minimap/map_engineer.tga");
    artilleryPicture = find("Minimap/artillery_minimap_camview_128x128.tga");
    selectedArtilleryPicture = find("Minimap/artillery_minimap_camview_128x128.tga");
    // The rectangle animate computes for expansion 0, so a paint before the first animate already
    // finds the corner map in place.
    x = 620.0f;
    y = 30.0f;
    width = height = 175.0f;
}

HudNode::~HudNode()
{
    sonarContacts.clear();
    blinkingPlayers.clear();
}

IHudWorld* HudNode::getWorld()
{
    // A world given to setWorld takes precedence; the result can be null when no game runs, so
    // callers test it.
    return world ? world : gameHudWorld();
}

void HudNode::applyBounds(const Bounds& b)
{
    bounds = b;
}

void HudNode::setViewPosition(f32 u, f32 v, f32 newHeading)
{
    viewU = u;
    viewV = v;
    heading = newHeading;
}

void HudNode::setZoomLevel(f32 level)
{
    // A level other than 0, 1 or 2 keeps the current bounds but still moves the zoom target.
    for (int i = 0; i < 3; ++i)
        if (level == f32(i))
        {
            const f32* row = ZoomRows[i];
            applyBounds({row[0], row[1], row[2], row[3], row[4], row[5], row[6], row[7]});
        }
    // The targets 0.5, 1.5 and 2.5 are exponents of 2.3 in paint: scales of about 1.5, 3.5 and 8.
    zoomTarget = level + 0.5f;
}

void HudNode::setStaticMinimap(bool on)
{
    staticMinimap = on;
    // The zero matters: in static mode animate derives its step from rotation itself, so zero
    // stays zero.
    rotation = 0.0f;
}

void HudNode::setSonarRotationSpeed(f32 speed)
{
    sonarStep = speed;
    // The fade steps add up to 1 while the sweep steps add up to π, half a turn.
    sonarFadeStep = speed / Pi;
}

void HudNode::setMapPicture(quil::System* system, const std::string& name)
{
    mapPicture = system ? system->findPicture(name.c_str()) : nullptr;
}

void HudNode::setTeam1FlagPicture(quil::System* system, const std::string& name)
{
    team1FlagPicture = system ? system->findPicture(name.c_str()) : nullptr;
}

void HudNode::setTeam2FlagPicture(quil::System* system, const std::string& name)
{
    team2FlagPicture = system ? system->findPicture(name.c_str()) : nullptr;
}

void HudNode::setTeam1ControlPointPictures(quil::System* system, const std::string& name)
{
    // Without a system the old pictures stay, whereas the map and flag setters reset theirs to
    // null.
    if (!system) return;
    team1PointSmall = system->findPicture(name.c_str());
    team1PointBig = system->findPicture(("Baseflag_" + name).c_str());
}

void HudNode::setTeam2ControlPointPictures(quil::System* system, const std::string& name)
{
    if (!system) return;
    team2PointSmall = system->findPicture(name.c_str());
    team2PointBig = system->findPicture(("baseflag_" + name).c_str());
}

void HudNode::animate(f32 dt)
{
    // The exponential makes the approach independent of the frame rate: two steps of dt / 2 cover
    // as much as one of dt. At dt = 0.1, k9 is about 0.59.
    const f32 k9 = 1.0f - std::exp(-9.0f * dt);
    const f32 k6 = 1.0f - std::exp(-6.0f * dt);
    expansion += ((expanded ? 1.0f : 0.0f) - expansion) * k9;

    f32 a, b;
    if (staticMinimap)
        a = b = wrapAngle(rotation);
    else
    {
        // h and h2 are the same heading one turn apart. Scaled by t they differ while the map is
        // partly expanded, and the smaller step is taken below. With t = 0.5, h = 3.0 and rotation
        // = -1.6, a is 3.1 but b about -0.04, so the map doesn't swing round when the heading
        // crosses π.
        const f32 h = wrapAngle(heading);
        const f32 h2 = h > 0.0f ? h - TwoPi : h + TwoPi;
        const f32 t = 1.0f - expansion;
        a = wrapAngle(t * h - rotation);
        b = wrapAngle(t * h2 - rotation);
        IHudWorld* w = getWorld();
        // A dead player's map keeps its rotation until the expansion reaches 0.8.
        if (w && expansion < 0.8f)
        {
            const HudLocal& local = w->local();
            const auto players = w->players();
            if (local.index >= 0 && std::size_t(local.index) < players.size() && !players[local.index].alive)
                a = b = 0.0f;
        }
    }
    rotation += std::fabs(b) <= std::fabs(a) ? b : a;

    blinkTimer += dt;
    playerBlinkTimer += dt;
    if (playerBlinkTimer <= playerBlinkOnTime)
        blinkPhaseOn = true;
    else
    {
        blinkPhaseOn = false;
        // One on and off cycle is over: each entry has used up one blink, and those with none left
        // go. With both times at zero this happens on every call with a positive dt.
        if (playerBlinkTimer > playerBlinkPeriod)
        {
            for (Blink& e : blinkingPlayers)
                e.blinks -= 1.0f;
            std::erase_if(blinkingPlayers, [](const Blink& e) { return e.blinks <= 0.0f; });
            playerBlinkTimer = 0.0f;
        }
    }

    // The snap makes zoom reach its target exactly; chooseVehicleIcon compares it with 1.5 and
    // relies on that.
    if (std::fabs(zoom - zoomTarget) < 0.01f)
        zoom = zoomTarget;
    else
        zoom += (zoomTarget - zoom) * k6;
    if (std::fabs(fade - fadeTarget) < 0.01f)
        fade = fadeTarget;
    else
        fade += (fadeTarget - fade) * k9;

    // Expansion 0 gives x = 620 and a side of 175, expansion 1 gives x = 280 and a side of 512.
    // The map stays square, which the click calculation needs.
    const f32 e = expansion;
    x = 400.0f + 220.0f * (1.0f - e) - 120.0f * e;
    y = 30.0f;
    width = height = 175.0f * (1.0f - e) + 512.0f * e;
}

void HudNode::toMap(IHudWorld& w, f32 wx, f32 wz, f32& u, f32& v) const
{
    f32 minX, minZ, sizeX, sizeZ;
    // Bounds with a zero side fall through to the world size, which avoids a division by zero.
    if (w.getMapBounds(minX, minZ, sizeX, sizeZ) && sizeX != 0.0f && sizeZ != 0.0f)
    {
        u = (wx - minX) / sizeX;
        v = -(wz - minZ) / sizeZ;
        return;
    }
    const f32 size = w.getWorldSize();
    if (size == 0.0f)
    {
        u = v = 0.0f;
        return;
    }
    u = wx / size;
    // v runs against z: in a world of size 1000, the place (250, 750) becomes u = 0.25, v = -0.75.
    v = -wz / size;
}

void HudNode::clampIcon(f32& u, f32& v) const
{
    if (!expanded) return;
    // The limits fit offsets from the expanded centre (0.5, 0.5): u from 0 to 1 and v from -1 to 0
    // become -0.5 to 0.5 and -1.5 to -0.5, less a margin of 0.01.
    v = std::clamp(v, expandedVMin, expandedVMax);
    u = std::clamp(u, expandedUMin, expandedUMax);
}

void HudNode::clampOwnIcon(f32& u, f32& v) const
{
    if (expanded)
    {
        clampIcon(u, v);
        return;
    }
    v = std::clamp(v, bounds.ownVMin, bounds.ownVMax);
    u = std::clamp(u, bounds.ownUMin, bounds.ownUMax);
}

quil::Picture* HudNode::chooseVehicleIcon(i32 type, i32 category, f32& size) const
{
    quil::Picture* picture = nullptr;
    switch (vehicleIconOf(type, category, size))
    {
    case VehicleIcon::None:
        return nullptr;
    case VehicleIcon::Tank:
        picture = tankPicture;
        break;
    case VehicleIcon::Carrier:
        picture = carrierPicture;
        break;
    case VehicleIcon::Battleship:
        picture = battleshipPicture;
        break;
    case VehicleIcon::Destroyer:
        picture = destroyerPicture;
        break;
    case VehicleIcon::Submarine:
        picture = submarinePicture;
        break;
    case VehicleIcon::Plane:
        picture = planePicture;
        break;
    case VehicleIcon::Stationary:
        picture = stationaryPicture;
        break;
    case VehicleIcon::Apc:
        picture = apcPicture;
        break;
    case VehicleIcon::CommonLand:
        picture = commonLandPicture;
        break;
    case VehicleIcon::CommonOther:
        picture = commonOtherPicture;
        break;
    }
    size = std::trunc(size);
    // Uses the target, not the gliding zoom: a size of 16 becomes 8 at level 0 and 40 at level 2.
    // At rest on level 1 it stays 16.
    if (zoom != 1.5f && !expanded) size = std::trunc(size * zoomTarget);
    return picture;
}

void HudNode::paint(quil::System* owner, quil::InteractionState*, quil::Frame* frame, const quil::ClipRect*,
                    quil::EffectChain* shown)
{
    // Hidden, the map draws nothing; its world scan goes on, and with it the alerts it raises.
    static DroppedQuads dropped;
    quil::EffectChain nowhere;
    nowhere.effect = &dropped;
    quil::EffectChain* chain = hidden ? &nowhere : shown;
    IHudWorld* w = getWorld();
    if (!w || !frame) return;
    // Refreshed before local and players are read, as the scan below works on the same world.
    w->refresh();
    const HudLocal& local = w->local();
    const auto players = w->players();
    if (local.index < 0 || std::size_t(local.index) >= players.size()) return;

    // Fully expanded, the scale is 1 and the centre (0.5, 0.5), so one tile fills the frame; at
    // expansion 0 the view position and zoom count in full.
    const f32 t = 1.0f - expansion;
    const f32 s = std::pow(2.3f, t * zoom);
    centreU = 0.5f * expansion + t * viewU;
    centreV = 0.5f * expansion + t * viewV;
    const f32 r = clampAngle(rotation);
    const f32 c = std::cos(r), sn = std::sin(r);
    // M takes an offset from the view centre to the screen: the first three values give x, the
    // last three y, with the frame's middle as origin.
    M[0] = c * frame->width * s;
    M[1] = sn * frame->height * s;
    M[2] = frame->x + frame->width / 2.0f;
    M[3] = -sn * frame->width * s;
    M[4] = c * frame->height * s;
    M[5] = frame->y + frame->height / 2.0f;

    // The tiles reach beyond the frame, so they are cut to it rather than to the caller's clip.
    const quil::ClipRect clip{frame->x, frame->y, frame->width, frame->height};
    frameDepth = frame->depth;
    if (!expanded)
    {
        // Skipped once expanded is set, because the expanded centre v of 0.5 lies outside these
        // bounds.
        centreV = std::clamp(centreV, bounds.centreVMin, bounds.centreVMax);
        centreU = std::clamp(centreU, bounds.centreUMin, bounds.centreUMax);
    }
    // The map and its eight neighbours, so the view stays covered past an edge. World places have
    // v from -1 to 0, so the corner map's centre falls in tile (0, -1).
    static constexpr int Tiles[9][2] = {{0, 0}, {-1, -1}, {0, -1}, {1, -1}, {1, 0},
                                        {1, 1}, {0, 1},   {-1, 1}, {-1, 0}};
    const f32 alpha = 0.8f * opacity * (expanded ? fade : 1.0f);
    auto at = [this](f32 du, f32 dv, quil::QuadVertex& out)
    {
        out.x = M[0] * du + M[1] * dv + M[2];
        out.y = M[3] * du + M[4] * dv + M[5];
    };
    for (const auto& tile : Tiles)
    {
        const f32 ox = f32(tile[0]) - centreU;
        const f32 oy = f32(tile[1]) - centreV;
        quil::QuadRecord quad;
        quad.clip = &clip;
        quad.blending = 1;
        quad.sourceBlend = quil::BlendSourceAlpha;
        quad.destBlend = quil::BlendOneMinusSourceAlpha;
        quad.alphaCompare = quad.depthCompare = -1;
        quad.alphaReference = 0;
        const f32 corners[4][2] = {{ox, oy}, {ox + 1.0f, oy}, {ox + 1.0f, oy + 1.0f}, {ox, oy + 1.0f}};
        for (int i = 0; i < 4; ++i)
        {
            // Must come before at, which fills in x and y and leaves the depth and alpha set here.
            quad.vertices[i] = {0.0f, 0.0f, frame->depth, 1.0f, 1.0f, 1.0f, alpha};
            at(corners[i][0], corners[i][1], quad.vertices[i]);
        }
        quil::EffectChain::paintQuad(chain, owner, mapPicture, &quad);
    }

    // The layers outlast a paint, so the last paint's icons must go before the scan adds new ones.
    IconLayers& layers = iconLayers();
    for (auto& layer : layers)
        layer.clear();
    scanWorld(*w, owner, &clip, chain);
}

bool HudNode::onButtonPress(quil::System* owner, quil::Frame*, quil::InteractionState*, int button, int, int)
{
    if (hidden || !spawnSelection || button != 1 || !host || host->isSpawnPickBlocked() || !owner)
        return false;
    IHudWorld* w = getWorld();
    const f32 t = 1.0f - expansion;
    const f32 s = std::pow(2.3f, t * zoom);
    const f32 cx = 0.5f * expansion + t * viewU;
    const f32 cy = 0.5f * expansion + t * viewV;
    // The negated angle undoes paint's rotation.
    const f32 r = clampAngle(-rotation);
    const f32 W = width, H = height;
    // Taking off (400, 300) moves the map's middle from layout coordinates to the pointer's, which
    // count from the middle of an 800 by 600 layout.
    const f32 dx = owner->getPointerX() - (x + W / 2.0f - 400.0f);
    const f32 dy = owner->getPointerY() - (y + H / 2.0f - 300.0f);

    const HudPlayer* local = nullptr;
    if (w)
    {
        const auto players = w->players();
        const i32 index = w->local().index;
        if (index >= 0 && std::size_t(index) < players.size()) local = &players[index];
    }
    if (std::fabs(dx) >= W / 2.0f || std::fabs(dy) >= H / 2.0f)
    {
        if (local && !local->alive) host->swapKitsOnClickOutside();
        return false;
    }
    std::span<const HudSpawnGroup> groups;
    // A non-null local implies a non-null w. From here on the press counts as handled, even if no
    // group can be picked.
    if (!local || !w->spawnGroups(local->team, groups)) return true;

    const f32 c = std::cos(r), sn = std::sin(r);
    // Each sum divides one term by the other side's length, which is right as long as width equals
    // height.
    const f32 mu = cx + dx * c / (W * s) + dy * sn / (H * s);
    const f32 mv = cy - dx * sn / (W * s) + dy * c / (H * s);
    f32 best = std::numeric_limits<f32>::max();
    for (const HudSpawnGroup& group : groups)
    {
        if (!group.exists || !group.available) continue;
        f32 gu, gv;
        toMap(*w, group.x, group.z, gu, gv);
        // Compared on the nearer periodic copy: the corner map's centre lies below v = 0.
        const f32 du = nearest(mu - frac(gu));
        const f32 dv = nearest(mv - frac(gv));
        const f32 d2 = du * du + dv * dv;
        // Squared distances spare the root: 0.0225 is 0.15 squared. If no group is near enough,
        // the earlier pick stays and is passed on again below.
        if (d2 < 0.0225f && d2 < best)
        {
            best = d2;
            pickedSpawnGroup = group.number;
        }
    }
    if (!local->alive) host->swapKitsOnPick();
    chosenSpawnGroup = pickedSpawnGroup;
    host->setSelectedSpawnGroup(pickedSpawnGroup);
    return true;
}

void HudNode::commitSpawnSelection()
{
    IHudWorld* w = getWorld();
    if (!w || !host) return;
    const auto players = w->players();
    const i32 index = w->local().index;
    std::span<const HudSpawnGroup> groups;
    if (index < 0 || std::size_t(index) >= players.size()) return;
    // The groups themselves aren't used; the call just stops a commit for a team without any.
    if (!w->spawnGroups(players[index].team, groups)) return;
    if (!players[index].alive) host->swapKitsOnCommit();
    // Brings the pick back after clearPickedSpawnGroup, which leaves the chosen group alone.
    pickedSpawnGroup = chosenSpawnGroup;
    w->setPlayerSpawnGroup(chosenSpawnGroup);
    host->setCommittedSpawnGroup(chosenSpawnGroup);
}
} // namespace kv::ui::hud
