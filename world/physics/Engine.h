// world::Engine: the object an Engine template makes, a vehicle's motor control. Every
// frame it turns the throttle of the player in the vehicle into the level of its engine
// node, shifts the node's gears, and it starts and stops with the player entering and
// leaving (messages 4 and 5) and with heavy damage (19 and 20; 18 repairs). The throttle
// is the rotation of its third axis over that axis's limit; the first axis's is the
// steering share of a tank engine.
#pragma once

#include "world/RotationalBundle.h"

namespace vesk::tyr3::world
{
class EngineTemplate;

namespace VehicleMessage
{
constexpr u32 OperatorIn = 2;
constexpr u32 OperatorOut = 3;
constexpr u32 StartEngines = 4;
constexpr u32 StopEngines = 5;
} // namespace VehicleMessage

// Whether an Engine plays its sound while stopped (console "Sound.startEngines").
bool getStartEngines();
void setStartEngines(bool on);

class Engine final : public RotationalBundle
{
public:
    explicit Engine(EngineTemplate* objectTemplate);

    void update(float dt, u32 mode) override;
    // Throttle and steering from the snapshot while running; zero otherwise.
    void handleInput(IPlayer* player, const io::PlayerInputSnapshot* input, float dt) override;
    void handleMessage(u32 message, u32 argument) override;
    void createNetworkable() override;
    // While running (or with "Sound.startEngines"): parameter 0 the engine level, parameter
    // 1 how steeply the engine points down (0 level or climbing, 1 straight down).
    void updateSound() override;

    bool isRunning() const { return engineRunning; }
    bool isDisabled() const { return engineDisabled; }
    // A client's copy takes the flags its server sent.
    void setRunning(bool on) { engineRunning = on; }
    void setDisabled(bool on) { engineDisabled = on; }
    EngineTemplate* getEngineTemplate() const { return engineTemplate; }

protected:
    ~Engine() override = default;

private:
    // The armour nearest up the tree is changing its hit points now.
    bool damageFromArmor();

    EngineTemplate* engineTemplate;
    bool engineRunning = false;
    bool engineDisabled = false;
};

static_assert(sizeof(Engine) <= WorldObjectBlockSize);
} // namespace vesk::tyr3::world
