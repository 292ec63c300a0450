/*
 * Draws a height-map ground with a triangle mesh rebuilt for each frame, and answers height,
 * normal, segment and editing requests from the same map. Loading cuts the map into square patches
 * and stores for each a pair of error trees, which say how far the ground departs from a coarser
 * triangle. A draw empties the triangle pool, places the patches around the camera, links their
 * root triangles, splits them where error against distance is large, and then fills vertex and
 * index blocks from the leaves. The split threshold carries over from frame to frame and steers
 * the node count toward the template's target. Height edits change the shared map first and then
 * redo the error trees they touch.
 */
#include "geom/terrain/RoamTerrainGeometry.h"

#include "ENGINE/RendPCDX8/Blocks.h"
#include "ENGINE/RendPCDX8/IRenderer.h"
#include "ENGINE/RendPCDX8/ManagerInterfaces.h"
#include "ENGINE/RendPCDX8/RenderStateSetters.h"
#include "ENGINE/RendPCDX8/RenderView.h"
#include "ENGINE/RendPCDX8/TextureInterfaces.h"
#include "foundation/ClassRegistry.h"
#include "foundation/Log.h"
#include "foundation/Timer.h"
#include "geom/templates/GeometryModule.h"
#include "geom/templates/GeometryTextures.h"
#include "geom/terrain/LightmapSampler.h"
#include "geom/terrain/TerrainCell.h"
#include "io/GamePathCheck.h"
#include "platform/d3d8/Types.h"
#include "world/NullTerrain.h"

#include <algorithm>
#include <cmath>

