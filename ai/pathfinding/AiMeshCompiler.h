// The AI mesh compiler: turns each AI mesh ("AIMeshes/<name>.sm") into the flat triangle
// file the cover code reads, "AIMeshes/<name>.aim" (ai/AiMeshFile.h has the layout), written
// into the per-user copy of "AIMeshes/", which the cover code reads first.
//
//   compileAIMeshes(*aiMeshManager());   // every "AIMeshes/*.sm" of the working directory
//   compileAIMesh(meshes, "tank.sm");    // AIMeshes/tank.aim
//
// Main thread only.
#pragma once

#include "ai/AiMeshFile.h"

#include <optional>
#include <string>
#include <vector>

namespace vesk::tyr3::ai
{
class IAiMeshManager;

constexpr const char* NoAiMeshFilesMessage = "No *.sm files in AIMeshes directory!\n";

// Writes "AIMeshes/<name>.aim" for one ".sm" file name of the folder (with its extension).
// False, with a log line, when the mesh does not load, is refused or the file cannot be
// written.
bool compileAIMesh(IAiMeshManager& meshes, const std::string& fileName);

// Compiles every "AIMeshes/*.sm" (any case) of the working directory in name order; prints
// NoAiMeshFilesMessage when there is none. Answers the number of files written.
u32 compileAIMeshes(IAiMeshManager& meshes);
} // namespace vesk::tyr3::ai
