/*
 * Drives a camera object that a player can occupy, fly by input or use as a spectator view after
 * death. handleInput either flies it or, in spectator mode on the server, lets the toggle input
 * pick a teammate. update advances spectatorTime, and updateSpectator turns that clock and
 * followedPlayerId into a pose: deathView while nobody is followed, followView otherwise. setMode
 * starts or stops the sequence, and NoSequence in spectatorTime keeps it idle.
 */
#include "world/FreeCamera.h"

#include "foundation/ClassRegistry.h"
#include "input/PlayerInputSnapshot.h"
#include "world/IObjectManager.h"
#include "world/NetworkableInfoManager.h"
#include "world/NullTerrain.h"
#include "world/ObjectTreeSearch.h"
#include "world/SimpleObjectParts.h"
#include "world/SimpleObjectTemplate.h"
#include "world/WorldConsoleModule.h"
#include "world/WorldEnvironment.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace vesk::tyr3::world
{
namespace
{
KV_REGISTER_CLASS(worldTemplateClasses, FreeCameraTemplate, FreeCameraTemplate::ClassId,
                  "vesk.tyr3.world.ObjectTemplate.FreeCamera");

// The follow view's step factor: the chase's 1 - e^(-2 dt) for a fixed step of 1/30 s.
const float FollowStep = 1.0f - std::exp(-2.0f / 30.0f);

// An input's value when the snapshot carries it, else 0.
float inputValue(const io::PlayerInputSnapshot& input, u32 id)
{
    return input.isSet(id) ? input.values[id] : 0.0f;
}

float clampedAngle(float a)
{
    return std::clamp(a, -1000.0f, 1000.0f);
}

float groundHeightAt(float x, float z)
{
    Vec3 normal;
    return geom::currentTerrainInterface().getHeightAndNormal(x, z, normal);
}

bool isServerGame()
{
    return simpleObjectGame() && simpleObjectGame()->isServer();
}
} // namespace

IObject* FreeCameraTemplate::createObject()
{
    return new (std::nothrow) FreeCamera(this);
}

// Decides what may block the follow view. The tree under ignoredRoot is left out so that the
// followed vehicle does not obstruct its own camera.
bool CameraObstacleFilter::test(IObject* o)
{
    if (!o) return false;
    if (ignoredRoot && o->getRootParent() == ignoredRoot) return false;
    if (objectClassId(o) == SimpleObject::SoldierTemplateClassId) return false;
    return ObjectFlagFilter::test(o);
}

// Writes m as the local matrix under a parent and as the world matrix otherwise, so the caller
// must supply the matching space.
void setObjectTransformation(IObject* o, const Mat4& m)
{
    if (!o) return;
    if (o->getParent())
        o->setLocalMatrix(m);
    else
        o->setAbsoluteMatrix(m);
}

FreeCamera::FreeCamera(FreeCameraTemplate* t) : Bundle(t)
{
    setFlags(ObjectFlags::IsInGrid | ObjectFlags::IsDynamic, 0);
    setFlags(ObjectFlags::HasUpdate, 0);
}

IBase* FreeCamera::queryInterface(u32 iid)
{
    if (iid == ICamera::IID) return static_cast<ICamera*>(this);
    if (iid == IEnterable::IID) return static_cast<IEnterable*>(this);
    if (iid == IPlayerControlObject::IID) return static_cast<IPlayerControlObject*>(this);
    return Bundle::queryInterface(iid);
}

void FreeCamera::init()
{
    SimpleObject::init();
    cameras.push_back(this);
    seats[0] = this;
}

void FreeCamera::createNetworkable()
{
    createObjectNetworkable(this, NetworkableClassId::FreeCamera);
}

bool FreeCamera::computeViewMatrix(float, Mat4& out)
{
    out = *getAbsoluteMatrix();
    return true;
}

// Mode 0 is the one view here: another request also resets viewMode to 0 but returns false.
bool FreeCamera::setViewMode(i32 mode, i32, bool)
{
    viewMode = 0;
    return mode == 0;
}

bool FreeCamera::enter(IPlayer* player, i32* inputIdOut)
{
    if (occupant) return false;
    occupant = player;
    if (inputIdOut) *inputIdOut = getInputId();
    return true;
}

bool FreeCamera::exit(IPlayer*)
{
    if (!occupant) return false;
    occupant = nullptr;
    return true;
}

// Replaces a present occupant, where enter would refuse, and also tells the player about its
// vehicle, which enter does not.
void FreeCamera::setPlayer(IPlayer* player)
{
    if (!player) return;
    occupant = player;
    player->setVehicle(this, getVehicleId());
}

void FreeCamera::removePlayer()
{
    if (!occupant) return;
    occupant->setVehicle(nullptr, -1);
    occupant = nullptr;
    viewMode = 0;
}

i32 FreeCamera::releasePlayer()
{
    if (!occupant) return 0;
    occupant->setVehicle(nullptr, -1);
    occupant = nullptr;
    return 0;
}

void FreeCamera::update(float dt, u32)
{
    if (!isServerGame()) return;
    // NoSequence is a marker, not a time; adding dt to it would start an idle sequence.
    if (spectatorMode && spectatorTime != NoSequence) spectatorTime += dt;
    Vec3 p = *getAbsolutePosition();
    const float h = groundHeightAt(p.x, p.z) + 1.0f;
    if (h > p.y)
    {
        p.y = h;
        setAbsolutePosition(p);
    }
}

void FreeCamera::handleInput(IPlayer*, const io::PlayerInputSnapshot* input, float dt)
{
    // A camera attached to a parent takes no input.
    if (getParent() || !input) return;
    if (getEnableFreeCamera()) return freeFlight(*input, dt);
    if (spectatorMode && !worldEnvironment().isGamePaused() && isServerGame()) chooseMode(*input);
}

void FreeCamera::fly(const io::PlayerInputSnapshot& input, float dt)
{
    freeFlight(input, dt);
    clampAboveGroundAndWater();
}

void FreeCamera::chooseMode(const io::PlayerInputSnapshot& input)
{
    if (!input.isActive(ToggleCameraModeInput))
    {
        toggleArmed = true;
        return;
    }
    // One press gives one step: the latch is armed while the input is inactive and cleared after a
    // step, so holding it does not run through the players.
    if (!toggleArmed) return;
    nextPlayer(false);
    // Leaves NoSequence, with which updateSpectator would return before reaching followView.
    if (followedPlayerId != -1) spectatorTime = FollowAfter;
    toggleArmed = false;
}

void FreeCamera::freeFlight(const io::PlayerInputSnapshot& input, float dt)
{
    const float lookY = inputValue(input, MouseLookYInput);
    const float lookX = inputValue(input, MouseLookXInput);
    const float strafe = inputValue(input, StrafeInput);
    const float throttle = inputValue(input, ThrottleInput);
    // Below this dead zone the levelling is skipped too, so an idle camera keeps its matrix.
    if (std::fabs(lookY) < 0.01f && std::fabs(lookX) < 0.01f && std::fabs(strafe) < 0.01f &&
        std::fabs(throttle) < 0.01f)
        return;

    float speed = 1.0f;
    // Walk gives 0.1 and run multiplies by 10, so run alone is 10 and both together are back at 1.
    if (inputValue(input, WalkInput) > 0.5f) speed = 0.1f;
    if (inputValue(input, RunInput) > 0.5f) speed *= 10.0f;

    setAbsolutePosition(*getAbsolutePosition() +
                        getAbsoluteMatrix()->rows[0].xyz() * (speed * strafe * dt * 20.0f));
    setAbsolutePosition(*getAbsolutePosition() +
                        getAbsoluteMatrix()->rows[2].xyz() * (speed * throttle * dt * 20.0f));

    Mat4 m = *getAbsoluteMatrix();
    m.rotateAroundAxis(m.rows[1].xyz(), lookX * dt * 100.0f);
    setObjectTransformation(this, m);
    // Read again so that pitch turns about the right axis that the yaw has just produced.
    m = *getAbsoluteMatrix();
    m.rotateAroundAxis(m.rows[0].xyz(), lookY * dt * 100.0f);
    setObjectTransformation(this, m);

    // Level out: the right axis back in the horizontal plane, the other two rebuilt.
    m = *getAbsoluteMatrix();
    Vec3 right = m.rows[0].xyz();
    right.y = 0.0f;
    right.normalize();
    m.rows[0] = Vec4(right, 0.0f);
    setObjectTransformation(this, m);
    Vec3 up;
    // Up comes from the old forward and the levelled right, then forward from the two new axes; in
    // this order all three end perpendicular.
    up.cross(m.rows[2].xyz(), m.rows[0].xyz());
    up.normalize();
    m.rows[1] = Vec4(up, 0.0f);
    setObjectTransformation(this, m);
    Vec3 forward;
    forward.cross(m.rows[0].xyz(), m.rows[1].xyz());
    forward.normalize();
    m.rows[2] = Vec4(forward, 0.0f);
    setObjectTransformation(this, m);
}

void FreeCamera::setMode(bool on, IObject* deadObject)
{
    if (!on)
    {
        spectatorMode = false;
        return;
    }
    spectatorMode = true;
    followedPlayerId = -1;
    lookAtObjectId = -1;
    if (!deadObject)
    {
        spectatorTime = NoSequence;
        return;
    }
    // The matrix is copied, so the death view does not need deadObject afterwards.
    deathMatrix = *deadObject->getAbsoluteMatrix();
    spectatorTime = 0.0f;
    const Vec3 death = deathMatrix.rows[3].xyz();
    // NaN or a position exactly at the origin gives no place to look at; a teammate is tried
    // first, then the team's camera position.
    const bool unusable =
        std::isnan(death.x) || std::isnan(death.y) || std::isnan(death.z) || death == Vec3();
    if (unusable && nextPlayer(false) == -1) fallBackToTeamView();
}

void FreeCamera::fallBackToTeamView()
{
    // The matrix goes in first because it also overwrites the position.
    setAbsoluteMatrix(Mat4::identity());
    setAbsolutePosition(worldEnvironment().getBeforeSpawnCameraPosition(occupant ? occupant->getTeam() : 0));
    spectatorTime = NoSequence;
}

// Picks the spawned, non-bot teammate after the followed one in list order, or in reverse,
// wrapping round to the first. With eligible ids 4, 7 and 9, following 7 gives 9 and following 9
// gives 4; an id not found also gives 4. With no candidate it returns -1 and leaves
// followedPlayerId unchanged.
i32 FreeCamera::nextPlayer(bool backwards)
{
    IPlayerManager* manager = playerManager();
    if (!manager || !occupant) return -1;
    const std::vector<IPlayer*>& players = manager->getPlayers();
    const i32 team = occupant->getTeam();
    IPlayer* first = nullptr;
    IPlayer* next = nullptr;
    bool followedSeen = false;
    const std::size_t n = players.size();
    for (std::size_t i = 0; i < n && !next; ++i)
    {
        IPlayer* p = players[backwards ? n - 1 - i : i];
        if (!p || p == occupant || p->getTeam() != team || !p->isSpawned() || p->isBot()) continue;
        if (!first) first = p;
        if (followedSeen)
            next = p;
        else if (p->getPlayerId() == followedPlayerId)
            followedSeen = true;
    }
    IPlayer* chosen = next ? next : first;
    if (!chosen) return -1;
    followedPlayerId = chosen->getPlayerId();
    return followedPlayerId;
}

void FreeCamera::updateSpectator()
{
    if (getEnableFreeCamera()) return;
    if (!spectatorMode) return clampAboveGroundAndWater();
    if (spectatorTime == NoSequence) return;
    // Without a choice by the player, following starts by itself once the clock passes
    // FollowAfter.
    if (spectatorTime > FollowAfter && followedPlayerId == -1) nextPlayer(false);

    if (followedPlayerId != -1)
    {
        IPlayerManager* manager = playerManager();
        IPlayer* followed = manager ? manager->getPlayer(followedPlayerId) : nullptr;
        if (!followed)
            nextPlayer(false);
        else if (!followed->isSpawned())
        {
            // The teammate died: the death view starts again there, turning to the killer.
            IObject* vehicle = followed->getVehicle();
            setMode(true, vehicle ? vehicle->getRootParent() : nullptr);
            FreeCamera* theirs = followed->getFreeCamera();
            // Must come after setMode, which resets lookAtObjectId to -1.
            lookAtObjectId = theirs ? theirs->getTraceTargetId() : -1;
        }
    }

    // A sequence that has nowhere to start from stays idle.
    if (spectatorTime != NoSequence)
    {
        if (followedPlayerId == -1)
            deathView();
        else
            followView();
    }
    clampAboveGroundAndWater();
}

void FreeCamera::deathView()
{
    const Vec3 death = deathMatrix.rows[3].xyz();
    // For 3 s the eye rises along a quarter sine from 1 to about 30 above the death point; at 1.5
    // s it is 1 + 29 * 0.707, about 21.5. The up vector is horizontal because the view points
    // straight down.
    if (spectatorTime < 3.0f)
    {
        const float a = clampedAngle(spectatorTime / 3.0f * 1.57f);
        const float b = clampedAngle(spectatorTime * 0.5f);
        const Vec3 eye = death + Vec3(0.0f, 1.0f + 29.0f * std::sin(a), 0.0f);
        setAbsoluteMatrix(lookAtMatrix(eye, death, Vec3(std::cos(b), 0.0f, std::sin(b))));
        return;
    }
    if (spectatorTime >= 5.0f) return;
    IObjectManager* manager = objectManager();
    IObject* killer =
        manager && lookAtObjectId > 0 ? manager->findCollisionGridObject(u32(lookAtObjectId)) : nullptr;
    if (!killer) return;
    // k runs from 0 to 1 between 3 and 5 s and moves the target from the death point to the
    // killer; at 4 s it is halfway.
    const float k = (spectatorTime - 3.0f) * 0.5f;
    const Vec3 eye = death + Vec3(0.0f, 30.0f, 0.0f);
    const Vec3 target = death + (*killer->getAbsolutePosition() - death) * k;
    // 1.5 is the angle b reaches at 3 s, so the up vector starts its blend to vertical without a
    // jump.
    const Vec3 down(std::cos(1.5f), 0.0f, std::sin(1.5f));
    Vec3 up = down + (Vec3(0.0f, 1.0f, 0.0f) - down) * k;
    up.normalize();
    setAbsoluteMatrix(lookAtMatrix(eye, target, up));
}

void FreeCamera::followView()
{
    IPlayerManager* manager = playerManager();
    IPlayer* p = manager ? manager->getPlayer(followedPlayerId) : nullptr;
    IObject* view = p ? queryInterfaceAs<IObject>(p->getCamera()) : nullptr;
    IObject* vehicle = p ? p->getVehicle() : nullptr;
    if (!view || !vehicle) return;
    Mat4 t = *view->getAbsoluteMatrix();
    IObject* root = vehicle->getRootParent();
    float r = root->getRadius();
    if (IPlayerControlObject* pco = findPlayerControlObject(vehicle))
    {
        const Vec3 o = pco->getFollowOffset();
        r *= pco->getFollowDistance();
        if (!(o == Vec3()))
        {
            const Vec3 moved =
                t.rows[3].xyz() - t.rows[2].xyz() * o.z - t.rows[0].xyz() * o.x + t.rows[1].xyz() * o.y;
            t.rows[3] = Vec4(moved, 1.0f);
        }
    }

    const Vec3 centre = t.rows[3].xyz();
    const Vec3 desired = t.rows[1].xyz() * (0.3f * r) - t.rows[2].xyz() * r;
    Vec3 delta = desired - followOffset;
    // Taking 0.6 of the velocity off the gap makes the offset settle that much behind: at 10 units
    // per second forward the camera hangs 6 farther back.
    if (auto* node =
            interfaceCast<IPhysicsNode>(root->getComponent(ComponentId::PhysicsNode, IPhysicsNode::IID)))
        delta -= node->getVelocity() * 0.6f;
    // Each call closes about 6.4 percent of the gap, whatever the frame time.
    Vec3 eye = centre + followOffset + delta * FollowStep;
    const float h = groundHeightAt(eye.x, eye.z) + 1.0f;
    if (h > eye.y) eye.y = h;

    if (IObjectManager* objects = objectManager())
    {
        CameraObstacleFilter obstacles(root);
        IObject* hit = nullptr;
        Vec3 point, second;
        const Vec3 ray = eye - centre;
        if (objects->findNearestHit(&hit, &point, &second, nullptr, &centre, &ray, &obstacles) && hit)
        {
            Vec3 back = ray;
            back.normalize();
            // back points from the centre to the eye, so this puts the eye 0.1 on the near side of
            // the obstacle.
            eye = point - back * 0.1f;
        }
    }
    setAbsoluteMatrix(lookAtMatrix(eye, centre, Vec3(0.0f, 1.0f, 0.0f)));
    // Stored after the ground and obstacle corrections, so the next step eases from where the eye
    // was really placed.
    followOffset = eye - centre;
}

void FreeCamera::clampAboveGroundAndWater()
{
    Vec3 p = *getAbsolutePosition();
    // The higher surface counts: with ground at 12 and water at 20 the camera is kept at 21 or
    // above.
    const float h =
        std::max(groundHeightAt(p.x, p.z), geom::currentTerrainInterface().getWaterLevel(p.x, p.z)) + 1.0f;
    if (h > p.y)
    {
        p.y = h;
        setAbsolutePosition(p);
    }
}
} // namespace vesk::tyr3::world
