/*
 * Checks a bounding-sphere tree through its culler interface: how spheres merge, where a new leaf
 * lands, how optimize() reshapes the tree, and what the sphere, frustum and segment queries
 * report. The fixture holds one culler, and add() feeds it balls, keeping ball and tree handle at
 * the same index of two vectors. Tests compare query output with those balls. getAllObjects()
 * lists leaves in walk order, so an exact comparison also pins the tree's shape, while sorted()
 * compares contents alone. Expected shapes depend on the order of the add() calls.
 */
#include "GridTestSupport.h"

#include "foundation/BoundingVolumes.h"
#include "foundation/ClassRegistry.h"
#include "world/BinTreeCuller.h"
#include "world/ObjectFlagFilter.h"

#include <algorithm>
#include <random>

using namespace vesk::tyr3;
using namespace vesk::tyr3::world;
using worldtest::GridBall;

namespace
{
// googletest builds a fresh fixture for each test, so no leaves carry over. The destructor body
// runs before the base part is torn down, so the culler is released while the world fixture still
// exists.
class BinTreeCullerTest : public worldtest::WorldFixture
{
protected:
    BinTreeCullerTest() : culler(classRegistry().create<ICuller>(BinTreeCuller::ClassId)) {}
    ~BinTreeCullerTest() override
    {
        if (culler) culler->release();
    }

    // The cast holds because the constructor created the object by BinTreeCuller's class id. Tests
    // need the concrete class for shape checks such as getDepth() and spheresEnclose().
    BinTreeCuller& tree() { return *static_cast<BinTreeCuller*>(culler); }

    // A visible ball at p stored with radius r.
    GridBall* add(const Vec3& p, float r = 1.0f)
    {
        auto* b = new (std::nothrow) GridBall(r);
        b->setFlags(ObjectFlags::IsVisible, 0);
        // The position goes to the ball and to the culler separately: queries work from the sphere
        // handed to addObject(), so moving a ball later also takes an updateObject() call.
        b->setAbsolutePosition(p);
        balls.push_back(b);
        entries.push_back(culler->addObject(&p, r, b));
        return b;
    }
    std::vector<IObject*> all()
    {
        std::vector<IObject*> out;
        culler->getAllObjects(&out);
        return out;
    }
    std::vector<IObject*> sphere(const Vec3& c, float r, ObjectFlagFilter* filter = nullptr)
    {
        std::vector<IObject*> out;
        culler->querySphere(&c, r, &out, filter);
        return out;
    }
    // Takes a copy and orders it by pointer address, so the walk order drops out of a comparison
    // while a missing or duplicated object still shows.
    static std::vector<IObject*> sorted(std::vector<IObject*> v)
    {
        std::sort(v.begin(), v.end());
        return v;
    }

