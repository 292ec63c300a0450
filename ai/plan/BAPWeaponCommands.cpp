#include "ai/plan/BAPWeaponCommands.h"

#include "ai/AiArmamentInstance.h"
#include "ai/AiWeapon.h"
#include "ai/WeaponTemplate.h"

#include "AIInterfaces/AiUnitEntry.h"
#include "AIInterfaces/BotMemoryRecords.h"
#include "AIInterfaces/IBot.h"
#include "foundation/Log.h"
#include "input/PlayerInputSnapshot.h"

namespace vesk::tyr3::ai
{
namespace
{
// The armament part of the object the bot controls; null without object or armament.
AiArmamentComponentBase* armamentOf(IBot* bot)
{
    AiUnitEntry* object = bot ? lookupAiHandle(bot->getVehicleHandle()) : nullptr;
    if (!object) return nullptr;
    return dynamic_cast<AiArmamentComponentBase*>(
        object->getComponent(componentSlot(AiPlugInType::Armament)));
}

bool isInputId(i32 id)
{
    return id >= 0 && id < i32(io::PlayerInputCount);
}

// Writes a mapped input; an id outside the inputs writes nothing and is logged.
void writeInput(io::PlayerInputSnapshot& inputs, i32 id, f32 value)
{
    if (!isInputId(id))
    {
        KV_LOG_ERROR << "1 setInput out of range: " << id << ". Max is: " << io::PlayerInputCount;
        return;
    }
    inputs.setInput(io::PlayerInputId(id), value);
}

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
    if (AiArmamentComponentBase* armament = armamentOf(bot)) weapon = armament->getWeapon(weaponIndex);
    const i32 activate = getActivateInput();
    controlMask = isInputId(activate) ? u64(1) << activate : 0;
}

i32 BAPAChangeWeapon::getActivateInput() const
{
    WeaponTemplate* t = weapon ? weapon->getWeaponTemplate() : nullptr;
    return t ? i32(t->weaponActivate) : i32(PINoInput);
}

bool BAPAChangeWeapon::execute(IBot* bot, bool* ok, bool* finished)
{
    AiArmamentComponentBase* armament = armamentOf(bot);
    // The weapon found at construction, as long as the slot still holds it.
    if (!armament || !weapon || armament->getWeapon(weaponIndex) != weapon) return fail(ok, finished);
    io::PlayerInputSnapshot& inputs = bot->getInputs();
    const i32 activate = getActivateInput();
    if (armament->getSelectedWeaponSlot() != weaponIndex)
    {
        for (io::PlayerInputId id : {io::c_PIFire, io::c_PIAltFire, io::c_PIReload})
            if (inputs.isActive(id)) inputs.setInput(id, 0.0f);
        writeInput(inputs, activate, 1.0f);
        *ok = true;
        *finished = false;
        return true;
    }
    writeInput(inputs, activate, 0.0f);
    for (io::PlayerInputId id : {io::c_PIFire, io::c_PIAltFire, io::c_PIReload})
        inputs.setInput(id, 0.0f);
    *ok = true;
    *finished = weapon->canFire();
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
        if (entry && amount) entry->hitCount += u32(amount->value);
    }
    else
        KV_LOG_ERROR << "Unkown type";
    *ok = true;
    *finished = true;
    return true;
}
} // namespace vesk::tyr3::ai
