// The soldier's stances and body animation: input handling (stances, jumping, walking,
// strafing, turning, twisting and aiming), the animation update of its channels, the
// per-frame update that keeps it upright and places its camera, its collisions and
// taking a seat.
#include "foundation/Log.h"
#include "foundation/Random.h"
#include "foundation/StringHelpers.h"
#include "game/Game.h"
#include "game/animated/AnimatedBundle.h"
#include "game/classes/GameObjectHelpers.h"
#include "game/classes/GameTemplates.h"
#include "game/items/KVItem.h"
#include "game/soldier/KVSoldier.h"
#include "game/soldier/SoldierFireArm.h"
#include "game/soldier/SoldierInput.h"
#include "game/weapons/KVFireArms.h"
#include "game/weapons/KVHandFireArms.h"
#include "geom/animation/AnimationStateMachine.h"
#include "geom/animation/Skeleton.h"
#include "geom/collision/SkeletonCollisionMesh.h"
#include "input/InputDevice.h"
#include "input/InputVocabulary.h"
#include "io/InputDeviceManager.h"
#include "sound/SoldierSound.h"
#include "sound/SoundInstance.h"
#include "sound/SoundPatchGroup.h"
#include "world/ICamera.h"
#include "world/NullTerrain.h"
#include "world/PhysicsInterfaces.h"
#include "world/physics/PhysicsNode.h"
#include "world/physics/ResponseComponent.h"
#include "world/physics/ResponsePhysics.h"

#include <algorithm>
#include <cmath>

