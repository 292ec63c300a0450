/*
 * Creates emitters from the template's settings, tries out the template they emit and writes the
 * settings back as script lines. Creation hands this template to the new Emitter. Pre-caching
 * finds the emitted template by name through the template manager, then takes one trial object
 * through creation, init and removal. The script writer puts the base class lines first; each
 * default it passes along equals the value the member starts with, so the two have to be changed
 * together.
 */
#include "game/effects/EmitterTemplate.h"

#include "game/effects/Emitter.h"
#include "game/effects/SpriteParticle.h"
#include "world/ObjectTemplateManager.h"
#include "world/TemplateScriptText.h"

namespace vesk::tyr3::world
{
// The flag marks the template for pre-caching, the work done by precacheObject().
EmitterTemplate::EmitterTemplate()
{
    setFlags(TemplateFlags::PreCacheObject, 0);
}

// A failed allocation comes back as null instead of an exception, so the result has to be tested
// before use.
IObject* EmitterTemplate::createObject()
{
    return new (std::nothrow) Emitter(this);
}

void EmitterTemplate::precacheObject()
{
    ObjectTemplateManager* m = objectTemplateManager();
    // No manager, an empty name or a failed lookup leaves this null; the next line passes the null
    // on, and the method then returns without doing anything.
    IObjectTemplate* emitted = m && !templateName.empty() ? m->findTemplate(templateName) : nullptr;
    IObject* object = emitted ? emitted->createObject() : nullptr;
    if (!object) return;
    object->init();
    // finish() exists only on SpriteParticle, and the object is cast without a check of its own.
    // The test is made on the template, whose createObject() makes exactly that type.
    if (emitted->castTo(SpriteParticleTemplate::ClassId))
    {
        static_cast<SpriteParticle*>(object)->finish();
        object->setFlags(ObjectFlags::HasUpdate, 0);
    }
    object->remove();
}

// A value outside the range, or one that is not a number, leaves the earlier probability in place:
// after 0.4, a call with 1.5 still leaves 0.4.
void EmitterTemplate::setStartProbability(float value)
{
    if (value >= 0.0f && value <= 1.0f) startProbability = value;
}

void EmitterTemplate::appendScript(std::string& text)
{
    SimpleObjectTemplate::appendScript(text);
    appendTextLine(text, "ObjectTemplate.template ", templateName);
    appendSwitchLine(text, "ObjectTemplate.looping ", looping);
    appendSwitchLine(text, "ObjectTemplate.startAtCreation ", startAtCreation);
    // The scale line below depends on this switch: when on, the scale is written even at 1.0; when
    // off, only a scale such as 0.5 is.
    appendSwitchLine(text, "ObjectTemplate.addEmitterSpeed ", addEmitterSpeed);
    // Also while the switch is off, so that a scale set then is not lost.
    if (addEmitterSpeed || emitterSpeedScale != 1.0f)
        appendFloatLine(text, "ObjectTemplate.emitterSpeedScale ", emitterSpeedScale);
    appendFloatIfNot(text, "ObjectTemplate.startProbability ", startProbability, 1.0f);
    appendFloatIfNot(text, "ObjectTemplate.lodDistance ", lodDistance, 300.0f);
    appendDistributionLine(text, "ObjectTemplate.delay ", delay, constantDistribution(0.0f));
    appendDistributionLine(text, "ObjectTemplate.timeToLive ", timeToLive, constantDistribution(10.0f));
    appendDistributionLine(text, "ObjectTemplate.intensity ", intensity, constantDistribution(1.0f));
    appendCurveLine(text, "ObjectTemplate.intensityOverTime ", intensityOverTime);
    appendFloatIfNot(text, "ObjectTemplate.IntensityAtSpeed ", intensityAtSpeed, 0.0f);
    appendSwitchLine(text, "ObjectTemplate.useCameraOrientation ", useCameraOrientation);
    appendDistributionLine(text, "ObjectTemplate.relativePositionInDof ", relativePositionInDof,
                           constantDistribution(0.0f));
    appendDistributionLine(text, "ObjectTemplate.relativePositionInUp ", relativePositionInUp,
                           constantDistribution(0.0f));
    appendDistributionLine(text, "ObjectTemplate.relativePositionInRight ", relativePositionInRight,
                           constantDistribution(0.0f));
    appendDistributionLine(text, "ObjectTemplate.positionalSpeedInDof ", positionalSpeedInDof,
                           constantDistribution(0.0f));
    appendDistributionLine(text, "ObjectTemplate.positionalSpeedInUp ", positionalSpeedInUp,
                           constantDistribution(0.0f));
    appendDistributionLine(text, "ObjectTemplate.positionalSpeedInRight ", positionalSpeedInRight,
                           constantDistribution(0.0f));
    // The three spin distributions start at a constant 1, unlike the positions and speeds above,
    // which start at 0.
    appendDistributionLine(text, "ObjectTemplate.rotationalSpeedInDof ", rotationalSpeedInDof,
                           constantDistribution(1.0f));
    appendDistributionLine(text, "ObjectTemplate.rotationalSpeedInUp ", rotationalSpeedInUp,
                           constantDistribution(1.0f));
    appendDistributionLine(text, "ObjectTemplate.rotationalSpeedInRight ", rotationalSpeedInRight,
                           constantDistribution(1.0f));
    appendTextLine(text, "ObjectTemplate.startRotation ", randomDistributionText(startRotation));
    appendSwitchLine(text, "ObjectTemplate.hasOverDamage ", hasOverDamage);
    appendSwitchLine(text, "ObjectTemplate.noPhysics ", noPhysics);
    appendSwitchLine(text, "ObjectTemplate.addChild ", addChild);
    appendSwitchLine(text, "ObjectTemplate.showInFirstPerson ", showInFirstPerson);
    appendSwitchLine(text, "ObjectTemplate.showInThirdPerson ", showInThirdPerson);
    appendSwitchLine(text, "ObjectTemplate.moveToWaterSurface ", moveToWaterSurface);
}
} // namespace vesk::tyr3::world
