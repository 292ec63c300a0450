/*
 * Turns a unit's state into what one side may know of it. An own-side entry reads position,
 * transform and side straight from the unit, while an other-side entry keeps a copy taken by
 * update and lets it age from lastSeenTime; sense feeds sightings into that copy. The shared base
 * owns the components, one per type, and forwards questions about the group to the unit, which may
 * create entries while answering. Shape and movement parts draw on the unit's instances and on the
 * entry's components.
 */
#include "ai/AiUnitEntries.h"

#include "ai/AiHelpers.h"
#include "ai/AITemplatePlugIn.h"
#include "ai/AiMobileInstance.h"
#include "ai/AiPhysicalInstance.h"
#include "ai/AiObjectGrid.h"
#include "ai/AiPlugInInstance.h"
#include "ai/AiUnit.h"
#include "ai/AiWorld.h"

#include "AIInterfaces/IAIMain.h"
#include "foundation/Log.h"
#include "world/NullTerrain.h"

#include <algorithm>
#include <cmath>

namespace vesk::tyr3::ai
{
// The nearer of ground and water counts. At 10 above the ground, with p.y 12 and a water level of
// 5, the answer is 7; below the water level it is negative.
f32 heightAboveSurfaceAt(const Vec3& p)
{
    geom::ITerrain& terrain = geom::currentTerrainInterface();
    return std::min(terrain.getHeightAbove(p), p.y - terrain.getWaterLevel(p.x, p.z));
}

// Keeps the least height found at p and at the points the loop visits. With a length of 8 and
// stepFraction 0.25, the loop samples at 4, 6 and 8 from p. A zero d samples p alone. stepFraction
// must be above 0, or travelled would never reach length.
f32 clearanceAlong(const Vec3& p, const Vec3& d, f32 stepFraction)
{
    f32 c = heightAboveSurfaceAt(p);
    const f32 length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    const Vec3 step = d * stepFraction;
    const f32 stepLength = length * stepFraction;
    Vec3 q = p + step;
    f32 travelled = stepLength;
    while (travelled < length)
    {
        q += step;
        c = std::min(c, heightAboveSurfaceAt(q));
        travelled += stepLength;
    }
    return c;
}

AiUnitEntryBase::AiUnitEntryBase(AiUnit* unit, u32 informationTypes, f32 basicTemp, f32 allowedTimeDiff)
    : informationTypes(informationTypes), allowedTimeDiff(allowedTimeDiff), basicTemp(basicTemp),
      currentTemp(basicTemp), unit(unit)
{
}

AiUnitEntryBase::~AiUnitEntryBase()
{
    for (AiPlugInComponent*& c : components)
    {
        delete c;
        c = nullptr;
    }
}

std::string AiUnitEntryBase::getObjectTemplateName() const
{
    return unit->getObjectTemplateName();
}

std::string AiUnitEntryBase::getAITemplateName() const
{
    return unit->getAITemplateName();
}

f32 AiUnitEntryBase::getClearanceAlong(const Vec3& d) const
{
    return clearanceAlong(getPosition(), d);
}

f32 AiUnitEntryBase::getHeightAboveSurface() const
{
    return heightAboveSurfaceAt(getPosition());
}

void AiUnitEntryBase::getDirection(Vec3& out) const
{
    out = getTransform()[2].xyz();
}

bool AiUnitEntryBase::removeComponent(i32 n)
{
    if (n < 0 || n >= ComponentCount || !components[size_t(n)]) return false;
    delete components[size_t(n)];
    components[size_t(n)] = nullptr;
    componentMask &= ~(1u << n);
    return true;
}

// Takes ownership only when it answers true. An occupied slot is refused, not replaced, so
// removeComponent has to come first. Bit n of componentMask mirrors slot n: a component of type 3
// sets 8.
bool AiUnitEntryBase::addComponent(AiPlugInComponent* component)
{
    if (!component) return false;
    const i32 n = component->getType();
    if (n < 0 || n >= ComponentCount || components[size_t(n)]) return false;
    components[size_t(n)] = component;
    componentMask |= 1u << n;
    return true;
}

AiPlugInComponent* AiUnitEntryBase::getComponent(i32 n) const
{
    return n >= 0 && n < ComponentCount ? components[size_t(n)] : nullptr;
}

void AiUnitEntryBase::updateComponents(f32 time)
{
    for (AiPlugInComponent* c : components)
        if (c) c->update(time);
}

// The entry stores no handle; the unit finds it by comparing what its handles name.
AiHandle AiUnitEntryBase::getHandle() const
{
    return unit->findEntryHandle(this);
}

bool AiUnitEntryBase::isPrimary() const
{
    return unit->isPrimary();
}

AiHandle AiUnitEntryBase::getPrimaryEntry(i32 s) const
{
    // A primary answers itself here, and getEntry may create the entry asked for.
    AiUnit* p = unit->getPrimary();
    return p ? p->getEntry(s) : NoAiHandle;
}

AiHandle AiUnitEntryBase::nextSecondaryEntry(i32& iterator, i32 s) const
{
    AiUnit* u = unit->nextSecondary(iterator);
    return u ? u->getEntry(s) : NoAiHandle;
}

AiHandle AiUnitEntryBase::firstSecondaryEntry(i32& iterator, i32 s) const
{
    AiUnit* u = unit->firstSecondary(iterator);
    return u ? u->getEntry(s) : NoAiHandle;
}

i32 AiUnitEntryBase::getPartIndex() const
{
    return unit->getPartIndex();
}

bool AiUnitEntryBase::getSpawnFlag() const
{
    return unit->getSpawnFlag();
}

AiHandle AiUnitEntryBase::getSpawnerCarrierEntry(i32 s) const
{
    AiUnit* carrier = unit->getSpawnerCarrierUnit();
    return carrier ? carrier->getEntry(s) : NoAiHandle;
}

AiHandle AiOtherSideEntry::getSpawnerCarrierEntry(i32 s) const
{
    return getSpawnFlag() ? AiUnitEntryBase::getSpawnerCarrierEntry(s) : NoAiHandle;
}

// ---- own side

AiOwnSideEntry::AiOwnSideEntry(AiUnit* unit, u32 informationTypes, f32 basicTemp, f32 time, f32 allowedTimeDiff)
    : AiUnitEntryBase(unit, informationTypes, basicTemp, allowedTimeDiff)
{
    // Dated two intervals back so that the first update passes its test: with time 10 and
    // allowedTimeDiff 0.5 this is 9, and 9.5 < 10.
    lastUpdateTime = time - 2.0f * allowedTimeDiff;
}

void AiOwnSideEntry::update(f32 time)
{
    if (!(lastUpdateTime + allowedTimeDiff < time)) return;
    updateComponents(time);
    lastUpdateTime = time;
}

Vec3 AiOwnSideEntry::getPosition() const
{
    return unit->getPosition();
}

Mat4 AiOwnSideEntry::getTransform() const
{
    return unit->getTransform();
}

i32 AiOwnSideEntry::getSide() const
{
    return unit->getSide();
}

// ---- other sides

AiOtherSideEntry::AiOtherSideEntry(AiUnit* unit, u32 informationTypes, f32 time, f32 degeneration, f32 basicTemp,
                                   f32 allowedTimeDiff, i32 observerSide)
    : AiUnitEntryBase(unit, informationTypes, basicTemp, allowedTimeDiff), lastSeenTime(time),
      degeneration(degeneration), knownSide(unit->getSide()), observerSide(observerSide)
{
}

// Copies the unit's state at most once per allowedTimeDiff. With lastUpdateTime 10 and
// allowedTimeDiff 0.5, a call at 10.3 moves just lastSeenTime, so the knowledge grows fresher
// while the known position stays that of 10.
void AiOtherSideEntry::update(f32 time)
{
    if (allowedTimeDiff + lastUpdateTime >= time)
    {
        lastSeenTime = time;
        return;
    }
    knownPosition = unit->getPosition();
    knownTransform = unit->getTransform();
    knownSide = unit->getSide();
    updateComponents(time);
    lastUpdateTime = time;
    // The known position has changed, so the observer's grid must file the entry again.
    // Secondaries have no grid record.
    if (unit->isPrimary())
        if (IAiWorld* world = aiWorld())
            if (AiObjectGrid* grid = world->getGrid(observerSide, (unit->getPlugInMask() >> 3) & 1u))
                grid->insertOrUpdate(unit->getEntryHandle(observerSide));
    lastSeenTime = time;
}

f32 AiOtherSideEntry::getFreshness()
{
    return getFreshnessAt(aiClockTime());
}

f32 AiOtherSideEntry::getFreshnessAt(f32 t) const
{
    // Knowledge that never fades would divide by zero: it counts as gone.
    if (degeneration == 0.0f) return 0.0f;
    // Age is measured in units of degeneration: 10 after a sighting with degeneration 20, the
    // curve is read at 0.5.
    return 1.0f - sigmoidCurveLookup((t - lastSeenTime) / degeneration);
}

void AiOtherSideEntry::sense(f32 time, f32 strength)
{
    strength = std::clamp(strength, 0.0f, 1.0f);
    // A sighting no stronger than the present knowledge changes nothing, so a weak one cannot make
    // the entry older.
    if (getFreshness() >= strength) return;
    update(time);
    if (strength == 0.0f)
    {
        lastSeenTime = 0.0f;
        return;
    }
    if (degeneration == 0.0f)
    {
        KV_LOG_ERROR << "AI entry of " << getAITemplateName() << ": a sighting with degeneration 0 is refused";
        return;
    }
    // Without this reset the update just made would keep the interval closed, and the next call
    // would move just lastSeenTime. That call dates the sighting back, further for a weaker one:
    // at time 100 with strength 0.5 and degeneration 4 it becomes 99.5.
    lastUpdateTime = -1.0f;
    update(time - 1.0f / (strength * degeneration));
}
} // namespace vesk::tyr3::ai

