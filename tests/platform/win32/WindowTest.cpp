#include "platform/win32/Window.h"
#include "platform/win32/KeyboardLayout.h"
#include "platform/win32/MessagePump.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>
#include <vector>

using namespace platform::win32;

namespace
{
// A headless window whose procedure records every message; the queue starts empty.
class WindowFixture : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { setenv("SDL_VIDEODRIVER", "offscreen", 1); }

    void SetUp() override
    {
        window.setProcedure(
            [this](Window& w, const WindowMessage& m)
            {
                seen.push_back(m);
                if (m.message == WM_DESTROY && quitOnDestroy) postQuitMessage(7);
                return w.defaultProcedure(m);
            });
        ASSERT_TRUE(window.open("test window", 320, 240, false, false)) << window.lastError();
        pump_detail::clearQueue();
        keyboard_detail::clearKeyStates();
        seen.clear();
    }

    void TearDown() override
    {
        window.destroy();
        pump_detail::clearQueue();
        keyboard_detail::clearKeyStates();
    }

    // Pumps, translates and dispatches everything waiting; true when WM_QUIT came.
    bool pump()
    {
        WindowMessage msg;
        while (peekMessage(msg, true))
        {
            if (msg.message == WM_QUIT)
            {
                quitCode = int(msg.wParam);
                return true;
            }
            translateMessage(msg);
            dispatchMessage(msg);
        }
        return false;
    }

    void pushKey(SDL_Scancode scancode, SDL_Keycode key, bool down, Uint16 mod = 0, Uint8 repeat = 0)
    {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.windowID = window.getId();
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.repeat = repeat;
        e.key.keysym.scancode = scancode;
        e.key.keysym.sym = key;
        e.key.keysym.mod = mod;
        ASSERT_EQ(SDL_PushEvent(&e), 1);
    }

    void pushText(const char* utf8)
    {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        e.text.windowID = window.getId();
        SDL_strlcpy(e.text.text, utf8, sizeof(e.text.text));
        ASSERT_EQ(SDL_PushEvent(&e), 1);
    }

    void pushMotion(int x, int y)
    {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.windowID = window.getId();
        e.motion.x = x;
        e.motion.y = y;
        ASSERT_EQ(SDL_PushEvent(&e), 1);
    }

    void pushButton(Uint8 button, bool down, int x, int y)
    {
        SDL_Event e{};
        e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.windowID = window.getId();
        e.button.button = button;
        e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.button.x = x;
        e.button.y = y;
        ASSERT_EQ(SDL_PushEvent(&e), 1);
    }

    void pushWheel(int y)
    {
        SDL_Event e{};
        e.type = SDL_MOUSEWHEEL;
        e.wheel.windowID = window.getId();
        e.wheel.y = y;
        e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
        ASSERT_EQ(SDL_PushEvent(&e), 1);
    }

    void pushWindowEvent(Uint8 event, int data1 = 0, int data2 = 0)
    {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.windowID = window.getId();
        e.window.event = event;
        e.window.data1 = data1;
        e.window.data2 = data2;
        ASSERT_EQ(SDL_PushEvent(&e), 1);
    }

    std::vector<std::uint32_t> messageNumbers() const
    {
        std::vector<std::uint32_t> numbers;
        for (const WindowMessage& m : seen)
            numbers.push_back(m.message);
        return numbers;
    }

    Window window;
    std::vector<WindowMessage> seen;
    bool quitOnDestroy = false;
    int quitCode = -1;
};

using WindowPump = WindowFixture;

