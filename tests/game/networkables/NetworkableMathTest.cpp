// The shared geometry of the networkables: the cubic curve's ends and a transformation
// rebuilt from a quaternion on objects with and without a parent.
#include "WorldTestSupport.h"

#include "game/networkables/NetworkableMath.h"

#include <cmath>

using namespace vesk::tyr3;
using namespace vesk::tyr3::net;

namespace
{
TEST(NetworkableMathTest, TheCurveRunsFromItsFirstToItsSecondPointWhateverTheTangents)
{
    const Vec3 p0(1.0f, 2.0f, 3.0f), p1(-4.0f, 5.0f, 9.0f);
    const Vec3 tangents[] = {Vec3(), Vec3(100.0f, -50.0f, 7.0f), Vec3(-3.0f, 0.5f, 1e4f)};
    for (const Vec3& m : tangents)
    {
        EXPECT_EQ(hermiteInterpolate(p0, m, p1, m, 0.0f), p0);
        EXPECT_EQ(hermiteInterpolate(p0, m, p1, m, 1.0f), p1);
    }
    // Without tangents the middle lies halfway.
    const Vec3 mid = hermiteInterpolate(p0, Vec3(), p1, Vec3(), 0.5f);
    EXPECT_NEAR(mid.x, -1.5f, 1e-6f);
    EXPECT_NEAR(mid.z, 6.0f, 1e-6f);
}

class TransformFromQuatTest : public worldtest::WorldFixture
{
};

TEST_F(TransformFromQuatTest, TheRotationAndPositionLandInTheObjectsOwnFrame)
{
    world::PlayerObject* parent = makeObject("parent");
    world::PlayerObject* child = makeObject("child");
    parent->addChild(child);
    const float h = std::sqrt(0.5f);
    // 90 degrees about y.
    setObjectTransformationFromQuat(child, Quat(0.0f, h, 0.0f, h), 1.0f, 2.0f, 3.0f);
    const Mat4& local = *child->getLocalMatrix();
    Mat4 rotation;
    Quat(0.0f, h, 0.0f, h).toMatrix(rotation);
    EXPECT_NEAR(std::fabs(local.rows[0].z), 1.0f, 1e-6f);
    EXPECT_EQ(local.rows[0], rotation.rows[0]);
    EXPECT_EQ(local.rows[2], rotation.rows[2]);
    EXPECT_EQ(local.rows[3], Vec4(1.0f, 2.0f, 3.0f, 1.0f));

    world::PlayerObject* root = makeObject("root");
    setObjectTransformationFromQuat(root, Quat(0.0f, 0.0f, 0.0f, 1.0f), 4.0f, 5.0f, 6.0f);
    EXPECT_EQ(*root->getAbsolutePosition(), Vec3(4.0f, 5.0f, 6.0f));
}
} // namespace
