/*
 * Orders the work of one fixed physics step and turns elapsed time into a number of such steps.
 * Nodes move first, then the object grid is refreshed, then responses are tested, so collisions
 * see the positions of this step.
 */
#include "world/physics/PhysicsPass.h"

#include "world/IObjectManager.h"
#include "world/physics/PhysicsMath.h"
#include "world/physics/PhysicsSystem.h"

#include <cmath>

namespace vesk::tyr3::world::physics
{
void runPhysicsPass(float dt)
{
    if (IObjectManager* objects = objectManager()) objects->update(dt, 0, 0);
    runPhysicsStep(dt);
}

void runPhysicsStep(float dt)
{
    IObjectManager* objects = objectManager();
    IPhysicsNodeManager* nodes = physicsNodeManager();
    IResponsePhysicsManager* responses = responsePhysicsManager();
    if (nodes) nodes->updateNodes(dt, 0, nullptr);
    if (responses) responses->markCandidatesDirty();
    // The world step: moved objects take their new places before the pairs are gathered.
    if (objects) objects->updateGrid();
    if (responses)
    {
        responses->nextFrame();
        responses->update(dt, nullptr);
        responses->markCandidatesDirty();
    }
}

i32 PhysicsStepClock::advance(double seconds, bool paused)
{
    // The negated comparison also rejects NaN, which would otherwise stay in pending for good.
    if (paused || !(seconds > 0.0)) return 0;
    pending += seconds;
    const double step = 1.0 / double(PhysicsRate);
    const double due = std::floor(pending / step);
    pending -= due * step;
    // Ten due steps all run; eleven yield a single one, and the whole backlog, fraction included,
    // is dropped.
    if (due > double(MaxCatchUp))
    {
        pending = 0.0;
        return 1;
    }
    return i32(due);
}
} // namespace vesk::tyr3::world::physics
