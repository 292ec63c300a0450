// Sound patches: requests bound to the spare, voices from free slots, growth and stealing,
// dropped requests, reaping and the pool limit.
#include "SoundTestSupport.h"

#include "sound/SoundInstance.h"
#include "sound/SoundPatch.h"

#include <gtest/gtest.h>

namespace soundtest
{
namespace
{
// Adds the two steps the tests repeat: cycle runs one update over a list of patches, and playAt
// takes a request from its id to its confirmation. A confirmed request becomes a voice only in the
// next cycle.
class SoundPatchTest : public PatchFixture
{
protected:
    // One sound update of these patches.
    static void cycle(std::initializer_list<SoundPatch*> patches)
    {
        // The order counts. Every patch commits its requests before the single startVoices call,
        // so the scheduler can see them all together. Reaping comes last and frees the slots of
        // voices that have ended.
        voiceScheduler().recheckVoices();
        for (SoundPatch* p : patches)
            p->commit(0.05f);
        voiceScheduler().startVoices(0.05f);
        for (SoundPatch* p : patches)
            p->reap();
    }
    // Requests, places and confirms one instance.
    static u32 playAt(SoundPatch& patch, f32 x)
    {
        const u32 id = patch.requestInstance();
        ISoundInstance* v = patch.getInstance(id);
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value. The if below guards the null instead.
        EXPECT_NE(v, nullptr);
        // The place is set before play because distance can decide whether the request gets a
        // voice.
        if (v) v->setPosition(Vec3(x, 0, 0));
        patch.play(id);
        return id;
    }
};

TEST_F(SoundPatchTest, PoolGrowsToItsLimitThenTheOldestIsStolen)
{
    writeTone("a.wav");
    SoundPatch patch;
    // The key's fields are the sample name, placed, streamed and looped, in that order.
    ASSERT_TRUE(patch.init(PatchKey{"a.wav", 1, 0, 0}));
    EXPECT_FALSE(patch.init(PatchKey{"a.wav", 1, 0, 0})) << "once only";
    EXPECT_EQ(patch.getPoolSize(), 1u);
    for (u32 i = 1; i <= 8; ++i)
    {
        EXPECT_EQ(playAt(patch, f32(i)), i) << "ids count up from 1";
        cycle({&patch});
        EXPECT_EQ(patch.getPoolSize(), i) << "one from the free slot, then by growing";
    }
    EXPECT_EQ(patch.countPlaying(), 8u);
    // At 100 this request is farther off than all eight voices and still gets one: in a patch that
    // is not streamed, age decides and distance does not.
    const u32 ninth = playAt(patch, 100.0f);
    cycle({&patch});
    EXPECT_EQ(patch.getPoolSize(), 8u);
    EXPECT_FALSE(patch.isActive(1)) << "the oldest voice was taken";
    EXPECT_TRUE(patch.isActive(2));
    EXPECT_TRUE(patch.isActive(ninth));
    EXPECT_EQ(patch.getInstance(1), nullptr);
    EXPECT_EQ(patch.countPlaying(), 8u);
}

TEST_F(SoundPatchTest, StreamedPatchesStealOnlyFromFartherVoices)
{
    writeTone("a.wav");
    SoundPatch patch;
    ASSERT_TRUE(patch.init(PatchKey{"a.wav", 1, 1, 0}));
    // Set before any voice plays, since changing the limit stops the voices.
    patch.setMaxVoices(2);
    const u32 near1 = playAt(patch, 1.0f);
    cycle({&patch});
    const u32 near2 = playAt(patch, 2.0f);
    cycle({&patch});
    ASSERT_EQ(patch.countPlaying(), 2u);

    // The voices stand at 1 and 2 and the request at 10, so there is no farther voice to take.
    const u32 far = playAt(patch, 10.0f);
    cycle({&patch});
    EXPECT_EQ(patch.getInstance(far), nullptr) << "every voice is nearer: dropped";
    EXPECT_TRUE(patch.isActive(near1));
    EXPECT_TRUE(patch.isActive(near2));

    // At 0.5 the request is nearer than both voices, and the one at 2 gives way.
    const u32 nearest = playAt(patch, 0.5f);
    cycle({&patch});
    EXPECT_NE(patch.getInstance(nearest), nullptr);
    EXPECT_FALSE(patch.isActive(near2)) << "the farthest voice went";
    EXPECT_TRUE(patch.isActive(near1));
    EXPECT_EQ(patch.countPlaying(), 2u);
}

TEST_F(SoundPatchTest, UnconfirmedRequestsAreDropped)
{
    writeTone("a.wav");
    SoundPatch patch;
    ASSERT_TRUE(patch.init(PatchKey{"a.wav", 0, 0, 0}));
    // There is one spare. This request holds it without being confirmed, so the next request takes
    // it over and this id stops resolving.
    const u32 first = patch.requestInstance();
    EXPECT_NE(patch.getInstance(first), nullptr) << "bound to the spare";
    const u32 second = playAt(patch, 0.0f);
    EXPECT_EQ(patch.getInstance(first), nullptr);
    patch.play(first); // too late
    cycle({&patch});
    EXPECT_FALSE(patch.isActive(first));
    EXPECT_TRUE(patch.isActive(second));
    EXPECT_EQ(patch.countPlaying(), 1u);

    // A released request never plays.
    const u32 third = patch.requestInstance();
    patch.play(third);
    // The request was confirmed but no cycle has run, so the release still withdraws it before a
    // voice starts.
    patch.release(third);
    cycle({&patch});
    EXPECT_FALSE(patch.isActive(third));
    EXPECT_EQ(patch.countPlaying(), 1u);
    // Ids count from 1, so 0 never names an instance.
    EXPECT_EQ(patch.getInstance(0), nullptr);
    patch.play(999); // unknown ids are ignored
    patch.release(999);
}

TEST_F(SoundPatchTest, EndedVoicesFreeTheirSlotBeforeThePoolGrows)
{
    writeTone("a.wav", 2205); // a tenth of a second
    SoundPatch patch;
    ASSERT_TRUE(patch.init(PatchKey{"a.wav", 0, 0, 0}));
    playAt(patch, 0.0f);
    cycle({&patch});
    playAt(patch, 0.0f);
    cycle({&patch});
    ASSERT_EQ(patch.getPoolSize(), 2u);
    render(300);
    // This cycle reaps both ended voices. Their slots stay in the pool, which is why the size is
    // still 2 when the next request comes.
    cycle({&patch});
    EXPECT_EQ(patch.countPlaying(), 0u);
    const u32 again = playAt(patch, 0.0f);
    cycle({&patch});
    EXPECT_TRUE(patch.isActive(again));
    EXPECT_EQ(patch.getPoolSize(), 2u) << "a free slot came first";
    EXPECT_EQ(patch.countPlaying(), 1u);

    // Releasing an active voice stops it and frees its slot.
    patch.release(again);
    // The release acts at once, with no cycle in between.
    EXPECT_FALSE(patch.isActive(again));
    EXPECT_EQ(patch.countPlaying(), 0u);
}

TEST_F(SoundPatchTest, ALimitChangeStopsEveryVoice)
{
    writeTone("a.wav");
    SoundPatch patch;
    ASSERT_TRUE(patch.init(PatchKey{"a.wav", 1, 0, 0}));
    playAt(patch, 1.0f);
    cycle({&patch});
    playAt(patch, 2.0f);
    cycle({&patch});
    ASSERT_EQ(patch.countPlaying(), 2u);
    patch.setMaxVoices(8); // no change
    EXPECT_EQ(patch.countPlaying(), 2u);
    // 0 asks for the default limit, and both voices stop within the call itself.
    patch.setMaxVoices(0);
    EXPECT_EQ(patch.getMaxVoices(), SoundPatch::DefaultMaxVoices);
    EXPECT_EQ(patch.countPlaying(), 0u);
    patch.setMaxVoices(3);
    EXPECT_EQ(patch.getMaxVoices(), 3u);
    patch.stopAll();
    // Stopped voices keep their slots, so index 0 still gives one; an index equal to the pool size
    // gives null.
    EXPECT_NE(patch.voiceAt(0), nullptr);
    EXPECT_EQ(patch.voiceAt(patch.getPoolSize()), nullptr);
}

TEST_F(SoundPatchTest, FlagsReachEveryVoice)
{
    writeTone("a.wav");
    SoundPatch patch;
    ASSERT_TRUE(patch.init(PatchKey{"a.wav", 1, 0, 0}));
    patch.setLocationFlags(LocationSoftware);
    patch.setTerminateFlags(TerminateByPriority);
    // The first voice comes from the slot made by init, before the flags were set, and the second
    // is made by growth afterwards. Both ways to a voice must carry the flags.
    playAt(patch, 1.0f);
    cycle({&patch});
    playAt(patch, 1.0f);
    cycle({&patch}); // a voice made after the change
    for (u32 i = 0; i < patch.getPoolSize(); ++i)
    {
        auto* v = static_cast<SoundInstance*>(patch.voiceAt(i));
        EXPECT_EQ(v->getLocationFlags(), u32(LocationSoftware)) << i;
        EXPECT_EQ(v->getTerminateFlags(), u32(TerminateByPriority)) << i;
    }
}

TEST_F(SoundPatchTest, AMissingSampleMakesAnEmptyPatch)
{
    SoundPatch patch;
    EXPECT_FALSE(patch.init(PatchKey{"missing.wav", 1, 0, 0}));
    // 0 is the id for no request. A patch whose init failed keeps answering calls and goes through
    // a cycle with an empty pool.
    EXPECT_EQ(patch.requestInstance(), 0u);
    EXPECT_EQ(patch.getInstance(0), nullptr);
    EXPECT_EQ(patch.getPoolSize(), 0u);
    cycle({&patch});
}

TEST(PatchKey, OrdersByStreamThenPlaceThenLoopThenName)
{
    // Listed in rising order. The third number field, the loop, outranks the name, so b.wav
    // without a loop comes before a.wav with one. The first, placed, outranks the loop, and the
    // second, streamed, outranks both.
    const PatchKey keys[] = {
        {"b.wav", 0, 0, 0}, {"a.wav", 0, 0, 1}, {"a.wav", 1, 0, 0}, {"a.wav", 0, 1, 0}, {"b.wav", 0, 1, 0},
    };
    for (std::size_t i = 0; i + 1 < std::size(keys); ++i)
    {
        EXPECT_TRUE(keys[i] < keys[i + 1]) << i;
        EXPECT_FALSE(keys[i + 1] < keys[i]) << i;
    }
    // A key must not come before itself, or an ordered container could not recognise equal keys.
    EXPECT_FALSE(keys[0] < keys[0]);
}

TEST(DistanceHeap, FarthestThenNewestOnTop)
{
    DistanceHeap heap;
    heap.setCapacity(3);
    // An empty heap answers with id 0 and distance 0 instead of failing.
    EXPECT_EQ(heap.top(), (DistanceHeap::Entry{0, 0.0f}));
    heap.push(1, 5.0f);
    heap.push(2, 9.0f);
    heap.push(3, 9.0f);
    EXPECT_EQ(heap.top().first, 3u) << "equally far: the newest";
    // The heap holds distances 5, 9 and 9 at its capacity of 3. Id 3 leaves to make room, although
    // the new entry is the nearest, and id 2 is then the farthest.
    heap.push(4, 1.0f); // full: the top goes first
    EXPECT_EQ(heap.size(), 3u);
    EXPECT_EQ(heap.top().first, 2u);
    heap.clear();
    EXPECT_TRUE(heap.empty());
}
} // namespace
} // namespace soundtest
