#include "platform/win32/DisplayModes.h"

#include <gtest/gtest.h>

#include <algorithm>

using platform::win32::DisplayMode;

namespace
{
bool has(const std::vector<DisplayMode>& modes, std::uint32_t w, std::uint32_t h, std::uint32_t bits)
{
    return std::any_of(modes.begin(), modes.end(),
                       [&](const DisplayMode& m)
                       { return m.width == w && m.height == h && m.bitsPerPixel == bits; });
}
} // namespace

// Displays that list few modes (a virtual frame buffer, a fixed panel) still offer the small
// standard modes, up to their own size and without doubles.
TEST(ScaledModes, StandardModesFillTheGaps)
{
    struct Case
    {
        const char* what;
        std::vector<DisplayMode> listed;
        size_t expectedCount;
        bool has1024;
    };
    const Case cases[] = {
        {"one desktop mode, refresh unknown", {{1280, 1024, 32, 0}}, 1 + 6, true},
        {"800x600 listed at 60 Hz", {{1920, 1080, 32, 60}, {800, 600, 32, 60}}, 2 + 5, true},
        {"800x600 listed at unknown refresh", {{1920, 1080, 32, 60}, {800, 600, 32, 0}}, 2 + 5, true},
        {"800x600 listed at 75 Hz only", {{1920, 1080, 32, 60}, {800, 600, 32, 75}}, 2 + 6, true},
        {"small panel", {{800, 600, 32, 60}}, 1 + 3, false},
        {"nothing listed", {}, 0, false},
    };
    for (const Case& c : cases)
    {
        std::vector<DisplayMode> modes = c.listed;
        platform::win32::addScaledModes(modes);
        EXPECT_EQ(modes.size(), c.expectedCount) << c.what;
        EXPECT_EQ(has(modes, 1024, 768, 32), c.has1024) << c.what;
        if (!c.listed.empty())
        {
            EXPECT_TRUE(has(modes, 640, 480, 16)) << c.what;
        }
    }
}
