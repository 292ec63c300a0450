// Skin and skeleton files made from an animated bundle template's bone records: bone k is
// the child named by the k-th record, "bone<k>" in both files. The skin assigns each
// vertex of an animated mesh to the first record whose child lies within the template's
// checkBoneDistance, with weight 1 and its offset from that child; the skeleton holds one
// root bone per record with its child's placement. Both are the layouts the skin and
// skeleton readers read.
//
//   ObjectTemplate.buildSkin Soldier soldier.skn     rem both below ToolsOutput/
//   ObjectTemplate.buildSkeleton soldier.ske
#pragma once

#include "foundation/MathTypes.h"

#include <string>
#include <vector>

namespace vesk::tyr3::world
{
class AnimatedBundleTemplate;

// The folder that the console's file writers write into, in the per-user folder.
constexpr const char* ToolsOutputFolder = "ToolsOutput/";

// The skin file's bytes for those mesh vertices.
std::string skinFileBytes(AnimatedBundleTemplate& t, const std::vector<Vec3>& vertices);
// The skeleton file's bytes.
std::string skeletonFileBytes(AnimatedBundleTemplate& t);

// The game path below the per-user tools output folder ("user:/ToolsOutput/...") for a file
// name a script gives; empty (with a log line) for an absolute path, ".." or control
// characters.
std::string toolsOutputPath(const std::string& file);

// Write the files below the tools output folder; nothing for a refused name, a geometry
// that is no animated mesh with vertices, or a file that cannot be opened.
void buildSkin(AnimatedBundleTemplate& t, const std::string& geometry, const std::string& file);
void buildSkeleton(AnimatedBundleTemplate& t, const std::string& file);
} // namespace vesk::tyr3::world
