// The sample level's tank and its AI template: the tank's Physical plug-in learns its values
// from the first tank made while the AI runs, never from a later one.
#include "GameObjectTestSupport.h"
#include "PhysicsTestSupport.h"

#include "ai/AILifecycle.h"
#include "ai/AIModule.h"
#include "ai/AITemplate.h"
#include "ai/AITemplateManagers.h"
#include "ai/AITemplatePlugIn.h"
#include "ai/AiPhysicalInstance.h"
#include "ai/AiUnit.h"
#include "foundation/ClassRegistry.h"
#include "support/LogCapture.h"
#include "world/ObjectGeometry.h"
#include "world/PhysicsInterfaces.h"
#include "world/SimpleObjectTemplate.h"

#include <gtest/gtest.h>

using namespace vesk::tyr3;
using namespace vesk::tyr3::ai;

namespace
{
// Fixture that gives each test a restarted AI, box geometry in place of the tank's meshes and the
// sample level's tank scripts, and puts the geometry source back afterwards.
class AiSampleTankTest : public gameobjecttest::GameObjectFixture
{
protected:
    // Boxes for the tank's meshes: a hull of 3 x 0.8 x 6.8.
    class Boxes final : public world::IGeometrySource
    {
    public:
        // Answers for the hull and wheel names alone; any other name gets false and leaves the
        // object without geometry from here.
        bool attachGeometry(world::IObject* o, const std::string& name) override
        {
            if (name != "Tank" && name != "TankWheel") return false;
            // The vectors are half extents: 1.5, 0.4 and 3.4 double to the 3 x 0.8 x 6.8 hull that
            // the volume check multiplies out.
            auto* cube = new physicstest::CubeGeometry(name == "Tank" ? Vec3(1.5f, 0.4f, 3.4f)
                                                                      : Vec3(0.15f, 0.35f, 0.35f));
            o->setComponent(world::ComponentId::Geometry, cube);
            cube->release();
            return true;
        }
    };

    void SetUp() override
    {
        // A function-local static runs the lambda once per process, so the module is registered
        // and initialised by the first test alone and later ones reuse the result.
        static const bool registered = []
        {
            classRegistry().registerModule(aiModule());
            return aiModule()->init();
        }();
        ASSERT_TRUE(registered);
        // Stopping before starting drops AI state left by an earlier test; a plug-in that had
        // already learned would spoil the first-tank check.
        shutdownAI();
        startAI();
        initAI(0);
        // Read before the boxes are installed, since TearDown needs the old source to restore.
        previousSource = world::objectGeometrySource();
        world::setObjectGeometrySource(&boxes);
        useShippedData();
        ASSERT_TRUE(runShipped("Kv2031/Levels/Sample/objects/Tank.con"));
        ASSERT_TRUE(runShipped("Kv2031/Levels/Sample/objects/ai/Templates.con"));
    }
    void TearDown() override
    {
        // The boxes are a member of the fixture, so the global pointer must let go of them before
        // the fixture is destroyed.
        world::setObjectGeometrySource(previousSource);
        shutdownAI();
        startAI();
    }

    // Places the object before init, because init is the step that triggers the learning; returns
    // null when no object could be made.
    world::IObject* tank(world::IObjectTemplate* t, const Vec3& at)
    {
        world::IObject* o = makeObject(t);
        if (!o) return nullptr;
        o->setAbsolutePosition(at);
        o->init();
        return o;
    }

    Boxes boxes;
    world::IGeometrySource* previousSource = nullptr;
};

TEST_F(AiSampleTankTest, ThePhysicalPlugInLearnsFromTheFirstTankOnly)
{
    ASSERT_NE(getAITemplateManager(), nullptr);
    AITemplate* aiTank = getAITemplateManager()->find("Tank");
    ASSERT_NE(aiTank, nullptr);
    auto* physical = dynamic_cast<PhysicalPlugIn*>(aiTank->getPlugIn(AiPlugInType::Physical));
    ASSERT_NE(physical, nullptr);
    auto* t = dynamic_cast<world::SimpleObjectTemplate*>(findTemplate("Tank"));
    ASSERT_NE(t, nullptr);
    // The sample tank template names no AI template yet: the test names it.
    t->getSettings().aiTemplate = "Tank";
    // Pins the starting state, so the true value seen later can only come from the first tank.
    EXPECT_FALSE(physical->physicalLearned);

    world::IObject* first = tank(t, Vec3(0, 2, 0));
    ASSERT_NE(first, nullptr);
    AiUnit* unit = AiUnit::of(first);
    ASSERT_NE(unit, nullptr);
    auto* instance = static_cast<AiPhysicalInstance*>(unit->getInstance(AiPlugInType::Physical));
    ASSERT_NE(instance, nullptr);
    EXPECT_TRUE(physical->physicalLearned) << "learned when the vehicle's init ends";
    EXPECT_EQ(physical->armourValue, PhysicalPlugIn::NoArmourValue) << "the sample tank has no armour";
    EXPECT_EQ(physical->mass, 1.0f) << "the template's mass";
    // 3 x 0.8 x 6.8 is 16.32, the hull alone: the wheels' boxes add nothing.
    EXPECT_FLOAT_EQ(physical->volume, 3.0f * 0.8f * 6.8f) << "the hull's box";
    EXPECT_FLOAT_EQ(physical->boundingRadius, instance->getBoundingRadius());
    // 3.4 is the hull's half length, a loose lower bound; its corners lie about 3.74 from the
    // centre.
    EXPECT_GT(physical->boundingRadius, 3.4f);
    const f32 learned[] = {physical->mass, physical->armourValue, physical->volume, physical->boundingRadius};

    // A heavier second tank: nothing learned changes.
    t->getSettings().mass = 50.0f;
    world::IObject* second = tank(t, Vec3(20, 2, 0));
    ASSERT_NE(second, nullptr);
    ASSERT_NE(AiUnit::of(second), nullptr);
    auto* node = interfaceCast<world::IPhysicsNode>(
        second->getComponent(world::ComponentId::PhysicsNode, world::IPhysicsNode::IID));
    ASSERT_NE(node, nullptr);
    // Shows that the new mass did reach the second tank, so an unchanged plug-in is not just the
    // result of an ignored setting.
    EXPECT_EQ(node->getMass(), 50.0f);
    // Same order as the first snapshot, as the loop compares by index, and exactly, because the
    // values must not be written again.
    const f32 after[] = {physical->mass, physical->armourValue, physical->volume, physical->boundingRadius};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(after[i], learned[i]) << "value " << i << " (mass, armour, volume, radius)";
}
} // namespace
