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
#include <map>
#include <string>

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
    ConsoleMethod* findMethod(const std::string& object, const std::string& member) const;
    // False without change when the type name has an alias already.
    bool addTypeAlias(const std::string& typeName, const std::string& alias);
    // The alias, or the type name itself.
    std::string getTypeAlias(const std::string& typeName) const;
    // Every registered member, in registration order.
    const ConsoleMethodList& getMethodList() const { return members; }

private:
    struct Alias
    {
        std::string typeName;
        std::string alias;
    };

    ConsoleMethod* findActive(const std::string& key) const;

    std::array<std::forward_list<Alias>, AliasBucketCount> aliases;
    std::multimap<std::string, ConsoleMethod*, NoCaseLess> index;
    ConsoleMethodList members;
};

// The program's registry, created on first use and kept until the process ends.
ConsoleRegistry& consoleRegistry();
} // namespace vesk::tyr3::io
