// SearchMap's level files and its generation from the level.
#include "AIInterfaces/AiEnumerations.h"
#include "AIInterfaces/AiPlugInType.h"
#include "ai/AiUnit.h"
#include "ai/pathfinding/ObjectRasteriser.h"
#include "ai/pathfinding/Raster.h"
#include "ai/pathfinding/SearchGrid.h"
#include "ai/pathfinding/SearchMapFiles.h"
#include "foundation/Log.h"
#include "game/Game.h"
#include "world/GeometryContracts.h"
#include "world/IObject.h"
#include "world/IObjectManager.h"
#include "world/IObjectTemplate.h"
#include "world/LodInterfaces.h"
#include "world/NullTerrain.h"
#include "world/ObjectGeometry.h"
#include "world/TerrainContracts.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <memory>

namespace vesk::tyr3::ai
{
namespace
{
// Templates of this type stand in the way only of structure passes.
constexpr u32 ObstacleTemplateClassId = 38063;
// Deeper object trees are cut (logged).
constexpr i32 MaxTreeDepth = 64;

// The descendants of o, depth first; a level-of-detail first child is looked through.
void collectChildren(world::IObject* o, std::vector<world::IObject*>& out, i32 depth);

// Appends a parent before its descendants. SearchMap::generate depends on that order, because what
// it learns from one object applies to the objects after it in the list.
void collectTree(world::IObject* o, std::vector<world::IObject*>& out, i32 depth)
{
    out.push_back(o);
    collectChildren(o, out, depth + 1);
}

void collectChildren(world::IObject* o, std::vector<world::IObject*>& out, i32 depth)
{
    if (!(o->flags & world::ObjectFlags::HasChildren)) return;
    // Tested after the HasChildren flag, so a childless object at the limit is not reported as
    // cut. The top object's children are collected at depth 1, and stepping through a level of
    // detail also adds one.
    if (depth > MaxTreeDepth)
    {
        KV_LOG_AT(LogWarning) << "Search map generation: object tree of " << o->getName() << " cut at depth "
                              << MaxTreeDepth;
        return;
    }
    world::IObject* first = o->getFirstChild();
    if (!first) return;
    // The level-of-detail object, its levels and its siblings are not appended here; the walk goes
    // on with the children of each level that is present.
    if (auto* lod = queryInterfaceAs<world::ILodObject>(first))
    {
        for (world::IObject* level : lod->getLevels())
            if (level) collectChildren(level, out, depth + 1);
        return;
    }
    for (world::IObject* child = first; child; child = child->getNextSibling())
        collectTree(child, out, depth);
}

// Answers -1 when there is no game or it lacks the server interface. A real material is masked to
// 0 to 255 and so cannot be mistaken for -1: an area value of 0x0105 gives 5.
i32 damageMaterialOfGame()
{
    kv::game::IGame* game = kv::game::currentGameObject();
    if (!game || !game->queryInterface(kv::game::GameServerIID)) return -1;
    return game->getOutsideAreaValue() & 0xFF;
}
} // namespace

// Stops at the first level that fails. Levels are replaced one at a time, so those before the
// failed one already hold their file's contents when this answers false.
bool SearchMap::loadLevels(const std::string& directory)
{
    for (i32 level = minLevel; level <= maxLevel; ++level)
        if (!readSearchGrid(*getLevel(level), directory)) return false;
    return true;
}

bool SearchMap::writeLevels(const std::string& directory)
{
    for (i32 level = minLevel; level <= maxLevel; ++level)
        if (!writeSearchGrid(*getLevel(level), directory)) return false;
    return true;
}

bool SearchMap::writeLevelImages(const std::string& directory)
{
    for (i32 level = minLevel; level <= maxLevel; ++level)
        if (!writeGridImage(*getLevel(level), directory)) return false;
    return true;
}

// Rebuilds the levels from terrain and objects, with 0 for a free cell and 1 for a blocked one.
// All the blocking is worked out on level 0, where a cell is one unit wide, in a fixed order:
// clear, landscape, triangle removal, object cells, flooding. The coarser levels are derived from
// it last, so a step that changes the ground has to come before that loop.
void SearchMap::generate(const BitImage& brush, const std::vector<Vec2>& spawnPoints, const f32* sliceHeights,
                         i32 sliceCount, u32 stepBits, bool structurePass)
{
    steps = stepBits;
    // A map made without a terrain of its own reads the level's current one: the terrain
    // present when the map was declared may be gone by now.
    geom::ITerrain* const terrain = this->terrain ? this->terrain : &geom::currentTerrainInterface();
    const i32 damageMaterial = damageMaterialOfGame();
    const SearchMapDimensions& d = searchMapDimensions();
    const i32 sizeX = i32(d.sizeX);
    const i32 sizeZ = i32(d.sizeZ);

    BitImage objectCells(sizeX, sizeZ);
    std::vector<world::IObject*> surfaceObjects;
    // Owns the levels below minLevel, which are needed just for the calculation and vanish on
    // return. With minLevel 2, levels 0 and 1 are temporary. grids holds plain pointers to these
    // and to the map's own levels, indexed by level.
    std::vector<std::unique_ptr<SearchGrid>> temporary;
    std::vector<SearchGrid*> grids(size_t(maxLevel) + 1, nullptr);
    for (i32 level = 0; level <= maxLevel; ++level)
    {
        if (level >= minLevel)
        {
            grids[size_t(level)] = getLevel(level);
            continue;
        }
        temporary.push_back(std::make_unique<SearchGrid>("Temporary", level, 0, level + 6, i32(d.bitsX), i32(d.bitsZ)));
        grids[size_t(level)] = temporary.back().get();
    }
    SearchGrid& ground = *grids[0];

    for (i32 level = 0; level <= maxLevel; ++level)
    {
        SearchGrid& grid = *grids[size_t(level)];
        grid.makeUnique({0, 0, 0}, {0, 0, 0});
        // Stepping by the cell width sets each cell once: level 3 visits x = 0, 8, 16 and so on.
        for (i32 z = 0; z < sizeZ; z += 1 << level)
            for (i32 x = 0; x < sizeX; x += 1 << level)
                grid.set({x, 0, z}, 0);
    }

    // Landscape: a block of minLevel cells with one failing cell gets the brush at its
    // first cell.
    if ((steps & GenerationStep::Landscape) && terrain)
    {
        // Tells whether one cell is impassable. For a naval map anything but deep water fails, and
        // material and slope play no part. For a land map deep water fails first, then the damage
        // material, then the slope.
        const auto fails = [&](f32 x, f32 z) {
            const f32 height = terrain->getHeight(x, z);
            // With a water level of 10 and a waterDepth of 2, ground below 8 counts as deep, while
            // ground at exactly 8 does not.
            const bool deep = terrain->getWaterLevel(x, z) - waterDepth > height;
            if (naval) return !deep;
            if (deep) return true;
            if (damageMaterial != -1 && i32(terrain->getMaterial(x, z)) == damageMaterial) return true;
            // A maxSlope of 0 blocks even level land, without sampling any slope.
            if (maxSlope == 0.0f) return true;
            // Samples 16 points at quarter-unit steps, so a steep spot inside the cell is found
            // even when its corner is flat.
            for (const f32 u : {0.0f, 0.25f, 0.5f, 0.75f})
                for (const f32 v : {0.0f, 0.25f, 0.5f, 0.75f})
                    if (terrain->getSlope(x + u, z + v) > maxSlope) return true;
            return false;
        };
        const i32 block = 1 << minLevel;
        for (i32 z0 = 0; z0 < sizeZ; z0 += block)
            for (i32 x0 = 0; x0 < sizeX; x0 += block)
            {
                bool failed = false;
                for (i32 i = 0; i < block && !failed; ++i)
                    for (i32 j = 0; j < block && !failed; ++j)
                        failed = fails(f32(x0 + j), f32(z0 + i));
                // With minLevel 2, a failure at cell (6, 5) stamps the brush around (4, 4). The
                // search of the block stops at the first failure, so a block is stamped at most
                // once.
                if (failed) stampGridBrush(ground, x0, z0, 1, brush);
            }
    }

    // Objects into objectCells.
    if (steps & (GenerationStep::Objects | GenerationStep::TriangleRemoval | GenerationStep::ObjectImages))
    {
        const BitImage halfBrush = halveBrush(brush);
        ObjectRasteriser rasteriser(steps, objectCells, surfaceObjects);
        std::vector<world::IObject*> tops;
        if (world::IObjectManager* objects = world::objectManager())
            if (const auto* all = objects->getObjects())
                for (const auto& [id, o] : *all)
                    if (o && !o->getParent()) tops.push_back(o);
        std::vector<world::IObject*> deferredObjects;
        for (world::IObject* top : tops)
        {
            world::IObjectTemplate* t = top->getTemplate();
            if (!structurePass && t && t->getClassId() == ObstacleTemplateClassId) continue;
            std::vector<world::IObject*> tree;
            collectTree(top, tree, 0);
            // These belong to the whole tree, not to one object: once changed, they hold for every
            // later object in the depth-first list, including siblings of the one that changed
            // them.
            bool half = false, deferred = false, rasterise = true;
            for (world::IObject* o : tree)
            {
                AiUnit* unit = AiUnit::of(o);
                // The break ends the rest of the tree, not just this object's branch. Objects
                // earlier in the list have already been rasterised or deferred and stay so.
                if (unit && unit->hasInformationType(ITNoRender)) break;
                if (unit && unit->getInstance(AiPlugInType::Mobile)) break;
                if (unit && unit->hasInformationType(ITScaleRender)) half = true;
                // In a structure pass the first structure object and everything after it in the
                // tree are put aside for the second loop. Outside a structure pass this branch is
                // never taken.
                if (structurePass && (deferred || (unit && unit->hasInformationType(ITStructure))))
                {
                    deferred = true;
                    rasterise = false;
                }
                if (deferred) deferredObjects.push_back(o);
                if (rasterise) rasteriser.rasteriseObject(o, half ? &halfBrush : &brush, sliceHeights, sliceCount);
                // Comes after the rasterising, so the object itself still counts and what follows
                // it in the tree does not.
                if (unit && unit->hasInformationType(ITNoChildRender)) break;
            }
        }
        // Runs after all the trees, and passes no brush where the first loop passed the full or
        // the halved one.
        for (world::IObject* o : deferredObjects)
            rasteriser.rasteriseObject(o, nullptr, sliceHeights, sliceCount);
    }

    // Triangle removal: cells under an object's surface are free again.
    if (steps & GenerationStep::TriangleRemoval)
        for (world::IObject* o : surfaceObjects)
            clearUnderSurface(ground, o, sizeX, sizeZ);

    // Stamped after the triangle removal, so a cell marked in objectCells ends up blocked even
    // where a surface has just freed the ground.
    objectCells.forEachSet([&](i32 x, i32 z) { ground.set({x, 0, z}, 1); });

    // Flooding: what no spawn point reaches is blocked.
    if ((steps & GenerationStep::Flooding) && !spawnPoints.empty())
    {
        BitImage visited(sizeX, sizeZ);
        std::deque<std::pair<i32, i32>> open;
        // Marks a cell as visited when it is queued, not when it is taken out, so a cell enters
        // the queue at most once, however many neighbours or spawn points lead to it.
        const auto enter = [&](i32 x, i32 z) {
            if (x < 0 || z < 0 || x >= sizeX || z >= sizeZ || visited.test(x, z)) return;
            if (ground.get({x, 0, z}) != 0) return;
            visited.set(x, z);
            open.emplace_back(x, z);
        };
        for (const Vec2& p : spawnPoints)
        {
            // Written as a negated test so that a NaN coordinate is skipped too. The lower bound
            // is -1 because the cast truncates towards zero: -0.5 becomes cell 0. The y of a spawn
            // point is the map's z.
            if (!(p.x > -1.0f && p.y > -1.0f && p.x < f32(sizeX) && p.y < f32(sizeZ))) continue;
            enter(i32(p.x), i32(p.y));
            while (!open.empty())
            {
                const auto [x, z] = open.front();
                open.pop_front();
                // Spreads to the four edge neighbours, so two free areas that touch at a corner
                // alone are not connected.
                enter(x - 1, z);
                enter(x + 1, z);
                enter(x, z - 1);
                enter(x, z + 1);
            }
        }
        // When spawn points were given but none lies on a free cell of the map, visited is empty
        // and the whole ground becomes blocked.
        for (i32 z = 0; z < sizeZ; ++z)
            for (i32 x = 0; x < sizeX; ++x)
                if (!visited.test(x, z)) ground.set({x, 0, z}, 1);
    }

    // Must run upwards, since each level reads the one just finished. A cell is blocked if any of
    // its four children is: the level 2 cell at (4, 8) reads level 1 at (4, 8), (6, 8), (4, 10)
    // and (6, 10).
    for (i32 level = 1; level <= maxLevel; ++level)
    {
        SearchGrid& below = *grids[size_t(level - 1)];
        SearchGrid& grid = *grids[size_t(level)];
        const i32 half = 1 << (level - 1);
        for (i32 z0 = 0; z0 < sizeZ; z0 += 1 << level)
            for (i32 x0 = 0; x0 < sizeX; x0 += 1 << level)
            {
                bool blocked = false;
                for (const i32 dz : {0, half})
                    for (const i32 dx : {0, half})
                        blocked = blocked || below.get({x0 + dx, 0, z0 + dz}) != 0;
                grid.set({x0, 0, z0}, blocked ? 1 : 0);
            }
    }
}

void SearchMap::stampGridBrush(SearchGrid& grid, i32 x, i32 z, u32 value, const BitImage& brush)
{
    const SearchMapDimensions& d = searchMapDimensions();
    // The brush is centred by integer division: a width of 5 covers x - 2 to x + 2, a width of 4
    // covers x - 2 to x + 1.
    const i32 left = x - brush.getWidth() / 2;
    const i32 top = z - brush.getHeight() / 2;
    for (i32 j = 0; j < brush.getHeight(); ++j)
        for (i32 i = 0; i < brush.getWidth(); ++i)
        {
            // The sums are made in 64 bits so that they cannot overflow, and negatives are ruled
            // out before the unsigned comparison. Parts of the brush beyond the map are dropped.
            const i64 cx = i64(left) + i, cz = i64(top) + j;
            if (!brush.test(i, j) || cx < 0 || cz < 0 || u64(cx) >= d.sizeX || u64(cz) >= d.sizeZ) continue;
            grid.set({i32(cx), 0, i32(cz)}, value);
        }
}

// Frees the ground cells that the object's collision mesh covers completely, found by casting
// vertical segments through it. Without collision mesh data nothing changes.
void SearchMap::clearUnderSurface(SearchGrid& ground, world::IObject* o, i32 sizeX, i32 sizeZ)
{
    auto* mesh = queryInterfaceAs<geom::ICollisionMeshData>(world::findObjectGeometryInterfaceB(o));
    if (!mesh) return;
    const i32 previousLod = mesh->getCollisionLod();
    const i32 lods = mesh->getCollisionLodCount();
    // Switches the shared mesh to its last collision level for the tests. From here on there must
    // be no early return, or the previous level would not be restored at the end.
    if (lods > 0) mesh->setCollisionLod(lods - 1);
    auto* rays = queryInterfaceAs<geom::ICollisionMesh>(mesh);
    const Mat4* transform = o->getAbsoluteMatrix();
    if (rays && transform)
    {
        const f32 r = o->getRadius();
        const Vec3 p = transform->rows[3].xyz();
        // Bounds of the square around the object, clipped to the map. A position of 10.5 with
        // radius 2 gives 8 and 13, and the loop then visits the cells 8 to 12.
        const f32 lowX = std::max(0.0f, std::floor(p.x - r)), highX = std::min(f32(sizeX - 1), std::ceil(p.x + r));
        const f32 lowZ = std::max(0.0f, std::floor(p.z - r)), highZ = std::min(f32(sizeZ - 1), std::ceil(p.z + r));
        // An infinite position could reach the casts to i32 below, where converting it is
        // undefined behaviour.
        if (std::isfinite(r) && std::isfinite(p.x) && std::isfinite(p.z))
            for (i32 x = i32(lowX); f32(x) < highX; ++x)
                for (i32 z = i32(lowZ); f32(z) < highZ; ++z)
                {
                    i32 hits = 0;
                    for (const f32 u : {0.25f, 0.75f})
                        for (const f32 v : {0.25f, 0.75f})
                        {
                            Vec3 normal, point;
                            f32 extra = 0.0f, depth = 0.0f;
                            // The segment starts one radius above the object's position and runs
                            // two radii down, through its whole height. Cell (8, 3) is probed at x
                            // 8.25 and 8.75 with z 3.25 and 3.75.
                            if (rays->intersectSegment(true, *transform, Vec3(f32(x) + u, p.y + r, f32(z) + v),
                                                       Vec3(0.0f, -2.0f * r, 0.0f), normal, point, extra, depth,
                                                       nullptr))
                                ++hits;
                        }
                    // One miss among the four leaves the cell as it was, so cells at the rim of
                    // the surface are not freed.
                    if (hits == 4) ground.set({x, 0, z}, 0);
                }
    }
    if (lods > 0) mesh->setCollisionLod(previousLod);
}
} // namespace vesk::tyr3::ai
