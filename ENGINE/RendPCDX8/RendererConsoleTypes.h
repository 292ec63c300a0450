// Text forms of the renderer's value types: the multisample mode and the device behaviour
// (console argument and result types "MultiSampleMode" and "DeviceBehaviourMode"). The
// printable names of the engine texture formats are in TextureFormats.h.
#pragma once

#include "ENGINE/RendPCDX8/RendererTypes.h"
#include "ENGINE/RendPCDX8/TextureFormats.h"

#include <iosfwd>
#include <string>

namespace vesk::tyr3::rend
{
// The name of the mode; nothing for a value that is not one of the sixteen.
std::ostream& operator<<(std::ostream& out, MultiSampleMode mode);
// One word compared exactly with the names; any other word reads as MSMUnknown (65536).
std::istream& operator>>(std::istream& in, MultiSampleMode& mode);
// The name of values 1-4; nothing for any other value.
std::ostream& operator<<(std::ostream& out, DeviceBehaviourMode mode);
// One word compared with the names without regard to case; any other word leaves the
// target unchanged (and fails the stream).
std::istream& operator>>(std::istream& in, DeviceBehaviourMode& mode);

// Enters the two console types (done at start-up; repeated calls do nothing).
void registerRendererConsoleTypes();
} // namespace vesk::tyr3::rend
