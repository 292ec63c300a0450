// Soldier movement sounds: when each state sounds, which member and which surface players
// start, and the surface materials the names map to.
#include "SoundGroupSupport.h"
#include "SoundTestSupport.h"

#include "sound/ObjectSoundPlayer.h"
#include "sound/SoldierSound.h"
#include "sound/SoundScriptReader.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace soundtest
{
namespace
{
namespace S = SoldierSoundState;

// Runs a SoldierSound without a patch group, so the tests judge it by what getLastSound reports
// after an update. The step settings and the table of material ids are shared by the whole
// process. The fixture therefore starts from default settings and an empty table, and puts the
// former settings back afterwards, so that no test depends on the one before.
class SoldierSoundTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The copy has to be taken before the next line overwrites the shared settings with
        // defaults.
        saved = soldierSoundSettings();
        soldierSoundSettings() = SoldierSoundSettings{};
        clearSoundMaterials();
    }
    void TearDown() override
    {
        soldierSoundSettings() = saved;
        clearSoundMaterials();
    }
    // Times (seconds since the first update) at which the state sounded, in steps of dt.
    std::vector<f32> soundTimes(SoldierSound& s, i32 state, f32 dt, f32 seconds)
    {
        // The time is noted before dt is added, so the first update counts as time 0 although the
        // object has already been given dt by then. A sound at time t therefore means t + dt
        // seconds have been passed in.
        std::vector<f32> out;
        for (f32 t = 0.0f; t < seconds; t += dt)
        {
            s.update(dt, nullptr, state);
            if (s.getLastSound() == state) out.push_back(t);
        }
        return out;
    }

    SoldierSoundSettings saved;
};

// "First" refers to the order in which the words are tried, not to their place in the name:
// GrassOverSand gives Sand. The match is case-sensitive, so "metal" is Unknown, while
// "RustyMetalPlate" matches in the middle of the name.
TEST_F(SoldierSoundTest, MaterialNamesMapToTheFirstWordFound)
{
    const struct
    {
        const char* name;
        u32 index;
    } cases[] = {
        {"Sand", SoundMaterial::Sand},          {"RustyMetalPlate", SoundMaterial::Metal},
        {"GrassOverSand", SoundMaterial::Sand}, {"Default_Wood", SoundMaterial::Wood},
        {"Concrete", SoundMaterial::Concrete},  {"Gravel", SoundMaterial::Gravel},
        {"FrozenLake", SoundMaterial::Frozen},  {"Mud", SoundMaterial::Mud},
        {"DeepWater", SoundMaterial::Water},    {"Glass", SoundMaterial::Unknown},
        {"metal", SoundMaterial::Unknown},      {"", SoundMaterial::Unknown},
    };
    u32 id = 100;
    for (const auto& c : cases)
    {
        registerSoundMaterial(id, c.name);
        // 99 stands in for a value the lookup must overwrite. A registered name without a known
        // word still counts as found and yields Unknown, so the return value tells whether the id
        // exists, not whether the name was understood.
        u32 index = 99;
        ASSERT_TRUE(findSoundMaterial(id, index)) << c.name;
        EXPECT_EQ(index, c.index) << c.name;
        ++id;
    }
    // Id 100 was given to "Sand" by the first round of the loop, so a lookup that kept the older
    // entry would return Sand here.
    registerSoundMaterial(100, "Mud");
    u32 index = 0;
    ASSERT_TRUE(findSoundMaterial(100, index));
    EXPECT_EQ(index, SoundMaterial::Mud) << "registering again replaces the entry";
}

// Id 8 is never registered. A surface without an entry leaves the previous material in force
// instead of falling back to the initial Sand.
TEST_F(SoldierSoundTest, UnknownMaterialIdsKeepTheMaterial)
{
    registerSoundMaterial(7, "Metal");
    SoldierSound s;
    EXPECT_EQ(s.getMaterial(), SoundMaterial::Sand);
    s.setSurfaceMaterial(7);
    EXPECT_EQ(s.getMaterial(), SoundMaterial::Metal);
    s.setSurfaceMaterial(8);
    EXPECT_EQ(s.getMaterial(), SoundMaterial::Metal);
}

