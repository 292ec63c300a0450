/*
 * Turns the bone records of an animated bundle template into the bytes of a skin file and a
 * skeleton file, and writes them below the tools output folder. The two functions that make the
 * bytes touch no file; buildSkin and buildSkeleton pass their result to writeFile, which takes its
 * path from toolsOutputPath. Both walk the records in the same order and name them through
 * boneName, so index k in the skin and entry k in the skeleton mean the same bone.
 */
#include "game/animated/SkinSkeletonFiles.h"

#include "foundation/ByteOrder.h"
#include "foundation/Log.h"
#include "foundation/PathRules.h"
#include "game/animated/AnimatedBundle.h"
#include "geom/animation/Skin.h"
#include "geom/mesh/AnimatedMeshTemplate.h"
#include "geom/templates/GeometryTemplateManager.h"
#include "io/FileHandle.h"
#include "io/GamePathCheck.h"

#include <cstring>

namespace vesk::tyr3::world
{
namespace
{
constexpr u32 FileVersion = 1;
constexpr u16 NoParent = 0xFFFF;

void putU16(std::string& out, u32 v)
{
    u8 b[2];
    writeLE16(b, v);
    out.append(reinterpret_cast<const char*>(b), sizeof b);
}
void putU32(std::string& out, u32 v)
{
    u8 b[4];
    writeLE32(b, v);
    out.append(reinterpret_cast<const char*>(b), sizeof b);
}
// Copies the float's bits unchanged: 1.0f is 0x3F800000 and goes out as 00 00 80 3F.
void putF32(std::string& out, float f)
{
    u32 bits;
    std::memcpy(&bits, &f, sizeof bits);
    putU32(out, bits);
}
std::string boneName(std::size_t k)
{
    return "bone" + std::to_string(k);
}

void writeFile(const std::string& file, const std::string& bytes)
{
    const std::string path = toolsOutputPath(file);
    // toolsOutputPath has already logged why the name was refused.
    if (path.empty()) return;
    io::FileHandle out;
    if (!out.open(path, io::CreateAlways, io::Write, 0)) return;
    out.write(bytes.data(), u32(bytes.size()));
}
} // namespace

std::string toolsOutputPath(const std::string& file)
{
    if (PathFault f = findRelativePathFault(file); f != PathFault::None)
    {
        KV_LOG_ERROR << "refused \"" << file << "\": " << pathFaultText(f);
        return {};
    }
    // In the per-user folder: the install is the program's to read.
    return io::perUserPath(ToolsOutputFolder + normaliseRelativePath(file));
}

std::string skinFileBytes(AnimatedBundleTemplate& t, const std::vector<Vec3>& vertices)
{
    const std::vector<AnimatedBoneRecord>& bones = t.getBones();
    std::vector<geom::SkinVertex> assigned;
    for (const Vec3& v : vertices)
    {
        for (std::size_t j = 0; j < bones.size(); ++j)
        {
            const AnimatedBoneRecord& b = bones[j];
            const Vec3 P = t.getChildPosition(b.childIndex);
            // The first record in reach wins even if a later child is nearer: with a reach of 0.5,
            // distances 0.4 then 0.1 pick the record at 0.4. The negated test also passes over a
            // NaN distance. A vertex in reach of no child gets no entry, so the skin can hold
            // fewer vertices than the mesh.
            if (!((v - P).length() < t.checkBoneDistance)) continue;
            // The height decides the sign of useAsBone: with P.y 2 and boneOriginOffset.y 0.5 the
            // limit is 1.5, so a vertex at 1.6 subtracts it and one at exactly 1.5 adds it.
            const Vec3 offset =
                v.y > P.y - b.boneOriginOffset.y ? (v - P) - b.useAsBone : (v - P) + b.useAsBone;
            assigned.push_back({v, {{u16(j), 1.0f, offset}}});
            break;
        }
    }
    std::vector<std::string> names;
    for (std::size_t k = 0; k < bones.size(); ++k)
        names.push_back(boneName(k));
    return geom::writeSkinFile(assigned, names);
}

std::string skeletonFileBytes(AnimatedBundleTemplate& t)
{
    const std::vector<AnimatedBoneRecord>& bones = t.getBones();
    std::string out;
    putU32(out, FileVersion);
    putU32(out, u32(bones.size()));
    for (std::size_t k = 0; k < bones.size(); ++k)
    {
        const std::string name = boneName(k);
        // The length counts the closing zero byte: "bone0" gives 6.
        putU16(out, u32(name.size() + 1));
        out += name;
        out += '\0';
        putU16(out, NoParent);
        const Mat4& m = t.getChildMatrix(bones[k].childIndex);
        // Written by component, not by row: x of each row, then y, then z. The w components are
        // left out.
        for (int c = 0; c < 3; ++c)
            for (const Vec4& row : m.rows)
                putF32(out, c == 0 ? row.x : c == 1 ? row.y : row.z);
    }
    return out;
}

void buildSkin(AnimatedBundleTemplate& t, const std::string& geometry, const std::string& file)
{
    geom::IGeometryTemplateManager* manager = geom::geometryTemplateManager();
    geom::IGeometryTemplate* g = manager ? manager->getTemplate(geometry) : nullptr;
    // The class id must match before the static_cast below, which checks nothing itself.
    if (!g || g->getClassId() != geom::AnimatedMeshTemplate::ClassId) return;
    std::vector<Vec3> vertices;
    if (!static_cast<geom::AnimatedMeshTemplate*>(g)->getVertexData(vertices)) return;
    writeFile(file, skinFileBytes(t, vertices));
}

void buildSkeleton(AnimatedBundleTemplate& t, const std::string& file)
{
    writeFile(file, skeletonFileBytes(t));
}
} // namespace vesk::tyr3::world
