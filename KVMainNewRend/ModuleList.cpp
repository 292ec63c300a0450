#include "KVMainNewRend/ModuleList.h"

#include "foundation/Allocator.h"
#include "foundation/SharedHelpers.h"
#include "io/IoModules.h"

#include <array>

namespace kv
{
using namespace vesk::tyr3;

namespace
{
std::array<ClassModule*, std::size_t(ModuleSlot::Count)>& slots()
{
    static std::array<ClassModule*, std::size_t(ModuleSlot::Count)> table{};
    return table;
}

// The modules of the libraries every build has.
void fillBaseModules()
{
    auto& table = slots();
    if (!table[std::size_t(ModuleSlot::Memory)]) table[std::size_t(ModuleSlot::Memory)] = memoryModule();
    if (!table[std::size_t(ModuleSlot::Math)]) table[std::size_t(ModuleSlot::Math)] = mathModule();
    if (!table[std::size_t(ModuleSlot::IoCore)]) table[std::size_t(ModuleSlot::IoCore)] = io::ioCoreModule();
    if (!table[std::size_t(ModuleSlot::IoClasses)])
        table[std::size_t(ModuleSlot::IoClasses)] = io::ioClassModule();
    if (!table[std::size_t(ModuleSlot::IoResources)])
        table[std::size_t(ModuleSlot::IoResources)] = io::ioResourceModule();
}
} // namespace

void installModule(ModuleSlot slot, ClassModule* module)
{
    if (slot < ModuleSlot::Game || slot >= ModuleSlot::Count) return;
    slots()[std::size_t(slot)] = module;
}

std::vector<ClassModule*> applicationModules()
{
    fillBaseModules();
    std::vector<ClassModule*> list;
    for (ClassModule* module : slots())
        if (module) list.push_back(module);
    return list;
}

void unregisterApplicationModules()
{
    const std::vector<ClassModule*> list = applicationModules();
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        (*it)->shutdown();
}
} // namespace kv
