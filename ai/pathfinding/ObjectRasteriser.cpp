/*
 * Cuts an object's collision triangles into line segments and draws these into the shared cell
 * layer and, if asked, into an image of the object. rasteriseObject copies the geometry, chooses
 * between cutting by the AI mesh and cutting by height, and sends the segments through local
 * helpers that draw in both places. For objects drawn without a brush it then clears passages at
 * their cover polygons, which has to come after the walls are set. The geometry functions work in
 * object-local space; the transform is applied just before a segment enters the cell layer. The
 * caller owns the cell layer and the surface list, and both must outlive the rasteriser.
 */
#include "ai/pathfinding/ObjectRasteriser.h"

#include "ai/AiMeshFile.h"
#include "ai/AiCoverInstance.h"
#include "ai/AiUnit.h"
#include "ai/CoverPlugIn.h"
#include "ai/pathfinding/AiMeshManager.h"
#include "ai/pathfinding/SearchGrid.h"
#include "ai/pathfinding/SearchMapFiles.h"
#include "foundation/Log.h"
#include "foundation/PathRules.h"
#include "world/GeometryContracts.h"
#include "world/IObject.h"
#include "world/IObjectTemplate.h"
#include "world/ObjectGeometry.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

namespace vesk::tyr3::ai
{
namespace
{
constexpr f32 Epsilon = 1.1920929e-7f;

Vec3 crossOf(const Vec3& a, const Vec3& b)
{
    Vec3 r;
    r.cross(a, b);
    return r;
}

// A square byte image placed at the object's box minimum.
struct ObjectImage
{
    ByteImage image;
    f32 originX = 0.0f;
    f32 originZ = 0.0f;
    bool enabled = false;

