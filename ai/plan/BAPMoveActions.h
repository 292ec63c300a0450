// The move actions: tell a ground bot, a soldier or a boat where to go. They drive nothing
// themselves; the entry bound to their statement type reads them every update (finish
// condition, route step, current waypoint, arrival radius) and writes the bot's inputs.
//   BAPAMoveToDirect         a fixed point in a straight line; valid at once, arrival 0.1
//   BAPAMoveToFinding        a fixed point along the bot's path search
//   BAPAMoveToObjectFinding  a goal near an object along a path, re-planned on demand; from
//                            too close it backs away first
//   BAPALookAhead            looks along the bot's own forward axis
// Every move carries the soldiers' pose chooser; a move action constructed takes two draws of
// the shared generator (the chooser's scale, then its threshold factor).
//
//   auto* go = new BAPAMoveToFinding(bot, target, 0, 0, new BAPConFalse, mask, id, true, 0.0f);
//   entry: if (conditionHolds(go->getFinishCondition(), bot)) ...; go->updatePath(bot, false);
//          const Vec2* w = go->getWaypoint(&valid);
#pragma once

#include "AIBotActionPlan/BAPALook.h"
#include "AIBotActionPlan/BAPStatement.h"
#include "AIInterfaces/AiFixedPool.h"
#include "AIInterfaces/AiHandleTable.h"
#include "foundation/BAPRandomizedParam.h"
#include "foundation/MathTypes.h"

namespace vesk::tyr3::ai
{
class BAPCondition;
class IBot;

class BAPAMoveToBase : public BAPStatement
{
public:
    // Adopts the finish condition (may be null: never finished by it).
    BAPAMoveToBase(const Vec3& target, f32 valueA, f32 valueB, BAPCondition* finishCondition, u64 controlMask,
                   i32 id);
    ~BAPAMoveToBase() override;

    // A move needs an entry: ok false, finished true, not handled.
    bool execute(IBot* bot, bool* ok, bool* finished) override;
    bool executesItself() const override { return false; }
    // The destination (for the object move, its current goal).
    void listMovementPoints(std::vector<Vec3>& out) const override;

    // The destination's horizontal position.
    virtual const Vec2* getTarget2d() = 0;
    // The search-map region around the destination; answers getTarget2d.
    virtual const Vec2* getTargetArea(Vec2* min, Vec2* max, IBot* bot) = 0;
    // The point to head for now; valid false when there is none (no route).
    virtual const Vec2* getWaypoint(bool* valid) = 0;
    // Within this distance of the waypoint it counts as reached.
    virtual f32 getArrivalRadius() = 0;
    virtual bool isFast() { return false; }
    // One route step; the second argument is not read.
    virtual bool updatePath(IBot* bot, bool unused) = 0;
    virtual bool usesPathFinding() = 0;

    BAPCondition* getFinishCondition() const { return finishCondition; }
    const Vec3& getTarget() const { return target; }
    // The speeds the move was given.
    f32 getValueA() const { return valueA; }
    f32 getValueB() const { return valueB; }

    // The pose chooser of the soldier entries.
    BAPRandomizedParam poseParam;
    // Working fields of the drive entries and routines.
    f32 lastSpeed = 0.0f;
    Vec2 lastHeading{1.0f, 0.0f};
    // The drive manoeuvre of the land-vehicle drive; the turn-in-place flag of the soldiers.
    i32 driveState = 0;
    // The soldiers: the sign of the look input that a turn in place toward a point behind
    // began with, kept while it lasts; 0 otherwise.
    f32 turnSide = 0.0f;

protected:
    Vec3 target;
    f32 valueA;
    f32 valueB;
    BAPCondition* finishCondition;
    bool waypointValid = false;
};

class BAPAMoveToDirect final : public BAPAMoveToBase
{
    KV_AI_POOLED_CLASS(BAPAMoveToDirect, 10)

public:
    BAPAMoveToDirect(IBot* bot, const Vec3& target, f32 valueA, f32 valueB, BAPCondition* finishCondition,
                     u64 controlMask, i32 id, bool fast);

    BAPStatementType getType() const override { return BAPSTMoveTo; }
    const Vec2* getTarget2d() override;
    const Vec2* getTargetArea(Vec2* min, Vec2* max, IBot* bot) override;
    const Vec2* getWaypoint(bool* valid) override;
    f32 getArrivalRadius() override { return 0.1f; }
    bool isFast() override { return fast; }
    bool updatePath(IBot*, bool) override { return false; }
    bool usesPathFinding() override { return false; }

private:
    Vec2 target2d;
    bool fast;
};

class BAPAMoveToFinding final : public BAPAMoveToBase
{
    KV_AI_POOLED_CLASS(BAPAMoveToFinding, 10)

public:
    // Requests the bot's path at once (kind 0 with searchFlag, else 1).
    BAPAMoveToFinding(IBot* bot, const Vec3& target, f32 valueA, f32 valueB, BAPCondition* finishCondition,
                      u64 controlMask, i32 id, bool searchFlag, f32 goalRadius);

