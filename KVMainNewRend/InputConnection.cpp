// Connects the input library to the application shell: its module (the DirectInput device
// manager class, the device-word console types, the "ControlMap" and "InputDevices" console
// objects) takes the input slot of the module list, so that the start-up selects the
// DirectInput manager for the "InputDeviceManager" singleton; and its tick buffer answers
// for the shell's InputSystem.
#include "KVMainNewRend/FrameLoop.h"
#include "KVMainNewRend/ModuleList.h"
#include "KVMainNewRend/services/InputService.h"

#include "input/InputModule.h"
#include "input/InputTickBuffer.h"

#include <new>

namespace kv
{
namespace
{
namespace kvio = vesk::tyr3::io;

// The shell's view of the input library's tick buffer. Ticks fall on the frame loop's clock.
class ConnectedTickBuffer final : public InputTickBuffer
{
public:
    ConnectedTickBuffer(f32 ticksPerSecond, u32 capacity) : buffer(ticksPerSecond, i32(capacity))
    {
        buffer.setClock(&frameClock);
    }

    i32 pendingTicks() override { return buffer.sampleAndCount(); }
    bool readGameInput(kvio::GameInputSnapshot& out) override { return buffer.getGameInput(out); }
    bool readPlayerInput(kvio::PlayerInputSnapshot& out, u32 playerId) override
    {
        if (buffer.getPlayerInput(out, i32(playerId))) return true;
        out = kvio::PlayerInputSnapshot();
        return true;
    }
    bool nextTick() override { return buffer.next(); }
    void flush() override { buffer.flush(); }
    void restartTicks() override { buffer.restartSchedule(); }
    bool setGameControlMap(const std::string& name) override { return buffer.setGameControlMap(name); }
    bool addPlayer(const std::string& controlMapName, u32 playerId) override
    {
        return buffer.addPlayer(controlMapName, i32(playerId));
    }
    f64 getLastInputTickTime() override { return buffer.getTickTime(); }

private:
    kvio::InputTickBuffer buffer;
};

class ConnectedInputSystem final : public IInputService
{
public:
    InputTickBuffer* createTickBuffer(f32 ticksPerSecond, u32 capacity) override
    {
        // Capacities beyond what a signed tick index holds are not a ring the buffer can keep.
        if (ticksPerSecond <= 0.0f || capacity == 0 || capacity > 0x7FFFFFFFu) return nullptr;
        return new (std::nothrow) ConnectedTickBuffer(ticksPerSecond, capacity);
    }
};

ConnectedInputSystem connectedInput;
const SubsystemLink<IInputService, NullInputService> inputSystemLink(&connectedInput);

const bool inputConnected = []
{
    installModule(ModuleSlot::Input, vesk::tyr3::io::inputModule());
    return true;
}();
} // namespace
} // namespace kv
