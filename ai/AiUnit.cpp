/*
 * Gives each side its own view of one world object, as an entry named by a handle, and keeps the
 * handle table, the object grids and ownEntryListed in step. initialize starts the plug-in
 * instances, makes the own entry and gathers a primary's secondaries; getEntry falls through to
 * createEntry when a side has no live entry yet. A common unit keeps a single entry in slot 0 for
 * all sides. Primaries alone file their entries in a grid, while secondaries borrow the Cover and
 * Physical instances of their primary. A side change spreads through the whole group.
 */
#include "ai/AiUnit.h"

#include "ai/AITemplate.h"
#include "ai/AITemplatePlugIn.h"
#include "ai/AiObjectGrid.h"
#include "ai/AiPlugInInstance.h"
#include "ai/AiUnitEntries.h"
#include "ai/AiWorld.h"

#include "AIInterfaces/IAIMain.h"
#include "foundation/Log.h"
#include "game/rules/ObjectSpawner.h"
#include "game/soldier/KVSoldier.h"
#include "world/IObjectManager.h"
#include "world/IObjectTemplate.h"
#include "world/PlayerControl.h"

#include <algorithm>

namespace vesk::tyr3::ai
{
namespace
{
// Instance kinds a secondary takes from its primary.
bool sharedWithPrimary(AiPlugInType kind)
{
    return kind == AiPlugInType::Cover || kind == AiPlugInType::Physical;
}

} // namespace

AiUnit* AiUnit::of(world::IObject* object)
{
    if (!object) return nullptr;
    // A world object keeps its unit part at hand: no virtual call on the line tests' path.
    return interfaceCast<AiUnit>(object->partsCached ? object->cachedAiUnitPart : object->getComponent(IID, IID));
}

AiUnit::AiUnit(AITemplate* t, i32 s, world::IObject* object, bool common, bool primary)
    : side(s), common(common), primaryKind(primary), aiTemplate(t), worldObject(object)
{
}

AiUnit::~AiUnit()
{
    if (isPrimary())
    {
        for (i32 s = 0; s < MaxSideIndexes; ++s)
        {
            const AiHandle h = entryHandles[size_t(s)];
            if (h == NoAiHandle) continue;
            const bool own = common || s == side;
            // An own entry taken out by unlistOwnEntry has no grid record left to remove.
            if (!own || ownEntryListed)
                if (AiObjectGrid* grid = gridFor(s)) grid->remove(h);
            if (AiHandleTable* table = aiHandleTable()) table->release(h);
            entryHandles[size_t(s)] = NoAiHandle;
        }
        // No secondary keeps a pointer to a dead primary.
        for (AiUnit* secondary : secondaries)
            if (secondary->primary == this) secondary->primary = nullptr;
    }
    else
    {
        for (AiHandle& h : entryHandles)
        {
            if (h != NoAiHandle)
                if (AiHandleTable* table = aiHandleTable()) table->release(h);
            h = NoAiHandle;
        }
        // The primary holds plain pointers to its secondaries, so a dying one must take itself off
        // the list or setSide would later call into freed memory.
        if (primary)
        {
            auto& list = primary->secondaries;
            list.erase(std::remove(list.begin(), list.end(), this), list.end());
        }
    }
    for (AiPlugInInstance*& instance : instances)
    {
        delete instance;
        instance = nullptr;
    }
}

u32 AiUnit::release()
{
    // Copied because refCount no longer exists after delete this.
    const u32 count = --refCount;
    if (count == 0) delete this;
    return count;
}

IBase* AiUnit::queryInterface(u32 iid)
{
    if (iid == IBase::IID || iid == IID) return this;
    if (iid == world::IObjectComponent::IID && !common) return static_cast<world::IObjectComponent*>(this);
    return nullptr;
}

Vec3 AiUnit::getPosition() const
{
    const Vec3* p = worldObject ? worldObject->getAbsolutePosition() : nullptr;
    return p ? *p : Vec3();
}

Mat4 AiUnit::getTransform() const
{
    const Mat4* m = worldObject ? worldObject->getAbsoluteMatrix() : nullptr;
    return m ? *m : Mat4::identity();
}

bool AiUnit::validSide(i32 s) const
{
    return s >= 0 && s < MaxSideIndexes;
}

// Insert and remove must reach the same grid, so both derive it here from the side and from
// whether the template has a Unit plug-in.
AiObjectGrid* AiUnit::gridFor(i32 s) const
{
    IAiWorld* world = aiWorld();
    if (!world) return nullptr;
    return world->getGrid(common ? 0 : s, (getPlugInMask() >> u32(AiPlugInType::Unit)) & 1u);
}

AiHandle AiUnit::getEntryHandle(i32 s) const
{
    if (!validSide(s)) return NoAiHandle;
    return entryHandles[size_t(common ? 0 : s)];
}

void AiUnit::initialize()
{
    // Instances come first because createEntry asks them for the entry's components.
    for (AiPlugInInstance* instance : instances)
        if (instance) instance->initialize();
    if (common)
        createEntryNow(0);
    else if (side != 0)
        createEntryNow(side);
    if (isPrimary() && worldObject)
    {
        collectSecondaries(worldObject->getNextSibling());
        collectSecondaries(worldObject->getFirstChild());
    }
}

// The loop goes down through first children and the recursion takes the siblings at each level.
// From a child B with a sibling C and a child D the order is B, C, D.
void AiUnit::collectSecondaries(world::IObject* o)
{
    for (; o; o = o->getFirstChild())
    {
        if (AiUnit* unit = AiUnit::of(o))
        {
            // A primary ends this branch: its children and later siblings are left to its own
            // initialize, which starts from the same two links.
            if (unit->isPrimary()) return;
            if (unit->primary != this)
            {
                // Only one primary lists a secondary (a dying secondary leaves that list).
                if (AiUnit* previous = unit->primary)
                    previous->secondaries.erase(
                        std::remove(previous->secondaries.begin(), previous->secondaries.end(), unit),
                        previous->secondaries.end());
                unit->setPrimary(this);
                addSecondary(unit);
            }
        }
        collectSecondaries(o->getNextSibling());
    }
}

void AiUnit::reset()
{
    for (AiPlugInInstance* instance : instances)
        if (instance) instance->reset();
}

void AiUnit::onItemsChanged()
{
    if (AiPlugInInstance* armament = getInstance(AiPlugInType::Armament)) armament->reset();
}

// Takes the own entry out of the grid but keeps its handle and the entry itself, so getEntry still
// answers it. Until it is listed again, update leaves the grid alone.
void AiUnit::unlistOwnEntry()
{
    if (!isPrimary()) return;
    const AiHandle h = getEntryHandle(common ? 0 : side);
    if (h == NoAiHandle || !ownEntryListed) return;
    if (AiObjectGrid* grid = gridFor(side)) grid->remove(h);
    ownEntryListed = false;
}

void AiUnit::listOwnEntry()
{
    if (!isPrimary()) return;
    const AiHandle h = getEntryHandle(common ? 0 : side);
    if (h == NoAiHandle || ownEntryListed) return;
    if (AiObjectGrid* grid = gridFor(side)) grid->insertOrUpdate(h);
    ownEntryListed = true;
}

std::string AiUnit::getObjectTemplateName() const
{
    world::IObjectTemplate* t = worldObject ? worldObject->getTemplate() : nullptr;
    return t ? t->getName() : std::string();
}

std::string AiUnit::getAITemplateName() const
{
    return aiTemplate ? aiTemplate->getName() : std::string();
}

f32 AiUnit::getBoundingRadius() const
{
    return worldObject ? worldObject->getRadius() : 0.0f;
}

bool AiUnit::hasInformationType(i32 type) const
{
    // The range test guards the shift, which C++ leaves undefined for 32 or more. With
    // informationTypes 6, types 1 and 2 answer true and type 0 false.
    return aiTemplate && type >= 0 && type < 32 && (aiTemplate->informationTypes >> type) & 1u;
}

u32 AiUnit::getPlugInMask() const
{
    return aiTemplate ? aiTemplate->getPlugInMask() : 0;
}

// Asks each instance for a component and hands it to the entry. For a secondary the Cover and
// Physical components come from the primary's instances and carry the primary's handle. Components
// are made once per entry: setPrimary adds none to an entry made earlier.
void AiUnit::makeComponents(AiUnitEntry* entry, AiHandle handle, i32 s)
{
    AiHandle primaryHandle = NoAiHandle;
    if (!isPrimary() && primary) primaryHandle = primary->getEntry(s);
    for (i32 t = 0; t < AiPlugInTypeCount; ++t)
    {
        const AiPlugInType kind = AiPlugInType(t);
        AiPlugInInstance* instance = instances[size_t(t)];
        AiHandle forHandle = handle;
        if (!isPrimary() && sharedWithPrimary(kind))
        {
            // A secondary without a primary has none of the shared kinds.
            instance = primary ? primary->getInstance(kind) : nullptr;
            forHandle = primaryHandle;
        }
        if (!instance) continue;
        AiPlugInComponent* c = instance->createComponent(forHandle, common || s == side);
        // A refused component still belongs to this method, because addComponent takes ownership
        // only when it answers true.
        if (c && !entry->addComponent(c)) delete c;
    }
}

// Answers a live entry unchanged, ignoring time. Otherwise it makes an own-side or other-side
// entry, files it under a handle, adds the components and then lists it in the grid. When filing
// fails, the new entry is deleted.
AiHandle AiUnit::createEntry(f32 time, i32 s)
{
    if (!validSide(s))
    {
        KV_LOG_ERROR << "AI unit " << getAITemplateName() << ": side index " << s << " refused";
        return NoAiHandle;
    }
    AiHandle& slot = handleSlot(s);
    if (lookupAiHandle(slot)) return slot;
    AiHandleTable* table = aiHandleTable();
    if (!table) return slot;
    const AITemplate* t = aiTemplate;
    const u32 info = t ? t->informationTypes : 0;
    const f32 basicTemp = t ? t->basicTemp : 0.0f;
    const f32 allowed = t ? t->allowedTimeDiff : 0.0f;
    const bool own = common || s == side;
    AiUnitEntryBase* entry = nullptr;
    if (own)
        entry = new AiOwnSideEntry(this, info, basicTemp, time, allowed);
    else
        entry = new AiOtherSideEntry(this, info, time, t ? t->degeneration : 0.0f, basicTemp, allowed, s);
    if (!checkAiAllocation(entry)) return slot;
    if (own && !common) ownEntryListed = isPrimary();
    // A side unit's primary keeps a handle whose entry is gone and files the new entry under it,
    // so whoever stored that handle reaches the new entry. The other cases insert under a new
    // handle.
    if (slot == NoAiHandle || !isPrimary() || common)
    {
        if (slot != NoAiHandle && !common) table->release(slot); // a secondary's emptied slot
        const AiHandle h = table->insert(entry);
        if (h == 0)
        {
            delete entry;
            return slot;
        }
        slot = h;
    }
    else if (!table->setObject(slot, entry))
    {
        // The slot no longer belongs to this handle: the entry cannot be filed.
        delete entry;
        return slot;
    }
    // The slot is filled by now, as the components receive the handle and an other-side entry's
    // update reads it back through getEntryHandle.
    makeComponents(entry, slot, s);
    if (isPrimary())
    {
        if (AiObjectGrid* grid = gridFor(s)) grid->insertOrUpdate(slot);
        if (common) ownEntryListed = true;
    }
    if (!common) entry->update(time);
    return slot;
}

AiHandle AiUnit::createEntryNow(i32 s)
{
    return createEntry(aiClockTime(), s);
}

AiHandle AiUnit::getEntry(i32 s)
{
    if (!validSide(s)) return NoAiHandle;
    const AiHandle h = handleSlot(s);
    if (lookupAiHandle(h)) return h;
    return createEntryNow(s);
}

void AiUnit::removeEntry(i32 s)
{
    if (!validSide(s)) return;
    AiHandle& slot = handleSlot(s);
    if (slot == NoAiHandle) return;
    if (isPrimary())
    {
        const bool own = common || s == side;
        if (!own || ownEntryListed)
            if (AiObjectGrid* grid = gridFor(s)) grid->remove(slot);
        if (own) ownEntryListed = false;
    }
    if (AiHandleTable* table = aiHandleTable()) table->release(slot);
    slot = NoAiHandle;
}

void AiUnit::removeAllEntries()
{
    if (common)
    {
        removeEntry(0);
        return;
    }
    for (i32 s = 0; s < MaxSideIndexes; ++s)
    {
        AiHandle& slot = entryHandles[size_t(s)];
        if (slot == NoAiHandle) continue;
        if (isPrimary())
            if (AiObjectGrid* grid = gridFor(s)) grid->remove(slot);
        if (AiHandleTable* table = aiHandleTable()) table->release(slot);
        slot = NoAiHandle;
    }
    ownEntryListed = false;
}

AiHandle AiUnit::findEntryHandle(const AiUnitEntry* entry) const
{
    // A null entry is refused first, since it would match a slot whose handle names nothing.
    if (!entry) return NoAiHandle;
    if (common) return lookupAiHandle(entryHandles[0]) == entry ? entryHandles[0] : NoAiHandle;
    for (i32 s = 1; s < MaxSideIndexes; ++s)
        if (lookupAiHandle(entryHandles[size_t(s)]) == entry) return entryHandles[size_t(s)];
    return NoAiHandle;
}

// Moves an entry of kind 0 into the new side's slot, then refills the slot left behind. When a
// primary goes from side 1 to 2, the handle in slot 2 comes to name the own entry, and the handle
// in slot 1 stays and gets a new other-side entry.
void AiUnit::baseSetSide(i32 s)
{
    if (s == side) return;
    if (!validSide(s))
    {
        KV_LOG_ERROR << "AI unit " << getAITemplateName() << ": side " << s << " refused";
        return;
    }
    if (common)
    {
        side = s;
    }
    else
    {
        AiHandleTable* table = aiHandleTable();
        const i32 old = side;
        AiHandle& oldSlot = entryHandles[size_t(old)];
        AiHandle& newSlot = entryHandles[size_t(s)];
        AiUnitEntry* current = lookupAiHandle(oldSlot);
        const i32 kind = current ? current->getKind() : 3;
        if (kind == 0 && table)
        {
            if (newSlot == NoAiHandle)
            {
                newSlot = table->insert(current);
                if (newSlot == 0) newSlot = NoAiHandle;
            }
            else
            {
                if (isPrimary())
                    if (AiObjectGrid* grid = gridFor(s)) grid->remove(newSlot);
                // The replaced entry is fetched before setObject overwrites it and deleted after,
                // so the handle never names freed memory.
                AiUnitEntry* replaced = lookupAiHandle(newSlot);
                table->setObject(newSlot, current);
                delete replaced;
            }
            if (isPrimary())
            {
                if (ownEntryListed)
                    if (AiObjectGrid* grid = gridFor(old)) grid->remove(oldSlot);
                if (AiObjectGrid* grid = gridFor(s)) grid->insertOrUpdate(newSlot);
                // The move lists the entry even if unlistOwnEntry had taken it out before.
                ownEntryListed = true;
            }
            // The old slot must be emptied and side changed before createEntryNow: it returns a
            // live entry untouched, and it compares its argument with side to choose the entry's
            // class. With the old values it would answer the moved entry.
            table->setObject(oldSlot, nullptr);
            side = s;
            createEntryNow(old);
        }
        else
        {
            // Without an entry of kind 0 to move, what the new side knew is dropped and an own
            // entry is built in its place. A primary's handle is kept for createEntry to refill.
            if (newSlot != NoAiHandle && table)
            {
                if (isPrimary())
                    if (AiObjectGrid* grid = gridFor(s)) grid->remove(newSlot);
                AiUnitEntry* replaced = lookupAiHandle(newSlot);
                table->setObject(newSlot, nullptr);
                delete replaced;
            }
            ownEntryListed = false;
            side = s;
            createEntryNow(s);
        }
    }
    // A unit that changed hands counts as long unused.
    if (auto* unitInstance = instanceAs<AiUnitInstanceBase>(getInstance(AiPlugInType::Unit)))
        unitInstance->setLastUseTime(AiUnitInstanceBase::NeverUsed);
}

// One call on any member moves the group. A secondary given side 2 changes itself and calls its
// primary, which changes and calls each secondary; the first one already has side 2 and returns at
// the top, which ends the recursion.
void AiUnit::setSide(i32 s)
{
    if (s == side) return;
    baseSetSide(s);
    // A side that baseSetSide refused must not spread.
    if (side != s) return;
    if (isPrimary())
    {
        for (AiUnit* secondary : secondaries)
            secondary->setSide(s);
    }
    else if (primary)
        primary->setSide(s);
}

i32 AiUnit::getPcoId() const
{
    auto* pco = worldObject ? queryInterfaceAs<world::IPlayerControlObject>(worldObject) : nullptr;
    return pco ? pco->getVehicleId() : 0;
}

void AiUnit::addSecondary(AiUnit* unit)
{
    if (isPrimary() && unit) secondaries.push_back(unit);
}

// The iterator is the index of the secondary to hand out next. With two secondaries firstSecondary
// leaves 1, the next call answers the second and leaves 2, and the one after answers null and
// leaves -1.
AiUnit* AiUnit::nextSecondary(i32& iterator) const
{
    if (!isPrimary() || iterator < 0 || iterator >= i32(secondaries.size()))
    {
        iterator = -1;
        return nullptr;
    }
    return secondaries[size_t(iterator++)];
}

AiUnit* AiUnit::firstSecondary(i32& iterator) const
{
    if (!isPrimary() || secondaries.empty())
    {
        iterator = -1;
        return nullptr;
    }
    iterator = 1;
    return secondaries.front();
}

AiUnit* AiUnit::setPrimary(AiUnit* unit)
{
    if (isPrimary()) return this;
    primary = unit;
    return primary;
}

AiPlugInInstance* AiUnit::getInstance(AiPlugInType type) const
{
    const i32 t = i32(type);
    return t >= 0 && t < AiPlugInTypeCount ? instances[size_t(t)] : nullptr;
}

// Takes ownership, also of an instance it deletes for a type out of range. A common unit drops its
// entry, whose components came from the former instances; getEntry builds it again.
void AiUnit::setInstance(AiPlugInInstance* instance)
{
    if (!instance) return;
    const i32 t = i32(instance->getType());
    if (t < 0 || t >= AiPlugInTypeCount)
    {
        delete instance;
        return;
    }
    delete instances[size_t(t)];
    instances[size_t(t)] = instance;
    if (common) removeAllEntries();
}

i32 AiUnit::getPose() const
{
    auto* soldier = dynamic_cast<kv::game::KVSoldier*>(worldObject);
    // The soldier's pose counts from 0; adding 1 leaves 0 free for objects that are no soldier,
    // and getPoseOffset subtracts it again. A soldier's 2 is 3 here.
    return soldier ? soldier->getPose() + 1 : 0;
}

Vec3 AiUnit::getPoseOffset(i32 pose) const
{
    if (pose < 1 || pose > 3)
    {
        KV_LOG_ERROR << "Unknown pose used";
        pose = 1;
    }
    auto* soldier = dynamic_cast<kv::game::KVSoldier*>(worldObject);
    return soldier ? soldier->getPoseCameraPos(pose - 1) : Vec3();
}

bool AiUnit::setPosition(const Vec3& position, i32 callerSide)
{
    if (callerSide != side || !worldObject) return false;
    worldObject->setAbsolutePosition(position);
    return true;
}

bool AiUnit::setTransform(const Mat4& matrix, i32 callerSide)
{
    if (callerSide != side || !worldObject) return false;
    worldObject->setAbsoluteMatrix(matrix);
    return true;
}

void AiUnit::update()
{
    if (isPrimary() && (common || side != 0) && ownEntryListed)
    {
        const AiHandle h = getEntryHandle(common ? 0 : side);
        if (lookupAiHandle(h))
            if (AiObjectGrid* grid = gridFor(side)) grid->update(h);
    }
    for (AiPlugInInstance* instance : instances)
        if (instance) instance->update();
}

bool AiUnit::getSpawnFlag() const
{
    world::IPlayerControlObject* pco = worldObject ? world::findPlayerControlObject(worldObject) : nullptr;
    return pco && pco->wasSpawned();
}

namespace
{
// The first object from o up its parents that is a player-control object, or null.
world::IObject* enclosingVehicle(world::IObject* o)
{
    for (; o; o = o->getParent())
        if (queryInterfaceAs<world::IPlayerControlObject>(o)) return o;
    return nullptr;
}

// The object that spawned the vehicle enclosing o, or null.
world::IObject* spawnerOfVehicle(world::IObject* o)
{
    world::IObject* vehicle = enclosingVehicle(o);
    auto* pco = vehicle ? queryInterfaceAs<world::IPlayerControlObject>(vehicle) : nullptr;
    world::IObjectManager* objects = world::objectManager();
    return pco && objects ? objects->getObjectById(pco->getSpawnerId()) : nullptr;
}
} // namespace

void AiUnit::releaseFromSpawner()
{
    kv::game::KVObjectSpawner* spawner = kv::game::KVObjectSpawner::from(spawnerOfVehicle(worldObject));
    // The hold is lifted only for the object spawned last: once the spawner has made another, this
    // unit leaves it alone.
    if (spawner && spawner->getLastSpawnedId() == i32(worldObject->getObjectId())) spawner->releaseHold();
}

AiUnit* AiUnit::getSpawnerCarrierUnit() const
{
    // The path runs from the unit's object to its vehicle, to the object that spawned it, to the
    // vehicle around that spawner.
    return AiUnit::of(enclosingVehicle(spawnerOfVehicle(worldObject)));
}

// The caller gets the unit with its first reference and without entries; those begin with
// initialize or getEntry.
AiUnit* AiUnitFactory::create(AITemplate* t, i32 side, world::IObject* object)
{
    if (!t) return nullptr;
    AiUnit* unit = nullptr;
    if (!t->secondary)
        unit = t->commonKnowledge ? static_cast<AiUnit*>(new AiPrimaryCommonUnit(t, side, object))
                                  : static_cast<AiUnit*>(new AiPrimaryUnit(t, side, object));
    else
        unit = t->commonKnowledge ? static_cast<AiUnit*>(new AiSecondaryCommonUnit(t, side, object))
                                  : static_cast<AiUnit*>(new AiSecondaryUnit(t, side, object));
    if (!checkAiAllocation(unit)) return nullptr;
    for (i32 k = 0; k < AiPlugInTypeCount; ++k)
        if (AITemplatePlugIn* plugIn = t->getPlugIn(AiPlugInType(k)))
            unit->setInstance(plugIn->createInstance(unit, t));
    return unit;
}
} // namespace vesk::tyr3::ai