namespace vesk::tyr3::geom
{
namespace
{
namespace roamd3d = platform::d3d8;

constexpr i32 RoamPatchVertices = RoamTerrainGeometry::PatchSteps + 1;
// Bounds both the vertices and the triangles of one drawn tree; every index therefore fits in 16
// bits.
constexpr u32 RoamBlockVertices = 4096;
constexpr u32 RoamDrawVertexFormat = 0x2441;
// The view distance assumed by load, until the first draw supplies the real far plane.
constexpr float RoamDefaultFar = 1000.0f;

// Remainder in 0 .. n - 1 for negative values too: with n = 8, -1 gives 7, where % alone would
// give -1 and index before the array.
i32 roamWrap(i32 v, i32 n)
{
    const i32 m = v % n;
    return m < 0 ? m + n : m;
}

// Division rounded down rather than toward zero: with d = 32, -1 gives -1 and -33 gives -2, so
// samples left of the map fall into a patch of their own and not into patch 0.
i32 roamFloorDiv(i32 v, i32 d)
{
    return v >= 0 ? v / d : -((-v + d - 1) / d);
}

RoamCorner roamMidpoint(RoamCorner a, RoamCorner b)
{
    return {(a.x + b.x) / 2, (a.z + b.z) / 2};
}

// Zero and negative values are refused before the bit test, which zero would pass.
bool roamIsPowerOfTwo(i32 v)
{
    return v > 0 && !(v & (v - 1));
}
} // namespace

// The water and sea floor levels, texture offsets and texture base name are copied here, so later
// changes to them in the template do not reach this terrain. The template itself is referenced
// because drawing still reads its transform, detail scale and water texture scale.
RoamTerrainGeometry::RoamTerrainGeometry(RoamTerrain& t) : terrainTemplate(&t)
{
    t.addRef();
    waterLevel = t.getWaterLevel();
    seaFloorLevel = t.getSeaFloorLevel();
    // Negative offsets count as 0.
    texOffsetX = std::max(t.getTexOffsetX(), 0);
    texOffsetY = std::max(t.getTexOffsetY(), 0);
    texBaseName = t.getTexBaseName();
}

RoamTerrainGeometry::~RoamTerrainGeometry()
{
    unload();
}

// The pointers come back without an added reference; a caller that keeps one adds its own, as
// createGeometry does.
IBase* RoamTerrainGeometry::queryInterface(u32 iid)
{
    switch (iid)
    {
    case IBase::IID:
    case ITerrain::IID:
        return static_cast<ITerrain*>(this);
    case IGeometry::IID:
    case IGeometry::IID_Alias:
        return &geometry;
    case ITerrainIntersect::IID:
        return &intersect;
    case ILightSampling::IID:
        return &lightSampling;
    // Editing is offered only while a height map is held, so a terrain that failed to load answers
    // null here.
    case IEditableHeightMap::IID:
        return heightMap ? &edit : nullptr;
    default:
        return nullptr;
    }
}

// Works from any half-loaded state and can be run twice: load calls it first and on its later
// failures, and the destructor calls it last.
void RoamTerrainGeometry::unload()
{
    if (getCurrentTerrain() == static_cast<IBase*>(static_cast<ITerrain*>(this))) setCurrentTerrain(nullptr);
    // Texture references belong to the patches. The instances carry copies of the same pointers
    // and must not release them.
    for (RoamPatch& p : patches)
        if (p.texture) p.texture->release();
    patches.clear();
    instances.clear();
    grid.clear();
    visible.clear();
    pool.clear();
    poolCapacity = poolFree = 0;
    if (detailTexture) detailTexture->release();
    detailTexture = nullptr;
    if (vertexBlock) vertexBlock->release();
    if (indexBlock) indexBlock->release();
    vertexBlock = nullptr;
    indexBlock = nullptr;
    // The shared height map keeps its samples: another terrain may be reading it.
    heightMap.reset();
    loaded = false;
}

// On failure the terrain is left unloaded and does not become the current one; the steps that can
// fail come before setCurrentTerrain.
bool RoamTerrainGeometry::load()
{
    RoamTerrain& t = *terrainTemplate;
    unload();
    // A reference to the shared variable itself, so the query after the class registration sees
    // what that call put there.
    IBase*& slot = heightMapVariable();
    if (!queryInterfaceAs<IEditableHeightMap>(slot))
        classRegistry().setSingletonClass("HeightMap", HeightMap::ClassId);
    auto* editable = queryInterfaceAs<IEditableHeightMap>(slot);
    // The per-user copy the terrain editor saved comes first.
    if (!editable || !editable->load(io::perUserReadPath(t.getFileName(), ".raw")))
    {
        KV_LOG_ERROR << "RoamTerrain: the height map " << t.getFileName() << " could not be loaded";
        return false;
    }
    IHeightMap* map = queryInterfaceAs<IHeightMap>(slot);
    // The added reference is the one heightMap holds from here until unload.
    map->addRef();
    heightMap.reset(map);
    const i32 n = map->getWidth();
    const float size = t.getWorldSize();
    // A power of two no smaller than a patch divides into whole patches. The negated comparison
    // also refuses a size that is not a number.
    if (!roamIsPowerOfTwo(n) || n < PatchSteps || !(size > 0.0f))
    {
        KV_LOG_ERROR << "RoamTerrain: a map of " << n << " samples over " << size
                     << " units cannot be cut into patches";
        unload();
        return false;
    }
    // Lengths per sample: 4096 units over 1024 samples make cellSize 4 and invCellSize 0.25.
    scale.worldSize = size;
    scale.mapSize = n;
    scale.cellSize = size / float(n);
    scale.invCellSize = 1.0f / scale.cellSize;
    // The factor is 1/256. With yScale 0.6, a raw height of 25600 becomes 60 units.
    scale.heightScale = t.getYScale() * 0.00390625f;
    // Raw height to sample steps, so that y has the same unit as the x and z used in the frustum
    // test.
    scale.heightPerStep = scale.heightScale / scale.cellSize;

    // The pool is 20 nodes a wanted triangle, the wanted count held to a sane range.
    const i32 target = std::clamp(t.getTargetTriCount(), 1, MaxTargetTriCount);
    poolCapacity = 20 * target;
    pool.assign(size_t(poolCapacity), RoamTriangle{});
    resetPool();
    targetTriangles = target;

    patchesPerSide = n / PatchSteps;
    const size_t count = size_t(patchesPerSide) * size_t(patchesPerSide);
    patches.assign(count, RoamPatch{});
    // The camera window is at most 2 * patchesPerSide patches wide and deep, since patchRadius is
    // capped at patchesPerSide; four times the patch count therefore covers it.
    instances.assign(4 * count, RoamPatch{});
    freeInstances = i32(instances.size());
    // One map wider than the largest window, so a neighbour looked up just beyond one edge of the
    // window finds an empty slot and not a patch from the opposite edge.
    gridSide = 3 * patchesPerSide;
    grid.assign(size_t(gridSide) * size_t(gridSide), nullptr);
    visible.clear();
    visible.reserve(instances.size());
    if (!water.setup(i32(4 * count), waterLevel, scale))
    {
        unload();
        return false;
    }
    water.setTexScale(t.getWaterTexScale());
    if (!buildPatches())
    {
        unload();
        return false;
    }
    detailTexture = requestTextureWithEveryLevel(t.getDetailTexName());
    // No real far plane equals this value, so the first draw works out patchRadius anew.
    lastFar = -1.0f;
    const float patchDiagonal = scale.worldSize / float(RoamPatchVertices) * 1.4142134f;
    // Distance to samples, samples to patches, then two patches of margin. The cap at
    // patchesPerSide is what the sizes of the instances, the grid and the water tiles rely on.
    patchRadius =
        std::min(i32((RoamDefaultFar + patchDiagonal) / scale.cellSize / float(RoamPatchVertices)) + 2,
                 patchesPerSide);
    // A starting threshold; tessellateFrame adapts it after each frame.
    frameVariance = 0.06f;
    bounds.min = Vec3();
    // The top is that of the full 16-bit range, not of the highest sample, so height edits within
    // that range need no new box.
    bounds.max = Vec3(scale.worldSize, scale.heightScale * 65535.0f, scale.worldSize);
    bounds.dirty = true;
    loaded = true;
    setCurrentTerrain(static_cast<ITerrain*>(this));
    // Vertices are written as sample position and raw height; this matrix turns them into world
    // units when drawn.
    Mat4 m = Mat4::identity();
    m.rows[0].x = scale.cellSize;
    m.rows[1].y = scale.heightScale;
    m.rows[2].z = scale.cellSize;
    t.setTransform(m);
    return true;
}

// Sorts each patch by its heights and prepares the ones with ground to draw. With a sea floor of 5
// and water at 70, heights of 2 to 4 make a sea floor patch, 60 to 80 a shore, and 75 to 90 a dry
// patch.
bool RoamTerrainGeometry::buildPatches()
{
    // Levels and heights are compared as whole units, truncated: a height of 70.9 still counts as
    // at a water level of 70.
    const i32 w = i32(waterLevel), s = i32(seaFloorLevel);
    rend::ITextureManager* textures = rend::getTextureManager();
    for (i32 row = 0; row < patchesPerSide; ++row)
        for (i32 column = 0; column < patchesPerSide; ++column)
        {
            RoamPatch& p = getPatch(column, row);
            p.originX = PatchSteps * column;
            p.originZ = PatchSteps * row;
            p.gridX = column;
            p.gridZ = row;
            bool aboveFloor = false, atWater = false;
            i32 highest = 0;
            for (i32 z = 0; z < PatchSteps; ++z)
                for (i32 x = 0; x < PatchSteps; ++x)
                {
                    const i32 raw = sample(p.originX + x, p.originZ + z);
                    const i32 h = i32(float(raw) * scale.heightScale);
                    aboveFloor = aboveFloor || h >= s;
                    atWater = atWater || h <= w;
                    highest = std::max(highest, raw);
                }
            p.kind = !aboveFloor ? RoamSeaFloor : atWater ? RoamShore : RoamDry;
            // Such a patch gets neither error trees nor a texture; selectPatches recognises it and
            // places just water there.
            if (p.kind == RoamSeaFloor) continue;
            p.leftVarianceData.assign(VarianceTreeSize, 0);
            p.rightVarianceData.assign(VarianceTreeSize, 0);
            // These point into the vectors, and the frame's instances copy them, so the vectors
            // must keep their size while the patch lives. computeVariances rewrites them in place.
            p.leftVariance = p.leftVarianceData.data();
            p.rightVariance = p.rightVarianceData.data();
            p.boxMin = Vec3();
            p.boxMax = Vec3(float(PatchSteps), float(highest) * scale.heightPerStep, float(PatchSteps));
            computeVariances(p);
            if (textures)
                p.texture =
                    textures->getTexture(terrainTileName(texBaseName, column - texOffsetX, row - texOffsetY));
        }
    return true;
}

// Fills the tree from the bottom up and returns the largest error in the triangle's subtree. The
// error is the centre sample's distance from the mean of the long side's ends: ends of 1000 and
// 3000 with a centre of 2600 give 600. Since a node takes the maximum over its children, a
// parent's error is at least as large as theirs and detail deep in the tree is not hidden from the
// split test.
u16 RoamTerrainGeometry::computeVariance(const RoamPatch& p, std::vector<u8>& tree, RoamCorner apex,
                                         RoamCorner left, RoamCorner right, i32 node)
{
    if (node >= VarianceTreeSize) return 0;
    const i32 hL = sample(p.originX + left.x, p.originZ + left.z);
    const i32 hR = sample(p.originX + right.x, p.originZ + right.z);
    const RoamCorner c = roamMidpoint(left, right);
    const i32 hC = sample(p.originX + c.x, p.originZ + c.z);
    i32 e = std::abs(hC - (hL + hR) / 2);
    // The centre becomes the apex of both children, numbered 2n and 2n + 1. tessellate, collect
    // and emit use this same corner order and numbering; changing it in one place would pair
    // triangles with the wrong errors.
    e = std::max<i32>(e, computeVariance(p, tree, c, apex, left, 2 * node));
    e = std::max<i32>(e, computeVariance(p, tree, c, right, apex, 2 * node + 1));
    // The tree keeps the high byte, so 600 is stored as 2, while the full value is returned so
    // that parents compare unrounded errors.
    tree[size_t(node)] = u8(e >> 8);
    return u16(e);
}

void RoamTerrainGeometry::computeVariances(RoamPatch& p)
{
    // The two roots share the diagonal as their long side and have their apexes at opposite
    // corners of the patch.
    computeVariance(p, p.leftVarianceData, {0, 0}, {0, PatchSteps}, {PatchSteps, 0}, 1);
    computeVariance(p, p.rightVarianceData, {PatchSteps, PatchSteps}, {PatchSteps, 0}, {0, PatchSteps}, 1);
}

// Redoes the trees of the patch holding the rectangle's first corner and, where the rectangle
// reaches that patch's far edges, of the patches after it. All arguments are in samples.
void RoamTerrainGeometry::refreshPatches(i32 x, i32 z, i32 w, i32 h)
{
    if (patchesPerSide <= 0) return;
    const i32 c = roamFloorDiv(x, PatchSteps), r = roamFloorDiv(z, PatchSteps);
    // A rectangle that ends exactly on the edge counts as reaching it: starting 4 samples before
    // the edge with a width of 4 redoes the next patch as well.
    const bool nextX = x - PatchSteps * c + w >= PatchSteps, nextZ = z - PatchSteps * r + h >= PatchSteps;
    const auto redo = [this](i32 column, i32 row)
    {
        // Beyond the last patch the map continues with the first, as it does when drawn.
        RoamPatch& p = getPatch(roamWrap(column, patchesPerSide), roamWrap(row, patchesPerSide));
        // Sea floor patches have no trees to redo.
        if (!p.leftVarianceData.empty()) computeVariances(p);
    };
    redo(c, r);
    if (nextX) redo(c + 1, r);
    if (nextZ) redo(c, r + 1);
    if (nextX && nextZ) redo(c + 1, r + 1);
}

CellPlane RoamTerrainGeometry::planeAt(float fx, float fz)
{
    return heightMapPlane(heightMap.get(), fx, fz);
}

// The position goes from world units to samples and the raw height back to units: at 4 units a
// sample, x = 120 reads the map at 30. The answer comes from the map, so it does not change with
// the mesh detail.
float RoamTerrainGeometry::getHeight(float x, float z)
{
    return planeAt(x * scale.invCellSize, z * scale.invCellSize).height * scale.heightScale;
}

void RoamTerrainGeometry::getNormal(float x, float z, Vec3& normal)
{
    normal = cellPlaneNormal(planeAt(x * scale.invCellSize, z * scale.invCellSize), scale.cellSize,
                             scale.heightScale);
}

float RoamTerrainGeometry::getHeightAndNormal(float x, float z, Vec3& normal)
{
    const CellPlane p = planeAt(x * scale.invCellSize, z * scale.invCellSize);
    normal = cellPlaneNormal(p, scale.cellSize, scale.heightScale);
    return p.height * scale.heightScale;
}

float RoamTerrainGeometry::getSlope(float x, float z)
{
    Vec3 n;
    getNormal(x, z, n);
    // The angle from the vertical in radians, 0 on flat ground. The clamp keeps a component
    // rounded just past 1 from making acos return no number.
    return std::acos(std::clamp(n.y, -1.0f, 1.0f));
}

// ---- the triangle pool and splits ----

void RoamTerrainGeometry::resetPool()
{
    // Just the mark moves back; last frame's triangles are not touched. Root, child and neighbour
    // pointers from before this call are stale, so selectPatches must place new roots before
    // anything walks a tree.
    poolFree = poolCapacity;
    exhausted = false;
}

// Hands out nodes from the end of the pool downwards and clears each one as it is taken. Running
// dry sets exhausted, which stops tessellate for the rest of the frame.
RoamTriangle* RoamTerrainGeometry::takeTriangle()
{
    if (poolFree <= 0)
    {
        exhausted = true;
        return nullptr;
    }
    RoamTriangle* t = &pool[size_t(--poolFree)];
    *t = RoamTriangle{};
    return t;
}

// Replaces a leaf by two children and hooks them into the neighbours on its short sides. The links
// across the long side are left open, because they need the partner's children; split sets them.
void RoamTerrainGeometry::splitOne(RoamTriangle* t)
{
    RoamTriangle* l = takeTriangle();
    RoamTriangle* r = takeTriangle();
    if (!l || !r) return; // the triangle stays a leaf
    t->leftChild = l;
    t->rightChild = r;
    l->baseNeighbour = t->leftNeighbour;
    l->leftNeighbour = r;
    r->baseNeighbour = t->rightNeighbour;
    r->rightNeighbour = l;
    // The neighbour may touch this triangle with any of its three sides, so the slot that names
    // the parent is searched for and pointed at the child along that side.
    if (RoamTriangle* n = t->leftNeighbour)
    {
        if (n->baseNeighbour == t)
            n->baseNeighbour = l;
        else if (n->leftNeighbour == t)
            n->leftNeighbour = l;
        else if (n->rightNeighbour == t)
            n->rightNeighbour = l;
    }
    if (RoamTriangle* n = t->rightNeighbour)
    {
        if (n->baseNeighbour == t)
            n->baseNeighbour = r;
        else if (n->rightNeighbour == t)
            n->rightNeighbour = r;
        else if (n->leftNeighbour == t)
            n->leftNeighbour = r;
    }
}

// Splits a triangle together with the one across its long side, so the new vertex exists on both
// sides of the edge. When the neighbour there is coarser, the recursion refines it first, and that
// may run on through several patches.
void RoamTerrainGeometry::split(RoamTriangle* t)
{
    if (t->leftChild) return;
    // A base neighbour that is not our diamond partner is split first (forced split).
    if (t->baseNeighbour && t->baseNeighbour->baseNeighbour != t) split(t->baseNeighbour);
    // Read again, because a forced split has replaced the old neighbour with one of its children.
    RoamTriangle* b = t->baseNeighbour;
    if (b && b->baseNeighbour != t) return; // the forced split could not be made
    // A diamond is split whole or not at all, so that a full pool leaves no crack.
    if (poolFree < (b && !b->leftChild ? 4 : 2))
    {
        exhausted = true;
        return;
    }
    splitOne(t);
    // No partner means no drawn patch beyond this edge, so the halves have nothing to join there.
    if (!b)
    {
        t->leftChild->rightNeighbour = nullptr;
        t->rightChild->leftNeighbour = nullptr;
        return;
    }
    if (!b->leftChild) splitOne(b);
    // The two triangles face each other across the edge, so one's left half lies against the
    // other's right half.
    t->leftChild->rightNeighbour = b->rightChild;
    b->rightChild->leftNeighbour = t->leftChild;
    t->rightChild->leftNeighbour = b->leftChild;
    b->leftChild->rightNeighbour = t->rightChild;
}

// ---- frame selection and tessellation ----

u8 RoamTerrainGeometry::triangleVisibility(const RoamPatch& p, RoamCorner apex, RoamCorner left,
                                           RoamCorner right, u8 error) const
{
    // Answers 3 for wholly inside, 1 for possibly in view and 0 for outside; without a frustum
    // everything counts as inside.
    if (!haveFrustum) return 3;
    // Each corner is tested raised and lowered by the error, six points in all, with one bit per
    // plane a point lies beyond. A bit shared by all points puts the triangle outside. Points
    // beyond different planes share none, so such a triangle is kept as 1.
    u32 all = ~0u, any = 0;
    for (RoamCorner c : {apex, left, right})
    {
        const i32 raw = heightMap ? heightMap->getSample(p.originX + c.x, p.originZ + c.z) : 0;
        const float y = float(raw) * scale.heightPerStep;
        for (float dy : {float(error), -float(error)})
        {
            const Vec3 point(float(p.originX + c.x), y + dy, float(p.originZ + c.z));
            u32 code = 0;
            for (u32 i = 0; i < 6; ++i)
                if (frustum.worldPlanes[i].normal.dot(point) + frustum.worldPlanes[i].d > 0.0f)
                    code |= 1u << i;
            all &= code;
            any |= code;
        }
    }
    if (any == 0) return 3;
    return all != 0 ? 0 : 1;
}

void RoamTerrainGeometry::selectPatches()
{
    std::fill(grid.begin(), grid.end(), nullptr);
    // The time step is handed over once and then cleared, so a tessellation run without a draw
    // does not move the water on.
    water.beginFrame(waterStep);
    waterStep = 0.0f;
    visible.clear();
    freeInstances = i32(instances.size());
    // Column and row may lie off the map. The slot comes back as a reference, used both to store a
    // patch and to look one up.
    const auto gridSlot = [this](i32 c, i32 r) -> RoamPatch*&
    {
        return grid[size_t(roamWrap(r + patchesPerSide, gridSide)) * size_t(gridSide) +
                    size_t(roamWrap(c + patchesPerSide, gridSide))];
    };
    // The window is not held to the map: with 8 patches a side, column -1 shows patch 7 placed one
    // patch left of the origin, so the ground repeats beyond its edges.
    for (i32 r = cameraRow - patchRadius; r < cameraRow + patchRadius; ++r)
        for (i32 c = cameraColumn - patchRadius; c < cameraColumn + patchRadius; ++c)
        {
            const RoamPatch& s = getPatch(roamWrap(c, patchesPerSide), roamWrap(r, patchesPerSide));
            RoamPatch* inst = nullptr;
            if (freeInstances > 0 && s.kind != RoamSeaFloor && s.leftVariance)
            {
                RoamTriangle* left = takeTriangle();
                RoamTriangle* right = takeTriangle();
                if (left && right)
                {
                    // Instances are taken from the top down; one that turns out hidden is handed
                    // straight back below.
                    inst = &instances[size_t(--freeInstances)];
                    inst->leftVariance = s.leftVariance;
                    inst->rightVariance = s.rightVariance;
                    inst->texture = s.texture;
                    inst->kind = s.kind;
                    inst->gridX = c;
                    inst->gridZ = r;
                    inst->originX = PatchSteps * c;
                    inst->originZ = PatchSteps * r;
                    inst->boxMin = s.boxMin + Vec3(float(inst->originX), 0, float(inst->originZ));
                    inst->boxMax = s.boxMax + Vec3(float(inst->originX), 0, float(inst->originZ));
                    const float half = float(PatchSteps) / 2.0f;
                    const float dx = float(inst->originX) + half - camera.x,
                                dz = float(inst->originZ) + half - camera.z;
                    // Measured from the patch centre in world units, ignoring height; it picks the
                    // texture level when drawing.
                    inst->distance = std::sqrt(dx * dx + dz * dz) * scale.cellSize;
                    // The roots are each other's partner across the diagonal, ready to be split as
                    // a pair.
                    left->baseNeighbour = right;
                    right->baseNeighbour = left;
                    left->morph = right->morph = 0.0f;
                    inst->leftRoot = left;
                    inst->rightRoot = right;
                    left->visibility = triangleVisibility(*inst, {0, 0}, {0, PatchSteps}, {PatchSteps, 0},
                                                          inst->leftVariance[1]);
                    right->visibility = triangleVisibility(*inst, {PatchSteps, PatchSteps}, {PatchSteps, 0},
                                                           {0, PatchSteps}, inst->rightVariance[1]);
                }
            }
            if (inst && (inst->leftRoot->visibility || inst->rightRoot->visibility))
            {
                visible.push_back(inst);
                gridSlot(c, r) = inst;
                if (inst->kind == RoamShore) water.addTile(c, r);
                continue;
            }
            if (inst) ++freeInstances;
            // A cell without drawn ground can still show water, so the water tile gets its own
            // visibility test.
            if (!haveFrustum || water.isTileVisible(c, r, frustum)) water.addTile(c, r);
        }
    // Neighbours are linked in a second pass, once all patches in view have their slots. The left
    // root borders west and north, the right root east and south. A missing neighbour gives null,
    // and that edge is split without regard to the other side.
    for (RoamPatch* p : visible)
    {
        RoamPatch* west = gridSlot(p->gridX - 1, p->gridZ);
        RoamPatch* east = gridSlot(p->gridX + 1, p->gridZ);
        RoamPatch* north = gridSlot(p->gridX, p->gridZ - 1);
        RoamPatch* south = gridSlot(p->gridX, p->gridZ + 1);
        p->leftRoot->leftNeighbour = west ? west->rightRoot : nullptr;
        p->rightRoot->leftNeighbour = east ? east->leftRoot : nullptr;
        p->leftRoot->rightNeighbour = north ? north->rightRoot : nullptr;
        p->rightRoot->rightNeighbour = south ? south->leftRoot : nullptr;
    }
}

float RoamTerrainGeometry::morphWeight(float ratio, float threshold)
{
    const float d = ratio - threshold;
    if (d < 0.0f) return 0.0f;
    if (d > 0.001f) return 1.0f;
    return d * 1000.0f;
}

// Rises evenly with distance up to the second last level: with 8 levels and a texture distance of
// 300, a patch at 150 gets level 3 and those from 300 on get level 6.
u32 RoamTerrainGeometry::patchTextureLevel(float distance, float textureDistance, u32 levelCount)
{
    if (levelCount <= 2 || !(textureDistance > 0.0f) || !(distance > 0.0f)) return 0;
    const float top = float(levelCount - 2);
    return u32(std::min(distance / textureDistance * top, top));
}

float RoamTerrainGeometry::nextFrameVariance(float variance, i32 nodes, i32 target)
{
    // Half the old threshold, half the one scaled by use over target: 0.06 with 7500 nodes against
    // 5000 becomes 0.075, with 2500 it becomes 0.045. Averaging damps the swing between frames.
    const float next = ((float(nodes) * variance) / float(std::max(target, 1)) + variance) * 0.5f;
    // The floor matters because the update multiplies: a threshold of 0 would stay 0.
    return std::max(0.0005f, next);
}

// Walks one tree from the top, splitting where the squared error over the squared ground distance
// reaches the frame's threshold, and passes visibility down.
void RoamTerrainGeometry::tessellate(RoamPatch& p, RoamTriangle* t, const u8* tree, RoamCorner apex,
                                     RoamCorner left, RoamCorner right, i32 node)
{
    if (exhausted) return;
    const RoamCorner c = roamMidpoint(left, right);
    const float v = float(tree[node]);
    const float dx = float(p.originX + c.x) - camera.x, dz = float(p.originZ + c.z) - camera.z;
    const float d2 = dx * dx + dz * dz;
    // Squares on both sides spare the root. A camera exactly over the centre gets a huge ratio in
    // place of a division by zero.
    const float ratio = d2 > 0.0f ? (v + varianceBias) * (v + varianceBias) / d2 : 3.4e38f;
    // Set even when the ratio is too small to split: a triangle split by its neighbour's demand
    // then has weight 0, and its new vertex lies on the old edge without changing the shape.
    t->morph = morphWeight(ratio, frameVariance);
    if (!t->leftChild && t->visibility != 0 && ratio >= frameVariance) split(t);
    if (!t->leftChild) return;
    // Only a partly visible triangle needs its children tested; those wholly in or out pass their
    // answer on. Past node 512 the answer is inherited as well, which saves testing small
    // triangles.
    if (t->visibility == 1 && node <= 512)
    {
        t->leftChild->visibility = triangleVisibility(p, c, apex, left, tree[2 * node]);
        t->rightChild->visibility = triangleVisibility(p, c, right, apex, tree[2 * node + 1]);
    }
    else
        t->leftChild->visibility = t->rightChild->visibility = t->visibility;
    // Children of these nodes have no entry in the error tree, so the walk ends here.
    if (node >= VarianceTreeSize / 2) return;
    tessellate(p, t->leftChild, tree, c, apex, left, 2 * node);
    tessellate(p, t->rightChild, tree, c, right, apex, 2 * node + 1);
}

// Prepares the mesh for one view without drawing it. The camera and frustum come in world units
// and are turned into sample steps.
void RoamTerrainGeometry::tessellateFrame(const Vec3& worldCamera, const Frustum* worldFrustum)
{
    if (!loaded) return;
    // A camera off the map's low sides keeps the previous position.
    if (worldCamera.x >= 0.0f && worldCamera.z >= 0.0f)
    {
        camera = worldCamera * scale.invCellSize;
        // The limit keeps the conversion to an integer in range for a very distant camera.
        cameraColumn = i32(std::floor(std::min(camera.x, 1e9f) / float(PatchSteps)));
        cameraRow = i32(std::floor(std::min(camera.z, 1e9f) / float(PatchSteps)));
        water.setEye(worldCamera);
    }
    haveFrustum = worldFrustum != nullptr;
    if (worldFrustum)
        for (u32 i = 0; i < 6; ++i)
        {
            frustum.worldPlanes[i].normal = worldFrustum->worldPlanes[i].normal;
            // Shrinking space by the cell size leaves the plane normals alone and scales the
            // distances: 400 units at 4 a sample become 100.
            frustum.worldPlanes[i].d = worldFrustum->worldPlanes[i].d * scale.invCellSize;
        }
    resetPool();
    // Must follow resetPool, since the roots come from the pool, and precede the splits, which
    // rely on the links between patches.
    selectPatches();
    for (RoamPatch* p : visible)
    {
        tessellate(*p, p->leftRoot, p->leftVariance, {0, 0}, {0, PatchSteps}, {PatchSteps, 0}, 1);
        tessellate(*p, p->rightRoot, p->rightVariance, {PatchSteps, PatchSteps}, {PatchSteps, 0},
                   {0, PatchSteps}, 1);
    }
    // Each split takes two nodes and adds one leaf, so half the used nodes stand for the triangle
    // count compared with the target.
    frameVariance = nextFrameVariance(frameVariance, getUsedTriangles() / 2, targetTriangles);
}

// Gathers the leaves in patch-local corners. Unlike emit it does not look at visibility, so hidden
// leaves are included.
void RoamTerrainGeometry::collect(const RoamTriangle* t, RoamCorner apex, RoamCorner left, RoamCorner right,
                                  std::vector<std::array<RoamCorner, 3>>& out) const
{
    if (!t->leftChild)
    {
        out.push_back({apex, left, right});
        return;
    }
    const RoamCorner c = roamMidpoint(left, right);
    collect(t->leftChild, c, apex, left, out);
    collect(t->rightChild, c, right, apex, out);
}

void RoamTerrainGeometry::collectLeaves(const RoamPatch& p, std::vector<std::array<RoamCorner, 3>>& out) const
{
    if (p.leftRoot) collect(p.leftRoot, {0, 0}, {0, PatchSteps}, {PatchSteps, 0}, out);
    if (p.rightRoot) collect(p.rightRoot, {PatchSteps, PatchSteps}, {PatchSteps, 0}, {0, PatchSteps}, out);
}

// ---- drawing ----

void RoamTerrainGeometry::GeometryPart::render(IBase* context, IBase*)
{
    owner.draw(queryInterfaceAs<rend::IRenderView>(context));
}

// Writes the visible leaves of a tree as indexes and adds one vertex for each split on the way
// down. The three corner vertices must already be in the block, as their indexes are passed in.
void RoamTerrainGeometry::emit(const RoamPatch& p, const RoamTriangle* t, u16 apexVertex, u16 leftVertex,
                               u16 rightVertex, RoamCorner apex, RoamCorner left, RoamCorner right)
{
    if (t->visibility == 0) return;
    // A tree deeper than the vertex block holds is drawn coarser from there on.
    if (!t->leftChild || drawVertexCount >= RoamBlockVertices)
    {
        if (drawTriangleCount >= RoamBlockVertices) return;
        u16* out = drawIndexes + 3 * drawTriangleCount++;
        out[0] = apexVertex;
        out[1] = leftVertex;
        out[2] = rightVertex;
        return;
    }
    float m = t->morph;
    // Both halves of a diamond create this vertex separately. Averaging their weights gives both
    // the same height, so no gap opens along the shared edge.
    if (t->baseNeighbour && t->baseNeighbour->baseNeighbour == t) m = (m + t->baseNeighbour->morph) * 0.5f;
    const RoamCorner c = roamMidpoint(left, right);
    const i32 a =
        (sample(p.originX + left.x, p.originZ + left.z) + sample(p.originX + right.x, p.originZ + right.z)) /
        2;
    const i32 hC = sample(p.originX + c.x, p.originZ + c.z);
    const u16 v = u16(drawVertexCount++);
    DrawVertex& out = drawVertices[v];
    // Moves from the middle of the old edge to the true sample: with a mean of 2000, a sample of
    // 2600 and a weight of 0.5 the vertex stands at 2300.
    out.position = Vec3(float(p.originX + c.x), float(a) + float(hC - a) * m, float(p.originZ + c.z));
    out.colour = 0xffffffffu;
    out.texture = Vec2(float(c.x) * texScale + texBorder, float(c.z) * texScale + texBorder);
    out.detail = Vec2(float(c.x) * detailScale, float(c.z) * detailScale);
    emit(p, t->leftChild, v, apexVertex, leftVertex, c, apex, left);
    emit(p, t->rightChild, v, rightVertex, apexVertex, c, right, apex);
}

void RoamTerrainGeometry::drawPatches()
{
    rend::IRenderer* r = rend::getRenderer();
    if (!r) return;
    // The blocks are made at the first draw and kept until unload. If making one fails nothing is
    // drawn, and the next frame tries again.
    if (!vertexBlock)
    {
        r->beginBlockCluster("Dynamic:256", 0, 0, "");
        vertexBlock = r->createVertexBlock(2, RoamDrawVertexFormat, RoamBlockVertices);
        r->endBlockCluster();
    }
    if (!indexBlock)
    {
        r->beginBlockCluster("", 0, 0, "");
        indexBlock = r->createIndexBlock(2, 0, 3 * RoamBlockVertices);
        r->endBlockCluster();
    }
    if (!vertexBlock || !indexBlock) return;
    static_assert(sizeof(DrawVertex) == 32);
    rend::pushStates();
    rend::recording::setLightingEnable(false);
    rend::recording::setTextureAddressMode(0, roamd3d::TaddressClamp, roamd3d::TaddressClamp,
                                           roamd3d::TaddressClamp);
    if (detailTexture)
    {
        // Signed addition subtracts one half, so mid-grey detail leaves the ground colour
        // unchanged while lighter and darker texels shift it.
        rend::recording::setColorCombine(1, roamd3d::TopAddSigned, roamd3d::TaTexture, roamd3d::TaCurrent);
        rend::setTextureFilter(1, roamd3d::TexfLinear, roamd3d::TexfLinear, roamd3d::TexfLinear);
        rend::recording::setTexCoordIndex(1, 1);
        // The detail repeats across the patch, whereas the ground texture of stage 0 is clamped to
        // keep its opposite edge from bleeding in.
        rend::recording::setTextureAddressMode(1, roamd3d::TaddressWrap, roamd3d::TaddressWrap,
                                               roamd3d::TaddressClamp);
        rend::recording::setTexture(1, detailTexture);
    }
    detailScale = terrainTemplate->getDetailTexScale();
    for (RoamPatch* p : visible)
    {
        texScale = 1.0f / float(PatchSteps);
        texBorder = 0.0f;
        if (auto* t2 = queryInterfaceAs<rend::ITexture2D>(p->texture); t2 && t2->getWidth() > 2)
        {
            const float w = float(t2->getWidth());
            // Keeps the coordinates one texel inside the texture: at a width of 256 they run from
            // 1/256 to 255/256 across the patch. Widths of 2 or less would leave nothing between
            // the borders and use the full range.
            texScale = (w - 2.0f) / (float(PatchSteps) * w);
            texBorder = 1.0f / w;
        }
        const struct
        {
            RoamTriangle* root;
            RoamCorner apex, left, right;
        } trees[2] = {{p->leftRoot, {0, 0}, {0, PatchSteps}, {PatchSteps, 0}},
                      {p->rightRoot, {PatchSteps, PatchSteps}, {PatchSteps, 0}, {0, PatchSteps}}};
        // Each root gets its own fill and draw call, so the block limits apply to a tree and not
        // to the whole patch.
        for (const auto& tree : trees)
        {
            void *vertexBits = nullptr, *indexBits = nullptr;
            if (!indexBlock->lock(&indexBits, 0, 0)) continue;
            if (!vertexBlock->lock(&vertexBits, 0, RoamBlockVertices * u32(sizeof(DrawVertex))))
            {
                // The index block is already locked here and has to be released before the tree is
                // skipped.
                indexBlock->unlock();
                continue;
            }
            drawVertices = static_cast<DrawVertex*>(vertexBits);
            drawIndexes = static_cast<u16*>(indexBits);
            drawVertexCount = 0;
            drawTriangleCount = 0;
            // These become vertices 0, 1 and 2, the numbers passed to emit below.
            for (RoamCorner c : {tree.apex, tree.left, tree.right})
            {
                DrawVertex& v = drawVertices[drawVertexCount++];
                v.position = Vec3(float(p->originX + c.x), float(sample(p->originX + c.x, p->originZ + c.z)),
                                  float(p->originZ + c.z));
                v.colour = 0xffffffffu;
                v.texture = Vec2(float(c.x) * texScale + texBorder, float(c.z) * texScale + texBorder);
                v.detail = Vec2(float(c.x) * detailScale, float(c.z) * detailScale);
            }
            emit(*p, tree.root, 0, 1, 2, tree.apex, tree.left, tree.right);
            vertexBlock->unlock(false);
            indexBlock->unlock();
            // A root out of view writes no triangles; the blocks are unlocked by then, so skipping
            // is enough.
            if (drawTriangleCount == 0) continue;
            r->setVertexBlock(vertexBlock, 0);
            r->setIndexBlock(indexBlock, 0);
            rend::pushStates();
            if (p->texture)
            {
                // Read from the first textured patch drawn and then used for all patches, so the
                // ground tiles are expected to have equal level counts.
                if (patchTextureLevels == 0) patchTextureLevels = p->texture->getLevelCount();
                rend::setTextureLod(p->texture,
                                    patchTextureLevel(p->distance, textureDistance, patchTextureLevels));
            }
            rend::recording::setTexture(0, p->texture);
            r->drawIndexedPrimitive(rend::PK_TriangleList, 0, drawTriangleCount);
            rend::popStates();
        }
    }
    // The pointers were valid only while the blocks were locked.
    drawVertices = nullptr;
    drawIndexes = nullptr;
    rend::popStates();
}

void RoamTerrainGeometry::draw(rend::IRenderView* view)
{
    if (!view || !loaded) return;
    rend::pushStates();
    rend::setWorldMatrix(terrainTemplate->getTransform());
    water.setTexScale(terrainTemplate->getWaterTexScale());
    const float far = view->getFarPlane();
    // The window size depends on the far plane, so it is worked out again just when that changes.
    if (far != lastFar)
    {
        lastFar = far;
        const float patchDiagonal = scale.worldSize / float(RoamPatchVertices) * 1.4142134f;
        const float reach =
            std::clamp((far + patchDiagonal) / scale.cellSize / float(RoamPatchVertices), 0.0f, 1e6f);
        patchRadius = std::min(i32(reach) + 2, patchesPerSide);
    }
    const double now = getTime();
    // The first draw gives no step, and later ones are held to at most one second, so the water
    // does not jump after a pause.
    waterStep = lastDrawTime < 0.0 ? 0.0f : float(std::clamp(now - lastDrawTime, 0.0, 1.0));
    lastDrawTime = now;
    tessellateFrame(view->getCameraMatrix()->rows[3].xyz(), view->getFrustum());
    drawPatches();
    rend::popStates();
    // A level of 0 or below means a terrain without water. The ground matrix is popped first,
    // because the water is drawn under the identity.
    if (waterLevel > 0.0f)
    {
        rend::pushStates();
        rend::setWorldMatrix(Mat4::identity());
        water.draw();
        rend::popStates();
    }
}

// ---- the other interfaces ----

bool RoamTerrainGeometry::IntersectPart::intersectSegment(bool, const Mat4& reference, const Vec3& start,
                                                          const Vec3& delta, Vec3& outNormal, Vec3& outPoint,
                                                          float& outFacing, float& outDepth, u32*)
{
    RoamTerrainGeometry& t = owner;
    // Tests the height map rather than the drawn triangles, so hits do not depend on the camera.
    // The two-sided flag is ignored and the material output is left untouched.
    return t.heightMap &&
           intersectTerrainSegment(*t.heightMap, t, t.scale.cellSize, t.scale.heightScale, reference, start,
                                   delta, outNormal, outPoint, outFacing, outDepth);
}

ILightmapSampler* RoamTerrainGeometry::LightSamplingPart::sampleLight()
{
    KV_LOG_ERROR << "LightSampling not supported on RoamTerrain, change to PatchTerrain in Terrain.con";
    // Callers have to accept null, as this terrain has no light maps to sample.
    return nullptr;
}

bool RoamTerrainGeometry::LightSamplingPart::releaseSampler(ILightmapSampler* sampler)
{
    if (sampler) sampler->release();
    return true;
}

IEditableHeightMap* RoamTerrainGeometry::EditPart::map()
{
    return queryInterfaceAs<IEditableHeightMap>(owner.heightMap.get());
}

// Redoes the error trees under a brush after an edit. The position is in world units, while the
// brush's width and height are already in samples.
void RoamTerrainGeometry::EditPart::refresh(float x, float z, IHeightMap* brush)
{
    if (!brush) return;
    // Held to a range that an integer can take.
    const float fx = std::clamp(x * owner.scale.invCellSize, -1e9f, 1e9f);
    const float fz = std::clamp(z * owner.scale.invCellSize, -1e9f, 1e9f);
    owner.refreshPatches(i32(fx), i32(fz), brush->getWidth(), brush->getHeight());
}

bool RoamTerrainGeometry::EditPart::load(const std::string& name)
{
    IEditableHeightMap* m = map();
    return m && m->load(name);
}

bool RoamTerrainGeometry::EditPart::save(const std::string& name, bool eightBit, bool writeLowBytes)
{
    IEditableHeightMap* m = map();
    return m && m->save(name, eightBit, writeLowBytes);
}

// The map is changed before the refresh, since the new errors are computed from its samples. The
// other brush edits keep this order.
void RoamTerrainGeometry::EditPart::addScaled(float x, float z, IHeightMap* brush, float s)
{
    if (IEditableHeightMap* m = map())
        m->addScaled(x * owner.scale.invCellSize, z * owner.scale.invCellSize, brush, s);
    refresh(x, z, brush);
}

void RoamTerrainGeometry::EditPart::add(float x, float z, IHeightMap* brush)
{
    if (IEditableHeightMap* m = map())
        m->add(x * owner.scale.invCellSize, z * owner.scale.invCellSize, brush);
    refresh(x, z, brush);
}

void RoamTerrainGeometry::EditPart::subtractScaled(float x, float z, IHeightMap* brush, float s)
{
    if (IEditableHeightMap* m = map())
        m->subtractScaled(x * owner.scale.invCellSize, z * owner.scale.invCellSize, brush, s);
    refresh(x, z, brush);
}

void RoamTerrainGeometry::EditPart::subtract(float x, float z, IHeightMap* brush)
{
    if (IEditableHeightMap* m = map())
        m->subtract(x * owner.scale.invCellSize, z * owner.scale.invCellSize, brush);
    refresh(x, z, brush);
}

void RoamTerrainGeometry::EditPart::blendToward(float x, float z, IHeightMap* brush, float level)
{
    if (IEditableHeightMap* m = map())
        m->blendToward(x * owner.scale.invCellSize, z * owner.scale.invCellSize, brush, level);
    refresh(x, z, brush);
}

// Here width and height are world units like the position, so all four are converted; value goes
// to the map unscaled.
void RoamTerrainGeometry::EditPart::fillRect(float x, float z, float width, float height, float value)
{
    const float inv = owner.scale.invCellSize;
    if (IEditableHeightMap* m = map()) m->fillRect(x * inv, z * inv, width * inv, height * inv, value);
    const auto whole = [](float v) { return i32(std::clamp(v, -1e9f, 1e9f)); };
    owner.refreshPatches(whole(x * inv), whole(z * inv), whole(width * inv), whole(height * inv));
}

void RoamTerrainGeometry::EditPart::smooth(float x, float z, IHeightMap* brush, float strength)
{
    if (IEditableHeightMap* m = map())
        m->smooth(x * owner.scale.invCellSize, z * owner.scale.invCellSize, brush, strength);
    refresh(x, z, brush);
}
} // namespace vesk::tyr3::geom
