// The object tools' ray and screen functions as one table, and the object randomisation's
// draws from a fixed generator state.
#include "EditorTestSupport.h"
#include "LensView.h"

#include "foundation/Random.h"
#include "support/MeshGeometryStub.h"
#include "support/VectorExpect.h"
#include "tools/objecteditor/ObjectRandomizer.h"
#include "tools/objecteditor/ObjectRays.h"
#include "world/IObjectManager.h"
#include "world/NullTerrain.h"
#include "world/ObjectTreeSearch.h"

#include <cmath>
#include <functional>
#include <numbers>
#include <vector>

using namespace vesk::tyr3;
using namespace vesk::tyr3::world;
using editortest::FakeGeometry;
using editortest::LensView;
// Geometry points for the extent: a vertex geometry of its own.
using testsupport::MeshGeometryStub;

namespace
{
// A terrain that answers no ray.
class DeafTerrain final : public RefCounted<IBase>
{
public:
    // Only a request for IBase itself succeeds; for a ray interface the answer is null, which
    // intersectRayTerrain has to take as no hit.
    IBase* queryInterface(u32 iid) override { return iid == IBase::IID ? this : nullptr; }
};

void expectNear(const Vec3& got, const Vec3& want, const char* what)
{
    SCOPED_TRACE(what);
    testsupport::expectVecNear(got, want, 1e-4f);
}

// The position goes into row 3 after the turn is set, so whatever setRotationY writes cannot
// overwrite it. The angle is in degrees, unlike the radians LensView takes.
Mat4 placed(f32 yawDegrees, const Vec3& at)
{
    Mat4 m;
    m.setRotationY(yawDegrees);
    m.rows[3] = Vec4(at, 1.0f);
    return m;
}

class ObjectRaysTest : public editortest::EditorFixture
{
protected:
    // The current terrain is global and the table below points it at geometry the test holds, so
    // it is cleared before the next test runs.
    ~ObjectRaysTest() override { geom::setCurrentTerrain(nullptr); }

