// AI template plug-ins: the parts of an AI template, one per kind, each holding what is
// common to every world object made from the template. Scripts create them by kind name
// through the console object "AITemplatePlugIn", set the active one's properties and hand
// them to an AI template ("AITemplate.addPlugIn"), which owns them from then on.
//
//   AITemplatePlugIn.create Mobile tank_mobile
//   AITemplatePlugIn.maxSpeed 12.5
//   AITemplate.addPlugIn tank_mobile
//
// This header holds the frame and the four plain kinds; ControlInfoPlugIn.h and
// CoverPlugIn.h hold the others.
#pragma once

#include "AIInterfaces/AiEnumerations.h"
#include "AIInterfaces/AiPlugInType.h"

#include "foundation/MathTypes.h"

#include <array>
#include <span>

namespace vesk::tyr3::world
{
class IObject;
}

namespace vesk::tyr3::ai
{
class AITemplate;
class AiPlugInInstance;
class AiUnit;

class AITemplatePlugIn
{
public:
    virtual ~AITemplatePlugIn() = default;
    // The template slot the plug-in fills.
    virtual AiPlugInType getType() const = 0;
    // True only for the three-dimensional control information.
    virtual bool is3d() const { return false; }
    // The runtime instance for one unit made from the template; null for a kind whose
    // instances are not built (the unit then has none of that kind).
    virtual AiPlugInInstance* createInstance(AiUnit*, AITemplate*) { return nullptr; }

    // The template that owns the plug-in; null while no template holds it.
    AITemplate* getHolder() const { return holder; }
    void setHolder(AITemplate* t) { holder = t; }

private:
    AITemplate* holder = nullptr;
};

// Movement and senses of a mobile object.
class MobilePlugIn final : public AITemplatePlugIn
{
public:
    AiPlugInType getType() const override { return AiPlugInType::Mobile; }
    // An AiMobileInstance (AiMobileInstance.cpp).
    AiPlugInInstance* createInstance(AiUnit* unit, AITemplate* aiTemplate) override;

    void setSoundSphereRadius(f32 first, f32 second)
    {
        soundSphereRadius1 = first;
        soundSphereRadius2 = second;
    }
    void setHearingProbability(f32 first, f32 second)
    {
        hearingProbability1 = first;
        hearingProbability2 = second;
    }

    i32 vehicleNumber = -1;
    f32 maxSpeed = 0.0f;
    f32 turnRadius = 0.0f;
    f32 coverSearchRadius = 0.0f;
    f32 lodHeight = 0.75f;
    f32 soundSphereRadius2 = 100.0f;
    f32 soundSphereRadius1 = 10.0f;
    f32 hearingProbability2 = 0.1f;
    f32 hearingProbability1 = 0.01f;
    f32 avoidCollisionLookAhead = 5.0f;
};

// Number of strategic strength kinds.
constexpr i32 StrategicStrengthCount = 2;

// Whether a script's strength index names an entry of a table of count entries; logs the
// refusal (object and method named) when it does not.
bool checkStrengthIndex(i32 index, i32 count, const char* object, const char* method);

class WeaponTemplate;

// One weapon of a vehicle as the Unit plug-in learns from it: its rounds (negative:
// unlimited) and its weapon template (null: the weapon has no AI weapon).
struct UnitWeapon
{
    i32 rounds = 0;
    const WeaponTemplate* weaponTemplate = nullptr;
};

// The combat value of a unit.
class UnitPlugIn final : public AITemplatePlugIn
{
public:
    AiPlugInType getType() const override { return AiPlugInType::Unit; }
    AiPlugInInstance* createInstance(AiUnit* unit, AITemplate*) override;

    // Learns from the weapon list of a player control object (each weapon's AI weapon and
    // rounds), once. Any other object learns nothing (the next unit tries again), but the
    // weapon count and battle strengths are cleared.
    void learnStrengths(world::IObject* object);
    // Learns the weapon count and battle strengths from a vehicle's weapons, in its list
    // order, once: weapons without a template or rounds are passed over, unlimited rounds
    // raise the strengths but not the count. Later calls change nothing.
    void learnStrengths(std::span<const UnitWeapon> weapons);

    // Entries outside the tables are refused with a log line.
    void setBattleStrength(i32 type, i32 value);
    void setStrategicStrength(i32 index, i32 value);

    i32 weaponCount = -1;
    std::array<i32, CSTNumberOfTypes> battleStrengths{};
    std::array<i32, StrategicStrengthCount> strategicStrengths{};
    i32 equipmentType = 777;
    bool strengthsLearned = false;
    bool useNoPathfindingToGetToObject = false;
    bool hasExposedSoldier = false;
    bool alwaysTargetSoldier = false;
    PlayerInputMap selectKey = PlayerInputMap(14); // PIMenuSelect1
};

// The weapons of a vehicle.
class ArmamentPlugIn final : public AITemplatePlugIn
{
public:
    AiPlugInType getType() const override { return AiPlugInType::Armament; }
    AiPlugInInstance* createInstance(AiUnit* unit, AITemplate*) override;

    // Once: for the weapons of every player control object in the object's tree whose
    // weapon template has no ballistics yet, the projectile radius and the drag (the probe
    // projectile's drag times the width and depth of its box, read far above the world).
    void learnWeaponTemplates(world::IObject* object);

    bool weaponTemplatesLearned = false;
    bool isAntiAircraft = false;
};

// The geometry the AI world keeps for an object: its box and bounding radius.
struct AiObjectBounds
{
    Vec3 boxMin;
    Vec3 boxMax;
    f32 boundingRadius = 0.0f;
};

// Size and toughness of an object; all but strType are learned from the first object.
class PhysicalPlugIn final : public AITemplatePlugIn
{
public:
    // Armour value of an object without an armour part.
    static constexpr f32 NoArmourValue = 1000000.0f;

    AiPlugInType getType() const override { return AiPlugInType::Physical; }
    // An AiPhysicalInstance (AiPhysicalInstance.cpp).
    AiPlugInInstance* createInstance(AiUnit* unit, AITemplate* aiTemplate) override;

    // Learns armour, mass, volume and radius from the object once; later calls change
    // nothing. Without a physics node the mass stays, without bounds volume and radius stay.
    void learnPhysicalValues(world::IObject* object, const AiObjectBounds* bounds);

    CombatStrengthType getStrType() const { return strType; }
    void setStrType(CombatStrengthType type) { strType = type; }

    f32 armourValue = 0.0f;
    f32 mass = 0.0f;
    f32 volume = 0.0f;
    f32 boundingRadius = 0.0f;
    CombatStrengthType strType = CSTInfantry;
    bool physicalLearned = false;
};
} // namespace vesk::tyr3::ai
