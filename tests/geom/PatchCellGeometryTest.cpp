// The cell patterns: their sizes, their order, and that they cover the cell once without
// cracks, stitched to neighbours one level coarser or finer.
#include "geom/terrain/PatchCellGeometry.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace vesk::tyr3;
using namespace vesk::tyr3::geom;

namespace
{
// Builds index and vertex lists for cell codes and checks them against a table of sizes, an exact
// first quad and a geometric walk over each code in ValidCellCodes. A code holds the vertex step
// in units from bit 8 up and the state of the +X and +Z borders in its low bits. The tests make a
// fresh PatchCellGeometry per code, call build first, and then read the lists through the pointers
// that getIndexList and getVertices set.
struct PatternSize
{
    u32 code, indexes, vertices;
};

TEST(PatchCellGeometry, EveryCodeHasItsSize)
{
    // Codes with no low bits are full grids: 512 has step 2, so 9 x 9 = 81 vertices and 8 x 8 x 6
    // = 384 indexes. Bits 1 and 2 take vertices off a border (513 loses 4), bits 4 and 8 add them
    // (516 gains 8).
    const PatternSize sizes[] = {
        {256, 1536, 289}, {257, 1512, 281}, {258, 1512, 281}, {259, 1488, 273}, {512, 384, 81},
        {513, 372, 77},   {514, 372, 77},   {515, 360, 73},   {516, 408, 89},   {518, 396, 85},
        {520, 408, 89},   {521, 396, 85},   {524, 432, 97},   {1024, 96, 25},   {1025, 90, 23},
        {1026, 90, 23},   {1027, 84, 21},   {1028, 108, 29},  {1030, 102, 27},  {1032, 108, 29},
        {1033, 102, 27},  {1036, 120, 33},  {2048, 24, 9},    {2052, 30, 11},   {2056, 30, 11},
        {2060, 36, 13},
    };
    // A code added to ValidCellCodes needs a row in the table, or the test stops here.
    ASSERT_EQ(std::size(sizes), ValidCellCodes.size());
    for (const PatternSize& c : sizes)
    {
        SCOPED_TRACE(c.code);
        PatchCellGeometry g;
        g.build(c.code);
        const CellGridVertex* v = nullptr;
        const u16* idx = nullptr;
        EXPECT_EQ(g.getIndexList(idx), c.indexes);
        EXPECT_EQ(g.getVertices(v), c.vertices);
        // The level is the power of two of the step, so 1036 (step 4) gives 2; it picks the
        // capacities that must also hold the largest variant, such as the 97 vertices of 524.
        const i32 level = c.code >= 2048 ? 3 : c.code >= 1024 ? 2 : c.code >= 512 ? 1 : 0;
        EXPECT_LE(c.vertices, CellVertexCapacity[level]);
        EXPECT_LE(c.indexes, CellIndexCapacity[level]);
    }
}

TEST(PatchCellGeometry, TheFirstQuadAndTheCompactOrder)
{
    PatchCellGeometry g;
    g.build(256);
    const CellGridVertex* v = nullptr;
    const u16* idx = nullptr;
    g.getVertices(v);
    g.getIndexList(idx);
    // Grid (0, 17, 18), (18, 1, 0) renumbered by first use.
    const u16 first[6] = {0, 1, 2, 2, 3, 0};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(idx[i], first[i]) << i;
    // Grid index 17 is (0, 1) because a row has 17 vertices; the vertex list follows the order in
    // which the indexes first use them.
    const std::pair<int, int> xz[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(v[i].x, xz[i].first) << i;
        EXPECT_EQ(v[i].z, xz[i].second) << i;
    }
}

TEST(PatchCellGeometry, ACodeWithoutAPatternIsEmpty)
{
    // 260 would need half a unit between border vertices, 517 sets bits 1 and 4 together, 2049
    // wants a border coarser than step 8, and 4096 is step 16.
    for (u32 code : {0u, 260u, 517u, 2049u, 4096u})
    {
        PatchCellGeometry g;
        g.build(code);
        const CellGridVertex* v = nullptr;
        const u16* idx = nullptr;
        EXPECT_EQ(g.getVertices(v), 0u) << code;
        EXPECT_EQ(g.getIndexList(idx), 0u) << code;
    }
}

bool onCellBorder(int ax, int az, int bx, int bz)
{
    // Both ends must lie on the same border line: (0, 0) to (16, 16) joins two border points but
    // crosses the cell.
    return (ax == bx && (ax == 0 || ax == CellSize)) || (az == bz && (az == 0 || az == CellSize));
}

// Each pattern covers the 16 x 16 cell exactly: one winding, areas adding up to the cell,
// every inner edge shared by two triangles, and the +X/+Z borders using the neighbour's
// vertices: every multiple of 2s (coarser), s/2 (finer) or s.
TEST(PatchCellGeometry, PatternsCoverTheCellAndMeetTheirNeighbours)
{
    for (u32 code : ValidCellCodes)
    {
        SCOPED_TRACE(code);
        PatchCellGeometry g;
        g.build(code);
        const CellGridVertex* v = nullptr;
        const u16* idx = nullptr;
        const u32 nv = g.getVertices(v);
        const u32 ni = g.getIndexList(idx);
        std::set<std::pair<int, int>> seen;
        for (u32 i = 0; i < nv; ++i)
            EXPECT_TRUE(seen.insert({v[i].x, v[i].z}).second) << "vertex listed twice";
        int area2 = 0;
        std::map<std::pair<u16, u16>, int> edges;
        for (u32 t = 0; t < ni; t += 3)
        {
            const CellGridVertex a = v[idx[t]], b = v[idx[t + 1]], c = v[idx[t + 2]];
            // Twice the signed area. The first triangle (0, 0), (0, 1), (1, 1) gives 0 * 1 - 1 * 1
            // = -1; a flipped triangle gives a positive value and a degenerate one 0, and both
            // fail.
            const int cross = (b.x - a.x) * (c.z - a.z) - (b.z - a.z) * (c.x - a.x);
            EXPECT_LT(cross, 0) << "triangle " << t / 3;
            area2 -= cross;
            // Edges are counted with their direction. With one winding, two triangles that share
            // an edge run along it in opposite directions, so a count of 2 means an overlap.
            for (int e = 0; e < 3; ++e)
                ++edges[{idx[t + e], idx[t + (e + 1) % 3]}];
        }
        EXPECT_EQ(area2, 2 * CellSize * CellSize);
        for (const auto& [edge, count] : edges)
        {
            EXPECT_EQ(count, 1);
            const CellGridVertex a = v[edge.first], b = v[edge.second];
            // An edge without its reverse belongs to a single triangle, which is right only on the
            // outline of the cell.
            if (!edges.count({edge.second, edge.first}))
            {
                EXPECT_TRUE(onCellBorder(a.x, a.z, b.x, b.z)) << "open inner edge";
            }
        }
        const int s = int(code >> 8);
        const auto borderStep = [&](u32 coarser, u32 finer) {
            return (code & coarser) ? 2 * s : (code & finer) ? s / 2 : s;
        };
        const int stepX = borderStep(CellEdgeCoarserX, CellEdgeFinerX);
        const int stepZ = borderStep(CellEdgeCoarserZ, CellEdgeFinerZ);
        std::set<int> onX, onZ, wantX, wantZ;
        for (u32 i = 0; i < nv; ++i)
        {
            if (v[i].x == CellSize) onX.insert(v[i].z);
            if (v[i].z == CellSize) onZ.insert(v[i].x);
        }
        // The end is included, so both corners are wanted: step 8 gives 0, 8 and 16.
        for (int k = 0; k <= CellSize; k += stepX)
            wantX.insert(k);
        for (int k = 0; k <= CellSize; k += stepZ)
            wantZ.insert(k);
        // Comparing whole sets catches a missing border vertex as well as an extra one; either
        // would leave a T-junction with the neighbour.
        EXPECT_EQ(onX, wantX);
        EXPECT_EQ(onZ, wantZ);
    }
}
} // namespace
