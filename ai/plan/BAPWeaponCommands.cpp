/*
 * Changes the bot's weapon through its input snapshot and passes numbers between weapons, plan
 * records and the bot's memory. A weapon change runs over several calls: hold the activation input
 * until the slot is current, release it, then wait for the weapon to be ready, reloading if
 * needed. The other statements do their work within one call. Every execute returns true, so the
 * outcome is read from ok and finished.
 */
#include "ai/plan/BAPWeaponCommands.h"

#include "ai/AiArmamentInstance.h"
#include "ai/AiWeapon.h"
#include "ai/WeaponTemplate.h"
#include "ai/plan/PlanObjects.h"

#include "AIInterfaces/AiUnitEntry.h"
#include "AIInterfaces/BotMemoryRecords.h"
#include "AIInterfaces/IBot.h"
#include "AIPlanInterpreter/PlanInputs.h"
#include "foundation/Log.h"
#include "input/PlayerInputSnapshot.h"

namespace vesk::tyr3::ai
{
namespace
{
// Failure is carried by the two flags alone; the return value is the same as on success.
bool fail(bool* ok, bool* finished)
{
    *ok = false;
    *finished = true;
    return true;
}
} // namespace

BAPAChangeWeapon::BAPAChangeWeapon(IBot* bot, i32 weaponIndex, i32 id)
    : BAPStatement(id), weaponIndex(weaponIndex), weapon(nullptr)
{
    if (AiArmamentComponentBase* armament = armamentOf(controlledObject(bot)))
        weapon = armament->getWeapon(weaponIndex);
    // Must follow the weapon lookup, since the input comes from that weapon's template. The mask
    // names the input this statement will use.
    const i32 activate = getActivateInput();
    controlMask = planInputMask(activate);
}

i32 BAPAChangeWeapon::getActivateInput() const
{
    WeaponTemplate* t = weapon ? weapon->getWeaponTemplate() : nullptr;
    return t ? i32(t->weaponActivate) : i32(PINoInput);
}

bool BAPAChangeWeapon::execute(IBot* bot, bool* ok, bool* finished)
{
    // Fetched anew at each call because the bot may control another object by now, where the same
    // slot index could hold a different weapon.
    AiArmamentComponentBase* armament = armamentOf(controlledObject(bot));
    // The weapon found at construction, as long as the slot still holds it.
    if (!armament || !weapon || armament->getWeapon(weaponIndex) != weapon) return fail(ok, finished);
    io::PlayerInputSnapshot& inputs = bot->getInputs();
    const i32 activate = getActivateInput();
    if (armament->getSelectedWeaponSlot() != weaponIndex)
    {
        for (io::PlayerInputId id : {io::c_PIFire, io::c_PIAltFire, io::c_PIReload})
            if (inputs.isActive(id)) inputs.setInput(id, 0.0f);
        // Written again at every call until the slot changes, which is why finished stays false
        // here.
        writePlanInput(inputs, activate, 1.0f);
        *ok = true;
        *finished = false;
        return true;
    }
    // Without this release the activation input set by earlier calls would stay pressed after the
    // change.
    writePlanInput(inputs, activate, 0.0f);
    for (io::PlayerInputId id : {io::c_PIFire, io::c_PIAltFire, io::c_PIReload})
        inputs.setInput(id, 0.0f);
    *ok = true;
    *finished = weapon->canFire();
    // Comes after the loop that clears reload, which would otherwise undo the press. A weapon that
    // has rounds but cannot fire yet is simply waited for.
    if (!*finished)
    {
        const std::vector<i32> magazines = weapon->getMagazines();
        if (!magazines.empty() && magazines.front() == 0) inputs.setInput(io::c_PIReload, 1.0f);
    }
    return true;
}

BAPWeaponWrapper::BAPWeaponWrapper(i32 valueId, BAPVariableInt* intTarget, BAPVariableWeapon* weapon,
                                   bool keepRunning)
    : valueId(valueId), intTarget(intTarget), weapon(weapon), keepRunning(keepRunning)
{
    // A wrong id is only logged and still kept. With id 1 here floatTarget stays null, so execute
    // writes nothing.
    if (valueId != 0) KV_LOG_ERROR << "Unknown integer valueId";
}

BAPWeaponWrapper::BAPWeaponWrapper(i32 valueId, BAPVariableFloat* floatTarget, BAPVariableWeapon* weapon,
                                   bool keepRunning)
    : valueId(valueId), floatTarget(floatTarget), weapon(weapon), keepRunning(keepRunning)
{
    if (valueId != 1) KV_LOG_ERROR << "Unknown float valueId";
}

bool BAPWeaponWrapper::execute(IBot*, bool* ok, bool* finished)
{
    AiWeapon* w = weapon ? weapon->value : nullptr;
    if (valueId == 0)
    {
        if (w && intTarget)
        {
            const std::vector<i32> magazines = w->getMagazines();
            // A reader of the record cannot tell an empty magazine from a weapon without
            // magazines: both give 0.
            intTarget->value = magazines.empty() ? 0 : magazines.front();
        }
    }
    else if (valueId == 1)
    {
        if (w && floatTarget) floatTarget->value = w->getHeat();
    }
    else
        KV_LOG_ERROR << "Unknown valueId";
    *ok = true;
    *finished = !keepRunning;
    return true;
}

bool BAPANotifyBot::execute(IBot* bot, bool* ok, bool* finished)
{
    if (kind == 0)
    {
        KnownEntry* entry = target ? bot->findKnownEntry(target->value) : nullptr;
        // Target and amount are read when the statement runs, so values written to the records
        // after construction count.
        if (entry && amount) entry->hitCount += u32(amount->value);
    }
    else
        KV_LOG_ERROR << "Unkown type";
    *ok = true;
    *finished = true;
    return true;
}
} // namespace vesk::tyr3::ai
