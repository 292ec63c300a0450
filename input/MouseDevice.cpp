/*
 * Polls the mouse for movement and buttons, then adds presses from the event buffer that the state
 * snapshot missed. Scale is applied while polling and inversion while reading, so a new scale
 * shows from the next poll but a new inversion at once. Button edges come from comparing the masks
 * of the last two polls.
 */
#include "input/MouseDevice.h"

#include <algorithm>

namespace vesk::tyr3::io
{
namespace pdi = platform::dinput;

MouseDevice::~MouseDevice() = default;

IBase* MouseDevice::queryInterface(u32 id)
{
    if (id == IBase::IID || id == IInputDevice::IID || id == IAxisDevice::IID) return this;
    return nullptr;
}

bool MouseDevice::init()
{
    if (!base.openDirectInput()) return false;
    if (!base.createDevice(pdi::DeviceKind::Mouse, 0)) return false;
    pdi::Capabilities caps;
    base.getDevice()->getCapabilities(caps);
    // The counts limit the later loops and axis checks; while they are zero, each axis is refused
    // and no button is read from the snapshot.
    buttonCount = caps.buttons;
    axisCount = caps.axes;
    base.setBufferSize(BufferedEvents);
    return setNonExclusive(false);
}

void MouseDevice::update(f32 dt)
{
    pdi::Device* device = base.getDevice();
    if (!device) return;
    pdi::MouseState state;
    pdi::Result result = device->getState(state);
    if (result == pdi::Result::InputLost)
    {
        if (!base.reacquire()) return;
        result = device->getState(state);
    }
    if (result != pdi::Result::Ok) return;

    // The division needs a positive dt; otherwise the axes keep their earlier readings.
    if (dt > 0.0f)
    {
        const i32 movement[3] = {state.x, state.y, state.z};
        for (u32 axis = 0; axis < 3; ++axis)
        {
            const f32 m = f32(movement[axis]) * scale[axis];
            perPoll[axis] = m;
            // Movement of 20 at scale 1 over 0.01 s gives 20 per poll and 20 * 0.001 / 0.01 = 2
            // per second.
            perSecond[axis] = m * 0.001f / dt;
        }
    }
    previousButtons = buttons;
    buttons = 0;
    for (u32 i = 0; i < std::min(buttonCount, 8u); ++i)
        if (state.buttons[i] & 0x80) buttons |= 1u << i;

    static pdi::DeviceEvent events[BufferedEvents];
    u32 count = BufferedEvents;
    if (device->getBufferedData(events, count) != pdi::Result::Ok) return;
    for (u32 i = 0; i < count; ++i)
    {
        const u32 offset = events[i].offset;
        // Movement events share this buffer, so only the eight button offsets pass; the third
        // button, offset 2 from the first, sets mask 4.
        if (offset < pdi::MouseOffsetButton0 || offset >= pdi::MouseOffsetButton0 + 8) continue;
        if (events[i].data & 0x80) buttons |= 1u << (offset - pdi::MouseOffsetButton0);
    }
}

f32 MouseDevice::getAxis(u32 axis, bool perSecondReading)
{
    if (!validAxis(axis)) return 0.0f;
    const f32 value = perSecondReading ? perSecond[axis] : perPoll[axis];
    return invert[axis] ? -value : value;
}

void MouseDevice::setInvertAxis(u32 axis, bool value)
{
    if (validAxis(axis)) invert[axis] = value;
}

bool MouseDevice::getInvertAxis(u32 axis)
{
    return validAxis(axis) && invert[axis];
}

void MouseDevice::setAxisScale(u32 axis, f32 value)
{
    if (validAxis(axis)) scale[axis] = value;
}

f32 MouseDevice::getAxisScale(u32 axis)
{
    return validAxis(axis) ? scale[axis] : 0.0f;
}

bool MouseDevice::wasButtonPressed(u32 mask)
{
    // With several buttons in the mask, one that was already down hides a new press of another.
    if (previousButtons & mask) return false;
    return (buttons & mask) != 0;
}

bool MouseDevice::wasButtonReleased(u32 mask)
{
    // The counterpart for several buttons: the release counts only once all of the mask's buttons
    // are up.
    if ((previousButtons & mask) == 0) return false;
    return (buttons & mask) == 0;
}
} // namespace vesk::tyr3::io
