// Component-wise comparison of vectors for tests.
#pragma once

#include "foundation/MathTypes.h"

#include <gtest/gtest.h>

namespace testsupport
{
inline void expectVecNear(const vesk::tyr3::Vec3& a, const vesk::tyr3::Vec3& b, float eps = 1e-5f)
{
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}
} // namespace testsupport