    // The new object is fetched as the active one. A null geometry leaves the component unset, and
    // a failed script gives null.
    IObject* objectWith(geom::IGeometry* geometry, const Mat4& at)
    {
        lines("ObjectTemplate.create SimpleObject box\nObject.create box");
        IObject* o = manager().getActiveObject();
        if (!o) return nullptr;
        if (geometry) o->setComponent(ComponentId::Geometry, geometry);
        o->setAbsoluteMatrix(at);
        return o;
    }
};

TEST_F(ObjectRaysTest, TheRayAndScreenFunctions)
{
    const f32 quarterTurn = std::numbers::pi_v<f32> / 2.0f;
    RefPtr<FakeGeometry> ground(new FakeGeometry(0.0f));
    RefPtr<FakeGeometry> terrain(new FakeGeometry(2.0f));
    RefPtr<MeshGeometryStub> cube(new MeshGeometryStub({{-1, -1, -1},
                                                  {1, -1, -1},
                                                  {-1, 1, -1},
                                                  {1, 1, -1},
                                                  {-1, -1, 1},
                                                  {1, -1, 1},
                                                  {-1, 1, 1},
                                                  {1, 1, 1}}));
    RefPtr<MeshGeometryStub> pole(new MeshGeometryStub({{0, -2, 0}, {0, 3, 0}}));
    RefPtr<DeafTerrain> deaf(new DeafTerrain);

    struct Case
    {
        const char* name;
        std::function<void()> check;
    };
    const Case cases[] = {
        {"the middle of the screen lies 10 beyond the near plane",
         []
         {
             RefPtr<LensView> view(new LensView(1.2f, 0.1f, 0.75f));
             expectNear(tool::screenToViewPoint(view.get(), 0, 0), Vec3(0, 0, 10.1f), "centre");
         }},
        {"the right edge with 90 degrees and aspect 0.75",
         [&]
         {
             RefPtr<LensView> view(new LensView(quarterTurn, 0.1f, 0.75f));
             // Half of 90 degrees has the tangent 1, so the half height equals the depth 10.1, and
             // dividing by the aspect 0.75 gives the half width 13.47. The bottom edge is -10.1 in
             // y, without the aspect.
             expectNear(tool::screenToViewPoint(view.get(), 1, 0), Vec3(10.1f / 0.75f, 0, 10.1f), "right");
             expectNear(tool::screenToViewPoint(view.get(), 0, -1), Vec3(0, -10.1f, 10.1f), "bottom");
         }},
        {"the cube reports its first qualifying face, not the nearest",
         []
         {
             f32 t = 0;
             // From -5 the plane x = 1 is reached at t = 6, at the corner (1, 1, 1), which still
             // counts as on the face. The entry through x = -1 would be t = 4.
             EXPECT_TRUE(tool::intersectRayCube(Vec3(-5, -5, -5), Vec3(1, 1, 1), 1.0f, &t));
             EXPECT_FLOAT_EQ(t, 6.0f) << "+X, although the ray enters at t = 4";
             // t counts lengths of the direction, not units: 6 units to z = 1 at 2 a step gives 3.
             EXPECT_TRUE(tool::intersectRayCube(Vec3(0, 0, -5), Vec3(0, 0, 2), 1.0f, &t));
             EXPECT_FLOAT_EQ(t, 3.0f) << "+Z; the faces the ray runs along are passed over";
             EXPECT_FALSE(tool::intersectRayCube(Vec3(5, 5, -5), Vec3(0, 0, 1), 1.0f, &t));
         }},
        {"the sphere's nearer root, and its miss",
         []
         {
             f32 t = 0;
             EXPECT_TRUE(tool::intersectRaySphere(Vec3(0, 0, -5), Vec3(0, 0, 1), 1.0f, &t));
             EXPECT_FLOAT_EQ(t, 4.0f);
             // A true result does not mean the hit lies ahead: from the centre the roots are -1
             // and 1, and the smaller comes back. A caller that wants only forward hits must look
             // at the sign of t.
             EXPECT_TRUE(tool::intersectRaySphere(Vec3(0, 0, 0), Vec3(0, 0, 1), 1.0f, &t));
             EXPECT_FLOAT_EQ(t, -1.0f) << "from inside the root behind the origin";
             EXPECT_FALSE(tool::intersectRaySphere(Vec3(0, 5, -5), Vec3(0, 0, 1), 1.0f, &t));
             // A zero direction makes the quadratic's leading factor 0, so it has to be refused
             // before a division by it.
             EXPECT_FALSE(tool::intersectRaySphere(Vec3(0, 0, -5), Vec3(0, 0, 0), 1.0f, &t))
                 << "no direction";
         }},
        {"a placed geometry's hit comes back to the world",
         [&]
         {
             Vec3 hit(7, 7, 7);
             // The ray drops from y = 10 to -10 and meets the raised ground, local y = 0 plus 3,
             // at t = 7 / 20. x and z come out as 1 and 2 only if the quarter turn into local
             // space is undone again.
             EXPECT_TRUE(tool::intersectRayGeometry(placed(90, Vec3(0, 3, 0)), ground.get(), Vec3(1, 10, 2),
                                                    Vec3(0, -20, 0), &hit));
             expectNear(hit, Vec3(1, 3, 2), "turned and raised ground");
             hit = Vec3(7, 7, 7);
             EXPECT_FALSE(tool::intersectRayGeometry(placed(0, Vec3(0, 3, 0)), ground.get(), Vec3(1, 10, 2),
                                                     Vec3(0, 20, 0), &hit));
             expectNear(hit, Vec3(7, 7, 7), "a miss leaves the hit alone");
         }},
        {"the terrain's ray, and no terrain ray",
         [&]
         {
             geom::setCurrentTerrain(static_cast<geom::IGeometry*>(terrain.get()));
             Vec3 hit;
             EXPECT_TRUE(tool::intersectRayTerrain(Vec3(4, 10, 4), Vec3(0, -20, 0), &hit));
             expectNear(hit, Vec3(4, 2, 4), "terrain");
             geom::setCurrentTerrain(deaf.get());
             EXPECT_FALSE(tool::intersectRayTerrain(Vec3(4, 10, 4), Vec3(0, -20, 0), &hit));
             // The order matters: the terrain with rays comes back after the one without, so a
             // remembered refusal would fail here.
             geom::setCurrentTerrain(static_cast<geom::IGeometry*>(terrain.get()));
             EXPECT_TRUE(tool::intersectRayTerrain(Vec3(4, 10, 4), Vec3(0, -20, 0), &hit))
                 << "asked again after a terrain without rays";
         }},
        {"how far an object reaches",
         [&]
         {
             IObject* box = objectWith(cube.get(), placed(0, Vec3(10, 0, 0)));
             ASSERT_NE(box, nullptr);
             EXPECT_FLOAT_EQ(tool::getObjectExtent(box, Vec3(0, -1, 0)), 1.0f);
             // The extent is measured from the object's position, not the world origin: the pole's
             // low end is at y = 3, which is 2 below 5.
             IObject* stick = objectWith(pole.get(), placed(0, Vec3(5, 5, 5)));
             EXPECT_FLOAT_EQ(tool::getObjectExtent(stick, Vec3(0, -1, 0)), 2.0f);
             EXPECT_FLOAT_EQ(tool::getObjectExtent(stick, Vec3(0, 1, 0)), 3.0f);
             // Half a turn about z brings the end at +3 to the bottom. The sine of 180 degrees is
             // not exactly 0 in floats, hence the tolerance.
             Mat4 upsideDown;
             upsideDown.setRotationZ(180);
             stick->setAbsoluteMatrix(upsideDown);
             EXPECT_NEAR(tool::getObjectExtent(stick, Vec3(0, -1, 0)), 3.0f, 1e-5f) << "turned over";
             IObject* bare = objectWith(nullptr, placed(0, Vec3(0, 0, 0)));
             EXPECT_EQ(tool::getObjectExtent(bare, Vec3(0, -1, 0)), 0.0f) << "no vertex geometry";
         }},
    };
    for (const Case& c : cases)
    {
        // An ASSERT inside a check returns from that lambda alone, so the later cases still run;
        // the trace names the case.
        SCOPED_TRACE(c.name);
        c.check();
    }
}

// What randomizeObject should give, drawn from a copy of the generator.
struct Expected
{
    // The defaults stand for a geometry the call leaves alone, so they must equal what a new
    // FakeGeometry holds.
    Vec3 scale{1, 1, 1};
    Vec3 colour{9, 9, 9};
    Mat4 matrix;
    i32 state = 0;
};

Expected expectedRandomization(const tool::RandomizeSettings& s, i32 seed, const Mat4& start,
                               bool hasGeometry)
{
    // A private generator with the same seed, so working out the answer does not move the global
    // one.
    RandomGenerator g(seed);
    // Each call takes one draw, so the order of calls is part of the result. Two draws never share
    // one argument list, as C++ leaves the order of arguments open.
    auto r = [&] { return RandomGenerator::unitDraw(g.next()); };
    auto mix = [](f32 a, f32 b, f32 t) { return a + (b - a) * t; };
    Expected e;
    // Without a geometry the scale takes no draws at all, which shifts the draws for the turns
    // that follow.
    if (s.scale && hasGeometry)
    {
        const f32 x = mix(s.minScale.x, s.maxScale.x, r());
        const f32 y = mix(s.minScale.y, s.maxScale.y, r());
        e.scale = Vec3(x, y, mix(s.minScale.z, s.maxScale.z, r()));
    }
    e.matrix = start;
    // The old turn is dropped and the position kept, so the object ends upright when tilt and
    // rotation are both off.
    e.matrix.setRotation(Vec3(0, 0, 0));
    // The draw is taken even for a maxTilt of 0, where the angle is 0 whatever comes.
    if (s.tilt) e.matrix.rotateAroundAxis(e.matrix.rows[0].xyz(), mix(-s.maxTilt, s.maxTilt, r()));
    // Spins about the up axis as the tilt left it, so the two turns cannot change places. A draw
    // of 0.25 gives -90 degrees.
    if (s.rotation) e.matrix.rotateAroundAxis(e.matrix.rows[1].xyz(), r() * 360.0f - 180.0f);
    if (s.color && hasGeometry)
    {
        const f32 green = mix(s.minColor.y, s.maxColor.y, r());
        const f32 red = mix(s.minColor.x, s.maxColor.x, r());
        e.colour = Vec3(red, green, mix(s.minColor.z, s.maxColor.z, r()));
    }
    e.state = g.getState();
    return e;
}

struct RandomCase
{
    const char* name;
    bool geometry;
    std::function<void(tool::RandomizeSettings&)> configure;
    // Draws the call takes.
    i32 draws;
};

class RandomizeObjectTest : public editortest::EditorFixture, public ::testing::WithParamInterface<RandomCase>
{
};

TEST_P(RandomizeObjectTest, DrawsFromTheSharedGenerator)
{
    const RandomCase& c = GetParam();
    lines("ObjectTemplate.create SimpleObject rock\nObject.create rock 1/20/3\nObject.rotation 30/10/5");
    IObject* o = manager().getActiveObject();
    ASSERT_NE(o, nullptr);
    // Made even when it is not attached: then its scale and colour must keep their starting
    // values.
    RefPtr<FakeGeometry> geometry(new FakeGeometry);
    if (c.geometry) o->setComponent(ComponentId::Geometry, static_cast<geom::IGeometry*>(geometry.get()));
    tool::RandomizeSettings s;
    c.configure(s);

    constexpr i32 Seed = 987654321;
    globalRandomGenerator.setState(Seed);
    // Must come before randomizeObject, which changes the matrix read here as the start.
    const Expected want = expectedRandomization(s, Seed, getObjectWorldMatrix(o), c.geometry);
    tool::randomizeObject(o, s);

    // The state after n draws depends on n alone, so this checks the count written in the table
    // apart from the sums in expectedRandomization.
    RandomGenerator counter(Seed);
    for (i32 i = 0; i < c.draws; ++i)
        counter.next();
    EXPECT_EQ(globalRandomGenerator.getState(), counter.getState()) << c.draws << " draws";
    EXPECT_EQ(globalRandomGenerator.getState(), want.state);
    const Mat4& got = getObjectWorldMatrix(o);
    for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(got.rows[r][k], want.matrix.rows[r][k], 1e-5f) << "row " << r << " column " << k;
    expectNear(got.rows[3].xyz(), Vec3(1, 20, 3), "the object stays where it was");
    for (int k = 0; k < 3; ++k)
    {
        EXPECT_EQ(geometry->scale[k], want.scale[k]);
        EXPECT_EQ(geometry->colour[k], want.colour[k]);
    }
}

// Scale and colour cost three draws each, tilt and rotation one each: 8 with everything on, 2
// without a geometry.
INSTANTIATE_TEST_SUITE_P(Cases, RandomizeObjectTest,
                         ::testing::Values(RandomCase{"AllOffOnlyStandsItUpright", true,
                                                      [](tool::RandomizeSettings&) {}, 0},
                                           RandomCase{"NoTiltWithMaxTiltZero", true,
                                                      [](tool::RandomizeSettings& s) { s.tilt = true; }, 1},
                                           RandomCase{"EqualScaleBoundsGiveThatScale", true,
                                                      [](tool::RandomizeSettings& s)
                                                      {
                                                          // 2 + (2 - 2) * t is 2 whatever t is, yet the three
                                                          // draws are still spent.
                                                          s.scale = true;
                                                          s.minScale = s.maxScale = Vec3(2, 2, 2);
                                                      },
                                                      3},
                                           RandomCase{"EverythingInItsOrder", true,
                                                      [](tool::RandomizeSettings& s)
                                                      {
                                                          s.scale = s.tilt = s.rotation = s.color = true;
                                                          s.minScale = Vec3(0.5f, 1, 2);
                                                          // The z bounds run downwards, from 2 to 1; a draw of
                                                          // 0.25 gives 1.75, so this order is neither refused
                                                          // nor swapped.
                                                          s.maxScale = Vec3(1.5f, 3, 1);
                                                          s.minColor = Vec3(0.2f, 0.4f, 0.6f);
                                                          s.maxColor = Vec3(0.9f, 0.8f, 0.7f);
                                                          s.maxTilt = 15.0f;
                                                      },
                                                      8},
                                           RandomCase{"WithoutScaleOrColourOnlyTheTurns", false,
                                                      [](tool::RandomizeSettings& s)
                                                      {
                                                          s.scale = s.tilt = s.rotation = s.color = true;
                                                          s.maxTilt = 10.0f;
                                                      },
                                                      2}),
                         [](const ::testing::TestParamInfo<RandomCase>& info) { return info.param.name; });

TEST_F(ObjectRaysTest, ExactScaleAndAnUprightObject)
{
    lines("ObjectTemplate.create SimpleObject rock\nObject.create rock 1/20/3\nObject.rotation 30/10/5");
    IObject* o = manager().getActiveObject();
    ASSERT_NE(o, nullptr);
    RefPtr<FakeGeometry> geometry(new FakeGeometry);
    o->setComponent(ComponentId::Geometry, static_cast<geom::IGeometry*>(geometry.get()));
    tool::RandomizeSettings s;
    // No seed is set: equal scale bounds give 2 whatever is drawn, and the checks below hold only
    // while the default maxTilt turns nothing.
    s.scale = s.tilt = true;
    s.minScale = s.maxScale = Vec3(2, 2, 2);
    tool::randomizeObject(o, s);
    EXPECT_TRUE(geometry->scale == Vec3(2, 2, 2));
    const Mat4& m = getObjectWorldMatrix(o);
    expectNear(m.rows[0].xyz(), Vec3(1, 0, 0), "x");
    expectNear(m.rows[1].xyz(), Vec3(0, 1, 0), "up");
    expectNear(m.rows[2].xyz(), Vec3(0, 0, 1), "forward");
}
} // namespace
