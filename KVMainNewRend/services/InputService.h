// A service interface of the program's shell (a higher library implements it and registers it in
// its slot). Implemented by `ConnectedInputSystem` (KVMainNewRend/InputConnection.cpp), over the input
// library.
//
// The input as the shell uses it beyond the device manager singleton: the fixed-rate tick
// buffer of the threaded input. The input library registers its IInputService; without it no
// tick buffer is made and frames simulate no ticks.
//
//   threadedInput = inputSystem().createTickBuffer(tickRate, 1024);
//   for (i32 n = threadedInput ? threadedInput->pendingTicks() : 0; n > 0; --n) {
//       threadedInput->readGameInput(gameInput);
//       threadedInput->readPlayerInput(playerInput, localPlayerId);
//       threadedInput->nextTick();
//   }
#pragma once

#include "KVMainNewRend/SubsystemSlot.h"

#include "foundation/Types.h"

#include <string>

namespace vesk::tyr3::io
{
struct GameInputSnapshot;
struct PlayerInputSnapshot;
} // namespace vesk::tyr3::io

namespace kv
{
using vesk::tyr3::f32;
using vesk::tyr3::f64;
using vesk::tyr3::i32;
using vesk::tyr3::u32;

// The ring of per-tick input records that the threaded input fills at a fixed rate.
class InputTickBuffer
{
public:
    virtual ~InputTickBuffer() = default;
    // Samples the devices; answers the ticks between the read and the write position.
    virtual i32 pendingTicks() = 0;
    // The game input of the tick at the read position; false without game records.
    virtual bool readGameInput(vesk::tyr3::io::GameInputSnapshot& out) = 0;
    // The player's input of the tick at the read position; a player without records reads
    // as an empty snapshot. Always true.
    virtual bool readPlayerInput(vesk::tyr3::io::PlayerInputSnapshot& out, u32 playerId) = 0;
    // Advances the read position by one tick; false when it is not behind.
    virtual bool nextTick() = 0;
    // Drops the ticks not yet read.
    virtual void flush() = 0;
    // Drops them and the time since the last tick: the next ticks fall due from now on.
    virtual void restartTicks() { flush(); }
    // The control map that feeds the game inputs; false, keeping none, for an unknown name.
    virtual bool setGameControlMap(const std::string& name) = 0;
    // Samples the player's input through that control map from now on (a known player keeps
    // its ticks); false when no map has that name.
    virtual bool addPlayer(const std::string& controlMapName, u32 playerId) = 0;
    // Seconds on the getTime clock at which the last tick was taken.
    virtual f64 getLastInputTickTime() = 0;
};

class IInputService
{
public:
    virtual ~IInputService() = default;
    // A new tick buffer of that rate and number of tick records, or null.
    virtual InputTickBuffer* createTickBuffer(f32 ticksPerSecond, u32 capacity) = 0;
};

class NullInputService final : public IInputService
{
public:
    InputTickBuffer* createTickBuffer(f32, u32) override { return nullptr; }
};

using InputSystemSlot = SubsystemSlot<IInputService, NullInputService>;
inline IInputService& inputSystem()
{
    return InputSystemSlot::get();
}
} // namespace kv
