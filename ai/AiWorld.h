// The AI's view of the game world: the per-side object grids in which AI units file their
// side entries, and the questions bots and behaviours ask of them (friends, enemies and cover
// near a bot), of the ground, of the control points and spawn groups. One exists while the
// AI main object does; everything reaches it through aiWorld().
//
//   if (IAiWorld* w = aiWorld()) w->findEnemyUnits(out, bot, -1.0f); // 600 m for aircraft
//
// Every grid query reads the side-0 grid and then the asking side's grid (a side-0 query
// therefore reads one grid twice). Main thread only; queries are not re-entrant.
#pragma once

#include "AIBotActionPlan/Aimer.h"
#include "AIInterfaces/AiHandleTable.h"
#include "AIInterfaces/IBot.h"

#include "foundation/MathTypes.h"

#include <vector>

namespace vesk::tyr3::world
{
class IObject;
class ISpawnPoint;
}
namespace vesk::tyr3::geom
{
class IGeometry;
}

namespace vesk::tyr3::ai
{
class AiObjectFilter;
class AiObjectGrid;
class AiUnit;
class AiUnitEntry;
class AiWeapon;
class AiObjectHandle;
class IBot;

// Filters of AI units (the region query).
class AiUnitFilter
{
public:
    virtual ~AiUnitFilter() = default;
    virtual bool accept(AiUnit* unit) = 0;
};

class IAiWorld
{
public:
    // Publishes this object as aiWorld().
    IAiWorld();
    virtual ~IAiWorld();
    IAiWorld(const IAiWorld&) = delete;
    IAiWorld& operator=(const IAiWorld&) = delete;

