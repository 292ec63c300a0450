/*
 * Drives the physics settings through console lines and compares the reply text or the state of
 * the physics system. The fixture makes its own console the current one for the length of a test,
 * and line() runs a command with total access and returns its reply.
 */
#include "PhysicsTestSupport.h"

#include "console/Console.h"
#include "console/ConsoleMethod.h"
#include "console/IConsole.h"
#include "world/physics/PhysicsModule.h"

using namespace vesk::tyr3;
using namespace vesk::tyr3::world;

namespace
{
class PhysicsConsoleTest : public physicstest::PhysicsFixture
{
protected:
    PhysicsConsoleTest()
    {
        savedConsole = io::currentConsole;
        io::currentConsole = &console;
    }
    // Puts the former console back, because the pointer would otherwise outlive the console member
    // it points to.
    ~PhysicsConsoleTest() override { io::currentConsole = savedConsole; }

    std::string line(const std::string& text)
    {
        std::string result;
        console.executeLine(text, result, io::ConsoleAccess::Total);
        return result;
    }

    io::Console console;
    io::IConsole* savedConsole = nullptr;
};

TEST_F(PhysicsConsoleTest, PropertiesReadAndSetThePhysicsSystem)
{
    EXPECT_EQ(line("Physics.gravity"), "-14.73");
    EXPECT_EQ(line("Physics.airDensityZeroAtHeight"), "1000");
    EXPECT_EQ(line("Physics.wind"), "0/0/0");
    line("Physics.wind 1/0/2");
    EXPECT_EQ(line("Physics.wind"), "1/0/2");
    line("Physics.gravity -9.82");
    EXPECT_FLOAT_EQ(system().getGravity(), -9.82f);
    line("Physics.airDensityZeroAtHeight 2500");
    EXPECT_FLOAT_EQ(system().getAirDensityZeroAtHeight(), 2500.0f);
    line("Physics.gravity notanumber"); // refused: the setting stays
    EXPECT_FLOAT_EQ(system().getGravity(), -9.82f);
}

TEST_F(PhysicsConsoleTest, ListPropertiesNamesEachRootWithGeometry)
{
    SimpleObjectTemplate* t = makeTemplate("crate", physicstest::MobileBodyFlags);
    t->getSettings().mass = 2.0f;
    makeBody(t, Vec3(), Vec3(0.5f, 0.5f, 0.5f));
    const std::string text = line("Physics.listProperties");
    // rfind with position 0 tests that the text starts with this block. Half extents of 0.5 are
    // listed as a full size of 1.
    EXPECT_EQ(text.rfind("crate\nsize:    X:1.000000 Y:1.000000 Z:1.000000\n", 0), 0u) << text;
    EXPECT_NE(text.find("mass:  2.000000\n"), std::string::npos) << text;
}

TEST_F(PhysicsConsoleTest, GripConstantsArePublishedByThePhysicsModule)
{
    io::IConsole* savedMain = io::mainConsole;
    // The module publishes its constants to the main console, so the test console takes that place
    // during the start and hands it back at once.
    io::mainConsole = &console;
    EXPECT_TRUE(physics::startPhysicsModule()); // the pools exist: only the constants again
    io::mainConsole = savedMain;
    EXPECT_EQ(line("ObjectTemplate.grip c_PGFStaticFriction"), "Unknown constant c_PGFStaticFriction!");
    SimpleObjectTemplate* t = makeTemplate("wheel", physicstest::MobileBodyFlags);
    // makeTemplate() leaves the new template as the one that ObjectTemplate lines act on; an empty
    // reply means the constant was known.
    EXPECT_EQ(line("ObjectTemplate.grip c_PGFRollGrip"), "");
    EXPECT_EQ(t->getGrip(), GripFlags::RollGrip);
    line("ObjectTemplate.grip c_PGFEngineDummyGrip");
    EXPECT_EQ(t->getGrip(), GripFlags::EngineDummyGrip);
}
} // namespace
