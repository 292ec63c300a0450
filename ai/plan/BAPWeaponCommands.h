// Plan statements over the bot's weapons and its memory: select a weapon and wait until it
// can fire, copy a weapon reading into a plan value, and count shots at a target in the
// bot's memory entry of it. Each runs through its own execute.
//
//   auto* select = new BAPAChangeWeapon(bot, slot, planId);          // holds select, then reloads
//   auto* rounds = new BAPWeaponWrapper(0, roundsLeft, weapon, false); // one reading, then finished
//   auto* heat = new BAPWeaponWrapper(1, heatNow, weapon, true);       // a reading at every call
//   auto* shot = new BAPANotifyBot(0, one, target);                    // the entry's count += 1
#pragma once

#include "AIBotActionPlan/BAPStatement.h"
#include "AIInterfaces/AiFixedPool.h"
#include "ai/planbuilders/BAPVariables.h"

namespace vesk::tyr3::ai
{
class AiWeapon;

// Selects the weapon of an armament slot: while another weapon is current it releases fire,
// alt-fire and reload and holds the weapon's activation input; once the weapon is current it
// releases all four and finishes at the first call at which the weapon can fire, pressing
// reload at every call while the current magazine is empty. Fails (ok false, finished true)
// when the bot controls no object or the slot's weapon is missing. Only activation inputs 0
// to 51 are pressed; any other is logged at every write and never pressed.
class BAPAChangeWeapon final : public BAPStatement
{
    KV_AI_POOLED_CLASS(BAPAChangeWeapon, 10)

public:
    // Looks the slot's weapon up in the armament of the object the bot controls.
    BAPAChangeWeapon(IBot* bot, i32 weaponIndex, i32 id);

    bool execute(IBot* bot, bool* ok, bool* finished) override;
    BAPStatementType getType() const override { return BAPSTChangeWeapon; }
    bool executesItself() const override { return true; }

    AiWeapon* getWeapon() const { return weapon; }
    // The weapon template's activation input; PINoInput without a weapon.
    i32 getActivateInput() const;

private:
    i32 weaponIndex;
    AiWeapon* weapon;
};

// Copies a reading of the weapon into a plan value: valueId 0 the rounds of the current
// magazine (0 without magazines) into an integer, valueId 1 the heat into a float. Finishes
// at once unless keepRunning. A missing weapon or target writes nothing.
class BAPWeaponWrapper final : public BAPStatement
{
    KV_AI_POOLED_CLASS(BAPWeaponWrapper, 10)

public:
    // The integer form: valueId must be 0 (else "Unknown integer valueId" is logged).
    BAPWeaponWrapper(i32 valueId, BAPVariableInt* intTarget, BAPVariableWeapon* weapon, bool keepRunning);
    // The float form: valueId must be 1 (else "Unknown float valueId" is logged).
    BAPWeaponWrapper(i32 valueId, BAPVariableFloat* floatTarget, BAPVariableWeapon* weapon, bool keepRunning);

    bool execute(IBot* bot, bool* ok, bool* finished) override;
    BAPStatementType getType() const override { return BAPSTWeaponWrapper; }
    bool executesItself() const override { return true; }

private:
    i32 valueId;
    BAPVariableInt* intTarget = nullptr;
    BAPVariableFloat* floatTarget = nullptr;
    BAPVariableWeapon* weapon;
    bool keepRunning;
};

// Kind 0 adds amount to the shot count of the bot's memory entry of the target (nothing
// without an entry); any other kind logs "Unkown type". Finishes at once either way.
class BAPANotifyBot final : public BAPStatement
{
    KV_AI_POOLED_CLASS(BAPANotifyBot, 10)

public:
    BAPANotifyBot(i32 kind, BAPVariableInt* amount, BAPVariableObject* target)
        : kind(kind), amount(amount), target(target)
    {
    }

    bool execute(IBot* bot, bool* ok, bool* finished) override;
    BAPStatementType getType() const override { return BAPSTNotifyBot; }
    bool executesItself() const override { return true; }

private:
    i32 kind;
    BAPVariableInt* amount;
    BAPVariableObject* target;
};
} // namespace vesk::tyr3::ai
