// The AI's event sink: shots, projectile hits and ends and kills of the game become danger
// events for the threatened bots, hit counts and strength sums in the memory of the bot that
// fired, and kill credits. The AI main object owns it; while it exists it is published as
// aiEventSink(), and its weapon-game hook (installed with it) and the AI's server hooks
// report to it.
//
//   if (IAIEventSink* sink = aiEventSink()) sink->onProjectileHit(projectile, struck);
//
// Main thread only.
#pragma once

#include "AIInterfaces/IAIEventSink.h"

#include <memory>

namespace vesk::tyr3::ai
{
class AiUnit;
class IBot;
class WeaponTemplate;
struct KnownEntry;

class AIEventSink final : public IAIEventSink
{
public:
    // Shots within this distance of a bot warn it.
    static constexpr f32 WarningShotDistance = 50.0f;
    // Shot lines passing within this distance of a bot warn it.
    static constexpr f32 ShotLineDistance = 10.0f;
    static constexpr u32 NoVictimKey = 0xFFFFFFFFu;

    // Installs a weapon-game hook that reports shots and projectile ends here and forwards
    // everything to the hook it replaces.
    AIEventSink();
    // Puts the replaced weapon-game hook back.
    ~AIEventSink() override;

    void onProjectileHit(world::IObject* projectile, world::IObject* hitObject) override;
    void onProjectileDetonated(world::IObject* projectile) override;
    void onProjectileFired(world::IObject* projectile) override;
    void onKill(world::IObject* victim, u32 unused, u32 killerId, i32 weaponTemplateId,
                const Vec3& unusedPosition) override;
    void notifyShotFired(const Vec3* firePosition, IPlayer* shooter) override;
    void notifyShotLine(IPlayer* shooter, AiUnit* shooterUnit, const Vec3* impact, u32 victimKey) override;
    // notifyShotFired for the unit the shooter controls and the shooter's team.
    void shotFiredBy(AiUnit* shooterUnit, i32 shooterTeam, const Vec3& firePosition);

    // What one shot of the weapon adds to the fired strength against a target of the combat
    // strength type: the strengths of that type and every heavier armour up to naval for
    // infantry to naval targets, the submarine strength for submarines, heavy and naval
    // armour and air for aircraft; 0 for another type.
    static f32 firedStrengthAgainst(const WeaponTemplate& weapon, i32 type);
    // Credits a kill with the weapon of the index: the kill strength grows by the strength
    // unless that would lift it above the fired strength. Indexes of 8 and more are ignored.
    static void creditKill(KnownEntry& entry, i32 weaponIndex, f32 strength);

    // The AI unit of a world object: that of its root parent; null without one.
    static AiUnit* unitOf(world::IObject* object);
    // The bot of a unit while it is not disabled; null otherwise.
    static IBot* botOf(AiUnit* unit);

private:
    class WeaponHook;
    std::unique_ptr<WeaponHook> weaponHook;
};
} // namespace vesk::tyr3::ai
