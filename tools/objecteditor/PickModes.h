// The object editor's modes that act on the object under the cursor or in a screen box:
//
//   1 Select   click: the object's top-level object replaces the selection (Ctrl toggles
//              it); a box (left held 0.2 s, or pressed with V) takes the root objects in it;
//              the right button cancels the box
//   9 Link     click the child, then the parent: the child joins the parent's tree where it
//              stands (red and blue squares mark the picks)
//   6 Delete   click: the object leaves the selection and is destroyed
//   7 Replace  click: a new object of the active template takes the object's place and the
//              front of the selection
//   5 Create   click: a new object of the active template 10 units beyond the near plane,
//              with Shift standing on the ground under the cursor; "F1: name" .. "F10: name"
//              list the templates created from, most recent first, and the key codes
//              1001 .. 1010 make one of them active again
//
// The modes keep object ids and template names, never pointers, between calls; without a
// camera a click does nothing.
#pragma once

#include "foundation/MathTypes.h"
#include "tools/objecteditor/EditMode.h"
#include "tools/objecteditor/ObjectPick.h"

#include <list>
#include <string>

namespace vesk::tyr3::rend
{
class VertexBlock;
}

namespace vesk::tyr3::world
{
class IObjectTemplate;
}

namespace vesk::tyr3::tool
{
// A new editor-made object of the template in the place of `like`, with its geometry scale
// when both scale; null when the template makes none.
world::IObject* createInPlaceOf(world::IObjectTemplate* t, world::IObject* like);

class SelectMode : public EditMode
{
public:
    void init() override;
    void shutdown() override;
    void activate() override { boxActive = false; }
    void draw(ObjectSelection* selection, kv::IFont* font, rend::IRenderView* camera) override;
    void onMouseMove(f32 x, f32 y, u32 modifiers, ObjectSelection* selection,
                     rend::IRenderView* camera) override;
    void onLeftButton(bool down, u32 modifiers, RandomizeSettings* randomize, ObjectSelection* selection,
                      rend::IRenderView* camera) override;
    void onRightButton(bool, u32, RandomizeSettings*, ObjectSelection*, rend::IRenderView*) override
    {
        boxActive = false;
    }
    void onKey(u32, ObjectSelection*, rend::IRenderView*) override {}
    void setSensitivity(f32) override {}
    const char* getName() override { return "Select"; }
    u32 getKey() override { return '1'; }

    bool isBoxOpen() const { return boxActive; }

protected:
    // The object under the box's start corner (the cursor while no box is open); null without
    // a camera.
    world::IObject* pickAtStart(rend::IRenderView* camera, PartHits parts = PartHits::Nearest) const;
    // A click's change: Ctrl removes every occurrence of target, or appends it when it was not
    // there; without Ctrl target replaces the selection. A null target empties the selection
    // unless Ctrl is held. True when target was appended.
    static bool applyClick(world::IObject* target, u32 modifiers, ObjectSelection& selection);
    // The left release: an open box closes and, with a camera, its root objects replace the
    // selection.
    void closeBox(ObjectSelection* selection, rend::IRenderView* camera);

private:
    void selectByRay(u32 modifiers, ObjectSelection& selection, rend::IRenderView* camera);

protected:
    rend::VertexBlock* boxMarker = nullptr;
    f32 boxStartX = 0.0f, boxStartY = 0.0f;
    f32 boxEndX = 0.0f, boxEndY = 0.0f;
    bool boxActive = false;
};

class LinkMode final : public EditMode
{
public:
    static constexpr u32 ChildColour = 0xFFFF0000;
    static constexpr u32 ParentColour = 0xFF0000FF;

