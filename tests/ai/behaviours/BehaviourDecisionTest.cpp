// A bot whose vehicle type gets the idle, move-to and bail-out behaviours from script lines:
// its setup installs them, and its own decision step picks idling without an order, moving
// while an order lies out of reach, and idling again once the bot is there.
#include "AiTestSupport.h"

#include "AIInterfaces/IAISettings.h"
#include "ai/AIMain.h"
#include "ai/AiBot.h"
#include "ai/BehaviourRegistry.h"
#include "ai/BehaviourSelector.h"
#include "ai/BotManager.h"
#include "ai/BotOrders.h"
#include "ai/behaviours/BBIdle.h"
#include "ai/behaviours/BBMoveTo.h"
#include "game/KVPlayer.h"

#include <gtest/gtest.h>

namespace behaviourtest
{
namespace
{
using namespace vesk::tyr3;
using namespace vesk::tyr3::ai;
using kv::game::KVPlayer;

class BehaviourDecisionTest : public aitest::AiFixture
{
protected:
    BehaviourDecisionTest()
    {
        tankTemplate->setName("decision_tank");
        lines(
            "aiSettings.setMaxNBots 2\naiSettings.setNBehaviours 3\naiSettings.setNVehiclesTypes 1\n"
            "aiSettings.setVehicle 0 decision_tank\naiSettings.setBehaviour 0 Idle\n"
            "aiSettings.setBehaviour 1 MoveTo\naiSettings.setBehaviour 2 BailOut\n"
            "aiSettings.createUCConstant Steady 1\naiSettings.createBehaviourModifiers Even\n"
            "aiSettings.setBehaviourModifier Idle 1\naiSettings.setBehaviourModifier MoveTo 1\n"
            "aiSettings.setBehaviourModifier BailOut 1\n"
            "aiSettings.setVehicleBehaviour decision_tank BailOut BBBailOut BBPBailOut 0 0 Steady Even\n"
            "aiSettings.setVehicleBehaviour decision_tank MoveTo BBMoveTo BBPGotoWaypoint2d 1 0 Steady Even\n"
            "aiSettings.setVehicleBehaviour decision_tank Idle BBIdle BBPIdle2d 1 0 Steady Even\n"
            "aiSettings.setVehicleDefaultBehaviour decision_tank Idle\nAI.init 0");
    }
    ~BehaviourDecisionTest() override { tankTemplate->release(); }

    // A bot of side 1 in a body of the test vehicle type, with its own weights.
    AiBot* bot(const std::vector<f32>& weights)
    {
        IPlayer* p = players().createPlayer(KVPlayer::ClassId, "Decider", -1);
        KVPlayer::from(p)->setTeam(1);
        KVPlayer::from(p)->setAlive(true);
        body = bodies.give(p, tankTemplate);
        BotManager& manager = *getAIMain()->getBotManager();
        if (!manager.addBot(p, 1, nullptr, &weights, nullptr)) return nullptr;
        return manager.getBotByPlayerId(u32(p->getPlayerId()));
    }
    i32 active(AiBot* b) { return b->getBehaviourState()->getCurrentBehaviourId(); }

    worldtest::TestBoxTemplate* tankTemplate = new worldtest::TestBoxTemplate;
    aitest::BotBodies bodies;
    worldtest::FakeVehicle* body = nullptr;
};

TEST_F(BehaviourDecisionTest, MoveToWinsOverIdleOnlyWhileTheOrderIsOutOfReach)
{
    const std::vector<f32> weights{0.5f, 1.0f, 1.0f};
    AiBot* b = bot(weights);
    ASSERT_NE(b, nullptr);
    const f64 plenty = 1000.0;
    const i32 idle = BehaviourRegistry::getInstance()->getBehaviourId("Idle");
    const i32 moveTo = BehaviourRegistry::getInstance()->getBehaviourId("MoveTo");
    EXPECT_NE(dynamic_cast<BBIdle*>(b->getSelectorBehaviours()[idle]), nullptr) << "installed by the setup";
    EXPECT_NE(dynamic_cast<BBMoveTo*>(b->getSelectorBehaviours()[moveTo]), nullptr);
    ASSERT_NE(b->getOrder(), nullptr);
    EXPECT_EQ(b->getOrder()->getKind(), 8u) << "holding its position";

    body->setAbsolutePosition(Vec3(10.0f, 0.0f, 10.0f));
    b->decide(&plenty);
    EXPECT_EQ(active(b), idle);
    EXPECT_EQ(b->getActiveBehaviour()->getUtility(b), 0.5f) << "its weight";

    b->setOrder(new WaypointOrder(5.0f, 1, {Vec3(110.0f, 0.0f, 10.0f)}, -1));
    b->decide(&plenty);
    EXPECT_EQ(active(b), moveTo);
    EXPECT_EQ(b->getActiveBehaviour()->getUtility(b), 1.0f);

    body->setAbsolutePosition(Vec3(108.0f, 0.0f, 10.0f));
    b->decide(&plenty);
    EXPECT_EQ(active(b), idle) << "within the reach radius";
}
// The setup takes the vehicle type's behaviours from the settings' behaviour table, where the
// script lines filed them: an emptied entry leaves the bot without that behaviour, and the
// default id names the behaviour whose plan runs while the bot has none.
TEST_F(BehaviourDecisionTest, TheBotTakesItsVehicleTypesBehavioursFromTheBehaviourTable)
{
    line("aiSettings.setVehicleBehaviour decision_tank MoveTo NULL none 0 0 Steady Even");
    EXPECT_EQ(line("aiSettings.showAISettings").find("HasGenerator=TRUE"), std::string::npos)
        << "behaviours are no generators";
    const std::vector<f32> weights{0.5f, 1.0f, 1.0f};
    AiBot* b = bot(weights);
    ASSERT_NE(b, nullptr);
    IAISettings* settings = getAISettings();
    const i32 idle = BehaviourRegistry::getInstance()->getBehaviourId("Idle");
    const i32 moveTo = BehaviourRegistry::getInstance()->getBehaviourId("MoveTo");
    ASSERT_NE(settings->getBehaviour(0, idle), nullptr);
    EXPECT_EQ(b->getSelectorBehaviours()[idle], settings->getBehaviour(0, idle));
    EXPECT_EQ(settings->getBehaviour(0, moveTo), nullptr);
    EXPECT_EQ(b->getSelectorBehaviours()[moveTo], nullptr);
    EXPECT_EQ(settings->getDefaultBehaviour(0), settings->getBehaviour(0, idle));

    b->executePlan(0);
    EXPECT_TRUE(b->isUsingDefaultPlan()) << "the idle plan, before any decision";

    const f64 plenty = 1000.0;
    body->setAbsolutePosition(Vec3(10.0f, 0.0f, 10.0f));
    b->setOrder(new WaypointOrder(5.0f, 1, {Vec3(110.0f, 0.0f, 10.0f)}, -1));
    b->decide(&plenty);
    EXPECT_EQ(active(b), idle) << "no move-to behaviour to win";
}
} // namespace
} // namespace behaviourtest
