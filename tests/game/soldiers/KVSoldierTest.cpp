// The sample soldier on flat ground: walking, strafing and turning from input snapshots,
// stances, jumping, the body parts on their bones, first person, hand signs, the channel
// states a peer sends, and the soldier members of the "Object" console.
#include "CollisionTestSupport.h"
#include "GameObjectTestSupport.h"
#include "LoopbackSound.h"
#include "SoldierTestSupport.h"

#include "game/animated/AnimatedBundle.h"
#include "game/classes/GameTemplates.h"
#include "game/effects/EffectsModule.h"
#include "game/effects/Emitter.h"
#include "game/soldier/KVSoldier.h"
#include "geom/animation/AnimationStateMachine.h"
#include "geom/animation/Skeleton.h"
#include "input/InputDevice.h"
#include "platform/dsound/Device.h"
#include "sound/ObjectSoundPlayer.h"
#include "sound/PatchTable.h"
#include "sound/SoldierSound.h"
#include "sound/SoundDevice.h"
#include "sound/SoundFileLoader.h"
#include "sound/SoundInstance.h"
#include "sound/SoundListener.h"
#include "sound/SoundPatchGroup.h"
#include "sound/VoiceScheduler.h"
#include "support/PlayerControlStub.h"
#include "world/ICamera.h"
#include "world/IObjectManager.h"
#include "world/ObjectTemplateManager.h"
#include "world/PlayerManager.h"
#include "world/SimpleObject.h"
#include "world/SimpleObjectTemplate.h"
#include "world/physics/PhysicsNode.h"
#include "world/physics/PhysicsPass.h"
#include "world/physics/ResponseComponent.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <set>

using namespace vesk::tyr3;
using namespace gameobjecttest;
using namespace soldiertest;
using kv::game::KVSoldier;

