/*
 * Answers segment queries against a triangle mesh held in a two-level grid, and loads, checks and
 * saves that mesh. A query runs from intersectSegment through queryCell to testTriangle, and both
 * grid levels use listGridSquares to turn the segment into an ordered list of squares. The list
 * scans run to an end marker without a bounds test, so they depend on findCollisionGridFault
 * having passed the data. Both read and setData go through that check before the stored grid is
 * replaced. Smooth normals change the normal that is reported, not which triangle is hit.
 */
#include "geom/collision/CollisionGrid.h"

#include "foundation/Log.h"
#include "geom/collision/CollisionFaceTree.h"
#include "geom/collision/CollisionStream.h"

#include <cmath>
#include <cstdlib>

namespace vesk::tyr3::geom
{
namespace
{
// Ends a 16-bit list, so such a list can name only the numbers 0 to 65534.
constexpr u16 GridShortEnd = 0xffff;
constexpr u32 GridLongEnd = 0xffffffffu;
// Compared with the squared horizontal length of a segment, so it stands for a length of 0.05. A
// direction of (0.03, -10, 0.03) gives 0.0018 and counts as vertical; (0.1, -10, 0) gives 0.01 and
// is walked.
constexpr float VerticalLimit = 0.0025f;
// Bytes of the smallest cell in a stream block.
constexpr u32 MinGridCellBytes = 16 + 4 + 4 + 1 + 4 + 4 + 4;

// A square number from a distance times squares per unit, truncated toward zero; -1 for
// values no grid reaches (and not-a-number).
i32 gridSquareOf(float scaled)
{
    // Written as a negated range so that not-a-number, which fails both comparisons, is turned
    // away before the cast. Truncation sends -0.4 to square 0, not to -1.
    if (!(scaled > -1.0e9f && scaled < 1.0e9f)) return -1;
    return i32(scaled);
}

// Cohen-Sutherland clipping of the segment (x0, z0) - (x1, z1) to the rectangle; false
// when it lies wholly outside.
bool clipToRectangle(float& x0, float& z0, float& x1, float& z1, float minX, float minZ, float maxX,
                     float maxZ)
{
    // With one bit per side, two bitwise tests settle the easy cases: no bit in either code means
    // both ends are inside, and a bit common to both means the segment lies wholly beyond that
    // side.
    enum : int
    {
        Inside = 0,
        Left = 1,
        Right = 2,
        Below = 4,
        Beyond = 8
    };
    // A point exactly on an edge counts as inside. So does not-a-number, which fails all four
    // comparisons; gridSquareOf later turns it into -1.
    auto code = [&](float x, float z)
    {
        int c = Inside;
        if (x < minX) c |= Left;
        if (x > maxX) c |= Right;
        if (z < minZ) c |= Below;
        if (z > maxZ) c |= Beyond;
        return c;
    };
    int c0 = code(x0, z0), c1 = code(x1, z1);
    // Each round moves one end onto one side. The bound stops rounding errors from keeping an end
    // outside forever; the segment then counts as missing the rectangle.
    for (int round = 0; round < 8; ++round)
    {
        if (!(c0 | c1)) return true;
        if (c0 & c1) return false;
        const int out = c0 ? c0 : c1;
        float x = 0.0f, z = 0.0f;
        // Only one end can carry the chosen bit, because a shared bit has already returned, so the
        // divisor is not zero. In a rectangle from 0 to 10, the segment (-5, 0) to (5, 10) has
        // Left set at its start, and z = 0 + 10 * 5 / 10 moves that end to (0, 5).
        if (out & Beyond)
        {
            x = x0 + (x1 - x0) * (maxZ - z0) / (z1 - z0);
            z = maxZ;
        }
        else if (out & Below)
        {
            x = x0 + (x1 - x0) * (minZ - z0) / (z1 - z0);
            z = minZ;
        }
        else if (out & Right)
        {
            z = z0 + (z1 - z0) * (maxX - x0) / (x1 - x0);
            x = maxX;
        }
        else
        {
            z = z0 + (z1 - z0) * (minX - x0) / (x1 - x0);
            x = minX;
        }
        if (out == c0)
        {
            x0 = x, z0 = z;
            c0 = code(x0, z0);
        }
        else
        {
            x1 = x, z1 = z;
            c1 = code(x1, z1);
        }
    }
    return false;
}

// The squares a segment crosses in a grid of `sides` squares per side starting at
// (minX, minZ). A consistent grid walks at most about 3 x sides squares; the cap keeps a
// damaged square size from walking millions of squares outside the grid.
bool listGridSquares(const Vec3& start, const Vec3& direction, float minX, float minZ, float maxX, float maxZ,
                     float squaresPerUnit, u32 sides, bool vertical, std::vector<GridSquare>& out)
{
    out.clear();
    float x0 = start.x, z0 = start.z;
    // A vertical segment stays within its start square. It is not clipped, so callers have to drop
    // a square outside the grid.
    if (vertical)
    {
        out.push_back(
            {gridSquareOf((x0 - minX) * squaresPerUnit), gridSquareOf((z0 - minZ) * squaresPerUnit)});
        return true;
    }
    float x1 = start.x + direction.x, z1 = start.z + direction.z;
    if (!clipToRectangle(x0, z0, x1, z1, minX, minZ, maxX, maxZ)) return false;
    // The walk goes from the clipped start to the clipped end, which gives callers the squares
    // front to back.
    supercoverSquares(gridSquareOf((x0 - minX) * squaresPerUnit), gridSquareOf((z0 - minZ) * squaresPerUnit),
                      gridSquareOf((x1 - minX) * squaresPerUnit), gridSquareOf((z1 - minZ) * squaresPerUnit),
                      out, 4 * (std::size_t(sides) + 2));
    return true;
}

// The last position of the end marker in a list, or -1.
template <class T> i64 lastMarker(const std::vector<T>& list, T marker)
{
    for (std::size_t i = list.size(); i-- > 0;)
        if (list[i] == marker) return i64(i);
    return -1;
}

// A scan from a table entry must meet a marker, so no start may lie past the last one. In {4, 7,
// 65535, 2} the last marker is at 2: start 2 is an empty list and start 3 is refused. An empty
// array gives -1, which refuses any start.
template <class T>
const char* findListFault(const std::vector<u32>& table, const std::vector<T>& lists, T marker, u64 limit)
{
    const i64 last = lastMarker(lists, marker);
    for (u32 start : table)
        if (i64(start) > last) return "a square's list runs past its array";
    for (T entry : lists)
        if (entry != marker && entry >= limit) return "a list names something outside its array";
    return nullptr;
}

// Only the x extent is tested, because intersectSegment derives one scale from it and uses that on
// both axes. A grid without squares passes, as a query returns before dividing.
bool usableWidth(float minX, float maxX, u32 squares)
{
    return squares == 0 || (std::isfinite(maxX - minX) && maxX - minX > 0.0f);
}
} // namespace

// An integer walk in the manner of Bresenham, as if the line joined the centres of the end
// squares. The error starts at half of its range and grows by twice the minor extent per step;
// passing twice the major extent means a change of row. The walk from (0, 0) to (2, 1) gives (0,
// 0), (1, 0), (1, 1), (2, 1). The extents are 64-bit because two i32 values can lie further apart
// than an i32 holds.
void supercoverSquares(i32 x0, i32 z0, i32 x1, i32 z1, std::vector<GridSquare>& out, std::size_t limit)
{
    const std::size_t stop = out.size() + limit;
    const i64 dx = std::llabs(i64(x1) - x0), dz = std::llabs(i64(z1) - z0);
    const i32 xStep = x1 >= x0 ? 1 : -1, zStep = z1 >= z0 ? 1 : -1;
    i32 x = x0, z = z0;
    out.push_back({x, z});
    if (dx >= dz)
    {
        i64 error = dx, previous = dx;
        for (i64 i = 0; i < dx && out.size() < stop; ++i)
        {
            x += xStep;
            error += 2 * dz;
            if (error > 2 * dx)
            {
                z += zStep;
                error -= 2 * dx;
                // The errors before and after the row change tell which side of the corner the
                // line passes. In the second step from (0, 0) to (2, 1) they are 4 and 2; their
                // sum 6 exceeds 2 * dx = 4, so (1, 1) in the new row is added ahead of (2, 1).
                if (error + previous < 2 * dx)
                    out.push_back({x, z - zStep});
                else if (error + previous > 2 * dx)
                    out.push_back({x - xStep, z});
                else
                {
                    // From (0, 0) to (1, 1) the sum is 1 + 1 = 2 * dx, an exact corner. Listing
                    // both neighbours keeps triangles filed under either from being missed.
                    out.push_back({x, z - zStep});
                    out.push_back({x - xStep, z});
                }
            }
            out.push_back({x, z});
            previous = error;
        }
        return;
    }
    // The same walk with x and z exchanged; equal extents take the branch above.
    i64 error = dz, previous = dz;
    for (i64 i = 0; i < dz && out.size() < stop; ++i)
    {
        z += zStep;
        error += 2 * dx;
        if (error > 2 * dz)
        {
            x += xStep;
            error -= 2 * dz;
            if (error + previous < 2 * dz)
                out.push_back({x - xStep, z});
            else if (error + previous > 2 * dz)
                out.push_back({x, z - zStep});
            else
            {
                out.push_back({x - xStep, z});
                out.push_back({x, z - zStep});
            }
        }
        out.push_back({x, z});
        previous = error;
    }
}

const char* findCollisionGridFault(const CollisionGrid::Data& d)
{
    // Multiplied in 64 bits, since in 32 bits a side of 65536 would wrap to 0 and match an empty
    // table.
    if (u64(d.squaresPerSide) * d.squaresPerSide != d.squareTable.size())
        return "the square table does not hold N x N entries";
    if (!usableWidth(d.minX, d.maxX, d.squaresPerSide)) return "the area has no usable width";
    if (const char* f = findListFault<u16>(d.squareTable, d.cellLists, GridShortEnd, d.cells.size()))
        return f;
    if (d.triangles.size() % 3 != 0) return "the triangle array does not hold whole triangles";
    const u64 triangleCount = d.triangles.size() / 3;
    for (u32 v : d.triangles)
        if (v >= d.vertices.size()) return "a triangle names a vertex outside the grid";
    // Longer arrays are accepted, shorter ones are not, because testTriangle indexes both by
    // triangle number.
    if (d.faceNormals.size() < triangleCount || d.materials.size() < triangleCount)
        return "a triangle has no face normal or material";
    // Corner normals are optional: without their numbers testTriangle keeps the face normal.
    if (!d.cornerNormalIndices.empty() && d.cornerNormalIndices.size() < d.triangles.size())
        return "a triangle has no corner normals";
    for (u32 n : d.cornerNormalIndices)
        if (n >= d.cornerNormals.size()) return "a corner normal number is outside the grid";
    for (const CollisionGridCell& c : d.cells)
    {
        if (u64(c.squaresPerSide) * c.squaresPerSide != c.squareTable.size())
            return "a cell's square table does not hold M x M entries";
        if (!std::isfinite(c.squaresPerUnit)) return "a cell's square size is not a number";
        // Only the array the flag selects is checked, because queryCell reads no other.
        const char* f =
            c.shortLists
                ? findListFault<u16>(c.squareTable, c.shortTriangleLists, GridShortEnd, triangleCount)
                : findListFault<u32>(c.squareTable, c.longTriangleLists, GridLongEnd, triangleCount);
        if (f) return f;
    }
    return nullptr;
}

// The mesh ids share one pointer because ICollisionGrid derives from the other two, while
// serialization is a member object with its own address. No reference is added here.
IBase* CollisionGrid::queryInterface(u32 iid)
{
    switch (iid)
    {
    case IBase::IID:
    case ICollisionMesh::IID:
    case ICollisionGrid::IID:
        return static_cast<ICollisionGrid*>(this);
    case ISerializable::IID:
        return &serializable;
    default:
        return nullptr;
    }
}

// The data is moved in only after it passes, so a refusal leaves the current grid in use.
bool CollisionGrid::setData(Data data)
{
    if (const char* fault = findCollisionGridFault(data))
    {
        KV_LOG_ERROR << "CollisionMesh.Grid: " << fault;
        return false;
    }
    grid = std::move(data);
    return true;
}

bool CollisionGrid::read(io::Stream* stream)
{
    CollisionBlockReader in(stream);
    const u32 version = in.u32v();
    // When the read itself failed, this branch is skipped so that the reader's own reason is
    // logged further down.
    if (in.ok() && version != Version)
    {
        KV_LOG_ERROR << "CollisionMesh.Grid: version " << version << " is not " << Version;
        return false;
    }
    // Filled as a local so that a failure part way through touches nothing stored. The fields
    // carry no tags in the stream, so their order here must match write exactly.
    Data d;
    d.minX = in.f32();
    d.minZ = in.f32();
    d.maxX = in.f32();
    d.maxZ = in.f32();
    d.squaresPerSide = in.u32v();
    auto readU32s = [&in](std::vector<u32>& v)
    {
        v.resize(in.count(4));
        for (u32& x : v)
            x = in.u32v();
    };
    auto readU16s = [&in](std::vector<u16>& v)
    {
        v.resize(in.count(2));
        for (u16& x : v)
            x = in.u16v();
    };
    auto readVec3s = [&in](std::vector<Vec3>& v)
    {
        v.resize(in.count(12));
        for (Vec3& x : v)
            x = in.vec3();
    };
    readU32s(d.squareTable);
    readU16s(d.cellLists);
    readVec3s(d.vertices);
    readU32s(d.triangles);
    readVec3s(d.cornerNormals);
    readU32s(d.cornerNormalIndices);
    d.materials.resize(in.count(1));
    for (u8& m : d.materials)
        m = in.u8v();
    readVec3s(d.faceNormals);
    // The least a cell takes is 37 bytes: five floats, M, the flag byte and three counts of empty
    // arrays.
    d.cells.resize(in.count(MinGridCellBytes));
    for (CollisionGridCell& c : d.cells)
    {
        c.minX = in.f32();
        c.minZ = in.f32();
        c.maxX = in.f32();
        c.maxZ = in.f32();
        c.squaresPerUnit = in.f32();
        c.squaresPerSide = in.u32v();
        // Any byte other than 1 selects the 32-bit lists.
        c.shortLists = in.u8v() == 1;
        readU32s(c.squareTable);
        readU16s(c.shortTriangleLists);
        readU32s(c.longTriangleLists);
    }
    if (!in.ok())
    {
        KV_LOG_ERROR << "CollisionMesh.Grid: " << in.reason();
        return false;
    }
    return setData(std::move(d));
}

// Each array's count goes ahead of its elements because read sizes the array first. Both list
// arrays of a cell are written, even the one not in use, since read expects both counts.
bool CollisionGrid::write(io::Stream* stream)
{
    CollisionBlockWriter out(stream);
    auto writeU32s = [&out](const std::vector<u32>& v)
    {
        out.u32v(u32(v.size()));
        for (u32 x : v)
            out.u32v(x);
    };
    auto writeU16s = [&out](const std::vector<u16>& v)
    {
        out.u32v(u32(v.size()));
        for (u16 x : v)
            out.u16v(x);
    };
    auto writeVec3s = [&out](const std::vector<Vec3>& v)
    {
        out.u32v(u32(v.size()));
        for (const Vec3& x : v)
            out.vec3(x);
    };
    out.u32v(Version);
    out.f32(grid.minX);
    out.f32(grid.minZ);
    out.f32(grid.maxX);
    out.f32(grid.maxZ);
    out.u32v(grid.squaresPerSide);
    writeU32s(grid.squareTable);
    writeU16s(grid.cellLists);
    writeVec3s(grid.vertices);
    writeU32s(grid.triangles);
    writeVec3s(grid.cornerNormals);
    writeU32s(grid.cornerNormalIndices);
    out.u32v(u32(grid.materials.size()));
    for (u8 m : grid.materials)
        out.u8v(m);
    writeVec3s(grid.faceNormals);
    out.u32v(u32(grid.cells.size()));
    for (const CollisionGridCell& c : grid.cells)
    {
        out.f32(c.minX);
        out.f32(c.minZ);
        out.f32(c.maxX);
        out.f32(c.maxZ);
        out.f32(c.squaresPerUnit);
        out.u32v(c.squaresPerSide);
        out.u8v(c.shortLists ? 1 : 0);
        writeU32s(c.squareTable);
        writeU16s(c.shortTriangleLists);
        writeU32s(c.longTriangleLists);
    }
    return out.ok();
}

// Expects the segment in grid space. The face normal is fetched straight into outNormal, so that
// output changes even on a miss; the others are set only on a hit.
bool CollisionGrid::testTriangle(u32 triangle, const Vec3& start, const Vec3& direction, Vec3& outNormal,
                                 Vec3& outPoint, float& outExtra, float& outDepth, u32* material)
{
    const u32* corners = &grid.triangles[std::size_t(triangle) * 3];
    const Vec3 &a = grid.vertices[corners[0]], &b = grid.vertices[corners[1]], &c = grid.vertices[corners[2]];
    outNormal = grid.faceNormals[triangle];
    Vec3 point;
    float depth = 0.0f;
    if (!intersectSegmentTriangle(a, b, c, outNormal, start, start + direction, false, point, depth))
        return false;
    if (smoothNormals && !grid.cornerNormalIndices.empty())
    {
        // Barycentric coordinates of the hit along the segment (Moller-Trumbore).
        const Vec3 edge1 = b - a, edge2 = c - a;
        Vec3 p, q;
        p.cross(direction, edge2);
        const float det = edge1.dot(p);
        // Near zero the segment runs almost parallel to the triangle and the weights would be
        // unreliable, so the face normal stays.
        if (std::fabs(det) >= 1e-5f)
        {
            const float inverse = 1.0f / det;
            const Vec3 t = start - a;
            const float u = t.dot(p) * inverse;
            q.cross(t, edge1);
            const float v = direction.dot(q) * inverse;
            if (u >= 0.0f && u <= 1.0f && v >= 0.0f && u + v <= 1.0f)
            {
                // The second corner weighs u, the third v and the first the rest: u = v = 0.25
                // gives 0.5, 0.25, 0.25. Blending changes the length, hence the normalize.
                const u32* n = &grid.cornerNormalIndices[std::size_t(triangle) * 3];
                Vec3 smooth = grid.cornerNormals[n[0]] * (1.0f - u - v) + grid.cornerNormals[n[1]] * u +
                              grid.cornerNormals[n[2]] * v;
                smooth.normalize();
                outNormal = smooth;
            }
        }
    }
    if (material) *material = grid.materials[triangle];
    // Uses the normal just chosen, so smoothing affects this value too.
    outExtra = direction.dot(outNormal);
    outDepth = depth;
    outPoint = point;
    return true;
}

// Receives the whole segment in grid space, not just the part inside the top square, and clips it
// to the cell's own area.
bool CollisionGrid::queryCell(const CollisionGridCell& cell, const Vec3& start, const Vec3& direction,
                              Vec3& outNormal, Vec3& outPoint, float& outExtra, float& outDepth,
                              u32* material)
{
    const bool vertical = direction.x * direction.x + direction.z * direction.z <= VerticalLimit;
    // listGridSquares does not clip vertical segments, so the area is tested here. Leaving out the
    // upper edges gives a start on an edge shared by two cells to only one of them.
    if (vertical &&
        !(start.x >= cell.minX && start.x < cell.maxX && start.z >= cell.minZ && start.z < cell.maxZ))
        return false;
    std::vector<GridSquare> squares;
    if (!listGridSquares(start, direction, cell.minX, cell.minZ, cell.maxX, cell.maxZ, cell.squaresPerUnit,
                         cell.squaresPerSide, vertical, squares))
        return false;
    const i64 m = cell.squaresPerSide;
    for (const GridSquare& s : squares)
    {
        if (s.x < 0 || s.z < 0 || s.x >= m || s.z >= m) continue;
        // The table is ordered by x first: with M = 4, square (2, 3) is entry 4 * 2 + 3 = 11.
        const u32 first = cell.squareTable[std::size_t(m * s.x + s.z)];
        if (cell.shortLists)
        {
            // The first hit in list order ends the query, so that order decides between triangles
            // sharing a square.
            for (std::size_t i = first; cell.shortTriangleLists[i] != GridShortEnd; ++i)
                if (testTriangle(cell.shortTriangleLists[i], start, direction, outNormal, outPoint, outExtra,
                                 outDepth, material))
                    return true;
        }
        else
        {
            for (std::size_t i = first; cell.longTriangleLists[i] != GridLongEnd; ++i)
                if (testTriangle(cell.longTriangleLists[i], start, direction, outNormal, outPoint, outExtra,
                                 outDepth, material))
                    return true;
        }
    }
    return false;
}

bool CollisionGrid::intersectSegment(bool, const Mat4& transform, const Vec3& start, const Vec3& direction,
                                     Vec3& outNormal, Vec3& outPoint, float& outExtra, float& outDepth,
                                     u32* material)
{
    const u32 n = grid.squaresPerSide;
    // Covers a grid that was never filled, and keeps the division below away from a width that was
    // not checked.
    if (n == 0) return false;
    const Vec3 translation = transform.rows[3].xyz();
    const Vec3 local = start - translation;
    const float squaresPerUnit = float(n) / (grid.maxX - grid.minX);
    const bool vertical = direction.x * direction.x + direction.z * direction.z <= VerticalLimit;
    std::vector<GridSquare> squares;
    if (!listGridSquares(local, direction, grid.minX, grid.minZ, grid.maxX, grid.maxZ, squaresPerUnit, n,
                         vertical, squares))
        return false;
    for (const GridSquare& s : squares)
    {
        // An end clipped to the far edge gives square N, one past the last: with 16 squares over a
        // width of 128, offset 128 * 0.125 = 16. Such squares must be skipped before the table is
        // indexed.
        if (s.x < 0 || s.z < 0 || s.x >= i64(n) || s.z >= i64(n)) continue;
        for (std::size_t i = grid.squareTable[std::size_t(i64(n) * s.x + s.z)];
             grid.cellLists[i] != GridShortEnd; ++i)
            if (queryCell(grid.cells[grid.cellLists[i]], local, direction, outNormal, outPoint, outExtra,
                          outDepth, material))
            {
                // The hit is in grid space and only needs moving back; a translation leaves the
                // normal, outExtra and depth as they are.
                outPoint += translation;
                return true;
            }
    }
    return false;
}
} // namespace vesk::tyr3::geom