TEST_F(WindowPump, DeliversInjectedInputAndCloseInOrder)
{
    quitOnDestroy = true;
    pushKey(SDL_SCANCODE_A, SDLK_a, true);
    pushText("a");
    pushKey(SDL_SCANCODE_A, SDLK_a, false);
    pushMotion(10, 20);
    pushButton(SDL_BUTTON_LEFT, true, 11, 21);
    pushButton(SDL_BUTTON_LEFT, false, 11, 21);
    pushWheel(1);
    pushWindowEvent(SDL_WINDOWEVENT_CLOSE);
    std::uint32_t id = window.getId();

    EXPECT_TRUE(pump());
    EXPECT_EQ(quitCode, 7);
    EXPECT_FALSE(window.isOpen());

    std::vector<std::uint32_t> expected = {WM_KEYDOWN,    WM_CHAR,        WM_KEYUP,
                                           WM_MOUSEMOVE,  WM_LBUTTONDOWN, WM_LBUTTONUP,
                                           WM_MOUSEWHEEL, WM_CLOSE,       WM_DESTROY};
    ASSERT_EQ(messageNumbers(), expected);
    for (const WindowMessage& m : seen)
        EXPECT_EQ(m.windowId, id);

    EXPECT_EQ(seen[0].wParam, 'A');
    EXPECT_EQ(seen[0].lParam, 1 | (0x1E << 16)); // one press, scan code of A, first press
    EXPECT_EQ(seen[1].wParam, 'a');
    EXPECT_EQ(seen[2].wParam, 'A');
    EXPECT_EQ(seen[2].lParam, 1 | (0x1E << 16) | KF_REPEAT | KF_UP);
    EXPECT_EQ(loWord(seen[3].lParam), 10);
    EXPECT_EQ(hiWord(seen[3].lParam), 20);
    EXPECT_EQ(seen[4].wParam, MK_LBUTTON);
    EXPECT_EQ(loWord(seen[4].lParam), 11);
    EXPECT_EQ(hiWord(seen[4].lParam), 21);
    EXPECT_EQ(seen[5].wParam, 0u);
    EXPECT_EQ(hiWord(std::int64_t(seen[6].wParam)), WHEEL_DELTA);
}

TEST_F(WindowPump, ControlKeysGiveCharactersRightAfterTheKey)
{
    struct Case
    {
        SDL_Scancode scancode;
        SDL_Keycode key;
        std::uint8_t vk;
        char c;
    };
    const Case cases[] = {{SDL_SCANCODE_RETURN, SDLK_RETURN, VK_RETURN, '\r'},
                          {SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, VK_BACK, '\b'},
                          {SDL_SCANCODE_TAB, SDLK_TAB, VK_TAB, '\t'},
                          {SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, VK_ESCAPE, 0x1B}};
    for (const Case& c : cases)
    {
        seen.clear();
        pushKey(c.scancode, c.key, true);
        pushMotion(1, 1);
        pushKey(c.scancode, c.key, false);
        pump();
        std::vector<std::uint32_t> expected = {WM_KEYDOWN, WM_CHAR, WM_MOUSEMOVE, WM_KEYUP};
        ASSERT_EQ(messageNumbers(), expected) << int(c.vk);
        EXPECT_EQ(seen[0].wParam, c.vk);
        EXPECT_EQ(seen[1].wParam, std::uint64_t(std::uint8_t(c.c)));
    }
}

TEST_F(WindowPump, TypedTextArrivesAsWindows1252Bytes)
{
    pushText("\xC2\xA7");     // section sign
    pushText("\xE2\x82\xAC"); // euro sign
    pushText("\xC3\xA9x");    // e acute, then x
    pushText("\xE4\xB8\xAD"); // outside the code page
    pushText("\xFF");         // not UTF-8
    pump();
    std::vector<std::uint64_t> chars;
    for (const WindowMessage& m : seen)
    {
        EXPECT_EQ(m.message, WM_CHAR);
        chars.push_back(m.wParam);
    }
    std::vector<std::uint64_t> expected = {0xA7, 0x80, 0xE9, 'x', '?', '?'};
    EXPECT_EQ(chars, expected);
}