namespace
{
TEST_F(KVSoldierTest, StandsOnTheGroundAndWalksForwardOnThrottle)
{
    KVSoldier* s = spawn();
    ASSERT_NE(s, nullptr);
    // The first thirty steps let the soldier settle, so that the walk is measured from a resting
    // position. A step is a thirtieth of a second: sixty of them are the two seconds named below.
    // His position lies about 0.9 above the ground he stands on.
    step(s, input({}), 30);
    EXPECT_NEAR(position(s).y, 0.9f, 0.15f);
    EXPECT_TRUE(s->motionFlags & kv::game::SoldierMotion::OnGround);
    EXPECT_EQ(s->channel(0).getCurrentState(), stateId("Lb_Stand"));
    const Vec3 start = position(s);
    step(s, input({{PIThrottle, 1.0f}}), 60);
    EXPECT_EQ(s->channel(0).getCurrentState(), stateId("Lb_Walk"));
    const Vec3 moved = position(s) - start;
    EXPECT_GT(moved.z, 1.5f) << "two seconds at walking speed";
    EXPECT_NEAR(moved.x, 0.0f, 0.2f);
    EXPECT_NEAR(position(s).y, 0.9f, 0.2f) << "on the ground, not through it";
    EXPECT_TRUE(s->motionFlags & kv::game::SoldierMotion::Forward);
    // He gets 45 steps to come to rest before the position is taken. The ten steps after that may
    // then move him by less than 0.2, which a soldier still walking would exceed.
    step(s, input({{PIThrottle, 0.0f}}), 45);
    const Vec3 stopped = position(s);
    step(s, input({}), 10);
    EXPECT_LT((position(s) - stopped).length(), 0.2f);
}

// The shipped soldier brings its own collision shape: dropped above the ground, it lands
// on its feet and stays there.
TEST_F(KVSoldierTest, TheShippedSoldierStandsOnItsOwnFeet)
{
    // Made directly from the template and not through spawn(), with the position set before
    // init(). He starts 0.6 above his resting height of 0.9, so he has to fall and be caught.
    auto* s = static_cast<KVSoldier*>(makeObject(findTemplate("kv_soldier")));
    ASSERT_NE(s, nullptr);
    s->setAbsolutePosition(Vec3(0.0f, 1.5f, 0.0f));
    s->init();
    step(s, input({}), 60);
    EXPECT_NEAR(position(s).y, 0.9f, 0.15f) << "on its feet, not through the ground";
    EXPECT_TRUE(s->motionFlags & kv::game::SoldierMotion::OnGround);
    // The first check allows 0.15 for where he lands. The second compares with the height actually
    // reached and allows only 0.05, which would reveal a slow sinking or bouncing that the wider
    // range hides.
    const float y = position(s).y;
    step(s, input({}), 30);
    EXPECT_NEAR(position(s).y, y, 0.05f);
}

TEST_F(KVSoldierTest, YawStrafesAndMouseLookTurnsTheBodyOnceTheTwistIsUsedUp)
{
    KVSoldier* s = spawn();
    ASSERT_NE(s, nullptr);
    step(s, input({}), 20);
    const Vec3 start = position(s);
    // The yaw input of a soldier is a sideways step and not a turn: it moves him along x while he
    // faces z. Turning comes from the mouse look alone.
    step(s, input({{PIYaw, 1.0f}}), 30);
    EXPECT_GT(position(s).x - start.x, 0.3f) << "strafing right moves along the right axis";
    EXPECT_TRUE(s->motionFlags & kv::game::SoldierMotion::StrafeRight);

    // Standing: a small look turns only the upper body.
    const Vec3 before = facing(s);
    // A single step of look goes wholly into the twist between upper body and legs, so the facing
    // may differ only by rounding. A positive look gives a negative twist, which is why the limit
    // reached further down is -60 and not 60.
    step(s, input({{PIMouseLookX, 1.0f}}), 1);
    EXPECT_NE(s->upperBodyTwist, 0.0f);
    EXPECT_LT((facing(s) - before).length(), 1e-4f);
    // Past the twist limit (60 degrees) the whole body turns.
    step(s, input({{PIMouseLookX, 1.0f}}), 120);
    EXPECT_FLOAT_EQ(s->upperBodyTwist, -60.0f);
    EXPECT_GT((facing(s) - before).length(), 0.5f);
    // Walking turns the legs to where the upper body points.
    step(s, input({{PIThrottle, 1.0f}}), 1);
    EXPECT_EQ(s->upperBodyTwist, 0.0f);
}

TEST_F(KVSoldierTest, CrouchGivesPoseOneAndLieWinsOverCrouchInOneStep)
{
    KVSoldier* s = spawn();
    ASSERT_NE(s, nullptr);
    step(s, input({}), 10);
    EXPECT_EQ(s->getPose(), kv::game::SoldierPose::Standing);
    // The input is held for one step only. The pose already reads as crouching while the
    // transition state still plays, and the legs then go on to Lb_Crouch without further input.
    // Code that asks for the pose therefore sees the stance being entered, not the one being left.
    step(s, input({{PICrouch, 1.0f}}), 1);
    EXPECT_EQ(s->channel(0).getCurrentState(), stateId("Lb_StandToCrouch"));
    EXPECT_EQ(s->getPose(), kv::game::SoldierPose::Crouching);
    step(s, input({}), 60);
    EXPECT_EQ(s->channel(0).getCurrentState(), stateId("Lb_Crouch"));
    EXPECT_EQ(s->getPose(), kv::game::SoldierPose::Crouching);

    KVSoldier* other = spawn(5.0f, 0.0f);
    ASSERT_NE(other, nullptr);
    step(other, input({}), 10);
    // Both stances are asked for in the same step, and lying must win in the state as well as in
    // the pose. This soldier stands five units from the first, who is still there.
    step(other, input({{PICrouch, 1.0f}, {PILie, 1.0f}}), 1);
    EXPECT_EQ(other->channel(0).getCurrentState(), stateId("Lb_StandToLie"));
    EXPECT_EQ(other->getPose(), kv::game::SoldierPose::Lying);
    step(other, input({}), 60);
    EXPECT_EQ(other->channel(0).getCurrentState(), stateId("Lb_Lie"));
    // Lying, lie again stands up.
    step(other, input({{PILie, 1.0f}}), 1);
    EXPECT_EQ(other->channel(0).getCurrentState(), stateId("Lb_LieToStand"));
}

TEST_F(KVSoldierTest, AJumpLeavesTheGroundAndLands)
{
    KVSoldier* s = spawn();
    ASSERT_NE(s, nullptr);
    step(s, input({}), 30);
    const float ground = position(s).y;
    step(s, input({{PIAction, 1.0f}}), 1);
    float highest = ground;
    bool leftGround = false;
    // Height and ground contact are sampled after each single step, because the peak of the jump
    // and the time in the air would be missed by looking only at the end. Ninety steps are three
    // seconds, enough to be back on the ground for the checks that follow.
    for (int i = 0; i < 90; ++i)
    {
        step(s, input({}), 1);
        highest = std::max(highest, position(s).y);
        leftGround = leftGround || !(s->motionFlags & kv::game::SoldierMotion::OnGround);
    }
    EXPECT_TRUE(leftGround);
    EXPECT_GT(highest - ground, 0.2f);
    EXPECT_NEAR(position(s).y, ground, 0.15f);
    EXPECT_TRUE(s->motionFlags & kv::game::SoldierMotion::OnGround);
    // No jump while crouching.
    step(s, input({{PICrouch, 1.0f}}), 1);
    step(s, input({}), 30);
    const float crouched = position(s).y;
    step(s, input({{PIAction, 1.0f}}), 1);
    step(s, input({}), 10);
    EXPECT_LT(position(s).y - crouched, 0.05f);
}

TEST_F(KVSoldierTest, BodyPartsFollowTheirBonesEveryFrame)
{
    KVSoldier* s = spawn();
    ASSERT_NE(s, nullptr);
    const auto& bindings = s->getPartBindings();
    ASSERT_FALSE(bindings.empty());
    for (const auto& b : bindings)
        b.part->setFlags(world::ObjectFlags::IsVisible, 0);
    for (int frame = 0; frame < 20; ++frame)
    {
        step(s, input({{PIThrottle, 1.0f}}), 1);
        for (const auto& b : bindings)
        {
            // A disabled part is not drawn in the current view, so its matrix is not compared. In
            // third person this leaves out the forearms of the first-person view.
            if (b.part->flags & world::ObjectFlags::IsDisabled) continue;
            Mat4 expected;
            // A matrix keeps its position in rows[3], so the bone's world matrix comes first and
            // the part turn after it. The turn then also acts on the bone's offset: (x, y, z)
            // becomes (-x, y, -z). In the other order the offset would stay unturned and the part
            // would appear on the wrong side of the soldier.
            expected.setMul(s->getSkeleton()->getBones()[b.boneIndex].world, world::partTurn());
            geomtest::expectNear(*b.part->getLocalMatrix(), expected);
        }
    }
    // The head is above the feet, the calves below the pelvis: the body stands upright.
    const geom::Bone* bones = s->getSkeleton()->getBones();
    const i32 head = s->getSoldierTemplate()->headBoneIndex;
    EXPECT_GT(bones[head].world.rows[3].y, 0.3f);
    EXPECT_LT(bones[bindings.back().boneIndex].world.rows[3].y, bones[head].world.rows[3].y);
}

// A soldier's bones stand in his own frame, within his body, from the moment he is made and
// again at once after his pose is reset for a new player or view, before any body update: a
// server poses its soldiers only now and then, and the AI reads their bones in the meantime (in
// the skeleton's own axes the pelvis lay a metre behind him at his feet).
TEST_F(KVSoldierTest, ASoldiersBonesStandInHisOwnFrameBeforeHisFirstBodyUpdate)
{
    KVSoldier* s = spawn();
    ASSERT_NE(s, nullptr);
    const i32 head = s->getSoldierTemplate()->headBoneIndex;
    const i32 pelvis = s->getSoldierTemplate()->findSkeletonBone("Bip01 Pelvis");
    ASSERT_GE(head, 0);
    ASSERT_GE(pelvis, 0);
    // Checks each bone against a box around the soldier's origin, which lies 0.9 above his feet;
    // that is why the lower limit is -0.95. The head must also be at least 0.3 above the pelvis,
    // so bones collapsed into one point do not pass. No step() may be added to this test, since a
    // body update would pose the bones and hide a wrong start.
    const auto standing = [&](const char* when)
    {
        SCOPED_TRACE(when);
        const geom::Skeleton* skeleton = s->getSkeleton();
        for (u32 i = 0; i < skeleton->getBoneCount(); ++i)
        {
            const Vec3 at = skeleton->getBones()[i].worldPosition();
            EXPECT_LE(std::fabs(at.x), 0.5f) << "bone " << i;
            EXPECT_LE(std::fabs(at.z), 0.5f) << "bone " << i;
            EXPECT_GE(at.y, -0.95f) << "bone " << i;
            EXPECT_LE(at.y, 0.95f) << "bone " << i;
        }
        const geom::Bone* bones = skeleton->getBones();
        EXPECT_GT(bones[head].worldPosition().y, bones[pelvis].worldPosition().y + 0.3f);
    };
    standing("made");
    s->setPlayer(player(true));
    standing("given a bot");
    s->removePlayer();
    s->setPlayer(player(false));
    ASSERT_TRUE(s->isFirstPerson());
    standing("given a human, in first person");
    s->removePlayer();
}

// The sample soldier stands on the ground: the lowest corner of his drawn parts, posed
// standing and walking, is where his feet's collision points touch it (y 0), not above it.
TEST_F(KVSoldierTest, TheSampleSoldiersDrawnPartsReachDownToTheGroundHeStandsOn)
{
    KVSoldier* s = spawn();
    ASSERT_NE(s, nullptr);
    // The same soldier goes through both inputs, first twenty steps standing and then twenty
    // walking, so the second pass measures him in mid-stride.
    for (const io::PlayerInputSnapshot& move : {input({}), input({{PIThrottle, 1.0f}})})
    {
        step(s, move, 20);
        float lowest = 1000.0f;
        for (world::IObject* c = s->getFirstChild(); c; c = c->getNextSibling())
        {
            auto* g = interfaceCast<geom::IGeometry>(
                c->getComponent(world::ComponentId::Geometry, geom::IGeometry::IID));
            // Children without geometry, such as the camera, have no box to measure, and disabled
            // parts are not drawn. Counting either would give a lowest point that nobody sees.
            if (!g || (c->flags & world::ObjectFlags::IsDisabled)) continue;
            // All eight corners are taken to the world, because a turned limb can have any of them
            // at the bottom. The expected height follows from the origin: with the soldier at y
            // 0.9 the lowest corner should be at 0, give or take 0.05.
            for (int corner = 0; corner < 8; ++corner)
            {
                Vec3 at;
                c->getAbsoluteMatrix()->transformPoint(g->getBoundingBox().getCorner(corner), at);
                lowest = std::min(lowest, at.y);
            }
        }
        EXPECT_NEAR(lowest, position(s).y - 0.9f, 0.05f) << "soldier at " << position(s).y;
    }
}

TEST_F(KVSoldierTest, FirstPersonIsForLocalHumansAndSwapsTheBody)
{
    KVSoldier* s = spawn();
    ASSERT_NE(s, nullptr);
    IPlayer* bot = player(true);
    ASSERT_NE(bot, nullptr);
    s->setPlayer(bot);
    EXPECT_FALSE(s->isFirstPerson());
    // A bot gets a speed factor between 0.7 and 1 when he takes the soldier, so only the range can
    // be checked.
    EXPECT_GE(s->moveSpeedFactor, 0.7f);
    EXPECT_LE(s->moveSpeedFactor, 1.0f);
    EXPECT_TRUE(s->isOccupied());
    s->removePlayer();
    EXPECT_FALSE(s->isOccupied());

    IPlayer* human = player(false);
    // The bot may have left a lower factor behind. Setting it to 1 by hand lets the check below
    // show that a human player leaves the factor alone.
    s->moveSpeedFactor = 1.0f;
    s->setPlayer(human);
    EXPECT_TRUE(s->isFirstPerson());
    EXPECT_EQ(s->moveSpeedFactor, 1.0f);
    // Children 10 and 11 (the forearms of the first-person view) are its parts; the body and
    // the third-person parts (children 0 to 9) are hidden; the camera has no settings and stays
    // as it is.
    const auto disabledChildren = [&]
    {
        std::vector<bool> disabled;
        for (world::IObject* c = s->getFirstChild(); c; c = c->getNextSibling())
            disabled.push_back(c->flags & world::ObjectFlags::IsDisabled);
        return disabled;
    };
    // There are thirteen children: twelve parts and the camera at index 12. In first person only
    // 10, 11 and 12 stay enabled; in third person only 10 and 11 are disabled. Comparing the whole
    // list also catches a child that was switched without reason or added in between.
    std::vector<bool> firstPerson(13, true);
    firstPerson[10] = firstPerson[11] = firstPerson[12] = false;
    EXPECT_EQ(disabledChildren(), firstPerson);
    s->removePlayer();
    EXPECT_FALSE(s->isFirstPerson());
    std::vector<bool> thirdPerson(13, false);
    thirdPerson[10] = thirdPerson[11] = true;
    EXPECT_EQ(disabledChildren(), thirdPerson);
}

// Where the soldier's parts show a bone: its world matrix turned by the part turn, in the
// soldier's own frame.
Vec3 shownBoneOf(KVSoldier* s, const char* name)
{
    const i32 bone = s->getSoldierTemplate()->findSkeletonBone(name);
    EXPECT_GE(bone, 0) << name;
    // The expectation above reports a missing bone but does not stop the function, so this return
    // keeps -1 from being used as an index. The test then goes on with a zero vector.
    if (bone < 0) return {};
    const Vec3 at = s->getSkeleton()->getBones()[bone].world.rows[3].xyz();
    // The part turn is half a turn about the vertical axis, so x and z change sign and the height
    // stays. A bone at (0.2, 0.5, -0.6) is shown at (-0.2, 0.5, 0.6), ahead of the soldier.
    return Vec3(-at.x, at.y, -at.z);
}

// The eyes: the soldier's first camera in his own frame.
const Mat4& eyesOf(KVSoldier* s)
{
    // The result refers to the camera's own matrix, so it changes with the next step; take a copy
    // of a value that is to be compared later. The soldier must have at least one camera, as
    // front() is not defined for an empty list.
    return *queryInterfaceAs<world::IObject>(s->getCameras().front())->getLocalMatrix();
}

// A point of the soldier's frame as the eyes see it: right, up and ahead of them.
Vec3 seenByTheEyes(KVSoldier* s, const Vec3& p)
{
    // The first three rows are the camera's unit axes, so three dot products replace an inverse
    // matrix. With unturned eyes at (0, 0.7, 0), the point (0.2, 0.5, 0.6) gives (0.2, -0.2, 0.6):
    // right of the eyes, below them and ahead.
    const Mat4& e = eyesOf(s);
    const Vec3 d = p - e.rows[3].xyz();
    return Vec3(d.dot(e.rows[0].xyz()), d.dot(e.rows[1].xyz()), d.dot(e.rows[2].xyz()));
}

// A negative value on this input raises the view and a positive one lowers it, as the tests below
// use it.
constexpr i32 MouseLookY = 5;

// In first person the hands (and the rifle in them) hang below and right of the eyes, ahead
// of them; they keep that place in the view as it turns up and when the soldier lies down,
// where the eyes move 0.3 m ahead. The parts are drawn through the part turn, so the hands'
// root is turned the same way.
TEST_F(KVSoldierTest, TheFirstPersonHandsStayAheadOfTheEyesWhenHeLooksUpOrLiesDown)
{
    KVSoldier* s = spawn();
    ASSERT_NE(s, nullptr);
    s->setPlayer(player(false));
    ASSERT_TRUE(s->isFirstPerson());
    ASSERT_FALSE(s->getCameras().empty());
    step(s, input({}), 20);
    // The hand's place while standing level is the reference for both later views. It is first
    // checked to be right of, below and ahead of the eyes, since a hand that is wrong from the
    // start could also keep its place perfectly.
    const Vec3 standing = seenByTheEyes(s, shownBoneOf(s, "Bip01 R Hand"));
    EXPECT_GT(standing.z, 0.5f);
    EXPECT_GT(standing.x, 0.0f);
    EXPECT_LT(standing.y, 0.0f);
    const auto inView = [&](const char* when)
    {
        SCOPED_TRACE(when);
        const Vec3 hand = seenByTheEyes(s, shownBoneOf(s, "Bip01 R Hand"));
        EXPECT_NEAR(hand.x, standing.x, 0.01f);
        EXPECT_NEAR(hand.y, standing.y, 0.01f);
        EXPECT_NEAR(hand.z, standing.z, 0.01f);
    };
    // The y of the view axis is the sine of its angle above the horizon, so from level a rise of
    // 0.2 is about 12 degrees. This is an assertion because comparing the hand proves nothing if
    // the view did not move. The ten steps of looking down afterwards undo the ten up, so the
    // prone check starts near level.
    const float level = eyesOf(s).rows[2].y;
    step(s, input({{MouseLookY, -1.0f}}), 10);
    ASSERT_GT(eyesOf(s).rows[2].y, level + 0.2f) << "he looks up";
    inView("looking up");
    step(s, input({{MouseLookY, 1.0f}}), 10);
    step(s, input({{PILie, 1.0f}}), 1);
    step(s, input({}), 60);
    ASSERT_EQ(s->getPose(), 2) << "prone";
    inView("prone");
}

// In third person a soldier who looks up bends his back and raises his rifle, one who looks
// down lowers it: the weapon hand rises and falls with the eyes' view.
TEST_F(KVSoldierTest, ASoldierRaisesHisRifleWhenHeLooksUp)
{
    KVSoldier* s = spawn();
    ASSERT_NE(s, nullptr);
    // A bot is used because only a local human gets the first-person view, and this test needs the
    // body as others see it.
    s->setPlayer(player(true));
    ASSERT_FALSE(s->isFirstPerson());
    step(s, input({}), 10);
    const float level = shownBoneOf(s, "Bip01 R Hand").y;
    step(s, input({{MouseLookY, -1.0f}}), 10);
    ASSERT_GT(eyesOf(s).rows[2].y, 0.2f) << "he looks up";
    EXPECT_GT(shownBoneOf(s, "Bip01 R Hand").y, level + 0.05f);
    // Twenty steps down against ten up: the first ten undo the upward look, the rest go below the
    // horizon. The hand is compared with its level height both times, so it has to move in both
    // directions and not merely away from one extreme.
    step(s, input({{MouseLookY, 1.0f}}), 20);
    ASSERT_LT(eyesOf(s).rows[2].y, -0.2f) << "he looks down";
    EXPECT_LT(shownBoneOf(s, "Bip01 R Hand").y, level - 0.05f);
}

// Seen by others, a prone soldier lies on the ground and holds his rifle ahead of his head,
// above the ground: his weapon hand, his head and his hips stay above it.
TEST_F(KVSoldierTest, AProneSoldierHoldsHisRifleAheadAboveTheGround)
{
    KVSoldier* s = spawn();
    ASSERT_NE(s, nullptr);
    s->setPlayer(player(true));
    step(s, input({{PILie, 1.0f}}), 1);
    step(s, input({}), 60);
    ASSERT_EQ(s->getPose(), 2);
    // The soldier's position stands 0.9 above the ground he lies on.
    const auto aboveGround = [&](const char* bone) { return shownBoneOf(s, bone).y + 0.9f; };
    const Vec3 hand = shownBoneOf(s, "Bip01 R Hand"), head = shownBoneOf(s, "Bip01 Head");
    EXPECT_GT(aboveGround("Bip01 R Hand"), 0.15f);
    EXPECT_GT(aboveGround("Bip01 Head"), 0.15f);
    EXPECT_GT(aboveGround("Bip01 Pelvis"), 0.05f);
    EXPECT_LT(aboveGround("Bip01 Pelvis"), 0.4f) << "he lies";
    EXPECT_GT(hand.z, head.z) << "the rifle's grip ahead of his head";
    EXPECT_GT(head.z, shownBoneOf(s, "Bip01 Pelvis").z) << "his head ahead of his hips";
}

TEST_F(KVSoldierTest, TheEmittersOfACarriedEffectBundleSwitchWithTheView)
{
    // The initialiser of a static local runs once in the process, so repeating the test does not
    // register the module again. The comma registers first and then keeps the result of init(),
    // which the assertion checks on each run.
    static const bool effects =
        (classRegistry().registerModule(world::effectsModule()), world::effectsModule()->init());
    ASSERT_TRUE(effects);
    // Creating the bundle last makes it the active template, so both parts go to it, the emitter
    // first; the test finds it as the first child. The plate is a child that is not an emitter and
    // must be passed over when the view is handed on.
    lines({"ObjectTemplate.create Emitter smoke", "ObjectTemplate.create Bundle plate",
           "ObjectTemplate.create EffectBundle exhaust", "ObjectTemplate.addTemplate smoke",
           "ObjectTemplate.addTemplate plate"});
    KVSoldier* s = spawn();
    ASSERT_NE(s, nullptr);
    world::IObject* bundle = makeObject(findTemplate("exhaust"));
    ASSERT_NE(bundle, nullptr);
    s->addChild(bundle);
    auto* emitter = dynamic_cast<world::Emitter*>(bundle->getFirstChild());
    ASSERT_NE(emitter, nullptr);
    // The selector is -1 while the carrier is seen from outside and the first-person field of view
    // while his player looks through his eyes. Both changes come from setPlayer and removePlayer
    // alone, without a step between.
    EXPECT_EQ(emitter->getViewSelector(), -1.0f);
    const float fov = s->getSoldierTemplate()->firstPersonFov;
    s->setPlayer(player(false));
    ASSERT_TRUE(s->isFirstPerson());
    EXPECT_EQ(emitter->getViewSelector(), fov);
    s->removePlayer();
    EXPECT_EQ(emitter->getViewSelector(), -1.0f);
    // An item handed on in first person hands its effect bundle's emitters the view too.
    KVSoldier::setFirstPersonFov(bundle, 0.3f);
    EXPECT_EQ(emitter->getViewSelector(), 0.3f);
}

TEST_F(KVSoldierTest, ChannelStatesFromThePeerAreRangeChecked)
{
    KVSoldier* s = spawn();
    ASSERT_NE(s, nullptr);
    const i32 lie = stateId("Lb_Lie");
    // The channel and the state id are checked separately, each above and below its range, and
    // with an otherwise valid partner so that only one value can cause the refusal. The return
    // value tells a caller whether the state was taken; the two calls by name at the end are
    // refused in the same way.
    EXPECT_FALSE(s->setChannelStateFromNetwork(2, lie));
    EXPECT_FALSE(s->setChannelStateFromNetwork(-1, lie));
    EXPECT_FALSE(s->setChannelStateFromNetwork(0, 100000));
    EXPECT_FALSE(s->setChannelStateFromNetwork(0, -5));
    EXPECT_TRUE(s->setChannelStateFromNetwork(0, lie));
    step(s, input({}), 1);
    EXPECT_EQ(s->channel(0).getCurrentState(), lie);
    EXPECT_FALSE(s->setAnimationState(2, "Lb_Stand", true));
    EXPECT_FALSE(s->setAnimationState(0, "NoSuchState", true));
}

// A keyboard that holds the given scan codes down.
class HeldKeys final : public RefCounted<io::IKeyboardDevice>
{
public:
    // Inside the initialiser the name "held" in parentheses means the parameter and not the
    // member, so the caller's set is moved into the member.
    explicit HeldKeys(std::set<u32> held) : held(std::move(held)) {}
    IBase* queryInterface(u32 id) override
    {
        return id == IBase::IID || id == io::IInputDevice::IID || id == io::IKeyboardDevice::IID ? this
                                                                                                 : nullptr;
    }
    i32 getType() override { return io::InputDeviceKeyboard; }
    bool setNonExclusive(bool) override { return true; }
    bool isNonExclusive() override { return true; }
    bool acquire() override { return true; }
    bool unacquire() override { return true; }
    void update(f32) override {}
    bool isAcquired() override { return true; }
    // The one method with real behaviour. Pressed and released always read false, so a rate can
    // only come from keys that are held down.
    bool isKeyDown(u32 key) override { return held.count(key) != 0; }
    bool wasKeyPressed(u32) override { return false; }
    bool wasKeyReleased(u32) override { return false; }
    bool init() override { return true; }

private:
    std::set<u32> held;
};

TEST(AnimationTweakKeys, F5ToF8GiveTheirRatesALaterKeyWinning)
{
    constexpr u32 F5 = 0x3F, F6 = 0x40, F7 = 0x41, F8 = 0x42;
    const struct
    {
        std::set<u32> held;
        float rate;
    } cases[] = {
        {{}, 0.0f},        {{F5}, -1.0f},    {{F6}, 1.0f},
        {{F7}, -3.0f},     {{F8}, 3.0f},     {{F5, F8}, 3.0f},
        {{F6, F7}, -3.0f}, {{F5, F6}, 1.0f}, {{0x3E, 0x43}, 0.0f} /* F4 and F9 */,
    };
    for (const auto& c : cases)
    {
        RefPtr<HeldKeys> keyboard(new HeldKeys(c.held));
        EXPECT_EQ(kv::game::animationTweakRate(keyboard.get()), c.rate) << c.held.size() << " keys";
    }
    EXPECT_EQ(kv::game::animationTweakRate(nullptr), 0.0f);
}

TEST_F(KVSoldierTest, TweakingGrowsThirdPersonSpeedsOfBothHalvesOrTheFirstPersonSpeedOfTheUpper)
{
    KVSoldier* s = spawn();
    ASSERT_NE(s, nullptr);
    step(s, input({}), 2);
    geom::AnimationStateMachine* machine = geom::AnimationStateMachine::get();
    geom::AsmState* lower = machine->getState(s->channel(0).getCurrentState());
    geom::AsmState* upper = machine->getState(s->channel(1).getCurrentState());
    ASSERT_TRUE(lower && upper && !lower->animations.empty() && !upper->animations.empty());
    // The upper state gets a first-person animation of its own.
    upper->animations.push_back(upper->animations[0]);
    // The starting speeds are read after the copy was added, because adding to the vector can move
    // its elements. Animation 0 is the third-person one and animation 1 the first-person one.
    const float lower3p = lower->animations[0].speed, upper3p = upper->animations[0].speed;
    const float upper1p = upper->animations[1].speed;

    s->tweakAnimationSpeeds(0.0f, 0.5f);
    EXPECT_FALSE(lower->speedChanged || upper->speedChanged) << "no key, no change";
    // The change is the rate times the time: 3 for half a second adds 1.5. Without a player the
    // soldier is in third person, so both halves change and the upper body's first-person
    // animation does not.
    s->tweakAnimationSpeeds(3.0f, 0.5f);
    EXPECT_FLOAT_EQ(lower->animations[0].speed, lower3p + 1.5f);
    EXPECT_FLOAT_EQ(upper->animations[0].speed, upper3p + 1.5f);
    EXPECT_FLOAT_EQ(upper->animations[1].speed, upper1p);
    EXPECT_TRUE(lower->speedChanged && upper->speedChanged) << "kept for writeAnimationSpeedChanges";

    s->setPlayer(player(false));
    ASSERT_TRUE(s->isFirstPerson());
    // In first person the same call takes 1 times 0.25 from the upper body's animation 1 alone.
    // The other two must still hold the 1.5 added before, which shows that the views are tuned
    // independently.
    s->tweakAnimationSpeeds(-1.0f, 0.25f);
    EXPECT_FLOAT_EQ(upper->animations[1].speed, upper1p - 0.25f);
    EXPECT_FLOAT_EQ(upper->animations[0].speed, upper3p + 1.5f);
    EXPECT_FLOAT_EQ(lower->animations[0].speed, lower3p + 1.5f);
    s->removePlayer();
}

TEST_F(KVSoldierTest, TheDebugSwitchTurnsTweakingOnAndOff)
{
    ASSERT_FALSE(kv::game::animationTweakingEnabled());
    runText("Debug.animationTweakingEnabled 1");
    EXPECT_TRUE(kv::game::animationTweakingEnabled());
    runText("Debug.animationTweakingEnabled 0");
    EXPECT_FALSE(kv::game::animationTweakingEnabled());
    // The switch is global, and a failed expectation does not end the test. This last call
    // therefore leaves it off for the tests that follow even when the console line did not work.
    kv::game::setAnimationTweakingEnabled(false);
}

// A finished upper-body state that goes back to the pose goes to the aim of the legs' stance.
TEST_F(KVSoldierTest, TheUpperBodyReturnsToTheAimOfTheLowerBodysStance)
{
    // The state plays its clip once and then goes to _POSE_, which is no state of its own but is
    // replaced by an aim that fits the legs. The cases below share this state, while each gets a
    // fresh soldier.
    runText("AnimationStateMachine.createState Ub_BackToPose\n"
            "AnimationStateMachine.addAnimation Animations/Soldier/Aim.baf 1.0 c_AsmPlayOnce\n"
            "AnimationStateMachine.addTransitionWhenDone _POSE_");
    ASSERT_GE(stateId("Ub_BackToPose"), 0);
    const struct
    {
        const char* lower;
        const char* upper;
    } cases[] = {{"Lb_Crouch", "Ub_Crouch"}, {"Lb_Lie", "Ub_Lie"}, {"Lb_Stand", "Ub_StandAim"}};
    for (const auto& c : cases)
    {
        KVSoldier* s = spawn();
        ASSERT_NE(s, nullptr);
        ASSERT_TRUE(s->setAnimationState(0, c.lower, true));
        ASSERT_TRUE(s->setAnimationState(1, "Ub_BackToPose", true));
        // After one step the channel's default state must already be the aim for the stance,
        // although the clip has not ended. The thirty steps after that are one second, in which
        // the clip ends and the channel arrives there. The legs are checked too, as the upper
        // body's return must not change them.
        step(s, input({}), 1);
        EXPECT_EQ(s->channel(1).getDefaultState(), stateId(c.upper)) << c.lower;
        step(s, input({}), 30);
        EXPECT_EQ(s->channel(0).getCurrentState(), stateId(c.lower));
        EXPECT_EQ(s->channel(1).getCurrentState(), stateId(c.upper)) << c.lower;
    }
}

TEST_F(KVSoldierTest, HandSignsQueueSpeechSymbols)
{
    KVSoldier* s = spawn();
    ASSERT_NE(s, nullptr);
    testsupport::LogCapture log;
    // Without the Freeze state the call logs one message and queues nothing, so a machine without
    // hand signs costs no more than that line.
    s->handSign(2, "ab");
    EXPECT_TRUE(s->getSpeechSymbols().empty()) << "no HandSign_Freeze: nothing is queued";
    EXPECT_EQ(log.texts(), std::vector<std::string>{"handsign not found"});
    lines({"AnimationStateMachine.createState HandSign_Freeze"});
    for (int i = 1; i < 7; ++i)
    {
        std::string text = "AnimationStateMachine.createState HandSign_";
        text += std::to_string(i);
        line(text);
    }
    // Only signs 1 to 6 exist, so 7 is too high on purpose. The text is queued one character at a
    // time, and the channel reads -2 until a step chooses the sign.
    s->handSign(7, "ab");
    EXPECT_EQ(s->getSpeechSymbols(), (std::deque<i32>{'a', 'b'}));
    EXPECT_EQ(s->channel(kv::game::SoldierChannel::HandSign).getCurrentState(), -2);
    // A second call replaces the waiting symbols and does not add to them: "xy" remains, not
    // "abxy". After the step, sign 9 shows as HandSign_6, the highest there is.
    s->speak(9, "xy", "tone");
    EXPECT_EQ(s->getSpeechSymbols(), (std::deque<i32>{'x', 'y'}));
    step(s, input({}), 1);
    EXPECT_EQ(s->channel(kv::game::SoldierChannel::HandSign).getCurrentState(), stateId("HandSign_6"));
}

TEST_F(KVSoldierTest, ATemplateWithoutSkeletonGivesASoldierThatNeverPoses)
{
    testsupport::LogCapture log;
    line("ObjectTemplate.create KVSoldier bare");
    auto* s = static_cast<KVSoldier*>(makeObject(findTemplate("bare")));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->getSkeleton(), nullptr);
    const auto texts = log.texts();
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "no skeleton set\n"), 1);
    // Nothing is compared after these two calls. The test passes if both return, which means that
    // drawing and updating have to cope with a soldier who has no skeleton.
    s->prepareDraw(Step, 0.0f);
    s->frameUpdate(Step);
}

