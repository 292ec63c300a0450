// Searches that run themselves in time slices: a run task drives one of the two task engines
// in slices, request tasks prepare local and strategic searches, and a cell-info task finds
// the strategic component of a position by trial local searches. Each LocalMap holds one set.
// Nothing in the game runs due tasks yet: a driver calls execute on each due task (as the
// tests do) and keeps the scheduler's slice and its executing and last-scheduled tasks.
//
//   TaskScheduler scheduler;            scheduler.sliceStart = now; scheduler.sliceLength = 0.002;
//   LocalSearchRequest& r = localMap->getTasks().localRequest;
//   r.start = a; r.goal = b; r.result = &count; r.positions = out; r.maxPoints = 64;
//   schedule(scheduler, r, 0.0, false);  ... the driver calls r.execute(), then r.runTask.execute()
//
// Main thread only.
#pragma once

#include "ai/pathfinding/AStarEngine.h"
#include "ai/pathfinding/AStarLocalSearch.h"
#include "ai/pathfinding/AStarStrategicSearch.h"

namespace vesk::tyr3::ai
{
class TaskScheduler
{
public:
    using Clock = f64 (*)();
    TaskScheduler();

    Task root;
    f64 sliceStart = 0.0;
    f64 sliceLength = 0.0;
    Task* executing = nullptr;
    Task* lastScheduled = nullptr;
    // The clock of timeLeft; the AI main object's real time by default.
    Clock clock;
};

// delay -1.0: next frame. Without asChild the task follows the last scheduled one; otherwise
// (or when none was scheduled) it becomes the first child of the executing task (or the root).
void schedule(TaskScheduler& scheduler, Task& task, f64 delay, bool asChild);
// Asks for another run after delay (-1.0: next frame); answers 0.
i32 reschedule(Task& task, f64 delay);
// Takes the task (with its first-child line) out of the tree; false when it is not there.
bool remove(TaskScheduler& scheduler, Task& task);
// Seconds left of the scheduler's slice.
f64 timeLeft(const TaskScheduler& scheduler);

// One of the two process-wide task engines and the run task that uses it now.
struct TaskEngine
{
    AStarEngine engine;
    Task* owner = nullptr;
};
TaskEngine& localTaskEngine();
TaskEngine& strategicTaskEngine();

class AStarRunTask : public Task
{
public:
    explicit AStarRunTask(TaskEngine& engine, const char* taskName);
    ~AStarRunTask() override;
    void execute() override;
    // A fresh search of the problem, scheduled on the scheduler when there is one.
    void start(TaskScheduler* scheduler, const AStarSearch& problem, i32* result, MapPos* positions,
               i32 maxPoints);

    TaskEngine& engine;
    const AStarSearch* problem = nullptr;
    bool resume = false;
    // -1 no path, else the points copied (0 when maxPoints < 1).
    i32* result = nullptr;
    MapPos* positions = nullptr;
    i32* levels = nullptr;
    i32 maxPoints = 0;
};

class LocalSearchRequest : public Task
{
public:
    LocalSearchRequest();
    void execute() override;

    LocalMap* localMap = nullptr;
    MapPos start, goal;
    f32 radius = 0.0f;
    i32* result = nullptr;
    MapPos* positions = nullptr;
    i32 maxPoints = 0;
    AStarLocalSearch problem;
    AStarRunTask runTask;
};

class TaskStrategicPlayerMapSearch : public Task
{
public:
    TaskStrategicPlayerMapSearch();
    void execute() override;

    LocalMap* localMap = nullptr;
    MapPos start, goal, rectMin, rectMax;
    i32* result = nullptr;
    MapPos* positions = nullptr;
    i32 maxPoints = 0;
    AStarLocalSearch problem;
    AStarRunTask runTask;
};

class TaskGetStrategicCellInfoNo : public Task
{
public:
    TaskGetStrategicCellInfoNo();
    void execute() override;
    // Clears the trials for a new position.
    void prepare(LocalMap* map, const MapPos& at, i32* out, f32 searchRadius);

    MapPos position;
    LocalMap* localMap = nullptr;
    i32* result = nullptr;
    i32 chosen = -1;
    u32 triedMask = 0;
    f32 radius = 0.0f;
    i32 trialResult = -1;
    TaskStrategicPlayerMapSearch trial;
};

class StrategicSearchRequest : public Task
{
public:
    // A goal component is looked for by trial only within this radius.
    static constexpr f32 TrialRadius = 64.0f;

    StrategicSearchRequest();
    void execute() override;

    LocalMap* localMap = nullptr;
    MapPos start, goal;
    f32 radius = 0.0f;
    i32 stage = 0;
    i32 startComponent = -1;
    i32 goalComponent = -1;
    i32* result = nullptr;
    MapPos* positions = nullptr;
    i32 maxPoints = 0;
    AStarStrategicSearch problem;
    AStarRunTask runTask;
    TaskGetStrategicCellInfoNo cellInfo;
};

// The task set a LocalMap carries.
struct LocalMapTasks
{
    LocalSearchRequest localRequest;
    StrategicSearchRequest strategicRequest;
};
} // namespace vesk::tyr3::ai
