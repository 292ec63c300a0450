// The sample soldier falling, under its parachute, on a ladder and in water: the fall a
// fast drop starts, opening on command, landing below a vertical speed of 2 on the copy
// that decides, grabbing a ladder from its foot or its top, climbing the way it looks,
// leaving at the top, the bottom, into water, by a hit; starting, ending and floating in
// water.
#include "SoldierTestSupport.h"
#include "TickGame.h"

#include "game/classes/GameObjectHelpers.h"
#include "game/soldier/KVSoldierTemplate.h"
#include "world/IArmor.h"
#include "world/ICamera.h"
#include "world/PhysicsInterfaces.h"
#include "world/physics/PhysicsNode.h"
#include "world/physics/ResponseComponent.h"

#include <cmath>

using namespace vesk::tyr3;
using namespace soldiertest;
using kv::game::SoldierMotion::ParachuteOpen;

namespace
{
// The material number touch() reports unless told otherwise. The climb test reads it back from
// ladderContact, which is 0 again once an input step has dealt with the contact.
constexpr i32 LadderMaterial = 193;
constexpr i32 PIActionId = 9;

// Adds a running game to the soldier fixture and starts as the server, because landing a parachute
// and grabbing a ladder are decided there. A test that wants a client's copy clears the server
// flag itself.
class SoldierMotionTest : public KVSoldierTest
{
protected:
    void SetUp() override
    {
        KVSoldierTest::SetUp();
        scope = std::make_unique<ScopedTickGame>();
        ASSERT_NE(scope->game, nullptr);
        scope->game->server = true;
    }
    void TearDown() override
    {
        scope.reset();
        KVSoldierTest::TearDown();
    }

    // The sample soldier with a parachute child (and more lines for its template first).
    KVSoldier* paratrooper(std::initializer_list<std::string> templateLines = {})
    {
        // Creating a template leaves it active, so the soldier's template has to be made active
        // again; otherwise addTemplate and the extra lines would go to Parachute itself.
        line("ObjectTemplate.create SimpleObject Parachute");
        world::objectTemplateManager()->setActiveTemplate(findTemplate("kv_soldier"));
        line("ObjectTemplate.addTemplate Parachute");
        for (const std::string& l : templateLines)
            line(l);
        return spawn();
    }
    static world::IPhysicsNode* node(KVSoldier* s) { return world::physics::physicsNodeOf(s); }
    // Moves the object and its physics node together; with only one of them moved, the next
    // physics pass would start from another place than the soldier's. Row 3 of the matrix holds
    // the position. The velocity is not touched.
    static void placeAt(KVSoldier* s, const Vec3& p, float yawDegrees = 0.0f)
    {
        Mat4 m = Mat4::identity();
        if (yawDegrees != 0.0f) m.setRotationY(yawDegrees);
        m.rows[3] = Vec4(p.x, p.y, p.z, 1.0f);
        s->setAbsoluteMatrix(m);
        node(s)->setAbsoluteTransformation(m);
    }
    // Input, physics and the soldier's update.
    static void tick(KVSoldier* s, const io::PlayerInputSnapshot& in, int count = 1)
    {
        // One round is one Step: the input decides first, physics then moves the body, and the two
        // updates see it where it ended. A single round is enough for a grab or for a slow open
        // parachute to land.
        for (int i = 0; i < count; ++i)
        {
            s->handleInput(nullptr, &in, Step);
            world::physics::runPhysicsPass(Step);
            s->update(Step, 0);
            s->frameUpdate(Step);
        }
    }
    static i32 lower(KVSoldier* s) { return s->channel(0).getCurrentState(); }
    static i32 upper(KVSoldier* s) { return s->channel(1).getCurrentState(); }

