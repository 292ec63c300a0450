// The patch table: one patch per key, sound handles and their cache, the table-wide
// switches, the update cycle under the voice limit and the sound player list.
#include "SoundTestSupport.h"

#include "sound/SoundInstance.h"
#include "sound/SoundPatch.h"

#include <gtest/gtest.h>

namespace soundtest
{
namespace
{
using PatchTableTest = PatchFixture;

TEST_F(PatchTableTest, OnePatchPerKey)
{
    writeTone("a.wav");
    const u32 first = getPatchIndex(PatchKey{"a.wav", 1, 0, 0});
    EXPECT_EQ(first, 1u) << "0 never names a patch";
    EXPECT_EQ(getPatchIndex(PatchKey{"a.wav", 1, 0, 0}), first);
    // This key differs from the first in its loop value alone, which is enough for a patch of its
    // own.
    const u32 looped = getPatchIndex(PatchKey{"a.wav", 1, 0, 1});
    EXPECT_NE(looped, first);
    EXPECT_EQ(getSoundPatch(0), nullptr);
    EXPECT_EQ(getSoundPatch(looped)->getKey().loop, 1);

    EXPECT_EQ(getPatchIndex(PatchKey{"b.wav", 1, 0, 0}), 0u) << "no such sample";
    EXPECT_EQ(getSoundPatchCount(), 2u);
    writeTone("b.wav");
    // The failed request took no index: two patches exist, so the next one is the third. The same
    // key works as soon as its file is there.
    EXPECT_EQ(getPatchIndex(PatchKey{"b.wav", 1, 0, 0}), 3u) << "a failure is not remembered";
    auto* v = static_cast<SoundInstance*>(getSoundPatch(first)->voiceAt(0));
    EXPECT_EQ(v->getTerminateFlags(), u32(TerminateByPriority));
}

// A handle to a one-shot sound is good for one playing. When the sound ends, acquire fails and
// resets the handle, and the patch has to be set again before another start.
TEST_F(PatchTableTest, OneShotHandlesEndWithTheirSound)
{
    writeTone("a.wav", 2205);
    SoundHandle h;
    EXPECT_FALSE(h.acquire()) << "no patch";
    h.flag = 1;
    h.setPatch(getPatchIndex(PatchKey{"a.wav", 0, 0, 0}));
    EXPECT_EQ(h.flag, 1);
    ASSERT_TRUE(h.acquire());
    EXPECT_EQ(h.instanceId, 1u);
    ISoundInstance* v = h.getInstance();
    ASSERT_NE(v, nullptr);
    h.play();
    // play is a request that the update carries out, so the voice is checked after this call.
    updateSoundPatches(0.05f);
    EXPECT_TRUE(v->isPlaying());
    // Acquiring again during the sound keeps the same instance instead of starting a second one.
    EXPECT_TRUE(h.acquire()) << "still playing";
    EXPECT_EQ(h.getInstance(), v);

    render(300);
    updateSoundPatches(0.05f);
    EXPECT_FALSE(h.acquire()) << "the sound ended";
    EXPECT_EQ(h, SoundHandle{});
    EXPECT_EQ(h.getInstance(), nullptr);
    h.play(); // a stale handle does nothing
    h.release();
    EXPECT_EQ(h, SoundHandle{});
}

// A handle reaches its instance through a cache with room for one handle, so play works for the
// handle acquired last. Looking up another handle empties the cache.
TEST_F(PatchTableTest, TheCacheHoldsOneHandle)
{
    writeTone("a.wav");
    const u32 index = getPatchIndex(PatchKey{"a.wav", 0, 0, 0});
    SoundHandle a, b;
    a.setPatch(index);
    b.setPatch(index);
    ASSERT_TRUE(a.acquire());
    EXPECT_NE(a.getInstance(), nullptr);
    // b has a patch but was never acquired; the lookup fails and takes a's entry with it.
    EXPECT_EQ(b.getInstance(), nullptr);
    EXPECT_EQ(a.getInstance(), nullptr) << "asking with another handle cleared the cache";
    a.play(); // not cached: no play
    updateSoundPatches(0.05f);
    EXPECT_EQ(getSoundPatch(index)->countPlaying(), 0u);
    // Acquiring again puts the handle back in the cache, and play gets through.
    ASSERT_TRUE(a.acquire());
    a.play();
    updateSoundPatches(0.05f);
    EXPECT_EQ(getSoundPatch(index)->countPlaying(), 1u);

    a.release();
    EXPECT_EQ(a, SoundHandle{});
    // release stops the voice at once; no update is needed in between.
    EXPECT_EQ(getSoundPatch(index)->countPlaying(), 0u);
    SoundHandle past;
    past.setPatch(99);
    past.instanceId = 3;
    past.release();
    EXPECT_EQ(past, SoundHandle{}) << "an index past the table only resets the handle";
}

// Unlike a one-shot handle, a stream handle recovers when its voice is lost: acquire succeeds with
// a new instance and requests the play, so play is never called here.
TEST_F(PatchTableTest, StreamHandlesRestartTheirSound)
{
    writeTone("a.wav");
    const u32 index = getPatchIndex(PatchKey{"a.wav", 1, 1, 0});
    SoundHandle h;
    h.setPatch(index);
    ASSERT_TRUE(h.acquire()); // asks for the play itself
    const u32 first = h.instanceId;
    updateSoundPatches(0.05f);
    EXPECT_EQ(getSoundPatch(index)->countPlaying(), 1u);
    EXPECT_TRUE(getSoundPatch(index)->voiceAt(0)->isPlaying());

    getSoundPatch(index)->stopAll(); // the voice was lost
    updateSoundPatches(0.05f);
    ASSERT_TRUE(h.acquire());
    EXPECT_NE(h.instanceId, first);
    updateSoundPatches(0.05f);
    EXPECT_EQ(getSoundPatch(index)->countPlaying(), 1u);
}

// A higher priority number wins, and distance decides between equals. With two voices, c goes
// first by priority 2 although it is the farthest at 30; a at 10 then beats b at 20.
TEST_F(PatchTableTest, TheVoiceLimitPicksByPriority)
{
    writeTone("a.wav");
    writeTone("b.wav");
    writeTone("c.wav");
    voiceScheduler().setMaxVoices(2);
    struct Sound
    {
        const char* file;
        i32 priority;
        f32 x;
        SoundHandle handle;
    } sounds[] = {{"a.wav", 1, 10, {}}, {"b.wav", 1, 20, {}}, {"c.wav", 2, 30, {}}};
    for (Sound& s : sounds)
    {
        s.handle.setPatch(getPatchIndex(PatchKey{s.file, 1, 0, 0}));
        ASSERT_TRUE(s.handle.acquire());
        // The instance is reached through the one-handle cache, so each sound is set up and played
        // completely before the next is acquired. The priority and position have to be in place
        // before the update that makes the choice.
        s.handle.getInstance()->setPriority(s.priority);
        s.handle.getInstance()->setPosition(Vec3(s.x, 0, 0));
        s.handle.play();
    }
    updateSoundPatches(0.05f);
    // The patch index is read from the handle at each call, so this works just for handles that
    // still name a patch. A released handle is reset, which is why sound 2 is not asked about
    // after its release.
    auto playing = [&](int i) { return getSoundPatch(sounds[i].handle.patchIndex)->countPlaying(); };
    EXPECT_EQ(playing(0), 1u);
    EXPECT_EQ(playing(1), 0u) << "the farther of the two of priority 1";
    EXPECT_EQ(playing(2), 1u);
    EXPECT_EQ(voiceScheduler().getFreeVoices(), 0u);

    sounds[2].handle.release(); // a stopped voice frees its place
    updateSoundPatches(0.05f);
    EXPECT_EQ(voiceScheduler().getFreeVoices(), 1u);
    EXPECT_FALSE(sounds[1].handle.acquire()) << "its one-shot request was never granted";
    // The failed acquire reset the handle, so the patch is set again before the new request.
    sounds[1].handle.setPatch(getPatchIndex(PatchKey{"b.wav", 1, 0, 0}));
    ASSERT_TRUE(sounds[1].handle.acquire());
    sounds[1].handle.play();
    updateSoundPatches(0.05f);
    EXPECT_EQ(playing(1), 1u);
    EXPECT_EQ(voiceScheduler().getFreeVoices(), 0u);
}

TEST_F(PatchTableTest, LocationSwitchesActOncePerChange)
{
    writeTone("a.wav");
    const u32 index = getPatchIndex(PatchKey{"a.wav", 1, 0, 0});
    // The same voice is watched across the switches: its flags change in place while its playing
    // is stopped.
    auto* voice = static_cast<SoundInstance*>(getSoundPatch(index)->voiceAt(0));
    EXPECT_EQ(voice->getLocationFlags(), 0u);
    SoundHandle h;
    h.setPatch(index);
    // The patch is set on every start because release resets the handle. A failed ASSERT_TRUE
    // leaves the lambda alone, not the test, so the counts checked after each start still matter.
    auto start = [&]
    {
        h.setPatch(index);
        ASSERT_TRUE(h.acquire());
        h.play();
        updateSoundPatches(0.05f);
    };
    setPlayInAvailable(); // neither set: nothing
    start();
    EXPECT_EQ(getSoundPatch(index)->countPlaying(), 1u);
    setPlayInSoftware();
    EXPECT_EQ(voice->getLocationFlags(), u32(LocationSoftware));
    EXPECT_EQ(getSoundPatch(index)->countPlaying(), 0u) << "the change stopped the voices";
    updateSoundPatches(0.05f);
    h.release();
    start();
    EXPECT_EQ(getSoundPatch(index)->countPlaying(), 1u);
    // Repeating the switch must not stop the voice just started; a stop belongs to a real change
    // of location.
    setPlayInSoftware(); // again: nothing
    EXPECT_EQ(getSoundPatch(index)->countPlaying(), 1u);
    writeTone("b.wav");
    const u32 later = getPatchIndex(PatchKey{"b.wav", 1, 0, 0});
    EXPECT_EQ(static_cast<SoundInstance*>(getSoundPatch(later)->voiceAt(0))->getLocationFlags(),
              u32(LocationSoftware))
        << "new patches follow the switch";
    setPlayInAvailable();
    EXPECT_EQ(voice->getLocationFlags(), 0u);
    EXPECT_EQ(getSoundPatch(index)->countPlaying(), 0u);
}

TEST_F(PatchTableTest, MasterVolumeAndPitchRate)
{
    EXPECT_EQ(getSoundMasterVolume(), 1.0f);
    EXPECT_EQ(getPitchChangeRate(), 0u);
    EXPECT_EQ(getPitchInterval(), 0.0f) << "before any rate: every update";
    // Values outside 0 to 1 are clamped when stored: 1.5 becomes 1 and -1 becomes 0, while 0.3 is
    // kept.
    const std::pair<f32, f32> volumes[] = {{1.5f, 1.0f}, {-1.0f, 0.0f}, {0.3f, 0.3f}};
    for (auto [in, stored] : volumes)
    {
        setSoundMasterVolume(in);
        EXPECT_EQ(getSoundMasterVolume(), stored) << in;
    }
    // The interval is the reciprocal of the rate in seconds, for example 0.1 for a rate of 10.
    for (u32 rate : {15u, 10u, 3u, 1u, 2u, 100u})
    {
        setPitchChangeRate(rate);
        EXPECT_EQ(getPitchChangeRate(), rate) << "reads back as set";
        EXPECT_FLOAT_EQ(getPitchInterval(), 1.0f / f32(rate));
    }
    // A rate set to 0 is not the same as one never set. Both read back as 0, but the interval is 0
    // before any rate and huge after this call.
    setPitchChangeRate(0);
    EXPECT_EQ(getPitchChangeRate(), 0u);
    EXPECT_GT(getPitchInterval(), 1e38f) << "idle voices only";
}

struct CountingPlayer final : ISoundPlayer
{
    void update(f32) override
    {
        ++updates;
        if (removeSelf)
        {
            // The list is being walked during update, so the player asks for its removal after the
            // pass instead of unregistering here.
            scheduleSoundPlayerRemoval(token);
            removeSelf = false;
        }
    }
    int updates = 0;
    bool removeSelf = false;
    SoundPlayerToken* token = nullptr;
};

// The list holds pointers to players on this stack, so each one has to be off it before the test
// returns: c removes itself, b and a are unregistered.
TEST(SoundPlayers, RemovalAfterThePass)
{
    CountingPlayer a, b, c;
    a.token = registerSoundPlayer(&a);
    b.token = registerSoundPlayer(&b);
    c.token = registerSoundPlayer(&c);
    EXPECT_EQ(getSoundPlayerCount(), 3u);
    // Updates run from newest to oldest, so c asks for removal while b and a are still to come;
    // both must get their update in the same pass.
    c.removeSelf = true; // the newest, updated first
    updateSoundPlayers(0.05f);
    EXPECT_EQ(a.updates, 1);
    EXPECT_EQ(b.updates, 1);
    EXPECT_EQ(c.updates, 1) << "updated to the end of its pass";
    EXPECT_EQ(getSoundPlayerCount(), 2u);
    updateSoundPlayers(0.05f);
    EXPECT_EQ(c.updates, 1);
    // Outside a pass a player can be unregistered directly, and a null token is accepted. b then
    // misses the third pass and stays at 2, while a reaches 3.
    unregisterSoundPlayer(b.token);
    unregisterSoundPlayer(nullptr);
    updateSoundPlayers(0.05f);
    EXPECT_EQ(a.updates, 3);
    EXPECT_EQ(b.updates, 2);
    unregisterSoundPlayer(a.token);
    EXPECT_EQ(getSoundPlayerCount(), 0u);
}
} // namespace
} // namespace soundtest
