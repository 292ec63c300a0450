// The AI's event sink as the game reaches it: shots, projectile hits and ends, and kills
// become danger events, hit counts and strength sums in the bots' memories. The AI main
// object owns the one sink; its base publishes it while it exists, and every reporter tests
// the pointer, so that nothing is reported while no AI runs.
//
//   if (IAIEventSink* sink = aiEventSink()) sink->onProjectileFired(projectile);
//
// Main thread only.
#pragma once

#include "foundation/MathTypes.h"
#include "foundation/Types.h"

namespace vesk::tyr3
{
class IPlayer;
}

namespace vesk::tyr3::world
{
class IObject;
}

namespace vesk::tyr3::ai
{
class AiUnit;

class IAIEventSink
{
public:
    IAIEventSink();
    virtual ~IAIEventSink();
    IAIEventSink(const IAIEventSink&) = delete;
    IAIEventSink& operator=(const IAIEventSink&) = delete;

    // A projectile hit an object (null: it ended without hitting one).
    virtual void onProjectileHit(world::IObject* projectile, world::IObject* hitObject) = 0;
    virtual void onProjectileDetonated(world::IObject* projectile) = 0;
    virtual void onProjectileFired(world::IObject* projectile) = 0;
    // A death: the victim, the killer's player id and the weapon's object-template id (-1:
    // none). The second and last arguments are not used.
    virtual void onKill(world::IObject* victim, u32 unused, u32 killerId, i32 weaponTemplateId,
                        const Vec3& unusedPosition) = 0;

    // A shot of the player from firePosition: the shooter's bookkeeping and the warning of
    // enemy bots near the shooter.
    virtual void notifyShotFired(const Vec3* firePosition, IPlayer* shooter) = 0;
    // A shot of the player's unit that went to impact: enemy bots near the line are warned.
    // victimKey is not used.
    virtual void notifyShotLine(IPlayer* shooter, AiUnit* shooterUnit, const Vec3* impact, u32 victimKey) = 0;
};

// The event sink; null while none exists.
IAIEventSink* aiEventSink();
} // namespace vesk::tyr3::ai
