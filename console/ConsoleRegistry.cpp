#include "console/ConsoleRegistry.h"

#include "foundation/StringHelpers.h"

namespace vesk::tyr3::io
{
namespace
{
char lowerCR(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}
} // namespace

bool ConsoleRegistry::NoCaseLess::operator()(const std::string& a, const std::string& b) const
{
    std::size_t n = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < n; ++i)
    {
        unsigned char ca = u8(lowerCR(a[i])), cb = u8(lowerCR(b[i]));
        if (ca != cb) return ca < cb;
    }
    return a.size() < b.size();
}

ConsoleRegistry::ConsoleRegistry() = default;
ConsoleRegistry::~ConsoleRegistry() = default;

bool ConsoleRegistry::registerMethods(const ConsoleMethodList& list)
{
    for (ConsoleMethod* method : list)
    {
        if (!method) continue;
        std::string key = std::string(method->getObjectName()) + method->getMethodName();
        index.emplace(std::move(key), method); // after equal keys
        members.push_back(method);
    }
    return true;
}

bool ConsoleRegistry::unregisterMethods(const ConsoleMethodList&)
{
    return false;
}

ConsoleMethod* ConsoleRegistry::findActive(const std::string& key) const
{
    auto [first, last] = index.equal_range(key);
    for (auto it = first; it != last; ++it)
        if (it->second->isActive()) return it->second;
    return nullptr;
}

ConsoleMethod* ConsoleRegistry::findMethod(const std::string& object, const std::string& member) const
{
    if (ConsoleMethod* m = findActive(object + member)) return m;
    if (member.size() < 3) return nullptr;
    bool isGet = equalsNoCaseN(member, "get", 3);
    bool isSet = !isGet && equalsNoCaseN(member, "set", 3);
    if (!isGet && !isSet) return nullptr;
    ConsoleMethod* m = findActive(object + member.substr(3));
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