    BAPStatementType getType() const override { return BAPSTMoveTo; }
    const Vec2* getTarget2d() override;
    // An empty area at the destination.
    const Vec2* getTargetArea(Vec2* min, Vec2* max, IBot* bot) override;
    const Vec2* getWaypoint(bool* valid) override;
    f32 getArrivalRadius() override;
    // With goal radius 0 the last waypoint is the exact destination when its cell holds it.
    bool updatePath(IBot* bot, bool unused) override;
    bool usesPathFinding() override { return true; }

private:
    Vec2 target2d;
    Vec2 waypoint;
    bool pathFlag = false;
    IBot* bot;
    f32 goalRadius;
};

// A move toward an object.
class BAPAMoveToObject : public BAPAMoveToBase
{
public:
    BAPAMoveToObject(AiHandle targetHandle, f32 approachDistance, f32 valueA, f32 valueB,
                     BAPCondition* finishCondition, u64 controlMask, i32 id);

    BAPStatementType getType() const override { return BAPSTMoveToObject; }
    bool execute(IBot* bot, bool* ok, bool* finished) override;
    AiHandle getTargetObjectHandle() const override { return targetHandle; }
    f32 getApproachDistance() const { return approachDistance; }

protected:
    AiHandle targetHandle;
    f32 approachDistance;
};

class BAPAMoveToObjectFinding final : public BAPAMoveToObject
{
    KV_AI_POOLED_CLASS(BAPAMoveToObjectFinding, 10)

public:
    // Adopts the re-plan condition (may be null). closeDistance is cut to approachDistance.
    BAPAMoveToObjectFinding(IBot* bot, AiHandle targetHandle, f32 approachDistance, f32 valueA, f32 valueB,
                            BAPCondition* finishCondition, u64 controlMask, i32 id, bool objectSearch,
                            BAPCondition* replanCondition, f32 closeDistance);
    ~BAPAMoveToObjectFinding() override;

    const Vec2* getTarget2d() override;
    const Vec2* getTargetArea(Vec2* min, Vec2* max, IBot* bot) override;
    const Vec2* getWaypoint(bool* valid) override;
    f32 getArrivalRadius() override;
    // Re-plans when the re-plan condition turns true, and while it stays true once the bot is
    // on its last waypoint.
    bool updatePath(IBot* bot, bool unused) override;
    bool usesPathFinding() override { return true; }

    // Picks the goal near the object (or, from within closeDistance, away from it) and
    // requests the path; waypointValid false when no goal was found.
    void computeGoal();
    f32 getCloseDistance() const { return closeDistance; }
    BAPCondition* getReplanCondition() const { return replanCondition; }

private:
    Vec2 target2d;
    Vec2 waypoint;
    bool pathFlag = false;
    bool objectSearch;
    IBot* bot;
    BAPCondition* replanCondition;
    bool replanArmed = true;
    f32 closeDistance;
};

// Looks along the bot's own forward axis.
class BAPALookAhead final : public BAPALook
{
    KV_AI_POOLED_CLASS(BAPALookAhead, 5)

public:
    BAPALookAhead(IBot* bot, f32 tolerance, BAPCondition* condition, u64 controlMask, i32 id);
    // (0, 0, 0) and not valid once the object is gone.
    void getLookDirection(Vec3* out, bool* valid) override;

private:
    AiHandle ownHandle;
};

// Where a move entry heads after one route step: the offset from the object to the current
// waypoint, its length, and whether that lies strictly within the move's arrival radius.
struct WaypointStep
{
    Vec2 offset;
    f32 distance = 0.0f;
    bool arrived = false;
};
// Steps the move's route and measures the way from position to the current waypoint. ok takes
// the waypoint's validity; without a waypoint, finished is set and the answer is false.
bool stepTowardWaypoint(BAPAMoveToBase& move, IBot* bot, const Vec3& position, WaypointStep& out, bool* ok,
                        bool* finished);

// The pose the move's chooser picks for the soldier at position, from the bot's threat level,
// the given area value and the AI clock; water at the position is asked of the AI world.
i32 chooseMovePose(BAPRandomizedParam& chooser, IBot* bot, f32 areaValue, const Vec3& position);
// The same with the threat value given.
i32 chooseMovePose(BAPRandomizedParam& chooser, f32 threat, f32 areaValue, const Vec3& position);
} // namespace vesk::tyr3::ai
