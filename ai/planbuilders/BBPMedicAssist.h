// The medic-assist plan builder ("BBPMedicAssist"): the plan that takes a bot with a healing
// weapon to its patient and heals him. The weapon is chosen among the bot's healing weapons
// (the behaviour's preferred slot first), activated when it has an activation input, and
// fired while the patient is hurt (health at most 0.95), there and within reach (0.9 of the
// weapon's maxRange plus the patient's radius); with 2 rounds or fewer in the magazine the bot
// only keeps aiming. A bot that heals itself neither moves nor aims.
//
//   TargetWrapper(patient, H, slot, -1)
//     Serial
//       Parallel(Reset(axes, buttons), Trigger(weaponActivate))   or Reset alone
//       MoveToObjectFinding(patient, reach; re-planned after half the reach)
//       Reset(all)
//       While(exists and hurt and within reach; tested at every call)
//         If(not low on rounds): Parallel(LookAt, Trigger(weaponFire)) else LookAt
//
// Healing oneself, the serial holds the head and While(hurt): If(not low): Trigger(weaponFire).
//
// H: the patient is another unit whose unit instance has no root player-control flag set.
// A running plan for the same patient is kept; any other build drops the bot's plan and plan
// nodes, and the inputs are released after a new tree has been made.
#pragma once

#include "AIInterfaces/ISupportPlanBuilders.h"
#include "ai/planbuilders/PlanBuilderBase.h"

namespace vesk::tyr3::ai
{
class AiUnitEntry;
class AiWeapon;

class BBPMedicAssist final : public PlanBuilderBase, public IMedicPlanBuilder
{
public:
    explicit BBPMedicAssist(i32 planId);
    BBPMedicAssist(i32 planId, i32 botCount);

    BAPStatement* build(IBot* bot) override;
    // Stores the patient and the preferred weapon slot and enables the builder for the bot.
    void setPatient(IBot* bot, AiHandle patient, i32 weaponSlot) override;

    // The healing limit: a patient at or below it is hurt.
    static constexpr f32 HurtLimit = 0.95f;
    // The bot presses fire while its magazine holds more rounds than this.
    static constexpr i32 LowRounds = 2;

private:
    struct Healing
    {
        AiHandle patient = NoAiHandle;
        AiWeapon* weapon = nullptr;
        i32 slot = -1;
        bool healsOther = false;
        bool flag = false;
        f32 reach = 0.0f;
        f32 speed = 0.0f;
        u64 driveMask = 0;
        u64 lookMask = 0;
    };

    // The tree; null when its root could not be made.
    BAPStatement* assemble(IBot* bot, const Healing& h) const;
    // Serial's first child: the reset, with the activation trigger beside it when the weapon
    // has an activation input.
    BAPStatement* makeActivation(i32 activateInput) const;
    // Trigger(input, True, False) with the input's mask; null for an input outside 0..51.
    BAPStatement* makePress(i32 input) const;
    BAPStatement* makeLook(IBot* bot, AiHandle patient, u64 lookMask) const;

    std::unique_ptr<AiHandle[]> patient;
    std::unique_ptr<i32[]> weaponSlot;
};
} // namespace vesk::tyr3::ai