    void init() override;
    void shutdown() override;
    void activate() override { childId = parentId = 0; }
    void draw(ObjectSelection* selection, kv::IFont* font, rend::IRenderView* camera) override;
    void onMouseMove(f32 x, f32 y, u32, ObjectSelection*, rend::IRenderView*) override
    {
        mouseX = x;
        mouseY = y;
    }
    void onLeftButton(bool down, u32 modifiers, RandomizeSettings* randomize, ObjectSelection* selection,
                      rend::IRenderView* camera) override;
    void onRightButton(bool, u32, RandomizeSettings*, ObjectSelection*, rend::IRenderView*) override {}
    void onKey(u32, ObjectSelection*, rend::IRenderView*) override {}
    void setSensitivity(f32) override {}
    const char* getName() override { return "Link"; }
    u32 getKey() override { return '9'; }

    // The picks marked red and blue, or null (also once the object is gone).
    world::IObject* getChild() const;
    world::IObject* getParent() const;

private:
    void drawMarker(rend::VertexBlock* block, world::IObject* object, rend::IRenderView* camera);

    rend::VertexBlock* childMarker = nullptr;
    rend::VertexBlock* parentMarker = nullptr;
    u32 childId = 0, parentId = 0;
    f32 mouseX = 0.0f, mouseY = 0.0f;
};

// Delete and Replace: the object under the cursor at a left press.
class ClickMode : public EditMode
{
public:
    void init() override { mouseX = mouseY = 0.0f; }
    void shutdown() override {}
    void activate() override {}
    void draw(ObjectSelection*, kv::IFont*, rend::IRenderView*) override {}
    void onMouseMove(f32 x, f32 y, u32, ObjectSelection*, rend::IRenderView*) override
    {
        mouseX = x;
        mouseY = y;
    }
    void onLeftButton(bool down, u32 modifiers, RandomizeSettings* randomize, ObjectSelection* selection,
                      rend::IRenderView* camera) override;
    void onRightButton(bool, u32, RandomizeSettings*, ObjectSelection*, rend::IRenderView*) override {}
    void onKey(u32, ObjectSelection*, rend::IRenderView*) override {}
    void setSensitivity(f32) override {}

protected:
    virtual void apply(world::IObject* picked, ObjectSelection& selection) = 0;

    f32 mouseX = 0.0f, mouseY = 0.0f;
};

class DeleteMode final : public ClickMode
{
public:
    const char* getName() override { return "Delete"; }
    u32 getKey() override { return '6'; }

private:
    void apply(world::IObject* picked, ObjectSelection& selection) override;
};

class ReplaceMode final : public ClickMode
{
public:
    const char* getName() override { return "Replace"; }
    u32 getKey() override { return '7'; }

private:
    void apply(world::IObject* picked, ObjectSelection& selection) override;
};

class CreateMode final : public EditMode
{
public:
    static constexpr u32 FirstTemplateKey = 1001;
    static constexpr u32 ListColour = 0xFF0000FF;

    void init() override;
    void shutdown() override {}
    void activate() override {}
    // The template list at the right edge.
    void draw(ObjectSelection* selection, kv::IFont* font, rend::IRenderView* camera) override;
    void onMouseMove(f32 x, f32 y, u32, ObjectSelection*, rend::IRenderView*) override
    {
        mouseX = x;
        mouseY = y;
    }
    void onLeftButton(bool down, u32 modifiers, RandomizeSettings* randomize, ObjectSelection* selection,
                      rend::IRenderView* camera) override;
    void onRightButton(bool, u32, RandomizeSettings*, ObjectSelection*, rend::IRenderView*) override {}
    // The key codes 1001 + i make the i-th listed template active.
    void onKey(u32 key, ObjectSelection* selection, rend::IRenderView* camera) override;
    void setSensitivity(f32) override {}
    const char* getName() override { return "Create"; }
    u32 getKey() override { return '5'; }

    // The names of the templates created from that still exist, most recent first (also
    // those beyond the listed ten).
    const std::list<std::string>& getRecentTemplates();

private:
    // A new object of the active template at p (standing on p when onGround); null when none.
    world::IObject* createAt(const Vec3& p, bool onGround, const RandomizeSettings* randomize,
                             ObjectSelection& selection);

    f32 mouseX = 0.0f, mouseY = 0.0f;
    std::list<std::string> recentTemplates;
    i32 shownTemplates = 10;
};
} // namespace vesk::tyr3::tool
