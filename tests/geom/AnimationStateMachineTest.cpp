/*
 * Drives the state machine mostly through console lines, as a script would, and then checks its
 * states, clips, log texts and written files. The setters act on the active state, which
 * createState moves to the state just made, so the order of the lines in a list matters. Clip
 * files are written first, because addAnimation loads them by path. The machine and its
 * clips-from-cache flag are reached through static functions: init empties the machine but leaves
 * the flag as it was. One fixture covers building and copying states, and one derived from it
 * covers the speed scripts and the clip cache.
 */
#include "AnimationTestSupport.h"

#include "console/IConsole.h"

using namespace vesk::tyr3;
using namespace vesk::tyr3::geom;
using namespace geomtest;

namespace
{
class AnimationStateMachineTest : public AnimationFixture
{
protected:
    // A valid one-bone clip file at path.
    void writeClip(const std::string& path, u32 frames = 2)
    {
        // The frame count is passed on apart from the two rotations, so a test can ask for 3
        // instead of the usual 2 and recognise the clip by it later.
        writeFile(path, clipFile({{"root", {turnZ(0), turnZ(90)}, {Vec3()}}}, frames));
    }
    // Dereferences without a check, and getStateId gives -1 for an unknown name, so call it only
    // for a state that exists. For a duplicate name it reaches the first state.
    AsmState& state(const std::string& name) { return *machine().getState(machine().getStateId(name)); }
    // Runs the texts in order, each with the object name put in front, so "init" becomes
    // "AnimationStateMachine.init". Later lines rely on the active state that earlier ones leave
    // behind.
    void lines(std::initializer_list<const char*> texts)
    {
        for (const char* t : texts)
            line(std::string("AnimationStateMachine.") + t);
    }
};

TEST_F(AnimationStateMachineTest, ADuplicateStateIsCreatedButTheNameKeepsTheFirst)
{
    testsupport::LogCapture log;
    lines({"createState Lb_Stand", "createState Lb_Stand"});
    EXPECT_EQ(log.texts(), std::vector<std::string>{"createState. State already exists:Lb_Stand"});
    // The second call logs its message and still adds a state with id 1. The name lookup, which
    // ignores case, stays on id 0, while the active state is the new one, so setters that follow
    // would change state 1.
    EXPECT_EQ(machine().getStateCount(), 2);
    EXPECT_EQ(machine().getStateId("lb_stand"), 0);
    EXPECT_EQ(machine().getActiveState()->index, 1);
    EXPECT_EQ(machine().getStateId("Lb_Walk"), -1);
}

// Two lookups with different rules meet here: getStateId ignores case and takes the first match,
// while setActiveState compares exactly. With Walk as 0 and WALK as 1, "wAlK" gives 0 but
// activating "WALK" gives 1.
TEST_F(AnimationStateMachineTest, SetActiveStateMatchesNamesExactly)
{
    testsupport::LogCapture log;
    lines({"createState Walk", "createState WALK", "createState Run"});
    EXPECT_EQ(machine().getStateId("wAlK"), 0);
    line("AnimationStateMachine.setActiveState WALK");
    EXPECT_EQ(machine().getActiveState()->index, 1);
    line("AnimationStateMachine.setActiveState Walk");
    EXPECT_EQ(machine().getActiveState()->index, 0);
    // Unknown: the active state stays; the message names the script folder, none outside scripts.
    log.clear();
    // Differs from Walk and WALK by case alone, and so counts as unknown.
    line("AnimationStateMachine.setActiveState walk");
    EXPECT_EQ(machine().getActiveState()->index, 0);
    EXPECT_TRUE(log.texts().empty());
    // Gives the console a script folder for one line, so that the message has a prefix to show; it
    // is emptied again right after.
    console.setWorkingPath("Animations/");
    line("AnimationStateMachine.setActiveState Jump");
    console.setWorkingPath("");
    EXPECT_EQ(log.texts(), std::vector<std::string>{"Animations/ state not found: Jump"});
}

TEST_F(AnimationStateMachineTest, AFirstPersonClipAloneTakesSlotOne)
{
    writeClip("Animations/1p/Aim.baf");
    writeClip("Animations/Aim.baf");
    lines({"createState Ub_Aim", "addAnimation Animations/1p/Aim.baf 1.5 1"});
    AsmState& s = state("Ub_Aim");
    ASSERT_EQ(s.animations.size(), 2u);
    // Slot 0 is the third-person one. It is filled with an entry that has no clip so that the
    // first-person clip can sit at index 1; code that walks the animations has to expect a null
    // clip.
    EXPECT_EQ(s.animations[0].clip, nullptr);
    ASSERT_NE(s.animations[1].clip, nullptr);
    EXPECT_EQ(s.animations[1].clip->name, "Animations/1p/Aim.baf");
    EXPECT_EQ(s.animations[1].speed, 1.5f);
    EXPECT_TRUE(s.animations[1].looping);
    // The state already has two entries, so this clip is turned away even though slot 0 has none.
    // It does not join the machine's clip list either, which stays at 1.
    line("AnimationStateMachine.addAnimation Animations/Aim.baf 1 0");
    EXPECT_EQ(s.animations.size(), 2u);
    EXPECT_EQ(machine().getClipCount(), 1u);
}

TEST_F(AnimationStateMachineTest, AThirdPersonClipInTheFirstPersonSlotIsReported)
{
    writeClip("Animations/Stand.baf");
    writeClip("Animations/3P/Stand.baf");
    testsupport::LogCapture log;
    lines({"createState Ub_Stand", "addAnimation Animations/Stand.baf 1 1",
           "addAnimation Animations/3P/Stand.baf 1 1"});
    // The message is only a report: the clip still takes slot 1.
    EXPECT_EQ(state("Ub_Stand").animations.size(), 2u);
    EXPECT_EQ(log.texts(), std::vector<std::string>{"3P animation used on 1P animation group error. "
                                                    "path:Animations/3P/Stand.baf state:Ub_Stand"});
}

TEST_F(AnimationStateMachineTest, ClipsAreSharedByExactFileName)
{
    writeClip("Animations/walk.baf");
    writeClip("Animations/Walk.baf");
    lines({"createState A", "addAnimation Animations/walk.baf 1 1", "createState B",
           "addAnimation Animations/walk.baf 2 1", "createState C", "addAnimation Animations/Walk.baf 1 1"});
    // Three adds give two clips, since walk.baf is shared by A and B and Walk.baf counts as
    // another name. Speed belongs to the state's own entry, so B can play the shared clip at 2
    // while A plays it at 1.
    EXPECT_EQ(machine().getClipCount(), 2u);
    EXPECT_EQ(state("A").animations[0].clip, state("B").animations[0].clip);
    EXPECT_NE(state("A").animations[0].clip, state("C").animations[0].clip);
    // A clip that cannot be loaded adds nothing; one outside the game folders is refused.
    testsupport::LogCapture log;
    lines({"createState D", "addAnimation Animations/none.baf 1 1", "addAnimation ../walk.baf 1 1"});
    // Neither failing add leaves an entry behind, and the two of them produce one log text in
    // total.
    EXPECT_TRUE(state("D").animations.empty());
    EXPECT_EQ(log.texts().size(), 1u);
}

TEST_F(AnimationStateMachineTest, RemoveFlagsReachTheSharedClip)
{
    writeClip("Animations/Dive.baf");
    // The flags are given to the state before the clip is added, and the add carries them into the
    // clip data. Clips are shared by file name, so another state using Dive.baf would get the same
    // flags.
    lines({"createState Dive", "removeXYZonAnimations 1 0 1", "addAnimation Animations/Dive.baf 1 0"});
    const u8* flags = state("Dive").animations[0].clip->clip->getFlags();
    EXPECT_EQ(flags[0], 1);
    EXPECT_EQ(flags[1], 0);
    EXPECT_EQ(flags[2], 1);
}

TEST_F(AnimationStateMachineTest, StateSettersChangeTheActiveState)
{
    writeClip("Animations/Crawl.baf");
    // The order counts in places: addToLatestTransition extends the transition added just before
    // it, and setAnimationInfo needs the entry that addAnimation made.
    lines({"createState Lb_Crawl",
           "addAnimation Animations/Crawl.baf 1 1",
           "setAnimationGroup g",
           "setAnimationGroup g",
           "setFlag 2",
           "setFlag 64",
           "setSpeed 0.5 2 3",
           "setMorphFactor 2000",
           "setSoundTrigger 4",
           "resetSkeleton",
           "addTransitionItem",
           "setUseRandomStartTime 1",
           "addTransitionOne 3 -1.0 1.0 Lb_Stand",
           "addToLatestTransition 8 -1.0 1.0",
           "addTransitionOne 3 0.5 1.0 Lb_Run",
           "addTransitionWhenDone Lb_Stand",
           "returnToState Lb_Stand",
           "addIdle Lb_Idle1",
           "addIdle Lb_Idle2",
           "addRandomTransition Lb_Twitch",
           "setOtherState 1 Ub_Crawl",
           "setOtherState 2 Ub_Nothing",
           "setAnimationInfo 0 1.75 0",
           "setAnimationInfo 1 9 1",
           "setCameraShakePitch 1 2 10",
           "setCameraShakeFadeOut 1 0.5",
           "setCameraShakeMinFactor 2 0.3",
           "list"});
    AsmState& s = state("Lb_Crawl");
    // Naming the same group twice leaves its value at 1, not 2.
    EXPECT_EQ(s.animationGroups.at("g"), 1);
    // setFlag adds bits to those already there: 2 | 64 = 66.
    EXPECT_EQ(s.flags, 66u);
    EXPECT_EQ(s.speed[0], 0.5f);
    EXPECT_EQ(s.speed[2], 3.0f);
    EXPECT_EQ(s.morphFactor, 2000.0f);
    EXPECT_EQ(s.soundTrigger, 4);
    EXPECT_TRUE(s.resetSkeleton && s.transitionItem && s.useRandomStartTime);
    ASSERT_EQ(s.transitions.size(), 2u);
    // addTransitionOne opens a limit of -1 or 1 to -999999 or 999999, so an input beyond the unit
    // range still falls inside. The second transition shows both cases: its 0.5 is kept and its
    // 1.0 is opened.
    EXPECT_EQ(s.transitions[0].min1, -999999.0f);
    EXPECT_EQ(s.transitions[0].max1, 999999.0f);
    // The second condition went to transition 0, the latest one when the line ran. Its limits stay
    // at -1 and 1 as written, unlike those of the first condition.
    EXPECT_EQ(s.transitions[0].input2, 8);
    EXPECT_EQ(s.transitions[0].min2, -1.0f);
    EXPECT_EQ(s.transitions[0].max2, 1.0f);
    EXPECT_EQ(s.transitions[1].min1, 0.5f);
    EXPECT_EQ(s.transitions[1].max1, 999999.0f);
    // -1 marks a transition without a second input.
    EXPECT_EQ(s.transitions[1].input2, -1);
    EXPECT_EQ(s.transitions[1].targetName, "Lb_Run");
    EXPECT_EQ(s.whenDoneName, "Lb_Stand");
    // No state called Lb_Stand exists here, and the setter accepts that: it keeps the name and
    // marks the index as unresolved. AsmNoTarget, below, is the different case of a slot that was
    // never given a name.
    EXPECT_EQ(s.whenDoneIndex, AsmUnresolved);
    EXPECT_EQ(s.returnToName, "Lb_Stand");
    EXPECT_EQ(s.returnToIndex, AsmUnresolved);
    EXPECT_EQ(s.idles.size(), 2u);
    EXPECT_EQ(s.randomTransitionIndexes, std::vector<i32>{AsmUnresolved});
    EXPECT_EQ(s.otherStateNames[1], "Ub_Crawl");
    EXPECT_EQ(s.otherStateIndexes[1], AsmUnresolved);
    EXPECT_EQ(s.otherStateIndexes[0], AsmNoTarget);
    // The state has one animation, so the line for entry 0 sets its speed and turns looping off,
    // while the line for entry 1 does not touch it.
    EXPECT_EQ(s.animations[0].speed, 1.75f);
    EXPECT_FALSE(s.animations[0].looping);
    EXPECT_TRUE(s.cameraShake[1].active);
    EXPECT_EQ(s.cameraShake[1].pitch[0], 2.0f);
    EXPECT_EQ(s.cameraShake[1].pitch[1], 10.0f);
    EXPECT_EQ(s.cameraShake[1].fadeOut, 0.5f);
    // Only shake 1 was set up. The line with index 2 does not spill over into shake 0, whose
    // factor stays at 0.
    EXPECT_FALSE(s.cameraShake[0].active);
    EXPECT_EQ(s.cameraShake[0].minFactor, 0.0f);
    line("AnimationStateMachine.clearAllIdles");
    EXPECT_TRUE(s.idles.empty());
}

// copyState replaces its second argument, here Stand, in the active state's name, in most of the
// names it refers to and in its clip paths. The clips under the new paths have to exist
// beforehand.
TEST_F(AnimationStateMachineTest, CopyStateDerivesAStateWithSubstitutedNamesAndClips)
{
    for (const char* f : {"Animations/StandLie3p.baf", "Animations/StandLie1p.baf",
                          "Animations/CrouchLie3p.baf", "Animations/CrouchLie1p.baf"})
        writeClip(f);
    lines({"createState Lb_StandToLie", "addAnimation Animations/StandLie3p.baf 1 0",
           "addAnimation Animations/StandLie1p.baf 1 0", "addTransitionOne 3 0.5 1.0 Lb_StandWalk",
           "addTransitionWhenDone Lb_LieStand", "returnToState Lb_Stand", "addIdle Lb_StandIdle",
           "setOtherState 0 Ub_StandToLie", "addRandomTransition Lb_StandTwitch", "setFlag 8",
           "setSoundTrigger 3", "copyState Crouch Stand Crouch 1.2 Crouch 1.0"});
    // The source stays active, unlike after createState. The setAnimationInfo and copyState2 lines
    // further down depend on this.
    EXPECT_EQ(machine().getActiveState()->name, "Lb_StandToLie");
    const i32 id = machine().getStateId("Lb_CrouchToLie");
    ASSERT_EQ(id, 1);
    AsmState& copy = *machine().getState(id);
    EXPECT_EQ(copy.transitions[0].targetName, "Lb_CrouchWalk");
    EXPECT_EQ(copy.whenDoneName, "Lb_LieCrouch");
    EXPECT_EQ(copy.returnToName, "Lb_Crouch");
    EXPECT_EQ(copy.idles[0].stateName, "Lb_CrouchIdle");
    EXPECT_EQ(copy.otherStateNames[0], "Ub_CrouchToLie");
    // Names of random transitions are copied as they are, without the substitution.
    EXPECT_EQ(copy.randomTransitionNames[0], "Lb_StandTwitch");
    EXPECT_EQ(copy.flags, 8u);
    // Flags come along with the copy, but the sound trigger does not: the source has 3 and the
    // copy has -1.
    EXPECT_EQ(copy.soundTrigger, -1);
    ASSERT_EQ(copy.animations.size(), 2u);
    EXPECT_EQ(copy.animations[0].clip->name, "Animations/CrouchLie3p.baf");
    // The two numbers on the line are the speeds of the copy: 1.2 for slot 0 and 1.0 for slot 1.
    EXPECT_EQ(copy.animations[0].speed, 1.2f);
    EXPECT_EQ(copy.animations[1].clip->name, "Animations/CrouchLie1p.baf");
    EXPECT_EQ(copy.animations[1].speed, 1.0f);

    // copyState2 takes the source's speeds.
    line("AnimationStateMachine.setAnimationInfo 0 0.8 0");
    for (const char* f : {"Animations/ProneLie3p.baf", "Animations/ProneLie1p.baf"})
        writeClip(f);
    line("AnimationStateMachine.copyState2 Prone Stand");
    AsmState& prone = state("Lb_ProneToLie");
    // The source's slot 0 was just set to 0.8, and that is what arrives here, not the 1.2 of the
    // Crouch copy.
    EXPECT_EQ(prone.animations[0].speed, 0.8f);
    EXPECT_EQ(prone.animations[1].speed, 1.0f);
}

TEST_F(AnimationStateMachineTest, CopyStateChangesNothingWhenItCannotDerive)
{
    writeClip("Animations/StandLie3p.baf");
    // Creating Lb_CrouchToLie makes it active, so the source has to be activated again before the
    // copies are tried.
    lines({"createState Lb_StandToLie", "addAnimation Animations/StandLie3p.baf 1 0",
           "createState Lb_CrouchToLie", "setActiveState Lb_StandToLie"});
    // Four ways to fail, in order: Walk does not occur in the source's name; Lb_CrouchToLie
    // already exists; replacing Stand by itself gives the source's own name; and the clip for Dive
    // has no file.
    for (const char* l : {"copyState Run Walk Run 1 Run 1", "copyState Crouch Stand Crouch 1 Crouch 1",
                          "copyState Stand Stand Stand 1 Stand 1", "copyState Dive Stand Dive 1 Dive 1"})
    {
        line(std::string("AnimationStateMachine.") + l);
        EXPECT_EQ(machine().getStateCount(), 2) << l;
        EXPECT_EQ(machine().getActiveState()->name, "Lb_StandToLie") << l;
    }
    // The last one found no clip "Animations/DiveLie3p.baf": rolled back.
    EXPECT_EQ(machine().getStateId("Lb_DiveToLie"), -1);
}

TEST_F(AnimationStateMachineTest, SpeakConnectionsPointAtTheNewestState)
{
    testsupport::LogCapture log;
    line("AnimationStateMachine.addSpeakConnectionSymbol a");
    EXPECT_EQ(machine().getSpeakConnection('a'), -1);
    EXPECT_EQ(log.texts(), std::vector<std::string>{"addSpeakConnectionSymbol no active state for symbol:a"});
    // An active state is required, as the failure above shows, but it is not the one that gets
    // connected: One is active, and the symbols go to Three, id 2.
    lines({"createState One", "createState Two", "createState Three", "setActiveState One",
           "addSpeakConnectionSymbol abc"});
    EXPECT_EQ(machine().getSpeakConnection(97), 2);
    machine().addSpeakConnectionSymbol("");
    EXPECT_EQ(machine().getSpeakConnection(0), 2);
    log.clear();
    machine().addSpeakConnectionSymbol(std::string(1, char(200)) + "x");
    // Symbol 200 was refused with one message and has no connection, so it gives -1. The numbers
    // 300 and -1, which no byte-sized symbol can have, give 0 instead, which is also the id of
    // state One.
    EXPECT_EQ(machine().getSpeakConnection(200), -1);
    EXPECT_EQ(log.texts().size(), 1u);
    EXPECT_EQ(log.texts()[0].rfind("addSpeakConnectionSymbol not found:", 0), 0u);
    EXPECT_EQ(machine().getSpeakConnection(300), 0);
    EXPECT_EQ(machine().getSpeakConnection(-1), 0);
}

TEST_F(AnimationStateMachineTest, InitEmptiesTheMachineAndMethodsWaitForOne)
{
    lines({"createState One", "debugMode 1"});
    EXPECT_TRUE(machine().debugMode);
    // Raised by hand to show that init resets the machine and its debug mode but not this flag.
    AnimationStateMachine::setClipsFromCache(true);
    line("AnimationStateMachine.init");
    EXPECT_EQ(machine().getStateCount(), 0);
    EXPECT_FALSE(machine().debugMode);
    EXPECT_EQ(machine().getActiveState(), nullptr);
    EXPECT_TRUE(AnimationStateMachine::clipsFromCache());
    // Without an active state, the state setters do nothing.
    line("AnimationStateMachine.setFlag 4");
    // From here on get() returns null. createState does not bring a machine back, and the two
    // writers return without leaving a file.
    AnimationStateMachine::shutdown();
    lines({"createState One", "setFlag 4", "writeAnimationSpeedChanges", "saveAnimationCache"});
    EXPECT_EQ(AnimationStateMachine::get(), nullptr);
    EXPECT_FALSE(fileExists("Animations/1pAnimationsTweaking.con"));
    EXPECT_FALSE(fileExists("cache/animationCache.dat"));
}

TEST_F(AnimationStateMachineTest, SaveAllLeavesTheNamedFileAlone)
{
    writeFile("states.con", "rem keep me\n");
    testsupport::LogCapture log;
    line("AnimationStateMachine.saveAll states.con");
    // saveAll accepts the name but writes nothing to it. The second path leads out of the game
    // folder; the two calls together log two texts.
    EXPECT_EQ(readFile("states.con"), "rem keep me\n");
    line("AnimationStateMachine.saveAll ../states.con");
    EXPECT_EQ(log.texts().size(), 2u);
}

// Adds no members; it gives the speed script and cache tests a suite name of their own on top of
// the same helpers.
class AnimationTweakTest : public AnimationStateMachineTest
{
};

TEST_F(AnimationTweakTest, TheThreeScriptsHoldTheSpeedsOfTheirStates)
{
    for (const char* f : {"Animations/Walk.baf", "Animations/Aim.baf", "Animations/Aim1p.baf",
                          "Animations/1p/Glass.baf", "Animations/Wave.baf"})
        writeClip(f);
    lines({"createState Lb_Walk", "addAnimation Animations/Walk.baf 0.9 1", "createState Ub_StandAim",
           "addAnimation Animations/Aim.baf 1.0 1", "addAnimation Animations/Aim1p.baf 1.25 1",
           "createState Binoculars", "addAnimation Animations/1p/Glass.baf 0.333 1", "createState Wave",
           "addAnimation Animations/Wave.baf 2 0", "createState Empty", "createState Lb_Empty",
           "writeAnimationSpeedChanges"});
    // Holds the slot 1 speeds, so Lb_Walk and Wave, which have only slot 0, are absent. Speeds are
    // written with two decimals, which turns 0.333 into 0.33, and states without animations get no
    // line in any of the scripts.
    EXPECT_EQ(readFile("Animations/1pAnimationsTweaking.con"),
              "AnimationStateMachine.set1pAnimationSpeed Ub_StandAim 1.25\r\n"
              "AnimationStateMachine.set1pAnimationSpeed Binoculars 0.33\r\n");
    EXPECT_EQ(readFile("Animations/3pAnimationsTweaking.con"),
              "AnimationStateMachine.set3pAnimationSpeed Lb_Walk 0.90\r\n"
              "AnimationStateMachine.set3pAnimationSpeed Ub_StandAim 1.00\r\n");
    // States without an Lb_ or Ub_ prefix have their slot 0 speeds here instead of in the
    // third-person script. Binoculars has its clip in slot 1, yet its slot 0 entry carries the
    // speed too and gets a line.
    EXPECT_EQ(readFile("Animations/MiscAnimationsTweaking.con"),
              "AnimationStateMachine.set3pAnimationSpeed Binoculars 0.33\r\n"
              "AnimationStateMachine.set3pAnimationSpeed Wave 2.00\r\n");
}

TEST_F(AnimationTweakTest, SpeedsChangeByNameAndTheWriterClearsTheMarks)
{
    writeClip("Animations/Aim.baf");
    writeClip("Animations/Aim1p.baf");
    lines({"createState Ub_StandAim", "addAnimation Animations/Aim.baf 1.0 1",
           "addAnimation Animations/Aim1p.baf 1.25 1"});
    AsmState& s = state("Ub_StandAim");
    // The value 4711.0 is not stored as a speed: the old 1.0 stays, but the state is marked as
    // changed. The name is matched without regard to case.
    line("AnimationStateMachine.set3pAnimationSpeed ub_standaim 4711.0");
    EXPECT_EQ(s.animations[0].speed, 1.0f);
    EXPECT_TRUE(s.speedChanged);
    line("AnimationStateMachine.set3pAnimationSpeed Ub_StandAim 0.5");
    line("AnimationStateMachine.set1pAnimationSpeed Ub_StandAim 2");
    // An unknown state name is passed over and leaves the speeds of the others alone.
    line("AnimationStateMachine.set1pAnimationSpeed Nobody 2");
    EXPECT_EQ(s.animations[0].speed, 0.5f);
    EXPECT_EQ(s.animations[1].speed, 2.0f);
    machine().writeTweakFile(AnimationStateMachine::ThirdPersonTweakFile);
    EXPECT_FALSE(s.speedChanged);
    // The written script sets the speeds again when run.
    s.animations[0].speed = 7.0f;
    // The speed was set to 7 first, so only the script's own line can bring back 0.5.
    EXPECT_TRUE(runScript("tweak.con", readFile("Animations/3pAnimationsTweaking.con")));
    EXPECT_EQ(s.animations[0].speed, 0.5f);
}

TEST_F(AnimationTweakTest, TheCacheListsTheClipsAndTheirDataComesFromTheirFiles)
{
    for (const char* f : {"Animations/a.baf", "Animations/bb.baf", "Animations/ccc.baf", "Animations/d.baf"})
        writeClip(f, 3);
    lines({"createState S", "addAnimation Animations/a.baf 1 1", "addAnimation Animations/bb.baf 1 1",
           "createState T", "addAnimation Animations/ccc.baf 1 1", "saveAnimationCache"});
    // The cache holds a 4-byte count, low byte first, then for each clip a 4-byte name length and
    // the name without a terminator. Animations/a.baf has 16 characters, so its record starts with
    // 10 00 00 00 in hex.
    std::string expected("\x03\0\0\0", 4);
    for (const std::string name : {"Animations/a.baf", "Animations/bb.baf", "Animations/ccc.baf"})
        expected += std::string(1, char(name.size())) + std::string(3, '\0') + name;
    EXPECT_EQ(readFile("cache/animationCache.dat"), expected);

    // Lowered so that the check below can see the load raise it again. It does not gate the load:
    // the damaged-cache test reads a second cache while the flag is still up.
    AnimationStateMachine::setClipsFromCache(false);
    lines({"init", "createState U", "addAnimation Animations/d.baf 1 1"});
    EXPECT_TRUE(AnimationStateMachine::clipsFromCache());
    // The three cached clips come first, in file order, and d.baf is appended as index 3.
    ASSERT_EQ(machine().getClipCount(), 4u);
    EXPECT_EQ(machine().getClipAt(0)->name, "Animations/a.baf");
    // The cache stores names alone, so a count of 3 must come from the clip file itself.
    EXPECT_EQ(machine().getClipAt(0)->clip->getFrameCount(), 3u);
    EXPECT_EQ(machine().getClipAt(3)->name, "Animations/d.baf");
    EXPECT_EQ(state("U").animations[0].clip, machine().getClipAt(3));
}

// On a player's machine the tweak scripts and the cache go into the per-user folder, the
// install keeps its files, and the next machine takes its clips from the per-user cache.
TEST_F(AnimationTweakTest, TheScriptsAndTheCacheGoToThePerUserFolderWhoseCacheIsReadFirst)
{
    for (const char* f : {"Animations/a.baf", "Animations/b.baf", "Animations/d.baf"})
        writeClip(f, 3);
    // The install's cache lists another clip.
    const std::string installedCache = std::string("\x01\0\0\0\x10\0\0\0", 8) + "Animations/b.baf";
    // Count 1, then length 0x10 = 16 for the name. It has to be in place before the first clip is
    // added, since the machine reads the cache by then.
    writeFile("cache/animationCache.dat", installedCache);
    const testsupport::TempDir& home = usePerUserFolder();
    lines({"createState Wave", "addAnimation Animations/a.baf 2 0", "writeAnimationSpeedChanges",
           "saveAnimationCache"});
    EXPECT_EQ(readFile("cache/animationCache.dat"), installedCache)
        << "the install's cache is left as it was";
    EXPECT_FALSE(fileExists("Animations/MiscAnimationsTweaking.con"));
    EXPECT_EQ(home.read("Animations/MiscAnimationsTweaking.con"),
              "AnimationStateMachine.set3pAnimationSpeed Wave 2.00\r\n");
    // The per-user cache holds the two clips the machine had when it was saved (b from the
    // install's cache, a added after it).
    EXPECT_NE(home.read("cache/animationCache.dat").find("Animations/a.baf"), std::string::npos);

    AnimationStateMachine::setClipsFromCache(false);
    lines({"init", "createState U", "addAnimation Animations/d.baf 1 1"});
    ASSERT_GE(machine().getClipCount(), 2u);
    bool fromPerUser = false;
    // Searches by name, so the test does not depend on the order of the clips in the cache.
    for (std::size_t i = 0; i < machine().getClipCount(); ++i)
        fromPerUser = fromPerUser || machine().getClipAt(i)->name == "Animations/a.baf";
    EXPECT_TRUE(fromPerUser) << "the per-user cache lists a.baf, the install's does not";
}

TEST_F(AnimationTweakTest, DamagedOrStaleCachesAreSurvived)
{
    writeClip("Animations/a.baf");
    // A cache of no clips: the flag is set, clips still load from their files.
    writeFile("cache/animationCache.dat", std::string(4, '\0'));
    // No init comes between writing the cache and these lines, so the cache is read on the way to
    // the first clip and not by init.
    lines({"createState S", "addAnimation Animations/a.baf 1 1"});
    EXPECT_TRUE(AnimationStateMachine::clipsFromCache());
    EXPECT_EQ(state("S").animations.size(), 1u);

    // A record naming a missing file is kept as an empty clip; a record running past the end stops the read.
    std::string cache("\x03\0\0\0", 4);
    // 0x0e is 14, the true length of this name, and the next record's 0x10 is 16. The third claims
    // 255 bytes but only 16 follow, so the read stops there; records count from 0, hence "record
    // 2" in the message.
    cache += std::string("\x0e\0\0\0", 4) + "Animations/x.b";
    cache += std::string("\x10\0\0\0", 4) + "Animations/a.baf";
    cache += std::string("\xff\0\0\0", 4) + "Animations/short";
    writeFile("cache/animationCache.dat", cache);
    testsupport::LogCapture log;
    lines({"init", "createState S", "addAnimation Animations/x.b 1 1"});
    EXPECT_EQ(log.texts(),
              (std::vector<std::string>{"Load from cache/animationCache.dat error",
                                        "Load from cache/animationCache.dat error: the file ends "
                                        "inside record 2"}));
    ASSERT_EQ(machine().getClipCount(), 2u);
    // The missing file did not stop the read: its clip stays at index 0 with no frames, and a.baf
    // behind it loads normally.
    EXPECT_EQ(machine().getClipAt(0)->clip->getFrameCount(), 0u);
    EXPECT_EQ(machine().getClipAt(1)->clip->getFrameCount(), 2u);
    // The add finds the empty clip by name and uses it, whereas without a cache record a missing
    // file adds nothing to the state.
    EXPECT_EQ(state("S").animations.size(), 1u);
}
} // namespace
