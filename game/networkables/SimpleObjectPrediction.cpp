// A simple object's ghost between the records its networkable read: shown the
// interpolation time in the past, interpolated between the two records around that moment
// (linear or cubic), extrapolated along the newest velocity for a while past the newest
// record, else held at the newest state. Millisecond stamps are u32 and the render time
// (now - interpolation time) wraps on purpose: while now is below the interpolation time
// the render time lies far past every record and the newest state is held.
#include "game/networkables/NetworkableHelpers.h"
#include "game/networkables/NetworkableMath.h"
#include "game/networkables/SimpleObjectNetworkable.h"

#include "foundation/Timer.h"
#include "world/PhysicsInterfaces.h"
#include "world/physics/PhysicsNode.h"

namespace vesk::tyr3::net
{
void SimpleObjectNetworkable::predict(u32 now)
{
    if (noStateYet || !object) return;
    lastPredictionTime = getTime();
    world::IPhysicsNode* node = world::physics::physicsNodeOf(object);
    if (node)
    {
        // A far or resting ghost does not simulate.
        if (ring.newest().atRest == 0 && !far)
            node->wakeUp();
        else
            node->setRestCounter(-1);
    }
    switch (predictionMode())
    {
    case world::PredictionMode::PMNone:
        return predictNone(node);
    case world::PredictionMode::PMLinear:
        return predictLinear(now, node);
    case world::PredictionMode::PMCubic:
        return predictCubic(now, node);
    default:
        // PMUsePhysics: every read set the state; the node moves the ghost.
        return;
    }
}

void SimpleObjectNetworkable::place(const Quat& rotation, const Vec3& position)
{
    setObjectTransformationFromQuat(object, rotation, position.x, position.y, position.z);
}

void SimpleObjectNetworkable::predictNone(world::IPhysicsNode* node)
{
    const SimpleObjectStateRecord& newest = ring.newest();
    place(newest.rotation, newest.position);
    stopNodeMotion(node, KeptMotion::Velocity);
}

void SimpleObjectNetworkable::predictLinear(u32 now, world::IPhysicsNode* node)
{
    // Without a node the transformation is left alone.
    if (!node) return;
    const u32 render = now - predictionTimes().interpolation;
    SimpleObjectStateRecord& newest = ring.newest();
    if (ring.getCount() < 2) newest.velocity = Vec3();
    // Equal stamps give no interval: the velocity it had is kept.
    ring.velocityOfNewest(newest.velocity);
    node->setVelocity(newest.velocity);
    stopNodeMotion(node, KeptMotion::Velocity);

    if (render > newest.stamp)
    {
        const u32 elapsed = render - newest.stamp;
        if (elapsed <= predictionTimes().extrapolation)
            return place(newest.rotation, newest.position + newest.velocity * (float(elapsed) * 0.001f));
    }
    else
    {
        u32 a = 0, b = 0;
        float t = 0.0f;
        Quat rotation;
        Vec3 position;
        if (ring.interpolate(render, false, rotation, position, a, b, t))
        {
            place(rotation, position);
            const SimpleObjectStateRecord& from = ring.at(a);
            const SimpleObjectStateRecord& to = ring.at(b);
            if (const u32 span = to.stamp - from.stamp)
                node->setVelocity((to.position - from.position) * (1.0f / (float(span) * 0.001f)));
            return;
        }
    }
    place(newest.rotation, newest.position);
}

void SimpleObjectNetworkable::predictCubic(u32 now, world::IPhysicsNode* node)
{
    stopNodeMotion(node, KeptMotion::Velocity);
    const u32 render = now - predictionTimes().interpolation;
    const SimpleObjectStateRecord& newest = ring.newest();
    const u32 extrapolation = predictionTimes().extrapolation;
    if (render > newest.stamp)
    {
        // elapsed is at least 1 here, so a zero extrapolation time holds and never divides.
        const u32 elapsed = render - newest.stamp;
        if (elapsed <= extrapolation)
            return place(newest.rotation,
                         newest.position + newest.velocity * (float(elapsed) / float(extrapolation)));
    }
    else
    {
        u32 a = 0, b = 0;
        float t = 0.0f;
        Quat rotation;
        Vec3 position;
        if (ring.interpolate(render, true, rotation, position, a, b, t)) return place(rotation, position);
    }
    place(newest.rotation, newest.position);
}
} // namespace vesk::tyr3::net
