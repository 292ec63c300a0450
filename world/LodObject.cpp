/*
 * Keeps the levels of a LOD object in its own list and shows the tree only the one its selector
 * picks. Because getFirstChild gives just that level, work meant for all of them loops over the
 * list instead. Adding and removing a level also moves it out of and back into the grid and the
 * response physics, where it otherwise counts as a root. The selector comes from a named template
 * and is owned by the object.
 */
#include "world/LodObject.h"

#include "foundation/Log.h"
#include "world/IObjectManager.h"
#include "world/IObjectTemplate.h"
#include "world/LodObjectTemplate.h"
#include "world/LodSwitches.h"
#include "world/PhysicsInterfaces.h"
#include "world/SimpleObjectParts.h"
#include "world/WorldConsoleModule.h"
#include "world/physics/PhysicsSystem.h"
#include "world/physics/ResponseComponent.h"

#include <algorithm>

namespace vesk::tyr3::world
{
LodObject::LodObject(LodObjectTemplate* t) : Bundle(t)
{
    levels.reserve(2);
}

// Drops the one reference held on the selector. The levels are not touched here; destroy() takes
// them down.
LodObject::~LodObject()
{
    if (selector) selector->release();
}

// The LOD part answers for IBase and ILodObject and forwards its reference counting to this
// object, so a reference taken through either part keeps the whole alive.
IBase* LodObject::queryInterface(u32 iid)
{
    if (iid == IBase::IID || iid == ILodObject::IID) return &lodPart;
    return Bundle::queryInterface(iid);
}

IObject* LodObject::getFirstChild()
{
    if (levels.empty()) return nullptr;
    // Without a selector the object stays at level 0.
    if (lodForceFirstLevel || !selector) return levels.front();
    // A selector can name more levels than the template made: the last one stands in.
    const std::size_t level = selector->getLodLevel(&lodPart);
    // With three levels, a selector answer of 5 gives levels[2].
    return levels[level < levels.size() ? level : levels.size() - 1];
}

void LodObject::touchResponsePhysics(IObject* child)
{
    // The collision of this object and of the level is rebuilt from the levels it now has.
    if (IResponsePhysics* own = physics::responseOf(this))
    {
        own->invalidateGeometry();
        own->setDirtyNextToCheck();
    }
    else
        KV_LOG_ERROR << "No parent responseComp for:" << (objectTemplate ? objectTemplate->getName() : "");
    if (IResponsePhysics* level = physics::responseOf(child))
    {
        level->invalidateGeometry();
        level->setDirtyNextToCheck();
    }
}

void LodObject::addChild(IObject* child)
{
    // The parent test also keeps a level from being entered twice.
    if (!child || child == this || child->getParent() == this) return;
    if (!physicsNode) KV_LOG_ERROR << "No physicsNodeComp!";
    if (!child->getComponent(ComponentId::PhysicsNode, ComponentId::PhysicsNode))
        KV_LOG_ERROR << "No physicsNodeComp!";
    touchResponsePhysics(child);
    // The level is no longer a root of the physics.
    if (IResponsePhysicsManager* manager = physics::responsePhysicsManager()) manager->removeObject(child);
    child->setParent(this);
    if (child->getParent() != this) return; // a leaf cannot take a parent
    flags |= ObjectFlags::HasChildren;
    levels.push_back(child);
    if (flags & ObjectFlags::IsDynamic) child->setFlags(ObjectFlags::InDynamicParent, 0);
    IObjectManager* m = objectManager();
    if ((child->flags & ObjectFlags::IsInGrid) && m) m->removeGridObject(child);
    // An identity local matrix relative to the parent puts the level exactly where the LOD object
    // is.
    child->setFlags(0, ObjectFlags::AbsoluteTransform);
    child->setLocalMatrix(Mat4::identity());
    setFlags(ObjectFlags::RadiusChange, 0);
}

void LodObject::removeChild(IObject* child)
{
    if (!child || child->getParent() != this)
    {
        KV_LOG_ERROR << "tried to break a non child->parent relation";
        return;
    }
    // Searched in the list, since getFirstChild would show only the current level.
    auto it = std::find(levels.begin(), levels.end(), child);
    if (it == levels.end())
    {
        // Not a level: a child linked the plain composite way.
        Bundle::removeChild(child);
        return;
    }
    child->setFlags(ObjectFlags::AbsoluteTransform, ObjectFlags::InDynamicParent);
    child->setParent(nullptr);
    IObjectManager* m = objectManager();
    if ((child->flags & ObjectFlags::IsInGrid) && m) m->addGridObject(child);
    setFlags(ObjectFlags::RadiusChange, 0);
    // Later levels close up: after level 0 of three goes, the old level 1 is level 0.
    levels.erase(it);
    if (levels.empty()) flags &= ~ObjectFlags::HasChildren;
    if (!child->getComponent(ComponentId::PhysicsNode, ComponentId::PhysicsNode))
        KV_LOG_ERROR << "No physicsNodeComp!";
    touchResponsePhysics(child);
    // Without a parent the child is a root of the physics again.
    if (IResponsePhysicsManager* manager = physics::responsePhysicsManager()) manager->addObject(child);
}

void LodObject::destroy()
{
    if (destroyed) return;
    if (parent) parent->removeChild(this);
    while (!levels.empty())
    {
        IObject* level = levels.front();
        level->destroy(); // each level leaves this object as it goes
        // A level that stayed in the list would make this loop endless, so it is dropped by hand.
        // Only the pointer is compared, as the object may be gone by now.
        if (!levels.empty() && levels.front() == level)
        {
            KV_LOG_ERROR << "destroyed level did not leave its LOD object";
            levels.erase(levels.begin());
        }
    }
    flags &= ~ObjectFlags::HasChildren;
    Bundle::destroy();
}

void LodObject::setInputId(i8 id)
{
    PlayerObject::setInputId(id);
    auto* t = queryInterfaceAs<ILodObjectTemplate>(objectTemplate);
    const u32 entries = t ? t->getChildCount() : 0;
    for (IObject* level : levels)
        for (IObject* o = level; o; o = o->getNextSibling())
        {
            const i8 index = o->getChildIndex();
            // Objects without a matching child entry keep their id. With no LOD template entries
            // is 0, so this also keeps t from being used while null.
            if (index < 0 || u32(index) >= entries) continue;
            const i32 entryId = t->getChildInputId(u32(index));
            // For an id of 2, a child whose entry says 4 gets 4, and one whose entry says -1 gets
            // 2.
            o->setInputId(entryId >= 0 ? i8(entryId) : id);
        }
}

void LodObject::setFlagsOnChildren(u32 set, u32 clear)
{
    for (IObject* level : levels)
        for (IObject* o = level; o; o = o->getNextSibling())
            o->setFlags(set, clear);
}

void LodObject::clearChildCaches()
{
    // Every level is cleared, hidden ones too, or a level shown later could still hold an outdated
    // root.
    for (IObject* level : levels)
        level->clearRootCache();
}

void LodObject::initFromTemplate(IObjectTemplate* t)
{
    auto* lodTemplate = queryInterfaceAs<ILodObjectTemplate>(t);
    // An empty name leaves the object without a selector.
    if (lodTemplate && !lodTemplate->getLodSelector().empty()) setLodSelector(lodTemplate->getLodSelector());
}

bool LodObject::setLodSelector(const std::string& templateName)
{
    ILodSelectorTemplateManager* m = lodSelectorTemplateManager();
    if (!m) return false;
    ILodSelectorTemplate* t = m->getTemplate(templateName);
    // An unknown name returns before the current selector is touched, so that one stays in use.
    if (!t) return false;
    ILodSelector* made = t->createSelector();
    if (selector) selector->release();
    // createSelector hands over its reference, so none is added. If it gave null, the old selector
    // is already released and the object falls back to level 0.
    selector = made;
    return made != nullptr;
}
} // namespace vesk::tyr3::world
