/*
 * Decides on the server who owns a control point and passes that on to its spawn group and object
 * spawners. Each update sorts the players inside the radius into owners and attackers, and from
 * that mix holds the point, drains it through runLoss or counts down a capture. Two countdowns
 * carry the progress between updates, and most interruptions refill them. setTeam changes only the
 * owner, the announcement and the geometry, so activate or deactivate has to follow it for the
 * group and spawners to learn of the new team.
 */
#include "game/rules/ControlPoint.h"

#include "foundation/Log.h"
#include "game/Game.h"
#include "game/KVSpawnPointManager.h"
#include "game/classes/GameObjectHelpers.h"
#include "game/rules/ObjectSpawner.h"
#include "game/rules/RuleObjectGame.h"
#include "world/IObjectManager.h"
#include "world/NetworkableInfoManager.h"
#include "world/PlayerControl.h"

#include <new>

namespace kv::game
{
using namespace vesk::tyr3;
using world::ObjectFlags::HasFrameUpdate;
using world::ObjectFlags::HasUpdate;
using world::ObjectFlags::IsVisible;

namespace
{
// In the nobody-inside rule the all-ones value counts like 0.
constexpr u32 AnyTeam = 0xFFFFFFFFu;
} // namespace

// ---- template

IObject* ControlPointTemplate::createObject()
{
    return new (std::nothrow) KVControlPoint(this);
}

// ---- construction

KVControlPoint::KVControlPoint(ControlPointTemplate* t)
    : AnimatedBundle(t), pointTemplate(t), loseControlTimer(t->timeToLoseControl),
      getControlTimer(t->timeToGetControl), team(t->team)
{
    // Update flags are requested only on the server, where the capture rules run; update() checks
    // for the server again.
    if (ruleObjectGame().isServer())
        setFlags(HasUpdate | HasFrameUpdate, IsVisible);
    else
        setFlags(0, IsVisible);
}

KVControlPoint* KVControlPoint::from(IObject* o)
{
    return templateClassIdOf(o) == ClassIds::ControlPoint ? static_cast<KVControlPoint*>(o) : nullptr;
}

void KVControlPoint::init()
{
    AnimatedBundle::init();
    if (world::IObjectManager* m = world::objectManager()) controlPointId = m->addControlPoint(this);
    applyTeamGeometry();
    // A point without an owner keeps its initial values, Neutral and inactive, and leaves its
    // group and spawners untouched.
    if (team == 0) return;
    state = Held;
    resetTimers();
    activate();
}

void KVControlPoint::createNetworkable()
{
    if (!world::createObjectNetworkable(this, world::NetworkableClassId::ControlPoint))
        KV_LOG_ERROR << "Failed to create ControlPointNetworkable";
}

// ---- owner, activity and look

void KVControlPoint::setTeam(i32 newTeam)
{
    if (pointTemplate->unableToChangeTeam) return;
    // team still holds the old owner here, so the announcement has to come before the assignment.
    if (ruleObjectGame().getState() == GameState::Playing)
        ruleObjectGame().announceControlPointCapture(team, newTeam, controlPointId);
    team = newTeam;
    applyTeamGeometry();
}

void KVControlPoint::activate()
{
    // The rules call this on every update of a held point, and this test keeps the group and
    // spawners from being set each time. It also means that a new team is not handed on while the
    // point is already active.
    if (active) return;
    active = true;
    switchGroupAndSpawners(true);
}

void KVControlPoint::deactivate()
{
    if (!active) return;
    active = false;
    switchGroupAndSpawners(false);
}

void KVControlPoint::switchGroupAndSpawners(bool on)
{
    KVSpawnPointManager* manager = getSpawnPointManager();
    if (!manager) return;
    if (pointTemplate->spawnGroupId != -1)
        if (SpawnGroup* group = manager->getGroup(u32(pointTemplate->spawnGroupId)))
            group->setTeam(on ? team : 0);
    if (pointTemplate->objectSpawnerId == -1) return;
    std::vector<IObject*>* spawners = manager->getObjectSpawners(u32(pointTemplate->objectSpawnerId));
    if (!spawners) return;
    for (IObject* o : *spawners)
        if (KVObjectSpawner* spawner = KVObjectSpawner::from(o))
        {
            // Unlike the group, which falls to team 0, a spawner being switched off still gets the
            // point's current team.
            spawner->setTeam(u32(team));
            spawner->setActive(on);
        }
}

void KVControlPoint::applyTeamGeometry()
{
    IObject* child = getFirstChild();
    auto* bundle =
        child ? interfaceCast<world::IAnimatedBundle>(child->queryInterface(world::IAnimatedBundle::IID))
              : nullptr;
    if (!bundle) return;
    const auto& geometries = pointTemplate->getTeamGeometry();
    auto found = geometries.find(team);
    bundle->setGeometry(found == geometries.end() ? std::string() : found->second);
}

void KVControlPoint::resetTimers()
{
    loseControlTimer = pointTemplate->timeToLoseControl;
    getControlTimer = pointTemplate->timeToGetControl;
}

// Writes team directly, so a restart is not announced and works even when the template forbids
// changes of owner. It also bypasses activate and deactivate, which would return early if the flag
// already matched and leave the group with the team of the last round.
void KVControlPoint::reset()
{
    resetTimers();
    team = pointTemplate->team;
    capturingTeam = 0;
    applyTeamGeometry();
    const bool held = team != 0;
    state = held ? Held : Neutral;
    active = held;
    switchGroupAndSpawners(held);
}

// ---- the capture rules

bool KVControlPoint::takeableBy(i32 attackers) const
{
    const u32 only = pointTemplate->onlyTakeableByTeam;
    return only == 0 || only == u32(attackers);
}

bool KVControlPoint::isInside(IPlayer* player)
{
    IObject* body = player && player->isSpawned() ? player->getVehicle() : nullptr;
    if (!body) return false;
    // The distance is in three dimensions and the edge counts as inside. With a radius of 10, a
    // body 8 away and 7 higher is about 10.6 away and outside.
    return (*body->getAbsolutePosition() - *getAbsolutePosition()).length() <= pointTemplate->radius;
}

void KVControlPoint::runLoss(f32 dt, bool allowed, bool needsBeingLost)
{
    // The fall to neutral comes one update after the timer runs out: 0.05 left and a dt of 0.1
    // gives -0.05 and BeingLost, and the next call takes the owner away. When not allowed, timer
    // and state stay frozen. With a loss time of 0 the first part is skipped, so needsBeingLost
    // keeps a Held point from falling at once.
    if (loseControlTimer > 0.0f)
    {
        if (!allowed) return;
        loseControlTimer -= dt;
        state = BeingLost;
        if (pointTemplate->disableWhenLosingControl)
            deactivate();
        else
            activate();
        return;
    }
    if (!allowed || (needsBeingLost && state != BeingLost)) return;
    state = Neutral;
    // The owner is cleared first, so that deactivate passes team 0 to the spawners.
    setTeam(0);
    deactivate();
}

void KVControlPoint::reportCapturers(i32 capturers)
{
    world::IPlayerManager* players = world::playerManager();
    if (!players) return;
    for (IPlayer* p : players->getPlayers())
        if (p && p->getTeam() == capturers && isInside(p)) ruleObjectGame().scoreEvent(p, 1, nullptr, -1, -1);
}

void KVControlPoint::update(float dt, u32)
{
    RuleObjectGame& game = ruleObjectGame();
    if (!game.isServer() || game.getState() != GameState::Playing) return;
    world::IPlayerManager* players = world::playerManager();
    if (!players) return;

    bool ownersInside = false;
    i32 attackerTeam = 0;
    u32 attackerCount = 0;
    for (IPlayer* p : players->getPlayers())
    {
        if (!isInside(p)) continue;
        const i32 playerTeam = p->getTeam();
        // On a neutral point team is 0, so players of team 1 and team 2 both count as attackers.
        if (playerTeam == team)
        {
            ownersInside = true;
            continue;
        }
        // Two attacking teams inside: contested, nothing changes.
        if (attackerCount > 0 && playerTeam != attackerTeam) return;
        attackerTeam = playerTeam;
        ++attackerCount;
    }

    const ControlPointTemplate& t = *pointTemplate;
    if (ownersInside && attackerCount == 0)
    {
        state = Held;
        resetTimers();
        activate();
    }
    else if (ownersInside)
    {
        // Without this template setting an enemy cannot drain a point its owners stand in, but the
        // group and spawners are switched off while he is there.
        if (!t.loseControlWhenEnemyClose)
        {
            state = Held;
            resetTimers();
            deactivate();
        }
        else
            runLoss(dt, takeableBy(attackerTeam), true);
    }
    else if (attackerCount > 0 && team != 0)
        runLoss(dt, takeableBy(attackerTeam), false);
    else if (attackerCount > 0)
    {
        // Progress is all or nothing. If two players are needed and one leaves after 6 of 10
        // seconds, the timer goes back to 10; the same happens when the other team takes over the
        // attempt.
        if ((capturingTeam != 0 && capturingTeam != attackerTeam) || attackerCount < t.minNrToTakeControl)
        {
            capturingTeam = 0;
            resetTimers();
        }
        else if (getControlTimer > 0.0f)
        {
            if (!takeableBy(attackerTeam)) return;
            getControlTimer -= dt;
            state = BeingTaken;
            capturingTeam = attackerTeam;
        }
        else
        {
            if (takeableBy(attackerTeam))
            {
                state = Held;
                resetTimers();
                // The new owner must be set before activate, which hands the current team to the
                // group and spawners.
                setTeam(attackerTeam);
                activate();
            }
            reportCapturers(attackerTeam);
        }
    }
    else if (team == 0)
    {
        capturingTeam = 0;
        resetTimers();
    }
    else if (!t.loseControlWhenNotClose)
    {
        state = Held;
        resetTimers();
        activate();
    }
    else
    {
        // With nobody inside there is no attacking team to test, so a point reserved for one team,
        // say 2, does not drain by being left alone.
        const bool anyone = t.onlyTakeableByTeam == 0 || t.onlyTakeableByTeam == AnyTeam;
        runLoss(dt, anyone, true);
    }
}

// ---- the game server's round helpers

void resetControlPointsAndSpawners()
{
    world::IObjectManager* m = world::objectManager();
    if (!m) return;
    // Spawners first: a restarted spawner is active, and its point decides whether it stays so.
    for (auto& [id, o] : *m->getObjectSpawners())
        if (KVObjectSpawner* spawner = KVObjectSpawner::from(o)) spawner->reset();
    for (IObject* o : *m->getControlPoints())
        if (KVControlPoint* point = KVControlPoint::from(o)) point->reset();
}

void sumTeamAreaValues(u32& team1, u32& team2)
{
    team1 = team2 = 0;
    world::IObjectManager* m = world::objectManager();
    if (!m) return;
    for (IObject* o : *m->getControlPoints())
        if (KVControlPoint* point = KVControlPoint::from(o))
        {
            // An inactive point has the value 0, so one that is held but switched off adds
            // nothing: active points worth 10 and 20 give 30, and 10 once the second is off.
            if (point->getTeam() == 1) team1 += point->getTeam1Value();
            if (point->getTeam() == 2) team2 += point->getTeam2Value();
        }
}
} // namespace kv::game
