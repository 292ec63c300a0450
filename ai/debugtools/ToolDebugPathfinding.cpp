/*
 * Turns a start and a goal into a path search and reports the outcome as text, circles and cell
 * paths. The points come either from two fire presses, handled by process and pick, or from
 * setSearchPoints, whose request process serves at its next step; both routes end in
 * runModeSearch. The searches leave their outcome in localPath or strategicResult and in
 * searchSucceeded, which draw reads later. An inactive tool does not search, so setActive(true)
 * has to come first. The helpers pick, snap and validateSearchPoints use the search maps unchecked
 * and rely on their callers having tested the vehicle.
 */
#include "ai/debugtools/ToolDebugPathfinding.h"

#include "AIInterfaces/ISearchMapManager.h"
#include "ENGINE/RendPCDX8/DebugDrawers.h"
#include "ai/debugtools/DebugToolCanvas.h"
#include "ai/debugtools/DebugToolViews.h"
#include "ai/pathfinding/AStarEngine.h"
#include "ai/pathfinding/SearchMapManager.h"
#include "foundation/Log.h"
#include "world/NullTerrain.h"

#include <cmath>
#include <cstdio>
#include <new>

namespace vesk::tyr3::ai
{
namespace
{
// Scales the view direction into the pick segment: with a unit direction, terrain up to 10000
// units away can be picked.
constexpr f32 PathfindingPickReach = 10000.0f;
constexpr f64 LocalSearchCostLimit = 1.0e9;
constexpr f64 StrategicSearchCostLimit = 1.0e13;

// Appends each path point to its list.
class PathPointCollector final : public AStarPathVisitor
{
public:
    // Keeps a reference, so the list must outlive the collector. Points are appended, so the
    // caller empties the list beforehand.
    explicit PathPointCollector(std::vector<MapPos>& points) : points(points) {}
    void visit(i32 x, i32 level, i32 z) override { points.push_back({x, level, z}); }

private:
    std::vector<MapPos>& points;
};

// A snapped node position kept as floats back to its map position.
MapPos snappedNodeCell(const Vec3& p)
{
    // The floats were made from whole numbers by mapPosToFloats, so the casts lose nothing while
    // coordinates stay below 2^24.
    return {i32(p.x), i32(p.y), i32(p.z)};
}

Vec3 mapPosToFloats(const MapPos& p)
{
    return {f32(p.x), f32(p.y), f32(p.z)};
}

// The centre of the point's cell one unit over the ground.
Vec3 pathMarkerAt(f32 x, f32 z)
{
    // A point at x 12.7 and the cell 12 both give 12.5, so markers for points and for path cells
    // line up. The height is read at the given x and z, not at the centre.
    return {std::trunc(x) + 0.5f, geom::currentTerrainInterface().getHeight(x, z) + 1.0f,
            std::trunc(z) + 0.5f};
}

const Vec3 PathMarkerNormal(0.0f, 1.0f, 0.0f);
} // namespace

std::string pathfindingModeWord(ToolDebugPathfinding::Mode mode)
{
    switch (mode)
    {
    case ToolDebugPathfinding::Local:
        return "local";
    case ToolDebugPathfinding::Strategic:
        return "strategic";
    case ToolDebugPathfinding::Full:
        return "full";
    }
    return {};
}

// Constructor and destructor are defined here because the header merely declares
// DebugCircleDrawer, and the unique_ptr member needs the complete type to delete it.
ToolDebugPathfinding::ToolDebugPathfinding() = default;

ToolDebugPathfinding::~ToolDebugPathfinding() = default;

void ToolDebugPathfinding::setActive(bool on)
{
    // The shell calls this every frame while the tool is on; without the return each call would
    // wipe the points and remake the drawer.
    if (on == active) return;
    if (!on)
    {
        circleDrawer.reset();
        strategicResult = {};
        localPath.clear();
        active = false;
        return;
    }
    // Dropped at activation, so setPlayer has to follow setActive(true). Until then process has no
    // view to pick with.
    player = nullptr;
    fireHeld = true;
    firePressed = waitingForGoal = searchSucceeded = false;
    goalRadius = 0.01f;
    vehicle = 0;
    // The mode and searchRequested are not reset: a search requested before activation still runs,
    // which is why process validates its points again.
    startSet = goalSet = startValid = goalValid = false;
    startSnapped = goalSnapped = false;
    cameraPosition = Vec3();
    circleDrawer.reset(new (std::nothrow) rend::DebugCircleDrawer(10, true));
    if (!circleDrawer)
    {
        KV_LOG_ERROR << "pathfinding debug tool: out of memory, stays inactive";
        return;
    }
    // Set last, so a failed allocation leaves the tool inactive and the next setActive(true) tries
    // again.
    active = true;
}

bool ToolDebugPathfinding::vehicleInRange(i32 v) const
{
    ISearchMapQueries* maps = searchMapQueries();
    // The sign is tested before the cast, since -1 as u32 would be 4294967295. Without search maps
    // no vehicle is in range.
    return maps && v >= 0 && u32(v) < maps->getNVehicles();
}

void ToolDebugPathfinding::process(f32)
{
    // This check also covers the helpers called below, which dereference the search maps directly.
    if (!active || !vehicleInRange(vehicle)) return;
    Mat4 view;
    const bool hasView = player && playerViewMatrix(*player, view);
    // Without a view the last known position stays, and draw goes on reporting the cell there.
    if (hasView) cameraPosition = view.rows[3].xyz();
    // Served even without a view, as the points are already known. Clearing firePressed afterwards
    // keeps a press in the same step from starting a pick, and clearing waitingForGoal makes the
    // next press a new start.
    if (searchRequested)
    {
        // The activation cleared the flags of points set before it.
        validateSearchPoints();
        runModeSearch();
        waitingForGoal = searchRequested = firePressed = false;
    }
    if (!firePressed || !hasView) return;
    Vec3 hit;
    // A ray that misses the terrain uses up the press and leaves the points alone.
    if (terrainHit(view.rows[3].xyz(), view.rows[2].xyz() * PathfindingPickReach, hit)) pick(hit);
    firePressed = false;
}

// Presses alternate: the first sets the start, the second sets the goal and searches. The paths of
// an earlier search remain until that second press.
void ToolDebugPathfinding::pick(const Vec3& at)
{
    ISearchMapQueries& maps = *searchMapQueries();
    if (!waitingForGoal)
    {
        goalSet = false;
        waitingForGoal = startSet = true;
        start = at;
        startValid = maps.isFree2D(u32(vehicle), Vec2(at.x, at.z));
        startSnapped = goalSnapped = false;
        if (mode == Strategic && startValid) startSnapped = snap(at, snappedStart);
        return;
    }
    goalSet = true;
    goal = at;
    goalValid = maps.isFree2D(u32(vehicle), Vec2(at.x, at.z));
    if (mode == Strategic && goalValid) goalSnapped = snap(at, snappedGoal);
    runModeSearch();
    waitingForGoal = false;
}

bool ToolDebugPathfinding::snap(const Vec3& point, Vec3& snapped) const
{
    MapPos node;
    // On failure snapped keeps its former value, so callers must go by the result and not by the
    // vector.
    if (!searchMapQueries()->getStrategicPosition(u32(vehicle), worldToMapPos(point), node)) return false;
    snapped = mapPosToFloats(node);
    return true;
}

// Full starts no search. The strategic search takes the nodes snapped earlier, not the raw points.
void ToolDebugPathfinding::runModeSearch()
{
    if (mode == Local)
        searchLocal(vehicle, start, goal);
    else if (mode == Strategic)
        searchStrategic(vehicle, snappedStart, snappedGoal);
}

void ToolDebugPathfinding::setMode(Mode m)
{
    // Setting the current mode again keeps the success flag. Stored paths survive a change, so
    // going from Strategic to Full still draws the strategic result.
    if (m == mode) return;
    searchSucceeded = false;
    mode = m;
}

bool ToolDebugPathfinding::setVehicle(i32 v)
{
    if (!vehicleInRange(v))
    {
        KV_LOG_ERROR << "pathfinding debug tool: no search map for vehicle " << v;
        return false;
    }
    vehicle = v;
    return true;
}

void ToolDebugPathfinding::setGoalRadius(f32 r)
{
    goalRadius = std::fabs(r);
}

// Works on an inactive tool too: validating at once makes the flags readable before the search has
// run. With a vehicle out of range the points are ignored and no request is made.
void ToolDebugPathfinding::setSearchPoints(const Vec3& startPoint, const Vec3& goalPoint)
{
    if (!vehicleInRange(vehicle)) return;
    start = startPoint;
    goal = goalPoint;
    searchRequested = true;
    validateSearchPoints();
}

void ToolDebugPathfinding::validateSearchPoints()
{
    ISearchMapQueries& maps = *searchMapQueries();
    startValid = maps.isFree2D(u32(vehicle), Vec2(start.x, start.z));
    goalValid = maps.isFree2D(u32(vehicle), Vec2(goal.x, goal.z));
    startSet = goalSet = true;
    if (mode != Strategic) return;
    if (startValid && snap(start, snappedStart)) startSnapped = true;
    if (goalValid && snap(goal, snappedGoal)) goalSnapped = true;
}

const std::vector<MapPos>& ToolDebugPathfinding::getLocalPath() const
{
    return localPath;
}

// Called by runModeSearch and directly by the console, which may name a vehicle other than the
// tool's. A vehicle the loaded maps lack returns before anything is touched; the exits after the
// clearing leave an empty path and no success.
void ToolDebugPathfinding::searchLocal(i32 v, const Vec3& startPoint, const Vec3& goalPoint)
{
    ISearchMapQueries* maps = searchMapQueries();
    // The message is meant for loaded maps that lack this vehicle. With no maps at all the call
    // goes on, clears the old path and returns quietly.
    if (maps && !vehicleInRange(v))
    {
        KV_LOG_ERROR << "pathfinding debug tool: no search map for vehicle " << v;
        return;
    }
    // The path is kept while the tool is active.
    if (!active) return;
    std::vector<MapPos>& path = localPath;
    path.clear();
    // No result of an earlier search stands for this one.
    searchSucceeded = false;
    if (!maps || !startValid || !goalValid) return;
    u32 context = 0;
    // From here to releaseAStarResource there must be no early return, or the context would stay
    // taken.
    if (!maps->acquireAStarResource(context)) return;
    // The two updates bracket the search, so the timer's delta is the duration that draw prints.
    searchTimer.update();
    MapPos from = worldToMapPos(startPoint);
    PathPointCollector collector(path);
    f64 budget = LocalSearchCostLimit;
    bool timedOut = false;
    // Running out of time counts as failure even when the search itself returns true.
    searchSucceeded = maps->runLocalSearch(context, u32(v), from, worldToMapPos(goalPoint), goalRadius,
                                           budget, collector, timedOut, false, nullptr) &&
                      !timedOut;
    searchTimer.update();
    maps->releaseAStarResource(context);
    if (!searchSucceeded || path.empty()) return;
    // The ends take the requested x and z cut to whole numbers, so a start at x 10.7 gives 10,
    // while the level stays the search's. In a path of one cell both ends are the same element and
    // the goal's values win.
    path.front().x = i32(startPoint.x);
    path.front().z = i32(startPoint.z);
    path.back().x = i32(goalPoint.x);
    path.back().z = i32(goalPoint.z);
}

// Expects points already snapped to strategic nodes, and runs on the vehicle given.
void ToolDebugPathfinding::searchStrategic(i32 v, const Vec3& snappedStartPoint, const Vec3& snappedGoalPoint)
{
    searchSucceeded = false;
    if (!active) return;
    StrategicSearchResult& r = strategicResult;
    r.path.clear();
    ISearchMapQueries* maps = searchMapQueries();
    if ((!startSnapped && !goalSnapped) || !maps) return;
    if (!vehicleInRange(v))
    {
        KV_LOG_ERROR << "pathfinding debug tool: no search map for vehicle " << v;
        return;
    }
    u32 context = 0;
    if (!maps->acquireAStarResource(context)) return;
    searchTimer.update();
    PathPointCollector collector(r.path);
    f64 budget = StrategicSearchCostLimit;
    bool timedOut = false;
    searchSucceeded = maps->runStrategicSearch(context, u32(v), snappedNodeCell(snappedStartPoint),
                                               snappedNodeCell(snappedGoalPoint), goalRadius, budget,
                                               collector, timedOut, false) &&
                      !timedOut;
    searchTimer.update();
    if (searchSucceeded)
    {
        // Assigning n elements to each array also removes the values of a longer earlier result,
        // so one index serves them all.
        const size_t n = r.path.size();
        r.pathValid.assign(n, 0);
        r.nodePositions.assign(n, {});
        r.nodeValid.assign(n, 0);
        r.hasNode.assign(n, 0);
        r.nodeCentres.assign(n, {});
        r.centreValid.assign(n, 0);
        for (size_t i = 0; i < n; ++i)
        {
            const MapPos& p = r.path[i];
            r.pathValid[i] = maps->isFree(u32(v), p);
            MapPos node;
            r.hasNode[i] = maps->getStrategicPosition(u32(v), p, node);
            // A path point without a node is represented by its own position and validity, so the
            // arrays stay aligned and the node path has no gap.
            r.nodePositions[i] = r.hasNode[i] ? node : p;
            r.nodeValid[i] = r.hasNode[i] ? u8(maps->isFree(u32(v), node)) : r.pathValid[i];
            maps->getRepresentativePointOf(u32(v), p, r.nodeCentres[i]);
            r.centreValid[i] = maps->isFree(u32(v), r.nodeCentres[i]);
        }
    }
    else
    {
        // The collector may have gathered points before the failure; dropping them keeps draw from
        // marking them.
        r.path.clear();
    }
    // Success and failure meet here, so the context is released once on either route.
    maps->releaseAStarResource(context);
}

void ToolDebugPathfinding::renderWithFont(kv::IFont* font)
{
    // No line drawer is needed: draw uses text, circles and cell paths.
    RendererCanvas target(font, circleDrawer.get(), nullptr);
    draw(target);
}

void ToolDebugPathfinding::draw(DebugToolCanvas& target)
{
    ISearchMapQueries* maps = searchMapQueries();
    if (!active || !maps) return;
    // A fresh tool has vehicle 0 even when no map is loaded.
    if (vehicleInRange(vehicle))
    {
        const u32 v = u32(vehicle);
        const bool valid = maps->isFree2D(v, Vec2(cameraPosition.x, cameraPosition.z));
        target.text(160, "Pos: " + formatToolVector(cameraPosition) + (valid ? " Valid " : " Invalid"));
        const MapPos cell = worldToMapPos(cameraPosition);
        MapPos node;
        // The area shown is the y of the strategic node found for the camera's cell; a cell
        // without a node reads N/A.
        target.text(170, maps->getStrategicPosition(v, cell, node) ? " Area: " + std::to_string(node.y)
                                                                   : std::string(" Area: N/A"));
        target.text(180, " AreaCount: " + std::to_string(maps->getStrategicComponentCount(v, cell, nullptr)));
    }
    switch (mode)
    {
    case Local:
        target.text(200, "Localsearch: Not implemented");
        target.cellPath(getLocalPath(), 0xFF00FF);
        break;
    case Strategic:
        target.text(200, "Strategicsearch");
        drawStrategicResult(target);
        break;
    case Full:
        target.text(200, "Fullsearch: Not implemented");
        drawStrategicResult(target);
        break;
    // An unknown mode ends the report after the camera's lines.
    default:
        return;
    }
    drawPointLine(target, 210, startSet, startValid, startSnapped, start, snappedStart);
    if (startSet) target.circle(PathMarkerNormal, pathMarkerAt(start.x, start.z), 0.5f, 0xFFFFFF);
    drawPointLine(target, 220, goalSet, goalValid, goalSnapped, goal, snappedGoal);
    if (goalSet) target.circle(PathMarkerNormal, pathMarkerAt(goal.x, goal.z), 0.5f, 0xFFFFFF);
    char time[64];
    // The timer gives seconds, so 0.0123 prints as "12.3 ms".
    std::snprintf(time, sizeof time, "SearchTime: %.1f ms", searchTimer.getDeltaSeconds() * 1000.0);
    target.text(230, time);
    // The flag starts out false and a mode change clears it, so the notice also stands while no
    // search has run.
    if (!searchSucceeded) target.text(240, "Search failed");
}

// In strategic mode a valid point reads like "10/0/10 -> Strategic: 8/1/8". An invalid one never
// shows its node, whatever the snapped flag says.
void ToolDebugPathfinding::drawPointLine(DebugToolCanvas& target, i32 y, bool set, bool valid, bool snapped,
                                         const Vec3& point, const Vec3& snappedPoint)
{
    if (!set) return;
    std::string line = formatToolVector(point);
    if (!valid)
        line += " : Not valid";
    else if (mode == Strategic)
        line += snapped ? " -> Strategic: " + formatToolVector(snappedPoint) : " -> Strategic: Not valid";
    target.text(y, line);
}

void ToolDebugPathfinding::drawStrategicResult(DebugToolCanvas& target)
{
    if (!active) return;
    const StrategicSearchResult& r = strategicResult;
    // The raw path is red, the path through the strategic nodes green and the one through the
    // representative points blue. The circles below use green for free and red for blocked.
    target.cellPath(r.path, 0xFF0000);
    target.cellPath(r.nodePositions, 0x00FF00);
    target.cellPath(r.nodeCentres, 0x0000FF);
    const auto mark = [&](const MapPos& p, u32 colour)
    { target.circle(PathMarkerNormal, pathMarkerAt(f32(p.x), f32(p.z)), 0.5f, colour); };
    const auto validColour = [](u8 valid) { return valid ? 0x00FF00u : 0xFF0000u; };
    // The second bound keeps the index inside the arrays that a successful search fills.
    for (size_t i = 0; i < r.path.size() && i < r.centreValid.size(); ++i)
    {
        mark(r.path[i], validColour(r.pathValid[i]));
        if (r.hasNode[i]) mark(r.nodePositions[i], 0x0000FF);
        mark(r.nodePositions[i], validColour(r.nodeValid[i]));
        mark(r.nodeCentres[i], validColour(r.centreValid[i]));
    }
}
} // namespace vesk::tyr3::ai
