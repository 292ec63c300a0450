#include "gui/core/ClassInfo.h"

#include <cstring>

namespace vesk::quil
{
namespace
{
// Constant-initialised, so records built by any static initialiser find it ready.
ClassInfo* classListHead = nullptr;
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
}

ClassInfo::~ClassInfo()
{
    for (ClassInfo** link = &classListHead; *link; link = &(*link)->next)
        if (*link == this)
        {
            *link = next;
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
    for (ClassInfo* c = classListHead; c; c = c->next)
        if (std::strcmp(c->fullName, name) == 0) return c;
    for (ClassInfo* c = classListHead; c; c = c->next)
        if (std::strcmp(c->getShortName(), name) == 0) return c;
    return nullptr;
}

ClassInfo* ClassInfo::first()
{
    return classListHead;
}
} // namespace vesk::quil
