#include "InjectedInput.h"

#include "KVMainNewRend/AppGraphics.h"
#include "KVMainNewRend/FrameLoop.h"
#include "KVMainNewRend/services/InputService.h"

#include "console/IConsole.h"
#include "input/ControlMapManager.h"
#include "input/InputVocabulary.h"
#include "io/InputDeviceManager.h"
#include "platform/win32/MessagePump.h"

#include <cstring>
#include <vector>

namespace apptest
{
namespace kvio = vesk::tyr3::io;
namespace pw = platform::win32;

namespace
{
double clockNow = 0.0;
double readClock()
{
    return clockNow;
}

// The devices live for the whole process and keep their last two polls: poll them twice
// while the window still has the focus, so that a key a test left down and released again
// reads neither as held nor as just released in a later test.
void settleDevices()
{
    kvio::InputDeviceManager* devices = kvio::inputDeviceManager();
    if (!devices) return;
    devices->acquire(0xFFFFFFFFu);
    devices->update(0.0f);
    devices->update(0.0f);
}
} // namespace

const char* const InjectedInput::profileMaps[4] = {"defaultGameControlMap", "defaultPlayerInputControlMap",
                                                   "LandSeaPlayerInputControlMap",
                                                   "AirPlayerInputControlMap"};

bool InjectedInput::open(kv::Setup& s)
{
    if (!kv::InputSystemSlot::isInstalled()) return false;
    static const bool devicesMade = []
    {
        vesk::tyr3::u32 flags = kvio::IDFMouse | kvio::IDFKeyboard;
        return kvio::inputDeviceManager() && kvio::inputDeviceManager()->init(flags);
    }();
    if (!devicesMade) return false;
    setup = &s;
    relativePaths = kvio::mainConsole->getUseRelativePaths();
    kvio::mainConsole->setUseRelativePaths(false);
    forgetProfileMaps();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    pw::pump_detail::clearQueue();
    clockNow = 100.0;
    kv::setFrameClock(&readClock);
    kv::frameLoopState() = kv::FrameLoopState();
    kv::characterQueue().clear();

    s.lockFps = 0.0f;
    s.window = new kv::AppWindow;
    if (!s.window->open("input test", 64, 64, false, false)) return false;
    s.window->setMessageHandler(&kv::windowMessageCallback);
    s.pumpMessages(); // the focus of the new window
    s.threadedInput = kv::inputSystem().createTickBuffer(kv::tickRate, 1024);
    if (!s.threadedInput) return false;
    // The first sample restarts the schedule at now; nothing before counts.
    s.threadedInput->pendingTicks();
    s.threadedInput->flush();
    s.loadSettingsScripts(); // the profile's control maps
    return true;
}

void InjectedInput::close()
{
    if (!setup) return;
    for (SDL_Scancode code : std::set<SDL_Scancode>(keysDown))
        key(code, false);
    if (leftButtonDown) leftButton(false);
    if (rightButtonDown) rightButton(false);
    if (setup->window)
    {
        setup->pumpMessages();
        settleDevices();
        setup->window->removeMessageHandler(&kv::windowMessageCallback);
        setup->window->destroy();
        delete setup->window;
        setup->window = nullptr;
    }
    delete setup->threadedInput;
    setup->threadedInput = nullptr;
    setup = nullptr;
    // The frame times of the test's clock (at 100 s) are not left to a later case's frames,
    // which would wait on the real clock until then.
    kv::setFrameClock(nullptr);
    kv::frameLoopState() = kv::FrameLoopState();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    pw::pump_detail::clearQueue();
    kv::characterQueue().clear();
    kvio::mainConsole->handleKey(0x7F);
    kvio::mainConsole->setUseRelativePaths(relativePaths);
    forgetProfileMaps();
}

void InjectedInput::key(SDL_Scancode code, bool down)
{
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.windowID = setup->window->platformWindow().getId();
    e.key.keysym.scancode = code;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    SDL_PushEvent(&e);
    if (down)
        keysDown.insert(code);
    else
        keysDown.erase(code);
}

void InjectedInput::leftButton(bool down)
{
    mouseButton(SDL_BUTTON_LEFT, down);
    leftButtonDown = down;
}

void InjectedInput::rightButton(bool down)
{
    mouseButton(SDL_BUTTON_RIGHT, down);
    rightButtonDown = down;
}

void InjectedInput::mouseButton(vesk::tyr3::u8 button, bool down)
{
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.windowID = setup->window->platformWindow().getId();
    e.button.button = button;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    SDL_PushEvent(&e);
}

void InjectedInput::type(const char* text)
{
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    e.text.windowID = setup->window->platformWindow().getId();
    std::strncpy(e.text.text, text, sizeof(e.text.text) - 1);
    SDL_PushEvent(&e);
}

bool InjectedInput::frameAfter(int ticks)
{
    advance(ticks * period + 1e-6);
    return setup->runFrame();
}

void InjectedInput::advance(double seconds)
{
    clockNow += seconds;
}

std::string InjectedInput::editLine()
{
    std::vector<std::string> lines;
    kvio::mainConsole->getDisplayLines(1, lines);
    return lines.empty() ? std::string() : lines.back();
}

void InjectedInput::forgetProfileMaps()
{
    if (kvio::ControlMapManager* maps = kvio::controlMapManager())
        for (const char* name : profileMaps)
            maps->deleteByName(name);
}
} // namespace apptest