    // A ladder 1 wide and 8 high standing on the ground at z = 1, facing +z: its origin in
    // the middle, at height 4.
    world::IObject* ladder(const Vec3& at = Vec3(0.0f, 4.0f, 1.0f))
    {
        if (!findTemplate("kv_ladder")) line("ObjectTemplate.create SimpleObject kv_ladder");
        world::IObject* o = makeObject(findTemplate("kv_ladder"));
        // Half sizes: 0.5, 4 and 0.1 make a box 1 wide, 8 high and 0.2 deep. Centred at height 4
        // it reaches from 0 to 8, and the heights in the tests below build on that.
        auto* box = new physicstest::CubeGeometry(Vec3(0.5f, 4.0f, 0.1f));
        o->setComponent(world::ComponentId::Geometry, box);
        box->release();
        o->setAbsolutePosition(at);
        return o;
    }
    static void touch(KVSoldier* s, world::IObject* o, i32 material = LadderMaterial)
    {
        // Reports the contact by hand, so the tests need no real collision. It only notes the
        // ladder and its material; the climb starts in a later input step.
        const Vec3 still, up(0.0f, 1.0f, 0.0f), at;
        s->handleCollision(o, &still, &up, &at, 0, material);
    }
    // Touches the ladder and pushes forwards: the soldier grabs it when it may.
    static void grab(KVSoldier* s, world::IObject* o)
    {
        touch(s, o);
        tick(s, input({{PIThrottle, 1.0f}}));
    }
    static bool climbingGrip(KVSoldier* s)
    {
        // The grip flag 4 is set while the soldier climbs. A soldier without a response component
        // counts as not gripping.
        world::IResponsePhysics* r = world::physics::responseOf(s);
        return r && (r->getGripFlags() & 4);
    }

