// The editor tools as the shell uses them: adding the tools at start-up, the archive
// builder of the command line and the terrain editor's camera. The tools library registers
// its implementation; without it no tool is added and the terrain editor is never active.
//
//   if (!toolHandler().addTool("ObjectEditor")) return false;
#pragma once

#include "KVMainNewRend/SubsystemSlot.h"

#include "foundation/MathTypes.h"

#include <string>

namespace kv
{
class ToolHandler
{
public:
    virtual ~ToolHandler() = default;
    // Creates the tool "vesk.tyr3.tool." + name and adds it; false when it cannot be created.
    virtual bool addTool(const std::string& name) = 0;
    // Builds archive files from a folder (ArchiveBuilder::build).
    virtual bool buildArchives(const std::string& folder, bool first, bool second) = 0;
    // The terrain editor's camera while it is active; false when it is not.
    virtual bool getTerrainEditorCamera(vesk::tyr3::Mat4& out) = 0;
};

class NullToolHandler final : public ToolHandler
{
public:
    bool addTool(const std::string&) override { return true; }
    bool buildArchives(const std::string& folder, bool first, bool second) override;
    bool getTerrainEditorCamera(vesk::tyr3::Mat4&) override { return false; }
};

using ToolHandlerSlot = SubsystemSlot<ToolHandler, NullToolHandler>;
inline ToolHandler& toolHandler()
{
    return ToolHandlerSlot::get();
}
} // namespace kv
