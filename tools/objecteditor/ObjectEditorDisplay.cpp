// The object editor's display: the spawn-point links, the selected objects' name labels and
// corner marks, the first object's game-rule lines, the mode's drawing, the cursor cross
// and the status lines.
#include "tools/objecteditor/ObjectEditor.h"

#include "ENGINE/RendPCDX8/Blocks.h"
#include "ENGINE/RendPCDX8/IRenderer.h"
#include "ENGINE/RendPCDX8/RenderStateCache.h"
#include "ENGINE/RendPCDX8/RenderView.h"
#include "ENGINE/RendPCDX8/RenderStateSetters.h"
#include "ENGINE/RendPCDX8/RendererTypes.h"
#include "KVMainNewRend/services/FxService.h"
#include "game/KVSpawnPoint.h"
#include "game/KVSpawnPointManager.h"
#include "game/rules/GameRuleTemplates.h"
#include "game/rules/ObjectSpawner.h"
#include "platform/d3d8/Types.h"
#include "tools/objecteditor/ObjectRays.h"
#include "world/GeometryContracts.h"
#include "world/IObject.h"
#include "world/IObjectTemplate.h"

namespace vesk::tyr3::tool
{
namespace
{
namespace d3d = platform::d3d8;

constexpr u32 MarkerFormat = 0x41;
constexpr u32 LabelColour = 0xFF00AA00;
constexpr u32 HoveredLabelColour = 0xCC00FF00;
constexpr u32 TextColour = 0xFF00FF00;
constexpr i32 InfoX = 8;

} // namespace

// makeMarkerBlock copies the vertices as raw bytes, so padding or a new field in MarkerVertex
// would no longer match MarkerFormat.
static_assert(sizeof(MarkerVertex) == 16);

// Returns null without a renderer or when creating or locking the block fails; drawMarker then
// skips it. Otherwise the caller owns the block and gives it back through releaseMarkerBlock.
rend::VertexBlock* makeMarkerBlock(const std::vector<MarkerVertex>& vertices)
{
    rend::IRenderer* renderer = rend::getRenderer();
    if (!renderer) return nullptr;
    renderer->beginBlockCluster("", 0, 0, "");
    rend::VertexBlock* block =
        renderer->createVertexBlock(rend::BF_Static, MarkerFormat, u32(vertices.size()));
    // Closed before the null test, so that the cluster also ends when the block could not be made.
    renderer->endBlockCluster();
    if (!block) return nullptr;
    void* data = nullptr;
    const u32 bytes = u32(vertices.size() * sizeof(MarkerVertex));
    if (!block->lock(&data, 0, bytes) || !data)
    {
        block->release();
        return nullptr;
    }
    std::memcpy(data, vertices.data(), bytes);
    block->unlock(true);
    return block;
}

void releaseMarkerBlock(rend::VertexBlock*& block)
{
    if (block) block->release();
    block = nullptr;
}

// lineCount counts lines, not vertices: a strip of 5 vertices has 4, a list of 48 has 24. The push
// and pop keep the world matrix from reaching later drawing.
void drawMarker(rend::VertexBlock* block, const Mat4& world, MarkerLines lines, u32 lineCount)
{
    rend::IRenderer* renderer = rend::getRenderer();
    if (!renderer || !block) return;
    rend::pushStates();
    rend::setWorldMatrix(world);
    renderer->setVertexBlock(block, 0);
    renderer->drawPrimitive(lines == MarkerLines::Strip ? rend::PK_LineStrip : rend::PK_LineList, 0, lineCount);
    rend::popStates();
}

std::vector<MarkerVertex> squareOutlineVertices(u32 colour)
{
    return {{{1, 1, 0}, colour}, {{-1, 1, 0}, colour}, {{-1, -1, 0}, colour}, {{1, -1, 0}, colour},
            {{1, 1, 0}, colour}};
}

Vec2 ObjectEditor2::screenSize()
{
    rend::IRenderer* renderer = rend::getRenderer();
    const rend::DisplayModeRecord* mode = renderer ? renderer->getCurrentDisplayMode() : nullptr;
    return mode ? Vec2(f32(mode->width), f32(mode->height)) : Vec2(0.0f, 0.0f);
}

std::vector<MarkerVertex> ObjectEditor2::crosshairVertices()
{
    return {{{-1, 0, 0}, CrossColour},
            {{1, 0, 0}, CrossColour},
            {{0, -1, 0}, CrossColour},
            {{0, 1, 0}, CrossColour}};
}

std::vector<MarkerVertex> ObjectEditor2::cornerMarkerVertices(u32 colour)
{
    std::vector<MarkerVertex> v;
    v.reserve(48);
    // The three low bits of c choose the signs: c = 5 gives the corner (1, -1, 1), whose first
    // stroke ends at (0.8, -1, 1). Eight corners with three strokes of two vertices make the 48.
    for (u32 c = 0; c < 8; ++c)
    {
        const f32 sx = (c & 1) ? 1.0f : -1.0f, sy = (c & 2) ? 1.0f : -1.0f, sz = (c & 4) ? 1.0f : -1.0f;
        const Vec3 corner(sx, sy, sz);
        for (const Vec3& inward : {Vec3(0.8f * sx, sy, sz), Vec3(sx, 0.8f * sy, sz), Vec3(sx, sy, 0.8f * sz)})
        {
            v.push_back({corner, colour});
            v.push_back({inward, colour});
        }
    }
    return v;
}

void ObjectEditor2::createCrosshair()
{
    crossBlock = makeMarkerBlock(crosshairVertices());
}

void ObjectEditor2::createCornerMarkers()
{
    otherCornerBlock = makeMarkerBlock(cornerMarkerVertices(OtherCornerColour));
    firstCornerBlock = makeMarkerBlock(cornerMarkerVertices(FirstCornerColour));
}

std::string ObjectEditor2::modeLine() const
{
    return std::string("Edit mode: ") + (currentMode ? currentMode->getName() : "");
}

std::string ObjectEditor2::randomizeLine() const
{
    return std::string("Randomize: ") + (randomize.enabled ? "on" : "off");
}

std::string ObjectEditor2::getStatusText(i32 line)
{
    if (!initialised || !active) return {};
    if (line == 1) return modeLine();
    if (line == 2) return randomizeLine();
    return {};
}

void ObjectEditor2::render(kv::IFont* font, rend::IRenderView* camera)
{
    // Comes before the test of active and camera, so the first render initialises the tool even if
    // it then draws nothing.
    if (!initialised)
    {
        init();
        initialised = true;
    }
    // An early return here leaves nameLabels and drawnBoxes as the last full render made them.
    if (!active || !camera) return;
    // The loop below dereferences the selected objects, so the ones that are gone must be dropped
    // first.
    pruneSelection();
    drawnBoxes.clear();
    if (kv::game::KVSpawnPointManager* spawns = kv::game::getSpawnPointManager()) spawns->drawLines();

    // Leaves a state push open that the last popStates of this method closes, so no return may
    // come between them. The spawn-point links above are drawn before it, with the states found on
    // entry.
    beginToolOverlay(*camera);
    const u32 savedColour = font ? font->getColor() : 0;
    if (font) font->setColor(TextColour);
    nameLabels.clear();

    world::IObject* hovered = getHoveredObject();
    i32 i = 0;
    for (world::IObject* o : selection)
    {
        // Rows are 12 pixels apart from 40 on, so the third label starts at 64. Its rectangle is
        // 10 high and 110 wide whatever the name's length, here 64 to 74, which leaves 2 pixels
        // between labels that belong to none.
        const i32 top = 12 * i + 40;
        if (font)
        {
            font->setColor(hovered && hovered->getObjectId() == o->getObjectId() ? HoveredLabelColour
                                                                                 : LabelColour);
            world::IObjectTemplate* t = o->getTemplate();
            font->drawText(InfoX, top, t ? t->getName() : std::string());
        }
        drawSelectionBox(o, i == 0);
        nameLabels.push_back({f32(InfoX), f32(top), f32(InfoX + 110), f32(top + 10), o->getObjectId()});
        ++i;
    }
    drawGameObjectInfo(font);
    currentMode->draw(&selection, font, camera);
    // The mode gets the selection by pointer and can change it or the objects in it, so it is
    // checked once more.
    pruneSelection();

    if (crossBlock)
    {
        const Vec3 p = screenToViewPoint(camera, cursorX, cursorY);
        Mat4 at = Mat4::identity();
        at.rows[3] = Vec4(p, 1.0f);
        rend::pushStates();
        // screenToViewPoint answers in view space, so the view matrix has to be the identity here;
        // with the camera's, the cross would be transformed once too often and leave the cursor.
        rend::setViewMatrix(Mat4::identity());
        drawMarker(crossBlock, at, MarkerLines::List, 2);
        rend::popStates();
    }
    if (font)
    {
        font->drawText(8, 24, modeLine());
        font->drawText(300, 24, randomizeLine());
        font->setColor(savedColour);
    }
    rend::popStates();
}

void ObjectEditor2::drawGameObjectInfo(kv::IFont* font)
{
    if (!font || selection.empty()) return;
    world::IObject* first = selection.front();
    world::IObjectTemplate* t = first->getTemplate();
    if (!t) return;
    auto line = [font](i32 y, const std::string& text) { font->drawText(InfoX, y, text); };
    // The class id only selects the case; the from call or dynamic_cast then decides whether the
    // type really fits, and no line is drawn if it does not. The spawner's team and id come from
    // the object itself, the values of the other two from the template.
    switch (t->getClassId())
    {
    case kv::game::KVSpawnPointManager::ObjectSpawnerClassId:
        if (kv::game::KVObjectSpawner* spawner = kv::game::KVObjectSpawner::from(first))
        {
            line(324, "ObjectSpawner: " + t->getName());
            line(344, "Team: " + std::to_string(spawner->getTeam()));
            line(364, "OSId: " + std::to_string(spawner->getOSId()));
        }
        break;
    case kv::game::KVSpawnPointManager::ControlPointClassId:
        if (auto* point = dynamic_cast<kv::game::ControlPointTemplate*>(t))
        {
            line(324, "ControlPoint: " + t->getName());
            line(344, "Team: " + std::to_string(point->team));
            line(364, "ObjectSpawnerId: " + std::to_string(point->objectSpawnerId));
            line(384, "SpawnGroupId: " + std::to_string(point->spawnGroupId));
        }
        break;
    case kv::game::KVSpawnPoint::ClassId:
        if (auto* point = dynamic_cast<kv::game::KVSpawnPoint*>(t))
        {
            line(324, "SpawnPoint: " + t->getName());
            line(344, "Group: " + std::to_string(point->getGroup()));
            line(364, "SpawnId: " + std::to_string(point->getSpawnSettings().spawnId));
        }
        break;
    default:
        break;
    }
}

void beginToolOverlay(rend::IRenderView& camera)
{
    rend::pushStates();
    // The player's camera: the scene's frame put its own matrices back before the tools draw.
    rend::setViewMatrix(*camera.getViewMatrix());
    rend::setProjectionMatrix(*camera.getProjectionMatrix());
    rend::recording::setCullMode(d3d::CullNone);
    // Without depth testing the marks also show through whatever stands in front of them.
    rend::recording::setDepthBufferMode(d3d::ZbFalse);
    rend::recording::setColorCombine(0, d3d::TopDisable, d3d::TaTexture, d3d::TaDiffuse);
    // Unlit, untextured vertex colours (the scene leaves lighting and a texture set).
    rend::recording::setLightingEnable(false);
    rend::recording::setTexture(0, nullptr);
    rend::recording::setAlphaCombine(0, d3d::TopSelectArg2, d3d::TaTexture, d3d::TaDiffuse);
}

Mat4 selectionBoxMatrix(world::IObject* object)
{
    // The world transform: a child's box goes where the child is, not where its parent-relative
    // matrix would put it.
    Mat4 box = *object->getAbsoluteMatrix();
    Vec3 half, centre;
    auto* geometry = queryInterfaceAs<geom::IGeometry>(
        object->getComponent(world::ComponentId::Geometry, geom::IGeometry::IID));
    if (geometry)
    {
        const BoundingBox& bounds = geometry->getBoundingBox();
        half = (bounds.max - bounds.min) * 0.5f;
        // Must come before the rows are scaled below, since it needs the plain world transform.
        // With bounds from 0 to 4 on an axis, half is 2 and the local centre 2, so the marker's
        // -1..1 lands on 0..4.
        box.transformPoint((bounds.max + bounds.min) * 0.5f, centre);
    }
    else
    {
        const f32 r = object->getRadius();
        half = Vec3(r, r, r);
        centre = *object->getAbsolutePosition();
    }
    // Scaling each axis row by half the box's size keeps the object's rotation and stretches the
    // -1..1 marker cube to the box.
    for (i32 axis = 0; axis < 3; ++axis)
        box.rows[axis] = Vec4(box.rows[axis].xyz() * half[axis], 0.0f);
    box.rows[3] = Vec4(centre, 1.0f);
    return box;
}

void ObjectEditor2::drawSelectionBox(world::IObject* object, bool first)
{
    // Recorded even if there is no marker block and nothing is drawn. The 48 corner vertices give
    // the 24 lines.
    drawnBoxes.push_back({object->getObjectId(), first});
    drawMarker(first ? firstCornerBlock : otherCornerBlock, selectionBoxMatrix(object), MarkerLines::List, 24);
}
} // namespace vesk::tyr3::tool
