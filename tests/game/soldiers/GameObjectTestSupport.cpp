#include "GameObjectTestSupport.h"

#include "SoundGroupSupport.h"
#include "support/LogCapture.h"

#include "foundation/ClassRegistry.h"
#include "game/classes/KVClassModule.h"
#include "io/FileManager.h"
#include "io/IoStartup.h"
#include "io/ScriptFiles.h"
#include "io/Win32FileSystem.h"
#include "world/IObjectManager.h"
#include "world/ObjectTemplate.h"
#include "world/ObjectTemplateManager.h"
#include "world/physics/PhysicsModule.h"
#include "world/physics/VehiclePhysicsModule.h"

namespace gameobjecttest
{
namespace
{
// Before any fixture starts the world: the physics modules must be registered before the
// world's singletons are created, so that objects get their physics nodes.
class GameObjectEnvironment final : public ::testing::Environment
{
public:
    void SetUp() override
    {
        ClassRegistry& registry = classRegistry();
        registry.registerModule(world::physics::physicsModule());
        registry.registerModule(world::vehiclePhysicsModule());
        geomtest::startGeometry();
        world::physics::physicsModule()->init();
        world::vehiclePhysicsModule()->init();
        registry.registerModule(kv::game::kvClassModule());
        // Soldiers take their sound parts from the sound pool, as in the program.
        soundtest::ensureSoundMemoryPool();
    }
};
[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new GameObjectEnvironment);
} // namespace

GameObjectFixture::GameObjectFixture()
{
    // Constants go to the main console: ours while the test runs (set by the base).
    kv::game::kvClassModule()->init();
    io::defineIoConsoleConstants();
}

GameObjectFixture::~GameObjectFixture()
{
    // Objects read their templates while they go: objects first.
    if (world::IObjectManager* m = world::objectManager())
    {
        m->setActiveObject(nullptr);
        m->removeAllObjects();
    }
    if (world::ObjectTemplateManager* m = world::objectTemplateManager())
    {
        m->setActiveTemplate(nullptr);
        m->removeAllTemplates();
    }
}

std::string GameObjectFixture::lines(const std::vector<std::string>& text)
{
    std::string result;
    for (const std::string& l : text)
        result = line(l);
    return result;
}

void GameObjectFixture::useShippedData()
{
    geomtest::useShippedDataFiles();
}

void GameObjectFixture::runText(const std::string& text)
{
    std::string scratch;
    console.execute(text + "\n", scratch, false, false, false, false, true);
}

bool GameObjectFixture::runShipped(const std::string& path)
{
    std::string result;
    return console.run(path, io::ScriptArguments{}, result);
}

world::IObjectTemplate* GameObjectFixture::findTemplate(const std::string& name)
{
    world::ObjectTemplateManager* m = world::objectTemplateManager();
    return m ? m->findTemplate(name) : nullptr;
}

std::vector<std::string> GameObjectFixture::loadSampleSoldier()
{
    useShippedData();
    testsupport::LogCapture log;
    if (!runShipped("Animations/Soldier/SoldierStates.con")) return {"no sample soldier states"};
    if (!runShipped("Objects/Soldiers/Soldier.con")) return {"no sample soldier"};
    return log.texts();
}

std::string GameObjectFixture::scriptOf(world::IObjectTemplate* t)
{
    std::string text;
    if (auto* o = dynamic_cast<world::ObjectTemplate*>(t)) o->appendScript(text);
    return text;
}

world::IObject* GameObjectFixture::makeObject(world::IObjectTemplate* t)
{
    // The object manager holds every object made; the base fixture empties it.
    return t ? t->createObject() : nullptr;
}
} // namespace gameobjecttest
