// Animated bundles: the template's console (skeleton, bindings, bones, IK targets) and
// script text, and the object's skeleton copy, bound parts, state playing and geometry.
#include "GameObjectTestSupport.h"
#include "world/FakeObjectSound.h"

#include "game/animated/AnimatedBundle.h"
#include "geom/animation/AnimationStateMachine.h"
#include "geom/animation/AsmInstance.h"
#include "geom/animation/BoneNames.h"
#include "geom/animation/Skeleton.h"
#include "world/ObjectTemplateManager.h"

using namespace vesk::tyr3;
using namespace gameobjecttest;
using world::AnimatedBundle;
using world::AnimatedBundleTemplate;

namespace
{
// Ninety steps of this length, as the looping test takes, make three seconds of play.
constexpr float FrameTime = 1.0f / 30.0f;

// The tests build their templates from console lines, and those lines work on state: a line such
// as createSkeleton applies to the template created last, and a bone line after addTemplate to the
// child added last. The order of lines in a test is therefore part of what it checks.
class AnimatedBundleTest : public GameObjectFixture
{
protected:
    void SetUp() override
    {
        // A root and a hand one unit along x from it; the clip turns the hand by 90 degrees
        // about z in every frame.
        writeFile(
            "Anim/Hand.ske",
            geomtest::skeletonFile({{"root"}, {"Bip01 R Hand", 0, geomtest::translation(Vec3(1, 0, 0))}}));
        // Both frames hold the same turn and the same offset, so the hand's pose does not depend
        // on how far the clip has played.
        writeFile("Anim/Spin.baf",
                  geomtest::clipFile(
                      {{"Bip01 R Hand", {geomtest::turnZ(90), geomtest::turnZ(90)}, {Vec3(1, 0, 0)}}}, 2));
        // A chain of 81 bones: bone 0 has the parent 0xFFFF, which is none, and bone i hangs on
        // bone i - 1. That is one bone more than the 80 which the log has to name when this
        // skeleton is refused.
        std::vector<geomtest::SkeletonBoneSpec> many;
        for (int i = 0; i < 81; ++i)
        {
            std::string name = "b";
            name += std::to_string(i);
            many.push_back({name, u16(i == 0 ? 0xFFFF : i - 1)});
        }
        writeFile("Anim/Big.ske", geomtest::skeletonFile(many));
        writeFile("Anim/One.ske", geomtest::skeletonFile({{"root"}}));
        // The state is made before any template names it, because playing a state the machine does
        // not know does nothing. The template part is the child that the tests add by name.
        lines({"AnimationStateMachine.createState Spin",
               "AnimationStateMachine.addAnimation Anim/Spin.baf 1.0 c_AsmLooping",
               "ObjectTemplate.create SimpleObject part"});
    }

