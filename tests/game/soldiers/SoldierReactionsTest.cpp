// The sample soldier holding a firearm and taking damage: the recoil kick along its curve
// and the same on every copy for one tick, the replicated motion word, the shake channel,
// the item-change gate, the friendly-hit sound; hit and death animations by pose and hit
// side, a dead body thrown by a blast that lands and rests, and a vehicle just left.
#include "SoldierTestSupport.h"
#include "TickGame.h"

#include "foundation/ClassRegistry.h"
#include "foundation/Random.h"
#include "game/Game.h"
#include "game/classes/GameTemplates.h"
#include "game/items/KVItem.h"
#include "game/soldier/SoldierFireArm.h"
#include "geom/collision/SkeletonCollisionMesh.h"
#include "world/IArmor.h"
#include "world/IObjectManager.h"
#include "world/ObjectTemplateManager.h"
#include "world/PhysicsInterfaces.h"
#include "world/physics/PhysicsNode.h"

#include <array>
#include <cmath>

using namespace vesk::tyr3;
using namespace soldiertest;
using kv::game::KVFireArmsTemplate;
using kv::game::KVItemTemplate;

namespace
{

// A held firearm: an item whose template is a firearm template, with the readiness, zoom,
// latch and round values the test gives it.
class FakeGun final : public kv::game::KVItem, public kv::game::ISoldierFireArm
{
public:
    // The item template makes the gun something a slot can hold; the firearm template is kept
    // apart and handed out by getTemplate(), so the soldier finds the recoil and zoom values
    // there.
    FakeGun(KVItemTemplate* item, world::IObjectTemplate* fireArms) : KVItem(item), fireArms(fireArms) {}
    u32 addRef() override { return KVItem::addRef(); }
    u32 release() override { return KVItem::release(); }
    IBase* queryInterface(u32 iid) override
    {
        // The cast picks the firearm base of the object, whose address may differ from the item's;
        // other ids go on to KVItem. No reference is added here.
        if (iid == ISoldierFireArm::IID) return static_cast<ISoldierFireArm*>(this);
        return KVItem::queryInterface(iid);
    }
    world::IObjectTemplate* getTemplate() override { return fireArms; }
    bool isZoomed() override { return zoomed; }
    void setZoom(bool on) override { zoomed = on; }
    bool getAltFireLatch() override { return latch; }
    void setAltFireLatch(bool on) override { latch = on; }
    f32 getDevMod() override { return devMod; }
    bool isReadyForAction() override { return ready; }
    f32 getChangeLockTime() override { return lock; }
    f32 getRoundTimer() override { return roundTimer; }
    i32 getTotalAmmo() override { return -1; }

    // Borrowed, not counted. The look test reaches the template's zoomFov through it.
    world::IObjectTemplate* fireArms;
    // With these defaults the gun itself holds up no item change: it is ready, has no lock time
    // and its round timer is 0. devMod multiplies the recoil kick, so 1 leaves it as drawn.
    bool zoomed = false, latch = false, ready = true;
    f32 devMod = 1.0f, lock = -1.0f, roundTimer = 0.0f;
};

// The soldier's hit record: the direction of the last hit and the bone it struck.
class HitHull final : public RefCounted<geom::ISkeletonCollisionGeometry>
{
public:
    IBase* queryInterface(u32 iid) override
    {
        return iid == IBase::IID || iid == geom::IGeometry::IID || iid == IID ? this : nullptr;
    }
    void render(IBase*, IBase*) override {}
    i32 getRenderPass() override { return 0; }
    bool acceptsRenderer(IBase*) override { return false; }
    geom::IGeometryTemplate* getTemplate() override { return nullptr; }
    const BoundingBox& getBoundingBox() override { return box; }
    float getRadius() override { return 1.0f; }
    void setTransform(const Mat4&) override {}
    void setTransformLocked(bool) override {}
    void setLightLevel(float, float) override {}
    void setSkeleton(geom::Skeleton*) override {}
    void unusedOperation() override {}
    const Vec3& getLastHit(u32& b) override
    {
        // A bone of -1 becomes the largest u32, which is how the tests stand for no hit record.
        b = u32(bone);
        return direction;
    }
    void setPosition(const Vec3&) override {}

    Vec3 direction;
    i32 bone = -1;
    BoundingBox box;
};

// Sets up no game of its own: tests that need damage or a tick make one first, and those with
// damage mark it as the server.
class SoldierReactionTest : public KVSoldierTest
{
protected:
    void SetUp() override
    {
        KVSoldierTest::SetUp();
        line("ObjectTemplate.create Item kv_gun_item");
    }

