// A soldier bot of team 2 on the hosted sample level, holding its place on the yard north-east
// of the house at (250, 262) and facing south-west, and an enemy soldier of team 1: in the open
// 30 m ahead the bot turns to fire within two seconds; behind the house it does not.
#include "AiBotsHostedTest.h"

#include "ai/behaviours/BBTakeCoverInfantry.h"

#include <cmath>

namespace aibotshosted
{
namespace
{
// A soldier standing at (x, z) facing along yaw degrees (0 towards +z, 90 towards +x).
void placeFacing(kv::game::KVPlayer* p, f32 x, f32 z, f32 yawDegrees)
{
    const f32 yaw = yawDegrees * 3.14159265f / 180.0f;
    const f32 fx = std::sin(yaw), fz = std::cos(yaw);
    vesk::tyr3::Mat4 m = vesk::tyr3::Mat4::identity();
    m.rows[0] = vesk::tyr3::Vec4(fz, 0.0f, -fx, 0.0f);
    m.rows[2] = vesk::tyr3::Vec4(fx, 0.0f, fz, 0.0f);
    m.rows[3] = vesk::tyr3::Vec4(x, 21.0f, z, 1.0f);
    p->getVehicle()->setAbsoluteMatrix(m);
}

struct EnemyPlace
{
    const char* name;
    f32 x, z;
    bool fires;
};

class AiBotSensesAPlayerHostedTest : public AiBotsHostedTest, public ::testing::WithParamInterface<EnemyPlace>
{
};

// The enemy stands on the ground before the bot comes: seen only as he stands.
TEST_P(AiBotSensesAPlayerHostedTest, TheBotFiresOnlyAtAnEnemyItCanSee)
{
    const EnemyPlace place = GetParam();
    kv::game::KVPlayer* enemy =
        kv::game::KVPlayer::from(server->getPlayer(server->createPlayer("Walker", 1, nullptr, {}, true)));
    ASSERT_NE(enemy, nullptr);
    enemy->setSpawnGroup(1);
    ASSERT_TRUE(server->spawnPlayer(enemy));
    placeFacing(enemy, place.x, place.z, 45.0f);
    for (int i = 0; i < 60; ++i)
        frame();
    const i32 index = addSpawnedBot("Guard", 2);
    ASSERT_GE(index, 0);
    placeFacing(playerNamed("Guard"), 266.0f, 282.0f, 225.0f);
    line("AI.botMoveTo 5 266/20/282 " + std::to_string(index));
    for (int i = 0; i < 15; ++i)
        frame();

    const i32 fire = behaviourId("Fire");
    const std::string info = "AI.getBehaviourInfo " + std::to_string(index) + " " + std::to_string(fire);
    const bool fired = runUntil(2 * 30, [&] { return activeBehaviour(index) == fire; });
    EXPECT_EQ(fired, place.fires) << "active: " << activeBehaviour(index) << ", fire: " << line(info);
}

INSTANTIATE_TEST_SUITE_P(Places, AiBotSensesAPlayerHostedTest,
                         ::testing::Values(EnemyPlace{"InTheOpen", 241.3f, 264.3f, true},
                                           EnemyPlace{"BehindTheHouse", 245.0f, 255.8f, false}),
                         [](const auto& info) { return std::string(info.param.name); });
} // namespace
} // namespace aibotshosted

namespace aibotshosted
{
namespace
{
class AiBotShotAtHostedTest : public AiBotsHostedTest
{
};

// The bot of team 2 holds its place 7 m north of the house at (250, 262), looking away from the
// yard; the local player stands 30 m behind it, unseen, and fires a burst with the mouse
// button, straight ahead, 5 m past the bot: the shots warn it, and its take-cover behaviour
// scores and takes over, with the house as its cover.
TEST_F(AiBotShotAtHostedTest, AShotPassingTheBotFromBehindMakesItTakeCoverBehindTheHouse)
{
    ASSERT_TRUE(spawnOnTeamOne());
    placeFacing(player, 279.0f, 262.0f, 280.0f);
    const i32 index = addSpawnedBot("Guard", 2);
    ASSERT_GE(index, 0);
    placeFacing(playerNamed("Guard"), 250.0f, 272.0f, 289.0f);
    line("AI.botMoveTo 5 250/20/272 " + std::to_string(index));
    ai::AiBot* bot = botAt(index);
    ASSERT_NE(bot, nullptr);
    const i32 cover = behaviourId("TakeCover");
    const std::string info = "AI.getBehaviourInfo " + std::to_string(index) + " " + std::to_string(cover);
    const auto coverUtility = [&] { return std::stof(line(info)); };

    // Unseen, the player is no danger to the bot yet.
    for (int i = 0; i < 30; ++i)
    {
        frame();
        ASSERT_EQ(coverUtility(), 0.0f);
    }
    EXPECT_TRUE(bot->getDangerEvents().empty());

    input.leftButton(true);
    for (int i = 0; i < 4; ++i)
        frame();
    input.leftButton(false);
    EXPECT_TRUE(runUntil(30, [&] { return activeBehaviour(index) == cover; }))
        << "active: " << activeBehaviour(index) << ", take cover: " << line(info);
    EXPECT_FALSE(bot->getDangerEvents().empty());
    EXPECT_GT(coverUtility(), 0.0f);
    ai::IAISettings* settings = ai::getAISettings();
    auto* behaviour = dynamic_cast<ai::BBTakeCoverInfantry*>(
        settings->getBehaviour(settings->getVehicleIndex("kv_soldier"), cover));
    ASSERT_NE(behaviour, nullptr);
    const ai::AiHandle house = ai::AiUnit::of(topLevelObject("House"))->getEntryHandle(0);
    EXPECT_EQ(behaviour->getCover(bot), house);
}
} // namespace
} // namespace aibotshosted
