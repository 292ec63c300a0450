// What the contact friction asks of a vehicle's engine node: the drive a wheel gets at
// its side of the vehicle, the gear, whether the engine is reversing, how far a gear
// change has gone, and the load the wheels put back on it. The engine node implements
// it; a wheel finds it on the first ancestor whose template is an Engine.
//
//   if (auto* e = queryInterfaceAs<IEngineDrive>(engineNode)) drive = e->getEffectiveInput(side);
#pragma once

#include "foundation/IBase.h"
#include "foundation/MathTypes.h"

namespace vesk::tyr3::world::physics
{
class IEngineDrive : public IBase
{
public:
    static constexpr u32 IID = 50216;

    // The throttle a wheel at this side (its x in the vehicle) receives.
    virtual float getEffectiveInput(float side) = 0;
    virtual float getGearFactor() = 0;
    virtual bool isReversing() = 0;
    // 0 .. 1 while a gear change is under way.
    virtual float getGearChangeTimer() = 0;
    // The friction impulse a wheel applied along the forward axis; answers the wheel's load.
    virtual float addLoadSample(const Vec3& impulse, const Vec3& forward) = 0;
    // The engine's revolutions (its level) and its gear, as the statistics page shows them.
    virtual float getRevolutions() = 0;
    virtual i32 getGear() = 0;

protected:
    ~IEngineDrive() override = default;
};
} // namespace vesk::tyr3::world::physics
