/*
 * Probes the world from a player's view and draws what the probe found, or what the bots currently
 * sense. In modes 0 and 1 process runs the query and stores ids, positions and times; draw looks
 * the objects up again by id and skips those that no longer resolve. Mode 2 reads the bots' state
 * while drawing, and mode 3 repeats the last ray's report. The tool counts as active only when
 * both of its drawers could be made.
 */
#include "ai/debugtools/ToolDebugSensing.h"

#include "AIInterfaces/AiHandleTable.h"
#include "AIInterfaces/AiUnitEntry.h"
#include "AIInterfaces/BotMemoryRecords.h"
#include "AIInterfaces/IAIMain.h"
#include "AIInterfaces/IAISettings.h"
#include "AIInterfaces/IBot.h"
#include "AIInterfaces/IBotManager.h"
#include "ENGINE/RendPCDX8/DebugDrawers.h"
#include "ai/AiBot.h"
#include "ai/AiObjectHandle.h"
#include "ai/AiPhysicalInstance.h"
#include "ai/AiUnit.h"
#include "ai/debugtools/DebugToolCanvas.h"
#include "ai/debugtools/DebugToolViews.h"
#include "foundation/BoundingVolumes.h"
#include "foundation/Log.h"
#include "game/Game.h"
#include "world/IObject.h"
#include "world/IObjectManager.h"
#include "world/IObjectTemplate.h"
#include "world/IPlayer.h"
#include "world/NullTerrain.h"
#include "world/ObjectFlagFilter.h"

#include <new>
#include <sstream>
#include <vector>

