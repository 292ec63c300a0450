// The interpreter entry "InfoWrapper": runs an info wrapper's statement and, for a wrapper of
// the target kind, settles the bot's shots at a target bot below full detail by chance. Such
// a bot's weapon fires without projectiles; the entry decides hit or miss from the bot skill,
// the weapon's strength against the target and the target's defence, deals the damage as
// the target bot's pending damage, warns the target's bot, queues the impact effect and lets
// other bots hear the shot. A target that is no bot, a full-detail bot or an airborne shooter
// gets real projectiles.
//
// The draws come from the shared generator, in this order: u (hit chance, only with a memory
// entry of the target), then for a miss u2 (the side angle) and t (the distance, up to 4).
#pragma once

#include "AIPlanInterpreter/BAPInterpreterEntry.h"

namespace vesk::tyr3::ai
{
class EntryInfoWrapper final : public BAPInterpreterEntry
{
public:
    bool execute(BAPStatement* statement, IBot* bot, bool* ok, bool* finished) override;
    BAPStatementType getStatementType() const override { return BAPSTInfoWrapper; }
};
} // namespace vesk::tyr3::ai