    // A firearm template with a recoil kick.
    KVFireArmsTemplate* fireArms(const std::string& name, const char* type = "HandFireArms",
                                 bool goBack = true)
    {
        // Upward draws lie from 1 to 2 and sideways draws have a size of at least 0.5, whatever
        // their sign, so a kick is zero only where the curve is. goBack chooses between the long
        // curve of 20 frames and the short one of 8.
        lines({std::string("ObjectTemplate.create ") + type + " " + name,
               "ObjectTemplate.setHasRecoilForce 1",
               std::string("ObjectTemplate.setGoBackOnRecoil ") + (goBack ? "1" : "0"),
               "ObjectTemplate.setRecoilForceUp CRD_UNIFORM/1/2/0",
               "ObjectTemplate.setRecoilForceLeftRight CRD_UNIFORM/0.5/1/1"});
        world::IObjectTemplate* t = findTemplate(name);
        return t ? static_cast<KVFireArmsTemplate*>(t->castTo(KVFireArmsTemplate::ClassId)) : nullptr;
    }
    // The soldier holds a gun of that firearm template in slot 2.
    FakeGun* hold(KVSoldier* s, KVFireArmsTemplate* t)
    {
        auto* item = static_cast<KVItemTemplate*>(findTemplate("kv_gun_item"));
        auto* gun = new FakeGun(item, t);
        // Adding the gun is not enough: enabling slot 2 makes it the active item. The check below
        // is an EXPECT because an ASSERT cannot be used in a function that returns a value.
        s->getItemContainer()->addItem(gun, 2);
        s->enableItem(2);
        EXPECT_EQ(s->getActiveItemIndex(), 2);
        return gun;
    }
    // An armoured soldier of 100 hit points, on the server.
    KVSoldier* armoured(float x = 0.0f)
    {
        // Made active first, as a firearm created earlier leaves its own template active. The test
        // still has to make a game with the server flag on for damage to count.
        world::objectTemplateManager()->setActiveTemplate(findTemplate("kv_soldier"));
        lines(
            {"ObjectTemplate.hasArmor 1", "ObjectTemplate.maxHitPoints 100", "ObjectTemplate.hitPoints 100"});
        return spawn(x);
    }
    static HitHull* hitRecord(KVSoldier* s)
    {
        // Takes the place of the soldier's geometry component, where the hit's direction and bone
        // are looked up. The soldier holds the record after the release, so the returned pointer
        // is good only while the soldier keeps it.
        auto* hull = new HitHull;
        s->setComponent(world::ComponentId::Geometry, hull);
        hull->release();
        return hull;
    }
    static world::IArmor* armorOf(KVSoldier* s)
    {
        return interfaceCast<world::IArmor>(s->getComponent(world::ComponentId::Armor, world::IArmor::IID));
    }
    void createStates(std::initializer_list<const char*> names)
    {
        for (const char* name : names)
            line(std::string("AnimationStateMachine.createState ") + name);
    }
    // A physics step and a soldier update.
    static void settle(KVSoldier* s, int count)
    {
        // There is no input step, so the body moves by physics and its own update alone.
        for (int i = 0; i < count; ++i)
        {
            world::physics::runPhysicsPass(Step);
            s->update(Step, 0);
        }
    }
};

TEST_F(SoldierReactionTest, AShotKicksAlongTheCurveOfItsFirearm)
{
    // Both curves start at -0.2, but with 6 frames left the long one is at 0.12 and the short one
    // at -0.13, so the check at 6 tells them apart.
    const struct
    {
        bool goBack;
        i32 frames;
        float start, at6;
    } cases[] = {{true, 20, -0.2f, 0.12f}, {false, 8, -0.2f, -0.13f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.goBack ? "long curve" : "short curve");
        KVSoldier* s = spawn();
        ASSERT_NE(s, nullptr);
        FakeGun* gun = hold(s, fireArms(c.goBack ? "kv_long" : "kv_short", "HandFireArms", c.goBack));
        gun->devMod = 0.5f;
        s->startRecoilKick();
        EXPECT_EQ(s->recoilFrames, c.frames);
        EXPECT_GE(s->recoilUp, 1.0f);
        EXPECT_LE(s->recoilUp, 2.0f);
        EXPECT_GE(std::fabs(s->recoilLeftRight), 0.5f);
        // The kick is devMod times the curve value times the draw: a draw of 1.5 gives 0.5 * -0.2
        // * 1.5 = -0.15 at the start, and 0.5 * 0.12 * 1.5 = 0.09 at 6 frames on the long curve.
        EXPECT_FLOAT_EQ(s->getRecoilKickUp(), 0.5f * c.start * s->recoilUp);
        EXPECT_FLOAT_EQ(s->getRecoilKickLeftRight(), 0.5f * c.start * s->recoilLeftRight);
        s->recoilFrames = 6;
        EXPECT_FLOAT_EQ(s->getRecoilKickUp(), 0.5f * c.at6 * s->recoilUp);
        // A frame count past the curve (a peer's word) stays on the curve's first entry.
        s->recoilFrames = 31;
        EXPECT_FLOAT_EQ(s->getRecoilKickUp(), 0.5f * -0.2f * s->recoilUp);
        s->remove();
    }
}

TEST_F(SoldierReactionTest, TheKickIsTheSameOnEveryCopyForTheSameTick)
{
    ScopedTickGame scope;
    ASSERT_NE(scope.game, nullptr);
    KVFireArmsTemplate* t = fireArms("kv_rifle");
    ASSERT_NE(t, nullptr);
    KVSoldier* a = spawn(0.0f);
    KVSoldier* b = spawn(3.0f);
    ASSERT_TRUE(a && b);
    hold(a, t);
    hold(b, t);
    // A normal draw may keep a spare value for the next one, so this kind in particular could let
    // one soldier's draw, or the one in between, leak into the other's.
    for (u32 kind : {CRD_UNIFORM, CRD_EXPONENTIAL, CRD_NORMAL})
    {
        SCOPED_TRACE(kind);
        t->recoilForceUp = geom::RandomDistribution(kind, 1.0f, 0.5f, true);
        // The tick decides the draws: while it stays the same, both soldiers must get exactly
        // equal floats, not just close ones.
        scope.game->setTick(1234);
        a->startRecoilKick();
        globalRandomGenerator.sample(CRD_NORMAL, 0.0f, 1.0f); // draws in between change nothing
        b->startRecoilKick();
        EXPECT_EQ(a->recoilUp, b->recoilUp);
        EXPECT_EQ(a->recoilLeftRight, b->recoilLeftRight);
        const float first = a->recoilUp;
        scope.game->setTick(1235);
        a->startRecoilKick();
        EXPECT_NE(a->recoilUp, first) << "another tick, another kick";
    }
    // Drops a spare normal value the draws above may have left, so it cannot reach a later test.
    RandomGenerator::clearNormalSpare();
}

TEST_F(SoldierReactionTest, TheInputStepTurnsTheKickIntoLookAndCountsItDown)
{
    KVSoldier* s = spawn();
    ASSERT_NE(s, nullptr);
    step(s, input({}), 5);
    FakeGun* gun = hold(s, fireArms("kv_rifle"));
    gun->devMod = 2.0f;
    s->startRecoilKick();
    const float kick = s->recoilLeftRight;
    const float before = s->upperBodyTwist;
    float expected = 0.0f;
    // The long curve by frames left: entry 20 is the start, entry 1 the last kick and entry 0
    // rest. Entries 1 to 12 add up to 0.75 and 13 to 20 to -0.75, so a whole kick brings the look
    // back to where it began.
    constexpr std::array<float, 21> curve = {0.0f,   0.02f,  0.03f,  0.05f, 0.07f,  0.09f,  0.12f,
                                             0.12f,  0.09f,  0.07f,  0.05f, 0.03f,  0.01f,  -0.01f,
                                             -0.03f, -0.05f, -0.07f, -0.1f, -0.13f, -0.16f, -0.2f};
    // Each step turns by 30 times the kick times Step, with the sign reversed, and uses the frame
    // count before lowering it. The first gives -30 * 2 * -0.2 * kick * Step = 12 * kick * Step.
    for (i32 f = 20; f >= 1; --f)
        expected -= 30.0f * 2.0f * curve[std::size_t(f)] * kick * Step;
    step(s, input({}), 20);
    EXPECT_EQ(s->recoilFrames, 0);
    EXPECT_NEAR(s->upperBodyTwist - before, expected, 1e-4f);
    step(s, input({}), 3);
    EXPECT_NEAR(s->upperBodyTwist - before, expected, 1e-4f) << "the kick is spent";

    // Zoomed, the look input is scaled by the firearm's zoom field of view.
    gun->zoomed = true;
    // The factor 0.25 makes the turn 30 * 0.4 * 0.25 = 3 times Step, a quarter of the 12 times
    // Step the same input gives unzoomed.
    static_cast<KVFireArmsTemplate*>(gun->fireArms)->zoomFov = 0.25f;
    const float unzoomed = s->upperBodyTwist;
    step(s, input({{PIMouseLookX, 0.4f}}), 1);
    EXPECT_NEAR(s->upperBodyTwist - unzoomed, -30.0f * 0.4f * 0.25f * Step, 1e-5f);

    // A firearm without recoil force gives no kick and ends the count.
    lines({"ObjectTemplate.create FireArms kv_quiet"});
    KVSoldier* q = spawn(3.0f);
    ASSERT_NE(q, nullptr);
    hold(q, static_cast<KVFireArmsTemplate*>(findTemplate("kv_quiet")));
    q->startRecoilKick();
    EXPECT_EQ(q->recoilFrames, 0);
    // Stands for a count left over from elsewhere: asking for the kick returns 0 and clears the
    // count, which would otherwise hold up an item change.
    q->recoilFrames = 7;
    EXPECT_EQ(q->getRecoilKickUp(), 0.0f);
    EXPECT_EQ(q->recoilFrames, 0);
}

TEST_F(SoldierReactionTest, AnItemChangeWaitsForTheKickAndTheHandFirearmsRound)
{
    KVSoldier* s = spawn();
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->canChangeItem()) << "nothing held";
    FakeGun* gun = hold(s, fireArms("kv_rifle"));
    // The change waits while kick frames are left or the round timer is above the lock time, a
    // negative lock counting as 0. So 0.05 against a lock of 0.05 may change, 0.06 may not, and
    // with -1 even 0.01 is too much.
    const struct
    {
        i32 frames;
        float lock, timer;
        bool allowed;
    } cases[] = {
        {2, -1.0f, 0.0f, false}, {0, -1.0f, 0.0f, true},   {0, -1.0f, 0.01f, false},
        {0, 0.05f, 0.05f, true}, {0, 0.05f, 0.06f, false}, {0, -1.0f, -0.5f, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.frames << " " << c.lock << " " << c.timer);
        s->recoilFrames = c.frames;
        gun->lock = c.lock;
        gun->roundTimer = c.timer;
        EXPECT_EQ(s->canChangeItem(), c.allowed);
    }
    // Only a hand firearm's round holds the change.
    s->recoilFrames = 0;
    KVSoldier* v = spawn(3.0f);
    ASSERT_NE(v, nullptr);
    FakeGun* cannon = hold(v, fireArms("kv_cannon", "FireArms"));
    cannon->roundTimer = 1.0f;
    EXPECT_TRUE(v->canChangeItem());
    // The select message obeys the gate.
    gun->roundTimer = 0.5f;
    s->handleMessage(9 + 2, 0);
    EXPECT_EQ(s->getActiveItemIndex(), 2);
}

