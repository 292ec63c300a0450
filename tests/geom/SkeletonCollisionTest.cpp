/*
 * Checks a collision geometry that answers segment queries from the capsules of a skeleton's
 * bones, and the fixed set of hull points it offers as mesh data. Each test gets a fresh template,
 * geometry and three-bone arm; the skeleton has to be handed over and given collision bones before
 * a query can hit. A query leaves its results in the fixture's members, where the test reads them.
 * The last test covers the segment distance behind such capsule checks on its own.
 */
#include "AnimationTestSupport.h"

#include "geom/animation/BoneNames.h"
#include "geom/collision/SkeletonCollisionMesh.h"

using namespace vesk::tyr3;
using namespace vesk::tyr3::geom;
using namespace geomtest;

namespace
{
class SkeletonCollisionTest : public AnimationFixture
{
protected:
    void SetUp() override
    {
        // A failed assertion leaves SetUp at once, but TearDown still runs, which is why the
        // geometry pointer starts as null and is checked there.
        ASSERT_EQ(line("GeometryTemplate.create SkeletonCollisionMesh Hull"), "Hull");
        hull = interfaceCast<SkeletonCollisionMesh>(templates().getTemplate("Hull"));
        ASSERT_NE(hull, nullptr);
        geometry = interfaceCast<ISkeletonCollisionGeometry>(hull->createGeometry());
        ASSERT_NE(geometry, nullptr);
        skeleton = armSkeleton();
    }
    void TearDown() override
    {
        // The geometry goes first because tests hand it the skeleton; the other order could leave
        // it pointing at a destroyed one.
        if (geometry) geometry->release();
        Skeleton::destroy(skeleton);
    }
    // The direction is the full segment and not a unit vector: from y = 1 with (0, -2, 0) the
    // query ends at y = -1. Only the material is reset beforehand, so after a miss the other
    // results may be those of an earlier hit.
    bool hit(const Vec3& start, const Vec3& direction, const Mat4& transform = Mat4::identity())
    {
        auto* mesh = queryInterfaceAs<ICollisionMesh>(geometry);
        float extra = 42.0f;
        material = 0;
        return mesh->intersectSegment(false, transform, start, direction, normal, point, extra, depth,
                                      &material);
    }

    SkeletonCollisionMesh* hull = nullptr;
    ISkeletonCollisionGeometry* geometry = nullptr;
    Skeleton* skeleton = nullptr;
    Vec3 normal, point;
    float depth = 0.0f;
    u32 material = 0;
};

TEST_F(SkeletonCollisionTest, TheTemplateHoldsTheBodyHull)
{
    EXPECT_EQ(hull->getClassId(), 0x9ea71d5eu);
    EXPECT_EQ(hull->getBoundingBox().min, Vec3(-0.5f, -1.0f, -0.5f));
    EXPECT_EQ(hull->getBoundingBox().max, Vec3(0.5f, 0.8f, 0.5f));
    // The radius is measured over the points: the corner (0.5, 0.8, 0.5) of the box would already
    // lie about 1.07 away.
    EXPECT_FLOAT_EQ(hull->getRadius(), 1.0f); // (0, -1, 0) lies farthest
    auto* data = queryInterfaceAs<ICollisionMeshData>(geometry);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->getVertexCount(), 17u);
    EXPECT_EQ(data->getFaceCount(), 0u);
    EXPECT_EQ(data->getCollisionLodCount(), 0);
    EXPECT_EQ(data->getVertices()[13].position(), Vec3(0, 0.8f, -0.5f));
    EXPECT_EQ(data->getVertices()[13].material, 41u);
    EXPECT_EQ(geometry->getTemplate(), hull);
    EXPECT_EQ(geometry->getRenderPass(), 1);
    EXPECT_EQ(queryInterfaceAs<ISkeletonCollisionGeometry>(geometry), geometry);
}

TEST_F(SkeletonCollisionTest, HullPointsMoveOnlyForMovesOfAtLeastTheRootOfATenth)
{
    auto* data = queryInterfaceAs<ICollisionMeshData>(geometry);
    geometry->setPosition(Vec3(0.3f, 0, 0));
    EXPECT_EQ(data->getVertices()[0].position(), Vec3(0, -1, 0));
    // The squared move is compared with 0.1: 0.3 gives 0.09 and is ignored, 0.4 gives 0.16 and
    // counts. The distance runs from the last place the points followed to, since the step from
    // 0.3 to 0.4 alone would be too small.
    geometry->setPosition(Vec3(0.4f, 0, 0));
    EXPECT_EQ(data->getVertices()[0].position(), Vec3(0.4f, -1, 0));
    expectNear(data->getVertices()[16].position(), Vec3(-0.1f, 0.8f, 0), 1e-6f);
}

