// The fixture of the level-of-detail tests: the world started, a console, a file manager
// over a temporary folder, the manager's camera object at the origin (made from a TestBox
// template named "ObjectManagerCamera"), and the process-wide switches of level of detail
// put back after each test.
#pragma once

#include "WorldTestSupport.h"

#include "console/Console.h"
#include "support/TempDir.h"
#include "world/LodInterfaces.h"

#include <string>

namespace vesk::tyr3::io
{
class FileManager;
class IConsole;
} // namespace vesk::tyr3::io

namespace worldtest
{
class LodFixture : public WorldFixture
{
protected:
    LodFixture();
    ~LodFixture() override;

    // One console line with full access: the result, or the console's message on failure.
    std::string line(const std::string& text);
    // Runs several lines as a script does.
    void lines(const std::string& text);
    bool runFile(const std::string& name);

    vesk::tyr3::world::ILodSelectorTemplateManager& lodTemplates();
    vesk::tyr3::world::IObject* camera();
    void moveCamera(const vesk::tyr3::Vec3& p);
    // A template of class TestBox under name, made by the template manager (not active).
    vesk::tyr3::world::IObjectTemplate* boxTemplate(const std::string& name);

    testsupport::TempDir tmp{"kvlod"};
    vesk::tyr3::io::Console console;

private:
    vesk::tyr3::io::IConsole* savedConsole = nullptr;
    vesk::tyr3::io::FileManager* savedFiles = nullptr;
    vesk::tyr3::io::ScriptFileRunner savedRunner = nullptr;
    float savedFactor;
    bool savedForceFirst;
    vesk::tyr3::u32 savedWorldDraw;
};
} // namespace worldtest
