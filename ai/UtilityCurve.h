// Utility curves: one float to one float. AI scripts create them by name through
// "aiSettings"; a behaviour scales its weight by its curve's value at the time since it became
// active. Curves never change after construction.
//
//   UCLinear(-1, 2).value(1) == 1;   UCXInverse(1, 1, 1, 0).value(1) == 0.5
#pragma once

#include "foundation/Types.h"

namespace vesk::tyr3::ai
{
class UtilityCurve
{
public:
    virtual ~UtilityCurve() = default;
    virtual f32 value(f32 x) const = 0;
};

class UCConstant final : public UtilityCurve
{
public:
    explicit UCConstant(f32 k) : k(k) {}
    // Not clamped.
    f32 value(f32) const override { return k; }

private:
    f32 k;
};

class UCLinear final : public UtilityCurve
{
public:
    UCLinear(f32 a, f32 b) : a(a), b(b) {}
    // a·x + b; below 0 gives 0.
    f32 value(f32 x) const override;

private:
    f32 a, b;
};

class UCXInverse final : public UtilityCurve
{
public:
    UCXInverse(f32 a, f32 b, f32 c, f32 d) : a(a), b(b), c(c), d(d) {}
    // a / (c·x + b) + d; below 0 gives 0, a NaN stays.
    f32 value(f32 x) const override;

private:
    f32 a, b, c, d;
};
} // namespace vesk::tyr3::ai
