/*
 * Reads one joystick through the platform's DirectInput layer. init opens the device and learns
 * its axes, buttons and hats; each update then takes a snapshot, packs the present axes into
 * consecutive slots, folds hat directions into the button mask and adds presses from the event
 * buffer. Axis and button reads answer from that stored state, with offset and invert applied only
 * on reading, while scale is already in the stored values.
 */
#include "input/GameControllerDevice.h"

#include <algorithm>

namespace vesk::tyr3::io
{
namespace pdi = platform::dinput;

namespace
{
// Re-acquiring a controller that stays lost gives up after this many tries.
constexpr int ControllerReacquireTries = 3;
} // namespace

GameControllerDevice::~GameControllerDevice() = default;

IBase* GameControllerDevice::queryInterface(u32 id)
{
    if (id == IBase::IID || id == IInputDevice::IID || id == IAxisDevice::IID) return this;
    return nullptr;
}

bool GameControllerDevice::init(u32 index)
{
    if (!base.openDirectInput()) return false;
    const std::vector<u32> attached = base.getInput()->enumGameControllers();
    if (index >= attached.size()) return false;
    if (!base.createDevice(pdi::DeviceKind::GameController, attached[index])) return false;
    base.setBufferSize(BufferedEvents);
    if (!setNonExclusive(false)) return false;

    pdi::Device* device = base.getDevice();
    pdi::Capabilities caps;
    if (device->getCapabilities(caps) != pdi::Result::Ok) return false;
    axisCount = caps.axes;
    buttonCount = caps.buttons;
    // Four hats at most are kept, whatever the controller reports.
    hatCount = std::min(caps.hats, HatSlots);

    // Indexed by the number of the axis type, so the order must match pdi::AxisType.
    static const u32 typeBits[] = {AxisX,         AxisY,         AxisZ,     AxisRotationX,
                                   AxisRotationY, AxisRotationZ, AxisSlider};
    for (const pdi::AxisObject& axis : device->axisObjects())
    {
        // This range is what makes the factor 0.001 in update give -1..1. A refusal ends the loop:
        // this axis and those after it stay out of presentAxes, while init still succeeds.
        if (device->setAxisRange(axis.id, -1000, 1000) != pdi::Result::Ok) break;
        presentAxes |= typeBits[u32(axis.type)];
        if (axis.type == pdi::AxisType::Slider) ++sliderCount;
    }
    return true;
}

void GameControllerDevice::setHatButton(u32 hat, i32 value)
{
    i32 direction = -1;
    switch (value)
    {
    case 0:
        direction = 0;
        break;
    case 9000:
        direction = 1;
        break;
    case 18000:
        direction = 2;
        break;
    case 27000:
        direction = 3;
        break;
    default:
        return; // centred or a diagonal
    }
    // With 10 real buttons, hat 1 pointing right (9000, in hundredths of a degree) sets bit 10 + 4
    // + 1 = 15.
    const u32 bit = buttonCount + 4 * hat + u32(direction);
    if (bit < 32) buttons |= 1u << bit; // the mask has 32 bits
}

void GameControllerDevice::update(f32)
{
    pdi::Device* device = base.getDevice();
    if (!device) return;
    if (!pdi::succeeded(device->poll()))
    {
        // The tick reads nothing new; a controller that stays lost is tried a few times.
        for (int i = 0; i < ControllerReacquireTries; ++i)
            if (device->acquire() != pdi::Result::InputLost) break;
        base.reacquire();
        return;
    }
    pdi::JoystickState state;
    if (device->getState(state) != pdi::Result::Ok) return;

    // Present axes take the next index in the order X, Y, Z, rotations, then the sliders.
    u32 k = 0;
    u32 axisIndex = 0;
    // Absent axes advance axisIndex but not k: with X, Y and rotation Z present, state.axes[5]
    // lands in slot 2. The loop leaves axisIndex at 6, the first slider.
    for (u32 bit = AxisX; bit <= AxisRotationZ; bit <<= 1, ++axisIndex)
    {
        if (!(presentAxes & bit)) continue;
        if (k < AxisSlots) values[k] = f32(state.axes[axisIndex]) * 0.001f * scale[k];
        ++k;
    }
    for (u32 s = 0; s < std::min(sliderCount, 2u); ++s)
    {
        if (k < AxisSlots) values[k] = f32(state.axes[axisIndex + s]) * 0.001f * scale[k];
        ++k;
    }

    for (u32 i = 0; i < hatCount; ++i)
        hats[i] = (state.hats[i] & 0xFFFF) == 0xFFFF ? -1 : i32(state.hats[i]);

    // Must come before the mask is rebuilt, since the press and release tests compare the two.
    previousButtons = buttons;
    buttons = 0;
    for (u32 i = 0; i < std::min(buttonCount, 32u); ++i)
        if (state.buttons[i] & 0x80) buttons |= 1u << i;
    for (u32 i = 0; i < hatCount; ++i)
        setHatButton(i, hats[i]);

    // The snapshot misses a button pressed and let go between two updates, so buffered down events
    // are added to the mask. Up events are ignored, which lets such a short press show for this
    // update.
    static pdi::DeviceEvent events[BufferedEvents];
    u32 count = BufferedEvents;
    if (device->getBufferedData(events, count) != pdi::Result::Ok) return;
    for (u32 i = 0; i < count; ++i)
    {
        const u32 offset = events[i].offset;
        if (offset >= pdi::JoystickOffsetButton0)
        {
            const u32 button = offset - pdi::JoystickOffsetButton0;
            if (button < buttonCount && button < 32 && (events[i].data & 0x80)) buttons |= 1u << button;
        }
        else if (offset >= pdi::JoystickOffsetHat0)
        {
            const u32 hat = (offset - pdi::JoystickOffsetHat0) / 4;
            if (hat < hatCount && (events[i].data & 0xFFFF) != 0xFFFF) setHatButton(hat, i32(events[i].data));
        }
    }
}

f32 GameControllerDevice::getAxis(u32 axis, bool)
{
    if (!validAxis(axis)) return 0.0f;
    // The offset itself is not inverted: value 0.5 with offset 0.1 gives 0.6, or -0.4 when
    // inverted.
    return invert[axis] ? offset[axis] - values[axis] : offset[axis] + values[axis];
}

void GameControllerDevice::setInvertAxis(u32 axis, bool value)
{
    if (validAxis(axis)) invert[axis] = value;
}

bool GameControllerDevice::getInvertAxis(u32 axis)
{
    return validAxis(axis) && invert[axis];
}

void GameControllerDevice::setAxisScale(u32 axis, f32 value)
{
    if (validAxis(axis)) scale[axis] = value;
}

f32 GameControllerDevice::getAxisScale(u32 axis)
{
    return validAxis(axis) ? scale[axis] : 0.0f;
}

void GameControllerDevice::setAxisOffset(u32 axis, f32 value)
{
    if (validAxis(axis)) offset[axis] = value;
}

f32 GameControllerDevice::getAxisOffset(u32 axis)
{
    return validAxis(axis) ? offset[axis] : 0.0f;
}

bool GameControllerDevice::wasButtonPressed(u32 mask)
{
    // A mask of several buttons acts as one: with button 0 already down, pressing button 1 under
    // mask 3 reports no press.
    if (previousButtons & mask) return false;
    return (buttons & mask) != 0;
}

bool GameControllerDevice::wasButtonReleased(u32 mask)
{
    // Likewise, a release is reported only when the last held button of the mask goes up.
    if ((previousButtons & mask) == 0) return false;
    return (buttons & mask) == 0;
}
} // namespace vesk::tyr3::io