    // Gives null for an unknown name or a template of another class. Most callers use the result
    // at once, so the name has to belong to an AnimatedBundle created earlier in the test.
    AnimatedBundleTemplate* animated(const std::string& name)
    {
        return static_cast<AnimatedBundleTemplate*>(
            findTemplate(name) ? findTemplate(name)->castTo(AnimatedBundleTemplate::ClassId) : nullptr);
    }
    // The cast is not checked at run time: it holds because animated() lets only AnimatedBundle
    // templates through. The result may be null, which the callers assert against before using it.
    AnimatedBundle* bundleOf(const std::string& name)
    {
        return static_cast<AnimatedBundle*>(makeObject(animated(name)));
    }
    // The hand bundle: the part on the hand, playing the spin from the start.
    void makeHandTemplate()
    {
        // The binding comes last of the three because it needs both others: without a skeleton no
        // binding is made, and without a child before it the binding gets the child index -1. The
        // underscores in Bip01_R_Hand stand for the spaces of the bone name in the skeleton file.
        lines({"ObjectTemplate.create AnimatedBundle hand", "ObjectTemplate.createSkeleton Anim/Hand.ske",
               "ObjectTemplate.addTemplate part", "ObjectTemplate.bindToSkeletonPart Bip01_R_Hand",
               "ObjectTemplate.setAnimationState Spin"});
    }
};

TEST_F(AnimatedBundleTest, FollowsALoopingStateAndCarriesTheBoundPartOnItsBone)
{
    makeHandTemplate();
    // Capturing starts after the template is made, so only messages from making the object count.
    testsupport::LogCapture log;
    AnimatedBundle* b = bundleOf("hand");
    ASSERT_NE(b, nullptr);
    // The streamed front() is evaluated only when the expectation fails, so it never reads an
    // empty list.
    EXPECT_TRUE(log.texts().empty()) << log.texts().front();
    ASSERT_NE(b->getSkeleton(), nullptr);
    ASSERT_NE(b->getAsmInstance(), nullptr);
    // Each object poses its own copy. If it shared the template's skeleton, two objects of one
    // template would overwrite each other's bones.
    EXPECT_NE(b->getSkeleton(), animated("hand")->getSkeleton());
    EXPECT_EQ(b->getBoundPartCount(), 1u);
    EXPECT_TRUE(b->flags & world::ObjectFlags::HasPrepareDraw);
    world::IObject* part = b->getFirstChild();
    ASSERT_NE(part, nullptr);
    // The first argument sets flags and the second clears them, so the part is made visible before
    // the first frame is prepared.
    part->setFlags(world::ObjectFlags::IsVisible, 0);

    // The same animation run by hand on a copy of the template's skeleton.
    geom::Skeleton* reference = world::copySkeleton(*animated("hand")->getSkeleton());
    ASSERT_NE(reference, nullptr);
    geom::AsmInstance asmRef;
    // The reference takes one step of no length to get its starting pose. In the loop both sides
    // then advance by the same FrameTime, so bundle and reference have played equally long when
    // they are compared.
    asmRef.setState(geom::AnimationStateMachine::get()->getStateId("Spin"));
    asmRef.update(0.0f, 0, "hand");
    asmRef.applyAnimations(*reference, 0, -1);
    for (int frame = 0; frame < 90; ++frame)
    {
        b->prepareDraw(FrameTime, 0.0f);
        asmRef.update(FrameTime, 0, "hand");
        asmRef.applyAnimations(*reference, 0, -1);
    }
    // The world matrices follow from the local ones and have to be computed before hand.world is
    // compared; on the bundle's side prepareDraw has done this already.
    reference->updateBoneMatrices(nullptr, -1);
    EXPECT_EQ(b->getAsmInstance()->getCurrentState(), geom::AnimationStateMachine::get()->getStateId("Spin"));
    const geom::Bone& hand = b->getSkeleton()->getBones()[1];
    geomtest::expectNear(hand.local, reference->getBones()[1].local);
    geomtest::expectNear(hand.world, reference->getBones()[1].world);
    // Turned by 90 degrees about z: the hand's x axis lies along y.
    EXPECT_NEAR(std::abs(hand.world.rows[0].y), 1.0f, 1e-3f);
    // The hand turns in place: its offset of one unit from the root at the origin is unchanged by
    // its own rotation.
    geomtest::expectNear(hand.world.rows[3].xyz(), Vec3(1, 0, 0));
    // A bound part does not take the bone's matrix as it is: partTurn is multiplied on both sides,
    // giving partTurn * local * partTurn.
    Mat4 turned, expected;
    turned.setMulAffine(world::partTurn(), hand.local);
    expected.setMulAffine(turned, world::partTurn());
    geomtest::expectNear(*part->getLocalMatrix(), expected);
    // The copy made by copySkeleton belongs to the test and has to be released by hand.
    geom::Skeleton::destroy(reference);
}

TEST_F(AnimatedBundleTest, ABundleWithASoundScriptSoundsFromItsStartAFirearmPlaysItsOwn)
{
    // The fake layer has to stand before the objects are made, because the sound starts during
    // makeObject.
    worldtest::FakeObjectSoundLayer sounds;
    lines({"ObjectTemplate.create AnimatedBundle windmill", "ObjectTemplate.loadSoundScript Sound/Creak.ssc",
           "ObjectTemplate.create AnimatedBundle quiet", "ObjectTemplate.create ControlPoint hill",
           "ObjectTemplate.loadSoundScript Sound/Bell.ssc", "ObjectTemplate.create FireArms rifle",
           "ObjectTemplate.loadSoundScript Sound/Rifle.ssc"});
    // A sound script alone does not decide: the control point sounds like the bundle does, while
    // the rifle has a script too and yet makes no sound here.
    struct Case
    {
        const char* name;
        int made;
        std::vector<std::string> calls;
    } cases[] = {{"windmill", 1, {"play"}}, {"quiet", 0, {}}, {"hill", 1, {"play"}}, {"rifle", 0, {}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        sounds.made = 0;
        world::IObject* o = makeObject(findTemplate(c.name));
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(sounds.made, c.made) << "started as the object is made";
        o->init();
        // The counter is not reset before init(), so a second sound made there would show as 2
        // instead of 1.
        EXPECT_EQ(sounds.made, c.made) << "and only then";
        // The take has to leave nothing behind for the next case: after the windmill's play, quiet
        // expects an empty list.
        EXPECT_EQ(sounds.take(), c.calls);
    }
}

TEST_F(AnimatedBundleTest, BindingsThatMatchNoChildAreReportedAtConstruction)
{
    // The first binding comes before any child and is kept with the child index -1. The second has
    // a child but names a bone the skeleton lacks, so it is dropped, which leaves one binding.
    lines({"ObjectTemplate.create AnimatedBundle early", "ObjectTemplate.createSkeleton Anim/Hand.ske",
           "ObjectTemplate.bindToSkeletonPart Bip01_R_Hand", "ObjectTemplate.addTemplate part",
           "ObjectTemplate.bindToSkeletonPart no_such_bone"});
    ASSERT_EQ(animated("early")->getBoneBindings().size(), 1u);
    EXPECT_EQ(animated("early")->getBoneBindings()[0].childIndex, -1);
    testsupport::LogCapture log;
    AnimatedBundle* b = bundleOf("early");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->getBoundPartCount(), 0u);
    // The message sets the parts bound, 0, against the bindings of the template, 1.
    EXPECT_TRUE(log.contains("animatedBundle() bindToSkeleton, all parts not found. sz=0 != 1"));
}

TEST_F(AnimatedBundleTest, ChildrenServeAsBonesInChildOrder)
{
    // An origin offset goes to the bone declared last. The 1/1/1 comes before any useAsBone and is
    // lost, so bone 0 keeps a zero offset, while the 0/0/1 at the end reaches bone 1.
    lines({"ObjectTemplate.create AnimatedBundle track", "ObjectTemplate.createSkeleton Anim/Hand.ske",
           "ObjectTemplate.setBoneOriginOffset 1/1/1", "ObjectTemplate.addTemplate part",
           "ObjectTemplate.setPosition 2/3/4", "ObjectTemplate.setRotation 45/0/0",
           "ObjectTemplate.useAsBone 0/1/0", "ObjectTemplate.addTemplate part",
           "ObjectTemplate.setPosition 5/6/7", "ObjectTemplate.useAsBone 0/2/0",
           "ObjectTemplate.setBoneOriginOffset 0/0/1"});
    const auto& bones = animated("track")->getBones();
    ASSERT_EQ(bones.size(), 2u);
    EXPECT_EQ(bones[0].boneOriginOffset, Vec3());
    EXPECT_EQ(bones[1].boneOriginOffset, Vec3(0, 0, 1));
    testsupport::LogCapture log;
    AnimatedBundle* b = bundleOf("track");
    ASSERT_NE(b, nullptr);
    b->prepareDraw(FrameTime, 0.0f);
    EXPECT_TRUE(log.texts().empty());
    const geom::Bone* bones0 = b->getSkeleton()->getBones();
    // The expected matrix has no rotation: the child's position 2/3/4 arrives on the bone, its
    // rotation of 45 degrees does not.
    Mat4 first = Mat4::identity();
    first.rows[3] = Vec4(2, 3, 4, 1);
    geomtest::expectNear(bones0[0].local, first);
    geomtest::expectNear(bones0[1].local.rows[3].xyz(), Vec3(5, 6, 7));
}

TEST_F(AnimatedBundleTest, TwoBonesOnOneChildLeaveTheSecondUnmatchedEveryFrame)
{
    // Both useAsBone lines follow the first part and so belong to that child; the second part has
    // none. One of the two bones finds its child, hence 1!=2.
    lines({"ObjectTemplate.create AnimatedBundle doubled", "ObjectTemplate.createSkeleton Anim/Hand.ske",
           "ObjectTemplate.addTemplate part", "ObjectTemplate.useAsBone 0/1/0",
           "ObjectTemplate.useAsBone 0/2/0", "ObjectTemplate.addTemplate part"});
    AnimatedBundle* b = bundleOf("doubled");
    ASSERT_NE(b, nullptr);
    testsupport::LogCapture log;
    b->prepareDraw(FrameTime, 0.0f);
    b->prepareDraw(FrameTime, 0.0f);
    // Two prepared frames give two equal messages: the mismatch is reported anew each frame, not
    // once per object.
    const std::vector<std::string> expected(2, "updateAnimations:1!=2");
    EXPECT_EQ(log.texts(), expected);
}

TEST_F(AnimatedBundleTest, SkeletonIkTargetsKeepOneRecordPerBone)
{
    // The second line for the hand overwrites the first record's position, 1/2/3 by 4/5/6, instead
    // of adding one. The record keeps its child index -1 from before the part was added. The
    // unknown bone name still gets a record, with NoBone and child 0.
    lines({"ObjectTemplate.create AnimatedBundle gun",
           "ObjectTemplate.addSkeletonIK Bip01_R_Hand 1/2/3 90/0/0", "ObjectTemplate.addTemplate part",
           "ObjectTemplate.addSkeletonIK Bip01_R_Hand 4/5/6 90/0/0",
           "ObjectTemplate.addSkeletonIK not_a_bone_name 0/0/0 0/0/0"});
    const auto& ik = animated("gun")->getSkeletonIK();
    ASSERT_EQ(ik.size(), 2u);
    EXPECT_EQ(ik[0].boneNameId, geom::BoneNames::instance().find("Bip01 R Hand"));
    EXPECT_EQ(ik[0].childIndex, -1);
    EXPECT_EQ(ik[0].boneIndex, -1);
    EXPECT_EQ(ik[0].position, Vec3(4, 5, 6));
    // 90 degrees about the up axis: the right axis turns into the facing axis (or against it).
    EXPECT_NEAR(std::abs(ik[0].orientation.rows[0].z), 1.0f, 1e-5f);
    geomtest::expectNear(ik[0].orientation.rows[1].xyz(), Vec3(0, 1, 0));
    EXPECT_EQ(ik[1].boneNameId, geom::NoBone);
    EXPECT_EQ(ik[1].childIndex, 0);
    geomtest::expectNear(ik[1].orientation, Mat4::identity());
    AnimatedBundle* b = bundleOf("gun");
    ASSERT_NE(b, nullptr);
    // IK targets alone are enough for the flag, as this template has no skeleton.
    EXPECT_TRUE(b->flags & world::ObjectFlags::HasPrepareDraw);
    b->prepareDraw(FrameTime, 0.0f); // no operating soldier: no IK, nothing happens
}

TEST_F(AnimatedBundleTest, SkeletonsAreReplacedAndRefusedCleanly)
{
    testsupport::LogCapture log;
    lines({"ObjectTemplate.create AnimatedBundle b", "ObjectTemplate.createSkeleton Anim/Hand.ske",
           "ObjectTemplate.createSkeleton Anim/Hand.ske"});
    EXPECT_NE(animated("b")->getSkeleton(), nullptr);
    // A refused file also takes away the skeleton that was there before, but its name is kept as
    // the skeleton file.
    line("ObjectTemplate.createSkeleton Anim/Big.ske");
    EXPECT_EQ(animated("b")->getSkeleton(), nullptr);
    EXPECT_EQ(animated("b")->getSkeletonFile(), "Anim/Big.ske");
    EXPECT_TRUE(log.contains("80"));
    line("ObjectTemplate.createSkeleton Anim/Missing.ske");
    EXPECT_EQ(animated("b")->getSkeleton(), nullptr);
    // Without a skeleton a binding is not made.
    lines({"ObjectTemplate.addTemplate part", "ObjectTemplate.bindToSkeletonPart Bip01_R_Hand"});
    EXPECT_TRUE(animated("b")->getBoneBindings().empty());
}

TEST_F(AnimatedBundleTest, SkeletonPartAsMainNeedsTwoBones)
{
    lines({"ObjectTemplate.create AnimatedBundle one", "ObjectTemplate.createSkeleton Anim/One.ske"});
    testsupport::LogCapture log;
    line("ObjectTemplate.useSkeletonPartAsMain 1");
    EXPECT_FALSE(animated("one")->getUseSkeletonPartAsMain());
    EXPECT_FALSE(log.texts().empty());
    // The command switches the option on even with the argument 0; having two bones is what lets
    // it through here.
    lines({"ObjectTemplate.create AnimatedBundle two", "ObjectTemplate.createSkeleton Anim/Hand.ske",
           "ObjectTemplate.useSkeletonPartAsMain 0", "ObjectTemplate.create Bundle holder",
           "ObjectTemplate.addTemplate two"});
    EXPECT_TRUE(animated("two")->getUseSkeletonPartAsMain());
    world::IObject* holder = makeObject(findTemplate("holder"));
    ASSERT_NE(holder, nullptr);
    auto* b = static_cast<AnimatedBundle*>(holder->getFirstChild());
    ASSERT_NE(b, nullptr);
    // The two offsets add up along the chain: (1, 0, 0) from bone 0 and (0, 2, 0) from bone 1
    // place the bundle at (1, 2, 0) in its holder.
    b->setBoneLocalMatrix(0, geomtest::translation(Vec3(1, 0, 0)));
    b->setBoneLocalMatrix(1, geomtest::translation(Vec3(0, 2, 0)));
    b->prepareDraw(FrameTime, 0.0f);
    // Placed by bone 1 on bone 0, turned about y.
    geomtest::expectNear(b->getLocalMatrix()->rows[3].xyz(), Vec3(1, 2, 0));
    // The x axis points backwards, which is a half turn about y.
    geomtest::expectNear(b->getLocalMatrix()->rows[0].xyz(), Vec3(-1, 0, 0));
}

TEST_F(AnimatedBundleTest, BoneIndexesOutsideTheSkeletonAreIgnored)
{
    makeHandTemplate();
    AnimatedBundle* b = bundleOf("hand");
    ASSERT_NE(b, nullptr);
    const Mat4 far = geomtest::translation(Vec3(9, 9, 9));
    // The skeleton has bones 0 and 1, so 2 is the first index past its end, and -1 is the nearest
    // below it.
    for (int bone : {-1, 2, 80, 1000})
    {
        b->setBoneLocalMatrix(bone, far);
        b->setBoneOverrideMatrix(bone, far);
    }
    b->setBoneOverrideMatrix(1, far);
    // The override is held in the bone's own storage, so the bone does not depend on the caller's
    // matrix living on.
    EXPECT_EQ(b->getSkeleton()->getBones()[1].extraRotation,
              &b->getSkeleton()->getBones()[1].extraRotationStorage);
    // The interface has to lead to the same object: a matrix set through it shows up in the
    // bundle's own skeleton.
    auto* face = queryInterfaceAs<world::IAnimatedBundle>(static_cast<world::IObject*>(b));
    ASSERT_NE(face, nullptr);
    face->setBoneLocalMatrix(0, far);
    geomtest::expectNear(b->getSkeleton()->getBones()[0].local, far);
}

TEST_F(AnimatedBundleTest, GeometryNamesDisableAndEnable)
{
    line("ObjectTemplate.create AnimatedBundle plain");
    AnimatedBundle* b = bundleOf("plain");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->getSkeleton(), nullptr);
    b->setGeometry("");
    EXPECT_TRUE(b->flags & world::ObjectFlags::IsDisabled);
    // Even a name for which the test has made no geometry clears IsDisabled again.
    b->setGeometry("no_such_geometry");
    EXPECT_FALSE(b->flags & world::ObjectFlags::IsDisabled);
    // Names the machine lacks do nothing; a bundle without skeleton can still play.
    b->setAnimationState("NoSuchState");
    EXPECT_EQ(b->getAsmInstance(), nullptr);
    // The state machine instance is made on demand, with the first state that exists; the unknown
    // name before it left the pointer null.
    b->setAnimationState("Spin");
    ASSERT_NE(b->getAsmInstance(), nullptr);
    b->prepareDraw(FrameTime, 0.0f);
    EXPECT_EQ(b->getTextureTransform(), Mat4::identity());
}

