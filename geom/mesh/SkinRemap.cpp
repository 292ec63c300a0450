/*
 * Ties the vertices of a skinned mesh to the skin vertices at the same positions, then writes
 * drawable vertices from the deformed skin. Remapping runs once per level and yields a compact
 * list of the skin vertices in use; assembly expects deformed positions in the order of that list.
 * Vertices without a partner keep their stored position throughout.
 */
#include "geom/mesh/SkinRemap.h"

#include "foundation/ByteOrder.h"
#include "foundation/Log.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace vesk::tyr3::geom
{
namespace
{
// Has to stay a power of two, because the bucket function masks with this value less one.
constexpr u32 SkinHashBuckets = 4096;
// Squared, so positions match when less than 0.0001 apart.
constexpr float SkinMatchSquaredDistance = 1e-8f;

// Truncation toward zero, held to the 32-bit range (NaN gives 0).
i32 truncateToI32(float f)
{
    if (!(f == f)) return 0;
    // Casting a float outside the integer range is undefined in C++, so both ends are caught
    // first.
    if (f >= 2147483647.0f) return std::numeric_limits<i32>::max();
    if (f <= -2147483648.0f) return std::numeric_limits<i32>::min();
    return i32(f);
}

float skinFloatAt(const u8* p)
{
    const u32 bits = readLE32(p);
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

void putSkinFloat(u8*& p, float f)
{
    u32 bits;
    std::memcpy(&bits, &f, 4);
    writeLE32(p, bits);
    p += 4;
}

struct SkinHashEntry
{
    u32 index;
    Vec3 position;
};
} // namespace

// Hashes by cells a tenth of a unit wide. For (0.25, 1.0, 0.5) the terms are 10, -5 and -2, giving
// bucket 10 + 5 + 2 = 17. Unsigned arithmetic lets negative sums wrap cleanly under the mask.
u32 skinPositionBucket(const Vec3& p)
{
    const u32 a = u32(truncateToI32(10.0f * p.y));
    const u32 b = u32(truncateToI32(-10.0f * p.z));
    const u32 c = u32(truncateToI32(-10.0f * p.x));
    return (a - b - c) & (SkinHashBuckets - 1);
}

// Apart from rounding, the result is (-x, z, y): a normal of (0, 1, 0) becomes (0, 0, 1).
Vec3 skinnedMeshNormal(const Vec3& n)
{
    // diag(-1, 1, -1), then the row-vector turn of -pi/2 about x.
    const float angle = -1.5707963267948966f;
    const float c = std::cos(angle), s = std::sin(angle);
    const Vec3 m(-n.x, n.y, -n.z);
    return Vec3(m.x, m.y * c + m.z * s, -m.y * s + m.z * c);
}

bool remapSkinnedLod(const std::vector<Vec3>& skin, const std::vector<SkinRemapInput>& materials,
                     SkinnedLod& out, const std::string& skinName)
{
    out = {};
    std::vector<std::vector<SkinHashEntry>> buckets(SkinHashBuckets);
    for (u32 i = 0; i < skin.size(); ++i)
        buckets[skinPositionBucket(skin[i])].push_back({i, skin[i]});
    auto match = [&buckets](const Vec3& p) -> i32
    {
        const u32 home = skinPositionBucket(p);
        // A tiny offset across a cell border on one axis moves the bucket number by one, so both
        // neighbours are searched too, wrapping at the ends of the table.
        for (u32 b : {home, (home + SkinHashBuckets - 1) % SkinHashBuckets, (home + 1) % SkinHashBuckets})
            for (const SkinHashEntry& e : buckets[b])
            {
                const Vec3 d = e.position - p;
                if (d.x * d.x + d.y * d.y + d.z * d.z < SkinMatchSquaredDistance) return i32(e.index);
            }
        return -1;
    };

    std::vector<u8> used(skin.size(), 0);
    out.usedSkinVertices.reserve(skin.size());
    // Maps a skin vertex to its place in usedSkinVertices, or -1. Like the used marks, it is
    // shared by all materials, so a skin vertex reached by several is listed once.
    std::vector<i32> reverse(skin.size(), -1);
    u32 base = 0;
    for (const SkinRemapInput& in : materials)
    {
        SkinnedMaterial& m = out.materials.emplace_back();
        const u32 count = in.vertexCount;
        m.positions.resize(count);
        m.normals.resize(count);
        m.texCoords.resize(count);
        m.vertexSkinIndex.resize(count);
        out.skinnedVertexBytes += count * SkinnedVertexBytes;
        u32 matched = 0;
        for (u32 v = 0; v < count; ++v)
        {
            const u8* p = in.vertices + std::size_t(v) * SkinnedVertexBytes;
            m.positions[v] = Vec3(skinFloatAt(p), skinFloatAt(p + 4), skinFloatAt(p + 8));
            m.normals[v] =
                skinnedMeshNormal(Vec3(skinFloatAt(p + 12), skinFloatAt(p + 16), skinFloatAt(p + 20)));
            m.texCoords[v] = Vec2(skinFloatAt(p + 24), skinFloatAt(p + 28));
            m.vertexSkinIndex[v] = match(m.positions[v]);
            if (m.vertexSkinIndex[v] >= 0) ++matched;
        }
        if (matched == 0) KV_LOG_ERROR << "no vertices from skin matched against the geometry. " << skinName;

        // The skin vertices this material's indexes reach, in order of first use.
        for (u32 i = 0; i < in.indexCount; ++i)
        {
            const u16 index = in.indexes[i];
            if (index >= count) continue;
            const i32 s = m.vertexSkinIndex[index];
            if (s < 0 || used[u32(s)]) continue;
            used[u32(s)] = 1;
            reverse[u32(s)] = i32(out.usedSkinVertices.size());
            out.usedSkinVertices.push_back(u32(s));
        }
        // Turns skin numbers into places in the compact list. If the indexes reach skin vertices
        // 7, 2, 7, the list is {7, 2} and a vertex matched to 2 now holds 1.
        for (i32& s : m.vertexSkinIndex)
        {
            if (s < 0) continue;
            if (reverse[u32(s)] < 0)
            {
                // Matched, but no index draws it: it keeps its stored position.
                KV_LOG_ERROR << "Skin remap error";
                s = -1;
                continue;
            }
            s = reverse[u32(s)];
        }

        // One vertex block for the whole level: indexes move past the earlier materials.
        if (u64(base) + count > 0x10000u)
        {
            KV_LOG_ERROR << "skinned mesh with skin " << skinName
                         << ": a level of detail has more than 65536 "
                         << "vertices, beyond 16-bit indexes";
            out = {};
            return false;
        }
        m.indexes.assign(in.indexes, in.indexes + in.indexCount);
        // With 300 vertices in earlier materials, index 4 becomes 304.
        for (u16& i : m.indexes)
            i = u16(i + base);
        base += count;
    }
    return true;
}

// Writes eight floats, 32 bytes, per vertex, material after material in the order the shifted
// indexes expect; the caller's buffer must hold them all. Normals are copied undeformed. The
// result is the squared distance of the farthest vertex from the mesh origin, 0 for an empty
// level.
float assembleSkinnedVertices(const SkinnedLod& lod, const std::vector<Vec3>& deformed, float uOffset,
                              u8* out)
{
    float farthest = 0.0f;
    for (const SkinnedMaterial& m : lod.materials)
        for (std::size_t v = 0; v < m.positions.size(); ++v)
        {
            const i32 s = m.vertexSkinIndex[v];
            const Vec3& p =
                s >= 0 && std::size_t(s) < deformed.size() ? deformed[std::size_t(s)] : m.positions[v];
            const Vec3& n = m.normals[v];
            float u = m.texCoords[v].x;
            if (uOffset != 0.0f) u -= uOffset;
            for (float f : {p.x, p.y, p.z, n.x, n.y, n.z, u, m.texCoords[v].y})
                putSkinFloat(out, f);
            farthest = std::max(farthest, p.x * p.x + p.y * p.y + p.z * p.z);
        }
    return farthest;
}
} // namespace vesk::tyr3::geom
