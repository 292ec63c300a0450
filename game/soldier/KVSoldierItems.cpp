// The soldier's equipment: numbered item slots behind its item container, selecting,
// raising and putting away the held item, the player's weapon messages, and taking and
// dropping kits.
#include "KVMainNewRend/Setup.h"
#include "KVMainNewRend/services/MenuService.h"
#include "foundation/Log.h"
#include "game/Game.h"
#include "game/animated/AnimatedBundle.h"
#include "game/classes/GameObjectHelpers.h"
#include "game/classes/GameTemplates.h"
#include "game/items/KVItem.h"
#include "game/soldier/KVSoldier.h"
#include "game/soldier/SoldierFireArm.h"
#include "game/weapons/KVFireArms.h"
#include "game/weapons/KVFireArmsTemplate.h"
#include "game/weapons/WeaponGame.h"
#include "geom/animation/AnimationStateMachine.h"
#include "geom/animation/BoneNames.h"
#include "geom/animation/Skeleton.h"
#include "world/IObjectManager.h"
#include "world/IPlayer.h"
#include "world/NetworkableInfoManager.h"
#include "world/NullTerrain.h"
#include "world/SimpleObject.h"
#include "world/ObjectTemplateManager.h"

#include <strings.h>

namespace kv::game
{
using namespace vesk::tyr3;

namespace
{
// Player messages the soldier handles.
namespace SoldierMessage
{
constexpr u32 Fire = 6;
constexpr u32 AltFire = 7;
constexpr u32 Reload = 8;
// Messages 9 to 16 select slots 1 to 8 through message - SelectFirst + 1, so message 12 selects
// slot 4, the pack's slot.
constexpr u32 SelectFirst = 9;
constexpr u32 SelectLast = 16;
constexpr u32 OpenParachute = 17;
constexpr u32 ArmorDamage = 20;
constexpr u32 Timer = 21;
} // namespace SoldierMessage

// Slots the kit rules name.
constexpr i32 ExpPackSlot = 4;
// Beyond the slots 1 to 8 that a select message can name, so handleMessage and selectUsableItem
// reach it from the pack's slot instead.
constexpr i32 DetonatorSlot = 11;

world::INetworkable* networkableOf(IObject* o)
{
    return interfaceCast<world::INetworkable>(
        o->getComponent(world::ComponentId::Networkable, world::ComponentId::Networkable));
}

// Every object of the tree takes the state.
void setTreeState(IObject* o, u32 state)
{
    // The walk takes o, the siblings after it and, by recursion, everything below them.
    for (; o; o = o->getNextSibling())
    {
        o->state = state;
        setTreeState(o->getFirstChild(), state);
    }
}
} // namespace

// A valid index from the caller wins, otherwise the item's own index is tried; -1 means neither
// fits. Slot 0 is never given out. With 12 slots, index -1 and an own index of 3 give 3, and index
// 12 is out of range and also falls back to 3.
i32 KVSoldier::Inventory::chooseSlot(IObject* item, i32 index)
{
    const i32 count = i32(owner.itemSlots.size());
    if (index >= 1 && index < count) return index;
    world::IItem* part = itemOf(item);
    const i32 own = part ? part->getItemIndex() : -1;
    return own >= 1 && own < count ? own : -1;
}

// Stricter than addItem: an occupied slot is refused here, while addItem puts the new item in its
// place.
bool KVSoldier::Inventory::isAddItemOk(IObject* item, i32 index)
{
    if (!item || !itemOf(item)) return false;
    const i32 slot = chooseSlot(item, index);
    if (slot < 0)
    {
        KV_LOG_ERROR << "isAddItemOk(), wrong index:" << index << " item:" << templateNameOf(item);
        return false;
    }
    return owner.itemSlots[std::size_t(slot)] == -1;
}

// Slots store object ids, not pointers, and getItem resolves an id through the owner's weapon
// list. An item therefore has to be in both, and code that changes one must keep the other in
// step.
void KVSoldier::Inventory::addItem(IObject* item, i32 index)
{
    if (!item) return;
    world::IItem* part = itemOf(item);
    if (!part)
    {
        KV_LOG_ERROR << "addItem(), not an item: " << templateNameOf(item);
        return;
    }
    const i32 slot = chooseSlot(item, index);
    if (slot < 0)
    {
        KV_LOG_ERROR << "addItem(), wrong index:" << index << " item:" << templateNameOf(item);
        return;
    }
    // An item the slot held before leaves the weapon list with it.
    const i32 earlier = owner.itemSlots[std::size_t(slot)];
    // The second test spares an item that is put again into the slot it already fills.
    if (earlier != -1 && earlier != i32(item->getObjectId()))
        std::erase_if(owner.weapons, [&](IObject* w) { return i32(w->getObjectId()) == earlier; });
    owner.itemSlots[std::size_t(slot)] = i32(item->getObjectId());
    // An item that joins a deactivated soldier has to share that state, together with its whole
    // subtree.
    if (owner.state == IObject::ObjectStateDeactivated) setTreeState(item, IObject::ObjectStateDeactivated);
    owner.control.addWeapon(item);
    // A new item starts put away; enableItem or selectItem raises it later.
    part->disable();
    if (owner.player) part->setHolderPlayerId(owner.player->getPlayerId());
    if (owner.firstPerson) setFirstPersonFov(item, owner.soldierTemplate->firstPersonFov);
    owner.itemsChanged();
}

// Returns null without logging for an index out of range or an empty slot, so callers may pass
// activeItemIndex even when it is -1. Only an id that the weapon list does not know is logged.
IObject* KVSoldier::Inventory::getItem(i32 index)
{
    if (index < 1 || std::size_t(index) >= owner.itemSlots.size()) return nullptr;
    const i32 id = owner.itemSlots[std::size_t(index)];
    if (id == -1) return nullptr;
    for (IObject* w : owner.weapons)
        if (i32(w->getObjectId()) == id) return w;
    KV_LOG_ERROR << "getItem() child not found";
    return nullptr;
}

// Empties the slot and hands the detached object to the caller, who decides what becomes of it:
// replaceItems removes it for good, dropKit leaves it to the loop over the weapon list. This
// method does not itself erase the object from that list.
IObject* KVSoldier::Inventory::removeItem(i32 index)
{
    if (index < 1 || std::size_t(index) >= owner.itemSlots.size())
    {
        KV_LOG_ERROR << "removeItem() wrong index:" << index;
        return nullptr;
    }
    // A reference into itemSlots, so the id must be looked up before the slot is set to -1.
    i32& slot = owner.itemSlots[std::size_t(index)];
    if (slot == -1) return nullptr;
    IObject* o = owner.getWeaponFromId(slot);
    if (!o)
    {
        KV_LOG_ERROR << "removeItem(): child not found";
        slot = -1;
        return nullptr;
    }
    if (o->getParent()) owner.removeChild(o);
    slot = -1;
    if (world::IItem* part = itemOf(o)) part->disable();
    // The same -1 that raiseHeldItem passes outside first person, so the item does not keep the
    // soldier's first-person field of view.
    setFirstPersonFov(o, -1.0f);
    owner.itemsChanged();
    return o;
}

// Finds the slot by comparing objects, then leaves the work to removeItem. Null, or an item in no
// slot, gives null.
IObject* KVSoldier::Inventory::removeItemObject(IObject* item)
{
    for (i32 i = 1; std::size_t(i) < owner.itemSlots.size(); ++i)
        if (item && getItem(i) == item) return removeItem(i);
    return nullptr;
}

// Logs when nothing matches, so callers test a slot for -1 before they ask.
IObject* KVSoldier::getWeaponFromId(i32 id)
{
    for (IObject* w : weapons)
        if (i32(w->getObjectId()) == id) return w;
    KV_LOG_ERROR << "getWeaponFromId not found:" << id;
    return nullptr;
}

// The index is a position in the weapon list, counted from 0, and not an item slot number.
IObject* KVSoldier::getWeapon(i32 index)
{
    if (index >= 0 && std::size_t(index) < weapons.size()) return weapons[std::size_t(index)];
    KV_LOG_ERROR << "getWeapon out of range, " << index << " size:" << weapons.size();
    return nullptr;
}

void KVSoldier::itemsChanged()
{
    if (world::IObjectAiHook* ai = world::objectAiHook()) ai->itemsChanged(this);
}

// A negative configured id means the soldier has no such item and matches nothing. A null item is
// accepted and gives false, so the result of getItem can be passed straight in.
bool KVSoldier::isKitItem(IObject* item, i32 which)
{
    world::IObjectTemplate* t = item ? item->getTemplate() : nullptr;
    const i32 id = soldierTemplate->kitTemplateIds[std::size_t(which)];
    return t && id >= 0 && i32(t->getId()) == id;
}

// Puts an item away without giving it up: it is detached from the soldier, but its id stays in the
// slot, so raiseHeldItem can attach it again. removeItem is the one that empties the slot.
void KVSoldier::disableItem(i8 index)
{
    if (index <= 0 || std::size_t(index) >= itemSlots.size())
    {
        KV_LOG_ERROR << "disableItem(), wrong index:" << i32(index);
        return;
    }
    i32& slot = itemSlots[std::size_t(index)];
    if (slot == -1) return;
    IObject* o = getWeaponFromId(slot);
    if (!o)
    {
        slot = -1;
        return;
    }
    if (o->getParent()) removeChild(o);
    if (world::IItem* part = itemOf(o)) part->disable();
}

// Attaches the item in the active slot and brings view, animation and skeleton into line with it.
// With always set the raise animation starts afresh; without it, a raise state that is already
// current is left running.
void KVSoldier::raiseHeldItem(u32 lowerFlags, bool always)
{
    IObject* o = inventory.getItem(activeItemIndex);
    if (!o) return;
    // Items that are put away have no parent, so this attaches a newly chosen item and skips one
    // that is already in hand.
    if (!o->getParent())
    {
        o->setFlags(0, world::ObjectFlags::IsDisabled);
        addChild(o);
    }
    setFirstPersonFov(o, firstPerson ? soldierTemplate->firstPersonFov : -1.0f);
    KVFireArmsTemplate* weapon = fireArmsTemplateOf(o);
    // Anything that is not a firearm has no camera position of its own and brings the offset back
    // to zero.
    firstPersonOffsetTarget = weapon ? weapon->soldierCameraPosition : Vec3();
    fovFactorTarget = 1.0f;
    // Lying is tested first and wins if both flags are set. The template name is appended to form
    // the state name; when no such state exists the id is negative and the upper body keeps its
    // current state.
    const char* stance = (lowerFlags & SoldierStateFlags::IsLying)       ? "Ub_LieRaiseWeapon"
                         : (lowerFlags & SoldierStateFlags::IsCrouching) ? "Ub_CrouchRaiseWeapon"
                                                                         : "Ub_StandRaiseWeapon";
    const geom::AnimationStateMachine* machine = geom::AnimationStateMachine::get();
    const i32 state = machine ? machine->getStateId(stance + templateNameOf(o)) : -1;
    if (state >= 0 && (always || channels[1].getCurrentState() != state))
        setChannelState(SoldierChannel::UpperBody, state);
    // A step of zero seconds, then the apply: the skeleton takes the new state within this call
    // and does not wait for the next tick.
    channels[1].update(0.0f, firstPerson ? 1 : 0, "");
    if (skeleton) channels[1].applyAnimations(*skeleton, firstPerson ? 1 : 0, -1);
}

// Makes the slot's item the active one; the caller must have checked the index. False means only
// that the item refused to be enabled. An empty or stale slot returns true with activeItemIndex
// unchanged, so true does not prove that the item changed.
bool KVSoldier::holdSlot(i8 index)
{
    i32& slot = itemSlots[std::size_t(index)];
    if (slot == -1) return true;
    IObject* o = getWeaponFromId(slot);
    if (!o)
    {
        slot = -1;
        return true;
    }
    world::IItem* part = itemOf(o);
    // The new item is asked before the old one is put away, so a refusal leaves the soldier with
    // what it held.
    if (part && !part->enable()) return false;
    if (activeItemIndex >= 1 && std::size_t(activeItemIndex) < itemSlots.size())
        disableItem(i8(activeItemIndex));
    activeItemIndex = index;
    return true;
}

// Switches to a slot and plays the raise animation. Nothing happens when the slot is already
// active or while the lower-body state hides the weapon.
void KVSoldier::enableItem(i8 index)
{
    if (index == activeItemIndex) return;
    const u32 lowerFlags = getLowerBodyFlags();
    if (lowerFlags & SoldierStateFlags::HideWeapon) return;
    const i32 previous = activeItemIndex;
    if (index >= 1 && std::size_t(index) < itemSlots.size())
    {
        if (!holdSlot(index)) return;
        // Not during resimulation, as a replayed step would show the selection again.
        if (activeItemIndex == index && player && !player->getStateFlag() && !isResimulating && theSetup)
            if (IMenuService* menu = theSetup->getMenu()) menu->showSelectedItem(index);
    }
    else
        KV_LOG_ERROR << "enableItem(), wrong index:" << i32(index);
    // Catches a slot that was empty or out of range. With slot 2 active and slot 3 empty,
    // holdSlot(3) returns true but the active index is still 2, so nothing is raised.
    if (activeItemIndex == -1 || activeItemIndex == previous) return;
    raiseHeldItem(lowerFlags, true);
}

// Sets the selection without telling the menu, and unlike enableItem accepts an index outside the
// slots: the held item is put away and the index is stored as it is, which leaves the hands empty.
void KVSoldier::selectItem(i8 index)
{
    const u32 lowerFlags = getLowerBodyFlags();
    if (lowerFlags & SoldierStateFlags::HideWeapon) return;
    if (index < 1 || std::size_t(index) >= itemSlots.size())
    {
        if (activeItemIndex >= 1 && std::size_t(activeItemIndex) < itemSlots.size())
            disableItem(i8(activeItemIndex));
        activeItemIndex = index;
        return;
    }
    if (!holdSlot(index) || activeItemIndex == -1) return;
    raiseHeldItem(lowerFlags, false);
}

// Picks the first item in the order of the kit template's content list that still has ammunition,
// or that needs none. If the list names slots 3 and 2 and slot 3 is dry, slot 2 is raised.
void KVSoldier::selectUsableItem()
{
    if (player && player->getStateFlag() && !weaponGame().isServer()) return;
    IObject* held = inventory.getItem(activeItemIndex);
    if (held && (held->flags & world::ObjectFlags::IsDisabled)) return;
    if ((getLowerBodyFlags() & SoldierStateFlags::HideWeapon) || kitWord == -1) return;
    // An empty explosive pack gives way to the detonator.
    if (isKitItem(held, SoldierKitItems::ExpPack) && totalAmmoOf(held) == 0)
    {
        enableItem(DetonatorSlot);
        return;
    }
    world::IObjectManager* manager = world::objectManager();
    IObject* kit = manager ? manager->getObjectById(u32(kitWord)) : nullptr;
    world::IObjectTemplate* t = kit ? kit->getTemplate() : nullptr;
    auto* kitTemplate = t ? static_cast<KVKitTemplate*>(t->castTo(ClassIds::Kit)) : nullptr;
    if (!kitTemplate) return;
    for (i32 index : kitTemplate->contentItemIndexes)
    {
        if (index < 1 || std::size_t(index) >= itemSlots.size() || itemSlots[std::size_t(index)] == -1)
            continue;
        // Only exactly 0 counts as dry; totalAmmoOf gives -1 for an item that is no firearm, which
        // stays selectable.
        if (totalAmmoOf(inventory.getItem(index)) == 0) continue;
        enableItem(i8(index));
        return;
    }
}

// The order of the checks matters. Armor damage passes even for a dead soldier, the parachute is
// handled before the hidden-weapon test so that a falling soldier can still open it, and all that
// follows needs a visible weapon.
void KVSoldier::handleMessage(u32 message, u32 argument)
{
    using namespace SoldierMessage;
    if (message == ArmorDamage) return Bundle::handleMessage(message, argument);
    if (isDead) return;
    if (message == OpenParachute)
    {
        // Only a soldier that has started to fall can open it.
        const i32 fall = soldierTemplate->stateIds[SoldierStates::LbParachuteFall];
        if (fall >= 0 && channels[SoldierChannel::LowerBody].getCurrentState() == fall)
            setParachuteOpen(true);
        return;
    }
    if (getLowerBodyFlags() & SoldierStateFlags::HideWeapon) return;
    // -1 means no progress to show. It is cleared before the action runs, so that heal or
    // repairOrDisarm can set a new value within the same message.
    healProgress = repairProgress = -1.0f;
    IObject* item = inventory.getItem(activeItemIndex);
    const bool usable = item && !(item->flags & world::ObjectFlags::IsDisabled);
    if (message >= SelectFirst && message <= SelectLast)
    {
        if (!canChangeItem()) return;
        enableItem(i8(message - SelectFirst + 1));
        // Message 12 asks for slot 4. If the pack is not in hand afterwards, for instance because
        // the slot is empty, the detonator is raised instead.
        if (message == SelectFirst + ExpPackSlot - 1 &&
            !isKitItem(inventory.getItem(activeItemIndex), SoldierKitItems::ExpPack))
            enableItem(DetonatorSlot);
        return;
    }
    switch (message)
    {
    case Fire:
        if (!usable) return;
        // Comes before the item handles the message, so detonateExpPack checks the detonator as it
        // was before this shot.
        if (isKitItem(item, SoldierKitItems::Detonator)) detonateExpPack();
        // A pack acts while it holds more than its reload time in rounds; an action that
        // finds nothing to do keeps the message from the pack.
        if (isKitItem(item, SoldierKitItems::MedPack) && packCanAct(item) && !heal()) return;
        if (isKitItem(item, SoldierKitItems::RepairPack) && packCanAct(item) && !repairOrDisarm()) return;
        item->handleMessage(message, argument);
        // Asked after the item has handled the shot, so that the shot which empties the magazine
        // already gives the cue.
        cueOutOfAmmo(item);
        return;
    case Reload:
        if (!usable) return;
        // The item goes first, because playReloadAnimation plays only if the weapon reports that a
        // reload is starting.
        item->handleMessage(message, argument);
        playReloadAnimation(item);
        return;
    case AltFire:
    {
        if (!usable) return;
        world::IItem* part = itemOf(item);
        // Alternate fire swaps pack and detonator. The way back goes through select message 9 + 4
        // - 1 = 12 and so also obeys canChangeItem.
        if (part && part->isReady() && isKitItem(item, SoldierKitItems::ExpPack))
            enableItem(DetonatorSlot);
        else if (part && part->isReady() && isKitItem(item, SoldierKitItems::Detonator))
            handleMessage(SelectFirst + ExpPackSlot - 1, argument);
        else
            item->handleMessage(message, argument);
        return;
    }
    case Timer:
        ignoredCollider = nullptr;
        return;
    default:
        Bundle::handleMessage(message, argument);
    }
}

bool KVSoldier::packCanAct(IObject* pack)
{
    KVFireArms* gun = KVFireArms::from(pack);
    // A pack without magazines never acts.
    if (!gun || gun->getMagazines().empty()) return false;
    // The reload time is cut to a whole number before the comparison: with 10.5 the limit is 10,
    // and the pack needs at least 11 rounds.
    return gun->getMagazines().front() > i32(gun->getFireArmsTemplate()->reloadTime);
}

// The charges already placed are reached through the pack weapon in its slot, so the pack has to
// stay there while the detonator is in hand.
void KVSoldier::detonateExpPack()
{
    KVFireArms* detonator = KVFireArms::from(heldItem());
    if (!detonator || !detonator->canFireNoAltLatch()) return;
    IObject* pack = inventory.getItem(ExpPackSlot);
    if (!isKitItem(pack, SoldierKitItems::ExpPack))
        KV_LOG_ERROR << "ExpPack NotFound!";
    else if (KVFireArms* charges = KVFireArms::from(pack))
        charges->detonateProjectiles();
}

void KVSoldier::cueOutOfAmmo(IObject* item)
{
    KVFireArms* gun = KVFireArms::from(item);
    // No cue while a reload runs, nor for a weapon whose magazine size is 0 or less, which has no
    // magazine to empty.
    if (!firstPerson || !gun || gun->getReloadTimer() > 0.0f || gun->getFireArmsTemplate()->magSize <= 0)
        return;
    const std::vector<i32>& magazines = gun->getMagazines();
    if (!magazines.empty() && magazines.front() != 0) return;
    if (auto* bundle = queryInterfaceAs<world::IAnimatedBundle>(item))
        bundle->setAnimationState("WeaponOutOfAmmo" + templateNameOf(item));
}

void KVSoldier::playReloadAnimation(IObject* item)
{
    KVFireArms* gun = KVFireArms::from(item);
    if (!gun || !gun->isReloadStarting()) return;
    const bool lying = getLowerBodyFlags() & SoldierStateFlags::IsLying;
    if (lying && !firstPerson)
    {
        // Lying in third person it plays only while the lower-body state's first speed is 0.
        float first = 0.0f, second = 0.0f, third = 0.0f;
        channels[0].getStateVec3(first, second, third);
        if (first != 0.0f) return;
    }
    setStates(nullptr, lying ? "Ub_LieReload" : "Ub_StandReload");
    lookOffsetPitch = 0.0f;
    lookOffsetYaw = 0.0f;
}

i32 KVSoldier::totalAmmoOf(IObject* item)
{
    // Items without magazines never run dry.
    KVFireArms* gun = KVFireArms::from(item);
    return gun ? gun->getTotalAmmo() : -1;
}

bool KVSoldier::addKitPart(IObject* part, i32 boneIndex, i32 copyLinksCount)
{
    // The bone and the bones skinned after it must all be in the skeleton.
    const i32 bones = skeleton ? i32(skeleton->getBoneCount()) : 0;
    // Subtracting keeps the test free of overflow for a large count. With 60 bones and bone 58, a
    // count of 2 passes and 3 is refused; without a skeleton there are 0 bones and every index
    // fails.
    if (!part || boneIndex < 0 || boneIndex >= bones || copyLinksCount < 0 ||
        copyLinksCount > bones - boneIndex)
    {
        KV_LOG_ERROR << "addKitPart: " << templateNameOf(part) << " bone not found: \"" << boneIndex << "\"";
        return false;
    }
    addChild(part);
    partBindings.push_back({part, boneIndex, copyLinksCount});
    return true;
}

// Sets team and visibility, then binds the part to the bone its template names. The id is recorded
// only once the binding has succeeded, since dropKit expects each recorded part among the
// soldier's children.
bool KVSoldier::addKitPartObject(IObject* part)
{
    if (templateClassIdOf(part) != ClassIds::KitPart) return false;
    auto* kitPart = static_cast<KVKitPart*>(part);
    KVKitPartTemplate* t = kitPart->getKitPartTemplate();
    if (player) kitPart->setTeam(player->getTeam());
    // In first person the parts on the soldier's own body are disabled.
    if (firstPerson)
        part->setFlags(world::ObjectFlags::IsDisabled, 0);
    else
        part->setFlags(0, world::ObjectFlags::IsDisabled);
    const u16 bone = skeleton ? skeleton->findBone(t->getBoneId()) : geom::NoBone;
    if (bone == geom::NoBone)
    {
        KV_LOG_ERROR << "addKitPart: " << t->getName() << " bone not found: \""
                     << geom::BoneNames::instance().getName(t->getBoneId()) << "\"";
        return false;
    }
    if (!addKitPart(part, bone, t->getCopyLinksCount())) return false;
    kitPartIds.push_back(i32(part->getObjectId()));
    return true;
}

// Undoes addKitPart, both the child link and the binding. It leaves kitPartIds alone, because
// dropKit calls it while looping over that list and clears the list afterwards.
bool KVSoldier::unbindKitPart(IObject* part)
{
    if (!part) return false;
    auto it = std::find_if(partBindings.begin(), partBindings.end(),
                           [&](const BonePartBinding& b) { return b.part == part; });
    if (it == partBindings.end()) return false;
    removeChild(part);
    partBindings.erase(it);
    return true;
}

void KVSoldier::connectKitPart(IObject* part)
{
    connectedKitPartId = part ? part->getObjectId() : u32(-1);
}

// Moves the contents of a kit onto the soldier. The kit object stays behind as a disabled, emptied
// container, remembered by its id in kitWord, and dropKit fills it again.
bool KVSoldier::addKit(IObject* kit)
{
    if (!kit) return false;
    // The old kit must get its items back before the weapon list is cleared, as dropKit finds them
    // through that list.
    if (kitWord != -1) dropKit();
    weapons.clear();
    // Each child is detached before it is sorted, so the loop ends even when a child is refused.
    // Items go in with index -1 and take the slot of their own item index.
    while (IObject* c = kit->getFirstChild())
    {
        kit->removeChild(c);
        if (itemOf(c))
            inventory.addItem(c, -1);
        else if (templateClassIdOf(c) == ClassIds::KitPart)
        {
            if (!addKitPartObject(c))
                KV_LOG_ERROR << "Unable to add kitPart <" << templateNameOf(c) << "> to Soldier!";
        }
        else
            KV_LOG_ERROR << "Unknown part in kit!";
    }
    if (auto* game = currentGameObject())
    {
        const std::string name = templateNameOf(kit);
        for (const auto& [key, templateName] : game->getKitTemplates())
            if (strcasecmp(templateName.c_str(), name.c_str()) == 0)
            {
                // Only the low eight bits of the key are the type: a key of 0x0203 gives 3.
                kitType = key & 0xff;
                break;
            }
    }
    // Must be set before selectUsableItem, which gives up while it is -1.
    kitWord = i32(kit->getObjectId());
    world::IItem* kitPart = itemOf(kit);
    if (player && kitPart) kitPart->setHolderPlayerId(player->getPlayerId());
    itemsChanged();
    enableItem(2);
    selectUsableItem();
    faceLook();
    // Slot 3 has the last word if it is filled; if it is empty, enableItem changes nothing and the
    // earlier choice stays in hand.
    enableItem(3);
    kit->setAbsolutePosition(Vec3());
    if (kitPart) kitPart->disable();
    // Shots of the weapons taken launch projectiles again.
    for (IObject* w : weapons)
        if (auto* firearm = dynamic_cast<KVFireArms*>(w)) firearm->setStateFlag(false);
    return true;
}

// Hands weapons and kit parts back to the kit object and lays it on the ground. If the kit cannot
// be found it returns false, and slots and weapons stay as they are.
bool KVSoldier::dropKit()
{
    world::IObjectManager* manager = world::objectManager();
    IObject* kit = kitWord != -1 && manager ? manager->getObjectById(u32(kitWord)) : nullptr;
    if (!kit)
    {
        itemsChanged();
        return false;
    }
    // Before the slots are wiped, because removeItem needs the id in the slot to find and detach
    // the held item.
    if (inventory.getItem(activeItemIndex)) inventory.removeItem(activeItemIndex);
    std::fill(itemSlots.begin(), itemSlots.end(), -1);
    for (IObject* w : weapons)
    {
        // A flag does not belong to the kit and is not handed over with it.
        if (templateClassIdOf(w) == ClassIds::Flag) continue;
        if (w->getParent()) w->getParent()->removeChild(w);
        kit->addChild(w);
    }
    weapons.clear();
    for (i32 id : kitPartIds)
    {
        // Parts are remembered by id, so each one is looked up among the soldier's children; one
        // that is gone is logged and skipped.
        IObject* part = getFirstChild();
        while (part && i32(part->getObjectId()) != id)
            part = part->getNextSibling();
        if (!part)
        {
            KV_LOG_ERROR << "kitpart not found connected to soldier, objectId:" << id;
            continue;
        }
        if (!unbindKitPart(part))
            KV_LOG_ERROR << "kitpart not found connected to soldier: " << templateNameOf(part);
        part->setFlags(world::ObjectFlags::IsDisabled, 0);
        if (part->getParent()) part->getParent()->removeChild(part);
        kit->addChild(part);
    }
    kitPartIds.clear();

    // On the ground under the soldier, upright on the terrain's normal.
    Mat4 m = *getAbsoluteMatrix();
    Vec3 normal(0.0f, 1.0f, 0.0f);
    m.rows[3].y = geom::currentTerrainInterface().getHeightAndNormal(m.rows[3].x, m.rows[3].z, normal);
    Vec3 facing, right;
    // Two cross products give axes at right angles to the normal. On flat ground, with a first row
    // of (1,0,0) and the normal (0,1,0), facing becomes (0,0,1) and right becomes (1,0,0), the
    // first row again.
    facing.cross(m.rows[0].xyz(), normal);
    right.cross(normal, facing);
    // Normalised again so that the kit keeps a rigid frame on a slope.
    if (normal.normalize() == 0 && facing.normalize() == 0 && right.normalize() == 0)
    {
        m.rows[0] = Vec4(right, 0.0f);
        m.rows[1] = Vec4(normal, 0.0f);
        m.rows[2] = Vec4(facing, 0.0f);
    }
    world::IItem* kitPart = itemOf(kit);
    if (kitPart) kitPart->enable();
    kit->setAbsoluteMatrix(m);
    if (kitPart) kitPart->setHolderPlayerId(-1);
    kitWord = -1;
    itemsChanged();
    activeItemIndex = -1;
    return true;
}

void KVSoldier::createNetworkable()
{
    world::createObjectNetworkable(this, world::NetworkableClassId::KVSoldier);
}

void KVSoldier::addItem(const std::string& templateName, i32 slot)
{
    world::ObjectTemplateManager* templates = world::objectTemplateManager();
    world::IObjectTemplate* t = templates ? templates->findTemplate(templateName) : nullptr;
    IObject* o = t ? t->createObject() : nullptr;
    if (!o) return;
    o->init();
    inventory.addItem(o, slot);
    enableItem(i8(slot));
}

// Clears slots 1 to 11 and gives the soldier one new item in the slot of its own item index. An
// unknown template name leaves the items alone and deals 5 points of damage.
void KVSoldier::replaceItems(const std::string& templateName)
{
    world::ObjectTemplateManager* templates = world::objectTemplateManager();
    world::IObjectTemplate* t = templates ? templates->findTemplate(templateName) : nullptr;
    if (!t)
    {
        handleDamage(5.0f);
        return;
    }
    constexpr i32 LastSlot = 11;
    for (i32 i = 1; i <= LastSlot && std::size_t(i) < itemSlots.size(); ++i)
    {
        IObject* o = inventory.removeItem(i);
        if (!o) continue;
        // Unregistered while the object is still there, before remove() is called on it.
        if (world::INetworkable* n = networkableOf(o)) weaponGame().unregisterNetworkable(n);
        o->remove();
        itemSlots[std::size_t(i)] = -1;
    }
    weapons.clear();
    kitWord = -1;
    activeItemIndex = -1;
    itemsChanged();
    IObject* o = t->createObject();
    if (!o) return;
    o->init();
    // The item has to be in its slot before enableItem can raise it; -1 lets its own index decide.
    inventory.addItem(o, -1);
    world::IItem* part = itemOf(o);
    if (part) enableItem(i8(part->getItemIndex()));
    o->setFlags(world::ObjectFlags::IsVisible, world::ObjectFlags::IsDisabled);
    if (world::INetworkable* n = networkableOf(o)) weaponGame().registerNetworkable(n);
    itemsChanged();
}

// The old kit is dropped only after the new one has been created, so an unknown name leaves the
// soldier's kit untouched.
void KVSoldier::addKitByName(const std::string& templateName)
{
    world::ObjectTemplateManager* templates = world::objectTemplateManager();
    world::IObjectTemplate* t = templates ? templates->findTemplate(templateName) : nullptr;
    IObject* kit = t ? t->createObject() : nullptr;
    if (!kit) return;
    kit->init();
    dropKit();
    addKit(kit);
}
} // namespace kv::game
