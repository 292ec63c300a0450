#include "game/rules/ObjectSpawner.h"

#include "foundation/Log.h"
#include "game/KVSpawnPointManager.h"
#include "game/classes/GameObjectHelpers.h"
#include "game/rules/RuleObjectGame.h"
#include "game/rules/VehicleEntry.h"
#include "game/vehicles/PlayerControlObject.h"
#include "world/IArmor.h"
#include "world/IObjectManager.h"
#include "world/ObjectGeometry.h"
#include "world/ObjectRotation.h"
#include "world/ObjectTemplate.h"
#include "world/ObjectTemplateManager.h"
#include "world/PhysicsInterfaces.h"
#include "world/PlayerControl.h"
#include "world/physics/EnginePhysicsNode.h"
#include "world/physics/PhysicsNode.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace kv::game
{
using namespace vesk::tyr3;
using world::ObjectFlags::HasFrameUpdate;
using world::ObjectFlags::HasUpdate;
using world::ObjectFlags::IsVisible;

namespace
{
// Engines stop holding a vehicle once their throttle reaches this magnitude.
constexpr f32 HoldThrottleLimit = 0.1f;

IObjectTemplate* templateNamed(const std::string& name)
{
    world::ObjectTemplateManager* templates = world::objectTemplateManager();
    return templates && !name.empty() ? templates->findTemplate(name) : nullptr;
}

// A live object of that id: known to the object manager and not removed.
IObject* liveObject(i32 id)
{
    world::IObjectManager* m = world::objectManager();
    IObject* o = m && id != -1 ? m->getObjectById(u32(id)) : nullptr;
    return o && !o->isRemoved() ? o : nullptr;
}

bool ownArmorDestroyed(IObject* o)
{
    world::IArmor* armor = armorOf(o);
    return armor && armor->hasBeenDestroyed();
}

// The vehicle the object is or lies in (walking up to the first player control object).
PlayerControlObject* vehicleOf(IObject* o)
{
    return enclosingPosition(o);
}

// The team of the vehicle the spawner stands on (its root), or -1 when the root is none.
i32 carrierTeam(IObject* spawner)
{
    IObject* root = spawner->getRootParent();
    PlayerControlObject* vehicle = templateClassIdOf(root) == ClassIds::PlayerControlObject
                                       ? static_cast<PlayerControlObject*>(root)
                                       : nullptr;
    return vehicle ? vehicle->getTeam() : -1;
}

f32 distanceBetween(IObject* a, IObject* b)
{
    return (*a->getAbsolutePosition() - *b->getAbsolutePosition()).length();
}
} // namespace

// ---- template

IObject* ObjectSpawnerTemplate::createObject()
{
    return new (std::nothrow) KVObjectSpawner(this);
}

// ---- construction

KVObjectSpawner::KVObjectSpawner(ObjectSpawnerTemplate* t)
    : SimpleObject(t), spawnerTemplate(t), team(t->team), baseTeam(t->team),
      remainingToSpawn(t->nrOfObjectToSpawn), spawnOffset(t->spawnOffset), holding(t->holdObject)
{
    // Clients play the spawn effect too.
    effectTemplate = templateNamed(t->effectOnSpawn);
    // A client's spawner never spawns, holds or counts.
    if (!ruleObjectGame().isServer()) return;
    u32 slots = t->maxNrOfObjectSpawned;
    if (slots > MaxSlots)
    {
        KV_LOG_ERROR << "ObjectSpawner " << t->getName() << ": maxNrOfObjectSpawned " << slots << " cut to "
                     << MaxSlots;
        slots = MaxSlots;
    }
    spawnedIds.assign(slots, -1);
    for (const auto& [teamNumber, name] : t->getSpawnTemplates())
        if (IObjectTemplate* spawned = templateNamed(name)) teamTemplates.emplace(teamNumber, spawned);
    setFlags(HasUpdate | HasFrameUpdate, IsVisible);
    if (active) spawnTimer = t->spawnDelayAtStart ? playerScaledDelay() : -1.0f;
    KVSpawnPointManager* manager = getSpawnPointManager();
    if (manager && manager->getShowDummies()) world::setObjectGeometry(this, manager->getVehicleDummyName());
}

KVObjectSpawner::~KVObjectSpawner()
{
    leaveRegistries();
}

KVObjectSpawner* KVObjectSpawner::from(IObject* o)
{
    return templateClassIdOf(o) == ClassIds::ObjectSpawner ? static_cast<KVObjectSpawner*>(o) : nullptr;
}

vesk::tyr3::IBase* KVObjectSpawner::queryInterface(u32 iid)
{
    if (iid == world::ISpawnedObjectRecord::IID) return &spawnedRecord;
    return SimpleObject::queryInterface(iid);
}

void KVObjectSpawner::init()
{
    SimpleObject::init();
    if (world::IObjectManager* m = world::objectManager())
    {
        m->addObjectSpawner(this);
        registered = true;
    }
}

void KVObjectSpawner::leaveRegistries()
{
    world::IObjectManager* m = world::objectManager();
    if (m && registered) m->removeObjectSpawner(this);
    registered = false;
    if (osId != -1)
        if (KVSpawnPointManager* manager = getSpawnPointManager()) manager->removeObjectSpawner(this);
    for (i32 id : spawnedIds)
        if (world::IPhysicsNode* node = world::physics::physicsNodeOf(liveObject(id))) node->wakeUp();
}

void KVObjectSpawner::remove()
{
    leaveRegistries();
    if (PlayerControlObject* vehicle = vehicleOf(liveObject(lastSpawnedId))) vehicle->setHeld(false);
    SimpleObject::remove();
}

// ---- delays, team and activity

f32 KVObjectSpawner::playerScaledDelay() const
{
    RuleObjectGame& game = ruleObjectGame();
    const i32 maxPlayers = game.getMaxPlayers();
    // Without a player limit the server counts as empty; more players than the limit as full.
    const f32 share = maxPlayers > 0 ? std::min(f32(game.getPlayerCount()) / f32(maxPlayers), 1.0f) : 0.0f;
    const f32 minDelay = spawnerTemplate->minSpawnDelay;
    return minDelay + (spawnerTemplate->maxSpawnDelay - minDelay) * (1.0f - share);
}

void KVObjectSpawner::setTeam(u32 newTeam)
{
    team = newTeam;
    if (ruleObjectGame().getState() != GameState::BeforeRound) return;
    spawnTimer = -1.0f;
    baseTeam = newTeam;
}

void KVObjectSpawner::setActive(bool on)
{
    active = on;
    if (spawnTimer != -1.0f) spawnTimer = playerScaledDelay();
}

void KVObjectSpawner::setOSId(i32 id)
{
    KVSpawnPointManager* manager = getSpawnPointManager();
    // One entry per spawner: a second entry would outlive the spawner's removal.
    if (manager && osId != -1) manager->removeObjectSpawner(this);
    if (manager && id > 0) manager->addObjectSpawner(u32(id), this);
    osId = id;
}

void KVObjectSpawner::reset()
{
    lastSpawnedId = -1;
    active = true;
    remainingToSpawn = spawnerTemplate->nrOfObjectToSpawn;
    team = baseTeam;
    holding = spawnerTemplate->holdObject;
    std::fill(spawnedIds.begin(), spawnedIds.end(), -1);
    if (active) spawnTimer = spawnerTemplate->spawnDelayAtStart ? playerScaledDelay() : -1.0f;
}

bool KVObjectSpawner::requestUse(const Vec3& userPosition)
{
    const f32 radius = spawnerTemplate->useButtonRadius;
    if (!(radius > 0.0f)) return false;
    if ((userPosition - *getAbsolutePosition()).length() > radius) return false;
    useRequested = true;
    return true;
}

bool isHeldContact(IObject* held, i32 spawnerId, IObject* other)
{
    if (!held || !other || spawnerId == -1) return false;
    world::IObjectManager* m = world::objectManager();
    KVObjectSpawner* spawner = KVObjectSpawner::from(m ? m->getObjectById(u32(spawnerId)) : nullptr);
    if (!spawner || spawner->getHeldObjectId() != i32(held->getObjectId())) return false;
    return other->getRootParent() == spawner->getRootParent();
}

i32 requestSpawnerUse(IPlayer* player)
{
    IObject* body = player && player->isSpawned() ? player->getVehicle() : nullptr;
    world::IObjectManager* m = world::objectManager();
    if (!body || !m) return 0;
    i32 taken = 0;
    for (auto& [id, o] : *m->getObjectSpawners())
        if (KVObjectSpawner* spawner = KVObjectSpawner::from(o))
            taken += spawner->requestUse(*body->getAbsolutePosition()) ? 1 : 0;
    return taken;
}

// ---- the server's step

bool KVObjectSpawner::spotIsFree()
{
    if (lastSpawnedId == -1) return true;
    IObject* last = liveObject(lastSpawnedId);
    if (!last)
    {
        lastSpawnedId = -1;
        return true;
    }
    if (ownArmorDestroyed(last)) return true;
    return distanceBetween(this, last) > spawnerTemplate->radius;
}

void KVObjectSpawner::clearWreck()
{
    IObject* last = liveObject(lastSpawnedId);
    if (last && ownArmorDestroyed(last) && distanceBetween(this, last) < spawnerTemplate->radius)
        ruleObjectGame().removeObject(last);
}

void KVObjectSpawner::update(float dt, u32)
{
    if (!ruleObjectGame().isServer() || !active || remainingToSpawn == 0) return;
    bool firstEmpty = true;
    for (i32& id : spawnedIds)
    {
        if (id != -1)
        {
            IObject* o = liveObject(id);
            if (!o || ownArmorDestroyed(o)) id = -1;
            continue;
        }
        if (!firstEmpty) continue;
        firstEmpty = false;
        if (spawnTimer > 0.0f)
        {
            if (spotIsFree()) spawnTimer -= dt;
            continue;
        }
        clearWreck();
        if (spawnerTemplate->useButtonRadius <= 0.0f || useRequested)
        {
            id = spawnObject();
            lastSpawnedId = id;
        }
    }
    if (holding) hold();
    useRequested = false;
}

i32 KVObjectSpawner::spawnObject()
{
    i32 result = -1;
    auto found = teamTemplates.find(i32(team));
    if (found != teamTemplates.end())
    {
        const Mat4& m = *getAbsoluteMatrix();
        const Vec3 position = *getAbsolutePosition() + spawnOffset;
        IObject* o = ruleObjectGame().createObject(found->second, position, world::objectRotationAngles(m));
        if (o)
        {
            if (remainingToSpawn > 0) --remainingToSpawn;
            result = i32(o->getObjectId());
            spawnTimer = playerScaledDelay();
            if (PlayerControlObject* vehicle = vehicleOf(o))
            {
                vehicle->setSpawnerId(i32(getObjectId()));
                vehicle->setTimeToLive(spawnerTemplate->timeToLive);
                if (spawnerTemplate->teamOnVehicle) vehicle->lockTeam(i32(team));
                if (spawnerTemplate->holdObject)
                {
                    vehicle->setHeld(true);
                    if (const i32 carrier = carrierTeam(this); carrier != -1) o->heldByTeam = u8(carrier);
                }
            }
            if (spawnerTemplate->useButtonRadius > 0.0f) ruleObjectGame().announceSpawnEffect(getObjectId());
        }
    }
    holding = spawnerTemplate->holdObject;
    return result;
}

// ---- holding

Vec3 KVObjectSpawner::carrierVelocityAt(const Vec3& point)
{
    Vec3 velocity;
    if (world::IPhysicsNode* node = world::physics::physicsNodeOf(getRootParent()))
        node->getPointVelocity(velocity, point);
    return velocity;
}

void KVObjectSpawner::hold()
{
    IObject* held = liveObject(lastSpawnedId);
    if (!held) return;
    const Vec3 carrier = carrierVelocityAt(*held->getAbsolutePosition());
    world::IArmor* armor = armorOnWayUp(held);
    if (armor && armor->hasBeenDestroyed()) return endHold(held, carrier);
    IObject* engine = findEngineObject(held);
    world::IPhysicsNode* engineNode = world::physics::physicsNodeOf(engine);
    if (!engineNode) return endHold(held, carrier);
    const auto* drive = world::physics::engineNodeOf(engine);
    if (drive && std::fabs(drive->engineLevel) >= HoldThrottleLimit) return endHold(held, carrier);

    if (world::IPhysicsNode* node = world::physics::physicsNodeOf(held))
    {
        node->resetState();
        node->setVelocity(carrier);
    }
    Mat4 placed = *getAbsoluteMatrix();
    placed.rows[3] = Vec4(placed.rows[3].x + spawnOffset.x, placed.rows[3].y + spawnOffset.y,
                          placed.rows[3].z + spawnOffset.z, 1.0f);
    held->setAbsoluteMatrix(placed);
    if (const i32 carrierTeamNumber = carrierTeam(this); carrierTeamNumber != -1)
        held->heldByTeam = u8(carrierTeamNumber);
}

void KVObjectSpawner::endHold(IObject* held, const Vec3& carrierVelocity)
{
    holding = false;
    if (world::IPhysicsNode* node = world::physics::physicsNodeOf(held))
    {
        node->setRestCounter(0);
        node->setVelocity(carrierVelocity);
    }
    if (PlayerControlObject* vehicle = vehicleOf(held))
    {
        vehicle->setHeld(false);
        held->heldByTeam = 0;
    }
}

void KVObjectSpawner::releaseHold()
{
    IObject* held = holding ? liveObject(lastSpawnedId) : nullptr;
    if (held)
        endHold(held, carrierVelocityAt(*held->getAbsolutePosition()));
    else
        holding = false;
}

void KVObjectSpawner::playSpawnEffect()
{
    if (effectTemplate)
        ruleObjectGame().createLocalObject(effectTemplate, *getAbsolutePosition(), Vec3(0, 1, 0));
}

// ---- script

bool KVObjectSpawner::printScript(io::Stream* out)
{
    bool ok = SimpleObject::printScript(out);
    std::string text;
    if (osId != -1) text += "Object.setOSId " + std::to_string(osId) + "\n";
    if (team != 0) text += "Object.setTeam " + std::to_string(baseTeam) + "\n";
    if (!text.empty()) ok = world::writeScriptText(out, text) && ok;
    return ok;
}
} // namespace kv::game
