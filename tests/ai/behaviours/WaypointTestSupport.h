// Test doubles of the go-to-waypoint builders' tests: a move order whose answers the test
// sets, a bot that controls a vehicle and holds the order, and a vehicle whose parts read the
// settings of a real AI template (ControlInfo inputs, Mobile maxSpeed) and a bounding radius.
#pragma once

#include "PlanBuilderTestSupport.h"
#include "PlanTestDoubles.h"

#include "AIBotActionPlan/BAPInfoWrapper.h"
#include "AIInterfaces/BotOrder.h"
#include "ai/AITemplate.h"
#include "ai/AITemplatePlugIn.h"
#include "ai/AiControlInfoInstance.h"
#include "ai/AiUnit.h"
#include "ai/ControlInfoPlugIn.h"
#include "ai/planbuilders/BBPGotoWaypointBase.h"

#include <cmath>
#include <memory>

namespace behaviourtest
{
// An order that answers what the test sets.
class TestOrder final : public BotOrder
{
public:
    f32 update(const Vec3&, IBot*) override { return 1.0f; }
    bool getTarget(Vec3* out) override
    {
        ++targetQueries;
        if (!hasTarget) return false;
        *out = target;
        return true;
    }
    u32 getKind() override { return kind; }
    f32 getRadius() override { return radius; }

    u32 kind = MOMove;
    Vec3 target{100.0f, 0.0f, 100.0f};
    bool hasTarget = true;
    int targetQueries = 0;
};

// Takes an object's part of a kind out for the guard's scope and files it again afterwards.
class PartOut
{
public:
    PartOut(plantest::FakeObject& object, AiPlugInType kind)
        : slot(object.components[size_t(componentSlot(kind))]), part(slot)
    {
        slot = nullptr;
    }
    ~PartOut() { slot = part; }
    PartOut(const PartOut&) = delete;
    PartOut& operator=(const PartOut&) = delete;

private:
    AiPlugInComponent*& slot;
    AiPlugInComponent* part;
};

// A bot that holds its order and controls the test's vehicle.
class WaypointBot final : public FrameBot
{
public:
    using FrameBot::FrameBot;
    BotOrder* getOrder() override { return order.get(); }
    void setOrder(BotOrder* o) override { order.reset(o); }
    AiHandle getVehicleHandle() override { return vehicle; }
    // Records the path request a path move makes; no route comes of it.
    bool requestRoute(const Vec3* target, u32 kind, f32 minDistance) override
    {
        ++routeRequests;
        routeTarget = *target;
        routeKind = kind;
        routeDistance = minDistance;
        return false;
    }

    TestOrder& testOrder() { return static_cast<TestOrder&>(*order); }

    std::unique_ptr<BotOrder> order = std::make_unique<TestOrder>();
    AiHandle vehicle = NoAiHandle;
    int routeRequests = 0;
    Vec3 routeTarget;
    u32 routeKind = 99;
    f32 routeDistance = -1.0f;
};

// A vehicle with physical, mobile and control parts; its template steers with PIThrottle and
// PIYaw and looks with PIMouseLookX/Y unless the test changes the controls before parts().
class WaypointVehicleFixture : public aitest::AiFixture
{
public:
    WaypointVehicleFixture()
    {
        lines("aiSettings.setMaxNBots " + std::to_string(BotCount));
        controls = new ControlInfoPlugIn;
        controls->driveThrottleControl = PlayerInputMap(2);
        controls->driveTurnControl = PlayerInputMap(3);
        controls->lookVerticalControl = PlayerInputMap(6);
        controls->lookHorizontalControl = PlayerInputMap(7);
        mobile = new MobilePlugIn;
        mobile->maxSpeed = 5.0f;
        vehicleTemplate.addPlugIn(controls);
        vehicleTemplate.addPlugIn(mobile);
        unit = AiUnitFactory::create(&vehicleTemplate, 0, nullptr);
        own.object->unit = unit;
        physical = new plantest::FakePhysical(own.object);
        physical->radius = 1.5f;
        own.object->file(physical);
        own.object->file(new plantest::SteadyMobile(own.object, Vec3()));
        own.object->file(new AiControlInfoComponent(own.object));
        bot.vehicle = own.handle;
    }
    ~WaypointVehicleFixture() override
    {
        bot.setOrder(nullptr);
        deleteStatement(bot.plan);
        bot.plan = nullptr;
        own.object->unit = nullptr;
        if (unit) unit->release();
    }
    // Drops the component of the kind.
    void dropPart(AiPlugInType kind)
    {
        auto& slot = own.object->components[size_t(componentSlot(kind))];
        delete slot;
        slot = nullptr;
    }
    // The position a plan's root carries; NaN without a position wrapper.
    static Vec3 carried(BAPStatement* root)
    {
        auto* w = dynamic_cast<BAPInfoWrapperPosition*>(root);
        return w ? w->position : Vec3(NAN, NAN, NAN);
    }

    AITemplate vehicleTemplate{"waypoint_vehicle"};
    ControlInfoPlugIn* controls = nullptr;
    MobilePlugIn* mobile = nullptr;
    AiUnit* unit = nullptr;
    plantest::ObjectScope own;
    plantest::FakePhysical* physical = nullptr;
    WaypointBot bot{1};
};
} // namespace behaviourtest
