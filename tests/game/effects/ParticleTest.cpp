// Mesh particles: drawn values, flight under gravity and drag through their point physics
// node, size and alpha on their curves, and removal at the end of their life.
#include "EffectsTestSupport.h"

#include "game/effects/Particle.h"
#include "geom/mesh/StandardMeshGeometry.h"
#include "geom/mesh/StandardMeshTemplate.h"
#include "geom/templates/GeometryTemplateManager.h"
#include "support/LogCapture.h"
#include "world/PhysicsInterfaces.h"
#include "world/physics/PhysicsSystem.h"

#include <algorithm>
#include <cmath>

using namespace vesk::tyr3;
using namespace vesk::tyr3::world;

namespace
{
// A StandardMesh geometry of an empty mesh, half a unit round for the drag.
class DebrisGeometry final : public geom::StandardMeshGeometry
{
public:
    using StandardMeshGeometry::StandardMeshGeometry;
    // The mesh is empty, so the radius is fixed here. The test checks it against the particle's
    // radius and passes the same 0.5 to PointReference, where the drag area becomes pi * 0.25,
    // about 0.785.
    float getRadius() override { return 0.5f; }
};

// A mesh template whose instances are debris geometries.
class DebrisTemplate final : public RefCounted<geom::IGeometryTemplate>
{
public:
    IBase* queryInterface(u32 iid) override
    {
        return iid == IBase::IID || iid == geom::IGeometryTemplate::IID ? this : nullptr;
    }
    u32 getClassId() override { return 99301; }
    void setName(const std::string& n) override { name = n; }
    const std::string& getName() override { return name; }
    // Each call makes a new geometry, and all of them stand on the one mesh this template holds.
    geom::IGeometry* createGeometry() override { return new DebrisGeometry(mesh.get()); }

    std::string name;
    RefPtr<geom::StandardMeshTemplate> mesh{new geom::StandardMeshTemplate};
};

class Particles : public effectstest::EffectsFixture
{
protected:
    // Registers the mesh under "MRMMesh:Debris", while the particle settings name it plainly
    // "Debris". A test that uses that mesh gets null from meshOf if the two names stop matching.
    Particles()
    {
        RefPtr<DebrisTemplate> debris(new DebrisTemplate);
        geom::geometryTemplateManager()->addTemplate(debris.get(), "MRMMesh:Debris");
    }

