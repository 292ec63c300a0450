// The templates of vehicle parts (types "Engine", "FloatingBundle", "Spring", "Wing" and
// "LandingGear"): bundle templates that add the settings of a motor, a float, a wheel
// suspension, a lifting surface and a retractable undercarriage. Each makes its own
// object and physics node and writes its settings back after the base template's lines.
//
//   ObjectTemplate.create Engine car_engine
//   ObjectTemplate.setEngineType c_ETCar
//   ObjectTemplate.setNumberOfGears 4
//
// Objects and nodes keep plain pointers to their template; the template manager holds it.
#pragma once

#include "foundation/OverTimeDistribution.h"
#include "world/RotationalBundleTemplate.h"
#include "world/physics/PhysicsMath.h"

namespace vesk::tyr3::world
{
// Template class ids of the vehicle parts.
namespace VehicleClassId
{
constexpr u32 Engine = physics::PhysicsClassId::Engine;
constexpr u32 FloatingBundle = 38008;
constexpr u32 Spring = physics::PhysicsClassId::Spring;
constexpr u32 Wing = 38019;
constexpr u32 LandingGear = 38062;
constexpr u32 EffectBundle = 38004;
} // namespace VehicleClassId

// Engine type bits and the published type values.
namespace EngineType
{
constexpr i32 ThrustBit = 1;
constexpr i32 ClampBit = 2;
constexpr i32 TankBit = 4;
constexpr i32 WaterBit = 8;
constexpr i32 AlwaysOnBit = 16;
constexpr i32 Plane = 1;
constexpr i32 Car = 2;
constexpr i32 Tank = 6;
constexpr i32 Ship = 9;
constexpr i32 Rocket = 17;
constexpr i32 Torpedo = 25;
constexpr i32 Highest = 26;
} // namespace EngineType

struct EngineTypeName
{
    i32 value;
    const char* name;
};
inline constexpr EngineTypeName EngineTypeNames[] = {
    {EngineType::Plane, "c_ETPlane"},   {EngineType::Car, "c_ETCar"},
    {EngineType::Tank, "c_ETTank"},     {EngineType::Ship, "c_ETShip"},
    {EngineType::Rocket, "c_ETRocket"}, {EngineType::Torpedo, "c_ETTorpedo"},
};

// The Engine template as engines and vehicles ask it.
class IEngineTemplate : public IBase
{
public:
    static constexpr u32 IID = 574000;

    // Values outside 0..26 leave the type as it was; answers the value given.
    virtual i32 setEngineType(i32 type) = 0;
    virtual i32 getEngineType() = 0;
    // The rotation limits the engine divides its axis angles by.
    virtual Vec3 getMaxRotation() = 0;

protected:
    ~IEngineTemplate() override = default;
};

struct EngineSettings
{
    OverTimeDistribution torqueCurve{1.0f};
    i32 numberOfGears = 1;
    float differential = 10.0f;
    float torque = 60.0f;
    float gearUp = 0.7f;
    float gearDown = 0.3f;
    float gearChangeTime = 1.0f;
    OverTimeDistribution gearRatioCurve{1.0f};
    float noPropellerEffectAtSpeed = 100.0f;
    i32 engineType = 0;
};

class EngineTemplate : public RotationalBundleTemplate
{
public:
    static constexpr u32 ClassId = VehicleClassId::Engine;
    static constexpr i32 MaxGears = 5;

    EngineTemplate();

    // 574000: the engine interface; the rest as a bundle template.
    IBase* queryInterface(u32 iid) override;
    u32 getClassId() override { return ClassId; }
    IObjectTemplate* castTo(u32 classId) override
    {
        return classId == ClassId ? this : RotationalBundleTemplate::castTo(classId);
    }
    IObject* createObject() override;
    void createPhysicsNode(IObject* o) override;
    void appendScript(std::string& text) override;

    EngineSettings& getEngineSettings() { return engine; }
    // Out of 0..26: ignored.
    i32 setEngineType(i32 type);
    i32 getEngineType() const { return engine.engineType; }
    // Clamped to 1..5.
    void setNumberOfGears(i32 gears);
    i32 getNumberOfGears() const { return engine.numberOfGears; }
    IEngineTemplate* getEngineInterface() { return &view; }

protected:
    ~EngineTemplate() override = default;

private:
    class View final : public IEngineTemplate
    {
    public:
        explicit View(EngineTemplate& owner) : owner(owner) {}
        u32 addRef() override { return owner.addRef(); }
        u32 release() override { return owner.release(); }
        IBase* queryInterface(u32 iid) override { return owner.queryInterface(iid); }
        i32 setEngineType(i32 type) override { return owner.setEngineType(type); }
        i32 getEngineType() override { return owner.getEngineType(); }
        Vec3 getMaxRotation() override { return owner.getRotationSettings().maxRotation; }

