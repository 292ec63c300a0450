// The soldier object made from a KVSoldier template: what a player or a bot steers on
// foot. Its body is made of parts (the template's children) that ride on the bones of its
// own copy of the template's skeleton; four animation channels (lower body, upper body,
// camera shake, hand signs) pose that skeleton from the global animation state machine.
// Player input moves it through stances (stand, crouch, lie), walking, strafing, turning,
// twisting the upper body and aiming; the physics moves it over the ground.
//
//   auto* s = static_cast<KVSoldier*>(soldierTemplate->createObject());
//   s->setAbsolutePosition(spawn);
//   s->init();
//   s->setPlayer(player);                     // first person for a local human
//   s->handleInput(player, &snapshot, dt);    // each simulation step
//
// Items and kits, the recoil kick of a held firearm, hit and death reactions and thrown
// bodies, ladders and swimming, falling and the parachute, and the medic and engineer
// actions have files of their own.
#pragma once

#include "game/items/ItemInterfaces.h"
#include "game/soldier/KVSoldierTemplate.h"
#include "geom/animation/AsmInstance.h"
#include "input/PlayerInputSnapshot.h"
#include "world/Bundle.h"
#include "world/PlayerControl.h"

#include <array>
#include <deque>
#include <map>
#include <memory>
#include <vector>

namespace vesk::tyr3::geom
{
class Skeleton;
}
namespace vesk::tyr3::io
{
class IKeyboardDevice;
}
namespace vesk::tyr3::sound
{
class ISoldierSound;
class ISoundInstance;
class SoundPatchGroup;
} // namespace vesk::tyr3::sound

namespace kv::game
{
using vesk::tyr3::i8;
using vesk::tyr3::IPlayer;
using vesk::tyr3::u64;
using vesk::tyr3::u8;
using vesk::tyr3::world::IObject;

// Channels of the soldier's animation.
namespace SoldierChannel
{
constexpr i32 LowerBody = 0;
constexpr i32 UpperBody = 1;
constexpr i32 CameraShake = 2;
constexpr i32 HandSign = 3;
} // namespace SoldierChannel

// Bits of the soldier's motion flags.
namespace SoldierMotion
{
constexpr vesk::tyr3::u16 Forward = 0x1;
constexpr vesk::tyr3::u16 Backward = 0x2;
constexpr vesk::tyr3::u16 StrafeLeft = 0x4;
constexpr vesk::tyr3::u16 StrafeRight = 0x8;
constexpr vesk::tyr3::u16 ParachuteOpen = 0x10;
constexpr vesk::tyr3::u16 Zoomed = 0x20;
constexpr vesk::tyr3::u16 OnGround = 0x40;
constexpr vesk::tyr3::u16 AltFireLatch = 0x80;
// Bits 8 to 12: a copy of recoilFrames.
constexpr int RecoilShift = 8;
constexpr vesk::tyr3::u16 RecoilMask = 0x1f00;
} // namespace SoldierMotion

// Animation-state flag bits the soldier reads.
namespace SoldierStateFlags
{
constexpr u32 HideWeapon = 2;
constexpr u32 LockFreeLook = 4;
constexpr u32 IsSwimming = 8;
constexpr u32 IsClimbing = 16;
constexpr u32 IsCrouching = 32;
constexpr u32 IsLying = 64;
} // namespace SoldierStateFlags

// Poses as getPose answers them.
namespace SoldierPose
{
constexpr i32 Standing = 0;
constexpr i32 Crouching = 1;
constexpr i32 Lying = 2;
} // namespace SoldierPose

// The kit part template class: first person hides kit parts.
constexpr u32 KitPartClassId = ClassIds::KitPart;

// The process-wide switch ("Debug.animationTweakingEnabled", off at start) under which the
// keys F5 to F8 change the speeds of the soldier's current animations.
bool animationTweakingEnabled();
void setAnimationTweakingEnabled(bool on);
// The tweak rate of the keys held: F5 -1, F6 +1, F7 -3, F8 +3, a later key of these
// replacing an earlier one; 0 with none held or no keyboard.
float animationTweakRate(vesk::tyr3::io::IKeyboardDevice* keyboard);

class KVSoldier : public vesk::tyr3::world::Bundle
{
public:
    explicit KVSoldier(KVSoldierTemplate* t);

