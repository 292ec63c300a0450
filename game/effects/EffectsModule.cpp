/*
 * Puts the effect classes into the class registry and owns the memory pools their objects are
 * built in. Class entries and the module installation run during static initialisation, while
 * pools, console members and script names are made when the module's init function runs.
 * Allocation and release index one array by EffectPool, so an object must go back under the pool
 * value it came from.
 */
#include "game/effects/EffectsModule.h"

#include "KVMainNewRend/ModuleList.h"
#include "KVMainNewRend/StatisticsOverlay.h"
#include "console/ConsoleRegistry.h"
#include "foundation/Log.h"
#include "foundation/MemoryPool.h"
#include "fx/Decals.h"
#include "fx/FxModule.h"
#include "game/effects/EffectBundle.h"
#include "game/effects/Emitter.h"
#include "game/effects/EmitterTemplate.h"
#include "game/effects/Light.h"
#include "game/effects/Particle.h"
#include "game/effects/SpriteParticle.h"
#include "world/Object.h"
#include "world/ObjectTemplateManager.h"

#include <array>

namespace vesk::tyr3::world
{
KV_MODULE_CLASS_LIST(effectClasses)
KV_CONSOLE_METHOD_LIST(effectConsoleMethods)

namespace
{
// Elements to a block of every effect pool.
constexpr u32 PoolBlockElements = 4096;

// A null slot means the pool has not been made or could not be made.
std::array<MemoryPool*, std::size_t(EffectPool::Count)> pools{};

KV_REGISTER_CLASS(effectClasses, EffectBundleTemplate, EffectBundleTemplate::ClassId,
                  "vesk.tyr3.world.ObjectTemplate.EffectBundle");
KV_REGISTER_CLASS(effectClasses, EmitterTemplate, EmitterTemplate::ClassId,
                  "vesk.tyr3.world.ObjectTemplate.Emitter");
KV_REGISTER_CLASS(effectClasses, ParticleTemplate, ParticleTemplate::ClassId,
                  "vesk.tyr3.world.ObjectTemplate.Particle");
KV_REGISTER_CLASS(effectClasses, SpriteParticleTemplate, SpriteParticleTemplate::ClassId,
                  "vesk.tyr3.world.ObjectTemplate.SpriteParticleNew");
KV_REGISTER_CLASS(effectClasses, LightTemplate, LightTemplate::ClassId,
                  "vesk.tyr3.world.ObjectTemplate.Light");
// The decal manager the graphics start-up makes and keeps.
KV_REGISTER_CLASS(effectClasses, DecalManager, DecalManager::ClassId, "vesk.tyr3.world.DecalManager");

MemoryPool*& poolSlot(EffectPool pool)
{
    return pools[std::size_t(pool)];
}

// Mesh particles and the sprites of every particle system.
i32 liveParticleCount()
{
    return i32(Particle::getLiveCount() + geom::getLiveParticleCount());
}

// Can run more than once: existing pools are kept and the console members are entered a single
// time. The result is that of the console registration alone.
bool effectsModuleInit()
{
    createEffectPools();
    kv::setParticleCountSource(&liveParticleCount);
    // The registry keeps the members once entered: once per process.
    static const bool registered = []
    {
        registerDistributionConsoleTypes();
        fx::registerFxConsoleTypes();
        return io::consoleRegistry().registerMethods(effectConsoleMethods());
    }();
    if (ObjectTemplateManager* m = objectTemplateManager())
    {
        m->registerTypeName(EffectBundleTemplate::ClassId, "EffectBundle");
        m->registerTypeName(EmitterTemplate::ClassId, "Emitter");
        m->registerTypeName(ParticleTemplate::ClassId, "Particle");
        m->registerTypeName(SpriteParticleTemplate::ClassId, "SpriteParticle");
        m->registerTypeName(LightTemplate::ClassId, "Light");
    }
    return registered;
}

// The constant exists for its initialiser: the comma drops the result of installModule and yields
// true.
const bool effectsModuleInstalled =
    (kv::installModule(kv::ModuleSlot::World, effectsModule(), kv::WorldPlace::Effects), true);
} // namespace

// Made at the first call, so static initialisers may use it, and never deleted, so the pointer
// stays valid until the process ends.
ClassModule* effectsModule()
{
    static ClassModule* module = new StandardClassModule(effectClasses(), &effectsModuleInit);
    return module;
}

bool createEffectPools()
{
    // The order must follow the EffectPool enumerators, because one index picks both size and
    // slot. The assertion checks only the count, not the order.
    const u32 sizes[] = {u32(sizeof(Particle)), u32(sizeof(SpriteParticle)), u32(sizeof(Emitter)),
                         u32(sizeof(EffectBundle))};
    static_assert(std::size(sizes) == std::size_t(EffectPool::Count));
    bool all = true;
    for (std::size_t i = 0; i < pools.size(); ++i)
    {
        // Replacing a pool would strand its live elements; only empty slots are tried again.
        if (pools[i]) continue;
        // The second argument is in bytes: a 256-byte class asks for 256 * 4096 = 1048576.
        pools[i] = createMemoryPool(sizes[i], sizes[i] * PoolBlockElements, false, worldRecordPoolClassId());
        all = all && pools[i];
    }
    return all;
}

// Null makes the non-throwing new expression skip the constructor and yield null itself.
void* allocateEffectObject(EffectPool pool, std::size_t size)
{
    MemoryPool* p = poolSlot(pool);
    void* memory = p ? p->allocate(u32(size)) : nullptr;
    if (!memory) KV_LOG_ERROR << "mem err";
    return memory;
}

void freeEffectObject(EffectPool pool, void* memory)
{
    if (!memory) return;
    if (MemoryPool* p = poolSlot(pool))
        p->free(memory);
    else
        KV_LOG_ERROR << "mem err"; // the element is kept
}
} // namespace vesk::tyr3::world
