// Constants published by code reach both consoles of the process.
#include "console/ConsoleConstants.h"
#include "console/Console.h"
#include "console/IConsole.h"

#include <gtest/gtest.h>

using namespace vesk::tyr3;
using namespace vesk::tyr3::io;

namespace
{
std::string constantsOf(IConsole* console, const std::string& prefix)
{
    return console->listConstants(prefix);
}

// Constants cannot be taken back: each test gets two fresh consoles in place of the
// process's pair and puts the pair back afterwards.
class ConsoleConstantsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        savedMain = mainConsole;
        savedRemote = remoteConsoleConsole;
        // addConsoleConstant() takes no console and works on these two globals, so swapping the
        // pointers is what directs it to the fresh pair.
        mainConsole = &freshMain;
        remoteConsoleConsole = &freshRemote;
    }
    // Runs before the fixture's members are destroyed, so the globals stop pointing at the fresh
    // consoles while these still exist.
    void TearDown() override
    {
        mainConsole = savedMain;
        remoteConsoleConsole = savedRemote;
    }

private:
    Console freshMain, freshRemote;
    IConsole* savedMain = nullptr;
    IConsole* savedRemote = nullptr;
};

TEST_F(ConsoleConstantsTest, DefinedInBothConsoles)
{
    ASSERT_NE(mainConsole, nullptr);
    ASSERT_NE(remoteConsoleConsole, nullptr);
    EXPECT_NE(mainConsole, remoteConsoleConsole);
    EXPECT_TRUE(addConsoleConstant("C_Big", "5"));
    EXPECT_EQ(constantsOf(mainConsole, "c_big"), "C_Big 5\n");
    EXPECT_EQ(constantsOf(remoteConsoleConsole, "c_big"), "C_Big 5\n");
    // Names match regardless of case, so c_big is taken by C_Big. The refused call changes neither
    // the value nor the spelling.
    EXPECT_FALSE(addConsoleConstant("c_big", "6"));
    EXPECT_EQ(constantsOf(mainConsole, "c_big"), "C_Big 5\n");
}

TEST_F(ConsoleConstantsTest, RefusesNamesWithoutPrefix)
{
    EXPECT_FALSE(addConsoleConstant("vc_x", "1"));
    // A lone c isn't enough: the prefix includes the underscore.
    EXPECT_FALSE(addConsoleConstant("c", "1"));
    EXPECT_EQ(constantsOf(mainConsole, "vc_"), "");
}

TEST_F(ConsoleConstantsTest, MainConsoleRefusalSkipsTheRemoteConsole)
{
    // Set directly on the main console, so the name is taken there and still free in the remote
    // one. The empty list below shows that the refusal came before the remote console was tried.
    mainConsole->setConstant("c_onlyMain", "1");
    EXPECT_FALSE(addConsoleConstant("c_onlyMain", "2"));
    EXPECT_EQ(constantsOf(remoteConsoleConsole, "c_onlyMain"), "");
}

TEST_F(ConsoleConstantsTest, UnsignedValues)
{
    // The largest 32-bit unsigned value must come out as 4294967295 and not as -1.
    defineConsoleConstant("c_all", 4294967295u);
    defineConsoleConstant("c_zero", 0);
    EXPECT_EQ(constantsOf(mainConsole, "c_all"), "c_all 4294967295\n");
    EXPECT_EQ(constantsOf(remoteConsoleConsole, "c_zero"), "c_zero 0\n");
}
} // namespace
