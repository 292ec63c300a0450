// The soldier template: its console, the resolution of bones, states and kit item
// templates, the soldiers made from it, and its script text; first on small fixtures,
// then on the shipped sample soldier.
#include "GameObjectTestSupport.h"

#include "game/soldier/KVSoldier.h"
#include "game/soldier/KVSoldierTemplate.h"
#include "geom/animation/AnimationStateMachine.h"
#include "geom/animation/BoneNames.h"
#include "geom/animation/Skeleton.h"
#include "world/ObjectTemplateManager.h"

using namespace vesk::tyr3;
using namespace gameobjecttest;
using kv::game::KVSoldier;
using kv::game::KVSoldierTemplate;

namespace
{
// Works on two tiny skeletons, one clip and three animation states made for the purpose, so that
// the bone numbers and missing names the tests rely on are known exactly and do not depend on the
// shipped data.
class KVSoldierTemplateTest : public GameObjectFixture
{
protected:
    void SetUp() override
    {
        // The number after a bone name is its parent's index, and the order of the list gives the
        // indices the tests expect: Bip01 0, Bip01 Spine 1, Bip01 Head 2 and Bip01 R Hand 3.
        // Reordering the list changes the expected binding results.
        writeFile(
            "Anim/Body.ske",
            geomtest::skeletonFile({{"Bip01"}, {"Bip01 Spine", 0}, {"Bip01 Head", 1}, {"Bip01 R Hand", 1}}));
        writeFile("Anim/Headless.ske", geomtest::skeletonFile({{"Bip01"}, {"Bip01 Spine", 0}}));
        writeFile("Anim/Still.baf", geomtest::clipFile({{"Bip01", {Quat()}, {Vec3()}}}, 1));
        // The clip file has to be written before these lines name it. The Ub_ states stay without
        // animations, since the tests only look up their ids. The last line leaves "part" as the
        // active template, so a test creates its soldier first before it sends any soldier
        // members.
        lines({"AnimationStateMachine.createState Lb_Stand",
               "AnimationStateMachine.addAnimation Anim/Still.baf 1.0 c_AsmLooping",
               "AnimationStateMachine.createState Ub_StandAim", "AnimationStateMachine.createState Ub_Crouch",
               "ObjectTemplate.create SimpleObject part"});
    }
    // Gives null both for an unknown name and for a template whose castTo refuses the soldier's
    // class id, so a test can check one pointer for both.
    KVSoldierTemplate* soldier(const std::string& name)
    {
        world::IObjectTemplate* t = findTemplate(name);
        return t ? static_cast<KVSoldierTemplate*>(t->castTo(KVSoldierTemplate::ClassId)) : nullptr;
    }
};

TEST_F(KVSoldierTemplateTest, CreateGivesASoldierTemplateWithItsDefaults)
{
    line("ObjectTemplate.create KVSoldier s");
    KVSoldierTemplate* t = soldier("s");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->getClassId(), 38035u);
    // The template must answer to its own id and to three more with the same address, while the
    // neighbouring 38034 gets null. That shows castTo matches single ids and does not accept a
    // range.
    for (u32 id : {38035u, 38001u, 38014u, 37999u})
        EXPECT_EQ(t->castTo(id), t);
    EXPECT_EQ(t->castTo(38034), nullptr);
    auto* own = queryInterfaceAs<kv::game::ISoldierTemplate>(t);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->getInterfaceValue(), -1);
    own->setInterfaceValue(7);
    EXPECT_EQ(t->soldierInterfaceValue, 7);
    EXPECT_EQ(t->getItemSlotCount(), 12);
    EXPECT_EQ(t->getControlScale(), 1.0f);
    // A property named without an argument returns its value as text, so the defaults are compared
    // in the console's own format: 0.1 without trailing digits, a whole number without a point, a
    // vector as x/y/z.
    const std::pair<const char*, const char*> properties[] = {
        {"healFactor", "0.1"},   {"selfHealFactor", "0.1"},    {"repairFactor", "0.1"},
        {"repairDistance", "3"}, {"disarmMinesDistance", "2"}, {"healDistance", "5"},
        {"slowDownMod", "0.4"},  {"center1pHands", "0/0/0"},   {"getHealFactor", "0.1"},
    };
    for (auto [name, value] : properties)
        EXPECT_EQ(line(std::string("ObjectTemplate.") + name), value) << name;
    lines({"ObjectTemplate.setHealDistance 7", "ObjectTemplate.id 42"});
    EXPECT_EQ(t->healDistance, 7.0f);
    EXPECT_EQ(t->getId(), 42u);
}

