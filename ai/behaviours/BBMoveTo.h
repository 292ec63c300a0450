// The move-to-goal behaviours. "BBMoveTo" competes: it rates the bot's order (its move goal)
// from where the bot's vehicle is and, while the rating is above 0, enables its go-to builder
// and feeds the bot's movement demand. "BBMoveToFixed" never competes (its score stays 0): it
// only feeds the movement demand with a rating it recomputes when the strategic AI moves the
// bot to another area, and scales in place on every full evaluation.
//
// Both hear "RMLocalGo" as encouragement and "RMLocalHoldPosition" and "RMLocalWait" as
// discouragement, and take the order factor while the bot's order names them.
#pragma once

#include "ai/behaviours/BehaviourBase.h"

namespace vesk::tyr3::ai
{
class BBMoveTo final : public BehaviourBase
{
public:
    BBMoveTo(u8 id, u8 group, PlanBuilderBase* builder, const std::vector<u8>& bits,
             std::shared_ptr<UtilityCurve> curve, const f32* transitionFactors,
             i32 botCount = botCountFromSettings());

    // A cheap update keeps the score only while the builder is enabled for the bot.
    f32 think(IBot* bot, bool evaluate, f32 weight) override;
    // The radio factor of both: (1 + go) (1 - hold position) (1 - wait).
    static f32 moveRadioFactor(const IBot* bot);
};

class BBMoveToFixed final : public BehaviourBase
{
public:
    BBMoveToFixed(u8 id, u8 group, i32 botCount = botCountFromSettings());

    // Always 0; feeds the movement demand with the bot's cached rating.
    f32 think(IBot* bot, bool evaluate, f32 weight) override;
    // The bot's cached rating; 0 for a bot without an entry.
    f32 getMoveValue(const IBot* bot) const;

private:
    std::unique_ptr<f32[]> moveValues;
};
} // namespace vesk::tyr3::ai