TEST_F(KVSoldierTest, ObjectConsoleMembersActOnTheActiveSoldier)
{
    KVSoldier* s = spawn();
    ASSERT_NE(s, nullptr);
    world::IObjectManager* m = world::objectManager();
    // With no active object, renderLines still works because it is a global switch, while
    // setAnimationState needs a soldier and must have no effect. The switch is turned off again at
    // once for the tests that follow.
    m->setActiveObject(nullptr);
    EXPECT_EQ(line("Object.renderLines"), "0");
    line("Object.renderLines 1");
    EXPECT_TRUE(kv::game::renderLines());
    kv::game::setRenderLines(false);
    line("Object.setAnimationState 0 Lb_Crouch"); // no soldier active: not taken
    EXPECT_NE(s->channel(0).getCurrentState(), stateId("Lb_Crouch"));

    m->setActiveObject(s);
    runText("Object.setAnimationState 0 Lb_Crouch\nObject.showAnimationStateInfo\nObject.setFirstPerson 1");
    step(s, input({}), 1);
    EXPECT_EQ(s->channel(0).getCurrentState(), stateId("Lb_Crouch"));
    EXPECT_FALSE(s->isFirstPerson()) << "no player: no first person";
    // Setting the current state again restarts it.
    step(s, input({}), 10);
    // Eleven steps have played by now. If the repeated command were ignored because the state is
    // already current, the time would go on growing; a restart leaves only one step on the clock,
    // which is less.
    const float played = s->channel(0).getAnimationTime();
    line("Object.setAnimationState 0 Lb_Crouch");
    step(s, input({}), 1);
    EXPECT_LT(s->channel(0).getAnimationTime(), played);
    m->setActiveObject(nullptr);
}