TEST_F(KVSoldierTemplateTest, MembersAreNotTakenWhileAnotherTemplateIsActive)
{
    // Creating the second template makes it the active one, and an AnimatedBundle does not know
    // the soldier's members. The two last lines must therefore change nothing on "s", which keeps
    // its default 0.1 and a zero camera position.
    lines({"ObjectTemplate.create KVSoldier s", "ObjectTemplate.create AnimatedBundle a",
           "ObjectTemplate.healFactor 3", "ObjectTemplate.setPoseCameraPos 0 1/1/1"});
    EXPECT_EQ(soldier("s")->healFactor, 0.1f);
    EXPECT_EQ(soldier("s")->poseCameraPos[0], Vec3());
}

TEST_F(KVSoldierTemplateTest, PartsBindToBonesNamedWithUnderscores)
{
    // A binding goes to the child added last. The head is bound before there is a child and gets
    // child index -1; after two parts the hand goes to child 1; the unknown bone adds no binding
    // at all. Of the two LOD values for the third part the later one, 0.25, stays, while the first
    // part keeps the default 1.
    lines({"ObjectTemplate.create KVSoldier s", "ObjectTemplate.createSkeleton Anim/Body.ske",
           "ObjectTemplate.bindToSkeletonPart Bip01_Head 9", "ObjectTemplate.addTemplate part",
           "ObjectTemplate.addTemplate part", "ObjectTemplate.bindToSkeletonPart Bip01_R_Hand 3",
           "ObjectTemplate.bindToSkeletonPart No_Such_Bone 4", "ObjectTemplate.addTemplate part",
           "ObjectTemplate.setLodValue 0.5", "ObjectTemplate.setLodValue 0.25"});
    KVSoldierTemplate* t = soldier("s");
    const auto& bindings = t->getBoneBindings();
    ASSERT_EQ(bindings.size(), 2u);
    EXPECT_EQ(bindings[0].childIndex, -1);
    EXPECT_EQ(bindings[0].boneIndex, 2);
    EXPECT_EQ(bindings[1].childIndex, 1);
    EXPECT_EQ(bindings[1].boneIndex, 3);
    EXPECT_EQ(bindings[1].partId, 3);
    const auto& parts = t->getChildPartSettings();
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_EQ(parts[0].lodValue, 1.0f);
    EXPECT_EQ(parts[1].isFirstPersonPart, 0);
    EXPECT_EQ(parts[2].lodValue, 0.25f);

    // The object gets only one of the template's two bindings, because the head's has child index
    // -1 and so no part to move. The hand's binding points at the second child, and its boneCount
    // is the 3 given on the console line.
    KVSoldier* s = static_cast<KVSoldier*>(makeObject(t));
    ASSERT_NE(s, nullptr);
    ASSERT_NE(s->getSkeleton(), nullptr);
    ASSERT_EQ(s->getPartBindings().size(), 1u);
    EXPECT_EQ(s->getPartBindings()[0].part, s->getFirstChild()->getNextSibling());
    EXPECT_EQ(s->getPartBindings()[0].boneIndex, 3);
    EXPECT_EQ(s->getPartBindings()[0].boneCount, 3);
}

TEST_F(KVSoldierTemplateTest, PerChildSettingsNeedAChild)
{
    lines({"ObjectTemplate.create KVSoldier s", "ObjectTemplate.setIsFirstPersonPart 1",
           "ObjectTemplate.setLodValue 0.5"});
    EXPECT_TRUE(soldier("s")->getChildPartSettings().empty());
}

