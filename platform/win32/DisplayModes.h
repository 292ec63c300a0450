// Display modes: the list of modes of the screen, the current and desktop modes, and the
// switch of the screen into a mode under the full-screen game window.
//
//   std::vector<DisplayMode> modes;
//   if (!enumerateDisplayModes(modes, &error)) report(error);
//   changeDisplayMode(window, {1024, 768, 32, 60}, &error); // window goes full screen in it
//   restoreDisplayMode(window, &error);                     // desktop mode again
//
// SDL's offscreen and dummy drivers list no usable modes: there the screen is a
// virtual one with the common modes (1024 x 768 x 32 at 60 Hz on the desktop, or the size
// that KV2031_VIRTUAL_DESKTOP gives, such as "1280x800").
// A mode's colour depth is the bytes per pixel times 8 (so 24-bit colour in 32-bit pixels
// counts as 32); a refresh rate of 0 means the driver does not say. SDL video is started
// for the call when no window runs it. Main thread only.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform::win32
{
class Window;

struct DisplayMode
{
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t bitsPerPixel = 0;
    std::uint32_t refreshRate = 0; // Hz; 0 = unknown or any

    bool operator==(const DisplayMode&) const = default;
};

// Whether a real display exists: false with SDL's offscreen or dummy driver, or with neither
// DISPLAY nor WAYLAND_DISPLAY set.
bool hasDisplay();

// Adds the standard modes 640x480, 800x600 and 1024x768 (60 Hz, 16 and 32 bits) that fit the
// largest listed mode and are missing; changeDisplayMode shows them over the whole desktop.
void addScaledModes(std::vector<DisplayMode>& modes);

// Every mode of the first screen, as SDL lists them (largest first), without duplicates.
bool enumerateDisplayModes(std::vector<DisplayMode>& modes, std::string* error = nullptr);
// The mode the screen is in now, and the desktop's own mode.
bool getCurrentDisplayMode(DisplayMode& mode, std::string* error = nullptr);
bool getDesktopDisplayMode(DisplayMode& mode, std::string* error = nullptr);

// Switches the screen to the listed mode with this width and height (and depth and refresh
// rate when not 0) and makes the window full screen in it. False with *error when the
// window is closed or no such mode is listed; the display is then unchanged.
bool changeDisplayMode(Window& window, const DisplayMode& mode, std::string* error = nullptr);
// Gives the screen its desktop mode back; a full-screen window keeps covering the desktop.
bool restoreDisplayMode(Window& window, std::string* error = nullptr);

// A mode as 16 bytes (four little-endian u32) for a file, and back; decoding refuses a
// short record or a zero size.
constexpr std::size_t DisplayModeRecordSize = 16;
std::array<std::uint8_t, DisplayModeRecordSize> encodeDisplayMode(const DisplayMode& mode);
bool decodeDisplayMode(const std::uint8_t* data, std::size_t size, DisplayMode& mode);
} // namespace platform::win32