TEST_F(SoldierReactionTest, TheMotionWordCarriesParachuteZoomLatchAndAKickInsideTheCurve)
{
    createStates({"Lb_ParachuteOpen"});
    KVSoldier* s = spawn();
    ASSERT_NE(s, nullptr);
    // 0x10 is the parachute bit and bits 8 to 12 hold the kick frames, so 0x0510 means open with 5
    // frames.
    s->setNetworkStateWord(0x0510);
    EXPECT_TRUE(s->motionFlags & kv::game::SoldierMotion::ParachuteOpen);
    EXPECT_EQ(s->recoilFrames, 5);
    // 0x1f in the frame bits is 31, past either curve. The parachute bit is missing, so the
    // parachute closes again.
    s->setNetworkStateWord(0x1f00);
    EXPECT_FALSE(s->motionFlags & kv::game::SoldierMotion::ParachuteOpen);
    EXPECT_EQ(s->recoilFrames, 20) << "no firearm: the long curve bounds it";

    FakeGun* gun = hold(s, fireArms("kv_short", "HandFireArms", false));
    // 0x20 is the zoom and 0x80 the latch; both are passed on to the held gun.
    s->setNetworkStateWord(0x1f00 | 0x20 | 0x80);
    EXPECT_EQ(s->recoilFrames, 8) << "31 from a peer stays on the short curve";
    EXPECT_TRUE(gun->zoomed);
    EXPECT_TRUE(gun->latch);

    gun->zoomed = false;
    s->recoilFrames = 3;
    // Now the other way: the zoom bit follows the gun, the latch is still set from the word above,
    // and the 3 comes back in bits 8 to 12.
    const u16 word = s->getNetworkStateWord();
    EXPECT_EQ(word & 0x20, 0);
    EXPECT_EQ(word & 0x80, 0x80);
    EXPECT_EQ((word >> 8) & 0x1f, 3);
}

