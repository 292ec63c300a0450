// Our own template and level scripts run, are written back by the script writers and
// run again in a fresh process: each time the text comes back unchanged.
#include "WorldTestSupport.h"

#include "console/Console.h"
#include "console/IConsole.h"
#include "io/IoStartup.h"
#include "io/MemoryStream.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"
#include "world/BundleTemplate.h"
#include "world/IObject.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

using namespace vesk::tyr3;
using namespace vesk::tyr3::world;

namespace
{
constexpr const char* ChildDirVariable = "KV_WORLD_ROUND_TRIP_DIR";

std::string readWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The scripts' text after running: every template in creation order, then every saved
// object of the level in id order.
struct WrittenBack
{
    std::string templates;
    std::string level;
    std::vector<std::string> complaints;
};

class ScriptRoundTrip : public worldtest::WorldFixture
{
protected:
    ScriptRoundTrip()
    {
        savedConsole = io::currentConsole;
        io::currentConsole = &console;
        setBundleActiveChildIndex(0);
        setBundleVariantCounter(1);
        // The constants the io and physics modules publish at their start-up.
        for (u32 value = 0; value <= 52; ++value)
            if (const char* name = io::playerInputConstantName(value))
                console.setConstant(name, std::to_string(value));
        for (const GripName& grip : GripNames)
            if (grip.value != 128) console.setConstant(grip.name, std::to_string(grip.value));
    }
    ~ScriptRoundTrip() override
    {
        io::currentConsole = savedConsole;
        setBundleActiveChildIndex(0);
        setBundleVariantCounter(1);
    }

    // Runs the lines one by one; a line the console refuses is a complaint.
    void run(const std::string& script, std::vector<std::string>& complaints)
    {
        std::istringstream lines(script);
        std::string line;
        while (std::getline(lines, line))
        {
            std::string result;
            console.executeLine(line, result, io::ConsoleAccess::Total);
            if (result.rfind("Unknown", 0) == 0 || result.find("rror") != std::string::npos)
                complaints.push_back(line + " -> " + result);
        }
    }

    static std::string printed(IBase* thing)
    {
        io::MemoryStream* out = io::newMemoryStream();
        auto* writer = queryInterfaceAs<IConScriptWriter>(thing);
        std::string text;
        if (writer && writer->printScript(out))
            text.assign(reinterpret_cast<const char*>(out->getBuffer()), out->getSize());
        out->release();
        return text;
    }

    WrittenBack runAndWriteBack(const std::string& templateScript, const std::string& levelScript)
    {
        WrittenBack back;
        testsupport::LogCapture quiet; // objects are built without physics and armour here
        run(templateScript, back.complaints);
        run(levelScript, back.complaints);
        // Objects created without a position are placed before the manager's camera, which
        // brings its template.
        for (IObjectTemplate* t : templates().getTemplates())
            if (t->getName() != "ObjectManagerCamera") back.templates += printed(t);
        for (const auto& [id, o] : *manager().getObjects())
            if ((o->flags & ObjectFlags::IsSaveable) && !o->getParent()) back.level += printed(o);
        return back;
    }

    io::Console console;
    io::IConsole* savedConsole = nullptr;
};

TEST_F(ScriptRoundTrip, ScriptsComeBackAsWrittenHereAndInAFreshProcess)
{
    const std::string dataDir = std::string(KV_TEST_DATA_DIR) + "/world/";
    const std::string objects = readWholeFile(dataDir + "objects.con");
    const std::string level = readWholeFile(dataDir + "StaticObjects.con");
    ASSERT_FALSE(objects.empty());
    ASSERT_FALSE(level.empty());

    const WrittenBack here = runAndWriteBack(objects, level);
    EXPECT_TRUE(here.complaints.empty()) << ::testing::PrintToString(here.complaints);
    EXPECT_EQ(here.templates, objects);
    EXPECT_EQ(here.level, level);
    // The saved tank was built with its three parts, the wheel the first numbered variant.
    IObject* tank = manager().findObjectByName("tank1");
    ASSERT_NE(tank, nullptr);
    std::vector<std::string> parts;
    for (IObject* child = tank->getFirstChild(); child; child = child->getNextSibling())
        parts.push_back(child->getTemplate()->getName());
    EXPECT_EQ(parts, (std::vector<std::string>{"hull", "tank_turret", "wheel2"}));

    // A fresh process runs what was written and writes it back once more.
    testsupport::TempDir dir("kv-world-roundtrip");
    dir.write("objects.con", here.templates);
    dir.write("StaticObjects.con", here.level);
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string filter = "--gtest_filter=ScriptRoundTripChild.*";
    const std::string variable = std::string(ChildDirVariable) + "=" + dir.path();
    std::vector<char*> env;
    // Without this run's sharding, which would hand the child's one case to another shard.
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "GTEST_", 6) != 0) env.push_back(*e);
    env.push_back(const_cast<char*>(variable.c_str()));
    env.push_back(nullptr);
    char* argv[] = {const_cast<char*>(self.c_str()), const_cast<char*>(filter.c_str()), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv, env.data()), 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
    EXPECT_EQ(dir.read("objects.out"), here.templates);
    EXPECT_EQ(dir.read("StaticObjects.out"), here.level);
}

// The fresh process's half: runs the scripts of the folder it is given and writes back.
using ScriptRoundTripChild = ScriptRoundTrip;

TEST_F(ScriptRoundTripChild, RunsTheScriptsOfItsFolder)
{
    const char* dir = std::getenv(ChildDirVariable);
    if (!dir) GTEST_SKIP() << "run by ScriptRoundTrip in a process of its own";
    const std::string base = std::string(dir) + "/";
    const WrittenBack back =
        runAndWriteBack(readWholeFile(base + "objects.con"), readWholeFile(base + "StaticObjects.con"));
    EXPECT_TRUE(back.complaints.empty()) << ::testing::PrintToString(back.complaints);
    std::ofstream(base + "objects.out", std::ios::binary) << back.templates;
    std::ofstream(base + "StaticObjects.out", std::ios::binary) << back.level;
}
} // namespace
