// Plan conditions that relate the bot to an object or a point: behind, in front, pointing at,
// inside the view frustum, known with a line of fire, a point in sight.
#include "AiGeometryTestSupport.h"
#include "AiTestSupport.h"
#include "FakePlayers.h"
#include "PlanTestDoubles.h"

#include "ai/AiObjectHandle.h"
#include "ai/plan/BAPGeometricConditions.h"

#include "AIInterfaces/AiEnumerations.h"
#include "game/KVPlayer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace plantest;

namespace
{
// Places the bot, its target and its view at chosen points and compares the conditions' answers
// with geometry worked out by hand. turned() and bearingPoint() share one angle convention, 0
// along +z and growing towards +x, so a facing and a bearing can be subtracted directly. The
// simpler tests move the two objects; the frustum tests add a player with a vehicle and a render
// view, and the sight test traces lines over flat ground. A frustum condition keeps part of what
// its first evaluation read, so its table builds a new one for each row.
constexpr f32 Degree = std::numbers::pi_v<f32> / 180.0f;
// A handle expected to find no object. Behind and pointing-at count as met for it; in-front and
// frustum do not.
constexpr AiHandle Gone = 0x7FFF0003u;

// Axes turned about the vertical by the angle: forward (sin a, 0, cos a).
Mat4 turned(f32 degrees)
{
    // For 90 degrees s is 1 and c is 0, so the third row, the forward axis, becomes (1, 0, 0) and
    // the first row becomes (0, 0, -1).
    const f32 s = std::sin(degrees * Degree), c = std::cos(degrees * Degree);
    return Mat4(Vec4(c, 0.0f, -s, 0.0f), Vec4(0.0f, 1.0f, 0.0f, 0.0f), Vec4(s, 0.0f, c, 0.0f),
                Vec4(0.0f, 0.0f, 0.0f, 1.0f));
}

// The point at the distance from the origin, the angle off +z (towards +x).
Vec3 bearingPoint(f32 degrees, f32 distance, f32 height = 0.0f)
{
    // For example 150 degrees at distance 10 gives (5, 0, -8.66), 30 degrees off the point
    // straight behind.
    return Vec3(std::sin(degrees * Degree) * distance, height, std::cos(degrees * Degree) * distance);
}

using GeometryFixture = BotAndTargetFixture;

TEST_F(GeometryFixture, BehindMeansInTheSectorBehindTheTargetWhateverTheHeight)
{
    target().position = Vec3(100.0f, 0.0f, 100.0f); // facing +z
    const struct
    {
        const char* name;
        // Only the horizontal direction counts. For the bot 50 up and 10 back, a cosine in three
        // dimensions would be about -0.2 and fail, but flattened it is -1.
        Vec3 bot;
        // The upper limit for the cosine between the target's forward axis and the direction to
        // the bot, with -1 straight behind. At 150 degrees the cosine is -0.866, which fails -0.95
        // and passes -0.8. Right above there is no horizontal direction and the cosine counts as
        // 0, which passes only the limit of 0.
        f32 cosThreshold;
        bool expected;
    } cases[] = {
        {"exactly behind", Vec3(100.0f, 0.0f, 90.0f), -0.95f, true},
        {"behind and far above", Vec3(100.0f, 50.0f, 90.0f), -0.95f, true},
        {"30 degrees off its back", target().position + bearingPoint(150.0f, 10.0f), -0.95f, false},
        {"30 degrees off its back, wide sector", target().position + bearingPoint(150.0f, 10.0f), -0.8f, true},
        {"in front", Vec3(100.0f, 0.0f, 110.0f), -0.95f, false},
        {"right above, narrow sector", Vec3(100.0f, 10.0f, 100.0f), -0.95f, false},
        {"right above, sector of 0", Vec3(100.0f, 10.0f, 100.0f), 0.0f, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        own.object->position = c.bot;
        BAPConObjectBehind behind(other.handle, c.cosThreshold, false);
        EXPECT_EQ(behind.evaluate(&bot), c.expected);
    }
    // The target turned around: the bot at its old back is now in front of it.
    own.object->position = Vec3(100.0f, 0.0f, 90.0f);
    // The target now faces -z, so the bot at z = 90 lies straight ahead of it with a cosine of 1.
    target().axes = turned(180.0f);
    EXPECT_FALSE(BAPConObjectBehind(other.handle, -0.95f, false).evaluate(&bot));
    EXPECT_EQ(BAPConObjectBehind(other.handle, -0.95f, false).getType(), 13);
    EXPECT_TRUE(BAPConObjectBehind(Gone, -0.95f, false).evaluate(&bot)) << "a vanished target";
}

TEST_F(GeometryFixture, InFrontMeansBeyondThePlaneAtTheDistanceAheadOfTheBot)
{
    own.object->position = Vec3(10.0f, 0.0f, 10.0f);
    own.object->axes = turned(90.0f); // facing +x
    // What counts is the target's offset from the bot along the forward axis, here x - 10, and it
    // must exceed the distance. At x = 30 the offset is 20 and fails a distance of 20; at 30.01 it
    // passes. Sideways and height offsets change nothing.
    const struct
    {
        f32 distance;
        Vec3 target;
        bool expected;
    } cases[] = {
        {0.0f, Vec3(10.0f, 0.0f, 50.0f), false},   // in the plane through the bot
        {0.0f, Vec3(10.01f, 0.0f, 50.0f), true},   // just beyond it
        {0.0f, Vec3(9.0f, 30.0f, 10.0f), false},   // behind
        {20.0f, Vec3(30.0f, 0.0f, 10.0f), false},  // on the plane 20 ahead
        {20.0f, Vec3(30.01f, -5.0f, 0.0f), true},
    };
    for (const auto& c : cases)
    {
        target().position = c.target;
        EXPECT_EQ(BAPConObjectInFront(other.handle, c.distance).evaluate(&bot), c.expected)
            << c.distance << " ahead, target x " << c.target.x;
    }
    EXPECT_EQ(BAPConObjectInFront(other.handle, 0.0f).getType(), 18);
    // A distance of -100 puts the plane 100 behind the bot, so an existing target nearby would
    // pass. The false answers here and for the bot on foot come from the missing object.
    EXPECT_FALSE(BAPConObjectInFront(Gone, -100.0f).evaluate(&bot));
    PlanBot onFoot;
    EXPECT_FALSE(BAPConObjectInFront(other.handle, -100.0f).evaluate(&onFoot));
}

TEST_F(GeometryFixture, PointingAtHoldsWithinTheAngleOfTheForwardAxis)
{
    // Turned away from +z so that the angle has to be taken from the bot's own axis: bearings of
    // 29 and 11 degrees are 9 off it and pass, 31 and 9 are 11 off it and fail.
    own.object->axes = turned(20.0f);
    const struct
    {
        f32 offAxis;
        // Added to the target's position before the angle is taken. In the last row the target at
        // (12.86, 0, 15.32) plus (-3.42, 0, 9.40) gives (9.44, 0, 24.72), a bearing of about 20.9
        // degrees, less than 1 degree off the axis instead of 20.
        Vec3 offset;
        bool expected;
    } cases[] = {
        {29.0f, Vec3(), true},
        {31.0f, Vec3(), false},
        {11.0f, Vec3(), true},
        {9.0f, Vec3(), false},
        {40.0f, bearingPoint(-20.0f, 1.0f) * 10.0f, true}, // the offset moves the point back inside
    };
    BAPConPointAt tenDegrees(other.handle, Vec3(), 10.0f * Degree);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.offAxis);
        target().position = bearingPoint(c.offAxis, 20.0f);
        BAPConPointAt condition(other.handle, c.offset, 10.0f * Degree);
        EXPECT_EQ(condition.evaluate(&bot), c.expected);
    }
    EXPECT_EQ(tenDegrees.getType(), 30);
    // The angle is limited to 1000 radians either way before its cosine is taken, so 2000 is
    // stored as the cosine of 1000.
    EXPECT_FLOAT_EQ(BAPConPointAt(other.handle, Vec3(), 2000.0f).getCosAngle(), std::cos(1000.0f));
    EXPECT_FLOAT_EQ(BAPConPointAt(other.handle, Vec3(), -2000.0f).getCosAngle(), std::cos(-1000.0f));
    EXPECT_TRUE(BAPConPointAt(Gone, Vec3(), 0.0f).evaluate(&bot)) << "a vanished target";
}

