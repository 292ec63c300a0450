/*
 * Creates the objects and physics nodes of the five vehicle part templates and writes their
 * settings back as script lines. A new node passes through installVehicleNode, which ties it to
 * its object and to the node manager. Script writing puts the base template's lines first, then
 * compares the own settings with a freshly built settings struct so that most default values stay
 * out of the text. Objects and nodes receive a pointer to the template, which has to outlive them.
 */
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
    // A node that could not be made leaves the object without one; nothing else is touched.
    if (!node) return;
    node->setOwner(o);
    o->setComponent(ComponentId::PhysicsNode, node);
    if (IPhysicsNodeManager* m = physics::physicsNodeManager())
        m->addNode(node);
    else
        KV_LOG_ERROR << "No physicsNodeManager allocated.";
    // Gives up the reference held since creation, so it must come after the last use of node here.
    node->release();
}
} // namespace

IEngineTemplate* engineTemplateOf(IObjectTemplate* t)
{
    return t ? queryInterfaceAs<IEngineTemplate>(t) : nullptr;
}

// ---- Engine

EngineTemplate::EngineTemplate()
{
    // appendScript writes neither curve, so a loaded template depends on these keys. Torque peaks
    // at 1.0 at position 60; the ratio falls from 3.5 at 20 to 0.94 at 100.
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
    // EngineTemplate does not derive from IEngineTemplate, so the member view is handed out. It
    // forwards addRef and release to the template, and a reference held through it keeps the whole
    // template alive.
    if (iid == IEngineTemplate::IID) return &view;
    return RotationalBundleTemplate::queryInterface(iid);
}

i32 EngineTemplate::setEngineType(i32 type)
{
    // Admits numbers without a published name, such as 3; appendScript has a branch for them.
    if (type >= 0 && type <= EngineType::Highest) engine.engineType = type;
    return type;
}

void EngineTemplate::setNumberOfGears(i32 gears)
{
    engine.numberOfGears = gears < 1 ? 1 : gears > MaxGears ? MaxGears : gears;
}

IObject* EngineTemplate::createObject()
{
    // Null when memory runs out, in place of an exception.
    return new (std::nothrow) Engine(this);
}

void EngineTemplate::createPhysicsNode(IObject* o)
{
    if (o) installVehicleNode(o, physics::EnginePhysicsNode::create(this));
}

void EngineTemplate::appendScript(std::string& text)
{
    RotationalBundleTemplate::appendScript(text);
    const EngineSettings& e = engine;
    // Freshly built settings are the yardstick for what to leave out. Changing a default in
    // EngineSettings therefore also changes what a saved script without that line loads as.
    const EngineSettings defaults;
    // Type 6 is written as c_ETTank; the initial type 0 has no name and is written as 0.
    const char* typeName = nullptr;
    for (const EngineTypeName& n : EngineTypeNames)
        if (n.value == e.engineType) typeName = n.name;
    // A type without a published name is written as its number, so that it loads back.
    if (typeName)
        appendTextLine(text, "ObjectTemplate.setEngineType ", typeName);
    else
        appendIntLine(text, "ObjectTemplate.setEngineType ", e.engineType);
    // Torque and differential are written even at their defaults, unlike the lines that follow.
    appendFloatLine(text, "ObjectTemplate.setTorque ", e.torque);
    appendFloatLine(text, "ObjectTemplate.setDifferential ", e.differential);
    if (e.numberOfGears != defaults.numberOfGears)
        appendIntLine(text, "ObjectTemplate.setNumberOfGears ", e.numberOfGears);
    appendFloatIfNot(text, "ObjectTemplate.setGearUp ", e.gearUp, defaults.gearUp);
    appendFloatIfNot(text, "ObjectTemplate.setGearDown ", e.gearDown, defaults.gearDown);
    appendFloatIfNot(text, "ObjectTemplate.setGearChangeTime ", e.gearChangeTime, defaults.gearChangeTime);
    appendFloatIfNot(text, "ObjectTemplate.setNoPropellerEffectAtSpeed ", e.noPropellerEffectAtSpeed,
                     defaults.noPropellerEffectAtSpeed);
}

// ---- Spring

SpringTemplate::SpringTemplate()
{
    // Or-ed in so that the groups set by the base template stay.
    getSettings().collisionGroups |= SpringCollisionGroup;
}

IObject* SpringTemplate::createObject()
{
    return new (std::nothrow) Spring(this);
}

