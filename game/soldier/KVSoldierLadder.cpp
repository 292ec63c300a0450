// The soldier on ladders and in water: touching and grabbing a ladder, being held on it
// while climbing the way it looks, leaving it at the top, the bottom, into water or by a
// jump; starting and ending to swim by the water depth, floating, and a dead body afloat.
#include "game/classes/GameObjectHelpers.h"
#include "game/soldier/KVSoldier.h"
#include "game/soldier/SoldierInput.h"
#include "geom/animation/AnimationStateMachine.h"
#include "world/GeometryContracts.h"
#include "world/ICamera.h"
#include "world/NullTerrain.h"
#include "world/PhysicsInterfaces.h"
#include "world/physics/PhysicsNode.h"
#include "world/physics/ResponseComponent.h"

namespace kv::game
{
using namespace vesk::tyr3;
using namespace soldierinput;

namespace
{
// Materials 192 to 195, both ends included, make a touched object a ladder for touchLadder.
constexpr i32 FirstLadderMaterial = 192;
constexpr i32 LastLadderMaterial = 195;
// Marks that no sideways place on the ladder is chosen yet; getLadderAttachPoint then takes it
// from the position it is given.
constexpr float NoLadderOffset = -4711.0f;
constexpr float SideMargin = 0.4f;
constexpr float HoldDepth = -0.48f;
constexpr float GrabWaterLimit = 0.48f;
constexpr float FacingTest = 0.8f;
constexpr float TopEntryDrop = 2.0f;
constexpr float BottomZone = 1.6f;
constexpr float TopZone = 0.8f;
constexpr float WaterExit = 0.5f;
constexpr float TopExitLift = 2.0f;
constexpr float LeaveTimer = 1.0f;
constexpr float SwimStartDepth = 0.43f;
constexpr float SwimEndDepth = 0.35f;
constexpr float FloatDepth = 0.4f;
// The response physics flag held while the soldier climbs.
constexpr u8 ClimbingGrip = 4;

// Gives a pointer into the ladder's geometry, not a copy, and null for no ladder or one without
// geometry. Callers test for null before they use the box.
const BoundingBox* ladderBox(IObject* ladder)
{
    auto* g = ladder ? interfaceCast<geom::IGeometry>(
                           ladder->getComponent(world::ComponentId::Geometry, geom::IGeometry::IID))
                     : nullptr;
    return g ? &g->getBoundingBox() : nullptr;
}

// The point in the frame of the rigid transformation m.
Vec3 toLocal(const Mat4& m, const Vec3& p)
{
    Mat4 inverse;
    inverse.setInverseOrthonormal(m);
    Vec3 local;
    return inverse.transformPoint(p, local);
}

// Changes the one climbing bit and leaves the other grip flags as they are.
void setClimbingGrip(IObject* soldier, bool on)
{
    world::IResponsePhysics* response = world::physics::responseOf(soldier);
    if (!response) return;
    const u8 flags = response->getGripFlags();
    response->setGripFlags(u8(on ? flags | ClimbingGrip : flags & ~ClimbingGrip));
}

// Positive while the point is under the water surface, negative above it.
float waterAbove(const Vec3& p)
{
    return geom::currentTerrainInterface().getWaterLevel(p.x, p.z) - p.y;
}
} // namespace

// The soldier owns one reference to its ladder. The new one is taken before the old one is
// released, and setting the same ladder again returns early so that the count stays right.
void KVSoldier::setLadder(IObject* touched)
{
    if (touched == ladder) return;
    if (touched) touched->addRef();
    if (ladder) ladder->release();
    ladder = touched;
}

// Called from handleCollision. Only the first ladder touched counts, and a positive ladderContact
// means touched but not yet held; updateLadder turns it into a hold or drops it.
void KVSoldier::touchLadder(IObject* other, i32 material)
{
    if (ladder || !other || material < FirstLadderMaterial || material > LastLadderMaterial) return;
    setLadder(other);
    ladderContact = material;
}

Vec3 KVSoldier::getLadderAttachPoint(const Vec3& position, float& offset, IObject* onLadder)
{
    const BoundingBox* box = ladderBox(onLadder);
    if (!box) return Vec3();
    const Mat4& L = *onLadder->getAbsoluteMatrix();
    Vec3 local = toLocal(L, position);
    // Once chosen, the same offset is used again, so the soldier climbs in a straight line instead
    // of drifting sideways.
    if (offset != NoLadderOffset) local.x = offset;
    if (local.x < box->min.x + SideMargin)
        local.x = box->min.x + SideMargin;
    else if (local.x > box->max.x - SideMargin)
        local.x = box->max.x - SideMargin;
    if (offset == NoLadderOffset) offset = local.x;
    local.z = HoldDepth;
    Vec3 out;
    L.transformPoint(local, out);
    return out;
}

// The physics node and the object get the same matrix, so that neither is left at the old place.
void KVSoldier::placeAt(const Mat4& m)
{
    if (world::IPhysicsNode* node = world::physics::physicsNodeOf(this)) node->setAbsoluteTransformation(m);
    setAbsoluteMatrix(m);
}

// Gives the soldier the ladder's own axes. The shift is in world space and added after the attach
// point is found, so the clamping does not undo it. Needs a ladder.
void KVSoldier::holdOnLadder(const Vec3& from, const Vec3& shift)
{
    const Mat4& L = *ladder->getAbsoluteMatrix();
    Mat4 m = L;
    const Vec3 at = getLadderAttachPoint(from, ladderOffset, ladder) + shift;
    m.rows[3] = Vec4(at.x, at.y, at.z, 1.0f);
    placeAt(m);
}

// Runs early in handleInput. It may change the throttle and action in the snapshot, and it turns
// forward into the ladder's up axis while the ladder is held.
void KVSoldier::updateLadder(io::PlayerInputSnapshot& in, Vec3& forward)
{
    if (isSeated() || !geom::AnimationStateMachine::get()) return;
    float jump = small(inputValue(in, PIAction));
    bool leave = false;
    const i32 lower = channels[SoldierChannel::LowerBody].getCurrentState();
    // A state the template has no id for never matches.
    auto lowerIs = [&](i32 which)
    {
        const i32 id = soldierTemplate->stateIds[std::size_t(which)];
        return id >= 0 && lower == id;
    };
    if (!ladder)
        setClimbingGrip(this, false);
    else
    {
        float throttle = small(inputValue(in, PIThrottle));
        const bool server = gameServerInterface() != nullptr;
        if (!server)
        {
            // Clients climb by the states the server sends.
            if (ladderContact > 0)
            {
                // Here a touch is dropped together with its ladder; a ladder stays held only when
                // startClimbing has already cleared the contact.
                ladderContact = 0;
                setLadder(nullptr);
            }
        }
        else if (ladderContact > 0)
        {
            if (throttle > 0.0f)
            {
                const Mat4& L = *ladder->getAbsoluteMatrix();
                const Vec3 own = *getAbsolutePosition();
                const float d = L.rows[2].xyz().dot(forward);
                const bool dry = waterAbove(own) < GrabWaterLimit;
                const float origin = L.rows[3].y;
                // The ladder's origin tells the end: above the soldier it stands at the foot,
                // below it at the top. With the origin at 5, the soldier at 3 and d at 0.9 it
                // grabs from the foot; from the top it must look against the ladder's z axis.
                const bool fromFoot = origin > own.y && d > FacingTest;
                const bool fromTop = origin < own.y && d < -FacingTest;
                if (dry && (fromFoot || fromTop))
                {
                    // A contact of 0 with a ladder set means held, so the climbing block below
                    // runs in this same step.
                    ladderContact = 0;
                    setStates("Lb_ClimbLadder1", "Ub_ClimbLadder1");
                    upperBodyTwist = lookOffsetYaw = 0.0f;
                    setClimbingGrip(this, true);
                    if (fromTop) holdOnLadder(own - Vec3(0.0f, TopEntryDrop, 0.0f), Vec3());
                }
            }
            // A touch that did not become a grab lets go, so that a later contact can offer the
            // ladder again.
            if (ladderContact > 0) setLadder(nullptr);
        }
        else
            leave = lowerIs(SoldierStates::StopClimbing) || jump != 0.0f;

        if (ladder && ladderContact == 0)
        {
            // Repeated at each step, so a ladder that moves takes the soldier with it.
            holdOnLadder(*getAbsolutePosition(), Vec3());
            // The sign of the player's throttle is lost on purpose: backwards while looking up
            // also climbs up. Only at a pitch of exactly 0 does the given value stay.
            if (throttle != 0.0f)
            {
                // The soldier climbs the way it looks.
                if (aimPitch < 0.0f)
                    throttle = -1.0f;
                else if (aimPitch > 0.0f)
                    throttle = 1.0f;
            }
            const Mat4& L = *ladder->getAbsoluteMatrix();
            forward = L.rows[1].xyz();
            bool waterTest = true;
            if (server)
                if (const BoundingBox* box = ladderBox(ladder))
                {
                    // Height in the ladder's frame. For a box from 0 to 6, climbing down leaves
                    // below 1.6 and climbing up leaves above 5.2.
                    const float h = toLocal(L, *getAbsolutePosition()).y;
                    if (h < box->min.y + BottomZone && throttle < 0.0f)
                        leave = true;
                    else if (h > box->max.y - TopZone)
                    {
                        const bool exiting = lowerIs(SoldierStates::LbClimbLadderExit);
                        if (throttle > 0.0f && !exiting && !lowerIs(SoldierStates::StopClimbing))
                            leave = true;
                        if (exiting || lowerIs(SoldierStates::LbClimbLadderEnd1))
                        {
                            // The end and exit animations carry the soldier on upwards whatever
                            // the player presses.
                            throttle = 1.0f;
                            waterTest = false;
                        }
                    }
                }
            if (server && waterTest && throttle < 0.0f && waterAbove(*getAbsolutePosition()) > WaterExit)
                leave = true;
            // Written back because handleInput and the animation channels read the throttle from
            // the snapshot afterwards.
            setInput(in, PIThrottle, throttle);
        }
    }
    if (leave)
    {
        // stopClimbing may move the soldier, so forward is read after it. The jump is cleared, or
        // the press that left the ladder would also count as a jump from the ground.
        stopClimbing();
        forward = getAbsoluteMatrix()->rows[2].xyz();
        jump = 0.0f;
    }
    setInput(in, PIAction, jump);
    ladderContact = 0;
}

// Takes hold without the tests of updateLadder. Clearing the offset makes the hold start from
// where the soldier is now.
void KVSoldier::startClimbing()
{
    setClimbingGrip(this, true);
    ladderContact = 0;
    setStates(nullptr, "Ub_ClimbLadder1");
    if (!ladder) return;
    ladderOffset = NoLadderOffset;
    holdOnLadder(*getAbsolutePosition(), Vec3());
}

// The step over the top needs the ladder, so it comes before setLadder drops it. Near the top the
// soldier is put 2 higher and one length along the ladder's z axis.
void KVSoldier::stopClimbing()
{
    setClimbingGrip(this, false);
    if (const BoundingBox* box = ladderBox(ladder))
    {
        const Mat4& L = *ladder->getAbsoluteMatrix();
        if (toLocal(L, *getAbsolutePosition()).y > box->max.y - TopZone)
            holdOnLadder(*getAbsolutePosition() + Vec3(0.0f, TopExitLift, 0.0f), L.rows[2].xyz());
    }
    if (world::IPhysicsNode* node = world::physics::physicsNodeOf(getRootParent()))
        node->addForce(node->getAbsolutePosition(), Vec3(0.0f, -100.0f, 0.0f));
    // While this runs down in update, findPlatform takes the soldier as its own platform.
    ladderLeaveTimer = LeaveTimer;
    faceLook();
    setLadder(nullptr);
    ladderContact = 0;
    ladderOffset = NoLadderOffset;
}

// A ladder may belong to a larger object: the armor asked is that of its root parent, or the
// ladder's own when it has none.
void KVSoldier::checkLadderOwner()
{
    if (!ladder) return;
    IObject* root = ladder->getRootParent();
    world::IArmor* armor = armorOf(root ? root : ladder);
    if (!armor || !armor->hasBeenDestroyed()) return;
    stopClimbing();
}

void KVSoldier::updateSwimming(float)
{
    geom::ITerrain& terrain = geom::currentTerrainInterface();
    if (terrain.getWorldSizeX() == -1.0f) return;
    if (getLowerBodyFlags() & SoldierStateFlags::IsClimbing) return;
    const Vec3 p = *getAbsolutePosition();
    const float w = terrain.getWaterLevel(p.x, p.z);
    const float depth = std::max(0.0f, w - p.y);
    auto floatAt = [&]
    {
        Mat4 m = *getAbsoluteMatrix();
        m.rows[3].y = w - FloatDepth;
        placeAt(m);
    };
    if (isDead)
    {
        // A dead body is only lifted to the surface; above the water it is left alone.
        if (p.y < w) floatAt();
        return;
    }
    if (getLowerBodyFlags() & SoldierStateFlags::IsSwimming)
    {
        if (depth < SwimEndDepth)
            setStates("Lb_EndSwim", "Ub_EndSwim");
        else if (p.y < w)
            floatAt();
        return;
    }
    // A head under water starts the swim even where the depth at the soldier's origin is below
    // SwimStartDepth.
    auto* head = cameras.empty() ? nullptr : queryInterfaceAs<world::IObject>(cameras.front());
    const bool headUnder = head && head->getAbsolutePosition()->y < w;
    if (headUnder || depth > SwimStartDepth) setStates("Lb_StartSwim", "Ub_StartSwim");
}

// Must run before handleInput reads the action, or a swimmer could jump.
void KVSoldier::suppressJumpWhileSwimming(io::PlayerInputSnapshot& in)
{
    if (getLowerBodyFlags() & SoldierStateFlags::IsSwimming) zeroInput(in, PIAction);
}
} // namespace kv::game
