// The editor's operations on single objects and templates, and the texts that list and
// describe them.
#include "tools/editor/Editor.h"

#include "foundation/Log.h"
#include "foundation/StringHelpers.h"
#include "io/FileManager.h"
#include "tools/editor/Editor2.h"
#include "world/EntryPoint.h"
#include "world/FreeCamera.h"
#include "world/GeometryContracts.h"
#include "world/IObject.h"
#include "world/IObjectManager.h"
#include "world/LodInterfaces.h"
#include "world/NullTerrain.h"
#include "world/ObjectGeometry.h"
#include "world/ObjectRotation.h"
#include "world/ObjectTemplateManager.h"
#include "world/ObjectTreeSearch.h"
#include "world/PlayerControl.h"

#include <cmath>
#include <list>

namespace vesk::tyr3::tool
{
using namespace world;

namespace
{
constexpr u32 StartMessage = 0;
constexpr u32 StopMessage = 1;
constexpr float CameraDistanceInRadii = 3.0f;
constexpr const char* EntryPointGeometry = "dummySphere";

bool hasOwnGeometry(IObject* o)
{
    return (o->flags & ObjectFlags::HasGeometry) != 0;
}

// The radius the camera placement keeps clear: the object's own, or, for an object without
// geometry over a level-of-detail object (itself or its child), that object's child's.
float placementRadius(IObject* o)
{
    if (hasOwnGeometry(o)) return o->getRadius();
    // The object itself is tried before its first child; if neither is a level-of-detail object,
    // the object's own radius is used.
    IObject* lod = queryInterfaceAs<ILodObject>(o) ? o : nullptr;
    if (!lod)
    {
        IObject* child = o->getFirstChild();
        if (child && queryInterfaceAs<ILodObject>(child)) lod = child;
    }
    if (lod)
        if (IObject* shown = lod->getFirstChild(); shown && hasOwnGeometry(shown)) return shown->getRadius();
    return o->getRadius();
}

Vec3 positionOf(IObject* o)
{
    return o->getAbsoluteMatrix()->rows[3].xyz();
}

// The names of one folder of the file manager's listing, in listing order.
std::vector<std::string> folderEntries(const char* folder)
{
    std::vector<std::string> names;
    io::FileManager* files = io::fileManager();
    if (!files) return names;
    std::list<io::FileInfo> listing;
    files->list(folder, false, listing);
    for (const io::FileInfo& info : listing)
        names.push_back(info.name);
    return names;
}

// The entry-point display's new scale component: c grown by d, at least 5 % of c.
float entryPointScale(float c, float d)
{
    // Zero stays zero, which also avoids the division. Otherwise the result is c + d unless the
    // factor falls below 0.05: c = 1 and d = 1.4 give 2.4, while d = -1.2 would turn the scale
    // negative and gives 0.05 instead.
    if (c == 0.0f) return c;
    float k = (c + d) / c;
    if (k < 0.05f) k = 0.05f;
    return c * k;
}
} // namespace

// ---- operations

Mat4 Editor::placeInFrontOfCamera(IObject* o)
{
    // Without an object or a camera the identity is returned, which stands for the world origin.
    // The rotation part stays the identity in any case, so the object does not take over the
    // camera's orientation. Row 2 of the view is its forward direction: a radius of 2 places the
    // object 6 units ahead.
    Mat4 placed = Mat4::identity();
    IObjectManager* objects = objectManager();
    IObject* camera = objects ? objects->getCamera() : nullptr;
    if (!o || !camera) return placed;
    const Mat4& view = *camera->getAbsoluteMatrix();
    const Vec3 forward = view.rows[2].xyz();
    const Vec3 at = view.rows[3].xyz() + forward * (CameraDistanceInRadii * placementRadius(o));
    placed.rows[3] = Vec4(at.x, at.y, at.z, 1.0f);
    return placed;
}

IObject* Editor::createObject(IObjectTemplate* t, const Vec3* position, const Vec3& rotation)
{
    IObjectManager* objects = objectManager();
    if (!t)
    {
        // A null template clears the active object, as does a failed creation below, so that later
        // commands do not act on the previous object by mistake.
        if (objects) objects->setActiveObject(nullptr);
        return nullptr;
    }
    setActiveTemplate(t);
    IObject* o = t->createObject();
    if (!o)
    {
        if (objects) objects->setActiveObject(nullptr);
        return nullptr;
    }
    if (position)
    {
        // With a parent the position counts in the parent's space, otherwise in the world. The
        // rotation is used only when a position is given.
        Mat4 m = o->getParent() ? *o->getLocalMatrix() : *o->getAbsoluteMatrix();
        m.rows[3] = Vec4(position->x, position->y, position->z, 1.0f);
        setObjectRotation(m, rotation);
        setObjectTransformation(o, m);
    }
    else
        o->setAbsoluteMatrix(placeInFrontOfCamera(o));
    // The flag marks the object as one that Editor2::moveAllObjects may move. Placement and flag
    // are set before init, so the object starts up where it will stand.
    o->setFlags(ObjectFlags::IsSaveable, 0);
    o->init();
    // An object without a template is returned but not made active. Its own template replaces the
    // one set above, as the two need not be the same.
    if (IObjectTemplate* own = o->getTemplate())
    {
        if (objects) objects->setActiveObject(o);
        setActiveTemplate(own);
    }
    return o;
}

void Editor::setActiveObject(IObject* o)
{
    IObjectManager* objects = objectManager();
    // Null is accepted and clears the active object while the active template stays; an object
    // without a template is ignored.
    if (!objects || (o && !o->getTemplate())) return;
    objects->setActiveObject(o);
    if (o) setActiveTemplate(o->getTemplate());
}

IObjectTemplate* Editor::setActiveTemplate(IObjectTemplate* t)
{
    ObjectTemplateManager* templates = objectTemplateManager();
    if (!templates) return nullptr;
    // The template is kept in two places, the manager and Editor2; setting it only through here
    // keeps them equal.
    templates->setActiveTemplate(t);
    Editor2::instance().placementTemplate = t;
    return templates->getActiveTemplate();
}

void Editor::deleteObject(IObject* o)
{
    IObjectManager* objects = objectManager();
    if (!o || !objects) return;
    // The object leaves its parent while it is still the active one, because dropActiveObject
    // works on the manager's active object and takes no argument. The pointer is cleared last, so
    // the manager does not go on naming a removed object.
    if (objects->getActiveObject() == o) Editor2::instance().dropActiveObject();
    if (!o->isRemoved()) o->remove();
    if (objects->getActiveObject() == o) objects->setActiveObject(nullptr);
}

void Editor::deleteAllObjects()
{
    IObjectManager* objects = objectManager();
    if (!objects) return;
    // Cleared before the loop, so that no removed object remains the active one.
    objects->setActiveObject(nullptr);
    Editor2::instance().dropActiveObject();
    for (IObject* o : collisionMapObjects())
        if (!o->isRemoved()) o->remove();
}

void Editor::startObject(IObject* o)
{
    if (o) o->handleMessage(StartMessage, 0);
}

void Editor::stopObject(IObject* o)
{
    if (o) o->handleMessage(StopMessage, 0);
}

Vec3 Editor::setObjectToGround(IObject* o)
{
    if (!o) return Vec3(0.0f, 0.0f, 0.0f);
    // Uses the terrain's height, not the segment test of Editor2::randomizeObject, and adds no
    // fixToGroundHeight.
    const Vec3 grounded = getGroundPos(positionOf(o));
    o->setAbsolutePosition(grounded);
    return grounded;
}

Vec3 Editor::getGroundPos(const Vec3& point)
{
    // The y given is ignored: (10, 55, 20) over terrain of height 3 gives (10, 3, 20).
    return Vec3(point.x, geom::currentTerrainInterface().getHeight(point.x, point.z), point.z);
}

void Editor::moveActiveObjectToCamera()
{
    IObjectManager* objects = objectManager();
    if (IObject* o = objects ? objects->getActiveObject() : nullptr)
        o->setAbsoluteMatrix(placeInFrontOfCamera(o));
}

void Editor::moveCameraToActiveObject()
{
    IObjectManager* objects = objectManager();
    IObject* o = objects ? objects->getActiveObject() : nullptr;
    IObject* camera = objects ? objects->getCamera() : nullptr;
    if (!o || !camera) return;
    // Normalised so that the distance holds even if the camera's matrix is scaled. The camera
    // backs away along its own view direction and keeps its orientation, which leaves the object
    // straight ahead; a radius of 2 puts it 6 units off.
    Vec3 f = camera->getAbsoluteMatrix()->rows[2].xyz();
    f.normalize();
    camera->setAbsolutePosition(positionOf(o) + f * (-CameraDistanceInRadii * o->getRadius()));
}

bool Editor::setShowEntryPoints(bool show)
{
    showEntryPoints = show;
    IObjectManager* objects = objectManager();
    const std::map<u32, IObject*>* all = objects ? objects->getObjects() : nullptr;
    if (!all) return show;
    // Static, so the warning appears once per run and not for each entry point or call.
    static bool missingLogged = false;
    for (IObject* o : objectsOfMap(all))
    {
        IObjectTemplate* t = o->getTemplate();
        auto* entry = t ? dynamic_cast<EntryPointTemplate*>(t->castTo(EntryPointTemplate::ClassId)) : nullptr;
        if (!entry || !dynamic_cast<EntryPoint*>(o)) continue;
        // A radius of 1 gives 1.4, which turns a scale of 1 into 2.4; below a radius of 0.3 the
        // value is negative and the display shrinks.
        const float d = 2.0f * entry->getEntryRadius() - 0.6f;
        if (setObjectGeometry(o, EntryPointGeometry))
        {
            if (auto* scalable = interfaceCast<geom::IScalable>(
                    o->getComponent(ComponentId::Geometry, geom::IScalable::IID)))
            {
                const Vec3 c = scalable->getScale();
                scalable->setScale(
                    Vec3(entryPointScale(c.x, d), entryPointScale(c.y, d), entryPointScale(c.z, d)));
            }
        }
        else if (!missingLogged)
        {
            missingLogged = true;
            KV_LOG_AT(LogWarning) << "showEntryPoints: there is no geometry \"" << EntryPointGeometry
                                  << "\"; the entry points keep theirs";
        }
        o->setFlags(ObjectFlags::IsVisible, 0);
    }
    return show;
}

// ---- texts

std::string Editor::listObjects()
{
    std::string text;
    for (IObject* o : collisionMapObjects())
        if (o->getTemplate()) text += objectRefText(o) + "\n";
    return text;
}

std::string Editor::listTemplates(const std::string& prefix)
{
    std::string text;
    ObjectTemplateManager* templates = objectTemplateManager();
    if (!templates) return text;
    for (IObjectTemplate* t : templates->getTemplates())
    {
        const std::string& name = t->getName();
        // The length test comes first, so a name shorter than the prefix cannot match. Case is
        // ignored: "pi" lists "Pine", and an empty prefix lists everything.
        if (name.size() >= prefix.size() && equalsNoCaseN(name, prefix, prefix.size())) text += name + "\n";
    }
    return text;
}

std::string Editor::listObjectsOfTemplate(IObjectTemplate* t)
{
    std::string text;
    // Compared by pointer, so a null t lists the objects that have no template.
    for (IObject* o : collisionMapObjects())
        if (o->getTemplate() == t) text += objectInfo(o) + "\n";
    return text;
}

std::string Editor::listAllVehicles()
{
    // A template counts as a vehicle if it can be cast to the player control class, whatever its
    // name.
    std::string text;
    if (ObjectTemplateManager* templates = objectTemplateManager())
        for (IObjectTemplate* t : templates->getTemplates())
            if (t->castTo(IPlayerControlObject::TemplateClassId)) text += t->getName() + "\n";
    return text;
}

std::string Editor::listMeshes()
{
    // The last four characters are cut without a look at what they are: "tree.abc" gives "tree".
    // Shorter names stay whole.
    std::string text;
    for (const std::string& name : folderEntries("mesh/"))
        text += (name.size() < 4 ? name : name.substr(0, name.size() - 4)) + "\n";
    return text;
}

std::string Editor::listTextures()
{
    std::string text;
    for (const std::string& name : folderEntries("texture/"))
        text += name + "\n";
    return text;
}

std::string Editor::objectInfo(IObject* o)
{
    if (!o) return "No object";
    const std::string& name = o->getName();
    // An unnamed object 12 without a template reads "Untitled" with ID 12 of template No object
    // template, the first word in quotes.
    std::string text = "\"" + (name.empty() ? std::string("Untitled") : name) + "\" with ID " +
                       std::to_string(o->getObjectId()) + " of template ";
    IObjectTemplate* t = o->getTemplate();
    return text + (t ? "\"" + t->getName() + "\" of primitive " + templateTypeName(t)
                     : std::string("No object template"));
}

std::string Editor::templateInfo(IObjectTemplate* t)
{
    if (!t) return "No object template";
    return "\"" + t->getName() + "\" of primitive " + templateTypeName(t);
}

std::string Editor::templateType(IObjectTemplate* t)
{
    return t ? templateTypeName(t) : std::string("No object template");
}
} // namespace vesk::tyr3::tool
