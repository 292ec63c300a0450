#include "world/SimpleObject.h"

#include "foundation/Log.h"
#include "world/DecalSetSource.h"
#include "world/GeometryContracts.h"
#include "world/ICamera.h"
#include "world/IObjectManager.h"
#include "world/IObjectTemplate.h"
#include "world/NetworkableInfoManager.h"
#include "world/ObjectGeometry.h"
#include "world/ObjectTreeSearch.h"
#include "world/PlayerControl.h"
#include "world/PortalManager.h"
#include "world/SimpleObjectTemplate.h"
#include "world/WorldEnvironment.h"

#include <cmath>

namespace vesk::tyr3::world
{
namespace
{
ISimpleObjectGame* gSimpleObjectGame = nullptr;
ICollisionListener* gCollisionListener = nullptr;
IObjectAiHook* gObjectAiHook = nullptr;
} // namespace

void setObjectAiHook(IObjectAiHook* hook)
{
    gObjectAiHook = hook;
}
IObjectAiHook* objectAiHook()
{
    return gObjectAiHook;
}

void setCollisionListener(ICollisionListener* listener)
{
    gCollisionListener = listener;
}
ICollisionListener* collisionListener()
{
    return gCollisionListener;
}

void setSimpleObjectGame(ISimpleObjectGame* game)
{
    gSimpleObjectGame = game;
}
ISimpleObjectGame* simpleObjectGame()
{
    return gSimpleObjectGame;
}

namespace
{
// Objects join the portal manager only where the game runs the world's logic.
IPortalManager* portalsOfWorldLogic()
{
    return gSimpleObjectGame && gSimpleObjectGame->isWorldLogicEnabled() ? portalManager() : nullptr;
}
} // namespace

SimpleObject::SimpleObject(SimpleObjectTemplate* t)
    : PlayerObject(t), simpleTemplate(t), material(t ? t->getSettings().material : -1),
      isDestroyed(t && t->getSettings().destroyed), isDamaged(isDestroyed),
      deathTimer(t ? t->getSettings().timeToLiveAfterDeath : 10.0f)
{
    if (!t) return;
    const SimpleObjectSettings& s = t->getSettings();
    if (s.hasPhysicsFlag(PhysicsFlags::IsBundable))
        t->createPhysicsNode(this);
    else
        t->createPhysicsComponent(this);
    physicsFrequency = s.physicsFrequency;
    if (s.hasPhysicsFlag(PhysicsFlags::HasCollisionPhysics)) setFlags(ObjectFlags::HasCollision, 0);
    t->createResponsePhysics(this);
    if (s.hasPhysicsFlag(PhysicsFlags::HasDynamicShadow)) setFlags(ObjectFlags::HasDynamicShadow, 0);
    if (s.hasPhysicsFlag(PhysicsFlags::HasDecalEmitter)) attachDecalSet();
    if (!s.geometryName.empty()) setObjectGeometry(this, s.geometryName);
    if (s.destroyed) setFlags(ObjectFlags::HasUpdate, 0);
    if (s.hasArmor)
    {
        setFlags(ObjectFlags::HasUpdate, 0);
        t->createArmor(this);
    }
    if (gObjectAiHook && !s.aiTemplate.empty()) gObjectAiHook->attachParts(this, s.aiTemplate);
    // A class that sounds its scripts itself still reads them with its language named.
    if (t->soundStartsWithObject())
        setUpSound();
    else
        prepareSoundScripts();
    if (s.isPortalPassing)
        if (IPortalManager* portals = portalsOfWorldLogic())
            portals->addPortalPassingObject(this, &s.portalPassingPosition);
}

SimpleObject::~SimpleObject()
{
    if (simpleTemplate)
    {
        simpleTemplate->removeResponsePhysics(this);
        simpleTemplate->removePhysicsNode(this);
    }
    setComponent(ComponentId::AiUnitPart, nullptr);
    // Whatever joined the portal manager leaves it, whether or not world logic still runs.
    if (IPortalManager* portals = portalManager())
    {
        if (getComponent(PortalPassingComponent::IID, PortalPassingComponent::IID))
            portals->removePortalPassingObject(this);
        if (getComponent(PortalComponent::IID, PortalComponent::IID)) portals->removePortal(this);
    }
    // The decal manager keeps the set after the object: it must not draw at a dead owner.
    if (auto* set =
            interfaceCast<IObjectComponent>(getComponent(ComponentId::DecalEmitter, IObjectComponent::IID)))
        set->setOwner(nullptr);
    setComponent(ComponentId::DecalEmitter, nullptr);
}

void SimpleObject::attachDecalSet()
{
    IDecalSetSource* source = decalSetSource();
    IObjectComponent* set = source ? source->createDecalSetComponent() : nullptr;
    if (!set) return;
    // The component takes its owner (this object) from setComponent.
    decalEmitterAttached = setComponent(ComponentId::DecalEmitter, set);
    set->release();
}

void SimpleObject::init()
{
    PlayerObject::init();
    if (gObjectAiHook) gObjectAiHook->initParts(this);
    // A root whose geometry has portal polygons is a portal.
    if (!(flags & ObjectFlags::IsRoot)) return;
    IPortalManager* portals = portalsOfWorldLogic();
    auto* polygons =
        portals ? interfaceCast<geom::IPortalPolygons>(findObjectGeometryInterfaceA(this)) : nullptr;
    if (polygons && polygons->getPolygonCount() > 0) portals->addPortal(this);
}

void SimpleObject::createNetworkable()
{
    createObjectNetworkable(this, NetworkableClassId::SimpleObject);
}

IArmor* SimpleObject::ownArmor()
{
    return interfaceCast<IArmor>(getComponent(ComponentId::Armor, IArmor::IID));
}

IArmor* SimpleObject::findArmor()
{
    for (IObject* o = this; o; o = o->getParent())
        if (auto* armor = interfaceCast<IArmor>(o->getComponent(ComponentId::Armor, IArmor::IID)))
            return armor;
    return nullptr;
}

void SimpleObject::update(float dt, u32 mode)
{
    if (mode & 0x4) return;
    IArmor* armor = ownArmor();
    if (armor && !armor->update(dt)) return;
    if (!armor && getParent()) return;
    if (!simpleTemplate) return;
    const SimpleObjectSettings& s = simpleTemplate->getSettings();
    if (!isDestroyed || s.stayAsDestroyed) return;
    if (!deathTimerRunning)
    {
        deathTimerRunning = true; // the countdown starts with the next update
        return;
    }
    ISimpleObjectGame* game = gSimpleObjectGame;
    // Only the server decides the end of an object that is replicated.
    if (networkable && !(game && game->isServer())) return;
    if (deathTimer < 0.0f)
    {
        if (game) game->removeDestroyedObject(this);
        return;
    }
    deathTimer -= dt;
    if (deathTimer < 0.0f)
    {
        if (!s.resetWhenRemoved)
        {
            if (game) game->removeDestroyedObject(this);
            return;
        }
        if (armor) armor->setHitPoints(armor->getMaxHitPoints());
        deathTimerRunning = false;
        deathTimer = s.timeToLiveAfterDeath;
        isDamaged = false;
        isDestroyed = false;
    }
    if (s.fadeAtTimeToLiveAfterDeath) fadeOut(s);
}

void SimpleObject::fadeOut(const SimpleObjectSettings& s)
{
    const float fadeTime = s.timeToLiveAfterDeath - s.timeToStartFadeAfterDeath;
    if (!(deathTimer < fadeTime)) return;
    const float f = std::min(deathTimer / fadeTime, 1.0f);
    if (!(f > 0.0f)) return;
    const u8 alpha = u8(f * 255.0f);
    // While it runs a level-of-detail object answers the level shown.
    worldDrawInProgress = 1;
    IObject* target = nullptr;
    if (IObject* lod =
            findObjectOfClass(getFirstChild(), TemplateClassId::LodObject, PlayerControlTemplateClassId))
        target = lod->getFirstChild();
    else if (flags & ObjectFlags::IsRoot)
        target = this;
    auto* g = target ? interfaceCast<geom::IGeometry>(
                           target->getComponent(ComponentId::Geometry, geom::IID_StandardMeshGeometry))
                     : nullptr;
    if (g) g->setAlpha(alpha);
    worldDrawInProgress = 0;
}

bool SimpleObject::handleCollision(IObject* other, const Vec3* speed, const Vec3* second,
                                   const Vec3* relativePosition, i32 ownMaterial, i32 otherMaterial)
{
    const Vec3 zero;
    const Vec3& v = speed ? *speed : zero;
    if (std::isnan(v.x) || std::isnan(v.y) || std::isnan(v.z))
    {
        // A collision without a speed would only spread NaN through the damage: dropped.
        const Vec3& rel = relativePosition ? *relativePosition : zero;
        auto name = [](IObject* o)
        { return o && o->getTemplate() ? o->getTemplate()->getName() : std::string("?"); };
        KV_LOG_ERROR << "speed:" << v << (other ? " other:" + name(other) : std::string(" other: terrain"))
                     << " me:" << name(this) << " relPos:" << rel << " mat:" << otherMaterial;
        return true;
    }
    ISimpleObjectGame* game = gSimpleObjectGame;
    if (otherMaterial == CollisionMaterial::ServerEvent)
    {
        if (game && game->isServer()) game->notifyMaterialEvent(this);
        return true;
    }
    if (ownMaterial == CollisionMaterial::Ignored || otherMaterial == CollisionMaterial::Ignored) return true;
    if (other && objectClassId(other) == ProjectileTemplateClassId) return true;
    const bool projectile = objectClassId(this) == ProjectileTemplateClassId;
    IArmor* armor = findArmor();
    if (armor && touchesItsSpawner(other)) return false;
    if (armor)
    {
        armor->markHit();
        armor->setHitMaterial(otherMaterial);
        if (!armor->isRecentCollider(other))
        {
            if (game)
            {
                if (projectile)
                    game->onProjectileCollision(this, other, speed, second, relativePosition, ownMaterial,
                                                otherMaterial);
                else
                    game->onObjectCollision(other, this, speed, second, relativePosition, otherMaterial,
                                            ownMaterial);
            }
            armor->rememberCollider(other);
        }
        if (armor->hasBeenDestroyed()) deathTimerRunning = true;
        armor->setLastHeight(getAbsolutePosition()->y);
    }
    else if (projectile && game)
        game->onProjectileCollision(this, other, speed, second, relativePosition, ownMaterial, otherMaterial);
    if (gCollisionListener) gCollisionListener->onCollision(this, other);
    return true;
}

bool SimpleObject::touchesItsSpawner(IObject* other)
{
    // A spawned vehicle does not collide with the tree of the spawner that made it while the
    // spawner holds it there (the record answers the held vehicle: one that has driven or
    // flown off its carrier must meet the deck again).
    IObject* root = getRootParent();
    auto* vehicle = queryInterfaceAs<IPlayerControlObject>(root);
    if (!other || !vehicle || !vehicle->wasSpawned()) return false;
    IObjectManager* m = objectManager();
    IObject* spawner = m ? m->findObjectSpawner(vehicle->getSpawnerId()) : nullptr;
    auto* record = queryInterfaceAs<ISpawnedObjectRecord>(spawner);
    return record && record->getSpawnedObjectId() == i32(root->getObjectId()) &&
           other->getRootParent() == spawner->getRootParent();
}

void SimpleObject::handleMessage(u32 message, u32)
{
    IArmor* armor = findArmor();
    const bool fromArmor = armor && armor->isUpdatingHitPoints();
    switch (message)
    {
    case ArmorMessage::Repaired:
        if (!fromArmor) return;
        isDamaged = false;
        isDestroyed = false;
        return;
    case ArmorMessage::Damaged:
        if (!fromArmor) return;
        isDamaged = true;
        isDestroyed = false;
        return;
    case ArmorMessage::Destroyed:
        setComponent(ComponentId::AiUnitPart, nullptr);
        // A wreck is silent (a soldier's body keeps its sounds).
        if (simpleTemplate && simpleTemplate->getClassId() != SoldierTemplateClassId) sound.reset();
        if (!fromArmor) return;
        isDestroyed = true;
        if (simpleTemplate && simpleTemplate->getSettings().noCollisionAsDestroyed)
            setFlags(0, ObjectFlags::HasCollision);
        return;
    default:
        return;
    }
}

void SimpleObject::changeHitPoints(float delta)
{
    IArmor* armor = findArmor();
    if (!armor) return;
    if (delta > 0.0f)
        armor->repair(delta);
    else
        armor->damage(-delta);
}
bool SimpleObject::prepareSoundScripts()
{
    if (getDisableSoundScript() || !simpleTemplate) return false;
    // A soldier speaks his army's language: the scripts read from here on name its folder.
    std::string language;
    if (simpleTemplate->getClassId() == SoldierTemplateClassId &&
        worldEnvironment().getVoiceLanguage(simpleTemplate->getName(), language))
        if (ISoundScriptReader* reader = soundScriptReader()) reader->setVariable("Language", language);
    if (getReloadSoundScript()) simpleTemplate->getSoundScript().reloadSoundScripts();
    return true;
}

void SimpleObject::setUpSound()
{
    if (getDisableSoundScript()) return;
    sound.reset();
    if (!prepareSoundScripts()) return;
    sound = makeObjectSound(simpleTemplate->getSoundScript(), this);
    if (sound) sound->play();
}

bool SimpleObject::shouldAttachSoundToListener()
{
    if (!simpleTemplate || !simpleTemplate->getSoundScript().isAttachedToListener()) return false;
    IPlayerManager* players = playerManager();
    IPlayer* local = players ? players->getLocalPlayer() : nullptr;
    IObject* vehicle = local ? local->getVehicle() : nullptr;
    if (!vehicle || findPlayerControlObject(vehicle) != findPlayerControlObject(this)) return false;
    ICamera* camera = local->getCamera();
    if (!camera) return false;
    // 0 counts as the inside view.
    const i32 mode = camera->getViewMode();
    return mode == 3 || mode == 0;
}
} // namespace vesk::tyr3::world