    // The bot's danger events; null without a bot.
    virtual DangerEventList* getDangerEvents(IBot* bot) = 0;
    // Clear out; entries of the bot's side with a unit part within 40 m of position.
    virtual void findFriendlyUnits(std::vector<AiHandle>& out, const Vec3& position, IBot* bot) = 0;
    // Slots 3 and 4 of the table: clear out and find nothing.
    virtual void reservedListQueryA(std::vector<AiHandle>& out, u32 first, u32 second) = 0;
    // Appends cover objects within the bot's cover search radius.
    virtual void findCoverCandidates(IBot* bot, std::vector<AiHandle>& out) = 0;
    // Clear out; entries with a unit part within radius (excluded: may be null). Answers radius.
    virtual f32 findUnitsNear(std::vector<AiHandle>& out, const Vec3& position, f32 radius, i32 side,
                              AiUnitEntry* excluded) = 0;
    // findUnitsNear with 50 m around the bot, without its own entry; 0 (out untouched) for a
    // bot without entry.
    virtual f32 findUnitsNearBot(std::vector<AiHandle>& out, const Vec3& position, IBot* bot) = 0;
    // Clear out, then the handles the bot keeps (its handle list), in order; unused is not read.
    virtual void getBotHandleList(std::vector<AiHandle>& out, u32 unused, IBot* bot) = 0;
    // Appends enemy units around the bot; a negative radius is 600 for an aircraft, else 75.
    virtual void findEnemyUnits(std::vector<AiHandle>& out, IBot* bot, f32 radius) = 0;
    // Slots 10 and 11, and 12, of the table: clear out and find nothing.
    virtual void reservedListQueryB(std::vector<AiHandle>& out, u32 word) = 0;
    virtual void reservedListQueryC(std::vector<AiHandle>& out, u32 first, u32 second) = 0;
    // Append the matches of the side-0 grid, then of the side's grid; unitGrids picks the
    // grids of units with a Unit plug-in.
    virtual void queryUnitsInCircle(std::vector<AiHandle>& out, const Vec3& position, f32 radius, i32 side,
                                    bool unitGrids, AiObjectFilter* filter) = 0;
    virtual void queryUnitsAroundBot(std::vector<AiHandle>& out, f32 radius, IBot* bot, bool unitGrids,
                                     AiObjectFilter* filter) = 0;
    virtual void queryUnitsInRect(std::vector<AiHandle>& out, Vec2 minCorner, Vec2 maxCorner, i32 side,
                                  bool unitGrids, AiObjectFilter* filter) = 0;
    // Appends the AI units of the world objects in the sphere.
    virtual void findAiUnitsInRegion(std::vector<AiUnit*>& out, const Vec3& centre, f32 radius,
                                     AiUnitFilter* filter) = 0;
    // Per-side values of a strategic area; an index that names no area gives 0 (1 for value 2).
    virtual f32 getAreaTemperature(i32 area, i32 side) = 0;
    virtual f32 getAreaValue(i32 valueNumber, i32 area, i32 side) = 0;
    // The same for the area the strategic AI of the bot's side sends the bot to.
    virtual f32 getBotAreaTemperature(IBot* bot) = 0;
    virtual f32 getBotAreaValue(i32 valueNumber, IBot* bot) = 0;
    // The strategic AI of the bot's side: the area it sends the bot to (-44 without a record
    // or a strategic AI) and the area the bot is in (-22).
    virtual i32 getBotStrategyValueA(IBot* bot) = 0;
    virtual i32 getBotStrategyValueB(IBot* bot) = 0;
    // Slot 15 of the table: does nothing.
    virtual void reservedNoOp() = 0;
    virtual i32 getTeamTickets(i32 team) = 0;
    virtual i32 countControlPointsOfTeam(i32 team) = 0;
    // False (outputs untouched) for an index outside the control point list.
    virtual bool getControlPoint(i32 index, Vec3& position, f32& radius) = 0;
    // -1 for an index outside the list.
    virtual i32 getControlPointTeam(i32 index) = 0;
    virtual i32 findControlPointInRect(Vec2 minCorner, Vec2 centre) = 0;
    virtual f32 getGroundHeight(f32 x, f32 z) = 0;
    virtual f32 getHeightAboveGround(const Vec3& position) = 0;
    virtual i32 getGroundMaterial(f32 x, f32 z) = 0;
    virtual void getGroundNormal(f32 x, f32 z, Vec3& normal) = 0;
    virtual f32 getGroundHeightAndNormal(f32 x, f32 z, Vec3& normal) = 0;
    virtual f32 getGroundSlope(f32 x, f32 z) = 0;
    virtual f32 getWaterLevel(f32 x, f32 z) = 0;
    virtual std::vector<u32> getSpawnGroupsOfTeam(i32 team) = 0;
    // Empty for a group that does not exist.
    virtual std::vector<world::ISpawnPoint*> getSpawnPointsOfGroup(u32 group) = 0;
    virtual bool isSpawnGroupUsable(i32 team, u32 group) = 0;
    // Whether a random point of the group that a bot may use puts its spawner in a vehicle;
    // false for group 0 or a group that does not exist.
    virtual bool spawnGroupHasTemplateFlag(u32 group) = 0;
    // Side's entry of the vehicle a random bot point of the group puts its spawner in: 0 for
    // group 0 or a group that does not exist, NoAiHandle without such a vehicle or its unit.
    virtual AiHandle getSpawnEntryHandle(u32 group, i32 side) = 0;
    // Game server only (nothing on a client): spawns the handle's player.
    virtual void spawnPlayer(AiObjectHandle* handle) = 0;
    // Game server only: damages the target's object on the bot's behalf.
    virtual void damageObject(AiUnitEntry* target, IBot* bot, f32 amount) = 0;
    // Queues an impact {position, first, second} with the AI main object; the queue's new
    // length (0 without a main object).
    virtual u32 queueEvent(Vec3 position, u32 first, u32 second) = 0;
    // The grid of a side index (0 to the side count) and kind; null for another side.
    virtual AiObjectGrid* getGrid(i32 side, bool unitGrid) = 0;
    virtual f32 getGravity() = 0;
    virtual Aimer* getAimer() = 0;

