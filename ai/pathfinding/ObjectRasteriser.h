// Turns world objects into blocked cells for search-map generation. An object's collision
// mesh (its last level of detail) is cut by its AI mesh ("<mesh>_a1", through the AI mesh
// manager) or, without one, by horizontal planes at the slice heights above the bottom of
// its box; every cut is a segment, drawn through the object's transform into the object
// cell layer and, object-local, into a square object image that can be written to
// "ObjectImages/" + template + "8BitPow2.raw".
//
//   ObjectRasteriser r(steps, objectCells, surfaceObjects);
//   r.rasteriseObject(object, &brush, sliceHeights, 2);
//
// Main thread only.
#pragma once

#include "ai/pathfinding/Raster.h"
#include "foundation/MathTypes.h"

#include <vector>

namespace vesk::tyr3::world
{
class IObject;
}

namespace vesk::tyr3::ai
{
// Generation step bits.
namespace GenerationStep
{
constexpr u32 Landscape = 1;
constexpr u32 Flooding = 2;
constexpr u32 Objects = 4;
constexpr u32 TriangleRemoval = 8;
constexpr u32 ObjectImages = 16;
} // namespace GenerationStep

// A triangle with its unit normal n and plane constant d = -(n . a).
struct TriangleRecord
{
    Vec3 a, b, c;
    Vec3 n;
    f32 d = 0.0f;
};
// The normal is (c - a) x (b - a), normalised (zero for a degenerate triangle).
TriangleRecord makeTriangleRecord(const Vec3& a, const Vec3& b, const Vec3& c);
// The point of segment ab at height h; none when both ends lie on one side or a.y = b.y.
bool cutSegmentAt(const Vec3& a, const Vec3& b, f32 h, Vec3& point);
// The segment where the plane y = h cuts the triangle (edges ab, bc, ca in order).
bool cutTriangleAt(const TriangleRecord& t, f32 h, Vec3& p, Vec3& q);
// The segment two triangles share; none for parallel planes or disjoint intervals.
bool triangleTriangleSegment(const TriangleRecord& t, const TriangleRecord& m, Vec3& p, Vec3& q);

// The side of an object image: the smallest power of two above both extents, at least 2.
i32 objectImageSide(f32 extentX, f32 extentZ);
// Larger objects get no image (logged).
constexpr i32 MaxObjectImageSide = 1024;

// A cover polygon of an object (object-local): its vertices, plane normal and cover point.
struct CoverPolygon
{
    std::vector<Vec3> vertices;
    Vec3 normal;
    Vec3 coverPoint;
};
// The cover polygons of an object, from the Cover instance of its AI part: the faces of its
// polygon geometry with the normals and centres (the cover points) its template learned;
// false for an object without a cover shape.
bool coverPolygonsOf(world::IObject* object, std::vector<CoverPolygon>& out);

class ObjectRasteriser
{
public:
    // objectCells covers the map (sizeX by sizeZ); surfaceObjects collects the objects for
    // the triangle-removal step.
    ObjectRasteriser(u32 steps, BitImage& objectCells, std::vector<world::IObject*>& surfaceObjects);

    // brush may be null (no brush: the deferred structures, which also get their cover
    // passages carved).
    void rasteriseObject(world::IObject* object, const BitImage* brush, const f32* sliceHeights, i32 sliceCount);

    // The world segment into the cell layer: ends rounded to cells, value 1 sets, 0 clears.
    void rasteriseSegment(const Vec3& a, const Vec3& b, const BitImage* brush, i32 value);

private:
    u32 steps;
    BitImage& objectCells;
    std::vector<world::IObject*>& surfaceObjects;
};

// Clips the segment to the rectangle [minX, maxX] x [minZ, maxZ]; false when nothing is
// left.
bool clipSegment(f32& x0, f32& z0, f32& x1, f32& z1, f32 minX, f32 minZ, f32 maxX, f32 maxZ);
} // namespace vesk::tyr3::ai
