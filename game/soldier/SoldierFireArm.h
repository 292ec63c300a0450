// What the soldier asks of the firearm it holds: zoom, the alternative-fire latch, the
// deviation modifier of the recoil kick and the readiness tests of item changes and hit
// animations. The firearm object implements it; the soldier asks its held item for it
// through queryInterface, and takes the recoil settings from the item's firearm template.
//
//   if (ISoldierFireArm* gun = soldierFireArmOf(item); gun && gun->isZoomed()) ...
#pragma once

#include "foundation/IBase.h"
#include "game/classes/GameClassIds.h"
#include "game/weapons/KVFireArmsTemplate.h"
#include "world/IObject.h"

namespace kv::game
{
class ISoldierFireArm : public vesk::tyr3::IBase
{
public:
    static constexpr vesk::tyr3::u32 IID = InterfaceIds::SoldierFireArm;

    // ---- zoom and the alternative trigger
    virtual bool isZoomed() = 0;
    virtual void setZoom(bool on) = 0;
    virtual bool getAltFireLatch() = 0;
    virtual void setAltFireLatch(bool on) = 0;
    // ---- recoil and readiness
    // Scales the recoil kick (1 for a plain firearm).
    virtual vesk::tyr3::f32 getDevMod() = 0;
    // Whether the firearm can act now (hit animations and stance changes wait for it).
    virtual bool isReadyForAction() = 0;
    // -1 when the template allows no early change; else how much of the round must be left.
    virtual vesk::tyr3::f32 getChangeLockTime() = 0;
    // Time left of the current round cycle.
    virtual vesk::tyr3::f32 getRoundTimer() = 0;
    // ---- ammunition
    // The rounds left in the firearm and its magazines.
    virtual vesk::tyr3::i32 getTotalAmmo() = 0;

protected:
    ~ISoldierFireArm() override = default;
};

// The firearm template of an item, or null.
inline KVFireArmsTemplate* fireArmsTemplateOf(vesk::tyr3::world::IObject* o)
{
    vesk::tyr3::world::IObjectTemplate* t = o ? o->getTemplate() : nullptr;
    return t ? static_cast<KVFireArmsTemplate*>(t->castTo(KVFireArmsTemplate::ClassId)) : nullptr;
}

// The firearm side of an item, or null when it is none.
inline ISoldierFireArm* soldierFireArmOf(vesk::tyr3::world::IObject* item)
{
    return vesk::tyr3::queryInterfaceAs<ISoldierFireArm>(item);
}
} // namespace kv::game
