// The take-cover plan builders: the take-cover behaviours hand them, per bot, the threat (a
// position or an object), the point the behaviour found at the cover (the reference) and the
// cover object; build turns them into a plan that takes the bot behind the cover while it
// watches the threat.
//
//   cover->setCoverTargetObject(bot, threat, spot, coverObject);   // enabled while threat resolves
//   BAPStatement* root = builder->build(bot);
//
// Both builders (vehicles here, soldiers in BBPTakeCoverInfantry) share the requests, the plan
// decision and the reading of the bot's unit (BBPTakeCoverBase): a running plan of the builder
// stays while its threat is the same: the same unit within 1 unit of where the plan recorded it,
// or a threat position within 3 units of the recorded one (on squared distances; the cover and
// the reference are not compared). Every other build drops the plan. A bot whose unit, control
// or mobile part, or whose search map is missing, or whose threat object no longer resolves,
// gets no plan.
//
// The vehicle's plan ("BBPTakeCover"):
//   InfoWrapperCover(threat)
//     Serial
//       ResetControls   axes
//       Parallel        ends with either child
//         MoveTo        path move to w at maxSpeed, until on the last waypoint and within r of w
//         LookAt        the threat object, or the build-time vector to the threat position
// w is where the walk over the vehicle's search map from the reference toward a point of the
// cover object ends; r = maxSpeed / 2, at least 4 below a speed of 4.
#pragma once

#include "AIBotActionPlan/BAPCondition.h"
#include "AIBotActionPlan/BAPStatement.h"
#include "AIInterfaces/AiFixedPool.h"
#include "AIInterfaces/ICoverPlanBuilder.h"
#include "ai/planbuilders/PlanAssembly.h"
#include "ai/planbuilders/PlanBuilderBase.h"

#include <type_traits>
#include <utility>

namespace vesk::tyr3::ai
{
class AiUnitEntry;
class BAPALook;
class BAPFlowCList;
class BAPInfoWrapperCover;
class ISearchMapQueries;

class BBPTakeCoverBase : public PlanBuilderBase, public ICoverPlanBuilder
{
public:
    // Enables the bot.
    void setCoverTargetPosition(IBot* bot, const Vec3& threat, const Vec3& reference,
                                AiHandle cover) override;
    // Enables the bot while the threat resolves (its position is recorded), disables it otherwise.
    void setCoverTargetObject(IBot* bot, AiHandle threat, const Vec3& reference, AiHandle cover) override;

    // The move's arrival radius for the unit's speed.
    static f32 arrivalRadius(f32 maxSpeed) { return maxSpeed >= 4.0f ? 0.5f * maxSpeed : 4.0f; }
    // What a build reads of the bot's unit.
    struct CoverUnit
    {
        AiUnitEntry* entry = nullptr;
        ISearchMapQueries* maps = nullptr;
        u32 vehicleNumber = 0;
        f32 maxSpeed = 0.0f;
        u64 driveMask = 0;
        u64 lookMask = 0;
    };
    // Whether a running plan with this cover wrapper stays for the threat (see above).
    static bool keepsThreat(const BAPInfoWrapperCover& plan, bool threatIsObject, AiHandle threatObject,
                            const Vec3& threatPosition);

protected:
    BBPTakeCoverBase(i32 planId, const std::string& name);
    BBPTakeCoverBase(i32 planId, const std::string& name, i32 botCount);

    // The plan decision: the bot's index when a new tree is to be assembled (its old plan
    // dropped); -1 with out holding the answer otherwise (the kept plan, or null).
    i32 beginBuild(IBot* bot, BAPStatement*& out);
    // False when the unit, its control or mobile part, or its search map is missing.
    static bool readUnit(IBot* bot, CoverUnit& out);
    // The threat point of bot i: the threat object's position now, or the threat position;
    // false when the threat object no longer resolves.
    bool threatPoint(i32 i, Vec3& out) const;

    // The look at bot i's threat: at the object, or along the build-time vector from the unit.
    BAPALook* makeLook(IBot* bot, i32 i, const CoverUnit& unit, const Vec3& threat, f32 tolerance,
                       BAPCondition* stop) const;
    // The cover wrapper of bot i's threat around body; null (body deleted) when it fails.
    BAPStatement* wrapThreat(i32 i, const Vec3& threat, BAPStatement* body) const;
    // The path move to target at the unit's speed with the finish condition.
    BAPStatement* makeMove(IBot* bot, const CoverUnit& unit, const Vec3& target, BAPCondition* finish) const;
    // On the last waypoint and within radius of the horizontal point.
    static BAPCondition* arrivedAt(const Vec2& point, f32 radius);

    std::unique_ptr<AiHandle[]> coverObject;
    std::unique_ptr<Vec3[]> coverReference;
    std::unique_ptr<Vec3[]> threatPosition;
    std::unique_ptr<AiHandle[]> threatObject;
    std::unique_ptr<u8[]> threatIsObject;

private:
    void makeArrays();
    // The entries common to both requests; false for a bot without entries.
    bool store(IBot* bot, const Vec3& reference, AiHandle cover, i32& i);
};

class BBPTakeCover final : public BBPTakeCoverBase
{
public:
    explicit BBPTakeCover(i32 planId);
    BBPTakeCover(i32 planId, i32 botCount);

    BAPStatement* build(IBot* bot) override;

    // The look's tolerance in radians.
    static constexpr f32 LookTolerance = 0.314f;
};

} // namespace vesk::tyr3::ai
