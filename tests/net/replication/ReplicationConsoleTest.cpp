// The registry's settings on the console object "Game", and the registry as the world's
// prediction-mode holder and the level loader's reset.
#include "ReplicationFakes.h"

#include "console/Console.h"
#include "console/ConsoleRegistry.h"
#include "net/replication/GhostManager.h"
#include "net/replication/NetStreamConnection.h"

#include <string>

using namespace reptest;

namespace
{
// Console members are registered once per process, not once per test: the local static runs its
// initialiser on the first call, and later fixtures find it done.
void registerConsoleMembers()
{
    static const bool registered = []
    {
        world::registerNetworkableConsoleTypes();
        io::consoleRegistry().registerMethods(world::networkableConsoleMethods());
        return true;
    }();
    (void)registered;
}

// Puts its own console in place as the current one for a test and restores the previous pointer
// afterwards.
class ReplicationConsoleTest : public RegistryFixture
{
protected:
    ReplicationConsoleTest()
    {
        registerConsoleMembers();
        saved = io::currentConsole;
        io::currentConsole = &console;
    }
    ~ReplicationConsoleTest() override
    {
        io::currentConsole = saved;
        // This switch lives outside the registry, so a new registry does not reset it and the next
        // test would inherit the change.
        setUseAutoPingAdjust(true);
    }
    // Runs one line with total access and returns the console's answer. A bare member name reads
    // the value, a name followed by a value writes it.
    std::string line(const std::string& text)
    {
        std::string result;
        console.executeLine(text, result, io::ConsoleAccess::Total);
        return result;
    }

    io::Console console;
    io::IConsole* saved = nullptr;
};

TEST_F(ReplicationConsoleTest, TheSettingsReadAndWriteTheRegistry)
{
    EXPECT_EQ(line("Game.interpolationTime"), "100");
    EXPECT_EQ(line("Game.extrapolationTime"), "1200");
    EXPECT_EQ(line("Game.dumpNetworkDebugStats"), "0");
    line("Game.interpolationTime 250");
    line("Game.extrapolationTime 300");
    line("Game.dumpNetworkDebugStats 1");
    // Read from the registry's own fields, which shows that the console holds no copy.
    EXPECT_EQ(registry->interpolationTime, 250u);
    EXPECT_EQ(registry->extrapolationTime, 300u);
    EXPECT_TRUE(registry->dumpNetworkDebugStats);

    // The mode is shown and set by its enumerator's name, not by a number.
    EXPECT_EQ(line("Game.globalPredictionMode"), "PMLinear");
    line("Game.globalPredictionMode PMUsePhysics");
    EXPECT_EQ(registry->globalPredictionMode, world::PredictionMode::PMUsePhysics);

    line("Game.useAutoPingAdjust 0");
    EXPECT_FALSE(getUseAutoPingAdjust());
}

TEST_F(ReplicationConsoleTest, WithoutTheRegistryTheSettingsAreNotThere)
{
    // The members of the registry vanish with it, while the ping switch, kept elsewhere, still
    // answers.
    destroyNetworkableDescriptorManager();
    EXPECT_EQ(line("Game.interpolationTime"), "Unknown object or method!");
    EXPECT_EQ(line("Game.globalPredictionMode"), "Unknown object or method!");
    EXPECT_EQ(line("Game.useAutoPingAdjust"), "1") << "a switch of the stream sets";
}

TEST_F(ReplicationConsoleTest, TheLevelLoaderResetEmptiesTheRegistry)
{
    // Gives the reset something to remove. Afterwards the map is empty and automatic ids start
    // again from the first.
    registry->registerNetworkable(freeStanding(-1.0f));
    kv::game::levelNetworkables().reset();
    EXPECT_TRUE(registry->getDescriptorMap().empty());
    EXPECT_EQ(registry->getNextId(), NetworkableDescriptorManager::FirstAutomaticId);

    destroyNetworkableDescriptorManager();
    kv::game::levelNetworkables().reset(); // the stand-in again
    EXPECT_EQ(world::globalPredictionModeHolder(), nullptr);
}
TEST_F(ReplicationConsoleTest, TheDeltasPerBaselineAreAConsoleVariable)
{
    EXPECT_EQ(line("Game.numDeltasPerBaseLine"), "5");
    line("Game.numDeltasPerBaseLine 9");
    EXPECT_EQ(getNumDeltasPerBaseLine(), 9u);
    // Put back by hand, because the fixture's destructor does not restore this setting.
    setNumDeltasPerBaseLine(GhostManager::DefaultDeltasPerBaseline);
}
} // namespace
