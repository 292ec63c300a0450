/*
 * Builds LOD objects from a bundle template: createObject allocates the object, adds its levels
 * through BundleTemplate and only then initialises it from this template.
 */
#include "world/LodObjectTemplate.h"

#include "foundation/ClassRegistry.h"
#include "world/LodObject.h"
#include "world/WorldConsoleModule.h"

#include <new>

namespace vesk::tyr3::world
{
namespace
{
KV_REGISTER_CLASS(worldTemplateClasses, LodObjectTemplate, LodObjectTemplate::ClassId,
                  "vesk.tyr3.world.ObjectTemplate.LodObject");
} // namespace

IBase* LodObjectTemplate::queryInterface(u32 iid)
{
    if (iid == ILodObjectTemplate::IID) return &lodPart;
    // Skips the bundle's child-list interface.
    return SimpleObjectTemplate::queryInterface(iid);
}

IObject* LodObjectTemplate::createObject()
{
    auto* o = new (std::nothrow) LodObject(this);
    if (!o) return nullptr;
    // The qualified call is needed: a virtual one would reach this class's empty override and
    // leave the object without levels.
    BundleTemplate::createChildren(o);
    o->initFromTemplate(this);
    return o;
}

void LodObjectTemplate::appendScript(std::string& text)
{
    BundleTemplate::appendScript(text);
    text += "ObjectTemplate.lodSelector " + lodSelector + "\n";
}

i32 LodObjectTemplate::getChildInputId(u32 index)
{
    // An index above 0x7fffffff would turn negative as i32, so it gives -1 like a missing entry.
    const BundleChildEntry* e = index <= 0x7fffffffu ? getChildEntry(i32(index)) : nullptr;
    return e ? e->inputId : -1;
}
} // namespace vesk::tyr3::world
