#include "platform/d3d8/VersionProbe.h"

namespace platform::d3d8
{

uint32_t getDXVersion()
{
    return 0x801;
}
uint32_t getDirectDrawVersion()
{
    return 0x700;
}
uint32_t getDirectInputVersion()
{
    return 0x800;
}

} // namespace platform::d3d8
