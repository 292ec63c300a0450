// The debugger output: text meant for a developer watching the process, not for the log.
//
// outputDebugString() hands the text to the current sink. The default sink writes it to
// stderr while a debugger traces the process or KV2031_DEBUG_OUTPUT is set, and drops it
// otherwise; the application and tests install their own sink.
//
//   outputDebugString("Shaders/a.rs(3): Shader Error: Urk\n");
#pragma once

#include <string>

namespace platform::win32
{
using DebugOutputSink = void (*)(const std::string& text);

void outputDebugString(const std::string& text);
// Null restores the default sink; answers the sink it replaced.
DebugOutputSink setDebugOutputSink(DebugOutputSink sink);
// What the default sink does with the text.
void writeDefaultDebugOutput(const std::string& text);
// True while a debugger traces the process.
bool isDebuggerAttached();
} // namespace platform::win32
