/*
 * Makes a soldier stand up and step out of an obstacle's way. build() asks avoid::sideStep() for a
 * target and walks there if it lies in the passable rectangle; otherwise it probes a point further
 * aside and falls back on the order's waypoint or a step backwards. walk() makes the single moves
 * and takes over their end conditions. The chosen move follows the pose in a serial list that goes
 * to finish().
 */
#include "ai/planbuilders/BBPAvoidCollisionInfantery.h"

#include "AIBotActionPlan/BAPASoldierPose.h"
#include "AIBotActionPlan/BAPConLogic.h"
#include "AIBotActionPlan/BAPFlowCList.h"
#include "AIInterfaces/AiFixedPool.h"
#include "AIInterfaces/AiUnitEntry.h"
#include "AIInterfaces/BotOrder.h"
#include "AIInterfaces/IBot.h"
#include "AIPlanInterpreter/ControlFunctions.h"
#include "ai/AiPlugInInstance.h"
#include "ai/BAPConConstant.h"
#include "ai/BehaviourRegistry.h"
#include "ai/plan/BAPMoveActions.h"
#include "ai/plan/BAPObjectConditions.h"
#include "ai/planbuilders/AvoidCollisionGeometry.h"

#include <new>

namespace vesk::tyr3::ai
{
namespace
{
const PlanBuilderFactory avoidInfanteryFactory = BehaviourRegistry::registerPlanBuilder(
    "BBPAvoidCollisionInfantery",
    [](i32 planId) -> PlanBuilderBase* { return new (std::nothrow) BBPAvoidCollisionInfantery(planId); });

constexpr i32 AvoidStandingPose = 1;
constexpr f32 AvoidInfanteryTimeFactor = 1.1f;
constexpr f32 AvoidInfanteryArrivalRadius = 5.0f;
constexpr f32 AvoidSideCells = 3.0f;
constexpr f32 AvoidStoppedSpeed = 0.1f;

bool avoidInRect(const Vec2& p, const Vec2& min, const Vec2& max)
{
    return ControlFunctions::isPointInRect(&p, &min, &max);
}

// Passes the pointer on unchanged, null included: the check does not stop the build, so a caller
// that needs the part must test it.
template <class T> T* checkedAvoidPart(T* made)
{
    checkAiAllocation(made);
    return made;
}
} // namespace

BBPAvoidCollisionInfantery::BBPAvoidCollisionInfantery(i32 planId)
    : BBPAvoidCollisionBase(planId, "BBPAvoidCollisionInfantery")
{
}

BBPAvoidCollisionInfantery::BBPAvoidCollisionInfantery(i32 planId, i32 botCount)
    : BBPAvoidCollisionBase(planId, "BBPAvoidCollisionInfantery", botCount)
{
}

BAPStatement* BBPAvoidCollisionInfantery::walk(IBot* bot, const Vec3& to, f32 speed, BAPCondition* until,
                                               u64 driveMask) const
{
    void* place = BAPAMoveToDirect::operator new(sizeof(BAPAMoveToDirect));
    if (!checkAiAllocation(place))
    {
        // The condition was made before the place was asked for, so it has no other owner here and
        // would leak.
        delete until;
        return nullptr;
    }
    return new (place) BAPAMoveToDirect(bot, to, speed, speed, until, driveMask, planId, false);
}

BAPStatement* BBPAvoidCollisionInfantery::build(IBot* bot)
{
    const i32 i = startAvoidBuild(bot);
    if (i < 0) return nullptr;
    avoid::Mover own, other;
    if (!own.read(bot->getVehicleHandle(), true) || !other.read(obstacle[i], false)) return nullptr;
    // Read before the cases split although only the fallback uses the bounding radius, so a
    // soldier without this part gets no plan in either case.
    auto* physical = entryComponent<AiPhysicalComponentBase>(own.entry, AiPlugInType::Physical);
    if (!physical) return nullptr;

    const avoid::SideStep step = avoid::sideStep(own, other);
    Vec2 min, max;
    avoid::passableRect(own.vehicleNumber, step.P, min, max);
    const f32 s = own.maxSpeed;
    const f32 time = avoidTime[i] * AvoidInfanteryTimeFactor;

    BAPStatement* move = nullptr;
    if (avoidInRect(step.target, min, max))
    {
        const Vec3 T(step.target.x, 0.0f, step.target.y);
        const f32 speed = step.slowed ? s * avoid::SlowFactor : s;
        move = walk(bot, T, speed, avoid::timeOrArrival(time, new BAPConPosition(T, AvoidInfanteryArrivalRadius)), own.driveMask);
    }
    else
    {
        const f32 r2 = 2.0f * physical->getBoundingRadius();
        const Vec3 B = own.entry->getPosition() - own.entry->getTransform()[2].xyz() * 2.0f;
        const Vec2 B2(B.x, B.z);
        Vec3 WP;
        BotOrder* order = bot->getOrder();
        // WP counts only when getTarget() succeeds, so hasWaypoint must guard each later use of
        // it.
        const bool hasWaypoint = order && order->getTarget(&WP);
        const f32 waypointSpeed = step.slowed ? 0.0f : s;
        // With a cell size of 2 and a positive side the shift is 2 * 1 * 3 = 6, taken off along N;
        // a negative side moves the point the other way.
        const f32 shift = avoid::cellSize(own.vehicleNumber) * avoid::sign(step.side) * AvoidSideCells;
        const Vec2 T2 = step.target - step.N * shift;
        // T2 is only a probe for room at the side: no move goes there, it just picks between the
        // fallbacks.
        if (avoidInRect(T2, min, max))
        {
            if (!hasWaypoint)
                move = walk(bot, B, 0.5f * s, checkedAvoidPart(new BAPConPosition(B, r2)), own.driveMask);
            else if (avoidInRect(B2, min, max))
            {
                // Two walks in a row: the first has speed 0 and ends through the Not once the
                // soldier is no longer stopped, then the second goes back to B.
                auto* stopped = checkedAvoidPart(new BAPConObjectSpeed(bot->getVehicleHandle(), AvoidStoppedSpeed));
                BAPStatement* wait = walk(bot, WP, 0.0f, checkedAvoidPart(new BAPConNot(stopped)), own.driveMask);
                BAPStatement* back = walk(bot, B, 0.5f * s, checkedAvoidPart(new BAPConPosition(B, r2)), own.driveMask);
                auto* serial = checkedAvoidPart(new BAPFlowCSerial(planId));
                if (serial)
                {
                    serial->addStatement(wait);
                    serial->addStatement(back);
                }
                else
                {
                    deleteStatement(wait);
                    deleteStatement(back);
                }
                move = serial;
            }
            else
                move = walk(bot, WP, waypointSpeed, checkedAvoidPart(new BAPConPosition(WP, r2)), own.driveMask);
        }
        else
        {
            // Without a waypoint the time alone ends the walk to B, whereas with one, nearness to
            // WP may end it earlier.
            BAPCondition* until = hasWaypoint ? avoid::timeOrArrival(time, new BAPConPosition(WP, r2))
                                              : checkedAvoidPart(new BAPConTime(time, false, false));
            move = walk(bot, hasWaypoint ? WP : B, waypointSpeed, until, own.driveMask);
        }
    }

    auto* root = checkedAvoidPart(new BAPFlowCSerial(planId));
    if (!root)
    {
        deleteStatement(move);
        return nullptr;
    }
    // A pose that cannot be allocated does not stop the plan, which then goes on with the move.
    // The pose is added first because the list runs its entries in order.
    if (void* place = BAPASoldierPose::operator new(sizeof(BAPASoldierPose)); checkAiAllocation(place))
        root->addStatement(new (place) BAPASoldierPose(AvoidStandingPose, checkedAvoidPart(new BAPConTrue), planId));
    root->addStatement(move);
    return finish(root);
}
} // namespace vesk::tyr3::ai