TEST_F(SoldierReactionTest, ShakeKindsSetTheTemplatesShakeStatesOthersAreRefused)
{
    KVSoldier* s = spawn();
    ASSERT_NE(s, nullptr);
    const char* names[] = {"BigExplosion", "FireMachineGunShake", "HitShake", "DieShake"};
    for (i32 kind = 0; kind < 4; ++kind)
    {
        EXPECT_TRUE(s->setShakeState(kind));
        EXPECT_EQ(s->channel(2).getCurrentState(), stateId(names[kind]));
    }
    // A refused kind leaves the channel on the last state of the loop above. The kind -1 is not
    // refused: it clears the channel to state 0.
    for (i32 kind : {4, -2, 1000})
    {
        EXPECT_FALSE(s->setShakeState(kind));
        EXPECT_EQ(s->channel(2).getCurrentState(), stateId("DieShake"));
    }
    EXPECT_TRUE(s->setShakeState(-1));
    EXPECT_EQ(s->channel(2).getCurrentState(), 0);
}

TEST_F(SoldierReactionTest, PoseQueriesAndTheFireAnimationFollowTheLowerBody)
{
    // setFlag works on the state created last, so Lb_CrouchLie gets both pose flags and shows
    // which of them getPose() puts first.
    lines({"AnimationStateMachine.createState Lb_CrouchLie", "AnimationStateMachine.setFlag c_AsmIsCrouching",
           "AnimationStateMachine.setFlag c_AsmIsLying", "AnimationStateMachine.createState Lb_Swim",
           "AnimationStateMachine.setFlag c_AsmIsSwimming"});
    createStates({"Ub_Fire", "Ub_LieFire"});
    KVSoldier* s = spawn();
    ASSERT_NE(s, nullptr);
    s->playFireAnimation();
    EXPECT_EQ(s->channel(1).getCurrentState(), stateId("Ub_Fire"));
    ASSERT_TRUE(s->setAnimationState(0, "Lb_CrouchLie", true));
    EXPECT_EQ(s->getPose(), 1) << "crouching wins over lying";
    ASSERT_TRUE(s->setAnimationState(0, "Lb_Lie", true));
    EXPECT_EQ(s->getPose(), 2);
    s->playFireAnimation();
    EXPECT_EQ(s->channel(1).getCurrentState(), stateId("Ub_LieFire"));
    EXPECT_FALSE(s->isSwimming());
    ASSERT_TRUE(s->setAnimationState(0, "Lb_Swim", true));
    EXPECT_TRUE(s->isSwimming());
    // Compares addresses, not values: the reference must point into the template's own array, and
    // an index such as 7 falls back to entry 0.
    EXPECT_EQ(&s->getPoseCameraPos(2), &s->getSoldierTemplate()->poseCameraPos[2]);
    EXPECT_EQ(&s->getPoseCameraPos(7), &s->getSoldierTemplate()->poseCameraPos[0]) << "out of range";
    EXPECT_FALSE(s->computeAnimationCameraTransform(Step)) << "no shake in the sample states";
    EXPECT_EQ(s->getAnimationCameraTransform(), Mat4::identity());
}

