// The idle builders of the idle behaviour: a soldier ("BBPIdleInfantery") or a ground vehicle
// ("BBPIdle2d") keeps all its controls released; an aircraft ("BBPIdle3d") keeps flying round
// the spot where its plan was built, at its idle height (100 unless setIdleHeight gave another).
//
//   soldier, ground    While True
//                        ResetControls (all groups)
//   aircraft           InfoWrapperIdle (the vehicle's position)
//                        Serial
//                          ResetControls (look axes and buttons)
//                          MoveTo3d round the position at maxSpeed, never ending
//                                  (only when the aircraft moves faster than 0.1 or is an
//                                  air vehicle)
//
// Every build of a disabled bot deletes its plan. The running plan of the builder is kept
// (the aircraft's only when its root is the idle wrapper). The soldier's builder drops any
// other plan at once; the ground builder leaves another builder's running plan to the bot's
// decision step. None of them releases the inputs itself.
#pragma once

#include "ai/planbuilders/PlanBuilderBase.h"

namespace vesk::tyr3::ai
{
class BBPIdleInfantery final : public BBPIdleBase
{
public:
    explicit BBPIdleInfantery(i32 planId);
    BAPStatement* build(IBot* bot) override;
    i32 getVehicleKind() override { return 3; }
};

class BBPIdle2d final : public BBPIdleBase
{
public:
    explicit BBPIdle2d(i32 planId);
    BAPStatement* build(IBot* bot) override;
    i32 getVehicleKind() override { return 1; }
};

class BBPIdle3d final : public BBPIdleBase
{
public:
    static constexpr f32 DefaultIdleHeight = 100.0f;

    explicit BBPIdle3d(i32 planId);
    // For botCount bots (tests).
    BBPIdle3d(i32 planId, i32 botCount);
    BAPStatement* build(IBot* bot) override;
    i32 getVehicleKind() override { return 2; }
    // Stores the bot's height and enables the builder for it.
    void setIdleHeight(f32 height, IBot* bot) override;
    // DefaultIdleHeight for a bot without entries.
    f32 getIdleHeight(const IBot* bot) const;

private:
    std::unique_ptr<f32[]> idleHeight;
};
} // namespace vesk::tyr3::ai
