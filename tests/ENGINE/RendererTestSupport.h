// Shared helpers of the renderer tests: a log capture and the renderer module registered once.
#pragma once

#include "support/LogCapture.h"

#include "foundation/Types.h"

#include <gtest/gtest.h>

namespace platform::d3d8
{
class Device;
}

namespace vesk::tyr3::rend::test
{
using testsupport::LogCapture;

// Registers the renderer module with the class registry and its console members (once).
void registerRendererModule();

// The back buffer pixel of the device as 0xFFRRGGBB (0xDEADBEEF when it cannot be read).
u32 backBufferPixel(platform::d3d8::Device* device, u32 x, u32 y);
} // namespace vesk::tyr3::rend::test