TEST_F(SkeletonCollisionTest, SegmentsHitTheCapsulesOfTheCollisionBones)
{
    EXPECT_FALSE(hit(Vec3(1.5f, 1, 0), Vec3(0, -2, 0))); // no skeleton yet
    geometry->setSkeleton(skeleton);
    EXPECT_FALSE(hit(Vec3(1.5f, 1, 0), Vec3(0, -2, 0))); // no collision bones yet

    // "lower" runs from (1,0,0) to (2,0,0): squared radius 0.04.
    skeleton->setCollisionBone(BoneNames::instance().find("lower"), 0.04f, 0.0f, 17);
    skeleton->getBones()[2].collisionNormal = Vec3(0, 0, 1);
    // The segment passes the bone at z = 0.1, a squared distance of 0.01 against the limit of
    // 0.04.
    EXPECT_TRUE(hit(Vec3(1.5f, 1, 0.1f), Vec3(0, -2, 0)));
    EXPECT_EQ(point, Vec3(2, 0, 0)); // the bone's position, not the contact
    EXPECT_EQ(normal, Vec3(0, 0, 1));
    EXPECT_EQ(material, 17u);
    EXPECT_EQ(depth, -0.1f);
    u32 bone = 0;
    // The last hit is kept in the geometry: the query's direction is returned and the bone's index
    // goes through the reference.
    EXPECT_EQ(geometry->getLastHit(bone), Vec3(0, -2, 0));
    EXPECT_EQ(bone, 2u);
    // Squared distance 0.0625 and exactly 0.04 (0.2 is not exact in floats: use 0.25 and 0.0625).
    EXPECT_FALSE(hit(Vec3(1.5f, 1, 0.25f), Vec3(0, -2, 0)));
    skeleton->getBones()[2].collisionThreshold = 0.0625f;
    EXPECT_FALSE(hit(Vec3(1.5f, 1, 0.25f), Vec3(0, -2, 0))); // equal is no hit
    EXPECT_TRUE(hit(Vec3(1.5f, 1, 0.24f), Vec3(0, -2, 0)));
    // Beyond the bone's end, or a segment that stops short, misses.
    EXPECT_FALSE(hit(Vec3(2.5f, 1, 0), Vec3(0, -2, 0)));
    EXPECT_FALSE(hit(Vec3(1.5f, 1, 0), Vec3(0, -0.5f, 0)));

    // The extension factor moves the capsule along its bone.
    skeleton->getBones()[2].collisionExtension = 0.5f;
    // Half the bone's length of 1 shifts the capsule from x = 1..2 to 1.5..2.5. So 2.4 now lies
    // inside, while 1.2 is 0.3 away and its square 0.09 exceeds 0.0625.
    EXPECT_TRUE(hit(Vec3(2.4f, 1, 0), Vec3(0, -2, 0)));
    EXPECT_FALSE(hit(Vec3(1.2f, 1, 0), Vec3(0, -2, 0)));
}

TEST_F(SkeletonCollisionTest, TheFirstListedBoneWinsAndTheTransformPlacesTheSkeleton)
{
    geometry->setSkeleton(skeleton);
    // Both bones are in reach with a radius of 2, so the order of these two calls decides the
    // result, not the distance or the order in the skeleton.
    skeleton->setCollisionBone(BoneNames::instance().find("lower"), 4.0f, 0.0f, 2);
    skeleton->setCollisionBone(BoneNames::instance().find("upper"), 4.0f, 0.0f, 1);
    EXPECT_TRUE(hit(Vec3(1, 1, 0), Vec3(0, -2, 0)));
    EXPECT_EQ(material, 2u);

    // The skeleton stands at (10, 0, 0), turned: the query is brought into its space.
    Mat4 placed;
    placed.setRotationY(90.0f);
    placed.rows[3] = Vec4(10, 0, 0, 1);
    Vec3 lowerMiddle;
    placed.transformPoint(Vec3(1.5f, 0, 0), lowerMiddle);
    // A radius of 0.1 is narrow enough that a query left in world space would miss the turned arm.
    skeleton->getBones()[2].collisionThreshold = 0.01f;
    skeleton->getBones()[1].collisionThreshold = 0.01f;
    EXPECT_TRUE(hit(lowerMiddle + Vec3(0, 1, 0), Vec3(0, -2, 0), placed));
    Vec3 expected;
    placed.transformPoint(Vec3(2, 0, 0), expected);
    expectNear(point, expected);
    // Here the lower bone's middle would be if the placement moved the skeleton without turning
    // it.
    EXPECT_FALSE(hit(Vec3(11.5f, 1, 0), Vec3(0, -2, 0), placed));
}

TEST(SegmentDistanceTest, ClosestPointsAreClampedToBothSegments)
{
    struct Case
    {
        Vec3 p1, q1, p2, q2;
        float expected;
    };
    const Case cases[] = {
        {{0, 1, 0}, {0, -1, 0}, {-1, 0, 2}, {1, 0, 2}, 4.0f}, // crossing at a distance of 2
        {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, 1.0f},   // parallel
        {{0, 0, 0}, {1, 0, 0}, {3, 0, 0}, {4, 0, 0}, 4.0f},   // in line, end to end
        {{0, 0, 0}, {0, 0, 0}, {0, 3, 0}, {0, 3, 0}, 9.0f},   // two points
        {{2, 1, 0}, {2, -1, 0}, {0, 0, 0}, {1, 0, 0}, 1.0f},  // past the second's end
    };
    // The result is squared: the gap in line from 1 to 3 gives 4. Two segments of no length have
    // no direction to project on, so they must reduce to the distance between points, 3 x 3 = 9.
    for (const Case& c : cases)
        EXPECT_NEAR(segmentSegmentDistanceSquared(c.p1, c.q1, c.p2, c.q2), c.expected, 1e-6f);
}
} // namespace
