#include "world/physics/VehicleTemplates.h"

#include "foundation/Log.h"
#include "world/Object.h"
#include "world/TemplateScriptText.h"
#include "world/physics/Engine.h"
#include "world/physics/EnginePhysicsNode.h"
#include "world/physics/FloatingBundle.h"
#include "world/physics/LandingGear.h"
#include "world/physics/PhysicsSystem.h"
#include "world/physics/Spring.h"
#include "world/physics/Wing.h"

#include <new>

namespace vesk::tyr3::world
{
namespace
{
// Hands a new vehicle node to its object and to the node manager (the object holds the
// reference).
void installVehicleNode(IObject* o, IPhysicsNode* node)
{
    if (!node) return;
    node->setOwner(o);
    o->setComponent(ComponentId::PhysicsNode, node);
    if (IPhysicsNodeManager* m = physics::physicsNodeManager())
        m->addNode(node);
    else
        KV_LOG_ERROR << "No physicsNodeManager allocated.";
    node->release();
}

// A made object, or null with "mem err" when the world object pool is missing.
template <class T, class Template> IObject* makeVehiclePart(Template* t)
{
    if (!worldObjectPool())
    {
        KV_LOG_ERROR << "mem err";
        return nullptr;
    }
    return new (std::nothrow) T(t);
}

void appendIfChanged(std::string& text, const char* command, float value, float standard)
{
    if (value != standard) appendFloatLine(text, command, value);
}
} // namespace

IEngineTemplate* engineTemplateOf(IObjectTemplate* t)
{
    return t ? queryInterfaceAs<IEngineTemplate>(t) : nullptr;
}

// ---- Engine

EngineTemplate::EngineTemplate()
{
    static constexpr struct
    {
        u32 position;
        float value;
    } torqueKeys[] = {{0, 0.7f}, {10, 0.8f}, {30, 0.9f}, {60, 1.0f}, {85, 0.85f}, {100, 0.7f}},
      ratioKeys[] = {{20, 3.5f}, {40, 2.2f}, {60, 1.5f}, {80, 1.1f}, {100, 0.94f}};
    for (const auto& k : torqueKeys)
        engine.torqueCurve.setKey(k.position, k.value);
    for (const auto& k : ratioKeys)
        engine.gearRatioCurve.setKey(k.position, k.value);
}

IBase* EngineTemplate::queryInterface(u32 iid)
{
    if (iid == IEngineTemplate::IID) return &view;
    return RotationalBundleTemplate::queryInterface(iid);
}

i32 EngineTemplate::setEngineType(i32 type)
{
    if (type >= 0 && type <= EngineType::Highest) engine.engineType = type;
    return type;
}

void EngineTemplate::setNumberOfGears(i32 gears)
{
    engine.numberOfGears = gears < 1 ? 1 : gears > MaxGears ? MaxGears : gears;
}

IObject* EngineTemplate::createObject()
{
    return makeVehiclePart<Engine>(this);
}

void EngineTemplate::createPhysicsNode(IObject* o)
{
    if (o) installVehicleNode(o, physics::EnginePhysicsNode::create(this));
}

void EngineTemplate::appendScript(std::string& text)
{
    RotationalBundleTemplate::appendScript(text);
    const EngineSettings& e = engine;
    const char* typeName = nullptr;
    for (const EngineTypeName& n : EngineTypeNames)
        if (n.value == e.engineType) typeName = n.name;
    // A type without a published name is written as its number, so that it loads back.
    if (typeName)
        appendTextLine(text, "ObjectTemplate.setEngineType ", typeName);
    else
        appendIntLine(text, "ObjectTemplate.setEngineType ", e.engineType);
    appendFloatLine(text, "ObjectTemplate.setTorque ", e.torque);
    appendFloatLine(text, "ObjectTemplate.setDifferential ", e.differential);
    if (e.numberOfGears != 1) appendIntLine(text, "ObjectTemplate.setNumberOfGears ", e.numberOfGears);
    appendIfChanged(text, "ObjectTemplate.setGearUp ", e.gearUp, 0.7f);
    appendIfChanged(text, "ObjectTemplate.setGearDown ", e.gearDown, 0.3f);
    appendIfChanged(text, "ObjectTemplate.setGearChangeTime ", e.gearChangeTime, 1.0f);
    appendIfChanged(text, "ObjectTemplate.setNoPropellerEffectAtSpeed ", e.noPropellerEffectAtSpeed, 100.0f);
}

// ---- Spring

SpringTemplate::SpringTemplate()
{
    getSettings().collisionGroups |= SpringCollisionGroup;
}

IObject* SpringTemplate::createObject()
{
    return makeVehiclePart<Spring>(this);
}

void SpringTemplate::createPhysicsNode(IObject* o)
{
    if (o) installVehicleNode(o, physics::SpringPhysicsNode::create(this));
}

void SpringTemplate::appendScript(std::string& text)
{
    BundleTemplate::appendScript(text);
    const SpringSettings& s = spring;
    if (!(s.positionalFixation == Vec3()))
        appendVectorLine(text, "ObjectTemplate.setPositionalFixation ", s.positionalFixation);
    if (!(s.axisFixation == Vec3(0.0f, 1.0f, 0.0f)))
        appendVectorLine(text, "ObjectTemplate.setAxisFixation ", s.axisFixation);
    appendIfChanged(text, "ObjectTemplate.setStrength ", s.strength, 1.0f);
    appendIfChanged(text, "ObjectTemplate.setDamping ", s.damping, 0.5f);
}

// ---- FloatingBundle

IObject* FloatingBundleTemplate::createObject()
{
    return makeVehiclePart<FloatingBundle>(this);
}

void FloatingBundleTemplate::createPhysicsNode(IObject* o)
{
    if (!o) return;
    physics::FloatingPhysicsNode* node = physics::FloatingPhysicsNode::create(this);
    if (node)
    {
        node->floatMaxLift = floating.floatMaxLift;
        node->floatMinLift = floating.floatMinLift;
    }
    installVehicleNode(o, node);
}

void FloatingBundleTemplate::appendScript(std::string& text)
{
    RotationalBundleTemplate::appendScript(text);
    const FloatingBundleSettings& f = floating;
    appendIfChanged(text, "ObjectTemplate.setWaterHeight ", f.waterHeight, 0.0f);
    appendIfChanged(text, "ObjectTemplate.setHullHeight ", f.hullHeight, 1.0f);
    appendIfChanged(text, "ObjectTemplate.setFloatMaxLift ", f.floatMaxLift, 10.0f);
    appendIfChanged(text, "ObjectTemplate.setFloatMinLift ", f.floatMinLift, 10.0f);
    appendIfChanged(text, "ObjectTemplate.setDragModifier ", f.dragModifier, 400.0f);
    appendIfChanged(text, "ObjectTemplate.setSinkingSpeedMod ", f.sinkingSpeedMod, 1.0f);
}

// ---- Wing

IObject* WingTemplate::createObject()
{
    return makeVehiclePart<Wing>(this);
}

void WingTemplate::createPhysicsNode(IObject* o)
{
    // The wing binds itself to the node once it is built.
    if (o) installVehicleNode(o, physics::WingPhysicsNode::create(this));
}

void WingTemplate::appendScript(std::string& text)
{
    RotationalBundleTemplate::appendScript(text);
    const WingSettings& w = wing;
    appendIfChanged(text, "ObjectTemplate.setPitchOffset ", w.pitchOffset, 0.0f);
    appendVectorLine(text, "ObjectTemplate.setPositionOffset ", w.positionOffset);
    appendIfChanged(text, "ObjectTemplate.setWingLift ", w.wingLift, 1.0f);
    appendIfChanged(text, "ObjectTemplate.setFlapLift ", w.flapLift, 0.1f);
    if (!w.regulatesLift) return;
    appendFloatLine(text, "ObjectTemplate.setRegulateToLift ", w.regulateToLift);
    appendFloatLine(text, "ObjectTemplate.setWingToRegulatorRatio ", w.wingToRegulatorRatio);
}

// ---- LandingGear

IObject* LandingGearTemplate::createObject()
{
    return makeVehiclePart<LandingGear>(this);
}

void LandingGearTemplate::appendScript(std::string& text)
{
    RotationalBundleTemplate::appendScript(text);
    const LandingGearSettings& g = gear;
    appendIfChanged(text, "ObjectTemplate.setGearDownHeight ", g.gearDownHeight, 30.0f);
    appendIfChanged(text, "ObjectTemplate.setGearUpHeight ", g.gearUpHeight, 20.0f);
    appendIfChanged(text, "ObjectTemplate.setGearDownEngineInput ", g.gearDownEngineInput, 0.65f);
    appendIfChanged(text, "ObjectTemplate.setGearUpEngineInput ", g.gearUpEngineInput, 0.85f);
}
} // namespace vesk::tyr3::world
