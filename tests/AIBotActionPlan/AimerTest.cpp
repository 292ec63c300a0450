#include "AIBotActionPlan/Aimer.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vesk::tyr3;
using namespace vesk::tyr3::ai;

namespace
{
constexpr f32 Pi = 3.14159265f;

Aimer rifle(f32 speed = 100.0f, f32 gravity = -10.0f)
{
    Aimer a;
    a.projectileSpeed = speed;
    a.gravity = gravity;
    return a;
}

f32 elevationOf(const Vec3& d)
{
    return std::asin(d.y);
}
} // namespace

TEST(Aimer, SamplesNotNewerThanAMillisecondAreRefused)
{
    Aimer a = rifle();
    EXPECT_TRUE(a.addSample(Vec3(100, 0, 0), Vec3(), 1.0f));
    EXPECT_FALSE(a.addSample(Vec3(50, 0, 0), Vec3(), 1.0f));
    EXPECT_FALSE(a.addSample(Vec3(50, 0, 0), Vec3(), 1.0005f));
    Vec3 p;
    a.predictPosition(2.0f, &p);
    EXPECT_EQ(p.x, 100.0f); // the first sample still holds
    EXPECT_TRUE(a.addSample(Vec3(50, 0, 0), Vec3(), 1.01f));
    EXPECT_EQ(a.getSampleCount(), 2);
}

// The solve's failures: straight above, beyond range, a precision that gives no refinement.
TEST(Aimer, SolveFailsWithoutAReachableElevation)
{
    struct Case
    {
        const char* name;
        Vec3 target;
        f32 precision;
    };
    const Case cases[] = {
        {"straight above", Vec3(0, 50, 0), 0.5f},
        {"straight below", Vec3(0, -50, 0), 0.5f},
        {"beyond range", Vec3(5000, 0, 0), 0.5f},
        {"no refinement budget", Vec3(100, 0, 0), -0.25f},
    };
    for (const Case& c : cases)
    {
        Aimer a = rifle();
        a.addSample(c.target, Vec3(), 0.0f);
        Vec3 direction(9, 9, 9);
        f32 impact = -1.0f;
        EXPECT_FALSE(a.solve(0.0f, c.precision, false, &direction, nullptr, &impact)) << c.name;
        EXPECT_EQ(direction.x, 9.0f) << c.name; // untouched
        EXPECT_EQ(impact, -1.0f) << c.name;
    }
}

// A level target within range: the direct and the indirect start both settle on the flatter
// of the two elevations, which for drag-free flight is 0.5 asin(g d / v^2).
TEST(Aimer, DirectAndIndirectStartsSettleOnTheFlatterElevation)
{
    const f32 d = 400.0f, v = 100.0f, g = 10.0f;
    const f32 flat = 0.5f * std::asin(g * d / (v * v));
    for (bool indirect : {false, true})
    {
        Aimer a = rifle(v, -g);
        a.addSample(Vec3(d, 0, 0), Vec3(), 0.0f);
        Vec3 direction, point;
        f32 impact = 0.0f;
        ASSERT_TRUE(a.solve(0.0f, 1.0f, indirect, &direction, &point, &impact)) << indirect;
        EXPECT_NEAR(elevationOf(direction), flat, 0.01f) << indirect;
        EXPECT_NEAR(impact, d / (v * std::cos(flat)), 0.05f) << indirect;
        EXPECT_NEAR(a.getHalfFlightTime() * 2.0f, impact, 0.05f);
        EXPECT_NEAR(direction.x * direction.x + direction.y * direction.y + direction.z * direction.z, 1.0f, 1e-4f);
    }
}

// With a drag near zero the drag formulas agree with the drag-free ones.
TEST(Aimer, SmallDragAgreesWithNone)
{
    Aimer none = rifle();
    Aimer little = rifle();
    little.drag = 1e-6f;
    none.addSample(Vec3(300, 20, 100), Vec3(), 0.0f);
    little.addSample(Vec3(300, 20, 100), Vec3(), 0.0f);
    Vec3 d1, d2;
    ASSERT_TRUE(none.solve(0.0f, 0.5f, false, &d1, nullptr, nullptr));
    ASSERT_TRUE(little.solve(0.0f, 0.5f, false, &d2, nullptr, nullptr));
    EXPECT_NEAR(d1.y, d2.y, 1e-3f);
}

TEST(Aimer, MovingTargetIsLed)
{
    Aimer a = rifle(200.0f, -10.0f);
    a.addSample(Vec3(200, 0, 0), Vec3(0, 0, 20), 0.0f);
    Vec3 direction, point;
    f32 impact = 0.0f;
    ASSERT_TRUE(a.solve(0.0f, 1.0f, false, &direction, &point, &impact));
    EXPECT_GT(direction.z, 0.0f); // aimed ahead of the target
    EXPECT_NEAR(point.z, 20.0f * impact, 0.01f);
}

TEST(Aimer, ClosestApproachAndProjectileOffsetFollowOnePath)
{
    Aimer a = rifle(100.0f, 0.0f);
    a.addSample(Vec3(100, 0, 0), Vec3(), 0.0f);
    Vec3 point;
    f32 t = 0.0f;
    ASSERT_TRUE(a.findClosestApproach(Vec3(1, 0, 0), &point, &t));
    EXPECT_NEAR(t, 1.0f, 1e-4f);
    EXPECT_NEAR(point.x, 100.0f, 1e-2f);
    Vec3 offset;
    a.getProjectileOffset(&offset, Vec3(1, 0, 0), t);
    EXPECT_NEAR(offset.x, point.x, 1e-3f);
    // A target behind the muzzle is never approached after the launch.
    Aimer behind = rifle(100.0f, 0.0f);
    behind.addSample(Vec3(-100, 0, 0), Vec3(), 0.0f);
    EXPECT_FALSE(behind.findClosestApproach(Vec3(1, 0, 0), &point, &t));
}
