/*
 * Brings up the engine modules that the effect tests need and gives each test a session with its
 * own console. The modules are started once per process, while a session swaps its console in when
 * it begins and puts the former one back when it ends. Script lines go in through run(), and
 * printed() gives an object's script text back for comparison. The managers are shared by all
 * sessions, so each one empties them at its end.
 */
#include "EffectsTestSupport.h"

#include "ENGINE/RendPCDX8/RendererModule.h"
#include "console/IConsole.h"
#include "foundation/Allocator.h"
#include "foundation/ClassRegistry.h"
#include "foundation/MemoryPool.h"
#include "game/effects/EffectsModule.h"
#include "geom/templates/GeometryModule.h"
#include "geom/templates/GeometryTemplateManager.h"
#include "io/IoModules.h"
#include "io/MemoryStream.h"
#include "world/IObject.h"
#include "world/WorldConsoleModule.h"
#include "world/physics/PhysicsModule.h"

#include <sstream>

using namespace vesk::tyr3;

namespace effectstest
{
void startEffects()
{
    // The static local runs the set-up on the first call only.
    static const bool started = []
    {
        ClassRegistry& registry = classRegistry();
        registry.registerModule(memoryModule());
        registry.setDefaultClass(MemoryPool::IID, StandardMemoryPool::ClassId);
        registry.registerModule(io::ioCoreModule());
        registry.registerModule(io::ioClassModule());
        registry.registerModule(io::ioResourceModule());
        ClassModule* modules[] = {rend::rendererModule(),          world::worldModule(),
                                  world::worldTemplatesModule(),   world::worldConsoleModule(),
                                  world::physics::physicsModule(), geom::geometryClassModule(),
                                  geom::geometrySingletonModule(), world::effectsModule()};
        for (ClassModule* m : modules)
            registry.registerModule(m);
        registry.createSingletons();
        // init() runs in a second pass, when every module is registered and the singletons exist.
        for (ClassModule* m : modules)
            m->init();
        return true;
    }();
    (void)started;
}

EffectsSession::EffectsSession()
{
    startEffects();
    savedConsole = io::currentConsole;
    io::currentConsole = &console;
}

EffectsSession::~EffectsSession()
{
    // Objects go before the templates they were made from.
    objects().setActiveObject(nullptr);
    objects().removeAllObjects();
    templates().removeAllTemplates();
    if (geom::IGeometryTemplateManager* g = geom::geometryTemplateManager()) g->deleteAll();
    io::currentConsole = savedConsole;
}

std::string EffectsSession::run(const std::string& lines)
{
    std::istringstream in(lines);
    std::string line, result;
    while (std::getline(in, line))
    {
        // Cleared for each line, so the caller gets the answer of the last line only.
        result.clear();
        console.executeLine(line, result, io::ConsoleAccess::Total);
    }
    return result;
}

std::string EffectsSession::printed(IBase* thing)
{
    io::MemoryStream* out = io::newMemoryStream();
    auto* writer = queryInterfaceAs<world::IConScriptWriter>(thing);
    std::string text;
    if (out && writer && writer->printScript(out))
        text.assign(reinterpret_cast<const char*>(out->getBuffer()), out->getSize());
    if (out) out->release();
    return text;
}

world::ObjectTemplateManager& EffectsSession::templates()
{
    return *world::objectTemplateManager();
}

world::ObjectManager& EffectsSession::objects()
{
    return *static_cast<world::ObjectManager*>(world::objectManager());
}
} // namespace effectstest
