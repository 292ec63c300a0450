/*
 * Holds one non-owning sink pointer, null until installed, which setting replaces and reading
 * returns.
 */
#include "world/SkidMarkSink.h"

namespace vesk::tyr3::world
{
namespace
{
ISkidMarkSink* gSkidMarkSink = nullptr;
}

void setSkidMarkSink(ISkidMarkSink* sink)
{
    gSkidMarkSink = sink;
}

ISkidMarkSink* skidMarkSink()
{
    return gSkidMarkSink;
}
} // namespace vesk::tyr3::world
