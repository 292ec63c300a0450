/*
 * Compares the collision grid with a plain test of every triangle, on a generated terrain and on a
 * tiny grid of two cells. A lookup goes through two levels: a top square lists cells, and a square
 * of a cell lists triangles, both as offsets into flat lists that end with 0xffff. The generated
 * terrain must therefore keep the index order that the grid expects. Further tests cover the walk
 * over squares, writing and reading, and the refusal of inconsistent data, which must leave the
 * current grid in place.
 */
#include "GeometryTestSupport.h"

#include "geom/collision/CollisionFaceTree.h"
#include "geom/collision/CollisionGrid.h"
#include "io/MemoryStream.h"

#include <algorithm>
#include <cmath>
#include <random>

using namespace vesk::tyr3;
using namespace vesk::tyr3::geom;

namespace
{
constexpr int TerrainSize = 16; // units per side
constexpr u32 TopSquares = 4;   // N: one cell per top square, 4 units wide
constexpr u32 CellSquares = 4;  // M: squares of one unit

// Takes the generator by reference so that each call advances it. Heights stay between 0 and 1,
// which the segments rely on to start above the ground or stop short of it.
float terrainHeight(std::mt19937& random)
{
    return std::uniform_real_distribution<float>(0.0f, 1.0f)(random);
}

// A height field over 0..16 in x and z, two triangles per unit square facing up. Every
// cell lists each triangle whose box, grown by two units, reaches a square of it, and
// every top square lists the cells around it: the walks then meet every triangle the
// segment crosses.
CollisionGrid::Data makeTerrain(u32 seed)
{
    std::mt19937 random(seed);
    CollisionGrid::Data d;
    d.maxX = d.maxZ = float(TerrainSize);
    d.squaresPerSide = TopSquares;
    // 16 squares need 17 vertices per side.
    const int side = TerrainSize + 1;
    for (int x = 0; x < side; ++x)
        for (int z = 0; z < side; ++z)
        {
            // With x in the outer loop and z in the inner one, a vertex gets index x * 17 + z,
            // which the lambda below computes again: (1, 2) gives 19. The corner normals are added
            // in the same step and share these indexes.
            d.vertices.push_back(Vec3(float(x), terrainHeight(random), float(z)));
            Vec3 n(std::uniform_real_distribution<float>(-0.3f, 0.3f)(random), 1.0f, 0.0f);
            n.normalize();
            d.cornerNormals.push_back(n);
        }
    auto vertex = [side](int x, int z) { return u32(x * side + z); };
    for (int x = 0; x < TerrainSize; ++x)
        for (int z = 0; z < TerrainSize; ++z)
            for (const auto& t :
                 {std::array<u32, 3>{vertex(x, z + 1), vertex(x, z), vertex(x + 1, z)},
                  std::array<u32, 3>{vertex(x, z + 1), vertex(x + 1, z), vertex(x + 1, z + 1)}})
            {
                // The corner normals have the order of the vertices, so both index lists take the
                // same three numbers.
                d.triangles.insert(d.triangles.end(), t.begin(), t.end());
                d.cornerNormalIndices.insert(d.cornerNormalIndices.end(), t.begin(), t.end());
                const Vec3 &v0 = d.vertices[t[0]], &v1 = d.vertices[t[1]], &v2 = d.vertices[t[2]];
                Vec3 n;
                // For corners in this order the product points up. Swapping its factors would turn
                // the faces downwards, and segments from above would miss them.
                n.cross(v2 - v1, v1 - v0);
                n.normalize();
                d.faceNormals.push_back(n);
                // The list's size grows with each triangle, so the two halves of a square get
                // different materials and a wrong triangle shows up. The remainder keeps the
                // number within a byte.
                d.materials.push_back(u8((x * 7 + z * 3 + d.materials.size()) % 200));
            }
    const u32 triangleCount = u32(d.faceNormals.size());
    const float cellWidth = float(TerrainSize) / float(TopSquares);
    for (u32 cx = 0; cx < TopSquares; ++cx)
        for (u32 cz = 0; cz < TopSquares; ++cz)
        {
            CollisionGridCell cell;
            cell.minX = float(cx) * cellWidth;
            cell.minZ = float(cz) * cellWidth;
            cell.maxX = cell.minX + cellWidth;
            cell.maxZ = cell.minZ + cellWidth;
            cell.squaresPerSide = CellSquares;
            // Four squares over four units: one square per unit, which is why the loops below use
            // sx and sz directly as distances.
            cell.squaresPerUnit = float(CellSquares) / cellWidth;
            for (u32 sx = 0; sx < CellSquares; ++sx)
                for (u32 sz = 0; sz < CellSquares; ++sz)
                {
                    // The offset is taken before the square's triangles are added, so it points at
                    // the first of them, or at the end mark if there are none.
                    cell.squareTable.push_back(u32(cell.shortTriangleLists.size()));
                    const float x0 = cell.minX + float(sx), z0 = cell.minZ + float(sz);
                    for (u32 t = 0; t < triangleCount; ++t)
                    {
                        // An inverted box, so the first vertex sets all four limits.
                        float lo[2] = {1e9f, 1e9f}, hi[2] = {-1e9f, -1e9f};
                        for (int k = 0; k < 3; ++k)
                        {
                            const Vec3& v = d.vertices[d.triangles[t * 3 + k]];
                            lo[0] = std::min(lo[0], v.x), hi[0] = std::max(hi[0], v.x);
                            lo[1] = std::min(lo[1], v.z), hi[1] = std::max(hi[1], v.z);
                        }
                        // Overlap of the grown box with the unit square, touching included. The
                        // square from 5 to 6 takes triangles whose box ends at 3 or later and
                        // begins at 8 or earlier.
                        if (hi[0] + 2 >= x0 && lo[0] - 2 <= x0 + 1 && hi[1] + 2 >= z0 && lo[1] - 2 <= z0 + 1)
                            cell.shortTriangleLists.push_back(u16(t));
                    }
                    // The end mark. It shares the 16-bit range with the triangle numbers, which
                    // stay below 512 here.
                    cell.shortTriangleLists.push_back(0xffff);
                }
            // Adding cells with cx outside and cz inside gives cell cx * 4 + cz, the number that
            // the top squares' lists use below.
            d.cells.push_back(cell);
        }
    for (u32 x = 0; x < TopSquares; ++x)
        for (u32 z = 0; z < TopSquares; ++z)
        {
            d.squareTable.push_back(u32(d.cellLists.size()));
            for (int dx = -1; dx <= 1; ++dx)
                for (int dz = -1; dz <= 1; ++dz)
                {
                    const int nx = int(x) + dx, nz = int(z) + dz;
                    // Neighbours outside the grid are dropped: a corner square lists four cells,
                    // an inner one nine.
                    if (nx >= 0 && nz >= 0 && nx < int(TopSquares) && nz < int(TopSquares))
                        d.cellLists.push_back(u16(nx * int(TopSquares) + nz));
                }
            d.cellLists.push_back(0xffff);
        }
    return d;
}

// What both ways of casting report, so that their results can be compared field by field. Without
// a hit the other fields carry no meaning.
struct GridHit
{
    bool hit = false;
    Vec3 point, normal;
    u32 material = 0;
};

// Every triangle tested: the one hit (the terrain is crossed at most once by the segments
// used here).
GridHit bruteForce(const CollisionGrid::Data& d, const Vec3& start, const Vec3& direction)
{
    // A later hit replaces an earlier one without comparing distances, so this is a valid
    // reference just for segments that cross the ground once.
    GridHit best;
    for (u32 t = 0; t < d.faceNormals.size(); ++t)
    {
        Vec3 point;
        float depth = 0.0f;
        if (!intersectSegmentTriangle(d.vertices[d.triangles[t * 3]], d.vertices[d.triangles[t * 3 + 1]],
                                      d.vertices[d.triangles[t * 3 + 2]], d.faceNormals[t], start,
                                      start + direction, false, point, depth))
            continue;
        best = {true, point, d.faceNormals[t], d.materials[t]};
    }
    return best;
}

GridHit cast(CollisionGrid& grid, const Vec3& start, const Vec3& direction, const Vec3& offset = Vec3())
{
    // The grid is placed by a matrix with its translation in row 3. The start moves by the same
    // offset and the hit point is moved back below, so results from different placements can be
    // compared directly. The direction needs no change because the matrix does not turn anything.
    Mat4 placed = Mat4::identity();
    placed.rows[3] = Vec4(offset, 1.0f);
    GridHit h;
    float extra = 0.0f, depth = 0.0f;
    u32 material = 0; // the grid counts every material
    h.hit = grid.intersectSegment(true, placed, start + offset, direction, h.normal, h.point, extra, depth,
                                  &material);
    h.point -= offset;
    h.material = material;
    if (h.hit)
    {
        // The extra output is the direction, at its full length, projected onto the reported
        // normal.
        EXPECT_FLOAT_EQ(extra, direction.dot(h.normal));
    }
    return h;
}

std::string gridBytes(CollisionGrid& grid)
{
    RefPtr<io::MemoryStream> s(io::newMemoryStream());
    EXPECT_TRUE(grid.write(s.get()));
    // Copies the bytes into the string before the stream is released at the end of the function.
    // The length is passed along because the data may contain zero bytes.
    return std::string(reinterpret_cast<const char*>(s->getBuffer()), s->getSize());
}

bool readGrid(CollisionGrid& grid, const std::string& bytes)
{
    RefPtr<io::MemoryStream> s(io::newMemoryStream());
    // The shortest truncated input has no bytes at all; then nothing is written and the read meets
    // an empty stream.
    if (!bytes.empty()) s->write(bytes.data(), u32(bytes.size()));
    // Writing leaves the position at the end, so without going back the read would find nothing.
    s->seek(0, 0);
    // Refusals are expected in many calls, so their log lines are kept out of the test output.
    testsupport::LogCapture quiet;
    return grid.read(s.get());
}

// Holds a new, empty grid for each test; setData or a read has to fill it before anything is cast.
class CollisionGridTest : public geomtest::GeometryFixture
{
protected:
    RefPtr<CollisionGrid> grid{new CollisionGrid};
};

TEST_F(CollisionGridTest, TheGridFindsWhatTestingEveryTriangleFinds)
{
    const CollisionGrid::Data terrain = makeTerrain(1);
    ASSERT_TRUE(grid->setData(terrain));
    struct Case
    {
        const char* what;
        Vec3 start, direction;
    };
    // The corner case runs from (3, 3) to (5, 5) and reaches y = 0 at (4, 4), where four cells
    // meet. The one that stops above ends at y = 2, over the highest possible ground at 1. The one
    // going up meets the triangles from behind, which is no hit.
    std::vector<Case> cases = {
        {"vertical in the middle", {7.3f, 5, 9.1f}, {0, -20, 0}},
        {"nearly vertical", {3.31f, 5, 12.7f}, {0.03f, -20, -0.02f}},
        {"slanted across cells", {2.5f, 8, 2.5f}, {5, -16, 4}},
        {"from outside the area", {-3, 8, 5.5f}, {6, -16, 1}},
        {"through a cell corner", {3.0f, 6, 3.0f}, {2, -12, 2}},
        {"outside the area", {-5, 5, -5}, {-1, -20, -1}},
        {"stops above the ground", {8, 5, 8}, {1, -3, 0}},
        {"going up", {8, -5, 8}, {1, 20, 0}},
    };
    std::mt19937 random(7);
    // Starts reach two units beyond the area on each side, so some segments begin outside or miss
    // it. A drop of 20 from 5 to 10 ends at -10 or lower, well below the ground.
    std::uniform_real_distribution<float> place(-2.0f, 18.0f), across(-4.0f, 4.0f), height(5.0f, 10.0f);
    for (int i = 0; i < 400; ++i)
        cases.push_back({"random",
                         {place(random), height(random), place(random)},
                         {across(random), -20.0f, across(random)}});
    int hits = 0;
    for (const Case& c : cases)
    {
        const GridHit expected = bruteForce(terrain, c.start, c.direction);
        // The same segment once with the grid at the origin and once with it moved.
        for (const Vec3& offset : {Vec3(), Vec3(100, -3, 250)})
        {
            const GridHit got = cast(*grid, c.start, c.direction, offset);
            ASSERT_EQ(got.hit, expected.hit) << c.what << " from " << c.start.x << "/" << c.start.z;
            if (!expected.hit) continue;
            EXPECT_NEAR(got.point.x, expected.point.x, 1e-3f) << c.what;
            EXPECT_NEAR(got.point.y, expected.point.y, 1e-3f) << c.what;
            EXPECT_NEAR(got.point.z, expected.point.z, 1e-3f) << c.what;
            EXPECT_EQ(got.material, expected.material) << c.what;
            // Exact equality works because the placement does not turn the normal and smoothing is
            // off.
            EXPECT_EQ(got.normal, expected.normal) << c.what;
        }
        // Counted so that two sides agreeing on misses alone cannot pass the test.
        hits += expected.hit ? 1 : 0;
    }
    EXPECT_GT(hits, 200); // the random segments mostly land on the terrain
}

TEST_F(CollisionGridTest, SmoothNormalsAtACornerAreThatCornersNormal)
{
    const CollisionGrid::Data terrain = makeTerrain(2);
    ASSERT_TRUE(grid->setData(terrain));
    grid->setSmoothNormals(true);
    EXPECT_TRUE(grid->getSmoothNormals());
    // Straight down onto the vertex at (5, 6): its corner normal, whichever triangle answers.
    const Vec3 corner = terrain.vertices[5 * (TerrainSize + 1) + 6];
    // At a vertex the blend gives that corner the whole weight and the other two none, so the
    // neighbouring triangles agree there.
    const GridHit h = cast(*grid, Vec3(corner.x, 5, corner.z), Vec3(0, -20, 0));
    ASSERT_TRUE(h.hit);
    const Vec3 expected = terrain.cornerNormals[5 * (TerrainSize + 1) + 6];
    EXPECT_NEAR(h.normal.x, expected.x, 1e-5f);
    EXPECT_NEAR(h.normal.y, expected.y, 1e-5f);
    grid->setSmoothNormals(false);
    const GridHit flat = cast(*grid, Vec3(corner.x, 5, corner.z), Vec3(0, -20, 0));
    ASSERT_TRUE(flat.hit);
    // With smoothing off the answer is the triangle's face normal, which differs from the tilted
    // corner normal in this terrain.
    EXPECT_NE(flat.normal, h.normal);
}

// One top square over 0..2 by 0..1 with two cells side by side; only the first lists the
// one triangle, which spans both.
CollisionGrid::Data twoCells()
{
    CollisionGrid::Data d;
    d.maxX = 2.0f;
    d.maxZ = 1.0f;
    d.squaresPerSide = 1;
    d.squareTable = {0};
    // The single top square lists both cells, so the choice between them is left to their bounds.
    d.cellLists = {0, 1, 0xffff};
    d.vertices = {{0, 0, 1}, {0, 0, 0}, {2, 0, 0}};
    d.triangles = {0, 1, 2};
    d.faceNormals = {{0, 1, 0}};
    d.materials = {4};
    for (int c = 0; c < 2; ++c)
    {
        CollisionGridCell cell;
        cell.minX = float(c);
        cell.maxX = float(c + 1);
        cell.maxZ = 1.0f;
        cell.squaresPerUnit = 1.0f;
        cell.squaresPerSide = 1;
        cell.squareTable = {0};
        // The second cell has nothing but an end mark. A probe over it misses although the
        // triangle lies below, which shows which cell was asked.
        cell.shortTriangleLists = c == 0 ? std::vector<u16>{0, 0xffff} : std::vector<u16>{0xffff};
        d.cells.push_back(cell);
    }
    return d;
}

TEST_F(CollisionGridTest, AVerticalProbeOnACellsMaxEdgeIsOutsideThatCell)
{
    ASSERT_TRUE(grid->setData(twoCells()));
    EXPECT_TRUE(cast(*grid, Vec3(0.999f, 1, 0.2f), Vec3(0, -2, 0)).hit);
    EXPECT_EQ(cast(*grid, Vec3(0.999f, 1, 0.2f), Vec3(0, -2, 0)).material, 4u);
    // The bounds include the minimum and leave out the maximum, so x = 1 belongs to the second
    // cell alone. The triangle does cover that point, but that cell does not list it.
    EXPECT_FALSE(cast(*grid, Vec3(1.0f, 1, 0.2f), Vec3(0, -2, 0)).hit);
    EXPECT_FALSE(cast(*grid, Vec3(5.0f, 1, 0.2f), Vec3(0, -2, 0)).hit); // outside the area
}

TEST_F(CollisionGridTest, TheWalkVisitsBothSquaresBesideACornerItPassesThrough)
{
    std::vector<GridSquare> squares;
    supercoverSquares(0, 0, 2, 2, squares);
    // Each diagonal step adds both squares beside the corner before the one across it: (1, 0) and
    // (0, 1), then (1, 1). A triangle listed in just one of the side squares is therefore still
    // met.
    const std::vector<GridSquare> expected = {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {2, 1}, {1, 2}, {2, 2}};
    EXPECT_EQ(squares, expected);
    squares.clear();
    supercoverSquares(3, 1, 0, 1, squares); // a straight run backwards
    EXPECT_EQ(squares, (std::vector<GridSquare>{{3, 1}, {2, 1}, {1, 1}, {0, 1}}));
    squares.clear();
    supercoverSquares(0, 0, 1, 3, squares); // steep: one step aside, the side square first
    ASSERT_FALSE(squares.empty());
    EXPECT_EQ(squares.front(), (GridSquare{0, 0}));
    EXPECT_EQ(squares.back(), (GridSquare{1, 3}));
    // Neighbours in the list are at most two apart: two side squares of one corner, such as (1, 0)
    // and (0, 1), differ by one in both directions.
    for (std::size_t i = 1; i < squares.size(); ++i)
        EXPECT_EQ(std::abs(squares[i].x - squares[i - 1].x) + std::abs(squares[i].z - squares[i - 1].z) <= 2,
                  true);
}

TEST_F(CollisionGridTest, AWalkStopsAtItsLimitAndADamagedSquareSizeStaysInTheGrid)
{
    std::vector<GridSquare> squares;
    // Without the limit this walk would list over a hundred million squares. The upper bound
    // leaves room for a corner step, which adds three at once.
    supercoverSquares(0, 0, 100000000, 3, squares, 10);
    EXPECT_GE(squares.size(), 10u);
    EXPECT_LE(squares.size(), 12u);

    // A square size far beyond the cell's squares: the walk is cut, the query still answers.
    CollisionGrid::Data d = twoCells();
    d.cells[0].squaresPerUnit = 1.0e8f;
    ASSERT_TRUE(grid->setData(d));
    EXPECT_TRUE(cast(*grid, Vec3(0.0f, 1, 0.0f), Vec3(0.9f, -2, 0)).hit); // starts in square (0, 0)
    // Here x = 0.5 falls into square 50000000, far beyond the single square of the cell, and the
    // walk goes on away from it. The result is a miss instead of a read outside the table,
    // although the triangle lies below.
    EXPECT_FALSE(cast(*grid, Vec3(0.5f, 1, 0.2f), Vec3(0.4f, -2, 0)).hit);
}

TEST_F(CollisionGridTest, ABlockReadsBackToTheSameBytes)
{
    ASSERT_TRUE(grid->setData(makeTerrain(3)));
    const std::string bytes = gridBytes(*grid);
    RefPtr<CollisionGrid> other(new CollisionGrid);
    ASSERT_TRUE(readGrid(*other, bytes));
    // Comparing the written bytes checks all stored fields at once, without a comparison for the
    // data itself.
    EXPECT_EQ(gridBytes(*other), bytes);
    EXPECT_FALSE(other->getSmoothNormals()); // not stored
    auto* serializable = queryInterfaceAs<ISerializable>(other.get());
    ASSERT_NE(serializable, nullptr);
    EXPECT_EQ(serializable->getClassId(), 0x62fcc2feu);
    EXPECT_NE(other->queryInterface(ICollisionGrid::IID), nullptr);
}

TEST_F(CollisionGridTest, InconsistentGridsAreRefused)
{
    const CollisionGrid::Data good = twoCells();
    // Each entry makes one small change to a copy of the good grid. The table entry 3 equals the
    // length of the cell lists, the first offset past them; cell 2 and vertex 3 are likewise the
    // first numbers that do not exist. Clearing shortLists makes the cell use its long lists,
    // which then lack the end mark. A side of 3 asks for nine table entries where one exists.
    const std::pair<const char*, void (*)(CollisionGrid::Data&)> cases[] = {
        {"table not N x N", [](CollisionGrid::Data& d) { d.squaresPerSide = 2; }},
        {"no width", [](CollisionGrid::Data& d) { d.maxX = d.minX; }},
        {"a list without its end", [](CollisionGrid::Data& d) { d.cellLists.back() = 0; }},
        {"a table entry past the lists", [](CollisionGrid::Data& d) { d.squareTable[0] = 3; }},
        {"a cell that does not exist", [](CollisionGrid::Data& d) { d.cellLists[1] = 2; }},
        {"a vertex that does not exist", [](CollisionGrid::Data& d) { d.triangles[2] = 3; }},
        {"half a triangle", [](CollisionGrid::Data& d) { d.triangles.push_back(0); }},
        {"a triangle without a material", [](CollisionGrid::Data& d) { d.materials.clear(); }},
        {"a triangle that does not exist",
         [](CollisionGrid::Data& d) { d.cells[0].shortTriangleLists[0] = 1; }},
        {"a cell list without its end", [](CollisionGrid::Data& d) { d.cells[1].shortTriangleLists = {0}; }},
        {"a long list without its end",
         [](CollisionGrid::Data& d)
         {
             d.cells[0].shortLists = false;
             d.cells[0].longTriangleLists = {0};
         }},
        {"a cell table not M x M", [](CollisionGrid::Data& d) { d.cells[0].squaresPerSide = 3; }},
        {"corner normals missing",
         [](CollisionGrid::Data& d) {
             d.cornerNormalIndices = {0, 0, 0};
         }},
    };
    for (const auto& [what, damage] : cases)
    {
        CollisionGrid::Data d = good;
        damage(d);
        // The check alone names the fault; setData has to refuse the same data.
        EXPECT_NE(findCollisionGridFault(d), nullptr) << what;
        testsupport::LogCapture quiet;
        EXPECT_FALSE(grid->setData(d)) << what;
    }
    // Shows that the refusals above come from the changes and not from the base they share.
    EXPECT_EQ(findCollisionGridFault(good), nullptr);
    ASSERT_TRUE(grid->setData(good));
    const std::string bytes = gridBytes(*grid);
    // Cuts the block at every length short of the whole. All these reads go to the grid that holds
    // the good data, which the last cast relies on.
    for (std::size_t length = 0; length < bytes.size(); ++length)
        ASSERT_FALSE(readGrid(*grid, bytes.substr(0, length))) << length;
    std::string otherVersion = bytes;
    // The first byte belongs to the version, so the rest of the block stays valid and the version
    // alone causes the refusal.
    otherVersion[0] = 3;
    EXPECT_FALSE(readGrid(*grid, otherVersion));
    EXPECT_TRUE(cast(*grid, Vec3(0.5f, 1, 0.2f), Vec3(0, -2, 0)).hit); // still the good grid
}
} // namespace
