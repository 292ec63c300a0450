// Doubles for the aircraft plan code: an aircraft over flat ground whose attitude, motion and
// flags the test sets, with a ControlInfo3d control part (throttle, pitch, roll and yaw inputs)
// and an armament, and a bot whose airborne flag the test sets and whose refreshes it counts.
#pragma once

#include "PlanTestDoubles.h"

#include "ai/AITemplate.h"
#include "ai/AiUnit.h"
#include "ai/ControlInfoPlugIn.h"

#include <algorithm>

namespace planetest
{
using namespace vesk::tyr3;
using namespace vesk::tyr3::ai;
using plantest::PlanBot;

constexpr f32 Unset = 0.7f;
constexpr f32 DegToRad = 3.14159265f / 180.0f;

// The aircraft's motion: velocity, turn rates and the Mobile plug-in's maxSpeed.
class PlaneMotion final : public AiMobileComponentBase
{
public:
    using AiMobileComponentBase::AiMobileComponentBase;
    void update(f32) override {}
    Vec3 getVelocity() override { return velocity; }
    Vec3 getRotationVelocity() override { return rotation; }
    bool getLastValidPosition(Vec3&) override { return false; }
    f32 getMaxSpeed() const override { return maxSpeed; }
    void predictPosition(f32, Vec3& out) override { out = predicted; }
    void predictPositionNow(Vec3& out) override { out = predicted; }
    AiHandle getPortalOwnerEntry() override { return NoAiHandle; }
    i32 getPortalCell() override { return -1; }

    Vec3 velocity, rotation, predicted;
    f32 maxSpeed = 60.0f;
};

// An object over flat ground at height ground; the clearance along a look-ahead is the lower
// end's height above it.
class PlaneObject final : public AiUnitEntry
{
public:
    ~PlaneObject() override
    {
        for (AiPlugInComponent* c : components)
            delete c;
    }
    i32 getKind() const override { return 0; }
    Vec3 getPosition() const override { return position; }
    Mat4 getTransform() const override
    {
        Mat4 m = axes;
        m[3] = Vec4(position, 1.0f);
        return m;
    }
    void getDirection(Vec3& out) const override { out = axes[2].xyz(); }
    f32 getClearanceAlong(const Vec3& d) const override
    {
        return std::min(position.y, position.y + d.y) - ground;
    }
    f32 getHeightAboveSurface() const override { return position.y - ground; }
    u32 getInformationTypes() const override { return flags; }
    u32 getViewFlags() const override { return flags; }
    AiPlugInComponent* getComponent(i32 slot) const override
    {
        return slot >= 0 && slot < ComponentCount ? components[size_t(slot)] : nullptr;
    }
    AiUnit* getUnit() const override { return unit; }
    // The object owns the component.
    void file(AiPlugInComponent* c) { components[size_t(c->getType())] = c; }
    void drop(AiPlugInType kind)
    {
        AiPlugInComponent*& c = components[size_t(componentSlot(kind))];
        delete c;
        c = nullptr;
    }
    // Level along the horizontal direction (x, z), then pitched nose up by the angle.
    void face(f32 x, f32 z, f32 noseUpDegrees = 0.0f)
    {
        const f32 len = std::sqrt(x * x + z * z);
        const Vec3 level(x / len, 0.0f, z / len);
        const Vec3 right(level.z, 0.0f, -level.x);
        const f32 a = noseUpDegrees * DegToRad;
        const Vec3 F = level * std::cos(a) + Vec3(0.0f, std::sin(a), 0.0f);
        const Vec3 U = Vec3(0.0f, std::cos(a), 0.0f) - level * std::sin(a);
        axes = Mat4::identity();
        axes[0] = Vec4(right, 0.0f);
        axes[1] = Vec4(U, 0.0f);
        axes[2] = Vec4(F, 0.0f);
    }

    Vec3 position;
    Mat4 axes = Mat4::identity();
    f32 ground = 0.0f;
    u32 flags = AiUnitEntry::AircraftFlag;
    AiUnit* unit = nullptr;
    std::array<AiPlugInComponent*, ComponentCount> components{};
};

// A bot whose airborne flag the test sets; a refresh reads the aircraft flag of its object.
class PilotBot : public PlanBot
{
public:
    bool getVehicleFlag() override { return airborne; }
    void updateVehicleFlag() override
    {
        ++refreshes;
        AiUnitEntry* view = lookupAiHandle(vehicle);
        airborne = view && (view->getViewFlags() & AiUnitEntry::AircraftFlag);
    }
    bool airborne = true;
    i32 refreshes = 0;
};

// A bot flying an aircraft at (0, 100, 0) heading +z at 40, every input mapped and preset.
class PlaneFixture : public aitest::AiFixture
{
protected:
    PlaneFixture() : plane(new PlaneObject), planeHandle(aiHandleTable()->insert(plane))
    {
        controls = new ControlInfo3dPlugIn;
        controls->driveThrottleControl = PlayerInputMap(io::c_PIThrottle);
        controls->drivePitchControl = PlayerInputMap(io::c_PIPitch);
        controls->driveRollControl = PlayerInputMap(io::c_PIRoll);
        controls->driveTurnControl = PlayerInputMap(io::c_PIYaw);
        controls->maxClimbAngle = 0.5f;
        controls->maxRollAngle = 0.6f;
        aiTemplate.addPlugIn(controls);
        plane->unit = AiUnitFactory::create(&aiTemplate, 1, nullptr);
        plane->position = Vec3(0.0f, 100.0f, 0.0f);
        plane->face(0.0f, 1.0f);
        motion = new PlaneMotion(plane);
        motion->velocity = Vec3(0.0f, 0.0f, 40.0f);
        plane->file(motion);
        armament = new plantest::FakeArmament(plane);
        armament->weapons[0] = &gun.weapon;
        plane->file(armament);
        bot.vehicle = planeHandle;
        bot.getInputs().mappedMask = ~u64(0) >> (64 - io::PlayerInputCount);
        preset();
    }
    ~PlaneFixture() override
    {
        AiUnit* unit = plane->unit;
        aiHandleTable()->release(planeHandle);
        if (unit) unit->release();
    }
    void preset()
    {
        for (f32& v : bot.getInputs().values)
            v = Unset;
    }
    f32 input(io::PlayerInputId id) { return bot.getInputs().values[id]; }
    bool flightInputsUnset()
    {
        return input(io::c_PIThrottle) == Unset && input(io::c_PIPitch) == Unset && input(io::c_PIRoll) == Unset &&
               input(io::c_PIYaw) == Unset;
    }
    bool flightInputsFinite()
    {
        for (io::PlayerInputId id : {io::c_PIThrottle, io::c_PIPitch, io::c_PIRoll, io::c_PIYaw})
            if (!std::isfinite(input(id))) return false;
        return true;
    }

    AITemplate aiTemplate{"plane"};
    ControlInfo3dPlugIn* controls = nullptr;
    PlaneObject* plane;
    AiHandle planeHandle;
    PlaneMotion* motion = nullptr;
    plantest::FakeArmament* armament = nullptr;
    plantest::TestWeapon gun;
    PilotBot bot;
};
} // namespace planetest
