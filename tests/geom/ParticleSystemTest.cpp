// Particle system geometry: particles fall under gravity and die at their time, curves and
// random draws, colours, the bounding box, attached particles and the program-wide count.
#include "GeometryTestSupport.h"

#include "geom/templates/ParticleSystem.h"

#include "foundation/IBase.h"
#include "world/WorldConsoleModule.h"
#include "world/physics/PhysicsSystem.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace vesk::tyr3::geom
{
namespace
{
// A template and one geometry made from it directly (no texture needed to move particles).
class ParticleSystemTest : public ::testing::Test
{
protected:
    // The live count is program-wide, so its value is read before the first spawn and the tests
    // compare against that baseline instead of zero. The geometry is built directly on the
    // template, which the member initialiser has already created by this point.
    void SetUp() override
    {
        // The record pools of the geometry module's start-up.
        geomtest::startGeometry();
        liveBefore = getLiveParticleCount();
        system = new ParticleSystemGeometry(*templ);
    }
    // A test that releases the geometry itself must also null the pointer, or it would be released
    // twice here. The count is compared only once geometry and template are gone. The sun
    // direction is shared beyond the fixture, so it goes back to zero for the next test.
    void TearDown() override
    {
        if (system) system->release();
        templ->release();
        EXPECT_EQ(getLiveParticleCount(), liveBefore) << "every particle went back";
        setParticleSunDirection(Vec3());
    }
    // Needs at least one living particle. New particles join at the back, so this stays the oldest
    // one while later spawns are read through back().
    const ParticleRecord& first() const { return *system->getParticles().front(); }

    ParticleSystemTemplate* templ = new ParticleSystemTemplate;
    ParticleSystemGeometry* system = nullptr;
    u32 liveBefore = 0;
};

TEST_F(ParticleSystemTest, FallsUnderGravityAndDiesAtItsTime)
{
    // A zero spread with no random sign makes the draw a constant, here exactly one second.
    templ->timeToLive = RandomDistribution(0, 1.0f, 0.0f, false);
    // Gravity 1 and no drag are the defaults.
    const float v = 10.0f;
    // spawn() returns the program-wide live count with the new particle included, not the count of
    // this geometry.
    EXPECT_EQ(system->spawn(Vec3(0, 0, 0), Vec3(0, v, 0), 0.0f), liveBefore + 1);
    // Steps of 0.125 are exact in binary, so the age reaches 0.5 and later 1.0 without rounding
    // error.
    for (int i = 0; i < 4; ++i)
        system->update(0.125f);
    ASSERT_EQ(system->getParticleCount(), 1u);
    const float t = 0.5f;
    // At 0.5 s the height is 5 - 1.2275 = 3.7725. Four steps must match the closed formula, so
    // each step has to include the half a t² term; moving by the new velocity alone would end
    // about 0.3 too low.
    EXPECT_NEAR(first().position.y, v * t - 4.91f * t * t, 1e-4f);
    EXPECT_NEAR(first().velocity.y, v - 9.82f * t, 1e-4f);
    EXPECT_FLOAT_EQ(first().position.x, 0.0f);
    // Eight steps bring the age to exactly 1.0: a particle dies on reaching its lifetime, not only
    // after passing it.
    for (int i = 0; i < 4; ++i)
        system->update(0.125f);
    EXPECT_EQ(system->getParticleCount(), 0u);
    EXPECT_EQ(getLiveParticleCount(), liveBefore);
}

// The drag sees the physics system's wind ("BasicPhysicsSystem.wind"), as it is at each update.
TEST_F(ParticleSystemTest, DragPullsTowardsThePhysicsWind)
{
    templ->gravityModifier = RandomDistribution(0, 0.0f, 0.0f, false);
    templ->drag = RandomDistribution(0, 0.5f, 0.0f, false);
    // The slot is a reference to the global pointer, so assigning through it changes the wind
    // source that update() sees. The destructor puts the earlier pointer back for later tests. The
    // slot itself owns nothing here; the RefPtr keeps the physics system alive.
    struct PhysicsSlot
    {
        IBase*& slot = world::singletons::basicPhysicsSystem;
        IBase* saved = slot;
        ~PhysicsSlot() { slot = saved; }
    } physicsSlot;
    RefPtr<world::physics::PhysicsSystem> physics(new world::physics::PhysicsSystem);
    physicsSlot.slot = physics.get();
    physics->setWind(Vec3(4, 0, 0));
    system->spawn(Vec3(), Vec3(), 0.0f);
    system->update(0.1f);
    // a = -(v - w) x 0.5 = (2, 0, 0): v = 0.2, x = 0.01.
    EXPECT_NEAR(first().velocity.x, 0.2f, 1e-6f);
    // Half of a t²: 0.5 x 2 x 0.1² = 0.01.
    EXPECT_NEAR(first().position.x, 0.01f, 1e-6f);

    // A calm: the particle slows by its own drag alone, a = -0.2 x 0.5.
    physics->setWind(Vec3());
    system->update(0.1f);
    EXPECT_NEAR(first().velocity.x, 0.2f - 0.01f, 1e-6f);

    // Without a physics system there is no wind.
    physicsSlot.slot = nullptr;
    // A new particle at rest is used because the first one still moves: with no wind its drag is
    // zero, so any velocity gained would have to come from a leftover wind.
    system->spawn(Vec3(), Vec3(), 0.0f);
    system->update(0.1f);
    EXPECT_EQ(system->getParticles().back()->velocity.x, 0.0f);
}

// Projection mode: the light point sits on the sun's line through the box centre, a quarter
// of the half-diagonal away; the last row maps the box to 0..1. Off, the block stays.
TEST_F(ParticleSystemTest, ProjectionModeWritesTheLightPointAndTheBoxMapping)
{
    templ->gravityModifier = RandomDistribution(0, 0.0f, 0.0f, false);
    // Zero size keeps the box to the bare span of the two positions, 4 x 2 x 0, since half the
    // size is otherwise added on each side.
    templ->size = RandomDistribution(0, 0.0f, 0.0f, false);
    const auto startBlock = templ->projectionBlock;
    setParticleSunDirection(Vec3(0, 0, -3)); // any length
    system->spawn(Vec3(0, 0, 0), Vec3(), 0.0f);
    system->spawn(Vec3(4, 2, 0), Vec3(), 0.0f);
    system->update(0.01f);
    EXPECT_EQ(templ->projectionBlock[0].w, startBlock[0].w);
    EXPECT_EQ(templ->projectionBlock[3].x, startBlock[3].x) << "off: nothing written";

    templ->projectedLighting = true;
    system->update(0.01f);
    const float halfDiagonal = std::sqrt(4.0f * 4.0f + 2.0f * 2.0f) * 0.5f;
    const Vec4& light = templ->projectionBlock[0];
    EXPECT_NEAR(light.x, 2.0f, 1e-5f);
    EXPECT_NEAR(light.y, 1.0f, 1e-5f);
    // The half-diagonal is sqrt(20) / 2 = 2.236, so z is -0.559. The direction's length of 3 does
    // not enter, which shows that it is normalised.
    EXPECT_NEAR(light.z, -0.25f * halfDiagonal, 1e-5f);
    EXPECT_EQ(light.w, 1.0f);
    const Vec4& mapping = templ->projectionBlock[3];
    // Each scale is one over the box's full extent: 1/4 along x and 1/2 along y.
    EXPECT_NEAR(mapping.x, 0.25f, 1e-6f);
    EXPECT_NEAR(mapping.y, 0.5f, 1e-6f);
    EXPECT_EQ(mapping.z, 0.0f) << "a flat axis maps to 0, not infinity";
    // The 1 added under the root keeps this finite even for a box shrunk to a point; here it is 1
    // / sqrt(21), about 0.218.
    EXPECT_NEAR(mapping.w, 1.0f / std::sqrt(16.0f + 4.0f + 1.0f), 1e-6f);
    EXPECT_EQ(templ->projectionBlock[1].x, 1.0f) << "rows 1 and 2 keep their start";
    EXPECT_EQ(templ->projectionBlock[2].w, 1.0f);

    setParticleSunDirection(Vec3());
    system->update(0.01f);
    EXPECT_NEAR(templ->projectionBlock[0].z, 0.0f, 1e-6f) << "no sun: the centre itself";
}

// Spawning adds the particle whatever its lifetime; death is decided in update(), and there even a
// step of zero length is enough, as age 0 already equals life 0.
TEST_F(ParticleSystemTest, NoLifeDiesAtTheFirstUpdate)
{
    templ->timeToLive = RandomDistribution(0, 0.0f, 0.0f, false);
    system->spawn(Vec3(), Vec3(), 0.0f);
    EXPECT_EQ(system->getParticleCount(), 1u);
    system->update(0.0f);
    EXPECT_EQ(system->getParticleCount(), 0u);
    // A normal draw below zero is no life either.
    templ->timeToLive = RandomDistribution(0, -3.0f, 0.0f, false);
    system->spawn(Vec3(), Vec3(), 0.0f);
    system->update(0.01f);
    EXPECT_EQ(system->getParticleCount(), 0u);
}

TEST(ParticleCurves, SamplesAndInterpolation)
{
    const OverTimeDistribution flat(3.5f);
    for (float x : {0.0f, 12.3f, 50.0f, 99.9f, 100.0f})
        EXPECT_FLOAT_EQ(flat.at(x), 3.5f) << x;
    OverTimeDistribution curve(0.0f);
    // setSample() also marks the sample in setPoints, 32 to a word: 99 = 3 x 32 + 3 is bit 3 of
    // word 3. The constructor's fill value marks nothing, which is why word 0 later holds bit 10
    // alone.
    curve.setSample(99, 2.0f);
    curve.setSample(100, 4.0f);
    curve.setSample(10, 1.0f);
    EXPECT_FLOAT_EQ(curve.at(99.5f), 3.0f);
    // Sample 9 still has the fill value 0 and sample 10 is 1, so halfway gives 0.5.
    EXPECT_FLOAT_EQ(curve.at(9.5f), 0.5f);
    EXPECT_FLOAT_EQ(curve.at(10.0f), 1.0f);
    EXPECT_EQ(curve.setPoints[3], 1u << 3 | 1u << 4) << "samples 99 and 100";
    EXPECT_EQ(curve.setPoints[0], 1u << 10);
    curve.setSample(101, 9.0f); // past the end: ignored
    EXPECT_FLOAT_EQ(curve.at(100.0f), 4.0f);
}

TEST(ParticleRandom, RandomSignFlipsAboutHalf)
{
    RandomGenerator generator;
    const RandomDistribution signedConstant(0, 3.0f, 0.0f, true);
    int positive = 0;
    for (int i = 0; i < 1000; ++i)
    {
        const float v = signedConstant.draw(generator);
        ASSERT_TRUE(v == 3.0f || v == -3.0f) << v;
        positive += v > 0 ? 1 : 0;
    }
    // For a fair sign the count has mean 500 and a standard deviation near 16, so these limits lie
    // over six deviations out and chance failures are negligible.
    EXPECT_GT(positive, 400);
    EXPECT_LT(positive, 600);
    const RandomDistribution plain(0, 3.0f, 0.0f, false);
    EXPECT_FLOAT_EQ(plain.draw(generator), 3.0f);
}

// The grid is the smallest square with room for the frames: 9 fit in 3 x 3, while 10 need 4 x 4
// and leave cells empty. No frames means no grid.
TEST(ParticleAnimation, GridHoldsEveryFrame)
{
    struct Case
    {
        u32 frames;
        i32 cells;
    };
    for (const Case c :
         {Case{0, 0}, Case{1, 1}, Case{4, 2}, Case{8, 3}, Case{9, 3}, Case{10, 4}, Case{16, 4}, Case{17, 5}})
        EXPECT_EQ(animationGridCellsPerRow(c.frames), c.cells) << c.frames;
}

TEST_F(ParticleSystemTest, ColourFromTheCurvesAndOffsets)
{
    templ->timeToLive = RandomDistribution(0, 2.0f, 0.0f, false);
    templ->brightnessOffset = RandomDistribution(0, 100.0f, 0.0f, false);
    auto& c = templ->colorRGBAOverTime.channels;
    c[0] = OverTimeDistribution(200.0f);
    c[1] = OverTimeDistribution(10.0f);
    c[2] = OverTimeDistribution(0.0f);
    c[3] = OverTimeDistribution(128.0f);
    // The last argument is the particle's colour position from 0 to 1; 0.5 corresponds to sample
    // 50 and matters only once the template has a static colour.
    system->spawn(Vec3(), Vec3(), 0.5f);
    u32 argb = 0;
    ASSERT_TRUE(system->particleColor(first(), argb));
    // The brightness offset is added to red, green and blue but not to alpha: green 10 + 100 =
    // 0x6E, blue 0 + 100 = 0x64, alpha stays 128 = 0x80.
    EXPECT_EQ(argb, 0x80FF6E64u) << std::hex << argb; // red 300 held at 255

    templ->hasStaticColor = true;
    c[0].setSample(50, 20.0f);
    ASSERT_TRUE(system->particleColor(first(), argb));
    EXPECT_EQ(argb, 0x80140A00u) << "read at the colour position, without the offset";

    // Set before the spawn because a particle takes the scale at birth; those already alive keep
    // theirs.
    system->setAlphaScale(0.0625f);
    system->spawn(Vec3(), Vec3(), 0.0f); // alpha 128 x 1/16 = 8: too faint
    ASSERT_FALSE(system->particleColor(*system->getParticles().back(), argb));
}

// Each channel is clamped to 0 .. 255 and its whole part kept, read between two samples, at
// the last sample, with the brightness offset, and not a number as 0.
TEST_F(ParticleSystemTest, ColourChannelsAreClampedAndCutToWholeNumbersAtEveryPlace)
{
    templ->timeToLive = RandomDistribution(0, 2.0f, 0.0f, false);
    templ->brightnessOffset = RandomDistribution(0, -20.0f, 0.0f, false);
    auto& c = templ->colorRGBAOverTime.channels;
    c[0] = OverTimeDistribution(100.0f);
    c[1] = OverTimeDistribution(147.9f);
    c[2] = OverTimeDistribution(10.0f);
    c[3] = OverTimeDistribution(200.0f);
    c[0].setSample(10, 100.0f);
    c[0].setSample(11, 200.0f);
    c[2].setSample(40, std::numeric_limits<float>::quiet_NaN());
    c[2].setSample(100, std::numeric_limits<float>::infinity());
    c[3].setSample(100, 300.0f);
    system->spawn(Vec3(), Vec3(), 0.5f);
    struct Case
    {
        f32 percent;
        u32 argb;
        const char* what;
    };
    // Alpha takes no offset, so 200 stays 0xC8. Between samples 10 and 11 red is 100 + 0.25 x 100
    // = 125, less 20 gives 105 = 0x69; elsewhere it is 100 - 20 = 80 = 0x50.
    for (const Case k : {Case{10.25f, 0xC8697F00u, "red 125 - 20, green 127.9 cut, blue 10 - 20 held at 0"},
                         Case{40.0f, 0xC8507F00u, "blue not a number: 0"},
                         Case{100.0f, 0xFF507FFFu, "the last samples: alpha 300 and blue beyond any: 255"},
                         Case{250.0f, 0xFF507FFFu, "past the end the last samples hold"},
                         Case{-3.0f, 0xC8507F00u, "before the start the first samples hold"}})
    {
        u32 argb = 0;
        // This overload takes the place on the curves in percent directly, so the particle's age
        // need not be advanced.
        ASSERT_TRUE(system->particleColor(first(), k.percent, argb)) << k.what;
        EXPECT_EQ(argb, k.argb) << k.what << ": " << std::hex << argb;
    }
}

TEST_F(ParticleSystemTest, BoxFollowsTheParticles)
{
    templ->gravityModifier = RandomDistribution(0, 0.0f, 0.0f, false);
    templ->size = RandomDistribution(0, 2.0f, 0.0f, false);
    system->spawn(Vec3(10, 0, 0), Vec3(), 0.0f);
    system->spawn(Vec3(20, 4, 0), Vec3(), 0.0f);
    system->update(0.01f);
    // Centre (15, 2, 0); half extents 5, 2, 0 grown by half the size (1).
    const Vec4& t = system->getTransform().rows[3];
    EXPECT_FLOAT_EQ(t.x, 15.0f);
    EXPECT_FLOAT_EQ(t.y, 2.0f);
    // The box is relative to the transform's position, not in world coordinates: 5 + 1 = 6 here,
    // and -2 - 1 = -3 for y.
    EXPECT_FLOAT_EQ(system->getBoundingBox().max.x, 6.0f);
    EXPECT_FLOAT_EQ(system->getBoundingBox().min.y, -3.0f);
    EXPECT_FLOAT_EQ(system->getBoundingBox().max.z, 1.0f);
    // The box corner lies sqrt(36 + 9 + 1) = 6.78 from the centre, so a radius equal to the
    // longest half extent would cut it off.
    EXPECT_GT(system->getRadius(), 6.0f);
}

TEST_F(ParticleSystemTest, AttachedParticlesStayAtTheEmitter)
{
    templ->attachedToEmitter = true;
    system->setPosition(Vec3(1, 2, 3));
    // Both the spawn position and the velocity must have no effect, nor may the default gravity
    // pull the particle away during the two seconds that follow.
    system->spawn(Vec3(50, 50, 50), Vec3(0, 30, 0), 0.0f);
    for (int i = 0; i < 20; ++i)
        system->update(0.1f);
    ASSERT_EQ(system->getParticleCount(), 1u);
    EXPECT_EQ(first().position, Vec3(1, 2, 3));
}

TEST_F(ParticleSystemTest, ReleasingTheGeometryReturnsItsParticles)
{
    for (int i = 0; i < 3000; ++i) // beyond one pool chunk
        system->spawn(Vec3(), Vec3(), 0.0f);
    EXPECT_EQ(getLiveParticleCount(), liveBefore + 3000);
    // The template lists the geometries made from it; the geometry leaves that list when its last
    // reference goes.
    ASSERT_EQ(templ->geometries.size(), 1u);
    system->release();
    // Keeps TearDown() from releasing it a second time.
    system = nullptr;
    EXPECT_EQ(getLiveParticleCount(), liveBefore);
    EXPECT_TRUE(templ->geometries.empty());
}

TEST(ParticleTemplate, NoTextureNoGeometry)
{
    auto* t = new ParticleSystemTemplate;
    EXPECT_EQ(t->getClassId(), 142955520u);
    EXPECT_EQ(t->queryInterface(IGeometryTemplate::IID), t);
    // Setting the count by hand makes the template animated and records that the frames come from
    // this count rather than from a volume texture's depth.
    t->setNumAnimationFrames(10);
    EXPECT_TRUE(t->animatedTexture);
    EXPECT_TRUE(t->framesFromCount);
    // A texture that cannot be loaded leaves the template without one, and createGeometry() then
    // returns null. The fixture avoids this check by constructing its geometry directly.
    t->setTexture("does_not_exist.tga");
    EXPECT_EQ(t->createGeometry(), nullptr);
    t->release();
}
} // namespace
} // namespace vesk::tyr3::geom
