/*
 * Turns a turret towards a look direction or a target, through mouse-look inputs or through a pair
 * of aim controls. Both aim entries share prepareAim, which settles stop and failure cases and
 * otherwise delivers a unit direction and the weapon's transform. The mouse entries leave the
 * steering to mouseLook, while the key entry works out angle errors itself and adjusts the current
 * input values. The last errors are kept in the action, so they survive between updates. Being on
 * target does not finish an action; stop conditions do, as do missing parts.
 */
#include "ai/plan/EntryTurretAim.h"

#include "ai/AiControlInfoInstance.h"
#include "ai/AiWeapon.h"
#include "ai/ControlInfoPlugIn.h"
#include "ai/WeaponTemplate.h"
#include "ai/plan/PlanObjects.h"

#include "AIBotActionPlan/BAPAAimAt.h"
#include "AIBotActionPlan/BAPALook.h"
#include "AIBotActionPlan/BAPATrigger.h"
#include "AIInterfaces/AiUnitEntry.h"
#include "AIInterfaces/IAiDebugDraw.h"
#include "AIInterfaces/IBot.h"
#include "AIInterfaces/InterpreterEntryFactories.h"
#include "AIPlanInterpreter/ControlFunctions.h"
#include "AIPlanInterpreter/MouseControl.h"
#include "AIPlanInterpreter/PlanInputs.h"

#include <cmath>

