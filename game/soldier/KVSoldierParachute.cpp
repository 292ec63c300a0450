// The soldier falling from a height: the fall it starts when it drops fast, the landings
// with and without the parachute, and the push forwards while it falls or sinks under it.
// Opening and closing the parachute itself is in KVSoldierRecoil.cpp.
#include "game/soldier/KVSoldier.h"
#include "game/soldier/SoldierInput.h"
#include "world/NullTerrain.h"
#include "world/PhysicsInterfaces.h"
#include "world/physics/PhysicsNode.h"

#include <cmath>

namespace kv::game
{
using namespace vesk::tyr3;

namespace
{
constexpr float FallingSpeed = -8.0f;
constexpr float FallingHeight = 10.0f;
constexpr float LandingSpeed = 2.0f;
} // namespace

void KVSoldier::checkFalling()
{
    world::IPhysicsNode* node = world::physics::physicsNodeOf(this);
    if (!node || (motionFlags & SoldierMotion::ParachuteOpen)) return;
    const i32 fall = soldierTemplate->stateIds[SoldierStates::LbParachuteFall];
    if (!(node->getVelocity().y < FallingSpeed) ||
        channels[SoldierChannel::LowerBody].getCurrentState() == fall)
        return;
    const Vec3 p = *getAbsolutePosition();
    if (!(p.y - geom::currentTerrainInterface().getHeight(p.x, p.z) > FallingHeight)) return;
    // An id the machine lacked when the template was made is skipped.
    if (fall >= 0) setChannelState(SoldierChannel::LowerBody, fall);
    const i32 upper = soldierTemplate->stateIds[SoldierStates::UbParachuteFall];
    if (upper >= 0) setChannelState(SoldierChannel::UpperBody, upper);
}

void KVSoldier::checkLanding()
{
    world::IPhysicsNode* node = world::physics::physicsNodeOf(this);
    if (!node) return;
    const bool slow = std::fabs(node->getVelocity().y) < LandingSpeed;
    if (motionFlags & SoldierMotion::ParachuteOpen)
    {
        // The local player's own soldier and the server decide; other copies wait for
        // the state they receive.
        if (!firstPerson && !soldierinput::gameServerInterface()) return;
        motionFlags &= u16(~SoldierMotion::OnGround);
        if (slow) setParachuteOpen(false);
        return;
    }
    const i32 fall = soldierTemplate->stateIds[SoldierStates::LbParachuteFall];
    if (slow && fall >= 0 && channels[SoldierChannel::LowerBody].getCurrentState() == fall)
        setStates("Lb_ParachuteHitGround", "Ub_ParachuteHitGround");
}

void KVSoldier::pushUnderParachute()
{
    world::IPhysicsNode* node = world::physics::physicsNodeOf(this);
    if (!node) return;
    const i32 fall = soldierTemplate->stateIds[SoldierStates::LbParachuteFall];
    const bool falling = fall >= 0 && channels[SoldierChannel::LowerBody].getCurrentState() == fall;
    if (!(motionFlags & SoldierMotion::ParachuteOpen) && !falling) return;
    if (soldierTemplate->parachuteSpeed == 0.0f) return;
    node->addForce(node->getAbsolutePosition(),
                   getAbsoluteMatrix()->rows[2].xyz() * soldierTemplate->parachuteSpeed);
}
} // namespace kv::game
