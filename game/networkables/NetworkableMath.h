// The geometry the networkables share: a replicated rotation and position turned back into
// an object's transformation, the cubic curve ghosts are smoothed along, and the lookups and
// checks every class makes on its object and on values read from a peer.
#pragma once

#include "foundation/MathTypes.h"

namespace vesk::tyr3::world
{
class IArmor;
class IObject;
} // namespace vesk::tyr3::world

namespace vesk::tyr3::net
{
class BitStream;

// The rotation of q (scaled by 2 / |q|^2) with the translation (x, y, z), set on the object
// relative to its parent when it has one.
void setObjectTransformationFromQuat(world::IObject* object, const Quat& q, float x, float y, float z);

// (2t^3 - 3t^2 + 1) p0 + (t^3 - 2t^2 + t) m0 + (3t^2 - 2t^3) p1 + (t^3 - t^2) m1.
Vec3 hermiteInterpolate(const Vec3& p0, const Vec3& m0, const Vec3& p1, const Vec3& m1, float t);

// An object's position on the wire: against the saved one (with a state buffer), else
// against the stream's relative base, else raw (size class 0 and three floats). Out: a
// BitStream or its appender.
template <class Out>
void writeObjectPosition(Out& out, const Vec3& position, const Vec3* saved, float precision)
{
    if (saved)
        out.writeRelativePosition(position, *saved, precision);
    else if (out.hasRelativeBasePoint())
        out.writeRelativePosition(position, out.getRelativeBase(), precision);
    else
    {
        out.writeUInt(0, 2);
        out.writeVec3(position);
    }
}
Vec3 readObjectPosition(BitStream* stream, const Vec3* saved, float precision);

// The object's armour component, or null.
world::IArmor* armorOf(world::IObject* object);
} // namespace vesk::tyr3::net