TEST(Windows1252, MapsTheCodePageAndRefusesTheRest)
{
    struct Case
    {
        char32_t in;
        int out;
    };
    const Case cases[] = {{U'A', 'A'},    {0xA7, 0xA7}, {0xFF, 0xFF}, {0x20AC, 0x80}, {0x2122, 0x99},
                          {0x0178, 0x9F}, {0x81, -1},   {0x4E2D, -1}, {0x1F600, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(unicodeToWindows1252(c.in), c.out) << std::hex << std::uint32_t(c.in);
}

TEST_F(WindowPump, AltCombinationsAndF10AreSystemKeys)
{
    pushKey(SDL_SCANCODE_LALT, SDLK_LALT, true, KMOD_LALT);
    pushKey(SDL_SCANCODE_TAB, SDLK_TAB, true, KMOD_LALT);
    pushKey(SDL_SCANCODE_TAB, SDLK_TAB, false, KMOD_LALT);
    pushKey(SDL_SCANCODE_LALT, SDLK_LALT, false, 0);
    pushKey(SDL_SCANCODE_F10, SDLK_F10, true);
    pushKey(SDL_SCANCODE_B, SDLK_b, true);
    pump();
    std::vector<std::uint32_t> expected = {WM_SYSKEYDOWN, WM_SYSKEYDOWN, WM_SYSKEYUP,
                                           WM_SYSKEYUP,   WM_SYSKEYDOWN, WM_KEYDOWN};
    ASSERT_EQ(messageNumbers(), expected);
    EXPECT_EQ(seen[0].wParam, VK_MENU);
    EXPECT_NE(seen[1].lParam & KF_ALTDOWN, 0);
    EXPECT_EQ(seen[4].wParam, VK_F10);
}

TEST_F(WindowPump, KeyStatesFollowTheMessagesWithGenericAndSidedModifiers)
{
    pushKey(SDL_SCANCODE_RSHIFT, SDLK_RSHIFT, true, KMOD_RSHIFT);
    pushMotion(5, 5);
    pushKey(SDL_SCANCODE_RIGHT, SDLK_RIGHT, true, KMOD_RSHIFT);
    pushKey(SDL_SCANCODE_RIGHT, SDLK_RIGHT, true, KMOD_RSHIFT, 1); // auto-repeat
    pushKey(SDL_SCANCODE_CAPSLOCK, SDLK_CAPSLOCK, true);
    pushKey(SDL_SCANCODE_CAPSLOCK, SDLK_CAPSLOCK, false);
    pump();
    ASSERT_EQ(seen.size(), 6u);
    EXPECT_EQ(seen[0].wParam, VK_SHIFT);
    EXPECT_EQ(seen[0].lParam, 1 | (0x36 << 16));
    EXPECT_EQ(seen[1].wParam, MK_SHIFT);
    EXPECT_EQ(seen[2].wParam, VK_RIGHT);
    EXPECT_NE(seen[2].lParam & KF_EXTENDED, 0);
    EXPECT_EQ(seen[2].lParam & KF_REPEAT, 0);
    EXPECT_NE(seen[3].lParam & KF_REPEAT, 0);

    EXPECT_NE(getKeyState(VK_SHIFT) & 0x8000, 0);
    EXPECT_NE(getAsyncKeyState(VK_RSHIFT) & 0x8000, 0);
    EXPECT_EQ(getAsyncKeyState(VK_LSHIFT), 0);
    EXPECT_NE(getKeyState(VK_RIGHT) & 0x8000, 0);
    EXPECT_EQ(getKeyState(VK_CAPITAL), 1); // up, toggled on

    seen.clear();
    pushKey(SDL_SCANCODE_RSHIFT, SDLK_RSHIFT, false);
    pushButton(SDL_BUTTON_RIGHT, true, 0, 0);
    pump();
    EXPECT_EQ(getKeyState(VK_SHIFT), 0);
    EXPECT_NE(getAsyncKeyState(VK_RBUTTON) & 0x8000, 0);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].message, WM_RBUTTONDOWN);
    EXPECT_EQ(seen[1].wParam, MK_RBUTTON);
}

TEST_F(WindowPump, FocusLossDeactivatesAndForgetsHeldKeys)
{
    pushKey(SDL_SCANCODE_W, SDLK_w, true);
    pushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    pump();
    EXPECT_FALSE(window.hasFocus());
    EXPECT_FALSE(window.isActive());
    EXPECT_EQ(getKeyState('W'), 0);
    std::vector<std::uint32_t> expected = {WM_KEYDOWN, WM_ACTIVATE, WM_ACTIVATEAPP, WM_KILLFOCUS};
    EXPECT_EQ(messageNumbers(), expected);
    EXPECT_EQ(seen[1].wParam, WA_INACTIVE);

    seen.clear();
    pushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    pushWindowEvent(SDL_WINDOWEVENT_MINIMIZED);
    pushWindowEvent(SDL_WINDOWEVENT_EXPOSED);
    pump();
    EXPECT_TRUE(window.hasFocus());
    EXPECT_TRUE(window.isMinimized());
    expected = {WM_ACTIVATEAPP, WM_ACTIVATE, WM_SETFOCUS, WM_SIZE, WM_PAINT};
    EXPECT_EQ(messageNumbers(), expected);
    EXPECT_EQ(seen[1].wParam, WA_ACTIVE);
    EXPECT_EQ(seen[3].wParam, SIZE_MINIMIZED);
    EXPECT_EQ(Window::focusWindow(), &window);
}

