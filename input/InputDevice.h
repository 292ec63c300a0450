// The input devices as the control maps, menus and tools see them: every device answers
// IInputDevice; the keyboard adds key queries, the mouse and the game controllers axis and
// button queries, the controllers hats. Devices come from the device manager:
//
//   IInputDevice* device = inputDeviceManager()->getDevice(IDFKeyboard);
//   if (auto* keyboard = queryInterfaceAs<IKeyboardDevice>(device))
//       if (keyboard->wasKeyPressed(IDKey_Escape)) openMenu();
//
// Every device keeps the state of its last two polls: "down" is the last poll, "pressed"
// down now and up at the poll before, "released" the reverse.
#pragma once

#include "foundation/IBase.h"

namespace vesk::tyr3::io
{
enum InputDeviceType : i32
{
    InputDeviceMouse = 1,
    InputDeviceGameController = 2,
    InputDeviceKeyboard = 3,
};

class IInputDevice : public IBase
{
public:
    static constexpr u32 IID = 0xd01ceafb;

    virtual i32 getType() = 0;
    // Shared or exclusive use of the device for the window that has the focus.
    virtual bool setNonExclusive(bool nonExclusive) = 0;
    virtual bool isNonExclusive() = 0;
    // False when the device was never opened.
    virtual bool acquire() = 0;
    virtual bool unacquire() = 0;
    // One poll; dt is the time the poll covers, in seconds.
    virtual void update(f32 dt) = 0;
    virtual bool isAcquired() = 0;
};

class IKeyboardDevice : public IInputDevice
{
public:
    static constexpr u32 IID = 0xed83ddfa;

    // Key codes are the IDKey_ scan codes; only the low 8 bits count.
    virtual bool isKeyDown(u32 key) = 0;
    virtual bool wasKeyPressed(u32 key) = 0;
    virtual bool wasKeyReleased(u32 key) = 0;
    virtual bool init() = 0;
};

class IAxisDevice : public IInputDevice
{
public:
    static constexpr u32 IID = 0x5c6228fe;

    virtual u32 getAxisCount() = 0;
    // The axis reading; the mouse answers per second or per poll.
    virtual f32 getAxis(u32 axis, bool perSecond) = 0;
    virtual void setInvertAxis(u32 axis, bool invert) = 0;
    virtual bool getInvertAxis(u32 axis) = 0;
    virtual void setAxisScale(u32 axis, f32 scale) = 0;
    virtual f32 getAxisScale(u32 axis) = 0;
    virtual void setAxisOffset(u32 axis, f32 offset) = 0;
    virtual f32 getAxisOffset(u32 axis) = 0;
    virtual u32 getButtonCount() = 0;
    // Buttons are masks (IDButton_n is bit n); true when any bit of the mask qualifies.
    virtual bool isButtonDown(u32 mask) = 0;
    virtual bool wasButtonPressed(u32 mask) = 0;
    virtual bool wasButtonReleased(u32 mask) = 0;
};

// A game controller (getType() answers InputDeviceGameController).
class IGameControllerDevice : public IAxisDevice
{
public:
    virtual u32 getHatCount() = 0;
    // Hundredths of a degree clockwise from up, -1 when centred or for a hat it lacks.
    virtual i32 getHat(u32 hat) = 0;
};
} // namespace vesk::tyr3::io
