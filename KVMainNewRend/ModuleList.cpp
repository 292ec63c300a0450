/*
 * Keeps a table of class modules, one list per slot, and flattens it into a single ordered list.
 * Slot order comes first, then the place within a slot. The base slots are filled when the list is
 * asked for, while the slots from Game onwards change through installModule() and removeModule().
 */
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
struct PlacedModule
{
    int place;
    ClassModule* module;
};

using ModuleSlots = std::array<std::vector<PlacedModule>, std::size_t(ModuleSlot::Count)>;

ModuleSlots& slots()
{
    // Built on the first call, so the table is ready even for a caller that runs during static
    // initialisation.
    static ModuleSlots table;
    return table;
}

// The modules of the libraries every build has.
void fillBaseModules()
{
    auto fill = [](ModuleSlot slot, ClassModule* module)
    {
        std::vector<PlacedModule>& list = slots()[std::size_t(slot)];
        // The list is requested more than once, and this test keeps a base module from being added
        // again.
        if (list.empty()) list.push_back({0, module});
    };
    fill(ModuleSlot::Memory, memoryModule());
    fill(ModuleSlot::Math, mathModule());
    fill(ModuleSlot::IoCore, io::ioCoreModule());
    fill(ModuleSlot::IoClasses, io::ioClassModule());
    fill(ModuleSlot::IoResources, io::ioResourceModule());
}
} // namespace

void installModule(ModuleSlot slot, ClassModule* module, int place)
{
    if (slot < ModuleSlot::Game || slot >= ModuleSlot::Count || !module) return;
    std::vector<PlacedModule>& list = slots()[std::size_t(slot)];
    for (const PlacedModule& entry : list)
        if (entry.module == module) return;
    auto at = list.begin();
    // Equal places keep their order of installation: with places 0, 10, 10, a new 10 goes last and
    // a new 5 goes second.
    while (at != list.end() && at->place <= place)
        ++at;
    list.insert(at, {place, module});
}

bool removeModule(ModuleSlot slot, ClassModule* module)
{
    if (slot < ModuleSlot::Game || slot >= ModuleSlot::Count) return false;
    std::vector<PlacedModule>& list = slots()[std::size_t(slot)];
    for (auto it = list.begin(); it != list.end(); ++it)
        if (it->module == module)
        {
            list.erase(it);
            return true;
        }
    return false;
}

std::vector<ClassModule*> applicationModules()
{
    fillBaseModules();
    std::vector<ClassModule*> list;
    for (const std::vector<PlacedModule>& slot : slots())
        for (const PlacedModule& entry : slot)
            list.push_back(entry.module);
    return list;
}

void unregisterApplicationModules()
{
    // Shutdown runs backwards, so a module goes down before those listed ahead of it. The loop
    // walks a copy, which stays intact if the table changes meanwhile.
    const std::vector<ClassModule*> list = applicationModules();
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        (*it)->shutdown();
}
} // namespace kv
