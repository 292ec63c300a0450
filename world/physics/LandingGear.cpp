/*
 * Picks the up or down target before the base class turns the part, then compares the rotation
 * with the one kept from the previous update to start or stop the sound parts.
 */
#include "world/physics/LandingGear.h"

#include "world/NullTerrain.h"
#include "world/ObjectTreeSearch.h"
#include "world/physics/EnginePhysicsNode.h"
#include "world/physics/VehicleTemplates.h"

#include <algorithm>

namespace vesk::tyr3::world
{
LandingGear::LandingGear(LandingGearTemplate* t) : RotationalBundle(t), gearTemplate(t)
{
    previousRotation = getRotation();
}

void LandingGear::update(float dt, u32 mode)
{
    if (!gearTemplate) return RotationalBundle::update(dt, mode);
    const LandingGearSettings& s = gearTemplate->getGearSettings();
    const Vec3 p = *getAbsolutePosition();
    geom::ITerrain& ground = geom::currentTerrainInterface();
    // The nearer surface counts: at p.y 50 over ground at 10 and water at 20, the height is 30.
    const float height = std::min(p.y - ground.getHeight(p.x, p.z), p.y - ground.getWaterLevel(p.x, p.z));

    // Without an engine node above, the input stays at the lowering limit, so height alone decides
    // whether the gear extends.
    float input = s.gearDownEngineInput;
    for (IObject* o = this; o; o = o->getParent())
    {
        if (objectClassId(o) != VehicleClassId::Engine) continue;
        if (physics::EnginePhysicsNode* engine = physics::engineNodeOf(o))
            input = engine->getEffectiveInput(0.0f);
        break;
    }
    if (height < s.gearDownHeight && input <= s.gearDownEngineInput) gearRetracted = false;
    if (height > s.gearUpHeight && input >= s.gearUpEngineInput) gearRetracted = true;
    for (int axis = 0; axis < 3; ++axis)
        setAxisInput(axis, gearRetracted ? 1.0f : -1.0f);
    RotationalBundle::update(dt, mode);
    // Belongs between the base update and the saving of previousRotation; anywhere else the
    // comparison would miss this update's turn.
    moving = !(getRotation() == previousRotation);
    if (sound && sound->hasMember(0))
    {
        constexpr u32 Retract = 0, Extend = 1;
        const u32 going = gearRetracted ? Retract : Extend;
        if (moving)
        {
            sound->startPart(0, going);
            sound->stopPart(0, going == Retract ? Extend : Retract);
        }
        else
            sound->stopPart(0, going);
    }
    previousRotation = getRotation();
}

void LandingGear::init()
{
    RotationalBundle::init();
    if (sound) sound->stop();
}
} // namespace vesk::tyr3::world
