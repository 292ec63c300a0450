// Object sound players over real patches on a loopback output: layers requested, released
// and requested again by their volume, Release layers, restarts of looping players, random
// play, motion from objects and matrices, the volume a voice gets, and player groups.
#include "MovingObject.h"
#include "SoundTestSupport.h"

#include "sound/ObjectSoundPlayer.h"
#include "sound/OwningList.h"
#include "sound/SoundInstance.h"
#include "sound/SoundPatch.h"
#include "sound/SoundSource.h"
#include "sound/SoundVolumeGroups.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace soundtest
{
namespace
{
class ObjectSoundPlayerTest : public PatchFixture
{
protected:
    void SetUp() override
    {
        PatchFixture::SetUp();
        registerVolumeGroup("Default");
        registerVolumeGroup("Menu");
        for (const char* name : {"a.wav", "b.wav", "c.wav", "d.wav"})
            writeTone(name, 2205); // 0.1 s
        writeTone("long.wav");
    }
    void TearDown() override
    {
        setVolumeGroup("Default", 1.0f);
        setVolumeGroup("Menu", 1.0f);
        setSoundMasterVolume(1.0f);
        PatchFixture::TearDown();
    }
    // One sound update: players, then patches and voices.
    static void cycle(f32 dt = 0.05f)
    {
        updateSoundPlayers(dt);
        updateSoundPatches(dt);
        getSoundListener()->commit();
    }
    // The voice a layer's handle names, or null.
    static SoundInstance* voiceOf(const ObjectSoundPlayer& player, u32 layer)
    {
        const SoundHandle* h = player.layerHandle(layer);
        SoundPatch* patch = h ? getSoundPatch(h->patchIndex) : nullptr;
        return patch ? static_cast<SoundInstance*>(patch->getInstance(h->instanceId)) : nullptr;
    }
    static bool isPlaying(const ObjectSoundPlayer& player, u32 layer)
    {
        SoundInstance* v = voiceOf(player, layer);
        return v && v->isPlaying();
    }
    // A Volume controller: the source's value times scale (by default the external value 0).
    static void volumeFrom(PatchDefinitionList& list, u32 source = SourceExtern, f32 scale = 1.0f)
    {
        list.beginEffect();
        list.setControlDestination(DestinationVolume, "");
        list.setControlSource(source, "0");
        list.setEnvelope(KindLinear);
        list.addParam(0.0f);
        list.addParam(scale);
        list.endEffect();
    }
};

TEST_F(ObjectSoundPlayerTest, VolumeRequestsAndReleasesLayers)
{
    PatchDefinitionList list;
    list.load("a.wav"); // a one-shot
    volumeFrom(list);
    list.load("long.wav"); // a looping stream
    list.setStream();
    list.setLoop();
    volumeFrom(list);
    ObjectSoundPlayer player;
    ASSERT_TRUE(player.init(list));

    player.setExtern(0, 0.0f);
    player.start();
    cycle();
    EXPECT_FALSE(player.isLayerRequested(0)) << "started silent";
    EXPECT_FALSE(player.isLayerRequested(1));

    player.setExtern(0, 1.0f);
    cycle();
    EXPECT_FALSE(isPlaying(player, 0)) << "a one-shot is not played late";
    EXPECT_TRUE(isPlaying(player, 1));

    player.setExtern(0, 0.0f);
    cycle();
    EXPECT_FALSE(player.isLayerRequested(1));
    EXPECT_EQ(*player.layerHandle(1), SoundHandle{}) << "the silent loop gave its voice back";

    player.setExtern(0, 0.5f);
    cycle();
    EXPECT_TRUE(isPlaying(player, 1)) << "requested again";
    EXPECT_FLOAT_EQ(voiceOf(player, 1)->getVolume(), 0.5f);
}

TEST_F(ObjectSoundPlayerTest, ReleaseLayersPlayOnlyAfterRelease)
{
    PatchDefinitionList list;
    list.load("b.wav");
    list.load("a.wav");
    list.setTrigger(TriggerRelease);
    ObjectSoundPlayer player;
    ASSERT_TRUE(player.init(list));
    player.start();
    cycle();
    EXPECT_TRUE(isPlaying(player, 0));
    EXPECT_FALSE(player.isLayerRequested(1));

    player.release();
    cycle();
    EXPECT_TRUE(isPlaying(player, 1));
    EXPECT_TRUE(player.isActive());

    render(300);
    cycle();
    cycle();
    EXPECT_FALSE(player.isActive()) << "both sounds ended";
    EXPECT_FALSE(player.isRegistered()) << "left the update list";
    cycle();
    EXPECT_EQ(getSoundPlayerCount(), 0u);
}

TEST_F(ObjectSoundPlayerTest, ALoopingPlayerRestartsOnlyAfterAnUpdateFoundItIdle)
{
    PatchDefinitionList list;
    list.load("long.wav");
    list.setStream();
    list.setLoop();
    ObjectSoundPlayer player;
    ASSERT_TRUE(player.init(list));
    player.start();
    cycle();
    ASSERT_TRUE(isPlaying(player, 0));
    EXPECT_EQ(getSoundPlayerCount(), 1u);

    player.release();
    EXPECT_EQ(*player.layerHandle(0), SoundHandle{}) << "the loop stops at release";
    player.start();
    EXPECT_TRUE(player.isLayerRequested(0)) << "start ignored: nothing was reset";
    cycle();
    EXPECT_FALSE(isPlaying(player, 0));
    EXPECT_FALSE(player.isRegistered());

    player.start();
    cycle();
    EXPECT_TRUE(isPlaying(player, 0)) << "started again";
    EXPECT_EQ(getSoundPlayerCount(), 1u);
}

TEST_F(ObjectSoundPlayerTest, RandomPlayPicksEveryLayerOnceBeforeAnyAgain)
{
    PatchDefinitionList three;
    for (const char* name : {"a.wav", "b.wav", "c.wav"})
        three.load(name);
    ObjectSoundPlayer small;
    ASSERT_TRUE(small.init(three));
    small.setRandomPlay(3);
    EXPECT_EQ(small.getRandomPlay(), 0u) << "not below the layer count";

    struct Case
    {
        u32 layers, n;
    };
    for (const Case c : {Case{4, 3}, Case{4, 1}, Case{2, 1}, Case{3, 2}})
    {
        PatchDefinitionList list;
        for (u32 i = 0; i < c.layers; ++i)
            list.load(std::string(1, char('a' + i)) + ".wav");
        ObjectSoundPlayer player;
        ASSERT_TRUE(player.init(list));
        player.setRandomPlay(c.n);
        std::vector<u32> played;
        for (u32 start = 0; start < 4 * c.layers; ++start)
        {
            player.start();
            const std::vector<u32>& pick = player.getCurrentPick();
            ASSERT_EQ(pick.size(), c.n);
            EXPECT_EQ(std::set<u32>(pick.begin(), pick.end()).size(), c.n) << "a layer twice in one pick";
            played.insert(played.end(), pick.begin(), pick.end());
            cycle();
            for (u32 i = 0; i < c.layers; ++i)
                EXPECT_EQ(player.isLayerRequested(i), std::count(pick.begin(), pick.end(), i) == 1);
        }
        // Every round of c.layers plays holds every layer once; no layer twice in a row.
        for (std::size_t round = 0; round + c.layers <= played.size(); round += c.layers)
            EXPECT_EQ(std::set<u32>(played.begin() + round, played.begin() + round + c.layers).size(),
                      c.layers)
                << c.layers << " layers, " << c.n << " per start, round at " << round;
        for (std::size_t i = 1; i < played.size(); ++i)
            EXPECT_NE(played[i], played[i - 1]) << c.layers << " layers, " << c.n << " per start";
    }
}

TEST_F(ObjectSoundPlayerTest, MotionComesFromTheObjectsRootNode)
{
    MovingObject car;
    ASSERT_NE(car.get(), nullptr);
    PatchDefinitionList list;
    list.load("long.wav");
    list.setStream();
    list.setLoop();
    list.setVolume(0.8f);
    volumeFrom(list, SourceSpeed, 0.1f);
    list.load("long.wav"); // a one-shot: no Doppler
    ObjectSoundPlayer player;
    ASSERT_TRUE(player.init(list));
    player.setObject(car.get());

    car.moveTo(Vec3(10, 0, 0), Vec3(3, 4, 0));
    player.start();
    cycle(0.5f);
    EXPECT_EQ(player.getVelocity(), Vec3(3, 4, 0));
    EXPECT_EQ(player.getAcceleration(), Vec3(6, 8, 0));
    SoundInstance* loop = voiceOf(player, 0);
    ASSERT_NE(loop, nullptr);
    EXPECT_FLOAT_EQ(loop->getVolume(), 0.4f) << "0.8 x speed 5 / 10";
    Vec3 at, motion;
    loop->getPosition(at);
    EXPECT_EQ(at, Vec3(10, 0, 0));
    dynamic_cast<ISoundSource3D*>(loop->getSource())->getVelocity(&motion);
    EXPECT_EQ(motion, Vec3(3, 4, 0)) << "looping layers keep their Doppler";
    dynamic_cast<ISoundSource3D*>(voiceOf(player, 1)->getSource())->getVelocity(&motion);
    EXPECT_EQ(motion, Vec3()) << "the listener's velocity";

    car.moveTo(Vec3(10, 0, 0), Vec3(0, 0, 0));
    cycle(0.0f);
    EXPECT_EQ(player.getAcceleration(), Vec3(6, 8, 0)) << "dt 0 keeps the acceleration";
    EXPECT_EQ(player.getVelocity(), Vec3());
    EXPECT_FALSE(player.isLayerRequested(0)) << "standing still silences the loop";

    player.setObject(nullptr);
    player.setVelocity(Vec3(1, 0, 0));
    cycle(0.5f);
    EXPECT_EQ(player.getVelocity(), Vec3()) << "without an object the update sets no speed";
}

TEST_F(ObjectSoundPlayerTest, LayerPositions)
{
    PatchDefinitionList list;
    list.load("a.wav");
    list.load("b.wav");
    list.setRelativePosition(Vec3(1, 2, 3));
    ObjectSoundPlayer player;
    ASSERT_TRUE(player.init(list));
    Vec3 at;
    EXPECT_FALSE(player.getLayerPosition(2, at));

    player.setPosition(Vec3(5, 0, 0));
    ASSERT_TRUE(player.getLayerPosition(1, at));
    EXPECT_EQ(at, Vec3(5, 0, 0)) << "neither matrix nor object";

    // A quarter turn about y, then moved to (10, 0, 0).
    const Mat4 m(Vec4(0, 0, -1, 0), Vec4(0, 1, 0, 0), Vec4(1, 0, 0, 0), Vec4(10, 0, 0, 1));
    player.setTransform(&m);
    player.getLayerPosition(0, at);
    EXPECT_EQ(at, Vec3(10, 0, 0));
    player.getLayerPosition(1, at);
    EXPECT_EQ(at, Vec3(13, 2, -1));

    MovingObject car;
    car.moveTo(Vec3(0, 7, 0), Vec3());
    player.setTransform(nullptr);
    player.setObject(car.get());
    player.getLayerPosition(1, at);
    EXPECT_EQ(at, Vec3(1, 9, 3)) << "the object's matrix";

    player.setListenerAttached(true);
    const Vec3 ear(4, 4, 4);
    getSoundListener()->setPosition(&ear);
    player.start();
    cycle();
    voiceOf(player, 0)->getPosition(at);
    EXPECT_EQ(at, ear) << "played at the listener";
}

TEST_F(ObjectSoundPlayerTest, VoiceVolumeIsDefinitionGroupAndControllers)
{
    struct Case
    {
        const char* group;
        f32 definition, defaultGain, menuGain, master, expected;
    };
    for (const Case c : {Case{"", 0.5f, 1.0f, 1.0f, 1.0f, 0.5f}, Case{"Menu", 0.8f, 1.0f, 0.5f, 1.0f, 0.4f},
                         Case{"NoSuchGroup", 0.8f, 0.25f, 1.0f, 1.0f, 0.2f},
                         Case{"", 3.0f, 1.0f, 1.0f, 1.0f, 1.0f}, Case{"", 0.5f, 1.0f, 1.0f, 0.0f, 0.0f}})
    {
        setVolumeGroup("Default", c.defaultGain);
        setVolumeGroup("Menu", c.menuGain);
        setSoundMasterVolume(c.master);
        PatchDefinitionList list;
        list.load("long.wav");
        list.setVolume(c.definition);
        list.setVolumeGroupName(c.group);
        ObjectSoundPlayer player;
        ASSERT_TRUE(player.init(list));
        player.start();
        cycle();
        SoundInstance* v = voiceOf(player, 0);
        if (c.expected == 0.0f)
        {
            EXPECT_FALSE(player.isLayerRequested(0)) << "master volume 0";
            continue;
        }
        ASSERT_NE(v, nullptr) << c.group;
        EXPECT_FLOAT_EQ(v->getVolume(), c.expected) << c.group << " " << c.definition;
        clearSoundPatches();
    }
}

TEST_F(ObjectSoundPlayerTest, APlayerGoneBeforeItsRemovalLeavesNothingBehind)
{
    PatchDefinitionList list;
    list.load("a.wav");
    {
        ObjectSoundPlayer player;
        ASSERT_TRUE(player.init(list));
        player.start();
        cycle();
        render(300);
        updateSoundPatches(0.05f);
        player.update(0.05f); // idle: its removal waits for the next pass
        EXPECT_FALSE(player.isRegistered());
    }
    EXPECT_EQ(getSoundPlayerCount(), 0u);
    cycle();
}

TEST_F(ObjectSoundPlayerTest, BadInputIsSurvived)
{
    PatchDefinitionList empty;
    ObjectSoundPlayer none;
    EXPECT_FALSE(none.init(empty));

    PatchDefinitionList missing;
    missing.load("a.wav");
    missing.load("missing.wav");
    ObjectSoundPlayer player;
    testsupport::LogCapture log;
    EXPECT_FALSE(player.init(missing));
    EXPECT_EQ(player.getLayerCount(), 0u);
    EXPECT_TRUE(log.contains("\"missing.wav\""));

    PatchDefinitionList one;
    one.load("a.wav");
    ObjectSoundPlayer fine;
    ASSERT_TRUE(fine.init(one));
    EXPECT_FALSE(fine.init(one)) << "once only";
    fine.setExtern(4000000000u, 1.0f);
    EXPECT_TRUE(log.contains("4000000000"));
    fine.release(); // before any start
    cycle();
}

// Each layer keeps its channel record, filled from its definition: the values in their slots,
// the relative position as the direction, Doppler for looping layers only, the group (an
// unknown one is "Default") and the controller sets of the definition in theirs.
TEST_F(ObjectSoundPlayerTest, EachLayerKeepsTheChannelRecordOfItsDefinition)
{
    PatchDefinitionList list;
    list.load("a.wav");
    volumeFrom(list);
    PatchDefinition& looping = *list.definitionAt(0);
    looping.loop = 1;
    looping.stopMode = StopImmediateReset;
    looping.volume = 0.5f;
    looping.volumeGroup = "Menu";
    looping.pan = -0.25f;
    looping.trigger = TriggerRelease;
    looping.randomPitchDown = 0.1f;
    looping.randomPitchUp = 0.3f;
    looping.minDistance = 7.0f;
    looping.relativePosition = Vec3(0, 2, 0);
    looping.doppler = 1;
    looping.priority = 3;
    PatchDefinition once;
    once.doppler = 1;
    once.volumeGroup = "NoSuchGroup";

    SoundChannelSettings a, b;
    ControllerInputs inputs;
    makeLayerSettings(a, looping, &inputs);
    makeLayerSettings(b, once, &inputs);
    EXPECT_EQ(a.flagA, 1);
    EXPECT_EQ(a.valueB, u32(StopImmediateReset));
    EXPECT_EQ(a.valueC, -0.25f);
    EXPECT_EQ(a.valueD, u32(TriggerRelease));
    EXPECT_EQ(a.rangeE, (std::array<f32, 2>{0.1f, 0.3f}));
    EXPECT_EQ(a.valueF, 7.0f);
    EXPECT_EQ(a.valueH, 3);
    EXPECT_TRUE(a.isDirectional());
    EXPECT_EQ(a.getDirection(), Vec3(0, 2, 0));
    EXPECT_EQ(a.flagG, 1) << "a looping layer keeps its Doppler";
    EXPECT_EQ(a.getVolumeGroup(), findVolumeGroup("Menu"));
    setVolumeGroup("Menu", 0.5f);
    EXPECT_FLOAT_EQ(a.getEffectiveVolume(), 0.25f);
    EXPECT_NE(a.getController(DestinationVolume), nullptr) << "the definition's Volume controller";
    EXPECT_EQ(a.getController(DestinationPitch), nullptr);

    EXPECT_EQ(b.flagA, 0);
    EXPECT_EQ(b.flagG, 0) << "a one-shot has none";
    EXPECT_FALSE(b.isDirectional());
    EXPECT_EQ(b.getVolumeGroup(), findVolumeGroup("Default"));
    EXPECT_EQ(b.getController(DestinationVolume), nullptr) << "no controllers defined";
}

TEST_F(ObjectSoundPlayerTest, GroupsMakeOnePlayerPerReadPatch)
{
    auto patches = newOwningList();
    SoundPlayerGroup group;
    EXPECT_FALSE(group.build(nullptr));
    EXPECT_FALSE(group.build(patches.get())) << "no patches";

    for (const char* sample : {"a.wav", "missing.wav", "long.wav"})
    {
        auto* patch = new PatchDefinitionList;
        patch->load(sample);
        patches->add(patch);
    }
    ASSERT_TRUE(group.build(patches.get()));
    EXPECT_EQ(group.size(), 2u) << "the patch whose sample is missing is left out";
    EXPECT_EQ(group.player(2), nullptr);

    MovingObject car;
    car.moveTo(Vec3(0, 0, 9), Vec3());
    group.setObjectAll(car.get());
    group.setExternAll(0, 1.0f);
    group.startAll();
    cycle();
    EXPECT_TRUE(group.anyActive());
    EXPECT_TRUE(isPlaying(*group.player(0), 0));
    EXPECT_TRUE(isPlaying(*group.player(1), 0));
    Vec3 at;
    voiceOf(*group.player(1), 0)->getPosition(at);
    EXPECT_EQ(at, Vec3(0, 0, 9));
    group.releaseAll();
    render(1100);
    cycle();
    cycle();
    EXPECT_FALSE(group.anyActive());
}
} // namespace
} // namespace soundtest