namespace vesk::tyr3::ai
{
namespace
{
constexpr f32 Pi = 3.14159265f;
constexpr f32 AimPrecision = 0.5f;
// The mouse turret's lines: where it aims (blue) and where the barrel points (light blue).
constexpr f32 TurretLineLength = 10.0f;
constexpr f32 TurretLineTime = 0.1f;
constexpr u32 AimDirectionColour = 0xFF0000FFu;
constexpr u32 BarrelColour = 0xFF8888FFu;

const InterpreterEntryLink lookLink("MouseTurretLookAt",
                                    [] { return (BAPInterpreterEntry*)new EntryMouseTurretLookAt; });
const InterpreterEntryLink mouseAimLink("MouseTurretAimAt",
                                        [] { return (BAPInterpreterEntry*)new EntryMouseTurretAimAt; });
const InterpreterEntryLink keyAimLink("KeyTurretAimAt",
                                      [] { return (BAPInterpreterEntry*)new EntryKeyTurretAimAt; });

// Ends the action with the given result; the constant true lets a caller return it directly, also
// for a failure.
bool finish(bool* ok, bool* finished, bool isOk)
{
    *ok = isOk;
    *finished = true;
    return true;
}

// What an aim entry works with this update.
struct AimContext
{
    // Both pointers are non-null once prepareAim has returned true; the entries rely on this and
    // do not test them again.
    AiUnitEntry* object = nullptr;
    AiControlInfoInstance* control = nullptr;
    Mat4 weaponTransform;
    Vec3 direction;
};

// The common start and the aim preparation of both aim entries: false when the entry is done
// (ok and finished set); otherwise the unit direction to aim along.
bool prepareAim(BAPAAimAt& aim, IBot* bot, bool* ok, bool* finished, AimContext& c)
{
    bot->onIdle();
    if (conditionHolds(aim.getStopCondition(), bot))
    {
        // Pi is the far end of the yaw error's range, so an action that ends here does not leave
        // behind a small error that would look like a turret on target.
        aim.lastYawError = Pi;
        finish(ok, finished, true);
        return false;
    }
    *finished = false;
    c.object = controlledObject(bot);
    AiWeapon* weapon = currentWeapon(armamentOf(c.object));
    c.control = controlPartOf(c.object);
    if (!c.object || !weapon || !c.control)
    {
        aim.lastYawError = Pi;
        finish(ok, finished, false);
        return false;
    }
    c.weaponTransform = weapon->getAimTransform();
    const Vec3 ownVelocity = objectVelocity(c.object, i32(bot->getSide()));
    const WeaponTemplate* t = weapon->getWeaponTemplate();
    // A weapon without a template is aimed as having no drag and as direct fire.
    const bool found = aim.updateAim(c.weaponTransform, weapon->getLaunchOffset(), ownVelocity, &c.direction,
                                     AimPrecision, t ? t->drag : 0.0f, weapon->getExitVelocity(),
                                     weapon->getGravityModifier(), t && t->indirect);
    if (!found)
    {
        // With no aim solution the turret follows the plain vector to the target, measured from
        // the weapon's position. Only when that is missing too does the action fail.
        if (!aim.getTargetVector(c.weaponTransform[3].xyz(), &c.direction))
        {
            aim.lastYawError = Pi;
            finish(ok, finished, false);
            return false;
        }
        // The dot products and the debug line that use this direction need unit length.
        normalizeLookDirection(c.direction);
    }
    return true;
}

f32 clampedDot(const Vec4& row, const Vec3& v)
{
    // Rounding can push the dot product of two unit vectors slightly past 1, where acos gives NaN
    // that would then reach the inputs. The fourth component of the row is ignored.
    const f32 d = row.x * v.x + row.y * v.y + row.z * v.z;
    return d < -1.0f ? -1.0f : (d > 1.0f ? 1.0f : d);
}
} // namespace

bool EntryMouseTurretLookAt::execute(BAPStatement* statement, IBot* bot, bool* ok, bool* finished)
{
    tracePlanPoint("AIPlanInterpreter\\EntryMouseTurretLookAt", 67);
    auto* look = statementAs<BAPALook>(statement, ok, finished);
    if (!look) return false;
    bot->onIdle();
    if (conditionHolds(look->getStopCondition(), bot)) return finish(ok, finished, true);
    *finished = false;
    AiUnitEntry* object = controlledObject(bot);
    AiControlInfoInstance* control = controlPartOf(object);
    if (!object || !control) return finish(ok, finished, false);
    Vec3 direction;
    look->getLookDirection(&direction, ok);
    // A look direction that cannot be had reports ok as false but leaves finished false, unlike a
    // missing object above.
    if (!*ok) return true;
    normalizeLookDirection(direction);
    const MouseLookSettings settings = mouseLookSettingsOf(*control);
    f32 pitch = 0.0f, yaw = 0.0f;
    // The angles that come back are not kept here; the aim entry stores them in its action.
    mouseLook(&direction, &settings.controlTransform, &pitch, &yaw, look->getTolerance(), settings,
              bot->getInputs(), nullptr);
    return true;
}

bool EntryMouseTurretAimAt::execute(BAPStatement* statement, IBot* bot, bool* ok, bool* finished)
{
    tracePlanPoint("AIPlanInterpreter\\EntryMouseTurretAimAt", 72);
    auto* aim = statementAs<BAPAAimAt>(statement, ok, finished);
    if (!aim) return false;
    AimContext c;
    // False means that prepareAim has already set ok and finished, so the statement counts as
    // handled.
    if (!prepareAim(*aim, bot, ok, finished, c)) return true;
    *ok = true;
    const MouseLookSettings settings = mouseLookSettingsOf(*c.control);
    f32 pitch = 0.0f, yaw = 0.0f;
    mouseLook(&c.direction, &settings.controlTransform, &pitch, &yaw, 0.0f, settings, bot->getInputs(),
              nullptr);
    if (AiDebugDrawInterface* draw = getAiDebugDraw())
    {
        const Vec3 at = c.weaponTransform[3].xyz();
        draw->addLine(at, at + c.direction * TurretLineLength, AimDirectionColour, TurretLineTime);
        draw->addLine(at, at + c.weaponTransform[2].xyz() * TurretLineLength, BarrelColour, TurretLineTime);
    }
    aim->lastPitchError = pitch;
    aim->lastYawError = yaw;
    return true;
}

bool EntryKeyTurretAimAt::execute(BAPStatement* statement, IBot* bot, bool* ok, bool* finished)
{
    tracePlanPoint("AIPlanInterpreter\\EntryKeyTurretAimAt", 66);
    auto* aim = statementAs<BAPAAimAt>(statement, ok, finished);
    if (!aim) return false;
    AimContext c;
    if (!prepareAim(*aim, bot, ok, finished, c)) return true;
    const Mat4& x = c.weaponTransform;
    // A direction at right angles to row 1 has dot product 0 and error 0. With a dot product of
    // 0.5, acos gives Pi/3 and the error is -Pi/6: leaning towards the row is negative, away from
    // it positive.
    const f32 pitchError = std::acos(clampedDot(x[1], c.direction)) - Pi / 2.0f;
    f32 yawError = std::acos(clampedDot(x[0], c.direction)) - Pi / 2.0f;
    // The angle to row 0 is the same in front and behind, so row 2, the barrel's direction,
    // decides. For a target behind, -Pi/6 becomes -5Pi/6, and one straight behind goes from 0 to
    // Pi.
    if (clampedDot(x[2], c.direction) < 0.0f) yawError = yawError < 0.0f ? -Pi - yawError : Pi - yawError;

    const ControlInfoPlugIn* p = c.control->getPlugIn();
    // Without a plug-in both ids become PINoInput and the adjustment below is skipped.
    const i32 verticalId = p ? i32(p->aimVerticalControl) : i32(PINoInput);
    const i32 horizontalId = p ? i32(p->aimHorizontalControl) : i32(PINoInput);
    io::PlayerInputSnapshot& inputs = bot->getInputs();
    // The adjustment starts from the values the inputs hold now and changes them in place.
    f32 vertical = readPlanInput(inputs, verticalId);
    f32 horizontal = readPlanInput(inputs, horizontalId);
    if (p)
    {
        // The third argument is the change since the last update: an error going from 0.10 to 0.06
        // gives -0.04. The horizontal control below uses the plug-in's roll values for its yaw
        // error.
        ControlFunctions::adjustControlToAngle(&vertical, pitchError, pitchError - aim->lastPitchError,
                                               p->pitchSensitivity, p->pitchLookAhead, p->pitchScale);
        ControlFunctions::adjustControlToAngle(&horizontal, yawError, yawError - aim->lastYawError,
                                               p->rollSensitivity, p->rollLookAhead, p->rollScale);
    }
    writePlanInput(inputs, verticalId, vertical);
    writePlanInput(inputs, horizontalId, horizontal);
    // Stored only after the adjustment; any earlier and the change since the last update would
    // come out as 0.
    aim->lastPitchError = pitchError;
    aim->lastYawError = yawError;
    *ok = true;
    return true;
}
} // namespace vesk::tyr3::ai
