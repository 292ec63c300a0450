/*
 * Checks a culler that stores objects by bounding sphere in a tree of ever smaller nodes and finds
 * them again by sphere, frustum and segment. The fixture's add() keeps a ball together with the
 * entry the culler gave for it. That pair has to stay current: updateObject() may answer with a
 * new entry, with null outside the tree, or with CullerEntryUnchanged, and the destructor hands
 * what is stored to removeObject(). init() has to run before an object can be stored. Small cases
 * fix the limits with exact numbers, and random layouts are compared with a plain search or the
 * frustum's own point test.
 */
#include "WorldTestSupport.h"

#include "foundation/BoundingVolumes.h"
#include "foundation/ClassRegistry.h"
#include "support/LogCapture.h"
#include "world/ObjectFlagFilter.h"
#include "world/QuadTreeCuller.h"

#include <algorithm>
#include <cmath>
#include <random>

using namespace vesk::tyr3;
using namespace vesk::tyr3::world;

namespace
{
// A leaf object whose radius the test sets.
class Ball final : public Object
{
public:
    // The visible bit is set from the start because frustum queries leave out objects without it.
    explicit Ball(float r) : Object(nullptr), ballRadius(r) { flags |= ObjectFlags::IsVisible; }
    float getRadius() override { return ballRadius; }
    float ballRadius;
};

class QuadTreeCullerTest : public worldtest::WorldFixture
{
protected:
    QuadTreeCullerTest() : culler(classRegistry().create<ICuller>(QuadTreeCuller::ClassId)) {}
    ~QuadTreeCullerTest() override
    {
        // Entries are taken out while both culler and balls exist, and the balls go last. A ball
        // that was refused has a null entry, which is passed on as well.
        for (auto& [ball, entry] : stored)
            culler->removeObject(entry);
        culler->release();
        for (auto& [ball, entry] : stored)
            ball->destroy();
    }

    // The default of 998 gives a root radius of 1000, on which the positions in most tests are
    // based.
    void layOut(float worldRadius = 998.0f)
    {
        const Vec3 centre;
        culler->init(&centre, 0.0f, 32.0f, worldRadius);
    }
    QuadTreeCuller& quad() { return *static_cast<QuadTreeCuller*>(culler); }

    // A ball placed at p and stored with its own radius.
    Ball* add(const Vec3& p, float r)
    {
        auto* b = new (std::nothrow) Ball(r);
        b->setAbsolutePosition(p);
        // The pair is kept even when the culler refuses the ball, so that the ball is still
        // destroyed at the end.
        stored.push_back({b, culler->addObject(&p, r, b)});
        return b;
    }
    // Returns a reference, so a test can write the new entry back after an update. The ball must
    // have come from add(): there is no check for one that is not found.
    CullerEntry*& entryOf(Ball* b)
    {
        return std::find_if(stored.begin(), stored.end(), [b](auto& s) { return s.first == b; })->second;
    }
    std::vector<IObject*> sphere(const Vec3& c, float r, ObjectFlagFilter* filter = nullptr)
    {
        std::vector<IObject*> out;
        culler->querySphere(&c, r, &out, filter);
        return out;
    }

