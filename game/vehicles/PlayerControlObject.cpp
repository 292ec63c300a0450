/*
 * A vehicle is a tree of objects holding one or more player positions; this code runs a single
 * position and, on the root, the vehicle as a whole. At init the root numbers the positions and
 * then hands out the cameras by those numbers, while each position gathers its own weapons and
 * driven parts. setPlayer seats a player and takes a team lock on the root, which removePlayer or
 * detachPlayer gives back. canExit should come before removePlayer, because it chooses between the
 * two exit points. Input goes down to the soldier, weapons and parts, and messages are first
 * filtered by the sender's position. About twice a second the root checks for abandonment and for
 * leaving the playable area, and turns both into damage.
 */
#include "game/vehicles/PlayerControlObject.h"

#include "foundation/Log.h"
#include "game/Game.h"
#include "game/KVPlayer.h"
#include "game/KVSpawnPoint.h"
#include "game/classes/GameObjectHelpers.h"
#include "game/rules/GameRuleTemplates.h"
#include "game/rules/ObjectSpawner.h"
#include "game/rules/VehicleEntry.h"
#include "game/soldier/KVSoldier.h"
#include "game/vehicles/SeatObject.h"
#include "game/weapons/KVFireArms.h"
#include "game/weapons/WeaponGame.h"
#include "world/Camera.h"
#include "world/ICamera.h"
#include "world/IObjectManager.h"
#include "world/LodInterfaces.h"
#include "world/NetworkableInfoManager.h"
#include "world/NullTerrain.h"
#include "world/ObjectFlagFilter.h"
#include "world/ObjectWalk.h"
#include "world/PhysicsInterfaces.h"
#include "world/RotationalBundle.h"
#include "world/SimpleObject.h"
#include "world/physics/VehicleTemplates.h"

#include <algorithm>
#include <deque>
#include <new>

