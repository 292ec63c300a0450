// The soldiers' avoid-collision plan builder ("BBPAvoidCollisionInfantery", a variant of
// BBAvoid): the soldier stands up and steps aside, out of the way of a moving object.
//
//   Serial(SoldierPose(standing), move)
//
// The step goes to the point one second ahead along the course turned 45 degrees away from
// the obstacle (the +45-degree side for an obstacle crossing the course), at the maximum speed
// for an obstacle in the quarter behind, else at 0.3 of it. When that point lies in the free
// rectangle of the soldier's search map around him the move is
//   MoveToDirect(T, s, s, Or(Time(1.1 avoidTime), Position3d(T, 5.0)))
// Otherwise the point three cells further to the side away from the obstacle decides:
//   free:    no waypoint             -> to B, two units behind, at half speed until within r2
//            B free                  -> a standing move to the next waypoint that ends once
//                                       the soldier moves (0.1 or faster), then to B at half speed
//            B blocked               -> to the next waypoint until within r2
//   blocked: to the next waypoint (B without one) until 1.1 x the avoid time has passed or
//            within r2 of the waypoint
// with r2 twice the soldier's bounding radius; the waypoint moves stand when the step was to
// be slowed. Every build drops the bot's plan first; no plan comes of an obstacle that is
// gone or cannot move, or a soldier without his physical, mobile or control part.
#pragma once

#include "ai/planbuilders/PlanBuilderBase.h"

namespace vesk::tyr3::ai
{
class BAPCondition;

class BBPAvoidCollisionInfantery final : public BBPAvoidCollisionBase
{
public:
    explicit BBPAvoidCollisionInfantery(i32 planId);
    BBPAvoidCollisionInfantery(i32 planId, i32 botCount);

    BAPStatement* build(IBot* bot) override;

private:
    // A straight walk at speed under the condition (adopted; deleted when the walk cannot be
    // made).
    BAPStatement* walk(IBot* bot, const Vec3& to, f32 speed, BAPCondition* until, u64 driveMask) const;
};
} // namespace vesk::tyr3::ai
