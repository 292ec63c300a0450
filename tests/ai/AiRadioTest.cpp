/*
 * Checks how the AI radio turns broadcasts into a level per message and bot, first on a radio
 * owned by the fixture, then on the one that the console settings create. A broadcast goes to the
 * bots of one side, either to all of them or to those near a position, and moves their level if
 * the message is subscribed to. The fixture's bots are listed in a fake manager, and their levels
 * are read back by bot index.
 */
#include "AiTestSupport.h"
#include "FakeBots.h"

#include "ai/AIRadio.h"
#include "game/RadioMessages.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vesk::tyr3;
using namespace vesk::tyr3::ai;

namespace
{
constexpr u32 Id = kv::game::RMArmorSpotted;

// Three bots of side 1 (players 10, 11, 12 at indexes 0..2) and one of side 2 (player 13),
// heard by a radio of four rows; every bot's vehicle stands at the origin.
class AiRadioTest : public aitest::AiFixture
{
protected:
    AiRadioTest()
    {
        for (u32 i = 0; i < 4; ++i)
        {
            // Index and player number differ: bot i plays as player 10 + i. Levels are read by
            // index, while a broadcast names its sender by player number.
            bots.push_back(std::make_unique<aitest::FakeBot>(i, i < 3 ? 1u : 2u, i32(10 + i)));
            bots.back()->vehicle = aitest::filePoint(Vec3());
            manager.bots.push_back(bots.back().get());
        }
    }
    ~AiRadioTest() override
    {
        // Runs before the base fixture is torn down. A test that has released a vehicle itself
        // sets the handle to NoAiHandle, which releases nothing.
        for (auto& bot : bots) aiHandleTable()->release(bot->vehicle);
    }

    f32 level(u32 bot, u32 id = Id) const { return radio.getMessageValue(id, bot); }
    void wholeSide(u32 senderId = 10, u32 side = 1) { radio.broadcastRadioMessage(Id, side, senderId, Vec3(), 70, true); }
    // Player 99 has no bot here, so no listener is left out as the sender. The distance counts
    // from the origin, where the vehicles stand.
    void local(f32 distance, u32 senderId = 99)
    {
        radio.broadcastRadioMessage(Id, 1, senderId, Vec3(distance, 0, 0), 70.0f, false);
    }

