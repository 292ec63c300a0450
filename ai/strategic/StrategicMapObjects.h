// The strategic map's view of the AI world: the handles of a side index's object grids and
// what the unit entries they name answer (health from the physical component, the
// combat-strength type, cover value, top speed and strengths from the plug-ins).
//
//   AiWorldMapObjects objects;
//   map.setWorld(&objects);
#pragma once

#include "ai/strategic/SAIMap.h"

namespace vesk::tyr3::ai
{
class AiUnitEntry;

class AiWorldMapObjects final : public StrategicMapWorld
{
public:
    // Nothing without an AI world.
    void collect(i32 sideIndex, bool purgeWeak, std::vector<AiHandle>& out) override;
    bool read(AiHandle handle, StrategicMapObject& out) override;
    void setTemperature(AiHandle handle, f32 temperature) override;
    // The one occupant of a vehicle (the player in its control object).
    AiHandle firstOccupant(AiHandle handle, i32 side) override;
    AiHandle nextOccupant(AiHandle, i32) override { return NoAiHandle; }
    i32 getControlPointOwner(i32 index) override;

    // An entry's health: its physical component's share of hit points, 1.0 without one.
    static f32 healthOf(AiUnitEntry* entry);
};

// The program's view over aiWorld().
AiWorldMapObjects& aiWorldMapObjects();
} // namespace vesk::tyr3::ai
