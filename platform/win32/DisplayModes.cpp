/*
 * Lists, reads and switches screen modes through SDL, with a simulated screen standing in under
 * the offscreen and dummy drivers. The query functions hold a VideoUse while they talk to SDL,
 * then branch on isVirtualScreen(). changeDisplayMode() and restoreDisplayMode() need an open
 * window instead. The simulated screen's state is virtualCurrent, which those two write and
 * getCurrentDisplayMode() reads; nothing locks it. A mode wanted in changeDisplayMode() is looked
 * for first among the screen's own modes and then among scaledModes, which cover the desktop
 * without switching it.
 */
#include "platform/win32/DisplayModes.h"

#include "platform/win32/VideoStart.h"
#include "platform/win32/Window.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <strings.h>

namespace platform::win32
{
namespace
{
// Keeps SDL video started for the length of one call.
class VideoUse
{
public:
    explicit VideoUse(std::string* error)
    {
        started = startVideo();
        if (!started && error != nullptr) *error = std::string("cannot start SDL video: ") + SDL_GetError();
    }
    ~VideoUse()
    {
        // SDL counts the starts of a subsystem, so this gives back one start, and video keeps
        // running for any other holder.
        if (started) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    VideoUse(const VideoUse&) = delete;
    VideoUse& operator=(const VideoUse&) = delete;
    bool ok() const { return started; }

private:
    bool started = false;
};

// Standard modes offered on every display at least this large, shown scaled when the
// display cannot switch to them.
const DisplayMode scaledModes[] = {{640, 480, 16, 60}, {800, 600, 16, 60}, {1024, 768, 16, 60},
                                   {640, 480, 32, 60}, {800, 600, 32, 60}, {1024, 768, 32, 60}};

DisplayMode fromSdl(const SDL_DisplayMode& sdl)
{
    DisplayMode mode;
    // Negative values would wrap to huge unsigned numbers, so they are raised to 0 before the
    // conversion.
    mode.width = std::uint32_t(std::max(sdl.w, 0));
    mode.height = std::uint32_t(std::max(sdl.h, 0));
    mode.bitsPerPixel = std::uint32_t(SDL_BYTESPERPIXEL(sdl.format)) * 8;
    mode.refreshRate = std::uint32_t(std::max(sdl.refresh_rate, 0));
    return mode;
}

bool nonEmpty(const char* text)
{
    return text != nullptr && text[0] != 0;
}

// SDL's offscreen and dummy drivers list no usable modes. Their screen is a virtual
// one with the usual modes; it starts in its desktop mode and takes any of them.
constexpr DisplayMode commonVirtualModes[] = {
    {1920, 1080, 32, 60}, {1600, 1200, 32, 60}, {1280, 1024, 32, 60}, {1280, 720, 32, 60},
    {1024, 768, 32, 60},  {800, 600, 32, 60},   {800, 600, 16, 60},   {640, 480, 32, 60},
};

// KV2031_VIRTUAL_DESKTOP ("1280x800") sizes the virtual screen's desktop; 1024 x 768 without it
// or with a size that does not read.
DisplayMode readVirtualDesktop()
{
    DisplayMode desktop{1024, 768, 32, 60};
    const char* text = std::getenv("KV2031_VIRTUAL_DESKTOP");
    unsigned width = 0, height = 0;
    char end = 0;
    // The %c catches trailing text: "1280x800" converts two fields and is taken, while
    // "1280x800x32" converts three and is refused. "300x200" fails the minimum width of 320.
    if (text != nullptr && std::sscanf(text, "%ux%u%c", &width, &height, &end) == 2 && width >= 320 &&
        height >= 200 && width <= 16384 && height <= 16384)
    {
        desktop.width = width;
        desktop.height = height;
    }
    return desktop;
}
// Read once during static initialisation, so later changes to the environment have no effect. It
// must stay above virtualCurrent, which is initialised from it in declaration order.
const DisplayMode virtualDesktop = readVirtualDesktop();
DisplayMode virtualCurrent = virtualDesktop;

// The common modes, and the desktop's among them.
const std::vector<DisplayMode>& virtualModes()
{
    static const std::vector<DisplayMode> modes = []
    {
        std::vector<DisplayMode> list(std::begin(commonVirtualModes), std::end(commonVirtualModes));
        const auto area = [](const DisplayMode& m) { return std::uint64_t(m.width) * m.height; };
        // The desktop goes in before the first mode of smaller area, which keeps the list largest
        // first. 1280x800 (1,024,000 pixels) lands between 1280x1024 (1,310,720) and 1280x720
        // (921,600). The default 1024x768 desktop is already listed, so nothing is added.
        if (std::find(list.begin(), list.end(), virtualDesktop) == list.end())
            list.insert(std::find_if(list.begin(), list.end(),
                                     [&](const DisplayMode& m) { return area(m) < area(virtualDesktop); }),
                        virtualDesktop);
        return list;
    }();
    return modes;
}

bool isVirtualScreen(int)
{
    // SDL names no driver until video has started, so the answer is false before that; the query
    // functions create their VideoUse first.
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver != nullptr && (strcasecmp(driver, "offscreen") == 0 || strcasecmp(driver, "dummy") == 0);
}

void putU32(std::uint8_t* out, std::uint32_t value)
{
    // Shifting fixes the byte order whatever the host's: 1024 (0x400) is stored as 00 04 00 00.
    for (int i = 0; i < 4; ++i)
        out[i] = std::uint8_t(value >> (8 * i));
}

std::uint32_t getU32(const std::uint8_t* in)
{
    return std::uint32_t(in[0]) | (std::uint32_t(in[1]) << 8) | (std::uint32_t(in[2]) << 16) |
           (std::uint32_t(in[3]) << 24);
}
} // namespace

bool hasDisplay()
{
    // Works without starting video: once SDL runs, its actual driver counts, and before that the
    // variable that would select one.
    const char* driver =
        SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GetCurrentVideoDriver() : std::getenv("SDL_VIDEODRIVER");
    if (driver != nullptr && (strcasecmp(driver, "offscreen") == 0 || strcasecmp(driver, "dummy") == 0))
        return false;
    return nonEmpty(std::getenv("DISPLAY")) || nonEmpty(std::getenv("WAYLAND_DISPLAY"));
}

bool enumerateDisplayModes(std::vector<DisplayMode>& modes, std::string* error)
{
    modes.clear();
    VideoUse video(error);
    if (!video.ok()) return false;
    if (isVirtualScreen(0))
    {
        modes = virtualModes();
        return true;
    }
    int count = SDL_GetNumDisplayModes(0);
    if (count < 0)
    {
        if (error != nullptr) *error = std::string("cannot list the display modes: ") + SDL_GetError();
        return false;
    }
    for (int i = 0; i < count; ++i)
    {
        SDL_DisplayMode sdl{};
        // One unreadable entry is skipped and does not fail the whole list.
        if (SDL_GetDisplayMode(0, i, &sdl) != 0) continue;
        DisplayMode mode = fromSdl(sdl);
        // SDL modes that differ only in pixel format become equal here when their bytes per pixel
        // match, so just the first is kept.
        if (std::find(modes.begin(), modes.end(), mode) == modes.end()) modes.push_back(mode);
    }
    // Comes last because it measures the screen by the modes already listed.
    addScaledModes(modes);
    return true;
}

void addScaledModes(std::vector<DisplayMode>& modes)
{
    // Width and height are maximised separately. With 1280x720 as the largest mode, 800x600 fits
    // but 1024x768 does not, since 768 exceeds 720. An empty list leaves both at 0, so nothing is
    // added.
    std::uint32_t maxWidth = 0, maxHeight = 0;
    for (const DisplayMode& m : modes)
    {
        maxWidth = std::max(maxWidth, m.width);
        maxHeight = std::max(maxHeight, m.height);
    }
    for (const DisplayMode& scaled : scaledModes)
    {
        if (scaled.width > maxWidth || scaled.height > maxHeight) continue;
        bool listed = std::any_of(modes.begin(), modes.end(),
                                  [&](const DisplayMode& m)
                                  {
                                      // A listed mode with an unknown refresh rate counts as the
                                      // standard one. A listed 800x600x32 at 75 Hz does not, so
                                      // the 60 Hz entry is still added.
                                      return m.width == scaled.width && m.height == scaled.height &&
                                             m.bitsPerPixel == scaled.bitsPerPixel &&
                                             (m.refreshRate == 0 || m.refreshRate == scaled.refreshRate);
                                  });
        if (!listed) modes.push_back(scaled);
    }
}

bool getCurrentDisplayMode(DisplayMode& mode, std::string* error)
{
    VideoUse video(error);
    if (!video.ok()) return false;
    if (isVirtualScreen(0))
    {
        mode = virtualCurrent;
        return true;
    }
    SDL_DisplayMode sdl{};
    if (SDL_GetCurrentDisplayMode(0, &sdl) != 0)
    {
        if (error != nullptr) *error = std::string("cannot read the display mode: ") + SDL_GetError();
        return false;
    }
    mode = fromSdl(sdl);
    return true;
}

bool getDesktopDisplayMode(DisplayMode& mode, std::string* error)
{
    VideoUse video(error);
    if (!video.ok()) return false;
    if (isVirtualScreen(0))
    {
        mode = virtualDesktop;
        return true;
    }
    SDL_DisplayMode sdl{};
    if (SDL_GetDesktopDisplayMode(0, &sdl) != 0)
    {
        if (error != nullptr) *error = std::string("cannot read the desktop mode: ") + SDL_GetError();
        return false;
    }
    mode = fromSdl(sdl);
    return true;
}

bool changeDisplayMode(Window& window, const DisplayMode& wanted, std::string* error)
{
    SDL_Window* handle = window.getHandle();
    if (handle == nullptr)
    {
        if (error != nullptr) *error = "the window is not open";
        return false;
    }
    // SDL answers a negative index on failure; the first display is used then.
    int display = std::max(SDL_GetWindowDisplayIndex(handle), 0);
    // A wanted depth or rate of 0 accepts any value, and the first match in list order wins. On
    // the virtual screen 800x600 with both at 0 gives the 32-bit mode, which is listed before the
    // 16-bit one.
    auto matches = [&](const DisplayMode& mode)
    {
        return mode.width == wanted.width && mode.height == wanted.height &&
               (wanted.bitsPerPixel == 0 || mode.bitsPerPixel == wanted.bitsPerPixel) &&
               (wanted.refreshRate == 0 || mode.refreshRate == wanted.refreshRate);
    };
    if (isVirtualScreen(display))
    {
        for (const DisplayMode& mode : virtualModes())
        {
            if (!matches(mode)) continue;
            // The window takes the size of the mode, as a real screen would give it.
            SDL_SetWindowSize(handle, int(mode.width), int(mode.height));
            SDL_SetWindowFullscreen(handle, SDL_WINDOW_FULLSCREEN);
            virtualCurrent = mode;
            window.noteFullScreen(true);
            return true;
        }
    }
    // The virtual modes have been searched already, so a count of 0 leads straight to the scaled
    // ones. That is how 640x480x16, absent from the virtual list, is still accepted.
    int count = isVirtualScreen(display) ? 0 : SDL_GetNumDisplayModes(display);
    for (int i = 0; i < count; ++i)
    {
        SDL_DisplayMode sdl{};
        if (SDL_GetDisplayMode(display, i, &sdl) != 0) continue;
        if (!matches(fromSdl(sdl))) continue;
        // SDL_SetWindowDisplayMode only records the mode to use in full screen; the second call
        // makes the switch, so the order matters. A failure ends the search without trying later
        // entries.
        if (SDL_SetWindowDisplayMode(handle, &sdl) != 0 ||
            SDL_SetWindowFullscreen(handle, SDL_WINDOW_FULLSCREEN) != 0)
        {
            if (error != nullptr) *error = std::string("cannot switch the display mode: ") + SDL_GetError();
            return false;
        }
        window.noteFullScreen(true);
        return true;
    }
    // A standard mode the display cannot switch to covers the desktop; the picture is scaled.
    for (const DisplayMode& scaled : scaledModes)
    {
        if (!matches(scaled)) continue;
        if (SDL_SetWindowFullscreen(handle, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0)
        {
            if (error != nullptr) *error = std::string("cannot cover the desktop: ") + SDL_GetError();
            return false;
        }
        // Noted only after SDL accepted the change, since restoreDisplayMode() chooses its flags
        // by the window's full-screen state.
        window.noteFullScreen(true);
        return true;
    }
    if (error != nullptr)
        *error = "no display mode " + std::to_string(wanted.width) + "x" + std::to_string(wanted.height) +
                 "x" + std::to_string(wanted.bitsPerPixel) + " at " + std::to_string(wanted.refreshRate) +
                 " Hz";
    return false;
}

bool restoreDisplayMode(Window& window, std::string* error)
{
    SDL_Window* handle = window.getHandle();
    if (handle == nullptr)
    {
        if (error != nullptr) *error = "the window is not open";
        return false;
    }
    int display = std::max(SDL_GetWindowDisplayIndex(handle), 0);
    if (isVirtualScreen(display)) virtualCurrent = virtualDesktop;
    // The desktop flag covers the screen at the desktop's own mode, which ends a real mode switch
    // without leaving full screen; 0 makes the window an ordinary one.
    Uint32 flags = window.isFullScreen() ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0;
    if (SDL_SetWindowFullscreen(handle, flags) != 0)
    {
        if (error != nullptr) *error = std::string("cannot restore the display mode: ") + SDL_GetError();
        return false;
    }
    return true;
}

std::array<std::uint8_t, DisplayModeRecordSize> encodeDisplayMode(const DisplayMode& mode)
{
    // The offsets must match those in decodeDisplayMode(), or stored records would read back with
    // their fields mixed up.
    std::array<std::uint8_t, DisplayModeRecordSize> record{};
    putU32(record.data() + 0, mode.width);
    putU32(record.data() + 4, mode.height);
    putU32(record.data() + 8, mode.bitsPerPixel);
    putU32(record.data() + 12, mode.refreshRate);
    return record;
}

bool decodeDisplayMode(const std::uint8_t* data, std::size_t size, DisplayMode& mode)
{
    // Bytes beyond the first 16 are ignored.
    if (data == nullptr || size < DisplayModeRecordSize) return false;
    DisplayMode decoded{getU32(data), getU32(data + 4), getU32(data + 8), getU32(data + 12)};
    // A depth or refresh rate of 0 is accepted, as it means unknown or any. The caller's mode is
    // written only after this check, so a refused record leaves it untouched.
    if (decoded.width == 0 || decoded.height == 0) return false;
    mode = decoded;
    return true;
}
} // namespace platform::win32