namespace vesk::tyr3::ai
{
namespace
{
bool unitFlagOf(AiUnitEntry* entry)
{
    if (!entry->getComponent(componentSlot(AiPlugInType::Unit))) return false;
    AiUnit* unit = entry->getUnit();
    if (!unit)
    {
        // An entry without a unit of its own answers through its unit component.
        auto* component = entryComponent<AiUnitComponentBase>(entry, AiPlugInType::Unit);
        return component && component->getRootPcoFlag();
    }
    // An entry with a unit reads the unit's instance, not the component held for this side.
    auto* instance = instanceAs<AiUnitInstanceBase>(unit->getInstance(AiPlugInType::Unit));
    return instance && instance->getRootPcoFlag();
}
} // namespace

// Answers for the whole group: a secondary's handle is first exchanged for its primary's entry,
// then the primary and its secondaries are tried until one has the flag. A primary without a Unit
// component ends the search at once. Walking the secondaries may create their entries for the
// side.
bool hasRootPcoFlag(AiHandle handle, i32 side)
{
    AiUnitEntry* entry = lookupAiHandle(handle);
    if (!entry) return false;
    if (!entry->isPrimary())
    {
        entry = lookupAiHandle(entry->getPrimaryEntry(side));
        if (!entry) return false;
    }
    if (!entry->getComponent(componentSlot(AiPlugInType::Unit))) return false;
    if (unitFlagOf(entry)) return true;
    i32 iterator = 0;
    for (AiHandle h = entry->firstSecondaryEntry(iterator, side); h != NoAiHandle;
         h = entry->nextSecondaryEntry(iterator, side))
    {
        AiUnitEntry* secondary = lookupAiHandle(h);
        if (!secondary) break;
        if (unitFlagOf(secondary)) return true;
    }
    return false;
}
world::IObject* AiUnitEntryBase::getWorldObject() const
{
    return unit ? unit->getWorldObject() : nullptr;
}

namespace
{
MobilePlugIn* mobilePlugInOf(const AiUnit* unit)
{
    auto* mobile = unit ? instanceAs<AiMobileInstance>(unit->getInstance(AiPlugInType::Mobile)) : nullptr;
    return mobile ? mobile->getPlugIn() : nullptr;
}
} // namespace

AiShapePart* AiUnitEntryBase::getShapePart()
{
    return unit ? &shapePart : nullptr;
}

// Null tells the caller that the unit has no Mobile plug-in. Otherwise the part lies inside the
// entry and must not be used after the entry is deleted.
AiMovementPart* AiUnitEntryBase::getMovementPart()
{
    return mobilePlugInOf(unit) ? &movementPart : nullptr;
}

i32 AiUnitEntryBase::getPose() const
{
    return unit ? unit->getPose() : 0;
}

f32 AiUnitEntryBase::UnitShape::getRadius()
{
    return entry.unit ? entry.unit->getBoundingRadius() : 0.0f;
}

f32 AiUnitEntryBase::UnitShape::getOutline(std::vector<Vec2>& out)
{
    // One point at the local origin, with the radius as the result, describes a circle. The point
    // is appended; what out held before stays.
    out.push_back({0.0f, 0.0f});
    return getRadius();
}

void AiUnitEntryBase::UnitShape::getLocalBox(Vec3& min, Vec3& max)
{
    // This is the unit's own instance, even for a secondary, whose Physical component comes from
    // the primary.
    auto* physical = entry.unit
                         ? instanceAs<AiPhysicalInstance>(entry.unit->getInstance(AiPlugInType::Physical))
                         : nullptr;
    if (!physical)
    {
        AiShapePart::getLocalBox(min, max);
        return;
    }
    const BoundingBox box = physical->getBoundingBox();
    min = box.min;
    max = box.max;
}

Vec3 AiUnitEntryBase::UnitMovement::getRotationVelocity()
{
    // Velocities come from the entry's component, whereas search map, speed limit and turn radius
    // come from the unit's plug-in.
    auto* mobile = entryComponent<AiMobileComponentBase>(&entry, AiPlugInType::Mobile);
    return mobile ? mobile->getRotationVelocity() : Vec3();
}

Vec3 AiUnitEntryBase::UnitMovement::getVelocity()
{
    auto* mobile = entryComponent<AiMobileComponentBase>(&entry, AiPlugInType::Mobile);
    return mobile ? mobile->getVelocity() : Vec3();
}

bool AiUnitEntryBase::UnitMovement::acceptsPosition(const Vec3& position)
{
    return isSearchMapCellFree(getSearchMap(), position);
}

i32 AiUnitEntryBase::UnitMovement::getSearchMap()
{
    const MobilePlugIn* p = mobilePlugInOf(entry.unit);
    // acceptsPosition passes this -1 on when the unit has no Mobile plug-in.
    return p ? p->vehicleNumber : -1;
}

f32 AiUnitEntryBase::UnitMovement::getMaxSpeed()
{
    const MobilePlugIn* p = mobilePlugInOf(entry.unit);
    return p ? p->maxSpeed : 0.0f;
}

f32 AiUnitEntryBase::UnitMovement::getTurnRadius()
{
    const MobilePlugIn* p = mobilePlugInOf(entry.unit);
    return p ? p->turnRadius : 0.0f;
}

bool AiUnitEntryBase::UnitMovement::getLastValidPosition(Vec3& out)
{
    auto* mobile = entryComponent<AiMobileComponentBase>(&entry, AiPlugInType::Mobile);
    return mobile && mobile->getLastValidPosition(out);
}
} // namespace vesk::tyr3::ai
