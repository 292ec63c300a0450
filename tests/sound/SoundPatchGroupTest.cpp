// Sound patch groups: one member per load in call order (null for a script without
// players), start and release reach every player, and groups come from the sound pool.
#include "SoundGroupSupport.h"
#include "SoundTestSupport.h"

#include "sound/AppSoundSystem.h"
#include "sound/ObjectSoundPlayer.h"
#include "sound/OwningList.h"
#include "sound/SoundListener.h"
#include "sound/SoundPatchGroup.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <memory>

namespace soundtest
{
namespace
{
// Gives each test the sound pool, two tones and three scripts: one with two players, one with a
// single player, and one that opens but yields none because its sample is missing.
class SoundPatchGroupTest : public PatchFixture
{
protected:
    void SetUp() override
    {
        PatchFixture::SetUp();
        // The pool has to exist before make is called, since without it no group is created and
        // make returns null.
        ASSERT_TRUE(ensureSoundMemoryPool());
        writeTone("a.wav");
        writeTone("c.wav", 2205);
        // The first patch loops, so it cannot end by itself. The release test relies on that: a
        // cleared handle there can only come from the release.
        dir.write("two.ssc", "newPatch\nload a.wav\nloop\nnewPatch\nload c.wav\n");
        dir.write("one.ssc", "newPatch\nload c.wav\n");
        dir.write("silent.ssc", "newPatch\nload missing.wav\n");
    }
    struct Deleter
    {
        // A plain delete expression, so an operator delete of the class itself would be the one
        // used.
        void operator()(SoundPatchGroup* g) const { delete g; }
    };
    std::unique_ptr<SoundPatchGroup, Deleter> make()
    {
        return std::unique_ptr<SoundPatchGroup, Deleter>(createSoundPatchGroup());
    }
};

// Failed loads and a null add still take an index, so a caller can count its calls to find a
// member: 0 has two players, 1 is the file that does not exist, 2 has one player, 3 is the silent
// script, 4 the null. Index 5 is past the end and also gives null, so only size tells the two
// apart.
TEST_F(SoundPatchGroupTest, MembersFollowTheOrderOfTheLoads)
{
    auto g = make();
    ASSERT_NE(g, nullptr);
    g->load("two.ssc");
    g->load("no-such-file.ssc");
    g->load("one.ssc");
    g->load("silent.ssc");
    g->add(nullptr);
    ASSERT_EQ(g->size(), 5u);
    ASSERT_NE(g->member(0), nullptr);
    EXPECT_EQ(g->member(0)->size(), 2u);
    EXPECT_EQ(g->member(1), nullptr);
    ASSERT_NE(g->member(2), nullptr);
    EXPECT_EQ(g->member(2)->size(), 1u);
    EXPECT_EQ(g->member(3), nullptr);
    EXPECT_EQ(g->member(4), nullptr);
    EXPECT_EQ(g->member(5), nullptr);
}

// The sound debug drawing marks every layer of every group that exists with a circle of 0.3
// facing along the listener's front; a deleted group leaves no mark, and without a listener
// nothing is marked.
TEST_F(SoundPatchGroupTest, TheDebugMarksSitAtEveryLayerOfTheLiveGroupsAndFaceTheListener)
{
    // An unusual place, used to pick out this test's marks. Exact comparison works because small
    // whole numbers are exact in a float.
    const Vec3 at(11, 12, 13);
    const auto marksAt = [&at]
    {
        std::vector<SoundObjectMark> found;
        for (const SoundObjectMark& m : soundObjectMarks())
            if (m.centre.x == at.x && m.centre.y == at.y && m.centre.z == at.z) found.push_back(m);
        return found;
    };
    const Vec3 front(1, 0, 0), top(0, 1, 0);
    // The front is set to +x, so every mark's normal must come out as (1, 0, 0).
    getSoundListener()->setOrientation(&front, &top);
    Mat4 place = Mat4::identity();
    // The fourth row of the matrix holds the translation.
    place.rows[3] = Vec4(at.x, at.y, at.z, 1.0f);
    {
        auto g = make();
        g->load("two.ssc");
        g->load("no-such-file.ssc");
        g->load("one.ssc");
        g->setTransform(&place);
        const std::vector<SoundObjectMark> marks = marksAt();
        ASSERT_EQ(marks.size(), 3u) << "two players of the first script, one of the third";
        for (const SoundObjectMark& m : marks)
        {
            EXPECT_FLOAT_EQ(m.radius, 0.3f);
            EXPECT_FLOAT_EQ(m.normal.x, 1.0f);
            EXPECT_FLOAT_EQ(m.normal.y, 0.0f);
        }
        g->setTransform(nullptr);
    }
    EXPECT_TRUE(marksAt().empty()) << "the group is gone";

    auto kept = make();
    kept->load("one.ssc");
    kept->setTransform(&place);
    // Shows that a mark exists while the listener does, so the empty list below is due to the
    // listener's removal.
    ASSERT_EQ(marksAt().size(), 1u);
    deleteListener();
    EXPECT_TRUE(soundObjectMarks().empty()) << "no listener";
    kept->setTransform(nullptr);
}

TEST_F(SoundPatchGroupTest, StartAndReleaseReachEveryPlayerAndSkipNullEntries)
{
    auto g = make();
    g->load("two.ssc");
    g->load("no-such-file.ssc");
    g->load("one.ssc");
    const Vec3 at(1, 2, 3);
    Mat4 place = Mat4::identity();
    place.rows[3] = Vec4(at.x, at.y, at.z, 1.0f);
    g->setTransform(&place);
    g->setExtern(3, 0.5f);
    g->start();
    // Member 1 is null for the file that does not exist, so only 0 and 2 may be dereferenced. No
    // update has run yet: registration and place must already hold after start.
    for (u32 m : {0u, 2u})
        for (u32 p = 0; p < g->member(m)->size(); ++p)
        {
            ObjectSoundPlayer* player = g->member(m)->player(p);
            EXPECT_TRUE(player->isRegistered()) << m << "/" << p;
            Vec3 layer;
            ASSERT_TRUE(player->getLayerPosition(0, layer));
            EXPECT_EQ(layer.x, at.x);
            EXPECT_EQ(layer.z, at.z);
        }
    // Players are updated before patches, and an active voice is expected only after both.
    updateSoundPlayers(0.05f);
    updateSoundPatches(0.05f);
    EXPECT_TRUE(g->member(0)->anyActive());
    g->release();
    EXPECT_EQ(*g->member(0)->player(0)->layerHandle(0), SoundHandle{}) << "the loop stops at release";
    // Destroying a group leaves no player in the table's update list.
    g.reset();
    // This counts all players in the table, so it also needs every earlier test to have left none
    // behind.
    EXPECT_EQ(getSoundPlayerCount(), 0u);
}

TEST_F(SoundPatchGroupTest, WithoutThePoolNoGroupIsMade)
{
    // The pool is taken out for one call and put back before any check, so the tests that follow
    // find it again.
    MemoryPool* pool = exchangeSoundMemoryPool(nullptr);
    testsupport::LogCapture log;
    SoundPatchGroup* g = createSoundPatchGroup();
    exchangeSoundMemoryPool(pool);
    EXPECT_EQ(g, nullptr);
    EXPECT_TRUE(log.contains("mem err"));
}

TEST_F(SoundPatchGroupTest, GroupsComeFromThePoolAndGoBack)
{
    // Both groups live at once, so the pool must give them separate storage; each is deleted when
    // the test ends.
    auto a = make();
    auto b = make();
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a.get(), b.get());
}
} // namespace
} // namespace soundtest
