// The object assembler's edit modes, made current by their keys:
//
//   1 Select   click: the part under the cursor replaces the selection (Ctrl toggles it);
//              V with a left press opens a box whose release takes the root objects in it
//   3 Rotate   the object editor's rings on the first selected part: 'x' 'y' 'z' 'c' or a
//              click grabs one, a drag with the right button held turns the part by whole
//              degrees (mouse left: positive)
//   2 Move     the object editor's arrows: 'x' 'y' 'z' or a click grabs an axis of the
//              parent, each frame of a right drag moves the part one snap step ('o' back,
//              'l' forward); '+' and '-' pick the step among 0.005 .. 0.5
//   4 Test     keeps the last cursor position; the tool makes the part's own template active
//
// Rotate and Move write every change into the parent's template at once, as the console
// lines "ObjectTemplate.setRotation y/p/r i" or "ObjectTemplate.setPosition x/y/z i" (i the
// part's place among all its parent's children) and "objectAssembler.addModifiedTemplate
// name". A part without a parent, or whose parent's template name is not one plain word, is
// left alone.
#pragma once

#include "tools/objecteditor/EditMode.h"
#include "tools/objecteditor/GizmoModes.h"
#include "tools/objecteditor/PickModes.h"

#include <functional>
#include <memory>
#include <string>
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

class AssemblerSelectMode final : public SelectMode
{
public:
    // The picked part itself (not its top-level object) goes into the selection; a part's own
    // mesh wins over its parent's pick sphere.
    void onLeftButton(bool down, u32 modifiers, RandomizeSettings* randomize, ObjectSelection* selection,
                      rend::IRenderView* camera) override;
};

class AssemblerRotateMode final : public RotateMode
{
public:
    // The rings and the "coords: " line with the part's angles to its parent.
    void draw(ObjectSelection* selection, kv::IFont* font, rend::IRenderView* camera) override;
    // Only the ring keys.
    void onKey(u32 key, ObjectSelection* selection, rend::IRenderView* camera) override;
    // "coords: yaw/pitch/roll" of the part's transformation relative to its parent.
    static std::string coordsLine(world::IObject* part);

    // The first selected part turned by degrees (rounded to whole ones) about the axis
    // within its parent, and the change written; also for 0 degrees.
    static void applyRotation(const Vec3& axis, f32 degrees, const ObjectSelection& selection);

private:
    void drag(f32 x, const ObjectSelection& selection, rend::IRenderView* camera) override;
};

class AssemblerMoveMode final : public MoveMode
{
public:
    static constexpr f32 SnapSteps[] = {0.005f, 0.01f, 0.05f, 0.1f, 0.2f, 0.5f};
    static constexpr i32 FirstSnapIndex = 3;
    static constexpr f32 DragFactor = 10.0f;

    void init() override;
    // The arrows, "coords: " with the part's position in its parent and "snap: " the step.
    void draw(ObjectSelection* selection, kv::IFont* font, rend::IRenderView* camera) override;
    void onKey(u32 key, ObjectSelection* selection, rend::IRenderView* camera) override;

    f32 getSnapStep() const { return SnapSteps[snapIndex]; }
    const Vec3& getMoveAxis() const { return dragAxis; }
    // "coords: x/y/z" of the part's position relative to its parent.
    static std::string coordsLine(world::IObject* part);
    std::string snapLine() const;

    // The first selected part one snap step along the parent's axis: back for a positive
    // amount, forward for a negative one, not at all for 0; the position written each time.
    void applyMove(const Vec3& axis, f32 amount, const ObjectSelection& selection) const;

private:
    void drag(f32 x, const ObjectSelection& selection, rend::IRenderView* camera) override;
    void pick(const MouseRay& ray, world::IObject* first, rend::IRenderView* camera) override;

    i32 snapIndex = FirstSnapIndex;
};

// Runs each line the Rotate and Move modes write; empty (the default): the main console.
// Tests stand in a runner that records the lines and passes them on.
std::function<void(const std::string& line)>& assemblerLineRunner();

// The four modes in the tool's order: Select, Rotate, Move, Test.
std::vector<std::unique_ptr<EditMode>> createAssemblerModes();
} // namespace vesk::tyr3::tool
