// The AI world's geometry questions: lines and ballistic paths against the ground and the
// objects, random surface and skeleton points, the support under a bot and the geometry that
// stands for an object.
#include "AiGeometryTestSupport.h"

#include "ai/AITemplatePlugIn.h"
#include "ai/AiWeapon.h"
#include "ai/AiWorld.h"
#include "ai/CoverPlugIn.h"
#include "ai/WeaponTemplate.h"

#include "AIInterfaces/AiEnumerations.h"
#include "foundation/Random.h"
#include "support/LogCapture.h"
#include "world/SimpleObject.h"

#include <gtest/gtest.h>

using namespace vesk::tyr3;
using namespace vesk::tyr3::ai;

namespace
{
// A weapon that answers its template, an aim position and nothing else.
class StubWeapon final : public AiWeapon
{
public:
    // In the initialiser the outer aim is the member and the inner one the parameter. The template
    // is held by pointer, so a test can change the shell after building the gun and the next query
    // sees it.
    StubWeapon(WeaponTemplate* t, const Vec3& aim) : AiWeapon(t, nullptr), aim(aim) {}
    i32 getWeaponKind() const override { return 0; }
    void attach() override {}
    i32 getRounds() override { return 1; }
    i32 getMagazineCount() override { return 0; }
    f32 getReloadTime() override { return 0.0f; }
    std::vector<i32> getMagazines() override { return {}; }
    Mat4 getAimTransform() override { return Mat4::identity(); }
    // Fixed at construction, so that the start of a path does not depend on any object or aim
    // transform.
    Vec3 getAimPosition() override { return aim; }
    Vec3 getLaunchOffset() override { return {}; }
    bool getAutoReload() override { return false; }
    bool canFire() override { return true; }
    f32 getHeat() override { return 0.0f; }
    bool usesHeat() override { return false; }
    bool setFirearmFlag(bool) override { return false; }
    bool getFirearmFlag() override { return false; }

private:
    void applyDeviation(f32) override {}
    Vec3 aim;
};

// A template whose objects the class-id searches take for vehicles.
class VehicleTemplate final : public worldtest::TestBoxTemplate
{
public:
    u32 getClassId() override { return world::SimpleObject::PlayerControlTemplateClassId; }
};

// Supplies four templates that differ in their plug-ins, which is what the world's queries react
// to: see has half-transparent cover, solid has opaque cover and a physical plug-in, soldier is
// marked as a soldier and is physical, and vehicle is only physical. Tests attach them to boxes to
// make units.
class AiWorldGeometryTest : public aitest::AiGeometryFixture
{
protected:
    AiWorldGeometryTest()
    {
        auto* glass = new CoverPlugIn;
        // This alone sets the hedge apart from the wall, whose cover plug-in keeps its default
        // transparency.
        glass->transparency = 0.5f;
        see.addPlugIn(glass);
        solid.addPlugIn(new CoverPlugIn);
        solid.addPlugIn(new PhysicalPlugIn);
        // A bit mask indexed by InformationType, hence the shift rather than the plain enumerator.
        soldier.informationTypes = 1u << ITSoldier;
        soldier.addPlugIn(new PhysicalPlugIn);
        vehicle.addPlugIn(new PhysicalPlugIn);
    }
    // The body of a destructor runs before the members are destroyed, so the objects, and the
    // units attached to them, go while the templates below still exist.
    ~AiWorldGeometryTest() override { manager().removeAllObjects(); }

