/*
 * Turns a tree description into file bytes and builds a small sample description to feed it. The
 * sample builder adds quads for trunk, leaves and sprites to one shared vertex list, then appends
 * each part's triangles to one shared index list. A cluster notes the index list's size as its
 * start, so it must be pushed before its own indexes are added. Leaves and sprites get one copy of
 * their triangles per view range, the trunk a single copy. The collision block is made as finished
 * bytes, which the writer copies in unchanged.
 */
#include "geom/tree/TreeMeshFileWriter.h"

#include "foundation/ByteOrder.h"
#include "geom/collision/CollisionMeshSimple.h"
#include "io/MemoryStream.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numeric>

namespace vesk::tyr3::geom
{
namespace
{
// Goes through writeLE32 so that the bytes come out little-endian on every host.
void putTreeU32(std::string& out, u32 value)
{
    u8 b[4];
    writeLE32(b, value);
    out.append(reinterpret_cast<const char*>(b), 4);
}

void putTreeF32(std::string& out, float value)
{
    // Copies the bit pattern, since a cast to u32 would convert the value instead.
    u32 bits = 0;
    std::memcpy(&bits, &value, 4);
    putTreeU32(out, bits);
}

void putTreeVec3(std::string& out, const Vec3& v)
{
    putTreeF32(out, v.x);
    putTreeF32(out, v.y);
    putTreeF32(out, v.z);
}

constexpr float TreePi = 3.14159265358979f;

// A triangle of the generated tree with the depth key of its centre.
struct TreeTriangle
{
    u16 v[3];
    // Filled with the centre of the whole quad, so both halves of a quad have equal sort keys.
    Vec3 centre;
};

// Appends the triangles sorted far-first for the camera direction of each view range.
void appendOrderings(std::vector<u16>& indexes, const std::vector<TreeTriangle>& triangles,
                     const std::vector<TreeVertex>&, u32 orderings)
{
    // Writes orderings x triangles x 3 indexes, the layout treeOrderingStart counts on: 12
    // triangles in 4 orderings make 144.
    for (u32 k = 0; k < orderings; ++k)
    {
        // The direction is (x, z) packed in a Vec2, which is why d.y is multiplied by centre.z
        // below.
        const Vec2 d = treeOrderingViewDirection(k, orderings);
        std::vector<std::size_t> order(triangles.size());
        // Positions are sorted rather than the triangles, so every range starts from the same
        // input order. With the stable sort, equal keys keep that order and the two halves of a
        // quad stay together.
        std::iota(order.begin(), order.end(), std::size_t(0));
        // The camera stands far along d: triangles with a smaller projection are farther.
        std::stable_sort(order.begin(), order.end(),
                         [&](std::size_t a, std::size_t b)
                         {
                             return triangles[a].centre.x * d.x + triangles[a].centre.z * d.y <
                                    triangles[b].centre.x * d.x + triangles[b].centre.z * d.y;
                         });
        for (std::size_t i : order)
            indexes.insert(indexes.end(), {triangles[i].v[0], triangles[i].v[1], triangles[i].v[2]});
    }
}

void addQuad(std::vector<TreeVertex>& vertices, std::vector<TreeTriangle>& triangles,
             const TreeVertex (&q)[4])
{
    // The corners must go round the quad's edge, as both triangles share the diagonal from corner
    // 0 to corner 2. A base of 24 gives 24, 25, 26 and 24, 26, 27. Indexes are 16 bits wide, so a
    // mesh has room for 65536 vertices at most.
    const u16 base = u16(vertices.size());
    vertices.insert(vertices.end(), std::begin(q), std::end(q));
    const Vec3 centre = (q[0].position + q[1].position + q[2].position + q[3].position) * 0.25f;
    triangles.push_back({{base, u16(base + 1), u16(base + 2)}, centre});
    triangles.push_back({{base, u16(base + 2), u16(base + 3)}, centre});
}

// A square prism of half width h from y0 to y1 as collision triangles facing out.
std::string trunkCollisionBlock(float h, float y0, float y1)
{
    std::vector<CollisionVertex> corners;
    // The bits of i choose the corner: 4 for x, 2 for y, 1 for z. Corner 5 is therefore (h, y0,
    // h).
    for (u32 i = 0; i < 8; ++i)
        corners.push_back({(i & 4) ? h : -h, (i & 2) ? y1 : y0, (i & 1) ? h : -h, 1});
    // Each row goes round one face: both x faces, then both y faces, then both z faces. Their
    // turning direction is not uniform, and the test below settles it.
    const u32 sides[6][4] = {{0, 1, 3, 2}, {4, 5, 7, 6}, {0, 1, 5, 4},
                             {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 3, 7, 5}};
    const Vec3 middle(0.0f, (y0 + y1) * 0.5f, 0.0f);
    std::vector<std::array<u32, 4>> triangles;
    for (const auto& s : sides)
        for (const std::array<u32, 3>& t :
             {std::array<u32, 3>{s[0], s[1], s[2]}, std::array<u32, 3>{s[0], s[2], s[3]}})
        {
            const Vec3 a = corners[t[0]].position(), b = corners[t[1]].position(),
                       c = corners[t[2]].position();
            Vec3 n;
            n.cross(c - b, b - a);
            // The prism is convex, so a normal faces out when it points away from the middle.
            // Corners 4, 5, 7 on the +x face give a +x normal and stay as they are. Corners 0, 1,
            // 3 on the -x face also give +x, so the last two are swapped to 0, 3, 1.
            const bool outward = n.dot((a + b + c) * (1.0f / 3.0f) - middle) > 0.0f;
            triangles.push_back(outward ? std::array<u32, 4>{t[0], t[1], t[2], 1}
                                        : std::array<u32, 4>{t[0], t[2], t[1], 1});
        }
    RefPtr<CollisionMeshSimple> mesh(new CollisionMeshSimple);
    mesh->setTriangles(corners, triangles);
    RefPtr<io::MemoryStream> s(io::newMemoryStream());
    mesh->write(s.get());
    // The bytes are copied into the string before the stream is released on return.
    return std::string(reinterpret_cast<const char*>(s->getBuffer()), s->getSize());
}
} // namespace

void appendTreeVertex(std::string& out, const TreeVertex& v)
{
    // Field order and sizes are the file's: 12 + 12 + 4 + 8 + 8 = 44 bytes. The colour 0xFF6B4A2B
    // is stored as 2B 4A 6B FF.
    putTreeVec3(out, v.position);
    putTreeVec3(out, v.normal);
    putTreeU32(out, v.colour);
    putTreeF32(out, v.u0);
    putTreeF32(out, v.v0);
    putTreeF32(out, v.u1);
    putTreeF32(out, v.v1);
}

std::string writeTreeMeshFile(const TreeMeshFileSpec& spec)
{
    std::string out;
    // Values go out as given, without checks. Only the list sizes and name lengths are derived, so
    // a wrong version, ordering count or cluster range produces a file the reader refuses.
    putTreeU32(out, spec.version);
    putTreeU32(out, spec.reserved);
    putTreeU32(out, spec.orderingCount);
    putTreeVec3(out, spec.boxMin);
    putTreeVec3(out, spec.boxMax);
    putTreeVec3(out, spec.crownMin);
    putTreeVec3(out, spec.crownMax);
    for (const auto& part : spec.parts)
    {
        putTreeU32(out, u32(part.size()));
        for (const TreeClusterRecord& c : part)
        {
            putTreeU32(out, c.firstIndex);
            putTreeU32(out, c.triangleCount);
            putTreeU32(out, u32(c.textureName.size()));
            out += c.textureName;
        }
    }
    putTreeU32(out, spec.collisionClassId);
    // A class id other than 0 needs a matching block, because the reader hands the stream to that
    // class. With id 0 a filled block is left out.
    if (spec.collisionClassId != 0) out += spec.collisionBlock;
    putTreeU32(out, u32(spec.vertices.size()));
    for (const TreeVertex& v : spec.vertices)
        appendTreeVertex(out, v);
    putTreeU32(out, u32(spec.indexes.size()));
    for (u16 i : spec.indexes)
    {
        u8 b[2];
        writeLE16(b, i);
        out.append(reinterpret_cast<const char*>(b), 2);
    }
    return out;
}

Vec2 treeOrderingViewDirection(u32 k, u32 n)
{
    // f = 0.25 - 0.249975 cos on the +x side, 1 - f on the other.
    const float f = (float(k) + 0.5f) / float(std::max(n, 1u));
    const bool right = f <= 0.5f;
    // The clamp matters at the range ends: k = 0 of n = 1 gives f = 0.5 and a ratio just under -1,
    // which becomes the direction (0, -1).
    const float c = std::clamp((0.25f - (right ? f : 1.0f - f)) / 0.249975f, -1.0f, 1.0f);
    const float s = std::sqrt(std::max(0.0f, 1.0f - c * c));
    return Vec2(right ? s : -s, c);
}

TreeMeshFileSpec sampleTreeSpec(const SampleTreeShape& shape)
{
    TreeMeshFileSpec spec;
    // At least one ordering, since the reader refuses a count of 0.
    spec.orderingCount = std::max(shape.orderings, 1u);
    const float crownBase = shape.height * 0.35f;
    const float r = shape.crownRadius;
    // The horizontal size comes from the crown radius alone, so the trunk radius must not exceed
    // it. Sprites reach 0.6 r + 0.35 r = 0.95 r and stay inside.
    spec.boxMin = Vec3(-r, 0.0f, -r);
    spec.boxMax = Vec3(r, shape.height, r);
    spec.crownMin = Vec3(-r, crownBase, -r);
    spec.crownMax = Vec3(r, shape.height, r);

    // Trunk: six tapered sides up to the crown's middle, clockwise seen from outside.
    const u32 sides = 6;
    const float trunkTop = shape.height * 0.7f;
    std::vector<TreeTriangle> trunk;
    for (u32 i = 0; i < sides; ++i)
    {
        // Angle 0 faces +z, and the last side ends at a full turn to close the ring. Sides do not
        // share vertices, so the texture can run from 0 to 1 round the trunk without a jump back
        // at the seam.
        const float a0 = 2.0f * TreePi * float(i) / float(sides),
                    a1 = 2.0f * TreePi * float(i + 1) / float(sides);
        const float rb = shape.trunkRadius, rt = shape.trunkRadius * 0.4f;
        const Vec3 n0(std::sin(a0), 0.0f, std::cos(a0)), n1(std::sin(a1), 0.0f, std::cos(a1));
        const u32 bark = 0xFF6B4A2Bu;
        const TreeVertex q[4] = {
            {n0 * rb, n0, bark, float(i) / float(sides), 1.0f, 0.0f, 0.0f},
            {n1 * rb, n1, bark, float(i + 1) / float(sides), 1.0f, 0.0f, 0.0f},
            {n1 * rt + Vec3(0.0f, trunkTop, 0.0f), n1, bark, float(i + 1) / float(sides), 0.0f, 0.0f, 0.0f},
            {n0 * rt + Vec3(0.0f, trunkTop, 0.0f), n0, bark, float(i) / float(sides), 0.0f, 0.0f, 0.0f}};
        addQuad(spec.vertices, trunk, q);
    }
    spec.parts[TreePartTrunk].push_back({u32(spec.indexes.size()), u32(trunk.size()), shape.barkTexture});
    for (const TreeTriangle& t : trunk)
        spec.indexes.insert(spec.indexes.end(), {t.v[0], t.v[1], t.v[2]});

    // Leaves: vertical cards turned round the trunk at three heights.
    std::vector<TreeTriangle> leaves;
    for (u32 i = 0; i < shape.leafCards; ++i)
    {
        // Half a turn is enough, as a card turned by 180 degrees covers the same plane: six cards
        // stand 30 degrees apart.
        const float a = TreePi * float(i) / float(std::max(shape.leafCards, 1u));
        // With the default height of 8 the crown starts at 2.8, so cards start at about 2.8, 4.53
        // and 6.27. The highest would end near 9.39 and is cut to 8.
        const float y0 = crownBase + (shape.height - crownBase) * float(i % 3) / 3.0f;
        const float y1 = std::min(shape.height, y0 + (shape.height - crownBase) * 0.6f);
        const Vec3 side(std::cos(a) * r, 0.0f, std::sin(a) * r);
        const Vec3 n(-std::sin(a), 0.0f, std::cos(a));
        const u32 leaf = 0xFF3F8F2Fu;
        const TreeVertex q[4] = {{Vec3(0, y0, 0) - side, n, leaf, 0.0f, 1.0f, 0.0f, 0.0f},
                                 {Vec3(0, y0, 0) + side, n, leaf, 1.0f, 1.0f, 0.0f, 0.0f},
                                 {Vec3(0, y1, 0) + side, n, leaf, 1.0f, 0.0f, 0.0f, 0.0f},
                                 {Vec3(0, y1, 0) - side, n, leaf, 0.0f, 0.0f, 0.0f, 0.0f}};
        addQuad(spec.vertices, leaves, q);
    }
    if (!leaves.empty())
    {
        // The triangle count is that of one ordering, not of all copies. With the default shape
        // the trunk fills indexes 0 to 35, so this cluster starts at 36.
        spec.parts[TreePartLeaves].push_back(
            {u32(spec.indexes.size()), u32(leaves.size()), shape.leafTexture});
        appendOrderings(spec.indexes, leaves, spec.vertices, spec.orderingCount);
    }

    // Sprites: every vertex holds the sprite's centre; the second coordinate set is the
    // corner's offset in the camera plane.
    std::vector<TreeTriangle> sprites;
    for (u32 i = 0; i < shape.sprites; ++i)
    {
        const float a = 2.0f * TreePi * (float(i) + 0.5f) / float(std::max(shape.sprites, 1u));
        // Neighbours alternate between 30 and 80 percent of the crown height, which is 4.36 and
        // 6.96 for the default shape.
        const float y = crownBase + (shape.height - crownBase) * (0.3f + 0.5f * float(i % 2));
        const Vec3 c(std::cos(a) * r * 0.6f, y, std::sin(a) * r * 0.6f);
        const float h = r * 0.35f;
        const u32 leaf = 0xFF4FA03Fu;
        const Vec3 up(0.0f, 1.0f, 0.0f);
        // All four positions are the same point, so the quad has no area until the corner offsets
        // are applied, and its sort centre is the sprite's own centre.
        const TreeVertex q[4] = {{c, up, leaf, 0.0f, 1.0f, -h, -h},
                                 {c, up, leaf, 1.0f, 1.0f, h, -h},
                                 {c, up, leaf, 1.0f, 0.0f, h, h},
                                 {c, up, leaf, 0.0f, 0.0f, -h, h}};
        addQuad(spec.vertices, sprites, q);
    }
    if (!sprites.empty())
    {
        spec.parts[TreePartSprites].push_back(
            {u32(spec.indexes.size()), u32(sprites.size()), shape.leafTexture});
        appendOrderings(spec.indexes, sprites, spec.vertices, spec.orderingCount);
    }
    if (shape.collision)
    {
        spec.collisionClassId = CollisionMeshSimpleClassId;
        // The box keeps the foot radius all the way up, so it is wider than the drawn trunk, which
        // tapers to 0.4 of that radius at the top.
        spec.collisionBlock = trunkCollisionBlock(shape.trunkRadius, 0.0f, trunkTop);
    }
    return spec;
}
} // namespace vesk::tyr3::geom
