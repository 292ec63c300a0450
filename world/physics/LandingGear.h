// world::LandingGear: an aircraft's retractable undercarriage. Every update it measures
// its height above ground and water and reads the throttle of the engine above it; it
// retracts above its raise height at high throttle and extends below its lower height at
// low throttle, keeping its state in between, and turns all three axes toward the pose.
#pragma once

#include "world/RotationalBundle.h"

namespace vesk::tyr3::world
{
class LandingGearTemplate;

class LandingGear final : public RotationalBundle
{
public:
    explicit LandingGear(LandingGearTemplate* objectTemplate);

    // As every rotating part; the sound starts silent.
    void init() override;
    void update(float dt, u32 mode) override;
    // The gear drives its sound in update: part 0 of the first member retracts, part 1
    // extends, each only while the gear moves that way.
    void updateSound() override {}

    bool isRetracted() const { return gearRetracted; }
    // Whether the last update turned the gear.
    bool isMoving() const { return moving; }

protected:
    ~LandingGear() override = default;

private:
    LandingGearTemplate* gearTemplate;
    bool gearRetracted = false;
    bool moving = false;
    Vec3 previousRotation;
};

static_assert(sizeof(LandingGear) <= WorldObjectBlockSize);
} // namespace vesk::tyr3::world
