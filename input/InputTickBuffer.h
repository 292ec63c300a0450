// The input tick buffer turns frame-driven polling into fixed-rate input ticks. Each
// sample works out how many whole tick periods have passed, polls the devices once,
// updates the control maps once per due tick (at most 10) and records one game-input
// snapshot and one player-input snapshot per registered player for each tick, in rings
// of a fixed number of ticks. The frame loop reads the unread ticks oldest first:
//
//   InputTickBuffer buffer(30.0f, 1024);
//   buffer.addPlayer("defaultPlayerInputControlMap", localPlayerId);
//   for (i32 n = buffer.sampleAndCount(); n > 0; --n) {
//       buffer.getGameInput(game);
//       buffer.getPlayerInput(player, localPlayerId);
//       buffer.next();
//   }
#pragma once

#include "console/GameInputSnapshot.h"
#include "input/ControlMap.h"
#include "input/PlayerInputSnapshot.h"

#include <map>
#include <memory>
#include <string>

namespace vesk::tyr3::io
{
class InputTickBuffer
{
public:
    using Clock = f64 (*)();
    static constexpr i32 MaxTicksPerSample = 10;

    InputTickBuffer(f32 rate, i32 tickCount);
    ~InputTickBuffer();
    InputTickBuffer(const InputTickBuffer&) = delete;
    InputTickBuffer& operator=(const InputTickBuffer&) = delete;

    // Samples, then answers the number of unread ticks.
    i32 sampleAndCount();
    // The game input of the oldest unread tick; false without game records.
    bool getGameInput(GameInputSnapshot& out) const;
    // The player's input of the oldest unread tick; false for a player never added.
    bool getPlayerInput(PlayerInputSnapshot& out, i32 playerId) const;
    // Moves to the next unread tick; false when none is left.
    bool next();
    // Drops every unread tick.
    void flush() { readCount = writeCount; }
    // Drops the unread ticks and the time since the last one: the schedule starts again now
    // (a level load is no time the game owes).
    void restartSchedule();
    // The map the game records come from; an unknown name leaves null, the default map.
    bool setGameControlMap(const std::string& name);
    // Registers a player with a control map, or gives a registered one another map.
    bool addPlayer(const std::string& controlMapName, i32 playerId);
    // When the first tick of the last sampling step fell due.
    f64 getTickTime() const { return previousNextTickTime; }
    bool releaseRecords();

    i32 getWriteCount() const { return writeCount; }
    i32 getReadCount() const { return readCount; }
    // The tick period in whole milliseconds (33 at 30 ticks a second).
    i32 getPeriodMs() const { return periodMs; }
    // The clock of getTime unless replaced (tests).
    void setClock(Clock clock) { clockFunction = clock; }

private:
    void sample();
    ControlMap* gameMap();
    static void fill(const ControlMap& map, u32 count, f32* values, u64& mappedMask, u64& analogMask);

    i32 writeCount = 0;
    i32 readCount = 0;
    i32 tickCount = 0;
    i32 periodMs = 0;
    f32 rate = 0.0f;
    std::unique_ptr<GameInputSnapshot[]> gameRecords;
    RefPtr<ControlMap> gameControlMap;
    std::map<i32, RefPtr<ControlMap>> playerMaps;
    std::map<i32, std::unique_ptr<PlayerInputSnapshot[]>> playerRecords;

    f64 lastTickTime = 0.0;
    f64 previousNextTickTime = 0.0;
    f64 nextTickTime = 0.0;
    RefPtr<ControlMap> defaultGameMap;
    Clock clockFunction = nullptr;
};
} // namespace vesk::tyr3::io
