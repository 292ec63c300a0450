/*
 * Finds the parts of AI objects that plan code works with and reports how an entry's update ended.
 * A part is reached either through the entry's component lookup or through the instances of the
 * entry's unit. Missing objects travel through the pointer lookups as null, so calls can be nested
 * without checks in between. objectVelocity combines several of these lookups.
 */
#include "ai/plan/PlanObjects.h"

#include "ai/AiArmamentInstance.h"
#include "ai/AiControlInfoInstance.h"
#include "ai/AiMobileInstance.h"
#include "ai/AiPhysicalInstance.h"
#include "ai/AiUnit.h"
#include "ai/ControlInfoPlugIn.h"

#include "AIBotActionPlan/BAPATrigger.h"
#include "AIInterfaces/AiUnitEntry.h"
#include "AIInterfaces/IBot.h"

namespace vesk::tyr3::ai
{
AiMobileComponentBase* mobileOf(AiUnitEntry* object)
{
    return entryComponent<AiMobileComponentBase>(object, AiPlugInType::Mobile);
}

AiUnitEntry* controlledObject(IBot* bot)
{
    return bot ? lookupAiHandle(bot->getVehicleHandle()) : nullptr;
}

AiArmamentComponentBase* armamentOf(AiUnitEntry* object)
{
    return entryComponent<AiArmamentComponentBase>(object, AiPlugInType::Armament);
}

AiWeapon* currentWeapon(AiArmamentComponentBase* armament)
{
    if (!armament) return nullptr;
    const i32 index = armament->getSelectedWeaponSlot();
    // Only -1 stands for no selection; slot 0 is a real weapon slot.
    return index == -1 ? nullptr : armament->getWeapon(index);
}

void wakeObjectPhysics(AiUnitEntry& object)
{
    AiUnit* unit = object.getUnit();
    auto* physical =
        unit ? instanceAs<AiPhysicalInstance>(unit->getInstance(AiPlugInType::Physical)) : nullptr;
    // A body that is already awake is left alone, so repeated calls do not wake it again.
    if (physical && !physical->isPhysicsAwake()) physical->wakeForSide(object.getSide());
}

AiControlInfoInstance* controlPartOf(AiUnitEntry* object)
{
    AiUnit* unit = object ? object->getUnit() : nullptr;
    // The cast also gives null when the instance is absent or of another class.
    return unit ? dynamic_cast<AiControlInfoInstance*>(unit->getInstance(AiPlugInType::ControlInfo))
                : nullptr;
}

MouseLookSettings mouseLookSettingsOf(const AiControlInfoInstance& control)
{
    MouseLookSettings s;
    // Without a plug-in the inputs, gains and limits keep their defaults, while the angles and
    // transforms below are still read.
    if (const ControlInfoPlugIn* p = control.getPlugIn())
    {
        s.pitchSensitivity = p->pitchSensitivity;
        s.rollSensitivity = p->rollSensitivity;
        s.pitchScale = p->pitchScale;
        s.rollScale = p->rollScale;
        s.lookVerticalControl = i32(p->lookVerticalControl);
        s.lookHorizontalControl = i32(p->lookHorizontalControl);
        s.minRotation = p->minRotation;
        s.maxRotation = p->maxRotation;
    }
    control.getControlAngles(s.relativeRotation);
    control.getControlBaseTransform(s.restTransform);
    s.controlTransform = control.getControlTransform();
    return s;
}

bool isResolvedObject(const AiUnitEntry* object)
{
    // Null counts as unresolved too, so objectVelocity tests the pointer separately before it
    // looks for a view.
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
    // The object's own mobile part takes precedence. An object of kind 0 without one gets no
    // second lookup and ends at zero velocity.
    if (!mobile && object && !isResolvedObject(object))
        mobile = mobileOf(lookupAiHandle(resolveForOwner(object, ownerId)));
    return mobile ? mobile->getVelocity() : Vec3();
}

bool failMove(bool* ok, bool* finished)
{
    *ok = false;
    *finished = true;
    // The outcome lies in the two flags; the constant result lets a caller end with return
    // failMove(ok, finished).
    return true;
}

bool finishedByCondition(BAPCondition* condition, IBot* bot, bool* ok, bool* finished)
{
    if (conditionHolds(condition, bot))
    {
        *ok = true;
        *finished = true;
        return true;
    }
    *finished = false;
    return false;
}
} // namespace vesk::tyr3::ai
