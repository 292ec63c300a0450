// Fuzz target of the collision stream blocks: the input is what a mesh file holds for one
// collision or portal mesh, a u32 class id followed by the object's block. Only the three
// collision classes are accepted (as a mesh reader accepts them); a block that reads is
// queried with a few segments and written back. When KV_FUZZ_SEED_DIR is set, valid
// blocks of each class are written there first, to start a corpus anew.
#include "geom/collision/CollisionGrid.h"
#include "geom/collision/CollisionMeshSimple.h"
#include "geom/collision/CollisionStream.h"
#include "geom/collision/PortalMesh.h"
#include "io/MemoryStream.h"

#include "foundation/ByteOrder.h"
#include "foundation/Log.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

using namespace vesk::tyr3;
using namespace vesk::tyr3::geom;

namespace
{
void quietLog(i32, const std::string&, const std::string&, i32, const std::string&, const std::string&,
              const std::string&)
{
}

// The length is passed explicitly because a block may hold zero bytes, which would end a plain C
// string early.
std::string bytesOf(io::MemoryStream* s)
{
    return std::string(reinterpret_cast<const char*>(s->getBuffer()), s->getSize());
}

// Little-endian, as the readLE32 in LLVMFuzzerTestOneInput expects; each seed starts with it so
// that the switch there reaches the right reader.
std::string classId(u32 id)
{
    u8 b[4];
    writeLE32(b, id);
    return std::string(reinterpret_cast<const char*>(b), 4);
}

// Tries each start with each direction, 16 calls in all, with fresh outputs for each. The results
// are dropped: a damaged block that still reads may answer anything, so the queries only have to
// finish.
void query(ICollisionMesh& mesh)
{
    const Vec3 starts[] = {{0.2f, 5, 0.3f}, {-3, 8, 5.5f}, {1.0f, 1, 0.2f}, {7, 2, 7}};
    const Vec3 directions[] = {{0, -10, 0}, {6, -16, 1}, {0.01f, -2, 0}, {-20, -1, 3}};
    for (const Vec3& s : starts)
        for (const Vec3& d : directions)
        {
            Vec3 normal, point;
            float extra = 0.0f, depth = 0.0f;
            u32 material = 0;
            mesh.intersectSegment(false, Mat4::identity(), s, d, normal, point, extra, depth, &material);
        }
}

void queryPortal(PortalMesh& mesh)
{
    // Both calls share these outputs, so the second starts with what the first left in them.
    // Between them the calls pass both values of the last flag.
    u32 polygon = 0;
    Vec3 normal, point;
    float depth = 0.0f;
    mesh.intersectSegment(polygon, normal, point, depth, Mat4::identity(), Vec3(0.2f, 5, 0.3f),
                          Vec3(0.2f, -5, 0.3f), true);
    mesh.intersectSegment(polygon, normal, point, depth, Mat4::identity(), Vec3(-4, 1, 2), Vec3(9, 0, 3),
                          false);
    // Asks for the last vertex of each polygon, the index nearest the end of its list. A polygon
    // without vertices is skipped, since its count minus 1 would name no vertex.
    for (u32 p = 0; p < mesh.getPolygonCount(); ++p)
        if (mesh.getPolygonVertexCount(p) > 0) mesh.getPolygonVertex(p, mesh.getPolygonVertexCount(p) - 1);
}

// The RefPtr holds the object across the early return, so a block that does not read is dropped
// before any query or write touches it.
template <class T> void readAndUse(io::MemoryStream* in)
{
    RefPtr<T> mesh(new T);
    if (!mesh->read(in)) return;
    // The choice must be made at compile time: PortalMesh has an intersectSegment with other
    // parameters, and a plain if would have to compile both branches for every T.
    if constexpr (std::is_same_v<T, PortalMesh>)
        queryPortal(*mesh);
    else
        query(*mesh);
    // Writing comes after the queries, so it also covers whatever state they leave in the mesh.
    // The bytes written are not compared with the input.
    RefPtr<io::MemoryStream> out(io::newMemoryStream());
    mesh->write(out.get());
}

// Seeds: a unit cube of CollisionMesh.Simple (a root leaf with its 12 faces), portal
// meshes with and without a stored tree, and a small two-cell grid.
std::string cubeSeed()
{
    RefPtr<io::MemoryStream> s(io::newMemoryStream());
    CollisionBlockWriter w(s.get());
    w.u32v(5);
    w.u32v(8);
    // The bits of i choose the corner: 4 for x, 2 for y, 1 for z. So i = 5 gives (0.5, -0.5, 0.5).
    // The face table below relies on this numbering.
    for (u32 i = 0; i < 8; ++i)
    {
        w.vec3(Vec3((i & 4) ? 0.5f : -0.5f, (i & 2) ? 0.5f : -0.5f, (i & 1) ? 0.5f : -0.5f));
        w.u32v(i);
    }
    // Two triangles for each side of the cube. The first pair uses corners 0 to 3, which lack bit
    // 4 and so lie at x = -0.5; the fourth pair uses 2, 3, 6 and 7, at y = 0.5.
    const u32 faces[12][3] = {{0, 3, 1}, {0, 2, 3}, {4, 5, 7}, {4, 7, 6}, {0, 1, 5}, {0, 5, 4},
                              {2, 7, 3}, {2, 6, 7}, {0, 6, 2}, {0, 4, 6}, {1, 3, 7}, {1, 7, 5}};
    w.u32v(12);
    for (const auto& f : faces)
    {
        for (u32 v : f)
            w.u16v(u16(v));
        w.u16v(0);
    }
    w.u32v(12);
    w.u32v(0);
    w.u32v(12);
    for (u32 i = 0; i < 12; ++i)
    {
        const Vec3 normals[6] = {{-1, 0, 0}, {1, 0, 0}, {0, 0, -1}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}};
        w.vec3(normals[i / 2]);
        w.u32v(0);
        for (u32 v : faces[i])
            w.u32v(v);
        // Faces 6 and 7, the pair at y = 0.5, get 7 and the other ten get 1, so the block holds
        // two different values here.
        w.u32v(i / 2 == 3 ? 7 : 1);
    }
    w.vec3(Vec3());
    w.vec3(Vec3());
    w.u32v(12);
    for (u32 i = 0; i < 12; ++i)
        w.u32v(i);
    w.u8v(0);
    w.u8v(0);
    return classId(CollisionMeshSimpleClassId) + bytesOf(s.get());
}

