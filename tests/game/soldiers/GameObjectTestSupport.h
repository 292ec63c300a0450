// The game object tests' fixture: the animation fixture (world, geometry, a file manager
// over a temporary folder, an empty state machine) with the game's class module started,
// helpers to read the shipped data instead, and the object templates removed after each
// test.
#pragma once

#include "AnimationTestSupport.h"
#include "world/IObject.h"
#include "world/IObjectTemplate.h"

#include <string>
#include <vector>

namespace gameobjecttest
{
using namespace vesk::tyr3;

class GameObjectFixture : public geomtest::AnimationFixture
{
protected:
    GameObjectFixture();
    ~GameObjectFixture() override;

    // Runs console lines in order; the result of the last.
    std::string lines(const std::vector<std::string>& text);
    // Reads the shipped data folder and runs scripts from files there.
    void useShippedData();
    // Runs script text as a script file would run.
    void runText(const std::string& text);
    // Runs a shipped script; false when it does not run.
    bool runShipped(const std::string& path);
    // Reads the shipped data and runs the sample soldier's states and template ("kv_soldier");
    // the error lines logged on the way.
    std::vector<std::string> loadSampleSoldier();
    // The template of that name, or null.
    world::IObjectTemplate* findTemplate(const std::string& name);
    // The template's script text (what printScript writes).
    std::string scriptOf(world::IObjectTemplate* t);
    // An object of the template, or null; removed with the world's objects afterwards.
    world::IObject* makeObject(world::IObjectTemplate* t);
};
} // namespace gameobjecttest
