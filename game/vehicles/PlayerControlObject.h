// The player control object: one crew position of a vehicle (driver, gunner, passenger).
// A vehicle is a tree of world objects whose root is a player control object; nested ones
// are the further positions. A position holds at most one player and that player's
// soldier, chooses among its cameras, owns the weapons below it, hands the player's input
// to its moving parts (engines, wings, rotating and floating parts), seats the soldier on
// entering and puts it back into the world at the exit point on leaving. The root also
// counts the vehicle's team lock and runs the abandoned-vehicle countdown and the damage
// for being outside the playable world.
//
//   auto* tank = static_cast<PlayerControlObject*>(tankTemplate->createObject());
//   tank->init();                       // numbers the positions, gathers cameras and parts
//   tank->setPlayer(player);            // the player's soldier sits in the driver seat
//   if (tank->canExit()) tank->removePlayer();
#pragma once

#include "game/vehicles/PlayerControlObjectTemplate.h"
#include "world/Bundle.h"
#include "world/PlayerControl.h"

#include <map>
#include <vector>

namespace vesk::tyr3::world
{
class ICamera;
}

namespace kv::game
{
using vesk::tyr3::IPlayer;
using vesk::tyr3::Mat4;
using vesk::tyr3::world::IObject;
using vesk::tyr3::world::IPlayerControlObject;

class PlayerControlObject final : public vesk::tyr3::world::Bundle
{
public:
    explicit PlayerControlObject(PlayerControlObjectTemplate* t);

    // 50373: the player-control part; the rest as every bundle.
    IBase* queryInterface(u32 iid) override;
    // The root numbers every position and gathers their cameras and its spawn points;
    // every position gathers its weapons and controlled parts.
    void init() override;
    // Leaves the id index, then as every object.
    void remove() override;
    // The driver position of a nested vehicle lets its player out first.
    void destroy() override;
    // The root's slow tick (every half second): abandoned countdown and outside damage.
    void frameUpdate(float frameTime) override;
    // Material 99 destroys the vehicle; obstacles are told and passed through.
    bool handleCollision(IObject* other, const Vec3* speed, const Vec3* second, const Vec3* relativePosition,
                         i32 ownMaterial, i32 otherMaterial) override;
    // To the soldier inside, then (unless blocked) to the weapons and controlled parts.
    void handleInput(IPlayer* player, const vesk::tyr3::io::PlayerInputSnapshot* input, float dt) override;
    // A message from a player in another position is dropped (but for destruction);
    // message 20 (destroyed) with a soldier inside lets the player out first.
    void handleMessage(u32 message, u32 argument) override;
    // A nested position makes the "PlayerControlObject" networkable; the root the plain one.
    void createNetworkable() override;

    // ---- the position's player
    IPlayer* getPlayer() const { return player; }
    IObject* getSoldier() const { return soldier; }
    bool isOccupied() const { return occupied; }
    // Enter: seats the player's soldier and hands the player this position.
    void setPlayer(IPlayer* newPlayer);
    // Leave: the soldier at the exit point, the player back in its soldier.
    void removePlayer();
    // Takes the player out without putting the soldier back into the world; the soldier
    // held at the call.
    IObject* detachPlayer();
    // Whether the soldier may get out now (free exit point, not under water).
    bool canExit();
    // The soldier's placement on leaving: the exit point and rotation in the world.
    Mat4 exitTransformation();

    // ---- numbering, cameras and positions
    i32 getControlIndex() const { return positionId; }
    // Only while the position has no number yet.
    void assignControlIndex(i32 id)
    {
        if (positionId == -1) positionId = id;
    }
    std::vector<vesk::tyr3::world::ICamera*>& getCameraList() { return cameras; }
    void nextCamera();
    void selectCamera(i32 index);
    vesk::tyr3::world::ICamera* getCameraObject();
    i32 getCameraIndex() const { return cameraIndex; }
    std::map<i32, IPlayerControlObject*>& getControlMap() { return positions; }
    const std::vector<i32>& getPcoPosIds() const { return pcoTemplate->getPcoPosIds(); }

    // ---- weapons and parts
    void clearWeapons() { weapons.clear(); }
    void addWeapon(IObject* weapon) { weapons.push_back(weapon); }
    i32 getNumWeapons() const { return i32(weapons.size()); }
    std::vector<IObject*>& getWeaponList() { return weapons; }
    // Null (logged) for an index out of range.
    IObject* getWeapon(i32 index);
    void addControlledPart(IObject* part);
    void removeControlledPart(IObject* part);
    const std::vector<IObject*>& getControlledParts() const { return controlledParts; }
    const std::vector<u32>& getControlledPartIds() const { return controlledPartIds; }
    const std::vector<IObject*>& getSpawnPoints() const { return spawnPoints; }

    // ---- the template's switches and values
    bool isSubPos() const { return pcoTemplate->subPos; }
    bool isSonarPos() const { return pcoTemplate->sonarPos; }
    bool isArtPos() const { return pcoTemplate->artPos; }
    const Vec3& getNameTagOffset() const { return pcoTemplate->nameTagOffset; }
    const Vec3& getTemplateOffset2() const { return pcoTemplate->offset2; }
    f32 getTemplateScale() const { return pcoTemplate->scale; }
    PlayerControlObjectTemplate* getPcoTemplate() const { return pcoTemplate; }