std::string portalSeed(bool withTree)
{
    std::vector<std::vector<Vec3>> polygons;
    // Twelve unit squares stacked at y = 0 to 11, then a triangle standing in the plane z = 0 that
    // crosses the lowest of them. The triangle also gives the list polygons of different vertex
    // counts.
    for (int i = 0; i < 12; ++i)
        polygons.push_back({{0, float(i), 1}, {0, float(i), 0}, {1, float(i), 0}, {1, float(i), 1}});
    polygons.push_back({{0, 0, 0}, {3, 0, 0}, {0, 3, 0}});
    RefPtr<io::MemoryStream> s(io::newMemoryStream());
    if (withTree)
    {
        RefPtr<PortalMesh> mesh(new PortalMesh);
        mesh->setPolygons(polygons);
        mesh->write(s.get());
    }
    else
    {
        // Without a tree the block is laid out by hand: the polygon count, then for each polygon
        // its vertex count and positions.
        CollisionBlockWriter w(s.get());
        w.u32v(1);
        w.u32v(u32(polygons.size()));
        for (const auto& p : polygons)
        {
            w.u32v(u32(p.size()));
            for (const Vec3& v : p)
                w.vec3(v);
        }
    }
    return classId(PortalMeshClassId) + bytesOf(s.get());
}