    std::vector<std::unique_ptr<aitest::FakeBot>> bots;
    aitest::FakeBotManager manager;
    AIRadio radio{4};
};

TEST_F(AiRadioTest, WholeSideMessagesMoveSubscribedLevelsByTheGain)
{
    wholeSide();
    EXPECT_EQ(level(1), 0.0f) << "not subscribed";

    radio.subscribeToMessage(Id);
    EXPECT_FLOAT_EQ(radio.getSubscription(Id).rate, 0.1f);
    wholeSide();
    EXPECT_FLOAT_EQ(level(1), 0.5f);
    EXPECT_FLOAT_EQ(level(2), 0.5f);
    wholeSide();
    EXPECT_FLOAT_EQ(level(1), 0.75f);
    EXPECT_EQ(level(1, Id + 1), 0.0f) << "a message never heard";

    radio.subscribeToMessage(Id + 1, 2.0f, 0.2f);
    EXPECT_FLOAT_EQ(radio.getSubscription(Id + 1).rate, 0.5f);
    radio.broadcastRadioMessage(Id + 1, 1, 10, Vec3(), 70.0f, true);
    EXPECT_FLOAT_EQ(level(1, Id + 1), 0.2f);

    radio.subscribeToMessage(Id + 2, 4.0f);
    EXPECT_FLOAT_EQ(radio.getSubscription(Id + 2).rate, 0.25f);
    EXPECT_FLOAT_EQ(radio.getSubscription(Id + 2).gain, 0.5f);
}

TEST_F(AiRadioTest, SenderOtherSidesAndBotsOutOfPlayKeepTheirLevels)
{
    radio.subscribeToMessage(Id);
    bots[2]->outOfPlay = true;
    wholeSide(10);
    EXPECT_EQ(level(0), 0.0f) << "the sender's own bot";
    EXPECT_FLOAT_EQ(level(1), 0.5f);
    EXPECT_EQ(level(2), 0.0f) << "out of play";
    EXPECT_EQ(level(3), 0.0f) << "other side";
}

// From level 0 the step is the gain times radius / distance: 70 / 70 * 0.5 = 0.5 at the edge, 70 /
// 35 * 0.5 = 1 halfway. The edge itself still counts, 70.01 no longer does.
TEST_F(AiRadioTest, LocalMessagesScaleWithClosenessWithinTheRadius)
{
    radio.subscribeToMessage(Id);
    struct Case
    {
        f32 distance;
        f32 expected;
    };
    const Case cases[] = {{140.0f, 0.0f}, {70.0f, 0.5f}, {35.0f, 1.0f}, {70.01f, 0.0f}};
    for (const Case& c : cases)
    {
        radio.reset();
        // The reset drops subscriptions as well as levels; without a new one each expected level
        // above 0 would fail.
        radio.subscribeToMessage(Id);
        local(c.distance);
        EXPECT_FLOAT_EQ(level(0), c.expected) << c.distance;
    }

    // From the bot's own position the step stays finite.
    radio.reset();
    radio.subscribeToMessage(Id);
    // At distance 0 MinLocalDistance takes the place of the divisor.
    local(0.0f);
    EXPECT_TRUE(std::isfinite(level(0)));
    EXPECT_FLOAT_EQ(level(0), 70.0f / AIRadio::MinLocalDistance * 0.5f);

    // A bot without a vehicle hears only whole-side messages.
    radio.reset();
    radio.subscribeToMessage(Id);
    aiHandleTable()->release(bots[1]->vehicle);
    bots[1]->vehicle = NoAiHandle;
    local(35.0f);
    EXPECT_EQ(level(1), 0.0f);
    wholeSide(99);
    EXPECT_FLOAT_EQ(level(1), 0.5f);
}

TEST_F(AiRadioTest, ResetClearsEveryLevelAndSubscription)
{
    radio.subscribeToMessage(Id);
    wholeSide(99);
    EXPECT_TRUE(radio.reset());
    for (u32 bot = 0; bot < 4; ++bot) EXPECT_EQ(level(bot), 0.0f);
    EXPECT_FALSE(radio.getSubscription(Id).enabled);
    // Shows that the subscription is gone too, since a subscribed message would lift the level
    // again.
    wholeSide(99);
    EXPECT_EQ(level(1), 0.0f);

    AIRadio empty(0);
    EXPECT_TRUE(empty.reset());
    EXPECT_EQ(empty.getRowCount(), 0u);
}

TEST_F(AiRadioTest, IdsAndBotRowsOutsideTheTablesAreDroppedWithALogLine)
{
    testsupport::LogCapture log;
    radio.subscribeToMessage(AIRadio::MessageCount);
    radio.subscribeToMessage(AIRadio::MessageCount + 5, 1.0f, 1.0f);
    radio.broadcastRadioMessage(AIRadio::MessageCount, 1, 99, Vec3(), 70.0f, true);
    // Two subscriptions and one broadcast log a line each. Reading a value with a bad id adds no
    // warning, and the count of 4 further down relies on that.
    EXPECT_EQ(log.texts(LogWarning).size(), 3u);
    EXPECT_EQ(radio.getMessageValue(AIRadio::MessageCount, 1), 0.0f);

    aitest::FakeBot late(7, 1, 20);
    manager.bots.push_back(&late);
    radio.subscribeToMessage(Id);
    wholeSide(99);
    EXPECT_EQ(log.texts(LogWarning).size(), 4u) << "bot index 7 beyond four rows";
    EXPECT_FLOAT_EQ(level(1), 0.5f) << "the other bots still hear it";
    EXPECT_EQ(radio.getMessageValue(Id, 7), 0.0f);
}

class AiRadioConsoleTest : public aitest::AiFixture
{
};

// Setting the maximum number of bots creates the radio with that many rows. Until then its console
// object does not exist either, so the command is unknown.
TEST_F(AiRadioConsoleTest, TheSettingsMakeTheRadioAndTheConsoleReachesIt)
{
    EXPECT_EQ(aiRadio(), nullptr);
    EXPECT_EQ(line("AIRadio.subscribeToMessage RMArmorSpotted"), "Unknown object or method!");
    lines("aiSettings.setMaxNBots 4");
    AIRadio* first = aiRadio();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getRowCount(), 4u);

    lines("AIRadio.subscribeToMessage RMArmorSpotted\n"
          "AIRadio.subscribeToMessage RMInfantrySpotted 4\n"
          "AIRadio.subscribeToMessage RMScoutSpotted 2 0.2");
    EXPECT_TRUE(first->getSubscription(kv::game::RMArmorSpotted).enabled);
    EXPECT_FLOAT_EQ(first->getSubscription(kv::game::RMInfantrySpotted).rate, 0.25f);
    EXPECT_FLOAT_EQ(first->getSubscription(kv::game::RMScoutSpotted).gain, 0.2f);
    EXPECT_FALSE(first->getSubscription(kv::game::RMShipSpotted).enabled);

    // A new maximum makes a new radio in place of the old one.
    lines("aiSettings.setMaxNBots 6");
    // The old radio has been replaced, so the pointer taken earlier must not be used from here on.
    ASSERT_NE(aiRadio(), nullptr);
    EXPECT_EQ(aiRadio()->getRowCount(), 6u);
    EXPECT_FALSE(aiRadio()->getSubscription(kv::game::RMArmorSpotted).enabled);

    lines("AI.reset");
    EXPECT_EQ(aiRadio(), nullptr);
}

// The init that starts the AI turns 42 into 0; the next one finds it running and leaves 7 alone.
TEST_F(AiRadioConsoleTest, StartingTheAiSetsTheRadiosTimeToZero)
{
    lines("aiSettings.setMaxNBots 2");
    ASSERT_NE(aiRadio(), nullptr);
    aiRadio()->setTime(42.0f);
    lines("AI.init 0");
    EXPECT_EQ(aiRadio()->getTime(), 0.0);
    aiRadio()->setTime(7.0f);
    lines("AI.init 0");
    EXPECT_EQ(aiRadio()->getTime(), 7.0) << "a second init finds the AI running";
}
} // namespace
