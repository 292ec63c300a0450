// The sample level hosted with one of its AI files damaged in the test's data copy: the
// strategic areas, the strategy script or a search map. The log names the file, and the game
// plays on with what loaded: bots of both teams spawn and live through a few seconds of play.
// And the AI scripts with one damaged line each (an unknown behaviour, an out-of-range
// strength, a word that does not read): one log line each, and the lines after it still run.
#include "AiBotsHostedTest.h"

#include "ai/AITemplateManagers.h"
#include "ai/WeaponTemplate.h"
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

// Hosts the sample level from the test's copy, damaged as it is, the game playing.
class AiSampleLevelDamagedCopy : public AiBotsHostedTest
{
protected:
    // The game is hosted once the test damaged its copy.
    void SetUp() override {}

    void hostTheCopy()
    {
        aiLevel = true;
        host("Sample");
        if (HasFatalFailure()) return;
        menu.loadingMode = false;
        server->setAutomaticBots(false);
        server->setGameState(kv::game::GameState::Playing);
        for (int team = 1; team <= 2; ++team)
            kv::game::scoreManager()->getTeamScore(team).setTickets(100);
    }

    // Bots of both teams spawn and play for a few seconds, each side's strategic AI answering.
    void botsStillPlay()
    {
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
};

class AiSampleLevelBadData : public AiSampleLevelDamagedCopy, public ::testing::WithParamInterface<Damage>
{
protected:
    void hostDamaged()
    {
        const Damage& d = GetParam();
        folder.copyShippedData();
        folder.write(d.file, d.keepShipped ? folder.read(d.file) + "\n" + d.text : d.text);
        hostTheCopy();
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

    botsStillPlay();
}

INSTANTIATE_TEST_SUITE_P(Files, AiSampleLevelBadData, ::testing::ValuesIn(Damages),
                         [](const ::testing::TestParamInfo<Damage>& info) { return std::string(info.param.name); });
// One damaged line put into a shipped AI script after the anchor line: the method its log line
// names, and what shows that the line after it still ran.
struct DamagedLine
{
    friend void PrintTo(const DamagedLine& d, std::ostream* out) { *out << d.name; }
    const char* name;
    const char* file;
    const char* after;
    const char* damaged;
    const char* method;
};

constexpr const char* AiSettingsFile = "Kv2031/Levels/Sample/objects/ai/AISettings.con";
constexpr const char* TemplatesFile = "Kv2031/Levels/Sample/objects/ai/Templates.con";

const DamagedLine DamagedLines[] = {
    {"UnknownBehaviour", AiSettingsFile, "aiSettings.setVehicleBehaviour kv_soldier Fire ",
     "aiSettings.setVehicleBehaviour kv_soldier Dance BBDance BBPDance 1 0 Steady Assault", "Dance"},
    {"StrengthOutOfRange", TemplatesFile, "weaponTemplate.setStrength Infantry 40",
     "weaponTemplate.setStrength All 40", "setStrength"},
    {"WordThatDoesNotRead", TemplatesFile, "weaponTemplate.maxRange 150", "weaponTemplate.minRange near",
     "minRange"},
};

class AiSampleLevelDamagedLine : public AiSampleLevelDamagedCopy, public ::testing::WithParamInterface<DamagedLine>
{
};

TEST_P(AiSampleLevelDamagedLine, LogsOneLineAndTheRestRuns)
{
    const DamagedLine& d = GetParam();
    folder.copyShippedData();
    std::string text = folder.read(d.file);
    const std::size_t at = text.find(d.after);
    ASSERT_NE(at, std::string::npos) << d.after;
    text.insert(text.find('\n', at) + 1, std::string(d.damaged) + "\n");
    folder.write(d.file, text);
    testsupport::LogCapture log;
    hostTheCopy();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_NE(ai::getAIMain(), nullptr);
    int lines = 0;
    std::string all;
    for (const auto& m : log.messages())
        // A refused call is told at the log file's level, with its file and line.
        if (m.level >= vesk::tyr3::LogWarning)
        {
            all += m.text + "\n";
            lines += m.text.find(d.method) != std::string::npos ? 1 : 0;
        }
    EXPECT_EQ(lines, 1) << all;
    // The lines after it ran: the rifle keeps its ranges and strengths, the soldier his
    // behaviours.
    const ai::WeaponTemplate* rifle = ai::getWeaponTemplateManager()->find("kv_rifle");
    ASSERT_NE(rifle, nullptr);
    EXPECT_EQ(rifle->minRange, 0.0f);
    EXPECT_EQ(rifle->maxRange, 150.0f);
    ASSERT_NE(ai::getAISettings(), nullptr);
    for (const char* name : {"Fire", "TakeCover", "Change", "MedicAssist"})
    {
        EXPECT_NE(ai::getAISettings()->getBehaviour(0, behaviourId(name)), nullptr) << name;
    }
    botsStillPlay();
}

INSTANTIATE_TEST_SUITE_P(AiScripts, AiSampleLevelDamagedLine, ::testing::ValuesIn(DamagedLines),
                         [](const ::testing::TestParamInfo<DamagedLine>& info) { return std::string(info.param.name); });
} // namespace
