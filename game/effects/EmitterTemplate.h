// The emitter template (type "Emitter", class 38005): every setting of an emitter, the
// object that creates objects of another template over its life (normally particles):
// the emitted template's name, the rate over the cycle, the cycle's length and delay,
// where around the emitter new objects appear, how fast they move and spin, and a few
// switches. Scripts fill it through the "ObjectTemplate" members; its script writer writes
// the same lines back. Pre-caching makes one object of the emitted template so that its
// resources are loaded before the first emission.
//
//   ObjectTemplate.create Emitter sparks
//   ObjectTemplate.template spark
//   ObjectTemplate.intensity CRD_NONE/10/0/0
//   ObjectTemplate.looping 1
#pragma once

#include "game/effects/EffectDistributions.h"
#include "world/SimpleObjectTemplate.h"

#include <string>

namespace vesk::tyr3::world
{
class EmitterTemplate final : public SimpleObjectTemplate
{
public:
    static constexpr u32 ClassId = 38005;

    EmitterTemplate();

    u32 getClassId() override { return ClassId; }
    IObjectTemplate* castTo(u32 classId) override
    {
        return classId == ClassId ? this : SimpleObjectTemplate::castTo(classId);
    }
    // An Emitter from the emitter pool; null when the pool gives none.
    IObject* createObject() override;
    // Makes, initialises and removes one object of the emitted template (whether or not an
    // emitter was made from this template).
    void precacheObject() override;
    // The SimpleObject lines, then the emitter's own.
    void appendScript(std::string& text) override;

    // Stored only when 0 <= value <= 1.
    void setStartProbability(float value);
    float getStartProbability() const { return startProbability; }

    bool looping = false;
    bool addEmitterSpeed = false;
    float emitterSpeedScale = 1.0f;
    bool startAtCreation = false;
    float intensityAtSpeed = 0.0f;
    float lodDistance = 300.0f;
    RandomDistribution delay{CRD_NONE, 0.0f, 0.0f, false};
    RandomDistribution timeToLive{CRD_NONE, 10.0f, 0.0f, false};
    RandomDistribution intensity{CRD_NONE, 1.0f, 0.0f, false};
    OverTimeDistribution intensityOverTime{1.0f};
    std::string templateName;
    bool useCameraOrientation = false;
    RandomDistribution relativePositionInDof{CRD_NONE, 0.0f, 0.0f, false};
    RandomDistribution relativePositionInUp{CRD_NONE, 0.0f, 0.0f, false};
    RandomDistribution relativePositionInRight{CRD_NONE, 0.0f, 0.0f, false};
    RandomDistribution positionalSpeedInDof{CRD_NONE, 0.0f, 0.0f, false};
    RandomDistribution positionalSpeedInUp{CRD_NONE, 0.0f, 0.0f, false};
    RandomDistribution positionalSpeedInRight{CRD_NONE, 0.0f, 0.0f, false};
    RandomDistribution rotationalSpeedInDof{CRD_NONE, 1.0f, 0.0f, false};
    RandomDistribution rotationalSpeedInUp{CRD_NONE, 1.0f, 0.0f, false};
    RandomDistribution rotationalSpeedInRight{CRD_NONE, 1.0f, 0.0f, false};
    RandomDistribution startRotation{CRD_NONE, 1.0f, 0.0f, false};
    bool hasOverDamage = false;
    bool noPhysics = false;
    bool addChild = false;
    bool showInFirstPerson = false;
    bool showInThirdPerson = false;
    bool moveToWaterSurface = false;

private:
    float startProbability = 1.0f;
};
} // namespace vesk::tyr3::world
