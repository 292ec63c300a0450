// The firearm object: every weapon of the game, from the rifle a soldier carries (the
// hand firearm derives from it) to a tank's cannon. It keeps the ammunition in magazines,
// runs the fire cycle with its round, reload, overheat, fire-delay and hide timers, its
// heat or charge and its deviation, and takes the holder's requests as messages: 6 fire,
// 7 alternative fire, 8 reload, 21 ready. The message argument is the shooting player's
// id (NoPlayer for none). A shot of magType 0 launches projectiles (KVFireArmsLaunch.cpp),
// magType 1 drains a self-refilling charge, magType 2 places one target projectile.
//
//   IObject* gun = fireArmsTemplate->createObject();   // a KVFireArms
//   gun->init();
//   gun->handleMessage(FireArmsMessage::Fire, u32(player->getPlayerId()));
//   gun->update(1.0f / 30.0f, 0);                     // the round is consumed when it runs out
#pragma once

#include "game/animated/AnimatedBundle.h"
#include "game/soldier/SoldierFireArm.h"
#include "game/weapons/KVFireArmsTemplate.h"
#include "world/IPlayer.h"

#include <array>
#include <vector>

namespace vesk::tyr3
{
class IPlayer;
}
namespace vesk::tyr3::sound
{
class SoundPatchGroup;
}

namespace kv::game
{
using vesk::tyr3::IPlayer;
using vesk::tyr3::Mat4;
using vesk::tyr3::u8;
using vesk::tyr3::world::IObject;
using vesk::tyr3::world::IObjectTemplate;

namespace FireArmsMessage
{
constexpr u32 Fire = 6;
constexpr u32 AltFire = 7;
constexpr u32 Reload = 8;
constexpr u32 Ready = 21;
// The argument of a message without a player.
constexpr u32 NoPlayer = vesk::tyr3::NoPlayerArgument;
} // namespace FireArmsMessage

// The message argument for a player (NoPlayer for null) and back.
u32 playerArgument(IPlayer* player);
IPlayer* playerFromArgument(u32 argument);

// The 1024 seeds of the spread draws: the outputs of x' = 214013 x + 2531011 (mod 2^32)
// from x = 1, each (x' >> 16) & 0x7fff.
const std::array<u32, 1024>& spreadSeedTable();

// Told after every shot.
class IFireListener
{
public:
    virtual ~IFireListener() = default;
    virtual void onFire() = 0;
};

class KVFireArms : public vesk::tyr3::world::AnimatedBundle, public ISoldierFireArm
{
public:
    // Simulation ticks per second: the per-tick rates of the template are scaled by it.
    static constexpr f32 TicksPerSecond = 30.0f;
    static constexpr u32 RecoilTickCount = 10;

    explicit KVFireArms(KVFireArmsTemplate* t);

    // The object behind o when its template is a firearm (or derives from one), else null.
    static KVFireArms* from(IObject* o);

    // One reference count for the object and its soldier side.
    u32 addRef() override { return AnimatedBundle::addRef(); }
    u32 release() override { return AnimatedBundle::release(); }
    // The soldier side (ISoldierFireArm); the rest as every animated bundle.
    IBase* queryInterface(u32 iid) override;

    // The bundle's init, then the visible dummies and barrels.
    void init() override;
    // One step of the zoom's field-of-view transition (KVFireArmsZoom.cpp).
    void frameUpdate(float frameTime) override;
    // The per-frame step: timers, auto reload and fire, regeneration, heat, idling out.
    void update(float dt, u32 mode) override;
    // 6 fire, 7 alternative fire, 8 reload, 21 ready; the rest go to the bundle.
    void handleMessage(u32 message, u32 argument) override;
    void createNetworkable() override;

