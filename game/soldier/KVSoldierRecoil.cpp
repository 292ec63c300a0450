// The soldier's recoil kick from its held firearm, the replicated motion word, the camera
// shake channel and the channels' camera transform, the pose queries, the fire animation,
// the item-change gate, the friendly-hit sound and opening and closing the parachute.
#include "foundation/Random.h"
#include "foundation/Timer.h"
#include "game/animated/AnimatedBundle.h"
#include "game/classes/GameObjectHelpers.h"
#include "game/soldier/KVSoldier.h"
#include "game/soldier/SoldierFireArm.h"
#include "game/weapons/WeaponGame.h"
#include "geom/animation/AnimationStateMachine.h"
#include "sound/ObjectSoundPlayer.h"
#include "sound/SoundPatchGroup.h"
#include "world/PhysicsInterfaces.h"
#include "world/SimpleObjectTemplate.h"
#include "world/physics/PhysicsNode.h"

#include <algorithm>
#include <array>

namespace kv::game
{
using namespace vesk::tyr3;

namespace
{
// Kick curves by recoilFrames, which counts down from the last entry.
constexpr std::array<float, 21> LongCurve = {0.0f,   0.02f,  0.03f,  0.05f, 0.07f,  0.09f,  0.12f,
                                             0.12f,  0.09f,  0.07f,  0.05f, 0.03f,  0.01f,  -0.01f,
                                             -0.03f, -0.05f, -0.07f, -0.1f, -0.13f, -0.16f, -0.2f};
// Played down from the last entry to entry 1, this curve adds up to -0.75, so the view stays
// kicked. The long curve starts with the same -0.75 and then adds 0.75 again, which brings the
// view back.
constexpr std::array<float, 9> ShortCurve = {0.0f,  -0.01f, -0.03f, -0.05f, -0.07f,
                                             -0.1f, -0.13f, -0.16f, -0.2f};

// The last index of the curve a firearm template plays.
i32 lastCurveIndex(const KVFireArmsTemplate& t)
{
    // Gives 20 for the long curve and 8 for the short one.
    return i32(t.goBackOnRecoil ? LongCurve.size() : ShortCurve.size()) - 1;
}

float curveAt(const KVFireArmsTemplate& t, i32 frames)
{
    // recoilFrames can lie past the curve (a peer's word, a firearm taken mid-kick).
    const std::size_t i = std::size_t(std::clamp(frames, 0, lastCurveIndex(t)));
    // A count of 20 with the short curve reads entry 8, which is -0.2.
    return t.goBackOnRecoil ? LongCurve[i] : ShortCurve[i];
}

// The place in this table is the kind that setShakeState takes, so the order must not change.
constexpr i32 ShakeStates[] = {SoldierStates::BigExplosion, SoldierStates::FireMachineGunShake,
                               SoldierStates::HitShake, SoldierStates::DieShake};

// What firearms and projectiles ask of the soldier that holds or meets them.
class SoldierHooks final : public SoldierWeaponHooks
{
public:
    void recoil(IObject* soldier, KVFireArms&) override
    {
        // The cast gives null for no object or another class, and the call is then ignored. The
        // two hooks below do the same.
        if (auto* s = dynamic_cast<KVSoldier*>(soldier)) s->startRecoilKick();
    }
    void playFireAnimation(IObject* soldier) override
    {
        if (auto* s = dynamic_cast<KVSoldier*>(soldier)) s->playFireAnimation();
    }
    void onFriendlyHit(IObject* soldier, i32 team) override
    {
        if (auto* s = dynamic_cast<KVSoldier*>(soldier)) s->onFriendlyHit(team);
    }
};
SoldierHooks soldierHooks;
// Installed while the program's static objects are set up. The hooks object is defined first in
// the same file, so it exists before its address is handed out.
const bool soldierHooksInstalled = []
{
    setSoldierWeaponHooks(&soldierHooks);
    return true;
}();

constexpr u32 FriendlyHitEntry = 19;
constexpr u32 Entry26 = 26;
constexpr double FriendlyHitInterval = 3.0;
} // namespace

// Null when the index is -1. The inventory keeps the item; callers only borrow it.
IObject* KVSoldier::heldItem()
{
    return activeItemIndex == -1 ? nullptr : inventory.getItem(activeItemIndex);
}

// Gives the kick for the present frame: the firearm's factor times the curve times the drawn
// force. With a factor of 1, a drawn force of 2 and frame 20 it is -0.4. It does not count the
// frame down; handleInput does so after reading both axes.
float KVSoldier::recoilKick(float drawn)
{
    IObject* item = heldItem();
    if (!item) return 0.0f;
    KVFireArmsTemplate* t = fireArmsTemplateOf(item);
    if (!t || !t->hasRecoilForce)
    {
        // Changing to something without recoil ends a running kick, which would otherwise go on
        // blocking canChangeItem.
        recoilFrames = 0;
        return 0.0f;
    }
    ISoldierFireArm* gun = soldierFireArmOf(item);
    return (gun ? gun->getDevMod() : 1.0f) * curveAt(*t, recoilFrames) * drawn;
}

void KVSoldier::startRecoilKick()
{
    KVFireArmsTemplate* t = fireArmsTemplateOf(heldItem());
    if (!t || !t->hasRecoilForce) return;
    // Seeded from the tick: every copy of the game draws the same kick for the same shot.
    RandomGenerator generator(i32(weaponGame().getTick() & 0x7FFFFFFFu));
    // The first number is thrown away, and up is drawn before left-right. Both are part of the
    // result: another order gives a different kick for the same seed.
    generator.next();
    recoilUp = t->recoilForceUp.drawOwn(generator);
    recoilLeftRight = t->recoilForceLeftRight.drawOwn(generator);
    // Starting at the last index makes the strongest entry, -0.2, the first one played.
    recoilFrames = lastCurveIndex(*t);
}

float KVSoldier::getRecoilKickUp()
{
    return recoilKick(recoilUp);
}

float KVSoldier::getRecoilKickLeftRight()
{
    return recoilKick(recoilLeftRight);
}

// Brings the firearm's bits in motionFlags up to date before handing them out. Without a held item
// those bits stay as they were.
u16 KVSoldier::getNetworkStateWord()
{
    using namespace SoldierMotion;
    if (IObject* item = heldItem())
    {
        ISoldierFireArm* gun = soldierFireArmOf(item);
        const bool zoomed = gun && gun->isZoomed();
        const bool latch = gun && gun->getAltFireLatch();
        motionFlags = u16(zoomed ? motionFlags | Zoomed : motionFlags & ~Zoomed);
        motionFlags = u16(latch ? motionFlags | AltFireLatch : motionFlags & ~AltFireLatch);
        KVFireArmsTemplate* t = fireArmsTemplateOf(item);
        // The old count is cleared first, so a firearm without recoil sends 0.
        motionFlags = u16(motionFlags & ~RecoilMask);
        if (t && t->hasRecoilForce)
            motionFlags = u16(motionFlags | (u32(recoilFrames & 0x1f) << RecoilShift));
    }
    return motionFlags;
}

// The counterpart of getNetworkStateWord: spreads a received word over the parachute, the held
// firearm and the kick.
void KVSoldier::setNetworkStateWord(u16 word)
{
    using namespace SoldierMotion;
    // Must come before motionFlags takes the word. setParachuteOpen compares with the old flag,
    // and after the assignment it would see no change and skip the drag and the animation.
    setParachuteOpen(word & ParachuteOpen);
    IObject* item = heldItem();
    if (ISoldierFireArm* gun = soldierFireArmOf(item))
    {
        gun->setZoom(word & Zoomed);
        gun->setAltFireLatch(word & AltFireLatch);
    }
    motionFlags = word;
    // Five bits from a peer: never past the curve they index.
    const KVFireArmsTemplate* t = fireArmsTemplateOf(item);
    // A received count of 31 becomes 8 with a short curve and 20 with a long one or with no
    // firearm.
    const i32 last = t ? lastCurveIndex(*t) : i32(LongCurve.size()) - 1;
    recoilFrames = std::min(i32((word & RecoilMask) >> RecoilShift), last);
}

// Kinds 0 to 3 start a shake, -1 stops it, and any other kind is refused with false. A state the
// template lacks still answers true.
bool KVSoldier::setShakeState(i32 kind)
{
    geom::AsmInstance& shake = channels[SoldierChannel::CameraShake];
    if (kind == -1)
    {
        shake.reset(0);
        return true;
    }
    if (kind < 0 || kind > 3) return false;
    const i32 state = soldierTemplate->stateIds[std::size_t(ShakeStates[kind])];
    if (state >= 0) shake.setState(state);
    return true;
}

// Multiplies the camera motion of the channels in a fixed order: lower body, shake, upper body. A
// seated soldier uses the shake alone, so its body animation does not move the view.
bool KVSoldier::computeAnimationCameraTransform(float time)
{
    Mat4& result = animationCameraTransform;
    result.setIdentity();
    Mat4 part;
    if (isSeated()) return channels[SoldierChannel::CameraShake].applyCameraShake(result, time);
    bool had = channels[SoldierChannel::LowerBody].applyCameraShake(result, time);
    // When the legs gave nothing, the shake writes straight into the result; otherwise it goes
    // into part and is multiplied on.
    if (!had)
        had = channels[SoldierChannel::CameraShake].applyCameraShake(result, time);
    else if (channels[SoldierChannel::CameraShake].applyCameraShake(part, time))
        result.setMul(result, part);
    had = channels[SoldierChannel::UpperBody].applyCameraShake(part, time);
    if (had) result.setMul(result, part);
    return had;
}

bool KVSoldier::isSwimming()
{
    return getLowerBodyFlags() & SoldierStateFlags::IsSwimming;
}

// A pose outside 0 to 2 falls back to the first entry. The reference points into the template.
const Vec3& KVSoldier::getPoseCameraPos(i32 pose) const
{
    const std::size_t i = pose >= 0 && pose < 3 ? std::size_t(pose) : 0;
    return soldierTemplate->poseCameraPos[i];
}

// Passes no lower state, so the legs go on with what they are doing.
void KVSoldier::playFireAnimation()
{
    const bool lying = getLowerBodyFlags() & SoldierStateFlags::IsLying;
    setStates(nullptr, lying ? "Ub_LieFire" : "Ub_Fire");
}

// A running kick blocks the change for any item. After that only hand firearms can refuse, by
// their round timer.
bool KVSoldier::canChangeItem()
{
    if (recoilFrames != 0) return false;
    IObject* item = heldItem();
    if (templateClassIdOf(item) != ClassIds::HandFireArms) return true;
    ISoldierFireArm* gun = soldierFireArmOf(item);
    if (!gun) return true;
    const float lock = gun->getChangeLockTime();
    // A lock time of -1 asks for a timer of 0 or less. With a lock of 0.3 a timer of 0.2 lets the
    // item go and one of 0.4 does not.
    return gun->getRoundTimer() <= (lock == -1.0f ? 0.0f : lock);
}

void KVSoldier::onFriendlyHit(i32 team)
{
    onFriendlyHit(team, getTime());
}

// The time is passed in, so the interval does not depend on reading the clock here. Only a hit
// from the soldier's own team counts.
void KVSoldier::onFriendlyHit(i32 team, double now)
{
    if (!player || player->getTeam() != team) return;
    // Exactly 3.0 after the last sound is still too early.
    if (now - lastFriendlyHitTime <= FriendlyHitInterval) return;
    lastFriendlyHitTime = now;
    startSoundEntry(FriendlyHitEntry);
}

void KVSoldier::playSoundEntry26()
{
    if (soldierSound) startSoundEntry(Entry26);
}

void KVSoldier::startSoundEntry(u32 entry)
{
    if (!soundPart) return;
    if (sound::SoundPlayerGroup* member = soundPart->member(entry)) member->startAll();
}

// Acts only on a change, so callers may ask again at each step. The flag flips even when there is
// no parachute object or physics node; the drag and the animations need both.
void KVSoldier::setParachuteOpen(bool open)
{
    using SoldierMotion::ParachuteOpen;
    if (bool(motionFlags & ParachuteOpen) == open) return;
    motionFlags = u16(open ? motionFlags | ParachuteOpen : motionFlags & ~ParachuteOpen);
    world::IPhysicsNode* node = world::physics::physicsNodeOf(this);
    if (!parachute || !node) return;
    if (open)
    {
        node->setDrag(soldierTemplate->parachuteDrag);
        // The first argument of setFlags is set and the second cleared, so this enables the
        // parachute and the call further down disables it.
        parachute->setFlags(0, world::ObjectFlags::IsDisabled);
        if (auto* bundle = queryInterfaceAs<world::IAnimatedBundle>(parachute))
            bundle->setAnimationState("OpenParachute");
        setStates("Lb_ParachuteOpen", "Ub_ParachuteOpen");
        return;
    }
    // The drag comes back from the template's settings, not from what the node had before opening.
    node->setDrag(soldierTemplate->getSettings().drag);
    parachute->setFlags(world::ObjectFlags::IsDisabled, 0);
    // isDead must therefore be set before a dead soldier's parachute is closed.
    if (isDead)
        setStates("Lb_ParachuteDeadHitGround", "Ub_ParachuteDeadHitGround");
    else
        setStates("Lb_ParachuteHitGround", "Ub_ParachuteHitGround");
}
} // namespace kv::game
