/*
 * Turns stored player input into engine level, gear and sound. handleInput keeps the axis inputs,
 * update turns them into axis rotations, and the rotation's share of its limit becomes the
 * throttle. The level then chases that throttle less the load which wheels or propeller reported
 * to the engine node since the last update. Two flags switched by handleMessage gate this: a
 * disabled engine takes no input and ignores a start message, and one that is not running has
 * level 0.
 */
#include "world/physics/Engine.h"

#include "foundation/Log.h"
#include "input/PlayerInputSnapshot.h"
#include "world/IArmor.h"
#include "world/NetworkableInfoManager.h"
#include "world/PlayerControl.h"
#include "world/physics/EnginePhysicsNode.h"
#include "world/physics/VehicleTemplates.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vesk::tyr3::world
{
namespace
{
bool gStartEngines = false;

// The engine level follows the throttle by this share of the difference per 1/30 s.
constexpr float LevelResponse = 0.05f;
constexpr float LevelStepsPerSecond = 30.0f;
} // namespace

bool getStartEngines()
{
    return gStartEngines;
}

void setStartEngines(bool on)
{
    gStartEngines = on;
}

// The flags already hold their initial values when the body runs, so the start message finds the
// engine not disabled and sets it running.
Engine::Engine(EngineTemplate* t) : RotationalBundle(t), engineTemplate(t)
{
    // Rockets and torpedoes run from the start.
    if (t && (t->getEngineType() & EngineType::AlwaysOnBit))
        Engine::handleMessage(VehicleMessage::StartEngines, 0);
}

bool Engine::damageFromArmor()
{
    IArmor* armor = findArmor();
    return armor && armor->isUpdatingHitPoints();
}

void Engine::handleInput(IPlayer*, const io::PlayerInputSnapshot* snapshot, float)
{
    if (!engineRunning || engineDisabled || !snapshot || !engineTemplate)
    {
        // Zeroed so that the last input is not held once the engine stops.
        for (int axis = 0; axis < 3; ++axis)
            setAxisInput(axis, 0.0f);
        return;
    }
    const RotationalBundleSettings& r = engineTemplate->getRotationSettings();
    for (int axis = 0; axis < 3; ++axis)
    {
        const i32 n = r.inputOfAxis(axis);
        // The range is checked first because n indexes the snapshot; an axis with no valid input
        // reads as 0.
        const bool present = n >= 0 && n < NoPlayerInput && snapshot->isSet(u32(n));
        setAxisInput(axis, present ? snapshot->values[n] : 0.0f);
    }
}

void Engine::handleMessage(u32 message, u32 argument)
{
    RotationalBundle::handleMessage(message, argument);
    switch (message)
    {
    case VehicleMessage::StartEngines:
        if (!engineDisabled) engineRunning = true;
        break;
    case VehicleMessage::StopEngines:
        engineRunning = false;
        break;
    case ArmorMessage::Repaired:
    {
        if (damageFromArmor()) engineDisabled = false;
        // The nearest control object, counting the engine itself, decides alone: the engine
        // restarts only if that one is occupied.
        for (IObject* o = this; o; o = o->getParent())
            if (auto* control = queryInterfaceAs<IPlayerControlObject>(o))
            {
                if (control->isOccupied()) engineRunning = true;
                break;
            }
        break;
    }
    case ArmorMessage::Damaged:
    case ArmorMessage::Destroyed:
        engineRunning = false;
        // Other damage just stops the engine. This flag also blocks StartEngines, until a repair
        // that comes from the armour clears it.
        if (damageFromArmor()) engineDisabled = true;
        break;
    default:
        break;
    }
}

void Engine::createNetworkable()
{
    createObjectNetworkable(this, NetworkableClassId::Engine);
}

void Engine::update(float dt, u32)
{
    if (!engineTemplate) return;
    const RotationalBundleSettings& r = engineTemplate->getRotationSettings();
    const EngineSettings& s = engineTemplate->getEngineSettings();
    if (s.engineType & EngineType::AlwaysOnBit) setAxisInput(2, 1.0f);
    if (!getParent()) return;
    for (int axis = 0; axis < 3; ++axis)
        if (r.maxSpeed[axis] != 0.0f) updateAxisRotation(engineTemplate, axis, dt);

    const Vec3& angle = getRotation();
    // Without a throttle range there is no throttle (the division would give no number).
    const float throttle = r.maxRotation.z != 0.0f ? angle.z / r.maxRotation.z : 0.0f;
    const float steering = r.maxRotation.x > 0.0f ? angle.x / r.maxRotation.x : 0.0f;

    physics::EnginePhysicsNode* node = physics::engineNodeOf(this);
    if (!node)
    {
        KV_LOG_ERROR << "No physicsNodeComp!";
        return;
    }
    // The timer falls from 1 to 0 over gearChangeTime seconds: a dt of 0.1 with a change time of
    // 0.5 takes off 0.2.
    if (node->gearChangeTimer > 0.0f && s.gearChangeTime > 0.0f)
        node->gearChangeTimer = std::max(node->gearChangeTimer - dt / s.gearChangeTime, 0.0f);
    else if (node->gearChangeTimer > 0.0f)
        node->gearChangeTimer = 0.0f; // no change time: gears change at once

    const float level = node->engineLevel;
    const float in = getInput().z;
    // True while the input opposes the present level by more than 0.1; frictionUpdate then gives
    // the wheels no drive.
    node->reversing = (in < -0.1f && level > 0.0f) || (in > 0.1f && level < 0.0f);

    float next = 0.0f;
    if (engineRunning)
    {
        const float step = LevelResponse * dt * LevelStepsPerSecond;
        // The level settles where 0.5 * level equals throttle less load: throttle 1 with load 0.6
        // tends to 0.8, and without load it stops at the 1.2 limit. From 0, a dt of 1/30 at full
        // throttle and no load gives 0.05.
        next = std::clamp(level + step * ((throttle - node->load) - 0.5f * level), -1.0f, 1.2f);
    }
    node->engineLevel = next;
    node->steeringShare = steering;

    // Each shift starts the change timer again; the next shift up waits for it.
    if (next > s.gearUp && node->gearChangeTimer == 0.0f && node->currentGear < s.numberOfGears)
    {
        ++node->currentGear;
        node->gearChangeTimer = 1.0f;
    }
    // Shifting down does not wait for the timer, so the gear can drop by one in each update.
    if (next < s.gearDown && node->currentGear > 1)
    {
        --node->currentGear;
        node->gearChangeTimer = 1.0f;
    }

    // Cleared only after the level has used the load, so the next samples start a fresh sum.
    node->previousLoad = node->load;
    node->load = 0.0f;
    node->loadSampleCount = 0.0f;
    updateSound();
}

void Engine::updateSound()
{
    if (!sound) return;
    // The networkable's audibility mark is set when it is made and never cleared: every
    // engine is audible.
    if (!engineRunning && !getStartEngines())
    {
        sound->stop();
        return;
    }
    physics::EnginePhysicsNode* node = physics::engineNodeOf(this);
    if (!node)
    {
        KV_LOG_ERROR << "No physicsNodeComp!";
        return;
    }
    sound->play();
    sound->setParameter(0, std::fabs(node->engineLevel));
    // The clamp makes climbing count as 0 and keeps asin in its domain. A forward y of -0.5, 30
    // degrees down, gives 1/3.
    const float down = std::clamp(-getAbsoluteMatrix()->rows[2].y, 0.0f, 1.0f);
    sound->setParameter(1, float(2.0 / std::numbers::pi) * std::asin(down));
    sound->attachToListener(shouldAttachSoundToListener());
}
} // namespace vesk::tyr3::world
