#include "ai/UtilityCurve.h"

namespace vesk::tyr3::ai
{
namespace
{
// Only a result below 0 is replaced; a NaN compares false and passes.
f32 clampBelowZero(f32 v)
{
    return v < 0.0f ? 0.0f : v;
}
} // namespace

f32 UCLinear::value(f32 x) const
{
    return clampBelowZero(x * a + b);
}

f32 UCXInverse::value(f32 x) const
{
    const f32 denominator = x * c + b;
    return clampBelowZero(a / denominator + d);
}
} // namespace vesk::tyr3::ai
