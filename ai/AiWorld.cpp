#include "ai/AiWorld.h"

#include "ai/AIMain.h"
#include "ai/AITemplate.h"
#include "ai/AITemplatePlugIn.h"
#include "ai/AiHelpers.h"
#include "ai/AiObjectGrid.h"
#include "ai/AiObjectHandle.h"
#include "ai/AiPlugInInstance.h"
#include "ai/AiUnit.h"

#include "AIInterfaces/AiEnumerations.h"
#include "AIInterfaces/AiUnitEntry.h"
#include "AIInterfaces/IAISettings.h"
#include "AIInterfaces/IBot.h"
#include "AIInterfaces/ISAI.h"
#include "AIInterfaces/IStrategicAreas.h"
#include "foundation/Log.h"
#include "game/Game.h"
#include "game/KVSpawnPoint.h"
#include "game/KVSpawnPointManager.h"
#include "game/ScoreManager.h"
#include "game/SpawnGroup.h"
#include "game/rules/ControlPoint.h"
#include "session/server/IGameServer.h"
#include "world/IObjectManager.h"
#include "world/NullTerrain.h"
#include "world/physics/PhysicsSystem.h"

namespace vesk::tyr3::ai
{
namespace
{
IAiWorld* gAiWorld = nullptr;

constexpr u32 UnitBit = 1u << componentSlot(AiPlugInType::Unit);
constexpr u32 CoverBit = 1u << componentSlot(AiPlugInType::Cover);

bool hasUnitPart(AiUnitEntry* e)
{
    return (e->getComponentMask() & UnitBit) != 0;
}

struct SameSideUnitFilter final : AiObjectFilter
{
    i32 side;
    explicit SameSideUnitFilter(i32 s) : side(s) {}
    bool accept(AiUnitEntry* e) override { return e->getSide() == side && hasUnitPart(e); }
};

struct UnitComponentFilter final : AiObjectFilter
{
    bool accept(AiUnitEntry* e) override { return hasUnitPart(e); }
};

struct ExcludeEntryFilter final : AiObjectFilter
{
    AiUnitEntry* excluded;
    explicit ExcludeEntryFilter(AiUnitEntry* e) : excluded(e) {}
    bool accept(AiUnitEntry* e) override { return e != excluded; }
};

struct AndFilter final : AiObjectFilter
{
    AiObjectFilter& a;
    AiObjectFilter& b;
    AndFilter(AiObjectFilter& a, AiObjectFilter& b) : a(a), b(b) {}
    bool accept(AiUnitEntry* e) override { return a.accept(e) && b.accept(e); }
};

struct EnemyUnitFilter final : AiObjectFilter
{
    i32 side;
    explicit EnemyUnitFilter(i32 s) : side(s) {}
    bool accept(AiUnitEntry* e) override
    {
        if (!hasUnitPart(e) || e->getSide() == side) return false;
        AiUnit* unit = e->getUnit();
        return unit && hasRootPcoFlag(unit->findEntryHandle(e), side);
    }
};

struct CoverFilter final : AiObjectFilter
{
    i32 side;
    explicit CoverFilter(i32 s) : side(s) {}
    bool accept(AiUnitEntry* e) override
    {
        if (!e->hasInformationType(ITCover) || !(e->getComponentMask() & CoverBit)) return false;
        if (e->hasInformationType(ITStructure)) return true;
        const i32 s = e->getSide();
        return (s == side || s == 0) && !e->hasInformationType(ITAir) && !e->hasInformationType(ITNaval);
    }
};

i32 sideOf(IBot* bot)
{
    return bot ? i32(bot->getSide()) : 0;
}

// Strategic area answers without a record.
constexpr i32 NoTargetArea = -44;
constexpr i32 NoCurrentArea = -22;

ISAI* strategyOf(IBot* bot)
{
    IAIMain* ai = bot ? aiMainInterface() : nullptr;
    return ai ? ai->getStrategicAI(i32(bot->getSide())) : nullptr;
}

kv::game::SpawnGroup* spawnGroup(u32 number)
{
    kv::game::KVSpawnPointManager* m = kv::game::getSpawnPointManager();
    return m ? m->getGroup(number) : nullptr;
}

std::vector<world::IObject*> controlPoints()
{
    world::IObjectManager* objects = world::objectManager();
    std::vector<world::IObject*>* list = objects ? objects->getControlPoints() : nullptr;
    return list ? *list : std::vector<world::IObject*>();
}
} // namespace

IAiWorld::IAiWorld()
{
    gAiWorld = this;
}

IAiWorld::~IAiWorld()
{
    if (gAiWorld == this) gAiWorld = nullptr;
}

IAiWorld* aiWorld()
{
    return gAiWorld;
}

i32 aiSideCount()
{
    IAISettings* settings = getAISettings();
    const i32 n = settings ? settings->getNSides() : 0;
    if (n >= 0 && n <= 2) return n;
    KV_LOG_ERROR << "AI: " << n << " sides refused, using " << (n < 0 ? 0 : 2);
    return n < 0 ? 0 : 2;
}

AiWorld::AiWorld()
{
    IAISettings* settings = getAISettings();
    const i32 g = settings ? settings->getInformationGridDimension() : 32;
    // An unset world size (0) is the default one.
    const f32 setting = settings ? settings->getWorldSizeX() : 0.0f;
    const f32 w = setting > 0.0f ? setting : 4096.0f;
    const i32 sides = aiSideCount();
    for (i32 i = 0; i <= sides; ++i)
    {
        objectGrids.push_back(new AiObjectGrid(i, g, g, 0.0f, 0.0f, w, w));
        unitGrids.push_back(new AiObjectGrid(i, g, g, 0.0f, 0.0f, w, w));
    }
    scratch.reserve(256);
}

AiWorld::~AiWorld()
{
    for (AiObjectGrid* grid : objectGrids)
        delete grid;
    for (AiObjectGrid* grid : unitGrids)
        delete grid;
}

AiObjectGrid* AiWorld::getGrid(i32 side, bool unitGrid)
{
    const auto& grids = unitGrid ? unitGrids : objectGrids;
    if (side < 0 || side >= i32(grids.size())) return nullptr;
    return grids[size_t(side)];
}

AiUnitEntry* AiWorld::controlledEntry(IBot* bot)
{
    return bot ? lookupAiHandle(bot->getVehicleHandle()) : nullptr;
}

void AiWorld::queryUnitsInCircle(std::vector<AiHandle>& out, const Vec3& position, f32 radius, i32 side,
                                 bool unitKind, AiObjectFilter* filter)
{
    const Vec2 centre(position.x, position.z);
    for (i32 s : {0, side})
        if (AiObjectGrid* grid = getGrid(s, unitKind)) grid->queryCircle(centre, radius, out, filter);
}

void AiWorld::queryUnitsAroundBot(std::vector<AiHandle>& out, f32 radius, IBot* bot, bool unitKind,
                                  AiObjectFilter* filter)
{
    AiUnitEntry* own = controlledEntry(bot);
    if (!own) return;
    queryUnitsInCircle(out, own->getPosition(), radius, sideOf(bot), unitKind, filter);
}

void AiWorld::queryUnitsInRect(std::vector<AiHandle>& out, Vec2 minCorner, Vec2 maxCorner, i32 side,
                               bool unitKind, AiObjectFilter* filter)
{
    for (i32 s : {0, side})
        if (AiObjectGrid* grid = getGrid(s, unitKind)) grid->queryRect(minCorner, maxCorner, out, filter);
}

DangerEventList* AiWorld::getDangerEvents(IBot* bot)
{
    return bot ? &bot->getDangerEvents() : nullptr;
}

void AiWorld::getBotHandleList(std::vector<AiHandle>& out, u32, IBot* bot)
{
    out.clear();
    if (!bot) return;
    const AiHandleList& kept = bot->getAuxList();
    out.assign(kept.begin(), kept.end());
}

void AiWorld::findFriendlyUnits(std::vector<AiHandle>& out, const Vec3& position, IBot* bot)
{
    out.clear();
    if (!controlledEntry(bot)) return;
    SameSideUnitFilter filter(sideOf(bot));
    queryUnitsInCircle(out, position, 40.0f, sideOf(bot), true, &filter);
}

f32 AiWorld::findUnitsNear(std::vector<AiHandle>& out, const Vec3& position, f32 radius, i32 side,
                           AiUnitEntry* excluded)
{
    out.clear();
    UnitComponentFilter units;
    ExcludeEntryFilter notExcluded(excluded);
    AndFilter both(notExcluded, units);
    queryUnitsInCircle(out, position, radius, side, true, excluded ? static_cast<AiObjectFilter*>(&both) : &units);
    return radius;
}

f32 AiWorld::findUnitsNearBot(std::vector<AiHandle>& out, const Vec3& position, IBot* bot)
{
    AiUnitEntry* own = controlledEntry(bot);
    if (!own) return 0.0f;
    return findUnitsNear(out, position, 50.0f, sideOf(bot), own);
}

void AiWorld::findEnemyUnits(std::vector<AiHandle>& out, IBot* bot, f32 radius)
{
    AiUnitEntry* own = controlledEntry(bot);
    if (!own) return;
    if (radius < 0.0f) radius = own->hasInformationType(ITAir) ? 600.0f : 75.0f;
    EnemyUnitFilter filter(sideOf(bot));
    queryUnitsAroundBot(out, radius, bot, true, &filter);
}

void AiWorld::findCoverCandidates(IBot* bot, std::vector<AiHandle>& out)
{
    AiUnitEntry* own = controlledEntry(bot);
    if (!own || !own->getComponent(componentSlot(AiPlugInType::Mobile))) return;
    AiUnit* unit = own->getUnit();
    AiPlugInInstance* mobile = unit ? unit->getInstance(AiPlugInType::Mobile) : nullptr;
    AITemplate* t = unit ? unit->getAITemplate() : nullptr;
    auto* plugIn = t ? dynamic_cast<MobilePlugIn*>(t->getPlugIn(AiPlugInType::Mobile)) : nullptr;
    if (!mobile || !plugIn) return;
    CoverFilter filter(sideOf(bot));
    queryUnitsAroundBot(out, plugIn->coverSearchRadius, bot, true, &filter);
    queryUnitsAroundBot(out, plugIn->coverSearchRadius, bot, false, &filter);
}

void AiWorld::findAiUnitsInRegion(std::vector<AiUnit*>& out, const Vec3& centre, f32 radius, AiUnitFilter* filter)
{
    scratch.clear();
    world::IObjectManager* objects = world::objectManager();
    if (!objects) return;
    objects->getObjectsInSphere(&centre, radius, &scratch, nullptr);
    out.reserve(out.size() + scratch.size());
    for (world::IObject* o : scratch)
        if (AiUnit* unit = AiUnit::of(o))
            if (!filter || filter->accept(unit)) out.push_back(unit);
}

f32 AiWorld::getAreaTemperature(i32 area, i32 side)
{
    return getAreaValue(1, area, side);
}

f32 AiWorld::getAreaValue(i32 valueNumber, i32 area, i32 side)
{
    if (IStrategicArea* a = findStrategicArea(area)) return a->getSideValue(valueNumber, side);
    return valueNumber == 2 ? 1.0f : 0.0f;
}

f32 AiWorld::getBotAreaTemperature(IBot* bot)
{
    return getBotAreaValue(1, bot);
}

f32 AiWorld::getBotAreaValue(i32 valueNumber, IBot* bot)
{
    return getAreaValue(valueNumber, getBotStrategyValueA(bot), sideOf(bot));
}

i32 AiWorld::getBotStrategyValueA(IBot* bot)
{
    ISAI* sai = strategyOf(bot);
    return sai ? sai->getUnitTargetArea(i32(bot->getIndex())) : NoTargetArea;
}

i32 AiWorld::getBotStrategyValueB(IBot* bot)
{
    ISAI* sai = strategyOf(bot);
    return sai ? sai->getUnitArea(i32(bot->getIndex())) : NoCurrentArea;
}

i32 AiWorld::getTeamTickets(i32 team)
{
    kv::game::ScoreManager* scores = kv::game::scoreManager();
    return scores && (team == 1 || team == 2) ? scores->getTeamScore(team).tickets : 0;
}

i32 AiWorld::countControlPointsOfTeam(i32 team)
{
    i32 n = 0;
    for (world::IObject* o : controlPoints())
        if (kv::game::KVControlPoint* cp = kv::game::KVControlPoint::from(o))
            if (cp->getTeam() == team) ++n;
    return n;
}

bool AiWorld::getControlPoint(i32 index, Vec3& position, f32& radius)
{
    const auto points = controlPoints();
    if (index < 0 || index >= i32(points.size()))
    {
        KV_LOG_ERROR << "AI world: control point " << index << " does not exist";
        return false;
    }
    kv::game::KVControlPoint* cp = kv::game::KVControlPoint::from(points[size_t(index)]);
    const Vec3* p = points[size_t(index)]->getAbsolutePosition();
    if (!cp || !p) return false;
    position = *p;
    radius = cp->getRadius();
    return true;
}

i32 AiWorld::getControlPointTeam(i32 index)
{
    const auto points = controlPoints();
    if (index < 0 || index >= i32(points.size())) return -1;
    kv::game::KVControlPoint* cp = kv::game::KVControlPoint::from(points[size_t(index)]);
    return cp ? cp->getTeam() : -1;
}

i32 AiWorld::findControlPointInRect(Vec2 minCorner, Vec2 centre)
{
    const auto points = controlPoints();
    for (size_t i = 0; i < points.size(); ++i)
        if (const Vec3* p = points[i]->getAbsolutePosition())
            if (pointInRect2d(Vec2(p->x, p->z), minCorner, centre)) return i32(i);
    return -1;
}

f32 AiWorld::getGroundHeight(f32 x, f32 z)
{
    return geom::currentTerrainInterface().getHeight(x, z);
}

f32 AiWorld::getHeightAboveGround(const Vec3& position)
{
    return geom::currentTerrainInterface().getHeightAbove(position);
}

i32 AiWorld::getGroundMaterial(f32 x, f32 z)
{
    return geom::currentTerrainInterface().getMaterial(x, z);
}

void AiWorld::getGroundNormal(f32 x, f32 z, Vec3& normal)
{
    geom::currentTerrainInterface().getNormal(x, z, normal);
}

f32 AiWorld::getGroundHeightAndNormal(f32 x, f32 z, Vec3& normal)
{
    return geom::currentTerrainInterface().getHeightAndNormal(x, z, normal);
}

f32 AiWorld::getGroundSlope(f32 x, f32 z)
{
    return geom::currentTerrainInterface().getSlope(x, z);
}

f32 AiWorld::getWaterLevel(f32 x, f32 z)
{
    return geom::currentTerrainInterface().getWaterLevel(x, z);
}

std::vector<u32> AiWorld::getSpawnGroupsOfTeam(i32 team)
{
    kv::game::KVSpawnPointManager* m = kv::game::getSpawnPointManager();
    return m ? m->getGroupsOfTeam(team) : std::vector<u32>();
}

std::vector<world::ISpawnPoint*> AiWorld::getSpawnPointsOfGroup(u32 group)
{
    kv::game::SpawnGroup* g = spawnGroup(group);
    return g ? g->spawnPoints : std::vector<world::ISpawnPoint*>();
}

bool AiWorld::spawnGroupHasTemplateFlag(u32 group)
{
    kv::game::SpawnGroup* g = group != 0 ? spawnGroup(group) : nullptr;
    auto* point = g ? dynamic_cast<kv::game::KVSpawnPointObject*>(g->getRandomSpawnPoint(true)) : nullptr;
    kv::game::KVSpawnPoint* t = point ? point->getSpawnTemplate() : nullptr;
    return t && (t->getEnterOnSpawn() || t->getAIEnterOnSpawn());
}

AiHandle AiWorld::getSpawnEntryHandle(u32 group, i32 side)
{
    kv::game::SpawnGroup* g = group != 0 ? spawnGroup(group) : nullptr;
    if (!g) return 0;
    auto* point = dynamic_cast<kv::game::KVSpawnPointObject*>(g->getRandomSpawnPoint(true));
    AiUnit* unit = point ? AiUnit::of(point->getEnterObject(true, side)) : nullptr;
    return unit ? unit->getEntry(side) : NoAiHandle;
}

void AiWorld::spawnPlayer(AiObjectHandle* handle)
{
    kv::game::IGame* game = kv::game::currentGameObject();
    auto* server = kv::session::gameServerOf(game) ? dynamic_cast<kv::game::Game*>(game) : nullptr;
    if (server && handle && handle->getPlayer()) server->spawnPlayer(handle->getPlayer());
}

void AiWorld::damageObject(AiUnitEntry* target, IBot* bot, f32 amount)
{
    kv::session::IGameServer* server = kv::session::gameServerOf(kv::game::currentGameObject());
    AiUnit* unit = target ? target->getUnit() : nullptr;
    world::IObject* object = unit ? unit->getWorldObject() : nullptr;
    if (!server || !object) return;
    const i32 source = bot && bot->getBody() ? bot->getBody()->getId() : -1;
    server->damageObject(object, amount, source, sideOf(bot), -1, Vec3(0.0f, 0.0f, 0.0f), -1, false);
}

u32 AiWorld::queueEvent(Vec3 position, u32 first, u32 second)
{
    auto* ai = dynamic_cast<AIMain*>(aiMainInterface());
    if (!ai) return 0;
    ai->queueImpact(position, first, second);
    return u32(ai->getQueuedImpactCount());
}

bool AiWorld::isSpawnGroupUsable(i32 team, u32 group)
{
    kv::game::SpawnGroup* g = group != 0 ? spawnGroup(group) : nullptr;
    return g && g->team == team && !g->onlyForHuman && g->isAvailable(true);
}

f32 AiWorld::getGravity()
{
    world::IPhysicsSystem* physics = world::physics::physicsSystem();
    return physics ? physics->getGravity() : world::physics::DefaultGravity;
}
} // namespace vesk::tyr3::ai
