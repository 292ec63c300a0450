// The AI tests' fixtures: the game, session and AI modules started once, and a fresh set of
// AI singletons (no AI main object) for each test, put back fresh afterwards.
#pragma once

#include "AIInterfaces/IBehaviour.h"
#include "FakePlayers.h"
#include "ServerTestSupport.h"
#include "ai/AILifecycle.h"
#include "ai/AITemplate.h"

#include <new>
#include <string>
#include <utility>
#include <vector>

namespace aitest
{
// Registers and starts the AI module (after the game and session modules) once.
void startAiModule();

// Fresh AI singletons around each test: what the program has after its start-up.
struct FreshAI
{
    FreshAI();
    ~FreshAI();
};

class AiFixture : public worldtest::PlayerFixture
{
protected:
    AiFixture();

private:
    FreshAI fresh;
};

// The LOD manager outlives AI resets: each test of this fixture starts and ends without one.
class AiFixtureWithoutLodManager : public AiFixture
{
protected:
    AiFixtureWithoutLodManager() { vesk::tyr3::ai::destroyLODManager(); }
    ~AiFixtureWithoutLodManager() override { vesk::tyr3::ai::destroyLODManager(); }
};

// Bodies for the players of bots: each player given one controls a vehicle (with a camera)
// that carries an AI unit of a plain template. The players are taken out and the bodies
// released with the holder, which must go before the players and the AI.
class BotBodies
{
public:
    BotBodies() = default;
    BotBodies(const BotBodies&) = delete;
    BotBodies& operator=(const BotBodies&) = delete;
    ~BotBodies();
    // objectTemplate (not owned, may be null) names the body's object template; an aircraft
    // body's AI template carries the air information type.
    worldtest::FakeVehicle* give(vesk::tyr3::IPlayer* player, vesk::tyr3::world::IObjectTemplate* objectTemplate = nullptr,
                                 bool aircraft = false);
    // Information types the bodies given from now on carry besides their own.
    vesk::tyr3::u32 extraInformationTypes = 0;

private:
    vesk::tyr3::ai::AITemplate bodyTemplate{"body"};
    vesk::tyr3::ai::AITemplate aircraftTemplate{"aircraft"};
    std::vector<std::pair<vesk::tyr3::IPlayer*, worldtest::FakeVehicle*>> bodies;
};

// The template of a test body class: objects of Body under the class id.
template <vesk::tyr3::u32 ClassId, class Body> class BodyTemplate final : public worldtest::TestBoxTemplate
{
public:
    vesk::tyr3::u32 getClassId() override { return ClassId; }
    vesk::tyr3::world::IObjectTemplate* castTo(vesk::tyr3::u32 id) override
    {
        return id == ClassId ? this : TestBoxTemplate::castTo(id);
    }
    vesk::tyr3::world::IObject* createObject() override { return new (std::nothrow) Body(this); }
};

// The game's template types (vehicles, seats, soldiers) with their console members and the
// physics classes their objects use: each module is registered once (unless another test did)
// and started.
void startGameClasses();
// The renderer's classes, once: the server makes the views of its unspawned bots from them.
void startRendererClasses();
// An object of the named template at the position, initialised; null without the template.
vesk::tyr3::world::IObject* placeObject(const std::string& templateName, const vesk::tyr3::Vec3& at);

// A behaviour without a utility; it counts its deletion in *deleted when given one.
class StubBehaviour final : public vesk::tyr3::ai::IBehaviour
{
public:
    explicit StubBehaviour(int* deleted = nullptr) : deleted(deleted) {}
    ~StubBehaviour() override
    {
        if (deleted) ++*deleted;
    }
    vesk::tyr3::f32 getUtility(vesk::tyr3::ai::IBot*) override { return 0.0f; }
    vesk::tyr3::f32 getSelectedUtility(vesk::tyr3::ai::IBot*) override { return 0.0f; }
    vesk::tyr3::f32 select(vesk::tyr3::ai::IBot*) override { return 0.0f; }
    bool isDirty(vesk::tyr3::ai::IBot*) override { return false; }
    bool hasUtilityChanged(vesk::tyr3::ai::IBot*, vesk::tyr3::f32, vesk::tyr3::f32) override { return false; }
    bool needsReselection(vesk::tyr3::ai::IBot*, vesk::tyr3::f32, vesk::tyr3::f32) override { return false; }
    vesk::tyr3::ai::IBehaviour* getActiveBehaviour() override { return this; }
    void reset(vesk::tyr3::ai::IBot*) override {}

private:
    int* deleted;
};

class AiServerFixture : public servertest::ServerFixture
{
protected:
    AiServerFixture();

private:
    FreshAI fresh;
};
} // namespace aitest
