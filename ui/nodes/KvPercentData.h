// KvPercentData: a share of a maximum as a player reads it, a whole percentage ("75%"). The
// HUD shows hit points with it, the way name tags and the chase camera show health.
//
//   vesk::quil::KvPercentData {
//       Data = @"Soldier/SoldierHitPoints"
//       "Maximum value" = @"Soldier/SoldierMaxHitPoints"
//   }
#pragma once

#include "gui/core/Data.h"

#include <string>

namespace vesk::quil
{
class KvPercentData : public Data
{
    QUIL_CLASS(KvPercentData)

    bool describe(System* owner, Stream* s) override;
    // "Data" / "Maximum value" x 100, truncated, never below 0; -1 while the maximum is not
    // above 0 (nothing to show).
    float getFloat(System* owner) override;
    // The percentage and a percent sign; empty while there is nothing to show.
    char16_t getChar(System* owner, int charIndex) override;

    Data* value = nullptr;
    Data* maximum = nullptr;

private:
    std::string text;
    int formatted = -2; // the percentage `text` was made for
};
} // namespace vesk::quil