// The strongest response of a stretch of the mix to a tone within 6 percent of hertz
// (footsteps play up to 5 percent off their pitch).
float toneStrength(const std::vector<float>& mix, std::size_t from, std::size_t count, float hertz)
{
    float best = 0.0f;
    // Tries about thirteen frequencies one percent apart, since a step may sound slightly off its
    // pitch. For 200 Hz that is 188 to 212 Hz in steps of 2, and the strongest one counts.
    for (float f = hertz * 0.94f; f <= hertz * 1.06f; f += hertz * 0.01f)
    {
        // Multiplies the samples by a cosine and a sine of the frequency and takes the length of
        // the two sums, so the phase of the tone does not matter. Divided by the count, a pure
        // tone of amplitude 100 gives about 50, whatever the length of the stretch.
        const double w = 2.0 * std::numbers::pi * f / LoopbackSound::Rate;
        double re = 0.0, im = 0.0;
        for (std::size_t i = 0; i < count && from + i < mix.size(); ++i)
        {
            re += mix[from + i] * std::cos(w * double(i));
            im -= mix[from + i] * std::sin(w * double(i));
        }
        best = std::max(best, float(std::sqrt(re * re + im * im) / double(count)));
    }
    return best;
}

// The shipped footstep of a surface knocks at 200 Hz times 1.25 to the surface's index.
float stepHertz(u32 surface)
{
    // Neighbouring surfaces lie 25 percent apart, so the search of 6 percent either way cannot
    // confuse them: index 0 is searched up to 212 Hz, and index 1, at 250 Hz, from 235 Hz.
    return 200.0f * std::pow(1.25f, float(surface));
}