    // The created template is the active one, so the settings lines that follow apply to it. The
    // name is fixed, so a test that calls this twice has to remove the first template before.
    ParticleTemplate* particleTemplate(const std::string& settings)
    {
        run("ObjectTemplate.create Particle spark\n" + settings);
        return static_cast<ParticleTemplate*>(templates().findTemplate("spark"));
    }
    static IPhysicsNode* nodeOf(IObject* o)
    {
        return interfaceCast<IPhysicsNode>(o->getComponent(ComponentId::PhysicsNode, IPhysicsNode::IID));
    }
    // Asks for the standard mesh interface itself, which is what makes the cast right. The answer
    // is null for a particle without such a mesh, so callers check it before use.
    static geom::StandardMeshGeometry* meshOf(IObject* o)
    {
        return static_cast<geom::StandardMeshGeometry*>(
            o->getComponent(ComponentId::Geometry, geom::IID_StandardMeshGeometry));
    }
    testsupport::LogCapture log;
};

// The point node's step: drag on the owner's radius, four sub-steps, then gravity for the
// next step.
struct PointReference
{
    // The force acts on a mass of one and is carried from step to step. It starts at zero, so the
    // first step feels only drag and gravity comes in with the second.
    Vec3 position, velocity, force;
    void step(float dt, float drag, float gravityModifier, float radius)
    {
        // Drag works on the velocity relative to the wind and is added to the force left by the
        // last step. In still air the first step has 3 * pi * 0.25 * 0.5, about 1.178 against x,
        // which over 0.125 s takes the speed from 3 to about 2.853.
        if (drag > 0.0f)
            force -= (velocity - physics::physicsWind()) * (3.14159265f * radius * radius * drag / 1.0f);
        const float h = dt * 0.25f;
        for (int i = 0; i < 4; ++i)
        {
            // Velocity moves before position in each sub-step. A constant force f therefore adds
            // 10 f h² to the way over the four, where the exact integral gives 8 f h²; the other
            // order or another number of sub-steps would leave the test's tolerance.
            velocity += force * h;
            position += velocity * h;
        }
        // Replaces the force instead of adding to it, so the drag of this step is spent and the
        // modifier of this frame acts in the next one.
        force = Vec3(0.0f, physics::physicsGravity() * gravityModifier, 0.0f);
    }
};

TEST_F(Particles, AMeshParticleFliesScalesFadesAndIsGone)
{
    // Each drawn value is multiplied by its curve: size runs from 1.5 towards 4.5, the gravity
    // modifier from 2 towards 1 and drag from 0.5 towards 1.5. CRD_NONE keeps the drawn values
    // fixed, so they can be worked out below.
    ParticleTemplate* t = particleTemplate("ObjectTemplate.mesh Debris\n"
                                           "ObjectTemplate.timeToLive CRD_NONE/1/0/0\n"
                                           "ObjectTemplate.gravityModifier CRD_NONE/2/0/0\n"
                                           "ObjectTemplate.drag CRD_NONE/0.5/0/0\n"
                                           "ObjectTemplate.sizeModifier 1/0/2\n"
                                           "ObjectTemplate.size CRD_NONE/1.5/0/0\n"
                                           "ObjectTemplate.sizeOverTime 0/1|100/3\n"
                                           "ObjectTemplate.alphaOverTime 0/1|100/0\n"
                                           "ObjectTemplate.gravityModifierOverTime 0/1|100/0.5\n"
                                           "ObjectTemplate.dragOverTime 0/1|100/3");
    ASSERT_NE(t, nullptr);
    // Taken before the creation, so the test compares differences and does not depend on particles
    // that already live.
    const u32 liveBefore = Particle::getLiveCount();
    auto* p = static_cast<Particle*>(t->createObject());
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(Particle::getLiveCount(), liveBefore + 1);
    EXPECT_TRUE(p->flags & ObjectFlags::HasUpdate);
    EXPECT_FALSE(p->flags & ObjectFlags::HasCollision);
    p->setAbsolutePosition(Vec3(0.0f, 10.0f, 0.0f));
    p->init();
    IPhysicsNode* node = nodeOf(p);
    geom::StandardMeshGeometry* mesh = meshOf(p);
    ASSERT_NE(node, nullptr);
    ASSERT_NE(mesh, nullptr);
    EXPECT_FLOAT_EQ(node->getDrag(), 0.5f) << "the drawn drag from creation on";
    // Has to equal the start velocity of the reference below, or the two paths part from the first
    // step.
    node->setVelocity(Vec3(3.0f, 4.0f, 0.0f));
    IPhysicsNodeManager* nodes = physics::physicsNodeManager();
    ASSERT_NE(nodes, nullptr);

    PointReference reference{Vec3(0.0f, 10.0f, 0.0f), Vec3(3.0f, 4.0f, 0.0f), Vec3()};
    // An eighth is exact in binary, so eight steps add up to exactly one second and the life ends
    // in the eighth update, not one later through rounding.
    const float dt = 0.125f;
    for (int frame = 0; frame < 8; ++frame)
    {
        SCOPED_TRACE(frame);
        // The curves are read at the age before the step is added: 0 percent in the first frame,
        // 87.5 in the last.
        const float percent = frame * 12.5f;
        ASSERT_FALSE(p->isRemoved());
        // The particle's update comes before the node's, because it hands the node the drag and
        // gravity modifier of this frame. The other way round the node would move with the values
        // of the frame before.
        p->update(dt, 0);
        // Scale: s on x, 1 on y (modifier 0), 2 s on z.
        const float s = (1.0f + 2.0f * percent / 100.0f) * 1.5f;
        // In frame 4, at 50 percent, the curve gives 2 and s is 3, so the mesh is scaled to 3, 1
        // and 6.
        EXPECT_NEAR(mesh->getScale().x, s, 1e-5f);
        EXPECT_FLOAT_EQ(mesh->getScale().y, 1.0f);
        EXPECT_NEAR(mesh->getScale().z, 2.0f * s, 1e-5f);
        // Alpha: the first frame is fully opaque and passes nothing; then it fades.
        const u8 alpha = u8(std::clamp((1.0f - percent / 100.0f) * 255.0f, 0.0f, 255.0f));
        // The alpha is cut, not rounded: 12.5 percent gives 223.125 and so 223.
        EXPECT_EQ(mesh->getAlpha(), alpha);
        const float gravityModifier = (1.0f - 0.5f * percent / 100.0f) * 2.0f;
        const float drag = (1.0f + 2.0f * percent / 100.0f) * 0.5f;
        EXPECT_NEAR(node->getDrag(), drag, 1e-5f);
        // The eighth update still sets scale, alpha and drag but also removes the particle, so
        // node and reference take only seven steps.
        if (p->isRemoved()) break;
        nodes->updateNodes(dt, 0, node);
        // The reference is given 0.5 outright; with another radius the drag would differ and the
        // position checks would fail without showing why.
        ASSERT_FLOAT_EQ(p->getRadius(), 0.5f);
        reference.step(dt, drag, gravityModifier, 0.5f);
        const Vec3& at = *p->getAbsolutePosition();
        EXPECT_NEAR(at.x, reference.position.x, 1e-4f);
        EXPECT_NEAR(at.y, reference.position.y, 1e-4f);
        EXPECT_NEAR(at.z, reference.position.z, 1e-4f);
    }
    // Gravity pulled it down from the first steps on, the drag slowed it along x.
    EXPECT_LT(reference.velocity.x, 3.0f);
    EXPECT_LT(reference.velocity.y, 4.0f);
    EXPECT_TRUE(p->isRemoved()) << "the eighth update reaches the end of the one-second life";
    // A removed particle is only marked and can still be read above; the live count is compared
    // after the removals have been carried out.
    objects().processRemovals();
    EXPECT_EQ(Particle::getLiveCount(), liveBefore);
}

TEST_F(Particles, TheFourValuesAreDrawnInOrder)
{
    // The generator is shared by the whole process, so its state is put back at the end and the
    // fixed seed does not reach later tests.
    const i32 saved = globalRandomGenerator.getState();
    ParticleTemplate* t = particleTemplate("ObjectTemplate.timeToLive CRD_UNIFORM/1/2/0\n"
                                           "ObjectTemplate.size CRD_NONE/3/0/1\n"
                                           "ObjectTemplate.gravityModifier CRD_EXPONENTIAL/1/0/0\n"
                                           "ObjectTemplate.drag CRD_UNIFORM/0/1/0");
    ASSERT_NE(t, nullptr);
    RandomGenerator expected(12345);
    globalRandomGenerator.setState(12345);
    // These draws follow the order in which a particle draws on creation. Both sides start from
    // seed 12345 and use the same function, so the values must be equal to the bit; swapping two
    // draws would give each the other's random number.
    const float life = drawDistribution(t->timeToLive, expected);
    const float size = drawDistribution(t->size, expected);
    const float gravity = drawDistribution(t->gravityModifier, expected);
    const float drag = drawDistribution(t->drag, expected);
    auto* p = static_cast<Particle*>(t->createObject());
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->getTimeToLive(), life);
    EXPECT_EQ(p->getSize(), size);
    EXPECT_EQ(p->getGravityModifier(), gravity);
    EXPECT_EQ(p->getDrag(), drag);
    // Equal end states show that the creation drew no number besides these four.
    EXPECT_EQ(globalRandomGenerator.getState(), expected.getState());
    p->remove();
    globalRandomGenerator.setState(saved);
}

