// The entries of the soldier pose and sense actions. "SoldierPose" asks the bot's pose handling
// for the pose the action picks while its apply condition holds, and finishes once the soldier
// has that pose and the finish condition (if any) holds; it fails, unhandled, while the bot
// controls no object. "Sense" ends at once when its skip condition holds, waits while its sense
// condition does not, and then clears the bot's sense value.
#pragma once

#include "AIPlanInterpreter/BAPInterpreterEntry.h"

namespace vesk::tyr3::ai
{
class EntrySoldierPose final : public BAPInterpreterEntry
{
public:
    bool execute(BAPStatement* statement, IBot* bot, bool* ok, bool* finished) override;
    BAPStatementType getStatementType() const override { return BAPSTSoldierPose; }
};

class EntrySense final : public BAPInterpreterEntry
{
public:
    bool execute(BAPStatement* statement, IBot* bot, bool* ok, bool* finished) override;
    BAPStatementType getStatementType() const override { return BAPSTSense; }
};
} // namespace vesk::tyr3::ai