    // ---- geometry (AiWorldGeometry.cpp). ignore: units whose objects never block (may be null).
    // The ground first, then the objects: the plain segment test, or with useTransparency the
    // sight test by chance (threshold: the pass chance). skipTransparentCovers passes cover
    // objects of transparency above 0.1.
    virtual bool isLineBlocked(const Vec3& from, const Vec3& to, const std::vector<AiUnit*>* ignore,
                               bool useTransparency, f32 threshold, bool skipTransparentCovers) = 0;
    // Whether the weapon's projectile reaches target from the weapon's aim position: the
    // aimer's solution, then the two legs from -> peak -> target as lines. False without one.
    virtual bool isBallisticPathClear(AiWeapon* weapon, const Vec3& from, const Vec3& target,
                                      const std::vector<AiUnit*>* ignore) = 0;
    // A random point on the collision meshes of the unit's object tree, in the world and in the
    // unit's frame; the unit's position and (0, 0, 0) when the tree has no collision mesh.
    virtual void getRandomSurfacePoint(Vec3& worldPoint, Vec3& framePoint, AiUnit* unit) = 0;
    // A soldier unit's bone position in the world; false for anything but a soldier with a
    // skeleton, or for a bone past the skeleton.
    virtual bool getRandomSkeletonPoint(Vec3& point, i32& bone, AiUnit* unit) = 0;
    virtual bool getSkeletonPoint(Vec3& point, i32 bone, AiUnit* unit) = 0;
    // What supports the bot at (x, z): the first nearby object its vertical probe hits (a vehicle
    // bot passes material 110) when it lies at or above the ground (true), else the ground
    // (false). radius: the bot's physical radius. False, outputs untouched, without an entry.
    virtual bool probeSupportBelow(IBot* bot, f32 x, f32 z, f32& height, Vec3& normal, f32& radius) = 0;
    // The objects without a Mobile part (of the side and of the common grids) within the
    // vehicle's radius (its shape's, or its template's where it has no geometry to measure).
    virtual void collectStandingObjectsAround(AiUnitEntry* vehicle, i32 side, AiUnitList& out) = 0;
    // findAiObjectGeometry.
    virtual geom::IGeometry* getObjectGeometry(world::IObject* object) = 0;
};

// The AI world; null while none exists.
IAiWorld* aiWorld();

class AiWorld final : public IAiWorld
{
public:
    // Grids for side indexes 0 to the settings' side count (at most 2), g x g cells over the
    // AI settings' world size.
    AiWorld();
    ~AiWorld() override;

