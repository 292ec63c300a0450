// The self-running search tasks, driven by calling execute as a driver would: the engine's
// owner slot, the request stages, the strategic component found by trial searches, and the
// scheduler tree.
#include "PathfindingTestSupport.h"

#include "ai/pathfinding/PathfindingTasks.h"
#include "ai/pathfinding/SearchMapManager.h"

#include <vector>

namespace pathtest
{
namespace
{
// One island [20, 100)^2 in water on a land map.
bool water(i32 x, i32 z)
{
    return !(x >= 20 && x < 100 && z >= 20 && z < 100);
}

class PathfindingTasksTest : public PathfindingFixture
{
protected:
    PathfindingTasksTest()
    {
        maps.addSearchMap("Land", false, 1.0f, 30.0f, 1.0f, 0.5f, 1.5f, false, 0, 2);
        maps.addSearchType("Tank", 0, 0);
        fillPyramid(*maps.getSearchMapEntry(0)->searchMap, water);
        maps.getStrategicMap(0)->buildStrategicMap();
        localMap = maps.getLocalMap(0);
        scheduler.clock = &stoppedClock;
        scheduler.sliceLength = AStarEngine::RunToEndBudget;
    }
    ~PathfindingTasksTest() override
    {
        localTaskEngine().owner = nullptr;
        strategicTaskEngine().owner = nullptr;
    }

    // Before the maps: their tasks leave it when they go.
    TaskScheduler scheduler;
    SearchMapManager maps;
    LocalMap* localMap = nullptr;
};

TEST_F(PathfindingTasksTest, RunTaskWaitsWhileAnotherTaskOwnsItsEngine)
{
    LocalSearchRequest& request = localMap->getTasks().localRequest;
    i32 result = -7;
    MapPos out[16];
    // The request tests whether the start lies in the goal's free rectangle.
    request.start = {58, 0, 58};
    request.goal = {60, 0, 60};
    request.result = &result;
    request.positions = out;
    request.maxPoints = 16;
    schedule(scheduler, request, 0.0, false);
    request.execute();
    EXPECT_EQ(request.runTask.scheduler, &scheduler) << "the request schedules its run task";

    Task other;
    localTaskEngine().owner = &other;
    request.runTask.delay = 5.0;
    request.runTask.execute();
    EXPECT_EQ(result, -7) << "nothing ran";
    EXPECT_EQ(request.runTask.delay, 0.0) << "rescheduled";
    EXPECT_EQ(localTaskEngine().owner, &other);
    EXPECT_FALSE(localTaskEngine().engine.isSearching());

    localTaskEngine().owner = nullptr;
    request.runTask.execute();
    ASSERT_GE(result, 1);
    EXPECT_EQ(out[0].x, request.start.x);
    EXPECT_EQ(out[0].z, request.start.z);
    EXPECT_EQ(localTaskEngine().owner, nullptr) << "the slot is free once the search ended";

    // A start outside the goal's free rectangle fails the test.
    request.start = {30, 0, 30};
    request.goal = {200, 0, 200};
    request.execute();
    request.runTask.execute();
    EXPECT_EQ(result, -1);
}

TEST_F(PathfindingTasksTest, UnreachableGoalAnswersMinusOne)
{
    StrategicSearchRequest& request = localMap->getTasks().strategicRequest;
    i32 result = 5;
    request.start = {30, 0, 30};
    request.goal = {200, 0, 200};
    request.result = &result;
    request.startComponent = -1;
    request.goalComponent = -1;
    request.stage = 0;
    schedule(scheduler, request, 0.0, false);
    // Stage 0: the start's component by trial search.
    request.execute();
    ASSERT_EQ(request.cellInfo.scheduler, &scheduler);
    request.cellInfo.execute();
    request.cellInfo.trial.execute();
    request.cellInfo.trial.runTask.execute();
    request.cellInfo.execute();
    EXPECT_EQ(request.startComponent, 0);
    // Stage 1: the goal lies in water, in a cell without components.
    request.execute();
    request.cellInfo.execute();
    EXPECT_EQ(request.goalComponent, -1);
    request.execute();
    EXPECT_EQ(result, -1);
}

TEST_F(PathfindingTasksTest, StrategicRequestBeyondTheTrialRadiusTakesComponentZero)
{
    StrategicSearchRequest& request = localMap->getTasks().strategicRequest;
    i32 result = -7;
    MapPos out[64];
    request.start = {30, 0, 30};
    request.goal = {90, 0, 90};
    request.radius = 100.0f;
    request.result = &result;
    request.positions = out;
    request.maxPoints = 64;
    request.startComponent = 0;
    request.goalComponent = -1;
    request.stage = 1;
    schedule(scheduler, request, 0.0, false);
    request.execute();
    EXPECT_EQ(request.goalComponent, 0);
    EXPECT_EQ(request.cellInfo.scheduler, nullptr) << "no trial search for the goal";
    request.execute();
    ASSERT_EQ(request.runTask.scheduler, &scheduler);
    EXPECT_STREQ(request.runTask.name, "TaskAStarStrategicSearch");
    request.runTask.execute();
    EXPECT_GE(result, 1);
    request.execute();
    EXPECT_GE(result, 1) << "later stages do nothing";
}

TEST_F(PathfindingTasksTest, CellWithoutComponentsAnswersMinusOneAtOnce)
{
    TaskGetStrategicCellInfoNo task;
    i32 component = 3;
    task.prepare(localMap, {200, 0, 200}, &component, 0.0f);
    schedule(scheduler, task, 0.0, false);
    task.execute();
    EXPECT_EQ(component, -1);
    EXPECT_EQ(task.trial.scheduler, nullptr);
}

TEST_F(PathfindingTasksTest, RemovedTaskIsReplacedByItsFollowUpOrItsNextSibling)
{
    Task first, second, third;
    scheduler.root.time = 10.0;
    schedule(scheduler, first, 2.0, true);   // child of the root at 12
    schedule(scheduler, second, 3.0, false); // first's follow-up
    schedule(scheduler, third, 1.0, true);   // another child of the root, at 11, before first
    EXPECT_EQ(scheduler.root.firstChild, &third);
    EXPECT_EQ(third.nextSibling, &first);
    EXPECT_EQ(first.followUp, &second);

    EXPECT_TRUE(remove(scheduler, first));
    EXPECT_EQ(third.nextSibling, &second) << "the follow-up takes the place";
    EXPECT_DOUBLE_EQ(second.time, 12.0 + 3.0);
    EXPECT_EQ(first.scheduler, nullptr);
    EXPECT_FALSE(remove(scheduler, first)) << "no longer in the tree";

    EXPECT_TRUE(remove(scheduler, third));
    EXPECT_EQ(scheduler.root.firstChild, &second) << "the next sibling takes the place";
    EXPECT_DOUBLE_EQ(scheduler.root.time, 11.0) << "the parent takes over the removed task's time";

    schedule(scheduler, first, -1.0, true);
    EXPECT_TRUE(first.nextFrame);
    EXPECT_EQ(first.delay, 0.0);
    // Scheduling a scheduled task again moves it instead of chaining it to itself.
    schedule(scheduler, first, 0.0, false);
    EXPECT_EQ(first.followUp, nullptr);
    EXPECT_EQ(scheduler.root.firstChild, &first);
    EXPECT_EQ(first.nextSibling, &second);
    // The tasks leave the tree when they go.
}
} // namespace
} // namespace pathtest