TEST_F(KVSoldierTest, WalkingAcrossTwoSurfacesSoundsTheFootstepsOfEach)
{
    LoopbackSound out;
    ASSERT_TRUE(out.open());
    constexpr u8 MetalGround = 7, GrassGround = 9;
    // The table is global, so it is emptied before the test's own entries go in. The numbers only
    // have to match the terrain's material; the kind of footstep is found from the registered
    // name, by the Metal or Grass in it.
    sound::clearSoundMaterials();
    sound::registerSoundMaterial(MetalGround, "Ground_Metal");
    sound::registerSoundMaterial(GrassGround, "Meadow_Grass");
    terrain->material = MetalGround;
    KVSoldier* s = spawn();
    ASSERT_NE(s, nullptr);
    ASSERT_NE(s->getSoundPart(), nullptr);
    EXPECT_EQ(s->getSoundPart()->size(), 24u) << "one member per sound trigger and the radio voice";

    // Moving, updating the soldier's sounds and mixing go together for each step. The recording
    // thus grows at the pace of the walk, and its length at the change of ground is the sample at
    // which he crosses.
    auto walk = [&](int steps)
    {
        for (int i = 0; i < steps; ++i)
        {
            step(s, input({{PIThrottle, 1.0f}}), 1);
            s->update(Step, 0);
            out.play(Step);
        }
    };
    walk(75);
    const std::size_t crossing = out.mix.size();
    // The ground under the soldier turns to grass from here on.
    terrain->material = GrassGround;
    walk(75);
    // Emptied before the checks begin, because a failed assertion leaves the test at once and
    // would otherwise leave the entries for later tests.
    sound::clearSoundMaterials();

    const float metal = stepHertz(sound::SoundMaterial::Metal),
                grass = stepHertz(sound::SoundMaterial::Grass);
    // Windows of 50 ms; a step still ringing when the ground changes is left out.
    const std::size_t window = LoopbackSound::Rate / 20, ring = LoopbackSound::Rate / 5;
    // The loudest window of either tone sets the scale, and a step counts from a quarter of it, so
    // the result does not depend on the volume. The fixed minimum of 50 comes first: in a silent
    // recording even noise would reach a quarter of the loudest.
    float loudest = 0.0f;
    std::vector<std::array<float, 2>> strengths;
    for (std::size_t at = 0; at + window <= out.mix.size(); at += window)
    {
        strengths.push_back(
            {toneStrength(out.mix, at, window, metal), toneStrength(out.mix, at, window, grass)});
        loudest = std::max({loudest, strengths.back()[0], strengths.back()[1]});
    }
    ASSERT_GT(loudest, 50.0f) << "footsteps are heard";
    int metalSteps[2] = {}, grassSteps[2] = {};
    for (std::size_t w = 0; w < strengths.size(); ++w)
    {
        const std::size_t start = w * window;
        // Leaves out windows that reach past the crossing and start less than 200 ms after it,
        // where a metal step can still ring over the grass. The rest fall into half 0, before the
        // crossing, or half 1, after it.
        if (start + window > crossing && start < crossing + ring) continue;
        const int half = start >= crossing;
        metalSteps[half] += strengths[w][0] > loudest * 0.25f;
        grassSteps[half] += strengths[w][1] > loudest * 0.25f;
    }
    EXPECT_GT(metalSteps[0], 0) << "metal steps while on metal";
    EXPECT_EQ(grassSteps[0], 0) << "no grass steps while on metal";
    EXPECT_GT(grassSteps[1], 0) << "grass steps on the grass";
    EXPECT_EQ(metalSteps[1], 0) << "no metal steps on the grass";
}