// The bot's player looks from its vehicle, at the vehicle's transform, as far as its view.
struct FrustumFixture : GeometryFixture
{
    FrustumFixture()
    {
        player = players().createPlayer(kv::game::KVPlayer::ClassId, "Looker", -1);
        vehicle->getCameras().push_back(nullptr);
        kv::game::KVPlayer::from(player)->setVehicle(vehicle, -1);
        kv::game::KVPlayer::from(player)->setRenderView(view);
        // Drops the reference from creation once the player holds the view. The raw pointer stays
        // usable through the player.
        view->release();
        view->setFarPlane(100.0f);
        // The condition finds the player, and through it the vehicle and the render view, by way
        // of the bot's body, so both links are needed.
        body.setPlayer(player);
        bot.body = &body;
        auto* physical = new FakePhysical(other.object);
        physical->radius = 1.0f;
        other.object->file(physical);
    }
    ~FrustumFixture() override
    {
        // The player leaves the vehicle before the fixture gives up its reference, so it is not
        // left seated in a released one.
        kv::game::KVPlayer::from(player)->setVehicle(nullptr, -1);
        vehicle->release();
    }

    IPlayer* player = nullptr;
    worldtest::FakeVehicle* vehicle = new worldtest::FakeVehicle;
    worldtest::TestRenderView* view = new worldtest::TestRenderView;
    AiObjectHandle body;
};

