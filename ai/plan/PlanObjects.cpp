#include "ai/plan/PlanObjects.h"

#include "ai/AiArmamentInstance.h"
#include "ai/AiControlInfoInstance.h"
#include "ai/AiMobileInstance.h"
#include "ai/AiUnit.h"

#include "AIInterfaces/AiUnitEntry.h"
#include "AIInterfaces/IBot.h"

namespace vesk::tyr3::ai
{
namespace
{
AiMobileComponentBase* mobileOf(AiUnitEntry* object)
{
    return object ? dynamic_cast<AiMobileComponentBase*>(
                        object->getComponent(componentSlot(AiPlugInType::Mobile)))
                  : nullptr;
}
} // namespace

AiUnitEntry* controlledObject(IBot* bot)
{
    return bot ? lookupAiHandle(bot->getVehicleHandle()) : nullptr;
}

AiArmamentComponentBase* armamentOf(AiUnitEntry* object)
{
    return object ? dynamic_cast<AiArmamentComponentBase*>(
                        object->getComponent(componentSlot(AiPlugInType::Armament)))
                  : nullptr;
}

AiWeapon* currentWeapon(AiArmamentComponentBase* armament)
{
    if (!armament) return nullptr;
    const i32 index = armament->getSelectedWeaponSlot();
    return index == -1 ? nullptr : armament->getWeapon(index);
}

AiControlInfoInstance* controlPartOf(AiUnitEntry* object)
{
    AiUnit* unit = object ? object->getUnit() : nullptr;
    return unit ? dynamic_cast<AiControlInfoInstance*>(unit->getInstance(AiPlugInType::ControlInfo))
                : nullptr;
}

bool isResolvedObject(const AiUnitEntry* object)
{
    return object && object->getKind() == 0;
}

AiHandle resolveForOwner(const AiUnitEntry* object, i32 ownerId)
{
    AiUnit* unit = object ? object->getUnit() : nullptr;
    return unit ? unit->getEntryHandle(ownerId) : NoAiHandle;
}

Vec3 objectVelocity(AiUnitEntry* object, i32 ownerId)
{
    AiMobileComponentBase* mobile = mobileOf(object);
    if (!mobile && object && !isResolvedObject(object))
        mobile = mobileOf(lookupAiHandle(resolveForOwner(object, ownerId)));
    return mobile ? mobile->getVelocity() : Vec3();
}
} // namespace vesk::tyr3::ai
