/*
 * Starts SDL's video subsystem and, before the first start in the process, decides from the
 * environment whether the Wayland client library gets an empty log handler.
 */
#include "platform/win32/VideoStart.h"

#include "platform/win32/ResidentLibrary.h"

#include <SDL.h>

#include <cstdarg>
#include <cstdlib>
#include <mutex>

namespace platform::win32
{
namespace
{
using WaylandLogHandler = void (*)(const char* format, va_list arguments);
using WaylandSetLogHandler = void (*)(WaylandLogHandler);

void dropWaylandMessage(const char*, va_list) {}

// The handler is set in the one Wayland client library of the process, which SDL opens too.
void quietenUnreachableWayland()
{
    static std::once_flag once;
    // The environment is looked at only in the first call; later changes to it have no effect
    // here.
    std::call_once(once,
                   []
                   {
                       if (waylandReachable(std::getenv("XDG_RUNTIME_DIR"), std::getenv("WAYLAND_DISPLAY"),
                                            std::getenv("WAYLAND_SOCKET")))
                           return;
                       // A null function pointer just skips the change, and video start goes on.
                       if (auto set = reinterpret_cast<WaylandSetLogHandler>(residentLibraryFunction(
                               "libwayland-client.so.0", "wl_log_set_handler_client")))
                           set(&dropWaylandMessage);
                   });
}
} // namespace

bool waylandReachable(const char* runtimeFolder, const char* display, const char* socket)
{
    // An empty socket string counts as unset. A relative display such as "wayland-0" does not
    // count without an absolute runtime folder.
    if (socket && *socket) return true;
    if (display && display[0] == '/') return true;
    return runtimeFolder && runtimeFolder[0] == '/';
}

bool startVideo()
{
    quietenUnreachableWayland();
    return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
}
} // namespace platform::win32