    // Holds the reference that the destructor releases; null if creation failed.
    ICuller* culler;
    std::vector<GridBall*> balls;
    std::vector<CullerEntry*> entries;
};

struct MergeCase
{
    Vec3 ca;
    float ra;
    Vec3 cb;
    float rb;
    Vec3 centre;
    float radius;
};

TEST(BinTreeSpheres, MergeMakesTheSmallestEnclosingSphere)
{
    // Where neither sphere contains the other, the result spans the outer ends on the line through
    // both centres. The first row covers x from -1 to 11, giving centre (-1 + 11) / 2 = 5 and
    // radius 12 / 2 = 6.
    const MergeCase cases[] = {
        {{0, 0, 0}, 1, {10, 0, 0}, 1, {5, 0, 0}, 6},  // apart: spans both
        {{0, 0, 0}, 2, {0, 0, 0}, 5, {0, 0, 0}, 5},   // same centre: the larger
        {{0, 0, 0}, 10, {1, 0, 0}, 1, {0, 0, 0}, 10}, // a contains b
        {{1, 0, 0}, 1, {0, 0, 0}, 10, {0, 0, 0}, 10}, // b contains a
        {{0, 0, 0}, 1, {0, 4, 0}, 3, {0, 3, 0}, 4}    // apart along y: from -1 to 7
    };
    for (const MergeCase& c : cases)
    {
        Vec3 centre;
        float radius = 0.0f;
        BinTreeCuller::mergeSpheres(c.ca, c.ra, c.cb, c.rb, centre, radius);
        EXPECT_NEAR(centre.x, c.centre.x, 1e-5f);
        EXPECT_NEAR(centre.y, c.centre.y, 1e-5f);
        EXPECT_NEAR(centre.z, c.centre.z, 1e-5f);
        EXPECT_NEAR(radius, c.radius, 1e-5f);
    }
}

TEST_F(BinTreeCullerTest, FirstLeafIsTheRootAndASecondMakesTheMergedInnerNode)
{
    ASSERT_NE(culler, nullptr);
    Vec3 centre;
    float radius = 0.0f;
    EXPECT_FALSE(tree().getRootSphere(centre, radius));
    GridBall* a = add({0, 0, 0});
    ASSERT_TRUE(tree().getRootSphere(centre, radius));
    EXPECT_EQ(centre, Vec3(0, 0, 0));
    EXPECT_FLOAT_EQ(radius, 1.0f);
    EXPECT_EQ(tree().getDepth(), 1u);
    GridBall* b = add({10, 0, 0});
    ASSERT_TRUE(tree().getRootSphere(centre, radius));
    EXPECT_NEAR(centre.x, 5.0f, 1e-5f);
    EXPECT_NEAR(radius, 6.0f, 1e-5f);
    EXPECT_EQ(all(), (std::vector<IObject*>{a, b}));
}

TEST_F(BinTreeCullerTest, AnEquallyDistantLeafDescendsIntoTheSecondChild)
{
    GridBall* a = add({0, 0, 0});
    GridBall* b = add({10, 0, 0});
    // At x = 5 the new ball is 5 away from both leaves, so the tie rule alone picks the side;
    // joining the first child would have listed c before b.
    GridBall* c = add({5, 0, 0});
    // Paired with b (second child): the walk meets a, then b, then c.
    EXPECT_EQ(all(), (std::vector<IObject*>{a, b, c}));
    EXPECT_TRUE(tree().spheresEnclose());
}

TEST_F(BinTreeCullerTest, OptimizeLeavesSidesOfTwoAndThreeLeavesAlone)
{
    GridBall* a = add({0, 0, 0});
    add({1000, 0, 0});
    GridBall* c = add({1, 0, 0});
    add({1001, 0, 0});
    add({1002, 0, 0});
    // Root: [a c] against [b [d e]]: 2 against 3 moves nothing at the root.
    culler->optimize();
    EXPECT_EQ(tree().getRootLeafCount(), 5u);
    const std::vector<IObject*> after = all();
    ASSERT_EQ(after.size(), 5u);
    EXPECT_EQ(after[0], a);
    EXPECT_EQ(after[1], c);
    EXPECT_EQ(sorted(after), sorted({balls.begin(), balls.end()}));
    EXPECT_TRUE(tree().spheresEnclose());
}

TEST_F(BinTreeCullerTest, OptimizeMovesASingleLeafUnderTheHeavierSide)
{
    GridBall* a = add({0, 0, 0});
    add({100, 0, 0});
    add({101, 0, 0});
    // Root: a against [b c]: 1 against 2, so a moves into the other side.
    EXPECT_EQ(all().front(), a);
    culler->optimize();
    EXPECT_EQ(tree().getRootLeafCount(), 3u);
    EXPECT_EQ(sorted(all()), sorted({balls.begin(), balls.end()}));
    EXPECT_TRUE(tree().spheresEnclose());
    // Three leaves with two children per inner node take three levels in either arrangement, so
    // the depth is 3 even after a has changed sides.
    EXPECT_EQ(tree().getDepth(), 3u);
}

TEST_F(BinTreeCullerTest, OptimizeFlattensALongChainAndQueriesStillAnswer)
{
    // Each new object lies beside the last: the tree grows into a chain.
    for (int i = 0; i < 3000; ++i)
        add({float(i) * 3.0f, 5.0f, 0.0f});
    const u32 before = tree().getDepth();
    // Without a deep chain to start from, the comparison after optimize() would prove nothing.
    EXPECT_GT(before, 1000u);
    culler->optimize();
    EXPECT_LT(tree().getDepth(), before / 4);
    EXPECT_EQ(tree().getRootLeafCount(), 3000u);
    EXPECT_TRUE(tree().spheresEnclose());
    // Ball i sits at x = 3i, so index 1000 is at 3000. Balls 998 and 1002 are 6 away, past the
    // reach of 5.
    const std::vector<IObject*> near = sphere({3000.0f, 5.0f, 0.0f}, 4.0f);
    // Centres 2997, 3000 and 3003 lie within 4 + 1 of the query centre.
    EXPECT_EQ(sorted(near), sorted({balls[999], balls[1000], balls[1001]}));
}

TEST_F(BinTreeCullerTest, SphereQueryAgreesWithAPlainScan)
{
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> coord(-200.0f, 200.0f);
    std::uniform_real_distribution<float> size(0.5f, 6.0f);
    std::vector<std::pair<Vec3, float>> spheres;
    for (int i = 0; i < 600; ++i)
    {
        const Vec3 p(coord(rng), coord(rng) * 0.1f, coord(rng));
        const float r = size(rng);
        spheres.push_back({p, r});
        add(p, r);
    }
    culler->optimize();
    for (int q = 0; q < 40; ++q)
    {
        const Vec3 c(coord(rng), 0.0f, coord(rng));
        const float r = 25.0f;
        std::vector<IObject*> expected;
        for (std::size_t i = 0; i < spheres.size(); ++i)
        {
            const float reach = spheres[i].second + r;
            // Comparing squares avoids a square root, and <= counts touching spheres, as the tree
            // query does.
            if ((spheres[i].first - c).lengthSquared() <= reach * reach) expected.push_back(balls[i]);
        }
        EXPECT_EQ(sorted(sphere(c, r)), sorted(expected)) << "query " << q;
    }
}

TEST_F(BinTreeCullerTest, SphereQueryCountsTouchingAndAsksTheFilter)
{
    GridBall* a = add({10, 0, 0}, 2.0f);
    GridBall* b = add({-10, 0, 0}, 2.0f);
    EXPECT_EQ(sphere({0, 0, 0}, 8.0f), (std::vector<IObject*>{a, b})) << "8 + 2 = 10 touches";
    EXPECT_TRUE(sphere({0, 0, 0}, 7.9f).empty());
    b->setFlags(0x10, 0);
    ObjectFlagFilter needs10(0x10);
    EXPECT_EQ(sphere({0, 0, 0}, 8.0f, &needs10), (std::vector<IObject*>{b}));
}

TEST_F(BinTreeCullerTest, FrustumQuerySortsInsideFromCrossingAndSkipsHiddenObjects)
{
    worldtest::TestRenderView view;
    view.placeAt({0, 0, 0});
    const Frustum* f = view.getFrustum();
    GridBall* inside = add({0, 0, 50}, 1.0f);
    GridBall* crossing = add({0, 0, 1}, 2.0f); // through the near plane
    add({0, 0, -50}, 1.0f);                    // behind the camera
    GridBall* hidden = add({5, 0, 60}, 1.0f);
    hidden->setFlags(0, ObjectFlags::IsVisible);

    std::vector<IObject*> in, partial;
    ObjectFlagFilter visible(ObjectFlags::IsVisible);
    culler->queryFrustum(f, &in, &partial, &visible);
    // The hidden ball lies inside the frustum, yet it is in neither list because this filter
    // requires the visible flag.
    EXPECT_EQ(in, (std::vector<IObject*>{inside}));
    EXPECT_EQ(partial, (std::vector<IObject*>{crossing}));

    // A filter that does not ask for visibility decides alone.
    in.clear();
    partial.clear();
    ObjectFlagFilter any(0);
    culler->queryFrustum(f, &in, &partial, &any);
    EXPECT_EQ(sorted(in), sorted({inside, hidden}));
}

TEST_F(BinTreeCullerTest, SegmentQueryReportsDistanceAlongTheSegment)
{
    GridBall* near = add({0, 0, 10}, 1.0f);
    GridBall* far = add({0, 0.5f, 30}, 1.0f);
    add({0, 0, 60}, 1.0f); // beyond the end
    add({5, 0, 20}, 1.0f); // beside the segment
    const Vec3 start(0, 0, 0);
    const Vec3 delta(0, 0, 40);
    std::vector<SegmentHit> hits;
    culler->querySegment(&start, &delta, &hits);
    ASSERT_EQ(hits.size(), 2u);
    std::sort(hits.begin(), hits.end(), [](const SegmentHit& a, const SegmentHit& b) { return a.t < b.t; });
    EXPECT_EQ(hits[0].object, near);
    EXPECT_NEAR(hits[0].t, 10.0f, 1e-4f);
    EXPECT_EQ(hits[1].object, far);
    // t is the length up to the point nearest the ball's centre: 30, not the fraction 30 / 40 =
    // 0.75, nor the surface entry near 29.13.
    EXPECT_NEAR(hits[1].t, 30.0f, 1e-4f);
}

TEST_F(BinTreeCullerTest, SegmentQueryIgnoresSegmentsShorterThanTheThreshold)
{
    GridBall* b = add({0, 0, 0}, 1.0f);
    const Vec3 start(0, 0, 0);
    std::vector<SegmentHit> hits;
    // Both segments start at the ball's centre, so length alone decides: 0.0025 / 2 = 0.00125
    // passes the limit that 0.00075 misses.
    const Vec3 tiny(0.0015f, 0, 0);
    culler->querySegment(&start, &tiny, &hits);
    EXPECT_TRUE(hits.empty()) << "bounding radius 0.00075 is below 0.001";
    const Vec3 small(0.0025f, 0, 0);
    culler->querySegment(&start, &small, &hits);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].object, b);
}