    // 50373: the player-control interface; the rest as every object.
    IBase* queryInterface(u32 iid) override;
    // Inside a vehicle, every control position collects its cameras again; enters the
    // soldier into the object manager's id index.
    void init() override;
    // Drops the queued messages and leaves the id index, then as every object.
    void remove() override;
    // A seated soldier's control position loses its player; leaves the id index.
    void destroy() override;
    // First-person smoothing, then the body update.
    void prepareDraw(float frameTime, float distanceToCamera) override;
    // The animation update.
    void frameUpdate(float frameTime) override;
    // Footsteps, upright orientation, the first camera.
    void update(float dt, u32 mode) override;
    // The movement sound of this frame: the sound trigger of the upper body's state (of the
    // lower body's when the upper has none and the soldier is on foot) to soldierSound.
    void playFootstepSound(float dt);
    bool handleCollision(IObject* other, const Vec3* speed, const Vec3* normal, const Vec3* relativePosition,
                         i32 ownMaterial, i32 otherMaterial) override;
    // Stances, walking, turning and aiming from the player's input.
    void handleInput(IPlayer* player, const vesk::tyr3::io::PlayerInputSnapshot* input, float dt) override;

    // ---- the controlling player
    void setPlayer(IPlayer* player);
    void removePlayer();
    // As removePlayer, but the soldier still counts as occupied.
    i32 detachPlayer();
    IPlayer* getPlayer() const { return player; }
    bool isOccupied() const { return hasPlayer; }

    // ---- view and body
    void setFirstPerson(bool on);
    bool isFirstPerson() const { return firstPerson; }
    // Looks the state up by name; channel 0 or 1 only. False when nothing was set.
    bool setAnimationState(i32 channel, const std::string& stateName, bool force);
    void setChannelState(i32 channel, i32 stateId);
    // A state that came from the network: channel 0 or 1 and an existing state only.
    bool setChannelStateFromNetwork(i32 channel, i32 stateId);
    void updateBody(float dt);
    // Grows the speeds of the current animations by rate * dt: in first person the upper
    // body's first-person speed, else the third-person speed of both body halves.
    void tweakAnimationSpeeds(float rate, float dt);
    // Part visibility by distance and view; while seated with the body cut, the parts on
    // bones below the cut are hidden and the skinned body folds them away (both shown
    // again once the cut ends).
    void updatePartVisibility();
    // Only the body above the pelvis is shown while the soldier sits (half-body seats).
    void cutBodyAt();
    float computeLodFactor();
    // Hands fov (-1: third person) to object, its following siblings and their trees.
    static void setFirstPersonFov(IObject* object, float fov);
    // Hand sign 0..6 (the states after "HandSign_Freeze"), queuing the speech symbols.
    void handSign(i32 sign, const std::string& symbols);
    void speak(i32 sign, const std::string& symbols, const std::string& toneName);
    // A radio command given: remembers it and starts the sound part's radio entry (23).
    void startRadioSpeech(i32 message);
    // Standing, crouching or lying, from the lower body's state.
    i32 getPose();
    // Lower and upper body states for a seat (empty names: the template's sitting states).
    void sitInVehicle(const std::string& lowerState, const std::string& upperState, u32 seatFlags);

