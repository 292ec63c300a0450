/*
 * Builds StandardMesh files and light map sample files in memory, and makes simple box materials
 * to put in them. boxMaterial lays out each face as a grid of vertices, row by row, and
 * addLightmapLayout depends on that order and on being given the same divisions. The file writer
 * follows the field order the scanner expects, so a change to the layout has to be made on both
 * sides.
 */
#include "geom/mesh/StandardMeshFileWriter.h"

#include "foundation/ByteOrder.h"

#include <cstring>

namespace vesk::tyr3::geom
{
namespace
{
// Collects the file in a std::string used as a byte buffer. Fields are appended one by one and not
// copied as whole structs, so no padding gets in.
struct MeshBytes
{
    std::string out;
    void u32v(u32 v)
    {
        u8 b[4];
        writeLE32(b, v);
        out.append(reinterpret_cast<const char*>(b), 4);
    }
    void f32(float f)
    {
        u32 bits;
        std::memcpy(&bits, &f, 4);
        u32v(bits);
    }
    void vec3(const Vec3& v)
    {
        f32(v.x);
        f32(v.y);
        f32(v.z);
    }
    void text(const std::string& s)
    {
        u32v(u32(s.size()));
        out += s;
    }
};

// An absent object is a single zero. The block is appended unchanged, so it must already hold
// exactly what the named class reads from the stream.
void writeMeshObject(MeshBytes& b, const std::optional<MeshObjectSpec>& object)
{
    b.u32v(object ? 1 : 0);
    if (!object) return;
    b.u32v(object->classId);
    b.out += object->block;
}

void writeMeshLod(MeshBytes& b, const MeshLodSpec& lod)
{
    b.u32v(u32(lod.size()));
    for (const MeshMaterialSpec& m : lod)
    {
        b.text(m.shaderName);
        for (u32 v : m.values)
            b.u32v(v);
        b.u32v(m.primitiveType);
        b.u32v(m.vertexFormat);
        b.u32v(m.vertexStride);
        // The overrides replace only the number in the header; the data written below stays as it
        // is. This allows a file whose counts disagree with its contents.
        b.u32v(m.vertexCountOverride.value_or(m.vertexCount()));
        b.u32v(m.indexCountOverride.value_or(u32(m.indexes.size())));
        b.u32v(m.flags);
    }
    // A second pass, because the headers of all the materials must stand together before the first
    // vertex byte.
    for (const MeshMaterialSpec& m : lod)
    {
        b.out.append(reinterpret_cast<const char*>(m.vertices.data()), m.vertices.size());
        for (u16 i : m.indexes)
        {
            u8 bytes[2];
            writeLE16(bytes, i);
            b.out.append(reinterpret_cast<const char*>(bytes), 2);
        }
    }
}

float readFloatLE(const u8* p)
{
    const u32 bits = readLE32(p);
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

void appendFloatLE(std::vector<u8>& out, float f)
{
    u32 bits;
    std::memcpy(&bits, &f, 4);
    u8 b[4];
    writeLE32(b, bits);
    out.insert(out.end(), b, b + 4);
}

// Eight floats make one 32-byte vertex: position at byte 0, normal at 12, texture coordinate at
// 24. addLightmapLayout reads the vertices back at these offsets.
void appendBoxVertex(std::vector<u8>& out, const Vec3& p, const Vec3& n, float u, float v)
{
    for (float f : {p.x, p.y, p.z, n.x, n.y, n.z, u, v})
        appendFloatLE(out, f);
}
} // namespace

std::string writeStandardMeshFile(const MeshFileSpec& spec)
{
    MeshBytes b;
    b.u32v(spec.version);
    b.u32v(spec.reserved);
    b.vec3(spec.boxMin);
    b.vec3(spec.boxMax);
    if (spec.version == 10) b.out += char(spec.firstLodOnly);
    b.u32v(u32(spec.collisionMeshes.size()));
    for (const auto& c : spec.collisionMeshes)
        writeMeshObject(b, c);
    b.u32v(u32(spec.lods.size()));
    for (const MeshLodSpec& lod : spec.lods)
        writeMeshLod(b, lod);
    // A version 8 file ends here, so any shadow LODs and portal in the spec are left out.
    if (spec.version < 9) return b.out;
    b.u32v(spec.hasShadowLods ? 1 : 0);
    if (spec.hasShadowLods)
    {
        b.u32v(u32(spec.shadowLods.size()));
        // Shadow LODs go out in reverse: a spec listing A, B, C is written as C, B, A.
        for (auto it = spec.shadowLods.rbegin(); it != spec.shadowLods.rend(); ++it)
            writeMeshLod(b, *it);
    }
    writeMeshObject(b, spec.portal);
    return b.out;
}

MeshMaterialSpec boxMaterial(const std::string& shaderName, const Vec3& halfSize, u32 divisions)
{
    MeshMaterialSpec m;
    m.shaderName = shaderName;
    const u32 n = divisions < 1 ? 1 : divisions;
    // Each face: normal, and two axes a, b with a x b = normal.
    const Vec3 faces[6][3] = {{{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}, {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
                              {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}},  {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
                              {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}}};
    auto scaled = [&](const Vec3& v) { return Vec3(v.x * halfSize.x, v.y * halfSize.y, v.z * halfSize.z); };
    for (const auto& f : faces)
    {
        const u32 base = m.vertexCount();
        for (u32 j = 0; j <= n; ++j)
            for (u32 i = 0; i <= n; ++i)
            {
                // Both run from -1 to 1 across the face; with n = 2 the steps are -1, 0 and 1.
                const float s = 2.0f * float(i) / float(n) - 1.0f, t = 2.0f * float(j) / float(n) - 1.0f;
                // Starts at the face's centre on the unit box and moves along its two axes. On the
                // first face with half size (2, 1, 1), s = t = -1 gives (1, -1, 1), scaled to (2,
                // -1, 1).
                const Vec3 p = scaled(f[0] + f[1] * s + f[2] * t);
                appendBoxVertex(m.vertices, p, f[0], (s + 1.0f) * 0.5f, (t + 1.0f) * 0.5f);
            }
        for (u32 j = 0; j < n; ++j)
            for (u32 i = 0; i < n; ++i)
            {
                // The corners of one grid cell: b follows a in the row, c and d lie one row on.
                // With n = 1 the first face has 0, 1, 2, 3 and the triangles 0 1 2 and 1 3 2. The
                // indexes are 16 bits wide, so up to 103 divisions fit: 6 x 104 x 104 = 64896
                // vertices.
                const u16 a = u16(base + j * (n + 1) + i), b = u16(a + 1), c = u16(a + n + 1), d = u16(c + 1);
                // Clockwise as seen from outside: the front faces of the default cull mode.
                m.indexes.insert(m.indexes.end(), {a, b, c, b, d, c});
            }
    }
    return m;
}

MeshMaterialSpec shadowMaterial(const MeshMaterialSpec& material)
{
    // Copies the whole material first, so the indexes are kept. They stay valid because each
    // complete vertex is shortened in place in the order and none is left out.
    MeshMaterialSpec m = material;
    m.vertices.clear();
    // The stride test also keeps a stride of 0 from looping without end. A material with less than
    // 24 bytes per vertex ends up with no vertices.
    for (std::size_t v = 0;
         material.vertexStride >= 24 && v + material.vertexStride <= material.vertices.size();
         v += material.vertexStride)
        m.vertices.insert(m.vertices.end(), material.vertices.begin() + std::ptrdiff_t(v),
                          material.vertices.begin() + std::ptrdiff_t(v + 24));
    m.vertexFormat = 0x11;
    m.vertexStride = 24;
    return m;
}

// The sizes are written as given, so the caller has to supply width x height texels, row by row.
std::string writeLightmapSamplesFile(u32 width, u32 height, const std::vector<LightmapTexel>& texels)
{
    MeshBytes b;
    b.u32v(width);
    b.u32v(height);
    for (const LightmapTexel& t : texels)
    {
        b.vec3(t.position);
        b.vec3(t.normal);
    }
    return b.out;
}

// Gives each face its own tile in a light map, changes the material in place to 40-byte vertices
// and returns the matching sample file. Material that does not have the expected 32-byte layout is
// left alone and the result is empty, which is also what a second call on the same material gives.
std::string addLightmapLayout(MeshMaterialSpec& material, u32 divisions, u32 faceTexels)
{
    constexpr u32 TilesPerRow = 4, Rim = 2;
    const u32 side = (divisions < 1 ? 1 : divisions) + 1;
    const u32 faceVertices = side * side;
    if (material.vertexFormat != 0x411 || material.vertexStride != 32 || faceTexels == 0) return {};
    const u32 faces = material.vertexCount() / faceVertices;
    // With 16 texels per face a tile is 20 wide. Six faces at four per row need two rows, so the
    // map is 80 x 40, and face 5 starts at (22, 22), inside its rim.
    const u32 tile = faceTexels + 2 * Rim;
    const u32 width = TilesPerRow * tile;
    const u32 height = ((faces + TilesPerRow - 1) / TilesPerRow) * tile;
    auto tileOrigin = [&](u32 face)
    { return Vec2(float((face % TilesPerRow) * tile + Rim), float((face / TilesPerRow) * tile + Rim)); };

    // Texel records: each face's surface by its corner vertices (texture set 0 runs along them).
    std::vector<LightmapTexel> texels(std::size_t(width) * height);
    auto vertexAt = [&](u32 index, u32 offset)
    {
        const u8* v = material.vertices.data() + std::size_t(index) * 32 + offset;
        return Vec3(readFloatLE(v), readFloatLE(v + 4), readFloatLE(v + 8));
    };
    for (u32 f = 0; f < faces; ++f)
    {
        const u32 base = f * faceVertices;
        // Three corners of the face: its first vertex, the end of its first row and the start of
        // its last row. They are enough because a box face is flat and its sides are parallel.
        const Vec3 p00 = vertexAt(base, 0), p10 = vertexAt(base + side - 1, 0);
        const Vec3 p01 = vertexAt(base + faceVertices - side, 0);
        const Vec3 normal = vertexAt(base, 12);
        const Vec2 origin = tileOrigin(f);
        for (u32 j = 0; j < faceTexels; ++j)
            for (u32 i = 0; i < faceTexels; ++i)
            {
                // Samples at texel centres: with 16 texels the first lies at 0.5 / 16 = 0.03125.
                // Rim texels are not written and keep their default values.
                const float s = (float(i) + 0.5f) / float(faceTexels),
                            t = (float(j) + 0.5f) / float(faceTexels);
                LightmapTexel& texel =
                    texels[std::size_t(origin.y + float(j)) * width + std::size_t(origin.x + float(i))];
                texel.position = p00 + (p10 - p00) * s + (p01 - p00) * t;
                texel.normal = normal;
            }
    }

    // The second texture set: a vertex's place on its face scaled into the face's tile.
    std::vector<u8> vertices;
    vertices.reserve(std::size_t(material.vertexCount()) * 40);
    for (u32 v = 0; v < material.vertexCount(); ++v)
    {
        const u8* in = material.vertices.data() + std::size_t(v) * 32;
        vertices.insert(vertices.end(), in, in + 32);
        const Vec2 origin = tileOrigin(v / faceVertices);
        // For face 0 in the 80-texel map, u = 0 becomes 2 / 80 = 0.025 and u = 1 becomes 18 / 80 =
        // 0.225.
        appendFloatLE(vertices, (origin.x + readFloatLE(in + 24) * float(faceTexels)) / float(width));
        appendFloatLE(vertices, (origin.y + readFloatLE(in + 28) * float(faceTexels)) / float(height));
    }
    // Swapped in only now, since the code above reads the old vertices 32 bytes apart. Format and
    // stride must change along with them.
    material.vertices = std::move(vertices);
    material.vertexFormat = 0x2411;
    material.vertexStride = 40;
    return writeLightmapSamplesFile(width, height, texels);
}

std::vector<Vec3> materialPositions(const MeshMaterialSpec& material)
{
    std::vector<Vec3> out;
    for (std::size_t at = 0; at + 12 <= material.vertices.size(); at += material.vertexStride)
    {
        const u8* v = material.vertices.data() + at;
        out.emplace_back(readFloatLE(v), readFloatLE(v + 4), readFloatLE(v + 8));
        // A stride of 0 would keep the loop at the same place, so it stops after one position.
        if (material.vertexStride == 0) break;
    }
    return out;
}
} // namespace vesk::tyr3::geom
