// Small pieces the object networkables share: ending a write or a read on the stream's
// error flag, the transformation a networkable samples and sets, and the timing of a
// client's smoothing.
//
//   if (!finishRead(stream)) return;      // logged, cleared, nothing applied
//   const PredictionTimes t = predictionTimes();
#pragma once

#include "foundation/MathTypes.h"
#include "game/networkables/NetworkableBase.h"
#include "world/NetworkableInfo.h"

namespace vesk::tyr3::world
{
class IObject;
class IPhysicsNode;
} // namespace vesk::tyr3::world

namespace vesk::tyr3::net
{
class BitStream;

// True when the stream holds no error; else clears it and answers false.
bool finishWrite(BitStream* stream);
// As finishWrite, logging "error reading data" on an error.
bool finishRead(BitStream* stream);

// The object's transformation: local to its parent when it has one, else absolute.
Mat4 objectTransform(world::IObject* object);
Vec3 translationOf(const Mat4& m);

// The descriptor manager's smoothing settings, or their defaults without one.
struct PredictionTimes
{
    u32 interpolation = 100;
    u32 extrapolation = 1200;
};
PredictionTimes predictionTimes();

// The mode an info asks for (PMNone without an info).
world::PredictionMode predictionModeOf(world::NetworkableInfo* info);

// The two received records around the moment render (HistoryRing::bracket) as records.
template <class Record> struct Bracket
{
    const Record* a = nullptr;
    const Record* b = nullptr;
    float t = 0.0f;
};
template <class Record> bool findBracket(HistoryRing<Record>& ring, u32 render, Bracket<Record>& out)
{
    u32 a = 0, b = 0;
    if (!ring.bracket(render, a, b, out.t)) return false;
    out.a = &ring.at(a);
    out.b = &ring.at(b);
    return true;
}

// What stopNodeMotion leaves as it was.
enum class KeptMotion
{
    None,              // velocity, forces and spin go to zero
    Velocity,          // forces and spin go to zero
    VelocityAndForces, // the spin (angular velocity, torque, friction torque) goes to zero
};
// A ghost moves as its records say, not as its physics node would move it; no node, no effect.
void stopNodeMotion(world::IPhysicsNode* node, KeptMotion kept = KeptMotion::None);

// The reader's side of a ranged float: (2 r - 1) x range with r the unit fraction read.
float readRangedFloat(BitStream* stream, u32 numBits, float range);

// Bit for bit, as the dirty test of a rotation compares.
bool sameQuatBits(const Quat& a, const Quat& b);

bool isFinite(const Vec3& v);
bool isFinite(const Quat& q);
} // namespace vesk::tyr3::net