    private:
        EngineTemplate& owner;
    };

    EngineSettings engine;
    View view{*this};
};

struct SpringSettings
{
    Vec3 positionalFixation;
    Vec3 axisFixation{0.0f, 1.0f, 0.0f};
    float damping = 0.5f;
    float strength = 1.0f;
};

class SpringTemplate : public BundleTemplate
{
public:
    static constexpr u32 ClassId = VehicleClassId::Spring;
    // The collision group bit every Spring template joins.
    static constexpr u32 SpringCollisionGroup = 8;

    SpringTemplate();

    u32 getClassId() override { return ClassId; }
    IObjectTemplate* castTo(u32 classId) override
    {
        return classId == ClassId ? this : BundleTemplate::castTo(classId);
    }
    IObject* createObject() override;
    void createPhysicsNode(IObject* o) override;
    void appendScript(std::string& text) override;

    SpringSettings& getSpringSettings() { return spring; }

protected:
    ~SpringTemplate() override = default;

private:
    SpringSettings spring;
};

struct FloatingBundleSettings
{
    // Kept and written back; nothing reads it.
    float waterHeight = 0.0f;
    float hullHeight = 1.0f;
    float floatMaxLift = 10.0f;
    float floatMinLift = 10.0f;
    // Kept and written back; nothing reads it.
    float dragModifier = 400.0f;
    float sinkingSpeedMod = 1.0f;
};

class FloatingBundleTemplate : public RotationalBundleTemplate
{
public:
    static constexpr u32 ClassId = VehicleClassId::FloatingBundle;

    FloatingBundleTemplate() = default;

    u32 getClassId() override { return ClassId; }
    IObjectTemplate* castTo(u32 classId) override
    {
        return classId == ClassId ? this : RotationalBundleTemplate::castTo(classId);
    }
    IObject* createObject() override;
    void createPhysicsNode(IObject* o) override;
    void appendScript(std::string& text) override;

    FloatingBundleSettings& getFloatSettings() { return floating; }

protected:
    ~FloatingBundleTemplate() override = default;

private:
    FloatingBundleSettings floating;
};

struct WingSettings
{
    float wingLift = 1.0f;
    float flapLift = 0.1f;
    // Degrees.
    float pitchOffset = 0.0f;
    Vec3 positionOffset;
    bool regulatesLift = false;
    float regulateToLift = 4.91f;
    float wingToRegulatorRatio = 1.0f;
};

class WingTemplate : public RotationalBundleTemplate
{
public:
    static constexpr u32 ClassId = VehicleClassId::Wing;

    WingTemplate() = default;

    u32 getClassId() override { return ClassId; }
    IObjectTemplate* castTo(u32 classId) override
    {
        return classId == ClassId ? this : RotationalBundleTemplate::castTo(classId);
    }
    IObject* createObject() override;
    void createPhysicsNode(IObject* o) override;
    void appendScript(std::string& text) override;

    WingSettings& getWingSettings() { return wing; }
    // Switches the regulator on with this target.
    void setRegulateToLift(float lift)
    {
        wing.regulatesLift = true;
        wing.regulateToLift = lift;
    }

protected:
    ~WingTemplate() override = default;

private:
    WingSettings wing;
};

struct LandingGearSettings
{
    float gearDownHeight = 30.0f;
    float gearUpHeight = 20.0f;
    float gearDownEngineInput = 0.65f;
    float gearUpEngineInput = 0.85f;
};

class LandingGearTemplate : public RotationalBundleTemplate
{
public:
    static constexpr u32 ClassId = VehicleClassId::LandingGear;

    LandingGearTemplate() = default;

    u32 getClassId() override { return ClassId; }
    IObjectTemplate* castTo(u32 classId) override
    {
        return classId == ClassId ? this : RotationalBundleTemplate::castTo(classId);
    }
    IObject* createObject() override;
    void appendScript(std::string& text) override;

    LandingGearSettings& getGearSettings() { return gear; }

protected:
    ~LandingGearTemplate() override = default;

private:
    LandingGearSettings gear;
};

// The Engine template interface of t, or null.
IEngineTemplate* engineTemplateOf(IObjectTemplate* t);
} // namespace vesk::tyr3::world
