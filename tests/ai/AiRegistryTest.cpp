/*
 * Checks the registry of plan interpreter entries and the life cycle of the AI as the console
 * drives it. The registry makes its entries from registered factories when it is constructed, and
 * interpreters refer to those same entries. The console commands init, reset and kill create and
 * remove the main object, the settings, the registry and the handle table, and the second test
 * walks through them in one long sequence in which later answers depend on earlier commands.
 */
#include "AiTestSupport.h"

#include "AIPlanInterpreter/BAPInterpreter.h"
#include "AIPlanInterpreter/BAPInterpreterEntry.h"
#include "ai/AILifecycle.h"
#include "ai/AIMain.h"
#include "ai/AIRegistry.h"
#include "ai/AISettings.h"
#include "ai/strategic/SAIMap.h"
#include "AIInterfaces/AiHandleTable.h"
#include "AIInterfaces/InterpreterEntryFactories.h"
#include "game/KVPlayer.h"
#include "session/server/ServerRuleHooks.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

using namespace vesk::tyr3;
using namespace vesk::tyr3::ai;

namespace
{
using AiRegistryTest = aitest::AiFixture;

// Global because the registry, not the test, creates and deletes the entry, so there is no object
// of the test's own to count with.
int triggersMade = 0;
int triggersDeleted = 0;

struct TestTrigger final : BAPInterpreterEntry
{
    TestTrigger() { ++triggersMade; }
    ~TestTrigger() override { ++triggersDeleted; }
    bool execute(BAPStatement*, IBot*, bool*, bool*) override { return true; }
    // The interpreter files the entry under this type, which is how the test finds it again.
    BAPStatementType getStatementType() const override { return BAPSTTrigger; }
};

TEST_F(AiRegistryTest, HoldsTheEntryNamesInOrderAndMakesRegisteredClasses)
{
    const std::vector<std::string>& names = AIRegistry::entryNames();
    ASSERT_EQ(names.size(), 38u);
    EXPECT_EQ(names.front(), "TankMoveTo");
    EXPECT_EQ(names[13], "PlaneRoll");
    EXPECT_EQ(names[22], "Trigger");
    EXPECT_EQ(names[23], "TriggerContinously");
    EXPECT_EQ(names.back(), "InfoWrapper");
    AIRegistry* registry = AIRegistry::getInstance();
    ASSERT_NE(registry, nullptr);
    for (const std::string& name : names)
    {
        EXPECT_TRUE(registry->hasEntryName(name)) << name;
        // Only the names whose class has landed (PlaneRoll is made by PlaneResetControls's).
        const bool landed = findInterpreterEntryFactory(name == "PlaneRoll" ? "PlaneResetControls" : name) != nullptr;
        // A listed name may have no factory yet; the registry then knows the name but answers null
        // for its entry.
        EXPECT_EQ(registry->getEntry(name) != nullptr, landed) << name;
    }

    triggersMade = triggersDeleted = 0;
    // A new factory takes effect with the next registry, hence the AI.reset that follows. The call
    // returns the factory it replaces, which is put back at the end so that later registries in
    // this process do not make the test's entry.
    const InterpreterEntryFactory previous =
        registerInterpreterEntryFactory("Trigger", [] { return (BAPInterpreterEntry*)new TestTrigger; });
    EXPECT_EQ(line("AI.reset"), "AI reseted.");
    EXPECT_EQ(triggersMade, 1) << "made once by the registry's constructor";
    BAPInterpreterEntry* trigger = AIRegistry::getInstance()->getEntry("Trigger");
    ASSERT_NE(trigger, nullptr);

    lines("aiSettings.setNVehiclesTypes 1\naiSettings.setVehicle 0 kv_soldier");
    AIRegistry::getInstance()->addInterpreterEntry("kv_soldier", "Trigger");
    // An unknown vehicle and, in the next call, an unknown entry name are passed over without
    // disturbing what is already filed.
    AIRegistry::getInstance()->addInterpreterEntry("nobody", "Trigger");
    AIRegistry::getInstance()->addInterpreterEntry("kv_soldier", "NoSuchEntry");
    // The same pointer as in the registry: the interpreter refers to the entry and does not make
    // its own.
    EXPECT_EQ(aiSettingsObject()->getInterpreter(0)->getEntry(BAPSTTrigger, BLLLight), trigger);

    EXPECT_EQ(line("AI.kill"), "AI shut down.");
    // Filed in two places but deleted once, so the entry has a single owner. The trigger pointer
    // is no longer valid from here.
    EXPECT_EQ(triggersDeleted, 1) << "deleted by the shutdown";
    registerInterpreterEntryFactory("Trigger", previous);
}

// The steps share one AI, so their order matters: a value set early is read again after a second
// init, after a reset and after a kill to see which of them keeps it.
TEST_F(AiRegistryTest, LifeCycleCommandsAnswerAndCleanUp)
{
    EXPECT_EQ(getAIMain(), nullptr) << "no main object before AI.init";
    EXPECT_FALSE(kv::session::serverRuleHooks().aiActive());
    EXPECT_EQ(line("AI.aiSystemQuotient"), "Unknown object or method!") << "no main object yet";
    {
        testsupport::LogCapture log;
        line("AI.init 0");
        EXPECT_TRUE(log.contains("AIMain initiated."));
    }
    AIMain* first = getAIMain();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isInitiated());
    EXPECT_TRUE(kv::session::serverRuleHooks().aiActive()) << "the AI's hooks are in";
    // Set before the second init so that reading 0.5 afterwards shows that the running AI kept its
    // values.
    line("AI.aiSystemQuotient 0.5");
    line("AI.init 1");
    EXPECT_EQ(getAIMain(), first) << "a second init changes nothing";
    EXPECT_EQ(line("AI.aiSystemQuotient"), "0.5");
    // 1.5 is refused and the old value stays, with no clamping to a limit.
    line("AI.aiSystemQuotient 1.5");
    EXPECT_EQ(line("AI.aiSystemQuotient"), "0.5");
    // Each share is divided by the sum: 3 / (3 + 1) = 0.75 for the bots and 1 / (3 + 1) = 0.25 for
    // the strategic AI. Two zeros have no sum to divide by, and the earlier shares stay.
    line("AI.setAISystemComponentsQuotient 3 1");
    EXPECT_DOUBLE_EQ(first->getBotManagerQuotient(), 0.75);
    line("AI.setAISystemComponentsQuotient 0 0");
    EXPECT_EQ(line("AI.getBotManagerQuotient"), "0.75") << "the two shares are answered";
    EXPECT_EQ(line("AI.getSAIQuotient"), "0.25");
    EXPECT_EQ(line("AI.getBotCount"), "0");
    EXPECT_EQ(line("AI.getNumberOfActiveBots"), "0");
    EXPECT_EQ(line("AI.getNumberOfDeactivedBots"), "0");
    // The sign is dropped, so -2 reads back as 2.
    line("AI.botStatisticUpdateSpeed -2");
    EXPECT_EQ(line("AI.botStatisticUpdateSpeed"), "2");
    line("AI.saiMapXDimension 64");
    EXPECT_EQ(line("AI.saiMapXDimension"), "64");
    line("AI.saiEnable 1");
    EXPECT_EQ(line("AI.saiEnable"), "1");
    EXPECT_EQ(line("AI.getActiveStrategy 1"), "0");
    // Without a strategic AI the list is "0"; once the side has one that holds no strategy, the
    // answer is an empty string.
    EXPECT_EQ(line("AI.listSAIStrategies 1"), "0");
    line("AI.createSAI");
    EXPECT_EQ(first->getStrategicAI(1), nullptr) << "no sides set up";
    lines("aiSettings.setNSides 2");
    line("AI.createSAI");
    ASSERT_NE(first->getStrategicAI(1), nullptr);
    ASSERT_NE(first->getStrategicAI(2), nullptr);
    // Sides count from 1, so two sides fill 1 and 2 and leave 0 empty.
    EXPECT_EQ(first->getStrategicAI(0), nullptr);
    EXPECT_NE(first->getStrategicAI(1)->getMap(), nullptr);
    EXPECT_EQ(line("AI.getActiveStrategy 1"), "0");
    EXPECT_EQ(line("AI.listSAIStrategies 1"), "");
    EXPECT_EQ(line("AI.getStrategyHeat 0 1"), line("AI.getStrategyHeat 5 7"));
    // A strategy of the manager joins the side's strategic AI; unknown names and sides change nothing.
    lines("aiStrategy.createStrategy Rush\nAI.addSAIStrategy 1 Rush\nAI.addSAIStrategy 2 Nobody\n"
          "AI.addSAIStrategy 7 Rush\nAI.addSAIStrategy -1 Rush");
    EXPECT_EQ(line("AI.listSAIStrategies 1"), "0 Rush\n");
    EXPECT_EQ(line("AI.listSAIStrategies 2"), "");
    EXPECT_TRUE(first->resetStrategicAI());

