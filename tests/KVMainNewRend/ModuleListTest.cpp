// The application's module list: slots in their fixed order, places within a slot, no
// module twice, and the base modules always present.
#include "KVMainNewRend/ModuleList.h"

#include "foundation/Allocator.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
using namespace vesk::tyr3;
using kv::ModuleSlot;

ModuleClassList& emptyModuleListClasses()
{
    static ModuleClassList list;
    return list;
}

// Modules of the test, taken out of their slots again at the end of each test.
class ModuleListFixture : public ::testing::Test
{
protected:
    ModuleListFixture()
    {
        for (auto& m : modules)
            m = new StandardClassModule(emptyModuleListClasses());
    }
    ~ModuleListFixture() override
    {
        for (auto& [slot, module] : installed)
            kv::removeModule(slot, module);
        for (auto* m : modules)
            m->release();
    }
    void install(ModuleSlot slot, int index, int place)
    {
        kv::installModule(slot, modules[index], place);
        installed.push_back({slot, modules[index]});
    }
    // Positions of the test's modules in the application list (-1 when absent).
    std::vector<int> positions()
    {
        const std::vector<ClassModule*> list = kv::applicationModules();
        std::vector<int> out;
        for (auto* m : modules)
        {
            auto it = std::find(list.begin(), list.end(), m);
            out.push_back(it == list.end() ? -1 : int(it - list.begin()));
        }
        return out;
    }

    ClassModule* modules[4] = {};
    std::vector<std::pair<ModuleSlot, ClassModule*>> installed;
};

TEST_F(ModuleListFixture, PlacesOrderModulesWithinASlotWhateverTheInstallOrder)
{
    // Installed out of order, as static initialisers of two libraries may run.
    install(ModuleSlot::World, 2, kv::WorldPlace::Effects);
    install(ModuleSlot::World, 1, kv::WorldPlace::Physics);
    install(ModuleSlot::World, 0, kv::WorldPlace::Objects);
    install(ModuleSlot::World, 3, kv::WorldPlace::Objects); // equal place: after the first
    const std::vector<int> at = positions();
    EXPECT_LT(at[0], at[3]);
    EXPECT_LT(at[3], at[1]);
    EXPECT_LT(at[1], at[2]);
    EXPECT_EQ(at[1] - at[0], 2);
}

TEST_F(ModuleListFixture, SlotsKeepTheirFixedOrderAndTheBaseModulesComeFirst)
{
    install(ModuleSlot::Tools, 0, 0);
    install(ModuleSlot::Geometry, 1, 5);
    install(ModuleSlot::World, 2, 0);
    const std::vector<int> at = positions();
    EXPECT_LT(at[1], at[2]);
    EXPECT_LT(at[2], at[0]);
    const std::vector<ClassModule*> list = kv::applicationModules();
    const auto memory = std::find(list.begin(), list.end(), memoryModule());
    ASSERT_NE(memory, list.end());
    EXPECT_LT(memory - list.begin(), at[1]);
}

TEST_F(ModuleListFixture, AModuleIsListedOnceAndRemovedOnce)
{
    install(ModuleSlot::Sound, 0, 0);
    install(ModuleSlot::Sound, 0, 3);
    const std::vector<ClassModule*> list = kv::applicationModules();
    EXPECT_EQ(std::count(list.begin(), list.end(), modules[0]), 1);
    EXPECT_TRUE(kv::removeModule(ModuleSlot::Sound, modules[0]));
    EXPECT_FALSE(kv::removeModule(ModuleSlot::Sound, modules[0]));
    EXPECT_EQ(positions()[0], -1);
}

TEST_F(ModuleListFixture, NullModulesAndSlotsOutsideTheListAreRefused)
{
    const std::size_t before = kv::applicationModules().size();
    kv::installModule(ModuleSlot::Count, modules[0]);
    kv::installModule(ModuleSlot::Gui, nullptr);
    EXPECT_EQ(kv::applicationModules().size(), before);
    EXPECT_FALSE(kv::removeModule(ModuleSlot::Count, modules[0]));
}
} // namespace