    // ---- what holders ask (the hand firearm overrides getDevMod and onAmmoRefilled;
    // the zoom, latch and readiness members are the soldier's ISoldierFireArm)
    // -1 for bottomless ammunition; else every round of every magazine.
    i32 getTotalAmmo() override;
    virtual const std::vector<i32>& getMagazines() { return magazines; }
    // A client's copy resizes and refills the list as its server's changes.
    std::vector<i32>& getMagazineList() { return magazines; }
    virtual IObjectTemplate* getProjectileTemplate() { return projectileTemplate; }
    // The firing frame aiming code uses, without the per-position turn.
    virtual Mat4 getFireTransformation();
    virtual Vec3 getFirePosition();
    bool isZoomed() override { return !(savedFieldOfView < 0.0f); }
    bool getAltFireLatch() override { return altFireLatch; }
    void setAltFireLatch(bool on) override;
    virtual bool canFire();
    f32 getDevMod() override { return 1.0f; }
    // Lets the fire deviation decay over dt seconds and recomputes the total.
    virtual void updateDeviation(f32 dt);
    virtual void onAmmoRefilled();

    // ---- operations
    void fire(IPlayer* player);
    void useRound();
    void startReload();
    void finishReload();
    // Adds rounds; answers the rounds it did not take.
    u32 refillAmmo(u32 rounds);
    f32 getDeviation() const { return deviation; }
    bool usesHeat() const;
    i32 getAmmoType() const { return fireArmsTemplate->ammoType; }
    void setStateFlag(bool on) { suppressProjectiles = on; }
    bool getStateFlag() const { return suppressProjectiles; }
    void setExtraDeviation(f32 value);
    bool canFireNoAltLatch();
    bool isReadyForAction() override;
    bool isReloadStarting() const { return reloadTimer == fireArmsTemplate->reloadTime; }
    void addFireListener(IFireListener* listener) { fireListeners.push_back(listener); }
    void removeFireListener(IFireListener* listener) { std::erase(fireListeners, listener); }
    f32 getChangeLockTime() override;

    // ---- zoom, recoil movement and sound events (KVFireArmsZoom.cpp)
    // Zooms the render view to zoomFov and back; only records the wish while the holding
    // soldier looks in third person. Nothing without zoomFov or on a dedicated server.
    void setZoom(bool on) override;
    // The model's kick back along its forward axis after a shot and its return.
    void updateRecoilMovement(f32 t);
    // The end-of-firing and idle events once firing stops, and the listener attachment.
    using AnimatedBundle::updateSound;
    void updateSound(f32 t);
    f32 getSavedFieldOfView() const { return savedFieldOfView; }
    f32 getTargetFieldOfView() const { return targetFieldOfView; }
    f32 getRecoilTimer() const { return recoilTimer; }
    const Vec3& getRestPosition() const { return restPosition; }
    bool isShotSoundPending() const { return shotSoundPending; }
    bool isIdleSoundDone() const { return idleSoundDone; }
    // The sound part: one member per sound script of the template; null without one.
    vesk::tyr3::sound::SoundPatchGroup* getSoundPart() const { return soundPart; }

    // ---- launching (KVFireArmsLaunch.cpp)
    void launchProjectile(IPlayer* shooter, const Mat4& base, i32 positionIndex);
    IObject* createProjectile(IObjectTemplate* t);
    void prespawnProjectiles();
    void detonateProjectiles();
    void placeTarget(IPlayer* shooter);
    void createVisibleDummies();
    void createVisibleBarrels();

    KVFireArmsTemplate* getFireArmsTemplate() const { return fireArmsTemplate; }
    // The rounds in the current magazine (0 without a magazine).
    i32 currentRounds() const { return magazines.empty() ? 0 : magazines.front(); }
    f32 getReloadTimer() const { return reloadTimer; }
    f32 getRoundTimer() override { return roundTimer; }
    f32 getOverheatTimer() const { return overheatTimer; }
    f32 getHeat() const { return heat; }
    f32 getFireDeviation() const { return fireDeviation; }
    f32 getRoundInterval() const { return roundInterval; }
    bool isRoundConsumed() const { return roundConsumed; }
    bool isNotReady() const { return notReady; }
    i32 getPlacedTargetId() const { return placedTargetId; }
    i32 getTracerCountdown() const { return tracerCountdown; }
    const std::vector<IObject*>& getReserve() const { return reserve; }
    const std::vector<IObject*>& getDummies() const { return dummies; }
    const std::vector<IObject*>& getBarrels() const { return barrels; }
    // The ticks of the last shots that kicked the holder.
    const std::array<i32, RecoilTickCount>& getRecoilTicks() const { return recoilTicks; }

protected:
    ~KVFireArms() override;
    // The firearm plays its script's events on a sound group of its own (soundPart).