TEST_F(KVSoldierTest, TheKillMaterialAndObstaclesDamageTheSoldierOnTheServerOnly)
{
    // An armoured soldier: the armour remembers the obstacles it met.
    world::ObjectTemplateManager* templates = world::objectTemplateManager();
    // The armour line has to come while the soldier's template is active, and before the obstacle
    // is created, as that makes the obstacle's template the active one. Soldiers made later in the
    // loop then have armour.
    templates->setActiveTemplate(findTemplate("kv_soldier"));
    line("ObjectTemplate.hasArmor 1");
    line("ObjectTemplate.create Obstacle kv_test_wire");
    auto* wireTemplate = dynamic_cast<kv::game::ObstacleTemplate*>(findTemplate("kv_test_wire"));
    ASSERT_NE(wireTemplate, nullptr);
    wireTemplate->damage = 12.5f;
    const Vec3 up(0.0f, 1.0f, 0.0f), side(1.0f, 0.0f, 0.0f), speed, at;
    for (bool server : {false, true})
    {
        SCOPED_TRACE(server ? "server" : "client");
        RecordingGame game;
        game.server = server;
        KVSoldier* s = spawn(server ? 5.0f : 0.0f);
        ASSERT_NE(s, nullptr);
        world::IObject* wire = makeObject(wireTemplate);
        ASSERT_NE(wire, nullptr);
        wire->init();

        // The kill material returns true and the obstacle false, on client and server alike, and
        // the slowing also happens on both. Only the damage depends on the side, so the client's
        // list stays empty while its movement still matches the server's.
        EXPECT_TRUE(s->handleCollision(nullptr, &speed, &up, &at, 0, world::CollisionMaterial::ServerEvent));
        EXPECT_FALSE(s->handleCollision(wire, &speed, &side, &at, 0, 0));
        EXPECT_TRUE(s->slowedDown);
        EXPECT_FALSE(s->handleCollision(wire, &speed, &side, &at, 0, 0)) << "met again at once";
        if (!server)
        {
            EXPECT_TRUE(game.damages.empty());
            continue;
        }
        // The server gets three collisions but two damages, because the armour knows the wire from
        // the call just before. The kill is reported at the collision point, here zero, and the
        // obstacle's damage at the soldier's position.
        ASSERT_EQ(game.damages.size(), 2u) << "a kill, then the obstacle once";
        EXPECT_EQ(game.damages[0].target, s);
        EXPECT_EQ(game.damages[0].amount, 1.0e10f);
        EXPECT_EQ(game.damages[0].at, Vec3());
        EXPECT_EQ(game.damages[1].amount, 12.5f);
        EXPECT_EQ(game.damages[1].at, position(s));
    }
}

TEST_F(KVSoldierTest, OnlyAFloorUnderALiveStepSetsTheSurfaceSound)
{
    KVSoldier* s = spawn();
    ASSERT_NE(s, nullptr);
    auto* sound = dynamic_cast<sound::SoldierSound*>(s->getSoldierSound());
    ASSERT_NE(sound, nullptr);
    sound::clearSoundMaterials();
    sound::registerSoundMaterial(21, "Old_Wood");
    sound::registerSoundMaterial(22, "Deep_Mud");
    const Vec3 speed, at;
    const struct
    {
        Vec3 normal;
        bool resimulating;
        u32 material;
        u32 expected;
    } cases[] = {
        {{0.0f, 1.0f, 0.0f}, false, 21, sound::SoundMaterial::Wood},
        {{0.0f, 0.6f, 0.8f}, false, 22, sound::SoundMaterial::Wood}, // a slope too steep
        {{0.0f, 1.0f, 0.0f}, true, 22, sound::SoundMaterial::Wood},  // inputs replayed
        {{0.0f, 0.8f, 0.6f}, false, 22, sound::SoundMaterial::Mud},
        {{0.0f, 1.0f, 0.0f}, false, 99999, sound::SoundMaterial::Mud}, // never registered
    };
    for (const auto& c : cases)
    {
        s->isResimulating = c.resimulating;
        s->handleCollision(nullptr, &speed, &c.normal, &at, 0, i32(c.material));
        EXPECT_EQ(sound->getMaterial(), c.expected)
            << "material " << c.material << " normal y " << c.normal.y;
    }
    s->isResimulating = false;
    sound::clearSoundMaterials();
}

