// The object assembler's overlay: the hierarchy of the shown object, its box, the mode's
// drawing, the cursor cross and the four status lines.
#include "tools/objectassembler/ObjectAssembler.h"
#include "tools/objectassembler/TemplateRebuild.h"

#include "ENGINE/RendPCDX8/RenderStateCache.h"
#include "ENGINE/RendPCDX8/RenderStateSetters.h"
#include "ENGINE/RendPCDX8/RenderView.h"
#include "KVMainNewRend/services/FxService.h"
#include "game/effects/EmitterTemplate.h"
#include "platform/d3d8/Types.h"
#include "tools/objecteditor/MarkerBlocks.h"
#include "tools/objecteditor/ObjectRays.h"
#include "world/IObject.h"
#include "world/IObjectManager.h"
#include "world/IObjectTemplate.h"
#include "world/ObjectTemplateManager.h"

namespace vesk::tyr3::tool
{
namespace
{
namespace d3d = platform::d3d8;

constexpr i32 StatusX = 8, SecondStatusX = 258;
constexpr i32 FirstStatusY = 24, SecondStatusY = 38;
constexpr i32 TreeX = 8, TreeIndent = 5, TreeLineWidth = 110, TreeLineDepth = 10;

// Null both without a template manager and without an active template, so callers test only one
// pointer.
world::IObjectTemplate* activeTemplate()
{
    world::ObjectTemplateManager* templates = world::objectTemplateManager();
    return templates ? templates->getActiveTemplate() : nullptr;
}

// An object without a template counts as no emitter, so the tree still lists it, with an empty
// name.
bool isEmitter(world::IObject* o)
{
    world::IObjectTemplate* t = o->getTemplate();
    return t && t->getClassId() == world::EmitterTemplate::ClassId;
}
} // namespace

// The last object of the selection wins. With nothing selected, the loop runs through all objects
// without stopping, so the last one listed that has the active template and is not removed is
// shown; null when there is none.
world::IObject* ObjectAssembler::shownObject() const
{
    const ObjectSelection live = getSelection();
    if (!live.empty()) return live.back();
    world::IObjectTemplate* t = activeTemplate();
    world::IObjectManager* objects = world::objectManager();
    world::IObject* shown = nullptr;
    if (t && objects)
        for (const auto& [id, o] : *objects->getObjects())
            if (o->getTemplate() == t && !o->isRemoved()) shown = o;
    return shown;
}

void ObjectAssembler::render(kv::IFont* font, rend::IRenderView* camera)
{
    if (!initialised) init();
    if (!active || !camera) return;
    drawnBoxId = 0;
    world::IObject* shown = shownObject();

    beginToolOverlay(*camera);
    // The font is shared with other drawing, so its colour is put back at the end.
    const u32 savedColour = font ? font->getColor() : 0;
    if (font) font->setColor(TextColour);

    if (shown && showTree && font)
    {
        // Opens every ancestor in each frame, otherwise a collapsed one would hide the shown
        // object's line. The object itself keeps its own state, so its children may stay folded.
        for (world::IObject* p = shown->getParent(); p; p = p->getParent())
            expandedObjects[p->getObjectId()] = true;
        // The label rectangles belong to one frame's layout and are rebuilt together with the
        // text.
        treeLabels.clear();
        i32 line = FirstTreeLine;
        drawTreeNode(font, getRootObject(shown), line, 0, shown->getObjectId());
    }
    if (shown) drawSelectionBox(shown);
    withSelection([&](ObjectSelection& s) { currentMode->draw(&s, font, camera); });

    if (!cameraPassThrough && crosshairBlock)
    {
        const Vec3 p = screenToViewPoint(camera, cursorX, cursorY);
        Mat4 at = Mat4::identity();
        at.rows[3] = Vec4(p, 1.0f);
        rend::pushStates();
        // The cursor's point is already in view space. With an identity view matrix the cross
        // stays under the cursor wherever the camera looks; the push and pop around it keep that
        // matrix from later drawing.
        rend::setViewMatrix(Mat4::identity());
        drawMarker(crosshairBlock, at, MarkerLines::List, 2);
        rend::popStates();
    }
    if (font)
    {
        drawStatus(font);
        font->setColor(savedColour);
    }
    // No push in this function matches this pop: it closes what beginToolOverlay opened, so a
    // return added between the two would leave the states unbalanced.
    rend::popStates();
}

void ObjectAssembler::drawStatus(kv::IFont* font)
{
    world::IObjectTemplate* t = activeTemplate();
    font->drawText(StatusX, FirstStatusY, std::string("Edit mode: ") + currentMode->getName());
    font->drawText(StatusX, SecondStatusY, "Active Template: " + (t ? t->getName() : std::string("None")));
    font->drawText(SecondStatusX, FirstStatusY, physicsEnabled ? "Physics: Enabled" : "Physics: Disabled");
    // Without an active template the label stands alone, with neither ON nor OFF.
    std::string separate = "SaveInSeperateFile: ";
    if (t) separate += (t->getFlags() & SaveInSeparateFileFlag) ? "ON" : "OFF";
    font->drawText(SecondStatusX, SecondStatusY, separate);
}

// Draws one line for the object and then, depth first, its children. The line position is passed
// by reference, so each sibling starts below everything its predecessor's subtree has drawn.
void ObjectAssembler::drawTreeNode(kv::IFont* font, world::IObject* object, i32& line, i32 depth, u32 shownId)
{
    const u32 id = object->getObjectId();
    world::IObject* firstChild = object->getFirstChild();
    // The shown object's colour takes precedence over the hover colour. A hovered id of 0 means
    // that no line is hovered.
    if (id == shownId)
        font->setColor(ShownLineColour);
    else if (hoveredObjectId != 0 && hoveredObjectId == id)
        font->setColor(HoveredLineColour);
    else
        font->setColor(LineColour);
    const bool expanded = isExpanded(id);
    std::string text = firstChild ? (expanded ? "-" : "+") : "";
    world::IObjectTemplate* t = object->getTemplate();
    text += t ? t->getName() : std::string();
    const i32 x = TreeX + TreeIndent * depth;
    font->drawText(x, line, text);
    treeLabels.push_back({f32(x), f32(line + 1), f32(x + TreeLineWidth), f32(line + 1 + TreeLineDepth), id});
    line += TreeLineHeight;
    // Skipping an emitter leaves out its whole subtree too.
    if (expanded)
        for (world::IObject* child = firstChild; child; child = child->getNextSibling())
            if (!isEmitter(child)) drawTreeNode(font, child, line, depth + 1, shownId);
    // The status lines and the mode's drawing set no colour themselves in this file, so the tree
    // must not leave its own behind.
    font->setColor(TextColour);
}

void ObjectAssembler::drawSelectionBox(world::IObject* object)
{
    drawnBoxId = object->getObjectId();
    drawMarker(cornerMarkerBlocks[1], selectionBoxMatrix(object), MarkerLines::List, 24);
}
} // namespace vesk::tyr3::tool
