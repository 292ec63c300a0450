// The sample level's tank and soldier with their AI templates: the tank's Physical plug-in learns
// its values from the first tank made while the AI runs, never from a later one; the AI world
// finds aim points on the soldier's skeleton.
#include "GameObjectTestSupport.h"
#include "PhysicsTestSupport.h"

#include "ai/AILifecycle.h"
#include "ai/AIModule.h"
#include "ai/AITemplate.h"
#include "ai/AITemplateManagers.h"
#include "ai/AITemplatePlugIn.h"
#include "ai/AiPhysicalInstance.h"
#include "ai/AiUnit.h"
#include "ai/AiWorld.h"
#include "foundation/ClassRegistry.h"
#include "game/soldier/KVSoldier.h"
#include "geom/animation/Skeleton.h"
#include "support/LogCapture.h"
#include "world/ObjectGeometry.h"
#include "world/PhysicsInterfaces.h"
#include "world/SimpleObjectTemplate.h"

#include <gtest/gtest.h>

using namespace vesk::tyr3;
using namespace vesk::tyr3::ai;

namespace
{
class AiSampleObjectsTest : public gameobjecttest::GameObjectFixture
{
protected:
    void SetUp() override
    {
        static const bool registered = []
        {
            classRegistry().registerModule(aiModule());
            return aiModule()->init();
        }();
        ASSERT_TRUE(registered);
        shutdownAI();
        startAI();
        initAI(0);
        previousSource = world::objectGeometrySource();
        world::setObjectGeometrySource(&boxes);
        useShippedData();
        ASSERT_TRUE(runShipped("Kv2031/Levels/Sample/objects/Tank.con"));
        ASSERT_TRUE(runShipped("Kv2031/Levels/Sample/objects/ai/Templates.con"));
    }
    void TearDown() override
    {
        if (soldierTemplate) soldierTemplate->getSettings().aiTemplate.clear();
        world::setObjectGeometrySource(previousSource);
        shutdownAI();
        startAI();
    }

    // An object of the template placed at at and initialised.
    world::IObject* place(world::IObjectTemplate* t, const Vec3& at)
    {
        world::IObject* o = makeObject(t);
        if (!o) return nullptr;
        o->setAbsolutePosition(at);
        o->init();
        return o;
    }

    // The sample soldier placed at at, its template naming its AI template until the test ends.
    kv::game::KVSoldier* placeSampleSoldier(const Vec3& at)
    {
        const std::vector<std::string> errors = loadSampleSoldier();
        if (!errors.empty())
        {
            ADD_FAILURE() << errors.front();
            return nullptr;
        }
        soldierTemplate = dynamic_cast<world::SimpleObjectTemplate*>(findTemplate("kv_soldier"));
        if (!soldierTemplate)
        {
            ADD_FAILURE() << "no template kv_soldier";
            return nullptr;
        }
        soldierTemplate->getSettings().aiTemplate = "kv_soldier";
        return dynamic_cast<kv::game::KVSoldier*>(place(soldierTemplate, at));
    }

    world::SimpleObjectTemplate* soldierTemplate = nullptr;
    physicstest::CubeGeometrySource boxes; // the hull: 3 x 0.8 x 6.8
    world::IGeometrySource* previousSource = nullptr;
};

TEST_F(AiSampleObjectsTest, ThePhysicalPlugInLearnsFromTheFirstTankOnly)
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
    EXPECT_FALSE(physical->physicalLearned);

    world::IObject* first = place(t, Vec3(0, 2, 0));
    ASSERT_NE(first, nullptr);
    AiUnit* unit = AiUnit::of(first);
    ASSERT_NE(unit, nullptr);
    auto* instance = static_cast<AiPhysicalInstance*>(unit->getInstance(AiPlugInType::Physical));
    ASSERT_NE(instance, nullptr);
    EXPECT_TRUE(physical->physicalLearned) << "learned when the vehicle's init ends";
    EXPECT_EQ(physical->armourValue, 300.0f) << "the sample tank's hit points";
    EXPECT_EQ(physical->mass, 1.0f) << "the template's mass";
    EXPECT_FLOAT_EQ(physical->volume, 3.0f * 0.8f * 6.8f) << "the hull's box";
    EXPECT_FLOAT_EQ(physical->boundingRadius, instance->getBoundingRadius());
    EXPECT_GT(physical->boundingRadius, 3.4f);
    const f32 learned[] = {physical->mass, physical->armourValue, physical->volume, physical->boundingRadius};

