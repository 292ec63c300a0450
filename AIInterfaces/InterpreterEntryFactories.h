// Where the plan-interpreter entry classes announce themselves to the AI registry: each
// class registers a factory under its entry name from a static link object; the registry
// makes one entry of every name it holds whose factory is registered.
//
//   const InterpreterEntryLink triggerLink("Trigger", [] { return (BAPInterpreterEntry*)new EntryTrigger; });
//
// A name registered twice keeps its last factory.
#pragma once

#include <string>

namespace vesk::tyr3::ai
{
class BAPInterpreterEntry;

using InterpreterEntryFactory = BAPInterpreterEntry* (*)();

// Null removes the name's factory; answers the factory it replaced.
InterpreterEntryFactory registerInterpreterEntryFactory(const std::string& name,
                                                        InterpreterEntryFactory factory);
// The factory of the name; null when none is registered.
InterpreterEntryFactory findInterpreterEntryFactory(const std::string& name);

struct InterpreterEntryLink
{
    InterpreterEntryLink(const char* name, InterpreterEntryFactory factory)
    {
        registerInterpreterEntryFactory(name, factory);
    }
};
} // namespace vesk::tyr3::ai