namespace kv::game
{
using namespace vesk::tyr3;
using io::PlayerInputSnapshot;
using namespace soldierinput;

// Null without a game or when the game has no server interface, so the callers use it as the test
// for being the server.
IBase* soldierinput::gameServerInterface()
{
    IGame* game = currentGameObject();
    return game ? game->queryInterface(GameServerIID) : nullptr;
}

namespace
{
constexpr i32 SoundTriggerJump = 4;
} // namespace

// The upper body's trigger wins. The legs are asked only when it is 0 and the soldier has no
// parent, so a seated one makes no leg sounds.
i32 KVSoldier::soundTrigger()
{
    const i32 upper = channels[1].getSoundTrigger();
    if (upper == 0 && !getParent()) return channels[0].getSoundTrigger();
    return upper;
}

// Each half is independent: a null name leaves its channel alone, and so does a name the state
// machine does not know.
void KVSoldier::setStates(const char* lower, const char* upper)
{
    geom::AnimationStateMachine* machine = geom::AnimationStateMachine::get();
    if (!machine) return;
    if (lower)
        if (const i32 l = machine->getStateId(lower); l >= 0) setChannelState(0, l);
    if (!upper) return;
    if (const i32 u = machine->getStateId(upper); u >= 0) setChannelState(1, u);
}

void KVSoldier::setStatePair(const char* lower, const char* upper)
{
    // In first person the upper body follows only with a held firearm that can fire.
    KVFireArms* gun = firstPerson ? KVFireArms::from(heldItem()) : nullptr;
    setStates(lower, !firstPerson || (gun && gun->canFire()) ? upper : nullptr);
}

// The flags f were read at the start of the step, so crouch and lie pressed together are judged by
// the same stance. Crouch does nothing for a soldier already crouching, while lie works as a
// toggle: from lying it stands up.
void KVSoldier::changeStance(const PlayerInputSnapshot& input, u32 f, float throttle)
{
    using namespace SoldierStateFlags;
    if (input.isSet(PICrouch) && input.values[PICrouch] != 0.0f)
    {
        if (!(f & (IsSwimming | IsClimbing | IsCrouching | IsLying)))
            setStatePair("Lb_StandToCrouch", "Ub_StandToCrouch");
        else if (f & IsLying)
            setStatePair("Lb_LieToCrouch", "Ub_LieToCrouch");
    }
    if (input.isSet(PILie) && input.values[PILie] != 0.0f)
    {
        if (f & IsCrouching)
            setStatePair("Lb_CrouchToLie", "Ub_CrouchToLie");
        else if (f & IsLying)
            setStatePair("Lb_LieToStand", "Ub_LieToStand");
        else if (!(f & (IsSwimming | IsClimbing)))
        {
            float forwardFactor = 1.0f, turn = 1.0f, strafe = 1.0f;
            // Running forwards means the legs' factor times the throttle is above 0; standing
            // still or backing up uses the plain animation.
            channels[0].getStateVec3(forwardFactor, turn, strafe);
            if (forwardFactor * throttle > 0.0f)
                setStatePair("Lb_RunStandToLie", "Ub_RunStandToLie");
            else
                setStatePair("Lb_StandToLie", "Ub_StandToLie");
        }
    }
}

// The order of steps matters here. The ladder and the other helpers first change a copy of the
// input, then look and twist are worked out, then the channels turn input into speeds, and only
// then are the body turned and the velocity set.
void KVSoldier::handleInput(IPlayer*, const PlayerInputSnapshot* input, float dt)
{
    world::IPhysicsNode* node = world::physics::physicsNodeOf(this);
    if (!node || !input) return;
    const bool seated = isSeated();
    // Done before the test for death, so a dead soldier stops spinning as well.
    node->setAngularVelocity(Vec3());
    const u32 f = getLowerBodyFlags();
    if (isDead) return;
    using namespace SoldierStateFlags;

    // Everything below edits this copy; lastInput keeps the input as it came.
    PlayerInputSnapshot in = *input;
    lastInput = *input;
    Vec3 forward = getAbsoluteMatrix()->rows[2].xyz();
    // Runs before onLadder is read, because it may grab or drop the ladder in this very step.
    updateLadder(in, forward);
    const bool onLadder = ladder != nullptr;
    suppressJumpWhileSwimming(in);
    // A seat whose state locks the free look takes neither look nor yaw input.
    if (seated && (f & LockFreeLook))
    {
        zeroInput(in, PIMouseLookX);
        zeroInput(in, PIYaw);
    }
    if (motionFlags & SoldierMotion::ParachuteOpen)
    {
        zeroInput(in, PIThrottle);
        zeroInput(in, PIYaw);
    }
    float strafe = sane(std::clamp(inputValue(in, PIYaw), -1.0f, 1.0f));
    float throttle = sane(std::clamp(inputValue(in, PIThrottle), -1.0f, 1.0f));
    float lookX = sane(inputValue(in, PIMouseLookX));
    float lookY = sane(inputValue(in, PIMouseLookY));
    float jump = inputValue(in, PIAction);
    // Jumping needs a ground contact reported since the last step, an upright stance and no jump
    // sound trigger already active, so a held key does not jump twice.
    if ((f & (IsCrouching | IsLying)) || !(motionFlags & SoldierMotion::OnGround) ||
        soundTrigger() == SoundTriggerJump)
        jump = 0.0f;
    checkFalling();
    // A crawling soldier that is not in first person neither fires nor reloads.
    if ((f & IsLying) && !firstPerson && throttle != 0.0f)
    {
        zeroInput(in, PIFire);
        zeroInput(in, PIReload);
    }
    if (IObject* item = seated ? nullptr : heldItem())
    {
        if (!itemOf(item)) KV_LOG_ERROR << "item null";
        ISoldierFireArm* gun = soldierFireArmOf(item);
        // Steps that are run again must not fire the same shot once more.
        if ((item->flags & world::ObjectFlags::IsDisabled) || (gun && !gun->isReadyForAction()) ||
            isResimulating)
            zeroInput(in, PIFire);
        const KVFireArmsTemplate* weapon = fireArmsTemplateOf(item);
        if (gun && weapon && gun->isZoomed())
        {
            // A zoomFov of 0.5 halves the look input, which makes the zoomed aim finer.
            lookX *= weapon->zoomFov;
            lookY *= weapon->zoomFov;
        }
        // The kick is added after the zoom scaling, so zooming does not weaken it. Both axes are
        // read before the count goes down, and so use the same entry of the curve.
        if (recoilFrames > 0)
        {
            lookX += getRecoilKickLeftRight();
            lookY += getRecoilKickUp();
            // recoilKick may already have reset the count to 0; the maximum keeps it from going
            // negative.
            recoilFrames = std::max(0, recoilFrames - 1);
        }
        // An empty firearm that asks for it gives way to an item that can be used.
        if (gun && weapon && weapon->changeWeaponWhenNoAmmo && gun->getTotalAmmo() == 0) selectUsableItem();
    }

    float twistLeft = soldierTemplate->turnLeftRightAngle[0],
          twistRight = soldierTemplate->turnLeftRightAngle[1];
    float lookLimit = 30.0f;
    // In a seat the soldier twists and looks only 60 percent as far: the look limit drops from 30
    // to 18.
    if (seated)
    {
        twistLeft *= 0.6f;
        twistRight *= 0.6f;
        lookLimit = 18.0f;
    }
    else
    {
        // No stance changes while falling or under the parachute.
        const i32 parachuteFall = soldierTemplate->stateIds[SoldierStates::LbParachuteFall];
        const bool falling = parachuteFall >= 0 && channels[0].getCurrentState() == parachuteFall;
        if (!(motionFlags & SoldierMotion::ParachuteOpen) && !falling) changeStance(in, f, throttle);
        // The channels read the action from the snapshot, so it is cleared in the air to keep them
        // from starting a jump.
        if (!(motionFlags & SoldierMotion::OnGround)) zeroInput(in, PIAction);
    }

    // The twist is counted in units that are multiplied by 3 for the rotation: a lookX of 0.1 at a
    // dt of 0.1 gives a step of 0.3, which turns the view by 0.9 degrees.
    float yawStep = 30.0f * lookX * dt;
    upperBodyTwist -= yawStep;
    const float fire = inputValue(in, PIFire);
    // While idle or turning without firing, the look offset runs ahead of the twist by twice the
    // step. Otherwise firing clears it at once, and walking straight lets it drift back.
    if (fire == 0.0f && ((throttle == 0.0f && strafe == 0.0f) || yawStep != 0.0f))
        lookOffsetYaw -= 2.0f * yawStep;
    else if (lookOffsetYaw != 0.0f)
    {
        if (fire != 0.0f)
            lookOffsetPitch = lookOffsetYaw = 0.0f;
        else
        {
            // At a dt of 0.02 the offset returns by 3 per step; the limits below stop it at 0
            // instead of passing it.
            const float back = 150.0f * dt;
            lookOffsetYaw = lookOffsetYaw > 0.0f ? std::max(0.0f, lookOffsetYaw - back)
                                                 : std::min(0.0f, lookOffsetYaw + back);
        }
    }
    lookOffsetYaw = std::clamp(lookOffsetYaw, -lookLimit, lookLimit);

    // Past a limit the twist is held there and the step is left for the body, so the legs turn
    // along. Within the limits a standing soldier turns only its upper body.
    if (upperBodyTwist > twistLeft)
        upperBodyTwist = twistLeft;
    else if (upperBodyTwist < -twistRight)
        upperBodyTwist = -twistRight;
    else
    {
        // Cleared before the channels are updated, so that the legs do not play a turn while the
        // body stays still.
        zeroInput(in, PIMouseLookX);
        if (throttle == 0.0f && strafe == 0.0f) yawStep = 0.0f;
    }

    // Each channel returns factors for throttle, turn and strafe. Only those of the legs, in row
    // 0, are used for the movement; the upper body is updated for its animation.
    float speeds[2][3] = {};
    channels[0].updateFromInput(in, speeds[0][0], speeds[0][1], speeds[0][2]);
    channels[1].updateFromInput(in, speeds[1][0], speeds[1][1], speeds[1][2]);
    throttle *= speeds[0][0];
    yawStep *= speeds[0][1];
    strafe *= speeds[0][2];

    const float upLimit = soldierTemplate->pointUpDownAngle[0] * (seated ? 0.4f : 1.0f);
    const float downLimit = soldierTemplate->pointUpDownAngle[1] * (seated ? 0.4f : 1.0f);
    const float pitchStep = 30.0f * lookY * dt;
    // Aiming up is positive and aiming down negative, so the down limit enters with its sign
    // turned.
    aimPitch = std::clamp(aimPitch - pitchStep, -downLimit, upLimit);

    Mat4 m = node->getAbsoluteTransformation();
    bool turned = false;
    if (yawStep != 0.0f)
    {
        m.rotateAroundAxis(m.rows[1].xyz(), 3.0f * yawStep);
        turned = true;
    }
    // On starting to walk the twist moves into the body. A twist of 10 turns the body by -30
    // degrees and becomes 0, and the view direction stays as it was because placeFirstCamera uses
    // the same factor.
    if ((strafe != 0.0f || throttle != 0.0f) && upperBodyTwist != 0.0f)
    {
        m.rotateAroundAxis(m.rows[1].xyz(), -3.0f * upperBodyTwist);
        upperBodyTwist = 0.0f;
        turned = true;
    }
    if (turned)
    {
        node->setAbsoluteTransformation(m);
        setAbsoluteMatrix(m);
    }
    if (fire == 0.0f) lookOffsetPitch -= 2.0f * pitchStep;
    lookOffsetPitch = std::clamp(lookOffsetPitch, -lookLimit, lookLimit);

    float speed = throttle * moveSpeedFactor;
    // Set by a contact with an obstacle and used up here, so the slowdown lasts only while
    // contacts go on.
    if (slowedDown)
    {
        speed *= soldierTemplate->slowDownMod;
        slowedDown = false;
    }
    Vec3 move = forward * speed;
    if (strafe != 0.0f)
    {
        // Moving diagonally is not faster than moving straight. With 4 forwards and 3 sideways the
        // length is 5, so the move is scaled by 4/5 to 3.2 and 2.4. Pure strafing has no such
        // limit.
        const float limit = move.length();
        move += getAbsoluteMatrix()->rows[0].xyz() * strafe;
        if (throttle != 0.0f && move.length() > limit && move.length() > 0.0f)
            move = move * (limit / move.length());
    }

    // On a ladder nothing pulls or pushes: the velocity is set below.
    node->setGravityModifier(onLadder ? 0.0f : 1.0f);
    if (!onLadder)
    {
        // The push follows the ground normal less half the walking velocity: standing still on
        // level ground it is 6.5 * 30 = 195 straight up. The move is then cleared, so that no
        // drive speed is set in the same step.
        if (jump != 0.0f)
        {
            node->addForce(node->getAbsolutePosition(), (groundNormal * 6.5f - move * 0.5f) * 30.0f);
            move = Vec3();
        }
        else if (!(motionFlags & SoldierMotion::OnGround))
            node->addForce(node->getAbsolutePosition(), move * 0.75f);
        // Swimming adds its own push, on top of the air push when the soldier has no ground.
        if (f & IsSwimming) node->addForce(node->getAbsolutePosition(), move * 5.0f);
    }

    // The low four bits hold the directions of movement and are built anew at each step.
    motionFlags &= vesk::tyr3::u16(~0xf);
    if (throttle > 0.0f)
        motionFlags |= SoldierMotion::Forward;
    else if (throttle < 0.0f)
        motionFlags |= SoldierMotion::Backward;
    if (strafe > 0.0f)
        motionFlags |= SoldierMotion::StrafeRight;
    else if (strafe < 0.0f)
        motionFlags |= SoldierMotion::StrafeLeft;
    // Lying without throttle counts as not moving, even while strafing.
    if ((f & IsLying) && throttle == 0.0f) motionFlags &= vesk::tyr3::u16(~0xf);

    // On a ladder the soldier moves exactly as it climbs.
    if (onLadder)
    {
        // forward is the ladder's up axis here, so the velocity runs along the ladder. The node is
        // woken because a sleeping body would not follow it.
        node->setVelocity(move);
        node->wakeUp();
    }
    else if (world::IResponsePhysics* response = world::physics::responseOf(this))
        response->setDriveVelocity(move);
    // The contact friction alone swings around the walking velocity from step to step: on
    // the ground the soldier takes it as its horizontal velocity too.
    if (!onLadder && (motionFlags & SoldierMotion::OnGround) && jump == 0.0f)
    {
        // The vertical speed is kept for slopes and falling. With no movement the node is not
        // woken, so a standing soldier can come to rest.
        const Vec3 v = node->getVelocity();
        node->setVelocity(Vec3(move.x, v.y, move.z));
        if (!(move == Vec3())) node->wakeUp();
    }
    // Cleared last, after all its uses above. handleCollision must set it again from a contact, or
    // the next input step treats the soldier as in the air.
    motionFlags &= vesk::tyr3::u16(~SoldierMotion::OnGround);
    // The held hand firearm's spread follows this step's input.
    if (KVHandFireArms* gun = isResimulating ? nullptr : KVHandFireArms::from(heldItem()))
        gun->updateDeviation(!onLadder && jump == 0.0f);
}

namespace
{
bool tweakingSwitch = false;

// Null when there is no device manager or no keyboard; animationTweakRate then gives 0.
io::IKeyboardDevice* systemKeyboard()
{
    io::InputDeviceManager* devices = io::inputDeviceManager();
    return devices ? queryInterfaceAs<io::IKeyboardDevice>(devices->getDevice(io::IDFKeyboard)) : nullptr;
}
} // namespace

bool animationTweakingEnabled()
{
    return tweakingSwitch;
}

void setAnimationTweakingEnabled(bool on)
{
    tweakingSwitch = on;
}

float animationTweakRate(io::IKeyboardDevice* keyboard)
{
    // The scan codes of F5 to F8.
    static constexpr std::pair<u32, float> Keys[] = {
        {0x3F, -1.0f}, {0x40, 1.0f}, {0x41, -3.0f}, {0x42, 3.0f}};
    // With several keys held the last one in the table wins: F5 together with F8 gives 3.
    float rate = 0.0f;
    if (keyboard)
        for (const auto& [key, keyRate] : Keys)
            if (keyboard->isKeyDown(key)) rate = keyRate;
    return rate;
}

// In first person only the upper body changes, in its second speed value; otherwise both channels
// change in the first.
void KVSoldier::tweakAnimationSpeeds(float rate, float dt)
{
    if (rate == 0.0f) return;
    const float delta = rate * dt;
    if (firstPerson)
        channels[1].adjustAnimationSpeeds(0.0f, delta);
    else
    {
        channels[0].adjustAnimationSpeeds(delta, 0.0f);
        channels[1].adjustAnimationSpeeds(delta, 0.0f);
    }
}

void KVSoldier::frameUpdate(float dt)
{
    // Comes before the early return, so the camera transform is computed for a disabled soldier
    // too.
    computeAnimationCameraTransform(dt);
    if (animationTweakingEnabled()) tweakAnimationSpeeds(animationTweakRate(systemKeyboard()), dt);
    if ((flags & world::ObjectFlags::IsDisabled) || !geom::AnimationStateMachine::get()) return;
    geom::AnimationStateMachine* machine = geom::AnimationStateMachine::get();
    // Speech takes one symbol at a time. One with a face state is shown for 0.1 seconds, while one
    // without leaves the timer run out, so the next follows in the next frame. After the last
    // symbol the face holds 0.5 seconds before it goes back to looking.
    if (!speechSymbols.empty())
    {
        faceTimer -= dt;
        if (faceTimer <= 0.0f)
        {
            const i32 symbol = speechSymbols.front();
            speechSymbols.pop_front();
            const i32 state = machine->getSpeakConnection(symbol & 0xFF);
            if (state >= 0)
            {
                setFacePartState(state);
                faceTimer = 0.1f;
            }
            if (speechSymbols.empty()) faceTimer = 0.5f;
        }
    }
    else if (faceTimer > 0.0f)
    {
        faceTimer -= dt;
        if (faceTimer <= 0.0f)
        {
            faceTimer = 0.0f;
            setFacePartState("FaceLook");
        }
    }
    // The upper body goes back to the aim of the legs' stance.
    const u32 lowerFlags = getLowerBodyFlags();
    channels[1].setDefaultState((lowerFlags & SoldierStateFlags::IsCrouching) ? soldierTemplate->ubCrouchState
                                : (lowerFlags & SoldierStateFlags::IsLying)
                                    ? soldierTemplate->ubLieState
                                    : soldierTemplate->ubStandAimState);
    IObject* item = heldItem();
    const std::string itemName = templateNameOf(item);
    // Both channels may name a face state, and the upper body, visited second, overrides the legs.
    i32 faceState = -1;
    i32 pendingWeaponState = -1;
    for (i32 c = 0; c < 2; ++c)
    {
        geom::AsmInstance& ch = channels[std::size_t(c)];
        if (const i32 face = ch.getOtherState(0); face >= 0) faceState = face;
        const i32 upper = channels[1].getCurrentState();
        // Remembers which upper-body state has already handed over its weapon state. It is
        // forgotten when the state changes, so entering that state again later plays it again.
        if (weaponStateSource != -1 && weaponStateSource != upper) weaponStateSource = -1;
        // Each upper-body state hands its weapon state to the item once.
        if (const i32 weapon = ch.getOtherState(1); weapon >= 0 && weaponStateSource != upper)
        {
            weaponStateSource = upper;
            pendingWeaponState = weapon;
        }
        // The upper body takes the legs' animation time, which keeps the halves in step; the legs
        // must be updated first for this.
        if (c == 1) ch.setStartTime(channels[0].getAnimationTime());
        const i32 slot = firstPerson ? geom::AsmFirstPersonSlot : 0;
        if (ch.update(dt, slot, itemName) && skeleton && c == 0)
            if (const geom::Skeleton* rest = soldierTemplate->getSkeleton())
                world::copyRestPose(*skeleton, *rest);
    }
    // While symbols are waiting, speech owns the face.
    if (faceState >= 0 && speechSymbols.empty()) setFacePartState(faceState);
    if (firstPerson && weaponStateSource != -1 && pendingWeaponState >= 0)
        if (auto* bundle = queryInterfaceAs<world::IAnimatedBundle>(item))
            bundle->playState(pendingWeaponState);
    updatePartVisibility();
    if (item) showHeldItem(item);
}

// frameUpdate calls this after the channels are updated, so the HideWeapon flag belongs to the
// state just reached. In first person hiding the weapon hides the soldier's own arms too.
void KVSoldier::showHeldItem(IObject* item)
{
    using world::ObjectFlags::IsVisible;
    world::IItem* part = itemOf(item);
    if (getLowerBodyFlags() & SoldierStateFlags::HideWeapon)
    {
        if (part) part->disable();
        if (firstPerson) setFlags(0, IsVisible);
        return;
    }
    if (part) part->enable();
    if (!firstPerson) return;
    // Shown again by default, since an earlier frame with the scope or a hidden weapon may have
    // cleared the flag.
    setFlags(IsVisible, 0);
    // The scope view shows neither the arms nor the weapon.
    ISoldierFireArm* gun = soldierFireArmOf(item);
    const KVFireArmsTemplate* t = fireArmsTemplateOf(item);
    if (!t) return;
    if (gun && gun->isZoomed() && t->useScope)
    {
        setFlags(0, IsVisible);
        item->setFlags(0, IsVisible);
    }
    else if (t->zoomFov > 0.0f)
        item->setFlags(IsVisible, 0);
}

void KVSoldier::prepareDraw(float frameTime, float)
{
    if (firstPerson)
    {
        // Each draw covers a quarter of what is left: a gap of 1 becomes 0.75 and then 0.5625.
        if (!(firstPersonOffset == firstPersonOffsetTarget))
            firstPersonOffset += (firstPersonOffsetTarget - firstPersonOffset) * 0.25f;
        if (fovFactor != fovFactorTarget)
        {
            // Going from 1.0 to 0.5 the first draw gives 0.85. Below a gap of 0.001 the value
            // jumps to the target, which ends the approach and the repeated calls that set the
            // field of view.
            fovFactor = std::fabs(fovFactor - fovFactorTarget) < 0.001f
                            ? fovFactorTarget
                            : 0.7f * fovFactor + 0.3f * fovFactorTarget;
            setFirstPersonFov(getFirstChild(), fovFactor * soldierTemplate->firstPersonFov);
        }
    }
    updateBody(frameTime);
}

// Blends the body's up axis a little at each update instead of setting it, so the soldier tilts
// smoothly.
void KVSoldier::keepUpright()
{
    world::IPhysicsNode* node = world::physics::physicsNodeOf(this);
    if (!node) return;
    Mat4 m = node->getAbsoluteTransformation();
    Vec3 up = m.rows[1].xyz();
    const bool lying = getLowerBodyFlags() & SoldierStateFlags::IsLying;
    if (isDead) placeDeadBody();
    // Standing, the axis goes halfway to vertical. Once its y is 0.1 or less the body has tipped
    // too far for that, and it is set upright at once.
    if (!isDead && !lying)
        up = up.y > 0.1f ? (up + Vec3(0.0f, 1.0f, 0.0f)) * 0.5f : Vec3(0.0f, 1.0f, 0.0f);
    else if (onTerrain)
    {
        // Lying or dead on terrain the body follows the terrain's normal by a tenth per update.
        Vec3 n(0.0f, 1.0f, 0.0f);
        const Vec3 p = m.rows[3].xyz();
        geom::currentTerrainInterface().getNormal(p.x, p.z, n);
        up += (n - up) * 0.1f;
    }
    else if (groundNormal.y < 0.3f)
        up = Vec3(0.0f, 1.0f, 0.0f);
    else
        up += (groundNormal - up) * 0.1f;
    // When the axes cannot be built the node keeps its transformation.
    if (orthonormalizeAxes(m, up, m.rows[2].xyz())) node->setAbsoluteTransformation(m);
}

void KVSoldier::placeDeadBody()
{
    // The skin's hull follows the body where it lies: the spine's place on the ground.
    auto* skin = interfaceCast<geom::ISkeletonCollisionGeometry>(skinComponent);
    const i32 spine = soldierTemplate->spineBoneIndex;
    // Checks the bone index against the skeleton, for the template may have no spine bone.
    if (!skin || !skeleton || spine < 0 || u32(spine) >= skeleton->getBoneCount()) return;
    Vec3 at = skeleton->getBones()[spine].world.rows[3].xyz();
    at.y = 0.0f;
    skin->setPosition(at);
}

// The first camera turns at once but moves only halfway to the pose's position per update, which
// softens changes of stance. From a height of 1.6 towards 1.0 it goes to 1.3 first.
void KVSoldier::placeFirstCamera()
{
    if (cameras.empty()) return;
    auto* camera = queryInterfaceAs<world::IObject>(cameras.front());
    if (!camera) return;
    // The factor of 3 for the twist must match the one in handleInput, or the view would jump when
    // the twist moves into the body.
    Mat4 m = pitchThenYaw(-2.5f * aimPitch, -3.0f * upperBodyTwist);
    const Vec3 current = *camera->getLocalPosition();
    const Vec3 target = soldierTemplate->poseCameraPos[std::size_t(getPose())];
    const Vec3 at = current + (target - current) * 0.5f;
    m.rows[3] = Vec4(at.x, at.y, at.z, 1.0f);
    camera->setLocalMatrix(m);
}

void KVSoldier::refreshSkinSkeleton(float dt)
{
    if (!skeleton2) return;
    refreshTimer -= dt;
    if (refreshTimer <= 0.0f)
    {
        // The next refresh comes after 0.5 to about 1.47 seconds. The random part keeps many
        // soldiers from being posed in the same step.
        refreshTimer = 0.5f + float(crtRand() % 30) / 30.0f;
        // A server draws nothing: pose the soldier fully now and then so that its skeleton
        // is current, marked by the server interface for the time of the call.
        if (IBase* server = gameServerInterface())
        {
            // Set only for the length of the call, so code reached from prepareDraw can tell this
            // refresh from a real draw.
            refreshingFor = server;
            prepareDraw(dt, 0.0f);
            refreshingFor = nullptr;
        }
    }
    // In first person the body skeleton is posed here from both channels; otherwise the drawn
    // skeleton's bone matrices are copied.
    if (firstPerson)
    {
        channels[0].applyAnimations(*skeleton2, 0, -1);
        channels[1].applyAnimations(*skeleton2, 0, -1);
        Mat4 base = Mat4::identity();
        // Without a drawn body to copy from, the base is turned by -90 degrees about x and raised
        // by the character's height.
        base.rotateAroundAxis(Vec3(1.0f, 0.0f, 0.0f), -90.0f);
        base.rows[3].y = soldierTemplate->characterHeight;
        skeleton2->updateBoneMatrices(&base, -1);
    }
    else if (skeleton)
    {
        // The two skeletons may differ in size, so only the bones both have are copied.
        const u32 n = std::min(skeleton->getBoneCount(), skeleton2->getBoneCount());
        for (u32 i = 0; i < n; ++i)
            skeleton2->getBones()[i].world = skeleton->getBones()[i].world;
    }
}

void KVSoldier::playFootstepSound(float dt)
{
    if (soundPart && soldierSound) soldierSound->update(dt, soundPart, soundTrigger());
}

// With bit 4 of mode set, the sounds, the ladder timer, the camera and the skeleton refresh are
// left out, while the physics checks still run.
void KVSoldier::update(float dt, u32 mode)
{
    if (!(mode & 4))
    {
        playFootstepSound(dt);
        ladderLeaveTimer = std::max(0.0f, ladderLeaveTimer - dt);
    }
    if (tone && !tone->isPlaying()) tone.reset();
    // The sounds and the timer above run even for a disabled soldier; the rest needs a physics
    // node.
    if ((flags & world::ObjectFlags::IsDisabled) || !world::physics::physicsNodeOf(this)) return;
    Bundle::update(dt, mode);
    if (!isSeated())
    {
        // A ladder lost with its owner is left before keepUpright, which then straightens a
        // soldier that is free again.
        checkLadderOwner();
        keepUpright();
    }
    checkLanding();
    if (!(mode & 4))
    {
        placeFirstCamera();
        refreshSkinSkeleton(dt);
    }
    if (isSeated()) return;
    holdRepairProgress(dt);
    // A dead body settles first and floats afterwards, so the water level has the last word on its
    // height. It gets no push under the parachute.
    if (isDead)
    {
        updateDeadBody();
        updateSwimming(dt);
        return;
    }
    updateSwimming(dt);
    pushUnderParachute();
}

namespace
{
// A body the soldier may ride on: replicated and moved by its own physics.
bool isMovingBody(IObject* o)
{
    if (!o || !o->getComponent(world::ComponentId::Networkable, world::ComponentId::Networkable))
        return false;
    world::IPhysicsNode* node = world::physics::physicsNodeOf(o);
    return node && node->isManaged();
}

// No object, or one whose template is not an obstacle's, does no damage.
float obstacleDamage(IObject* obstacle)
{
    auto* t = obstacle ? dynamic_cast<ObstacleTemplate*>(obstacle->getTemplate()) : nullptr;
    return t ? t->damage : 0.0f;
}
} // namespace

// Chosen anew for each contact that reaches this point. It uses groundNormal, so takeGroundNormal
// must run first.
void KVSoldier::findPlatform(IObject* other)
{
    platform = nullptr;
    // Just off a ladder the soldier is its own platform.
    if (ladderLeaveTimer > 0.0f)
    {
        // This keeps the soldier from being tied again at once to the vehicle whose ladder it has
        // just left.
        platform = this;
        return;
    }
    if (groundNormal.y > 0.1f && other)
    {
        // The touched object itself is tried first and then its root, since a contact may be with
        // a part of a vehicle.
        if (isMovingBody(other))
            platform = other;
        else if (isMovingBody(other->getRootParent()))
            platform = other->getRootParent();
        // Slower than about 0.32, the root of 0.1, the body counts as standing still and is no
        // platform. isMovingBody has already made sure that the node exists.
        if (platform && world::physics::physicsNodeOf(platform)->getVelocity().lengthSquared() < 0.1f)
            platform = nullptr;
    }
    // A climbing soldier rides with the vehicle its ladder belongs to, even when the contact gave
    // no platform.
    if (!platform && ladder && (getLowerBodyFlags() & SoldierStateFlags::IsClimbing) &&
        isMovingBody(ladder->getRootParent()))
        platform = ladder->getRootParent();
}

void KVSoldier::takeGroundNormal(const Vec3& normal, IObject* other)
{
    // Of the step's contacts the one facing most upwards is the ground. A lower one is mirrored
    // about the stored contact normal, so that the response's mean of the two keeps the
    // upper one.
    auto* response = dynamic_cast<world::physics::ResponsePhysics*>(world::physics::responseOf(this));
    if (response && response->getContactCount() > 0.0f)
    {
        const Vec3 stored = response->getMeanNormal();
        if (!(normal.y > stored.y))
        {
            // Stored (0, 1, 0) and a new wall contact (1, 0, 0) give (-1, 2, 0); its mean with the
            // new normal is (0, 1, 0) again. Returning here also keeps groundNormal and onTerrain
            // of the upper contact.
            response->setMeanNormal(stored * 2.0f - normal);
            return;
        }
        groundNormal = normal;
        response->setMeanNormal(normal);
    }
    else
        groundNormal = normal;
    // A contact without an object is one with the terrain.
    onTerrain = other == nullptr;
}

// Ends the flight of a soldier thrown by a blast. Survivors go back to standing, bots by a landing
// animation of their own, while a dead body lands on the ground or bounces off a wall.
void KVSoldier::landThrown(const Vec3& normal)
{
    geom::AnimationStateMachine* machine = geom::AnimationStateMachine::get();
    const i32 state = channels[0].getCurrentState();
    if (!machine || state < 0) return;
    // Every landing of every soldier comes here: the state's own name rules out the usual
    // case before a look-up by name.
    const geom::AsmState* current = machine->getState(state);
    if (!current || !(equalsNoCase(current->name, "Lb_ExplosionForward") ||
                      equalsNoCase(current->name, "Lb_ExplosionBackward")))
        return;
    // The exact state id decides the direction; the comparison of names above was only a quick
    // filter.
    const bool forward = state == machine->getStateId("Lb_ExplosionForward");
    if (!forward && state != machine->getStateId("Lb_ExplosionBackward")) return;
    if (!isDead)
    {
        if (player && player->isBot())
            setStates(forward ? "Lb_ExplosionLandFrontSurvive" : "Lb_ExplosionLandBackSurvive",
                      forward ? "Ub_ExplosionLandFrontSurvive" : "Ub_ExplosionLandBackSurvive");
        else
            setStates("Lb_Stand", "Ub_StandAim");
        return;
    }
    // Above 0.3 the surface counts as ground. From 0.1 up to 0.3 it is neither ground nor wall,
    // and the flight goes on.
    if (normal.y > 0.3f)
    {
        setStates(forward ? "Lb_ExplosionLandFront" : "Lb_ExplosionLandBack",
                  forward ? "Ub_ExplosionLandFront" : "Ub_ExplosionLandBack");
        return;
    }
    if (std::fabs(normal.y) >= 0.1f) return;
    // The sign tells on which side the wall is: positive means its normal points the way the
    // soldier faces, so the wall is behind. Only a body flying towards that side bounces.
    const float side = getAbsoluteMatrix()->rows[2].xyz().dot(normal);
    if (side > 0.0f && !forward)
        setStates("Lb_ExplosionBounceBack", "Ub_ExplosionBounceBack");
    else if (side <= 0.0f && forward)
        setStates("Lb_ExplosionBounceFront", "Ub_ExplosionBounceFront");
}

// The early returns come in a fixed order, so contacts with server events, obstacles and the
// ignored object touch neither the ladder nor the ground state.
bool KVSoldier::handleCollision(IObject* other, const Vec3* speed, const Vec3* normal,
                                const Vec3* relativePosition, i32 ownMaterial, i32 otherMaterial)
{
    world::ISimpleObjectGame* game = world::simpleObjectGame();
    const bool server = game && game->isServer();
    if (otherMaterial == world::CollisionMaterial::ServerEvent)
    {
        // Damage meant to exceed any hit points, dealt by the server alone; elsewhere the contact
        // is only answered.
        if (server) game->damageObject(this, 1.0e10f, -1, -1, -1, Vec3(), -1, false);
        return true;
    }
    // Only surfaces less than about 49 degrees from level set the footstep material, so brushing a
    // wall does not change it.
    if (soldierSound && !isResimulating && normal && normal->y > 0.65f)
        soldierSound->setSurfaceMaterial(u32(otherMaterial));
    if (other)
    {
        if (templateClassIdOf(other) == ClassIds::Obstacle)
        {
            // Each contact slows the soldier, but an obstacle the armor remembers as recent does
            // no further damage. It is remembered before the damage is dealt.
            slowedDown = true;
            other->handleMessage(0, 0);
            world::IArmor* armor = ownArmor();
            if (server && (!armor || !armor->isRecentCollider(other)))
            {
                if (armor) armor->rememberCollider(other);
                game->damageObject(this, obstacleDamage(other), -1, -1, -1, *getAbsolutePosition(), -1,
                                   false);
            }
            return false;
        }
        // The object set by ignoreCollisionsWith, while its window lasts.
        if (other == ignoredCollider) return true;
    }
    touchLadder(other, otherMaterial);
    const Vec3 still;
    // Under an open parachute the base class gets a speed of zero, so the impact does not count
    // there.
    const bool answer =
        Bundle::handleCollision(other, (motionFlags & SoldierMotion::ParachuteOpen) ? &still : speed, normal,
                                relativePosition, ownMaterial, otherMaterial);
    // A projectile is neither ground nor platform, so it stops here.
    if (templateClassIdOf(other) == ClassIds::Projectile) return false;
    if (normal) takeGroundNormal(*normal, other);
    // groundNormal holds the most upward contact taken so far, so a wall touched together with the
    // floor does not take the ground away.
    if (groundNormal.y > 0.1f) motionFlags |= SoldierMotion::OnGround;
    findPlatform(other);
    if (normal) landThrown(*normal);
    return answer;
}

// The soldier must already be a child of the seat, for the camera at the end is found through its
// parent. The ladder and the parachute go first, because closing the parachute sets landing states
// that the seat's states must replace.
void KVSoldier::sitInVehicle(const std::string& lowerState, const std::string& upperState, u32 seatFlags)
{
    if (ladder) stopClimbing();
    setParachuteOpen(false);
    // The sounds of walking stop with the seat.
    if (soundPart) soundPart->release();
    // The weapon stays put away until the seat's states or the leave give it back.
    if (world::IItem* part = itemOf(inventory.getItem(activeItemIndex))) part->disable();
    geom::AnimationStateMachine* machine = geom::AnimationStateMachine::get();
    if (!machine) return;
    // An empty name picks the template's default; a name the machine does not know gives a
    // negative id and leaves the channel as it is.
    const i32 upper = upperState.empty() ? soldierTemplate->stateIds[SoldierStates::UbSitInVehicle]
                                         : machine->getStateId(upperState);
    if (upper >= 0) setChannelState(1, upper);
    constexpr u32 ShowHalfBodySoldier = 0x1;
    // Without the flag, bones left from an earlier seat that cut the body are forgotten.
    if (seatFlags & ShowHalfBodySoldier)
        cutBodyAt();
    else
        bonesShownWhenCut.clear();
    constexpr u32 ShowStandingSoldier = 0x10;
    // A named state comes first, then the standing flag, then sitting.
    const i32 lower = !lowerState.empty() ? machine->getStateId(lowerState)
                      : (seatFlags & ShowStandingSoldier)
                          ? soldierTemplate->stateIds[SoldierStates::LbStandInVehicle]
                          : soldierTemplate->stateIds[SoldierStates::LbSitInVehicle];
    if (lower >= 0) setChannelState(0, lower);
    updatePartVisibility();
    // A seat without cameras leaves the view as it was; otherwise the soldier takes first person
    // from the seat's first camera when its view mode is 3.
    world::IPlayerControlObject* seat = world::findPlayerControlObject(getParent());
    if (!seat || seat->getCameras().empty()) return;
    setFirstPerson(seat->getCameras().front()->getViewMode() == 3);
}
} // namespace kv::game