namespace vesk::tyr3::ai
{
namespace
{
constexpr u32 SensingQueryFlag = 0x02000000u;
constexpr f32 SensingRayStartOffset = 0.2f;
constexpr f32 SensingFieldOfViewDegrees = 30.0f;

// Objects with the query flag and an AI unit part.
class SensingUnitFilter final : public world::ObjectFlagFilter
{
public:
    // This override replaces the base class's test, so the flag is checked here along with the
    // unit part. A null object is refused.
    bool test(world::IObject* o) override
    {
        return o && (o->flags & SensingQueryFlag) &&
               o->getComponent(world::ComponentId::AiUnitPart, world::ComponentId::AiUnitPart);
    }
};

// Id 0 stands for no object; queryRay stores it when nothing was hit.
world::IObject* sensedObjectById(u32 id)
{
    world::IObjectManager* objects = world::objectManager();
    return objects && id != 0 ? objects->getObjectById(id) : nullptr;
}

std::string toMicrosecondText(double seconds)
{
    std::ostringstream out;
    // 0.00025 seconds reads "250". The stream's default six digits turn 2.5 seconds into
    // "2.5e+06".
    out << seconds * 1000000.0;
    return out.str();
}

// The line colour of a sensed target of team t seen by a bot of team b; 0 for none.
u32 senseLineColour(i32 t, i32 b)
{
    // The bot's team picks the hue: blue for team 2, red for team 1. Targets of team 0 get the
    // paler shade, and a target of the bot's own team gets no line.
    if (t == 1 && b == 2) return 0x0000FF;
    if (t == 2 && b == 1) return 0xFF0000;
    if (t == 0 && b == 2) return 0x8888FF;
    if (t == 0 && b == 1) return 0xFF8888;
    return 0;
}
} // namespace

// Fills the corners in world space, 0 to 3 at the near distance and 4 to 7 at the far one, each
// group going top left, top right, bottom right, bottom left. Corners c and c + 4 therefore lie on
// the same side edge, which drawBotSenses relies on.
void frustumCorners(const Frustum& frustum, Vec3 corners[8])
{
    // The side planes pass through the view point: x = -nz z / nx, y = -nz z / ny.
    const Plane& left = frustum.localPlanes[Frustum::Left];
    const Plane& right = frustum.localPlanes[Frustum::Right];
    const Plane& top = frustum.localPlanes[Frustum::Top];
    const Plane& bottom = frustum.localPlanes[Frustum::Bottom];
    // With a left plane normal of (1, 0, 1), depth 10 gives x = -1 * 10 / 1 = -10. A zero
    // component yields 0 instead of a division by zero.
    const auto across = [](const Plane& p, f32 z, f32 n) { return n != 0.0f ? -p.normal.z * z / n : 0.0f; };
    const f32 depths[2] = {frustum.nearDistance, frustum.farDistance};
    for (int d = 0; d < 2; ++d)
    {
        const f32 z = depths[d];
        const f32 xl = across(left, z, left.normal.x), xr = across(right, z, right.normal.x);
        const f32 yt = across(top, z, top.normal.y), yb = across(bottom, z, bottom.normal.y);
        const Vec3 local[4] = {{xl, yt, z}, {xr, yt, z}, {xr, yb, z}, {xl, yb, z}};
        for (int i = 0; i < 4; ++i)
            frustum.matrix.transformPoint(local[i], corners[d * 4 + i]);
    }
}

ToolDebugSensing::ToolDebugSensing() = default;

ToolDebugSensing::~ToolDebugSensing() = default;

void ToolDebugSensing::setActive(bool on)
{
    // Repeated calls with the same state keep the drawers. Neither switching off nor on clears the
    // stored query results, so the last ray or frustum report can reappear.
    if (on == active) return;
    if (!on)
    {
        circleDrawer.reset();
        lineDrawer.reset();
        active = false;
        return;
    }
    fireHeld = true;
    firePressed = false;
    circleDrawer.reset(new (std::nothrow) rend::DebugCircleDrawer(16, false));
    lineDrawer.reset(new (std::nothrow) rend::DebugLineDrawer(16, true));
    // Both drawers or none: a half-made pair is released, and since the tool stays inactive the
    // next setActive(true) tries again.
    if (!circleDrawer || !lineDrawer)
    {
        KV_LOG_ERROR << "sensing debug tool: out of memory, stays inactive";
        circleDrawer.reset();
        lineDrawer.reset();
        return;
    }
    active = true;
}

void ToolDebugSensing::process(f32)
{
    if (!active) return;
    // The ray query acts on a fire press, the frustum query at every step with a view. Other modes
    // have nothing to query here.
    if (mode == 0)
        queryRay();
    else if (mode == 1)
        queryFrustum();
}

// Without a press, a local player or a camera it returns before changing anything, so the last
// line, times and hit stay on show.
void ToolDebugSensing::queryRay()
{
    // This mode looks from the local player's view.
    IPlayer* local = kv::game::getLocalPlayer();
    Mat4 m;
    if (!firePressed || !local || !playerViewMatrix(*local, m)) return;
    ++rayQueries;
    IAISettings* settings = getAISettings();
    const Vec3 origin = m.rows[3].xyz();
    // The ray is a full segment, not a direction: its length is the AI's view distance, or 600
    // without settings.
    Vec3 ray = m.rows[2].xyz() * (settings ? settings->getViewDistance() : 600.0f);

    queryTimer.update();
    Vec3 ground;
    // The ray is cut off where it meets the terrain, so objects hidden behind a hill are not hit.
    if (terrainHit(origin, ray, ground))
    {
        ground.y = geom::currentTerrainInterface().getHeight(ground.x, ground.z);
        ray = ground - origin;
    }
    queryTimer.update();
    terrainQueryTime = queryTimer.getDeltaSeconds();
    const f32 length = ray.length();
    // The drawn line begins a little ahead of the eye: for a ray of length 50 the factor is 0.2 /
    // 50 = 0.004, which is 0.2 units along it. A zero-length ray starts at the origin, avoiding
    // the division.
    rayLine = {origin + ray * (length > 0.0f ? SensingRayStartOffset / length : 0.0f), origin + ray};

    // Starts a new interval, so the object time leaves out the terrain query and the line's
    // set-up.
    queryTimer.update();
    world::ObjectFlagFilter everything(SensingQueryFlag);
    world::IObject* hit = nullptr;
    Vec3 direction;
    world::IObjectManager* objects = world::objectManager();
    rayHit = objects &&
             objects->findNearestHit(&hit, &hitPosition, &direction, nullptr, &origin, &ray, &everything);
    queryTimer.update();
    objectQueryTime = queryTimer.getDeltaSeconds();
    // An id is kept rather than the pointer, since the object may be gone by the time draw runs.
    hitObjectId = rayHit && hit ? hit->getObjectId() : 0;
}

// Looks from the player set on the tool, where queryRay takes the game's local player.
void ToolDebugSensing::queryFrustum()
{
    Mat4 m;
    if (!player || !playerViewMatrix(*player, m)) return;
    ++frustumQueries;
    Frustum frustum;
    // The angle is converted to radians: 30 degrees are about 0.5236.
    frustum.setPerspective(SensingFieldOfViewDegrees * (3.14159265f / 180.0f), 1.0f, 0.1f, 300.0f);
    frustum.transform(m);
    queryTimer.update();
    std::vector<world::IObject*> found;
    SensingUnitFilter filter;
    if (world::IObjectManager* objects = world::objectManager())
        objects->getVisibleObjects(&frustum, &found, &filter, false, 0);
    queryTimer.update();
    frustumQueryTime = queryTimer.getDeltaSeconds();
    // Cleared only after a query has run; a step without a view returns earlier and keeps the
    // former ids.
    frustumObjectIds.clear();
    for (world::IObject* o : found)
        if (o) frustumObjectIds.push_back(o->getObjectId());
}

// The view direction serves as the circles' normal, which makes them face the viewer.
bool ToolDebugSensing::viewNormal(Vec3& normal) const
{
    Mat4 m;
    if (!player || !playerViewMatrix(*player, m)) return false;
    normal = m.rows[2].xyz();
    return true;
}

void ToolDebugSensing::renderWithFont(kv::IFont* font)
{
    RendererCanvas target(font, circleDrawer.get(), lineDrawer.get());
    draw(target);
}

void ToolDebugSensing::draw(DebugToolCanvas& target)
{
    if (!active || mode < 0 || mode > 3) return;
    Vec3 n;
    // Without a view the text of modes 0 and 1 still appears, but circles that need the normal are
    // left out.
    const bool hasView = viewNormal(n);
    switch (mode)
    {
    case 0:
    {
        drawRayReport(target);
        world::IObject* hit = rayHit ? sensedObjectById(hitObjectId) : nullptr;
        if (!hit)
        {
            target.text(210, "No intersection");
            break;
        }
        drawHitReport(target, *hit);
        if (hasView)
        {
            target.circle(n, hitPosition, 0.1f, 0xFF8800);
            drawObjectMarker(target, *hit, n, 0xFFFF00, true);
        }
        break;
    }
    case 1:
    {
        u32 count = 0;
        // The count covers ids that still resolve, so it can be lower than the number the query
        // found.
        for (u32 id : frustumObjectIds)
        {
            world::IObject* o = sensedObjectById(id);
            if (!o) continue;
            ++count;
            if (hasView) drawObjectMarker(target, *o, n, 0x0000FF);
        }
        target.text(190, "Frustum query time: " + toMicrosecondText(frustumQueryTime) + " microseconds");
        target.text(200, "Objects in query: " + std::to_string(count));
        break;
    }
    case 2:
        if (hasView) drawBotSenses(target, n);
        break;
    case 3:
        // Nothing fills the sensed-object lists: the report ends with the ray.
        drawRayReport(target);
        target.text(240, "Bot didn't sense the object");
        break;
    default:
        break;
    }
}

void ToolDebugSensing::drawRayReport(DebugToolCanvas& target)
{
    // Empty until the first ray has been cast, and then the times are left out as well.
    if (rayLine.empty()) return;
    target.lineStrip(rayLine, 0xFFFFFF);
    target.text(190, "Query time terrain: " + toMicrosecondText(terrainQueryTime) + " microseconds");
    target.text(200, "Query time objects: " + toMicrosecondText(objectQueryTime) + " microseconds");
}

void ToolDebugSensing::drawHitReport(DebugToolCanvas& target, world::IObject& hit)
{
    world::IObjectTemplate* t = hit.getTemplate();
    target.text(210,
                "Intersected object: '" + hit.getName() + "' of template '" + (t ? t->getName() : "") + "'");
    target.text(220, "Intersection position: " + formatToolVector(hitPosition));
    // The object query reports no blind data.
    target.text(230, "Intersection blinddata: 0");
}

// A unit gets a red circle of its bounding radius, and on request its physical sample circles. The
// closing circle uses the object's own radius and is cyan for units, so the given colour shows
// just for objects without a unit.
void ToolDebugSensing::drawObjectMarker(DebugToolCanvas& target, world::IObject& object, const Vec3& normal,
                                        u32 colour, bool unitCircles)
{
    AiUnit* unit = AiUnit::of(&object);
    if (unit && unit->getInstance(AiPlugInType::Unit))
    {
        target.circle(normal, unit->getPosition(), unit->getBoundingRadius(), 0xFF0000);
        auto* physical = unitCircles ? static_cast<AiPhysicalInstance*>(unit->getInstance(AiPlugInType::Physical))
                                     : nullptr;
        std::vector<Vec2> centres;
        const f32 radius = physical ? physical->getSamplePoints(centres) : 0.0f;
        // The list is filled only through the physical part, so more than one centre also proves
        // that the pointer is not null.
        if (centres.size() > 1)
        {
            // Flat circles at the height of the box's centre, placed by the unit's transform.
            const Mat4 transform = unit->getTransform();
            const f32 y = physical->getCenter().y;
            for (const Vec2& c : centres)
            {
                Vec3 world;
                transform.transformPoint(Vec3(c.x, y, c.y), world);
                target.circle(Vec3(0.0f, 1.0f, 0.0f), world, radius, 0x00FFFF);
            }
        }
    }
    target.circle(normal, *object.getAbsolutePosition(), object.getRadius(), unit ? 0x00FFFF : colour);
}

// Draws for each bot the side edges of its view frustum and the enemies and neutrals it knows.
// This reads live state, so nothing needs to have been queried before.
void ToolDebugSensing::drawBotSenses(DebugToolCanvas& target, const Vec3& normal)
{
    IBotManager* bots = botManager();
    if (!aiMainInterface() || !bots) return;
    for (u32 i = 0; i < bots->getBotCount(); ++i)
    {
        // Bots of another class and bots whose vehicle handle no longer resolves are passed over.
        auto* bot = dynamic_cast<AiBot*>(bots->getBotAt(i));
        if (!bot || !lookupAiHandle(bot->getVehicleHandle())) continue;
        Vec3 corners[8];
        frustumCorners(bot->getViewFrustum(), corners);
        for (int c = 0; c < 4; ++c)
            target.line(corners[c], corners[c + 4], 0xFFFF00);
        const i32 team = i32(bot->getSide());
        const Vec3 eye = bot->getBody() ? bot->getBody()->getTransform().rows[3].xyz() : Vec3();
        for (KnownEntryList* set : {&bot->getEnemyKnown(), &bot->getNeutralKnown()})
            for (KnownEntry* entry : *set)
            {
                // Entries marked unseen are left out, as are those whose handle no longer leads to
                // a unit.
                AiUnitEntry* target_ = entry && !entry->unseen ? lookupAiHandle(entry->handle) : nullptr;
                if (!target_) continue;
                Vec3 p;
                // The sample is stored in the target's own space, so the mark moves and turns with
                // the target.
                target_->getTransform().transformPoint(entry->localSample, p);
                target.circle(normal, p, 0.1f, 0x0000FF);
                // Colour 0 suppresses the line, while the circle at the sample is drawn either
                // way.
                if (const u32 colour = senseLineColour(target_->getSide(), team)) target.line(eye, p, colour);
            }
    }
}
} // namespace vesk::tyr3::ai
