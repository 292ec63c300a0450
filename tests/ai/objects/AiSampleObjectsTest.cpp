// The sample level's tank and soldier with their AI templates: the tank's Physical plug-in learns
// its values from the first tank made while the AI runs, never from a later one; the AI world
// finds aim points on the soldier's skeleton, and a bot looks again at a remembered soldier
// there.
#include "GameObjectTestSupport.h"
#include "PhysicsTestSupport.h"

#include "AIInterfaces/IAIMain.h"
#include "ai/AILifecycle.h"
#include "ai/AIMain.h"
#include "ai/AIModule.h"
#include "ai/AITemplate.h"
#include "ai/AITemplateManagers.h"
#include "ai/AITemplatePlugIn.h"
#include "ai/AiBot.h"
#include "ai/AiHelpers.h"
#include "ai/AiObjectHandle.h"
#include "ai/AiPhysicalInstance.h"
#include "ai/AiUnit.h"
#include "ai/AiWorld.h"
#include "ai/BehaviourSelector.h"
#include "foundation/ClassRegistry.h"
#include "game/soldier/KVSoldier.h"
#include "geom/animation/Skeleton.h"
#include "support/LogCapture.h"
#include "world/NullTerrain.h"
#include "world/ObjectGeometry.h"
#include "world/PhysicsInterfaces.h"
#include "world/SimpleObjectTemplate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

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
// Ground that blocks the sight lines ending at the listed points and keeps the end of every
// line it is asked about.
class SightLineGround final : public geom::NullTerrain
{
public:
    IBase* queryInterface(u32 iid) override
    {
        return iid == geom::ITerrainIntersect::IID ? &part : NullTerrain::queryInterface(iid);
    }
    std::vector<Vec3> blocked;
    std::vector<Vec3> ends;

private:
    struct Part final : geom::ITerrainIntersect
    {
        explicit Part(SightLineGround& g) : g(g) {}
        u32 addRef() override { return g.addRef(); }
        u32 release() override { return g.release(); }
        IBase* queryInterface(u32 iid) override { return g.queryInterface(iid); }
        bool intersectSegment(bool, const Mat4&, const Vec3& start, const Vec3& d, Vec3& normal, Vec3& point,
                              float&, float&, u32*) override
        {
            const Vec3 end = start + d;
            g.ends.push_back(end);
            if (std::find(g.blocked.begin(), g.blocked.end(), end) == g.blocked.end()) return false;
            normal = Vec3(0.0f, 1.0f, 0.0f);
            point = end;
            return true;
        }
        SightLineGround& g;
    } part{*this};
};

// A bot's memory check looks at a remembered soldier at the part point of the entry's part
// index, then, when that line is blocked, at the next part point, which becomes the entry's
// part index (from the first again after the last); the sample it sees is kept in the
// soldier's frame.
TEST_F(AiSampleObjectsTest, ABotLooksAgainAtARememberedSoldierAtHisPartPoints)
{
    kv::game::KVSoldier* soldier = placeSampleSoldier(Vec3(0, 0.9f, 20));
    ASSERT_NE(soldier, nullptr);
    AiUnit* unit = AiUnit::of(soldier);
    ASSERT_NE(unit, nullptr);
    ASSERT_NE(unit->getPose(), 0) << "a soldier";
    unit->setSide(2);
    IAiWorld* w = aiWorld();
    ASSERT_NE(w, nullptr);
    const i32 last = i32(soldier->getSkeleton()->getBoneCount()) - 1;
    ASSERT_GE(last, 4);
    auto partPoint = [&](i32 index)
    {
        Vec3 point;
        EXPECT_TRUE(w->getSkeletonPoint(point, index, unit)) << index;
        return point;
    };
    const std::pair<i32, i32> neighbours[] = {{3, 4}, {last, 0}};
    for (auto [a, b] : neighbours)
        ASSERT_NE(partPoint(a), partPoint(b)) << "the lines are told apart by their ends";

    AiBot bot(new AiObjectHandle, 0, nullptr, 1.0f, 1.0f, 0u, 0.5f, nullptr, nullptr, new BehaviourState,
              nullptr, 1, nullptr, nullptr);
    bot.getViewFrustum().setPerspective(90.0f * 3.14159265f / 180.0f, 1.0f, 0.01f, 100.0f);
    bot.getViewFrustum().transform(Mat4::identity());
    RefPtr<SightLineGround> ground{new SightLineGround};
    geom::ScopedCurrentTerrain installed{ground.get()};
    const AiHandle h = unit->getEntry(1);
    // The side's view of him, brought up to date as sensing does: it knows where he stands.
    getAIMain()->advanceClock(10.0f);
    lookupAiHandle(h)->update(aiClockTime());
    ASSERT_EQ(lookupAiHandle(h)->getTransform().rows[3].xyz(), Vec3(0, 0.9f, 20));

    struct Case
    {
        const char* what;
        i32 partIndex;
        std::vector<i32> blocked;
        // The part points the lines went to, in order.
        std::vector<i32> lines;
        bool seen;
        i32 partIndexAfter;
    };
    const Case cases[] = {
        {"the remembered part point in sight", 3, {}, {3}, true, 3},
        {"hidden: the next one", 3, {3}, {3, 4}, true, 4},
        {"both hidden", 3, {3, 4}, {3, 4}, false, 4},
        {"none remembered: the first", -1, {}, {0}, true, 0},
        {"after the last: the first", last, {last}, {last, 0}, true, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        bot.resetState();
        // Filed with a sample that is no part point.
        bot.notifySensed(h, SenseSample{Vec3(0, 0.5f, 0)}, c.partIndex, lookupAiHandle(h));
        ground->blocked.clear();
        for (i32 i : c.blocked)
            ground->blocked.push_back(partPoint(i));
        ground->ends.clear();
        const f64 budget = 1.0;
        bot.updateMemory(&budget);

        std::vector<Vec3> expected;
        for (i32 i : c.lines)
            expected.push_back(partPoint(i));
        EXPECT_EQ(ground->ends, expected);
        const KnownEntry* entry = bot.findKnownEntry(h);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->unseen, !c.seen);
        EXPECT_EQ(entry->partIndex, c.partIndexAfter);
        if (!c.seen) continue;
        const Vec3 seenAt = partPoint(c.partIndexAfter);
        EXPECT_EQ(entry->worldSample, seenAt);
        const Vec3 kept = transformedPoint(lookupAiHandle(h)->getTransform(), entry->localSample);
        EXPECT_LT((kept - seenAt).length(), 1e-4f);
    }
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