std::string gridSeed(bool longLists)
{
    CollisionGrid::Data d;
    d.maxX = 2.0f;
    d.maxZ = 1.0f;
    d.squaresPerSide = 1;
    d.squareTable = {0};
    // The single square's entry, 0, is where its list starts here: cells 0 and 1, then 0xffff as
    // the end mark. Both cells pushed below must exist for these indices to hold.
    d.cellLists = {0, 1, 0xffff};
    d.vertices = {{0, 0, 1}, {0, 0, 0}, {2, 0, 0}, {2, 0, 1}};
    d.triangles = {0, 1, 2, 0, 2, 3};
    d.cornerNormals = {{0, 1, 0}, {0.6f, 0.8f, 0}};
    // One index per triangle corner, six for the two triangles, each choosing one of the two
    // corner normals above.
    d.cornerNormalIndices = {0, 1, 0, 0, 0, 1};
    d.faceNormals = {{0, 1, 0}, {0, 1, 0}};
    d.materials = {4, 5};
    for (int c = 0; c < 2; ++c)
    {
        CollisionGridCell cell;
        cell.minX = float(c);
        cell.maxX = float(c + 1);
        cell.maxZ = 1.0f;
        // Each cell is one unit wide in x, so two squares per side make two squares per unit;
        // these values have to change together.
        cell.squaresPerUnit = 2.0f;
        cell.squaresPerSide = 2;
        cell.shortLists = !longLists;
        // Four entries for 2 by 2 squares, each the start of a list below. Start 0 gives triangles
        // 0 and 1, start 3 gives triangle 1 alone. Both list widths keep the same positions, so
        // one table serves either; only the end mark widens with the entries.
        cell.squareTable = {0, 0, 3, 3};
        if (longLists)
            cell.longTriangleLists = {0, 1, 0xffffffffu, 1, 0xffffffffu};
        else
            cell.shortTriangleLists = {0, 1, 0xffff, 1, 0xffff};
        d.cells.push_back(cell);
    }
    RefPtr<CollisionGrid> grid(new CollisionGrid);
    RefPtr<io::MemoryStream> s(io::newMemoryStream());
    // If setData refuses the data, nothing is written and the seed is just the four bytes of the
    // class id.
    if (grid->setData(d)) grid->write(s.get());
    return classId(CollisionMeshGridClassId) + bytesOf(s.get());
}

void writeSeed(const std::string& dir, const std::string& name, const std::string& bytes)
{
    // Binary mode keeps bytes equal to a line feed from being expanded on Windows, which would
    // shift everything after them. A seed of the same name is replaced.
    std::ofstream(std::filesystem::path(dir) / name, std::ios::binary)
        .write(bytes.data(), std::streamsize(bytes.size()));
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The sinks are set before the seeds are built, so lines logged while building them are
    // dropped too.
    for (i32 level = 0; level < LogLevelCount; ++level)
        setLogSink(level, &quietLog);
    if (const char* dir = std::getenv("KV_FUZZ_SEED_DIR"))
    {
        std::filesystem::create_directories(dir);
        writeSeed(dir, "simple_cube.bin", cubeSeed());
        writeSeed(dir, "portal_v4.bin", portalSeed(true));
        writeSeed(dir, "portal_v1.bin", portalSeed(false));
        writeSeed(dir, "grid_short.bin", gridSeed(false));
        writeSeed(dir, "grid_long.bin", gridSeed(true));
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const u8* data, std::size_t size)
{
    // The class id needs four bytes, and the upper limit of 1 MiB also keeps the size within a u32
    // for the write below. Exactly four bytes pass, giving the reader an empty block.
    if (size < 4 || size > (1u << 20)) return 0;
    RefPtr<io::MemoryStream> in(io::newMemoryStream());
    in->write(data + 4, u32(size - 4));
    // Back to the start, so that the reader meets the block's first byte and not the end of what
    // was just written.
    in->seek(0, 0);
    switch (readLE32(data))
    {
    case CollisionMeshSimpleClassId:
        readAndUse<CollisionMeshSimple>(in.get());
        break;
    case CollisionMeshGridClassId:
        readAndUse<CollisionGrid>(in.get());
        break;
    case PortalMeshClassId:
        readAndUse<PortalMesh>(in.get());
        break;
    default:
        break; // a mesh reader refuses other classes
    }
    return 0;
}
