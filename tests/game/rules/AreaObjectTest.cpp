// Area objects: the sound plays from the outline's point nearest to the camera while the
// camera is strictly within the trigger radius; the box test, ties, the closing segment,
// too few points; the editor's points at the camera; the outline drawn; the current
// object. Obstacles: a soldier's contact is the soldier's, any other starts the children.
#include "RulesTestSupport.h"

#include "KVMainNewRend/services/GameService.h"

#include "game/rules/AreaObject.h"
#include "game/rules/Obstacle.h"
#include "game/soldier/KVSoldier.h"
#include "sound/SoundPatchGroup.h"
#include "world/ObjectManager.h"

using namespace rulestest;
using namespace kv::game;

namespace
{
// A sound that keeps whether it plays and where it was placed last.
class RecordingSound final : public sound::ISoundPatchGroup
{
public:
    void add(sound::IOwningList*) override {}
    void load(const std::string&) override {}
    sound::SoundPlayerGroup* member(u32) override { return nullptr; }
    void start() override
    {
        playing = true;
        ++starts;
    }
    void release() override
    {
        playing = false;
        ++stops;
    }
    void setExtern(u32, f32) override {}
    void setTransform(const Mat4* m) override { at = m->rows[3].xyz(); }
    void setObject(IObject*) override {}
    void setListenerAttached(bool) override {}