TEST_F(SoldierSoundTest, WalkingSoundsAtOnceThenEveryStepInterval)
{
    SoldierSound s;
    const std::vector<f32> times = soundTimes(s, S::Walk, 0.01f, 5.0f);
    // The longest gap allowed below is 0.715 s, which puts the seventh sound at 6 x 0.715 = 4.29 s
    // at the latest, inside the 5 s window. An eighth is not certain.
    ASSERT_GE(times.size(), 7u);
    EXPECT_EQ(times[0], 0.0f);
    for (std::size_t i = 1; i < times.size(); ++i)
    {
        // A step can only sound on a frame, so a gap may overrun its interval by up to one frame
        // of 0.01 s. The remaining 0.005 s on either side absorbs the rounding that builds up in
        // the summed times.
        const f32 gap = times[i] - times[i - 1];
        EXPECT_GE(gap, 0.66f - 0.005f) << i;
        EXPECT_LE(gap, 0.70f + 0.015f) << i;
    }
}

TEST_F(SoldierSoundTest, RepeatingStatesFollowTheirSettings)
{
    const struct
    {
        i32 state;
        // A pointer to member lets one loop body set a different interval in each round.
        f32 SoldierSoundSettings::*base;
    } cases[] = {
        {S::Run, &SoldierSoundSettings::run},       {S::Crouch, &SoldierSoundSettings::crouch},
        {S::Crawl, &SoldierSoundSettings::crawl},   {S::Swim, &SoldierSoundSettings::swim},
        {S::Ladder, &SoldierSoundSettings::ladder}, {S::HitDamage, &SoldierSoundSettings::hitDamage}};
    for (const auto& c : cases)
    {
        // Starting again from defaults keeps the 0.5 s given to the previous state out of this
        // round. The random parts are then zeroed so that the interval is exact.
        soldierSoundSettings() = SoldierSoundSettings{};
        soldierSoundSettings().*c.base = 0.5f;
        soldierSoundSettings().randomRun = soldierSoundSettings().randomCrouch =
            soldierSoundSettings().randomCrawl = soldierSoundSettings().randomSwim =
                soldierSoundSettings().randomLadder = 0.0f;
        // Rounding decides whether a step falls on the fifth or the sixth frame. Both give four
        // sounds: 0, 0.5, 1.0, 1.5 or 0, 0.6, 1.2, 1.8. The window ends between two frames, so
        // rounding in the time sum cannot add or drop one.
        SoldierSound s;
        // At once, then every 0.5 or 0.6 s (frames of 0.1 s): four sounds in 1.95 s.
        EXPECT_EQ(soundTimes(s, c.state, 0.1f, 1.95f).size(), 4u) << c.state;
    }
}

TEST_F(SoldierSoundTest, StandingSoundsOnceOnEnteringAndNotAgainSoon)
{
    SoldierSound s;
    // Two seconds pass first, more than the 1.5 s that must lie between two stand sounds.
    s.update(2.0f, nullptr, S::None);
    s.update(0.1f, nullptr, S::Stand);
    EXPECT_EQ(s.getLastSound(), S::Stand);
    s.update(0.1f, nullptr, S::Stand);
    EXPECT_EQ(s.getLastSound(), 0) << "only on entering";
    // Flickering back within 1.5 s of the last stand sound stays silent.
    s.update(0.1f, nullptr, S::None);
    s.update(0.1f, nullptr, S::Stand);
    EXPECT_EQ(s.getLastSound(), 0);
    // The last stand sound is 0.3 s old at this point. These 1.5 s and the next 0.1 s make it 1.9
    // s old, so entering Stand sounds again.
    s.update(1.5f, nullptr, S::None);
    s.update(0.1f, nullptr, S::Stand);
    EXPECT_EQ(s.getLastSound(), S::Stand);
}

TEST_F(SoldierSoundTest, AJumpArmsTheLandingOnTheNextContact)
{
    SoldierSound s;
    s.update(0.1f, nullptr, S::Walk);
    s.update(0.1f, nullptr, S::LeaveGround);
    EXPECT_EQ(s.getLastSound(), S::LeaveGround);
    EXPECT_TRUE(s.isAirborne());
    // In the air walking makes no steps.
    s.update(0.5f, nullptr, S::Walk);
    EXPECT_EQ(s.getLastSound(), 0);
    s.update(0.5f, nullptr, S::Walk);
    // Setting a surface is what reports the ground contact; id 1 is not registered and still
    // counts. The landing sounds in the next update, in place of the Walk state passed to it.
    s.setSurfaceMaterial(1);
    s.update(0.1f, nullptr, S::Walk);
    EXPECT_EQ(s.getLastSound(), S::Land);
    EXPECT_FALSE(s.isAirborne());
    // A second jump within a second of the landing lands silently.
    s.update(0.1f, nullptr, S::LeaveGround);
    // This contact comes 0.2 s after the landing sound, whereas 1.3 s of updates had passed before
    // the first one.
    s.setSurfaceMaterial(1);
    s.update(0.1f, nullptr, S::Walk);
    EXPECT_EQ(s.getLastSound(), 0);
}

