// The fire behaviour of a bot that drives a vehicle whose weapons belong to the vehicle's
// first secondary unit ("BBFireDriver", builder "BBPFire2dDriver"). It rates nothing itself:
// while a player mans that secondary unit it passes each update to an inner large-bore
// behaviour in driver mode (which hands targets to the shared builder), otherwise to an
// inner unarmed behaviour that only tracks a target (score 0). A vehicle without a secondary
// unit scores 0 without asking for a new choice.
#pragma once

#include "ai/behaviours/BehaviourBase.h"

#include <memory>

namespace vesk::tyr3::ai
{
class BBFireLargeBore;
class BBFireUnarmed;

class BBFireDriver final : public BehaviourBase
{
public:
    BBFireDriver(u8 id, u8 group, PlanBuilderBase* planBuilder, const std::vector<u8>& maskBits,
                 std::shared_ptr<UtilityCurve> curve, const f32* factors);
    BBFireDriver(u8 id, u8 group, PlanBuilderBase* planBuilder, i32 botCount);
    ~BBFireDriver() override;

    f32 think(IBot* bot, bool evaluate, f32 weight) override;

    BBFireLargeBore* getLargeBore() const { return largeBore.get(); }
    BBFireUnarmed* getUnarmed() const { return unarmed.get(); }

private:
    void claimBuilder();

    std::unique_ptr<BBFireUnarmed> unarmed;
    std::unique_ptr<BBFireLargeBore> largeBore;
};
} // namespace vesk::tyr3::ai
