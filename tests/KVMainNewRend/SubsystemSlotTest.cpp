// The subsystem slots: the null object answers until an implementation is registered, a
// scoped one is put back, and the current game slot owns the game it holds.
#include "AppTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using SoundSlot = kv::SubsystemSlot<kv::ISoundService, kv::NullSoundService>;

TEST(SubsystemSlot, NullObjectUntilRegisteredAndScopesRestore)
{
    apptest::SubsystemScope scope;
    EXPECT_FALSE(SoundSlot::isInstalled());
    // Kept by reference so that its address can be compared after both scopes have ended: the slot
    // must return to this same null object.
    kv::ISoundService& null = kv::soundSystem();
    EXPECT_FALSE(null.startSound()); // absent sound: nothing runs
    EXPECT_FALSE(null.setVolumeGroup("Default", 1.0f));

    // Both fakes are declared outside the scopes and outlive their registration.
    apptest::FakeSound outer, inner;
    {
        kv::ScopedSubsystem<kv::ISoundService, kv::NullSoundService> first(&outer);
        EXPECT_EQ(&kv::soundSystem(), &outer);
        {
            kv::ScopedSubsystem<kv::ISoundService, kv::NullSoundService> second(&inner);
            // Only the innermost registration receives the call, so inner counts one update and
            // outer none.
            kv::soundSystem().updateSound(0.1f);
        }
        EXPECT_EQ(&kv::soundSystem(), &outer);
    }
    EXPECT_EQ(&kv::soundSystem(), &null);
    EXPECT_EQ(inner.updates, 1);
    EXPECT_EQ(outer.updates, 0);
}

TEST(SubsystemSlot, NullSubsystemsLetTheStartUpGoOn)
{
    apptest::SubsystemScope scope;
    // Start-up steps answer true so that a missing subsystem does not stop the start, while
    // factories answer null and queries answer false.
    EXPECT_TRUE(kv::networkSession().createNetworkableInfoManager());
    EXPECT_TRUE(kv::networkSession().createSocketLayer());
    EXPECT_TRUE(kv::toolHandler().addTool("ObjectEditor"));
    EXPECT_EQ(kv::menuSystem().createMenu(), nullptr);
    EXPECT_EQ(kv::inputSystem().createTickBuffer(30.0f, 1024), nullptr);
    EXPECT_EQ(kv::fxServices().createFont(), nullptr);
    vesk::tyr3::Mat4 camera;
    EXPECT_FALSE(kv::toolHandler().getTerrainEditorCamera(camera));
    vesk::tyr3::Vec3 sun;
    EXPECT_FALSE(kv::worldScene().getSunDirection(sun));
}

TEST(CurrentGame, ANewGameOrNullDeletesThePreviousOne)
{
    apptest::SubsystemScope scope;
    // The fakes count their own deletion through this pointer, so it must outlive every game. The
    // slot owns the games, and the test never deletes one itself.
    int deleted = 0;
    auto* first = new apptest::FakeGame(&deleted);
    kv::setCurrentGame(first);
    EXPECT_EQ(kv::currentGame(), first);
    // Deleting the previous game without comparing the pointers would leave the slot holding a
    // destroyed object.
    kv::setCurrentGame(first); // the same one again: kept
    EXPECT_EQ(deleted, 0);
    kv::setCurrentGame(new apptest::FakeGame(&deleted));
    EXPECT_EQ(deleted, 1);
    kv::setCurrentGame(nullptr);
    EXPECT_EQ(deleted, 2);
    EXPECT_EQ(kv::currentGame(), nullptr);
}
} // namespace
