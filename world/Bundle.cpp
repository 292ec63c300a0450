/*
 * Works through the child list: the constructor has the template build the children, then input
 * ids and messages pass down to them. The child index ties each child to its template entry, both
 * for the input id and for the placement getChildTransform looks up. A destroyed message can end
 * with the bundle detached from its parent and thrown clear.
 */
#include "world/Bundle.h"

#include "foundation/Log.h"
#include "world/BundleTemplate.h"
#include "world/SimpleObjectParts.h"

namespace vesk::tyr3::world
{
Bundle::Bundle(BundleTemplate* t) : SimpleObject(t), bundleTemplate(t)
{
    if (t) t->createChildren(this);
}

void Bundle::setInputId(i8 id)
{
    SimpleObject::setInputId(id);
    const i32 entries = bundleTemplate ? bundleTemplate->getChildCount() : 0;
    for (IObject* child = getFirstChild(); child; child = child->getNextSibling())
    {
        const i32 index = child->getChildIndex();
        // createChildren gives index -1 to children past entry 127, so they are skipped here too.
        if (index < 0 || index >= entries) continue;
        const i32 entryId = bundleTemplate->getChildEntry(index)->inputId;
        child->setInputId(entryId >= 0 ? i8(entryId) : id);
    }
}

void Bundle::handleMessage(u32 message, u32 argument)
{
    for (IObject* child = getFirstChild(); child; child = child->getNextSibling())
        child->handleMessage(message, argument);
    if (message == ArmorMessage::Destroyed && bundleTemplate && bundleTemplate->getExplodePartAtDestroy())
        explodeFromParent();
    SimpleObject::handleMessage(message, argument);
}

void Bundle::explodeFromParent()
{
    IArmor* armor = findArmor();
    // Only the armour's own damage handling breaks the part off.
    if (!armor || !armor->isUpdatingHitPoints()) return;
    setFlags(ObjectFlags::HasUpdate, 0);
    IObject* former = getParent();
    if (!former) return;
    former->removeChild(this);
    // Asked of the former parent, because this bundle no longer hangs below that root after
    // removeChild.
    IObject* root = former->getRootParent();
    const float r = root->getRadius();
    // The raised point only aims the throw; the part is not moved there. A part 4 to the side of a
    // root of radius 3 gives (4, 6, 0), so it leaves at about (5.5, 8.3, 0).
    const Vec3 p = *getAbsolutePosition() + Vec3(0.0f, 2.0f * r, 0.0f);
    Vec3 d = p - *root->getAbsolutePosition();
    d.normalize();
    auto* node = interfaceCast<IPhysicsNode>(getComponent(ComponentId::PhysicsNode, IPhysicsNode::IID));
    if (!node)
    {
        KV_LOG_ERROR << "No physicsNodeComp!";
        return;
    }
    node->setVelocity(d * ExplodedPartSpeed);
    node->setAngularVelocity(Vec3());
}

const Mat4& Bundle::getChildTransform()
{
    IObject* p = getParent();
    IObjectTemplate* t = p ? p->getTemplate() : nullptr;
    auto* list = t ? queryInterfaceAs<IBundleChildList>(t) : nullptr;
    return list ? list->getChildMatrix(getChildIndex()) : Mat4::identity();
}
} // namespace vesk::tyr3::world