TEST_F(SoldierReactionTest, AFriendlyHitSoundsAtMostEveryThreeSeconds)
{
    KVSoldier* s = spawn();
    ASSERT_NE(s, nullptr);
    TestPlayer* p = player(false);
    p->team = 1;
    s->setPlayer(p);
    s->onFriendlyHit(2, 10.0);
    EXPECT_EQ(s->lastFriendlyHitTime, 0.0) << "not a teammate";
    s->onFriendlyHit(1, 10.0);
    EXPECT_EQ(s->lastFriendlyHitTime, 10.0);
    // 2.5 seconds after the last sound is too early, and the refused hit does not move the time.
    // So 13.5 is measured from 10 and sounds; measured from 12.5 it would be refused.
    s->onFriendlyHit(1, 12.5);
    EXPECT_EQ(s->lastFriendlyHitTime, 10.0);
    s->onFriendlyHit(1, 13.5);
    EXPECT_EQ(s->lastFriendlyHitTime, 13.5);
    s->removePlayer();
}

TEST_F(SoldierReactionTest, LethalDamagePlaysTheDieStateOfPoseAndHitSide)
{
    createStates({"Ub_DieInVehicle", "Lb_ParachuteOpen", "Ub_ParachuteOpen"});
    // The soldier faces +z and these are the directions the shots fly, so one towards -z strikes
    // the chest and one towards +z the back. A shot from the side counts as the chest.
    const Vec3 front(0.0f, 0.0f, -1.0f), back(0.0f, 0.0f, 1.0f), side(1.0f, 0.0f, 0.0f);
    const i32 head = 100; // replaced by the template's head bone below
    // Rows where two rules meet show the order: a head hit wins over the slow death, and a firearm
    // that is not ready keeps the upper body out of the crouching chest death but not out of the
    // head death.
    const struct
    {
        const char* name;
        const char* pose;
        Vec3 direction;
        i32 bone;
        bool slow, parachute, notReady;
        const char* lower;
        const char* upper;
    } cases[] = {
        {"standing, front", "Lb_Stand", front, 3, false, false, false, "Lb_DieChestStand",
         "Ub_DieChestStand"},
        {"standing, back", "Lb_Stand", back, 3, false, false, false, "Lb_DieBackStand", "Ub_DieBackStand"},
        {"standing, side", "Lb_Stand", side, 3, false, false, false, "Lb_DieChestStand", "Ub_DieChestStand"},
        {"standing, no hit record", "Lb_Stand", back, -1, false, false, false, "Lb_DieChestStand",
         "Ub_DieChestStand"},
        {"standing, head", "Lb_Stand", back, head, true, false, false, "Lb_DieHead", "Ub_DieHead"},
        {"standing, slow", "Lb_Stand", back, 3, true, false, false, "Lb_DieSlow", "Ub_DieSlow"},
        {"crouching, front", "Lb_Crouch", front, 3, false, false, false, "Lb_DieChestCrouch",
         "Ub_DieChestCrouch"},
        {"crouching, back", "Lb_Crouch", back, 3, false, false, false, "Lb_DieBackCrouch",
         "Ub_DieBackCrouch"},
        {"lying", "Lb_Lie", back, 3, false, false, false, "Lb_DieLie", "Ub_DieLie"},
        {"under the parachute", "Lb_Stand", front, 3, false, true, false, "Lb_ParachuteDie",
         "Ub_ParachuteDie"},
        {"crouching, firearm not ready", "Lb_Crouch", front, 3, false, false, true, "Lb_DieChestCrouch",
         "Ub_StandAim"},
        {"head, firearm not ready", "Lb_Stand", front, head, false, false, true, "Lb_DieHead", "Ub_DieHead"},
    };
    RecordingGame game;
    game.server = true;
    KVFireArmsTemplate* rifle = fireArms("kv_rifle");
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        KVSoldier* s = armoured();
        ASSERT_NE(s, nullptr);
        HitHull* hull = hitRecord(s);
        hull->direction = c.direction;
        hull->bone = c.bone == head ? s->getSoldierTemplate()->headBoneIndex : c.bone;
        if (c.notReady)
        {
            FakeGun* gun = hold(s, rifle);
            gun->ready = false;
            s->setPlayer(player(false));
            s->setFirstPerson(true);
            ASSERT_TRUE(s->isFirstPerson());
        }
        // Both channels start from a known state, so Ub_StandAim after the damage means the upper
        // body was left alone. The parachute is opened after this, since opening it sets a lower
        // state of its own.
        ASSERT_TRUE(s->setAnimationState(0, c.pose, true));
        ASSERT_TRUE(s->setAnimationState(1, "Ub_StandAim", true));
        if (c.parachute) s->setParachuteOpen(true);
        // The slow death comes one time in four (the generator's two low bits both 0).
        u32 seed = 1;
        // Looks for a seed whose first draw has both low bits 0, or not, as the row wants. The
        // search uses that draw up, so the generator is seeded again below and the damage gets the
        // same first draw.
        for (;; ++seed)
        {
            crtSrand(seed);
            if (((crtRand() & 3) == 0) == c.slow) break;
        }
        crtSrand(seed);
        s->handleDamage(150.0f);
        EXPECT_TRUE(s->isDead);
        EXPECT_EQ(s->channel(0).getCurrentState(), stateId(c.lower));
        EXPECT_EQ(s->channel(1).getCurrentState(), stateId(c.upper));
        EXPECT_EQ(s->channel(2).getCurrentState(), stateId("DieShake"));
        s->removePlayer();
        s->remove();
    }
}

