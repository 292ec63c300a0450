// What plan actions and entries read of the AI objects a bot deals with: the object the bot
// controls, its armament and current weapon, and an object's velocity for a given owner.
//
//   AiUnitEntry* own = controlledObject(bot);            // null when the handle is stale
//   AiWeapon* w = currentWeapon(armamentOf(own));        // null without one
//   Vec3 v = objectVelocity(lookupAiHandle(target), i32(bot->getSide()));
#pragma once

#include "AIInterfaces/AiHandleTable.h"
#include "AIPlanInterpreter/MouseControl.h"
#include "foundation/MathTypes.h"
#include "foundation/Types.h"

namespace vesk::tyr3::ai
{
class AiArmamentComponentBase;
class AiMobileComponentBase;
class BAPCondition;
class AiControlInfoInstance;
class AiUnitEntry;
class AiWeapon;
class IBot;

// The object the bot's vehicle handle names; null for none.
AiUnitEntry* controlledObject(IBot* bot);
// The object's mobile part; null without object or mobile part.
AiMobileComponentBase* mobileOf(AiUnitEntry* object);
// The object's armament part; null without object or armament.
AiArmamentComponentBase* armamentOf(AiUnitEntry* object);
// The weapon at the armament's current index; null without armament, with index -1 or with
// an empty slot.
AiWeapon* currentWeapon(AiArmamentComponentBase* armament);
// Restarts the physics of the object's unit when it was left at rest.
void wakeObjectPhysics(AiUnitEntry& object);
// The object's ControlInfo instance (its control part); null without one.
AiControlInfoInstance* controlPartOf(AiUnitEntry* object);
// The mouse-look settings of the control: its ControlInfo's look inputs, gains and limits,
// and where the control stands now.
MouseLookSettings mouseLookSettingsOf(const AiControlInfoInstance& control);
// Whether the object is itself the one to use: an own side's entry answers from its unit;
// any other object stands for the views the unit keeps per side.
bool isResolvedObject(const AiUnitEntry* object);
// The handle of the view that stands for the object for the side; NoAiHandle for none.
AiHandle resolveForOwner(const AiUnitEntry* object, i32 ownerId);
// The velocity of the object's mobile part; for an object without one that is not resolved,
// that of the view the owner keeps; (0, 0, 0) when neither has one.
Vec3 objectVelocity(AiUnitEntry* object, i32 ownerId);

// Ends an entry's update as failed (ok false, finished). Always true.
bool failMove(bool* ok, bool* finished);
// A finish condition that holds ends the entry (ok, finished) and answers true; otherwise
// finished becomes false and ok is left as it was.
bool finishedByCondition(BAPCondition* condition, IBot* bot, bool* ok, bool* finished);
} // namespace vesk::tyr3::ai