    // The object-local segment, clipped to the image.
    void draw(const Vec3& p, const Vec3& q, i32 value)
    {
        if (!enabled) return;
        // The image starts at the box minimum, one pixel per local unit: with originX = -3, a
        // local x of 2 falls in column 5.
        f32 x0 = p.x - originX, z0 = p.z - originZ, x1 = q.x - originX, z1 = q.z - originZ;
        const f32 side = f32(image.width);
        if (!clipSegment(x0, z0, x1, z1, 0.0f, 0.0f, side, side)) return;
        image.value = value;
        drawLine(image, i32(x0), i32(z0), i32(x1), i32(z1), LineThin);
    }
};

// The triangles of a mesh, with its vertex numbers checked.
std::optional<std::vector<TriangleRecord>> meshTriangles(geom::ICollisionMeshData& mesh, const std::string& name)
{
    const std::optional<std::vector<AiMeshTriangle>> corners = aiMeshTriangles(mesh, name);
    // An empty optional means the mesh was refused; rasteriseObject treats it like a mesh without
    // triangles.
    if (!corners) return std::nullopt;
    std::vector<TriangleRecord> out;
    out.reserve(corners->size());
    for (const AiMeshTriangle& t : *corners)
        out.push_back(makeTriangleRecord(t.corners[0], t.corners[1], t.corners[2]));
    return out;
}

std::string objectLabel(world::IObject* object)
{
    world::IObjectTemplate* t = object->getTemplate();
    // Objects of one template share its name, and so share one image file name; an object without
    // a template uses its own name.
    return t ? t->getName() : object->getName();
}
} // namespace

bool coverPolygonsOf(world::IObject* object, std::vector<CoverPolygon>& out)
{
    AiUnit* unit = AiUnit::of(object);
    auto* cover = unit ? dynamic_cast<AiCoverInstance*>(unit->getInstance(AiPlugInType::Cover)) : nullptr;
    // The plug-in's shape must be built before the faces are read; until then the object counts as
    // having no cover.
    if (!cover || !cover->getPlugIn() || !cover->getPlugIn()->isShapeBuilt()) return false;
    for (u32 i = 0, n = cover->getFaceCount(); i < n; ++i)
    {
        CoverPolygon polygon{{}, cover->getFaceNormal(i), cover->getFaceCentre(i)};
        for (u32 k = 0, m = cover->getFaceVertexCount(i); k < m; ++k)
            polygon.vertices.push_back(cover->getFaceVertex(i, k));
        out.push_back(std::move(polygon));
    }
    // Faces are appended and the answer looks at the whole list, so pass an empty one for the
    // result to speak of this object alone.
    return !out.empty();
}

TriangleRecord makeTriangleRecord(const Vec3& a, const Vec3& b, const Vec3& c)
{
    TriangleRecord t{a, b, c, crossOf(c - a, b - a), 0.0f};
    const f32 len2 = t.n.lengthSquared();
    // A triangle without area gets a zero normal. Its cross product with another normal is then
    // zero too, so triangleTriangleSegment rejects it at its first length test.
    if (len2 < Epsilon)
        t.n = Vec3(0.0f, 0.0f, 0.0f);
    else if (std::fabs(len2 - 1.0f) >= Epsilon)
        t.n *= 1.0f / std::sqrt(len2);
    // Chosen so that n . p + d = 0 for points p on the plane; triangleTriangleSegment solves with
    // this form.
    t.d = -t.n.dot(a);
    return t;
}

bool cutSegmentAt(const Vec3& a, const Vec3& b, f32 h, Vec3& point)
{
    if ((a.y < h && b.y < h) || (a.y > h && b.y > h) || a.y == b.y) return false;
    // Measuring from the lower end makes the result independent of the edge's direction, so two
    // triangles that share an edge get the same point. With ends at y = 0 and y = 4 and h = 1, the
    // point lies a quarter of the way up.
    const Vec3& lower = a.y < b.y ? a : b;
    const Vec3& upper = a.y < b.y ? b : a;
    point = lower + (upper - lower) * ((h - lower.y) / (upper.y - lower.y));
    return true;
}

bool cutTriangleAt(const TriangleRecord& t, f32 h, Vec3& p, Vec3& q)
{
    const Vec3* corners[3] = {&t.a, &t.b, &t.c};
    i32 found = 0;
    // The loop ends at the second cut, since p and q are all there is to fill; with fewer than two
    // the triangle gives no segment.
    for (i32 e = 0; e < 3 && found < 2; ++e)
    {
        Vec3 point;
        if (!cutSegmentAt(*corners[e], *corners[(e + 1) % 3], h, point)) continue;
        (found == 0 ? p : q) = point;
        ++found;
    }
    return found == 2;
}

namespace
{
// The interval of the triangle on the line o + dir t.
bool lineInterval(const TriangleRecord& t, const Vec3& o, const Vec3& dir, f32& t0, f32& t1)
{
    const Vec3* corners[3] = {&t.a, &t.b, &t.c};
    Vec3 m[3];
    f32 constant[3];
    for (i32 k = 0; k < 3; ++k)
    {
        // With n = (c - a) x (b - a), the vector n x edge lies in the triangle's plane and points
        // outwards, so a positive m . x + constant means x is beyond that edge. For a = (0,0,0), b
        // = (1,0,0), c = (0,0,1), n is (0,1,0) and the vector for ab is (0,0,-1), away from c.
        m[k] = crossOf(t.n, *corners[(k + 1) % 3] - *corners[k]);
        constant[k] = -m[k].dot(*corners[k]);
    }
    f32 accepted[3];
    i32 count = 0;
    for (i32 k = 0; k < 3; ++k)
    {
        const f32 denominator = m[k].dot(dir);
        // An edge parallel to the line has no single crossing; the other two edges then set the
        // interval.
        if (std::fabs(denominator) < 1e-6f) continue;
        const f32 s = -(m[k].dot(o) + constant[k]) / denominator;
        const Vec3 x = o + dir * s;
        bool inside = true;
        // Edge k is left out of its own test: x lies on it by construction, and rounding could put
        // it just outside.
        for (i32 j = 0; j < 3; ++j)
            if (j != k && m[j].dot(x) + constant[j] > 0.0f) inside = false;
        if (inside) accepted[count++] = s;
    }
    if (count < 2) return false;
    // At most three values: ascending by swaps.
    if (accepted[0] > accepted[1]) std::swap(accepted[0], accepted[1]);
    // Three crossings arise when the line passes through a corner, which two edges both report.
    // Sorting and taking the first and last value keeps the true extent.
    if (count == 3)
    {
        if (accepted[1] > accepted[2]) std::swap(accepted[1], accepted[2]);
        if (accepted[0] > accepted[1]) std::swap(accepted[0], accepted[1]);
    }
    t0 = accepted[0];
    t1 = accepted[count - 1];
    return true;
}
} // namespace

bool triangleTriangleSegment(const TriangleRecord& t, const TriangleRecord& m, Vec3& p, Vec3& q)
{
    Vec3 dir = crossOf(t.n, m.n);
    const f32 len = dir.length();
    // For unit normals this length is the sine of the angle between the planes, so planes within
    // about 0.06 degrees of parallel count as parallel. Triangles in the same plane are rejected
    // here too.
    if (len < 0.001f) return false;
    dir *= 1.0f / len;
    // A point of the common line: the largest axis of dir set to 0, the other two solved.
    const f32 ax = std::fabs(dir.x), ay = std::fabs(dir.y), az = std::fabs(dir.z);
    // det below equals, up to its sign, the component of the undivided cross product along this
    // axis. Taking the largest keeps the divisor as far from zero as possible.
    const i32 axis = (ax >= ay && ax >= az) ? 0 : (ay >= az ? 1 : 2);
    const i32 u = axis == 0 ? 1 : 0;
    const i32 v = axis == 2 ? 1 : 2;
    const f32 det = t.n[u] * m.n[v] - t.n[v] * m.n[u];
    if (std::fabs(det) < 1e-12f) return false;
    Vec3 o(0.0f, 0.0f, 0.0f);
    o[u] = (-t.d * m.n[v] + m.d * t.n[v]) / det;
    o[v] = (-m.d * t.n[u] + t.d * m.n[u]) / det;
    f32 t0 = 0, t1 = 0, m0 = 0, m1 = 0;
    if (!lineInterval(t, o, dir, t0, t1) || !lineInterval(m, o, dir, m0, m1)) return false;
    // Both intervals are measured along the same o and dir, so they compare directly. Triangles
    // that only touch pass this test and give a segment of zero length.
    if (t0 > m1 || m0 > t1) return false;
    p = o + dir * std::max(t0, m0);
    q = o + dir * std::min(t1, m1);
    return true;
}

i32 objectImageSide(f32 extentX, f32 extentZ)
{
    // Gives the exponent of the smallest power of two strictly above the extent: 4 and 5 both give
    // 3, a side of 8. Extents below 1 count as 1, a side of 2. Infinite, NaN or huge extents give
    // 31, which the return below holds at 2^30 so that the shift stays within i32.
    const auto bits = [](f32 extent) {
        const f32 e = std::max(extent, 1.0f);
        if (!std::isfinite(e) || e >= 1073741824.0f) return 31;
        return i32(std::floor(std::log2(e))) + 1;
    };
    const i32 k = std::max(bits(extentX), bits(extentZ));
    return k >= 31 ? i32(1) << 30 : i32(1) << k;
}

bool clipSegment(f32& x0, f32& z0, f32& x1, f32& z1, f32 minX, f32 minZ, f32 maxX, f32 maxZ)
{
    // Infinite or NaN ends would spoil the comparisons below and could not be converted to cell
    // numbers afterwards.
    if (!std::isfinite(x0) || !std::isfinite(z0) || !std::isfinite(x1) || !std::isfinite(z1)) return false;
    // Doubles: far ends must not lose the cells near the rectangle.
    const f64 sx = x0, sz = z0, dx = f64(x1) - sx, dz = f64(z1) - sz;
    f64 lo = 0.0, hi = 1.0;
    // Parametric clipping: the segment is start + t * (dx, dz), and each side of the rectangle
    // demands p * t <= q. A negative p means entering at q / p, a positive one leaving there. From
    // (-10, 5) to (30, 5) in a rectangle from 0 to 20, t runs from 0.25 to 0.75, leaving x = 0 to
    // x = 20.
    const f64 p[4] = {-dx, dx, -dz, dz};
    const f64 q[4] = {sx - minX, maxX - sx, sz - minZ, maxZ - sz};
    for (i32 i = 0; i < 4; ++i)
    {
        // Parallel to this side: the segment is either wholly outside it or not limited by it.
        if (p[i] == 0.0)
        {
            if (q[i] < 0.0) return false;
            continue;
        }
        const f64 r = q[i] / p[i];
        if (p[i] < 0.0)
            lo = std::max(lo, r);
        else
            hi = std::min(hi, r);
        if (lo > hi) return false;
    }
    // The arguments are written only on success; a rejected segment leaves the caller's values
    // alone.
    x0 = f32(sx + dx * lo);
    z0 = f32(sz + dz * lo);
    x1 = f32(sx + dx * hi);
    z1 = f32(sz + dz * hi);
    return true;
}

ObjectRasteriser::ObjectRasteriser(u32 stepBits, BitImage& cells, std::vector<world::IObject*>& surfaces)
    : steps(stepBits), objectCells(cells), surfaceObjects(surfaces)
{
}

void ObjectRasteriser::rasteriseSegment(const Vec3& a, const Vec3& b, const BitImage* brush, i32 value)
{
    const f32 sizeX = f32(objectCells.getWidth());
    const f32 sizeZ = f32(objectCells.getHeight());
    // Only the part that can reach the map is walked.
    const f32 margin = 2.0f + (brush ? f32(std::max(brush->getWidth(), brush->getHeight())) : 0.0f);
    f32 x0 = a.x, z0 = a.z, x1 = b.x, z1 = b.z;
    if (!clipSegment(x0, z0, x1, z1, -margin, -margin, sizeX + margin, sizeZ + margin)) return;
    // Rounds to the nearest cell except from the last cell on, where rounding up would leave the
    // map: at width 100, 98.6 becomes 99 and 99.6 stays 99.
    const auto cellX = [&](f32 x) { return x < sizeX - 1.0f ? i32(x + 0.5f) : i32(x); };
    const auto cellZ = [&](f32 z) { return z < sizeZ - 1.0f ? i32(z + 0.5f) : i32(z); };
    BitDrawer drawer{&objectCells, brush, value != 0};
    drawLine(drawer, cellX(x0), cellZ(z0), cellX(x1), cellZ(z1), LineThin);
}

void ObjectRasteriser::rasteriseObject(world::IObject* object, const BitImage* brush, const f32* sliceHeights,
                                       i32 sliceCount)
{
    auto* mesh = queryInterfaceAs<geom::ICollisionMeshData>(world::findObjectGeometryInterfaceB(object));
    if (!mesh) return;
    const std::string label = objectLabel(object);
    std::optional<std::vector<TriangleRecord>> triangles;
    std::vector<Vec3> vertices;
    {
        // The detail level belongs to the mesh, which others may be using, so it is switched only
        // for this block and put back at the end. Triangles and vertices are copied meanwhile, and
        // the returns for unusable geometry wait until after the block.
        const i32 previousLod = mesh->getCollisionLod();
        const i32 lods = mesh->getCollisionLodCount();
        if (lods > 0) mesh->setCollisionLod(lods - 1);
        const u32 vertexCount = mesh->getVertexCount();
        if (vertexCount > 0 && mesh->getFaceCount() > 0)
        {
            triangles = meshTriangles(*mesh, label);
            const geom::CollisionVertex* v = mesh->getVertices();
            for (u32 i = 0; i < vertexCount; ++i)
                vertices.push_back(v[i].position());
        }
        if (lods > 0) mesh->setCollisionLod(previousLod);
    }
    if (!triangles || triangles->empty() || vertices.empty()) return;

    const Mat4* transform = object->getAbsoluteMatrix();
    if (!transform) return;
    const Vec3 position = transform->rows[3].xyz();
    // Written as a negated range test so that a NaN position is refused as well. The object's
    // origin decides: with its origin off the map an object draws nothing and is not collected for
    // triangle removal.
    if (!(position.x >= 0.0f && position.z >= 0.0f && position.x < f32(objectCells.getWidth()) &&
          position.z < f32(objectCells.getHeight())))
        return;

    std::optional<std::vector<TriangleRecord>> aiTriangles;
    if (IAiMeshManager* meshes = aiMeshManager())
    {
        auto* geometry = queryInterfaceAs<geom::IGeometry>(world::findObjectGeometry(object, nullptr));
        if (geom::ICollisionMeshData* aiMesh = geometry ? meshes->getAIMeshForGeometry(geometry) : nullptr)
            aiTriangles = meshTriangles(*aiMesh, label + " (AI mesh)");
    }
    // An AI mesh that was refused or has no triangles falls back to the slice heights.
    const bool withAiMesh = aiTriangles && !aiTriangles->empty();

    // The box covers the vertices of the last detail level, in local space. It sets the image's
    // origin and size and the bottom from which slice heights are measured.
    Vec3 boxMin = vertices[0], boxMax = vertices[0];
    for (const Vec3& v : vertices)
        for (i32 i = 0; i < 3; ++i)
        {
            boxMin[i] = std::min(boxMin[i], v[i]);
            boxMax[i] = std::max(boxMax[i], v[i]);
        }
    ObjectImage image;
    image.originX = boxMin.x;
    image.originZ = boxMin.z;
    if (steps & GenerationStep::ObjectImages)
    {
        const i32 side = objectImageSide(boxMax.x - boxMin.x, boxMax.z - boxMin.z);
        if (side > MaxObjectImageSide)
            KV_LOG_AT(LogWarning) << "Object image of " << label << " skipped: it would be " << side << " wide (at most "
                                  << MaxObjectImageSide << ")";
        else
        {
            image.image = ByteImage(side, side);
            image.enabled = true;
        }
    }

    const bool drawCells = (steps & GenerationStep::Objects) != 0;
    const auto toWorld = [&](const Vec3& local) {
        Vec3 out;
        transform->transformPoint(local, out);
        return out;
    };
    // Sends one local segment to both targets: the image takes it as it is, with 127 for set and 0
    // for clear, and the cell layer takes it in world space with the brush.
    const auto emit = [&](const Vec3& p, const Vec3& q, const BitImage* withBrush, i32 value) {
        image.draw(p, q, value > 0 ? 127 : 0);
        if (drawCells) rasteriseSegment(toWorld(p), toWorld(q), withBrush, value);
    };
    const auto slice = [&](const TriangleRecord& t, f32 h, Vec3& p, Vec3& q) {
        // Moves the triangle so that the box bottom is height 0, then moves the cut back: with a
        // bottom at y = -2, a height of 1.5 cuts at local y = -0.5. d is not adjusted for the
        // shift, so this record suits cutTriangleAt, which reads the corners alone, and no plane
        // test.
        const TriangleRecord relative{t.a - boxMin, t.b - boxMin, t.c - boxMin, t.n, t.d};
        if (!cutTriangleAt(relative, h, p, q)) return false;
        p += boxMin;
        q += boxMin;
        return true;
    };

    for (const TriangleRecord& t : *triangles)
    {
        Vec3 p, q;
        if (withAiMesh)
        {
            // Both meshes are compared in local space without a transform between them, so the AI
            // mesh has to share the visible mesh's origin and axes.
            for (const TriangleRecord& m : *aiTriangles)
                if (triangleTriangleSegment(t, m, p, q)) emit(p, q, brush, 1);
        }
        else
        {
            for (i32 s = 0; s < sliceCount; ++s)
                if (slice(t, sliceHeights[s], p, q)) emit(p, q, brush, 1);
        }
    }

    // Passages through deferred structures along their cover polygons.
    std::vector<CoverPolygon> polygons;
    // Runs after the walls are drawn, since clearing first would let the walls close the passages
    // again.
    if (!brush && coverPolygonsOf(object, polygons))
        for (const CoverPolygon& polygon : polygons)
        {
            const std::vector<Vec3>& q = polygon.vertices;
            const Vec3& n = polygon.normal;
            std::vector<TriangleRecord> fan;
            // Splits the polygon into triangles around its first vertex: five vertices give three
            // triangles. This covers the polygon exactly only if it is convex. Fewer than three
            // vertices give none.
            for (size_t k = 2; k < q.size(); ++k)
                fan.push_back(TriangleRecord{q[0], q[k - 1], q[k], n, -n.dot(q[0])});
            if (withAiMesh)
            {
                for (const TriangleRecord& m : *aiTriangles)
                    for (const TriangleRecord& f : fan)
                    {
                        Vec3 p, r;
                        if (!drawCells || !triangleTriangleSegment(m, f, p, r)) continue;
                        const Vec3& c = polygon.coverPoint;
                        // Where the AI mesh crosses the cover polygon, a line is cleared through
                        // the cover point from one normal length behind to one in front: a point
                        // at x = 4 with normal (1, 0, 0) clears from x = 3 to x = 5.
                        image.draw(c - n, c + n, 0);
                        Vec3 worldNormal;
                        // The normal is a direction, so it is rotated without the object's
                        // translation, unlike the cover point.
                        transform->rotateVector(n, worldNormal);
                        const Vec3 worldPoint = toWorld(c);
                        rasteriseSegment(worldPoint - worldNormal, worldPoint + worldNormal, nullptr, 0);
                    }
            }
            else
            {
                for (i32 s = 0; s < sliceCount; ++s)
                    for (const TriangleRecord& f : fan)
                    {
                        Vec3 p, r;
                        // Without an AI mesh the passage is the slice itself: the line where the
                        // polygon meets each height is cleared.
                        if (slice(f, sliceHeights[s], p, r)) emit(p, r, nullptr, 0);
                    }
            }
        }

    if (image.enabled)
    {
        // The label becomes part of a file path, so a name that is not a proper relative path is
        // logged and the image dropped.
        if (const PathFault fault = findRelativePathFault(label); fault != PathFault::None)
            KV_LOG_AT(LogWarning) << "Object image of \"" << label << "\" not written: its name " << pathFaultText(fault);
        else
            writeBytesFile("ObjectImages/" + label + "8BitPow2.raw", image.image.pixels);
    }
    // Stores the bare pointer without taking a reference, so the object has to live until the list
    // has been used.
    if (steps & GenerationStep::TriangleRemoval) surfaceObjects.push_back(object);
}
} // namespace vesk::tyr3::ai
