/*
 * Runs a hand or vehicle weapon: ammunition, fire delay, rate of fire, heat, reload, zoom and
 * recoil. Messages record what was asked for and may start a shot; update then counts the timers
 * down and finishes what they stand for. A shot goes from fire through launchShot, which starts
 * the round timer, and the round leaves the magazine in useRound, usually when that timer ends.
 * The latches depend on comparing the time of the last message with the weapon's own clock, so
 * update must test them before it advances the clock.
 */
#include "game/weapons/KVFireArms.h"

#include "foundation/Log.h"
#include "game/classes/GameObjectHelpers.h"
#include "game/weapons/WeaponGame.h"
#include "sound/SoundPatchGroup.h"
#include "world/IObjectManager.h"
#include "world/IPlayer.h"
#include "world/NetworkableInfoManager.h"
#include "world/ObjectTemplateManager.h"
#include "world/PhysicsInterfaces.h"
#include "world/PlayerControl.h"
#include "world/physics/PhysicsNode.h"

#include <algorithm>
#include <cmath>

namespace kv::game
{
using namespace vesk::tyr3;
using world::ObjectFlags::HasFrameUpdate;
using world::ObjectFlags::HasUpdate;
using world::ObjectFlags::IsDisabled;
using world::ObjectFlags::IsVisible;
using world::physics::physicsNodeOf;

namespace
{
// How long updates go on after a handled message before an idle weapon stops asking for them.
constexpr f32 FireIdleSeconds = 15.0f;
constexpr f32 ReadyIdleSeconds = 1.0f;

IObjectTemplate* findTemplateNamed(const std::string& name)
{
    world::ObjectTemplateManager* m = world::objectTemplateManager();
    return m && !name.empty() ? m->findTemplate(name) : nullptr;
}

bool isSoldier(IObject* o)
{
    return templateClassIdOf(o) == ClassIds::KVSoldier;
}

// setFlags takes the bits to set first and the bits to clear second; a null object is ignored.
void setObjectFlag(IObject* o, u32 flag, bool on)
{
    if (o) o->setFlags(on ? flag : 0, on ? 0 : flag);
}
} // namespace

// Message arguments carry a player as a number, with NoPlayer for none; playerFromArgument turns
// it back. A delayed shot keeps this number instead of a pointer and looks the player up again
// when it goes off.
u32 playerArgument(IPlayer* player)
{
    return player ? u32(player->getPlayerId()) : FireArmsMessage::NoPlayer;
}

IPlayer* playerFromArgument(u32 argument)
{
    if (argument == FireArmsMessage::NoPlayer) return nullptr;
    world::IPlayerManager* players = world::playerManager();
    return players ? players->getPlayer(i32(argument)) : nullptr;
}

// The template's class is asked first, so an object of another kind, or one without a template,
// gives null before the dynamic cast is tried.
KVFireArms* KVFireArms::from(IObject* o)
{
    IObjectTemplate* t = o ? o->getTemplate() : nullptr;
    return t && t->castTo(KVFireArmsTemplate::ClassId) ? dynamic_cast<KVFireArms*>(o) : nullptr;
}

IBase* KVFireArms::queryInterface(u32 iid)
{
    if (iid == ISoldierFireArm::IID) return static_cast<ISoldierFireArm*>(this);
    return AnimatedBundle::queryInterface(iid);
}

KVFireArms::KVFireArms(KVFireArmsTemplate* t) : AnimatedBundle(t), fireArmsTemplate(t)
{
    const KVFireArmsTemplate& T = *t;
    // -1 magazines means an endless supply, held as one magazine that is filled again. Otherwise 3
    // magazines of 30 give {30, 30, 30} and a total of 90, and 0 leaves the list empty.
    if (T.numOfMag == -1)
        magazines.assign(1, T.magSize);
    else if (T.numOfMag > 0)
        magazines.assign(std::size_t(T.numOfMag), T.magSize);
    // -1 marks an unlimited count here as well, whether the magazines or the rounds in them are
    // endless.
    totalAmmo = T.numOfMag == -1 || currentRounds() == -1 ? -1 : getTotalAmmo();

    projectileTemplate = findTemplateNamed(T.projectileTemplate);
    projectile2Template = findTemplateNamed(T.projectile2Template);
    tracerTemplate = findTemplateNamed(T.tracerTemplate);
    visibleDummyProjectileTemplate = findTemplateNamed(T.visibleDummyProjectileTemplate);
    visibleBarrelTemplate = findTemplateNamed(T.visibleBarrelTemplate);
    // Every template the weapon needs is made once now rather than at the first shot. The
    // weapon holds a reference on each: the editor's reload may replace them in the manager.
    for (IObjectTemplate* needed : keptTemplates())
        if (needed)
        {
            needed->addRef();
            needed->precacheObject();
        }

    prespawnProjectiles();

    fireDelayTimer = T.fireDelay;
    // The firearm sounds its own part when it fires.
    soundPart = sound::createObjectSoundGroup(t->getSoundScript(), this);
    if (soundPart) soundPart->release();
    // No rate of fire means no round cycle: the round is taken at once.
    roundInterval = T.roundOfFire > 0.0f ? 1.0f / T.roundOfFire : 0.0f;
    fireDeviation = 0.0f;
    // The same sum as in updateDeviation, so the weapon has a valid deviation before its first
    // update.
    deviation = T.minDev + fireDeviation + extraDeviation;
    extraDeviation = 0.0f;
    drawTracerCountdown();
}

KVFireArms::~KVFireArms()
{
    // The projectile template is still used below to decide about the reserve, so the references
    // on the templates are dropped last.
    delete soundPart;
    const auto* p = static_cast<world::ObjectTemplate*>(
        projectileTemplate ? projectileTemplate->castTo(world::ObjectTemplate::ClassId) : nullptr);
    // Only the charges still in the world are handed back: a game's end takes the whole world
    // down, the charges maybe before the weapon.
    world::IObjectManager* manager = world::objectManager();
    if (p && !p->getNetworkableInfo().empty() && weaponGame().isServer() && manager)
        for (u32 id : reserveIds)
            if (IObject* o = manager->getObjectById(id)) weaponGame().releaseSpawned(o);
    for (IObjectTemplate* kept : keptTemplates())
        if (kept) kept->release();
}

// The constructor and destructor both walk this list to take and drop references. A new template
// member belongs here, and the pointers must not change in between, or the counts no longer match.
std::array<IObjectTemplate*, 5> KVFireArms::keptTemplates() const
{
    return {projectileTemplate, projectile2Template, tracerTemplate, visibleBarrelTemplate,
            visibleDummyProjectileTemplate};
}

void KVFireArms::init()
{
    AnimatedBundle::init();
    if (visibleDummyProjectileTemplate) createVisibleDummies();
    if (visibleBarrelTemplate) createVisibleBarrels();
}

void KVFireArms::createNetworkable()
{
    const std::string& infoName = fireArmsTemplate->getNetworkableInfo();
    if (infoName.empty()) return;
    // A level shown without the game's scripts has no networkable infos: the weapon stays
    // local there, as the other objects of the level do.
    world::NetworkableInfoManager* infos = world::networkableInfoManager();
    // Checked beforehand so that an unknown info name ends quietly and only a real failure to
    // create is logged.
    if (!infos || !infos->getInfoByName(infoName)) return;
    if (!world::createObjectNetworkable(this, world::NetworkableClassId::FireArms))
        KV_LOG_ERROR << "Failed to create FireArmsNetworkable";
}

// Adds up all magazines, the current one included: {12, 30, 30} gives 72. -1 means unlimited, so
// callers must not treat the result as a plain count.
i32 KVFireArms::getTotalAmmo()
{
    if (fireArmsTemplate->numOfMag == -1 || currentRounds() == -1) return -1;
    i32 sum = 0;
    for (i32 rounds : magazines)
        sum += rounds;
    return sum;
}

void KVFireArms::setAltFireLatch(bool on)
{
    altFireLatch = on;
    // Stamped with the current clock because, for altFireOnce weapons, update keeps the latch only
    // while this time equals the clock.
    altFireTime = on ? clock : 0.0f;
}

bool KVFireArms::usesHeat() const
{
    // Heat matters only if a shot adds more than one tick of cooling takes away.
    return fireArmsTemplate->heatAddWhenFire > fireArmsTemplate->getCoolDownPerSec() / TicksPerSecond;
}

f32 KVFireArms::getChangeLockTime()
{
    const f32 lock = fireArmsTemplate->timeToNotAllowChange;
    // roundTimer counts down from roundInterval, so the lock is turned into time remaining: an
    // interval of 0.5 with a lock of 0.2 gives 0.3. The special value -1 is passed through.
    return lock == -1.0f ? -1.0f : roundInterval - lock;
}

// ---- deviation

void KVFireArms::updateDeviation(f32 dt)
{
    // The decrease is per simulation tick: scaled by the time given.
    fireDeviation = std::max(0.0f, fireDeviation - fireArmsTemplate->fireDev.decrease * dt * TicksPerSecond);
    deviation = fireArmsTemplate->minDev + fireDeviation + extraDeviation;
    extraDeviation = 0.0f;
}

// updateDeviation uses the extra part up and clears it. The value is therefore stored again, so
// that it counts now and also in the next regular update; the step of 0 keeps the deviation from
// firing from shrinking.
void KVFireArms::setExtraDeviation(f32 value)
{
    extraDeviation = value;
    updateDeviation(0.0f);
    extraDeviation = value;
}

// ---- readiness

bool KVFireArms::canFire()
{
    if (altFireLatch) return false;
    return canFireNoAltLatch();
}

bool KVFireArms::canFireNoAltLatch()
{
    if (notReady || fireLatch || reloadTimer > 0.0f || overheatTimer > 0.0f) return false;
    // A timer exactly at roundInterval, as launchShot leaves it, doesn't block here; it does once
    // update has counted some of it down.
    if (roundTimer > 0.0f && roundTimer < roundInterval) return false;
    if (fireDelayPending) return false;
    return magazines.empty() || currentRounds() > 0 || currentRounds() == -1;
}

// Looser than canFire: the alternate latch is ignored, and the round timer is looked at only for
// fireOnce weapons, so an automatic weapon stays ready between its rounds.
bool KVFireArms::isReadyForAction()
{
    if (notReady || fireLatch || reloadTimer > 0.0f || overheatTimer > 0.0f) return false;
    if (fireArmsTemplate->fireOnce)
    {
        if (fireDelayPending && fireDelayTimer < fireArmsTemplate->fireDelay) return false;
        // The shot was launched in this very step, which counts as ready without looking at the
        // magazine.
        if (roundTimer == roundInterval) return true;
        if (roundTimer > 0.0f && roundTimer < roundInterval) return false;
    }
    return magazines.empty() || currentRounds() > 0 || currentRounds() == -1;
}

// ---- messages

void KVFireArms::handleMessage(u32 message, u32 argument)
{
    KVFireArmsTemplate& T = *fireArmsTemplate;
    if (notReady)
    {
        // Until Ready arrives, every other message is dropped.
        if (message != FireArmsMessage::Ready) return;
        notReady = false;
        if (T.altFireOnce)
        {
            // The latches start closed, so a key already held while the weapon becomes ready
            // doesn't fire; it must be let go first.
            altFireLatch = true;
            altFireTime = clock;
        }
        else
            altFireLatch = false;
        if (T.fireOnce)
        {
            fireLatch = true;
            fireTime = clock;
        }
        else
            fireLatch = false;
        if (!(flags & HasUpdate)) setFlags(HasUpdate, 0);
        idleTimer = ReadyIdleSeconds;
        // The weapon may have been put away with an empty magazine; the reload is asked for as
        // soon as it is ready again.
        if (T.autoReload && !magazines.empty() && currentRounds() == 0) requestReload(nullptr);
        return;
    }
    IPlayer* player = playerFromArgument(argument);
    const bool blocked = reloadTimer > 0.0f || overheatTimer > 0.0f;
    switch (message)
    {
    case FireArmsMessage::Fire:
        // Stamped even if no shot follows. A held key that sends this in every step keeps the time
        // equal to the clock, and so keeps the latch closed for fireOnce weapons.
        fireTime = clock;
        if (!fireLatch && T.inputFire == 8 && !blocked)
        {
            // Firing this way uses full charge. fire doesn't take it for overheating, since that
            // test leaves out weapons with velocityDependentOnHeat.
            if (T.velocityDependentOnHeat) heat = 1.0f;
            chargeHeld = shotSoundPending = true;
            // autoFire weapons are fired from update, so the message must not launch a second
            // shot.
            if (!(roundTimer > 0.0f) && !T.autoFire) fire(player);
        }
        break;
    case FireArmsMessage::AltFire:
        altFireTime = clock;
        if (altFireLatch) break;
        if (T.velocityDependentOnHeat)
        {
            chargeHeld = shotSoundPending = true;
            // The charged shot goes off later, from updateHeat, which finds its shooter here.
            pendingShooter = argument;
        }
        if (T.zoomFov > 0.0f)
        {
            // A saved field of view above 0 means the zoom is on, so the same key switches it off.
            // Switching it on is refused during a reload or overheating, and, when
            // unZoomBetweenFireTime is above 0, also while a round timer runs.
            if (savedFieldOfView > 0.0f)
                setZoom(false);
            else if (!blocked && (T.unZoomBetweenFireTime == 0.0f ||
                                  (T.unZoomBetweenFireTime > 0.0f && !(roundTimer > 0.0f))))
                setZoom(true);
        }
        if (T.inputFire == 23 && !blocked)
        {
            chargeHeld = shotSoundPending = true;
            if (!(roundTimer > 0.0f) && !T.autoFire) fire(player);
        }
        break;
    case FireArmsMessage::Reload:
        if (T.inputReload == 24 && !(reloadTimer > 0.0f) && !(roundTimer > 0.0f))
        {
            // A full magazine isn't swapped, but a launched round that was not yet taken still
            // needs its reload.
            const bool full = !magazines.empty() && currentRounds() == T.magSize;
            if (!full && magazines.size() > 1 && getTotalAmmo() != 0)
                startReload();
            else if (!roundConsumed)
                startReload(); // chambers the launched round
        }
        break;
    default:
        AnimatedBundle::handleMessage(message, argument);
        return;
    }
    // Reached by the handled messages even if they were refused; it wakes a weapon whose updates
    // had stopped, since otherwise no timer would run.
    if (!(flags & HasUpdate)) setFlags(HasUpdate, 0);
    idleTimer = FireIdleSeconds;
}

// The request goes to whatever holds the weapon: the player's vehicle, else the parent, else the
// weapon itself.
void KVFireArms::requestReload(IPlayer* player)
{
    IObject* target = player ? player->getVehicle() : nullptr;
    if (!target) target = getParent();
    if (!target) target = this;
    target->handleMessage(FireArmsMessage::Reload, playerArgument(player));
}

void KVFireArms::autoReloadWhenEmpty()
{
    if (!fireArmsTemplate->autoReload || reloadTimer > 0.0f || roundTimer > 0.0f) return;
    // There must be a further magazine to change to; the empty one itself is counted in the size.
    if (magazines.size() <= 1 || currentRounds() != 0) return;
    IObject* target = getParent();
    (target ? target : this)->handleMessage(FireArmsMessage::Reload, FireArmsMessage::NoPlayer);
}

// ---- the per-frame step

void KVFireArms::update(float t, u32 mode)
{
    KVFireArmsTemplate& T = *fireArmsTemplate;
    IObject* root = getRootParent();
    if (!roundConsumed && roundTimer == 0.0f && isSoldier(root))
    {
        // Cleared before the message is sent, because handleMessage drops a Reload while notReady
        // is set.
        notReady = false;
        root->handleMessage(FireArmsMessage::Reload, FireArmsMessage::NoPlayer);
    }
    if ((mode & 4) && T.hasRecoilForce)
    {
        const i32 tick = i32(weaponGame().getTick());
        // launchShot stores the tick of each recoiling shot; an update with this mode bit applies
        // the recoil again if the current tick is among them.
        for (i32 shotTick : recoilTicks)
            if (shotTick == tick && isSoldier(getParent())) soldierWeaponHooks().recoil(getParent(), *this);
    }
    if (!(mode & 4) && T.fireOnce)
    {
        // Equal times mean a Fire message came since the clock last moved. For example, a message
        // at 5.0 closes the latch in this update and the clock goes to 5.1; without a new message
        // the next update compares 5.0 with 5.1 and opens it. Exact comparison works because the
        // time is a copy of the clock.
        if (fireTime == clock)
            fireLatch = true;
        else
        {
            if (fireLatch && savedFieldOfView > 0.0f && T.unZoomBetweenFireTime > 0.0f) setZoom(false);
            fireLatch = false;
        }
    }
    if (T.altFireOnce) altFireLatch = altFireTime == clock;
    if (mode & 4) return; // such an update advances no timer

    bool idle = true;
    if (reloadTimer > 0.0f)
    {
        // Timers may end slightly below zero, which is why they are tested with > 0 elsewhere.
        reloadTimer -= t;
        if (reloadTimer <= 0.0f) finishReload();
        idle = false;
    }
    if (roundTimer > 0.0f)
    {
        roundTimer -= t;
        // The round is taken when the cycle ends, not at launch: with 10 rounds, the count still
        // reads 10 until the timer has run out.
        if (roundTimer <= 0.0f && currentRounds() > 0) useRound();
    }
    if (overheatTimer > 0.0f) overheatTimer -= t;
    // Must stay below the latch tests, which would otherwise never find a message of the same
    // step.
    clock += t;
    autoReloadWhenEmpty();
    if (fireDelayPending && fireDelayTimer > 0.0f)
    {
        fireDelayTimer -= t;
        if (fireDelayTimer <= 0.0f)
        {
            // The timer has now run out, so this second call to fire gets past its delay test and
            // launches.
            fireDelayPending = false;
            fire(playerFromArgument(pendingShooter));
        }
    }
    if (hideTimer > 0.0f)
    {
        hideTimer -= t;
        if (!reserve.empty())
            setObjectFlag(reserve[std::size_t(lastReserveIndex)], IsVisible, !(hideTimer > 0.0f));
        if (!(hideTimer > 0.0f))
        {
            hideTimer = 0.0f;
            setObjectFlag(getFirstChild(), IsDisabled, false);
            // The last round is taken at once and the soldier turns to another item. useRound also
            // zeroes the round timer, so the same round isn't taken twice.
            if (T.fireDelay > 0.0f && currentRounds() == 1)
            {
                useRound();
                if (isSoldier(getParent())) soldierWeaponHooks().selectUsableItem(getParent());
            }
        }
    }
    if (T.autoFire && !(reloadTimer > 0.0f) && !(overheatTimer > 0.0f))
    {
        if (!(roundTimer > 0.0f)) fire(nullptr);
        // Set after fire, which clears both.
        chargeHeld = shotSoundPending = true;
        idleSoundDone = false;
    }
    if (T.magType == 1 && !magazines.empty())
    {
        // The per-tick refill, scaled by the time given.
        regenerationRemainder += f32(i32(T.reloadTime)) * t * TicksPerSecond;
        // Whole rounds go into the magazine and the fraction is kept: at 0.4 a step, the third
        // step reaches 1.2, adds one round and keeps 0.2.
        const i32 whole = i32(regenerationRemainder);
        regenerationRemainder -= f32(whole);
        magazines.front() += whole;
        if (magazines.front() > T.magSize)
        {
            magazines.front() = T.magSize;
            regenerationRemainder = 0.0f;
        }
        else
            idle = false;
    }
    updateRecoilMovement(t);
    updateHeat(t);
    if (soundPart) updateSound(t);
    if (idle)
    {
        // Counts only in idle updates. Once it runs out the weapon asks for no more updates, until
        // a message sets the flag again.
        idleTimer -= t;
        if (idleTimer <= 0.0f) setFlags(0, HasUpdate | HasFrameUpdate);
    }
}

void KVFireArms::updateHeat(f32 t)
{
    KVFireArmsTemplate& T = *fireArmsTemplate;
    if (!T.velocityDependentOnHeat)
    {
        // Cooling waits until the round cycle and any overheating are over.
        if (!(roundTimer > 0.0f) && !(overheatTimer > 0.0f))
            heat = std::max(0.0f, heat - T.getCoolDownPerSec() * t); // per second, scaled by t
        return;
    }
    if (fireDelayPending || roundTimer > 0.0f || reloadTimer > 0.0f) return;
    // Each update with the key held adds heat and clears the mark, which the next message has to
    // set again. With 0.05 a step, ten held updates give 0.5; the first update without a message
    // takes the key as released and fires with that charge.
    if (chargeHeld)
    {
        heat = std::min(1.0f, heat + T.heatAddWhenFire);
        chargeHeld = false;
    }
    else if (heat > 0.01f)
    {
        fire(playerFromArgument(pendingShooter));
        if (isSoldier(getRootParent())) soldierWeaponHooks().playFireAnimation(getRootParent());
    }
}

// ---- the fire cycle

void KVFireArms::fire(IPlayer* player)
{
    KVFireArmsTemplate& T = *fireArmsTemplate;
    chargeHeld = shotSoundPending = false;
    if (heat >= 1.0f && !T.velocityDependentOnHeat)
    {
        // At full heat no shot leaves; the lock starts once and isn't restarted by further
        // attempts.
        if (!(overheatTimer > 0.0f)) overheatTimer = T.timeDelayOnOverHeat;
        return;
    }
    // With a delay, the first call only notes the shooter and returns; update counts the time down
    // and calls again.
    if (fireDelayTimer > 0.0f)
    {
        fireDelayPending = true;
        pendingShooter = playerArgument(player);
        return;
    }
    // Wound up again here, so the next shot waits as long as this one did.
    fireDelayTimer = T.fireDelay;
    pendingShooter = FireArmsMessage::NoPlayer;
    if (currentRounds() > 0 || currentRounds() == -1) playShotSound();
    if (T.magType == 1)
    {
        // This type launches no projectile: with roundOfFire 3, each call takes 3 rounds, so 100
        // become 97, and never fewer than 0.
        if (currentRounds() > 0) magazines.front() = std::max(0, currentRounds() - i32(T.roundOfFire));
        return;
    }
    if (T.magType == 2)
    {
        if (player) placeTarget(player);
        return;
    }
    if (!projectileTemplate) return;
    const Mat4 frame = shotFrame(player);
    if (currentRounds() <= 0 && currentRounds() != -1)
    {
        if (T.autoReload) requestReload(player);
    }
    else
        launchShot(player, frame);
    hideTimer = T.hideDuringFireTime;
    if (hideTimer > 0.0f)
    {
        if (!reserve.empty()) setObjectFlag(reserve[std::size_t(lastReserveIndex)], IsVisible, true);
        setObjectFlag(getFirstChild(), IsDisabled, true);
    }
}

void KVFireArms::launchShot(IPlayer* player, const Mat4& frame)
{
    KVFireArmsTemplate& T = *fireArmsTemplate;
    recoilTimer = T.recoilSpeed > 0.0f ? 3.14f / T.recoilSpeed : 0.0f;
    const auto* p =
        static_cast<world::ObjectTemplate*>(projectileTemplate->castTo(world::ObjectTemplate::ClassId));
    // A client doesn't launch a projectile that has networkable info; the rest of the shot, such
    // as timer, deviation and listeners, still runs.
    const bool replicated = p && !p->getNetworkableInfo().empty() && weaponGame().isClient();
    if (!suppressProjectiles && !replicated)
    {
        const i32 n = i32(T.getFirePositions().size());
        if (n == 0)
            launchProjectile(player, frame, -1);
        else if (n == 1)
            launchProjectile(player, frame, 0);
        else if (T.asynchronyFire)
        {
            // Wrapped before use, so two positions are used as 0, 1, 0, 1.
            if (asyncBarrelIndex >= n) asyncBarrelIndex = 0;
            launchProjectile(player, frame, asyncBarrelIndex);
            ++asyncBarrelIndex;
        }
        else
        {
            // A salvo uses every position, but no more than there are rounds: 4 positions with 3
            // rounds launch 3.
            const i32 count = currentRounds() != -1 && currentRounds() < n ? currentRounds() : n;
            for (i32 i = 0; i < count; ++i)
                launchProjectile(player, frame, i);
        }
    }
    roundTimer = roundInterval;
    for (IObject* c = getFirstChild(); c; c = c->getNextSibling())
        c->handleMessage(0, playerArgument(player));
    for (IFireListener* listener : fireListeners)
        listener->onFire();
    IObject* root = getRootParent();
    if (T.fireingForce > 0.0f)
        if (world::IPhysicsNode* node = root != this ? physicsNodeOf(root) : nullptr)
        {
            node->wakeUp();
            const Vec4& z = getAbsoluteMatrix()->rows[2];
            node->addForce(*getAbsolutePosition(), Vec3(z.x, z.y, z.z) * -T.fireingForce);
        }
    // Grows with each shot up to the limit, and updateDeviation lowers it again: adding 0.5 with a
    // limit of 2 stays at 2 from the fourth shot on.
    fireDeviation = std::min(fireDeviation + T.fireDev.add, T.fireDev.max);
    if (T.velocityDependentOnHeat)
        heat = 0.0f;
    else
        heat += T.heatAddWhenFire;
    if (T.hasRecoilForce && isSoldier(root))
    {
        soldierWeaponHooks().recoil(root, *this);
        recoilTicks[std::size_t(recoilTickIndex)] = i32(weaponGame().getTick());
        // The stored ticks form a ring, in which the oldest gives way to the newest.
        recoilTickIndex = (recoilTickIndex + 1) % i32(RecoilTickCount);
    }
    // Without a rate of fire there is no round cycle to wait for.
    if (!(roundInterval > 0.0f)) useRound();
}

void KVFireArms::useRound()
{
    KVFireArmsTemplate& T = *fireArmsTemplate;
    roundConsumed = true;
    const std::size_t positions = T.getFirePositions().size();
    if (!magazines.empty() && currentRounds() != -1)
    {
        // A salvo weapon pays one round for each fire position, an alternating or single one pays
        // 1. The results stop at 0, so 4 positions with 3 rounds left leave 0.
        const i32 taken = !T.asynchronyFire && positions >= 2 ? i32(positions) : 1;
        magazines.front() = std::max(0, magazines.front() - taken);
        totalAmmo = std::max(0, totalAmmo - taken);
    }
    roundTimer = 0.0f;
    if (positions < 2) setDummiesVisible();
    if (T.velocityDependentOnHeat)
    {
        heat = 0.0f;
        chargeHeld = false;
    }
}

void KVFireArms::setDummiesVisible()
{
    for (IObject* d : dummies)
        setObjectFlag(d, IsVisible, true);
}

void KVFireArms::startReload()
{
    KVFireArmsTemplate& T = *fireArmsTemplate;
    // Weapons without magazine rounds, and those refilled by update, have nothing to reload.
    if (T.magSize == 0 || T.magType == 1) return;
    reloadTimer = T.reloadTime;
    sendSoundEvent(1);
    // A reload may begin while the first child is still hidden by a shot, so it is shown again.
    if (T.hideDuringFireTime > 0.0f) setObjectFlag(getFirstChild(), IsDisabled, false);
    if (savedFieldOfView > 0.0f) setZoom(false);
}

void KVFireArms::finishReload()
{
    KVFireArmsTemplate& T = *fireArmsTemplate;
    // This reload served to take the launched round; the magazine stays in place.
    if (!roundConsumed)
    {
        useRound();
        return;
    }
    setDummiesVisible();
    if (T.magType == 1) return;
    if (T.numOfMag == -1)
    {
        if (!magazines.empty()) magazines.front() = T.magSize;
        return;
    }
    // The current magazine is dropped with whatever is left in it: {5, 30, 30} becomes {30, 30}.
    // The last one is kept even when empty.
    if (magazines.size() > 1) magazines.erase(magazines.begin());
}

// Returns the rounds that found no place, so the giver can keep them. Weapons with unlimited
// ammunition or no magazine rounds take none.
u32 KVFireArms::refillAmmo(u32 rounds)
{
    KVFireArmsTemplate& T = *fireArmsTemplate;
    if (T.magSize == 0 || T.magSize == -1 || T.numOfMag == -1) return rounds;
    if (rounds == 0)
    {
        onAmmoRefilled();
        return 0;
    }
    u32 left = 0;
    if (T.numOfMag == 1)
    {
        if (magazines.empty()) magazines.push_back(0);
        // Added in 64 bits, since the unsigned amount may not fit an i32. With a size of 30, 25
        // rounds plus 10 fill it up and return 5.
        const i64 now = i64(magazines.front()) + rounds;
        if (now > T.magSize)
        {
            left = u32(now - T.magSize);
            magazines.front() = T.magSize;
        }
        else
            magazines.front() = i32(now);
    }
    else if (i32(magazines.size()) < T.numOfMag)
    {
        // Spare rounds become whole magazines only. With a size of 30, giving 20 stores 20 and
        // returns 0; another 20 makes 40, which adds one magazine and keeps 10 for the next time.
        refillRemainder += i32(std::min<u32>(rounds, 0x7fffffff));
        while (i32(magazines.size()) < T.numOfMag && refillRemainder >= T.magSize)
        {
            magazines.push_back(T.magSize);
            refillRemainder -= T.magSize;
        }
        if (i32(magazines.size()) == T.numOfMag)
        {
            // With all magazines present, the stored rest is handed back instead of being kept.
            left = u32(refillRemainder);
            refillRemainder = 0;
        }
    }
    else
        left = rounds;
    // The new magazine may have come while the current one is empty.
    autoReloadWhenEmpty();
    onAmmoRefilled();
    return left;
}

void KVFireArms::onAmmoRefilled()
{
    const i32 total = getTotalAmmo();
    // totalAmmo is the last known count, so the player is told only about an increase; unlimited
    // ammunition stays at -1 and ends here.
    if (total <= totalAmmo) return;
    world::IPlayerControlObject* control = world::findPlayerControlObject(this);
    IPlayer* player = control ? control->getPlayer() : nullptr;
    if (player && weaponGame().isServer()) weaponGame().notifyPlayer(0, player);
    totalAmmo = total;
}
} // namespace kv::game
