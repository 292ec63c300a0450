// Test helpers of the world tests: the world modules registered once per process, a
// template class of our own ("TestBox", class 99001) whose objects are PlayerObjects,
// and a fixture that empties the managers after each test.
#pragma once

#include "world/CompositeObject.h"
#include "world/ObjectManager.h"
#include "world/ObjectTemplate.h"
#include "world/ObjectTemplateManager.h"

#include <gtest/gtest.h>

#include <string>

namespace worldtest
{
constexpr vesk::tyr3::u32 TestBoxClassId = 99001;
constexpr vesk::tyr3::u32 TestLeafClassId = 99002;

// Registers memory and world modules, creates the singletons and runs the start-up steps.
void startWorld();
// Registers the io modules (file manager, file systems, streams) once.
void startWorldIo();
// Makes a new file manager over the local disk rooted at dir (with the per-user folder
// userDir when given) the current one.
void installTestFiles(const std::string& dir, const std::string& userDir = {});

// A template whose objects are PlayerObjects (or leaf objects for TestLeaf).
class TestBoxTemplate : public vesk::tyr3::world::ObjectTemplate
{
public:
    vesk::tyr3::u32 getClassId() override { return TestBoxClassId; }
    vesk::tyr3::world::IObjectTemplate* castTo(vesk::tyr3::u32 id) override
    {
        return id == TestBoxClassId ? this : ObjectTemplate::castTo(id);
    }
    vesk::tyr3::world::IObject* createObject() override;
};

class TestLeafTemplate : public vesk::tyr3::world::ObjectTemplate
{
public:
    vesk::tyr3::u32 getClassId() override { return TestLeafClassId; }
    vesk::tyr3::world::IObjectTemplate* castTo(vesk::tyr3::u32 id) override
    {
        return id == TestLeafClassId ? this : ObjectTemplate::castTo(id);
    }
    vesk::tyr3::world::IObject* createObject() override;
};

vesk::tyr3::world::ObjectManager& manager();
vesk::tyr3::world::ObjectTemplateManager& templates();

// Starts the world; removes every object and template afterwards.
class WorldFixture : public ::testing::Test
{
protected:
    WorldFixture();
    ~WorldFixture() override;

    static vesk::tyr3::world::ObjectManager& manager() { return worldtest::manager(); }
    static vesk::tyr3::world::ObjectTemplateManager& templates() { return worldtest::templates(); }

    // A new composite object without a template (count 1: its place in the world).
    vesk::tyr3::world::PlayerObject* makeObject(const std::string& name = {});
};
} // namespace worldtest
