// Reading clip and skeleton files through the file manager.
#include "geom/animation/BoneAnimation.h"
#include "geom/animation/Skeleton.h"
#include "geom/animation/Skin.h"
#include "io/FileHandle.h"
#include "io/Stream.h"

#include <vector>

namespace vesk::tyr3::geom
{
namespace
{
bool readWholeAnimationFile(const std::string& fileName, std::vector<u8>& bytes)
{
    io::FileHandle file;
    if (!file.open(fileName, io::OpenExisting, io::Read, 0)) return false;
    bytes.resize(file.getSize());
    // An empty file counts as read, and refusing it is left to the parser. A short read is a
    // failure.
    return bytes.empty() || file.read(bytes.data(), u32(bytes.size())) == bytes.size();
}
} // namespace

std::unique_ptr<BoneAnimation> loadBoneAnimation(const std::string& fileName)
{
    std::vector<u8> bytes;
    if (!readWholeAnimationFile(fileName, bytes)) return nullptr;
    auto clip = std::make_unique<BoneAnimation>(fileName);
    // A clip that does not parse is freed on return, so callers see either a complete clip or
    // null.
    if (!clip->parse(bytes.data(), bytes.size())) return nullptr;
    return clip;
}

Skeleton* loadSkeleton(const std::string& fileName)
{
    std::vector<u8> bytes;
    if (!readWholeAnimationFile(fileName, bytes)) return nullptr;
    Skeleton* skeleton = Skeleton::create();
    // create may answer null. A skeleton that fails to parse is given back through destroy, as it
    // came from create and has no owning pointer to free it.
    if (skeleton && skeleton->parse(fileName, bytes.data(), bytes.size())) return skeleton;
    Skeleton::destroy(skeleton);
    return nullptr;
}

Skin::Skin(const std::string& fileName, bool& ok, io::Stream* stream) : name(fileName)
{
    // A constructor cannot return a result, so ok carries it. Setting it first makes both early
    // returns report failure. With a stream, fileName serves as the name only.
    ok = false;
    std::vector<u8> bytes;
    if (stream)
    {
        bytes.resize(stream->bytesLeft());
        if (!bytes.empty() && stream->read(bytes.data(), u32(bytes.size())) != bytes.size()) return;
    }
    else if (!readWholeAnimationFile(fileName, bytes))
        return;
    ok = parse(bytes.data(), bytes.size());
}
} // namespace vesk::tyr3::geom
