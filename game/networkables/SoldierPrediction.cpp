// A remote soldier's ghost between the records its networkable read: the animation states,
// state word and selected item of the newest record, and its place shown the interpolation
// time in the past (linear or cubic between the records around it, extrapolated for a while
// past the newest, else the newest). A seated soldier is never moved, only its non-spatial
// parts follow. Millisecond stamps are u32 and the render time (now - interpolation time)
// wraps on purpose: while now is below the interpolation time the newest record is shown.
#include "game/networkables/NetworkableHelpers.h"
#include "game/networkables/NetworkableMath.h"
#include "game/networkables/SoldierNetworkable.h"

#include "game/soldier/KVSoldier.h"
#include "geom/animation/AnimationStateMachine.h"
#include "world/IObject.h"
#include "world/PhysicsInterfaces.h"
#include "world/physics/PhysicsNode.h"

namespace vesk::tyr3::net
{
using kv::game::KVSoldier;

namespace
{
// A state of the ring on a body channel; a state the machine lacks is left out.
void setBodyChannel(KVSoldier* s, i32 channel, i32 state)
{
    geom::AnimationStateMachine* machine = geom::AnimationStateMachine::get();
    if (!machine || state < 0 || state >= machine->getStateCount()) return;
    s->channel(channel).setState(state);
}
} // namespace

void KVSoldierNetworkable::predict(u32 now)
{
    if (noStateYet || !object) return;
    const u32 render = now - predictionTimes().interpolation;
    if (ring.newest().specialPredict) return predictSpecial(render);
    switch (predictionMode())
    {
    case world::PredictionMode::PMNone:
        return predictNone();
    case world::PredictionMode::PMLinear:
        return predictLinear(render);
    case world::PredictionMode::PMCubic:
        return predictCubic(render);
    default:
        // PMUsePhysics: the soldier's own physics moves it.
        return;
    }
}

Vec3 KVSoldierNetworkable::velocityEstimate()
{
    // Equal stamps give no interval: the velocity the newest record has is kept.
    Vec3 v = ring.getCount() < 2 ? Vec3() : ring.newest().velocity;
    ring.velocityOfNewest(v);
    return v;
}

void KVSoldierNetworkable::place(const Quat& rotation, const Vec3& position)
{
    if (!object->getParent())
        setObjectTransformationFromQuat(object, rotation, position.x, position.y, position.z);
}

void KVSoldierNetworkable::setAimAngles(float aim1, float aim2)
{
    if (KVSoldier* s = soldier())
    {
        s->aimPitch = aim1;
        s->upperBodyTwist = aim2;
    }
}

void KVSoldierNetworkable::predictSpecial(u32 render)
{
    SoldierStateRecord& newest = ring.newest();
    if (world::physics::physicsNodeOf(object)) newest.velocity = velocityEstimate();
    const bool free = !object->getParent();
    if (render > newest.stamp)
    {
        const u32 elapsed = render - newest.stamp;
        if (elapsed <= predictionTimes().extrapolation)
        {
            if (free)
                object->setAbsolutePosition(newest.position + newest.velocity * (float(elapsed) * 0.001f));
            return;
        }
    }
    else
    {
        u32 a = 0, b = 0;
        float t = 0.0f;
        Quat rotation;
        Vec3 position;
        if (ring.interpolate(render, false, rotation, position, a, b, t))
        {
            if (free) object->setAbsolutePosition(position);
            return;
        }
    }
    if (free) object->setAbsolutePosition(newest.position);
}

void KVSoldierNetworkable::predictNone()
{
    const SoldierStateRecord& newest = ring.newest();
    place(newest.rotation, newest.position);
    setAimAngles(newest.aimAngle1, newest.aimAngle2);
    if (KVSoldier* s = soldier())
    {
        setBodyChannel(s, 0, newest.animState0);
        setBodyChannel(s, 1, newest.animState1);
        s->setNetworkStateWord(newest.stateFlags);
    }
    stopNodeMotion(world::physics::physicsNodeOf(object));
}

void KVSoldierNetworkable::predictLinear(u32 render)
{
    SoldierStateRecord& newest = ring.newest();
    if (KVSoldier* s = soldier())
    {
        setBodyChannel(s, 0, newest.animState0);
        // While alive the upper body's state comes from the reads.
        if (s->isDead) setBodyChannel(s, 1, newest.animState1);
        s->setNetworkStateWord(newest.stateFlags);
        selectItemOf(newest.selectedItem);
    }
    if (world::physics::physicsNodeOf(object))
    {
        newest.velocity = velocityEstimate();
        stopNodeMotion(world::physics::physicsNodeOf(object));
    }

    showAt(render, false);
}

void KVSoldierNetworkable::predictCubic(u32 render)
{
    const SoldierStateRecord& newest = ring.newest();
    if (KVSoldier* s = soldier())
    {
        setBodyChannel(s, 0, newest.animState0);
        setBodyChannel(s, 1, newest.animState1);
    }
    stopNodeMotion(world::physics::physicsNodeOf(object));

    showAt(render, true);
}

void KVSoldierNetworkable::showAt(u32 render, bool cubic)
{
    const SoldierStateRecord& newest = ring.newest();
    const u32 extrapolation = predictionTimes().extrapolation;
    if (render > newest.stamp)
    {
        // elapsed is at least 1 here, so a zero extrapolation time holds and never divides.
        const u32 elapsed = render - newest.stamp;
        if (elapsed <= extrapolation)
        {
            const float weight = cubic ? float(elapsed) / float(extrapolation) : float(elapsed) * 0.001f;
            place(newest.rotation, newest.position + newest.velocity * weight);
            return setAimAngles(newest.aimAngle1, newest.aimAngle2);
        }
    }
    else
    {
        u32 a = 0, b = 0;
        float t = 0.0f;
        Quat rotation;
        Vec3 position;
        if (ring.interpolate(render, cubic, rotation, position, a, b, t))
        {
            place(rotation, position);
            const SoldierStateRecord& from = ring.at(a);
            const SoldierStateRecord& to = ring.at(b);
            return setAimAngles(from.aimAngle1 + (to.aimAngle1 - from.aimAngle1) * t,
                                from.aimAngle2 + (to.aimAngle2 - from.aimAngle2) * t);
        }
    }
    place(newest.rotation, newest.position);
    setAimAngles(newest.aimAngle1, newest.aimAngle2);
}
} // namespace vesk::tyr3::net
