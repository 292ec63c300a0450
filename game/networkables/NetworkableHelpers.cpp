/*
 * Gives the networkables common ways to end a stream operation, sample a transformation, halt a
 * ghost's physics node and test values. The functions keep no state of their own, and several
 * stand in a default for a missing object, info or manager.
 */
#include "game/networkables/NetworkableHelpers.h"

#include "foundation/Log.h"
#include "net/BitStream.h"
#include "net/replication/NetworkableDescriptorManager.h"
#include "world/IObject.h"
#include "world/PhysicsInterfaces.h"

#include <cmath>
#include <cstring>

namespace vesk::tyr3::net
{
bool finishWrite(BitStream* stream)
{
    if (!stream->hasFailed()) return true;
    // Clearing keeps this failure from being taken for one of the stream's next user.
    stream->getAndClearError();
    return false;
}

bool finishRead(BitStream* stream)
{
    if (!stream->hasFailed()) return true;
    KV_LOG_ERROR << "error reading data";
    stream->getAndClearError();
    return false;
}

Mat4 objectTransform(world::IObject* object)
{
    if (!object) return Mat4::identity();
    // A parented object is described relative to its parent, so a reader must set the matrix in
    // the same space.
    const Mat4* m = object->getParent() ? object->getLocalMatrix() : object->getAbsoluteMatrix();
    return m ? *m : Mat4::identity();
}

Vec3 translationOf(const Mat4& m)
{
    // Row 3 holds the translation, as setObjectTransformationFromQuat writes it.
    return Vec3(m.rows[3].x, m.rows[3].y, m.rows[3].z);
}

void stopNodeMotion(world::IPhysicsNode* node, KeptMotion kept)
{
    if (!node) return;
    const Vec3 zero;
    if (kept == KeptMotion::None) node->setVelocity(zero);
    // Forces survive in one mode only, while the spin below is stopped in all three.
    if (kept != KeptMotion::VelocityAndForces)
    {
        node->setForce(zero);
        node->setFrictionForce(zero);
    }
    node->setAngularVelocity(zero);
    node->setTorque(zero);
    node->setFrictionTorque(zero);
}

PredictionTimes predictionTimes()
{
    PredictionTimes t;
    if (NetworkableDescriptorManager* m = networkableDescriptorManager())
    {
        t.interpolation = m->interpolationTime;
        t.extrapolation = m->extrapolationTime;
    }
    return t;
}

world::PredictionMode predictionModeOf(world::NetworkableInfo* info)
{
    return info ? info->getPredictionMode() : world::PredictionMode::PMNone;
}

float readRangedFloat(BitStream* stream, u32 numBits, float range)
{
    // Maps 0 to -range and 0.5 to 0; with range 10, a fraction of 0.75 gives (1.5 - 1) x 10 = 5.
    return (2.0f * stream->readUnitFraction(numBits) - 1.0f) * range;
}

bool sameQuatBits(const Quat& a, const Quat& b)
{
    // Unlike ==, this tells 0.0 from -0.0 and finds a NaN equal to the same NaN bits.
    return std::memcmp(&a, &b, sizeof(Quat)) == 0;
}

bool isFinite(const Vec3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool isFinite(const Quat& q)
{
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}
} // namespace vesk::tyr3::net
