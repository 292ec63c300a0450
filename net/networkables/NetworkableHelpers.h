// Small pieces the object networkables share: ending a write or a read on the stream's
// error flag, the transformation a networkable samples and sets, and the timing of a
// client's smoothing.
//
//   if (!finishRead(stream)) return;      // logged, cleared, nothing applied
//   const PredictionTimes t = predictionTimes();
#pragma once

#include "foundation/MathTypes.h"
#include "net/networkables/NetworkableBase.h"
#include "world/NetworkableInfo.h"

namespace vesk::tyr3::world
{
class IObject;
}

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

// (now - then) as a real number of milliseconds; 0 for two equal stamps.
inline float stampSpan(u32 from, u32 to)
{
    return float(u32(to - from));
}

// Whether stamp a lies after stamp b (millisecond clocks wrap).
inline bool isAfter(u32 a, u32 b)
{
    return i32(a - b) > 0;
}

// The two received records around the moment render, walking from the oldest: b is the
// first with a stamp not before render, a the one before it, t how far render lies from a
// to b (1 for two records of one stamp). False with fewer than two records, an oldest
// record after render or no such b.
template <class Record> struct Bracket
{
    const Record* a = nullptr;
    const Record* b = nullptr;
    float t = 0.0f;
};
template <class Record> bool findBracket(HistoryRing<Record>& ring, u32 render, Bracket<Record>& out)
{
    const u32 count = ring.getCount();
    const u32 oldest = ring.getOldestIndex();
    if (count < 2 || isAfter(ring.at(oldest).stamp, render)) return false;
    for (u32 step = 1; step < count; ++step)
    {
        const Record& b = ring.at(oldest + step);
        if (isAfter(render, b.stamp)) continue;
        const Record& a = ring.at(oldest + step - 1);
        const float span = stampSpan(a.stamp, b.stamp);
        out.a = &a;
        out.b = &b;
        out.t = span > 0.0f ? stampSpan(a.stamp, render) / span : 1.0f;
        return true;
    }
    return false;
}

// The reader's side of a ranged float: (2 r - 1) x range with r the unit fraction read.
float readRangedFloat(BitStream* stream, u32 numBits, float range);

// Bit for bit, as the dirty test of a rotation compares.
bool sameQuatBits(const Quat& a, const Quat& b);

bool isFinite(const Vec3& v);
bool isFinite(const Quat& q);
} // namespace vesk::tyr3::net
