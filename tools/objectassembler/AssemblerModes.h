// The object assembler's edit modes, made current by their keys: Select '1', Rotate '3',
// Move '2' and Test '4'. Select, Rotate and Move hold their names and keys and do nothing
// yet; Test keeps the last cursor position it was given. What sets Test apart lives in the
// tool: the active template follows the selected part itself and stays without objects.
#pragma once

#include "tools/objecteditor/EditMode.h"

#include <memory>
#include <vector>

namespace vesk::tyr3::tool
{
class AssemblerTestMode final : public EditMode
{
public:
    void init() override { lastX = lastY = 0.0f; }
    void shutdown() override {}
    void activate() override {}
    void draw(ObjectSelection*, kv::IFont*, rend::IRenderView*) override {}
    void onMouseMove(f32 x, f32 y, u32, ObjectSelection*, rend::IRenderView*) override
    {
        lastX = x;
        lastY = y;
    }
    void onLeftButton(bool, u32, RandomizeSettings*, ObjectSelection*, rend::IRenderView*) override {}
    void onRightButton(bool, u32, RandomizeSettings*, ObjectSelection*, rend::IRenderView*) override {}
    void onKey(u32, ObjectSelection*, rend::IRenderView*) override {}
    void setSensitivity(f32) override {}
    const char* getName() override { return "Test"; }
    u32 getKey() override { return '4'; }

    f32 lastX = 0.0f, lastY = 0.0f;
};

// The four modes in the tool's order: Select, Rotate, Move, Test.
std::vector<std::unique_ptr<EditMode>> createAssemblerModes();
} // namespace vesk::tyr3::tool