    // ---- what other parts and tests read
    vesk::tyr3::geom::Skeleton* getSkeleton() const { return skeleton; }
    vesk::tyr3::geom::Skeleton* getSkinSkeleton() const { return skeleton2; }
    KVSoldierTemplate* getSoldierTemplate() const { return soldierTemplate; }
    vesk::tyr3::geom::AsmInstance& channel(i32 index) { return channels[std::size_t(index)]; }
    u32 getLowerBodyFlags();
    std::vector<vesk::tyr3::world::ICamera*>& getCameras() { return cameras; }
    IObject* getParachute() const { return parachute; }
    // The sound part (one member per template sound script, in state order) and the
    // footstep object; null without them.
    vesk::tyr3::sound::SoundPatchGroup* getSoundPart() const { return soundPart; }
    vesk::tyr3::sound::ISoldierSound* getSoldierSound() const { return soldierSound.get(); }
    // The tone of the last speech while it plays, else null.
    vesk::tyr3::sound::ISoundInstance* getTone() const { return tone.get(); }
    const std::deque<i32>& getSpeechSymbols() const { return speechSymbols; }

    struct BonePartBinding
    {
        IObject* part = nullptr;
        i32 boneIndex = -1;
        // 0: placed whole on the bone; n: skinned to n bones from boneIndex on.
        i32 boneCount = 0;
    };
    const std::vector<BonePartBinding>& getPartBindings() const { return partBindings; }

    // ---- items and kits (KVSoldierItems.cpp)
    // Fire, reload and item selection from the player's input; the rest to the bundle.
    void handleMessage(u32 message, u32 argument) override;
    // The soldier networkable when the template names a networkable info.
    void createNetworkable() override;
    // Selects and raises the item of a slot (1 .. itemSlotCount - 1).
    void enableItem(i8 index);
    // As enableItem, but any other index puts the held item away (0 holsters it).
    void selectItem(i8 index);
    // Puts the item of a slot away: detached and disabled.
    void disableItem(i8 index);
    // The first kit slot whose item has ammunition.
    void selectUsableItem();
    // Takes the kit's items into the slots and its parts onto the bones; a kit held
    // before is dropped first.
    bool addKit(IObject* kit);
    // Gives the items and parts back to the kit and lays it on the ground.
    bool dropKit();
    // Hangs a kit part on its template's bone.
    bool addKitPartObject(IObject* part);
    // Binds part to the bone and copyLinksCount bones after it; both checked against
    // the skeleton.
    bool addKitPart(IObject* part, i32 boneIndex, i32 copyLinksCount);
    bool unbindKitPart(IObject* part);
    // A deployed part of the kit the soldier operates: connecting remembers its object id
    // (null forgets it), disconnecting forgets it; u32(-1) while none is connected.
    void connectKitPart(IObject* part);
    void disconnectKitPart() { connectedKitPartId = u32(-1); }
    u32 getConnectedKitPartId() const { return connectedKitPartId; }
    // The first weapon of that object id (logged when none).
    IObject* getWeaponFromId(i32 id);
    // The weapon at that place of the list (logged when out of range).
    IObject* getWeapon(i32 index);
    // Makes an item of the named template, adds it at slot and selects it.
    void addItem(const std::string& templateName, i32 slot);
    // Makes a kit of the named template and takes it.
    void addKitByName(const std::string& templateName);
    // Drops and removes every item and the kit, then holds one new item of the named
    // template; an unknown name hurts the soldier by 5 instead.
    void replaceItems(const std::string& templateName);
    vesk::tyr3::world::IItemContainer* getItemContainer() { return &inventory; }
    i32 getActiveItemIndex() const { return activeItemIndex; }
    i32 getKitId() const { return kitWord; }
    i32 getKitType() const { return kitType; }
    const std::vector<i32>& getItemSlots() const { return itemSlots; }
    const std::vector<IObject*>& getWeapons() const { return weapons; }
    // ---- recoil kick and state queries (KVSoldierRecoil.cpp)
    // A shot of the held firearm: draws the aim kick, the same on every copy of the game
    // for the same tick, and starts its curve.
    void startRecoilKick();
    // The kick of this input step (the held firearm's curve at recoilFrames).
    float getRecoilKickUp();
    float getRecoilKickLeftRight();
    // The replicated motion word: parachute, zoom, alternative-fire latch, recoilFrames.
    u16 getNetworkStateWord();
    // A word from a peer; recoilFrames is kept inside the held firearm's curve.
    void setNetworkStateWord(u16 word);
    // 0 to 3: the template's "BigExplosion", "FireMachineGunShake", "HitShake" or
    // "DieShake" on the shake channel; -1 restarts the channel in state 0. False (nothing
    // done) for any other kind.
    bool setShakeState(i32 kind);
    // The camera transform of the channels for the time; whether the last channel asked had one.
    bool computeAnimationCameraTransform(float time);
    const Mat4& getAnimationCameraTransform() const { return animationCameraTransform; }
    bool isSwimming();
    // The template's camera position of a pose (0 to 2; others give the standing one).
    const Vec3& getPoseCameraPos(i32 pose) const;
    // "Ub_LieFire" while lying, else "Ub_Fire", on the upper body.
    void playFireAnimation();
    // False while a kick runs or the held hand firearm's round is still locked.
    bool canChangeItem();
    // A hit from a teammate of that team: the friendly-hit sound, at most every 3 seconds of
    // the global clock (the second form takes the clock).
    void onFriendlyHit(i32 team);
    void onFriendlyHit(i32 team, double now);
    // The signal the server sends a soldier's own player (the sound of entry 26).
    void playSoundEntry26();
    // Opens or closes the parachute (motion bit 0x10): drag, the parachute object, the states.
    void setParachuteOpen(bool open);

