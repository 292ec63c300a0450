// The process-wide console registry: every published console member, found by object
// and member name without regard to case, and the type-name aliases that listings show
// ("std::string" as "string"). Modules enter their descriptor lists from their start-up
// hook:
//
//   KV_CONSOLE_METHOD_LIST(gameConsoleMethods)
//   bool gameModuleInit() { return consoleRegistry().registerMethods(gameConsoleMethods()); }
//
// The interpreter then finds a member with findMethod("game", "serverName").
#pragma once

#include "console/ConsoleMethod.h"
#include "foundation/StringHelpers.h"

#include <array>
#include <forward_list>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vesk::tyr3::io
{
class ConsoleRegistry
{
public:
    static constexpr u32 AliasBucketCount = 3011;

    ConsoleRegistry();
    ~ConsoleRegistry();
    ConsoleRegistry(const ConsoleRegistry&) = delete;
    ConsoleRegistry& operator=(const ConsoleRegistry&) = delete;

    // Enters every descriptor of the list, in list order; always true.
    bool registerMethods(const ConsoleMethodList& list);
    // Registered members stay until the registry goes; always false.
    bool unregisterMethods(const ConsoleMethodList& list);
    // The first active member under object + member; else an active property under the
    // member name without a leading "get" (readable) or "set" (writable); else null.
    ConsoleMethod* findMethod(std::string_view object, std::string_view member) const;
    // The members registered under object + member exactly, in registration order, or
    // null. The list stays where it is while the registry lives; registering more members
    // changes the generation (and may add to the list).
    const ConsoleMethodList* findCandidates(std::string_view object, std::string_view member) const;
    // The first active member of a candidate list, or null.
    static ConsoleMethod* firstActive(const ConsoleMethodList& candidates);
    u64 getGeneration() const { return generation; }
    // False without change when the type name has an alias already.
    bool addTypeAlias(const std::string& typeName, const std::string& alias);
    // The alias, or the type name itself.
    std::string getTypeAlias(const std::string& typeName) const;
    // Every registered member, in registration order.
    const ConsoleMethodList& getMethodList() const { return members; }

private:
    // Keys are kept lower-cased; lookups lower-case theirs.
    struct KeyHash
    {
        using is_transparent = void;
        std::size_t operator()(std::string_view key) const { return std::hash<std::string_view>()(key); }
    };
    struct Alias
    {
        std::string typeName;
        std::string alias;
    };

    ConsoleMethod* findActive(std::string_view key) const;

    std::array<std::forward_list<Alias>, AliasBucketCount> aliases;
    // Members under each key, in registration order.
    std::unordered_map<std::string, ConsoleMethodList, KeyHash, std::equal_to<>> index;
    u64 generation = 0;
    ConsoleMethodList members;
};

// The program's registry, created on first use and kept until the process ends.
ConsoleRegistry& consoleRegistry();
} // namespace vesk::tyr3::io
