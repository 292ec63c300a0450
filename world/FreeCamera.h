// world::FreeCamera: the control object and view of a player who has no body in the world
// (before the first spawn, after death). It is a Bundle that is at once a camera whose
// view is its own placement, something one player can enter, and a player control object
// whose only camera and seat are itself.
//
// With the "Game" switch EnableFreeCamera set, the player flies it: the strafe and
// throttle inputs slide it, mouse look turns it, walk and run change its speed. Otherwise,
// on the server, it runs the spectator sequence: after a death it rises above the place
// of death looking down, turns to the killer, and after ten seconds follows a living
// human teammate; the toggle-camera-mode input steps to the next one.
//
//   freeCamera->setMode(true, deadSoldier);   // the server, at a death
//   freeCamera->updateSpectator();            // the server, every step while not spawned
#pragma once

#include "world/Bundle.h"
#include "world/BundleTemplate.h"
#include "world/ICamera.h"
#include "world/ObjectFlagFilter.h"
#include "world/PlayerControl.h"

#include <map>
#include <vector>

namespace vesk::tyr3::world
{
// The FreeCamera template (type "FreeCamera", class 38027,
// "vesk.tyr3.world.ObjectTemplate.FreeCamera"): a Bundle template whose objects are free
// cameras.
class FreeCameraTemplate : public BundleTemplate
{
public:
    static constexpr u32 ClassId = 38027;

    u32 getClassId() override { return ClassId; }
    IObjectTemplate* castTo(u32 classId) override
    {
        return classId == ClassId ? this : BundleTemplate::castTo(classId);
    }
    // A FreeCamera; null ("mem err") without the world object pool.
    IObject* createObject() override;

protected:
    ~FreeCameraTemplate() override = default;
};

// Objects with collision that are not the followed vehicle and not soldiers: what the
// follow view keeps its eye in front of.
class CameraObstacleFilter final : public ObjectFlagFilter
{
public:
    explicit CameraObstacleFilter(IObject* ignoredRoot)
        : ObjectFlagFilter(ObjectFlags::HasCollision), ignoredRoot(ignoredRoot)
    {
    }
    bool test(IObject* o) override;

private:
    IObject* ignoredRoot;
};

class FreeCamera : public Bundle, public ICamera, public IEnterable, public IPlayerControlObject
{
public:
    // Seconds after which the death view follows a teammate.
    static constexpr float FollowAfter = 10.0f;
    static constexpr float NoSequence = -1.0f;
    // Inputs the free camera reads.
    static constexpr u32 StrafeInput = 0;
    static constexpr u32 ThrottleInput = 3;
    static constexpr u32 MouseLookXInput = 4;
    static constexpr u32 MouseLookYInput = 5;
    static constexpr u32 WalkInput = 12;
    static constexpr u32 RunInput = 13;
    static constexpr u32 ToggleCameraModeInput = 26;

    explicit FreeCamera(FreeCameraTemplate* objectTemplate);

    u32 addRef() override { return Bundle::addRef(); }
    u32 release() override { return Bundle::release(); }
    // 50023 camera, 50022 entry, 50373 player control; the rest as every object.
    IBase* queryInterface(u32 iid) override;

    void init() override;
    void update(float dt, u32 mode) override;
    void handleInput(IPlayer* player, const io::PlayerInputSnapshot* input, float dt) override;
    // Flies the camera on the input whatever the game's switch says, above the ground and
    // the water: a viewer's camera over a level shown without a game.
    void fly(const io::PlayerInputSnapshot& input, float dt);
    void createNetworkable() override;

    // Off: the player is spawned. On with a dead object: the death view starts there; on
    // without one: the sequence waits.
    void setMode(bool on, IObject* deadObject);
    // The next human teammate to follow (wrapping); -1 when nobody qualifies.
    i32 nextPlayer(bool backwards);
    // One step of the spectator sequence (the server, every step while not spawned).
    void updateSpectator();

