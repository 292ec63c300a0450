#include "platform/win32/DisplayModes.h"
#include "platform/win32/MessagePump.h"
#include "platform/win32/Window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

using namespace platform::win32;

namespace
{
class DisplayModesTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { setenv("SDL_VIDEODRIVER", "offscreen", 1); }
};

TEST_F(DisplayModesTest, EnumeratesTheModesOfTheScreen)
{
    EXPECT_FALSE(hasDisplay());
    std::vector<DisplayMode> modes;
    std::string error;
    ASSERT_TRUE(enumerateDisplayModes(modes, &error)) << error;
    ASSERT_FALSE(modes.empty());
    for (const DisplayMode& mode : modes)
    {
        EXPECT_GT(mode.width, 0u);
        EXPECT_GT(mode.height, 0u);
        EXPECT_EQ(std::count(modes.begin(), modes.end(), mode), 1);
    }
    DisplayMode current, desktop;
    ASSERT_TRUE(getCurrentDisplayMode(current, &error)) << error;
    ASSERT_TRUE(getDesktopDisplayMode(desktop, &error)) << error;
    EXPECT_GT(desktop.width, 0u);
    EXPECT_EQ(current.width, desktop.width);
}

TEST_F(DisplayModesTest, ChangesTheModeUnderTheWindowAndRestoresIt)
{
    std::vector<DisplayMode> modes;
    ASSERT_TRUE(enumerateDisplayModes(modes));
    ASSERT_FALSE(modes.empty());
    Window window;
    std::string error;
    EXPECT_FALSE(changeDisplayMode(window, modes.front(), &error)); // not open
    EXPECT_FALSE(error.empty());
    ASSERT_TRUE(window.open("modes", 320, 200, false, false)) << window.lastError();

    DisplayMode desktop;
    ASSERT_TRUE(getDesktopDisplayMode(desktop));
    DisplayMode listed = modes.back();
    listed.refreshRate = 0; // any rate
    EXPECT_TRUE(changeDisplayMode(window, listed, &error)) << error;
    EXPECT_TRUE(window.isFullScreen());
    DisplayMode current;
    ASSERT_TRUE(getCurrentDisplayMode(current));
    EXPECT_EQ(current.width, listed.width);
    EXPECT_EQ(current.height, listed.height);
    int w = 0, h = 0;
    window.getClientSize(w, h);
    EXPECT_EQ(w, int(listed.width));
    EXPECT_EQ(h, int(listed.height));
    EXPECT_TRUE(restoreDisplayMode(window, &error)) << error;
    ASSERT_TRUE(getCurrentDisplayMode(current));
    EXPECT_EQ(current, desktop);

    DisplayMode unknown{12345, 17, 32, 0};
    error.clear();
    EXPECT_FALSE(changeDisplayMode(window, unknown, &error));
    EXPECT_NE(error.find("12345x17"), std::string::npos);
    window.destroy();
    pump_detail::clearQueue();
}

TEST(DisplayModeRecord, RoundTripsAndRefusesDamagedRecords)
{
    DisplayMode mode{1024, 768, 32, 75};
    auto record = encodeDisplayMode(mode);
    EXPECT_EQ(record[0], 0x00);
    EXPECT_EQ(record[1], 0x04); // 1024 little-endian
    DisplayMode decoded;
    ASSERT_TRUE(decodeDisplayMode(record.data(), record.size(), decoded));
    EXPECT_EQ(decoded, mode);
    EXPECT_FALSE(decodeDisplayMode(record.data(), record.size() - 1, decoded));
    EXPECT_FALSE(decodeDisplayMode(nullptr, 16, decoded));
    auto zero = encodeDisplayMode({0, 768, 32, 0});
    EXPECT_FALSE(decodeDisplayMode(zero.data(), zero.size(), decoded));
    EXPECT_EQ(decoded, mode); // untouched by refused records
}
} // namespace