    // ---- falling and the parachute (KVSoldierParachute.cpp)
    // A closed-parachute soldier dropping faster than 8 more than 10 above the terrain
    // starts to fall ("Lb_ParachuteFall").
    void checkFalling();
    // Landing under the parachute (on the deciding copy) or at the end of a fall.
    void checkLanding();
    // The forward push while falling or under the parachute.
    void pushUnderParachute();

    // ---- ladders and swimming (KVSoldierLadder.cpp)
    // Where a soldier at position is held on the ladder; takes the sideways offset the
    // first time (offset -4711) and keeps it after.
    Vec3 getLadderAttachPoint(const Vec3& position, float& offset, IObject* onLadder);
    // The ladder step of the input: grab, hold, climb the way the soldier looks, leave.
    // May rewrite the throttle and jump of input and turn forward to the ladder's up axis.
    void updateLadder(vesk::tyr3::io::PlayerInputSnapshot& input, Vec3& forward);
    // A climbing state arrived from the server.
    void startClimbing();
    // Leaves the ladder (over the top when in its top zone).
    void stopClimbing();
    // Leaves a ladder whose owner has been destroyed.
    void checkLadderOwner();
    // Starts, ends and floats swimming by the water depth; floats a dead body.
    void updateSwimming(float time);
    void suppressJumpWhileSwimming(vesk::tyr3::io::PlayerInputSnapshot& input);
    IObject* getLadder() const { return ladder; }
    // The touched ladder (counted while held); null forgets it.
    void setLadder(IObject* touched);

    // ---- medic and engineer actions (KVSoldierActions.cpp)
    // Heals the first damaged soldier of the same template in reach, else itself.
    bool heal();
    // Crouching: disarms the first pack or mine in reach; standing: repairs the nearest
    // damaged vehicle position of its team.
    bool repairOrDisarm();
    // Holds a changed repair progress for a second, then clears it.
    void holdRepairProgress(float dt);
    // The player-control values of the template.
    const Vec3& getNameTagOffset() const { return soldierTemplate->getControlVector1(); }
    const Vec3& getTemplateOffset2() const { return soldierTemplate->getControlVector2(); }
    float getTemplateScale() const { return soldierTemplate->getControlScale(); }

    // ---- hits, death and thrown bodies (KVSoldierReactions.cpp)
    // Hit points change by delta (positive heals): the damage of handleDamage(-delta).
    void changeHitPoints(float delta) override;
    // Positive amounts hurt, zero and negative heal; the hit or death reaction follows. A
    // dead soldier ignores it.
    void handleDamage(float amount);
    // The hit, death or healing reaction to a change of hit points the armour already
    // shows (previous minus new: positive hurts); none while dead.
    void reactToDamage(float amount);
    // Collisions with the object are ignored for two seconds (a vehicle just left).
    void ignoreCollisionsWith(IObject* object);
    // Each update of a dead soldier on foot: stop walking, settle on the ground, drop the
    // parachute, and throw the body when something moves it fast.
    void updateDeadBody();

