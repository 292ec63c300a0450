// Sound volume groups and the settings of a patch channel: effective volumes follow the
// group's gain, unknown groups fall back to "Default", directions and owned controllers.
#include "sound/SoundChannelSettings.h"
#include "sound/SoundVolumeGroups.h"

#include <gtest/gtest.h>

namespace vesk::tyr3::sound
{
namespace
{
// The volume groups live in a registry shared by the whole process. Both gains are set to 1 before
// and after a test, so a changed gain cannot leak into another one.
class VolumeGroupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Registration comes first because setVolumeGroup refuses a name that is not registered.
        // Repeating it for every test is harmless, since an existing group is kept.
        registerVolumeGroup("Default");
        registerVolumeGroup("Menu");
        setVolumeGroup("Default", 1.0f);
        setVolumeGroup("Menu", 1.0f);
    }
    void TearDown() override
    {
        setVolumeGroup("Default", 1.0f);
        setVolumeGroup("Menu", 1.0f);
    }
};

TEST_F(VolumeGroupTest, GroupsKeepTheirGainAndAddress)
{
    // The address is kept so that the later checks read the gain through the old pointer, as a
    // channel that has looked up its group does.
    float* gain = findVolumeGroup("Default");
    ASSERT_NE(gain, nullptr);
    EXPECT_TRUE(setVolumeGroup("Default", 0.3f));
    registerVolumeGroup("Default"); // a second registration keeps the gain and its address
    EXPECT_EQ(findVolumeGroup("Default"), gain);
    EXPECT_FLOAT_EQ(*gain, 0.3f);
    EXPECT_FALSE(setVolumeGroup("menu", 0.5f)) << "names are case-sensitive";
    EXPECT_EQ(findVolumeGroup("menu"), nullptr);
    EXPECT_FLOAT_EQ(*findVolumeGroup("Menu"), 1.0f);
    EXPECT_TRUE(setVolumeGroup("Menu", 2.5f)); // stored as given
    EXPECT_FLOAT_EQ(*findVolumeGroup("Menu"), 2.5f);
}

TEST_F(VolumeGroupTest, EffectiveVolumeFollowsTheGroup)
{
    SoundChannelSettings channel;
    EXPECT_FLOAT_EQ(channel.getEffectiveVolume(), 1.0f);
    channel.setVolume(0.5f);
    channel.setVolumeGroup("Default");
    setVolumeGroup("Default", 0.8f);
    // The effective volume is the channel's own volume times the group's gain: 0.5 x 0.8 = 0.4.
    EXPECT_FLOAT_EQ(channel.getEffectiveVolume(), 0.4f);

    SoundChannelSettings menu;
    menu.setVolumeGroup("Menu");
    setVolumeGroup("Menu", 0.5f); // after the lookup: applies at once
    EXPECT_FLOAT_EQ(menu.getEffectiveVolume(), 0.5f);

    // The fallback is the gain of "Default", still 0.8 from above, and not a fixed 1: 0.5 x 0.8 =
    // 0.4.
    SoundChannelSettings unknown;
    unknown.setVolume(0.5f);
    unknown.setVolumeGroup("NoSuchGroup");
    EXPECT_EQ(unknown.getVolumeGroup(), findVolumeGroup("Default"));
    EXPECT_FLOAT_EQ(unknown.getEffectiveVolume(), 0.4f);
}

TEST(SoundChannelSettings, DefaultsAndDirection)
{
    SoundChannelSettings channel;
    EXPECT_EQ(channel.flagA, 0);
    EXPECT_EQ(channel.flagG, 1);
    EXPECT_EQ(channel.rangeE, (std::array<f32, 2>{0.0f, 0.0f}));
    EXPECT_FALSE(channel.isDirectional());
    // A zero vector means no direction, so setting one leaves the channel undirected.
    channel.setDirection(Vec3(0, 0, 0));
    EXPECT_FALSE(channel.isDirectional());
    channel.setDirection(Vec3(0, 0, 1));
    EXPECT_TRUE(channel.isDirectional());
    channel.setRangeE(0.25f, 2.0f);
    EXPECT_EQ(channel.rangeE, (std::array<f32, 2>{0.25f, 2.0f}));
    for (u32 slot = 0; slot < SoundChannelSettings::ControllerSlots; ++slot)
        EXPECT_EQ(channel.getController(slot), nullptr);
}

// Counts destructor runs. It outlives a single test, so a test that uses it must reset it first.
int destroyedControllers = 0;
struct CountedController : SoundController
{
    ~CountedController() override { ++destroyedControllers; }
};

TEST(SoundChannelSettings, OwnsItsControllers)
{
    destroyedControllers = 0;
    {
        SoundChannelSettings channel;
        auto first = std::make_unique<CountedController>();
        // The raw pointer is taken before the move, because the unique_ptr is empty afterwards.
        SoundController* kept = first.get();
        channel.setController(0, std::move(first));
        channel.setController(11, std::make_unique<CountedController>());
        EXPECT_EQ(channel.getController(0), kept);
        EXPECT_EQ(channel.getController(12), nullptr);
        // The rejected controller was already handed over, so it is destroyed at once and the
        // count is 1. Slots 0 and 11 add two more when the channel leaves the inner scope, which
        // makes 3.
        channel.setController(12, std::make_unique<CountedController>()); // no such slot
        EXPECT_EQ(destroyedControllers, 1);
    }
    EXPECT_EQ(destroyedControllers, 3) << "both stored controllers went with the record";
}
} // namespace
} // namespace vesk::tyr3::sound