    players().createPlayer(kv::game::KVPlayer::ClassId, "Alpha", -1);
    lines("aiSettings.setNBehaviours 4");
    struct BotCase
    {
        const char* line;
        const char* answer;
    };
    // No bot comes out of these commands. The failing adds answer -1 even for Alpha, who exists as
    // a player, and the kill commands repeat the name or id they did not find.
    const BotCase bots[] = {
        {"AI.addBot Alpha 3 default standard NoEquipment", "-1"},
        {"AI.addBot Alpha 1 default standard NoEquipment", "-1"},
        {"AI.addBot Nobody 1 default standard NoEquipment", "-1"},
        {"AI.addUnspawnedBot Alpha 1 default standard", "-1"},
        {"AI.killBotName x", "Failed to find bot with name: x. Check caps."},
        {"AI.killBotId 7", "Failed to find bot with id: 7."},
        {"AI.deactivateBot 3", "0"},
    };
    for (const BotCase& c : bots)
        EXPECT_EQ(line(c.line), c.answer) << c.line;

    // A reset removes the main object and its hooks but leaves AI.init available. The kill further
    // down also takes the settings, the registry and the handle table, after which even AI.init is
    // unknown until another reset rebuilds them.
    EXPECT_EQ(line("AI.reset"), "AI reseted.");
    EXPECT_EQ(getAIMain(), nullptr);
    EXPECT_EQ(line("AI.getBotCount"), "Unknown object or method!") << "no bot manager until init";
    EXPECT_FALSE(kv::session::serverRuleHooks().aiActive());
    EXPECT_EQ(line("AI.addBot Alpha 1 default standard NoEquipment"), "-1") << "until the next init";
    line("AI.init 0");
    EXPECT_NE(getAIMain(), nullptr);
    // The 0.5 set earlier went with the old main object.
    EXPECT_EQ(line("AI.aiSystemQuotient"), "0.2") << "the new main object starts from its defaults";

    EXPECT_EQ(line("AI.kill"), "AI shut down.");
    EXPECT_EQ(getAIMain(), nullptr);
    EXPECT_EQ(line("AI.getBotCount"), "Unknown object or method!");
    EXPECT_EQ(AIRegistry::getInstance(), nullptr);
    EXPECT_EQ(getAISettings(), nullptr);
    EXPECT_EQ(aiHandleTable(), nullptr);
    EXPECT_EQ(line("aiSettings.showAISettings"), "Unknown object or method!") << "no settings after a kill";
    EXPECT_EQ(line("AI.init 0"), "Unknown object or method!");
    // Kill and reset have to answer without any AI objects, as they do here one after the other.
    EXPECT_EQ(line("AI.kill"), "AI shut down.") << "twice";
    EXPECT_EQ(line("AI.reset"), "AI reseted.") << "after a kill";
    EXPECT_NE(AIRegistry::getInstance(), nullptr);
    EXPECT_NE(aiHandleTable(), nullptr);
    EXPECT_EQ(line("aiSettings.getViewDistance"), "600");
}
} // namespace