    DangerEventList* getDangerEvents(IBot* bot) override;
    void findFriendlyUnits(std::vector<AiHandle>& out, const Vec3& position, IBot* bot) override;
    void reservedListQueryA(std::vector<AiHandle>& out, u32, u32) override { out.clear(); }
    void findCoverCandidates(IBot* bot, std::vector<AiHandle>& out) override;
    f32 findUnitsNear(std::vector<AiHandle>& out, const Vec3& position, f32 radius, i32 side,
                      AiUnitEntry* excluded) override;
    f32 findUnitsNearBot(std::vector<AiHandle>& out, const Vec3& position, IBot* bot) override;
    void getBotHandleList(std::vector<AiHandle>& out, u32 unused, IBot* bot) override;
    void findEnemyUnits(std::vector<AiHandle>& out, IBot* bot, f32 radius) override;
    void reservedListQueryB(std::vector<AiHandle>& out, u32) override { out.clear(); }
    void reservedListQueryC(std::vector<AiHandle>& out, u32, u32) override { out.clear(); }
    void queryUnitsInCircle(std::vector<AiHandle>& out, const Vec3& position, f32 radius, i32 side, bool unitGrids,
                            AiObjectFilter* filter) override;
    void queryUnitsAroundBot(std::vector<AiHandle>& out, f32 radius, IBot* bot, bool unitGrids,
                             AiObjectFilter* filter) override;
    void queryUnitsInRect(std::vector<AiHandle>& out, Vec2 minCorner, Vec2 maxCorner, i32 side, bool unitGrids,
                          AiObjectFilter* filter) override;
    void findAiUnitsInRegion(std::vector<AiUnit*>& out, const Vec3& centre, f32 radius,
                             AiUnitFilter* filter) override;
    f32 getAreaTemperature(i32 area, i32 side) override;
    f32 getAreaValue(i32 valueNumber, i32 area, i32 side) override;
    f32 getBotAreaTemperature(IBot* bot) override;
    f32 getBotAreaValue(i32 valueNumber, IBot* bot) override;
    i32 getBotStrategyValueA(IBot* bot) override;
    i32 getBotStrategyValueB(IBot* bot) override;
    void reservedNoOp() override {}
    i32 getTeamTickets(i32 team) override;
    i32 countControlPointsOfTeam(i32 team) override;
    bool getControlPoint(i32 index, Vec3& position, f32& radius) override;
    i32 getControlPointTeam(i32 index) override;
    i32 findControlPointInRect(Vec2 minCorner, Vec2 centre) override;
    f32 getGroundHeight(f32 x, f32 z) override;
    f32 getHeightAboveGround(const Vec3& position) override;
    i32 getGroundMaterial(f32 x, f32 z) override;
    void getGroundNormal(f32 x, f32 z, Vec3& normal) override;
    f32 getGroundHeightAndNormal(f32 x, f32 z, Vec3& normal) override;
    f32 getGroundSlope(f32 x, f32 z) override;
    f32 getWaterLevel(f32 x, f32 z) override;
    std::vector<u32> getSpawnGroupsOfTeam(i32 team) override;
    std::vector<world::ISpawnPoint*> getSpawnPointsOfGroup(u32 group) override;
    bool isSpawnGroupUsable(i32 team, u32 group) override;
    bool spawnGroupHasTemplateFlag(u32 group) override;
    AiHandle getSpawnEntryHandle(u32 group, i32 side) override;
    void spawnPlayer(AiObjectHandle* handle) override;
    void damageObject(AiUnitEntry* target, IBot* bot, f32 amount) override;
    u32 queueEvent(Vec3 position, u32 first, u32 second) override;
    AiObjectGrid* getGrid(i32 side, bool unitGrid) override;
    f32 getGravity() override;
    Aimer* getAimer() override { return &aimer; }
    bool isLineBlocked(const Vec3& from, const Vec3& to, const std::vector<AiUnit*>* ignore, bool useTransparency,
                       f32 threshold, bool skipTransparentCovers) override;
    bool isBallisticPathClear(AiWeapon* weapon, const Vec3& from, const Vec3& target,
                              const std::vector<AiUnit*>* ignore) override;
    void getRandomSurfacePoint(Vec3& worldPoint, Vec3& framePoint, AiUnit* unit) override;
    bool getRandomSkeletonPoint(Vec3& point, i32& bone, AiUnit* unit) override;
    bool getSkeletonPoint(Vec3& point, i32 bone, AiUnit* unit) override;
    bool probeSupportBelow(IBot* bot, f32 x, f32 z, f32& height, Vec3& normal, f32& radius) override;
    void collectStandingObjectsAround(AiUnitEntry* vehicle, i32 side, AiUnitList& out) override;
    geom::IGeometry* getObjectGeometry(world::IObject* object) override;

    i32 getSideCount() const { return i32(objectGrids.size()); }

private:
    // The bot's controlled entry, null when it does not resolve.
    static AiUnitEntry* controlledEntry(IBot* bot);

    std::vector<AiObjectGrid*> objectGrids; // kind 0, per side index
    std::vector<AiObjectGrid*> unitGrids;   // kind 1, per side index
    Aimer aimer;
    std::vector<world::IObject*> scratch;
};

// Side count of the AI settings (0 without settings), limited to 0..2 with a log line.
i32 aiSideCount();

// The geometry that stands for an object: its own, else the first one held depth first below
// it (the levels of a level-of-detail object included), never looking into a vehicle (a
// player-control object) below it. Null when there is none.
geom::IGeometry* findAiObjectGeometry(world::IObject* object);
} // namespace vesk::tyr3::ai
