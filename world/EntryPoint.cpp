/*
 * Lets a soldier into a vehicle through a point in its object tree: update looks up the tree once
 * for the owner, and enter then asks that owner whether it is occupied.
 */
#include "world/EntryPoint.h"

#include "foundation/ClassRegistry.h"
#include "world/TemplateScriptText.h"
#include "world/WorldConsoleModule.h"

#include <new>

namespace vesk::tyr3::world
{
namespace
{
KV_REGISTER_CLASS(worldTemplateClasses, EntryPointTemplate, EntryPointTemplate::ClassId,
                  "vesk.tyr3.world.ObjectTemplate.EntryPoint");
} // namespace

IObject* EntryPointTemplate::createObject()
{
    return new (std::nothrow) EntryPoint(this);
}

void EntryPointTemplate::appendScript(std::string& text)
{
    SimpleObjectTemplate::appendScript(text);
    appendFloatLine(text, "ObjectTemplate.setEntryRadius ", entryRadius);
}

EntryPoint::EntryPoint(EntryPointTemplate* t) : SimpleObject(t)
{
    setFlags(ObjectFlags::HasUpdate, 0);
}

IBase* EntryPoint::queryInterface(u32 iid)
{
    if (iid == IEnterable::IID) return static_cast<IEnterable*>(this);
    return SimpleObject::queryInterface(iid);
}

void EntryPoint::update(float, u32)
{
    if (owner) return;
    owner = findPlayerControlObject(this);
    // Cleared even when the search found nothing, so it is not repeated.
    setFlags(0, ObjectFlags::HasUpdate);
}

bool EntryPoint::enter(IPlayer*, i32*)
{
    // Without an owner, as before the first update, entry is allowed.
    return !(owner && owner->isOccupied());
}
} // namespace vesk::tyr3::world
