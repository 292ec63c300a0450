// The object editor's modes that change the selection through a gizmo on its first object:
//
//   2 Move     three arrows along the object's axes and a ball: 'x' 'y' 'z' or a left click
//              grabs an arrow, 'c' or a click the ball; a drag with the right button held
//              moves the selection along the arrow (mouse left: towards its tip) or, with the
//              ball, under the cursor in the plane facing the camera ('v': over the ground,
//              each object set down on the terrain)
//   3 Rotate   a ring about each of the object's axes and one facing the camera ('c'): the
//              selection turns as one body about the first object
//   4 Scale    a cube on each axis and one at the centre ('c', all axes): the geometry scale;
//              'g' switches between the group form (the offsets from the first object scale
//              too) and the individual form
//
// The key codes 1013 to 1018 (StepKey) step the selection by the sensitivity along or about
// the world axes +Y, -Y, +X, -X, +Z, -Z. Without a camera (the console's input) a click picks
// nothing and the free drag does nothing; the keys, the axis drags and the steps work. The
// object assembler's Move and Rotate modes derive from these and reuse their gizmos.
#pragma once

#include "foundation/MathTypes.h"
#include "tools/objecteditor/EditMode.h"
#include "tools/objecteditor/Gizmo.h"

#include <string>

namespace vesk::tyr3::tool
{
struct MouseRay;

// What the three modes share: the mouse position and the x before it, the sensitivity and
// the right button; a left press with a selection lets go of any grab and, with a camera,
// picks on the first selected object; mouse moves with the right button held drag.
class GizmoMode : public EditMode
{
public:
    void onMouseMove(f32 x, f32 y, u32 modifiers, ObjectSelection* selection,
                     rend::IRenderView* camera) override;
    void onLeftButton(bool down, u32 modifiers, RandomizeSettings* randomize, ObjectSelection* selection,
                      rend::IRenderView* camera) override;
    void onRightButton(bool down, u32, RandomizeSettings*, ObjectSelection*, rend::IRenderView*) override
    {
        rightButtonDown = down;
    }
    void setSensitivity(f32 value) override { sensitivity = value; }

protected:
    // The mouse moved to x with the right button held.
    virtual void drag(f32 x, const ObjectSelection& selection, rend::IRenderView* camera) = 0;
    // A left press lets go of the grab before it picks.
    virtual void letGo() = 0;
    virtual void pick(const MouseRay& ray, world::IObject* first, rend::IRenderView* camera) = 0;
    // 0, 1, 2 for 'x', 'y', 'z' in either case; -1 for any other key.
    static i32 axisOfKey(u32 key);

    f32 mouseX = 0.0f, mouseY = 0.0f;
    f32 previousMouseX = 0.0f;
    f32 sensitivity = 1.0f;
    bool rightButtonDown = false;
};

class MoveMode : public GizmoMode
{
public:
    // activeHandle values: an axis 0..2, the ball, none.
    static constexpr i32 Ball = 3;
    static constexpr i32 NoHandle = -1;
    static constexpr f32 DragFactor = 40.0f;

    void init() override;
    void shutdown() override { blocks.release(); }
    void activate() override;
    void draw(ObjectSelection* selection, kv::IFont* font, rend::IRenderView* camera) override;
    void onKey(u32 key, ObjectSelection* selection, rend::IRenderView* camera) override;
    const char* getName() override { return "Move"; }
    u32 getKey() override { return '2'; }

    i32 getActiveHandle() const { return activeHandle; }
    bool isAxisDrag() const { return axisDrag; }
    bool isFreeDrag() const { return freeDrag; }
    bool isStickToGround() const { return stickToGround; }
    const Vec3& getDragAxis() const { return dragAxis; }
    // "Stick To Ground : Enabled" or "... Disabled", drawn at (300, 44) with a selection.
    std::string statusLine() const;

protected:
    void drag(f32 x, const ObjectSelection& selection, rend::IRenderView* camera) override;
    void letGo() override { axisDrag = freeDrag = false; }
    void pick(const MouseRay& ray, world::IObject* first, rend::IRenderView* camera) override;

    struct HandleHit
    {
        // The ball, an axis 0..2 or NoHandle.
        i32 handle = NoHandle;
        // The arrowhead the ray met (also when the ball wins), or NoHandle.
        i32 axis = NoHandle;
    };
    // The gizmo part on the object that the ray from origin through point meets: the ball
    // before any arrowhead, of the arrowheads the first in X, Y, Z order.
    HandleHit pickHandle(const Vec3& origin, const Vec3& point, world::IObject* object,
                         rend::IRenderView* camera) const;
    // The gizmo on the object, the grabbed part in yellow.
    void drawGizmo(world::IObject* object, rend::IRenderView* camera);
    // Every selected object (each once, none whose ancestor is selected) by direction x amount.
    static void translateSelection(const Vec3& direction, f32 amount, const ObjectSelection& selection);
    // The selection under the cursor: in the plane through the first object facing the camera,
    // or over the terrain.
    void moveFree(const ObjectSelection& selection, rend::IRenderView* camera);

