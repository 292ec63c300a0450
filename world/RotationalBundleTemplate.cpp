#include "world/RotationalBundleTemplate.h"

#include "foundation/ClassRegistry.h"
#include "world/PlayerInputNames.h"
#include "world/RotationalBundle.h"
#include "world/TemplateScriptText.h"
#include "world/WorldConsoleModule.h"

#include <new>

namespace vesk::tyr3::world
{
namespace
{
KV_REGISTER_CLASS(worldTemplateClasses, RotationalBundleTemplate, RotationalBundleTemplate::ClassId,
                  "vesk.tyr3.world.ObjectTemplate.RotationalBundle");

void appendInputLine(std::string& text, const char* command, i32 input)
{
    if (input == NoPlayerInput) return;
    text += command;
    appendPlayerInputText(text, input);
    text += '\n';
}
} // namespace

IObject* RotationalBundleTemplate::createObject()
{
    return new (std::nothrow) RotationalBundle(this);
}

void RotationalBundleTemplate::setLesserYawAtSpeed(float speed)
{
    if (!(speed > 0.0f)) return;
    rotation.lesserYawAtSpeed = speed;
    rotation.hasLesserYawAtSpeed = true;
}

void RotationalBundleTemplate::appendScript(std::string& text)
{
    BundleTemplate::appendScript(text);
    const RotationalBundleSettings& r = rotation;
    if (isOutsideTolerance(r.minRotation))
        appendVectorLine(text, "ObjectTemplate.setMinRotation ", r.minRotation);
    if (isOutsideTolerance(r.maxRotation))
        appendVectorLine(text, "ObjectTemplate.setMaxRotation ", r.maxRotation);
    if (isOutsideTolerance(r.pivotPosition))
        appendVectorLine(text, "ObjectTemplate.setPivotPosition ", r.pivotPosition);
    if (!(r.maxSpeed == Vec3(1.0f, 1.0f, 1.0f)))
        appendVectorLine(text, "ObjectTemplate.setMaxSpeed ", r.maxSpeed);
    if (!(r.acceleration == Vec3(0.1f, 0.1f, 0.1f)))
        appendVectorLine(text, "ObjectTemplate.setAcceleration ", r.acceleration);
    if (isOutsideTolerance(r.continousRotationSpeed))
        appendVectorLine(text, "ObjectTemplate.setContinousRotationSpeed ", r.continousRotationSpeed);
    appendInputLine(text, "ObjectTemplate.setInputToYaw ", r.inputToYaw);
    appendInputLine(text, "ObjectTemplate.setInputToPitch ", r.inputToPitch);
    appendInputLine(text, "ObjectTemplate.setInputToRoll ", r.inputToRoll);
    if (r.automaticReset) appendFlagLine(text, "ObjectTemplate.setAutomaticReset ");
    if (r.automaticYawStabilization) appendFlagLine(text, "ObjectTemplate.automaticYawStabilization ");
    if (r.automaticPitchStabilization) appendFlagLine(text, "ObjectTemplate.automaticPitchStabilization ");
    if (r.lesserYawAtSpeed != 0.0f)
        appendFloatLine(text, "ObjectTemplate.setLesserYawAtSpeed ", r.lesserYawAtSpeed);
    if (r.rememberExcessInput) appendFlagLine(text, "ObjectTemplate.rememberExcessInput ");
}
} // namespace vesk::tyr3::world
