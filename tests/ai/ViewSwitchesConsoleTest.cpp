// The AI debug view's switches of "AI": their values after init, the grouped switches and the
// camera attached to one bot at a time, through console lines.
#include "AiTestSupport.h"

#include "ai/AIMain.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vesk::tyr3;
using namespace vesk::tyr3::ai;

namespace
{
// The order matters: the expected values of the grouped-switch test are matched to these names by
// index, so a new name needs a new value in each of its rows.
const std::vector<std::string> showSwitches = {"showBotUrgencies",  "showBotSpawnCoord", "showStrategies",
                                               "showSAIStats",      "showBotStats",      "showBotSense",
                                               "showStrategicAreas"};

// The settings come before AI.init, which closes the setup. The same lines run again after
// AI.reset, and addBots relies on the modifiers being called Pers.
const char* const setupLines =
    "aiSettings.setMaxNBots 4\naiSettings.setNBehaviours 1\n"
    "aiSettings.setBehaviour 0 Idle\naiSettings.createBehaviourModifiers Pers\nAI.init 0";

// The tests change the view through console lines and read it back as text, so a switch that is
// off compares equal to "0". The AI is initialised before each test, without bots.
class AiDebugViewTest : public aitest::AiServerFixture
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so the tests can use the
        // server and the AI main object without checking them again.
        ASSERT_NE(server, nullptr);
        lines(setupLines);
        ASSERT_NE(getAIMain(), nullptr);
    }

    // A member named without an argument answers its value. The text may carry an argument too, as
    // "showAll 1" does in the last test.
    std::string read(const std::string& member) { return line("AI." + member); }

    // Bots named Bot1 ... BotN on side 1, each with a body.
    void addBots(int count)
    {
        // The console answers with the bot's index, so Bot1 gives 0. This expects an AI without
        // bots, so call it once per test, and with no more than the 4 bots the setup allows.
        for (int i = 1; i <= count; ++i)
        {
            const std::string name = "Bot" + std::to_string(i);
            // The player has to exist first, since both the body and AI.addBot look it up by name.
            ASSERT_GE(server->createPlayer(name, 1, nullptr, Vec3(), true), 0);
            bodies.give(players().findPlayer(name));
            ASSERT_EQ(line("AI.addBot " + name + " 1 default Pers NoEquipment"), std::to_string(i - 1));
        }
    }

    aitest::BotBodies bodies;
};

TEST_F(AiDebugViewTest, SwitchesStartAsTheAiMainObjectMakesThemAndReadBackWhatIsSet)
{
    const std::vector<std::pair<std::string, std::string>> start = {
        {"showBotUrgencies", "0"},   {"showBotSpawnCoord", "0"},
        {"showStrategies", "1"},     {"showSAIStats", "0"},
        {"showBotStats", "1"},       {"showBotSense", "0"},
        {"showStrategicAreas", "1"}, {"renderSide", "1"},
        {"snoopBot", "0"},           {"validateDataStructuresEnabled", "0"},
        {"attachCamera", "0"}};
    for (const auto& [member, value] : start)
        EXPECT_EQ(read(member), value) << member;

    // Each value differs from the one after init, so a write that was ignored would show. The -3
    // also shows that snoopBot keeps a sign.
    for (const auto& [member, value] :
         std::vector<std::pair<std::string, std::string>>{{"renderSide", "2"},
                                                          {"snoopBot", "-3"},
                                                          {"validateDataStructuresEnabled", "1"},
                                                          {"showBotSense", "1"}})
    {
        lines("AI." + member + " " + value);
        EXPECT_EQ(read(member), value) << member;
    }

    // A new init brings every switch back.
    lines("AI.showBotStats 0\nAI.reset");
    // AI.reset removes the main object, so the whole setup has to run again before the switches
    // can be read.
    lines(setupLines);
    for (const auto& [member, value] : start)
        EXPECT_EQ(read(member), value) << member << " after a new init";
}

TEST_F(AiDebugViewTest, GroupedSwitchesSetOnlyTheirOwnFields)
{
    struct Case
    {
        std::string command;
        std::vector<std::string> expected; // the show switches in showSwitches' order
    };
    // A row ending in 1 starts with every switch off and a row ending in 0 with every switch on.
    // For "showBot 1" only the urgencies and the stats turn to 1. showBotSpawnCoord and
    // showBotSense belong to no group: even "showAll 0" leaves them at 1.
    const Case cases[] = {
        {"showAll 0", {"0", "1", "0", "0", "0", "1", "0"}},
        {"showAll 1", {"1", "0", "1", "1", "1", "0", "1"}},
        {"showBot 1", {"1", "0", "0", "0", "1", "0", "0"}},
        {"showBot 0", {"0", "1", "1", "1", "0", "1", "1"}},
        {"showStrategic 1", {"0", "0", "1", "1", "0", "0", "1"}},
        {"showStrategic 0", {"1", "1", "0", "0", "1", "1", "0"}},
    };
    for (const Case& c : cases)
    {
        // All off, or all on but the group's, so that a stray write shows.
        const bool on = c.command.back() == '0';
        for (const std::string& s : showSwitches)
            lines("AI." + s + (on ? " 1" : " 0"));
        lines("AI." + c.command);
        for (size_t i = 0; i < showSwitches.size(); ++i)
            EXPECT_EQ(read(showSwitches[i]), c.expected[i]) << c.command << ": " << showSwitches[i];
    }
}

TEST_F(AiDebugViewTest, TheCameraCyclesThroughTheBotsAndStaysOffWithoutThem)
{
    // Attaching without bots is refused rather than remembered, so the switch still reads 0.
    lines("AI.attachCamera 1");
    EXPECT_EQ(read("attachCamera"), "0") << "no bots";
    lines("AI.attachCameraCycle");
    EXPECT_EQ(getAIMain()->getAttachedBot(), 0u) << "unattached: the cycle does nothing";

    addBots(3);
    lines("AI.attachCamera 1");
    EXPECT_EQ(read("attachCamera"), "1");
    std::vector<u32> seen = {getAIMain()->getAttachedBot()};
    for (int i = 0; i < 3; ++i)
    {
        lines("AI.attachCameraCycle");
        seen.push_back(getAIMain()->getAttachedBot());
    }
    // Attaching starts at bot 0, and with three bots the third cycle wraps from 2 back to 0.
    EXPECT_EQ(seen, (std::vector<u32>{0, 1, 2, 0}));

    // The first cycle moves from bot 0 to bot 1. After the detach the second cycle has no effect,
    // so the index stays at 1.
    lines("AI.attachCameraCycle\nAI.attachCamera 0\nAI.attachCameraCycle");
    EXPECT_EQ(read("attachCamera"), "0");
    EXPECT_EQ(getAIMain()->getAttachedBot(), 1u) << "kept while detached";
}

TEST_F(AiDebugViewTest, MembersAreInactiveWithoutTheAiMainObject)
{
    lines("AI.reset");
    ASSERT_EQ(getAIMain(), nullptr);
    // This member still answers without the main object, unlike the switches below.
    EXPECT_EQ(read("getRendCameraPosition"), "0/0/0") << "before any player";
    // Both plain reads and a grouped write are tried, and each must give the console's error text
    // instead of a stale value.
    for (const char* member : {"renderSide", "showAll 1", "attachCamera", "showBotSense"})
        EXPECT_EQ(read(member), "Unknown object or method!") << member;
}
} // namespace
