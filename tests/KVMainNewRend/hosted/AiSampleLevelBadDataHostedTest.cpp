// The sample level hosted with one of its AI files damaged in the test's data copy: the
// strategic areas, the strategy script or a search map. The log names the file, and the game
// plays on with what loaded: bots of both teams spawn and live through a few seconds of play.
#include "AiBotsHostedTest.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace
{
using aibotshosted::AiBotsHostedTest;

struct Damage
{
    friend void PrintTo(const Damage& d, std::ostream* out) { *out << d.name; }
    const char* name;
    const char* file;
    // The file's new text; the shipped text first when keepShipped.
    std::string text;
    bool keepShipped;
};

const Damage Damages[] = {
    {"StrategicAreas", "Kv2031/Levels/Sample/AI/StrategicAreas.con",
     "aiStrategicArea.create YardArea 231/231\naiStrategicArea.setActive Nowhere\n"
     "AIStrategicArea.addNeighbour Nowhere\naiStrategicArea.addObjectTypeFlag NoSuchFlag\n",
     false},
    {"Strategy", "Kv2031/Levels/Sample/objects/ai/Strategy.con",
     "aiStrategy.createStrategy\naiStrategy.setPrerequisite noSuchPrerequisite\n"
     "AI.addSAIStrategy 1 NoSuchStrategy\naiStrategy.aggression many\n",
     true},
    {"SearchMap", "Kv2031/Levels/Sample/Pathfinding/SoldierInfo.raw", "XXXX", false},
};

class AiSampleLevelBadData : public AiBotsHostedTest, public ::testing::WithParamInterface<Damage>
{
protected:
    // The game is hosted once the test damaged its copy.
    void SetUp() override {}

    void hostDamaged()
    {
        const Damage& d = GetParam();
        folder.copyShippedData();
        folder.write(d.file, d.keepShipped ? folder.read(d.file) + "\n" + d.text : d.text);
        aiLevel = true;
        host("Sample");
        if (HasFatalFailure()) return;
        menu.loadingMode = false;
        server->setAutomaticBots(false);
        server->setGameState(kv::game::GameState::Playing);
        for (int team = 1; team <= 2; ++team)
            kv::game::scoreManager()->getTeamScore(team).setTickets(100);
    }
};

TEST_P(AiSampleLevelBadData, TheLogNamesTheFileAndBotsStillPlay)
{
    const Damage& d = GetParam();
    testsupport::LogCapture log;
    hostDamaged();
    ASSERT_FALSE(HasFatalFailure());
    const std::string file = std::string(d.file).substr(std::string(d.file).rfind('/') + 1);
    bool named = false;
    for (const auto& m : log.messages())
        named = named || m.text.find(file) != std::string::npos || m.path.find(file) != std::string::npos ||
                m.contentFile.find(file) != std::string::npos;
    EXPECT_TRUE(named) << file;
    ASSERT_NE(ai::getAIMain(), nullptr);

    const i32 blue = addSpawnedBot("Blue", 1), red = addSpawnedBot("Red", 2);
    ASSERT_GE(blue, 0);
    ASSERT_GE(red, 0);
    line("AI.botMoveTo " + std::to_string(blue) + " 256/20/256 0");
    for (int i = 0; i < 150; ++i)
        frame();
    EXPECT_EQ(server->getGameState(), kv::game::GameState::Playing);
    // The bots play on (they may have met and fought).
    EXPECT_EQ(line("AI.getBotSide " + std::to_string(blue)), "1");
    EXPECT_EQ(line("AI.getBotSide " + std::to_string(red)), "2");
    // Each side's strategic AI still answers.
    for (const char* side : {"1", "2"})
    {
        EXPECT_NE(line(std::string("AI.getActiveStrategy ") + side), "") << side;
    }
}

INSTANTIATE_TEST_SUITE_P(Files, AiSampleLevelBadData, ::testing::ValuesIn(Damages),
                         [](const ::testing::TestParamInfo<Damage>& info) { return std::string(info.param.name); });
} // namespace
