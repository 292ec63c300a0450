/*
 * Keeps one process-wide table from entry name to factory function, filled by registration and
 * read by lookup.
 */
#include "AIInterfaces/InterpreterEntryFactories.h"

#include <map>

namespace vesk::tyr3::ai
{
namespace
{
std::map<std::string, InterpreterEntryFactory>& factories()
{
    // Made on first use, so static link objects elsewhere can register whatever the initialisation
    // order; not deleted, so it also outlives static destruction.
    static auto* table = new std::map<std::string, InterpreterEntryFactory>;
    return *table;
}
} // namespace

InterpreterEntryFactory registerInterpreterEntryFactory(const std::string& name,
                                                        InterpreterEntryFactory factory)
{
    auto& table = factories();
    auto it = table.find(name);
    InterpreterEntryFactory previous = it == table.end() ? nullptr : it->second;
    // After A, registering B answers A and stores B; null then answers B and erases the name.
    if (factory)
        table[name] = factory;
    else if (it != table.end())
        table.erase(it);
    return previous;
}

InterpreterEntryFactory findInterpreterEntryFactory(const std::string& name)
{
    auto& table = factories();
    auto it = table.find(name);
    return it == table.end() ? nullptr : it->second;
}
} // namespace vesk::tyr3::ai
