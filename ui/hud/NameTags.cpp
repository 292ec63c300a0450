/*
 * Draws text tags over players or, in the debug mode, over vehicles, and keeps the per-player
 * timers that decide who is tagged. Drawing reads aim time and visibility from each player, lets
 * tagAlpha turn them and the distance into an alpha, projects the tag point and prints the text.
 * The update fades both timers and casts a ray from the local view to add aim time to whoever it
 * meets, which the next draw turns into visibility. A draw sets updatePending and an update clears
 * it, so elapsed time piles up in pendingTime until a drawn frame uses it.
 */
#include "ui/hud/NameTags.h"

#include "ENGINE/RendPCDX8/IRenderer.h"
#include "ENGINE/RendPCDX8/RenderView.h"
#include "KVMainNewRend/services/FxService.h"
#include "foundation/Log.h"
#include "foundation/Timer.h"
#include "game/KVPlayer.h"
#include "game/classes/GameEnums.h"
#include "game/classes/GameObjectHelpers.h"
#include "game/vehicles/PlayerControlObject.h"
#include "world/IArmor.h"
#include "world/IObjectManager.h"
#include "world/IObjectTemplate.h"
#include "world/NullTerrain.h"
#include "world/ObjectFlagFilter.h"
#include "world/PlayerControl.h"
#include "world/TerrainContracts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace kv::ui::hud
{
namespace world = vesk::tyr3::world;
namespace rend = vesk::tyr3::rend;
namespace geom = vesk::tyr3::geom;
using game::KVPlayer;
using vesk::tyr3::Mat4;
using EnginePlayer = vesk::tyr3::IPlayer;

namespace
{
constexpr f32 HalfPi = 1.5707963f;
// Class of the vehicles' templates.
constexpr u32 VehicleClassId = world::IPlayerControlObject::TemplateClassId;

// 255 · cos (π/2 · ratio), its whole part; the angle clamped as the cosine takes it.
i32 fadedAlpha(f32 ratio, f32 scale = 1.0f)
{
    const f32 angle = std::clamp(HalfPi * ratio, -1000.0f, 1000.0f);
    // The conversion drops the fraction towards zero: ratio 0 gives 255 and ratio 0.5 gives 255 ·
    // 0.7071 = 180. At ratio 1 the rounded cosine may fall a hair below 0 and still becomes 0, not
    // the -1 that means no tag.
    return i32(255.0f * scale * std::cos(angle));
}

Vec3 positionOf(world::IObject& o)
{
    const Mat4* m = o.getAbsoluteMatrix();
    return m ? (*m)[3].xyz() : Vec3();
}

bool isSoldier(world::IObject* o)
{
    world::IObjectTemplate* t = o ? o->getTemplate() : nullptr;
    return t && t->getClassId() == KVPlayer::SoldierClassId;
}

// 100 · current / maximum of the object's armour, its whole part; 100 without a usable
// armour part (nothing to heal or repair).
i32 healthPercent(world::IObject* o)
{
    world::IArmor* armour = game::armorOf(o);
    if (!armour || !(armour->getMaxHitPoints() > 0.0f)) return 100;
    return i32(100.0f * armour->getHitPoints() / armour->getMaxHitPoints());
}

// The tag's one-second pulse, 0 .. 1.
f32 pulseAt(f64 now)
{
    // The fraction is taken in double precision before narrowing, so a large clock value still
    // pulses smoothly. The pulse starts at 0.5, nears 1 at a quarter second and 0 at three
    // quarters.
    const f64 fraction = now - std::floor(now);
    return f32((std::sin(fraction * 6.283) + 1.0) / 2.0);
}

void addAimTime(EnginePlayer* engine, f32 seconds)
{
    if (KVPlayer* p = KVPlayer::from(engine)) p->setAimTime(std::min(1.0f, p->getAimTime() + seconds));
}
} // namespace

u32 nameTagColour(i32 team)
{
    static constexpr u32 colours[3] = {0x000000u, 0xFF2828u, 0x1030FFu};
    // A team below 0 (none) counts as its modulo too, never as an index below the table.
    return colours[((team % 3) + 3) % 3];
}

u32 pulseNameTagColour(u32 colour, f32 p, bool flagCarrier)
{
    // With p = 0.5 on red 0xFF2828, green 40 becomes 40 · 0.5 + 255 · 0.5 = 147; blue becomes 147
    // too, or 83 for a flag carrier. The top byte stays 0, so drawPlayerTags can OR the alpha in.
    const auto swing = [p](u32 channel, f32 towards)
    { return u32(i32(f32(channel) * p + towards * (1.0f - p))); };
    const u32 r = swing((colour >> 16) & 0xFF, 255.0f);
    const u32 g = swing((colour >> 8) & 0xFF, 255.0f);
    const u32 b = swing(colour & 0xFF, flagCarrier ? 127.0f : 255.0f);
    return (r << 16) | (g << 8) | b;
}

NameTagRenderer::NameTagRenderer(f32 nameTagDistance, f32 scopeDistance)
{
    setTagDistances(nameTagDistance, scopeDistance);
}

void NameTagRenderer::setTagDistances(f32 distance, f32 scope)
{
    // A script's bad value tags nobody rather than everybody.
    if (!(distance >= 0.0f) || !(scope >= 0.0f))
    {
        KV_LOG_ERROR << "Name tag distances " << distance << " and " << scope << " refused: 0 taken";
        // Each distance is judged by itself: a bad one becomes 0 and the other keeps its value.
        // NaN fails the >= test and is refused as well.
        distance = distance >= 0.0f ? distance : 0.0f;
        scope = scope >= 0.0f ? scope : 0.0f;
    }
    nameTagDistance = distance;
    scopeDistance = scope;
    // A distance of 0 tags nothing beyond 0; its reciprocal is never a division by 0.
    nameTagReciprocal = distance > 0.0f ? 1.0f / distance : 0.0f;
    scopeReciprocal = scope > 0.0f ? 1.0f / scope : 0.0f;
}

i32 NameTagRenderer::tagAlpha(const NameTagAlphaInput& in, f32& aimTime, f32& tagVisibility) const
{
    // Leaves before the distance tests, so a carrier is tagged at any range and with both timers
    // untouched.
    if (in.flagCarrier) return 255;
    const f32 d = in.distance;
    // The scope distance bounds team mates too, even when the name tag distance is longer.
    if (d > scopeDistance) return -1;
    // The aim time needed grows with the distance: with a scope of 200, a player at 100 needs more
    // than 0.05 and one at 200 more than 0.1. Since the time is cut back to the threshold, aiming
    // has to go on for the visibility to be renewed.
    const f32 threshold = 0.1f * d * scopeReciprocal;
    if (aimTime > threshold)
    {
        aimTime = threshold;
        tagVisibility = 1.0f;
    }
    const f32 s = tagVisibility;
    if (in.enemy) return s == 0.0f ? -1 : fadedAlpha(d * scopeReciprocal, s);
    if (s == 0.0f) return d > nameTagDistance ? -1 : fadedAlpha(d * nameTagReciprocal);
    const i32 aimed = fadedAlpha(d * scopeReciprocal, s);
    // An aimed team mate gets the stronger of two fades. With distances 50 and 200, a player at 25
    // has a near fade of 180 and, at visibility 1, a scope fade of 250, so 250 wins; at visibility
    // 0.2 the scope fade drops to 50 and 180 wins.
    return d <= nameTagDistance ? std::max(fadedAlpha(d * nameTagReciprocal), aimed) : aimed;
}

bool NameTagRenderer::screenSize(f32& halfWidth, f32& halfHeight) const
{
    i32 width = screenWidth, height = screenHeight;
    if (width <= 0 || height <= 0)
    {
        rend::IRenderer* renderer = rend::getRenderer();
        const rend::DisplayModeRecord* mode = renderer ? renderer->getCurrentDisplayMode() : nullptr;
        if (!mode) return false;
        width = i32(mode->width);
        height = i32(mode->height);
    }
    halfWidth = f32(width) * 0.5f;
    halfHeight = f32(height) * 0.5f;
    return width > 0 && height > 0;
}

bool NameTagRenderer::projectToScreen(const Vec3& world, Vec3* screen, rend::IRenderView* camera) const
{
    const Mat4* cameraMatrix = camera ? camera->getCameraMatrix() : nullptr;
    const Mat4* view = camera ? camera->getViewMatrix() : nullptr;
    const Mat4* projection = camera ? camera->getProjectionMatrix() : nullptr;
    if (!cameraMatrix || !view || !projection || !screen) return false;
    // The camera position is taken off here, so only the 3x3 part of the view is applied below;
    // adding its translation row as well would shift the point twice.
    const Vec3 r = world - (*cameraMatrix)[3].xyz();
    const auto times3x3 = [](const Vec3& v, const Mat4& m)
    { return m[0].xyz() * v.x + m[1].xyz() * v.y + m[2].xyz() * v.z; };
    const Vec3 p = times3x3(times3x3(r, *view), *projection) + (*projection)[3].xyz();
    if (p.z <= 0.0f) return false;
    f32 halfWidth = 0.0f, halfHeight = 0.0f;
    if (!screenSize(halfWidth, halfHeight)) return false;
    // For p = (5, 5, 10) on an 800 by 600 screen, x = 400 + 400 · 0.5 = 600 and y = 300 - 300 ·
    // 0.5 = 150. The minus turns upward y into pixel rows that count downward.
    screen->x = halfWidth + halfWidth * p.x / p.z;
    screen->y = halfHeight - halfHeight * p.y / p.z;
    screen->z = 1.0f / p.z;
    return true;
}

Vec3 NameTagRenderer::tagPoint(world::IObject& control)
{
    const Mat4* m = control.getAbsoluteMatrix();
    if (!m) return Vec3();
    Vec3 at = (*m)[3].xyz();
    if (world::IPlayerControlObject* part = world::findPlayerControlObject(&control))
    {
        const Vec3& offset = part->getFollowOffset();
        if (offset.x != 0.0f || offset.y != 0.0f || offset.z != 0.0f)
            at = at + (*m)[0].xyz() * offset.x + (*m)[1].xyz() * offset.y + (*m)[2].xyz() * offset.z;
    }
    // Row 1 is the object's own axis, not the world's, so the 1.5 tilts with the object.
    return at + (*m)[1].xyz() * 1.5f;
}

void NameTagRenderer::drawTag(IFont& text, const Vec3& screen, u32 argb)
{
    const u32 remembered = text.getColor();
    const i32 width = text.getTextWidth(tagText);
    const i32 x = i32(screen.x - f32(width) * 0.5f);
    const i32 y = i32(screen.y);
    text.setColor(argb);
    text.drawText(x, y, tagText);
    text.setColor(remembered);
}

void NameTagRenderer::draw(IFont* text, rend::IRenderView* camera)
{
    world::IPlayerManager* players = world::playerManager();
    // These returns come before updatePending is set, so a draw that cannot begin does not make an
    // update due.
    if (!players || !players->getLocalPlayer() || !text || !camera) return;
    if (showAllVehicleTags)
        drawVehicleTags(*text, *camera);
    else
        drawPlayerTags(*text, *camera, vesk::tyr3::getTime());
    updatePending = true;
}

void NameTagRenderer::drawPlayerTags(IFont& text, rend::IRenderView& camera, f64 now)
{
    world::IPlayerManager* players = world::playerManager();
    EnginePlayer* localEngine = players->getLocalPlayer();
    KVPlayer* local = KVPlayer::from(localEngine);
    const Mat4* cameraMatrix = camera.getCameraMatrix();
    if (!local || !cameraMatrix) return;
    const Vec3 eye = (*cameraMatrix)[3].xyz();
    const i32 localTeam = local->getTeam();
    const bool localOnFoot = isSoldier(local->getSecondaryObject());
    const i32 localKit = local->getKit();
    const f32 pulse = pulseAt(now);

    for (EnginePlayer* engine : players->getPlayers())
    {
        if (engine == localEngine) continue;
        KVPlayer* p = KVPlayer::from(engine);
        world::IObject* control = p ? p->getVehicle() : nullptr;
        if (!p || !p->isAlive() || !control || (control->flags & world::ObjectFlags::IsDisabled)) continue;

        const i32 team = p->getTeam();
        NameTagAlphaInput in;
        in.distance = (positionOf(*control) - eye).length();
        in.flagCarrier = p->getHasFlag();
        in.enemy = team != localTeam;
        f32 aimTime = p->getAimTime(), visibility = p->getTagVisibility();
        const i32 alpha = tagAlpha(in, aimTime, visibility);
        // Stored before the skips below: a player whose tag point fails to project keeps the cut
        // aim time and the raised visibility.
        p->setAimTime(aimTime);
        p->setTagVisibility(visibility);
        if (alpha < 0) continue;

        Vec3 screen;
        if (!projectToScreen(tagPoint(*control), &screen, &camera)) continue;
        u32 colour = nameTagColour(team);
        if (in.flagCarrier)
            colour = pulseNameTagColour(colour, pulse, true);
        else if (p->hasMedicRequest() || p->hasRepairRequest())
            colour = pulseNameTagColour(colour, pulse, false);

        const char* name = p->getName().c_str();
        const bool sameTeam = team == localTeam;
        const bool onFoot = isSoldier(control);
        int length = 0;
        // Health shows only when the local player is on foot and the other is a team mate: a medic
        // reads soldiers on foot, an engineer players in vehicles. A control object without armour
        // of its own shows its root's.
        if (localOnFoot && onFoot && localKit == KTMedic && sameTeam)
            length = std::snprintf(tagBuffer, sizeof tagBuffer, "[%.*s] (%d%c)", MaxTagName, name,
                                   healthPercent(p->getSecondaryObject()), '%');
        else if (localOnFoot && !onFoot && localKit == KTEngineer && sameTeam)
            length = std::snprintf(tagBuffer, sizeof tagBuffer, "[%.*s] (%d%c)", MaxTagName, name,
                                   healthPercent(game::armorOf(control) ? control : control->getRootParent()),
                                   '%');
        else
            length = std::snprintf(tagBuffer, sizeof tagBuffer, "[%.*s]", MaxTagName, name);
        if (length < 0) continue;
        // snprintf returns the length it wanted to write, which may exceed the buffer, so the
        // count is capped at 95 of the 96 bytes; the last one holds the terminator.
        tagText.assign(tagBuffer, std::min<std::size_t>(std::size_t(length), sizeof tagBuffer - 1));
        drawTag(text, screen, (u32(alpha) << 24) | colour);
    }
}

void NameTagRenderer::drawVehicleTags(IFont& text, rend::IRenderView& camera)
{
    world::IObjectManager* objects = world::objectManager();
    const std::map<u32, world::IObject*>* all = objects ? objects->getObjects() : nullptr;
    if (!all) return;
    for (const auto& [id, o] : *all)
    {
        world::IPlayerControlObject* part = o ? world::findPlayerControlObject(o) : nullptr;
        // A vehicle's tag once, at the object that carries the part.
        if (!part || vesk::tyr3::queryInterfaceAs<world::IObject>(part) != o) continue;
        world::IObjectTemplate* t = o->getTemplate();
        Vec3 screen;
        if (!t || !projectToScreen(tagPoint(*o), &screen, &camera)) continue;
        // The control object's own team comes first, then that of the player in it; with neither,
        // 0 remains and the tag is black.
        i32 team = 0;
        if (auto* vehicle = dynamic_cast<game::PlayerControlObject*>(o))
            team = vehicle->getTeam();
        else if (EnginePlayer* driver = part->getPlayer())
            team = driver->getTeam();
        const int length =
            std::snprintf(tagBuffer, sizeof tagBuffer, "[%.*s]", MaxTagName, t->getName().c_str());
        if (length < 0) continue;
        tagText.assign(tagBuffer, std::min<std::size_t>(std::size_t(length), sizeof tagBuffer - 1));
        drawTag(text, screen, 0xFF000000u | nameTagColour(team));
    }
}

void NameTagRenderer::update(f32 frameTime)
{
    world::IPlayerManager* players = world::playerManager();
    if (!players) return;
    // Counted before the early return, so undrawn frames are not lost: two skipped updates of 0.02
    // and a due one apply 0.06 at once.
    pendingTime += frameTime;
    if (!updatePending) return;
    EnginePlayer* local = players->getLocalPlayer();
    for (EnginePlayer* engine : players->getPlayers())
    {
        KVPlayer* p = engine == local ? nullptr : KVPlayer::from(engine);
        if (!p) continue;
        // Full visibility fades out in half a second. Aim time loses a tenth of a second per
        // second while aiming adds a full one, so a resting aim gains about 0.9 per second and
        // passes the 0.1 needed at scope range in roughly 0.11 seconds.
        p->setTagVisibility(std::max(0.0f, p->getTagVisibility() - 2.0f * pendingTime));
        p->setAimTime(std::max(0.0f, p->getAimTime() - 0.1f * pendingTime));
    }
    // The pick runs after the decay and before pendingTime is cleared, since it credits that same
    // time to the players it finds.
    markAimedPlayers();
    updatePending = false;
    pendingTime = 0.0f;
}

void NameTagRenderer::markAimedPlayers()
{
    world::IPlayerManager* players = world::playerManager();
    KVPlayer* local = players ? KVPlayer::from(players->getLocalPlayer()) : nullptr;
    rend::IRenderView* view = local ? local->getRenderView() : nullptr;
    const Mat4* m = view ? view->getCameraMatrix() : nullptr;
    world::IObjectManager* objects = world::objectManager();
    if (!m || !objects) return;
    const Vec3 origin = (*m)[3].xyz();
    // A direction scaled to the scope distance, not an end point; the object and the terrain test
    // both start it at origin.
    const Vec3 ray = (*m)[2].xyz() * scopeDistance;

    world::ObjectFlagFilter collides(world::ObjectFlags::HasCollision);
    world::IObject* hit = nullptr;
    Vec3 point, normal;
    if (!objects->findNearestHit(&hit, &point, &normal, nullptr, &origin, &ray, &collides) || !hit) return;

    // The ground in front of the object hides it; a terrain without the ray test hides nothing.
    if (auto* ground = vesk::tyr3::queryInterfaceAs<geom::ITerrainIntersect>(geom::getCurrentTerrain()))
    {
        Vec3 groundNormal, groundPoint;
        f32 facing = 0.0f, depth = 0.0f;
        if (ground->intersectSegment(false, Mat4::identity(), origin, ray, groundNormal, groundPoint, facing,
                                     depth, nullptr) &&
            (groundPoint - origin).lengthSquared() < (point - origin).lengthSquared())
            return;
    }

    world::IObject* root = hit->getRootParent();
    if (!root) root = hit;
    world::IObjectTemplate* t = root->getTemplate();
    auto* part = vesk::tyr3::queryInterfaceAs<world::IPlayerControlObject>(root);
    if (!t || !part) return;
    // A soldier credits one player; a vehicle credits each occupied seat with the full time, so
    // one look can tag a whole crew. Other classes credit nobody.
    if (t->getClassId() == KVPlayer::SoldierClassId)
        addAimTime(part->getPlayer(), pendingTime);
    else if (t->getClassId() == VehicleClassId)
        for (const auto& [index, seat] : part->getSeats())
            if (seat && seat->isOccupied()) addAimTime(seat->getPlayer(), pendingTime);
}
} // namespace kv::ui::hud