TEST_F(KVSoldierTemplateTest, StartStatesAndPosesAreChecked)
{
    line("ObjectTemplate.create KVSoldier s");
    KVSoldierTemplate* t = soldier("s");
    testsupport::LogCapture log;
    // Channel 2 is refused without a log line, and the unknown state name is logged and leaves the
    // channel as it was. The third line then sets channel 1, so an earlier failure does not block
    // a later valid value. Only one message is expected for all three.
    lines({"ObjectTemplate.setAnimationState 2 Lb_Stand", "ObjectTemplate.setAnimationState 1 NoSuchState",
           "ObjectTemplate.setAnimationState 1 Ub_StandAim"});
    EXPECT_EQ(t->defaultAnimationState[0], 0);
    EXPECT_EQ(t->defaultAnimationState[1], geom::AnimationStateMachine::get()->getStateId("Ub_StandAim"));
    EXPECT_EQ(log.texts(), std::vector<std::string>{"default init state not found: NoSuchState"});
    log.clear();
    // The poses run from 0 to 2, so -1 and 3 lie just outside and 100000 far outside. Each refusal
    // logs one line, and pose 0 must still be zero afterwards.
    for (const char* pose : {"-1", "3", "100000"})
        line(std::string("ObjectTemplate.setPoseCameraPos ") + pose + " 5/5/5");
    EXPECT_EQ(log.texts().size(), 3u);
    line("ObjectTemplate.setPoseCameraPos 2 0/0.4/0.3");
    EXPECT_EQ(t->poseCameraPos[2], Vec3(0, 0.4f, 0.3f));
    EXPECT_EQ(t->poseCameraPos[0], Vec3());
}

TEST_F(KVSoldierTemplateTest, ResolutionRunsOnceAndReportsWhatIsMissingOnce)
{
    // MedPack is created before the first soldier is made, because names are looked up then and
    // not again. The headless skeleton has a spine but neither head nor right hand, so found and
    // missing names occur in the same run.
    lines({"ObjectTemplate.create SimpleObject MedPack", "ObjectTemplate.create KVSoldier s",
           "ObjectTemplate.createSkeleton Anim/Headless.ske"});
    testsupport::LogCapture log;
    ASSERT_NE(makeObject(soldier("s")), nullptr);
    const auto first = log.texts();
    EXPECT_NE(std::find(first.begin(), first.end(), "Bip01 Head not found"), first.end());
    EXPECT_NE(std::find(first.begin(), first.end(), "Bip01 R Hand not found"), first.end());
    EXPECT_NE(std::find(first.begin(), first.end(), "die state not found nr:19"), first.end());
    // The second soldier from the same template must log nothing: the results of the first lookup
    // are kept, failures included. A missing bone, state or kit item is stored as -1, so code that
    // uses these indices has to allow for that value.
    log.clear();
    ASSERT_NE(makeObject(soldier("s")), nullptr);
    EXPECT_TRUE(log.texts().empty());
    KVSoldierTemplate* t = soldier("s");
    EXPECT_EQ(t->spineBoneIndex, 1);
    EXPECT_EQ(t->headBoneIndex, -1);
    EXPECT_EQ(t->kitTemplateIds[kv::game::SoldierKitItems::MedPack], i32(findTemplate("MedPack")->getId()));
    EXPECT_EQ(t->kitTemplateIds[kv::game::SoldierKitItems::ExpPackProjectile], -1);
    EXPECT_EQ(t->ubCrouchState, geom::AnimationStateMachine::get()->getStateId("Ub_Crouch"));
    EXPECT_EQ(t->ubLieState, -1);
}

// The shipped sample soldier with its states.
class SampleSoldierTest : public GameObjectFixture
{
protected:
    // The states are loaded before the soldier, since his start states are looked up by name and
    // an unknown name would be logged. The message after an expectation is evaluated only when it
    // fails, so front() is not called on an empty log. A failed assertion here also keeps the test
    // body from running.
    void SetUp() override
    {
        useShippedData();
        testsupport::LogCapture log;
        ASSERT_TRUE(runShipped("Animations/Soldier/SoldierStates.con"));
        ASSERT_TRUE(runShipped("Objects/Soldiers/Soldier.con"));
        EXPECT_TRUE(log.texts().empty()) << log.texts().front();
        t = static_cast<KVSoldierTemplate*>(findTemplate("kv_soldier"));
        ASSERT_NE(t, nullptr);
    }
    KVSoldierTemplate* t = nullptr;
};

