// Fuzz target of the animation files: the first byte picks the reader (its value modulo 3:
// 0 a BoneAnimation clip, 1 a skeleton, 2 a skin), the rest is the file. A clip that reads
// is sampled onto a small skeleton at a few times, weights and depth limits; a skeleton
// that reads is posed by a fixed clip, given an IK target and its matrices computed; a skin
// that reads is matched against a mesh of its own rest positions and deformed on a posed
// skeleton. When KV_FUZZ_SEED_DIR is set, valid files of each kind are written there
// first, to start a corpus anew.
#include "geom/animation/BoneAnimation.h"
#include "geom/animation/Skeleton.h"
#include "geom/animation/Skin.h"
#include "geom/mesh/SkinRemap.h"

#include "foundation/ByteOrder.h"
#include "foundation/Log.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace vesk::tyr3;
using namespace vesk::tyr3::geom;

namespace
{
void quietAnimationLog(i32, const std::string&, const std::string&, i32, const std::string&,
                       const std::string&, const std::string&)
{
}

struct FileBytes
{
    std::string bytes;
    void u16v(u32 v)
    {
        u8 b[2];
        writeLE16(b, v);
        bytes.append(reinterpret_cast<const char*>(b), 2);
    }
    void u32v(u32 v)
    {
        u8 b[4];
        writeLE32(b, v);
        bytes.append(reinterpret_cast<const char*>(b), 4);
    }
    void f32(float f)
    {
        u32 bits;
        std::memcpy(&bits, &f, 4);
        u32v(bits);
    }
    void name(const std::string& n)
    {
        u16v(u32(n.size() + 1));
        bytes += n;
        bytes += '\0';
    }
};

// Three bones, each one unit along x from its parent.
std::string armSkeletonFile()
{
    FileBytes f;
    f.u32v(1);
    f.u32v(3);
    const char* names[] = {"root", "upper", "lower"};
    for (u32 i = 0; i < 3; ++i)
    {
        f.name(names[i]);
        f.u16v(i == 0 ? 0xFFFF : i - 1);
        const float rows[3][4] = {{1, 0, 0, i ? 1.0f : 0.0f}, {0, 1, 0, 0}, {0, 0, 1, 0}};
        for (const auto& r : rows)
            for (float v : r)
                f.f32(v);
    }
    return f.bytes;
}

// A clip of "root" and "lower": a per-frame channel and constant channels.
std::string turnClipFile(u32 frames)
{
    FileBytes f;
    f.u32v(3);
    f.u16v(2);
    f.name("root");
    f.name("lower");
    f.u32v(frames);
    f.bytes += char(15);
    for (int bone = 0; bone < 2; ++bone)
    {
        std::vector<std::vector<u16>> channels(7);
        for (u32 fr = 0; fr < frames; ++fr)
        {
            if (channels[2].empty()) channels[2].push_back(u16(((frames + 1) << 8) | frames));
            channels[2].push_back(u16(i16(std::lround(std::sin(0.3 * fr) * 20000))));
        }
        for (int c : {0, 1, 4, 5, 6})
            channels[c] = {u16(0x0280 | frames), u16(bone ? 9000 : 0)};
        channels[3] = {u16(0x0280 | frames), 30000};
        u32 total = 0;
        for (const auto& c : channels)
            total += u32(c.size());
        f.u16v(total);
        for (const auto& c : channels)
        {
            f.u16v(u32(c.size()));
            for (u16 w : c)
                f.u16v(w);
        }
    }
    return f.bytes;
}

void sampleEverywhere(BoneAnimation& clip, Skeleton& skeleton)
{
    for (bool looping : {false, true})
    {
        clip.setLooping(looping);
        for (float t : {-0.3f, 0.0f, 0.37f, 0.999f, 1.0f, 2.5f})
            for (i32 depth : {-1, 0, 1, 0x10002})
            {
                clip.sample(skeleton, t, t < 0.5f ? 1.0f : 0.4f, depth);
                skeleton.updateBoneMatrices(nullptr, depth < 0 ? -1 : depth & 3);
            }
    }
}

// A skin over the three arm bones: vertices along x, the middle ones shared by two bones.
std::string armSkinFile()
{
    std::vector<SkinVertex> vertices;
    for (int i = 0; i <= 6; ++i)
    {
        const float x = 0.5f * float(i);
        SkinVertex v;
        v.restPosition = Vec3(x, 0.25f, -0.25f);
        const u16 bone = u16(std::min(2, i / 2));
        v.influences.push_back({bone, 0.6f, Vec3(x - float(bone), 0.25f, -0.25f)});
        if (i % 2 == 1) v.influences.push_back({u16(std::min(2, bone + 1)), 0.4f, Vec3(0.5f, 0.25f, -0.25f)});
        vertices.push_back(v);
    }
    return writeSkinFile(vertices, {"root", "upper", "lower"});
}

// The skin's rest positions as one material of 32-byte vertices (at most 256), drawn as a
// fan of triangles, remapped and put together again.
void remapOwnMesh(const Skin& skin, const std::vector<Vec3>& deformed)
{
    std::vector<u8> vertices;
    std::vector<u16> indexes;
    const std::size_t count = std::min<std::size_t>(skin.getVertices().size(), 256);
    for (std::size_t v = 0; v < count; ++v)
    {
        const Vec3& p = skin.getVertices()[v].restPosition;
        for (float f : {p.x, p.y, p.z, 0.0f, 1.0f, 0.0f, 0.5f, 0.5f})
        {
            u8 b[4];
            u32 bits;
            std::memcpy(&bits, &f, 4);
            writeLE32(b, bits);
            vertices.insert(vertices.end(), b, b + 4);
        }
        if (v >= 2) indexes.insert(indexes.end(), {0, u16(v - 1), u16(v)});
    }
    std::vector<Vec3> rest;
    for (const SkinVertex& v : skin.getVertices())
        rest.push_back(v.restPosition);
    SkinnedLod lod;
    const SkinRemapInput input{vertices.data(), u32(count), indexes.data(), u32(indexes.size())};
    if (!remapSkinnedLod(rest, {input}, lod, skin.getName())) return;
    std::vector<u8> out(lod.skinnedVertexBytes);
    assembleSkinnedVertices(lod, deformed, 0.125f, out.data());
}

void writeSeed(const std::string& dir, const std::string& name, char kind, const std::string& bytes)
{
    std::ofstream(std::filesystem::path(dir) / name, std::ios::binary) << kind << bytes;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    for (i32 level = 0; level < LogLevelCount; ++level)
        setLogSink(level, &quietAnimationLog);
    if (const char* dir = std::getenv("KV_FUZZ_SEED_DIR"))
    {
        std::filesystem::create_directories(dir);
        writeSeed(dir, "clip_turn.bin", '\0', turnClipFile(5));
        writeSeed(dir, "clip_one_frame.bin", '\0', turnClipFile(1));
        writeSeed(dir, "skeleton_arm.bin", '\1', armSkeletonFile());
        writeSeed(dir, "skin_arm.bin", '\2', armSkinFile());
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const u8* data, std::size_t size)
{
    if (size < 1 || size > (1u << 20)) return 0;
    const u32 kind = data[0] % 3;
    ++data;
    --size;
    if (kind == 2)
    {
        Skin skin("fuzz.skn");
        if (!skin.parse(data, size)) return 0;
        const std::string arm = armSkeletonFile();
        Skeleton skeleton;
        if (!skeleton.parse("arm.ske", reinterpret_cast<const u8*>(arm.data()), arm.size())) return 0;
        const std::string bytes = turnClipFile(4);
        BoneAnimation clip("turn.baf");
        if (!clip.parse(reinterpret_cast<const u8*>(bytes.data()), bytes.size())) return 0;
        clip.sample(skeleton, 0.4f, 1.0f, -1);
        skeleton.updateBoneMatrices(nullptr, -1);
        std::vector<u32> all;
        for (u32 v = 0; v < skin.getVertices().size() && v < 4096; ++v)
            all.push_back(v);
        all.push_back(u32(skin.getVertices().size())); // one past the end
        std::vector<Vec3> deformed;
        skin.deform(&skeleton, deformed, &all, false);
        skin.deform(&skeleton, deformed, &all, true);
        remapOwnMesh(skin, deformed);
        return 0;
    }
    if (kind == 0)
    {
        BoneAnimation clip("fuzz.baf");
        if (!clip.parse(data, size)) return 0;
        const std::string arm = armSkeletonFile();
        Skeleton skeleton;
        if (!skeleton.parse("arm.ske", reinterpret_cast<const u8*>(arm.data()), arm.size())) return 0;
        sampleEverywhere(clip, skeleton);
        for (u32 b = 0; b < clip.getBoneCount() && b < 4; ++b)
            for (u32 f = 0; f <= clip.getFrameCount() && f < 300; ++f)
                clip.decodeRotation(b, f), clip.decodePosition(b, f);
        return 0;
    }
    Skeleton skeleton;
    if (!skeleton.parse("fuzz.ske", data, size)) return 0;
    const std::string bytes = turnClipFile(4);
    BoneAnimation clip("turn.baf");
    if (!clip.parse(reinterpret_cast<const u8*>(bytes.data()), bytes.size())) return 0;
    sampleEverywhere(clip, skeleton);
    for (u32 end = 2; end < skeleton.getBoneCount() && end < 6; ++end)
        skeleton.addIkTarget(end, Vec3(0.5f, 1.0f, 0.25f), Mat4::identity());
    skeleton.setCopyRoot(skeleton.getBoneCount() ? skeleton.getBones()[0].nameIndex : 0);
    skeleton.updateBoneMatrices(nullptr, -1);
    skeleton.clearCopyRoot();
    skeleton.clearIkTargets();
    Skeleton copy;
    copy.copyFrom(skeleton);
    copy.updateBoneMatrices(&Mat4::identity(), 2);
    return 0;
}