    bool playing = false;
    int starts = 0;
    int stops = 0;
    Vec3 at;
};

class AreaObjectTest : public RulesFixture
{
protected:
    // The square (0, 0) .. (10, 10) with the radius set first.
    KVAreaObject* square(const std::string& name, const std::string& radius, const Vec3& at = Vec3())
    {
        lines("ObjectTemplate.create AreaObject " + name + "\nObjectTemplate.triggerRadius " + radius +
              "\nObjectTemplate.addLinePoint 0/0\nObjectTemplate.addLinePoint 10/0\n"
              "ObjectTemplate.addLinePoint 10/10\nObjectTemplate.addLinePoint 0/10");
        return withSound(createAs<KVAreaObject>(name, at));
    }
    KVAreaObject* withSound(KVAreaObject* a)
    {
        if (!a) return nullptr;
        auto recording = std::make_unique<RecordingSound>();
        sound = recording.get();
        a->setSound(std::move(recording));
        return a;
    }
    // One frame with the camera at (x, height, z).
    void frameAt(KVAreaObject* a, float x, float z, float height = 50.0f)
    {
        manager().getCamera()->setAbsolutePosition(Vec3(x, height, z));
        a->frameUpdate(0.1f);
    }
    RecordingSound* sound = nullptr;
};

TEST_F(AreaObjectTest, TheSoundFollowsTheCameraAlongTheOutline)
{
    KVAreaObject* a = square("shore", "2", Vec3(100, 3, 200));
    ASSERT_TRUE(a);
    const GrowingBox& box = a->getAreaTemplate()->getBounds();
    EXPECT_EQ(box.min, Vec3(-4, -4, -4));
    EXPECT_EQ(box.max, Vec3(14, 4, 14));

    frameAt(a, 111.5f, 205.0f);
    EXPECT_TRUE(sound->playing);
    EXPECT_EQ(sound->at, Vec3(110, 3, 205));
    // Play is issued again every frame it holds.
    frameAt(a, 111.5f, 206.0f);
    EXPECT_EQ(sound->starts, 2);
    EXPECT_EQ(sound->at, Vec3(110, 3, 206));
    // The centre is 5 m from every edge.
    frameAt(a, 105.0f, 205.0f);
    EXPECT_FALSE(sound->playing);
    // Exactly the radius away is not close enough.
    frameAt(a, 112.0f, 205.0f);
    EXPECT_FALSE(sound->playing);
    // Nearest to the closing segment, from (0, 10) back to (0, 0).
    frameAt(a, 99.0f, 204.0f);
    EXPECT_TRUE(sound->playing);
    EXPECT_EQ(sound->at, Vec3(100, 3, 204));
    // Outside the box: stopped without a search.
    frameAt(a, 120.0f, 205.0f);
    EXPECT_FALSE(sound->playing);
}

TEST_F(AreaObjectTest, EqualDistancesKeepTheEarlierSegment)
{
    KVAreaObject* a = square("bay", "6");
    ASSERT_TRUE(a);
    frameAt(a, 5.0f, 5.0f);
    EXPECT_TRUE(sound->playing);
    EXPECT_EQ(sound->at, Vec3(5, 0, 0));
}

TEST_F(AreaObjectTest, TwoPointsNeverPlayAndTheInitStopsTheSound)
{
    lines("ObjectTemplate.create AreaObject line\nObjectTemplate.triggerRadius 5\n"
          "ObjectTemplate.addLinePoint 0/0\nObjectTemplate.addLinePoint 10/0");
    auto* a = createAs<KVAreaObject>("line");
    ASSERT_TRUE(a);
    withSound(a);
    a->init();
    EXPECT_EQ(sound->stops, 1);
    frameAt(a, 5.0f, 0.5f);
    EXPECT_FALSE(sound->playing);
    EXPECT_EQ(sound->starts, 0);
}

TEST_F(AreaObjectTest, ARadiusSetAfterThePointsDoesNotWidenTheBoxAroundThem)
{
    lines("ObjectTemplate.create AreaObject late\nObjectTemplate.addLinePoint 0/0\n"
          "ObjectTemplate.addLinePoint 10/0\nObjectTemplate.addLinePoint 10/10\nObjectTemplate.triggerRadius "
          "-3");
    auto* a = withSound(createAs<KVAreaObject>("late"));
    ASSERT_TRUE(a);
    EXPECT_EQ(a->getAreaTemplate()->getTriggerRadius(), 3.0f);
    EXPECT_EQ(a->getAreaTemplate()->getBounds().max, Vec3(10, 6, 10));
    // 1 m beyond the point (10, 10), outside the box: silent.
    frameAt(a, 11.0f, 10.5f);
    EXPECT_FALSE(sound->playing);
    frameAt(a, 9.0f, 5.0f);
    EXPECT_TRUE(sound->playing);
}

TEST_F(AreaObjectTest, TheEditorAddsPointsAtTheCameraAndMarksThem)
{
    lines("ObjectTemplate.create AreaObject edited\nObjectTemplate.triggerRadius 1\n"
          "ObjectTemplate.create SimpleObject DirectionArrow");
    auto* a = createAs<KVAreaObject>("edited", Vec3(10, 2, 10));
    ASSERT_TRUE(a);
    manager().getCamera()->setAbsolutePosition(Vec3(14, 30, 7));
    const std::size_t before = manager().getObjects()->size();
    manager().setActiveObject(a);
    lines("Object.addAbsolutePoint");
    ASSERT_EQ(a->getAreaTemplate()->getLinePoints().size(), 1u);
    EXPECT_EQ(a->getAreaTemplate()->getLinePoints()[0], Vec2(4, -3));
    EXPECT_EQ(a->getAreaTemplate()->getBounds().min.z, -5.0f);
    EXPECT_EQ(manager().getObjects()->size(), before + 1);
    // Not an area object: nothing happens.
    manager().setActiveObject(create("DirectionArrow"));
    lines("Object.addAbsolutePoint");
    EXPECT_EQ(a->getAreaTemplate()->getLinePoints().size(), 1u);
    EXPECT_EQ(a->outlineInWorld(), (std::vector<Vec3>{Vec3(14, 2, 7)}));
}

TEST_F(AreaObjectTest, TheNewestAreaObjectIsCurrentUntilOneGoes)
{
    KVAreaObject* first = square("one", "2");
    KVAreaObject* second = square("two", "2");
    ASSERT_TRUE(first && second);
    EXPECT_EQ(currentAreaObject(), second);
    EXPECT_EQ(second->outlineInWorld().size(), 4u);
    // Without a renderer the outline draws nothing, with the switch on or off.
    const bool saved = renderLines();
    setRenderLines(true);
    second->drawOutline();
    setRenderLines(saved);
    first->destroy();
    EXPECT_EQ(currentAreaObject(), nullptr);
}

TEST_F(AreaObjectTest, TheShellsFrameDrawsTheCurrentAreaObjectsOutlineWhileLinesAreOn)
{
    KVAreaObject* a = square("shore", "2");
    ASSERT_NE(a, nullptr);
    kv::IGameService* shell = kv::currentGame();
    ASSERT_NE(shell, nullptr);
    const bool saved = renderLines();
    setRenderLines(false);
    shell->drawDebugLines();
    EXPECT_FALSE(a->hasOutlineDrawer()) << "lines off: nothing drawn";
    setRenderLines(true);
    shell->drawDebugLines();
    EXPECT_TRUE(a->hasOutlineDrawer());
    setRenderLines(saved);
}

class ObstacleTest : public RulesFixture
{
};

// An obstacle's child that counts the start messages.
class CountingChild final : public world::SimpleObject
{
public:
    explicit CountingChild(world::SimpleObjectTemplate* t) : SimpleObject(t) {}
    void handleMessage(u32 message, u32 argument) override
    {
        if (message == 0 && argument == 0) ++starts;
        SimpleObject::handleMessage(message, argument);
    }
    int starts = 0;
};

TEST_F(ObstacleTest, OnlyASoldiersContactIsLeftToTheSoldier)
{
    lines("ObjectTemplate.create Obstacle wire\nObjectTemplate.damage 5\nObjectTemplate.create SimpleObject "
          "post");
    auto* wire = createAs<KVObstacle>("wire");
    ASSERT_TRUE(wire);
    auto* child =
        new CountingChild(static_cast<world::SimpleObjectTemplate*>(templates().findTemplate("post")));
    wire->addChild(child);
    IObject* trooper = soldier(Vec3(1, 0, 0));
    IObject* crate = create("post");
    const Vec3 speed;
    EXPECT_TRUE(wire->handleCollision(trooper, &speed, &speed, &speed, 0, 0));
    EXPECT_EQ(child->starts, 0);
    EXPECT_FALSE(wire->handleCollision(crate, &speed, &speed, &speed, 0, 0));
    EXPECT_EQ(child->starts, 1);
    EXPECT_FALSE(wire->handleCollision(nullptr, &speed, &speed, &speed, 0, 0));
    EXPECT_EQ(child->starts, 2);
}
} // namespace
