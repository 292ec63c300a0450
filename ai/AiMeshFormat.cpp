// The AI mesh file's name and byte layout: kept apart from the file access so that the fuzz
// target builds them alone.
#include "ai/AiMeshFile.h"

#include "foundation/ByteOrder.h"
#include "foundation/Log.h"
#include "foundation/PathRules.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace vesk::tyr3::ai
{
namespace
{
f32 readFloat(const u8* p)
{
    return std::bit_cast<f32>(readLE32(p));
}

void writeFloat(std::vector<u8>& out, f32 value)
{
    const u32 bits = std::bit_cast<u32>(value);
    for (int i = 0; i < 4; ++i)
        out.push_back(u8(bits >> (8 * i)));
}
} // namespace

std::string_view aiMeshBaseName(std::string_view geometryTemplateName)
{
    const size_t underscore = geometryTemplateName.rfind('_');
    return underscore == std::string_view::npos ? geometryTemplateName
                                                : geometryTemplateName.substr(0, underscore);
}

std::optional<std::string> aiMeshFileName(std::string_view geometryTemplateName)
{
    const std::string_view base = aiMeshBaseName(geometryTemplateName);
    // Sub-folders are allowed; nothing that leaves "AIMeshes/".
    if (const PathFault fault = findRelativePathFault(base); fault != PathFault::None)
    {
        KV_LOG_AT(LogWarning) << "AI mesh of geometry \"" << geometryTemplateName << "\" refused: its name "
                              << pathFaultText(fault);
        return std::nullopt;
    }
    return "AIMeshes/" + std::string(base) + "_a1.aim";
}

AiMeshParse parseAiMesh(std::span<const u8> bytes)
{
    AiMeshParse result;
    if (bytes.size() < 2) return result;
    result.declaredCount = readLE16(bytes.data());
    const size_t present = (bytes.size() - 2) / AiMeshTriangleSize;
    const size_t count = std::min<size_t>(result.declaredCount, present);
    result.complete = count == result.declaredCount;
    result.triangles.resize(count);
    const u8* p = bytes.data() + 2;
    for (AiMeshTriangle& t : result.triangles)
        for (Vec3& corner : t.corners)
        {
            corner = Vec3(readFloat(p), readFloat(p + 4), readFloat(p + 8));
            p += 12;
        }
    return result;
}

std::vector<u8> writeAiMesh(std::span<const AiMeshTriangle> triangles)
{
    const size_t count = std::min<size_t>(triangles.size(), 0xFFFF);
    std::vector<u8> out;
    out.reserve(2 + count * AiMeshTriangleSize);
    out.push_back(u8(count));
    out.push_back(u8(count >> 8));
    for (size_t i = 0; i < count; ++i)
        for (const Vec3& c : triangles[i].corners)
        {
            writeFloat(out, c.x);
            writeFloat(out, c.y);
            writeFloat(out, c.z);
        }
    return out;
}
} // namespace vesk::tyr3::ai
