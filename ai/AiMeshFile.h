// AI mesh files: the triangles the AI sees of an object, kept beside its geometry as
// "AIMeshes/<base>_a1.aim", base being the geometry template's name up to its last
// underscore. Little-endian, no header: a 16-bit triangle count, then per triangle three
// corners of three floats.
//
//   std::optional<std::string> path = aiMeshFileName("Sample/House");  // "AIMeshes/Sample/House_a1.aim"
//   std::vector<AiMeshTriangle> triangles;
//   if (path && loadAiMesh(*path, triangles)) ...
#pragma once

#include "foundation/MathTypes.h"
#include "foundation/Types.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vesk::tyr3::geom
{
class ICollisionMeshData;
}

namespace vesk::tyr3::ai
{
struct AiMeshTriangle
{
    Vec3 corners[3];

    bool operator==(const AiMeshTriangle&) const = default;
};

// Bytes of one triangle in the file.
constexpr u32 AiMeshTriangleSize = 36;

// The name up to, not including, its last underscore; the whole name without one.
std::string_view aiMeshBaseName(std::string_view geometryTemplateName);
// The AI mesh of a mesh file: base + "_a1" ("house_m1" -> "house_a1", "" -> "_a1").
std::string aiMeshName(std::string_view fileName);
// "AIMeshes/" + base + "_a1.aim"; none, with a log line, when the name could leave the folder
// (absolute, "..", a drive letter, control characters) or is empty.
std::optional<std::string> aiMeshFileName(std::string_view geometryTemplateName);

struct AiMeshParse
{
    std::vector<AiMeshTriangle> triangles;
    u32 declaredCount = 0; // the count the file gives
    bool complete = false; // every declared triangle was present
};
// Reads the file's bytes field by field; a file shorter than its count gives its whole
// triangles only, one without a whole count gives none.
AiMeshParse parseAiMesh(std::span<const u8> bytes);
// The file's bytes for the triangles (the count is cut to 65535).
std::vector<u8> writeAiMesh(std::span<const AiMeshTriangle> triangles);

// The mesh's faces as corner positions, in face order; none, with a log line, when a face
// names a vertex the mesh does not have or there are more than 65535 faces.
std::optional<std::vector<AiMeshTriangle>> aiMeshTriangles(geom::ICollisionMeshData& mesh, const std::string& name);

// Opens the game file (its per-user copy when there is one) and parses it; false (triangles
// cleared) when it cannot be opened. A short file loads its whole triangles and logs a warning.
bool loadAiMesh(const std::string& path, std::vector<AiMeshTriangle>& triangles);
} // namespace vesk::tyr3::ai
