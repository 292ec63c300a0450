/*
 * Runs kits from creation to expiry or pick-up, and the parts that dress a soldier. A kit hides
 * its children as it is built and records their item indexes in the template. Enabling a disabled
 * kit on the server starts its expiry time; a soldier picking it up cancels that and takes the
 * contents, otherwise the message releases the kit. Firearm networkables are registered and
 * unregistered by walking the children, so both need the firearms still attached. Kit parts pick
 * their geometry by team.
 */
#include "game/items/KVKit.h"

#include "foundation/Log.h"
#include "game/animated/AnimatedBundle.h"
#include "game/classes/GameObjectHelpers.h"
#include "game/soldier/KVSoldier.h"
#include "game/weapons/WeaponGame.h"
#include "geom/animation/BoneNames.h"
#include "world/IObjectManager.h"
#include "world/NetworkableInfoManager.h"
#include "world/ObjectGeometry.h"
#include "world/TemplateScriptText.h"

#include <algorithm>
#include <new>
#include <sstream>

namespace kv::game
{
using namespace vesk::tyr3;
using world::IObject;

namespace
{
// The networkable of a firearm the kit holds; null for anything else.
world::INetworkable* firearmNetworkable(IObject* o)
{
    const u32 classId = templateClassIdOf(o);
    if (classId != ClassIds::FireArms && classId != ClassIds::HandFireArms) return nullptr;
    return interfaceCast<world::INetworkable>(
        o->getComponent(world::ComponentId::Networkable, world::ComponentId::Networkable));
}
} // namespace

world::IObject* KVKitTemplate::createObject()
{
    return new (std::nothrow) KVKit(this);
}

void KVKitTemplate::appendScript(std::string& text)
{
    KVItemTemplate::appendScript(text);
    // The 30 repeats the member's initial value in the header; the two must change together, or
    // scripts lose or gain a line.
    world::appendFloatIfNot(text, "ObjectTemplate.timeToLiveAftherDeath ", timeToLiveAftherDeath, 30.0f);
    if (type != KTNone)
    {
        std::ostringstream word;
        word << type;
        world::appendTextLine(text, "ObjectTemplate.type ", word.str());
    }
    if (kitTeam != 0) world::appendIntLine(text, "ObjectTemplate.kitTeam ", kitTeam);
}

KVKit::KVKit(KVKitTemplate* t) : KVItem(t), kitTemplate(t)
{
    if (!getFirstChild()) KV_LOG_ERROR << "No objects in Kit!";
    // The list belongs to the template, so the first kit with items fills it and later kits leave
    // it alone. Kits without items leave it empty, and the next one tries again.
    const bool fill = t->contentItemIndexes.empty();
    if (fill) t->contentItemIndexes.reserve(8);
    for (IObject* c = getFirstChild(); c; c = c->getNextSibling())
    {
        c->setFlags(world::ObjectFlags::IsDisabled, 0);
        world::IItem* item = itemOf(c);
        if (!item) continue;
        const i32 index = item->getItemIndex();
        // Each child is checked against all the others, so a clash is logged once from each side:
        // two rifles with index 3 give two errors, and 3 enters the list twice. The kit is still
        // built.
        if (hasOtherChildWithItemIndex(c, index))
            KV_LOG_ERROR << t->getName()
                         << " Kit error, index conflic. Two or more weapons use the same item index:" << index
                         << " checked KitPart:" << templateNameOf(c);
        if (fill) t->contentItemIndexes.push_back(index);
    }
}

bool KVKit::hasOtherChildWithItemIndex(IObject* child, i32 index)
{
    // The loop runs on after a match, so the remaining children are hidden too.
    bool found = false;
    for (IObject* c = getFirstChild(); c; c = c->getNextSibling())
    {
        if (c == child) continue;
        c->setFlags(world::ObjectFlags::IsDisabled, 0);
        if (world::IItem* item = itemOf(c); item && item->getItemIndex() == index) found = true;
    }
    return found;
}

void KVKit::handleMessage(u32 message, u32)
{
    if (message != KitExpiryMessage) return;
    // A kit without children has nothing left to expire and is not released here.
    if (getFirstChild() && weaponGame().isServer()) weaponGame().releaseSpawned(this);
}

void KVKit::remove()
{
    // Must come before the base removal, since it finds the firearms through the child list.
    unregisterContentNetworkables();
    KVItem::remove();
}

void KVKit::createNetworkable()
{
    if (!world::createObjectNetworkable(this, world::NetworkableClassId::Kit))
        KV_LOG_ERROR << "Failed to create KitNetworkable";
}

bool KVKit::enable()
{
    // Keeps a second call from posting a second expiry message. Items start out enabled, so a
    // fresh kit also returns here; the time starts only when a kit is enabled after disable().
    if (isEnabled()) return false;
    KVItem::enable();
    if (weaponGame().isServer())
        if (world::IObjectManager* m = world::objectManager())
            m->postMessage(this, KitExpiryMessage, kitTemplate->timeToLiveAftherDeath);
    return true;
}

void KVKit::onPickedUp(IPlayer*, IObject* holder)
{
    // The class check is what makes the cast to KVSoldier below valid; other holders are ignored.
    // The base version is not called, so this path neither sets holderPlayerId nor puts the kit
    // itself into a slot.
    if (templateClassIdOf(holder) != ClassIds::KVSoldier) return;
    if (weaponGame().isServer())
        if (world::IObjectManager* m = world::objectManager()) m->cancelMessages(this);
    static_cast<KVSoldier*>(holder)->addKit(this);
}

void KVKit::registerContentNetworkables()
{
    for (IObject* c = getFirstChild(); c; c = c->getNextSibling())
        if (world::INetworkable* n = firearmNetworkable(c)) weaponGame().registerNetworkable(n);
}

void KVKit::unregisterContentNetworkables()
{
    for (IObject* c = getFirstChild(); c; c = c->getNextSibling())
        if (world::INetworkable* n = firearmNetworkable(c)) weaponGame().unregisterNetworkable(n);
}

world::IObject* KVKitPartTemplate::createObject()
{
    return new (std::nothrow) KVKitPart(this);
}

void KVKitPartTemplate::appendScript(std::string& text)
{
    BundleTemplate::appendScript(text);
    if (boneName != 0xFFFF) world::appendTextLine(text, "ObjectTemplate.boneName ", getBoneName());
    if (copyLinksCount != 0) world::appendIntLine(text, "ObjectTemplate.copyLinksCount ", copyLinksCount);
    // The map is ordered, so lines come out by rising team number, such as
    // "ObjectTemplate.setTeamGeometry 1 helmet_red".
    for (const auto& [team, geometry] : teamGeometry)
        world::appendTextLine(text, "ObjectTemplate.setTeamGeometry ", std::to_string(team) + " " + geometry);
}

void KVKitPartTemplate::setBoneName(const std::string& name)
{
    std::string bone = name;
    // Bip01_Head is stored as "Bip01 Head"; only its table index is kept in the template.
    std::replace(bone.begin(), bone.end(), '_', ' ');
    boneName = geom::BoneNames::instance().add(bone);
}

std::string KVKitPartTemplate::getBoneName() const
{
    return world::scriptBoneName(boneName);
}

const std::string* KVKitPartTemplate::findTeamGeometry(i32 team) const
{
    auto it = teamGeometry.find(team);
    // With geometries for teams 0 and 1, team 2 gets team 0's. The pointer leads into the map,
    // whose entries setTeamGeometry never replaces.
    if (it == teamGeometry.end()) it = teamGeometry.find(0);
    return it == teamGeometry.end() ? nullptr : &it->second;
}

void KVKitPart::setTeam(i32 newTeam)
{
    team = newTeam;
    if (const std::string* geometry = partTemplate->findTeamGeometry(newTeam))
        world::setObjectGeometry(this, *geometry);
}
} // namespace kv::game