TEST_F(SoldierSoundTest, OtherStatesSoundOnEnteringAndTheSpecialOnesByTime)
{
    SoldierSound s;
    s.update(0.1f, nullptr, 7);
    EXPECT_EQ(s.getLastSound(), 7);
    s.update(0.1f, nullptr, 7);
    EXPECT_EQ(s.getLastSound(), 0);
    // The first of these updates enters the state, so the second shows that Continuous, unlike
    // state 7, goes on sounding while it lasts.
    s.update(0.1f, nullptr, S::Continuous);
    s.update(0.1f, nullptr, S::Continuous);
    EXPECT_EQ(s.getLastSound(), S::Continuous);
    SoldierSound slow;
    // Timer past 3 s at 3.5 s and again 3.5 s later.
    EXPECT_EQ(soundTimes(slow, S::Slow, 0.5f, 10.0f), (std::vector<f32>{3.0f, 6.5f}));
}

// Plays the states through a real patch group and looks at which players were started. A state
// uses the member at its number minus one, so the order of loading below is part of the setup.
class SoldierSoundGroupTest : public PatchFixture
{
protected:
    void SetUp() override
    {
        PatchFixture::SetUp();
        ASSERT_TRUE(ensureSoundMemoryPool());
        iotest::installDiskFileManager(KV_DATA_DIR);
        clearSoundMaterials();
        group.reset(createSoundPatchGroup());
        ASSERT_NE(group, nullptr);
        // Members in state order: 1 stand, 2 walk, 3 run, 4 (none), 5 landing.
        for (const char* script : {"Stand", "Walk", "Run"})
            group->load(std::string("Objects/Soldiers/Sound/") + script + ".ssc");
        // The null entry holds the place of state 4. Without it the landing script would move to
        // index 3 and play for the wrong state.
        group->add(nullptr);
        group->load("Objects/Soldiers/Sound/Land.ssc");
    }
    void TearDown() override
    {
        // The group is destroyed before the base fixture takes down what it was built on.
        group.reset();
        clearSoundMaterials();
        PatchFixture::TearDown();
    }
    // The players of a member that were started.
    std::vector<u32> started(u32 member)
    {
        // The member is used without a null check, so callers must not ask for the empty entry at
        // index 3.
        std::vector<u32> out;
        for (u32 i = 0; i < group->member(member)->size(); ++i)
            if (group->member(member)->player(i)->isRegistered()) out.push_back(i);
        return out;
    }
    struct Deleter
    {
        void operator()(SoundPatchGroup* g) const { delete g; }
    };
    std::unique_ptr<SoundPatchGroup, Deleter> group;
};

TEST_F(SoldierSoundGroupTest, FootstepsPlayTheSurfaceAndTheTwoAlwaysPlayers)
{
    registerSoundMaterial(31, "Grass");
    SoldierSound s;
    s.setSurfaceMaterial(31);
    s.update(0.1f, group.get(), S::Walk);
    // Walk is state 2, hence member 1. The material number serves directly as the player index,
    // and players 8 and 9 start in addition to it.
    EXPECT_EQ(started(1), (std::vector<u32>{SoundMaterial::Grass, 8, 9}));
    EXPECT_TRUE(started(0).empty());
    EXPECT_TRUE(started(2).empty());
}

TEST_F(SoldierSoundGroupTest, StatesWithoutAMemberStaySilent)
{
    SoldierSound s;
    s.update(0.1f, group.get(), S::LeaveGround); // member 3 is a null entry
    s.update(0.1f, group.get(), S::Ladder);      // no member 22
    // getLastSound tells which state was due to sound, not that something played: Ladder is
    // reported although the group has no member for it.
    EXPECT_EQ(s.getLastSound(), S::Ladder);
    // Index 3 is left out because it is the null entry, which started() would dereference.
    for (u32 m : {0u, 1u, 2u, 4u})
        EXPECT_TRUE(started(m).empty()) << m;
}
} // namespace
} // namespace soundtest