TEST_F(Particles, ALifeOfZeroOrBelowEndsAtTheFirstUpdate)
{
    for (const char* life : {"CRD_NONE/0/0/0", "CRD_NONE/-1/0/0"})
    {
        SCOPED_TRACE(life);
        // Every round creates the same template name again, so the one of the round before is
        // removed first.
        templates().removeAllTemplates();
        ParticleTemplate* t = particleTemplate(std::string("ObjectTemplate.timeToLive ") + life +
                                               "\nObjectTemplate.alphaOverTime 0/1|100/0");
        ASSERT_NE(t, nullptr);
        IObject* p = t->createObject();
        ASSERT_NE(p, nullptr);
        p->init();
        p->update(0.1f, 0);
        EXPECT_TRUE(p->isRemoved());
    }
}

TEST_F(Particles, CurvePositionsOfAnEvenLife)
{
    // A life of 2 s in steps of 0.5 s reads the curves at 0, 25, 50 and 75 percent.
    ParticleTemplate* t = particleTemplate("ObjectTemplate.mesh Debris\n"
                                           "ObjectTemplate.timeToLive CRD_NONE/2/0/0\n"
                                           "ObjectTemplate.alphaOverTime 0/0|100/1");
    ASSERT_NE(t, nullptr);
    IObject* p = t->createObject();
    ASSERT_NE(p, nullptr);
    p->init();
    geom::StandardMeshGeometry* mesh = meshOf(p);
    ASSERT_NE(mesh, nullptr);
    for (int step = 0; step < 4; ++step)
    {
        EXPECT_FALSE(p->isRemoved()) << step;
        p->update(0.5f, 0);
        // The four updates give 0, 63, 127 and 191: the age before each step sets the percentage,
        // and the fraction is cut, as in 63.75. The full 255 is never reached, because the fourth
        // update ends the life.
        EXPECT_EQ(mesh->getAlpha(), u8(step * 0.25f * 255.0f)) << step;
    }
    EXPECT_TRUE(p->isRemoved());
}

TEST_F(Particles, WithoutAMeshEverythingButSizeAndAlphaRuns)
{
    // No geometry is registered under this name. Size modifier and alpha curve are set all the
    // same, so the updates run with values that have no mesh to go to.
    ParticleTemplate* t = particleTemplate("ObjectTemplate.mesh Missing\n"
                                           "ObjectTemplate.timeToLive CRD_NONE/1/0/0\n"
                                           "ObjectTemplate.sizeModifier 1/1/1\n"
                                           "ObjectTemplate.alphaOverTime 0/1|100/0");
    ASSERT_NE(t, nullptr);
    IObject* p = t->createObject();
    ASSERT_NE(p, nullptr);
    p->init();
    EXPECT_EQ(p->getComponent(ComponentId::Geometry, geom::IGeometry::IID), nullptr);
    EXPECT_NE(nodeOf(p), nullptr);
    p->update(0.6f, 0);
    // The two steps add up to 1.2 s, past the life of one second, so ageing does not depend on a
    // mesh.
    p->update(0.6f, 0);
    EXPECT_TRUE(p->isRemoved());
}
} // namespace
