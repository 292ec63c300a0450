// The go-to-waypoint plan builders of the move-to behaviour: they turn the bot's move order
// into the plan that takes the bot's vehicle to the order's next waypoint. They keep no target
// per bot: every build reads the order (IBot::getOrder) and the vehicle the bot controls.
//
//   builder->activate(bot);                 // the behaviour wants to move the bot
//   BAPStatement* root = builder->build(bot);
//
// What a build reads of the vehicle (WaypointVehicle): the drive and look masks of its
// ControlInfo template (bit 31 fills the upper word), four times its bounding radius, the
// maxSpeed of its Mobile template and whether it looks sideways with another input than it
// steers with. A bot whose vehicle, or its physical, mobile or control part, or whose order is
// missing gets no plan.
//
// The sub-trees the builders share:
//   wrapPosition     InfoWrapperPosition(w) around the plan: what the plan heads for
//   makeMovePart     the move alone, or Parallel(move, LookAhead) for a separate look
//   makeLookAhead    looks along the vehicle's forward axis within 5 degrees; never ends
//   makeFindingMove  a path move to w at the vehicle's speed under the drive mask
// The ground and soldier builders share their plan decision (buildAlongOrder): a running plan
// of the builder is kept while the order is unchanged; when the order moves on, the builder
// compares the waypoint the plan heads for with the new one (keepsRunningPlan) and keeps the
// plan or replaces it by its update tree. Every other build drops the plan and assembles the
// fresh tree for the order's next waypoint.
#pragma once

#include "ai/planbuilders/PlanBuilderBase.h"

namespace vesk::tyr3::ai
{
class BAPAMoveToFinding;
class BAPCondition;
class BotOrder;

struct WaypointVehicle
{
    BotOrder* order = nullptr;
    u64 driveMask = 0;
    u64 lookMask = 0;
    // Four times the vehicle's bounding radius.
    f32 radius4 = 0.0f;
    f32 speed = 0.0f;
    bool lookSeparate = false;
};

class BBPGotoWaypointBase : public PlanBuilderBase
{
public:
    // Enables the builder for the bot, as enable does.
    virtual void activate(IBot* bot) { enable(bot); }

    // False, with out unchanged, when the bot has no order, no vehicle, or a vehicle without a
    // physical, mobile or control part.
    static bool readVehicle(IBot* bot, WaypointVehicle& out);
    // x and z differences squared and summed.
    static f32 horizontalDistanceSquared(const Vec3& a, const Vec3& b);
    // The larger of a and b; a on a tie or when either is not a number.
    static f32 maxFirstWins(f32 a, f32 b) { return b > a ? b : a; }

    // The look-ahead's tolerance: 5 degrees in single precision.
    static constexpr f32 LookAheadTolerance = 5.0f * 0.017453292f;

protected:
    using PlanBuilderBase::PlanBuilderBase;

    // The plan decision of the ground and soldier builders (see above), from the disabled
    // exit (which deletes the bot's plan) to the finished root.
    BAPStatement* buildAlongOrder(IBot* bot);
    // Whether a running plan heading for a point distanceSquared away from the order's new
    // waypoint is kept; speed is the vehicle's.
    virtual bool keepsRunningPlan(f32 distanceSquared, f32 speed) const;
    // The tree for an order of kind 1 or 2 heading for w: the fresh tree, or the tree that
    // replaces a running plan (update). Null when its root could not be made.
    virtual BAPStatement* assembleTree(IBot* bot, const WaypointVehicle& vehicle, u32 kind, const Vec3& w,
                                       bool update);

    // The wrapper carrying w around wrapped; null (wrapped deleted) when it cannot be made or
    // there is nothing to wrap.
    BAPStatement* wrapPosition(const Vec3& w, BAPStatement* wrapped) const;
    // The move alone without a separate look; else the move and the look-ahead in a parallel
    // node that ends when either does (the move alone when the node cannot be made).
    BAPStatement* makeMovePart(IBot* bot, BAPStatement* move, const WaypointVehicle& vehicle) const;
    BAPStatement* makeLookAhead(IBot* bot, u64 lookMask) const;
    // The path move to w with the finish condition (adopted; deleted when the move cannot be
    // made) and the path's goal distance.
    BAPAMoveToFinding* makeFindingMove(IBot* bot, const Vec3& w, const WaypointVehicle& vehicle,
                                       BAPCondition* finish, f32 distance) const;
};
} // namespace vesk::tyr3::ai
