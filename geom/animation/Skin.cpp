/*
 * Turns the bytes of a skin file into weighted bone influences per vertex and blends them into
 * deformed positions for a posed skeleton. parse fills the vertices with the file's own bone
 * numbers and keeps a name index per bone; the first bind with a skeleton replaces those numbers
 * by skeleton bone indices and drops the name indexes. deform binds if needed and reads the bones'
 * world matrices, so Skeleton::updateBoneMatrices has to run before it for a new pose to show. The
 * memory is booked after a successful parse and taken back by clear or the destructor.
 */
#include "geom/animation/Skin.h"

#include "foundation/ByteOrder.h"
#include "foundation/Log.h"
#include "foundation/MemoryStatistics.h"
#include "geom/animation/AnimationBytes.h"
#include "geom/animation/BoneNames.h"
#include "geom/animation/Skeleton.h"

#include <cstring>

namespace vesk::tyr3::geom
{
namespace
{
// Bytes of a vertex without influences, and of one influence.
constexpr std::size_t SkinVertexMinBytes = 13;
// Bone u16, weight f32 and position 3 x f32: 2 + 4 + 12 = 18.
constexpr std::size_t SkinInfluenceBytes = 18;
// parse drops influences lighter than this and leaves the weights of the others as read.
constexpr float SkinWeightFloor = 0.01f;

Vec3 readSkinVec3(AnimationBytes& in)
{
    Vec3 v;
    v.x = in.f32();
    v.y = in.f32();
    v.z = in.f32();
    return v;
}
} // namespace

Skin::Skin(const std::string& fileName) : name(fileName) {}

Skin::~Skin()
{
    book(false);
}

void Skin::clear()
{
    // The name stays, so the emptied skin can be parsed again and is booked under the same name.
    book(false);
    bound = false;
    boneMap.clear();
    nameIndexes.clear();
    vertices.clear();
}

u32 Skin::bookedBytes() const
{
    std::size_t bytes = sizeof(Skin) + name.size() + vertices.size() * sizeof(SkinVertex) +
                        (boneMap.size() + nameIndexes.size()) * sizeof(u16);
    for (const SkinVertex& v : vertices)
        bytes += v.influences.size() * sizeof(SkinInfluence);
    return u32(bytes);
}

void Skin::book(bool add)
{
    // What was added is what is taken back, whatever the lists hold by then.
    static_assert(sizeof(u32) == 4);
    if (add == booked) return;
    if (add)
    {
        // The amount is remembered because bind later empties nameIndexes: for a skin of 20 bones
        // a fresh count would come out 40 bytes lower than what was added.
        bookedAmount = bookedBytes();
        MemoryStatistics::addMemory("BoneAnimation", "Skin", name, bookedAmount);
    }
    else
        MemoryStatistics::removeMemory("BoneAnimation", "Skin", name, bookedAmount);
    booked = add;
}

bool Skin::parse(const u8* data, std::size_t size)
{
    clear();
    AnimationBytes in(data, size);
    if (in.u32v() != FileVersion || !in.ok()) return false;
    auto damaged = [this](const std::string& why)
    {
        KV_LOG_ERROR << "Skin " << name << " is damaged: " << why;
        clear();
        return false;
    };
    const u32 vertexCount = in.u32v();
    // Dividing the bytes left bounds the count before resize allocates: with 130 bytes left, at
    // most 130 / 13 = 10 vertices are accepted.
    if (!in.ok() || vertexCount > in.left() / SkinVertexMinBytes)
        return damaged("vertex count beyond the file");
    vertices.resize(vertexCount);
    for (SkinVertex& v : vertices)
    {
        v.restPosition = readSkinVec3(in);
        const u32 n = in.u8v();
        // n comes from one byte, so the product is at most 255 * 18 = 4590. Testing the whole
        // block here lets the loop below read without further checks.
        if (!in.ok() || n * SkinInfluenceBytes > in.left()) return damaged("vertex data beyond the file");
        if (n == 0) KV_LOG_ERROR << "Skin " << name << " contains a vertex that doesn't connect to any bone.";
        // All n influences are read, even those not kept, so that the stream stands at the next
        // vertex afterwards.
        std::vector<SkinInfluence> read(n);
        for (SkinInfluence& i : read)
        {
            i.bone = in.u16v();
            i.weight = in.f32();
            i.position = readSkinVec3(in);
        }
        // The first MaxInfluences in file order are kept, not the heaviest. Weights 0.005, 0.6 and
        // 0.395 keep the second and third.
        for (const SkinInfluence& i : read)
            if (!(i.weight < SkinWeightFloor) && v.influences.size() < MaxInfluences)
                v.influences.push_back(i);
        if (n > 0 && v.influences.empty())
        {
            // Every weight too small: the first ones share the vertex equally.
            for (u32 k = 0; k < n && k < MaxInfluences; ++k)
            {
                v.influences.push_back(read[k]);
                v.influences.back().weight = 1.0f / float(n);
            }
        }
    }
    const u32 boneCount = in.u16v();
    if (!in.ok()) return damaged("no bone list");
    for (u32 b = 0; b < boneCount; ++b)
    {
        const u32 length = in.u16v();
        if (length == 0 || length > MaxBoneNameBytes)
            return damaged("a bone name of " + std::to_string(length) + " bytes");
        const std::string_view bytes = in.bytes(length);
        if (!in.ok()) return damaged("bone names beyond the file");
        // The stored length includes the ending zero, so the name is cut at the first zero byte;
        // without one, find gives npos and the whole length is taken.
        const std::string boneName(bytes.substr(0, std::min(bytes.find('\0'), bytes.size())));
        // boneMap and nameIndexes grow together, since both are indexed by the skin's bone number.
        boneMap.push_back(NoBone);
        // Entered in the table if no skeleton named it yet, so that skins read before their
        // skeleton still bind.
        nameIndexes.push_back(BoneNames::instance().add(boneName));
    }
    // This check has to wait until here because the bone count follows the vertices in the file.
    // bind indexes boneMap with these numbers unchecked and relies on it.
    for (const SkinVertex& v : vertices)
        for (const SkinInfluence& i : v.influences)
            if (i.bone >= boneCount)
                return damaged("an influence of bone " + std::to_string(i.bone) + " of " +
                               std::to_string(boneCount));
    book(true);
    return true;
}

const std::vector<SkinVertex>& Skin::bind(const Skeleton* skeleton)
{
    // A null skeleton leaves the skin unbound, so a later call can still bind it.
    if (bound || !skeleton) return vertices;
    for (SkinVertex& v : vertices)
        for (SkinInfluence& i : v.influences)
        {
            // boneMap caches the answer, so a bone shared by many vertices is looked up by name
            // once. MissingBone is kept apart from NoBone so that a failed search is not repeated.
            u16& mapped = boneMap[i.bone];
            if (mapped == NoBone)
            {
                const u16 nameIndex = nameIndexes[i.bone];
                const u16 found = nameIndex == NoBone ? NoBone : skeleton->findBone(nameIndex);
                mapped = found == NoBone ? MissingBone : found;
            }
            // This overwrites the skin's bone number, so the loop may run once per parse. If skin
            // bone 2 became skeleton bone 7, a second run would look up boneMap[7]; the bound flag
            // prevents that.
            i.bone = mapped;
        }
    bound = true;
    nameIndexes.clear();
    nameIndexes.shrink_to_fit();
    return vertices;
}

namespace
{
// One influence on a shown bone is enough, whatever its weight; bones outside the skeleton do not
// count.
bool carriedByShownBone(const Skeleton& skeleton, const SkinVertex& v)
{
    for (const SkinInfluence& i : v.influences)
        if (i.bone < skeleton.getBoneCount() && skeleton.isBoneShown(i.bone)) return true;
    return false;
}
} // namespace

bool Skin::deform(const Skeleton* skeleton, std::vector<Vec3>& out, const std::vector<u32>* list,
                  bool firstOnly)
{
    bind(skeleton);
    if (!bound || !skeleton) return false;
    if (!list)
    {
        KV_LOG_ERROR << "not supported";
        return true;
    }
    // Resizing comes before the empty test, so an empty list also empties out.
    out.resize(list->size());
    if (list->empty()) return false;
    const Bone* bones = skeleton->getBones();
    const u32 boneCount = skeleton->getBoneCount();
    // A bone the skeleton lacks leaves its share of the vertex at the rest position.
    auto place = [&](const SkinVertex& v, const SkinInfluence& i)
    {
        Vec3 p;
        if (i.bone < boneCount)
            bones[i.bone].world.transformPoint(i.position, p);
        else
            p = v.restPosition;
        return p;
    };
    for (std::size_t k = 0; k < list->size(); ++k)
    {
        const u32 index = (*list)[k];
        // An index past the vertices still fills its slot, which keeps out[k] matched to
        // (*list)[k].
        if (index >= vertices.size())
        {
            out[k] = Vec3();
            continue;
        }
        const SkinVertex& v = vertices[index];
        if (v.influences.empty())
            out[k] = v.restPosition;
        else if (skeleton->isCut() && !carriedByShownBone(*skeleton, v))
            out[k] = bones[skeleton->getCutBone()].worldPosition();
        else if (firstOnly || v.influences.size() == 1)
            out[k] = place(v, v.influences.front());
        else
        {
            // Weighted sum of the placed positions: weights 0.75 and 0.25 with x at 4 and 8 give 3
            // + 2 = 5.
            Vec3 sum;
            for (auto it = v.influences.rbegin(); it != v.influences.rend(); ++it)
                sum = sum + place(v, *it) * it->weight;
            out[k] = sum;
        }
    }
    return true;
}

// Writes the layout parse reads. The bone numbers go out as they stand and must index boneNames;
// the vertices of a bound skin hold skeleton indices instead.
std::string writeSkinFile(const std::vector<SkinVertex>& vertices, const std::vector<std::string>& boneNames)
{
    std::string out;
    auto u16v = [&out](u32 v)
    {
        u8 b[2];
        writeLE16(b, u16(v));
        out.append(reinterpret_cast<const char*>(b), 2);
    };
    auto u32v = [&out](u32 v)
    {
        u8 b[4];
        writeLE32(b, v);
        out.append(reinterpret_cast<const char*>(b), 4);
    };
    auto f32 = [&u32v](float f)
    {
        u32 bits;
        std::memcpy(&bits, &f, 4);
        u32v(bits);
    };
    auto vec3 = [&f32](const Vec3& v)
    {
        f32(v.x);
        f32(v.y);
        f32(v.z);
    };
    u32v(Skin::FileVersion);
    u32v(u32(vertices.size()));
    for (const SkinVertex& v : vertices)
    {
        vec3(v.restPosition);
        out += char(u8(v.influences.size()));
        for (const SkinInfluence& i : v.influences)
        {
            u16v(i.bone);
            f32(i.weight);
            vec3(i.position);
        }
    }
    u16v(u32(boneNames.size()));
    for (const std::string& n : boneNames)
    {
        // The length counts the ending zero, so "Hip" is written as 4 and an empty name as 1,
        // which parse accepts where it refuses 0.
        u16v(u32(n.size() + 1));
        out += n;
        out += '\0';
    }
    return out;
}
} // namespace vesk::tyr3::geom
