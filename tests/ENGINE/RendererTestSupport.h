// Shared helpers of the renderer tests: a log capture and the renderer module registered once.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vesk::tyr3::rend::test
{
// Collects every log line of levels Error and Log while it lives.
class LogCapture
{
public:
    LogCapture();
    ~LogCapture();
    bool contains(const std::string& text) const;
    std::vector<std::string> lines;
};

// Registers the renderer module with the class registry and its console members (once).
void registerRendererModule();
} // namespace vesk::tyr3::rend::test
