// The base of the fire plan builders ("BBPFireInfantery", "BBPFire2d", "BBPFire2dDriver",
// "BBPFire3d"): per bot the target its fire behaviour chose, the weapon slot the behaviour
// prefers and the two flags of the last setter call for the bot; and the weapon-slot choices
// the builders share.
//
//   if (auto* fire = dynamic_cast<IFirePlanBuilder*>(builder))
//       fire->setTarget(bot, targetHandle, preferredSlot, flagA, flagB);   // enables the bot
//   i32 slot = selectWeaponSlotInRange(armament->getWeapons(), preferred, distance,
//                                      targetType, true, false);          // -1: none fits
//
// The flags are kept per bot (default 0), so one bot's setter never changes another bot's
// plan.
#pragma once

#include "AIInterfaces/IFirePlanBuilder.h"
#include "ai/planbuilders/PlanBuilderBase.h"

#include <span>

namespace vesk::tyr3::ai
{
class AiWeapon;

class BBPFireBase : public PlanBuilderBase, public IFirePlanBuilder
{
public:
    // Stores the target and the preferred slot and enables the builder for the bot; what the
    // flags do is the builder's own.
    void setTarget(IBot* bot, AiHandle target, i32 weaponSlot, u8 flagA, u8 flagB) override = 0;
    // 1 "BBPFire2d", 2 "BBPFire2dDriver", 3 "BBPFire3d", 4 "BBPFireInfantery".
    i32 getVehicleKind() override = 0;

    // The bot's entries; NoAiHandle, -1 and 0 for a bot without entries or before a setter.
    AiHandle getTargetHandle(const IBot* bot) const;
    i32 getWeaponSlot(const IBot* bot) const;
    u8 getRootFlag(const IBot* bot) const;
    u8 getSpareFlag(const IBot* bot) const;

protected:
    BBPFireBase(i32 planId, const std::string& name);
    BBPFireBase(i32 planId, const std::string& name, i32 botCount);

    // The setter's common part: target and slot stored, the bot enabled. False for a bot
    // without entries.
    bool storeTarget(IBot* bot, AiHandle target, i32 weaponSlot);
    // The vehicle builders keep the flags of their setter calls.
    void storeFlags(IBot* bot, u8 flagA, u8 flagB);

    std::unique_ptr<AiHandle[]> targetHandle;
    std::unique_ptr<i32[]> weaponSlot;
    std::unique_ptr<u8[]> rootFlag;
    std::unique_ptr<u8[]> spareFlag;
};

// Whether the slot's weapon has ammunition (an unlimited weapon has).
bool hasAmmunition(AiWeapon* weapon);

// The slot that fits a target of the combat type at the distance; -1 when none does. A slot
// qualifies when it holds a weapon with ammunition and strength above 0 against the type,
// whose healing flag equals healing (and, with excludeIndirect, that is not indirect). A slot
// is in range when minRange < distance < maxRange. The first in-range slot replaces any
// out-of-range choice, a later one wins with a strength at least the best score; out of range
// only a stronger slot wins, and only while no slot was in range. The preferred slot scores
// three times its strength.
i32 selectWeaponSlotInRange(std::span<AiWeapon* const> weapons, i32 preferred, f32 distance, i32 combatType,
                            bool excludeIndirect, bool healing);
// The strongest qualifying slot (the preferred one scores three times its strength; ties keep
// the earlier slot). allow: 1 direct-fire weapons, 2 indirect-fire weapons, 4 healing weapons.
i32 selectWeaponSlotByClass(i32 preferred, i32 combatType, std::span<AiWeapon* const> weapons, u8 allow);
// The first thrown weapon with ammunition and strength against the type whose minRange is at
// most the distance (maxRange is not consulted); -1 when none.
i32 findThrowableWeaponSlot(std::span<AiWeapon* const> weapons, f32 distance, i32 combatType);
} // namespace vesk::tyr3::ai
