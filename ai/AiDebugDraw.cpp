/*
 * Keeps queued lines, polylines, circles and texts as records stamped with the AI clock, and
 * replays them on every pass until their duration has run out. The passes only talk to a target,
 * so the queues work the same with the built-in renderer target or one handed in. Control runs
 * from the add calls through draw3D and drawTexts to a purge. The 3-D pass has to come before
 * purgeExpired, because it marks the one-shot polylines that the purge then removes.
 */
#include "ai/AiDebugDraw.h"

#include "AIInterfaces/IAIMain.h"
#include "ENGINE/RendPCDX8/DebugDrawers.h"
#include "ENGINE/RendPCDX8/IRenderer.h"
#include "ENGINE/RendPCDX8/RenderView.h"
#include "KVMainNewRend/services/FxService.h"
#include "ai/pathfinding/PathfindingDebugDrawing.h"
#include "game/Game.h"
#include "world/IObject.h"
#include "world/IPlayer.h"

#include <cmath>
#include <limits>

namespace vesk::tyr3::ai
{
namespace
{
constexpr u32 LineDrawerVertices = 64;
constexpr u32 CircleDrawerSegments = 16;

// Without a core the clock reads 0, so a record queued then carries stamp 0 and counts as old as
// whatever the clock shows later.
f32 aiTime()
{
    IAIMainCore* core = aiMainCore();
    return core ? core->getTime() : 0.0f;
}

// The z axis of the object the local player drives; null without one.
bool localForwardAxis(Vec3& axis)
{
    IPlayer* player = kv::game::getLocalPlayer();
    world::IObject* object = player ? player->getVehicle() : nullptr;
    const Mat4* matrix = object ? object->getAbsoluteMatrix() : nullptr;
    // The axis is written only on success; draw3D relies on this to keep its default direction.
    if (!matrix) return false;
    axis = Vec3(matrix->rows[2].x, matrix->rows[2].y, matrix->rows[2].z);
    return true;
}

template <class Record> void removeExpired(std::list<Record>& records, f32 now)
{
    // The comparison is strict: a record stamped 10.0 with duration 1.0 stays at 11.0 and goes at
    // 11.5. With duration 0 it lasts as long as the clock stands at its stamp.
    records.remove_if([now](const Record& r) { return now - r.time > r.duration; });
}

// Draws with the renderer's debug drawers and ribbons.
class RendererTarget final : public AiDebugDrawTarget
{
public:
    RendererTarget(std::unique_ptr<rend::DebugLineDrawer>& lines,
                   std::unique_ptr<rend::DebugCircleDrawer>& circles)
        : lines(lines), circles(circles)
    {
    }
    void line(const Vec3& from, const Vec3& to, u32 colour) override
    {
        // The drawer is null while there is no renderer, and the line is then dropped.
        if (lines) lines->drawLine(from, to, colour);
    }
    void ribbon(const std::list<Vec3>& points, u32 colour, f32 halfWidth) override
    {
        drawDebugPath(points, colour, halfWidth);
    }
    void circle(const Vec3& normal, const Vec3& centre, f32 radius, u32 colour) override
    {
        if (circles) circles->draw(normal, centre, radius, colour);
    }
    bool project(const Vec3& point, Vec3& screen, rend::IRenderView* view) override
    {
        return rend::worldToScreen(point, screen, view);
    }

private:
    // The drawing object's drawers, which its reset makes again.
    std::unique_ptr<rend::DebugLineDrawer>& lines;
    std::unique_ptr<rend::DebugCircleDrawer>& circles;
};
} // namespace

// The drawers are made for a given target too. The built-in target binds to the two pointers
// themselves, so it does not matter whether they are null yet.
AiDebugDraw::AiDebugDraw(AiDebugDrawTarget* given) : target(given)
{
    makeDrawers();
    if (rend::getRenderer()) initDebugDrawing();
    if (!target)
    {
        ownTarget = std::make_unique<RendererTarget>(lineDrawer, circleDrawer);
        target = ownTarget.get();
    }
}

AiDebugDraw::~AiDebugDraw()
{
    // The ribbons' vertex blocks go while their renderer is still there.
    if (rend::getRenderer()) shutdownDebugDrawing();
}

void AiDebugDraw::makeDrawers()
{
    // Without a renderer (a dedicated server) there is nothing to draw with.
    lineDrawer.reset();
    circleDrawer.reset();
    if (!rend::getRenderer()) return;
    lineDrawer = std::make_unique<rend::DebugLineDrawer>(LineDrawerVertices, true);
    circleDrawer = std::make_unique<rend::DebugCircleDrawer>(CircleDrawerSegments, true);
}

u32 AiDebugDraw::addLine(const Vec3& from, const Vec3& to, u32 colour, f32 duration)
{
    if (!enabled) return 0;
    lines.push_back({from, to, colour, duration, aiTime()});
    // This is the queue's length after the insertion, not a lasting id: purges shrink the list, so
    // a later record can get the same number.
    return u32(lines.size());
}

// Each line reaches half the size to either side, so size 2 spans 1 unit each way from the
// position. The three lines are ordinary records, and the result is the line count including them.
u32 AiDebugDraw::addMarker(const Vec3& position, f32 size, u32 colour, f32 duration)
{
    if (!enabled) return 0;
    // Three crossed lines of its size along the world axes.
    for (const Vec3& axis : {Vec3(1, 0, 0), Vec3(0, 1, 0), Vec3(0, 0, 1)})
        addLine(position - axis * (0.5f * size), position + axis * (0.5f * size), colour, duration);
    return u32(lines.size());
}

u32 AiDebugDraw::addCircle(const Vec3& centre, f32 radius, u32 colour, f32 duration)
{
    if (!enabled) return 0;
    circles.push_back({centre, radius, colour, duration, aiTime()});
    return u32(circles.size());
}

void AiDebugDraw::addPolyline(const std::list<Vec3>& points, u32 colour, f32 halfWidth, f32 duration)
{
    if (!enabled) return;
    // The record holds duration before halfWidth, the reverse of the parameters. Both are f32, so
    // a swap here would compile unnoticed.
    polylines.push_back({points, colour, duration, halfWidth, aiTime()});
}

void AiDebugDraw::addText(const Vec3& position, const std::string& text, u32 colour, f32 duration)
{
    if (!enabled) return;
    texts.push_back({position, text, colour, duration, aiTime()});
}

bool AiDebugDraw::reset()
{
    // The built-in target survives this and draws with the new drawers, since it refers to the
    // owning pointers.
    makeDrawers();
    lines.clear();
    circles.clear();
    texts.clear();
    return true;
}

void AiDebugDraw::drawTexts(kv::IFont* font, void* context)
{
    if (!enabled || !font) return;
    // The context must really be an IRenderView pointer: the cast from void checks nothing.
    auto* view = static_cast<rend::IRenderView*>(context);
    for (const TextRecord& t : texts)
    {
        Vec3 screen;
        // A text that cannot be projected is skipped for this pass only and stays queued until it
        // expires.
        if (!target->project(t.position, screen, view)) continue;
        font->setColor(t.colour);
        font->drawText(i32(screen.x), i32(screen.y), t.text);
    }
}

void AiDebugDraw::draw3D()
{
    if (!enabled) return;
    // Circles face the way the local player's object points; edge-on without one.
    Vec3 forward(0.0f, 0.0f, 1.0f);
    // The result can be ignored, as a failed call leaves forward at its default.
    localForwardAxis(forward);
    for (const LineRecord& l : lines)
        target->line(l.from, l.to, l.colour);
    for (PolylineRecord& p : polylines)
    {
        target->ribbon(p.points, p.colour, p.halfWidth);
        // Zero exempts a polyline from the purge, so once drawn it gets the lowest float, which
        // any age exceeds. It stays listed until that purge, and another draw3D before it would
        // draw it again.
        if (p.duration == 0.0f) p.duration = std::numeric_limits<f32>::lowest();
    }
    for (const CircleRecord& c : circles)
        target->circle(forward, c.centre, c.radius, c.colour);
}

void AiDebugDraw::purgeExpired()
{
    if (!enabled) return;
    // One clock reading serves all four lists, so records with equal stamps and non-zero durations
    // expire together.
    const f32 now = aiTime();
    removeExpired(lines, now);
    // A polyline of duration 0 waits for its one draw.
    polylines.remove_if([now](const PolylineRecord& p)
                        { return p.duration != 0.0f && now - p.time > p.duration; });
    removeExpired(circles, now);
    removeExpired(texts, now);
}

void AiDebugDraw::purgeUndrawn()
{
    purgeExpired();
    // Without a draw a one-shot polyline would wait for ever.
    polylines.remove_if([](const PolylineRecord& p) { return p.duration == 0.0f; });
}
} // namespace vesk::tyr3::ai
