/*
 * Builds spawn points from their template and keeps each one's membership of a manager group in
 * step with its life. A point's delay, rotation, offset and id are copied at construction, while
 * its group and enter options are read from the template at each use. spawnObject enforces the
 * delay; isUsable and getEnterObject don't look at it, so they answer separately whether a point
 * can serve a team and which vehicle to enter.
 */
#include "game/KVSpawnPoint.h"

#include "foundation/ClassRegistry.h"
#include "foundation/Log.h"
#include "game/GameModule.h"
#include "game/KVSpawnPointManager.h"
#include "game/rules/VehicleEntry.h"
#include "world/IArmor.h"
#include "world/IObjectManager.h"
#include "world/ObjectGeometry.h"
#include "world/PlayerControl.h"
#include "world/TemplateScriptText.h"

namespace kv::game
{
namespace world = vesk::tyr3::world;
using vesk::tyr3::i64;
using vesk::tyr3::interfaceCast;
using vesk::tyr3::queryInterfaceAs;

namespace
{
KV_REGISTER_CLASS(gameClasses, KVSpawnPoint, KVSpawnPoint::ClassId, "vesk.kv.KVSpawnPoint");

// Returns a reference, so the defaults for a null template are static and outlive the call.
const world::SpawnSettings& settingsOf(KVSpawnPoint* t)
{
    static const world::SpawnSettings defaults;
    return t ? t->getSpawnSettings() : defaults;
}

constexpr float HumanEntryRadius = 5.0f;
constexpr float BotEntryRadius = 15.0f;
} // namespace

IObject* KVSpawnPoint::createObject()
{
    if (group == -1) KV_LOG_ERROR << "No SpawnGroup set";
    if (group > i32(KVSpawnPointManager::MaxGroupNumber)) KV_LOG_ERROR << "Spawngroup to big " << getName();
    return new (std::nothrow) KVSpawnPointObject(this);
}

void KVSpawnPoint::appendScript(std::string& text)
{
    SimpleObjectTemplate::appendScript(text);
    world::appendVectorLine(text, "ObjectTemplate.setSpawnRotation ", spawn.spawnRotation);
    world::appendVectorLine(text, "ObjectTemplate.setSpawnPositionOffset ", spawn.spawnPositionOffset);
    world::appendFloatLine(text, "ObjectTemplate.setSpawnPreventionDelay ", spawn.spawnPreventionDelay);
    world::appendIntLine(text, "ObjectTemplate.setSpawnId ", i64(spawn.spawnId));
    world::appendIntLine(text, "ObjectTemplate.setGroup ", group);
    world::appendIntLine(text, "ObjectTemplate.setEnterOnSpawn ", enterOnSpawn);
    world::appendIntLine(text, "ObjectTemplate.setAIEnterOnSpawn ", aiEnterOnSpawn);
    world::appendIntLine(text, "ObjectTemplate.setSpawnAsParaTroper ", spawnAsParaTroper);
}

// lastSpawnTime starts at minus the delay so that a spawn at time 0 is allowed: with delay 5, -5 +
// 5 > 0 is false. It reads spawnPreventionDelay, which must therefore stay declared before it in
// the class.
KVSpawnPointObject::KVSpawnPointObject(KVSpawnPoint* t)
    : SimpleObject(t), spawnTemplate(t), spawnRotation(settingsOf(t).spawnRotation),
      spawnPositionOffset(settingsOf(t).spawnPositionOffset),
      spawnPreventionDelay(settingsOf(t).spawnPreventionDelay), spawnId(settingsOf(t).spawnId),
      lastSpawnTime(-spawnPreventionDelay), enabled(t ? t->isEnabled() : true)
{
    spawnPosition = *getAbsolutePosition() + spawnPositionOffset;
    if (KVSpawnPointManager* m = getSpawnPointManager(); m && m->getShowDummies())
        world::setObjectGeometry(this, m->getSoldierDummyName());
}

KVSpawnPointObject::~KVSpawnPointObject()
{
    // An object released without removal must not stay in a group.
    leaveManager();
}

// The cast picks the ISpawnPoint base, whose address can differ from that of the SimpleObject
// base.
IBase* KVSpawnPointObject::queryInterface(u32 iid)
{
    if (iid == ISpawnPoint::IID) return static_cast<ISpawnPoint*>(this);
    return SimpleObject::queryInterface(iid);
}

void KVSpawnPointObject::init()
{
    SimpleObject::init();
    KVSpawnPointManager* m = getSpawnPointManager();
    if (!m) return;
    // addSpawnPoint is passed no group number, so the group is selected first.
    m->selectGroup(u32(getGroup()));
    m->addSpawnPoint(this);
}

// Can run more than once for one object, from remove, destroy and the destructor, so
// removeSpawnPoint has to accept a point that has already left.
void KVSpawnPointObject::leaveManager()
{
    if (KVSpawnPointManager* m = getSpawnPointManager()) m->removeSpawnPoint(this);
}

void KVSpawnPointObject::remove()
{
    if (removed) return;
    leaveManager();
    SimpleObject::remove();
}

void KVSpawnPointObject::destroy()
{
    if (destroyed) return;
    leaveManager();
    SimpleObject::destroy();
}

void KVSpawnPointObject::markGroupDirty()
{
    if (KVSpawnPointManager* m = getSpawnPointManager()) m->markGroupDirty(u32(getGroup()));
}

// The base call goes first here and in setAbsolutePosition, so the change is in place when the
// group is marked.
void KVSpawnPointObject::setFlags(u32 set, u32 clear)
{
    SimpleObject::setFlags(set, clear);
    markGroupDirty();
}

void KVSpawnPointObject::setAbsolutePosition(const Vec3& position)
{
    SimpleObject::setAbsolutePosition(position);
    markGroupDirty();
}

bool KVSpawnPointObject::spawnObject(IObject* object, float time)
{
    // A refused spawn leaves lastSpawnTime alone and so doesn't extend the delay. After a spawn at
    // 100 with delay 5, 104.9 is refused and 105 is accepted.
    if (!object || isSpawnPrevented(time)) return false;
    object->setAbsolutePosition(*getAbsolutePosition());
    lastSpawnTime = time;
    return true;
}

bool KVSpawnPointObject::isUsable(bool forAI, i32 team)
{
    if (!enabled) return false;
    if (world::IArmor* armor = armorOnWayUp(this); armor && armor->hasBeenDestroyed()) return false;
    // Only the AI option makes a nearby entry point a condition; a template with just enterOnSpawn
    // stays usable without one.
    if (forAI && spawnTemplate && spawnTemplate->getAIEnterOnSpawn())
        return findEntryPointNear(*getAbsolutePosition(), team, BotEntryRadius, EntryModeDistance, nullptr) !=
               nullptr;
    return true;
}

IObject* KVSpawnPointObject::getEnterObject(bool forAI, i32 team)
{
    if (!spawnTemplate) return nullptr;
    float radius = 0.0f;
    // enterOnSpawn is tested first, so with both options on a human still searches within 5 units
    // and a bot within 15. With the AI option alone, a human gets null.
    if (spawnTemplate->getEnterOnSpawn())
        radius = forAI ? BotEntryRadius : HumanEntryRadius;
    else if (spawnTemplate->getAIEnterOnSpawn() && forAI)
        radius = BotEntryRadius;
    else
        return nullptr;
    IObject* vehicle = queryInterfaceAs<IObject>(
        findEntryPointNear(*getAbsolutePosition(), team, radius, EntryModeDistance, nullptr));
    // The entry point may sit on a part of the vehicle, so the root of its parent chain is
    // returned.
    return vehicle ? vehicle->getRootParent() : nullptr;
}
} // namespace kv::game
