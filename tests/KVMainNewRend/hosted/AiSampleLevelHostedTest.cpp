// The shipped sample level hosted as an AI level: its AI scripts define the AI templates that
// the object templates name, so the tank, the houses and the crates carry AI units from the
// start, and a player who spawns gets a soldier with an AI unit and a rifle with an AI weapon.
#include "HostedGame.h"

#include "ai/AILifecycle.h"
#include "ai/AIMain.h"
#include "ai/AiUnit.h"
#include "ai/AiWeapon.h"
#include "world/IObjectManager.h"
#include "world/IObjectTemplate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace
{
namespace ai = vesk::tyr3::ai;
namespace world = vesk::tyr3::world;

class AiSampleLevelHostedTest : public apptest::HostedGame
{
protected:
    void SetUp() override
    {
        folder.copyShippedData();
        // The level declares itself an AI level before its object scripts are read.
        const std::string init = "Kv2031/Levels/Sample/Init.con";
        folder.write(init, "game.isAiLevel 1\n" + folder.read(init));
        host("Sample");
    }
    void TearDown() override
    {
        // The next game starts without this level's AI.
        ai::resetAI();
        ai::destroyLODManager();
        HostedGame::TearDown();
    }

    // Per template name, the AI part of each of its objects: "unit", "fire-arms weapon", "weapon"
    // or "none".
    static std::map<std::string, std::vector<std::string>> partsByTemplate()
    {
        std::map<std::string, std::vector<std::string>> out;
        for (const auto& [id, o] : *world::objectManager()->getObjects())
        {
            std::string part = "none";
            if (o->getComponent(world::ComponentId::AiUnitPart, ai::AiUnit::IID))
                part = "unit";
            else if (ai::AiWeapon* weapon = ai::AiWeapon::of(o))
                part = dynamic_cast<ai::AiFireArmsWeapon*>(weapon) ? "fire-arms weapon" : "weapon";
            out[o->getTemplate()->getName()].push_back(part);
        }
        return out;
    }
};

TEST_F(AiSampleLevelHostedTest, TheTankTheCoverAndASpawnedSoldierCarryTheirAiParts)
{
    ASSERT_NE(ai::getAIMain(), nullptr) << "the level's AI scripts ran";
    auto parts = partsByTemplate();
    for (const char* name : {"Tank", "House", "Crate"})
    {
        const std::vector<std::string>& kinds = parts[name];
        EXPECT_FALSE(kinds.empty()) << name;
        EXPECT_EQ(std::count(kinds.begin(), kinds.end(), "unit"), std::ptrdiff_t(kinds.size())) << name;
    }
    for (const char* name : {"Pine", "Birch"})
        EXPECT_EQ(std::count(parts[name].begin(), parts[name].end(), "none"),
                  std::ptrdiff_t(parts[name].size()))
            << name << " names no AI template";

    ASSERT_TRUE(spawnOnTeamOne());
    world::IObject* soldier = player->getVehicle();
    ASSERT_NE(soldier, nullptr);
    EXPECT_EQ(soldier->getTemplate()->getName(), "kv_soldier");
    EXPECT_NE(soldier->getComponent(world::ComponentId::AiUnitPart, ai::AiUnit::IID), nullptr);
    parts = partsByTemplate();
    EXPECT_EQ(parts["kv_rifle"], std::vector<std::string>{"fire-arms weapon"});

    // The game runs on with the AI updating the parts.
    for (int i = 0; i < 10; ++i)
        frame();
    ASSERT_EQ(player->getVehicle(), soldier);
    EXPECT_NE(soldier->getComponent(world::ComponentId::AiUnitPart, ai::AiUnit::IID), nullptr);
}
} // namespace
