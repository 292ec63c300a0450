// How a soldier takes damage and healing: the hit animation and camera shake, the death
// animation chosen by its situation, its dead body settling on the ground or thrown by a
// blast, and the short window after leaving a vehicle in which it ignores the vehicle.
#include "foundation/Random.h"
#include "game/classes/GameObjectHelpers.h"
#include "game/items/KVItem.h"
#include "game/soldier/KVSoldier.h"
#include "game/soldier/SoldierFireArm.h"
#include "geom/animation/AnimationStateMachine.h"
#include "geom/collision/SkeletonCollisionMesh.h"
#include "sound/SoldierSound.h"
#include "world/IArmor.h"
#include "world/IObjectManager.h"
#include "world/PhysicsInterfaces.h"
#include "world/physics/PhysicsNode.h"
#include "world/physics/ResponseComponent.h"

#include <cmath>

namespace kv::game
{
using namespace vesk::tyr3;

namespace
{
// Places in the template's hit and die tables.
namespace Hit
{
// Chest entries come in pairs, front then behind, and the direction 0 or 1 is added: a crouching
// soldier hit from behind uses 3 + 1 = 4.
constexpr i32 UbLie = 0, UbChestCrouch = 3, UbChestStand = 7;
}
namespace Die
{
// Lower and upper entries of the chest deaths are pairs too: LbChestStand + 1 = 7 goes with
// UbChestStand + 1 = 9.
constexpr i32 LbLie = 0, UbLie = 1, LbChestCrouch = 2, UbChestCrouch = 4, LbChestStand = 6, UbChestStand = 8,
              LbParachute = 10, UbParachute = 11, LbSwim = 12, UbSwim = 13, LbSlow = 14, UbSlow = 15,
              LbHead = 16, UbHead = 17;
}

// Sound triggers of the soldier sound.
constexpr i32 SstHitDamage = 19;
constexpr i32 SstHealedByMedic = 22;

// The message that ends the ignore window, and the window.
constexpr u32 IgnoreTimerMessage = 21;
constexpr float IgnoreWindow = 2.0f;

// The square of a speed of 8, compared with a squared length so that no root is needed.
constexpr float ThrowSpeedSquared = 64.0f;
constexpr float ParachuteReleaseSpeed = 2.0f;
constexpr float GroundBlend = 0.7f;
} // namespace

// Turns the sign round: a change of -10 is damage of 10, and a positive change is healing. Going
// through handleDamage makes the reactions play as well.
void KVSoldier::changeHitPoints(float delta)
{
    handleDamage(-delta);
}

// The hit points change first, because reactToDamage reads the armor to tell a hit from a death.
void KVSoldier::handleDamage(float amount)
{
    if (isDead) return;
    Bundle::changeHitPoints(-amount);
    reactToDamage(amount);
}

// Changes no hit points itself. On the killing blow isDead is still false here; deathReaction sets
// it, so the death plays once.
void KVSoldier::reactToDamage(float amount)
{
    if (isDead) return;
    world::IArmor* armor = ownArmor();
    if (!armor) return;
    if (amount <= 0.0f)
    {
        // No sound at full hit points. The healing is already counted when handleDamage calls, so
        // the one that fills the last points is silent as well.
        if (armor->getHitPoints() == armor->getMaxHitPoints()) return;
        if (amount < 0.0f && soundPart && soldierSound)
            soldierSound->update(0.0f, soundPart, SstHealedByMedic);
        return;
    }
    // Without a known bone the hit counts as one from the front.
    i32 dir = 0, bone = -1;
    auto* hull = interfaceCast<geom::ISkeletonCollisionGeometry>(
        getComponent(world::ComponentId::Geometry, geom::ISkeletonCollisionGeometry::IID));
    if (hull)
    {
        u32 hitBone = u32(-1);
        Vec3 direction = hull->getLastHit(hitBone);
        if (i32(hitBone) >= 0)
        {
            bone = i32(hitBone);
            // A direction too short to normalize becomes zero; its dot product is then 0, which
            // also means the front.
            if (!normalizeWithinTolerance(direction)) direction = Vec3();
            // Travelling the way the soldier faces: the hit came from behind.
            dir = getAbsoluteMatrix()->rows[2].xyz().dot(direction) > 0.0f ? 1 : 0;
        }
    }
    // Any hit knocks the soldier off a ladder.
    if (ladder) stopClimbing();
    // Tested after the ladder is left, so a death on a ladder is not animated while the soldier is
    // still held there.
    if (armor->hasBeenDestroyed())
        deathReaction(dir, bone);
    else
        hitReaction(dir);
}

// The argument is a place in the template's stateIds, not a state id. A negative id is skipped.
void KVSoldier::setShake(i32 single)
{
    const i32 state = soldierTemplate->stateIds[std::size_t(single)];
    if (state >= 0) channels[SoldierChannel::CameraShake].setState(state);
}

// In first person a firearm that is busy keeps its own upper-body animation; in all other cases
// the state is set when its id is valid.
void KVSoldier::setUpperBodyIfReady(i32 state)
{
    if (firstPerson)
        if (IObject* item = heldItem())
            if (ISoldierFireArm* gun = soldierFireArmOf(item); gun && !gun->isReadyForAction()) return;
    if (state >= 0) setChannelState(SoldierChannel::UpperBody, state);
}

void KVSoldier::hitReaction(i32 dir)
{
    if (soundPart && soldierSound) soldierSound->update(0.0f, soundPart, SstHitDamage);
    setShake(SoldierStates::HitShake);
    const i32 lower = channels[SoldierChannel::LowerBody].getCurrentState();
    // A soldier thrown by a blast keeps its flight animation; the sound and the shake above still
    // play.
    if (lower >= 0 && (lower == soldierTemplate->stateIds[SoldierStates::LbExplosionForward] ||
                       lower == soldierTemplate->stateIds[SoldierStates::LbExplosionBackward]))
        return;
    const auto& hits = soldierTemplate->hitStateIds;
    switch (getPose())
    {
    case SoldierPose::Crouching:
        return setUpperBodyIfReady(hits[std::size_t(Hit::UbChestCrouch + dir)]);
    case SoldierPose::Lying:
        return setUpperBodyIfReady(hits[Hit::UbLie]);
    default:
        return setUpperBodyIfReady(hits[std::size_t(Hit::UbChestStand + dir)]);
    }
}

// The first situation that fits wins, so the order of the tests matters: seat, parachute,
// swimming, falling, then the pose. The head and slow deaths are reached only by a soldier that
// neither crouches nor lies.
void KVSoldier::deathReaction(i32 dir, i32 bone)
{
    setShake(SoldierStates::DieShake);
    if (world::IItem* item = itemOf(heldItem())) item->disable();
    isDead = true;
    const auto& die = soldierTemplate->dieStateIds;
    // Sets both halves at once, while lowerThenTested leaves the upper body to a busy first-person
    // firearm.
    auto both = [&](i32 lower, i32 upper)
    {
        setChannelState(SoldierChannel::LowerBody, die[std::size_t(lower)]);
        setChannelState(SoldierChannel::UpperBody, die[std::size_t(upper)]);
    };
    auto lowerThenTested = [&](i32 lower, i32 upper)
    {
        setChannelState(SoldierChannel::LowerBody, die[std::size_t(lower)]);
        setUpperBodyIfReady(die[std::size_t(upper)]);
    };
    // Flags and state are read before any death state is set, since setting one would change what
    // they tell.
    const u32 lowerFlags = getLowerBodyFlags();
    const i32 lowerState = channels[SoldierChannel::LowerBody].getCurrentState();
    const i32 fall = soldierTemplate->stateIds[SoldierStates::LbParachuteFall];
    // In the chain below, the test for a bone of 0 or more keeps an unknown bone from matching a
    // missing head bone. Of the remaining standing deaths one in four, when the low two bits of
    // the random number are 0, is the slow one.
    if (isSeated())
        setStates(nullptr, "Ub_DieInVehicle");
    else if (motionFlags & SoldierMotion::ParachuteOpen)
        lowerThenTested(Die::LbParachute, Die::UbParachute);
    else if (lowerFlags & SoldierStateFlags::IsSwimming)
        both(Die::LbSwim, Die::UbSwim);
    else if (fall >= 0 && lowerState == fall)
        setStates("Lb_DieHitGround", "Ub_DieHitGround");
    else if (const i32 pose = getPose(); pose == SoldierPose::Crouching)
        lowerThenTested(Die::LbChestCrouch + dir, Die::UbChestCrouch + dir);
    else if (pose == SoldierPose::Lying)
        lowerThenTested(Die::LbLie, Die::UbLie);
    else if (bone >= 0 && bone == soldierTemplate->headBoneIndex)
        both(Die::LbHead, Die::UbHead);
    else if ((crtRand() & 3) == 0)
        both(Die::LbSlow, Die::UbSlow);
    else
        lowerThenTested(Die::LbChestStand + dir, Die::UbChestStand + dir);
}

// Called by update at each step for a dead soldier out of a seat. The sideways drive is taken
// away, but its vertical part stays.
void KVSoldier::updateDeadBody()
{
    world::IPhysicsNode* node = world::physics::physicsNodeOf(this);
    if (!node) return;
    if (world::IResponsePhysics* response = world::physics::responseOf(this))
        response->setDriveVelocity(Vec3(0.0f, response->getDriveVelocity().y, 0.0f));
    node->setAngularVelocity(Vec3());

    // Settle on the ground.
    Mat4 m = node->getAbsoluteTransformation();
    Vec3 up = m.rows[1].xyz();
    // Takes 70 percent of the way to the ground normal. From (0, 1, 0) towards (0.6, 0.8, 0) this
    // gives (0.42, 0.86, 0), which orthonormalizeAxes then brings to unit length.
    up += (groundNormal - up) * GroundBlend;
    orthonormalizeAxes(m, up, m.rows[2].xyz());
    node->setAbsoluteTransformation(m);

    // With isDead set, closing the parachute plays the dead landing.
    if (!node->isDisabled() && (motionFlags & SoldierMotion::ParachuteOpen) &&
        std::fabs(node->getVelocity().y) < ParachuteReleaseSpeed)
        setParachuteOpen(false);

    // Thrown by something fast: fly face first along the motion, or backwards against it.
    if (motionFlags & SoldierMotion::ParachuteOpen) return;
    const i32 lower = channels[SoldierChannel::LowerBody].getCurrentState();
    // A body already in flight is not turned again at every step.
    if (lower >= 0 && (lower == soldierTemplate->stateIds[SoldierStates::LbExplosionForward] ||
                       lower == soldierTemplate->stateIds[SoldierStates::LbExplosionBackward]))
        return;
    Vec3 v = node->getVelocity();
    if (!(v.lengthSquared() > ThrowSpeedSquared)) return;
    normalizeWithinTolerance(v);
    Vec3 d = v;
    // The body is turned so that its own facing lies along the line of motion: flying the way it
    // looks it faces the motion, otherwise it faces straight away from it.
    if (v.dot(getAbsoluteMatrix()->rows[2].xyz()) > 0.0f)
        setStates("Lb_ExplosionForward", "Ub_ExplosionForward");
    else
    {
        setStates("Lb_ExplosionBackward", "Ub_ExplosionBackward");
        d = v * -1.0f;
    }
    Mat4 turned = *getAbsoluteMatrix();
    // When no valid axes can be built, the body keeps its old orientation.
    if (!orthonormalizeAxes(turned, turned.rows[1].xyz(), d)) return;
    node->setAbsoluteTransformation(turned);
    setAbsoluteMatrix(turned);
}

// The message comes back to this soldier after the window. Until the pointer changes,
// handleCollision answers contacts with this object early; here it is only stored, and no
// reference is added.
void KVSoldier::ignoreCollisionsWith(IObject* object)
{
    if (world::IObjectManager* manager = world::objectManager())
        manager->postMessage(this, IgnoreTimerMessage, IgnoreWindow);
    ignoredCollider = object;
}
} // namespace kv::game
