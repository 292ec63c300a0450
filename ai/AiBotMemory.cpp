// The bot's memory: sightings filed and re-checked, the enemy and neutral lists, tracked
// contacts found by detection rolls, the danger sums, and the look-around ages.
#include "ai/AiBot.h"

#include "AIInterfaces/AiUnitEntry.h"
#include "AIInterfaces/IAIMain.h"
#include "ai/AiArmamentInstance.h"
#include "ai/AiMobileInstance.h"
#include "ai/AiObjectHandle.h"
#include "ai/AiPhysicalInstance.h"
#include "ai/AiUnit.h"
#include "ai/AiUnitInstance.h"
#include "ai/AiWeapon.h"
#include "ai/AiWorld.h"
#include "ai/BotSenseMath.h"
#include "ai/AiHelpers.h"
#include "world/IObject.h"
#include "world/IPlayer.h"

#include <algorithm>

namespace vesk::tyr3::ai
{
namespace
{
// Reads 0 on each call when there is no main core. No time then passes between two reads, so a
// positive budget never runs out and the loops below stop by their own counts.
f64 realTime()
{
    IAIMainCore* core = aiMainCore();
    return core ? core->getRealTime() : 0.0;
}

// A soldier's part point after index, which becomes the index: from the first again past
// the last. A soldier the AI world has no part points of is looked at in his centre.
void nextPartPoint(IAiWorld& world, AiUnit* unit, i32& index, Vec3& point, const Vec3& centre)
{
    // The index moves only when a point is found. Past the last part the second try gives part 0,
    // and with neither the index stays as it was.
    for (i32 next : {index + 1, 0})
        if (world.getSkeletonPoint(point, next, unit))
        {
            index = next;
            return;
        }
    point = centre;
}

// The slot of a key among the latest events (ascending keys); end() when it has none.
using LatestEvents = std::vector<std::pair<u32, DangerEvent*>>;
// The search is binary, so the list must stay sorted by key. sumDanger keeps it so by inserting at
// the lower bound.
LatestEvents::iterator latestSlot(LatestEvents& latest, u32 key)
{
    auto it = std::lower_bound(latest.begin(), latest.end(), key,
                               [](const auto& filed, u32 wanted) { return filed.first < wanted; });
    return it != latest.end() && it->first == key ? it : latest.end();
}

// Appends an entry to a list through a node the spare list holds, when it holds one.
void appendThroughSpare(KnownEntryList& list, KnownEntryList& spare, KnownEntry* entry)
{
    // Splicing moves a node without allocating. The pointer a spare node still carries may belong
    // to a deleted entry, so it is overwritten here and must not be read before that.
    if (spare.empty())
    {
        list.push_back(entry);
        return;
    }
    spare.front() = entry;
    list.splice(list.end(), spare, spare.begin());
}

// The world object of an entry's unit; null for an entry without one.
world::IObject* worldObjectOf(AiUnitEntry* entry)
{
    AiUnit* unit = entry ? entry->getUnit() : nullptr;
    return unit ? unit->getWorldObject() : nullptr;
}
} // namespace

// One generator serves every bot, so the draws a bot gets depend on which other bots rolled before
// it.
RandomGenerator& AiBot::detectionRandom()
{
    static RandomGenerator generator(RandomGenerator::StartSeed);
    return generator;
}

world::IObject* AiBot::controlledObject()
{
    IPlayer* player = body ? body->getPlayer() : nullptr;
    return player ? player->getVehicle() : nullptr;
}

// The map holds places in knownOrder, not entries, hence the double step to the pointer. The entry
// belongs to this bot and is gone after forgetEntry or clearMemory, so callers should not keep it.
KnownEntry* AiBot::findKnownEntry(AiHandle handle)
{
    auto it = knownObjects.find(handle);
    return it == knownObjects.end() ? nullptr : *it->second;
}

// Files a sighting made by this bot or passed on to it. An entry that already counts as seen keeps
// its sample and its place in the order. One that was unseen takes the new sample and goes to the
// back, and an unknown handle gets a new entry there.
void AiBot::notifySensed(AiHandle handle, const SenseSample& sample, i32 partIndex, AiUnitEntry* object)
{
    if (!object) return;
    const f32 now = aiClockTime();
    object->sense(now, 1.0f);
    // Its turrets and gun stations count as seen with it.
    if (AiUnit* unit = object->getUnit())
    {
        i32 at = 0;
        for (AiUnit* station = unit->firstSecondary(at); station; station = unit->nextSecondary(at))
        {
            AiUnitEntry* part = lookupAiHandle(station->getEntry(i32(side)));
            // The first station without an entry for this side ends the walk, so stations after it
            // are not marked.
            if (!part) break;
            part->sense(now, 1.0f);
        }
    }
    auto known = knownObjects.find(handle);
    if (known != knownObjects.end())
    {
        KnownEntry* entry = *known->second;
        if (!entry->unseen) return;
        entry->localSample = sample.local;
        entry->partIndex = partIndex;
        entry->unseen = false;
        // The local sample is the one that lasts: it moves with the object, while the world sample
        // is where that point lay at this moment.
        entry->worldSample = transformedPoint(object->getTransform(), sample.local);
        refileEntry(known->second);
        return;
    }
    auto* entry = new KnownEntry;
    if (!checkAiAllocation(entry)) return;
    entry->handle = handle;
    entry->localSample = sample.local;
    entry->partIndex = partIndex;
    entry->worldSample = transformedPoint(object->getTransform(), sample.local);
    // The order list owns the entry and the map only points into it. The two must change together,
    // as each handle has one place in the list.
    knownObjects[handle] = knownOrder.insert(knownOrder.end(), entry);
}

// Moves an entry to the back, so that it is checked after those that have waited longer. This
// makes a new list node: the old place is invalid afterwards, and the map has to take the new one.
void AiBot::refileEntry(KnownEntryList::iterator place)
{
    KnownEntry* entry = *place;
    // A cursor left on the erased node would dangle, so it steps on first.
    if (knownCursor == place) ++knownCursor;
    knownOrder.erase(place);
    knownObjects[entry->handle] = knownOrder.insert(knownOrder.end(), entry);
}

// The one way to drop a single entry. The cursor, the map, the order and both side lists let go of
// it before it is deleted, and the handle is read from it while it still exists. The caller's
// place is invalid afterwards.
void AiBot::forgetEntry(KnownEntryList::iterator place)
{
    KnownEntry* entry = *place;
    if (knownCursor == place) ++knownCursor;
    knownObjects.erase(entry->handle);
    knownOrder.erase(place);
    enemyKnown.remove(entry);
    neutralKnown.remove(entry);
    delete entry;
}

void AiBot::clearMemory()
{
    // Entries are deleted through knownOrder alone, since the side lists and the spare nodes hold
    // the same pointers. In the same way trackedPairs owns the contact records and dangerEvents
    // the events, while the snapshot and the latest-event list only refer to them.
    for (KnownEntry* entry : knownOrder) delete entry;
    knownOrder.clear();
    knownObjects.clear();
    // Clearing the list invalidates a cursor that stood on an entry. The end position makes the
    // next check begin at the front.
    knownCursor = knownOrder.end();
    enemyKnown.clear();
    neutralKnown.clear();
    knownSpare.clear();
    for (const auto& [time, record] : trackedPairs) delete record;
    trackedPairs.clear();
    trackedSet.clear();
    trackedSnapshot.clear();
    for (DangerEventRecord& record : dangerEvents) delete record.event;
    dangerEvents.clear();
    latestEventByKey.clear();
    dangerAll = dangerToVehicle = dangerRecent = 0.0f;
}

// Contacts may use a tenth of the budget. The check of known objects is measured from the same
// start, so it gets what is left: with a budget of 2, contacts stop after about 0.2 and the check
// at 2 in total. Without a budget no contact is rolled, but one living known object is still
// checked, because that loop looks at the clock only after an entry.
void AiBot::updateMemory(const f64* budget)
{
    const f64 start = realTime();
    const f64 total = budget ? *budget : 0.0;
    updateTrackedContacts(0.1 * total);
    if (!knownOrder.empty()) checkKnownObjects(start, total);
    sortKnownObjects();
    sumDanger();
}

void AiBot::checkKnownObjects(f64 start, f64 budget)
{
    const f32 now = aiClockTime();
    world::IObject* eyeObject = controlledObject();
    const Vec3 eye = eyeObject ? *eyeObject->getAbsolutePosition() : Vec3();
    AiUnitEntry* vehicle = lookupAiHandle(vehicleHandle);
    AiUnit* ownUnit = vehicle ? vehicle->getUnit() : nullptr;
    IAiWorld* world = aiWorld();
    IBotManager* bots = botManager();
    std::vector<AiUnit*> ignore;
    // Room for the bot's own unit, the target and the target's vehicle, so the list does not grow
    // again inside the loop.
    ignore.reserve(3);

    // Oldest filing first, until the budget is spent or every entry had its turn (counted:
    // the entry the call started at may be forgotten on the way).
    size_t toVisit = knownOrder.size();
    while (toVisit > 0 && !knownOrder.empty())
    {
        --toVisit;
        if (knownCursor == knownOrder.end()) knownCursor = knownOrder.begin();
        // The cursor moves on before the entry is handled, so erasing or refiling this place
        // cannot invalidate it. With A, B, C and the cursor on A, it goes to B and the order
        // becomes B, C, A.
        const KnownEntryList::iterator place = knownCursor++;
        KnownEntry* entry = *place;
        AiUnitEntry* object = lookupAiHandle(entry->handle);
        world::IObject* w = worldObjectOf(object);
        if (!object || !w)
        {
            // A vanished object costs no line: the next entry follows whatever the budget.
            forgetEntry(place);
            continue;
        }
        // The unit is not null here, since the world object was reached through it.
        AiUnit* unit = object->getUnit();
        const bool root = (w->flags & world::ObjectFlags::IsRoot) != 0;
        const bool soldier = unit->getPose() != 0;
        const f32 radius = unit->getBoundingRadius();
        const Vec3 centre = unit->getPosition();
        // Only root objects and soldiers are tested against the view. Anything else stays unseen
        // in this check and is kept alive only by notifySensed.
        bool inView = root || soldier;
        for (i32 i = 0; inView && i < Frustum::PlaneCount; ++i)
            inView = viewFrustum.worldPlanes[i].distance(centre) <= radius;
        bool seen = false;
        if (inView && world)
        {
            // A target driven by a bot in control mode 1 or above gets no more than the centre
            // line, and that only if it is not a soldier. The costlier sample tests below are left
            // out for it.
            IBot* driver = bots ? bots->getBotByObject(w) : nullptr;
            const bool lowDetail = driver && driver->getControlMode() >= 1;
            ignore.assign({ownUnit, unit});
            if (AiUnitInstance* u = instanceAs<AiUnitInstance>(unit->getInstance(AiPlugInType::Unit)))
                ignore.push_back(u->getVehicleUnit());
            // flag: the cheap test by chance, for a target at a low level of detail.
            auto clear = [&](const Vec3& target, bool flag)
            { return !world->isLineBlocked(eye, target, &ignore, flag, 0.75f, true); };
            Vec3 sample = transformedPoint(object->getTransform(), entry->localSample);
            // A soldier's remembered sample is the part point of his part index; the line is
            // skipped when the AI world has none.
            const bool remembered =
                !soldier || (!lowDetail && world->getSkeletonPoint(sample, entry->partIndex, unit));
            Vec3 tried = sample;
            if (!soldier && clear(centre, lowDetail))
                seen = true, sample = tried = centre;
            else if (!lowDetail && remembered && clear(sample, false))
                seen = true;
            else if (!lowDetail)
            {
                // The last try looks for a new point. A soldier's part index advances even if the
                // line is blocked, so successive checks work through his parts: if 2 and then 3
                // are blocked, the next check starts with 3 and goes on to 4. For other objects a
                // random surface point replaces the stored sample only when it was visible.
                Vec3 worldPoint, framePoint;
                if (soldier)
                    nextPartPoint(*world, unit, entry->partIndex, worldPoint, centre);
                else
                    world->getRandomSurfacePoint(worldPoint, framePoint, unit);
                tried = worldPoint;
                if (clear(worldPoint, false))
                {
                    seen = true;
                    sample = worldPoint;
                    if (!soldier) entry->localSample = framePoint;
                }
            }
            if (seen && soldier)
            {
                // Part points turn with him: kept in his own frame.
                Mat4 frame;
                // This inverse holds only for a transform without scale.
                frame.setInverseOrthonormal(object->getTransform());
                frame.transformPoint(sample, entry->localSample);
            }
            if (seen)
            {
                object->sense(now, 1.0f);
                // Cleared before the crew is told: a notifySensed for this handle on this bot
                // would then return early and not refile the entry, so the place held here stays
                // valid.
                entry->unseen = false;
                entry->worldSample = sample;
                reportToCrew(entry->handle, SenseSample{entry->localSample}, entry->partIndex, object);
            }
            showSightLine(eye, tried, seen);
        }
        // After forgetEntry both the entry and its place are gone, so the refiling below must be
        // skipped.
        bool forgotten = false;
        if (!seen)
        {
            // The first miss only starts the clock. With unseenSince at 100, a root object is
            // forgotten at the first miss after 160, any other object at its second miss in a row.
            // A sighting in between clears the mark.
            if (!entry->unseen)
            {
                entry->unseen = true;
                entry->unseenSince = now;
            }
            else if (now - entry->unseenSince > 60.0f || !root)
            {
                forgetEntry(place);
                forgotten = true;
            }
        }
        if (!forgotten) refileEntry(place);
        // Tested after the work, so a call handles at least one living entry even when the budget
        // is already spent.
        if (realTime() - start >= budget) break;
    }
}

void AiBot::sortKnownObjects()
{
    // Rebuilt every update: the lists' nodes are kept for the next rebuild.
    knownSpare.splice(knownSpare.end(), enemyKnown);
    // The nodes now in the spare list still name last round's entries. forgetEntry does not search
    // this list, which is harmless because a node gets a new pointer before it leaves.
    knownSpare.splice(knownSpare.end(), neutralKnown);
    for (auto it = knownOrder.begin(); it != knownOrder.end();)
    {
        // The iterator steps on first, because forgetEntry erases this place.
        const auto place = it++;
        AiUnitEntry* object = lookupAiHandle((*place)->handle);
        // An entry whose object has vanished is in neither list from now on, but stays in
        // knownOrder until checkKnownObjects reaches it.
        if (!object) continue;
        const i32 objectSide = object->getSide();
        // An object that has come over to the bot's own side is forgotten altogether, not just
        // left out of the lists.
        if (objectSide == i32(side))
            forgetEntry(place);
        else if (objectSide == 0)
            appendThroughSpare(neutralKnown, knownSpare, *place);
        else
            appendThroughSpare(enemyKnown, knownSpare, *place);
    }
}

// Sums the danger of the remembered events and drops the old ones in two stages. An event past the
// short window survives only while it is the latest of its key. Once the long window removes it
// from the latest list, the next update deletes it.
void AiBot::sumDanger()
{
    const f32 now = aiClockTime();
    dangerAll = dangerToVehicle = 0.0f;
    auto* physical = entryComponent<AiPhysicalSideComponent>(lookupAiHandle(vehicleHandle), AiPlugInType::Physical);
    // Picks the event value that applies to the bot's vehicle. The clamp keeps it inside the value
    // array, and without a physical component it is 0.
    const i32 k = physical ? std::clamp(i32(physical->getStrType()), 0, DangerEvent::ValueCount - 1) : 0;
    // The window shrinks as events pile up: up to 12 events it is 5, with 24 it is 60 / 24 = 2.5.
    const f32 shortWindow = dangerEvents.empty() ? 5.0f : std::min(5.0f, 60.0f / f32(dangerEvents.size()));
    for (auto it = dangerEvents.begin(); it != dangerEvents.end();)
    {
        DangerEvent* event = it->event;
        const f32 factor = event->isHeavy() ? 10.0f : 1.0f;
        // Danger fades with age but never reaches zero. With a decay of 0.5 and an age of 4 the
        // divisor is 3, so a value of 9 counts as 3, or as 30 for a heavy event.
        const f32 attenuation = (now - event->time) * event->decay + 1.0f;
        for (f32 value : event->values) dangerAll += value / attenuation * factor;
        if (physical) dangerToVehicle += event->values[size_t(k)] / attenuation * factor;
        if (now - event->time <= shortWindow)
        {
            // Inserting at the lower bound keeps the keys ascending. A key that is already filed
            // changes only to a later event.
            auto slot = std::lower_bound(latestEventByKey.begin(), latestEventByKey.end(), it->key,
                                         [](const auto& filed, u32 key) { return filed.first < key; });
            if (slot == latestEventByKey.end() || slot->first != it->key)
                latestEventByKey.insert(slot, {it->key, event});
            else if (!slot->second || slot->second->time < event->time)
                slot->second = event;
            ++it;
            continue;
        }
        auto latest = latestSlot(latestEventByKey, it->key);
        // The latest list still points at this event, so deleting it here would leave that pointer
        // dangling.
        if (latest != latestEventByKey.end() && latest->second == event)
        {
            ++it;
            continue;
        }
        delete event;
        it = dangerEvents.erase(it);
    }

    dangerRecent = 0.0f;
    // Few keys are remembered longer: 5 keys give 300 / 5 = 60, and from 30 keys on it stays at
    // 10. That is always longer than the short window, so an event dropped here is old enough for
    // the loop above to delete next time.
    const f32 longWindow =
        latestEventByKey.empty() ? 10.0f : std::max(10.0f, 300.0f / f32(latestEventByKey.size()));
    for (auto it = latestEventByKey.begin(); it != latestEventByKey.end();)
    {
        DangerEvent* event = it->second;
        if (now - event->time >= longWindow)
        {
            // Only the reference goes. The event itself still belongs to dangerEvents.
            it = latestEventByKey.erase(it);
            continue;
        }
        dangerRecent += event->values[size_t(k)] / ((now - event->time) * event->decay + 1.0f);
        ++it;
    }
}

// Starts tracking a mobile object if a first detection roll succeeds. A handle is in trackedSet
// exactly as long as trackedPairs holds its record, so each failure below takes it out again.
void AiBot::reportContact(AiHandle handle)
{
    AiUnitEntry* object = lookupAiHandle(handle);
    if (!object || !object->getComponent(componentSlot(AiPlugInType::Mobile)) || trackedSet.count(handle)) return;
    trackedSet.insert(handle);
    if (!rollDetection(object))
    {
        trackedSet.erase(handle);
        return;
    }
    const f32 now = aiClockTime();
    auto* record = new ContactRecord(handle, object->getPosition(), true, now);
    if (!checkAiAllocation(record))
    {
        trackedSet.erase(handle);
        return;
    }
    // A contact found by a roll is marked with 0.5, a sighted object with 1.0.
    object->sense(now, 0.5f);
    trackedPairs.push_back({now, record});
}

void AiBot::updateTrackedContacts(f64 budget)
{
    const f64 deadline = realTime() + budget;
    const f32 now = aiClockTime();
    // The count is taken once, so a contact put back at the end is not rolled twice in a call.
    // Those the deadline cuts off stay at the front and come first next time.
    for (size_t n = trackedPairs.size(); n > 0 && realTime() < deadline; --n)
    {
        auto [time, record] = trackedPairs.front();
        trackedPairs.pop_front();
        AiUnitEntry* object = lookupAiHandle(record->handle);
        if (!object || !object->getComponent(componentSlot(AiPlugInType::Mobile)))
        {
            trackedSet.erase(record->handle);
            delete record;
            continue;
        }
        if (rollDetection(object))
        {
            record->detected = true;
            record->time = now;
            record->lastPosition = object->getPosition();
            object->sense(now, 0.5f);
        }
        else if (record->detected)
        {
            // The first failed roll marks the contact as lost and restarts its time. Lost at 104,
            // it is dropped by a failed roll after 134, unless a roll succeeds before then.
            record->detected = false;
            record->time = now;
        }
        else if (now - record->time > 30.0f)
        {
            trackedSet.erase(record->handle);
            delete record;
            continue;
        }
        trackedPairs.push_back({now, record});
    }
    // Rebuilt even if no contact was rolled. The old snapshot may name records deleted above, and
    // contacts added by reportContact since the last update appear only now.
    trackedSnapshot.clear();
    for (const auto& pair : trackedPairs) trackedSnapshot.push_back(pair.second);
}

bool AiBot::rollDetection(AiUnitEntry* object)
{
    AiUnitEntry* vehicle = lookupAiHandle(vehicleHandle);
    auto* heard = entryComponent<AiMobileComponentBase>(object, AiPlugInType::Mobile);
    auto* listener = entryComponent<AiMobileComponentBase>(vehicle, AiPlugInType::Mobile);
    auto* armament = entryComponent<AiArmamentComponentBase>(object, AiPlugInType::Armament);
    // Both sides need a mobile component and the target an armament as well. From here on neither
    // object nor vehicle can be null.
    if (!heard || !listener || !armament) return false;
    auto* condition = entryComponent<AiPhysicalComponentBase>(vehicle, AiPlugInType::Physical);
    const f32 ratio = condition ? condition->getHitPointFraction() : 1.0f;
    // The smaller of the two: a damaged listener hears less, a whole one as its template says.
    const f32 m = std::min(ratio, 1.0f);
    const f32 now = aiClockTime();
    // No roll succeeds while lastStamp lies less than 3 back.
    if (now - lastStamp < 3.0f) return false;
    auto* heardMobile = instanceAs<AiMobileInstance>(
        object->getUnit() ? object->getUnit()->getInstance(AiPlugInType::Mobile) : nullptr);
    auto* listenerMobile = instanceAs<AiMobileInstance>(
        vehicle->getUnit() ? vehicle->getUnit()->getInstance(AiPlugInType::Mobile) : nullptr);
    if (!heardMobile || !listenerMobile) return false;
    f32 r2 = 0.0f;
    // A shot fired less than 3 ago brings in the sound sphere's radius. A negative fire time does
    // not count as a shot.
    if (AiWeapon* weapon = armament->getLastFiredWeapon(); weapon && weapon->getLastFireTime() >= 0.0f &&
                                                            now - weapon->getLastFireTime() < 3.0f)
        r2 = heardMobile->getSoundSphereRadius2();
    const i32 pose = object->getUnit() ? object->getUnit()->getPose() : 0;
    // Poses 2 and 3 silence the unit's own sound, but the larger radius wins, so a recent shot can
    // still be heard.
    f32 r = (pose == 2 || pose == 3) ? 0.0f : heard->getSoundRadius();
    r = std::max(r, r2);
    const f32 d = (vehicle->getPosition() - object->getPosition()).length();
    if (d > r) return false;
    const f32 range = heardMobile->getSoundSphereRadius2();
    // Share of the way out to the sound sphere's radius; a radius of 0 gives 1 and avoids the
    // division. At distance 10 of 40 it is 0.25, and the two probabilities are mixed 0.75 to 0.25.
    const f32 q = range > 0.0f ? d / range : 1.0f;
    const f32 p = (1.0f - q) * listenerMobile->getHearingProbability1() + q * listenerMobile->getHearingProbability2();
    // Drawn only after the early exits, so a contact out of earshot does not advance the shared
    // generator.
    const f32 u = RandomGenerator::unitDraw(detectionRandom().next());
    return u > p * (1.0f - m);
}

void AiBot::updateLookAround()
{
    const f32 now = aiClockTime();
    const f32 dt = now - lookAroundTime;
    for (f32& age : lookAroundAges) age += dt;
    // Stamped before the early return below: without a controlled object the ages still grow, and
    // the same time is not added twice.
    lookAroundTime = now;
    world::IObject* object = controlledObject();
    if (!object) return;
    const Mat4& m = *object->getAbsoluteMatrix();
    coverLookAroundAges(lookAroundAges, sensingAngle(viewCategory, senseStep) * 0.5f, m.rows[2].xyz());
}
} // namespace vesk::tyr3::ai
