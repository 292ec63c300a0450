/*
 * Checks what the io modules register with a class registry and publish to the console. The first
 * test enters the process-wide modules and compares the constants listed by the two consoles. The
 * fixture tests each build a registry of their own, register the three modules in it and look at
 * class ids or at the singletons made by createSingletons. Accessors such as fileManager() and
 * resourceManager() read process-wide variables, so the fixture has to release its registry and
 * reset the control map creators before the next test runs.
 */
#include "IoTestSupport.h"

#include "io/CacheManager.h"
#include "io/FileManager.h"
#include "io/InputDeviceManager.h"
#include "io/IoStartup.h"
#include "io/ResourceManager.h"

#include "console/IConsole.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>

using namespace iotest;

namespace
{
// Parses the console listing, one constant a line, into a map from name to value text. A name
// listed twice would keep its last value and count once in size().
std::map<std::string, std::string> constantsOf(IConsole* console)
{
    std::map<std::string, std::string> values;
    std::istringstream lines(console->listConstants("c_"));
    std::string name, value;
    while (lines >> name >> value)
    {
        values[name] = value;
        std::string rest;
        // Reading to the line's end matters: left in the stream, the extra number would be taken
        // as the next name and shift every later pair.
        std::getline(lines, rest); // a level number, when not 0
    }
    return values;
}

TEST(IoStartup, CoreInitPublishesTheConstantsInBothConsoles)
{
    ASSERT_TRUE(enterIoModulesOnce());
    auto main = constantsOf(mainConsole);
    auto remote = constantsOf(remoteConsoleConsole);
    EXPECT_EQ(main.size(), 109u);
    EXPECT_EQ(main, remote);
    const std::pair<const char*, const char*> expected[] = {
        {"c_Debug", "0"},
        {"c_Win32", "1"},
        {"c_DTError", "4"},
        {"c_CMMinFallTime", "0.001"},
        {"c_CMNonRepetive", "10000"},
        {"c_CMPushAndHold", "0"},
        {"c_totalAccess", "3"},
        {"c_GIMenu", "0"},
        {"c_GICancel", "21"},
        {"c_GIToolTip", "24"},
        {"c_GINone", "39"},
        {"c_NIGhostAlways", "-1"},
        {"c_PIYaw", "0"},
        {"c_PIMenuSelect9", "22"},
        {"c_PIZoomMap", "51"},
        {"c_PINumInput", "52"},
        {"c_PINone", "52"},
        {"c_GIScript5", "11"},
        {"c_PIRadio8", "41"},
    };
    for (const auto& [name, value] : expected)
        EXPECT_EQ(main[name], value) << name;
    // The prefix test lets c_PIMenuSelect9 hold 22, while a c_GI name with 22 or 23 fails. The
    // loop above may have inserted an empty value for an absent name, which passes here but has
    // already failed there.
    for (const auto& [name, value] : main)
        EXPECT_TRUE((value != "22" && value != "23") || name.rfind("c_PI", 0) == 0)
            << name << " names a game input 22/23";
}

// A registry of the test's own, so that its singletons come and go with it.
class IoModulesTest : public ::testing::Test
{
protected:
    // Registers the modules without making any singleton; a test that needs them calls
    // createSingletons itself, after it has set its creators.
    void SetUp() override
    {
        registry = new ClassRegistry;
        registry->registerModule(ioCoreModule());
        registry->registerModule(ioClassModule());
        registry->registerModule(ioResourceModule());
    }
    void TearDown() override
    {
        registry->release(); // releases the singletons and clears their variables
        // The creators are set outside the registry, so releasing it does not undo them; left in
        // place, a test's lambda would serve the next test.
        setControlMapCreators(nullptr, nullptr);
    }
    // Holds the reference from new until TearDown gives it back with release().
    ClassRegistry* registry = nullptr;
};

TEST_F(IoModulesTest, ClassesOfTheArea)
{
    const std::pair<const char*, u32> classes[] = {
        {"vesk.tyr3.io.ControlMap.Standard", 0xc4cd20fb},
        {"vesk.tyr3.io.InputDeviceManager.Null", 0xb89556fc},
        {"vesk.tyr3.io.ResourceManager.Null", 0x67e0cefe},
        {"vesk.tyr3.io.CacheManager.Null", 0x4a07c0fe},
        {"vesk.tyr3.io.ControlMapManager.Standard", 0xc90479fb},
        {"vesk.tyr3.io.FileManager.Standard", 0x9f94b3fc},
        {"vesk.tyr3.io.FileSystem.Win32", 0xc08658fb},
        {"vesk.tyr3.io.ArchiveHandler.ZIP", 0xffb1a6fa},
        {"vesk.tyr3.io.ArchiveHandler.Flat", 0x4fffcdfe},
        {"vesk.tyr3.io.Stream.Memory", 0x80619afd},
        {"vesk.tyr3.io.Stream.Buffered", 0xffb8f1fa},
        {"vesk.tyr3.io.AsyncMultiStreamer.Standard", 0xab8d45fc},
        {"vesk.tyr3.io.ResourceManager.Standard", 0x209aecff},
        {"vesk.tyr3.io.CacheManager.Standard", 0x453855fe},
    };
    for (const auto& [name, id] : classes)
    {
        // Starts from 0 for each class, so that a failed lookup cannot match by keeping the id of
        // the class before it.
        u32 found = 0;
        EXPECT_TRUE(registry->getClassId(name, found)) << name;
        EXPECT_EQ(found, id) << name;
    }
}

TEST_F(IoModulesTest, SingletonsStartAsTheNullVariants)
{
    registry->createSingletons();
    ASSERT_TRUE(fileManager());
    ResourceManager* resources = resourceManager();
    ASSERT_TRUE(resources);
    EXPECT_EQ(resources->getMemoryLimit(), 50000u);
    // The two variants share the ResourceManager interface; answering ResourceStatistics is what
    // tells the standard one from the null one here.
    EXPECT_FALSE(resources->queryInterface(ResourceStatistics::IID)) << "the null variant";
    ASSERT_TRUE(cacheManager());
    EXPECT_FALSE(cacheManager()->createCacheFile("grass"));
    InputDeviceManager* input = inputDeviceManager();
    ASSERT_TRUE(input);
    u32 flags = 3;
    EXPECT_TRUE(input->init(flags));
    EXPECT_EQ(flags, 3u);
    EXPECT_FALSE(input->getDevice(1));
    EXPECT_EQ(input->getAvailableDevices() + input->getActiveFlags(), 0u);
    EXPECT_TRUE(input->acquire(~0u) && input->unacquire(~0u));
    // The input and replication subsystems provide these classes.
    EXPECT_FALSE(controlMapManagerInstance());
    EXPECT_FALSE(networkableInfoManagerInstance());

    // A standard resource manager replaces the null one at once.
    ASSERT_TRUE(registry->setSingletonClass("ResourceManager", ResourceManager::StandardClassId));
    // Asked for again because the pointer in resources was taken before the replacement.
    ASSERT_TRUE(resourceManager());
    EXPECT_TRUE(resourceManager()->queryInterface(ResourceStatistics::IID));
}

TEST_F(IoModulesTest, ControlMapClassesComeFromTheInputSubsystem)
{
    // Static so that the lambda can reach it without a capture.
    static IBase* made = nullptr;
    setControlMapCreators(nullptr,
                          [](u32 iid, IBase* outer) -> IBase*
                          {
                              // Answers the manager's interface without an outer object and
                              // nothing else, so made is set by that one request.
                              if (outer || iid != ControlMapManagerIID) return nullptr;
                              made = static_cast<Stream*>(
                                  new MemoryTestStream); // any object stands in for the manager
                              return made;
                          });
    registry->createSingletons();
    EXPECT_EQ(controlMapManagerInstance(), made);
    // The first creator was passed as null, so the control map class has nothing to make an
    // instance with.
    EXPECT_FALSE(registry->createInstance(ControlMapClassId, IBase::IID));
}
} // namespace
