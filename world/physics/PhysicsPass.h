// The physics pass of a fixed step: the object updates, every managed node's step, then
// the collision pass (tests, responses, friction) that the next step integrates. The
// game's server and client run it PhysicsRate times a second of game time.
//
//   PhysicsStepClock clock;
//   for (int i = clock.advance(frameSeconds); i > 0; --i) runPhysicsPass(PhysicsStep);
#pragma once

#include "foundation/Types.h"

namespace vesk::tyr3::world::physics
{
// One pass of step dt.
void runPhysicsPass(float dt);
// The pass without the object updates: the nodes' step, then the world step between the
// response manager's two frame hooks.
void runPhysicsStep(float dt);

// Counts the fixed steps that come due as game time passes: every whole step of the
// accumulated time, and only one when more than MaxCatchUp are due at once.
class PhysicsStepClock
{
public:
    static constexpr i32 MaxCatchUp = 10;

    // Adds the frame's seconds; the number of passes to run now. Nothing while paused.
    i32 advance(double seconds, bool paused = false);
    double getPendingSeconds() const { return pending; }

private:
    double pending = 0.0;
};
} // namespace vesk::tyr3::world::physics
