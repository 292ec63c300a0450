// Control points (template type "ControlPoint", class 38053): the places the two teams
// fight over. On the game server, while the round is playing, a team takes a neutral
// point by keeping enough players inside its radius alone for timeToGetControl seconds,
// and a held point is lost after timeToLoseControl seconds of enemies close (or, when the
// template says so, of nobody close). An active point hands its spawn group and the
// object spawners of its objectSpawnerId to its team; the HUD is told of every new owner
// and its capturers score. The point shows the geometry its template gives its team.
//
//   ObjectTemplate.create ControlPoint yard
//   ObjectTemplate.spawnGroupId 3
//   ObjectTemplate.objectSpawnerId 3
//   ObjectTemplate.setTeamGeometry 1 flag_team1
//   Object.create yard
#pragma once

#include "game/animated/AnimatedBundle.h"
#include "game/rules/GameRuleTemplates.h"

namespace kv::game
{
using vesk::tyr3::world::IObject;

class KVControlPoint final : public vesk::tyr3::world::AnimatedBundle
{
public:
    // Capture states.
    static constexpr i32 Neutral = 1;
    static constexpr i32 BeingLost = 2;
    static constexpr i32 BeingTaken = 3;
    static constexpr i32 Held = 4;

    explicit KVControlPoint(ControlPointTemplate* t);

    // The control point of o's class, or null.
    static KVControlPoint* from(IObject* o);

    // Enters the object manager's control point list, shows the team's geometry and
    // switches on a point that starts with an owner.
    void init() override;
    // The capture rules, on the server while the round plays.
    void update(float dt, u32 mode) override;
    // The ControlPointNetworkable, when the template names a networkable info.
    void createNetworkable() override;

    // Nothing when the template forbids a change; the HUD hears of it while playing.
    void setTeam(i32 newTeam);
    // The spawn group and the linked spawners serve the point's team.
    void activate();
    // The spawn group goes to team 0, the linked spawners are switched off.
    void deactivate();
    // The round restart: template team and times, the group and spawners switched to match.
    void reset();

    u32 getTeam1Value() const { return active ? pointTemplate->areaValueTeam1 : 0; }
    u32 getTeam2Value() const { return active ? pointTemplate->areaValueTeam2 : 0; }
    f32 getRadius() const { return pointTemplate->radius; }
    i32 getTeam() const { return team; }
    bool isActive() const { return active; }
    // Written by the networkable on a client.
    void setActiveFlag(bool on) { active = on; }
    i32 getState() const { return state; }
    i32 getCapturingTeam() const { return capturingTeam; }
    f32 getGetControlTimer() const { return getControlTimer; }
    f32 getLoseControlTimer() const { return loseControlTimer; }
    i32 getControlPointId() const { return controlPointId; }
    ControlPointTemplate* getPointTemplate() const { return pointTemplate; }

protected:
    ~KVControlPoint() override = default;

private:
    void resetTimers();
    // The effects of activate (on) or deactivate, whatever the active flag says.
    void switchGroupAndSpawners(bool on);
    void applyTeamGeometry();
    // Whether the template lets team take or drain the point.
    bool takeableBy(i32 attackers) const;
    // The loss while the timer runs; at or below 0 the fall to neutral when allowed.
    void runLoss(f32 dt, bool allowed, bool needsBeingLost);
    // Every alive player of the team inside the radius scores a capture.
    void reportCapturers(i32 capturers);
    bool isInside(vesk::tyr3::IPlayer* player);

    ControlPointTemplate* pointTemplate;
    f32 loseControlTimer;
    f32 getControlTimer;
    i32 capturingTeam = 0;
    i32 team;
    bool active = false;
    i32 state = Neutral;
    i32 controlPointId = -1;
};

static_assert(sizeof(KVControlPoint) <= vesk::tyr3::world::WorldObjectBlockSize);

// The game server's round restart of every control point and every object spawner.
void resetControlPointsAndSpawners();
// The area values of the points team 1 and team 2 hold.
void sumTeamAreaValues(u32& team1, u32& team2);
} // namespace kv::game
