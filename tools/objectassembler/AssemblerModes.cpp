/*
 * Turns clicks, drags and keys of the object assembler into a selection or into changes of one
 * part within its parent's template. Rotating and moving share one path: editablePart finds the
 * part, makes its parent's template active and looks up the part's place among the children. The
 * new value then goes both to the live part and, as a console line, to the template, and a last
 * line reports that template as modified. Those value lines carry only the child's place, so the
 * right template must be active before they run.
 */
#include "tools/objectassembler/AssemblerModes.h"
#include "tools/objectassembler/ObjectAssembler.h"
#include "tools/objectassembler/TemplateRebuild.h"

#include "ENGINE/RendPCDX8/RenderView.h"
#include "KVMainNewRend/services/FxService.h"
#include "console/ConsoleTypes.h"
#include "console/IConsole.h"
#include "foundation/Log.h"
#include "tools/editor/Editor.h"
#include "tools/objecteditor/ObjectPick.h"
#include "world/IObject.h"
#include "world/IObjectTemplate.h"

#include <cmath>
#include <locale>
#include <sstream>

namespace vesk::tyr3::tool
{
namespace
{
// "x/y/z", each rounded to thousandths, floats in the C locale's default format.
std::string joined(const Vec3& v)
{
    // The classic locale keeps the decimal point and adds no digit grouping, whatever the global
    // locale is. The default format has six significant digits, so 1.23456 gives 1.235 but
    // 1234.567 gives 1234.57.
    const Vec3 r = roundToThousandths(v.x, v.y, v.z);
    std::ostringstream text;
    text.imbue(std::locale::classic());
    text << r.x << "/" << r.y << "/" << r.z;
    return text.str();
}

void runLine(const std::string& line)
{
    // A runner that is set replaces the console entirely. With neither a runner nor a console the
    // line is dropped, and the console's output is discarded.
    if (const auto& runner = assemblerLineRunner())
    {
        runner(line);
        return;
    }
    if (!io::mainConsole) return;
    std::string out;
    io::mainConsole->executeProgramText(line, out);
}

// A part whose change can be written into its parent's template: the first selected one,
// with a parent whose template has a plain name. That template becomes active and position
// is the part's place among the parent's children. Null when there is none.
world::IObject* editablePart(const ObjectSelection& selection, std::string& templateName, i32& position)
{
    // Only the front of the selection is looked at; later entries are never tried in its place.
    if (selection.empty() || !selection.front()) return nullptr;
    world::IObject* part = selection.front();
    world::IObject* parent = part->getParent();
    world::IObjectTemplate* t = parent ? parent->getTemplate() : nullptr;
    if (!t) return nullptr;
    templateName = t->getName();
    // The name goes into a console line.
    if (!io::isSafeConsoleWord(templateName))
    {
        KV_LOG_ERROR << "ObjectAssembler: the template name \"" << templateName
                     << "\" is not one plain word; the change of its part is not written";
        return nullptr;
    }
    // Comes after all the checks, so a refused part leaves the active template as it was. The
    // callers' ObjectTemplate lines depend on it.
    Editor::instance().setActiveTemplate(t);
    position = 0;
    ObjectAssembler::findChildPosition(parent, i32(part->getObjectId()), position);
    return part;
}

std::string childSuffix(i32 position)
{
    // Ends a value line with the child's place and the line break: place 2 completes
    // "ObjectTemplate.setPosition 1/0.5/0" with " 2".
    return " " + std::to_string(u32(position)) + "\n";
}
} // namespace

// Returned by reference so that a caller can install a runner or clear it again; an empty one
// means the main console.
std::function<void(const std::string& line)>& assemblerLineRunner()
{
    static std::function<void(const std::string& line)> runner;
    return runner;
}

// ---- Select

void AssemblerSelectMode::onLeftButton(bool down, u32 modifiers, RandomizeSettings*,
                                       ObjectSelection* selection, rend::IRenderView* camera)
{
    // A release is handed to closeBox whatever keys are held, so letting go of V before the button
    // still ends the box.
    if (!down)
    {
        closeBox(selection, camera);
        return;
    }
    if (modifiers & EditModifier::VKey)
    {
        boxActive = true;
        return;
    }
    // Without a camera (the console's input) a click picks nothing. A part is picked by its
    // own mesh even inside its parent's pick sphere.
    if (selection && camera)
        applyClick(pickAtStart(camera, PartHits::OwnGeometryFirst), modifiers, *selection);
}

// ---- Rotate

void AssemblerRotateMode::drag(f32 x, const ObjectSelection& selection, rend::IRenderView*)
{
    // The result is in degrees, and x falling below the previous mouse position makes the
    // difference positive.
    if (ringGrabbed) applyRotation(rotationAxis, (previousMouseX - x) * sensitivity * DragFactor, selection);
}

void AssemblerRotateMode::onKey(u32 key, ObjectSelection* selection, rend::IRenderView* camera)
{
    if (!selection || selection->empty()) return;
    onRingKey(key, selection->front(), camera);
}

std::string AssemblerRotateMode::coordsLine(world::IObject* part)
{
    return "coords: " + (part ? joined(matrixToYawPitchRoll(*part->getLocalMatrix())) : std::string());
}

void AssemblerRotateMode::draw(ObjectSelection* selection, kv::IFont* font, rend::IRenderView* camera)
{
    if (!selection || selection->empty()) return;
    if (camera) drawRings(selection->front(), camera);
    if (font) font->drawText(300, 404, coordsLine(selection->front()));
}

// Turns the first selected part by whole degrees and writes its angles to the parent's template.
// The live part keeps the full matrix, while the template gets angles rounded to thousandths.
void AssemblerRotateMode::applyRotation(const Vec3& axis, f32 degrees, const ObjectSelection& selection)
{
    std::string name;
    i32 position = 0;
    world::IObject* part = editablePart(selection, name, position);
    if (!part) return;
    Mat4 t = *part->getLocalMatrix();
    // Rounds to the nearest degree, halves upwards: 0.4 gives 0, 0.5 gives 1 and -0.6 gives -1.
    const f32 whole = std::floor(degrees + 0.5f);
    // A NaN or infinite angle would spoil the matrix, so it is treated like no turn; the unchanged
    // angles are still written.
    if (std::isfinite(whole) && whole != 0.0f)
    {
        Mat4 r;
        r.setRotationAroundAxis(axis, whole);
        t.setMul3x3(t, r);
    }
    runLine("ObjectTemplate.setRotation " + joined(matrixToYawPitchRoll(t)) + childSuffix(position));
    part->setLocalMatrix(t);
    runLine("objectAssembler.addModifiedTemplate " + name + "\n");
}

// ---- Move

void AssemblerMoveMode::init()
{
    MoveMode::init();
    // Set after the base's init, so this start value stands whatever the base chose.
    snapIndex = FirstSnapIndex;
}

std::string AssemblerMoveMode::coordsLine(world::IObject* part)
{
    return "coords: " + (part ? joined(*part->getLocalPosition()) : std::string());
}

std::string AssemblerMoveMode::snapLine() const
{
    std::ostringstream text;
    text.imbue(std::locale::classic());
    text << "snap: " << getSnapStep();
    return text.str();
}

void AssemblerMoveMode::draw(ObjectSelection* selection, kv::IFont* font, rend::IRenderView* camera)
{
    if (!selection || selection->empty()) return;
    if (camera) drawGizmo(selection->front(), camera);
    if (!font) return;
    font->drawText(300, 404, coordsLine(selection->front()));
    font->drawText(300, 424, snapLine());
}

// Only an axis drag moves the part; a free drag has no effect here.
void AssemblerMoveMode::drag(f32 x, const ObjectSelection& selection, rend::IRenderView*)
{
    if (axisDrag) applyMove(dragAxis, (previousMouseX - x) * sensitivity * DragFactor, selection);
}

void AssemblerMoveMode::pick(const MouseRay& ray, world::IObject* first, rend::IRenderView* camera)
{
    const HandleHit hit = pickHandle(ray.origin, ray.point, first, camera);
    // The ball must be told apart first, because any other handle found serves below as an index
    // into the axis vector: handle 1 gives (0, 1, 0).
    if (hit.handle == Ball)
    {
        activeHandle = Ball;
        freeDrag = true;
    }
    else if (hit.handle != NoHandle)
    {
        activeHandle = hit.handle;
        dragAxis = Vec3(0, 0, 0);
        dragAxis[hit.handle] = 1.0f;
        axisDrag = true;
    }
}

// An axis key works as a latch: it leaves axisDrag set, so that 'o' and 'l' can then step along
// that axis. Without a chosen axis those two do nothing.
void AssemblerMoveMode::onKey(u32 key, ObjectSelection* selection, rend::IRenderView*)
{
    if (!selection || selection->empty()) return;
    if (const i32 axis = axisOfKey(key); axis != NoHandle)
    {
        dragAxis = Vec3(0, 0, 0);
        dragAxis[axis] = 1.0f;
        activeHandle = axis;
        axisDrag = true;
        return;
    }
    constexpr i32 steps = i32(std::size(SnapSteps));
    switch (key)
    {
    case 'c':
    case 'C':
        // The ball moves nothing here: the axis is let go too.
        activeHandle = Ball;
        freeDrag = true;
        axisDrag = false;
        break;
    case '+':
        // Both snap keys stop at the ends of SnapSteps, which keeps the index valid for
        // getSnapStep.
        if (snapIndex < steps - 1) ++snapIndex;
        break;
    case '-':
        if (snapIndex > 0) --snapIndex;
        break;
    case 'o':
        if (axisDrag) applyMove(dragAxis, 1.0f, *selection);
        break;
    case 'l':
        if (axisDrag) applyMove(dragAxis, -1.0f, *selection);
        break;
    default:
        break;
    }
}

// Moves the first selected part by exactly one snap step per call, along an axis of its parent's
// space.
void AssemblerMoveMode::applyMove(const Vec3& axis, f32 amount, const ObjectSelection& selection) const
{
    std::string name;
    i32 position = 0;
    world::IObject* part = editablePart(selection, name, position);
    if (!part) return;
    // Only the sign of the amount counts, and it is reversed: with a snap step of 0.5, an amount
    // of 3.2 along (0, 1, 0) changes y by -0.5. An amount of zero moves nothing, yet the position
    // is still written.
    const f32 step = amount < 0.0f ? getSnapStep() : amount > 0.0f ? -getSnapStep() : 0.0f;
    const Vec3 moved = *part->getLocalPosition() + axis * step;
    part->setLocalPosition(moved);
    runLine("ObjectTemplate.setPosition " + joined(moved) + childSuffix(position));
    runLine("objectAssembler.addModifiedTemplate " + name + "\n");
}

// Each call makes fresh modes that the caller owns. Their order in the list is fixed here: select,
// rotate, move, test.
std::vector<std::unique_ptr<EditMode>> createAssemblerModes()
{
    std::vector<std::unique_ptr<EditMode>> modes;
    modes.push_back(std::make_unique<AssemblerSelectMode>());
    modes.push_back(std::make_unique<AssemblerRotateMode>());
    modes.push_back(std::make_unique<AssemblerMoveMode>());
    modes.push_back(std::make_unique<AssemblerTestMode>());
    return modes;
}
} // namespace vesk::tyr3::tool
