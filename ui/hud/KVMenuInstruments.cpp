// The HUD's instruments, computed inside the per-frame update: the soldier's pose, kit and
// hit points, the map view of the HUD node and the grid coordinate, the cross-hair and turret
// icon, the vehicle's hit points, the submarine's depth instruments, the mouse settings and
// radio icons of the vehicle's category, and the direction bar with the artillery angles.
#include "ui/menuhost/KVMenu.h"

#include "foundation/IBase.h"
#include "game/Game.h"
#include "game/KVPlayer.h"
#include "game/items/KVKit.h"
#include "game/soldier/KVSoldier.h"
#include "game/vehicles/PlayerControlObject.h"
#include "game/vehicles/PlayerControlObjectTemplate.h"
#include "game/weapons/KVProjectile.h"
#include "ui/hud/HudNode.h"
#include "ui/menuhost/MenuServices.h"
#include "world/IArmor.h"
#include "world/ICamera.h"
#include "world/IObject.h"
#include "world/IObjectManager.h"
#include "world/IObjectTemplate.h"
#include "world/NullTerrain.h"
#include "world/PlayerControl.h"
#include "world/physics/FloatingBundle.h"

#include <cmath>
#include <numbers>

namespace kv::ui
{
namespace
{
using vesk::tyr3::IPlayer;
using vesk::tyr3::Mat4;
using vesk::tyr3::queryInterfaceAs;
using vesk::tyr3::Vec3;
using vesk::tyr3::world::IObject;

// The dive control's float of the vehicle: the first floating part in its tree.
vesk::tyr3::world::FloatingBundle* divingPartOf(IObject* o)
{
    if (!o) return nullptr;
    if (auto* floating = dynamic_cast<vesk::tyr3::world::FloatingBundle*>(o)) return floating;
    for (IObject* c = o->getFirstChild(); c; c = c->getNextSibling())
        if (vesk::tyr3::world::FloatingBundle* found = divingPartOf(c)) return found;
    return nullptr;
}
} // namespace

i32 KVMenu::kitTeamOf(i32 kitObjectId, i32 playerTeam)
{
    vesk::tyr3::world::IObjectManager* objects = vesk::tyr3::world::objectManager();
    IObject* kit = objects && kitObjectId != -1 ? objects->getObjectById(u32(kitObjectId)) : nullptr;
    vesk::tyr3::world::IObjectTemplate* t = kit ? kit->getTemplate() : nullptr;
    auto* kitTemplate =
        t ? static_cast<kv::game::KVKitTemplate*>(t->castTo(kv::game::ClassIds::Kit)) : nullptr;
    // A kit of no team (0, the template's default) counts as the player's.
    return kitTemplate && kitTemplate->kitTeam != 0 ? kitTemplate->kitTeam : playerTeam;
}

f32 KVMenu::divingTargetOf(IObject* vehicle)
{
    const vesk::tyr3::world::FloatingBundle* diving = divingPartOf(vehicle);
    return diving ? -diving->getDiveOffset() : 0.0f;
}

namespace
{
constexpr i32 ObservationCameraMode = 17;
constexpr i32 TurretCameraMode = 3;
constexpr i32 SubmarineGuiIndex = 86;
constexpr f32 RadiansToDegrees = 180.0f / std::numbers::pi_v<f32>;

Vec3 rowOf(const Mat4& m, int row)
{
    return m[row].xyz();
}

const Mat4& transformOf(IObject* o)
{
    const Mat4* m = o ? o->getAbsoluteMatrix() : nullptr;
    return m ? *m : Mat4::identity();
}

i32 cameraModeOf(IPlayer* player)
{
    vesk::tyr3::world::ICamera* camera = player ? player->getCamera() : nullptr;
    return camera ? camera->getViewMode() : -1;
}

f32 signOf(f32 v)
{
    return v > 0.0f ? 1.0f : v < 0.0f ? -1.0f : 0.0f;
}

// arccos of the cosine (clamped) less pi/2, mirrored about pi/2 when the test is negative.
f32 barAngle(f32 cosine, f32 mirrorTest)
{
    f32 angle = vesk::tyr3::Math::safeAcos(std::clamp(cosine, -1.0f, 1.0f)) - std::numbers::pi_v<f32> / 2.0f;
    if (mirrorTest < 0.0f) angle = signOf(angle) * std::numbers::pi_v<f32> - angle;
    return angle;
}

Vec3 flat(Vec3 v)
{
    v.y = 0.0f;
    v.normalize();
    return v;
}
} // namespace

vesk::tyr3::world::IArmor* KVMenu::armorOf(IObject* object)
{
    return object ? vesk::tyr3::interfaceCast<vesk::tyr3::world::IArmor>(object->getComponent(
                        vesk::tyr3::world::ComponentId::Armor, vesk::tyr3::world::IArmor::IID))
                  : nullptr;
}

void KVMenu::updateInstrumentsFirstHalf(f32 frameTime, IPlayer* localPlayer, const Vec3* cameraForward)
{
    auto* player = kv::game::KVPlayer::from(localPlayer);
    if (!player) return;
    IObject* current = player->getVehicle();
    const i32 team = localPlayer->getTeam();

    // A. the soldier on foot
    auto* soldier = dynamic_cast<kv::game::KVSoldier*>(current);
    if (soldier)
    {
        soldierType = teamNations[team == 2 ? 2 : 1];
        const i32 pose = soldier->getPose();
        soldierPose = pose == 1 || pose == 2 ? pose : 0;
        showParachute = (soldier->getNetworkStateWord() & kv::game::SoldierMotion::ParachuteOpen) != 0;
        if (player->isAlive()) applyMouseSettings(infMouseInvert, infMouseSensitivityApplied);
        updateSoldierWeaponHud(current);
        radioIconType = 0;
    }
    else
        soldierPose = 0;

    // B. kit: the team of the kit held, else the player's own
    if (auto* body = dynamic_cast<kv::game::KVSoldier*>(player->getSecondaryObject()))
    {
        gameKit = body->getKitType();
        kitTeam = kitTeamOf(body->getKitId(), team);
    }
    kitTeam = teamNations[kitTeam == 1 ? 1 : 2];

    // C. change kit
    if (showChangeKit && !isChangeKitOfferValid()) hideChangeKit();

    // D. map view
    if (hud::HudNode* node = getHudNode()) node->setLocalPlayerId(localPlayer->getPlayerId());
    feedHudMap(frameTime);
    (void)cameraForward;

    // E. map coordinate
    if (current)
    {
        const Vec3 at = rowOf(transformOf(current), 3);
        mapCoordinate = getMapCoordinateText(at.x, at.z);
        setStringData(mapCoordinateData, mapCoordinate);
    }

    // F. soldier hit points
    vesk::tyr3::world::IArmor* armor = armorOf(player->getSecondaryObject());
    soldierHitPoints = armor ? armor->getHitPoints() : 1.0f;
    soldierMaxHitPoints = armor ? armor->getMaxHitPoints() : 1.0f;
}

void KVMenu::setVehicleHitPoints(vesk::tyr3::world::IArmor* armor)
{
    if (!armor) return;
    vehicleHitPoints = armor->getHitPoints() - armor->getCriticalDamage();
    vehicleMaxHitPoints = armor->getMaxHitPoints() - armor->getCriticalDamage();
}

void KVMenu::updateInstrumentsSecondHalf(IPlayer* localPlayer, const Vec3* cameraForward)
{
    auto* player = kv::game::KVPlayer::from(localPlayer);
    IObject* current = player ? player->getVehicle() : nullptr;
    // G. cross-hair
    const i32 mode = cameraModeOf(localPlayer);
    showCrossHair = mode == 0 || mode == TurretCameraMode;
    if (current && current != player->getSecondaryObject())
    {
        // H. vehicle hit points and turret icon
        vesk::tyr3::world::IArmor* armor = armorOf(current);
        setVehicleHitPoints(armor ? armor : armorOf(current->getRootParent()));
        showTurretIcon = mode == TurretCameraMode;
        const Mat4& o = transformOf(current);
        if (showTurretIcon && cameraForward)
            iconLookRotation = std::atan2(rowOf(o, 0).dot(*cameraForward), rowOf(o, 2).dot(*cameraForward));

        auto* control = queryInterfaceAs<vesk::tyr3::world::IPlayerControlObject>(current);
        kv::game::IPlayerControlObjectTemplate* values =
            current->getTemplate()
                ? queryInterfaceAs<kv::game::IPlayerControlObjectTemplate>(current->getTemplate())
                : nullptr;
        // I. submarine
        if (control) updateSubmarine(current, cameraForward);
        // J. mouse settings and radio icons by category
        if (control && values)
        {
            bool invert = false;
            f32 sensitivity = 0.5f;
            if (spawnSelection || showDebriefing)
                sensitivity = mouseSensitivity;
            else
                switch (values->getVehicleCategory())
                {
                case vesk::tyr3::world::VCLand:
                    invert = landSeaMouseInvert;
                    sensitivity = landSeaMouseSensitivityApplied;
                    radioIconType = 1;
                    break;
                case vesk::tyr3::world::VCSea:
                    invert = landSeaMouseInvert;
                    sensitivity = landSeaMouseSensitivityApplied;
                    radioIconType = 3;
                    break;
                case vesk::tyr3::world::VCAir:
                    invert = airMouseInvert;
                    sensitivity = airMouseSensitivityApplied;
                    radioIconType = 2;
                    break;
                default:
                    break;
                }
            if (player->isAlive()) applyMouseSettings(invert, sensitivity);
        }
        // K. direction bar
        if (control && values && cameraPlaced != 0 && mode == ObservationCameraMode)
        {
            showCrossHair = true;
            showDirectionBar = updateDirectionBar(current);
        }
        else
            showDirectionBar = false;
        // L. weapons
        updateWeaponHud(current);
    }
    // M. scope reset
    if (scopeIndex != 0 && !showCrossHair)
    {
        showDirectionBar = false;
        scopeIndex = 0;
    }
}

f32 KVMenu::diveAngleOf(const Vec3& forward)
{
    return std::atan2(forward.y, std::sqrt(forward.x * forward.x + forward.z * forward.z));
}

void KVMenu::updateSubmarine(IObject* current, const Vec3* cameraForward)
{
    kv::game::PlayerControlObject* position = kv::game::enclosingPosition(current);
    if (!position || !position->getPcoTemplate() || !position->getPcoTemplate()->isSubmarine()) return;
    const Mat4& o = transformOf(current);
    const Vec3 forward = rowOf(o, 2);
    const Vec3 at = rowOf(o, 3);
    diveAngle = diveAngleOf(forward);
    directionAngle =
        cameraForward ? std::atan2(rowOf(o, 0).dot(*cameraForward), forward.dot(*cameraForward)) : 0.0f;
    wantedDepth = divingTargetOf(position->getRootParent());
    showSubmarine = true;
    oxygen = i32(position->getOxygenLevel() * 100.0f);
    vesk::tyr3::geom::ITerrain& terrain = vesk::tyr3::geom::currentTerrainInterface();
    const f32 water = terrain.getWaterLevel(at.x, at.z);
    const f32 waterDepthHere = water - terrain.getHeight(at.x, at.z);
    maximumDepth = i32(waterDepthHere);
    waterDepth = waterDepthHere;
    f32 periscopeMin = 0.0f, periscopeMax = 0.0f;
    position->getPeriscopeDepths(periscopeMin, periscopeMax);
    setSubmarineDepth(water - at.y, position->getMaxDepth(), periscopeMax);
}

void KVMenu::setSubmarineDepth(f32 depthNow, f32 maximum, f32 periscopeLimit)
{
    if (maximum == -1.0f) maximum = f32(maximumDepth);
    showPeriscope = depthNow <= periscopeLimit;
    if (depthNow > periscopeLimit)
    {
        if (!showDepthHud) lastDepth = depthNow;
        showDepthHud = true;
    }
    else if (showDepthHud && lastDepth - depthNow > 0.5f)
    {
        showDepthHud = false;
        fullscreenMap = false;
    }
    wantedDepth = std::min(wantedDepth, 0.75f * f32(maximumDepth));
    if (f32(maximumDepth) < maximum) maximum = 9999.0f;
    const bool submarineScreen = guiIndex == SubmarineGuiIndex;
    const f32 offset = submarineScreen ? 5.9f : 2.2f;
    depthNow -= offset;
    maximum -= offset;
    directionAngle -= submarineScreen ? 0.01f : 0.0031415f;
    depth = std::max(depthNow, 0.0f);
    maxDepth = maximum;
}

bool KVMenu::updateDirectionBar(IObject* current)
{
    auto* control = queryInterfaceAs<vesk::tyr3::world::IPlayerControlObject>(current);
    kv::game::IPlayerControlObjectTemplate* values =
        queryInterfaceAs<kv::game::IPlayerControlObjectTemplate>(current->getTemplate());
    kv::game::PlayerControlObject* position = kv::game::enclosingPosition(current);
    if (!control || !values || control->getWeapons().empty() || !position) return false;
    IObject* weapon = control->getWeapons().front();
    const Mat4& w = transformOf(weapon);
    const Mat4& o = transformOf(current);
    const Mat4& p = transformOf(position);
    const Mat4& b = transformOf(current->getRootParent());
    Mat4 inverse, wo, m;
    inverse.setInverseOrthonormal(o);
    wo.setMul(w, inverse);
    m.setMul(wo, p);
    const f32 vertical = barAngle(rowOf(b, 1).dot(rowOf(w, 1)), rowOf(b, 1).dot(rowOf(w, 2)));
    const f32 horizontal = barAngle(rowOf(m, 0).dot(rowOf(w, 2)), rowOf(m, 2).dot(rowOf(w, 2)));
    setDirectionBar(horizontal * RadiansToDegrees, vertical * RadiansToDegrees, values->getDirBarXScale(),
                    values->getDirBarYScaleBelow(), values->getDirBarRotate(), values->getDirBarYScaleMin(),
                    values->getDirBarYScaleMax());

    hud::HudNode* node = getHudNode();
    const i32 requestId = node ? node->getSelectedArtilleryRequest() : 0;
    vesk::tyr3::world::IObjectManager* objects = vesk::tyr3::world::objectManager();
    IObject* request = requestId != 0 && objects ? objects->getObjectById(u32(requestId)) : nullptr;
    auto* projectile = dynamic_cast<kv::game::KVProjectile*>(request);
    if (projectile)
    {
        const Vec3 from = rowOf(transformOf(request), 3);
        const Vec3 to = rowOf(o, 3);
        artPosAngle = -bearingBetween(from.x, from.y, from.z, to.x, to.y, to.z);
        // The point the request keeps besides its own position: where it was placed from.
        const Vec3 d = flat(projectile->launchPosition - rowOf(w, 3));
        artDofAngle = -vesk::tyr3::Math::safeAcos(std::clamp(d.dot(flat(rowOf(w, 2))), -1.0f, 1.0f));
        if (d.dot(flat(rowOf(w, 0))) > 0.0f) artDofAngle = -artDofAngle;
    }
    return true;
}

void KVMenu::setDirectionBar(f32 x, f32 y, f32 xScale, f32 yScaleBelow, f32 rotate, f32 yScaleMin,
                             f32 yScaleMax)
{
    if (rotate > 0.0f) x += x > 0.0f ? -rotate : rotate;
    x += 256.0f;
    y += 256.0f;
    const f32 low = yScaleMin + 256.0f;
    const f32 high = yScaleMax + 256.0f;
    const f32 scale = 256.0f / (high - low);
    directionBarY = (y - low) * scale;
    directionBarYNormal = yScaleBelow * scale;
    const f32 xLow = 256.0f - xScale;
    const f32 xHigh = xScale + 256.0f;
    directionBarX = (x - xLow) * 256.0f / (xHigh - xLow);
}
} // namespace kv::ui