TEST_F(BinTreeCullerTest, UpdateKeepsTheHandleRemoveAndClearEmptyTheTree)
{
    GridBall* a = add({0, 0, 0});
    GridBall* b = add({50, 0, 0});
    const Vec3 moved(200, 0, 0);
    // Changes the stored sphere while the ball's own position stays at the origin; the queries
    // below follow the stored sphere.
    EXPECT_EQ(culler->updateObject(entries[0], &moved, 1.0f), entries[0]);
    EXPECT_EQ(sphere({200, 0, 0}, 1.0f), (std::vector<IObject*>{a}));
    EXPECT_TRUE(sphere({0, 0, 0}, 1.0f).empty());
    culler->removeObject(nullptr);
    culler->removeObject(entries[0]);
    EXPECT_EQ(all(), (std::vector<IObject*>{b}));
    culler->removeObject(entries[1]);
    EXPECT_TRUE(tree().isEmpty());
    add({1, 0, 0});
    add({2, 0, 0});
    culler->clear();
    EXPECT_TRUE(all().empty());
    std::vector<IObject*> out;
    const Vec3 c;
    // A radius of 100 would reach the balls added at x = 1 and 2, so an empty answer shows that
    // clear() dropped them.
    culler->querySphere(&c, 100.0f, &out, nullptr);
    EXPECT_TRUE(out.empty());
    culler->optimize(); // empty: nothing to do
}
} // namespace
