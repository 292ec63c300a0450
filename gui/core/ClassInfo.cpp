#include "gui/core/ClassInfo.h"

#include <cstring>
#include <mutex>
#include <string_view>
#include <unordered_map>

namespace vesk::quil
{
namespace
{
// Constant-initialised, so records built by any static initialiser find it ready.
ClassInfo* classListHead = nullptr;
// Changes whenever a record joins or leaves the list; the name index is built again then.
unsigned classListVersion = 0;

// Full and short names to the first record of the list that has them: files name a class
// for every object they hold, and a walk of the list per name costs more than the load.
struct NameIndex
{
    std::mutex lock;
    unsigned version = ~0u;
    std::unordered_map<std::string_view, ClassInfo*> full, shortNames;

    ClassInfo* find(const char* name)
    {
        std::lock_guard hold(lock);
        if (version != classListVersion)
        {
            full.clear();
            shortNames.clear();
            for (ClassInfo* c = classListHead; c; c = c->getNext())
            {
                full.emplace(c->getName(), c);
                shortNames.emplace(c->getShortName(), c);
            }
            version = classListVersion;
        }
        if (auto at = full.find(name); at != full.end()) return at->second;
        auto at = shortNames.find(name);
        return at == shortNames.end() ? nullptr : at->second;
    }
};
} // namespace

ClassInfo::ClassInfo(const char* fullName) : fullName(fullName)
{
    if (const char* colon = std::strrchr(fullName, ':')) shortNameOffset = u32(colon - fullName + 1);
    const char* shortName = getShortName();
    ClassInfo* previous = nullptr;
    ClassInfo* at = classListHead;
    while (at && std::strcmp(at->getShortName(), shortName) <= 0)
    {
        previous = at;
        at = at->next;
    }
    next = at;
    if (previous)
        previous->next = this;
    else
        classListHead = this;
    ++classListVersion;
}

ClassInfo::~ClassInfo()
{
    for (ClassInfo** link = &classListHead; *link; link = &(*link)->next)
        if (*link == this)
        {
            *link = next;
            ++classListVersion;
            break;
        }
}

bool ClassInfo::isKindOf(const ClassInfo* base) const
{
    if (!base) return true;
    for (const ClassInfo* c = this; c; c = c->getParent())
        if (c == base) return true;
    return false;
}

ClassInfo* ClassInfo::findClass(const char* name)
{
    if (!name) return nullptr;
    // Never destroyed: records leave the list from static destructors after any index would be.
    static NameIndex* const index = new NameIndex;
    return index->find(name);
}

ClassInfo* ClassInfo::first()
{
    return classListHead;
}
} // namespace vesk::quil
