// Shared helpers of the renderer tests: a log capture and the renderer module registered once.
#pragma once

#include "support/LogCapture.h"

#include <gtest/gtest.h>

namespace vesk::tyr3::rend::test
{
using testsupport::LogCapture;

// Registers the renderer module with the class registry and its console members (once).
void registerRendererModule();
} // namespace vesk::tyr3::rend::test