TEST_F(SoldierReactionTest, ASeatedSoldierDiesWithItsUpperBodyOnly)
{
    createStates({"Ub_DieInVehicle"});
    RecordingGame game;
    game.server = true;
    world::objectTemplateManager()->setActiveTemplate(findTemplate("kv_soldier"));
    lines({"ObjectTemplate.hasArmor 1", "ObjectTemplate.maxHitPoints 100", "ObjectTemplate.hitPoints 100"});
    auto* vehicle = new FakeSeat; // taken down with the test's objects
    // Made by hand rather than by spawn(), so that it is already the vehicle's child when init()
    // runs.
    auto* s = static_cast<KVSoldier*>(makeObject(findTemplate("kv_soldier")));
    ASSERT_NE(s, nullptr);
    vehicle->addChild(s);
    s->init();
    s->sitInVehicle("", "", 0);
    const i32 seated = s->channel(0).getCurrentState();
    s->handleDamage(500.0f);
    EXPECT_TRUE(s->isDead);
    EXPECT_EQ(s->channel(0).getCurrentState(), seated);
    EXPECT_EQ(s->channel(1).getCurrentState(), stateId("Ub_DieInVehicle"));
}

TEST_F(SoldierReactionTest, AHitShakesAndPlaysTheHitStateOfPoseAndSide)
{
    const Vec3 front(0.0f, 0.0f, -1.0f), back(0.0f, 0.0f, 1.0f);
    // In the last row the body is being thrown: the hit still costs points and shakes, but the
    // upper body plays no hit state.
    const struct
    {
        const char* pose;
        Vec3 direction;
        const char* upper;
    } cases[] = {
        {"Lb_Stand", front, "Ub_HitChestStand"},
        {"Lb_Stand", back, "Ub_HitBackStand"},
        {"Lb_Crouch", front, "Ub_HitChestCrouch"},
        {"Lb_Crouch", back, "Ub_HitBackCrouch"},
        {"Lb_Lie", back, "Ub_HitLie"},
        {"Lb_ExplosionForward", back, "Ub_StandAim"},
    };
    RecordingGame game;
    game.server = true;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.pose) + " " + c.upper);
        KVSoldier* s = armoured();
        ASSERT_NE(s, nullptr);
        HitHull* hull = hitRecord(s);
        hull->direction = c.direction;
        hull->bone = 2;
        ASSERT_TRUE(s->setAnimationState(0, c.pose, true));
        ASSERT_TRUE(s->setAnimationState(1, "Ub_StandAim", true));
        s->handleDamage(10.0f);
        EXPECT_FALSE(s->isDead);
        EXPECT_FLOAT_EQ(armorOf(s)->getHitPoints(), 90.0f);
        EXPECT_EQ(s->channel(1).getCurrentState(), stateId(c.upper));
        EXPECT_EQ(s->channel(0).getCurrentState(), stateId(c.pose)) << "the legs are left alone";
        EXPECT_EQ(s->channel(2).getCurrentState(), stateId("HitShake"));
        s->remove();
    }
}

