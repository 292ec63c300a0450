// Whether a Wayland display can be reached decides whether its client library may talk.
#include "platform/win32/VideoStart.h"

#include <gtest/gtest.h>

using namespace platform::win32;

namespace
{
TEST(VideoStart, WaylandIsReachableOnlyThroughAnAbsoluteFolderPathOrSocket)
{
    const struct
    {
        const char* runtimeFolder;
        const char* display;
        const char* socket;
        bool reachable;
    } cases[] = {
        {nullptr, nullptr, nullptr, false},
        {"", "", "", false},
        {"/run/user/1000", nullptr, nullptr, true},
        {"/run/user/1000", "wayland-0", nullptr, true},
        {"run/user/1000", "wayland-0", nullptr, false}, // a relative folder is refused
        {nullptr, "wayland-0", nullptr, false},
        {nullptr, "/tmp/wayland-1", nullptr, true},
        {nullptr, nullptr, "5", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(waylandReachable(c.runtimeFolder, c.display, c.socket), c.reachable)
            << (c.runtimeFolder ? c.runtimeFolder : "(none)") << " " << (c.display ? c.display : "(none)")
            << " " << (c.socket ? c.socket : "(none)");
}
} // namespace
