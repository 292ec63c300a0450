#include "platform/dinput/InjectedInput.h"

#include <SDL.h>

#include <algorithm>
#include <iterator>
#include <string>

namespace platform::dinput
{
namespace
{
bool push(SDL_Event& event)
{
    if (SDL_WasInit(SDL_INIT_EVENTS) == 0) return false;
    return SDL_PushEvent(&event) > 0;
}

Uint32 keyWindowId()
{
    if (SDL_Window* focus = SDL_GetKeyboardFocus()) return SDL_GetWindowID(focus);
    // Ids count up from 1 as windows are made; a closed window's id is not used again.
    constexpr Uint32 MaxSearchedId = 4096;
    for (Uint32 id = 1; id <= MaxSearchedId; ++id)
        if (SDL_GetWindowFromID(id)) return id;
    return 1;
}
} // namespace

bool injectMouseMotion(int dx, int dy)
{
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.timestamp = SDL_GetTicks();
    event.motion.xrel = dx;
    event.motion.yrel = dy;
    return push(event);
}

bool injectMouseButton(int button, bool down)
{
    static constexpr Uint8 Buttons[] = {SDL_BUTTON_LEFT, SDL_BUTTON_RIGHT, SDL_BUTTON_MIDDLE};
    if (button < 0 || button >= int(std::size(Buttons))) return false;
    SDL_Event event{};
    event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.timestamp = SDL_GetTicks();
    event.button.button = Buttons[button];
    event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.button.clicks = 1;
    return push(event);
}

bool injectKey(const char* name, bool down)
{
    SDL_Scancode code = SDL_GetScancodeFromName(name);
    if (code == SDL_SCANCODE_UNKNOWN)
    {
        // A quoted console word comes with its blanks turned into '_' ("Left_Shift").
        std::string spaced(name);
        std::replace(spaced.begin(), spaced.end(), '_', ' ');
        code = SDL_GetScancodeFromName(spaced.c_str());
    }
    if (code == SDL_SCANCODE_UNKNOWN) return false;
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.timestamp = SDL_GetTicks();
    // The key goes to the window that has the keyboard, else to the oldest window still open.
    event.key.windowID = keyWindowId();
    event.key.keysym.scancode = code;
    event.key.keysym.sym = SDL_GetKeyFromScancode(code);
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    if (!push(event)) return false;
    // A keyboard's printable key also types its character while text input is on, as SDL
    // does for a real key.
    const SDL_Keycode key = event.key.keysym.sym;
    if (!down || !SDL_IsTextInputActive() || key < ' ' || key >= 127) return true;
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    text.text.timestamp = event.key.timestamp;
    text.text.windowID = event.key.windowID;
    text.text.text[0] = char(key);
    return push(text);
}
} // namespace platform::dinput
