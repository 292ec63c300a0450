/*
 * Puts balls around a camera and checks which of their geometries receive a priority and how large
 * it is. A test places its balls, has the manager update the grid, then runs the calculator, which
 * works from the current render view; the outcome is read from the list each test geometry keeps.
 * The fixture holds one reference to the calculator and gives it up when the test ends.
 */
#include "GridTestSupport.h"

#include "foundation/ClassRegistry.h"
#include "world/ObjectPriorityCalculator.h"

using namespace vesk::tyr3;
using namespace vesk::tyr3::world;
using worldtest::GridBall;

namespace
{
class ObjectPriorityCalculatorTest : public worldtest::GridFixture
{
protected:
    ObjectPriorityCalculatorTest()
        : calculator(classRegistry().create<IObjectPriorityCalculator>(ObjectPriorityCalculator::ClassId))
    {
        // Balls and camera share height 5, so a ball's distance is simply its x or z offset.
        view->placeAt({0, 5, 0});
        view->farPlane = 1000.0f;
    }
    ~ObjectPriorityCalculatorTest() override
    {
        if (calculator) calculator->release();
    }
    GridBall* prioritised(const Vec3& p, bool collision = true)
    {
        GridBall* b = ball(p, 1.0f, collision);
        b->geometry()->prioritised = true;
        return b;
    }

    IObjectPriorityCalculator* calculator;
};

TEST_F(ObjectPriorityCalculatorTest, NearerObjectsGetHigherPriorities)
{
    ASSERT_NE(calculator, nullptr);
    EXPECT_EQ(calculator->queryInterface(IObjectPriorityCalculator::IID), calculator);
    EXPECT_EQ(calculator->queryInterface(50044), nullptr);
    GridBall* at500 = prioritised({0, 5, 500});
    GridBall* at1999 = prioritised({0, 5, -1999});
    GridBall* at2000 = prioritised({2000, 5, 0});
    GridBall* soft = prioritised({0, 5, 100}, false);
    GridBall* plain = ball({0, 5, 200}, 1.0f); // its geometry answers no priority
    GridBall* here = prioritised({0, 5, 0});
    manager().updateGrid();
    calculator->calculatePriorities();
    ASSERT_EQ(at500->geometry()->priorities.size(), 1u);
    // The value is 2000 divided by the distance: 2000 / 500 = 4. The ball at 1999 lies past the
    // far plane of 1000 and on the other side of the camera, yet it still gets its value.
    EXPECT_FLOAT_EQ(at500->geometry()->priorities[0], 4.0f);
    ASSERT_EQ(at1999->geometry()->priorities.size(), 1u);
    EXPECT_NEAR(at1999->geometry()->priorities[0], 2000.0f / 1999.0f, 1e-5f);
    EXPECT_TRUE(at2000->geometry()->priorities.empty()) << "on the sphere's edge";
    EXPECT_TRUE(soft->geometry()->priorities.empty()) << "objects without collision are not asked";
    EXPECT_TRUE(plain->geometry()->priorities.empty());
    ASSERT_EQ(here->geometry()->priorities.size(), 1u);
    EXPECT_TRUE(std::isfinite(here->geometry()->priorities[0]))
        << "an object at the camera gets a finite value";
}

TEST_F(ObjectPriorityCalculatorTest, NothingHappensWithoutARenderView)
{
    GridBall* b = prioritised({0, 5, 500});
    manager().updateGrid();
    setCurrentRenderView(nullptr);
    calculator->calculatePriorities();
    EXPECT_TRUE(b->geometry()->priorities.empty());
}
} // namespace
