/*
 * Keeps a scheduler's tree of tasks and runs A* searches through it in time slices. A request task
 * prepares its problem and starts a run task, which claims one of two shared engines, searches
 * until done or out of time, and asks for another run while unfinished. Strategic requests first
 * settle the components of start and goal, by trial searches where needed. Answers go out through
 * caller-supplied pointers, whose targets must outlive the search.
 */
#include "ai/pathfinding/PathfindingTasks.h"

#include "ai/pathfinding/StrategicMap.h"

#include <algorithm>
#include <cstdlib>

namespace vesk::tyr3::ai
{
namespace
{
void setDelay(Task& task, f64 delay)
{
    task.nextFrame = delay == -1.0;
    task.delay = task.nextFrame ? 0.0 : delay;
}

// Depth first from node (children before later siblings): the slot that points at task, and
// the task before it (its parent or previous sibling).
bool findSlot(Task* node, Task& task, Task**& slot, Task*& before)
{
    // link is the address of the pointer that leads to the current node, whether firstChild or
    // nextSibling, so remove can splice through slot without telling the cases apart. Follow-ups
    // are not visited.
    Task** link = &node->firstChild;
    Task* previous = node;
    while (*link)
    {
        if (*link == &task)
        {
            slot = link;
            before = previous;
            return true;
        }
        if (findSlot(*link, task, slot, before)) return true;
        previous = *link;
        link = &(*link)->nextSibling;
    }
    return false;
}
// Unhooks task from the follow-up chains below node; its own follow-up takes its place.
void unhookFollowUp(Task* node, Task& task)
{
    for (Task* t = node; t; t = t->nextSibling)
        for (Task* f = t; f; f = f->followUp)
        {
            if (f->followUp == &task) f->followUp = task.followUp;
            if (f->firstChild) unhookFollowUp(f->firstChild, task);
        }
}
} // namespace

Task::~Task()
{
    Task::cancel();
}

void Task::cancel()
{
    if (scheduler) remove(*scheduler, *this);
}

TaskScheduler::TaskScheduler() : clock(&aiRealTime) {}

// The remove call also clears lastScheduled when it is this very task; otherwise the task could be
// hooked on as its own follow-up.
void schedule(TaskScheduler& scheduler, Task& task, f64 delay, bool asChild)
{
    // A task is in one place at a time.
    if (task.scheduler) remove(*task.scheduler, task);
    setDelay(task, delay);
    task.scheduler = &scheduler;
    task.followUp = task.nextSibling = task.firstChild = nullptr;
    if (!asChild && scheduler.lastScheduled)
    {
        // A follow-up has no slot in the tree and no time yet. remove supplies both when the task
        // before it leaves: if that one had time 1.5 and this one has delay 0.2, it gets 1.7.
        scheduler.lastScheduled->followUp = &task;
        scheduler.lastScheduled = &task;
        return;
    }
    Task* parent = scheduler.executing ? scheduler.executing : &scheduler.root;
    task.nextSibling = parent->firstChild;
    parent->firstChild = &task;
    task.time = parent->time + task.delay;
    scheduler.lastScheduled = &task;
}

i32 reschedule(Task& task, f64 delay)
{
    setDelay(task, delay);
    return 0;
}

// A waiting follow-up is unhooked from its chain too, yet the answer is then false, because only a
// task with a slot in the tree counts as found.
bool remove(TaskScheduler& scheduler, Task& task)
{
    Task** slot = nullptr;
    Task* before = nullptr;
    const bool found = findSlot(&scheduler.root, task, slot, before);
    if (found)
    {
        if (Task* follow = task.followUp)
        {
            follow->nextSibling = task.nextSibling;
            follow->time = task.time + follow->delay;
            *slot = follow;
        }
        else
        {
            *slot = task.nextSibling;
            before->time = task.time;
        }
    }
    else
        unhookFollowUp(&scheduler.root, task);
    if (scheduler.lastScheduled == &task) scheduler.lastScheduled = nullptr;
    if (scheduler.executing == &task) scheduler.executing = nullptr;
    task.scheduler = nullptr;
    task.nextSibling = nullptr;
    task.followUp = nullptr;
    return found;
}

f64 timeLeft(const TaskScheduler& scheduler)
{
    return scheduler.sliceStart + scheduler.sliceLength - scheduler.clock();
}

TaskEngine& localTaskEngine()
{
    // Never freed: the engines' nodes come from a pool that may go first at exit.
    static TaskEngine* engine = new TaskEngine;
    return *engine;
}

TaskEngine& strategicTaskEngine()
{
    static TaskEngine* engine = new TaskEngine;
    return *engine;
}

AStarRunTask::AStarRunTask(TaskEngine& e, const char* taskName) : Task(taskName), engine(e) {}

AStarRunTask::~AStarRunTask()
{
    // Gives the engine back if this task dies in mid-search; otherwise owner would dangle and
    // other run tasks would wait for it forever.
    if (engine.owner == this)
    {
        engine.engine.reset();
        engine.owner = nullptr;
    }
}

void AStarRunTask::start(TaskScheduler* on, const AStarSearch& search, i32* resultOut, MapPos* positionsOut,
                         i32 maxPointsOut)
{
    problem = &search;
    resume = false;
    result = resultOut;
    positions = positionsOut;
    levels = nullptr;
    maxPoints = maxPointsOut;
    if (on) schedule(*on, *this, 0.0, false);
}

void AStarRunTask::execute()
{
    const f64 budget = scheduler ? timeLeft(*scheduler) : AStarEngine::RunToEndBudget;
    // The engine still holds another task's unfinished search, so this one waits its turn and
    // leaves result untouched.
    if (engine.owner && engine.owner != this)
    {
        reschedule(*this, 0.0);
        return;
    }
    if (!problem) return;
    engine.owner = this;
    bool timedOut = false;
    const bool found = engine.engine.run(*problem, resume, timedOut, budget);
    // An interrupted search keeps the engine and resumes in the next run; ownership is given up
    // only once there is an answer.
    resume = timedOut;
    if (found && timedOut)
    {
        reschedule(*this, 0.0);
        return;
    }
    i32 answer = -1;
    if (found) answer = maxPoints < 1 ? 0 : engine.engine.getPath(positions, maxPoints, levels);
    if (result) *result = answer;
    engine.owner = nullptr;
}

LocalSearchRequest::LocalSearchRequest() : runTask(localTaskEngine(), "TaskAStarLocalSearch") {}

// The run task keeps a pointer to this request's own problem, so the request must stay alive, and
// not be executed anew, until that search has ended.
void LocalSearchRequest::execute()
{
    problem.init(localMap, start, goal, radius);
    problem.initFreeRectangle(localMap, start, goal);
    runTask.start(scheduler, problem, result, positions, maxPoints);
}

TaskStrategicPlayerMapSearch::TaskStrategicPlayerMapSearch()
    : Task("TaskStrategicPlayerMapSearch"), runTask(strategicTaskEngine(), "TaskAStarStrategicSearch")
{
}

void TaskStrategicPlayerMapSearch::execute()
{
    problem.initBounded(localMap, start, goal, rectMin, rectMax);
    runTask.start(scheduler, problem, result, positions, maxPoints);
}

TaskGetStrategicCellInfoNo::TaskGetStrategicCellInfoNo() : Task("TaskGetStrategicCellInfoNo") {}

void TaskGetStrategicCellInfoNo::prepare(LocalMap* map, const MapPos& at, i32* out, f32 searchRadius)
{
    localMap = map;
    position = at;
    result = out;
    radius = searchRadius;
    chosen = -1;
    triedMask = 0;
    trialResult = -1;
}

void TaskGetStrategicCellInfoNo::execute()
{
    const StrategicMap* strategic = localMap ? localMap->getStrategicMap() : nullptr;
    // Entered on the first run and after each failed trial. A trialResult of 0 or more confirms
    // chosen; with the candidates used up, chosen stays -1 and is reported. The trial has to
    // finish before this task runs again, since its preset -1 reads as failure.
    if (strategic && (chosen < 0 || trialResult < 0))
    {
        chosen = -1;
        const i32 count = std::min(strategic->componentCount(position, nullptr), 4);
        i32 best = 0;
        MapPos bestPoint;
        for (i32 c = 0; c < count; ++c)
        {
            if (triedMask & (1u << c)) continue;
            const MapPos point = strategic->representativePoint(position, c);
            const i32 dx = std::abs(point.x - position.x), dz = std::abs(point.z - position.z);
            const i32 d = std::max(dx, dz) + 22 * std::min(dx, dz);
            if (chosen < 0 || d < best)
            {
                chosen = c;
                best = d;
                bestPoint = point;
            }
        }
        if (chosen >= 0)
        {
            triedMask |= 1u << chosen;
            // Rounds down to the cell's corner, for negative coordinates too, provided CellSize is
            // a power of two: were it 64, 70 would give 64 and -5 would give -64.
            const i32 mask = ~(StrategicMap::CellSize - 1);
            trial.localMap = localMap;
            trial.start = position;
            trial.goal = bestPoint;
            trial.rectMin = {position.x & mask, 0, position.z & mask};
            trial.rectMax = {trial.rectMin.x + StrategicMap::CellSize, 0,
                             trial.rectMin.z + StrategicMap::CellSize};
            trial.result = &trialResult;
            trial.positions = nullptr;
            // With no room for points the run task writes 0 for a path and -1 for none, so
            // positions may be null.
            trial.maxPoints = 0;
            trialResult = -1;
            if (scheduler) schedule(*scheduler, trial, 0.0, false);
            reschedule(*this, 0.0);
            return;
        }
    }
    if (result) *result = chosen;
}

StrategicSearchRequest::StrategicSearchRequest() : runTask(strategicTaskEngine(), "TaskAStarStrategicSearch")
{
}

void StrategicSearchRequest::execute()
{
    // Each run does one stage and asks for the next: start component, goal component, search.
    // Stage 3 is final and execute never leaves it, so a reused request needs stage 0 and both
    // components at -1, or at known numbers to skip their trials.
    switch (stage)
    {
    case 0:
        if (startComponent == -1)
        {
            cellInfo.prepare(localMap, start, &startComponent, 0.0f);
            if (scheduler) schedule(*scheduler, cellInfo, 0.0, false);
        }
        break;
    case 1:
        if (startComponent == -1)
        {
            if (result) *result = -1;
            stage = 3;
            return;
        }
        // Beyond the trial radius component 0 is taken untested: radius 80 gives 0, while exactly
        // 64 still runs the trials.
        if (goalComponent == -1 && radius > TrialRadius) goalComponent = 0;
        if (goalComponent == -1)
        {
            cellInfo.prepare(localMap, goal, &goalComponent, radius);
            if (scheduler) schedule(*scheduler, cellInfo, 0.0, false);
        }
        break;
    case 2:
    {
        stage = 3;
        if (goalComponent == -1)
        {
            if (result) *result = -1;
            return;
        }
        // The copies carry the component number in y, leaving the request's own start and goal as
        // they were.
        MapPos from = start, to = goal;
        from.y = startComponent;
        to.y = goalComponent;
        problem.init(localMap, from, to, radius, {}, {});
        runTask.start(scheduler, problem, result, positions, maxPoints);
        return;
    }
    default:
        return;
    }
    ++stage;
    reschedule(*this, 0.0);
}
} // namespace vesk::tyr3::ai
