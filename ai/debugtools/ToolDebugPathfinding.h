// The pathfinding debug tool: runs path searches between two points on the search map of one
// vehicle type and shows the path with a few text lines (the camera's cell, its strategic
// area, the two points, the search time and a failure notice). The points come from two fire
// presses at the terrain under the view, or from the console ("AITools.pathfindingTrigger").
// The AI tools module keeps one instance; the shell drives it while
// "game.aiPathfindingDebuggingActive" is on.
//
//   tool->setActive(true);                       // the shell, every frame while on
//   tool->setSearchPoints(start, goal);          // the search runs at the next process()
//   tool->update(dt, &game, &input, view); tool->process(dt);
//   tool->render(font, view);
#pragma once

#include "AIInterfaces/MapPos.h"
#include "ai/debugtools/AiDebugTool.h"
#include "foundation/Timer.h"

#include <memory>
#include <string>
#include <vector>

namespace vesk::tyr3::rend
{
class DebugCircleDrawer;
}

namespace vesk::tyr3::ai
{
class ToolDebugPathfinding final : public AiDebugTool
{
public:
    static constexpr u32 ClassId = 0xBC8179FCu;

    enum Mode : i32
    {
        Local = 0,
        Strategic = 1,
        Full = 2,
    };

    // The last strategic search: element i of each array describes path[i].
    struct StrategicSearchResult
    {
        std::vector<MapPos> path;
        std::vector<u8> pathValid;
        std::vector<MapPos> nodePositions;
        std::vector<u8> nodeValid;
        std::vector<u8> hasNode;
        std::vector<MapPos> nodeCentres;
        std::vector<u8> centreValid;
    };

    ToolDebugPathfinding();
    ~ToolDebugPathfinding() override;

    // ---- ITool
    u32 getClassId() override { return ClassId; }
    void setActive(bool on) override;
    void process(f32 timeStep) override;
    void draw(DebugToolCanvas& target) override;

    // ---- the console's operations
    // Another mode clears the last search's success.
    void setMode(Mode m);
    Mode getMode() const { return mode; }
    // Refused with a log line outside the search maps' vehicles.
    bool setVehicle(i32 v);
    i32 getVehicle() const { return vehicle; }
    // Kept positive.
    void setGoalRadius(f32 r);
    f32 getGoalRadius() const { return goalRadius; }
    void setSearchPoints(const Vec3& startPoint, const Vec3& goalPoint);
    void searchLocal(i32 v, const Vec3& startPoint, const Vec3& goalPoint);
    void searchStrategic(i32 v, const Vec3& snappedStartPoint, const Vec3& snappedGoalPoint);

    // ---- what it shows (tests)
    bool isSearchRequested() const { return searchRequested; }
    bool isWaitingForGoal() const { return waitingForGoal; }
    bool hasSucceeded() const { return searchSucceeded; }
    bool isStartSet() const { return startSet; }
    bool isGoalSet() const { return goalSet; }
    bool isStartValid() const { return startValid; }
    bool isGoalValid() const { return goalValid; }
    const Vec3& getStart() const { return start; }
    const Vec3& getGoal() const { return goal; }
    const std::vector<MapPos>& getLocalPath() const;
    // Null while the tool is inactive.
    const StrategicSearchResult* getStrategicResult() const { return active ? &strategicResult : nullptr; }
    const Vec3& getCameraPosition() const { return cameraPosition; }
    // The last search's duration in seconds.
    double getSearchSeconds() const { return searchTimer.getDeltaSeconds(); }

private:
    void renderWithFont(kv::IFont* font) override;
    // The search map has the vehicle.
    bool vehicleInRange(i32 v) const;
    // The point's strategic node, when the start or goal is valid in strategic mode.
    bool snap(const Vec3& point, Vec3& snapped) const;
    // The set and valid flags (and in strategic mode the snapped nodes) of both points.
    void validateSearchPoints();
    void runModeSearch();
    void pick(const Vec3& at);
    void drawPointLine(DebugToolCanvas& target, i32 y, bool set, bool valid, bool snapped, const Vec3& point,
                       const Vec3& snappedPoint);
    void drawStrategicResult(DebugToolCanvas& target);

    i32 vehicle = 0;
    f32 goalRadius = 0.01f;
    Mode mode = Local;
    Vec3 cameraPosition;
    bool startSet = false;
    bool goalSet = false;
    bool startValid = false;
    bool goalValid = false;
    Vec3 start;
    Vec3 goal;
    bool startSnapped = false;
    bool goalSnapped = false;
    Vec3 snappedStart;
    Vec3 snappedGoal;
    bool searchRequested = false;
    HiResTimer searchTimer;
    bool searchSucceeded = false;
    bool waitingForGoal = false;
    std::unique_ptr<rend::DebugCircleDrawer> circleDrawer;
    std::vector<MapPos> localPath;
    StrategicSearchResult strategicResult;
};

// The mode's word ("local", "strategic", "full"); empty for other values.
std::string pathfindingModeWord(ToolDebugPathfinding::Mode mode);
} // namespace vesk::tyr3::ai