    std::unique_ptr<ScopedTickGame> scope;
};

TEST_F(SoldierMotionTest, ASoldierSpawnedUnderAnOpenParachuteSinksAndLandsBelowTwo)
{
    // With a parachute speed of 2 the soldier must drift forwards; with 0 it must come down on the
    // spot, although forward throttle is held in both cases.
    const struct
    {
        const char* what;
        float speed;
        bool pushed;
    } cases[] = {{"pushed forwards", 2.0f, true}, {"parachuteSpeed 0", 0.0f, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        KVSoldier* s = paratrooper({"ObjectTemplate.setParachuteDrag 2",
                                    "ObjectTemplate.setParachuteSpeed " + std::to_string(c.speed)});
        ASSERT_NE(s, nullptr);
        ASSERT_NE(s->getParachute(), nullptr);
        EXPECT_TRUE(s->getParachute()->flags & world::ObjectFlags::IsDisabled) << "closed at first";
        placeAt(s, Vec3(0.0f, 20.0f, 0.0f));
        // Starts faster than 2, since an open parachute counts as landed below that speed: dropped
        // from rest, it could close at once, still high in the air.
        node(s)->setVelocity(Vec3(0.0f, -3.0f, 0.0f));
        s->setParachuteOpen(true);
        EXPECT_TRUE(s->motionFlags & ParachuteOpen);
        EXPECT_FALSE(s->getParachute()->flags & world::ObjectFlags::IsDisabled);
        EXPECT_FLOAT_EQ(node(s)->getDrag(), 2.0f);
        EXPECT_EQ(lower(s), stateId("Lb_ParachuteOpen"));

        int steps = 0;
        float slowest = 100.0f;
        while ((s->motionFlags & ParachuteOpen) && steps < 900)
        {
            tick(s, input({{PIThrottle, 1.0f}}));
            // Sampled after the tick and only while still open: the tick that closes the parachute
            // is the one that found it slower than 2, and it would spoil the minimum.
            if (s->motionFlags & ParachuteOpen)
                slowest = std::min(slowest, std::fabs(node(s)->getVelocity().y));
            ++steps;
        }
        EXPECT_FALSE(s->motionFlags & ParachuteOpen) << "landed";
        EXPECT_GT(steps, 30) << "it sank before it landed";
        EXPECT_GE(slowest, 2.0f) << "open only while faster than 2";
        EXPECT_LT(position(s).y, 1.5f) << "on the ground";
        EXPECT_EQ(lower(s), stateId("Lb_ParachuteHitGround"));
        EXPECT_TRUE(s->getParachute()->flags & world::ObjectFlags::IsDisabled);
        EXPECT_FLOAT_EQ(node(s)->getDrag(), s->getSoldierTemplate()->getSettings().drag);
        // Throttle is ignored under the parachute: only the push moves it forwards.
        EXPECT_EQ(position(s).z > 0.5f, c.pushed) << position(s).z;
        s->remove();
    }
}

TEST_F(SoldierMotionTest, OnlyTheDecidingCopyLandsTheParachute)
{
    KVSoldier* s = paratrooper();
    ASSERT_NE(s, nullptr);
    // Spawned on the server, then turned into a copy that is neither the server's nor the local
    // player's. It stands on the ground, slower than 2, so only the missing right to decide keeps
    // the parachute open for five ticks.
    scope->game->server = false;
    s->setParachuteOpen(true);
    tick(s, input({}), 5);
    EXPECT_TRUE(s->motionFlags & ParachuteOpen) << "another copy waits for the received state";
    s->setPlayer(player(false));
    ASSERT_TRUE(s->isFirstPerson());
    tick(s, input({}));
    EXPECT_FALSE(s->motionFlags & ParachuteOpen) << "the local player's own soldier decides";
}

TEST_F(SoldierMotionTest, AFastDropFromAHeightFallsAndOpensTheParachuteOnCommand)
{
    // Both limits must be passed: the height limit lies between 10 and 10.5, the downward speed
    // limit between 8 and 8.5. So 10.5 at 8.5 falls, while 30 at 8 and 10 at 20 do not.
    const struct
    {
        float height, speed;
        bool falls;
    } cases[] = {{30.0f, -9.0f, true}, {30.0f, -8.0f, false}, {10.0f, -20.0f, false}, {10.5f, -8.5f, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "height " << c.height << " speed " << c.speed);
        KVSoldier* s = paratrooper();
        ASSERT_NE(s, nullptr);
        placeAt(s, Vec3(0.0f, c.height, 0.0f));
        node(s)->setVelocity(Vec3(0.0f, c.speed, 0.0f));
        // Only the input step runs, without physics, so gravity cannot move the speed or the
        // height away from the case's numbers.
        const io::PlayerInputSnapshot none = input({});
        s->handleInput(nullptr, &none, Step);
        EXPECT_EQ(lower(s) == stateId("Lb_ParachuteFall"), c.falls);
        // The command opens the parachute only after the fall has started.
        s->handleMessage(17, 0);
        EXPECT_EQ(bool(s->motionFlags & ParachuteOpen), c.falls);
        if (c.falls)
        {
            EXPECT_EQ(lower(s), stateId("Lb_ParachuteOpen"));
        }
        s->remove();
    }
}

TEST_F(SoldierMotionTest, AFallWithoutTheParachuteLandsWhenItSlowsDown)
{
    KVSoldier* s = paratrooper();
    ASSERT_NE(s, nullptr);
    placeAt(s, Vec3(0.0f, 20.0f, 0.0f));
    node(s)->setVelocity(Vec3(0.0f, -12.0f, 0.0f));
    tick(s, input({}));
    ASSERT_EQ(lower(s), stateId("Lb_ParachuteFall"));
    EXPECT_EQ(upper(s), stateId("Ub_ParachuteFall"));
    // Stance keys do nothing while falling.
    tick(s, input({{PICrouch, 1.0f}}));
    EXPECT_EQ(lower(s), stateId("Lb_ParachuteFall"));
    // Runs until the state changes by itself, for at most 300 ticks. No parachute command is
    // given, so the landing comes from the body losing its speed, and it plays the same state as a
    // landing under the parachute.
    for (int i = 0; i < 300 && lower(s) == stateId("Lb_ParachuteFall"); ++i)
        tick(s, input({}));
    EXPECT_EQ(lower(s), stateId("Lb_ParachuteHitGround"));
    EXPECT_FALSE(s->motionFlags & ParachuteOpen);
    EXPECT_LT(position(s).y, 1.5f);
}

TEST_F(SoldierMotionTest, ClosingTheParachuteOfTheDeadPlaysTheDeadLanding)
{
    KVSoldier* s = paratrooper();
    ASSERT_NE(s, nullptr);
    s->setParachuteOpen(true);
    // Set directly instead of through damage, so no death animation comes in between and closing
    // alone picks the landing state.
    s->isDead = true;
    s->setParachuteOpen(false);
    EXPECT_EQ(lower(s), stateId("Lb_ParachuteDeadHitGround"));
    EXPECT_EQ(upper(s), stateId("Ub_ParachuteDeadHitGround"));
}

TEST_F(SoldierMotionTest, ASoldierClimbsALadderTheWayItLooksAndLeavesItAtTheTop)
{
    world::IObject* l = ladder();
    // Starts 0.3 to the side so that the grab has something to correct: the ladder reaches 0.5
    // from its middle, and staying 0.4 inside that leaves 0.1.
    KVSoldier* s = spawn(0.3f, 0.0f);
    ASSERT_NE(s, nullptr);
    touch(s, l);
    EXPECT_EQ(s->getLadder(), l);
    EXPECT_EQ(s->ladderContact, LadderMaterial);
    grab(s, l);
    ASSERT_EQ(s->getLadder(), l);
    EXPECT_EQ(s->ladderContact, 0);
    EXPECT_EQ(lower(s), stateId("Lb_ClimbLadder1"));
    EXPECT_EQ(upper(s), stateId("Ub_ClimbLadder1"));
    EXPECT_TRUE(climbingGrip(s));
    // Held 0.48 in front of the ladder, 0.4 inside its side.
    EXPECT_NEAR(position(s).z, 1.0f - 0.48f, 0.05f);
    EXPECT_NEAR(position(s).x, 0.1f, 1e-4f);
    EXPECT_FLOAT_EQ(s->ladderOffset, 0.1f);

    s->aimPitch = 10.0f;
    const float start = position(s).y;
    tick(s, input({{PIThrottle, -1.0f}}), 30);
    EXPECT_GT(position(s).y, start + 0.5f) << "looking up climbs up, whatever the throttle";
    EXPECT_NEAR(position(s).x, 0.1f, 1e-3f) << "the sideways place stays";

    float last = position(s).y;
    int steps = 0;
    // The height is taken before each tick, so after the loop it is the final height on the
    // ladder, not the height after the lift.
    while (s->getLadder() && steps++ < 400)
    {
        last = position(s).y;
        tick(s, input({{PIThrottle, 1.0f}}));
    }
    ASSERT_EQ(s->getLadder(), nullptr) << "left at the top";
    EXPECT_GT(last, 7.1f);
    EXPECT_NEAR(position(s).y, last + 2.0f, 0.2f) << "lifted over the top";
    // The climb is held at 1 - 0.48 = 0.52; moved 1 forwards that gives 1.52, past the ladder at z
    // = 1.
    EXPECT_NEAR(position(s).z, 1.52f, 0.05f) << "and one unit beyond the ladder";
    EXPECT_FALSE(climbingGrip(s));
    const float timer = s->ladderLeaveTimer;
    EXPECT_GT(timer, 0.9f);
    EXPECT_LT(timer, 1.0f) << "one second from leaving, counted down by the update";
    // Leaving puts the offset back to -4711, far outside a ladder 1 wide; 0 would not do, as it is
    // a real place in the ladder's middle.
    EXPECT_FLOAT_EQ(s->ladderOffset, -4711.0f);
    EXPECT_NE(lower(s), stateId("Lb_ClimbLadder1")) << "back to the start states";
    s->update(0.5f, 0);
    EXPECT_NEAR(s->ladderLeaveTimer, timer - 0.5f, 1e-5f);
}

TEST_F(SoldierMotionTest, LookingDownClimbsDownAndLeavesAtTheBottomOrIntoWater)
{
    // The water rises to 4.6 while the soldier is near height 4, so it leaves above 3, long before
    // the bottom zone, where the dry case leaves between 0.9 and 1.7.
    const struct
    {
        const char* what;
        float water;
        float leftAbove, leftBelow;
    } cases[] = {{"the bottom zone", -100.0f, 0.9f, 1.7f}, {"water below", 4.6f, 3.0f, 4.2f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Put far below before the grab, because deep water would prevent it; the case's own level
        // comes only after the climb.
        terrain->setWaterLevel(-100.0f);
        world::IObject* l = ladder();
        KVSoldier* s = spawn();
        ASSERT_NE(s, nullptr);
        grab(s, l);
        ASSERT_EQ(s->getLadder(), l);
        s->aimPitch = 10.0f;
        for (int i = 0; i < 200 && position(s).y < 4.0f; ++i)
            tick(s, input({{PIThrottle, 1.0f}}));
        ASSERT_GE(position(s).y, 4.0f);
        terrain->setWaterLevel(c.water);
        s->aimPitch = -10.0f;
        for (int i = 0; i < 200 && s->getLadder(); ++i)
            tick(s, input({{PIThrottle, 1.0f}}));
        EXPECT_EQ(s->getLadder(), nullptr);
        EXPECT_GT(position(s).y, c.leftAbove);
        EXPECT_LT(position(s).y, c.leftBelow);
        s->remove();
        l->remove();
    }
}

TEST_F(SoldierMotionTest, ALadderIsGrabbedOnlyPushingTowardsItOnTheServerOutOfDeepWater)
{
    // Each later row changes one condition of the first. Turned 30 degrees still grabs and 45 does
    // not, so the limit lies in between.
    const struct
    {
        const char* what;
        float throttle, yaw, water;
        bool server, grabs;
    } cases[] = {
        {"pushing towards it", 1.0f, 0.0f, -100.0f, true, true},
        {"no throttle", 0.0f, 0.0f, -100.0f, true, false},
        {"backwards", -1.0f, 0.0f, -100.0f, true, false},
        {"turned 45 degrees away", 1.0f, 45.0f, -100.0f, true, false},
        {"turned 30 degrees away", 1.0f, 30.0f, -100.0f, true, true},
        {"water up to 0.5", 1.0f, 0.0f, 1.4f, true, false},
        {"on a client", 1.0f, 0.0f, -100.0f, false, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        scope->game->server = c.server;
        terrain->setWaterLevel(c.water);
        world::IObject* l = ladder();
        KVSoldier* s = spawn();
        ASSERT_NE(s, nullptr);
        // A position 0.9 high fixes the water depth: level 1.4 is 0.5 above it, which is already
        // too deep, and -100 is dry.
        placeAt(s, Vec3(0.0f, 0.9f, 0.0f), c.yaw);
        touch(s, l);
        tick(s, input({{PIThrottle, c.throttle}}));
        EXPECT_EQ(s->getLadder() != nullptr, c.grabs);
        EXPECT_EQ(s->ladderContact, 0) << "the contact is forgotten either way";
        EXPECT_EQ(lower(s) == stateId("Lb_ClimbLadder1"), c.grabs);
        s->remove();
        l->remove();
    }
}

TEST_F(SoldierMotionTest, FromTheTopASoldierFacingAwayGrabsTwoLower)
{
    world::IObject* l = ladder();
    KVSoldier* s = spawn();
    ASSERT_NE(s, nullptr);
    // This is 0.9 above the top at 8 and on the far side, turned half round so that forward
    // throttle pushes back towards the ladder at z = 1.
    placeAt(s, Vec3(0.0f, 8.9f, 2.0f), 180.0f);
    touch(s, l);
    tick(s, input({{PIThrottle, 1.0f}}));
    ASSERT_EQ(s->getLadder(), l);
    // 8.9 - 2 = 6.9, and the body ends at z = 1 - 0.48 = 0.52, the same side a grab from the foot
    // gives.
    EXPECT_NEAR(position(s).y, 6.9f, 0.1f);
    EXPECT_NEAR(position(s).z, 0.52f, 0.05f);
    EXPECT_NEAR(facing(s).z, 1.0f, 1e-4f) << "turned to the ladder";
}

TEST_F(SoldierMotionTest, AJumpAHitOrADestroyedOwnerTakesTheSoldierOffTheLadder)
{
    RecordingGame armour; // armour takes damage on the server only
    armour.server = true;
    // The armour lines must reach the soldier's template, so it is made active first. With 100 hit
    // points the soldier survives the hit of 5, so the hit and not a death takes it off the
    // ladder.
    world::objectTemplateManager()->setActiveTemplate(findTemplate("kv_soldier"));
    lines({"ObjectTemplate.hasArmor 1", "ObjectTemplate.maxHitPoints 100", "ObjectTemplate.hitPoints 100"});
    line("ObjectTemplate.create SimpleObject kv_ladder_owner");
    // Creating the owner's template made it active, so these lines belong to the owner; with 10
    // hit points a damage of 100 destroys it.
    lines({"ObjectTemplate.hasArmor 1", "ObjectTemplate.maxHitPoints 10", "ObjectTemplate.hitPoints 10"});
    const struct
    {
        const char* what;
        void (*leave)(KVSoldier*, world::IObject* owner);
    } cases[] = {
        {"jump",
         [](KVSoldier* s, world::IObject*) {
             tick(s, input({{PIThrottle, 1.0f}, {PIActionId, 1.0f}}));
         }},
        {"hit", [](KVSoldier* s, world::IObject*) { s->handleDamage(5.0f); }},
        {"owner destroyed",
         [](KVSoldier* s, world::IObject* owner)
         {
             // The damage goes to the owner only; the soldier lets go in its own next update.
             kv::game::armorOf(owner)->damage(100.0f);
             s->update(Step, 0);
         }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        world::IObject* owner = makeObject(findTemplate("kv_ladder_owner"));
        ASSERT_NE(kv::game::armorOf(owner), nullptr);
        world::IObject* l = ladder();
        owner->addChild(l);
        l->setAbsolutePosition(Vec3(0.0f, 4.0f, 1.0f));
        KVSoldier* s = spawn();
        ASSERT_NE(s, nullptr);
        grab(s, l);
        ASSERT_EQ(s->getLadder(), l);
        c.leave(s, owner);
        EXPECT_EQ(s->getLadder(), nullptr);
        EXPECT_FALSE(climbingGrip(s));
        s->remove();
        owner->remove();
    }
}

TEST_F(SoldierMotionTest, AClimbingStateFromTheServerStartsAndEndsTheClimbOnAClient)
{
    // A client does not grab by itself: the lower state received from the server starts and ends
    // the climb, here without a ladder object at all.
    scope->game->server = false;
    KVSoldier* s = spawn();
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(s->setChannelStateFromNetwork(0, stateId("Lb_ClimbLadder1")));
    EXPECT_TRUE(climbingGrip(s));
    EXPECT_EQ(upper(s), stateId("Ub_ClimbLadder1"));
    ASSERT_TRUE(s->setChannelStateFromNetwork(0, stateId("Lb_Stand")));
    EXPECT_FALSE(climbingGrip(s));
    // Exactly 1, because no update has run to count it down.
    EXPECT_FLOAT_EQ(s->ladderLeaveTimer, 1.0f);
}

TEST_F(SoldierMotionTest, WaterDeepEnoughStartsASwimThatFloatsAndEndsInTheShallows)
{
    terrain->worldSize = 100.0f;
    KVSoldier* s = spawn();
    ASSERT_NE(s, nullptr);
    // The eyes at the standing height, above both water levels below.
    ASSERT_FALSE(s->getCameras().empty());
    auto* eyes = queryInterfaceAs<world::IObject>(s->getCameras().front());
    ASSERT_NE(eyes, nullptr);
    // A head under water starts a swim in shallow water too, as the next test shows, so low eyes
    // would hide the depth limit tested here.
    eyes->setLocalPosition(s->getPoseCameraPos(0));
    const struct
    {
        float water;
        bool swims;
    } starts[] = {{1.2f, false}, {1.35f, true}};
    for (const auto& c : starts)
    {
        SCOPED_TRACE(c.water);
        terrain->setWaterLevel(c.water);
        s->updateSwimming(Step);
        EXPECT_EQ(lower(s) == stateId("Lb_StartSwim"), c.swims);
    }
    s->setAnimationState(0, "Lb_Swim", true);
    ASSERT_TRUE(s->isSwimming());
    terrain->setWaterLevel(3.0f);
    s->updateSwimming(Step);
    EXPECT_FLOAT_EQ(position(s).y, 2.6f) << "floats 0.4 below the surface";
    // Jumping does nothing while swimming.
    io::PlayerInputSnapshot jump = input({{PIActionId, 1.0f}});
    s->suppressJumpWhileSwimming(jump);
    EXPECT_EQ(jump.values[PIActionId], 0.0f);
    // Level 1.2 is 0.3 above a position of 0.9, less than the 0.35 a swim needs to go on.
    placeAt(s, Vec3(0.0f, 0.9f, 0.0f));
    terrain->setWaterLevel(1.2f);
    s->updateSwimming(Step);
    EXPECT_EQ(lower(s), stateId("Lb_EndSwim")) << "shallower than 0.35";
}

TEST_F(SoldierMotionTest, AHeadUnderWaterSwimsAndADeadBodyFloats)
{
    terrain->worldSize = 100.0f;
    line("ObjectTemplate.create Camera kv_eye");
    world::objectTemplateManager()->setActiveTemplate(findTemplate("kv_soldier"));
    line("ObjectTemplate.addTemplate kv_eye");
    KVSoldier* s = spawn();
    ASSERT_NE(s, nullptr);
    ASSERT_FALSE(s->getCameras().empty());
    auto* eye = queryInterfaceAs<world::IObject>(s->getCameras().front());
    ASSERT_NE(eye, nullptr);
    Mat4 low = Mat4::identity();
    // Puts the eye 0.5 below the soldier's position. With that at 0.9 the eye is at 0.4, under a
    // surface at 1.0, while the body is only 0.1 deep, too little to start a swim by itself.
    low.rows[3] = Vec4(0.0f, -0.5f, 0.0f, 1.0f);
    eye->setLocalMatrix(low);
    terrain->setWaterLevel(1.0f);
    s->updateSwimming(Step);
    EXPECT_EQ(lower(s), stateId("Lb_StartSwim")) << "shallow, but the head is under";

    KVSoldier* dead = spawn(4.0f);
    ASSERT_NE(dead, nullptr);
    dead->isDead = true;
    terrain->setWaterLevel(5.0f);
    dead->update(Step, 0);
    EXPECT_FLOAT_EQ(position(dead).y, 4.6f);
    // Without a level terrain nothing floats.
    terrain->worldSize = -1.0f;
    // The water is still at 5.0, so only the world size keeps the body from rising.
    placeAt(dead, Vec3(4.0f, 0.9f, 0.0f));
    dead->updateSwimming(Step);
    EXPECT_FLOAT_EQ(position(dead).y, 0.9f);
}
} // namespace