TEST_F(WindowPump, LowLevelHooksSwallowKeysAndChain)
{
    std::vector<std::uint32_t> olderSaw;
    HookHandle older = setLowLevelKeyboardHook(
        [&](int code, std::uint32_t msg, const LowLevelKeyEvent& e)
        {
            olderSaw.push_back(e.vkCode);
            return callNextHook(code, msg, e);
        });
    HookHandle newer = setLowLevelKeyboardHook(
        [](int code, std::uint32_t msg, const LowLevelKeyEvent& e)
        {
            bool altDown = (e.flags & LLKHF_ALTDOWN) != 0;
            if (code == 0 && (e.vkCode == VK_LWIN || (e.vkCode == VK_TAB && altDown)))
                return std::intptr_t(1);
            return callNextHook(code, msg, e);
        });
    pushKey(SDL_SCANCODE_LGUI, SDLK_LGUI, true);
    pushKey(SDL_SCANCODE_TAB, SDLK_TAB, true, KMOD_LALT);
    pushKey(SDL_SCANCODE_TAB, SDLK_TAB, true);
    pump();
    ASSERT_EQ(seen.size(), 2u); // the plain Tab and its character
    EXPECT_EQ(seen[0].wParam, VK_TAB);
    EXPECT_EQ(seen[0].message, WM_KEYDOWN);
    EXPECT_EQ(olderSaw, std::vector<std::uint32_t>{VK_TAB});
    EXPECT_EQ(getKeyState(VK_LWIN), 0); // swallowed keys never count as down

    EXPECT_TRUE(removeLowLevelKeyboardHook(newer));
    EXPECT_FALSE(removeLowLevelKeyboardHook(newer));
    seen.clear();
    pushKey(SDL_SCANCODE_LGUI, SDLK_LGUI, true);
    pump();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].wParam, VK_LWIN);
    EXPECT_TRUE(removeLowLevelKeyboardHook(older));
}

TEST_F(WindowPump, ResizeReportsTheNewClientSize)
{
    ASSERT_TRUE(window.setClientSize(400, 300));
    pump();
    int w = 0, h = 0;
    window.getClientSize(w, h);
    EXPECT_EQ(w, 400);
    EXPECT_EQ(h, 300);
    ASSERT_FALSE(seen.empty());
    const WindowMessage& last = seen.back();
    EXPECT_EQ(last.message, WM_SIZE);
    EXPECT_EQ(last.wParam, SIZE_RESTORED);
    EXPECT_EQ(loWord(last.lParam), 400);
    EXPECT_EQ(hiWord(last.lParam), 300);
    EXPECT_FALSE(window.setClientSize(0, 300));
}

TEST_F(WindowPump, PostedMessagesComeFromOtherThreadsAndQuitComesLast)
{
    std::thread poster(
        [&]
        {
            EXPECT_TRUE(postMessage(window.getId(), WM_USER + 1, 42, -5));
            EXPECT_TRUE(postMessage(0, WM_USER + 2, 1, 2));
            postQuitMessage(3);
        });
    poster.join();
    WindowMessage msg;
    ASSERT_TRUE(getMessage(msg));
    EXPECT_EQ(msg.message, WM_USER + 1);
    EXPECT_EQ(msg.wParam, 42u);
    EXPECT_EQ(msg.lParam, -5);
    EXPECT_EQ(dispatchMessage(msg), 0);
    ASSERT_TRUE(getMessage(msg));
    EXPECT_EQ(msg.message, WM_USER + 2);
    EXPECT_EQ(msg.windowId, 0u);
    EXPECT_EQ(dispatchMessage(msg), 0); // thread messages reach no procedure
    EXPECT_FALSE(getMessage(msg));
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(msg.wParam, 3u);
    EXPECT_FALSE(waitMessage(10)); // the quit was taken; nothing waits
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].message, WM_USER + 1);
}

TEST_F(WindowPump, PeekWithoutRemoveLeavesTheMessage)
{
    postMessage(window.getId(), WM_USER, 1, 1);
    WindowMessage first, second;
    ASSERT_TRUE(peekMessage(first, false));
    ASSERT_TRUE(peekMessage(second, true));
    EXPECT_EQ(first.message, second.message);
    EXPECT_FALSE(peekMessage(second, true));
}

