// The roam plan builders of the roam behaviour: "BBPRoam2d" drives a ground vehicle or boat
// to a position (every build makes a new plan, which ends within four times the vehicle's
// radius of the position, in three dimensions); "BBPRoam3d" flies an aircraft towards an
// object at 50 above the ground until the bot senses it (a running plan for the same object
// is kept).
//
//   MoveToFinding(position, speed, speed, Position(position, 4 r))
//   RoamWrapper(target)
//     MoveTo3dObject(target, d, speed, speed / 2, 50, ObjectVisible(target))
//
// d is twice the target's radius, or 0 when the aircraft's radius plus 1 for a target with a
// mobile part (0 without) is 0. A bot whose vehicle, or its physical, mobile or control part,
// is missing gets no plan, nor does an aircraft whose target is gone or has no physical part.
#pragma once

#include "AIInterfaces/IRoamPlanBuilder.h"
#include "ai/planbuilders/PlanBuilderBase.h"

namespace vesk::tyr3::ai
{
class AiPhysicalComponentBase;

class BBPRoamBase : public PlanBuilderBase, public IRoamPlanBuilder
{
public:
    // 0 here; the builders answer their kind.
    i32 getVehicleKind() override { return 0; }

    // The 3-D builder's height above the ground.
    static constexpr f32 FlightHeight = 50.0f;

protected:
    BBPRoamBase(i32 planId, const std::string& name, i32 botCount);

    // What a build reads of the bot's vehicle.
    struct RoamVehicle
    {
        AiPhysicalComponentBase* physical = nullptr;
        f32 speed = 0.0f;
        u64 driveMask = 0;
    };
    // False when the vehicle or its physical, mobile or control part is missing.
    static bool readVehicle(IBot* bot, RoamVehicle& out);

    std::unique_ptr<Vec3[]> roamPosition;
};

class BBPRoam2d final : public BBPRoamBase
{
public:
    explicit BBPRoam2d(i32 planId);
    BBPRoam2d(i32 planId, i32 botCount);

    BAPStatement* build(IBot* bot) override;
    i32 getVehicleKind() override { return Roam2d; }
    // Stores the position and enables the builder for the bot.
    void setRoamPosition(IBot* bot, const Vec3& position) override;
    // Not this builder's: nothing is stored.
    void setRoamTarget(AiHandle, IBot*) override {}
};

class BBPRoam3d final : public BBPRoamBase
{
public:
    explicit BBPRoam3d(i32 planId);
    BBPRoam3d(i32 planId, i32 botCount);

    BAPStatement* build(IBot* bot) override;
    i32 getVehicleKind() override { return Roam3d; }
    // Not this builder's: nothing is stored.
    void setRoamPosition(IBot*, const Vec3&) override {}
    // Stores the target and enables the builder for the bot.
    void setRoamTarget(AiHandle target, IBot* bot) override;

private:
    std::unique_ptr<AiHandle[]> roamTarget;
};
} // namespace vesk::tyr3::ai
