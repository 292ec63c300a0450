// Target tracking for a bot with nothing to fire ("BBFireUnarmed"): it never competes for
// selection (no plan builder, score 0), but each full evaluation rates the remembered enemies
// by threat, distance and age of the sighting, keeps the best as the bot's tracked target
// (a previous one stays unless the best is more than 1.2 times better) and adds its fire
// value to the bot's fire demand, which other behaviours read.
//
//   behaviour->think(bot, true, weight);        // 0; getFireValue(bot) holds the value
#pragma once

#include "AIInterfaces/AiHandleTable.h"
#include "ai/behaviours/BehaviourBase.h"

namespace vesk::tyr3::ai
{
class BBFireUnarmed final : public BehaviourBase
{
public:
    BBFireUnarmed(u8 id, u8 group);
    BBFireUnarmed(u8 id, u8 group, i32 botCount);

    // Always 0.
    f32 think(IBot* bot, bool evaluate, f32 weight) override;

    // NoAiHandle for none.
    AiHandle getTarget(IBot* bot) const;
    f32 getFireValue(IBot* bot) const;

private:
    std::unique_ptr<f32[]> fireValues;
};
} // namespace vesk::tyr3::ai