void SpringTemplate::createPhysicsNode(IObject* o)
{
    if (o) installVehicleNode(o, physics::SpringPhysicsNode::create(this));
}

void SpringTemplate::appendScript(std::string& text)
{
    BundleTemplate::appendScript(text);
    const SpringSettings& s = spring;
    const SpringSettings defaults;
    if (!(s.positionalFixation == defaults.positionalFixation))
        appendVectorLine(text, "ObjectTemplate.setPositionalFixation ", s.positionalFixation);
    if (!(s.axisFixation == defaults.axisFixation))
        appendVectorLine(text, "ObjectTemplate.setAxisFixation ", s.axisFixation);
    appendFloatIfNot(text, "ObjectTemplate.setStrength ", s.strength, defaults.strength);
    appendFloatIfNot(text, "ObjectTemplate.setDamping ", s.damping, defaults.damping);
}

// ---- FloatingBundle

IObject* FloatingBundleTemplate::createObject()
{
    return new (std::nothrow) FloatingBundle(this);
}

void FloatingBundleTemplate::createPhysicsNode(IObject* o)
{
    if (!o) return;
    physics::FloatingPhysicsNode* node = physics::FloatingPhysicsNode::create(this);
    // The lift limits go in before installVehicleNode makes the node known to the manager. They
    // are copies, so a later change of the template does not reach this node through them.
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
    const FloatingBundleSettings defaults;
    appendFloatIfNot(text, "ObjectTemplate.setWaterHeight ", f.waterHeight, defaults.waterHeight);
    appendFloatIfNot(text, "ObjectTemplate.setHullHeight ", f.hullHeight, defaults.hullHeight);
    appendFloatIfNot(text, "ObjectTemplate.setFloatMaxLift ", f.floatMaxLift, defaults.floatMaxLift);
    appendFloatIfNot(text, "ObjectTemplate.setFloatMinLift ", f.floatMinLift, defaults.floatMinLift);
    appendFloatIfNot(text, "ObjectTemplate.setDragModifier ", f.dragModifier, defaults.dragModifier);
    appendFloatIfNot(text, "ObjectTemplate.setSinkingSpeedMod ", f.sinkingSpeedMod, defaults.sinkingSpeedMod);
}

// ---- Wing

IObject* WingTemplate::createObject()
{
    return new (std::nothrow) Wing(this);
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
    const WingSettings defaults;
    appendFloatIfNot(text, "ObjectTemplate.setPitchOffset ", w.pitchOffset, defaults.pitchOffset);
    // Written in every case, also when the offset was not set.
    appendVectorLine(text, "ObjectTemplate.setPositionOffset ", w.positionOffset);
    appendFloatIfNot(text, "ObjectTemplate.setWingLift ", w.wingLift, defaults.wingLift);
    appendFloatIfNot(text, "ObjectTemplate.setFlapLift ", w.flapLift, defaults.flapLift);
    // Loading setRegulateToLift switches the regulator on, so writing it for an unregulated wing
    // would change the wing. The ratio matters only with the regulator and is left out with it.
    if (!w.regulatesLift) return;
    appendFloatLine(text, "ObjectTemplate.setRegulateToLift ", w.regulateToLift);
    appendFloatLine(text, "ObjectTemplate.setWingToRegulatorRatio ", w.wingToRegulatorRatio);
}

// ---- LandingGear

IObject* LandingGearTemplate::createObject()
{
    // No physics node override goes with this one: the landing gear keeps what its base class does
    // there.
    return new (std::nothrow) LandingGear(this);
}

void LandingGearTemplate::appendScript(std::string& text)
{
    RotationalBundleTemplate::appendScript(text);
    const LandingGearSettings& g = gear;
    const LandingGearSettings defaults;
    // An untouched gear adds no lines to those of the base template.
    appendFloatIfNot(text, "ObjectTemplate.setGearDownHeight ", g.gearDownHeight, defaults.gearDownHeight);
    appendFloatIfNot(text, "ObjectTemplate.setGearUpHeight ", g.gearUpHeight, defaults.gearUpHeight);
    appendFloatIfNot(text, "ObjectTemplate.setGearDownEngineInput ", g.gearDownEngineInput,
                     defaults.gearDownEngineInput);
    appendFloatIfNot(text, "ObjectTemplate.setGearUpEngineInput ", g.gearUpEngineInput,
                     defaults.gearUpEngineInput);
}
} // namespace vesk::tyr3::world
