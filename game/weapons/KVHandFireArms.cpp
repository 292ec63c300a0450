/*
 * Runs a carried firearm as an inventory item and works out its spread from what the soldier does.
 * Item calls arrive through the item part and end in attach, detach, select and deselect, while
 * the carrying soldier drives updateDeviation. Selecting and holstering are a pair: deselect
 * stores the clock time that the next select turns into regained rounds for magType 1. The carrier
 * is looked up from the object tree on each use, so no soldier pointer is kept that could go
 * stale. The template writes its settings as script lines in the argument order its console
 * commands read.
 */
#include "game/weapons/KVHandFireArms.h"

#include "foundation/FloatText.h"
#include "foundation/Timer.h"
#include "game/classes/GameObjectHelpers.h"
#include "game/soldier/KVSoldier.h"
#include "game/weapons/WeaponGame.h"
#include "input/InputVocabulary.h"
#include "world/IObjectManager.h"
#include "world/IPlayer.h"
#include "world/TemplateScriptText.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace kv::game
{
using namespace vesk::tyr3;
using world::ObjectFlags::HasUpdate;
using world::ObjectFlags::IsDisabled;

namespace
{
// An input below this counts as none.
constexpr f32 InputThreshold = 0.01f;
// The delay of the ready message after a selection.
constexpr f32 ReadyDelay = 0.1f;
// Rounds a holstered weapon of magType 1 regains per second and unit of reloadTime.
constexpr f64 HolsterRegainPerSecond = 30.0;

// One clock serves every hand firearm. A holsterTime taken with one clock is later subtracted from
// a reading of the current one, so a swap while weapons exist mixes two time bases.
KVHandFireArms::Clock gClock = &getTime;

f32 inputOf(const io::PlayerInputSnapshot& in, io::PlayerInputId id)
{
    return in.isSet(id) ? in.values[id] : 0.0f;
}

bool counts(f32 v)
{
    return std::fabs(v) > InputThreshold;
}

// One spread towards its target: up by d x target while below the cap d x max, down by
// the decrease / d, never below 0; a spread above the cap sinks back to it.
void stepDeviation(f32& D, f32 target, f32 decrease, f32 max, f32 d)
{
    // A low pose factor both lowers the cap and speeds the fall. With d 0.5, max 3 and decrease
    // 0.05 the cap is 1.5 and the fall 0.1 per call.
    const f32 fall = decrease * (1.0f / d);
    const f32 cap = d * max;
    // Without a target the spread falls straight through the cap to 0; the last branch, with a
    // target present, stops at the cap.
    if (target == 0.0f)
        D = std::max(0.0f, D - fall);
    else if (D < cap)
        D = std::clamp(D + d * target - fall, 0.0f, std::max(cap, 0.0f));
    else
        D = std::max(D - fall, cap);
}

std::string floats(std::initializer_list<f32> values)
{
    std::string text;
    for (f32 v : values)
    {
        if (!text.empty()) text += ' ';
        text += floatText(v);
    }
    return text;
}
} // namespace

// ---- template

KVHandFireArmsTemplate::KVHandFireArmsTemplate()
{
    delayToUse = 0.5f;
    setFlags(world::TemplateFlags::CreateNotInGrid, 0);
}

IBase* KVHandFireArmsTemplate::queryInterface(u32 iid)
{
    if (iid == world::IItemTemplate::IID) return &itemPart;
    return KVFireArmsTemplate::queryInterface(iid);
}

world::IObject* KVHandFireArmsTemplate::createObject()
{
    return new (std::nothrow) KVHandFireArms(this);
}

void KVHandFireArmsTemplate::appendScript(std::string& text)
{
    KVFireArmsTemplate::appendScript(text);
    if (itemType != -1) world::appendIntLine(text, "ObjectTemplate.itemType ", itemType);
    if (itemIndex != -1) world::appendIntLine(text, "ObjectTemplate.itemIndex ", itemIndex);
    // Kept so that a saved template reads back whole.
    if (cantSelectWhenNoAmmo) world::appendFlagLine(text, "ObjectTemplate.cantSelectWhenNoAmmo ");
    // The deviation lines are written even when the values are zero. Their order is that of the
    // console's order tables, with max first, and not that of the struct fields; change both
    // together.
    world::appendTextLine(text, "ObjectTemplate.setTurnDev ",
                          floats({turnDev.max, turnDev.pitchFactor, turnDev.yawFactor, turnDev.decrease}));
    world::appendTextLine(
        text, "ObjectTemplate.setSpeedDev ",
        floats({speedDev.max, speedDev.throttleFactor, speedDev.yawFactor, speedDev.decrease}));
    world::appendTextLine(text, "ObjectTemplate.setMiscDev ",
                          floats({miscDev.max, miscDev.add, miscDev.decrease}));
    world::appendTextLine(text, "ObjectTemplate.setDevMod ",
                          floats({devMod.standing, devMod.crouching, devMod.lying}));
}

// ---- object

KVHandFireArms::KVHandFireArms(KVHandFireArmsTemplate* t)
    : KVFireArms(t), handTemplate(t), itemType(t->itemType), holsterTime(gClock())
{
    notReady = true;
}

KVHandFireArms* KVHandFireArms::from(IObject* o)
{
    IObjectTemplate* t = o ? o->getTemplate() : nullptr;
    // The class id is compared first, so the cast is tried only on objects whose template is a
    // hand firearm; a null object or template gives null.
    return t && t->getClassId() == ClassIds::HandFireArms ? dynamic_cast<KVHandFireArms*>(o) : nullptr;
}

KVHandFireArms::Clock KVHandFireArms::setClock(Clock clock)
{
    const Clock before = gClock;
    gClock = clock ? clock : &getTime;
    return before;
}

IBase* KVHandFireArms::queryInterface(u32 iid)
{
    // The part is a member whose addRef and release forward to the weapon, so a reference held on
    // the item keeps the whole weapon alive.
    if (iid == world::IItem::IID) return &itemPart;
    return KVFireArms::queryInterface(iid);
}

IObject* KVHandFireArms::carryingSoldier()
{
    IObject* root = getRootParent();
    // A weapon without a parent is its own root. A soldier who is himself attached below another
    // object is not the root either, and the answer is then null.
    return root != this && templateClassIdOf(root) == ClassIds::KVSoldier ? root : nullptr;
}

f32 KVHandFireArms::getDevMod()
{
    auto* soldier = dynamic_cast<KVSoldier*>(carryingSoldier());
    if (!soldier) return 1.0f;
    const DeviationModifier& m = handTemplate->devMod;
    switch (soldier->getPose())
    {
    case SoldierPose::Standing:
        return m.standing;
    case SoldierPose::Crouching:
        return m.crouching;
    default:
        return m.lying;
    }
}

void KVHandFireArms::updateDeviation(bool steady)
{
    auto* soldier = dynamic_cast<KVSoldier*>(carryingSoldier());
    if (!soldier) return KVFireArms::updateDeviation(0.0f);
    const KVHandFireArmsTemplate& T = *handTemplate;
    const f32 d = getDevMod();
    const f32 i = 1.0f / d;
    const io::PlayerInputSnapshot& in = soldier->lastInput;
    const f32 yaw = inputOf(in, io::c_PIYaw), throttle = inputOf(in, io::c_PIThrottle);
    const f32 lookX = inputOf(in, io::c_PIMouseLookX), lookY = inputOf(in, io::c_PIMouseLookY);

    // The targets already carry d, and stepDeviation multiplies by d again, so a gain scales with
    // its square. With d 0.75, throttleFactor 0.2 and decrease 0.05 the target is 0.15, the gain
    // 0.1125 and the fall 0.0667, a net rise of about 0.046 per update.
    f32 speedTarget = 0.0f, turnTarget = 0.0f;
    if (counts(throttle)) speedTarget += d * T.speedDev.throttleFactor;
    if (counts(yaw)) speedTarget += d * T.speedDev.yawFactor;
    if (counts(lookY)) turnTarget += std::fabs(lookY) * T.turnDev.pitchFactor * d;
    if (counts(lookX)) turnTarget += std::fabs(lookX) * T.turnDev.yawFactor * d;
    const f32 miscTarget = steady ? d * T.miscDev.add : 0.0f;

    stepDeviation(speedDeviation, speedTarget, T.speedDev.decrease, T.speedDev.max, d);
    stepDeviation(turnDeviation, turnTarget, T.turnDev.decrease, T.turnDev.max, d);
    stepDeviation(miscDeviation, miscTarget, T.miscDev.decrease, T.miscDev.max, d);
    fireDeviation = std::max(0.0f, fireDeviation - T.fireDev.decrease * i);
    // minDev is added without the pose factor. extraDeviation counts for a single update, so it
    // must be summed before it is cleared.
    deviation = T.minDev + speedDeviation + fireDeviation + turnDeviation + extraDeviation + miscDeviation;
    extraDeviation = 0.0f;
}

void KVHandFireArms::onAmmoRefilled()
{
    const i32 total = getTotalAmmo();
    // Only growth beyond the recorded total passes. The new total is recorded even when no player
    // was notified.
    if (total <= totalAmmo) return;
    world::IPlayerManager* players = world::playerManager();
    IPlayer* player = players ? players->getPlayer(ownerId) : nullptr;
    if (player && weaponGame().isServer()) weaponGame().notifyPlayer(0, player);
    totalAmmo = total;
}

void KVHandFireArms::attach(IPlayer* player, IObject* carrier)
{
    auto* container = queryInterfaceAs<world::IItemContainer>(carrier);
    if (!container) return;
    if (player) ownerId = player->getPlayerId();
    container->addItem(this, -1);
}

void KVHandFireArms::detach(IObject* carrier)
{
    auto* container = queryInterfaceAs<world::IItemContainer>(carrier);
    if (!container) return;
    // The pending shot is spent while the weapon still has its owner and carrier. Removal from the
    // container comes last, so nothing here touches the weapon after it has been let go.
    if (roundTimer > 0.0f) useRound();
    reloadTimer = 0.0f;
    ownerId = -1;
    container->removeItemObject(this);
}

bool KVHandFireArms::select()
{
    const KVHandFireArmsTemplate& T = *handTemplate;
    if (selected) return false;
    if (T.cantSelectWhenNoAmmo && getTotalAmmo() == 0) return false;
    if (T.altFireOnce)
    {
        altFireLatch = true;
        altFireTime = clock;
    }
    if (T.fireOnce)
    {
        fireLatch = true;
        fireTime = clock;
    }
    if (T.velocityDependentOnHeat) heat = 0.0f;
    // A hideTimer still running is ended here and the first child enabled again, so the weapon
    // does not come up with that child disabled.
    if (hideTimer > 0.0f)
    {
        hideTimer = 0.0f;
        if (IObject* first = getFirstChild()) first->setFlags(0, IsDisabled);
    }
    chargeHeld = shotSoundPending = false;
    fireDelayPending = false;
    selected = true;

    fireDelayTimer = T.fireDelay;
    roundConsumed = true;
    setFlags(0, IsDisabled | HasUpdate);
    idleTimer = 0.0f;
    if (T.magType == 1 && !magazines.empty())
    {
        // With reloadTime 0.1 and 2.5 s holstered, 7.5 rounds round down to 7; a front magazine of
        // 10 with magSize 15 then ends at 15. The limit is applied before the conversion to i32,
        // so a very long holster time cannot overflow it. Before the first deselect the time
        // counts from construction.
        const f64 regained = std::floor(HolsterRegainPerSecond * T.reloadTime * (gClock() - holsterTime));
        if (regained > 0.0) magazines.front() = i32(std::min<f64>(magazines.front() + regained, T.magSize));
    }
    // The weapon stays unready until the posted message arrives. Without an object manager none is
    // posted and notReady remains set.
    notReady = true;
    if (world::IObjectManager* m = world::objectManager())
        m->postMessage(this, FireArmsMessage::Ready, ReadyDelay);
    return true;
}

void KVHandFireArms::deselect()
{
    // A repeated call must stop here, or it would move holsterTime forward and lose the rounds
    // earned since the real holstering.
    if (!selected) return;
    if (handTemplate->velocityDependentOnHeat) heat = 0.0f;
    setFlags(IsDisabled, HasUpdate);
    selected = false;
    notReady = true;
    idleTimer = reloadTimer = roundTimer = 0.0f;
    // Any firing ends with the selection, and its looping shot sound: out of the update list
    // the sound's own step no longer runs.
    chargeHeld = shotSoundPending = false;
    fireDelayPending = false;
    stopFireSound();
    holsterTime = gClock();
}
} // namespace kv::game
