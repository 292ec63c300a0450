// The aircraft's avoid-collision plan builder ("BBPAvoidCollision3d", a variant of BBAvoid): a
// flight to the point one second ahead along the course turned 45 degrees away from the
// obstacle, climbing 2 x the avoid time above its present height when the obstacle is lower,
// else descending as much, until 1.1 x the avoid time has passed or the aircraft is within 5.0
// of the point, keeping 30.0 above the ground.
//
//   MoveTo3d(T, T, s, s, Or(Time(1.1 avoidTime), Position3d(T, 5.0)), drive mask, 30.0)
//
// s is the maximum speed for an obstacle in the quarter behind, else 0.3 of it. An obstacle
// crossing the course (its direction more than 20 degrees off the course's line) turns the
// aircraft to the +45-degree side, slowed. Every build drops the bot's plan first; no plan
// comes of an obstacle that is gone or cannot move, or an aircraft without its mobile or
// control part.
#pragma once

#include "ai/planbuilders/PlanBuilderBase.h"

namespace vesk::tyr3::ai
{
class BBPAvoidCollision3d final : public BBPAvoidCollisionBase
{
public:
    explicit BBPAvoidCollision3d(i32 planId);
    BBPAvoidCollision3d(i32 planId, i32 botCount);

    BAPStatement* build(IBot* bot) override;
};
} // namespace vesk::tyr3::ai
