// Patch definitions and their builder: defaults, the Volume trigger's gate, effect blocks
// filed by destination, and operations with nothing to act on.
#include "sound/PatchDefinition.h"
#include "sound/SoundControllers.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

namespace vesk::tyr3::sound
{
namespace
{
// One effect block of destination, source and kind with the parameters.
void addEffect(PatchBuilder& b, u32 destination, u32 source, std::vector<f32> params,
               const std::string& text = "")
{
    // The order matters: each call in between returns true just while a block is open, so
    // beginEffect comes first and endEffect, which files the block, comes last.
    EXPECT_TRUE(b.beginEffect());
    EXPECT_TRUE(b.setControlDestination(destination, "ignored"));
    // The text carries extra detail for the source; with SourceExtern, " 3" makes the extern index
    // 3.
    EXPECT_TRUE(b.setControlSource(source, text));
    for (f32 p : params)
        EXPECT_TRUE(b.addParam(p));
    EXPECT_TRUE(b.endEffect());
}

TEST(PatchDefinitionList, ALoadAloneHasTheDefaults)
{
    PatchDefinitionList list;
    list.load("Sound/shot.wav");
    const PatchDefinition* d = list.definitionAt(0);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->sampleName, "Sound/shot.wav");
    EXPECT_EQ(d->is3D, 1);
    EXPECT_EQ(d->stream, 0);
    EXPECT_EQ(d->loop, 0);
    EXPECT_EQ(d->stopMode, StopImmediate);
    EXPECT_EQ(d->volume, 1.0f);
    EXPECT_EQ(d->pan, 0.0f);
    EXPECT_EQ(d->minDistance, 1.0f);
    EXPECT_EQ(d->randomPlay, 0u);
    EXPECT_EQ(d->randomPitchDown, 0.0f);
    EXPECT_EQ(d->randomPitchUp, 0.0f);
    EXPECT_EQ(d->relativePosition.lengthSquared(), 0.0f);
    EXPECT_EQ(d->doppler, 1);
    EXPECT_EQ(d->priority, 0);
    EXPECT_EQ(d->volumeGroup, "");
    EXPECT_EQ(d->trigger, TriggerDefault);
    EXPECT_EQ(d->triggerSet, 0);
    EXPECT_EQ(d->controllers, nullptr);
    // An index past the end gives null, so a caller can walk the definitions until null comes
    // back.
    EXPECT_EQ(list.definitionAt(1), nullptr) << "past the end";
}

// Each value set below differs from its default, so a setter that did nothing, or that wrote to
// the first definition, would show.
TEST(PatchDefinitionList, OperationsActOnTheLastLoad)
{
    PatchDefinitionList list;
    list.load("a.wav");
    list.load("b.wav");
    list.setStream();
    // Stereo is stored as the absence of 3D: it turns is3D from its default 1 to 0.
    list.setStereo();
    list.setLoop();
    list.setStopMode(StopFinishSample);
    list.setVolume(0.5f);
    list.setPan(-0.25f);
    list.setMinDistance(12.0f);
    list.setPriority(-3);
    list.setTrigger(TriggerRelease);
    list.setRandomStartPitch(0.1f, 0.2f);
    list.setRandomPlay(4);
    list.setRelativePosition(Vec3(1, 2, 3));
    list.setDopplerOff();
    list.setVolumeGroupName("Menu");
    ASSERT_EQ(list.size(), 2u);
    const PatchDefinition& a = *list.definitionAt(0);
    EXPECT_EQ(a.volume, 1.0f) << "the earlier definition keeps its values";
    EXPECT_EQ(a.loop, 0);
    const PatchDefinition& b = *list.definitionAt(1);
    EXPECT_EQ(b.sampleName, "b.wav");
    EXPECT_EQ(b.stream, 1);
    EXPECT_EQ(b.is3D, 0);
    EXPECT_EQ(b.loop, 1);
    EXPECT_EQ(b.stopMode, StopFinishSample);
    EXPECT_EQ(b.volume, 0.5f);
    EXPECT_EQ(b.pan, -0.25f);
    EXPECT_EQ(b.minDistance, 12.0f);
    EXPECT_EQ(b.priority, -3);
    EXPECT_EQ(b.trigger, TriggerRelease);
    EXPECT_EQ(b.triggerSet, 1);
    EXPECT_EQ(b.randomPitchDown, 0.1f);
    EXPECT_EQ(b.randomPitchUp, 0.2f);
    EXPECT_EQ(b.randomPlay, 4u);
    EXPECT_EQ(b.relativePosition.z, 3.0f);
    EXPECT_EQ(b.doppler, 0);
    EXPECT_EQ(b.volumeGroup, "Menu");
    EXPECT_EQ(list.getCurrent(), list.definitionAt(1));
}

// The Volume trigger is a gate on a Volume controller, not a trigger mode, and a script may give
// it before or after that controller. Both orders have to end with one gated controller.
TEST(PatchDefinitionList, VolumeTriggerGatesTheVolumeController)
{
    // After a Volume controller: that controller is gated.
    PatchDefinitionList after;
    after.load("a.wav");
    // Two Volume controllers tell "the last one" apart from "the first one" and from "all of
    // them".
    addEffect(after, DestinationVolume, SourceSpeed, {0, 1});
    addEffect(after, DestinationVolume, SourceTime, {0, 1});
    after.setTrigger(TriggerVolume);
    const auto& volume = after.definitionAt(0)->controllers->byDestination[DestinationVolume];
    ASSERT_EQ(volume.size(), 2u);
    EXPECT_EQ(volume[0]->gate, 0);
    EXPECT_EQ(volume[1]->gate, 1) << "the last Volume controller carries the trigger";
    EXPECT_EQ(after.definitionAt(0)->trigger, TriggerDefault) << "Volume is not stored as the mode";
    EXPECT_EQ(after.definitionAt(0)->triggerSet, 1);

    // Before it: the next Volume controller to end is gated, a Pitch one is not.
    PatchDefinitionList before;
    before.load("a.wav");
    // No effect block exists yet, so the trigger itself creates the controller definitions and
    // leaves a count of one waiting trigger there.
    before.setTrigger(TriggerVolume);
    ASSERT_NE(before.definitionAt(0)->controllers, nullptr);
    EXPECT_EQ(before.definitionAt(0)->controllers->volumeTriggerWaiting, 1u);
    // The Pitch block ends first while the trigger is waiting; it must neither take the gate nor
    // use up the waiting count, or the Volume block after it would stay ungated.
    addEffect(before, DestinationPitch, SourceSpeed, {0, 1});
    addEffect(before, DestinationVolume, SourceSpeed, {0, 1});
    const auto& c = *before.definitionAt(0)->controllers;
    EXPECT_EQ(c.byDestination[DestinationPitch][0]->gate, 0);
    EXPECT_EQ(c.byDestination[DestinationVolume][0]->gate, 1);

    // The gate reaches the built controller: closed while its value is 0.
    ControllerInputs in;
    // The set keeps reading the inputs through this pointer: the speed changed below is seen
    // without building again. The inputs therefore have to outlive the set, which their earlier
    // declaration ensures.
    auto set = c.buildControllerSet(DestinationVolume, &in);
    ASSERT_NE(set, nullptr);
    EXPECT_FALSE(set->allOpen());
    // With the parameters 0 and 1, speed 0 leaves the gate closed and speed 1 opens it.
    in.speed = 1.0f;
    EXPECT_TRUE(set->allOpen());
}

TEST(PatchDefinitionList, EffectBlocksAreFiledByDestination)
{
    PatchDefinitionList list;
    list.load("a.wav");
    // The space before the 3 is part of the text handed over, and the parse has to skip it to
    // reach index 3.
    addEffect(list, DestinationPitch, SourceExtern, {0.5f, 0.01f}, " 3");
    EXPECT_TRUE(list.beginEffect());
    EXPECT_TRUE(list.setControlDestination(DestinationTVF, ""));
    // Returning true here does not mean the destination changed: the block is still filed under
    // TVF below.
    EXPECT_TRUE(list.setControlDestination(DestinationController, "")) << "accepted, destination kept";
    EXPECT_TRUE(list.setEnvelope(KindRamp));
    // This gives the block an id, under which it can be found once it is filed.
    EXPECT_TRUE(list.setParamController(9));
    EXPECT_TRUE(list.endEffect());
    const ControllerDefinitions& c = *list.definitionAt(0)->controllers;
    ASSERT_EQ(c.byDestination[DestinationPitch].size(), 1u);
    const ControllerNodeDef& pitch = *c.byDestination[DestinationPitch][0];
    EXPECT_EQ(pitch.source, SourceExtern);
    EXPECT_EQ(pitch.externIndex, 3u);
    EXPECT_EQ(pitch.params, (std::vector<f32>{0.5f, 0.01f}));
    ASSERT_EQ(c.byDestination[DestinationTVF].size(), 1u);
    EXPECT_EQ(c.byDestination[DestinationTVF][0]->kind, KindRamp);
    EXPECT_EQ(c.byDestination[DestinationTVF][0]->id, 9u);
    ASSERT_EQ(c.byId.count(9), 1u);
    // The id leads to the very node the destination list holds, not to a copy, so the two views
    // cannot drift apart.
    EXPECT_EQ(c.byId.at(9), c.byDestination[DestinationTVF][0].get());
    // Ending a block clears the current one; later block operations then have nothing to act on
    // and fail.
    EXPECT_EQ(c.current, nullptr);
}

// Three blocks are lost in three ways: no destination, a destination that is not stored, and a new
// block begun over an open one. Just the last block, for Volume, is filed.
TEST(PatchDefinitionList, BlocksWithoutADestinationAreDropped)
{
    testsupport::LogCapture log;
    PatchDefinitionList list;
    list.load("a.wav");
    EXPECT_TRUE(list.beginEffect());
    EXPECT_TRUE(list.setParamController(1));
    // endEffect still returns true when it drops the block; the loss shows in the log, not in the
    // result.
    EXPECT_TRUE(list.endEffect()); // no destination
    EXPECT_TRUE(list.beginEffect());
    EXPECT_TRUE(list.setControlDestination(DestinationController, ""));
    EXPECT_TRUE(list.endEffect()); // Controller is never stored
    EXPECT_TRUE(list.beginEffect());
    EXPECT_TRUE(list.setParamController(2));
    // Beginning again is accepted without an endEffect, and the open block goes with its id 2.
    EXPECT_TRUE(list.beginEffect()); // replaces the open block
    EXPECT_TRUE(list.setControlDestination(DestinationVolume, ""));
    EXPECT_TRUE(list.endEffect());
    const ControllerDefinitions& c = *list.definitionAt(0)->controllers;
    // Summing over every destination also catches a dropped block that was filed under the wrong
    // one.
    std::size_t filed = 0;
    for (const auto& l : c.byDestination)
        filed += l.size();
    EXPECT_EQ(filed, 1u);
    // Ids 1 and 2 were set on blocks that were then dropped, so a lookup by either must find
    // nothing instead of a node that is gone.
    EXPECT_TRUE(c.byId.empty()) << "no id names a dropped block";
    EXPECT_TRUE(log.contains("without a destination"));
}

// Definition setters need a loaded sample and block operations need an open block. Without them
// the setters log a complaint, the block operations return false, and nothing is created.
TEST(PatchDefinitionList, OperationsWithNothingToActOnAreIgnored)
{
    testsupport::LogCapture log;
    PatchDefinitionList list;
    list.setVolume(0.5f); // no definition yet
    list.setTrigger(TriggerVolume);
    EXPECT_FALSE(list.beginEffect());
    // None of the early calls may create a definition of its own, or the load below would no
    // longer be at index 0.
    EXPECT_EQ(list.size(), 0u);
    list.load("a.wav");
    // No open block.
    EXPECT_FALSE(list.endEffect());
    EXPECT_FALSE(list.setControlDestination(DestinationPitch, ""));
    EXPECT_FALSE(list.setControlSource(SourceSpeed, ""));
    EXPECT_FALSE(list.setEnvelope(KindRamp));
    EXPECT_FALSE(list.addParam(1.0f));
    EXPECT_FALSE(list.setParamController(1));
    // The refused calls did not create the controller definitions either, so null still means a
    // sound without any.
    EXPECT_EQ(list.definitionAt(0)->controllers, nullptr);
    addEffect(list, DestinationVolume, SourceSpeed, {1});
    EXPECT_FALSE(list.addParam(2.0f)) << "after endEffect";
    // The volume of 0.5 given before the load was discarded, not kept for the next definition.
    EXPECT_EQ(list.definitionAt(0)->volume, 1.0f);
    EXPECT_TRUE(log.contains("before any sample"));
    EXPECT_TRUE(log.contains("outside an effect block"));
}
} // namespace
} // namespace vesk::tyr3::sound