    // The holder is asked to reload (message 8 back to the firearm through its reload).
    void requestReload(IPlayer* player);
    void autoReloadWhenEmpty();
    void setDummiesVisible();
    void updateHeat(f32 dt);
    // The firing frame of a shot (fireInCameraDof: through the shooter's view).
    Mat4 shotFrame(IPlayer* player);
    void launchShot(IPlayer* player, const Mat4& frame);
    // A new tracer countdown from the template's interval.
    void drawTracerCountdown();
    // Starts (or stops) the numbered event of the first member of the sound part.
    void sendSoundEvent(u32 event);
    void stopSoundEvent(u32 event);
    // Stops the running shot sound (the looping one), when there is one.
    void stopFireSound();
    // Events 0 and 5 of a shot.
    void playShotSound();
    // The templates the weapon found by name and holds.
    std::array<IObjectTemplate*, 5> keptTemplates() const;

    KVFireArmsTemplate* fireArmsTemplate;
    f32 reloadTimer = 0.0f;
    f32 roundTimer = 0.0f;
    f32 overheatTimer = 0.0f;
    std::vector<i32> magazines;
    f32 deviation = 0.0f;
    f32 fireDeviation = 0.0f;
    f32 extraDeviation = 0.0f;
    // Each held by one reference of the weapon's (keptTemplates).
    IObjectTemplate* projectileTemplate = nullptr;
    IObjectTemplate* projectile2Template = nullptr;
    IObjectTemplate* tracerTemplate = nullptr;
    IObjectTemplate* visibleDummyProjectileTemplate = nullptr;
    IObjectTemplate* visibleBarrelTemplate = nullptr;
    std::vector<IObject*> barrels;
    std::vector<IObject*> dummies;
    f32 savedFieldOfView = -1.0f;
    f32 targetFieldOfView = -1.0f;
    i32 placedTargetId = -1;
    std::vector<IObject*> reserve;
    // The reserve's object ids: the world may destroy its charges before the weapon.
    std::vector<u32> reserveIds;
    i32 nextReserveIndex = 0;
    i32 lastReserveIndex = 0;
    u32 pendingShooter = FireArmsMessage::NoPlayer;
    f32 fireDelayTimer = 0.0f;
    f32 hideTimer = 0.0f;
    bool notReady = false;
    f32 clock = 0.0f;
    f32 fireTime = 0.0f;
    f32 altFireTime = 0.0f;
    bool fireLatch = false;
    bool altFireLatch = false;
    f32 idleTimer = 0.0f;
    i32 tracerCountdown = 0;
    std::vector<IFireListener*> fireListeners;
    bool chargeHeld = false;
    bool shotSoundPending = false;
    f32 roundInterval = 0.0f;
    f32 heat = 0.0f;
    i32 spreadRandomState = 0;
    bool zoomed = false;
    f32 recoilTimer = 0.0f;
    bool captureRestPosition = true;
    Vec3 restPosition;
    bool idleSoundDone = true;
    f32 idleSoundClock = 0.0f;
    f32 idleSoundInterval = 1.0f;
    // Owned; a pool object, deleted by the destructor.
    vesk::tyr3::sound::SoundPatchGroup* soundPart = nullptr;
    std::array<i32, RecoilTickCount> recoilTicks{};
    i32 recoilTickIndex = 0;
    i32 refillRemainder = 0;
    f32 regenerationRemainder = 0.0f;
    bool fireDelayPending = false;
    bool suppressProjectiles = false;
    u8 asyncBarrelIndex = 0;
    bool roundConsumed = true;
    i32 totalAmmo = 0;
};

static_assert(sizeof(KVFireArms) <= vesk::tyr3::world::WorldObjectBlockSize);
} // namespace kv::game