// A replicated object that the physics moves.
class FakeNetworkable final : public RefCounted<IBase>
{
public:
    IBase* queryInterface(u32 iid) override
    {
        return iid == world::ComponentId::Networkable ? this : nullptr;
    }
};

TEST_F(KVSoldierTest, TheGroundIsAPlatformWhenItIsAMovingReplicatedBody)
{
    lines({"ObjectTemplate.create Bundle kv_test_raft", "ObjectTemplate.hasMobilePhysics 1",
           "ObjectTemplate.create SimpleObject kv_test_deck"});
    KVSoldier* s = spawn();
    ASSERT_NE(s, nullptr);
    world::IObject* raft = makeObject(findTemplate("kv_test_raft"));
    world::IObject* deck = makeObject(findTemplate("kv_test_deck"));
    ASSERT_TRUE(raft && deck);
    raft->addChild(deck);
    // A new object starts with one reference. The raft takes its own when the component is set, so
    // the test gives its reference back and the raft alone keeps the object until the component is
    // cleared.
    auto* replicated = new FakeNetworkable;
    raft->setComponent(world::ComponentId::Networkable, replicated);
    replicated->release();
    world::IPhysicsNode* node = world::physics::physicsNodeOf(raft);
    ASSERT_NE(node, nullptr);
    const Vec3 speed, at, floor(0.0f, 1.0f, 0.0f);

    node->setVelocity(Vec3(2.0f, 0.0f, 0.0f));
    s->handleCollision(raft, &speed, &floor, &at, 0, 0);
    EXPECT_EQ(s->platform, raft);
    // The platform must be the root, since the root has the physics node and the replication that
    // the test gave the raft. Standing on the deck therefore gives the same result as standing on
    // the raft itself.
    s->handleCollision(deck, &speed, &floor, &at, 0, 0);
    EXPECT_EQ(s->platform, raft) << "a part of a moving body gives its root";
    s->handleCollision(nullptr, &speed, &floor, &at, 0, 0);
    EXPECT_EQ(s->platform, nullptr) << "the terrain";
    node->setVelocity(Vec3(0.2f, 0.0f, 0.0f));
    s->handleCollision(raft, &speed, &floor, &at, 0, 0);
    EXPECT_EQ(s->platform, nullptr) << "too slow to carry anyone";
    raft->setComponent(world::ComponentId::Networkable, nullptr);
    // The speed goes back to 2, which was enough in the first case, so that only the missing
    // component can explain the empty platform.
    node->setVelocity(Vec3(2.0f, 0.0f, 0.0f));
    s->handleCollision(raft, &speed, &floor, &at, 0, 0);
    EXPECT_EQ(s->platform, nullptr) << "not replicated";
}

TEST_F(KVSoldierTest, AThrownBodyLandsBouncesOrGetsUpByItsFlightAndWhatItHits)
{
    // The landing states the sample machine lacks.
    for (const char* name :
         {"Lb_ExplosionLandFront", "Lb_ExplosionLandBack", "Lb_ExplosionBounceFront",
          "Lb_ExplosionBounceBack", "Lb_ExplosionLandFrontSurvive", "Lb_ExplosionLandBackSurvive"})
        line(std::string("AnimationStateMachine.createState ") + name);
    const Vec3 speed, at;
    const Vec3 floor(0.0f, 1.0f, 0.0f), wallAhead(0.0f, 0.0f, -1.0f), wallBehind(0.0f, 0.0f, 1.0f),
        slope(0.0f, 0.2f, 0.98f);
    // A floor lands the dead in the direction of their flight. A wall counts only when he flies
    // into it: forward with the normal against his facing, backward with the normal along it. A
    // slope with y 0.2 is neither floor nor such a wall, so the dead fly on. A living bot lands
    // with a state he survives, and a living human goes straight to Lb_Stand.
    const struct
    {
        const char* flight;
        bool dead, bot;
        Vec3 normal;
        const char* expected;
    } cases[] = {
        {"Lb_ExplosionForward", true, false, floor, "Lb_ExplosionLandFront"},
        {"Lb_ExplosionBackward", true, false, floor, "Lb_ExplosionLandBack"},
        // Facing +z: a wall ahead has its normal against the facing.
        {"Lb_ExplosionForward", true, false, wallAhead, "Lb_ExplosionBounceFront"},
        {"Lb_ExplosionBackward", true, false, wallBehind, "Lb_ExplosionBounceBack"},
        {"Lb_ExplosionForward", true, false, wallBehind, "Lb_ExplosionForward"},
        {"Lb_ExplosionForward", true, false, slope, "Lb_ExplosionForward"},
        {"Lb_ExplosionBackward", false, true, slope, "Lb_ExplosionLandBackSurvive"},
        {"Lb_ExplosionForward", false, false, wallAhead, "Lb_Stand"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.flight) + " to " + c.expected);
        KVSoldier* s = spawn();
        ASSERT_NE(s, nullptr);
        s->setPlayer(player(c.bot));
        // The flag is set directly, without a death that would choose a state of its own. The
        // flight state is then forced, so the collision starts from exactly the combination in the
        // table.
        s->isDead = c.dead;
        ASSERT_TRUE(s->setAnimationState(0, c.flight, true));
        s->handleCollision(nullptr, &speed, &c.normal, &at, 0, 0);
        EXPECT_EQ(s->channel(0).getCurrentState(), stateId(c.expected));
        // The player is taken off and the soldier scheduled for removal at the end of the case,
        // because the next soldier is spawned at the same place.
        s->removePlayer();
        s->remove();
    }
}

TEST_F(KVSoldierTest, ASoldierMadeInAVehicleHasItsPositionsCollectTheirCamerasAgain)
{
    line("ObjectTemplate.create Camera kv_test_view");
    // Registered with the object manager, which takes it down with the test's objects.
    auto* vehicle = new FakeSeat;
    vehicle->vehicleId = 3;
    world::IObject* view = makeObject(findTemplate("kv_test_view"));
    world::IObject* stale = makeObject(findTemplate("kv_test_view"));
    ASSERT_TRUE(view && stale);
    vehicle->addChild(view);
    // The camera put into the list is not a child of the vehicle, while the one that is a child is
    // missing from it. After init() the list must hold just the child, so it was emptied and
    // collected anew and not merely added to.
    vehicle->cameras.push_back(queryInterfaceAs<world::ICamera>(stale));
    auto* s = static_cast<KVSoldier*>(makeObject(findTemplate("kv_soldier")));
    ASSERT_NE(s, nullptr);
    // The soldier has to be in the vehicle before init(), because that call is what makes the
    // positions collect their cameras.
    vehicle->addChild(s);
    s->init();
    ASSERT_EQ(vehicle->cameras.size(), 1u);
    EXPECT_EQ(vehicle->cameras[0], queryInterfaceAs<world::ICamera>(view));

    // Leaving the world, the soldier leaves its position empty.
    vehicle->player = player(false);
    s->destroy();
    EXPECT_EQ(vehicle->player, nullptr);
}

TEST_F(KVSoldierTest, ASoldierIsInTheIdIndexFromInitUntilItsRemovalIsScheduled)
{
    world::IObjectManager* m = world::objectManager();
    KVSoldier* s = spawn();
    ASSERT_NE(s, nullptr);
    const u32 id = s->getObjectId();
    // Taking the soldier out of the registered objects leaves the index by id as the only way to
    // find him. The same is done after remove(), where the lookup must fail although the object
    // still exists until the removal pass.
    m->unregisterObject(s);
    EXPECT_EQ(m->getObjectById(id), s) << "found through the index alone";
    m->registerObject(s);
    s->remove();
    m->unregisterObject(s);
    EXPECT_EQ(m->getObjectById(id), nullptr);
    // Back among the registered, so that the removal pass takes it down.
    m->registerObject(s);
}

