// A game controller (one of the attached joysticks): up to eight axes read in -1..1 with
// scale, offset and invert per axis, up to 32 buttons and four hats. Each hat also works
// as four buttons (up, right, down, left) numbered after the real ones.
#pragma once

#include "input/InputDevice.h"
#include "input/InputDeviceBase.h"

namespace vesk::tyr3::io
{
class GameControllerDevice final : public RefCounted<IGameControllerDevice>
{
public:
    static constexpr u32 BufferedEvents = 10;
    static constexpr u32 AxisSlots = 8;
    static constexpr u32 HatSlots = 4;

    // The axes the controller has (presentAxes bits).
    enum AxisBit : u32
    {
        AxisX = 1,
        AxisY = 2,
        AxisZ = 4,
        AxisRotationX = 8,
        AxisRotationY = 16,
        AxisRotationZ = 32,
        AxisSlider = 64,
    };

    IBase* queryInterface(u32 id) override;
    i32 getType() override { return InputDeviceGameController; }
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
    void setAxisOffset(u32 axis, f32 value) override;
    f32 getAxisOffset(u32 axis) override;
    u32 getButtonCount() override { return hatsAsButtons ? buttonCount + 4 * hatCount : buttonCount; }
    bool isButtonDown(u32 mask) override { return (buttons & mask) != 0; }
    bool wasButtonPressed(u32 mask) override;
    bool wasButtonReleased(u32 mask) override;

    u32 getHatCount() override { return hatCount; }
    i32 getHat(u32 hat) override { return hat < hatCount ? hats[hat] : -1; }

    // Opens the index-th attached controller; false when there is none.
    bool init(u32 index);
    u32 getPresentAxes() const { return presentAxes; }

private:
    ~GameControllerDevice() override;
    bool validAxis(u32 axis) const { return axis < axisCount && axis < AxisSlots; }
    // Sets the virtual button of a hat pointing exactly up, right, down or left.
    void setHatButton(u32 hat, i32 value);

    InputDeviceBase base;
    u32 buttonCount = 0;
    u32 buttons = 0;
    u32 previousButtons = 0;
    f32 values[AxisSlots] = {};
    u32 axisCount = 0;
    f32 scale[AxisSlots] = {1, 1, 1, 1, 1, 1, 1, 1};
    f32 offset[AxisSlots] = {};
    bool invert[AxisSlots] = {};
    i32 hats[HatSlots] = {-1, -1, -1, -1};
    u32 presentAxes = 0;
    u32 sliderCount = 0;
    u32 hatCount = 0;
    bool hatsAsButtons = true;
};
} // namespace vesk::tyr3::io
