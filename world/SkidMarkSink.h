// Where wheels report their ground contact for skid marks. The effects library keeps the
// skid-mark drawer and installs it here; the world, below it, only reports.
//
//   if (ISkidMarkSink* sink = skidMarkSink()) sink->trackWheel(this, position, side, onGround, material, dt);
#pragma once

#include "foundation/MathTypes.h"
#include "foundation/Types.h"

namespace vesk::tyr3::world
{
class ISkidMarkSink
{
public:
    virtual ~ISkidMarkSink() = default;
    // One step of a wheel: its world position, its axle axis (sideways), whether it touched
    // the ground in the step and the ground's material.
    virtual void trackWheel(const void* wheel, const Vec3& position, const Vec3& side, bool onGround,
                            i32 material, float dt) = 0;
    // The wheel is gone.
    virtual void forgetWheel(const void* wheel) = 0;
};

// The sink (null: none; the caller keeps it alive).
void setSkidMarkSink(ISkidMarkSink* sink);
ISkidMarkSink* skidMarkSink();
} // namespace vesk::tyr3::world