TEST_F(WindowPump, MessagesOfADestroyedWindowAreDropped)
{
    pushKey(SDL_SCANCODE_A, SDLK_a, true);
    window.destroy();
    ASSERT_EQ(messageNumbers(), std::vector<std::uint32_t>{WM_DESTROY});
    WindowMessage msg;
    EXPECT_FALSE(peekMessage(msg, true));
}

TEST_F(WindowPump, ClosingIsUpToTheProcedure)
{
    // A procedure that handles WM_CLOSE itself keeps the window open.
    window.setProcedure(
        [this](Window& w, const WindowMessage& m)
        {
            seen.push_back(m);
            return m.message == WM_CLOSE ? 0 : w.defaultProcedure(m);
        });
    pushWindowEvent(SDL_WINDOWEVENT_CLOSE);
    EXPECT_FALSE(pump());
    EXPECT_TRUE(window.isOpen());
    EXPECT_EQ(messageNumbers(), std::vector<std::uint32_t>{WM_CLOSE});
}

TEST(Window, OpensHeadlessWithFocusAndAHandle)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    Window window;
    std::vector<std::uint32_t> seen;
    window.setProcedure(
        [&](Window& w, const WindowMessage& m)
        {
            seen.push_back(m.message);
            return w.defaultProcedure(m);
        });
    EXPECT_FALSE(window.isOpen());
    EXPECT_EQ(window.getHandle(), nullptr);
    ASSERT_TRUE(window.open("KV2031 (Ver:test)", 640, 480, false, true)) << window.lastError();
    EXPECT_TRUE(window.isOpen());
    EXPECT_EQ(window.getTitle(), "KV2031 (Ver:test)");
    ASSERT_NE(window.getHandle(), nullptr);
    EXPECT_EQ(SDL_GetWindowFromID(window.getId()), window.getHandle());
    EXPECT_EQ(Window::fromId(window.getId()), &window);
    EXPECT_TRUE(window.hasFocus());
    EXPECT_TRUE(window.isActive());
    EXPECT_TRUE(window.getHideCursor());

    // The focus the window has from the start is announced like a real one.
    WindowMessage msg;
    while (peekMessage(msg, true))
        dispatchMessage(msg);
    std::vector<std::uint32_t> activation = {WM_ACTIVATEAPP, WM_ACTIVATE, WM_SETFOCUS};
    EXPECT_TRUE(std::search(seen.begin(), seen.end(), activation.begin(), activation.end()) != seen.end());

    window.show(false);
    EXPECT_FALSE(window.isVisible());
    window.show(true);
    EXPECT_TRUE(window.isVisible());
    window.clipCursor(true);
    EXPECT_TRUE(window.isCursorClipped());
    window.clipCursor(false);
    window.setTitle("other");
    EXPECT_STREQ(SDL_GetWindowTitle(window.getHandle()), "other");

    // Opening again replaces the window: the first one gets its WM_DESTROY.
    std::uint32_t firstId = window.getId();
    seen.clear();
    ASSERT_TRUE(window.open("second", 200, 100, true, false));
    EXPECT_EQ(seen.front(), WM_DESTROY);
    EXPECT_NE(window.getId(), firstId);
    EXPECT_EQ(Window::fromId(firstId), nullptr);
    EXPECT_TRUE(window.isFullScreen());
    EXPECT_TRUE(window.setFullScreen(false));
    EXPECT_FALSE(window.isFullScreen());
    window.destroy();
    pump_detail::clearQueue();
}

TEST(Window, RefusesABadSizeAndWorksWhenClosed)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    Window window;
    EXPECT_FALSE(window.open("bad", 0, 100, false, false));
    EXPECT_FALSE(window.lastError().empty());
    // Operations on a closed window do nothing.
    window.show(true);
    window.setForeground();
    window.setFocus();
    window.clipCursor(true);
    EXPECT_FALSE(window.isCursorClipped());
    EXPECT_FALSE(window.setFullScreen(true));
    int w = -1, h = -1;
    window.getClientSize(w, h);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(window.sendMessage(WM_PAINT), 0);
    window.destroy();
}
} // namespace