    ICuller* culler;
    std::vector<std::pair<Ball*, CullerEntry*>> stored;
};

TEST_F(QuadTreeCullerTest, LayoutHalvesTheRadiusDownToTheSmallestNode)
{
    ASSERT_NE(culler, nullptr);
    EXPECT_EQ(culler->getClassId(), 50006u);
    const Vec3 p(0, 5, 0);
    // The object may be null here because the call is refused before a tree exists.
    EXPECT_EQ(culler->addObject(&p, 1.0f, nullptr), nullptr) << "no tree before init";
    layOut();
    EXPECT_FLOAT_EQ(quad().getRootRadius(), 1000.0f);
    // Halving goes on while the radius is above the smallest size of 32: 62.5 still is, 31.25 is
    // not and becomes the leaf.
    EXPECT_EQ(quad().getLevelCount(), 6u); // 1000, 500, 250, 125, 62.5, 31.25
    EXPECT_FLOAT_EQ(quad().getLeafRadius(), 31.25f);
}

TEST_F(QuadTreeCullerTest, UnsoundLayoutsAreRefusedOrCapped)
{
    testsupport::LogCapture log;
    const Vec3 centre;
    // A smallest node of 0, a radius that is no number and a negative radius are each refused with
    // one log entry, and no tree is left behind.
    culler->init(&centre, 0.0f, 0.0f, 1000.0f);
    culler->init(&centre, 0.0f, 32.0f, std::nanf(""));
    culler->init(&centre, 0.0f, 32.0f, -5.0f);
    EXPECT_FALSE(quad().hasTree());
    EXPECT_EQ(log.texts().size(), 3u);
    // Halving 1.0e9 down to 1 would take 30 steps and so 31 levels; the limit stops it earlier.
    culler->init(&centre, 0.0f, 1.0f, 1.0e9f);
    EXPECT_EQ(quad().getLevelCount(), QuadTreeCuller::MaxLevels);
}

// Leaf centres of the 998/32 layout lie at odd multiples of this offset from the centre:
// a quarter of the root square's side, halved four times.
const float LeafOffset = std::sqrt(1000.0f * 1000.0f * 0.5f) * 0.5f / 16.0f;

TEST_F(QuadTreeCullerTest, ObjectExactlyTouchingANodeIsStoredThere)
{
    const Vec3 centre;
    culler->init(&centre, 0.0f, 32.0f, 30.0f); // the root (radius 32) is a leaf
    EXPECT_EQ(quad().getLevelCount(), 1u);
    // The distance 33 equals the radii 32 + 1 and still counts as touching, while 33.01 does not.
    // The height is left out of this test: with it the first ball would be about 33.38 away.
    Ball* touching = add({33, 5, 0}, 1.0f);
    Ball* apart = add({33.01f, 5, 0}, 1.0f);
    EXPECT_EQ(QuadTreeCuller::getMembershipCount(entryOf(touching)), 1u);
    EXPECT_EQ(entryOf(apart), nullptr);
}

TEST_F(QuadTreeCullerTest, PlacementFollowsTheObjectSize)
{
    layOut();
    // The corner case works out like this: each of the four leaf centres is 31.25 away, less than
    // 31.25 + 1, while the next ones are about 69.9 away. In the last case 1001.5 is more than
    // 1000 + 1, so the root itself refuses the ball.
    struct Case
    {
        const char* what;
        Vec3 position;
        float radius;
        u32 memberships; // 0: refused
    } cases[] = {
        {"as large as the root stays in the root", {0, 5, 0}, 1000.0f, 1},
        {"as large as a level-2 node stops in all four of them", {0, 5, 0}, 500.0f, 4},
        {"a small object at the centre of a leaf", {LeafOffset * 3, 5, LeafOffset * 3}, 0.5f, 1},
        {"at height 0 it is stored like any other", {LeafOffset * 3, 0, LeafOffset * 3}, 0.5f, 1},
        {"on the corner of four leaves", {LeafOffset * 2, 5, LeafOffset * 2}, 1.0f, 4},
        {"wholly outside the root circle", {1001.5f, 5, 0}, 1.0f, 0},
    };
    for (const Case& c : cases)
    {
        Ball* b = add(c.position, c.radius);
        if (c.memberships == 0)
            EXPECT_EQ(entryOf(b), nullptr) << c.what;
        else
            EXPECT_EQ(QuadTreeCuller::getMembershipCount(entryOf(b)), c.memberships) << c.what;
    }
}

TEST_F(QuadTreeCullerTest, UpdateReplacesOnlyMovesOfAtLeastOneUnit)
{
    layOut();
    Ball* b = add({100, 5, 100}, 2.0f);
    CullerEntry* before = entryOf(b);

    b->setAbsolutePosition({100.99f, 5, 100});
    const Vec3 there(100.99f, 5, 100);
    // A move of 0.99 is too short to place the ball again, and the old entry stays valid.
    EXPECT_EQ(culler->updateObject(before, &there, -1.0f), CullerEntryUnchanged);
    EXPECT_EQ(sphere({100, 5, 100}, 0.5f).size(), 1u) << "the entry still holds the old place";

    const Vec3 far(300, 5, 300);
    b->setAbsolutePosition({101, 5, 100});
    // The ball now stands exactly one unit from its stored place, and the position handed over is
    // further still, so a new entry comes back.
    CullerEntry* moved = culler->updateObject(before, &far, -1.0f);
    ASSERT_NE(moved, CullerEntryUnchanged);
    ASSERT_NE(moved, nullptr);
    // The old entry must not be used after this, so the stored pair takes the new one.
    entryOf(b) = moved;
    b->setAbsolutePosition(far);
    EXPECT_TRUE(sphere({100, 5, 100}, 1.0f).empty());
    EXPECT_EQ(sphere(far, 1.0f).size(), 1u) << "radius -1 took the object's own radius";

    b->setAbsolutePosition({5000, 5, 0});
    const Vec3 outside(5000, 5, 0);
    // Null means that the ball is no longer stored, unlike CullerEntryUnchanged, which means that
    // the old entry goes on being used.
    entryOf(b) = culler->updateObject(moved, &outside, 0.0f);
    EXPECT_EQ(entryOf(b), nullptr) << "moved out of the root circle";
}

// Queries read the object's own matrix as it is now, and the radius the object gave at its
// last add or update, also an update that did not place it again.
TEST_F(QuadTreeCullerTest, QueriesReadThePositionAsItIsAndTheRadiusAsLastUpdated)
{
    layOut();
    Ball* b = add({100, 5, 100}, 1.0f);
    const auto segmentHits = [&](const Vec3& start, const Vec3& delta)
    {
        std::vector<SegmentHit> hits;
        culler->querySegment(&start, &delta, &hits);
        return hits.size();
    };

    b->setAbsolutePosition({100.8f, 5, 100});
    // The ball stands at 100.8, so the distance is 1.1 against a reach of 1 + 0.2. From the old
    // place at 100 it would be 1.9 and miss; the query at 99.1 shows the reverse.
    EXPECT_EQ(sphere({101.9f, 5, 100}, 0.2f).size(), 1u) << "moved, not yet updated";
    EXPECT_TRUE(sphere({99.1f, 5, 100}, 0.2f).empty());
    EXPECT_EQ(segmentHits({101.7f, 5, -50}, {0, 0, 300}), 1u);

    b->ballRadius = 3.0f;
    // The distance is 2.2: too far for the known radius 1 plus 0.2, but within 3 + 0.2 once the
    // update has passed on the new radius.
    EXPECT_TRUE(sphere({103.0f, 5, 100}, 0.2f).empty()) << "the radius of the last update";
    const Vec3 there(100.8f, 5, 100);
    EXPECT_EQ(culler->updateObject(entryOf(b), &there, -1.0f), CullerEntryUnchanged);
    EXPECT_EQ(sphere({103.0f, 5, 100}, 0.2f).size(), 1u) << "an update short of a unit takes the radius";
    // The segments pass the centre at 2.7 and 3.2, on either side of the radius 3.
    EXPECT_EQ(segmentHits({103.5f, 5, -50}, {0, 0, 300}), 1u);
    EXPECT_EQ(segmentHits({104.0f, 5, -50}, {0, 0, 300}), 0u);
}

TEST_F(QuadTreeCullerTest, SphereQueriesReportEachObjectOnce)
{
    layOut();
    // Straddles the corner of four leaves.
    Ball* b = add({LeafOffset * 2, 5, LeafOffset * 2}, 3.0f);
    ASSERT_EQ(QuadTreeCuller::getMembershipCount(entryOf(b)), 4u);
    EXPECT_EQ(sphere({LeafOffset * 2, 5, LeafOffset * 2}, 1.0f).size(), 1u);

    std::vector<IObject*> out;
    const Vec3 c1(LeafOffset * 2 - 2, 5, LeafOffset * 2 - 2), c2(LeafOffset * 2 + 2, 5, LeafOffset * 2 + 2);
    // Both partial queries belong to one begun query, so a ball that both spheres reach is
    // reported by the first and skipped by the second. Each centre is about 2.83 from the ball,
    // with a reach of 5.
    culler->beginQuery();
    culler->querySphereMore(&c1, 2.0f, &out, nullptr);
    culler->querySphereMore(&c2, 2.0f, &out, nullptr);
    EXPECT_EQ(out.size(), 1u);

    ObjectFlagFilter needsUpdate(ObjectFlags::HasUpdate);
    EXPECT_TRUE(sphere({LeafOffset * 2, 5, LeafOffset * 2}, 1.0f, &needsUpdate).empty());
    EXPECT_TRUE(sphere({LeafOffset * 2, 5, LeafOffset * 2 + 7.5f}, 4.0f).empty())
        << "spheres 7.5 apart with radii 3 and 4";
    // Here the distance 7.4 is just below the radii 3 + 4.5.
    EXPECT_EQ(sphere({LeafOffset * 2, 5, LeafOffset * 2 + 7.4f}, 4.5f).size(), 1u);
}

TEST_F(QuadTreeCullerTest, SphereQueriesAgreeWithAPlainSearchOverThousandsOfObjects)
{
    layOut();
    // The fixed seed gives the same layout in every run, so a failing query can be repeated.
    std::mt19937 random(7);
    // Inside the square the leaves cover, so every object is stored.
    std::uniform_real_distribution<float> place(-600.0f, 600.0f), size(0.1f, 40.0f);
    for (int i = 0; i < 3000; ++i)
        add({place(random), place(random) * 0.05f, place(random)}, size(random));
    for (int q = 0; q < 50; ++q)
    {
        const Vec3 c(place(random), 0.0f, place(random));
        const float r = size(random) * 2.0f;
        std::vector<IObject*> found = sphere(c, r);
        std::vector<IObject*> expected;
        for (auto& [ball, entry] : stored)
        {
            const float reach = ball->ballRadius + r;
            ASSERT_NE(entry, nullptr);
            // Spheres that only touch do not count in a query, and the height counts here, unlike
            // when a ball is placed in the tree.
            if (reach * reach > (*ball->getAbsolutePosition() - c).lengthSquared()) expected.push_back(ball);
        }
        // The tree reports in an order of its own, so both lists are sorted; a ball reported twice
        // would still make them differ.
        std::sort(found.begin(), found.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(found, expected) << "query " << q;
    }
}

Frustum viewFrom(const Vec3& eye)
{
    Frustum f;
    // The opening angle is a right angle and the view reaches from 1 to 500. Without rotation it
    // looks along +z, and the last matrix row moves it to the eye.
    f.setPerspective(1.5707964f, 1.0f, 1.0f, 500.0f);
    Mat4 m = Mat4::identity();
    m.rows[3] = Vec4(eye, 1.0f);
    f.transform(m);
    return f;
}

TEST_F(QuadTreeCullerTest, FrustumQueryKeepsWhatIsAheadAndDropsWhatIsBehind)
{
    layOut();
    Ball* ahead = add({0, 5, 100}, 1.0f);
    Ball* behind = add({0, 5, -300}, 1.0f);
    Ball* beyondFar = add({0, 5, 800}, 1.0f);
    Ball* hidden = add({5, 5, 120}, 1.0f);
    hidden->setFlags(0, ObjectFlags::IsVisible);
    const Frustum f = viewFrom({0, 5, 0});
    std::vector<IObject*> inside, partial;
    const u32 n = culler->queryFrustum(&f, &inside, &partial, nullptr);
    // The returned number counts the partial list alone. The test does not care which list holds a
    // ball and joins them before counting.
    EXPECT_EQ(n, partial.size());
    std::vector<IObject*> all = inside;
    all.insert(all.end(), partial.begin(), partial.end());
    EXPECT_EQ(std::count(all.begin(), all.end(), ahead), 1);
    EXPECT_EQ(std::count(all.begin(), all.end(), behind), 0);
    EXPECT_EQ(std::count(all.begin(), all.end(), beyondFar), 0);
    EXPECT_EQ(std::count(all.begin(), all.end(), hidden), 0) << "not visible";
}

TEST_F(QuadTreeCullerTest, FrustumFilterWithTheVisibleBitTestsOnlyThatBit)
{
    layOut();
    Ball* b = add({0, 5, 100}, 1.0f);
    // The ball must lack the second bit, or the next query would not show that this bit is ignored
    // beside the visible one.
    ASSERT_FALSE(b->flags & ObjectFlags::InDynamicParent);
    const Frustum f = viewFrom({0, 5, 0});
    ObjectFlagFilter visibleAndMore(ObjectFlags::IsVisible | ObjectFlags::InDynamicParent);
    std::vector<IObject*> inside, partial;
    culler->queryFrustum(&f, &inside, &partial, &visibleAndMore);
    EXPECT_EQ(inside.size() + partial.size(), 1u);

    // Without the visible bit the filter is applied as it stands, and the ball is refused.
    ObjectFlagFilter dynamicOnly(ObjectFlags::InDynamicParent);
    inside.clear();
    partial.clear();
    culler->queryFrustum(&f, &inside, &partial, &dynamicOnly);
    EXPECT_EQ(inside.size() + partial.size(), 0u);
}

TEST_F(QuadTreeCullerTest, FrustumQueryMissesNoObjectInTheView)
{
    layOut();
    std::mt19937 random(11);
    std::uniform_real_distribution<float> place(-600.0f, 600.0f), size(0.1f, 20.0f);
    for (int i = 0; i < 3000; ++i)
        add({place(random), 5.0f, place(random)}, size(random));
    for (float yaw : {0.0f, 0.7f, 2.0f, 4.0f})
    {
        Frustum f;
        f.setPerspective(1.2f, 0.75f, 1.0f, 400.0f);
        Mat4 m = Mat4::identity();
        // A turn about the upright axis: the view looks along row 2, which for a yaw of 0.7 is
        // about (0.64, 0, 0.76).
        m.rows[0] = Vec4(std::cos(yaw), 0, -std::sin(yaw), 0);
        m.rows[2] = Vec4(std::sin(yaw), 0, std::cos(yaw), 0);
        m.rows[3] = Vec4(30, 5, -40, 1);
        f.transform(m);
        std::vector<IObject*> inside, partial;
        culler->queryFrustum(&f, &inside, &partial, nullptr);
        std::vector<IObject*> all = inside;
        all.insert(all.end(), partial.begin(), partial.end());
        std::sort(all.begin(), all.end());
        // Balls across node borders are stored several times, so a repeated neighbour in the
        // sorted list would reveal a double report.
        EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end()) << "reported twice";
        for (auto& [ball, entry] : stored)
        {
            ASSERT_NE(entry, nullptr);
            // Only a ball whose centre is in the view has to be found; more may be reported, since
            // a sphere can reach in from outside.
            if (f.contains(*ball->getAbsolutePosition()))
            {
                EXPECT_TRUE(std::binary_search(all.begin(), all.end(), ball)) << "yaw " << yaw;
            }
        }
        // Without an upper limit a query that returned everything would pass as well.
        EXPECT_LT(all.size(), stored.size() / 2) << "the view holds less than half of the level";
    }
}

TEST_F(QuadTreeCullerTest, SegmentQueryReportsTheSpheresOnTheSegment)
{
    layOut();
    Ball* onPath = add({50, 5, 0}, 2.0f);
    Ball* atStart = add({0, 5, 0}, 3.0f);
    Ball* pastEnd = add({120, 5, 1}, 2.0f);
    Ball* aside = add({50, 5, 10}, 2.0f);
    std::vector<SegmentHit> hits;
    const Vec3 start(0, 5, 0), delta(100, 0, 0);
    culler->querySegment(&start, &delta, &hits);
    auto hitOf = [&](IObject* o)
    { return std::find_if(hits.begin(), hits.end(), [o](auto& h) { return h.object == o; }); };
    ASSERT_NE(hitOf(onPath), hits.end());
    // t is a distance along the segment, not a fraction, and is measured to the point nearest the
    // centre: the sphere's surface is already met at 48.
    EXPECT_FLOAT_EQ(hitOf(onPath)->t, 50.0f);
    ASSERT_NE(hitOf(atStart), hits.end());
    EXPECT_LE(hitOf(atStart)->t, 0.0f);
    // This ball is 20 beyond the end with a radius of 2, and the next one 10 to the side.
    EXPECT_EQ(hitOf(pastEnd), hits.end());
    EXPECT_EQ(hitOf(aside), hits.end());

    hits.clear();
    const Vec3 tiny(0.0005f, 0, 0);
    culler->querySegment(&start, &tiny, &hits);
    EXPECT_TRUE(hits.empty()) << "shorter than 0.001";

    // Seen from above this segment has no length, yet its full length of 100 counts. From height
    // 50 down to the ball at 5 makes 45.
    const Vec3 above(50, 50, 0), down(0, -100, 0);
    culler->querySegment(&above, &down, &hits);
    ASSERT_EQ(hits.size(), 1u) << "a vertical segment through one sphere";
    EXPECT_EQ(hits[0].object, onPath);
    EXPECT_FLOAT_EQ(hits[0].t, 45.0f);
}

// Objects of one place are reported newest first (the sight test draws a number per
// candidate in this order): one placed again counts as new, one taken out leaves the others'
// order as it was.
TEST_F(QuadTreeCullerTest, ObjectsOfOnePlaceAreReportedNewestFirst)
{
    layOut();
    Ball* b[6] = {};
    for (int i = 0; i < 5; ++i)
        b[i] = add({100, 5, 100 + 0.01f * float(i)}, 1.0f);
    culler->removeObject(entryOf(b[1]));
    // The entry is gone, so the destructor must not find it in the pair again.
    entryOf(b[1]) = nullptr;
    // Raising the ball by exactly one unit is enough to have it placed again, so height counts in
    // the length of a move.
    const Vec3 raised(100, 6, 100);
    b[0]->setAbsolutePosition(raised);
    entryOf(b[0]) = culler->updateObject(entryOf(b[0]), &raised, -1.0f);
    b[5] = add({100, 5, 100.05f}, 1.0f);

    std::vector<SegmentHit> hits;
    // At height 5.5 the segment passes within 0.5 of the balls at 5 and of the raised one at 6, so
    // all five are hit.
    const Vec3 start(100, 5.5f, 90), delta(0, 0, 20);
    culler->querySegment(&start, &delta, &hits);
    std::vector<IObject*> order;
    for (const SegmentHit& h : hits)
        order.push_back(h.object);
    // The last added comes first, then the ball placed again, then the untouched ones from newest
    // to oldest.
    EXPECT_EQ(order, (std::vector<IObject*>{b[5], b[0], b[4], b[3], b[2]}));
    EXPECT_EQ(sphere({100, 5, 100}, 2.0f), order);
}

TEST_F(QuadTreeCullerTest, SecondInitPlacesTheStoredObjectsAgain)
{
    layOut();
    add({100, 5, 100}, 1.0f);
    add({650, 5, 0}, 1.0f);
    // The test goes on with the entries from the first layout, so init() has to keep them usable,
    // even that of a ball for which the smaller tree has no room.
    layOut(300.0f);
    EXPECT_EQ(sphere({100, 5, 100}, 1.0f).size(), 1u);
    EXPECT_TRUE(sphere({650, 5, 0}, 1.0f).empty()) << "outside the smaller tree";
    layOut();
    EXPECT_EQ(sphere({650, 5, 0}, 1.0f).size(), 1u) << "a wider tree takes it back";
}

TEST_F(QuadTreeCullerTest, ASecondCullerOutlivesTheFirst)
{
    layOut();
    ICuller* other = classRegistry().create<ICuller>(QuadTreeCuller::ClassId);
    const Vec3 centre;
    other->init(&centre, 0.0f, 32.0f, 500.0f);
    // The first culler goes while the second has its tree; adding and querying below must work
    // without it.
    culler->release();
    culler = nullptr;
    stored.clear();
    auto* b = new (std::nothrow) Ball(1.0f);
    b->setAbsolutePosition({10, 5, 10});
    const Vec3 p(10, 5, 10);
    CullerEntry* e = other->addObject(&p, 1.0f, b);
    std::vector<IObject*> out;
    other->querySphere(&p, 1.0f, &out, nullptr);
    EXPECT_EQ(out.size(), 1u);
    // The ball is not in the stored list, so the test takes out its entry itself before culler and
    // ball go.
    other->removeObject(e);
    other->release();
    // The fixture's destructor releases the culler without a null check and needs a live one.
    culler = classRegistry().create<ICuller>(QuadTreeCuller::ClassId);
    b->destroy();
}
} // namespace
