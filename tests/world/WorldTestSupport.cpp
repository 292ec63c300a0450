#include "WorldTestSupport.h"

#include "foundation/Allocator.h"
#include "foundation/ClassRegistry.h"
#include "foundation/MemoryPool.h"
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
    static const bool started = []
    {
        ClassRegistry& registry = classRegistry();
        registry.registerModule(memoryModule());
        registry.setDefaultClass(MemoryPool::IID, StandardMemoryPool::ClassId);
        registry.registerModule(worldModule());
        registry.registerModule(worldTemplatesModule());
        registry.registerModule(worldConsoleModule());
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

ObjectManager& manager()
{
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
    manager().removeAllObjects();
    templates().removeAllTemplates();
}

PlayerObject* WorldFixture::makeObject(const std::string& name)
{
    auto* o = new (std::nothrow) PlayerObject(nullptr);
    if (o && !name.empty()) o->setName(name);
    return o;
}
} // namespace worldtest
