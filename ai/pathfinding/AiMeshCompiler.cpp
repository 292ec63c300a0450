/*
 * Converts the .sm meshes listed in the AIMeshes directory into .aim files, one at a time.
 * compileAIMeshes filters the listing and counts results, while compileAIMesh loads a mesh through
 * the manager, extracts its triangles and writes their bytes. A mesh that fails returns false and
 * does not stop the others.
 */
#include "ai/pathfinding/AiMeshCompiler.h"

#include "ai/pathfinding/AiMeshManager.h"
#include "foundation/Log.h"
#include "foundation/StringHelpers.h"
#include "io/FileHandle.h"
#include "io/GamePathCheck.h"
#include "platform/win32/Files.h"

#include <cstdio>

namespace vesk::tyr3::ai
{
namespace pw = platform::win32;

bool compileAIMesh(IAiMeshManager& meshes, const std::string& fileName)
{
    if (fileName.size() < 3) return false;
    // Three characters are cut without checking what they are, so the caller must pass a name
    // ending in .sm: wall.sm is loaded as wall and written as wall.aim.
    const std::string name = fileName.substr(0, fileName.size() - 3);
    geom::ICollisionMeshData* mesh = meshes.getAIMesh(name);
    if (!mesh)
    {
        KV_LOG_AT(LogWarning) << "AI mesh " << AiMeshManager::Directory << fileName << " did not load; skipped";
        return false;
    }
    const std::optional<std::vector<AiMeshTriangle>> triangles = aiMeshTriangles(*mesh, name);
    if (!triangles) return false;
    const std::string path = AiMeshManager::Directory + name + ".aim";
    const std::vector<u8> bytes = writeAiMesh(*triangles);
    // Into the per-user copy of the AI mesh folder, which the cover plug-ins read first.
    io::FileHandle file;
    // CreateAlways replaces an earlier result of the same name.
    if (!file.open(io::perUserPath(path), io::CreateAlways, io::Write, 0))
    {
        KV_LOG_ERROR << "AI mesh " << path << " could not be opened for writing";
        return false;
    }
    // A short write counts as a failure too, so true means that the full byte count was written.
    if (file.write(bytes.data(), u32(bytes.size())) != bytes.size())
    {
        KV_LOG_ERROR << "AI mesh " << path << " could not be written whole";
        return false;
    }
    return true;
}

u32 compileAIMeshes(IAiMeshManager& meshes)
{
    std::vector<pw::DirEntry> entries;
    if (const int error = pw::listDirectory("AIMeshes", entries); error != 0)
        KV_LOG_AT(LogWarning) << "AI meshes: no AIMeshes directory in the working directory (error " << error << ")";
    u32 found = 0, written = 0;
    for (const pw::DirEntry& e : entries)
    {
        // The size test must precede substr, since a shorter name would make the start position
        // wrap around. The ending is matched in any letter case.
        if (e.isDirectory || e.name.size() < 3 || !equalsNoCase(e.name.substr(e.name.size() - 3), ".sm")) continue;
        ++found;
        if (compileAIMesh(meshes, e.name)) ++written;
    }
    // This depends on files found, not files written: if all conversions fail, the result is 0
    // without this message.
    if (found == 0)
    {
        std::fputs(NoAiMeshFilesMessage, stdout);
        std::fflush(stdout);
        KV_LOG_AT(LogInfo) << "No *.sm files in AIMeshes directory!";
    }
    return written;
}
} // namespace vesk::tyr3::ai
