/*
 * Walks object trees by first child and next sibling to find, collect or flag objects, and turns
 * object references into console text and back. The class searches compare the ids from
 * objectClassId, where 0 also stands for an object without a template. Each of their recursive
 * calls handles one sibling chain, so a stop object cuts short its own chain while the callers
 * above go on.
 */
#include "world/ObjectTreeSearch.h"

#include "foundation/StringHelpers.h"
#include "world/IObjectManager.h"
#include "world/IObjectTemplate.h"
#include "world/LodSwitches.h"
#include "world/ObjectFlagFilter.h"

#include <cstdlib>
#include <vector>

namespace vesk::tyr3::world
{
u32 objectClassId(IObject* o)
{
    IObjectTemplate* t = o ? o->getTemplate() : nullptr;
    return t ? t->getClassId() : 0;
}

void collectObjectTree(IObject* root, std::vector<IObject*>& out, ObjectFlagFilter* stop,
                       ObjectFlagFilter* accept)
{
    if (!root || (stop && stop->test(root))) return;
    if (!accept || accept->test(root)) out.push_back(root);
    IObject* child = root->getFirstChild();
    // A level-of-detail object in first place is neither filtered nor appended; the walk takes its
    // first child and that child's siblings instead. The scope object must live across
    // getFirstChild and ends before the recursion below.
    if (child && queryInterfaceAs<ILodObject>(child))
    {
        ScopedLodFirstLevel detailed;
        child = child->getFirstChild();
    }
    for (; child; child = child->getNextSibling())
        collectObjectTree(child, out, stop, accept);
}

IObject* findObjectOfClass(IObject* start, u32 classId, u32 stopClassId)
{
    // The chain is checked front to back first; then the children are searched from the
    // last link back to the first, the order in which the recursive form returns. An
    // object of the stop class ends the chain: neither it nor the links after it (nor
    // their subtrees) are searched.
    std::vector<IObject*> chain;
    for (IObject* o = start; o; o = o->getNextSibling())
    {
        if (!(o->flags & ObjectFlags::IsDisabled))
        {
            const u32 id = objectClassId(o);
            // Tested before the match, so the stop class wins when both ids are equal. A
            // stopClassId of 0 ends the chain at the first enabled object without a template.
            if (id == stopClassId) break;
            if (id == classId) return o;
        }
        chain.push_back(o);
    }
    // For a chain A, B, C without a match, the children of C are searched first, then those of B,
    // then those of A.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    {
        if ((*it)->flags & ObjectFlags::IsDisabled) continue;
        if (IObject* found = findObjectOfClass((*it)->getFirstChild(), classId, stopClassId)) return found;
    }
    return nullptr;
}

IObject* findObjectInTree(IObject* start, u32 classId, u32 value, u32 stopClassId)
{
    for (IObject* o = start; o; o = o->getNextSibling())
    {
        const u32 id = objectClassId(o);
        if (id == stopClassId) return nullptr;
        // An object of the right class that has another key, or no level-of-detail interface, is
        // no match, yet its children are still searched.
        if (id == classId)
            if (auto* lod = queryInterfaceAs<ILodObject>(o); lod && lodSelectorKey(lod) == value) return o;
        if (IObject* found = findObjectInTree(o->getFirstChild(), classId, value, stopClassId)) return found;
    }
    return nullptr;
}

const Mat4& getObjectWorldMatrix(IObject* o)
{
    IObject* object = queryInterfaceAs<IObject>(o);
    if (!object) return Mat4::identity();
    return object->getParent() ? *object->getLocalMatrix() : *object->getAbsoluteMatrix();
}

void setObjectFlagsRecursive(IObject* o, u32 set, u32 clear)
{
    if (!o) return;
    o->setFlags(set, clear);
    for (IObject* child = o->getFirstChild(); child; child = child->getNextSibling())
        setObjectFlagsRecursive(child, set, clear);
}

std::string objectRefText(IObject* o)
{
    if (!o) return "NoObject";
    if (!o->getName().empty()) return o->getName();
    return "id" + std::to_string(o->getObjectId());
}

IObject* readObjectRef(const std::string& word)
{
    IObjectManager* m = objectManager();
    if (!m) return nullptr;
    if (word.size() >= 2 && equalsNoCaseN(word, "id", 2))
    {
        const long id = std::strtol(word.c_str() + 2, nullptr, 10);
        // Without digits strtol gives 0, so "id" alone or "idol" ends here with null and is not
        // tried as a name.
        if (id <= 0 || id > long(0xffffffffu)) return nullptr;
        IObject* o = m->findCollisionGridObject(u32(id));
        return o ? o : m->findNoCollisionGridObject(u32(id));
    }
    return m->findObjectByName(word);
}
} // namespace vesk::tyr3::world