TEST_F(SoldierReactionTest, ADeadSoldierIgnoresDamageAndHealing)
{
    RecordingGame game;
    game.server = true;
    KVSoldier* s = armoured();
    ASSERT_NE(s, nullptr);
    s->handleDamage(40.0f);
    s->handleDamage(-10.0f);
    EXPECT_FLOAT_EQ(armorOf(s)->getHitPoints(), 70.0f) << "healed";
    s->handleDamage(0.0f);
    EXPECT_FLOAT_EQ(armorOf(s)->getHitPoints(), 70.0f);
    // The sign is the opposite of handleDamage: a negative amount takes points here, and 80 from
    // the 70 left kills.
    s->changeHitPoints(-80.0f); // the console's and the world's way in
    EXPECT_TRUE(s->isDead);
    // What death leaves is read instead of assumed; the checks only need it to stay the same.
    const float left = armorOf(s)->getHitPoints();
    s->handleDamage(-50.0f);
    s->handleDamage(50.0f);
    EXPECT_EQ(armorOf(s)->getHitPoints(), left);
    EXPECT_TRUE(s->isDead);
}

TEST_F(SoldierReactionTest, ADeadBodyFasterThanEightIsThrownAlongOrAgainstItsFacing)
{
    createStates({"Ub_ExplosionForward", "Ub_ExplosionBackward"});
    // (6, 0, 6) is 8.49 long and points along the facing, so the body goes forward and turns with
    // it, to 0.7071 in x and z. (0, 0, -9) points against the facing, so it goes backward and
    // still looks away from its flight. A speed of exactly 8 throws nothing.
    const struct
    {
        Vec3 velocity;
        const char* lower;
        Vec3 facing;
    } cases[] = {
        {Vec3(6.0f, 0.0f, 6.0f), "Lb_ExplosionForward", Vec3(0.7071f, 0.0f, 0.7071f)},
        {Vec3(0.0f, 0.0f, -9.0f), "Lb_ExplosionBackward", Vec3(0.0f, 0.0f, 1.0f)},
        {Vec3(-8.0f, 0.0f, 0.0f), "Lb_Stand", Vec3(0.0f, 0.0f, 1.0f)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.lower);
        KVSoldier* s = spawn();
        ASSERT_NE(s, nullptr);
        ASSERT_TRUE(s->setAnimationState(0, "Lb_Stand", true));
        s->isDead = true;
        world::IPhysicsNode* node = world::physics::physicsNodeOf(s);
        ASSERT_NE(node, nullptr);
        node->setVelocity(c.velocity);
        s->updateDeadBody();
        EXPECT_EQ(s->channel(0).getCurrentState(), stateId(c.lower));
        const Vec3 f = s->getAbsoluteMatrix()->rows[2].xyz();
        EXPECT_NEAR(f.x, c.facing.x, 1e-3f);
        EXPECT_NEAR(f.z, c.facing.z, 1e-3f);
        s->remove();
    }
}

