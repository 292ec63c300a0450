// Version probes of the graphics and input layers: which DirectX release our layers stand
// in for. The renderer warns below DirectX 8.1; our layers provide its interfaces.
#pragma once

#include <cstdint>

namespace platform::d3d8
{

// The DirectX version code (major in the high byte, minor in the low byte): 0x801.
uint32_t getDXVersion();
// The DirectDraw interface level our layers provide: 0x700 (the last DirectDraw interface).
uint32_t getDirectDrawVersion();
// The DirectInput interface version our input layer provides: 0x800.
uint32_t getDirectInputVersion();

} // namespace platform::d3d8
