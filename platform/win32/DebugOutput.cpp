/*
 * Passes debug text to a replaceable sink held in an atomic pointer, where null stands for the
 * default stderr writer.
 */
#include "platform/win32/DebugOutput.h"

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <iostream>

namespace platform::win32
{
namespace
{
std::atomic<DebugOutputSink> debugOutputSink{nullptr};
} // namespace

bool isDebuggerAttached()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    // The label is 10 characters long; atoi skips the tab after it, and a tracer pid of 0 means
    // nobody is tracing.
    while (std::getline(status, line))
        if (line.rfind("TracerPid:", 0) == 0) return std::atoi(line.c_str() + 10) != 0;
    return false;
}

void writeDefaultDebugOutput(const std::string& text)
{
    // Decided once, on the first call; a debugger attached later changes nothing.
    static const bool enabled = std::getenv("KV2031_DEBUG_OUTPUT") != nullptr || isDebuggerAttached();
    if (enabled) std::cerr << text << std::flush;
}

void outputDebugString(const std::string& text)
{
    DebugOutputSink sink = debugOutputSink.load();
    if (sink)
        sink(text);
    else
        writeDefaultDebugOutput(text);
}

DebugOutputSink setDebugOutputSink(DebugOutputSink sink)
{
    DebugOutputSink previous = debugOutputSink.exchange(sink);
    // Null is not handed out, so the result can be called directly.
    return previous ? previous : &writeDefaultDebugOutput;
}
} // namespace platform::win32