TEST_F(SoldierReactionTest, AnExplosionThrowsADeadBodyThatLandsAndRests)
{
    createStates({"Ub_ExplosionForward", "Lb_ExplosionLandFront", "Ub_ExplosionLandFront"});
    RecordingGame game;
    game.server = true;
    KVSoldier* s = armoured();
    ASSERT_NE(s, nullptr);
    step(s, input({}), 10);
    s->handleDamage(500.0f);
    ASSERT_TRUE(s->isDead);
    world::IPhysicsNode* node = world::physics::physicsNodeOf(s);
    ASSERT_NE(node, nullptr);
    // The blast: up and forward, faster than 8.
    node->setVelocity(Vec3(0.0f, 6.0f, 7.0f));
    // The speed is 9.2, the root of 36 + 49. A body at rest may be asleep, and the physics pass
    // could then leave it where it lies.
    node->wakeUp();
    s->update(Step, 0);
    EXPECT_EQ(s->channel(0).getCurrentState(), stateId("Lb_ExplosionForward"));
    const float startZ = position(s).z;
    bool landed = false;
    // Goes one step at a time, up to 120, so that a landing state which passes quickly is not
    // missed.
    for (int i = 0; i < 120 && !landed; ++i)
    {
        settle(s, 1);
        landed = s->channel(0).getCurrentState() == stateId("Lb_ExplosionLandFront");
    }
    ASSERT_TRUE(landed);
    EXPECT_GT(position(s).z - startZ, 1.0f) << "it flew forwards";
    settle(s, 90);
    const Vec3 rest = position(s);
    EXPECT_LT(rest.y, 1.5f) << "on the ground";
    EXPECT_GT(rest.y, -0.5f) << "not through it";
    // Another 30 steps tell a resting body from one that still slides.
    settle(s, 30);
    EXPECT_LT((position(s) - rest).length(), 0.1f) << "it stays where it lies";
    EXPECT_NE(s->channel(0).getCurrentState(), stateId("Lb_ExplosionForward"));
}

TEST_F(SoldierReactionTest, AVehicleJustLeftIsIgnoredUntilTheTimerMessage)
{
    KVSoldier* s = spawn();
    ASSERT_NE(s, nullptr);
    auto* vehicle = new FakeSeat; // taken down with the test's objects
    const Vec3 speed, up(0.0f, 1.0f, 0.0f), at;
    // Notes the vehicle and leaves message 21 pending for this soldier; until that arrives, a
    // contact with the vehicle is reported as handled.
    s->ignoreCollisionsWith(vehicle);
    EXPECT_EQ(s->ignoredCollider, vehicle);
    EXPECT_TRUE(s->handleCollision(vehicle, &speed, &up, &at, 0, 0));
    // The object manager hands the timer back two seconds later.
    EXPECT_TRUE(world::objectManager()->hasPendingMessage(s, 21));
    // Delivered by hand instead of letting the two seconds pass.
    s->handleMessage(21, 0);
    EXPECT_EQ(s->ignoredCollider, nullptr);
}
} // namespace
