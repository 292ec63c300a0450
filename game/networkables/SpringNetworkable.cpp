/*
 * Samples a spring's position and displacement, sends them as short vectors and applies them on
 * the receiving side. collectChangedMask puts a sample into the ring and raises the Moved bit,
 * write sends the newest sample under that bit, and read takes the fields in the order write put
 * them. The two vector helpers are a pair as well: bit widths, base and precision must match on
 * both ends, or the values come out wrong.
 */
#include "game/networkables/SpringNetworkable.h"

#include "foundation/Log.h"
#include "io/NetworkSettings.h"
#include "net/BitStream.h"
#include "game/networkables/NetworkableHelpers.h"
#include "world/IObject.h"
#include "world/NetworkableInfoManager.h"
#include "world/physics/PhysicsNode.h"
#include "world/physics/Spring.h"

#include <cmath>

namespace vesk::tyr3::net
{
namespace
{
// Bits per component of size classes 1 to 3 (class 0: raw floats).
constexpr u32 ShortClassBits[4] = {32, 12, 10, 8};

world::physics::SpringPhysicsNode* springNodeOf(world::IObject* o)
{
    return o ? world::physics::SpringPhysicsNode::of(world::physics::physicsNodeOf(o)) : nullptr;
}
} // namespace

// The length test bounds each component too, so the chosen class has room for it: below 128 steps
// no component passes 127, which fits a sign and 7 bits. With precision 0.002, (0.101, 0, 0) is
// 50.5 steps long, gets class 3, is cut to 50 and comes back as about 0.1.
void SpringNetworkable::writeShortVector(BitStream* stream, const Vec3& v, const Vec3& base, float precision)
{
    const Vec3 d = v - base;
    const float len = d.length() / precision;
    u32 sizeClass = 0;
    if (relativeCompressionEnabled)
    {
        if (len < 128.0f)
            sizeClass = 3;
        else if (len < 512.0f)
            sizeClass = 2;
        else if (len < 2048.0f)
            sizeClass = 1;
    }
    stream->writeUInt(sizeClass, 2);
    if (sizeClass == 0)
    {
        stream->writeVec3(v);
        return;
    }
    for (int c = 0; c < 3; ++c)
        stream->writeSigned(i32(std::trunc(d[c] / precision)), ShortClassBits[sizeClass]);
}

Vec3 SpringNetworkable::readShortVector(BitStream* stream, const Vec3& base, float precision)
{
    const u32 sizeClass = stream->readUInt(2);
    // Class 0 carries the vector itself, so the base is not added.
    if (sizeClass == 0) return stream->readVec3();
    Vec3 v;
    for (int c = 0; c < 3; ++c)
        v[c] = base[c] + float(stream->readSigned(ShortClassBits[sizeClass])) * precision;
    return v;
}

bool SpringNetworkable::init(world::IObject*)
{
    ready = object != nullptr;
    if (!ready) return false;
    // This first sample gives later calls something to compare with. Its mask is dropped, and
    // ready must already be set or nothing is sampled.
    u32 scratch = 0;
    collectChangedMask(&scratch);
    return true;
}

void SpringNetworkable::collectChangedMask(u32* out)
{
    if (!ready || !out) return;
    const SpringStateRecord previous = ring.newest();
    SpringStateRecord& r = ring.advance();
    world::physics::SpringPhysicsNode* node = springNodeOf(object);
    if (!node) return;
    r.position = translationOf(objectTransform(object));
    // Only a change of position raises the bit; the displacement is recorded but not compared.
    if (r.position != previous.position) *out |= Moved;
    r.springVector = node->getPreviousDisplacement();
}

bool SpringNetworkable::write(BitStream* stream, GhostBaseline*, u32 mask, u32)
{
    if (!stream || !ready) return false;
    checkMode(stream, false);
    const SpringStateRecord& r = ring.newest();
    const bool moved = (mask & Moved) != 0;
    stream->writeBool(moved);
    if (moved)
    {
        writeShortVector(stream, r.position, Vec3(), Precision);
        writeShortVector(stream, r.springVector, Vec3(), Precision);
    }
    return finishWrite(stream);
}

void SpringNetworkable::read(BitStream* stream, u32 stamp, u32 reset, GhostBaseline*)
{
    if (!stream || !ready) return;
    checkMode(stream, true);
    const bool fresh = takeReset(reset != 0, true);
    SpringStateRecord& r = ring.startRead(fresh);
    r.stamp = stamp;
    const bool moved = stream->readBool();
    if (moved)
    {
        r.position = readShortVector(stream, Vec3(), Precision);
        r.springVector = readShortVector(stream, Vec3(), Precision);
    }
    // Nothing reaches the object before finishRead accepts the stream. A read that is no reset
    // goes no further than the next test and stays in the ring.
    if (!finishRead(stream)) return;
    world::physics::SpringPhysicsNode* node = springNodeOf(object);
    if (!fresh || !moved || !node || !world::getEnableSpringFix()) return;
    if (!isFinite(r.position) || !isFinite(r.springVector))
    {
        KV_LOG_ERROR << "error reading data: a spring state that is not finite";
        return;
    }
    // The node keeps no further state that travels: only what was sent is applied.
    object->setLocalPosition(r.position);
    node->setPreviousDisplacement(r.springVector);
}
} // namespace vesk::tyr3::net
