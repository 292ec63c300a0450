// The bot's sensing: sweeps through three distance shells of a cone in front of it, nearest
// candidates first, with up to ten lines of sight per candidate, spread over frames by a time
// budget. Seen objects go into the memory of the bot and of its crew (AiBotMemory.cpp).
#include "ai/AiBot.h"

#include "AIInterfaces/AiUnitEntry.h"
#include "AIInterfaces/IAIMain.h"
#include "AIInterfaces/IAiDebugDraw.h"
#include "AIInterfaces/IAISettings.h"
#include "AIInterfaces/IBotManager.h"
#include "ai/AIMain.h"
#include "ai/AiObjectGrid.h"
#include "ai/AiPhysicalInstance.h"
#include "ai/AiPlugInInstance.h"
#include "ai/AiUnit.h"
#include "ai/AiUnitInstance.h"
#include "ai/AiWorld.h"
#include "ai/BotSenseMath.h"
#include "ai/SensingQueryFilter.h"
#include "foundation/Profiler.h"
#include "world/IObject.h"

#include <algorithm>
#include <cmath>

namespace vesk::tyr3::ai
{
namespace
{
constexpr f32 ShellNear[SensingShells] = {0.01f, 0.5f, 0.75f};
constexpr f32 ShellFar[SensingShells] = {0.5f, 0.75f, 1.0f};
// Lines of sight queued for the debug drawing: clear and blocked, for one frame.
constexpr u32 ClearSightColour = 0x00FF0000u;
constexpr u32 BlockedSightColour = 0x000000FFu;
constexpr f32 SightLineDuration = 0.0333333f;

// The other sides' own entries of units not on the bot's side within range: how the bot's
// side comes to know a unit it has no entry of yet. Only the owner refreshes those entries.
class OtherSideUnitFilter final : public AiObjectFilter
{
public:
    OtherSideUnitFilter(i32 side, const Vec3& position, f32 rangeSquared)
        : side(side), position(position), rangeSquared(rangeSquared)
    {
    }
    bool accept(AiUnitEntry* entry) override
    {
        AiUnit* unit = entry->getKind() == 0 ? entry->getUnit() : nullptr;
        return unit && unit->getSide() != side &&
               (unit->getPosition() - position).lengthSquared() < rangeSquared;
    }

private:
    i32 side;
    Vec3 position;
    f32 rangeSquared;
};

// Static objects: those without a movement part.

bool sphereInFrustum(const Frustum& frustum, const Vec3& centre, f32 radius)
{
    for (const Plane& plane : frustum.worldPlanes)
        if (plane.distance(centre) > radius) return false;
    return true;
}
} // namespace

bool SensingQueryFilter::passes(const AiUnitEntry& entry) const
{
    // The side, then the entry's own component table, then the position (the unit's world
    // object): a crate of team 0 is refused before its object is read.
    const i32 team = entry.getSide();
    if (team == side) return false;
    if (team == 0 && entry.getComponent(componentSlot(AiPlugInType::Unit)) == nullptr) return false;
    return (entry.getPosition() - position).lengthSquared() < rangeSquared;
}

bool SensingQueryFilter::accept(AiUnitEntry* entry)
{
    // Kind 1: an other side's view, whose side and position the refresh renews.
    if (entry->getKind() == 1)
    {
        entry->update(aiClockTime());
        return passes(*entry);
    }
    if (!passes(*entry)) return false;
    entry->update(aiClockTime());
    return true;
}

void AiBot::sense(const f64* budget)
{
    // The budget counts the processor time the sensing takes: time the process waited for the
    // processor on a loaded machine would otherwise leave the sweep no time to test a candidate.
    // A call after one that ended within its budget is timed on real time (no system call for
    // the CPU clock); a call after one that ran into its budget counts processor time.
    AiCpuStopwatch watch;
    if (senseReachedBudget)
        watch.start();
    else
        watch.startOnRealTime();
    senseWithin(watch, budget ? *budget : 0.0);
    senseReachedBudget = watch.reachedBound();
}

void AiBot::senseWithin(const AiCpuStopwatch& watch, f64 allowed)
{
    AiUnitEntry* vehicle = lookupAiHandle(vehicleHandle);
    if (!vehicle) return;
    world::IObject* controlled = controlledObject();
    const Mat4 t = controlled ? *controlled->getAbsoluteMatrix() : vehicle->getTransform();
    // An object with an obstructed view (a tank's periscope, a cockpit) senses in narrow cones.
    viewCategory = vehicle->hasInformationType(ITObstructedView) ? 1 : 0;

    if (sensePhase == 3)
    {
        sensePhase = 0;
        senseStep = (senseStep + 1) % SensingShells;
        const Vec3 before = shellFrustum.matrix.rows[2].xyz();
        const Vec3 now = t.rows[2].xyz();
        if (before.dot(now) <= sensingQuarterCosine(viewCategory, senseStep)) senseStep = 0;
    }
    IAISettings* settings = getAISettings();
    const f32 range = settings ? settings->getViewDistance() : 0.0f;
    viewFrustum.setPerspective(sensingAngle(viewCategory, 0), 1.0f, 0.01f, range);
    viewFrustum.transform(t);

    if (sensePhase == 0)
    {
        profileMark("SSns0");
        const f32 nearDistance = senseStep == 0 ? ShellNear[0] : ShellNear[senseStep] * range;
        shellFrustum.setPerspective(sensingAngle(viewCategory, senseStep), 1.0f, nearDistance,
                                    ShellFar[senseStep] * range);
        shellFrustum.transform(t);
        updateLookAround();
        collectSenseCandidates(vehicle);
        senseCursor = 0;
        lastSenseSweep = aiClockTime();
        sensePhase = 1;
        if (watch.beyond(allowed)) return;
    }
    if (sensePhase == 1)
    {
        profileMark("SSns1");
        std::sort(senseCandidates.begin(), senseCandidates.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
        sensePhase = 2;
        if (watch.beyond(allowed)) return;
    }
    if (sensePhase == 2)
    {
        profileMark("Sns2");
        const Vec3 eye = t.rows[3].xyz();
        while (senseCursor < senseCandidates.size() && watch.below(allowed))
        {
            testSenseCandidate(senseCandidates[senseCursor].second, vehicle, eye);
            profileMark("SnsForEnd2");
            ++senseCursor;
        }
        profileMark("SnsEnd2");
        if (senseCursor == senseCandidates.size()) sensePhase = 3;
    }
}

void AiBot::collectSenseCandidates(AiUnitEntry* vehicle)
{
    senseQueryResults.clear();
    senseCandidates.clear();
    IAiWorld* world = aiWorld();
    IAISettings* settings = getAISettings();
    if (!world || !settings) return;
    const f32 range = settings->getViewDistance();
    const Vec3 position = vehicle->getPosition();
    SensingQueryFilter filter(i32(side), position, range * range);
    for (bool unitGrids : {false, true})
        world->queryUnitsInCircle(senseQueryResults, position, range, i32(side), unitGrids, &filter);
    // Units the side has no entry of are found in their own side's grids; the side's entry of
    // each candidate is made below.
    OtherSideUnitFilter others(i32(side), position, range * range);
    const Vec2 centre(position.x, position.z);
    for (i32 s = 1; s < AiUnit::MaxSideIndexes; ++s)
        for (bool unitGrid : {false, true})
            if (AiObjectGrid* grid = s != i32(side) ? world->getGrid(s, unitGrid) : nullptr)
                grid->queryCircle(centre, range, senseQueryResults, &others);
    auto append = [&](AiUnit* unit)
    {
        const AiHandle handle = unit->getEntry(i32(side));
        if (handle == 0 || handle == NoAiHandle) return;
        if (std::any_of(senseCandidates.begin(), senseCandidates.end(),
                        [&](const auto& c) { return c.second == handle; }))
            return;
        senseCandidates.emplace_back((unit->getPosition() - position).lengthSquared(), handle);
    };
    // Whoever sits in a crewable unit is a candidate of his own, at his own distance.
    auto appendDriver = [&](AiUnit* unit)
    {
        auto* crew = instanceAs<AiUnitInstance>(unit->getInstance(AiPlugInType::Unit));
        AiUnit* driver = crew ? crew->getOccupantUnit() : nullptr;
        if (driver && driver->getSide() != i32(side)) append(driver);
    };
    for (AiHandle found : senseQueryResults)
    {
        AiUnitEntry* entry = lookupAiHandle(found);
        AiUnit* unit = entry ? entry->getUnit() : nullptr;
        if (!unit || !sphereInFrustum(shellFrustum, unit->getPosition(), unit->getBoundingRadius())) continue;
        append(unit);
        appendDriver(unit);
        // The crews of its turrets and gun stations; those units are no candidates themselves.
        i32 at = 0;
        for (AiUnit* child = unit->firstSecondary(at); child; child = unit->nextSecondary(at)) appendDriver(child);
    }
}

void AiBot::showSightLine(const Vec3& eye, const Vec3& target, bool clear)
{
    IBotManager* bots = botManager();
    AiDebugDrawInterface* draw = getAiDebugDraw();
    if (!bots || !draw || !bots->getShowBotSense()) return;
    draw->addLine(eye, target, clear ? ClearSightColour : BlockedSightColour, SightLineDuration);
}

void AiBot::reportToCrew(AiHandle handle, const SenseSample& sample, i32 partIndex, AiUnitEntry* object)
{
    AiUnitEntry* vehicle = lookupAiHandle(vehicleHandle);
    AiUnit* own = vehicle ? vehicle->getUnit() : nullptr;
    // The crew's vehicle: the unit itself, or the one its turret or gun station belongs to.
    AiUnit* crewVehicle = own ? own->getPrimary() : nullptr;
    IBotManager* bots = botManager();
    if (!crewVehicle || !bots) return;
    auto tell = [&](AiUnit* unit)
    {
        IBot* bot = bots->getBotByObject(unit);
        if (bot && bot != this) bot->notifySensed(handle, sample, partIndex, object);
    };
    tell(crewVehicle);
    i32 at = 0;
    for (AiUnit* station = crewVehicle->firstSecondary(at); station; station = crewVehicle->nextSecondary(at))
        tell(station);
}

void AiBot::testSenseCandidate(AiHandle handle, AiUnitEntry* vehicle, const Vec3& eye)
{
    if (knownObjects.count(handle)) return;
    AiUnitEntry* object = lookupAiHandle(handle);
    AiUnit* unit = object ? object->getUnit() : nullptr;
    IAiWorld* world = aiWorld();
    if (!unit || !world) return;
    const f32 radius = unit->getBoundingRadius();
    const Vec3 centre = unit->getPosition();
    if (!sphereInFrustum(viewFrustum, centre, radius)) return;
    IBotManager* bots = botManager();
    IBot* driver = bots ? bots->getBotByObject(unit) : nullptr;
    const bool lowDetail = driver && driver->getControlMode() >= 1;

    std::vector<AiUnit*> ignore{vehicle->getUnit(), unit};
    if (auto* crew = instanceAs<AiUnitInstance>(unit->getInstance(AiPlugInType::Unit)))
        if (AiUnit* carrier = crew->getVehicleUnit()) ignore.push_back(carrier);

    const u32 samples = sensingSampleCount(radius, (centre - eye).length());
    const bool soldier = unit->getPose() != 0;
    Mat4 unitFrame;
    unitFrame.setInverseOrthonormal(unit->getTransform());
    // A soldier's part points are its bones after the root: the root stands on the ground
    // between the feet, where every line to it grazes the ground, so that a soldier standing
    // far enough away for a single sample would never be seen.
    i32 partIndex = 0;
    for (u32 k = 0; k < samples; ++k)
    {
        if (k > 0) profileMark("MoreTests");
        Vec3 worldPoint, framePoint;
        if (soldier)
        {
            ++partIndex;
            if (!world->getSkeletonPoint(worldPoint, partIndex, unit)) worldPoint = centre;
            // In his own frame: the point turns with him when he turns.
            unitFrame.transformPoint(worldPoint, framePoint);
        }
        else if (k == 0 && samples != 1)
        {
            worldPoint = centre;
            framePoint = Vec3();
        }
        else
        {
            world->getRandomSurfacePoint(worldPoint, framePoint, unit);
        }
        // A target at a low level of detail gets the cheap test by chance, any other the
        // exact one against the objects' meshes.
        profileMark("SnsBeginCollide2");
        const bool clear = !world->isLineBlocked(eye, worldPoint, &ignore, lowDetail, 0.8f, true);
        profileMark("SnsEndCollide2");
        showSightLine(eye, worldPoint, clear);
        if (!clear) continue;
        const SenseSample sample{framePoint};
        const i32 part = soldier ? partIndex : -1;
        profileMark("Sns2Propagate1");
        notifySensed(handle, sample, part, object);
        reportToCrew(handle, sample, part, object);
        profileMark("Sns2Propagate2");
        return;
    }
}

AiUnitList& AiBot::collectNearbyObjects()
{
    AiUnitEntry* vehicle = lookupAiHandle(vehicleHandle);
    IAiWorld* world = aiWorld();
    if (!vehicle || !world) return neighbours;
    neighbours.clear();
    world->collectStandingObjectsAround(vehicle, i32(side), neighbours);
    neighbourTime = aiClockTime();
    return neighbours;
}
} // namespace vesk::tyr3::ai
