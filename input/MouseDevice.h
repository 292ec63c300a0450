// The system mouse: x, y and wheel movement as per-poll and per-second readings, up to
// eight buttons. Exclusive by default (the pointer is captured while acquired).
#pragma once

#include "input/InputDevice.h"
#include "input/InputDeviceBase.h"

namespace vesk::tyr3::io
{
class MouseDevice final : public RefCounted<IAxisDevice>
{
public:
    static constexpr u32 BufferedEvents = 100;
    // One slot more than the three axes update fills; a fourth axis reads zero.
    static constexpr u32 AxisSlots = 4;

    IBase* queryInterface(u32 id) override;
    i32 getType() override { return InputDeviceMouse; }
    bool setNonExclusive(bool nonExclusive) override { return base.setNonExclusive(nonExclusive, false); }
    bool isNonExclusive() override { return base.isNonExclusive(); }
    bool acquire() override { return base.acquire(); }
    bool unacquire() override { return base.unacquire(); }
    void update(f32 dt) override;
    bool isAcquired() override { return base.isAcquired(); }

    u32 getAxisCount() override { return axisCount; }
    f32 getAxis(u32 axis, bool perSecond) override;
    void setInvertAxis(u32 axis, bool value) override;
    bool getInvertAxis(u32 axis) override;
    void setAxisScale(u32 axis, f32 value) override;
    f32 getAxisScale(u32 axis) override;
    // Offsets are ignored for the mouse, and the getter reports zero whatever was set.
    void setAxisOffset(u32, f32) override {}
    f32 getAxisOffset(u32) override { return 0.0f; }
    u32 getButtonCount() override { return buttonCount; }
    // True when any button in the mask is down; buttons 0 and 2 held make 5, so mask 4 matches.
    bool isButtonDown(u32 mask) override { return (buttons & mask) != 0; }
    bool wasButtonPressed(u32 mask) override;
    bool wasButtonReleased(u32 mask) override;

    bool init();

private:
    // Private, so that outside code can neither delete the object nor put it on the stack.
    ~MouseDevice() override;
    // Both limits matter: the device may report more axes than the arrays have slots.
    bool validAxis(u32 axis) const { return axis < axisCount && axis < AxisSlots; }

    InputDeviceBase base;
    u32 buttonCount = 0;
    // Bit n is button n, including presses that began and ended between polls.
    u32 buttons = 0;
    u32 previousButtons = 0;
    // Readings are stored scaled but not inverted.
    f32 perSecond[AxisSlots] = {};
    f32 perPoll[AxisSlots] = {};
    u32 axisCount = 0;
    f32 scale[AxisSlots] = {1.0f, 1.0f, 1.0f, 1.0f};
    bool invert[AxisSlots] = {};
};
} // namespace vesk::tyr3::io
