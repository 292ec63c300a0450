// Helpers of the input tests: the io and input modules started once in the program's class
// registry with the DirectInput device manager as the "InputDeviceManager" singleton, its
// mouse and keyboard created, and SDL events pushed the way a window would deliver them.
#pragma once

#include "console/IConsole.h"
#include "foundation/ClassRegistry.h"
#include "input/ControlMapManager.h"
#include "input/DX8InputDeviceManager.h"
#include "input/InputDevice.h"
#include "input/InputModule.h"
#include "input/InputVocabulary.h"
#include "io/InputDeviceManager.h"
#include "io/IoModules.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <set>
#include <string>

namespace inputtest
{
using namespace vesk::tyr3;
using namespace vesk::tyr3::io;

// Keyboard scan codes the tests press.
constexpr u32 KeyEscape = 1, KeyW = 17, KeyS = 31;

// Starts the modules once; the device manager then holds the mouse and the keyboard.
inline void startInput()
{
    static bool started = []
    {
        ClassRegistry& registry = classRegistry();
        registry.registerModule(ioCoreModule());
        registry.registerModule(ioClassModule());
        registry.registerModule(inputModule());
        registry.registerModule(ioResourceModule());
        registry.setSingletonClass("InputDeviceManager", DX8InputDeviceManager::ClassId);
        registry.createSingletons();
        ioCoreModule()->init();
        inputModule()->init();
        u32 flags = IDFMouse | IDFKeyboard;
        inputDeviceManager()->init(flags);
        return true;
    }();
    (void)started;
}

inline IKeyboardDevice* keyboard()
{
    return queryInterfaceAs<IKeyboardDevice>(inputDeviceManager()->getDevice(IDFKeyboard));
}
inline IAxisDevice* mouse()
{
    return queryInterfaceAs<IAxisDevice>(inputDeviceManager()->getDevice(IDFMouse));
}

// Runs console text in the main console; answers what it printed.
inline std::string console(const std::string& text)
{
    std::string out;
    mainConsole->execute(text + "\n", out, false, true, false, false, true); // as a script line
    return out;
}

// Pushes events and lets go of every key and button it pressed when it goes.
class EventInjector
{
public:
    EventInjector()
    {
        startInput();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        settle();
    }
    ~EventInjector()
    {
        for (SDL_Scancode code : std::set<SDL_Scancode>(keysDown))
            key(code, false);
        for (Uint8 button : std::set<Uint8>(buttonsDown))
            mouseButton(button, false);
        settle();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    void key(SDL_Scancode code, bool down)
    {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.keysym.scancode = code;
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        SDL_PushEvent(&e);
        if (down)
            keysDown.insert(code);
        else
            keysDown.erase(code);
    }
    void tap(SDL_Scancode code)
    {
        key(code, true);
        key(code, false);
    }
    void motion(int dx, int dy)
    {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.xrel = dx;
        e.motion.yrel = dy;
        SDL_PushEvent(&e);
    }
    void wheel(int notches)
    {
        SDL_Event e{};
        e.type = SDL_MOUSEWHEEL;
        e.wheel.y = notches;
        SDL_PushEvent(&e);
    }
    void mouseButton(Uint8 button, bool down)
    {
        SDL_Event e{};
        e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.button = button;
        SDL_PushEvent(&e);
        if (down)
            buttonsDown.insert(button);
        else
            buttonsDown.erase(button);
    }
    // Two polls without news, so that nothing of earlier events counts as new.
    static void settle()
    {
        InputDeviceManager* devices = inputDeviceManager();
        devices->acquire(0xFFFFFFFFu);
        devices->update(1.0f);
        devices->update(1.0f);
    }

private:
    std::set<SDL_Scancode> keysDown;
    std::set<Uint8> buttonsDown;
};
} // namespace inputtest