namespace kv::game
{
using namespace vesk::tyr3;
using world::ObjectFlags::IsDisabled;

namespace
{
// Seconds the root gathers before the slow part of frameUpdate runs. The damage there is
// multiplied by the gathered time, so changing this alters how often damage comes, not how much
// per second.
constexpr float VehicleSlowTick = 0.5f;
constexpr u32 VehicleDestroyedMessage = 20;
constexpr i32 VehicleDestroyingMaterial = world::CollisionMaterial::ServerEvent;
// Dealt through damageSelf on contact with the destroying material, so that loss takes the same
// path as any other damage.
constexpr float VehicleDestroyingDamage = 10000000000.0f;
// Response groups a seated soldier is kept out of collisions with.
constexpr u32 SeatedSoldierCollisionGroups = 0x3;

// The classes a position drives.
bool isVehiclePartClass(u32 classId)
{
    // A class listed here gets the position's input, and collectControlledParts doesn't look below
    // it. Adding one therefore also hides whatever hangs under it.
    return classId == world::TemplateClassId::Camera || classId == world::VehicleClassId::Wing ||
           classId == world::VehicleClassId::Engine || classId == world::VehicleClassId::FloatingBundle ||
           classId == world::TemplateClassId::RotationalBundle;
}

// Tests for the interface, not for the class id. Soldiers are asked for the same interface in
// removePlayer, so a seated soldier that offers it counts as a position too and ends a search at
// that point.
bool isVehiclePosition(IObject* o)
{
    return queryInterfaceAs<IPlayerControlObject>(o) != nullptr;
}

// Breadth first from root, root included: every object of every level, following the
// child links of each object.
template <class Visit> void walkVehicleTree(IObject* root, Visit visit)
{
    // The root must not be null, as its children are read without a test.
    std::deque<IObject*> queue{root};
    while (!queue.empty())
    {
        IObject* o = queue.front();
        queue.pop_front();
        // Children are queued before the visit, so the visit can't upset the sibling links being
        // followed. It must not destroy objects, though, because those below are already waiting
        // in the queue.
        for (IObject* c = o->getFirstChild(); c; c = c->getNextSibling())
            queue.push_back(c);
        visit(o);
    }
}

// Suspends (or resumes) the physics of o and everything below it.
void suspendSeatedPhysics(IObject* o, bool suspend)
{
    // Either component may be missing on an object; that step is then left out and the walk goes
    // on.
    auto apply = [suspend](IObject* x)
    {
        if (auto* node = interfaceCast<world::IPhysicsNode>(
                x->getComponent(world::ComponentId::PhysicsNode, world::IPhysicsNode::IID)))
            node->setDisabled(suspend);
        if (auto* response = interfaceCast<world::IResponsePhysics>(
                x->getComponent(world::ComponentId::ResponsePhysics, world::IResponsePhysics::IID)))
        {
            // Resuming takes away both group bits, 0 and 1, for every object of the subtree.
            if (suspend)
                response->addCollisionGroups(SeatedSoldierCollisionGroups);
            else
                response->removeCollisionGroups(SeatedSoldierCollisionGroups);
        }
        // True tells the walk to go on below this object.
        return true;
    };
    // The walk covers only what lies below o, so o itself is handled first.
    apply(o);
    world::walkDescendants(o, apply);
}

// The segment test of the exit: only collidable objects outside the vehicle, no soldiers.
class VehicleExitFilter final : public world::ObjectFlagFilter
{
public:
    // The root is kept because the test line starts inside the vehicle and would otherwise hit the
    // vehicle's own parts.
    explicit VehicleExitFilter(IObject* vehicleRoot)
        : ObjectFlagFilter(world::ObjectFlags::HasCollision), root(vehicleRoot)
    {
    }
    bool test(IObject* o) override { return ObjectFlagFilter::test(o) && testMore(o); }
    bool testMore(IObject* o) override
    {
        // Whole trees are compared, not single objects, so a hit on any wheel or turret counts as
        // the vehicle it belongs to. A soldier attached to another vehicle has that vehicle as
        // root and so blocks the exit with it.
        return o->getRootParent() != root && templateClassIdOf(o->getRootParent()) != ClassIds::KVSoldier;
    }

private:
    IObject* root;
};
} // namespace

// The search starts at o itself, so a position passed in is its own answer. To find the position
// above one, pass its parent, as destroy does. Null gives null.
PlayerControlObject* enclosingPosition(IObject* o)
{
    for (; o; o = o->getParent())
        if (templateClassIdOf(o) == ClassIds::PlayerControlObject)
            return static_cast<PlayerControlObject*>(o);
    return nullptr;
}

IObject* PlayerControlObjectTemplate::createObject()
{
    // The non-throwing form of new gives null when memory runs out, so the caller gets a null
    // object and no exception.
    return new (std::nothrow) PlayerControlObject(this);
}

// The position id may still be -1 here; the root's numberPositions then gives it a number. A
// submarine starts with full oxygen, 1, other vehicles with 0.
PlayerControlObject::PlayerControlObject(PlayerControlObjectTemplate* t)
    : world::Bundle(t), pcoTemplate(t), positionId(t->pcoId), oxygenLevel(t->isSubmarine() ? 1.0f : 0.0f),
      alternateExitPosition(t->altSoldierExitPosition)
{
    // The first argument sets flags and the second clears them. The frame update is needed for the
    // root's slow tick.
    setFlags(world::ObjectFlags::HasUpdate | world::ObjectFlags::HasFrameUpdate, 0);
}

// Repeats what remove does, so that an object deleted without a removal doesn't leave its pointer
// in the manager's lists. The manager may already be gone.
PlayerControlObject::~PlayerControlObject()
{
    if (world::IObjectManager* m = world::objectManager())
    {
        m->unindexObject(this);
        m->removePlayerControlObject(this);
    }
}

IBase* PlayerControlObject::queryInterface(u32 iid)
{
    // The interface is implemented by the member object control, not by a base class, so its id
    // has to be answered before the bundle is asked.
    if (iid == IPlayerControlObject::IID) return &control;
    return Bundle::queryInterface(iid);
}

// ---- initialisation

void PlayerControlObject::init()
{
    Bundle::init();
    // Only the root does this, as its walk reaches every position of the tree. Numbering has to
    // come first, because the collected map is keyed by the numbers.
    if (!getParent())
    {
        numberPositions();
        collectPositionsAndCameras();
    }
    // Weapons and parts belong to single positions, so nested positions gather their own too.
    collectMountedWeapons(&control);
    collectControlledParts();
    if (world::IObjectManager* m = world::objectManager())
    {
        m->indexObject(this);
        // The vehicles supply depots serve.
        m->addPlayerControlObject(this);
    }
    // Comes last, when the weapons and parts of this position are already gathered.
    if (world::IObjectAiHook* ai = world::objectAiHook()) ai->initVehicleParts(this);
}

void PlayerControlObject::numberPositions()
{
    // Fixed numbers are gathered first, so that the numbers given out afterwards can avoid them
    // wherever they stand in the tree.
    std::map<i32, IPlayerControlObject*> numbered;
    std::deque<IPlayerControlObject*> unnumbered;
    walkVehicleTree(this,
                    [&](IObject* o)
                    {
                        auto* position = queryInterfaceAs<IPlayerControlObject>(o);
                        if (!position) return;
                        const i32 id = position->getVehicleId();
                        // -1 means that the template left the number open. When two positions
                        // carry the same fixed number, emplace keeps the first one met.
                        if (id == -1)
                            unnumbered.push_back(position);
                        else
                            numbered.emplace(id, position);
                    });
    // Gives each open position the lowest free number, in breadth-first order. With 0 and 2 fixed
    // and two positions open, 0 is passed over, the first gets 1, 2 is passed over and the second
    // gets 3.
    for (i32 i = 0; !unnumbered.empty(); ++i)
    {
        if (numbered.count(i)) continue;
        unnumbered.front()->setVehicleId(i);
        numbered.emplace(i, unnumbered.front());
        unnumbered.pop_front();
    }
}

void PlayerControlObject::collectPositionsAndCameras()
{
    // Cleared first, so a repeated call leaves no pointers from an earlier state of the tree.
    positions.clear();
    walkVehicleTree(this,
                    [&](IObject* o)
                    {
                        if (auto* position = queryInterfaceAs<IPlayerControlObject>(o))
                            positions[position->getVehicleId()] = position;
                    });
    // Every camera of the tree goes to the position it names.
    for (auto& [id, position] : positions)
        position->getCameras().clear();
    // A separate walk, because a camera may be met before the position it names; by now all
    // positions are in the map.
    walkVehicleTree(this,
                    [&](IObject* o)
                    {
                        auto* camera = queryInterfaceAs<world::ICamera>(o);
                        // Casting a null pointer gives null, so objects that aren't cameras drop
                        // out at the same test as cameras of another class.
                        auto* placed = dynamic_cast<world::Camera*>(camera);
                        if (!placed) return;
                        // The camera's own pcoId, else its enclosing position's.
                        auto it = positions.find(placed->getParentPcoValueCached());
                        // A camera naming a number that no position has is left out of every list.
                        if (it == positions.end()) return;
                        std::vector<world::ICamera*>& list = it->second->getCameras();
                        // Keeps each list sorted by camera id, the order nextCamera steps through.
                        // An equal id goes behind those already there: with 1 and 3 in the list,
                        // another 1 lands between them.
                        auto at = std::upper_bound(list.begin(), list.end(), camera,
                                                   [](world::ICamera* a, world::ICamera* b)
                                                   { return a->getCameraId() < b->getCameraId(); });
                        list.insert(at, camera);
                    });
    spawnPoints.clear();
    walkVehicleTree(this,
                    [&](IObject* o)
                    {
                        if (templateClassIdOf(o) == KVSpawnPoint::ClassId) spawnPoints.push_back(o);
                    });
}

// Rebuilds the list of objects that handleInput passes the player's input to.
void PlayerControlObject::collectControlledParts()
{
    controlledParts.clear();
    controlledPartIds.clear();
    // A position that is itself a driven part stands alone in its list. handleInput leaves out the
    // entry that equals the position.
    if (isVehiclePartClass(templateClassIdOf(this)))
        controlledParts.push_back(this);
    else
    {
        // Breadth first below this position; parts and nested positions are not entered.
        std::deque<IObject*> queue;
        for (IObject* c = getFirstChild(); c; c = c->getNextSibling())
            queue.push_back(c);
        while (!queue.empty())
        {
            IObject* o = queue.front();
            queue.pop_front();
            // Tested before the position test, so an object that is both is listed as a part.
            if (isVehiclePartClass(templateClassIdOf(o)))
            {
                controlledParts.push_back(o);
                continue;
            }
            if (isVehiclePosition(o)) continue;
            for (IObject* c = o->getFirstChild(); c; c = c->getNextSibling())
                queue.push_back(c);
        }
    }
    // The ids are taken once, in the order of the list. addControlledPart and removeControlledPart
    // change only the pointers.
    for (IObject* part : controlledParts)
        controlledPartIds.push_back(part->getObjectId());
}

// ---- removal

void PlayerControlObject::remove()
{
    // Leaves the manager's lists before the bundle is taken down, the reverse of the order in
    // init.
    if (world::IObjectManager* m = world::objectManager())
    {
        m->unindexObject(this);
        m->removePlayerControlObject(this);
    }
    Bundle::remove();
}

void PlayerControlObject::destroy()
{
    // When a position numbered 0 hangs below another position, the player in the one above is put
    // out before this part of the vehicle goes. The search starts at the parent, since starting
    // here would find this position itself.
    if (positionId == 0 && getParent())
        if (PlayerControlObject* above = enclosingPosition(getParent())) above->removePlayer();
    Bundle::destroy();
}

// ---- tree searches below this position

IObject* PlayerControlObject::findBelow(u32 classId)
{
    // First object of the class below this position, or null. Nested positions are not entered, so
    // a driver isn't given the gunner's seat.
    IObject* found = nullptr;
    world::walkDescendants(this,
                           [&](IObject* o)
                           {
                               // After a find, false for each remaining object keeps the walk from
                               // going deeper anywhere else.
                               if (found) return false;
                               if (templateClassIdOf(o) == classId)
                               {
                                   found = o;
                                   return false;
                               }
                               return !isVehiclePosition(o);
                           });
    return found;
}

// Sets the compare value of the first level-of-detail object of this position that chooses by
// distance compare: 1 while the player is inside, 0 when he leaves. Nested positions keep their
// own view.
void PlayerControlObject::setInsideView(float value)
{
    bool done = false;
    world::walkDescendants(this,
                           [&](IObject* o)
                           {
                               if (done || isVehiclePosition(o)) return false;
                               if (templateClassIdOf(o) != world::TemplateClassId::LodObject) return true;
                               auto* lod = queryInterfaceAs<world::ILodObject>(o);
                               world::ILodSelector* selector = lod ? lod->getLodSelector() : nullptr;
                               // An object with another kind of selector is passed over, but the
                               // search goes on below it.
                               if (!selector ||
                                   selector->getClassId() != world::LodSelectorClassId::DistCompare)
                                   return true;
                               selector->setCompareValue(value);
                               done = true;
                               return false;
                           });
}

void PlayerControlObject::setSonarFlag(bool on)
{
    // The sonar object runs only while its update flag is set, so the flag serves as its switch. A
    // position without sonar is left as it is.
    if (IObject* sonar = findBelow(ClassIds::SonarObject))
        sonar->setFlags(on ? world::ObjectFlags::HasUpdate : 0, on ? 0 : world::ObjectFlags::HasUpdate);
}

void PlayerControlObject::enableSpawnPoints(bool on)
{
    for (IObject* o : spawnPoints)
        if (auto* point = dynamic_cast<KVSpawnPointObject*>(o)) point->setEnabled(on);
}

void PlayerControlObject::resetFloatingParts()
{
    // Zeroes all three axis inputs of the floating bundles, so the last player's steering doesn't
    // stay on after he leaves. Only direct children are looked at.
    if (!pcoTemplate->subPos || !currentGameObject()) return;
    for (IObject* c = getFirstChild(); c; c = c->getNextSibling())
        if (templateClassIdOf(c) == world::VehicleClassId::FloatingBundle)
            for (int axis = 0; axis < 3; ++axis)
                static_cast<world::RotationalBundle*>(c)->setAxisInput(axis, 0.0f);
}

// The object that holds the team lock for the whole vehicle. It is null when the tree hangs under
// something else, so callers test it.
PlayerControlObject* PlayerControlObject::rootPosition()
{
    IObject* root = getRootParent();
    if (templateClassIdOf(root) == ClassIds::PlayerControlObject)
        return static_cast<PlayerControlObject*>(root);
    KV_LOG_ERROR << "rootObject is not a pco!!!";
    return nullptr;
}

// ---- entering and leaving

void PlayerControlObject::setPlayer(IPlayer* newPlayer)
{
    // A null player or a taken position changes nothing, and the caller gets no sign of it.
    if (!newPlayer || occupied) return;
    player = newPlayer;
    // Read now, while the player's vehicle is still his soldier; setVehicle below points it at
    // this position.
    soldier = newPlayer->getVehicle();
    IObject* seat = findBelow(ClassIds::SeatObject);
    // A seat object, when there is one, takes care of the soldier. Without one he becomes a direct
    // child and is disabled here, and the refusal branch and removePlayer have to undo those same
    // two steps.
    if (seat)
        static_cast<SeatObject*>(seat)->sit(newPlayer);
    else if (soldier)
    {
        addChild(soldier);
        if (templateClassIdOf(soldier) == ClassIds::KVSoldier)
            static_cast<KVSoldier*>(soldier)->sitInVehicle(std::string(), std::string(), 0);
        soldier->setFlags(IsDisabled, 0);
    }
    // Kept in a local so that a refusal takes back the inside view only if it was switched on
    // here.
    const bool switchView = !newPlayer->getStateFlag();
    if (switchView) setInsideView(1.0f);
    setSonarFlag(true);
    if (!newPlayer->setVehicle(this, positionId))
    {
        // Refused: the soldier goes back where it was, nothing else stays changed.
        if (seat)
            static_cast<SeatObject*>(seat)->leave();
        else if (soldier)
        {
            if (soldier->getParent() == this) removeChild(soldier);
            soldier->setFlags(0, IsDisabled);
        }
        if (switchView) setInsideView(0.0f);
        setSonarFlag(false);
        player = nullptr;
        soldier = nullptr;
        return;
    }
    // Set only once the player has accepted, like all the steps after it, so the refusal branch
    // doesn't have to undo them.
    occupied = true;
    if (soldier) suspendSeatedPhysics(soldier, true);
    if (world::IObjectAiHook* ai = world::objectAiHook()) ai->setTeam(this, newPlayer->getTeam());
    // A vehicle lying at rest is woken, so that it answers its new driver.
    if (auto* node = interfaceCast<world::IPhysicsNode>(
            getComponent(world::ComponentId::PhysicsNode, world::IPhysicsNode::IID));
        node && node->isAtRest())
        node->wakeUp();
    // The lock is counted on the root, once for each accepted player, whichever position he took.
    if (PlayerControlObject* root = rootPosition()) root->lockTeam(newPlayer->getTeam());
    if (pcoTemplate->disableSpawnPointsOnEnter) enableSpawnPoints(false);
    for (IObject* w : weapons)
        if (auto* firearm = KVFireArms::from(w)) firearm->setStateFlag(false);
}

Mat4 PlayerControlObject::exitFrame(const Vec3& position)
{
    // The exit is taken about the vehicle's heading, upright: a vehicle lying on its side or its
    // back would otherwise put the soldier's exit point into the ground below it or the air
    // above, and the soldier on his side.
    const Mat4& vehicle = *getAbsoluteMatrix();
    // Row 2 is the forward axis. Dropping its height leaves the heading on the ground plane.
    Vec3 forward = vehicle.rows[2].xyz();
    forward.y = 0.0f;
    // Pointing straight up or down, its up row gives the heading.
    if (forward.lengthSquared() < 1e-4f) forward = Vec3(vehicle.rows[1].x, 0.0f, vehicle.rows[1].z);
    // Last resort, so that the division by the length below never meets a length near zero. The
    // limit 1e-4 is a squared length, which means 0.01.
    if (forward.lengthSquared() < 1e-4f) forward = Vec3(0.0f, 0.0f, 1.0f);
    forward = forward * (1.0f / forward.length());
    Mat4 heading;
    // The right axis is forward turned a quarter about the vertical: forward (0, 0, 1) gives (1,
    // 0, 0).
    heading.setAxesAndPosition(Vec3(forward.z, 0.0f, -forward.x), Vec3(0.0f, 1.0f, 0.0f), forward,
                               vehicle.rows[3].xyz());
    Mat4 turn = Mat4::identity();
    turn.setRotation(pcoTemplate->soldierExitRotation);
    Mat4 frame;
    frame.setMul(turn, heading);
    Vec3 world;
    heading.transformPoint(position, world);
    // Only the heading moves the exit point; the exit rotation turns the soldier without swinging
    // the point around the vehicle. For a vehicle at (100, 10, 50) heading along x, the position
    // (2, 0, 0) becomes (100, 10, 48).
    frame.rows[3] = Vec4(world.x, world.y, world.z, 1.0f);
    return frame;
}

bool PlayerControlObject::isExitBlocked(const Vec3& worldPoint)
{
    world::IObjectManager* m = world::objectManager();
    // Without an object manager there is nothing to hit, so the way counts as free.
    if (!m) return false;
    const Vec3 from = *getAbsolutePosition();
    // The hit test takes a start and an offset, not two end points.
    const Vec3 delta = worldPoint - from;
    VehicleExitFilter filter(getRootParent());
    IObject* hit = nullptr;
    Vec3 point, normal;
    return m->findNearestHit(&hit, &point, &normal, nullptr, &from, &delta, &filter);
}

// Besides answering, it prepares the exit: it may choose the alternate point, which the next
// exitTransformation then uses.
bool PlayerControlObject::canExit()
{
    // The test runs half a unit above the real exit point, which keeps the line off the ground
    // there. exitTransformation uses the point without this lift.
    const Vec3 raised = pcoTemplate->soldierExitPosition + Vec3(0.0f, 0.5f, 0.0f);
    const Vec3 exitPoint = exitFrame(raised).rows[3].xyz();
    // A submarine can't be left while the water surface lies above the exit point.
    if (pcoTemplate->subPos)
    {
        const Vec3& at = *getAbsolutePosition();
        if (geom::currentTerrainInterface().getWaterLevel(at.x, at.z) > exitPoint.y) return false;
    }
    if (!pcoTemplate->hasRestrictedExit) return true;
    if (!isExitBlocked(exitPoint)) return true;
    const Vec3& alt = pcoTemplate->altSoldierExitPosition;
    // All zeros mean that the template gives no alternate. The normal exit is then mirrored to the
    // other side and lifted: (1.5, 0, -1) becomes (-1.5, 0.5, -1).
    const bool given = alt.x != 0.0f || alt.y != 0.0f || alt.z != 0.0f;
    const Vec3& exit = pcoTemplate->soldierExitPosition;
    alternateExitPosition = given ? alt : Vec3(-exit.x, exit.y + 0.5f, exit.z);
    if (isExitBlocked(exitFrame(alternateExitPosition).rows[3].xyz())) return false;
    // Stays set until removePlayer has taken the exit position from it.
    useAlternateExit = true;
    return true;
}

Mat4 PlayerControlObject::exitTransformation()
{
    const bool alternate = pcoTemplate->hasRestrictedExit && useAlternateExit;
    return exitFrame(alternate ? alternateExitPosition : pcoTemplate->soldierExitPosition);
}

void PlayerControlObject::removePlayer()
{
    // Each step below tests for the player and the soldier on its own, so a call on an empty
    // position, as destroy may make, is allowed.
    if (player && soldier)
    {
        auto* own = queryInterfaceAs<IPlayerControlObject>(soldier);
        player->setVehicle(soldier, own ? own->getVehicleId() : 0);
    }
    if (IObject* seat = findBelow(ClassIds::SeatObject))
        static_cast<SeatObject*>(seat)->leave();
    else if (soldier)
    {
        // The soldier may already hang elsewhere, so he is detached only if he is still a child of
        // this position.
        if (soldier->getParent() == this) removeChild(soldier);
        soldier->setFlags(0, IsDisabled);
    }
    if (player && !player->getStateFlag()) setInsideView(0.0f);
    setSonarFlag(false);
    // Must be worked out before the next line clears the choice of the alternate exit.
    const Mat4 exit = exitTransformation();
    useAlternateExit = false;
    if (soldier)
    {
        // The soldier is placed first and his physics resumed afterwards, so he isn't simulated
        // while still inside the vehicle.
        soldier->setAbsoluteMatrix(exit);
        suspendSeatedPhysics(soldier, false);
    }
    // Matches the lock taken in setPlayer. Without a player no lock was taken, and giving one back
    // would upset the count.
    if (player)
        if (PlayerControlObject* root = rootPosition()) root->unlockTeam();
    if (player && soldier)
        if (auto* own = queryInterfaceAs<IPlayerControlObject>(soldier)) own->setPlayer(player);
    player = nullptr;
    // The exit lies close to the hull, so the soldier is told to ignore collisions with the whole
    // vehicle, named by its root.
    if (templateClassIdOf(soldier) == ClassIds::KVSoldier)
    {
        static_cast<KVSoldier*>(soldier)->ignoreCollisionsWith(getRootParent());
        // A fall is measured from the exit point, not from the seat's height.
        for (IObject* o = soldier; o; o = o->getParent())
            if (world::IArmor* armor = armorOf(o))
            {
                armor->setLastHeight(exit.rows[3].y);
                break;
            }
    }
    // Cleared only now, since the steps above still need the pointer.
    soldier = nullptr;
    occupied = false;
    if (pcoTemplate->disableSpawnPointsOnEnter) enableSpawnPoints(true);
    resetFloatingParts();
}

// Releases the player without putting the soldier outside: he is neither moved nor taken off the
// seat, and his physics stays suspended. The soldier is returned for the caller to deal with, even
// when there was no player.
IObject* PlayerControlObject::detachPlayer()
{
    IObject* held = soldier;
    if (!player) return held;
    if (!player->getStateFlag()) setInsideView(0.0f);
    if (soldier)
        if (auto* own = queryInterfaceAs<IPlayerControlObject>(soldier)) own->releasePlayer();
    player = nullptr;
    occupied = false;
    if (PlayerControlObject* root = rootPosition()) root->unlockTeam();
    if (soldier) soldier->state = 0;
    if (pcoTemplate->disableSpawnPointsOnEnter) enableSpawnPoints(true);
    resetFloatingParts();
    return held;
}

// ---- cameras

void PlayerControlObject::nextCamera()
{
    const i32 count = i32(cameras.size());
    // Steps through the list and wraps round: with three cameras 0, 1, 2, then 0 again. An empty
    // list gives 0.
    selectCamera(count == 0 || cameraIndex + 1 >= count ? 0 : cameraIndex + 1);
}

void PlayerControlObject::selectCamera(i32 index)
{
    // The index is stored unchecked; getCameraObject answers null for one outside the list.
    cameraIndex = index;
    KVPlayer* p = KVPlayer::from(player);
    if (p) p->setCamera(getCameraObject());
}

world::ICamera* PlayerControlObject::getCameraObject()
{
    // A single camera is returned whatever the index says, which is why this stands before the
    // range test.
    if (cameras.size() == 1) return cameras.front();
    // The sign is tested first, because a negative index turned into an unsigned size would become
    // a huge number.
    if (cameraIndex < 0 || std::size_t(cameraIndex) >= cameras.size()) return nullptr;
    return cameras[std::size_t(cameraIndex)];
}

// ---- weapons, parts and team

IObject* PlayerControlObject::getWeapon(i32 index)
{
    if (index >= 0 && std::size_t(index) < weapons.size()) return weapons[std::size_t(index)];
    KV_LOG_ERROR << "getWeapon out of range, " << index << " size:" << weapons.size();
    return nullptr;
}

void PlayerControlObject::addControlledPart(IObject* part)
{
    // A part already listed isn't added again; listed twice, it would get the same input twice in
    // one step.
    if (std::find(controlledParts.begin(), controlledParts.end(), part) == controlledParts.end())
        controlledParts.push_back(part);
}

void PlayerControlObject::removeControlledPart(IObject* part)
{
    auto it = std::find(controlledParts.begin(), controlledParts.end(), part);
    if (it != controlledParts.end()) controlledParts.erase(it);
}

void PlayerControlObject::lockTeam(i32 newTeam)
{
    // The latest player to enter sets the team, and the count records how many have to leave
    // before it can be cleared.
    team = newTeam;
    ++teamLockCount;
}

void PlayerControlObject::unlockTeam()
{
    // With two players inside, the first to leave brings the count to 1 and the team stays. The
    // second brings it to 0, and the team becomes 0 unless the template keeps it.
    --teamLockCount;
    if (teamLockCount == 0 && !pcoTemplate->dontClearTeamOnExit) team = 0;
}

// ---- the root's slow tick

bool PlayerControlObject::isAttended()
{
    world::IObjectManager* m = world::objectManager();
    const Vec3 at = *getAbsolutePosition();
    // -1 means no spawner. One that can't be found, or is of another class, doesn't count as near.
    IObject* spawner = m && spawnerId != -1 ? m->getObjectById(u32(spawnerId)) : nullptr;
    world::IObjectTemplate* st = spawner ? spawner->getTemplate() : nullptr;
    auto* spawnerTemplate =
        st ? static_cast<ObjectSpawnerTemplate*>(st->castTo(ClassIds::ObjectSpawner)) : nullptr;
    if (spawnerTemplate && (*spawner->getAbsolutePosition() - at).length() <= spawnerTemplate->distance)
        return true;
    if (world::IPlayerManager* players = world::playerManager())
    {
        const float r = getRadius();
        for (IPlayer* p : players->getPlayers())
        {
            IObject* body = p && p->isSpawned() ? p->getVehicle() : nullptr;
            // A seated player has the vehicle as his current object and is passed over here; the
            // occupied test below finds him.
            if (templateClassIdOf(body) != ClassIds::KVSoldier) continue;
            // Compares squares, which saves the square root. The limit is the vehicle's own
            // radius.
            if ((*body->getAbsolutePosition() - at).lengthSquared() < r * r) return true;
        }
    }
    for (auto& [id, position] : positions)
        if (position && position->isOccupied()) return true;
    return false;
}

void PlayerControlObject::damageSelf(float amount)
{
    // Does nothing while there is no game to deal the damage.
    if (world::ISimpleObjectGame* game = world::simpleObjectGame())
        game->damageObject(this, amount, -1, -1, -1, Vec3(), 0, false);
}

void PlayerControlObject::frameUpdate(float frameTime)
{
    Bundle::frameUpdate(frameTime);
    // Nested positions stop here, so a vehicle is charged once and not once for each position.
    if (getParent()) return;
    tickTime += frameTime;
    if (tickTime < VehicleSlowTick) return;
    // Only the server lets vehicles expire, and a time of -1 exempts one. Leaving here also passes
    // over the outside-area check below.
    if (!weaponGame().isServer() || timeToLive == -1.0f)
    {
        tickTime = 0.0f;
        return;
    }
    // Someone attends to it, so the countdown starts again from its full value and the rest of
    // this tick is left out.
    if (isAttended())
    {
        timeToLive = timeToLiveFull;
        tickTime = 0.0f;
        return;
    }
    // The clamp lands on exactly 0, so comparing with 0 is reliable. With 0.3 left and a tick of
    // 0.5 the time becomes 0, and the damage starts on the next tick.
    if (timeToLive != 0.0f)
        timeToLive = std::max(0.0f, timeToLive - tickTime);
    else
    {
        world::IObjectManager* m = world::objectManager();
        IObject* spawner = m && spawnerId != -1 ? m->getObjectById(u32(spawnerId)) : nullptr;
        world::IObjectTemplate* st = spawner ? spawner->getTemplate() : nullptr;
        auto* spawnerTemplate =
            st ? static_cast<ObjectSpawnerTemplate*>(st->castTo(ClassIds::ObjectSpawner)) : nullptr;
        // The rate is per second: a damageWhenLost of 4 over a tick of 0.5 costs 2. Without a
        // spawner the rate is 1.
        damageSelf((spawnerTemplate ? spawnerTemplate->damageWhenLost : 1.0f) * tickTime);
    }
    // Outside the playable rectangle.
    float x0 = 0.0f, z0 = 0.0f, width = 0.0f, depth = 0.0f;
    IGame* game = currentGameObject();
    if (game && game->getUseActiveCombatArea())
        game->getActiveCombatArea(x0, z0, width, depth);
    else
    {
        // Without a combat area the whole terrain is the rectangle, starting at 0, 0.
        width = geom::currentTerrainInterface().getWorldSizeX();
        depth = geom::currentTerrainInterface().getWorldSizeZ();
    }
    // A terrain without a size has no outside; the ground the game forbids is outside too.
    const Vec3& at = *getAbsolutePosition();
    const bool outsideRectangle =
        width > 0.0f && depth > 0.0f && (at.x < x0 || at.x > x0 + width || at.z < z0 || at.z > z0 + depth);
    // A negative value switches the forbidden-ground test off, as does having no game.
    const i32 forbidden = game ? game->getOutsideAreaValue() : -1;
    if (outsideRectangle ||
        (forbidden >= 0 && i32(geom::currentTerrainInterface().getMaterial(at.x, at.z)) == forbidden))
        damageSelf(pcoTemplate->damageForBeingOutSideWorld * tickTime);
    // Cleared last, because both kinds of damage above are scaled by the gathered time.
    tickTime = 0.0f;
}

// ---- collisions, input and messages

bool PlayerControlObject::handleCollision(IObject* other, const Vec3* speed, const Vec3* second,
                                          const Vec3* relativePosition, i32 ownMaterial, i32 otherMaterial)
{
    // A vehicle held on its carrier passes through the carrier.
    if (held && isHeldContact(this, spawnerId, other)) return false;
    // Reported as handled at once; the bundle's own collision code isn't run.
    if (otherMaterial == VehicleDestroyingMaterial)
    {
        damageSelf(VehicleDestroyingDamage);
        return true;
    }
    // The obstacle is told about the hit by a message, and false lets the vehicle go on through
    // it, as with the carrier above.
    if (templateClassIdOf(other) == ClassIds::Obstacle)
    {
        other->handleMessage(0, 0);
        return false;
    }
    return Bundle::handleCollision(other, speed, second, relativePosition, ownMaterial, otherMaterial);
}

void PlayerControlObject::handleInput(IPlayer* p, const io::PlayerInputSnapshot* input, float dt)
{
    // Comes before the block test, so the soldier gets his input even while forwarding to weapons
    // and parts is blocked.
    if (soldier) soldier->handleInput(p, input, dt);
    if (inputForwardingBlocked) return;
    // The weapons' own input is reset: they fire from the fire messages alone.
    for (IObject* w : weapons)
        if (w) w->handleInput(p, nullptr, dt);
    // The position may be in its own list, and passing input to itself would never end.
    for (IObject* part : controlledParts)
        if (part != this) part->handleInput(p, input, dt);
}

bool PlayerControlObject::isFromOtherPosition(u32 argument)
{
    world::IPlayerManager* players = world::playerManager();
    // With no player named, or one that can't be found, the sender is null and the message counts
    // as meant for this position.
    IPlayer* sender = players && argument != NoPlayerArgument ? players->getPlayer(i32(argument)) : nullptr;
    return sender && sender->getInputId() != positionId;
}

void PlayerControlObject::handleMessage(u32 message, u32 argument)
{
    // A player's message is for his own position: the gunner's fire does not reach the
    // driver's guns, nor the driver's leaving the gunner's turret. Only destruction passes.
    if (message != VehicleDestroyedMessage && isFromOtherPosition(argument)) return;
    // The player is put out before the bundle handles the destruction, so his soldier no longer
    // hangs in the tree at that point.
    if (message == VehicleDestroyedMessage && soldier && currentGameObject()) removePlayer();
    Bundle::handleMessage(message, argument);
}

// Answers how deep the vehicle's physics node is submerged, or 0 when it has none.
f32 PlayerControlObject::getPhysicsValue()
{
    auto* node = interfaceCast<world::IPhysicsNode>(
        getComponent(world::ComponentId::PhysicsNode, world::IPhysicsNode::IID));
    return node ? node->getSubmergedDepth() : 0.0f;
}

void PlayerControlObject::createNetworkable()
{
    // The root is networked like any bundle; a nested position gets a networkable of the position
    // class.
    if (!getParent()) return Bundle::createNetworkable();
    world::createObjectNetworkable(this, world::NetworkableClassId::PlayerControlObject);
}
} // namespace kv::game
