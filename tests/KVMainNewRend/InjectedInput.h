// Keys and typed text pushed as SDL events into a headless game window of a Setup: the real
// input devices read them, the window callback fills the character ring, the profile's
// control maps turn them into inputs and the connected tick buffer makes 30 Hz ticks on a
// frame clock that moves only when the test moves it.
//
//   InjectedInput input;
//   ASSERT_TRUE(input.open(setup));   // window, devices, tick buffer, control maps
//   input.key(SDL_SCANCODE_W, true);
//   input.frameAfter(3);              // setup.runFrame() with three ticks pending
//   input.close();                    // before the Setup goes
#pragma once

#include "KVMainNewRend/Setup.h"

#include <SDL.h>

#include <set>
#include <string>

namespace apptest
{
class InjectedInput
{
public:
    static constexpr double period = 1.0 / 30.0;
    // The control maps the profile's control scripts make.
    static const char* const profileMaps[4];

    InjectedInput() = default;
    ~InjectedInput() { close(); }
    InjectedInput(const InjectedInput&) = delete;
    InjectedInput& operator=(const InjectedInput&) = delete;

    // Opens the setup's window, makes the devices and the setup's tick buffer on the manual
    // clock and runs its settings scripts (the program folder must hold the shipped data).
    bool open(kv::Setup& setup);
    // Releases the keys still down, lets the devices forget them and takes back the window,
    // the tick buffer and the clock. Safe to call twice.
    void close();

    void key(SDL_Scancode code, bool down);
    void type(const char* text);
    // The left mouse button; the right one.
    void leftButton(bool down);
    void rightButton(bool down);
    // Moves the clock by that many tick periods (and a little) and runs one frame.
    bool frameAfter(int ticks);
    // Moves the clock without a frame.
    static void advance(double seconds);

    // The main console's edit line.
    static std::string editLine();
    static void forgetProfileMaps();

private:
    kv::Setup* setup = nullptr;
    std::set<SDL_Scancode> keysDown;
    void mouseButton(vesk::tyr3::u8 button, bool down);

    bool leftButtonDown = false;
    bool rightButtonDown = false;
    bool relativePaths = false;
};
} // namespace apptest