    // ---- team lock and the spawner's countdown
    void lockTeam(i32 newTeam);
    // The count falling to 0 clears the team unless the template keeps it.
    void unlockTeam();
    i32 getTeam() const { return team; }
    i32 getTeamLockCount() const { return teamLockCount; }
    void setTimeToLive(f32 seconds) { timeToLive = timeToLiveFull = seconds; }
    f32 getTimeToLive() const { return timeToLive; }
    void setSpawnerId(i32 id) { spawnerId = id; }
    i32 getSpawnerId() const { return spawnerId; }
    void setHeld(bool on) { held = on; }
    bool isHeld() const { return held; }
    // Set by a part that takes the position's input for itself.
    void setInputForwardingBlocked(bool on) { inputForwardingBlocked = on; }

    // ---- submarines
    f32 getOxygenLevel() const { return oxygenLevel; }
    // How deep the vehicle lies in water, as its physics node reports it; 0 without one.
    f32 getPhysicsValue();
    f32 getMaxDepth() const { return pcoTemplate->getSubmarineData().maxDepth; }
    void getPeriscopeDepths(f32& min, f32& max) const
    {
        min = pcoTemplate->getSubmarineData().periscopeMinDepth;
        max = pcoTemplate->getSubmarineData().periscopeMaxDepth;
    }

protected:
    ~PlayerControlObject() override;

private:
    class Control final : public IPlayerControlObject
    {
    public:
        explicit Control(PlayerControlObject& owner) : owner(owner) {}
        u32 addRef() override { return owner.addRef(); }
        u32 release() override { return owner.release(); }
        IBase* queryInterface(u32 iid) override { return owner.queryInterface(iid); }
        IPlayer* getPlayer() override { return owner.player; }
        IObject* getDriver() override { return owner.soldier; }
        bool isOccupied() override { return owner.occupied; }
        void setPlayer(IPlayer* p) override { owner.setPlayer(p); }
        void removePlayer() override { owner.removePlayer(); }
        i32 releasePlayer() override
        {
            IObject* s = owner.detachPlayer();
            return s ? i32(s->getObjectId()) : -1;
        }
        i32 getVehicleId() override { return owner.positionId; }
        void setVehicleId(i32 id) override { owner.assignControlIndex(id); }
        std::vector<vesk::tyr3::world::ICamera*>& getCameras() override { return owner.cameras; }
        void nextCamera() override { owner.nextCamera(); }
        vesk::tyr3::world::ICamera* getCurrentCamera() override { return owner.getCameraObject(); }
        std::map<i32, IPlayerControlObject*>& getSeats() override { return owner.positions; }
        std::vector<IObject*>& getExtraList() override { return owner.controlledParts; }
        void clearWeapons() override { owner.weapons.clear(); }
        void addWeapon(IObject* weapon) override { owner.weapons.push_back(weapon); }
        i32 getWeaponCount() override { return owner.getNumWeapons(); }
        std::vector<IObject*>& getWeapons() override { return owner.weapons; }
        IObject* getWeapon(i32 index) override { return owner.getWeapon(index); }
        void setSpawnerId(u32 id) override { owner.spawnerId = i32(id); }
        u32 getSpawnerId() override { return u32(owner.spawnerId); }
        void setWasSpawned(bool on) override { owner.held = on; }
        bool wasSpawned() override { return owner.held; }
        const Vec3& getFollowOffset() override { return owner.getNameTagOffset(); }
        float getFollowDistance() override { return owner.getTemplateScale(); }

    private:
        PlayerControlObject& owner;
    };

    // The root's steps of init: position numbers, cameras, positions, spawn points.
    void numberPositions();
    void collectPositionsAndCameras();
    void collectControlledParts();
    // The first object of the class below this position (depth first, nested positions
    // not entered), or null.
    IObject* findBelow(u32 classId);
    // The vehicle's inside view: the level-of-detail selector below this position.
    void setInsideView(float value);
    void setSonarFlag(bool on);
    void enableSpawnPoints(bool on);
    void resetFloatingParts();
    // The root position of the vehicle, or null (logged) when the root is none.
    PlayerControlObject* rootPosition();
    // The exit point in the vehicle (the alternate one when chosen) and the rotation, taken about
    // the vehicle's heading and upright.
    Mat4 exitFrame(const Vec3& position);
    bool isExitBlocked(const Vec3& worldPoint);
    // The slow tick's resets: somebody near or inside, or the vehicle at its spawner.
    bool isAttended();
    // The message's argument names a player who sits in another position.
    bool isFromOtherPosition(u32 argument);
    void damageSelf(float amount);

    PlayerControlObjectTemplate* pcoTemplate;
    bool occupied = false;
    i32 positionId;
    IPlayer* player = nullptr;
    IObject* soldier = nullptr;
    std::vector<vesk::tyr3::world::ICamera*> cameras;
    i32 cameraIndex = 0;
    std::map<i32, IPlayerControlObject*> positions;
    std::vector<IObject*> controlledParts;
    std::vector<u32> controlledPartIds;
    std::vector<IObject*> weapons;
    std::vector<IObject*> spawnPoints;
    i32 team = 0;
    i32 teamLockCount = 0;
    f32 oxygenLevel;
    f32 timeToLive = -1.0f;
    f32 timeToLiveFull = -1.0f;
    i32 spawnerId = -1;
    bool held = false;
    Vec3 alternateExitPosition;
    bool useAlternateExit = false;
    bool inputForwardingBlocked = false;
    f32 tickTime = 0.0f;
    Control control{*this};
};

// The player control object an object belongs to (itself or the first one up its parent
// chain), when it is a vehicle position; null otherwise.
PlayerControlObject* enclosingPosition(IObject* o);

static_assert(sizeof(PlayerControlObject) <= vesk::tyr3::world::WorldObjectBlockSize);
} // namespace kv::game
