/*
 * Tracks how an AI unit moves and hands those figures to the components through which a side's
 * entry is questioned. The plug-in creates the instance, and the instance creates a live or a
 * snapshot component for an entry. Portal events reach the instance after initialize has
 * registered its listener, and repeated update calls keep the last free position current. Live
 * components go through the instance on each question, while snapshot components copy motion,
 * portal and position in their own update and answer from that copy. Sound radius and plug-in
 * figures come from the instance for both kinds.
 */
#include "ai/AiMobileInstance.h"

#include "ai/AITemplatePlugIn.h"
#include "ai/AiPhysicalInstance.h"
#include "ai/AiUnit.h"
#include "ai/AiUnitEntries.h"

#include "AIInterfaces/IAIMain.h"
#include "AIInterfaces/ISearchMapManager.h"
#include "foundation/Log.h"
#include "world/PhysicsInterfaces.h"

namespace vesk::tyr3::ai
{
namespace
{
world::PortalPassingComponent* portalPartOf(world::IObject* o)
{
    return o ? interfaceCast<world::PortalPassingComponent>(
                   o->getComponent(world::PortalPassingComponent::IID, world::PortalPassingComponent::IID))
             : nullptr;
}

// The side whose view the entry is: the observer of another side's entry, else its own.
i32 viewingSide(AiUnitEntry* entry)
{
    // The derived type is tested first, because another side's entry is a view held by its
    // observer. A null entry fails the cast and ends as side 0.
    if (auto* other = dynamic_cast<AiOtherSideEntry*>(entry)) return other->getObserverSide();
    return entry ? entry->getSide() : 0;
}

AiHandle portalOwnerEntryOf(AiMobileInstance* instance, AiUnitEntry* entry)
{
    AiUnit* owner = instance ? instance->getPortalOwnerUnit() : nullptr;
    // The portal owner is looked up in the view of the side that holds entry, so the handle
    // belongs to the same side's knowledge as the entry asked about.
    return owner ? owner->getEntry(viewingSide(entry)) : NoAiHandle;
}
} // namespace

bool isSearchMapCellFree(i32 vehicle, const Vec3& position)
{
    ISearchMapQueries* maps = searchMapQueries();
    // The sign test precedes the cast: -1, which getVehicleNumber answers without a plug-in, would
    // become 4294967295 as u32. The count test then keeps isVehicleUsed from being asked about an
    // index past the end.
    if (!maps || vehicle < 0 || u32(vehicle) >= maps->getNVehicles() || !maps->isVehicleUsed(u32(vehicle)))
        return false;
    // The search map is flat, so the height y is dropped and the world's z becomes the second
    // coordinate.
    return maps->isFree2D(u32(vehicle), Vec2(position.x, position.z));
}

AiPlugInInstance* MobilePlugIn::createInstance(AiUnit* unit, AITemplate*)
{
    auto* instance = new AiMobileInstance(unit, this);
    return checkAiAllocation(instance) ? instance : nullptr;
}

AiMobileInstance::AiMobileInstance(AiUnit* unit, MobilePlugIn* plugIn)
    : AiPlugInInstance(unit), plugIn(plugIn)
{
}

AiMobileInstance::~AiMobileInstance()
{
    // listenedObject is set only after a successful registration, so an instance that never
    // listened has nothing to withdraw. The listener is a member of this object and must leave the
    // manager before its memory goes.
    if (!listenedObject) return;
    if (world::IPortalManager* portals = world::portalManager())
        for (u32 kind : {world::PortalEvent::Entered, world::PortalEvent::Left})
            portals->removePassingObjectListener(kind, listenedObject, &portalListener);
}

AiPlugInComponent* AiMobileInstance::createComponent(AiHandle entryHandle, bool ownSide)
{
    AiUnitEntry* entry = lookupAiHandle(entryHandle);
    if (!entry) return nullptr;
    // The casts give both branches one type, which the conditional operator needs for two
    // unrelated sibling classes.
    AiPlugInComponent* component = ownSide ? static_cast<AiPlugInComponent*>(new AiMobileLiveComponent(entry))
                                           : static_cast<AiPlugInComponent*>(new AiMobileComponent(entry));
    return checkAiAllocation(component) ? component : nullptr;
}

void AiMobileInstance::initialize()
{
    world::IObject* o = unit ? unit->getWorldObject() : nullptr;
    world::IPortalManager* portals = world::portalManager();
    // Testing listenedObject makes a second initialize keep the first registration instead of
    // adding the listener again.
    if (portals && portalPartOf(o) && !listenedObject)
    {
        bool registered = false;
        // The call stands left of the || on purpose: with registered first, a successful Entered
        // registration would short-circuit and Left would not be registered.
        for (u32 kind : {world::PortalEvent::Entered, world::PortalEvent::Left})
            registered = portals->addPassingObjectListener(kind, o, &portalListener) || registered;
        if (registered) listenedObject = o;
    }
    // The starting position is stored even on an occupied cell; hasValidPosition alone decides
    // whether getLastValidPosition hands it out.
    lastValidPosition = unit ? unit->getPosition() : Vec3();
    hasValidPosition = isOnFreeCell(lastValidPosition);
}

void AiMobileInstance::update()
{
    const Vec3 position = unit ? unit->getPosition() : Vec3();
    // On an occupied cell both fields stay as they are, so a valid position, once found, survives
    // any later stretch on blocked ground.
    if (!isOnFreeCell(position)) return;
    lastValidPosition = position;
    hasValidPosition = true;
}

bool AiMobileInstance::isOnFreeCell(const Vec3& position) const
{
    return plugIn && isSearchMapCellFree(plugIn->vehicleNumber, position);
}

Vec3 AiMobileInstance::getVelocity()
{
    world::IPhysicsNode* node = unitPhysicsNode(unit);
    if (!node || unit->getWorldObject()->getParent()) return {};
    return node->getVelocity();
}

Vec3 AiMobileInstance::getRotationVelocity()
{
    world::IPhysicsNode* node = unitPhysicsNode(unit);
    if (!node || unit->getWorldObject()->getParent()) return {};
    return node->getAngularVelocity();
}

f32 AiMobileInstance::getSoundRadius()
{
    if (!plugIn) return 0.0f;
    const f32 v = getVelocity().length();
    // This also covers a maxSpeed of 0, so the division below has a positive divisor. With
    // maxSpeed 10, speed 4 and radii 5 and 20, r is 0.4 and the result is 20 * 0.4 + 0.6 * 5 = 11.
    if (plugIn->maxSpeed <= v) return plugIn->soundSphereRadius2;
    const f32 r = v / plugIn->maxSpeed;
    return plugIn->soundSphereRadius2 * r + (1.0f - r) * plugIn->soundSphereRadius1;
}

bool AiMobileInstance::getLastValidPosition(Vec3& out) const
{
    if (hasValidPosition) out = lastValidPosition;
    return hasValidPosition;
}

AiUnit* AiMobileInstance::getPortalOwnerUnit()
{
    world::PortalPassingComponent* part = portalPartOf(unit ? unit->getWorldObject() : nullptr);
    // Asks the passing component for the portal at this moment; portalCell, in contrast, is
    // whatever the last portal event left behind.
    world::IObject* portal = part ? part->getCurrentPortal() : nullptr;
    return portal ? AiUnit::of(portal) : nullptr;
}

f32 AiMobileInstance::getSoundSphereRadius2() const
{
    return plugIn ? plugIn->soundSphereRadius2 : 0.0f;
}

f32 AiMobileInstance::getHearingProbability2() const
{
    return plugIn ? plugIn->hearingProbability2 : 0.0f;
}

f32 AiMobileInstance::getHearingProbability1() const
{
    return plugIn ? plugIn->hearingProbability1 : 0.0f;
}

// A null event or another kind is only logged and leaves portalCell unchanged. An Entered event
// without a portal object stores -1, the same value as being in no portal.
void AiMobileInstance::onPortalEvent(world::PortalEvent* event)
{
    if (event && event->kind == world::PortalEvent::Entered)
        portalCell = event->portalObject ? i32(event->portalObject->getObjectId()) : -1;
    else if (event && event->kind == world::PortalEvent::Left)
        portalCell = -1;
    else
        KV_LOG_ERROR << "Unwanted event sent to callback";
}

// ---- the components

AiMobileInstance* AiMobileComponentBase::instance() const
{
    // The instance is fetched anew on each call and not cached, so callers must handle null. The
    // cast relies on the Mobile slot holding an AiMobileInstance.
    AiUnit* unit = entry ? entry->getUnit() : nullptr;
    return unit ? static_cast<AiMobileInstance*>(unit->getInstance(AiPlugInType::Mobile)) : nullptr;
}

f32 AiMobileComponentBase::getMaxSpeed() const
{
    AiMobileInstance* i = instance();
    return i && i->getPlugIn() ? i->getPlugIn()->maxSpeed : 0.0f;
}

i32 AiMobileComponentBase::getVehicleNumber() const
{
    AiMobileInstance* i = instance();
    return i && i->getPlugIn() ? i->getPlugIn()->vehicleNumber : -1;
}

f32 AiMobileComponentBase::getTurnRadius() const
{
    AiMobileInstance* i = instance();
    return i && i->getPlugIn() ? i->getPlugIn()->turnRadius : 0.0f;
}

f32 AiMobileComponentBase::getAvoidLookAhead() const
{
    AiMobileInstance* i = instance();
    return i && i->getPlugIn() ? i->getPlugIn()->avoidCollisionLookAhead : 5.0f;
}

f32 AiMobileComponentBase::getCoverSearchRadius() const
{
    AiMobileInstance* i = instance();
    return i && i->getPlugIn() ? i->getPlugIn()->coverSearchRadius : 0.0f;
}

f32 AiMobileComponentBase::getSoundRadius()
{
    AiMobileInstance* i = instance();
    return i ? i->getSoundRadius() : 0.0f;
}

Vec3 AiMobileLiveComponent::getVelocity()
{
    AiMobileInstance* i = instance();
    return i ? i->getVelocity() : Vec3();
}

Vec3 AiMobileLiveComponent::getRotationVelocity()
{
    AiMobileInstance* i = instance();
    return i ? i->getRotationVelocity() : Vec3();
}

bool AiMobileLiveComponent::getLastValidPosition(Vec3& out)
{
    AiMobileInstance* i = instance();
    return i && i->getLastValidPosition(out);
}

void AiMobileLiveComponent::predictPosition(f32 time, Vec3& out)
{
    // With velocity 3 along x and a time 2 seconds ahead of the AI clock, the result lies 6
    // further along x. A time before the clock moves it backwards.
    out = entry->getPosition() + getVelocity() * (time - aiClockTime());
}

void AiMobileLiveComponent::predictPositionNow(Vec3& out)
{
    out = entry->getPosition();
}

AiHandle AiMobileLiveComponent::getPortalOwnerEntry()
{
    return portalOwnerEntryOf(instance(), entry);
}

i32 AiMobileLiveComponent::getPortalCell()
{
    AiMobileInstance* i = instance();
    return i ? i->getPortalCell() : -1;
}

void AiMobileComponent::update(f32 time)
{
    AiMobileInstance* i = instance();
    // The stamp is taken even when the instance is missing; the other fields then keep their
    // earlier values.
    snapshotTime = time;
    if (!i) return;
    velocity = i->getVelocity();
    rotationVelocity = i->getRotationVelocity();
    portalOwnerEntry = portalOwnerEntryOf(i, entry);
    portalCell = i->getPortalCell();
    // A false answer leaves lastValidPosition untouched, so it holds (-1, -1, -1) until the unit
    // has had a valid position.
    hasValidPosition = i->getLastValidPosition(lastValidPosition);
}

bool AiMobileComponent::getLastValidPosition(Vec3& out)
{
    // Unlike the instance's method, this writes out in either case, so callers must go by the
    // returned flag.
    out = lastValidPosition;
    return hasValidPosition;
}

void AiMobileComponent::predictPosition(f32 time, Vec3& out)
{
    // With the snapshot at 10, time 12, freshness 0.5 and velocity 4 along x, the offset is 4 * (2
    // * 0.5) = 4 instead of 8.
    out = entry->getPosition() + velocity * ((time - snapshotTime) * entry->getFreshnessAt(time));
}

void AiMobileComponent::predictPositionNow(Vec3& out)
{
    predictPosition(aiClockTime(), out);
}
} // namespace vesk::tyr3::ai