    // Input steps of pending recoil; item selection waits for them.
    i32 recoilFrames = 0;
    // The kick drawn at the last shot.
    float recoilUp = 0.0f;
    float recoilLeftRight = 0.0f;
    // Global clock seconds of the last friendly-hit sound.
    double lastFriendlyHitTime = 0.0;
    float healProgress = -1.0f;
    float repairProgressShown = -1.0f;
    float repairProgress = -1.0f;
    float repairProgressTimer = 0.0f;
    // The material of this step's ladder contact (0: none since the last input step).
    i32 ladderContact = 0;
    // The sideways place on the ladder; -4711 until taken.
    float ladderOffset = -4711.0f;
    // Seconds still to run after leaving a ladder.
    float ladderLeaveTimer = 0.0f;

    float moveSpeedFactor = 1.0f;
    float lodFactor = 0.0f;
    float cameraDistance = 0.0f;
    Vec3 firstPersonOffsetTarget;
    Vec3 firstPersonOffset;
    float fovFactorTarget = 1.0f;
    float fovFactor = 1.0f;
    float aimPitch = 0.0f;
    float upperBodyTwist = 0.0f;
    float lookOffsetPitch = 0.0f;
    float lookOffsetYaw = 0.0f;
    float lean = 0.0f;
    float leanTarget = 0.0f;
    vesk::tyr3::u16 motionFlags = 0;
    Vec3 groundNormal{0.0f, 1.0f, 0.0f};
    bool onTerrain = false;
    bool isDead = false;
    bool slowedDown = false;
    bool isResimulating = false;
    // Non-zero while the soldier is predicted as a special case on its client; replicated.
    vesk::tyr3::u32 specialPrediction = 0;
    float refreshTimer = 0.0f;
    // The server interface while the server refresh poses the soldier, else null.
    IBase* refreshingFor = nullptr;
    float faceTimer = 0.0f;
    IObject* platform = nullptr;
    IObject* ignoredCollider = nullptr;
    vesk::tyr3::io::PlayerInputSnapshot lastInput;
    i32 team = 0;
    i32 weaponStateSource = -1;
    // The message of the last startRadioSpeech.
    i32 radioMessage = 0;
    vesk::tyr3::Mat4 firstPersonHands = vesk::tyr3::Mat4::identity();

protected:
    ~KVSoldier() override;

private:
    class Control final : public vesk::tyr3::world::IPlayerControlObject
    {
    public:
        explicit Control(KVSoldier& owner) : owner(owner) {}
        u32 addRef() override { return owner.addRef(); }
        u32 release() override { return owner.release(); }
        IBase* queryInterface(u32 iid) override { return owner.queryInterface(iid); }
        IPlayer* getPlayer() override { return owner.player; }
        IObject* getDriver() override { return nullptr; }
        bool isOccupied() override { return owner.hasPlayer; }
        void setPlayer(IPlayer* p) override { owner.setPlayer(p); }
        void removePlayer() override { owner.removePlayer(); }
        i32 releasePlayer() override { return owner.detachPlayer(); }
        i32 getVehicleId() override { return 0; }
        void setVehicleId(i32) override {}
        std::vector<vesk::tyr3::world::ICamera*>& getCameras() override { return owner.cameras; }
        void nextCamera() override {}
        vesk::tyr3::world::ICamera* getCurrentCamera() override
        {
            return owner.cameras.empty() ? nullptr : owner.cameras.front();
        }
        std::map<i32, IPlayerControlObject*>& getSeats() override { return owner.controlMap; }
        std::vector<IObject*>& getExtraList() override { return owner.controlledParts; }
        void clearWeapons() override { owner.weapons.clear(); }
        void addWeapon(IObject* weapon) override { owner.weapons.push_back(weapon); }
        i32 getWeaponCount() override { return i32(owner.weapons.size()); }
        std::vector<IObject*>& getWeapons() override { return owner.weapons; }
        IObject* getWeapon(i32 index) override { return owner.getWeapon(index); }
        void setSpawnerId(u32) override {}
        u32 getSpawnerId() override { return u32(-1); }
        void setWasSpawned(bool) override {}
        bool wasSpawned() override { return false; }
        const Vec3& getFollowOffset() override { return owner.soldierTemplate->getControlVector1(); }
        float getFollowDistance() override { return owner.soldierTemplate->getControlScale(); }