TEST_F(FrustumFixture, TheFrustumIsBuiltOnceAndFollowsTheControlledObject)
{
    // The side planes of 120 degrees stand 60 degrees off the view axis; a point outside one
    // by a horizontal step h lies h cos 60 from it.
    const f32 edge = std::tan(60.0f * Degree) * 50.0f;
    const struct
    {
        const char* name;
        // The target's radius of 1 widens each plane. Steps of 1 and 2.2 beyond the edge lie 0.5
        // and 1.1 outside the side plane, so the first still touches the frustum and the second
        // does not; z = 101.5 is 1.5 past the far plane at 100.
        Vec3 target;
        u32 types;
        bool expected;
    } cases[] = {
        {"ahead", Vec3(0.0f, 0.0f, 50.0f), 0, true},
        {"outside a side by half its radius", Vec3(edge + 1.0f, 0.0f, 50.0f), 0, true},
        {"outside the other side by half its radius", Vec3(-edge - 1.0f, 0.0f, 50.0f), 0, true},
        {"outside a side by more than its radius", Vec3(edge + 2.2f, 0.0f, 50.0f), 0, false},
        {"behind", Vec3(0.0f, 0.0f, -5.0f), 0, false},
        {"beyond the view distance", Vec3(0.0f, 0.0f, 101.5f), 0, false},
        {"at 54 degrees with a full view", Vec3(70.0f, 0.0f, 50.0f), 0, true},
        {"at 54 degrees with an obstructed view", Vec3(70.0f, 0.0f, 50.0f), 1u << ITObstructedView, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The type bits of the bot's own object choose the width of the view. The point (70, 50)
        // lies about 54.5 degrees off the axis, within the 60 of the full view but outside the
        // narrower obstructed one.
        own.object->informationTypes = c.types;
        target().position = c.target;
        // Built anew for each row; a kept condition would go on using the view it took at its
        // first evaluation.
        BAPConObjectInsideFrustum condition(other.handle, 0);
        EXPECT_EQ(condition.evaluate(&bot), c.expected);
    }

    target().position = Vec3(0.0f, 0.0f, 50.0f);
    own.object->informationTypes = 0;
    BAPConObjectInsideFrustum kept(other.handle, 0);
    EXPECT_EQ(kept.getType(), 20);
    EXPECT_TRUE(kept.evaluate(&bot));
    // A view distance of 10 would put the target at 50 out of reach, so the true answer shows that
    // the first distance is still in use.
    view->setFarPlane(10.0f);
    EXPECT_TRUE(kept.evaluate(&bot)) << "the view distance of the first evaluation stays";
    // Only the shape of the frustum is kept, not its place. From z = 100, still looking along +z,
    // the target is 50 behind the viewer.
    vehicle->setAbsolutePosition(Vec3(0.0f, 0.0f, 100.0f));
    EXPECT_FALSE(kept.evaluate(&bot)) << "moved past the target, the bot no longer sees it";

    BAPConObjectInsideFrustum reserved(other.handle, 1);
    vehicle->setAbsolutePosition(Vec3());
    EXPECT_FALSE(reserved.evaluate(&bot)) << "a reserved value other than 0";
    EXPECT_FALSE(BAPConObjectInsideFrustum(Gone, 0).evaluate(&bot));
    // A null bot is answered with false instead of being read.
    EXPECT_FALSE(BAPConObjectInsideFrustum(other.handle, 0).evaluate(nullptr));
}

TEST_F(GeometryFixture, VisibilityAndLineOfFireReadTheBotsMemory)
{
    // Visible asks only whether the bot's memory holds the handle, so it stays true for a target
    // that is gone. Line of fire also needs an unblocked line, an object for the bot and a target
    // that still exists.
    const struct
    {
        const char* name;
        bool remembered, lineBlocked, hasObject, targetExists;
        bool visible, lineOfFire;
    } cases[] = {
        {"not sensed, nothing between", false, false, true, true, false, false},
        {"sensed with a clear line", true, false, true, true, true, true},
        {"sensed behind cover", true, true, true, true, true, false},
        {"bot without an object", true, false, false, true, true, false},
        {"target gone", true, false, true, false, true, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const AiHandle h = c.targetExists ? other.handle : Gone;
        // A new entry for each row, so nothing from the row before can decide an answer.
        bot.memory = KnownEntry();
        bot.memory.handle = c.remembered ? h : NoAiHandle;
        bot.memory.unseen = c.lineBlocked;
        bot.vehicle = c.hasObject ? own.handle : NoAiHandle;
        EXPECT_EQ(BAPConObjectVisible(h).evaluate(&bot), c.visible);
        EXPECT_EQ(BAPConObjectLineOfFire(h, false).evaluate(&bot), c.lineOfFire);
        // The extra argument leaves the answers the same in each row.
        EXPECT_EQ(BAPConObjectLineOfFire(h, false, 2).evaluate(&bot), c.lineOfFire);
    }
    EXPECT_EQ(BAPConObjectVisible(other.handle).getType(), 28);
    EXPECT_EQ(BAPConObjectLineOfFire(other.handle, true).getType(), 21);
}

// Lines over flat ground at height 0 in a running AI world.
struct SightFixture : aitest::AiGeometryFixture
{
    SightFixture()
    {
        // The unit stands at height 2, clear of the ground, and the bot drives its side-1 entry.
        // Lines from the unit start here.
        own = attach(soldier, object(Vec3(0.0f, 2.0f, 0.0f)), 1);
        bot.vehicle = own->getEntryHandle(1);
    }
    AITemplate soldier{"walker"};
    AiUnit* own = nullptr;
    PlanBot bot;
};

TEST_F(SightFixture, APointIsInSightWhenNothingBlocksTheLineFromTheBotsEye)
{
    // Without a unit behind the handle the rows that expect false could pass for the wrong reason,
    // so the test stops here.
    ASSERT_NE(lookupAiHandle(bot.vehicle), nullptr);
    IPlayer* player = players().createPlayer(kv::game::KVPlayer::ClassId, "Eye", -1);
    auto* eye = new worldtest::FakeVehicle;
    eye->getCameras().push_back(nullptr);
    kv::game::KVPlayer::from(player)->setVehicle(eye, -1);
    ASSERT_EQ(player->getVehicle(), eye);
    AiObjectHandle body(player);
    bot.body = &body;

    // A target at height -1 lies below the ground, which cuts the line. An eye at height -5 is cut
    // off in the same way from a target above the ground, while the eye at height 5 looks down on
    // it freely.
    const struct
    {
        const char* name;
        Vec3 eye, target;
        bool fromControlledObject, expected;
    } cases[] = {
        {"over the ground from the unit", Vec3(), Vec3(30.0f, 1.0f, 0.0f), false, true},
        {"into the ground from the unit", Vec3(), Vec3(30.0f, -1.0f, 0.0f), false, false},
        {"from the controlled object above", Vec3(0.0f, 5.0f, 0.0f), Vec3(30.0f, 1.0f, 0.0f), true, true},
        {"from the controlled object under the ground", Vec3(0.0f, -5.0f, 0.0f), Vec3(30.0f, 1.0f, 0.0f), true,
         false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        eye->setAbsolutePosition(c.eye);
        // Leaving out the last argument makes the condition look from the controlled object;
        // passing 1 makes it look from the bot's unit, where the position of the eye has no part
        // in the answer.
        std::unique_ptr<BAPConPointInSight> sight(c.fromControlledObject ? new BAPConPointInSight(c.target, false)
                                                                         : new BAPConPointInSight(c.target, false, 1));
        EXPECT_EQ(sight->evaluate(&bot), c.expected);
        EXPECT_EQ(sight->getType(), 11);
    }
    PlanBot none;
    EXPECT_FALSE(BAPConPointInSight(Vec3(30.0f, 1.0f, 0.0f), false).evaluate(&none));
    // The player leaves the vehicle before the test's reference to it is given up.
    kv::game::KVPlayer::from(player)->setVehicle(nullptr, -1);
    eye->release();
}
} // namespace
