/*
 * Checks key translation in both directions, the state-dependent step from key to character, and
 * the packing of two coordinates into one message parameter. The first tests walk a table of SDL
 * keys and then single lookups, including inputs that have no mapping. The character test depends
 * on key state shared through keyboard_detail, so it has to set that state up in order.
 */
#include "platform/win32/KeyboardLayout.h"
#include "platform/win32/WindowMessages.h"

#include <SDL.h>
#include <gtest/gtest.h>

using namespace platform::win32;

namespace
{
TEST(KeyboardLayout, TranslatesSdlKeysToVirtualKeysAndScanCodes)
{
    struct Case
    {
        SDL_Scancode scancode;
        SDL_Keycode key;
        std::uint8_t vk;
        std::uint8_t scan;
        bool extended;
    };
    // The virtual key follows the key's meaning and the scan code its position: position Q with
    // SDLK_a gives 'A' but 0x10. SDLK_AMPERSAND on position 1 still gives '1'. The extended flag
    // separates keys that share a scan code, such as Return and keypad Enter, both 0x1C.
    const Case cases[] = {
        {SDL_SCANCODE_RETURN, SDLK_RETURN, VK_RETURN, 0x1C, false},
        {SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, VK_RETURN, 0x1C, true},
        {SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, VK_ESCAPE, 0x01, false},
        {SDL_SCANCODE_A, SDLK_a, 'A', 0x1E, false},
        {SDL_SCANCODE_Q, SDLK_a, 'A', 0x10, false}, // the A key of a French layout
        {SDL_SCANCODE_1, SDLK_AMPERSAND, '1', 0x02, false},
        {SDL_SCANCODE_KP_1, SDLK_KP_1, VK_NUMPAD0 + 1, 0x4F, false},
        {SDL_SCANCODE_LEFT, SDLK_LEFT, VK_LEFT, 0x4B, true},
        {SDL_SCANCODE_RCTRL, SDLK_RCTRL, VK_RCONTROL, 0x1D, true},
        {SDL_SCANCODE_LGUI, SDLK_LGUI, VK_LWIN, 0x5B, true},
        {SDL_SCANCODE_F10, SDLK_F10, VK_F10, 0x44, false},
        {SDL_SCANCODE_GRAVE, SDLK_BACKQUOTE, VK_OEM_3, 0x29, false},
        {SDL_SCANCODE_SCROLLLOCK, SDLK_SCROLLLOCK, VK_SCROLL, 0x46, false},
    };
    for (const Case& c : cases)
    {
        KeyCodes codes = keyCodesFor(c.scancode, c.key);
        EXPECT_EQ(codes.virtualKey, c.vk) << SDL_GetScancodeName(c.scancode);
        EXPECT_EQ(codes.scanCode, c.scan) << SDL_GetScancodeName(c.scancode);
        EXPECT_EQ(codes.extended, c.extended) << SDL_GetScancodeName(c.scancode);
        EXPECT_EQ(sdlScancodeForScanCode(c.scan, c.extended) != 0, true);
    }
    // Keys without a mapping answer 0 in both directions.
    EXPECT_EQ(keyCodesFor(SDL_SCANCODE_AUDIOMUTE, 0).virtualKey, 0);
    EXPECT_EQ(sdlScancodeForScanCode(0x7F, false), 0);
}

TEST(KeyboardLayout, MapsBetweenVirtualKeysScanCodesAndCharacters)
{
    EXPECT_EQ(mapVirtualKey(VK_RETURN, KeyMapping::VirtualKeyToScanCode), 0x1Cu);
    // The side-neutral VK_SHIFT answers with the scan code of the left Shift key.
    EXPECT_EQ(mapVirtualKey(VK_SHIFT, KeyMapping::VirtualKeyToScanCode), 0x2Au);
    EXPECT_EQ(mapVirtualKey(0x1E, KeyMapping::ScanCodeToVirtualKey), std::uint32_t('A'));
    EXPECT_EQ(mapVirtualKey(0x39, KeyMapping::ScanCodeToVirtualKey), std::uint32_t(VK_SPACE));
    EXPECT_EQ(mapVirtualKey('Q', KeyMapping::VirtualKeyToChar), std::uint32_t('Q'));
    EXPECT_EQ(mapVirtualKey(VK_OEM_COMMA, KeyMapping::VirtualKeyToChar), std::uint32_t(','));
    EXPECT_EQ(mapVirtualKey(VK_F1, KeyMapping::VirtualKeyToChar), 0u);
    EXPECT_EQ(mapVirtualKey(0x1234, KeyMapping::VirtualKeyToScanCode), 0u);
}

TEST(KeyboardLayout, NamesKeysAndTranslatesThemToCharacters)
{
    EXPECT_EQ(getKeyName(0x1C, false), "Return");
    EXPECT_EQ(getKeyName(0x1E, false), "A");
    EXPECT_EQ(getKeyName(0x2A, false), "Left Shift");
    EXPECT_EQ(getKeyName(0x7F, false), "");

    // Modifier state outlives a single call, so it is cleared here and again at the end; a
    // leftover Shift would turn the first 'a' into 'A'.
    keyboard_detail::clearKeyStates();
    char c = 0;
    EXPECT_EQ(keyToAscii('A', 0x1E, c), 1);
    EXPECT_EQ(c, 'a');
    keyboard_detail::setKeyDown(VK_SHIFT, true);
    EXPECT_EQ(keyToAscii('A', 0x1E, c), 1);
    EXPECT_EQ(c, 'A');
    EXPECT_EQ(keyToAscii('1', 0x02, c), 1);
    EXPECT_EQ(c, '!');
    keyboard_detail::toggleKey(VK_CAPITAL); // Caps Lock with Shift gives lower case
    EXPECT_EQ(keyToAscii('A', 0x1E, c), 1);
    EXPECT_EQ(c, 'a');
    EXPECT_EQ(keyToAscii(VK_F1, 0x3B, c), 0);
    keyboard_detail::clearKeyStates();
}

TEST(WindowMessages, PacksAndUnpacksCoordinates)
{
    // -3 has to be cut to its low 16 bits, 0xFFFD, or its sign bits would overwrite the 700 in the
    // high word; loWord then has to extend the sign to get -3 back.
    std::int64_t packed = makeLParam(-3, 700);
    EXPECT_EQ(loWord(packed), -3);
    EXPECT_EQ(hiWord(packed), 700);
    EXPECT_EQ(makeLParam(800, 600), 800 | (600 << 16));
}
} // namespace
