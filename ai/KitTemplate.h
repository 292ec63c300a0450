// The AI's record of one soldier kit kind (console object "kitTemplate"): how strong a
// soldier wearing the kit is, strategically and in battle. The battle strengths are set by
// script or captured once from the first soldier that wears the kit.
#pragma once

#include "AIInterfaces/AiEnumerations.h"
#include "game/classes/GameEnums.h"

#include <array>
#include <span>

namespace vesk::tyr3::ai
{
class KitTemplate
{
public:
    explicit KitTemplate(kv::KitType type) : kitType(type) {}

    kv::KitType getKitType() const { return kitType; }
    bool isBattleStrengthCaptured() const { return battleStrengthCaptured; }

    // Copies a unit's six battle strengths once; later calls change nothing (false).
    bool captureBattleStrength(std::span<const i32> unitStrengths);

    // Indexes outside the tables are refused with a log line (getters answer 0).
    f32 getStrategicStrength(i32 index) const;
    void setStrategicStrength(i32 index, f32 value);
    f32 getBattleStrength(i32 type) const;
    void setBattleStrength(i32 type, f32 value);

private:
    std::array<f32, 2> strategicStrengths{};
    std::array<f32, CSTNumberOfTypes> battleStrengths{};
    kv::KitType kitType;
    bool battleStrengthCaptured = false;
};
} // namespace vesk::tyr3::ai
