/*
 * Brings up the world for the tests and gives them short ways to its managers. startWorld and
 * startWorldIo each do their work once per process, while WorldFixture starts the world before a
 * test and empties both managers after it. Modules and singletons therefore live on from test to
 * test, and only objects and templates are removed.
 */
#include "WorldTestSupport.h"

#include "foundation/Allocator.h"
#include "foundation/ClassRegistry.h"
#include "foundation/MemoryPool.h"
#include "io/FileManager.h"
#include "io/IoModules.h"
#include "io/Win32FileSystem.h"
#include "world/WorldConsoleModule.h"

using namespace vesk::tyr3;
using namespace vesk::tyr3::world;

namespace worldtest
{
namespace
{
KV_MODULE_CLASS_LIST(testTemplateClasses)
KV_REGISTER_CLASS(testTemplateClasses, TestBoxTemplate, TestBoxClassId, "test.world.ObjectTemplate.TestBox");
KV_REGISTER_CLASS(testTemplateClasses, TestLeafTemplate, TestLeafClassId,
                  "test.world.ObjectTemplate.TestLeaf");
} // namespace

IObject* TestBoxTemplate::createObject()
{
    return new (std::nothrow) PlayerObject(this);
}
IObject* TestLeafTemplate::createObject()
{
    return new (std::nothrow) ObjectStandard(this);
}

void startWorld()
{
    // The initialiser of a local static runs once, so later calls do nothing. Its order matters:
    // modules are registered before the singletons are created from their classes, and type names
    // are added last because they need the template manager to exist.
    static const bool started = []
    {
        ClassRegistry& registry = classRegistry();
        registry.registerModule(memoryModule());
        registry.setDefaultClass(MemoryPool::IID, StandardMemoryPool::ClassId);
        registry.registerModule(worldModule());
        registry.registerModule(worldTemplatesModule());
        registry.registerModule(worldConsoleModule());
        // Never deleted, so the module stays valid for the registry until the process ends.
        static StandardClassModule* testModule = new StandardClassModule(testTemplateClasses());
        registry.registerModule(testModule);
        registry.createSingletons();
        worldModule()->init();
        worldTemplatesModule()->init();
        worldConsoleModule()->init();
        objectTemplateManager()->registerTypeName(TestBoxClassId, "TestBox");
        objectTemplateManager()->registerTypeName(TestLeafClassId, "TestLeaf");
        return true;
    }();
    (void)started;
}

void startWorldIo()
{
    static const bool done = []
    {
        classRegistry().registerModule(io::ioCoreModule());
        classRegistry().registerModule(io::ioClassModule());
        return true;
    }();
    (void)done;
}

void installTestFiles(const std::string& dir, const std::string& userDir)
{
    startWorldIo();
    RefPtr<io::FileManager> files(classRegistry().create<io::FileManager>(io::FileManager::ClassId));
    RefPtr<io::Win32FileSystem> root(
        classRegistry().create<io::Win32FileSystem>(io::Win32FileSystem::ClassId));
    // A failed assertion returns from this function, leaving the current file manager as it was.
    ASSERT_TRUE(files && root);
    root->setBaseDirectory(dir);
    if (!userDir.empty()) root->setUserDirectory(userDir);
    files->setRoot(root.get());
    io::setFileManager(files.get());
}

ObjectManager& manager()
{
    // The cast gives tests the concrete manager's methods. It is unchecked and needs startWorld to
    // have run.
    return *static_cast<ObjectManager*>(objectManager());
}
ObjectTemplateManager& templates()
{
    return *objectTemplateManager();
}

WorldFixture::WorldFixture()
{
    startWorld();
}

WorldFixture::~WorldFixture()
{
    // Objects go before templates, as an object can still refer to the template it was made from.
    manager().removeAllObjects();
    templates().removeAllTemplates();
}

PlayerObject* WorldFixture::makeObject(const std::string& name)
{
    // Yields null when the world pool has no memory to give, so the name is set only on a made
    // object.
    auto* o = new (std::nothrow) PlayerObject(nullptr);
    if (o && !name.empty()) o->setName(name);
    return o;
}
} // namespace worldtest
