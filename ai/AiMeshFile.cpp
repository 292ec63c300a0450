/*
 * Loads an AI mesh in two reads, the count and then the bytes it calls for, and leaves the
 * decoding to parseAiMesh.
 */
#include "ai/AiMeshFile.h"

#include "foundation/ByteOrder.h"

#include "foundation/Log.h"
#include "io/FileHandle.h"
#include "io/GamePathCheck.h"
#include "io/Stream.h"

namespace vesk::tyr3::ai
{
bool loadAiMesh(const std::string& path, std::vector<AiMeshTriangle>& triangles)
{
    triangles.clear();
    io::FileHandle file;
    // A mesh the program compiled lies in the per-user copy of its folder.
    if (!file.open(io::perUserReadPath(path), io::OpenExisting, io::Read, 0)) return false;
    std::vector<u8> bytes(2);
    if (file.read(bytes.data(), 2) != 2)
    {
        KV_LOG_AT(LogWarning) << "AI mesh file " << path << " has no triangle count";
        // The file did open, so this counts as loaded, with an empty list.
        return true;
    }
    // At most 65535 * 36 = 2359260 bytes, well within u32.
    const u32 wanted = u32(readLE16(bytes.data())) * AiMeshTriangleSize;
    bytes.resize(2 + wanted);
    const u32 got = wanted ? file.read(bytes.data() + 2, wanted) : 0;
    // Cutting the buffer to what arrived keeps zero filler from being parsed as triangles.
    bytes.resize(2 + got);
    AiMeshParse parse = parseAiMesh(bytes);
    if (!parse.complete)
        KV_LOG_AT(LogWarning) << "AI mesh file " << path
                              << " is shorter than its count: " << parse.triangles.size() << " of "
                              << parse.declaredCount << " triangles loaded";
    triangles = std::move(parse.triangles);
    return true;
}
} // namespace vesk::tyr3::ai
