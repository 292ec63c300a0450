// The adapter's mode list on a screen with no real display (the offscreen driver).
#include "platform/d3d8/Direct3D.h"
#include "platform/win32/DisplayModes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace platform::d3d8
{
namespace
{
TEST(AdapterModes, WithoutADisplayEachModeIsListedOnceAndTheDesktopsAmongThem)
{
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    // The value is copied because the pointer from getenv may stop being valid once setenv changes
    // the variable.
    const std::string before = driver != nullptr ? driver : "";
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    Direct3D* d3d = Direct3D::create(SdkVersion);
    // The driver is put back before the first assertion, so a failure cannot leave later tests
    // offscreen. A variable that was not set is removed rather than set to an empty string.
    if (driver != nullptr)
        setenv("SDL_VIDEODRIVER", before.c_str(), 1);
    else
        unsetenv("SDL_VIDEODRIVER");
    ASSERT_NE(d3d, nullptr) << Direct3D::createError();
    std::vector<DisplayMode> modes(d3d->getAdapterModeCount(0));
    for (std::size_t i = 0; i < modes.size(); ++i)
        ASSERT_EQ(d3d->enumAdapterModes(0, uint32_t(i), &modes[i]), Ok);
    // The refresh rate is left out of the comparison, so the 60 given for the desktop mode below
    // has no effect.
    const auto same = [](const DisplayMode& a, const DisplayMode& b)
    { return a.width == b.width && a.height == b.height && a.format == b.format; };
    ASSERT_FALSE(modes.empty());
    // The count includes the mode itself, so 1 means it has no duplicate.
    for (const DisplayMode& mode : modes)
        EXPECT_EQ(std::count_if(modes.begin(), modes.end(), [&](const DisplayMode& m) { return same(m, mode); }), 1)
            << mode.width << "x" << mode.height << " format " << mode.format;
    platform::win32::DisplayMode desktop;
    ASSERT_TRUE(platform::win32::getDesktopDisplayMode(desktop));
    EXPECT_TRUE(std::any_of(modes.begin(), modes.end(), [&](const DisplayMode& m)
                            { return same(m, DisplayMode{desktop.width, desktop.height, 60, FmtX8R8G8B8}); }));
    d3d->release();
}
} // namespace
} // namespace platform::d3d8