    private:
        KVSoldier& owner;
    };

    void bindTree();
    // Breadth first below root: the cameras whose enclosing control position has that
    // index, ordered by camera id (equal ids in walk order).
    static void collectCameras(IObject* root, i32 controlIndex,
                               std::vector<vesk::tyr3::world::ICamera*>& list);
    // Breadth first below root: every control object by its control index.
    static void collectControlObjects(IObject* root,
                                      std::map<i32, vesk::tyr3::world::IPlayerControlObject*>& map);
    void resetBodyChannels();
    void faceLook();
    IObject* facePart();
    void setFacePartState(i32 state);
    void setFacePartState(const std::string& name);
    bool isSeated() { return getParent() != nullptr; }
    bool isBelowCut(IObject* part) const;
    void restoreCutParts();
    bool isBotOrRemote(IPlayer* p) const;
    i32 soundTrigger();
    void poseSpine(float pitch, float yaw);
    // The template's rest pose, its bones standing in the soldier's own frame as a body update
    // leaves them (a server poses its soldiers only now and then).
    void poseRest();
    void updateLean(float dt);
    // The held item's bone 0 on the weapon hand, then the item's own step.
    void placeHeldItem(float dt);
    void placeParts(float dt);
    // The held item shown or hidden by the legs' state, the view and the scope.
    void showHeldItem(IObject* item);
    void keepUpright();
    // A dead soldier hands the skin the spine's place, at height 0.
    void placeDeadBody();
    void placeFirstCamera();
    void refreshSkinSkeleton(float dt);
    void changeStance(const vesk::tyr3::io::PlayerInputSnapshot& input, u32 flags, float throttle);
    // Sets lower (when given) on channel 0 and upper (when given) on channel 1; unknown
    // names change nothing.
    void setStates(const char* lower, const char* upper);
    void setStatePair(const char* lower, const char* upper);
    // The moving body under the soldier, when its ground contact is one.
    void findPlatform(IObject* other);
    // A thrown body touching something: landing, bouncing or, alive, getting up.
    // Collision step: groundNormal, the response's stored contact normal and onTerrain.
    void takeGroundNormal(const Vec3& normal, IObject* other);
    void landThrown(const Vec3& normal);
    // The held item and its firearm side, or null.
    IObject* heldItem();
    // drawn scaled by the held firearm's curve at recoilFrames and its deviation modifier;
    // 0 without a held item, and 0 ending the kick for one without recoil force.
    float recoilKick(float drawn);
    // The hit (false) or death reaction of handleDamage; dir 1 for a hit from behind.
    void hitReaction(i32 dir);
    void deathReaction(i32 dir, i32 bone);
    // The upper-body state only when a first-person soldier's held firearm is ready.
    void setUpperBodyIfReady(i32 state);
    // A shake state of the template on the shake channel (not restarted when current).
    void setShake(i32 single);
    // Starts entry n of the sound part.
    void startSoundEntry(u32 entry);
    // Sets the world transformation of the soldier and of its physics node.
    void placeAt(const Mat4& m);
    // The soldier's own transformation with the ladder's axes and the attach point of from.
    void holdOnLadder(const Vec3& from, const Vec3& shift);
    // The other object of a contact as a ladder (materials 192 to 195).
    void touchLadder(IObject* other, i32 material);

