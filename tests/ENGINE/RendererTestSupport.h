// Shared helpers of the renderer tests: a log capture and the renderer module registered once.
#pragma once

#include "support/LogCapture.h"

#include "foundation/Types.h"

#include <gtest/gtest.h>

#include <vector>

namespace platform::d3d8
{
class Device;
}

namespace vesk::tyr3::rend
{
class IWindow;
class IRenderView;
class PCDX8Renderer;
} // namespace vesk::tyr3::rend

namespace vesk::tyr3::rend::test
{
using testsupport::LogCapture;

// Registers the renderer module with the class registry and its console members (once).
void registerRendererModule();

// A suite with the renderer module registered, no pause after resets and a 640 x 480 game
// window open; each test finds the Direct3D 8 renderer singleton in `renderer`.
class RendererWindowTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;

    static IWindow* window;
    PCDX8Renderer* renderer = nullptr;
};

// As RendererWindowTest, with the renderer started on the window (640 x 480, windowed) and
// its render-state cache built before each test, and shut down after it.
class RendererStartedTest : public RendererWindowTest
{
protected:
    void SetUp() override;
    void TearDown() override;
    // Starts the renderer again (after a test shut it down); false when init fails.
    bool start();
};

// Colours the drawing tests use, and a transformed, coloured vertex with its format.
constexpr u32 Red = 0xFFFF0000u, Green = 0xFF00FF00u, Blue = 0xFF0000FFu, Black = 0xFF000000u;
constexpr u32 TlFormat = 0x44; // transformed position and diffuse colour: 20 bytes

struct TlVertex
{
    float x, y, z, rhw;
    u32 color;
};

// Six vertices of a rectangle as a triangle list.
inline std::vector<TlVertex> quad(float l, float t, float r, float b, u32 color)
{
    return {{l, t, 0.5f, 1, color}, {r, t, 0.5f, 1, color}, {l, b, 0.5f, 1, color},
            {r, t, 0.5f, 1, color}, {r, b, 0.5f, 1, color}, {l, b, 0.5f, 1, color}};
}

// A new view (one reference for the caller) of an orthographic camera 10 units behind the
// origin of the 640 x 480 screen: one unit is one pixel, the origin is the middle of the
// screen and y goes up.
IRenderView* pixelCameraView();

// The back buffer pixel of the device as 0xFFRRGGBB (0xDEADBEEF when it cannot be read).
u32 backBufferPixel(platform::d3d8::Device* device, u32 x, u32 y);
} // namespace vesk::tyr3::rend::test