    AITemplate see{"hedge"};
    AITemplate solid{"wall"};
    AITemplate soldier{"soldier"};
    AITemplate vehicle{"jeep"};
};

TEST_F(AiWorldGeometryTest, LinesMeetTheGroundFirstThenTheObjects)
{
    IAiWorld* w = aiWorld();
    ASSERT_NE(w, nullptr);
    // Every object gets its own lane along x, with its centre at y = 5 and z = 20. Sizes are full
    // extents, so this box spans x -2 to 2, y 3 to 7 and z 18 to 22. A line along z at the lane's
    // x meets that object and no other.
    worldtest::GridBall* hedge = object({0, 5, 20}, {4, 4, 4});
    worldtest::GridBall* wall = object({30, 5, 20}, {4, 4, 4});
    object({60, 5, 20}, {4, 4, 4}); // a rock without a unit
    AiUnit* hedgeUnit = attach(see, hedge, 0);
    AiUnit* wallUnit = attach(solid, wall, 0);
    // A vehicle without a mesh of its own, with a soldier of his own unit seated in it.
    worldtest::GridBall* jeep = object({90, 5, 20});
    worldtest::GridBall* crew = object({90, 5, 20}, {2, 2, 2});
    jeep->addChild(crew);
    // Set again after the parenting, so that the crew's box is certain to lie at this place in the
    // world and not at an offset from the jeep.
    crew->setAbsolutePosition({90, 5, 20});
    AiUnit* jeepUnit = attach(vehicle, jeep, 1);
    attach(soldier, crew, 1);
    // Comes after the last object is placed, so that the queries work on the final positions.
    manager().updateGrid();
    const std::vector<AiUnit*> ignoreWall{wallUnit};
    // Names only the jeep's unit. The crew has a unit of its own that is not listed, yet ignoring
    // the vehicle must cover the crew seated in it.
    const std::vector<AiUnit*> ignoreJeep{jeepUnit};

    struct Case
    {
        const char* name;
        Vec3 from, to;
        const std::vector<AiUnit*>* ignore;
        bool transparency;
        bool skipTransparent;
        bool blocked;
    };
    // The second ground case passes below the wall: rising from y = -1 to 3 over 40 units, it is
    // at y = 1 when z = 20, while the box starts at y = 3. So the ground blocks it, and neither
    // the ignore list nor skipTransparent lifts that. The lines moved by half a unit still cross
    // their boxes. For the hedge skipTransparent decides the answer with or without the sight
    // test; the wall blocks even when it is set.
    const Case cases[] = {
        {"open line", {-20, 5, 0}, {-20, 5, 40}, nullptr, false, false, false},
        {"under the ground", {-20, -1, 0}, {-20, 3, 40}, nullptr, false, false, true},
        {"under the ground, ignoring", {30, -1, 0}, {30, 3, 40}, &ignoreWall, false, true, true},
        {"transparent cover seen through", {0, 5, 0}, {0, 5, 40}, nullptr, false, true, false},
        {"transparent cover counts", {0, 5, 0}, {0, 5, 40}, nullptr, false, false, true},
        {"transparent cover, sight test, seen through", {0, 5, 0}, {0, 5, 40}, nullptr, true, true, false},
        {"transparent cover, sight test", {0.5f, 5, 0}, {0.5f, 5, 40}, nullptr, true, false, true},
        {"opaque cover", {30, 5, 0}, {30, 5, 40}, nullptr, false, true, true},
        {"opaque cover of an ignored unit", {30, 5, 0}, {30, 5, 40}, &ignoreWall, false, false, false},
        {"ignored unit, sight test", {30.5f, 5, 0}, {30.5f, 5, 40}, &ignoreWall, true, false, false},
        {"object without a unit", {60, 5, 0}, {60, 5, 40}, &ignoreWall, false, true, true},
        {"the crew of a vehicle", {90, 5, 0}, {90, 5, 40}, &ignoreWall, false, true, true},
        {"the crew of an ignored vehicle", {90, 5, 0}, {90, 5, 40}, &ignoreJeep, false, true, false},
        {"the crew of an ignored vehicle, sight test", {90.5f, 5, 0}, {90.5f, 5, 40}, &ignoreJeep, true, false, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(w->isLineBlocked(c.from, c.to, c.ignore, c.transparency, 0.0f, c.skipTransparent),
                  c.blocked)
            << c.name;
    EXPECT_NE(hedgeUnit, nullptr);
}

TEST_F(AiWorldGeometryTest, BallisticPathsSolveWithAFreshAimer)
{
    IAiWorld* w = aiWorld();
    // The template's drag is left at its default here; the checks that follow rely on it being 0.
    WeaponTemplate shell(CSTNumberOfTypes);
    shell.exitVelocity = 200.0f;
    shell.gravityModifier = 1.0f;
    StubWeapon gun(&shell, {0, 5, 0});
    const Vec3 from(0, 5, 0), target(0, 5, 60);

    EXPECT_TRUE(w->isBallisticPathClear(&gun, from, target, nullptr));
    // The aimer is examined after a query because the query fills it from the weapon's template.
    // Without drag the reciprocal is stored as 0 instead of dividing by zero.
    EXPECT_EQ(w->getAimer()->inverseDrag, 0.0f) << "drag 0: no reciprocal";
    EXPECT_EQ(w->getAimer()->projectileSpeed, 200.0f);
    EXPECT_FLOAT_EQ(w->getAimer()->gravity, w->getGravity() * 0.9f);
    // Asked again at the same time about another target: the old sample is not kept.
    worldtest::GridBall* wall = object({20, 5, 30}, {6, 6, 6});
    manager().updateGrid();
    EXPECT_FALSE(w->isBallisticPathClear(&gun, from, Vec3(40, 5, 60), nullptr)) << "a wall on the way";
    // Back to the first target, so the blocked answer just given must not be carried over either.
    EXPECT_TRUE(w->isBallisticPathClear(&gun, from, target, nullptr));
    // The wall has had no unit until now, and only units can be put on the ignore list. With it
    // listed, the path that was blocked becomes clear.
    std::vector<AiUnit*> ignore{attach(solid, wall, 0)};
    EXPECT_TRUE(w->isBallisticPathClear(&gun, from, Vec3(40, 5, 60), &ignore));

    shell.drag = 0.25f;
    w->isBallisticPathClear(&gun, from, target, nullptr);
    // The reciprocal of the new drag, 1 / 0.25 = 4, which shows that the aimer was set up again
    // for this call.
    EXPECT_EQ(w->getAimer()->inverseDrag, 4.0f);
    shell.exitVelocity = 0.0f;
    // A shell without speed reaches nothing. The answer must be false, so that a caller does not
    // take an unsolved path for a free one.
    EXPECT_FALSE(w->isBallisticPathClear(&gun, from, target, nullptr)) << "no solution, not clear";
    EXPECT_FALSE(w->isBallisticPathClear(nullptr, from, target, nullptr));
}

TEST_F(AiWorldGeometryTest, RandomSurfacePointsLieOnTheCollisionMesh)
{
    IAiWorld* w = aiWorld();
    // The generator is shared by the whole program. Its state is saved here and restored at the
    // end, so the random draws of this test do not shift the results of others.
    const i32 savedState = globalRandomGenerator.getState();
    struct Case
    {
        const char* name;
        bool mesh;
        bool badFace;
        bool onMesh;
    };
    for (const Case& c : {Case{"no collision mesh", false, false, false}, Case{"a mesh", true, false, true},
                          Case{"a face naming a vertex past the mesh", true, true, false}})
    {
        // Centre (10, 2, -4) and size (4, 2, 6) put the top at y = 2 + 1 = 3, with x from 8 to 12
        // and z from -7 to -1. Those are the bounds checked below.
        worldtest::GridBall* crate = object({10, 2, -4}, {4, 2, 6});
        aitest::BoxGeometry* g = geometryOf(crate);
        g->withMesh = c.mesh;
        g->lod = 0;
        // Index 9 lies past the mesh's vertices. Both faces are spoiled, since a random pick could
        // otherwise land on a sound one and the case would pass or fail by chance.
        if (c.badFace) g->faces[0].vertices[2] = 9;
        if (c.badFace) g->faces[1].vertices[2] = 9;
        AiUnit* unit = attach(solid, crate, 0);
        testsupport::LogCapture log;
        // Start values that no case expects back, so both outputs have to be written even when no
        // point can be found.
        Vec3 world(9, 9, 9), frame(9, 9, 9);
        w->getRandomSurfacePoint(world, frame, unit);
        EXPECT_EQ(g->lod, 0) << c.name << ": the level of detail is put back";
        if (!c.onMesh)
        {
            // The fallback is the object's own position, with a zero offset in the unit's frame.
            // The two outputs thus still agree with each other.
            EXPECT_EQ(world, Vec3(10, 2, -4)) << c.name;
            EXPECT_EQ(frame, Vec3()) << c.name;
            // Only the bad face is reported in the log; a missing mesh is an ordinary case and
            // stays silent.
            EXPECT_EQ(log.contains("names a vertex"), c.badFace) << c.name;
            continue;
        }
        EXPECT_FLOAT_EQ(world.y, 3.0f) << c.name;
        EXPECT_GE(world.x, 8.0f);
        EXPECT_LE(world.x, 12.0f);
        EXPECT_GE(world.z, -7.0f);
        EXPECT_LE(world.z, -1.0f);
        // The crate is not rotated, so the point in the unit's frame is just the world point less
        // the crate's position. The tolerance allows for rounding in the transform.
        EXPECT_NEAR((frame - (world - Vec3(10, 2, -4))).length(), 0.0f, 1e-4f) << "in the unit's frame";
    }
    globalRandomGenerator.setState(savedState);
}

TEST_F(AiWorldGeometryTest, SkeletonPointsOnlyForSoldiers)
{
    IAiWorld* w = aiWorld();
    // The template is marked as a soldier but the object is a plain box. The object's kind
    // decides, so the template's mark is not enough.
    AiUnit* notSoldier = attach(soldier, object({0, 1, 0}, {1, 2, 1}), 0);
    Vec3 point(7, 7, 7);
    // A start value that is no bone index, which makes any write by the refused call visible.
    i32 bone = -5;
    EXPECT_FALSE(w->getSkeletonPoint(point, 0, notSoldier)) << "not a soldier object";
    EXPECT_FALSE(w->getRandomSkeletonPoint(point, bone, notSoldier));
    EXPECT_EQ(bone, -5);
    EXPECT_FALSE(w->getSkeletonPoint(point, 0, nullptr));
    // Checked after all three refusals, so none of them may have touched the point.
    EXPECT_EQ(point, Vec3(7, 7, 7));
}

TEST_F(AiWorldGeometryTest, SupportBelowAVehicleSkipsMaterial110)
{
    IAiWorld* w = aiWorld();
    // A platform whose top lies at y = 3, of material 110, at (20, 0, 20).
    worldtest::GridBall* platform = object({20, 0, 20}, {10, 6, 10}, 110);
    AiUnit* platformUnit = attach(solid, platform, 1);
    // The entry is looked up with the same number, 1, that the unit was attached with. It goes
    // into each bot's nearby list below, so a null here has to end the test.
    AiUnitEntry* platformEntry = lookupAiHandle(platformUnit->getEntryHandle(1));
    ASSERT_NE(platformEntry, nullptr);

    struct Case
    {
        const char* name;
        AITemplate* kind;
        bool supported;
        f32 height;
    };
    for (const Case& c : {Case{"a soldier stands on it", &soldier, true, 3.0f},
                          Case{"a vehicle passes through", &vehicle, false, 0.0f}})
    {
        AiUnit* body = attach(*c.kind, object({20, 2, 18}, {4, 4, 4}), 1);
        aitest::SideBot bot;
        bot.handle = body->getEntryHandle(1);
        // Hands the platform to the probe as a candidate. Both bots get the same one, so only the
        // template of the body can change the answer.
        bot.nearby.push_back(platformEntry);
        // With an entry but no support the probe still writes its outputs: height becomes 0 and
        // the normal points straight up. The -1 tells that apart from outputs left alone.
        f32 height = -1.0f, radius = -1.0f;
        Vec3 normal;
        EXPECT_EQ(w->probeSupportBelow(&bot, 22, 21, height, normal, radius), c.supported) << c.name;
        EXPECT_EQ(height, c.height) << c.name;
        EXPECT_EQ(normal, Vec3(0, 1, 0)) << c.name;
        // Half the diagonal of the body's 4 by 4 by 4 box: sqrt(2*2 + 2*2 + 2*2) = sqrt(12), about
        // 3.46. It is given whether or not support was found.
        EXPECT_FLOAT_EQ(radius, std::sqrt(12.0f)) << c.name << ": the physical radius";
    }
    // Has no handle set and so no entry. The probe must give up before writing height or radius.
    aitest::SideBot nobody;
    f32 height = -1.0f, radius = -1.0f;
    Vec3 normal(5, 5, 5);
    EXPECT_FALSE(w->probeSupportBelow(&nobody, 0, 0, height, normal, radius));
    EXPECT_EQ(height, -1.0f) << "untouched without an entry";
    EXPECT_EQ(radius, -1.0f);
}

TEST_F(AiWorldGeometryTest, ObjectGeometryIsTheFirstBelowButNeverAVehicles)
{
    IAiWorld* w = aiWorld();
    VehicleTemplate vehicleKind;
    struct Case
    {
        const char* name;
        bool ownGeometry;
        bool childIsVehicle;
        bool expectChild;
    };
    for (const Case& c : {Case{"own geometry", true, false, false}, Case{"a child's", false, false, true},
                          Case{"only a vehicle below", false, true, false}})
    {
        // A zero size makes an object without geometry of its own, which forces the search to go
        // on to the children.
        worldtest::GridBall* root = object({0, 1, 0}, c.ownGeometry ? Vec3(1, 1, 1) : Vec3());
        world::IObject* child = c.childIsVehicle ? vehicleKind.createObject() : makeObject();
        // The child gets geometry in every case. So the first case shows that the root's own comes
        // before a child's, and the last that a vehicle's is passed over although it exists.
        auto* g = new aitest::BoxGeometry({-1, -1, -1}, {1, 1, 1}, 0);
        child->setComponent(world::ComponentId::Geometry, g);
        // The test gives up its reference only after the child has the component. From here on g
        // serves as an address to compare with, not as an object to use.
        g->release();
        root->addChild(child);
        geom::IGeometry* found = w->getObjectGeometry(root);
        if (c.ownGeometry)
            EXPECT_EQ(found, geometryOf(root)) << c.name;
        else if (c.expectChild)
            EXPECT_EQ(found, g) << c.name;
        else
            EXPECT_EQ(found, nullptr) << c.name;
    }
    EXPECT_EQ(w->getObjectGeometry(nullptr), nullptr);
}
} // namespace
