/*
 * Gives carriable objects their behaviour while they lie free, change hands or are hidden. Pick-up
 * and drop record the player and pass the item on to the holder's container; showing, hiding and
 * turning are separate steps. Code that knows just a world object reaches these operations through
 * the item part, which shares the object's reference count.
 */
#include "game/items/KVItem.h"

#include "foundation/Log.h"
#include "world/IPlayer.h"
#include "world/NetworkableInfoManager.h"
#include "world/TemplateScriptText.h"

#include <algorithm>
#include <new>

namespace kv::game
{
using namespace vesk::tyr3;

IBase* KVItemTemplate::queryInterface(u32 iid)
{
    if (iid == world::IItemTemplate::IID) return &itemPart;
    return BundleTemplate::queryInterface(iid);
}

world::IObject* KVItemTemplate::createObject()
{
    return new (std::nothrow) KVItem(this);
}

void KVItemTemplate::appendScript(std::string& text)
{
    BundleTemplate::appendScript(text);
    if (itemType != -1) world::appendIntLine(text, "ObjectTemplate.itemType ", itemType);
    // Compared with the class's own starting rate: a kit starts at 0, so it writes no line for 0
    // but would write one for 1.
    world::appendFloatIfNot(text, "ObjectTemplate.yawSpeed ", yawSpeed, initialYawSpeed);
    if (team != -1) world::appendIntLine(text, "ObjectTemplate.team ", team);
    if (teamChange) world::appendFlagLine(text, "ObjectTemplate.teamChange ");
}

world::IItem* itemOf(world::IObject* o)
{
    return queryInterfaceAs<world::IItem>(o);
}

i32 templateItemIndex(world::IObjectTemplate* t)
{
    auto* part = queryInterfaceAs<world::IItemTemplate>(t);
    return part ? part->getItemIndex() : -1;
}

// Item type and team are copied here, so later template changes miss existing items; slot, turn
// rate and teamChange are read from the template at each use.
KVItem::KVItem(KVItemTemplate* t)
    : world::Bundle(t), itemType(t->itemType), itemTemplate(t), itemTeam(t->team)
{
    if (t->yawSpeed != 0.0f) setFlags(world::ObjectFlags::HasUpdate, 0);
}

IBase* KVItem::queryInterface(u32 iid)
{
    if (iid == world::IItem::IID) return &itemPart;
    return Bundle::queryInterface(iid);
}

void KVItem::update(float dt, u32 mode)
{
    const float yawSpeed = itemTemplate->yawSpeed;
    if (yawSpeed == 0.0f || (mode & 0x10) || getParent()) return;
    Mat4 m = *getAbsoluteMatrix();
    Vec3 up = m.rows[1].xyz();
    Vec3 reference(0.0f, 0.0f, 1.0f);
    // The reference must not run along the up axis, or the cross product below vanishes. An up of
    // (0, 0, 1) therefore takes (0, 1, 0), while (0, 1, 0) keeps the z axis.
    if (std::fabs(up.x) < 0.1f && std::fabs(up.y) < 0.1f) reference.set(0.0f, 1.0f, 0.0f);
    up.normalize();
    reference.normalize();
    Vec3 x, y;
    x.cross(up, reference);
    if (x.normalize() != 0) return;
    y.cross(x, up);
    // The frame F (rows x, y, up); the turn is F^-1 . Rz . F, about the up axis.
    Mat4 frame, inverse, turn;
    frame.setAxes(x, y, up);
    // The axes are orthonormal, so the transpose is the inverse.
    inverse.transpose(frame);
    // At 90 degrees per second and a dt of 0.02 the step is 1.8 degrees.
    turn.setRotationZ(std::clamp(yawSpeed * dt, -1000.0f, 1000.0f));
    turn.setMul3x3(inverse, turn);
    turn.setMul3x3(turn, frame);
    m.setMul3x3(m, turn);
    setAbsoluteMatrix(m);
}

void KVItem::createNetworkable()
{
    world::createObjectNetworkable(this, world::NetworkableClassId::Item);
}

void KVItem::onPickedUp(IPlayer* player, world::IObject* holder)
{
    // Without a player the earlier holder id stays.
    if (player) holderPlayerId = player->getPlayerId();
    if (auto* container = queryInterfaceAs<world::IItemContainer>(holder))
        container->addItem(this, itemTemplate->itemIndex);
}

void KVItem::onDropped(world::IObject* holder)
{
    holderPlayerId = -1;
    if (auto* container = queryInterfaceAs<world::IItemContainer>(holder)) container->removeItemObject(this);
}

bool KVItem::enable()
{
    if (enabled) return false;
    enabled = true;
    setFlags(0, world::ObjectFlags::IsDisabled);
    state = 0;
    return true;
}

void KVItem::disable()
{
    if (!enabled) return;
    enabled = false;
    setFlags(world::ObjectFlags::IsDisabled, 0);
}

void KVItem::setTeam(i32 team)
{
    if (itemTemplate->teamChange) itemTeam = team;
}
} // namespace kv::game