    float getSpectatorTime() const { return spectatorTime; }
    i32 getFollowedPlayerId() const { return followedPlayerId; }
    // A client's copy follows whom its server follows.
    void setFollowedPlayerId(i32 id) { followedPlayerId = id; }
    bool getSpectatorMode() const { return spectatorMode; }
    const Mat4& getDeathMatrix() const { return deathMatrix; }

    // ---- ICamera
    bool computeViewMatrix(float dt, Mat4& out) override;
    bool setViewMode(i32 mode, i32 reserved, bool useOutsideHudOffset) override;
    i32 getViewMode() override { return viewMode; }
    bool getUseOutsideHudOffset() override { return false; }
    void setUseOutsideHudOffset(bool) override {}
    bool getAuxFlag() override { return auxFlag; }
    void setAuxFlag(bool on) override { auxFlag = on; }
    i32 getCameraId() override { return 0; }
    void restorePreviousViewMode() override {}
    void setTraceTargetId(i32 id) override { lookAtObjectId = id; }
    i32 getTraceTargetId() override { return lookAtObjectId; }
    void setExternMatrix(float, float, float, float, float, float, float, float, float, float, float, float,
                         float, float, float, float) override
    {
    }
    Mat4* getExternMatrix() override { return nullptr; }
    bool getToggleMouseLook() override { return false; }

    // ---- IEnterable
    bool enter(IPlayer* player, i32* inputIdOut) override;
    bool exit(IPlayer* player) override;
    IPlayer* getOccupant() override { return occupant; }

    // ---- IPlayerControlObject
    IPlayer* getPlayer() override { return occupant; }
    IObject* getDriver() override { return nullptr; }
    bool isOccupied() override { return true; }
    void setPlayer(IPlayer* player) override;
    void removePlayer() override;
    i32 releasePlayer() override;
    i32 getVehicleId() override { return 0; }
    void setVehicleId(i32) override {}
    std::vector<ICamera*>& getCameras() override { return cameras; }
    void nextCamera() override {}
    ICamera* getCurrentCamera() override { return this; }
    std::map<i32, IPlayerControlObject*>& getSeats() override { return seats; }
    std::vector<IObject*>& getExtraList() override { return extraList; }
    void clearWeapons() override { weapons.clear(); }
    void addWeapon(IObject*) override {}
    i32 getWeaponCount() override { return i32(weapons.size()); }
    std::vector<IObject*>& getWeapons() override { return weapons; }
    IObject* getWeapon(i32) override { return nullptr; }
    void setSpawnerId(u32) override {}
    u32 getSpawnerId() override { return u32(-1); }
    void setWasSpawned(bool) override {}
    bool wasSpawned() override { return false; }
    const Vec3& getFollowOffset() override { return controlOffset; }
    float getFollowDistance() override { return controlOffset.x; }

protected:
    ~FreeCamera() override = default;

private:
    void freeFlight(const io::PlayerInputSnapshot& input, float dt);
    void chooseMode(const io::PlayerInputSnapshot& input);
    // The death view: rising over the place of death, then turning to the killer.
    void deathView();
    // The smoothed chase view behind the followed teammate.
    void followView();
    // At least 1.0 above the ground and the water.
    void clampAboveGroundAndWater();
    // The view at the team's waiting place, the sequence idle.
    void fallBackToTeamView();

    std::vector<IObject*> weapons;
    IPlayer* occupant = nullptr;
    bool auxFlag = false;
    std::vector<ICamera*> cameras;
    std::map<i32, IPlayerControlObject*> seats;
    std::vector<IObject*> extraList;
    i32 viewMode = 3;
    float spectatorTime = NoSequence;
    bool toggleArmed = true;
    Vec3 controlOffset;
    i32 followedPlayerId = -1;
    Mat4 deathMatrix = Mat4::identity();
    i32 lookAtObjectId = -1;
    bool spectatorMode = true;
    Vec3 followOffset;
};

static_assert(sizeof(FreeCamera) <= WorldObjectBlockSize);

// Sets an object's transform: through its local matrix when it has a parent, else its
// absolute one.
void setObjectTransformation(IObject* o, const Mat4& m);
} // namespace vesk::tyr3::world