    // [0..2] the arrowheads, [3] the ball, [4..6] the axis lines.
    GizmoBlocks blocks;
    f32 handleSize = 0.1f;
    f32 screenFactor = 0.3f;
    f32 arrowLength = 0.2f;
    i32 activeHandle = NoHandle;
    bool axisDrag = false;
    bool freeDrag = false;
    Vec3 dragAxis{0, 0, 0};
    bool stickToGround = false;
};

class RotateMode : public GizmoMode
{
public:
    // activeRing values: an axis 0..2, the ring facing the camera, none.
    static constexpr i32 ViewRing = 3;
    static constexpr i32 NoRing = -1;
    static constexpr f32 DragFactor = 360.0f;

    void init() override;
    void shutdown() override { rings.release(); }
    void activate() override;
    void draw(ObjectSelection* selection, kv::IFont* font, rend::IRenderView* camera) override;
    void onKey(u32 key, ObjectSelection* selection, rend::IRenderView* camera) override;
    const char* getName() override { return "Rotate"; }
    u32 getKey() override { return '3'; }

    i32 getActiveRing() const { return activeRing; }
    bool isRingGrabbed() const { return ringGrabbed; }
    const Vec3& getRotationAxis() const { return rotationAxis; }

protected:
    void drag(f32 x, const ObjectSelection& selection, rend::IRenderView* camera) override;
    void letGo() override { ringGrabbed = false; }
    void pick(const MouseRay& ray, world::IObject* first, rend::IRenderView* camera) override;

    // Grabs the ring whose circle the ray from origin through point passes nearest, when it
    // passes within 5 x ringTolerance of it; else changes nothing.
    void pickRing(const Vec3& origin, const Vec3& point, world::IObject* object, rend::IRenderView* camera);
    // The ring keys: 'x' 'y' 'z' the object's axes, 'c' the camera's view direction (nothing
    // without a camera). True when the key was one of them.
    bool onRingKey(u32 key, world::IObject* first, rend::IRenderView* camera);
    // The four rings on the object, the grabbed one in yellow.
    void drawRings(world::IObject* object, rend::IRenderView* camera);
    // The selection turned as one body by degrees about the world axis through the first
    // object's position.
    static void rotateSelection(const Vec3& axis, f32 degrees, const ObjectSelection& selection);

    // [0..2] about the object's X, Y, Z axes, [3] facing the camera.
    GizmoBlocks rings;
    i32 activeRing = NoRing;
    bool ringGrabbed = false;
    f32 ringTolerance = 0.1f;
    f32 screenFactor = 0.3f;
    Vec3 rotationAxis{0, 0, 0};
};

class ScaleMode final : public GizmoMode
{
public:
    // activeHandle values: an axis 0..2, the centre cube, none.
    static constexpr i32 Centre = 3;
    static constexpr i32 NoHandle = -1;
    static constexpr f32 DragFactor = 10.0f;
    // No step takes a scale below this share of what it was.
    static constexpr f32 SmallestRatio = 0.05f;

    void init() override;
    void shutdown() override { blocks.release(); }
    void activate() override;
    void draw(ObjectSelection* selection, kv::IFont* font, rend::IRenderView* camera) override;
    void onKey(u32 key, ObjectSelection* selection, rend::IRenderView* camera) override;
    const char* getName() override { return groupMode ? "Scale (group)" : "Scale (individual)"; }
    u32 getKey() override { return '4'; }

    i32 getActiveHandle() const { return activeHandle; }
    bool isHandleGrabbed() const { return handleGrabbed; }
    const Vec3& getScaleAxis() const { return scaleAxis; }

private:
    void drag(f32 x, const ObjectSelection& selection, rend::IRenderView* camera) override;
    void letGo() override { handleGrabbed = false; }
    void pick(const MouseRay& ray, world::IObject* first, rend::IRenderView* camera) override;
    void pickHandle(const Vec3& origin, const Vec3& point, world::IObject* object, rend::IRenderView* camera);
    // The first object's scale changes by amount x axis; every other scalable object by the
    // same ratio, and in group form its offset from the first object too.
    void applyScale(const Vec3& axis, f32 amount, const ObjectSelection& selection);

    // [0..2] the axis cubes, [3] the centre cube, [4..6] the axis lines.
    GizmoBlocks blocks;
    i32 activeHandle = NoHandle;
    bool handleGrabbed = false;
    f32 handleSize = 0.1f;
    f32 screenFactor = 0.3f;
    Vec3 scaleAxis{0, 0, 0};
    bool groupMode = true;
    // A first object with an unusable scale component is told once per grab of the mode.
    bool unusableScaleTold = false;
};
} // namespace vesk::tyr3::tool
