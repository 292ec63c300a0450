// Skins: which bones move each vertex of an animated mesh. Every skin vertex has its rest
// position in mesh space (to find it among the mesh's vertices) and up to four influences,
// each a bone, a weight and the vertex in that bone's space. A skin binds once to the bone
// order of the first skeleton it meets (by bone names) and then gives the deformed
// positions of any posed skeleton of that order.
//
//   bool ok = false;
//   Skin skin("Animations/Soldier.skn", ok, nullptr);     // through the file manager
//   std::vector<Vec3> out;
//   skin.deform(skeleton, out, &usedVertices, far);        // one position per listed vertex
//
// Skin files (little-endian): u32 version 1, u32 vertex count, per vertex the rest position
// (3 x f32), a u8 influence count and per influence the bone (u16), weight (f32) and
// position (3 x f32); then a u16 bone count and per bone a u16 length (with the ending
// zero, at most 240) and the name bytes.
#pragma once

#include "foundation/MathTypes.h"
#include "foundation/Types.h"

#include <string>
#include <vector>

namespace vesk::tyr3::io
{
class Stream;
}

namespace vesk::tyr3::geom
{
class Skeleton;

struct SkinInfluence
{
    u16 bone = 0; // the skin's bone number; once bound, the skeleton's bone index
    float weight = 0.0f;
    Vec3 position; // in the bone's space
};

struct SkinVertex
{
    Vec3 restPosition;
    std::vector<SkinInfluence> influences; // at most MaxInfluences
};

class Skin
{
public:
    static constexpr u32 FileVersion = 1;
    static constexpr u32 MaxInfluences = 4;

    // An empty, unbound skin of that name (parse fills it).
    explicit Skin(const std::string& fileName);
    // Reads the skin from the stream, or from the named file through the file manager
    // when stream is null; ok tells whether it read.
    Skin(const std::string& fileName, bool& ok, io::Stream* stream);
    ~Skin();
    Skin(const Skin&) = delete;
    Skin& operator=(const Skin&) = delete;

    // Reads a skin file; false (a log line for damaged data, none for a wrong version)
    // leaves the skin empty.
    bool parse(const u8* data, std::size_t size);

    // Binds to the skeleton's bone order once (later calls change nothing); the vertices.
    const std::vector<SkinVertex>& bind(const Skeleton* skeleton);
    // One deformed position per vertex of the list into out (resized to the list's
    // length). firstOnly: each vertex follows its first influence alone. False when the
    // skin cannot bind or the list is empty; a missing list is logged and writes nothing.
    bool deform(const Skeleton* skeleton, std::vector<Vec3>& out, const std::vector<u32>* vertices,
                bool firstOnly);

    const std::string& getName() const { return name; }
    bool isBound() const { return bound; }
    const std::vector<SkinVertex>& getVertices() const { return vertices; }
    u32 getBoneCount() const { return u32(boneMap.size()); }

private:
    void book(bool add);
    u32 bookedBytes() const;
    void clear();

    std::string name;
    bool bound = false;
    bool booked = false;
    u32 bookedAmount = 0;
    std::vector<u16> boneMap;     // skin bone -> skeleton bone (NoBone: not looked up yet)
    std::vector<u16> nameIndexes; // skin bone -> bone-name index, until bound
    std::vector<SkinVertex> vertices;
};

// The bytes of a skin file (tools and tests): per vertex its rest position and influences,
// then the bone names.
std::string writeSkinFile(const std::vector<SkinVertex>& vertices, const std::vector<std::string>& boneNames);
} // namespace vesk::tyr3::geom
