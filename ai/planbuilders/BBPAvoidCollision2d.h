// The ground vehicles' avoid-collision plan builder ("BBPAvoidCollision2d", a variant of
// BBAvoid): a straight drive at full speed to where a course turned 30 degrees away from the
// obstacle leaves the free rectangle of the vehicle's search map around it, until 1.5 x the
// avoid time has passed or the vehicle is within 1.0 of that point.
//
//   MoveToDirect(T, speed, speed, Or(Time(1.5 avoidTime), Position2d(T, 1.0)), drive mask, fast)
//
// The turn, from the vehicle's heading H (its forward axis while it stands) and the obstacle's
// normalised velocity On: -30 degrees for an obstacle coming head-on (cosine at most -0.2588);
// else away from the side On points to, and for an obstacle moving exactly along H by the side
// it lies on ahead or behind. Every build drops the bot's plan first; no plan comes of an
// obstacle that is gone or cannot move, a vehicle off its search map or without its mobile or
// control part.
#pragma once

#include "ai/planbuilders/PlanBuilderBase.h"

namespace vesk::tyr3::ai
{
class BBPAvoidCollision2d final : public BBPAvoidCollisionBase
{
public:
    explicit BBPAvoidCollision2d(i32 planId);
    BBPAvoidCollision2d(i32 planId, i32 botCount);

    BAPStatement* build(IBot* bot) override;

    // The turn in radians for the normalised heading Hn, the obstacle's normalised velocity On,
    // the heading H and the offset D from the vehicle to the obstacle.
    static f32 turnAngle(const Vec2& Hn, const Vec2& On, const Vec2& H, const Vec2& D);
};
} // namespace vesk::tyr3::ai
