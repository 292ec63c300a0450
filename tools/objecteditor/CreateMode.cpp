/*
 * Places new objects of the active template and keeps a list of recently used templates that
 * function keys make active again. A click becomes a ray; the object goes to the ray's point or,
 * with Shift, to where the ray meets the terrain. Each creation moves the template's name to the
 * front of the list, and both drawing and key handling read that list through the same pruning
 * call, so a label and its key mean the same entry.
 */
#include "ENGINE/RendPCDX8/IRenderer.h"
#include "ENGINE/RendPCDX8/RenderView.h"
#include "KVMainNewRend/services/FxService.h"
#include "foundation/StringHelpers.h"
#include "tools/objecteditor/ObjectPick.h"
#include "tools/objecteditor/ObjectRandomizer.h"
#include "tools/objecteditor/ObjectRays.h"
#include "tools/objecteditor/PickModes.h"
#include "world/IObject.h"
#include "world/IObjectManager.h"
#include "world/IObjectTemplate.h"
#include "world/ObjectTemplateManager.h"

#include <algorithm>
#include <cstdio>

namespace vesk::tyr3::tool
{
namespace
{
constexpr i32 ListRightMargin = 150;
constexpr i32 ListTop = 40;
constexpr i32 ListLineHeight = 12;
constexpr f32 GroundRayLength = 10000.0f;

i32 viewportWidth(rend::IRenderView* camera)
{
    if (rend::IRenderer* renderer = rend::getRenderer())
    {
        u32 x = 0, y = 0, width = 0, height = 0;
        renderer->getViewport(&x, &y, &width, &height);
        return i32(width);
    }
    return camera ? i32(camera->getViewport()[2]) : 0;
}
} // namespace

void CreateMode::init()
{
    // Ten entries, drawn as F1 to F10. The recent list itself may grow longer; the rest is just
    // not shown.
    shownTemplates = 10;
    mouseX = mouseY = 0.0f;
}

const std::list<std::string>& CreateMode::getRecentTemplates()
{
    // Templates are found by name each time: one removed since drops out, one loaded again
    // under its name is the new one.
    world::ObjectTemplateManager* templates = world::objectTemplateManager();
    // Without a template manager this empties the list, so a caller that gets an entry from it may
    // use the manager without a null check.
    recentTemplates.remove_if([templates](const std::string& name)
                              { return !templates || !templates->findTemplate(name); });
    return recentTemplates;
}

void CreateMode::draw(ObjectSelection*, kv::IFont* font, rend::IRenderView* camera)
{
    if (!font) return;
    const u32 saved = font->getColor();
    font->setColor(ListColour);
    const i32 x = viewportWidth(camera) - ListRightMargin;
    world::ObjectTemplateManager* templates = world::objectTemplateManager();
    i32 i = 0;
    for (const std::string& name : getRecentTemplates())
    {
        if (i >= shownTemplates) break;
        world::IObjectTemplate* t = templates->findTemplate(name);
        char line[32];
        std::snprintf(line, sizeof line, "F%d: ", i + 1);
        font->drawText(x, ListTop + ListLineHeight * i, line + t->getName());
        ++i;
    }
    font->setColor(saved);
}

void CreateMode::onKey(u32 key, ObjectSelection*, rend::IRenderView*)
{
    // The max keeps a negative count from turning into a huge unsigned one. With ten shown, the
    // keys from FirstTemplateKey to FirstTemplateKey + 9 pass.
    if (key < FirstTemplateKey || key >= FirstTemplateKey + u32(std::max(shownTemplates, 0))) return;
    const std::list<std::string>& names = getRecentTemplates();
    u32 index = key - FirstTemplateKey;
    for (auto it = names.begin(); it != names.end(); ++it, --index)
        if (index == 0)
        {
            world::ObjectTemplateManager* templates = world::objectTemplateManager();
            templates->setActiveTemplate(templates->findTemplate(*it));
            return;
        }
}

void CreateMode::onLeftButton(bool down, u32 modifiers, RandomizeSettings* randomize, ObjectSelection* selection,
                              rend::IRenderView* camera)
{
    if (!down || !selection || !camera) return;
    const MouseRay ray = mouseRay(camera, mouseX, mouseY);
    if (!(modifiers & EditModifier::Shift))
    {
        createAt(ray.point, false, randomize, *selection);
        return;
    }
    Vec3 direction = ray.point - ray.origin;
    // Normalised so that the ray reaches exactly GroundRayLength, however far apart its two points
    // are. When it misses the terrain, nothing is created.
    direction.normalize();
    Vec3 ground;
    if (intersectRayTerrain(ray.origin, direction * GroundRayLength, &ground))
        createAt(ground, true, randomize, *selection);
}

world::IObject* CreateMode::createAt(const Vec3& p, bool onGround, const RandomizeSettings* randomize,
                                     ObjectSelection& selection)
{
    world::ObjectTemplateManager* templates = world::objectTemplateManager();
    world::IObjectTemplate* t = templates ? templates->getActiveTemplate() : nullptr;
    world::IObject* made = t ? t->createObject() : nullptr;
    if (!made) return nullptr;
    const std::string name = t->getName();
    // Taking out the old entry, whatever its case, keeps a template from being listed twice.
    recentTemplates.remove_if([&name](const std::string& other) { return equalsNoCase(other, name); });
    recentTemplates.push_front(name);

    Mat4 at = Mat4::identity();
    at.rows[3] = Vec4(p, 1.0f);
    // The object has to stand at p before its extent is measured. If p is at height 20 and the
    // geometry reaches 1.5 below the origin, the object ends up at 21.5.
    made->setAbsoluteMatrix(at);
    if (onGround)
    {
        // The lowest geometry point on p.
        at.rows[3].y += getObjectExtent(made, Vec3(0.0f, -1.0f, 0.0f));
        made->setAbsoluteMatrix(at);
    }
    made->setFlags(world::ObjectFlags::IsSaveable, 0);
    made->init();
    if (randomize && randomize->enabled) randomizeObject(made, *randomize);
    // The new object replaces the whole selection instead of joining it.
    selection.clear();
    selection.push_back(made);
    // The one selected object is the one the Object console works on, as Select mode has it.
    if (world::IObjectManager* manager = world::objectManager()) manager->setActiveObject(made);
    return made;
}
} // namespace vesk::tyr3::tool