    // A heavier second tank: nothing learned changes.
    t->getSettings().mass = 50.0f;
    world::IObject* second = place(t, Vec3(20, 2, 0));
    ASSERT_NE(second, nullptr);
    ASSERT_NE(AiUnit::of(second), nullptr);
    auto* node = interfaceCast<world::IPhysicsNode>(
        second->getComponent(world::ComponentId::PhysicsNode, world::IPhysicsNode::IID));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->getMass(), 50.0f);
    const f32 after[] = {physical->mass, physical->armourValue, physical->volume, physical->boundingRadius};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(after[i], learned[i]) << "value " << i << " (mass, armour, volume, radius)";
}

TEST_F(AiSampleObjectsTest, SkeletonPointsLieOnTheSoldiersBones)
{
    kv::game::KVSoldier* soldier = placeSampleSoldier(Vec3(5, 0.9f, 7));
    ASSERT_NE(soldier, nullptr);
    AiUnit* unit = AiUnit::of(soldier);
    ASSERT_NE(unit, nullptr);
    geom::Skeleton* skeleton = soldier->getSkeleton();
    ASSERT_NE(skeleton, nullptr);
    const u32 bones = skeleton->getBoneCount();
    ASSERT_GT(bones, 1u);
    IAiWorld* w = aiWorld();
    ASSERT_NE(w, nullptr);

    Vec3 point(9, 9, 9);
    EXPECT_FALSE(w->getSkeletonPoint(point, i32(bones), unit)) << "one past the last bone";
    EXPECT_FALSE(w->getSkeletonPoint(point, -1, unit));
    EXPECT_EQ(point, Vec3(9, 9, 9));
    ASSERT_TRUE(w->getSkeletonPoint(point, i32(bones - 1), unit));
    Vec3 expected;
    soldier->getAbsoluteMatrix()->transformPoint(skeleton->getBones()[bones - 1].worldPosition(), expected);
    EXPECT_EQ(point, expected) << "the bone in the soldier's frame, placed in the world";

    i32 bone = -1;
    ASSERT_TRUE(w->getRandomSkeletonPoint(point, bone, unit));
    EXPECT_GE(bone, 0);
    EXPECT_LT(bone, i32(bones));
    soldier->getAbsoluteMatrix()->transformPoint(skeleton->getBones()[bone].worldPosition(), expected);
    EXPECT_EQ(point, expected);
}
// The soldier's view point per pose comes from its template (Soldier.con's setPoseCameraPos);
// an unknown pose is logged and reads as standing.
TEST_F(AiSampleObjectsTest, PoseOffsetsAreTheSoldierTemplatesViewPoints)
{
    AiUnit* unit = AiUnit::of(placeSampleSoldier(Vec3(5, 0.9f, 7)));
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(unit->getPose(), 1) << "standing";
    const struct
    {
        i32 pose;
        Vec3 offset;
        bool logged;
    } cases[] = {{1, Vec3(0, 0.75f, 0), false}, {2, Vec3(0, 0.2f, 0), false}, {3, Vec3(0, -0.5f, 0.3f), false},
                 {0, Vec3(0, 0.75f, 0), true},  {4, Vec3(0, 0.75f, 0), true}};
    for (const auto& c : cases)
    {
        testsupport::LogCapture log;
        EXPECT_EQ(unit->getPoseOffset(c.pose), c.offset) << "pose " << c.pose;
        EXPECT_EQ(log.contains("Unknown pose used"), c.logged) << "pose " << c.pose;
    }

    AiUnit* tank = AiUnit::of(place(findTemplate("Tank"), Vec3(20, 1, 20)));
    ASSERT_NE(tank, nullptr);
    EXPECT_EQ(tank->getPose(), 0) << "no soldier";
    EXPECT_EQ(tank->getPoseOffset(1), Vec3());
}
} // namespace