TEST_F(SampleSoldierTest, ResolvesItsBonesAndStates)
{
    testsupport::LogCapture log;
    KVSoldier* s = static_cast<KVSoldier*>(makeObject(t));
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(log.texts().empty()) << log.texts().front();
    const geom::Skeleton* skeleton = t->getSkeleton();
    ASSERT_NE(skeleton, nullptr);
    // Goes from a bone index to the name index and then to the shared name table, which holds the
    // names in lower case. It needs a resolved index, not the -1 of a missing bone.
    auto nameOf = [&](i32 bone)
    { return geom::BoneNames::instance().getName(skeleton->getBones()[bone].nameIndex); };
    EXPECT_EQ(nameOf(t->spineBoneIndex), "bip01 spine");
    EXPECT_EQ(nameOf(t->headBoneIndex), "bip01 head");
    EXPECT_EQ(nameOf(t->rightHandBoneIndex), "bip01 r hand");
    for (i32 id : t->stateIds)
        EXPECT_GE(id, 0);
    for (i32 id : t->dieStateIds)
        EXPECT_GE(id, 0);
    EXPECT_GE(t->ubLieState, 0);
    auto* machine = geom::AnimationStateMachine::get();
    EXPECT_EQ(t->defaultAnimationState[0], machine->getStateId("Lb_Stand"));
    EXPECT_EQ(t->defaultAnimationState[1], machine->getStateId("Ub_StandAim"));
    // Head, upper arms, forearms, thighs and calves, then the first-person forearms.
    ASSERT_EQ(s->getPartBindings().size(), 11u);
    // One head and four pairs of limbs make bindings 0 to 8, and the first-person forearms are 9
    // and 10. The three samples check the start of the list, the end of the third-person group and
    // the end of the list. There are twelve children but eleven bindings, so one child is not tied
    // to a bone.
    EXPECT_EQ(nameOf(s->getPartBindings()[0].boneIndex), "bip01 head");
    EXPECT_EQ(nameOf(s->getPartBindings()[8].boneIndex), "bip01 r calf");
    EXPECT_EQ(nameOf(s->getPartBindings()[10].boneIndex), "bip01 r forearm");
    for (const auto& b : s->getPartBindings())
        EXPECT_EQ(b.boneCount, 0);
    // The soldier turns the spine bones and the head by number from the spine.
    EXPECT_EQ(nameOf(t->spineBoneIndex + 5), "bip01 head");
    ASSERT_EQ(t->getChildPartSettings().size(), 12u);
    for (std::size_t i = 0; i < 12; ++i)
        EXPECT_EQ(t->getChildPartSettings()[i].isFirstPersonPart, i >= 10 ? 1 : 0) << i;
    EXPECT_EQ(skeleton->getCollisionBones().size(), 1u);
}

TEST_F(SampleSoldierTest, ScriptTextReadsBackToTheSameText)
{
    // The round trip only shows that writing and reading agree with each other, so a few lines are
    // checked literally as well. Bone names differ in form: the binding is written in lower case,
    // the collision bone with capitals, both with underscores for the spaces.
    const std::string text = scriptOf(t);
    for (const char* l :
         {"ObjectTemplate.createSkeleton Animations/Soldier/Soldier.ske\n",
          "ObjectTemplate.bindToSkeletonPart bip01_head 0\n", "ObjectTemplate.setLodValue 0.5\n",
          "ObjectTemplate.setIsFirstPersonPart 1\n", "ObjectTemplate.setAnimationState 0 Lb_Stand\n",
          "ObjectTemplate.setPoseCameraPos 2 0/-0.5/0.3\n", "ObjectTemplate.setTurnLeftRightAngle 60 60\n",
          "ObjectTemplate.set1pFov 0.5\n", "ObjectTemplate.center1pHands 0.11/-0.85/0.55\n",
          "ObjectTemplate.setSkeletonCollisionBone Bip01_Head 0.5 0.02 1\n"})
        EXPECT_NE(text.find(l), std::string::npos) << l;
    // The old template is removed first, so that the one found afterwards can only come from
    // running the text. If it stayed, a script that created nothing could still pass the
    // comparison.
    world::objectTemplateManager()->removeTemplateByName("kv_soldier");
    runText(text);
    world::IObjectTemplate* again = findTemplate("kv_soldier");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(scriptOf(again), text);
}
} // namespace