TEST_F(KVSoldierTest, AServerRefreshPosesEveryBoneHoweverFarTheCameraIs)
{
    KVSoldier* s = spawn();
    ASSERT_NE(s, nullptr);
    world::IObject* camera = world::objectManager()->getCamera();
    ASSERT_NE(camera, nullptr);
    // 300 units away is well beyond the 100 asserted below, so the soldier is posed only to a
    // limited depth. The two steps bring his camera distance up to date.
    camera->setAbsolutePosition(Vec3(0.0f, 0.0f, 300.0f));
    step(s, input({}), 2);
    ASSERT_GT(s->cameraDistance, 100.0f);
    // A bone below the depth that far soldiers are posed to, and its parent.
    const geom::Bone* bones = s->getSkeleton()->getBones();
    const geom::Bone* deep = nullptr;
    for (u32 i = 0; i < s->getSkeleton()->getBoneCount() && !deep; ++i)
        if (bones[i].depth > 4 && bones[i].parent) deep = &bones[i];
    ASSERT_NE(deep, nullptr);
    // Measures how far the bone is from its parent at the moment of the call, as both pointers
    // lead into the live skeleton. A bone that was not posed sits on its parent and gives nearly
    // zero; a posed one has its real length.
    auto gap = [&] { return (deep->world.rows[3].xyz() - deep->parent->world.rows[3].xyz()).length(); };

    s->prepareDraw(Step, 0.0f);
    EXPECT_LT(gap(), 1e-4f) << "far away the bone only follows its parent's position";
    FakeNetworkable server;
    // Any object here marks the draw as a refresh for a server, which lifts the depth limit. It is
    // a local variable, so the pointer is cleared right after the call and does not outlive it.
    s->refreshingFor = &server;
    s->prepareDraw(Step, 0.0f);
    s->refreshingFor = nullptr;
    EXPECT_GT(gap(), 0.1f) << "the refresh poses it fully";
    camera->setAbsolutePosition(Vec3());
}

TEST_F(KVSoldierTest, AHalfBodySeatShowsOnlyThePartsAboveThePelvisWhileSeated)
{
    auto* vehicle = new FakeSeat; // taken down with the test's objects
    auto* s = static_cast<KVSoldier*>(makeObject(findTemplate("kv_soldier")));
    ASSERT_NE(s, nullptr);
    vehicle->addChild(s);
    s->init();
    auto boneOf = [&](const char* name) { return s->getSoldierTemplate()->findSkeletonBone(name); };
    // Collects the bones of the parts that are not disabled. As a set it holds a bone once even
    // when two parts share it, as the forearms of the two views do, so the results compare by what
    // is shown and not by the number of parts.
    auto shownParts = [&]
    {
        std::set<i32> bones;
        for (const auto& b : s->getPartBindings())
            if (!(b.part->flags & world::ObjectFlags::IsDisabled)) bones.insert(b.boneIndex);
        return bones;
    };
    s->updatePartVisibility();
    const std::set<i32> whole = shownParts();
    ASSERT_TRUE(whole.count(boneOf("Bip01 L Calf")) && whole.count(boneOf("Bip01 Head")));

    geom::Skeleton* skin = s->getSkeleton(); // the skinned body draws with it
    ASSERT_NE(skin, nullptr);
    EXPECT_FALSE(skin->isCut());

    constexpr u32 ShowHalfBodySoldier = 1;
    s->sitInVehicle("", "", ShowHalfBodySoldier);
    const std::set<i32> half = shownParts();
    EXPECT_FALSE(half.count(boneOf("Bip01 L Calf")) || half.count(boneOf("Bip01 R Calf"))) << "the legs go";
    EXPECT_TRUE(half.count(boneOf("Bip01 Head")) && half.count(boneOf("Bip01 L Forearm")));
    // The separate parts and the skinned body are hidden in different ways: the parts are
    // disabled, the skin is cut at the pelvis bone. Both must agree, or legs would show through in
    // one of them, so thighs are checked as hidden, spine and head as shown.
    ASSERT_TRUE(skin->isCut());
    EXPECT_EQ(skin->getCutBone(), boneOf("Bip01 Pelvis"));
    EXPECT_FALSE(skin->isBoneShown(u32(boneOf("Bip01 L Thigh"))));
    EXPECT_TRUE(skin->isBoneShown(u32(boneOf("Bip01 Spine"))));
    EXPECT_TRUE(skin->isBoneShown(u32(boneOf("Bip01 Head"))));
    // Another seat shows the whole body again, as does getting out.
    s->sitInVehicle("", "", 0);
    EXPECT_EQ(shownParts(), whole);
    EXPECT_FALSE(skin->isCut());
    // The body is cut once more so that getting out has something to undo; the seat before had
    // already restored it. After leaving, updatePartVisibility() finds no seat and brings back the
    // parts as well as the skin.
    s->sitInVehicle("", "", ShowHalfBodySoldier);
    EXPECT_TRUE(skin->isCut());
    vehicle->removeChild(s);
    s->updatePartVisibility();
    EXPECT_EQ(shownParts(), whole);
    EXPECT_FALSE(skin->isCut());
}

TEST_F(KVSoldierTest, RadioSpeechStartsTheRadioEntryOfTheSoundPart)
{
    LoopbackSound out;
    ASSERT_TRUE(out.open());
    // A soldier whose sound part ends before the radio entry keeps the message, silent.
    line("ObjectTemplate.create KVSoldier kv_quiet_soldier");
    line("ObjectTemplate.loadSoundScript Objects/Soldiers/Sound/Hurt.ssc");
    auto* quiet = static_cast<KVSoldier*>(makeObject(findTemplate("kv_quiet_soldier")));
    ASSERT_NE(quiet, nullptr);
    ASSERT_NE(quiet->getSoundPart(), nullptr);
    // Asking for a member past the end gives null. The message number is stored all the same, so
    // that a soldier with fewer sounds still knows which message is running.
    EXPECT_EQ(quiet->getSoundPart()->member(23), nullptr);
    quiet->startRadioSpeech(4);
    EXPECT_EQ(quiet->radioMessage, 4) << "kept although the part has no radio entry";

    // The sample soldier's radio voice is its sound part's entry 23.
    KVSoldier* s = spawn(3.0f);
    ASSERT_NE(s, nullptr);
    sound::SoundPlayerGroup* radio = s->getSoundPart()->member(23);
    ASSERT_NE(radio, nullptr);
    // The player must be silent before the call, otherwise the check afterwards could not show
    // that startRadioSpeech() started it.
    EXPECT_FALSE(radio->player(0)->isRegistered());
    s->startRadioSpeech(7);
    EXPECT_EQ(s->radioMessage, 7);
    EXPECT_TRUE(radio->player(0)->isRegistered()) << "the radio entry plays";
}

TEST_F(KVSoldierTest, SpeechPlaysItsToneOnceAndLetsItGoWhenItEnds)
{
    LoopbackSound out;
    ASSERT_TRUE(out.open());
    line("AnimationStateMachine.createState HandSign_Freeze");
    KVSoldier* s = spawn();
    ASSERT_NE(s, nullptr);
    s->speak(0, "ab", "Kv2031/Sound/Soldier/hurt.wav");
    ASSERT_NE(s->getTone(), nullptr);
    EXPECT_TRUE(s->getTone()->isPlaying());
    // The tone lasts 0.2 s.
    for (int i = 0; i < 15 && s->getTone(); ++i)
    {
        out.play(Step);
        s->update(Step, 0);
    }
    EXPECT_EQ(s->getTone(), nullptr);
    // A tone that was started and released without reaching the mix would pass the checks so far.
    // The peak of the recording shows that it really sounded.
    float loudest = 0.0f;
    for (float v : out.mix)
        loudest = std::max(loudest, std::fabs(v));
    EXPECT_GT(loudest, 100.0f) << "the tone was heard";
}
} // namespace
