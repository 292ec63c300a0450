#include "ai/AIModule.h"

#include "KVMainNewRend/ModuleList.h"
#include "ai/AILifecycle.h"
#include "ai/AITemplateManagers.h"
#include "ai/DummyObject.h"
#include "ai/console/AIConsoleMethods.h"
#include "ai/console/AIWordTypes.h"
#include "ai/pathfinding/TerrainRoadMap.h"
#include "console/ConsoleRegistry.h"
#include "tools/editor/Editor.h"
#include "world/ObjectTemplateManager.h"

#include <new>

namespace vesk::tyr3::ai
{
KV_MODULE_CLASS_LIST(aiClasses)

world::IObject* DummyObjectTemplate::createObject()
{
    return new (std::nothrow) DummyObject(this);
}

namespace
{
KV_REGISTER_CLASS(aiClasses, DummyObjectTemplate, DummyObjectTemplate::ClassId, "vesk.kv.ai.DummyObject");

// After the game's own object classes in their slot.
constexpr int AfterGameObjects = 100;

bool aiModuleInit()
{
    startAI();
    registerAIWordTypes();
    // The registry keeps descriptors until it goes: entered once per process.
    static const bool registered = []
    { return io::consoleRegistry().registerMethods(aiConsoleMethods()), true; }();
    if (world::ObjectTemplateManager* templates = world::objectTemplateManager())
        templates->registerTypeName(DummyObjectTemplate::ClassId, "DummyObject");
    // The editor's used-template collection copies the AI's template scripts too.
    static const bool scriptsListed = (tool::addTemplateScriptSource(&listAITemplateScriptFiles), true);
    registerTerrainRoadMap();
    return registered && scriptsListed;
}

const bool aiModuleInstalled = []
{
    kv::installModule(kv::ModuleSlot::GameObjects, aiModule(), AfterGameObjects);
    return true;
}();
} // namespace

ClassModule* aiModule()
{
    static ClassModule* module = new StandardClassModule(aiClasses(), &aiModuleInit);
    return module;
}
} // namespace vesk::tyr3::ai
