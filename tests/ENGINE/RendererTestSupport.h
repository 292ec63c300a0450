// Shared helpers of the renderer tests: a log capture and the renderer module registered once.
#pragma once

#include "support/LogCapture.h"

#include "foundation/Types.h"

#include <gtest/gtest.h>

namespace platform::d3d8
{
class Device;
}

namespace vesk::tyr3::rend
{
class IWindow;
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

// The back buffer pixel of the device as 0xFFRRGGBB (0xDEADBEEF when it cannot be read).
u32 backBufferPixel(platform::d3d8::Device* device, u32 x, u32 y);
} // namespace vesk::tyr3::rend::test