TEST_F(AnimatedBundleTest, ScriptTextWritesEveryFieldAndReadsBackTheSame)
{
    // The lines before the first addTemplate belong to the template itself, those after it to the
    // child just added. The written text has to keep that grouping, or a binding would move to
    // another child when read back.
    lines({"ObjectTemplate.create AnimatedBundle full", "ObjectTemplate.createSkeleton Anim/Hand.ske",
           "ObjectTemplate.setAnimatedTextureSpeed 0.5/0",
           "ObjectTemplate.addSkeletonIK Bip01_R_Hand 1/2/3 0/90/0", "ObjectTemplate.addTemplate part",
           "ObjectTemplate.setPosition 1/0/0", "ObjectTemplate.bindToSkeletonPart Bip01_R_Hand",
           "ObjectTemplate.useAsBone 0/1/0", "ObjectTemplate.setBoneOriginOffset 0/0/2",
           "ObjectTemplate.addTemplate part", "ObjectTemplate.setAnimationState Spin",
           "ObjectTemplate.setCheckBoneDistance 0.25", "ObjectTemplate.useSkeletonPartAsMain 1"});
    const std::string text = scriptOf(findTemplate("full"));
    const std::size_t ruler = text.find("rem -----");
    ASSERT_NE(ruler, std::string::npos);
    // A missing line fails here as well, since npos is greater than any position of the ruler.
    EXPECT_LT(text.find("ObjectTemplate.createSkeleton Anim/Hand.ske\n"), ruler);
    EXPECT_LT(text.find("ObjectTemplate.setAnimatedTextureSpeed 0.5/0\n"), ruler);
    const std::size_t firstChild = text.find("ObjectTemplate.addTemplate part");
    const std::size_t secondChild = text.find("ObjectTemplate.addTemplate part", firstChild + 1);
    const std::size_t bone = text.find("ObjectTemplate.useAsBone 0/1/0");
    // The bone name is written in lower case with underscores, unlike the spelling given above,
    // and still has to lead to the same bone when read.
    const std::size_t bind = text.find("ObjectTemplate.bindToSkeletonPart bip01_r_hand");
    EXPECT_LT(firstChild, bone);
    EXPECT_LT(bone, secondChild);
    EXPECT_LT(bind, secondChild);
    for (const char* l :
         {"ObjectTemplate.setAnimationState Spin\n", "ObjectTemplate.setCheckBoneDistance 0.25\n",
          "ObjectTemplate.useSkeletonPartAsMain 1\n", "ObjectTemplate.setBoneOriginOffset 0/0/2\n"})
        EXPECT_NE(text.find(l), std::string::npos) << l;

    // Read back under the same name: the same text.
    world::objectTemplateManager()->removeTemplateByName("full");
    runText(text);
    ASSERT_NE(findTemplate("full"), nullptr);
    EXPECT_EQ(scriptOf(findTemplate("full")), text);
    // One record each shows that reading back neither lost nor doubled the binding and the IK
    // target.
    EXPECT_EQ(animated("full")->getBoneBindings().size(), 1u);
    EXPECT_EQ(animated("full")->getSkeletonIK().size(), 1u);
}

TEST_F(AnimatedBundleTest, ATemplateWithoutChildrenWritesNoRulers)
{
    lines({"ObjectTemplate.create AnimatedBundle bare", "ObjectTemplate.createSkeleton Anim/Hand.ske"});
    const std::string text = scriptOf(findTemplate("bare"));
    EXPECT_NE(text.find("ObjectTemplate.create AnimatedBundle bare\n"), std::string::npos);
    EXPECT_NE(text.find("ObjectTemplate.createSkeleton Anim/Hand.ske\n"), std::string::npos);
    // The search is for the bare word, so any remark line in the text would fail it, not only a
    // ruler.
    EXPECT_EQ(text.find("rem"), std::string::npos);
}
} // namespace
