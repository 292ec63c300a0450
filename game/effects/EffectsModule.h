// The effects module: the template classes of the visual effects (EffectBundle 38004,
// Emitter 38005, Particle 38011, SpriteParticle 38048), the object pools their objects come from and their
// "ObjectTemplate" console members. The application registers the module with the rest of
// the World slot; its start-up makes the pools, enters the console members and names the
// template types, so that scripts can write "ObjectTemplate.create Particle spark".
//
//   classRegistry().registerModule(effectsModule());
//   effectsModule()->init();
//   void* memory = allocateEffectObject(EffectPool::Particle, sizeof(Particle));
#pragma once

#include "console/ConsoleMethod.h"
#include "foundation/ClassRegistry.h"

#include <cstddef>

namespace vesk::tyr3::world
{
ClassModule* effectsModule();
ModuleClassList& effectClasses();
io::ConsoleMethodList& effectConsoleMethods();

// The object pools of the effect classes, made by the module's start-up.
enum class EffectPool
{
    Particle,
    SpriteParticle,
    Emitter,
    EffectBundle,
    Count,
};

// Makes the pools that do not exist yet; false when one could not be made.
bool createEffectPools();
// One element of the pool; null (with a log line) without the pool or memory.
void* allocateEffectObject(EffectPool pool, std::size_t size);
void freeEffectObject(EffectPool pool, void* p);

// Pool allocation of an effect object class: `new (std::nothrow) T(...)` answers null
// when its pool gives nothing; the memory goes back to the pool at deletion.
#define KV_EFFECT_POOL_ALLOCATION(pool)                                                                      \
    static void* operator new(std::size_t size, const std::nothrow_t&) noexcept                              \
    {                                                                                                        \
        return ::vesk::tyr3::world::allocateEffectObject(pool, size);                                        \
    }                                                                                                        \
    static void operator delete(void* p) noexcept                                                            \
    {                                                                                                        \
        ::vesk::tyr3::world::freeEffectObject(pool, p);                                                      \
    }                                                                                                        \
    static void operator delete(void* p, const std::nothrow_t&) noexcept                                     \
    {                                                                                                        \
        ::vesk::tyr3::world::freeEffectObject(pool, p);                                                      \
    }
} // namespace vesk::tyr3::world
