/*
 * Turns a destination, fixed or tied to an object, into the waypoint a move entry steers by. The
 * path moves ask the bot for a route when they are constructed, and stepTowardWaypoint then runs
 * once per update: updatePath steps the route and stores the waypoint, getWaypoint hands back what
 * was stored together with its validity. The getters return pointers to members, so a result
 * changes with the next update and dies with the action. An object move can also drop its goal and
 * plan a new one in the middle of an update.
 */
#include "ai/plan/BAPMoveActions.h"

#include "ai/AiWorld.h"
#include "ai/plan/PlanObjects.h"

#include "AIBotActionPlan/BAPCondition.h"
#include "AIInterfaces/AiMovementParts.h"
#include "AIInterfaces/AiUnitEntry.h"
#include "AIInterfaces/IAIMain.h"
#include "AIInterfaces/IBot.h"
#include "AIInterfaces/ISearchMapManager.h"
#include "AIInterfaces/MapPos.h"
#include "AIPlanInterpreter/InfanteryControl.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace vesk::tyr3::ai
{
namespace
{
// Accepts null, so the result of a handle lookup can be passed straight in; computeGoal relies on
// this.
AiMovementPart* movementPartOf(AiUnitEntry* object)
{
    return object ? object->getMovementPart() : nullptr;
}

// The search map of the object's vehicle type; all bits (no map) without a movement part.
u32 moveSearchMapOf(AiUnitEntry* object)
{
    AiMovementPart* movement = movementPartOf(object);
    return movement ? u32(movement->getSearchMap()) : ~u32(0);
}

// The AI world's water and ground heights for the pose chooser.
class MoveWorldTerrain final : public BAPTerrainQuery
{
public:
    // The pointer is used unchecked by both queries, so chooseMovePose hands over no terrain at
    // all when there is no AI world.
    explicit MoveWorldTerrain(IAiWorld* world) : world(world) {}
    float getWaterLevel(float x, float z) const override { return world->getWaterLevel(x, z); }
    float getTerrainHeight(float x, float z) const override { return world->getGroundHeight(x, z); }

private:
    IAiWorld* world;
};
} // namespace

i32 chooseMovePose(BAPRandomizedParam& chooser, IBot* bot, f32 areaValue, const Vec3& position)
{
    return chooseMovePose(chooser, bot->getDangerAll(), areaValue, position);
}

i32 chooseMovePose(BAPRandomizedParam& chooser, f32 threat, f32 areaValue, const Vec3& position)
{
    IAiWorld* world = aiWorld();
    const MoveWorldTerrain terrain(world);
    const f32 where[3] = {position.x, position.y, position.z};
    // The terrain is a local object, so the chooser may use the pointer only during this call.
    return chooser.update(threat, areaValue, aiClockTime(), where, world ? &terrain : nullptr);
}

// ---- the base

BAPAMoveToBase::BAPAMoveToBase(const Vec3& target, f32 valueA, f32 valueB, BAPCondition* finishCondition,
                               u64 controlMask, i32 id)
    : BAPStatement(id, controlMask), poseParam(1, 3, drawMoveToThresholdFactor(), 2, 0.0f, 10.0f),
      target(target), valueA(valueA), valueB(valueB), finishCondition(finishCondition)
{
    if (finishCondition) finishCondition->setParent(this);
}

BAPAMoveToBase::~BAPAMoveToBase()
{
    // The action owns its condition from construction on: a caller must neither delete it nor give
    // the same one to two moves. Null is fine here.
    delete finishCondition;
}

bool BAPAMoveToBase::execute(IBot*, bool* ok, bool* finished)
{
    return failWithoutEntry(ok, finished);
}

void BAPAMoveToBase::listMovementPoints(std::vector<Vec3>& out) const
{
    // An object move that has not found a goal yet lists the default Vec3 it was constructed with.
    out.push_back(target);
}

// ---- direct

BAPAMoveToDirect::BAPAMoveToDirect(IBot*, const Vec3& target, f32 valueA, f32 valueB,
                                   BAPCondition* finishCondition, u64 controlMask, i32 id, bool fast)
    : BAPAMoveToBase(target, valueA, valueB, finishCondition, controlMask, id),
      target2d(horizontalOf(target)), fast(fast)
{
    // A straight move needs no route, so its waypoint is valid from the start and its updatePath
    // has nothing to do.
    waypointValid = true;
}

const Vec2* BAPAMoveToDirect::getTarget2d()
{
    tracePlanPoint("AIBotActionPlan\\BAPAMoveToDirect", 93);
    return &target2d;
}

const Vec2* BAPAMoveToDirect::getTargetArea(Vec2* min, Vec2* max, IBot* bot)
{
    tracePlanPoint("AIBotActionPlan\\BAPAMoveToDirect", 100);
    *min = *max = target2d;
    // The area has already been set to the bare target point, which remains the answer when there
    // are no search maps. The centre is required by the call and then dropped.
    Vec2 centre;
    if (ISearchMapQueries* maps = searchMapQueries())
        maps->getFreeRectangle(moveSearchMapOf(controlledObject(bot)), target2d, target2d, *min, *max,
                               centre);
    return &target2d;
}

const Vec2* BAPAMoveToDirect::getWaypoint(bool* valid)
{
    tracePlanPoint("AIBotActionPlan\\BAPAMoveToDirect", 122);
    *valid = waypointValid;
    return &target2d;
}

// ---- along a path

BAPAMoveToFinding::BAPAMoveToFinding(IBot* bot, const Vec3& target, f32 valueA, f32 valueB,
                                     BAPCondition* finishCondition, u64 controlMask, i32 id, bool searchFlag,
                                     f32 goalRadius)
    : BAPAMoveToBase(target, valueA, valueB, finishCondition, controlMask, id),
      target2d(horizontalOf(target)), bot(bot), goalRadius(std::fabs(goalRadius))
{
    waypointValid = bot && bot->requestRoute(&target, searchFlag ? 0 : 1, goalRadius);
    MapPos m;
    // The inner assignment makes followRoute's answer the new validity; the waypoint is written
    // only when there is one.
    if (waypointValid && (waypointValid = bot->followRoute(&pathFlag, &m))) waypoint = mapPosToVec2(m);
}

const Vec2* BAPAMoveToFinding::getTarget2d()
{
    tracePlanPoint("AIBotActionPlan\\BAPAMoveToFinding", 128);
    return &target2d;
}

const Vec2* BAPAMoveToFinding::getTargetArea(Vec2* min, Vec2* max, IBot*)
{
    tracePlanPoint("AIBotActionPlan\\BAPAMoveToFinding", 135);
    *min = *max = target2d;
    return &target2d;
}

const Vec2* BAPAMoveToFinding::getWaypoint(bool* valid)
{
    tracePlanPoint("AIBotActionPlan\\BAPAMoveToFinding", 199);
    *valid = waypointValid;
    return &waypoint;
}

f32 BAPAMoveToFinding::getArrivalRadius()
{
    return bot ? bot->getVehicleRadius() : 0.0f;
}

bool BAPAMoveToFinding::updatePath(IBot* stepBot, bool)
{
    tracePlanPoint("AIBotActionPlan\\BAPAMoveToFinding", 208);
    // The route is stepped before the waypoint is read, so the stored waypoint belongs to the new
    // state of the route.
    const bool r = stepBot->advanceRoute();
    MapPos m;
    waypointValid = stepBot->followRoute(&pathFlag, &m);
    Vec2 w = mapPosToVec2(m);
    // A move with a goal radius keeps the cell's point even on the last leg.
    if (goalRadius == 0.0f && stepBot->isOnLastLeg())
    {
        // Example: a route target of (12.7, 40.2) truncates to (12, 40). If the last cell is x 12,
        // z 40, the bot heads for (12.7, 40.2); if it is x 13, the cell's own point stays. The y
        // of a Vec2 holds the world z.
        const Vec2* d = stepBot->getRouteTarget();
        // The exact destination replaces the centre of the cell that holds it.
        if (d && std::trunc(d->x) == f32(m.x) && std::trunc(d->y) == f32(m.z)) w = *d;
    }
    waypoint = w;
    return r;
}

// ---- toward an object

BAPAMoveToObject::BAPAMoveToObject(AiHandle targetHandle, f32 approachDistance, f32 valueA, f32 valueB,
                                   BAPCondition* finishCondition, u64 controlMask, i32 id)
    : BAPAMoveToBase(Vec3(), valueA, valueB, finishCondition, controlMask, id), targetHandle(targetHandle),
      approachDistance(approachDistance)
{
}

bool BAPAMoveToObject::execute(IBot* bot, bool* ok, bool* finished)
{
    tracePlanPoint("AIBotActionPlan\\BAPAMoveToObject", 57);
    return BAPAMoveToBase::execute(bot, ok, finished);
}

BAPAMoveToObjectFinding::BAPAMoveToObjectFinding(IBot* bot, AiHandle targetHandle, f32 approachDistance,
                                                 f32 valueA, f32 valueB, BAPCondition* finishCondition,
                                                 u64 controlMask, i32 id, bool objectSearch,
                                                 BAPCondition* replanCondition, f32 closeDistance)
    : BAPAMoveToObject(targetHandle, approachDistance, valueA, valueB, finishCondition, controlMask, id),
      objectSearch(objectSearch), bot(bot), replanCondition(replanCondition),
      closeDistance(std::min(closeDistance, approachDistance))
{
    if (replanCondition) replanCondition->setParent(this);
    // With either object missing there is nothing to plan from. The move still gets constructed,
    // and its first step reports an invalid waypoint.
    if (!controlledObject(bot) || !lookupAiHandle(targetHandle))
    {
        waypointValid = false;
        return;
    }
    computeGoal();
    MapPos m;
    if (waypointValid && (waypointValid = bot->followRoute(&pathFlag, &m))) waypoint = mapPosToVec2(m);
}

BAPAMoveToObjectFinding::~BAPAMoveToObjectFinding()
{
    delete replanCondition;
}

// Works in three stages: a free starting point P, a goal, the route request. Validity is cleared
// first, so an early return leaves the move without a waypoint, while target and target2d keep the
// previous goal.
void BAPAMoveToObjectFinding::computeGoal()
{
    AiUnitEntry* own = controlledObject(bot);
    AiUnitEntry* tgt = lookupAiHandle(targetHandle);
    ISearchMapQueries* maps = searchMapQueries();
    waypointValid = false;
    if (!own || !tgt || !maps) return;

    AiMovementPart* mobileT = movementPartOf(tgt);
    // A target that has no movement part and is not resolved is looked up again for the bot's
    // side. Only the last valid position is taken from that second object; the distances still use
    // the target's own position.
    if (!mobileT && !isResolvedObject(tgt))
        mobileT = movementPartOf(lookupAiHandle(resolveForOwner(tgt, i32(bot->getSide()))));
    AiShapePart* cover = tgt->getShapePart();
    const f32 limit = cover ? 1.1f * cover->getRadius() : FLT_MAX;

    Vec2 P = horizontalOf(own->getPosition());
    const u32 index = moveSearchMapOf(own);
    if (!maps->isFree2D(index, P))
    {
        // A unit that never stood on a free cell (spawned in an obstacle's margin) starts
        // from the nearest free cell, or it would never find a goal.
        Vec3 last;
        MapPos nearest;
        AiMovementPart* ownMobile = movementPartOf(own);
        if (ownMobile && ownMobile->getLastValidPosition(last))
            P = horizontalOf(last);
        else if (maps->nearestFreeCell(index, MapPos{i32(P.x), 0, i32(P.y)}, nearest))
            P = mapPosToVec2(nearest);
        else
            return;
    }
    const Vec3 T = tgt->getPosition();
    const Vec2 T2 = horizontalOf(T);
    const f32 dist = horizontalLength(T2 - P);
    const f32 reach2 = approachDistance * approachDistance;
    Vec3 goal;
    Vec2 q;
    if (dist > closeDistance)
    {
        Vec3 last;
        MapPos nearest;
        const MapPos targetCell{i32(T.x), 0, i32(T.z)};
        // The candidates go from best to worst: the target's own spot, its last valid position, a
        // free point on the line to the bot, a free point on the line to the nearest free cell.
        // All but the first must lie within approachDistance of the target: with 10, a point 8
        // away passes (64 <= 100) and one 12 away fails (144).
        if (maps->isFree2D(index, T2))
            goal = T;
        else if (mobileT && mobileT->getLastValidPosition(last) &&
                 maps->isFree2D(index, horizontalOf(last)) &&
                 (horizontalOf(last) - T2).lengthSquared() <= reach2)
            goal = last;
        else if (maps->findFreeOnLine(index, T2, P, q) && (q - T2).lengthSquared() <= reach2)
            goal = Vec3(q.x, 0.0f, q.y);
        else if (maps->nearestFreeCell(index, targetCell, nearest) &&
                 maps->findFreeOnLine(index, T2, mapPosToVec2(nearest), q) &&
                 (q - T2).lengthSquared() <= reach2)
            goal = Vec3(q.x, 0.0f, q.y);
        else
            return;
    }
    else
    {
        // Too close, or exactly at closeDistance: back off against the bot's own heading, not
        // against the direction to the target.
        const Vec3 forward = own->getTransform()[2].xyz();
        const Vec2 back = P - horizontalOf(forward) * approachDistance;
        // The reachable part of the way straight back: up to the last free cell.
        maps->traceFreeLine(index, P, back, &q);
        // When the bot faces away from the target, backing leads toward it; the end then lies
        // within closeDistance and the cell search takes over.
        if (maps->isFree2D(index, P) && horizontalLength(q - T2) >= closeDistance)
            goal = Vec3(q.x, 0.0f, q.y);
        else
        {
            // The free cell that lies most directly away from the target.
            const Vec2 V = T2 - P;
            std::vector<MapPos> cells;
            maps->collectFreeCells(index, MapPos{i32(P.x), 0, i32(P.y)}, approachDistance, cells);
            // A bot standing on the target has no direction away from it, and the division below
            // needs a length above zero.
            if (horizontalLength(V) < 0.001f || cells.empty()) return;
            const Vec2 U = V * (1.0f / horizontalLength(V));
            const f32 close2 = closeDistance * closeDistance;
            f32 best = 0.0f;
            const MapPos* winner = nullptr;
            for (const MapPos& c : cells)
            {
                const Vec2 C = mapPosToVec2(c);
                const f32 d2 = (T2 - C).lengthSquared();
                if (d2 <= close2) continue;
                // The weight grows with the squared distance from the target and is full from five
                // times close2. With closeDistance 4, a cell 6 away gets 36 / 80 = 0.45 and one 9
                // away gets 1.
                const f32 f = std::clamp(d2 / (5.0f * close2), 0.0f, 1.0f);
                Vec2 away = C - P;
                const f32 len = horizontalLength(away);
                if (len > 0.0f) away = away * (1.0f / len);
                // The first factor is 2 straight away from the target, 1 sideways and 0 straight
                // toward it. Distance can outweigh direction: straight away at weight 0.45 scores
                // 0.9 and loses to sideways at full weight, 1.0.
                const f32 s = std::fabs(1.0f - away.dot(U)) * f;
                // Strictly greater, so the first of equal cells wins and a cell that scores 0 is
                // never chosen.
                if (s > best)
                {
                    best = s;
                    winner = &c;
                }
            }
            if (!winner) return;
            goal = Vec3(f32(winner->x), 0.0f, f32(winner->z));
        }
    }
    target = goal;
    target2d = horizontalOf(goal);
    lastSpeed = 0.0f;
    pathFlag = false;
    // The radius is cut to 1.1 times the target's shape radius: approachDistance 20 and a shape
    // radius of 5 request 5.5. Without a shape approachDistance stands. The waypoint is not
    // refreshed here, so a caller must follow the route afterwards.
    waypointValid = bot->requestRoute(&goal, objectSearch ? 2 : 3, std::min(approachDistance, limit));
}

const Vec2* BAPAMoveToObjectFinding::getTarget2d()
{
    tracePlanPoint("AIBotActionPlan\\BAPAMoveToObjectFinding", 370);
    return &target2d;
}

const Vec2* BAPAMoveToObjectFinding::getTargetArea(Vec2* min, Vec2* max, IBot*)
{
    tracePlanPoint("AIBotActionPlan\\BAPAMoveToObjectFinding", 377);
    *min = *max = target2d;
    return &target2d;
}

const Vec2* BAPAMoveToObjectFinding::getWaypoint(bool* valid)
{
    tracePlanPoint("AIBotActionPlan\\BAPAMoveToObjectFinding", 392);
    *valid = waypointValid;
    return &waypoint;
}

f32 BAPAMoveToObjectFinding::getArrivalRadius()
{
    return bot ? bot->getVehicleRadius() : 0.0f;
}

bool BAPAMoveToObjectFinding::updatePath(IBot* stepBot, bool)
{
    tracePlanPoint("AIBotActionPlan\\BAPAMoveToObjectFinding", 401);
    if (!controlledObject(bot) || !lookupAiHandle(targetHandle))
    {
        waypointValid = false;
        return false;
    }
    if (replanCondition && replanCondition->evaluate(stepBot))
    {
        // Plans once when the condition turns true, not on every update while it holds. The latch
        // starts armed because the constructor has already planned; a false condition releases it.
        if (!replanArmed || stepBot->isOnLastLeg())
        {
            replanArmed = true;
            computeGoal();
        }
    }
    else
    {
        replanArmed = false;
    }
    // Only computeGoal can make the move valid again, so without a re-plan condition a lost route
    // stays lost.
    if (!waypointValid) return false;
    const bool r = stepBot->advanceRoute();
    MapPos m;
    waypointValid = stepBot->followRoute(&pathFlag, &m);
    waypoint = mapPosToVec2(m);
    return r;
}

// ---- look ahead

BAPALookAhead::BAPALookAhead(IBot* bot, f32 tolerance, BAPCondition* condition, u64 controlMask, i32 id)
    : BAPALook(tolerance, condition, controlMask, id), ownHandle(bot ? bot->getVehicleHandle() : NoAiHandle)
{
}

void BAPALookAhead::getLookDirection(Vec3* out, bool* valid)
{
    tracePlanPoint("AIBotActionPlan\\BAPALookAhead", 56);
    // The handle was taken at construction, so the look follows that object even if the bot's
    // vehicle handle changes later.
    const AiUnitEntry* own = lookupAiHandle(ownHandle);
    *valid = own != nullptr;
    *out = own ? own->getTransform()[2].xyz() : Vec3();
}
bool stepTowardWaypoint(BAPAMoveToBase& move, IBot* bot, const Vec3& position, WaypointStep& out, bool* ok,
                        bool* finished)
{
    move.updatePath(bot, false);
    // Dereferenced before the validity is checked, so a getWaypoint must return a real address
    // even when it reports none.
    const Vec2 waypoint = *move.getWaypoint(ok);
    if (!*ok)
    {
        *finished = true;
        // Here ok is false and finished true, and out is left untouched. On success finished is
        // not written, so the caller must have set it.
        return false;
    }
    out.offset = waypoint - horizontalOf(position);
    out.distance = std::sqrt(out.offset.lengthSquared());
    // For a direct move, with radius 0.1, a distance of 0.08 has arrived and 0.12 has not. A
    // radius of 0 never arrives.
    out.arrived = out.distance < move.getArrivalRadius();
    return true;
}
} // namespace vesk::tyr3::ai
