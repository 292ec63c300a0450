#include "console/ConsoleRegistry.h"

#include "foundation/StringHelpers.h"

namespace vesk::tyr3::io
{
ConsoleRegistry::ConsoleRegistry() = default;
ConsoleRegistry::~ConsoleRegistry() = default;

bool ConsoleRegistry::registerMethods(const ConsoleMethodList& list)
{
    ++generation;
    for (ConsoleMethod* method : list)
    {
        if (!method) continue;
        std::string key = std::string(method->getObjectName()) + method->getMethodName();
        for (char& c : key)
            c = toLowerAscii(c);
        index[key].push_back(method); // after equal keys
        members.push_back(method);
    }
    return true;
}

bool ConsoleRegistry::unregisterMethods(const ConsoleMethodList&)
{
    return false;
}

ConsoleMethod* ConsoleRegistry::findActive(std::string_view key) const
{
    auto it = index.find(key);
    return it == index.end() ? nullptr : firstActive(it->second);
}

ConsoleMethod* ConsoleRegistry::firstActive(const ConsoleMethodList& candidates)
{
    for (ConsoleMethod* method : candidates)
        if (method->isActive()) return method;
    return nullptr;
}

namespace
{
// The index key object + member lower-cased: in buffer when it fits, else in longKey.
std::string_view registryKey(std::string_view object, std::string_view member, char (&buffer)[128],
                             std::string& longKey)
{
    const std::size_t size = object.size() + member.size();
    char* key = buffer;
    if (size > sizeof buffer)
    {
        longKey.resize(size);
        key = longKey.data();
    }
    for (std::size_t i = 0; i < object.size(); ++i)
        key[i] = toLowerAscii(object[i]);
    for (std::size_t i = 0; i < member.size(); ++i)
        key[object.size() + i] = toLowerAscii(member[i]);
    return std::string_view(key, size);
}
} // namespace

const ConsoleMethodList* ConsoleRegistry::findCandidates(std::string_view object,
                                                         std::string_view member) const
{
    char buffer[128];
    std::string longKey;
    auto it = index.find(registryKey(object, member, buffer, longKey));
    return it == index.end() ? nullptr : &it->second;
}

ConsoleMethod* ConsoleRegistry::findMethod(std::string_view object, std::string_view member) const
{
    char buffer[128];
    std::string longKey;
    if (ConsoleMethod* m = findActive(registryKey(object, member, buffer, longKey))) return m;
    if (member.size() < 3) return nullptr;
    const std::string prefix(member.substr(0, 3));
    bool isGet = equalsNoCaseN(prefix, "get", 3);
    bool isSet = !isGet && equalsNoCaseN(prefix, "set", 3);
    if (!isGet && !isSet) return nullptr;
    ConsoleMethod* m = findActive(registryKey(object, member.substr(3), buffer, longKey));
    if (!m) return nullptr;
    ConsoleMethodKind kind = m->getKind();
    if (kind == ConsoleMethodKind::Property) return m;
    if (isGet && kind == ConsoleMethodKind::ReadOnlyProperty) return m;
    if (isSet && kind == ConsoleMethodKind::WriteOnlyProperty) return m;
    return nullptr;
}

bool ConsoleRegistry::addTypeAlias(const std::string& typeName, const std::string& alias)
{
    auto& bucket = aliases[hashStringNoCase(typeName) % AliasBucketCount];
    for (const Alias& a : bucket)
        if (a.typeName == typeName) return false;
    bucket.push_front({typeName, alias});
    return true;
}

std::string ConsoleRegistry::getTypeAlias(const std::string& typeName) const
{
    for (const Alias& a : aliases[hashStringNoCase(typeName) % AliasBucketCount])
        if (a.typeName == typeName) return a.alias;
    return typeName;
}

ConsoleRegistry& consoleRegistry()
{
    static ConsoleRegistry* registry = new ConsoleRegistry; // lives until the process ends
    return *registry;
}
} // namespace vesk::tyr3::io