    KVSoldierTemplate* soldierTemplate;
    std::vector<IObject*> weapons;
    vesk::tyr3::geom::Skeleton* skeleton = nullptr;
    vesk::tyr3::geom::Skeleton* skeleton2 = nullptr;
    IBase* skinComponent = nullptr;
    std::vector<BonePartBinding> partBindings;
    std::array<vesk::tyr3::geom::AsmInstance, 4> channels;
    IObject* parachute = nullptr;
    // Counted while set.
    IObject* ladder = nullptr;
    IPlayer* player = nullptr;
    bool hasPlayer = false;
    bool firstPerson = false;
    bool thirdPerson = true;
    std::vector<vesk::tyr3::world::ICamera*> cameras;
    std::map<i32, vesk::tyr3::world::IPlayerControlObject*> controlMap;
    std::vector<IObject*> controlledParts;
    std::deque<i32> speechSymbols;
    // Per bone of the skeleton: drawn while the body is cut (empty: no cut).
    std::vector<bool> bonesShownWhenCut;
    // The parts the cut hid.
    std::vector<IObject*> cutParts;
    // Owned; a pool object, deleted by the destructor.
    vesk::tyr3::sound::SoundPatchGroup* soundPart = nullptr;
    std::unique_ptr<vesk::tyr3::sound::ISoldierSound> soldierSound;
    // Kept while it plays; released by the update after it ends.
    std::unique_ptr<vesk::tyr3::sound::ISoundInstance> tone;
    vesk::tyr3::Mat4 animationCameraTransform = vesk::tyr3::Mat4::identity();
    Control control{*this};

    // ---- items and kits (KVSoldierItems.cpp)
    class Inventory final : public vesk::tyr3::world::IItemContainer
    {
    public:
        explicit Inventory(KVSoldier& owner) : owner(owner) {}
        u32 addRef() override { return owner.addRef(); }
        u32 release() override { return owner.release(); }
        IBase* queryInterface(u32 iid) override { return owner.queryInterface(iid); }
        bool isAddItemOk(IObject* item, i32 index) override;
        void addItem(IObject* item, i32 index) override;
        IObject* getItem(i32 index) override;
        IObject* removeItemObject(IObject* item) override;
        IObject* removeItem(i32 index) override;
        void setContainerValue(u32 value) override { owner.containerValue = value; }
        u32 getContainerValue() override { return owner.containerValue; }

    private:
        i32 chooseSlot(IObject* item, i32 index);
        KVSoldier& owner;
    };
    // Enables the item of a valid slot and holds it; false when it already was enabled.
    bool holdSlot(i8 index);
    void raiseHeldItem(u32 lowerFlags, bool always);
    bool isKitItem(IObject* item, i32 which);
    // Fire with the detonator: the charges of the explosive pack in slot 4 go off.
    void detonateExpPack();
    // A medic or repair pack's first magazine holds more than its reload time.
    static bool packCanAct(IObject* pack);
    // In first person an empty firearm plays its out-of-ammo state.
    void cueOutOfAmmo(IObject* item);
    // The upper body's reload when the held firearm began reloading in this update.
    void playReloadAnimation(IObject* item);
    // A firearm's rounds in all magazines (-1 unlimited); -1 for other items.
    static i32 totalAmmoOf(IObject* item);
    void itemsChanged();

    // One empty entry per item slot of the template.
    static std::vector<i32> emptySlots(const KVSoldierTemplate* t)
    {
        return std::vector<i32>(t && t->getItemSlotCount() > 0 ? std::size_t(t->getItemSlotCount()) : 0, -1);
    }

    std::vector<i32> itemSlots = emptySlots(soldierTemplate);
    i32 activeItemIndex = -1;
    i32 kitWord = -1;
    std::vector<i32> kitPartIds;
    u32 connectedKitPartId = u32(-1);
    i32 kitType = -1;
    u32 containerValue = soldierTemplate ? u32(soldierTemplate->soldierInterfaceValue) : u32(-1);
    Inventory inventory{*this};
};

// The "Object.renderLines" switch: area objects draw their outlines while it is on.
bool renderLines();
void setRenderLines(bool on);

static_assert(sizeof(KVSoldier) <= vesk::tyr3::world::WorldObjectBlockSize);
} // namespace kv::game
