// Input put into the event queue as if the devices had sent it: the end-to-end tests drive
// the running program with these (through the "Debug" console object), headless included.
//
//   platform::dinput::injectMouseMotion(40, 0);       // to the right
//   platform::dinput::injectMouseButton(0, true);     // left button down
//   platform::dinput::injectKey("W", true);           // the W key down
#pragma once

namespace platform::dinput
{
// False when the event queue is not running.
bool injectMouseMotion(int dx, int dy);
// Button 0 left, 1 right, 2 middle.
bool injectMouseButton(int button, bool down);
// A key by its name on the keyboard ("W", "Space", "Left Shift", also "Left_Shift"); false for a
// name no key has.
bool injectKey(const char* name, bool down);
} // namespace platform::dinput
