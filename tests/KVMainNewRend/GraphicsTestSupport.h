// Helpers of the graphics-side tests: the renderer module registered once, a hidden window
// with a started renderer, and a log capture.
#pragma once

#include "AppTestSupport.h"

#include "KVMainNewRend/GraphicsSide.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace graphicstest
{
using testsupport::LogCapture;

// Registers the renderer module (singletons: renderer, render view) once per process.
void registerRenderer();

// A Setup, an open window (640 x 480 unless given) and a GraphicsSide whose renderer runs on
// it, inside a program folder. Every subsystem slot is null and no game is current.
class RendererFixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;
    // Reopens at another size.
    bool start(unsigned width, unsigned height);
    // The back buffer pixel as 0xFFRRGGBB.
    unsigned pixel(unsigned x, unsigned y);

    std::unique_ptr<apptest::ProgramFolder> folder;
    std::unique_ptr<apptest::SubsystemScope> subsystems;
    std::unique_ptr<kv::Setup> setup;
    kv::GraphicsSide* side = nullptr;
};
} // namespace graphicstest
