// Test helpers of the effect tests: the modules the effects stand on (memory, files,
// renderer, world, physics, geometry) and the effects module registered once per process,
// and a fixture with a console of its own that removes every object and template after
// each test.
#pragma once

#include "console/Console.h"
#include "world/ObjectManager.h"
#include "world/ObjectTemplateManager.h"

#include <gtest/gtest.h>

#include <string>

namespace vesk::tyr3::world
{
class IObjectTemplate;
}

namespace effectstest
{
void startEffects();

// A console of its own for the life of the object; every object and template made
// meanwhile is removed at its end.
class EffectsSession
{
public:
    EffectsSession();
    ~EffectsSession();
    EffectsSession(const EffectsSession&) = delete;
    EffectsSession& operator=(const EffectsSession&) = delete;

    // Runs script lines one by one; answers the result of the last.
    std::string run(const std::string& lines);
    // The thing's script text, or "" when it cannot be written.
    static std::string printed(vesk::tyr3::IBase* thing);
    static vesk::tyr3::world::ObjectTemplateManager& templates();
    static vesk::tyr3::world::ObjectManager& objects();

    vesk::tyr3::io::Console console;

private:
    vesk::tyr3::io::IConsole* savedConsole = nullptr;
};

class EffectsFixture : public ::testing::Test, public EffectsSession
{
};
} // namespace effectstest
