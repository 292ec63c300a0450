/*
 * Binds console words to the geometry system: getters, setters and calls on the active geometry
 * template, and on the geometry of the object the console currently has selected. Nothing is
 * cached here; a member looks up its target anew through the template manager or the object
 * manager whenever it runs, then asks it for the interface it needs. The predicates given as
 * "active" use the same lookups as the accessors they guard. Template pointers cross the console
 * as text through the read and write functions near the end, which registerGeometryConsoleTypes
 * enters under the type names the properties quote. Saving all templates checks the path first and
 * then writes into the per-user copy.
 */
#include "geom/templates/GeometryConsole.h"

#include "console/ConsoleBinding.h"
#include "console/ConsoleTypes.h"
#include "foundation/Log.h"
#include "foundation/PathRules.h"
#include "geom/templates/GeometryTemplateManager.h"
#include "geom/templates/SimpleGeom.h"
#include "geom/tree/TreeMesh.h"
#include "io/FileHandle.h"
#include "io/GamePathCheck.h"
#include "io/MemoryStream.h"
#include "world/IObjectManager.h"

#include <cstring>

namespace vesk::tyr3::geom
{
// Both lists stay outside the unnamed namespace because the header declares their functions for
// other modules; inside it they would become separate functions local to this file.
KV_CONSOLE_METHOD_LIST(geometryManagerConsoleMethods)
KV_CONSOLE_METHOD_LIST(geometryKindConsoleMethods)

namespace
{
// Null both when there is no manager and when the manager has no active template, so callers need
// a single check.
IGeometryTemplate* activeGeometryTemplate()
{
    IGeometryTemplateManager* m = geometryTemplateManager();
    return m ? m->getActive() : nullptr;
}

// Goes from the object manager to its active object to that object's geometry component. A missing
// manager or object ends in null, as does an object without such a component.
IGeometry* currentObjectGeometry()
{
    world::IObjectManager* m = world::objectManager();
    world::IObject* o = m ? m->getActiveObject() : nullptr;
    return o ? interfaceCast<IGeometry>(o->getComponent(world::ComponentId::Geometry, IGeometry::IID))
             : nullptr;
}

// Asks for an interface instead of casting, because the active template can be of any kind. With a
// mesh template active, for example, a request for ISimpleGeomTemplate yields null and the simple
// shape members do nothing.
template <class I> I* activeTemplateAs()
{
    return queryInterfaceAs<I>(activeGeometryTemplate());
}
template <class I> I* currentGeometryAs()
{
    return queryInterfaceAs<I>(currentObjectGeometry());
}

// Guards members that need the manager but no active template, such as the one that chooses the
// active template.
bool hasGeometryManager()
{
    return geometryTemplateManager() != nullptr;
}
bool hasActiveGeometryTemplate()
{
    return activeGeometryTemplate() != nullptr;
}
bool hasCurrentGeometry()
{
    return currentObjectGeometry() != nullptr;
}
// Tests for the interface and not just for a geometry, so a geometry that cannot be scaled turns
// the member off as well.
bool hasScalableGeometry()
{
    return currentGeometryAs<IScalable>() != nullptr;
}
bool hasScalableTemplate()
{
    return activeTemplateAs<IScalable>() != nullptr;
}
bool hasSimpleGeomTemplate()
{
    return activeTemplateAs<ISimpleGeomTemplate>() != nullptr;
}
bool hasSimpleGeom()
{
    return currentGeometryAs<ISimpleGeom>() != nullptr;
}

// ---- GeometryTemplate: the manager's members ----

KV_CONSOLE_OBJECT(geometryTemplateFront, geometryManagerConsoleMethods, "GeometryTemplate",
                  io::ConsoleAccess::Full);

KV_CONSOLE_METHOD(geometryTemplateFront, "create",
                  [](const std::string& type, const std::string& name) -> IGeometryTemplate*
                  { return createTemplateByType(type, name); },
                  {.returnType = "IGeometryTemplate*"});
// Guarded by the manager alone: requiring an active template would make it impossible to choose
// the first one. The setter receives a pointer already looked up by readGeometryTemplate, so an
// unknown name arrives as null and is passed on to setActive.
KV_CONSOLE_PROPERTY(
    geometryTemplateFront, "active", []() -> IGeometryTemplate* { return activeGeometryTemplate(); },
    [](IGeometryTemplate* t)
    {
        if (IGeometryTemplateManager* m = geometryTemplateManager()) m->setActive(t);
    },
    {.active = &hasGeometryManager, .returnType = "IGeometryTemplate*"});
KV_CONSOLE_READONLY_PROPERTY(geometryTemplateFront, "name",
                             []() -> std::string
                             {
                                 IGeometryTemplate* t = activeGeometryTemplate();
                                 return t ? t->getName() : std::string();
                             },
                             {.active = &hasActiveGeometryTemplate});
// The template writes its script into a temporary memory stream, which is then copied into the
// returned string. The stream is created only once a writer is found, so the early return has
// nothing to release.
KV_CONSOLE_METHOD(geometryTemplateFront, "printScript",
                  []() -> std::string
                  {
                      auto* writer = activeTemplateAs<IConScriptWriter>();
                      io::MemoryStream* stream = writer ? io::createMemoryStream() : nullptr;
                      if (!stream) return {};
                      std::string text;
                      if (writer->printScript(stream) && stream->getSize() > 0)
                      {
                          // The text ends at the first zero byte or at the stream size, whichever
                          // comes first, so no terminator is required. A stream of 4 bytes holding
                          // "abc" and a zero gives a string of length 3.
                          const char* bytes = reinterpret_cast<const char*>(stream->getBuffer());
                          text.assign(bytes, strnlen(bytes, stream->getSize()));
                      }
                      // Must come after the copy, since bytes points into the stream's own buffer,
                      // and must be reached when printScript fails too.
                      stream->release();
                      return text;
                  });
// The argument count, not the content of path, decides whether the default file name is used.
KV_CONSOLE_METHOD(geometryTemplateFront, "saveAll",
                  [](io::ConsoleArgCount count, const std::string& path) -> bool
                  { return saveAllGeometryTemplates(count.count > 0 ? path : "GeometryTemplates.con"); },
                  {.minArguments = 0});
KV_CONSOLE_METHOD(geometryTemplateFront, "deleteAll",
                  []
                  {
                      if (IGeometryTemplateManager* m = geometryTemplateManager()) m->deleteAll();
                  },
                  {.active = &hasGeometryManager});

// ---- Object.geometry: the manager's member ----

KV_CONSOLE_OBJECT(geometryObjectFront, geometryManagerConsoleMethods, "Object", io::ConsoleAccess::Full);

KV_CONSOLE_READONLY_PROPERTY(geometryObjectFront, "geometry.template",
                             []() -> IGeometryTemplate*
                             {
                                 IGeometry* g = currentObjectGeometry();
                                 return g ? g->getTemplate() : nullptr;
                             },
                             {.active = &hasCurrentGeometry, .returnType = "IGeometryTemplate*"});

// ---- the template kinds' members ----

KV_CONSOLE_OBJECT(geometryKindObjectFront, geometryKindConsoleMethods, "Object", io::ConsoleAccess::Full);
// Shares its console name with geometryTemplateFront but feeds the other list, so the members of
// the template kinds can be entered apart from the manager's.
KV_CONSOLE_OBJECT(geometryKindTemplateFront, geometryKindConsoleMethods, "GeometryTemplate",
                  io::ConsoleAccess::Full);

// The accessors query the interface again instead of relying on the guard; without a scalable
// geometry the getter returns a default Vec3 and the setter does nothing.
KV_CONSOLE_PROPERTY(
    geometryKindObjectFront, "geometry.scale",
    []() -> Vec3
    {
        auto* s = currentGeometryAs<IScalable>();
        return s ? s->getScale() : Vec3();
    },
    [](Vec3 scale)
    {
        if (auto* s = currentGeometryAs<IScalable>()) s->setScale(scale);
    },
    {.active = &hasScalableGeometry});
KV_CONSOLE_PROPERTY(
    geometryKindTemplateFront, "scale",
    []() -> Vec3
    {
        auto* s = activeTemplateAs<IScalable>();
        return s ? s->getScale() : Vec3();
    },
    [](Vec3 scale)
    {
        if (auto* s = activeTemplateAs<IScalable>()) s->setScale(scale);
    },
    {.active = &hasScalableTemplate});

// SimpleGeom settings on the active template and on the current object's geometry.
template <class I> ISimpleGeomSettings* simpleGeomTarget();
// The general template has no definition, so a further interface needs its own specialization here
// before the accessors below can be used with it.
template <> ISimpleGeomSettings* simpleGeomTarget<ISimpleGeomTemplate>()
{
    return activeTemplateAs<ISimpleGeomTemplate>();
}
template <> ISimpleGeomSettings* simpleGeomTarget<ISimpleGeom>()
{
    return currentGeometryAs<ISimpleGeom>();
}

// This accessor and those after it are written once and instantiated for both ISimpleGeomTemplate
// and ISimpleGeom; simpleGeomTarget picks the object. With no target, getters return a fallback,
// here the sphere, which a caller cannot tell from a real sphere.
template <class I> SimpleGeomType getSimpleGeomType()
{
    auto* t = simpleGeomTarget<I>();
    return t ? t->getType() : SimpleGeomSphere;
}
template <class I> void setSimpleGeomType(SimpleGeomType type)
{
    if (auto* t = simpleGeomTarget<I>()) t->setType(type);
}
template <class I> Vec3 getSimpleGeomColor()
{
    auto* t = simpleGeomTarget<I>();
    return t ? t->getColor() : Vec3();
}
template <class I> void setSimpleGeomColor(Vec3 color)
{
    if (auto* t = simpleGeomTarget<I>()) t->setColor(color);
}
template <class I> std::string getSimpleGeomShader()
{
    auto* t = simpleGeomTarget<I>();
    return t ? t->getShader() : std::string();
}
template <class I> void setSimpleGeomShader(std::string name)
{
    if (auto* t = simpleGeomTarget<I>()) t->setShader(name);
}
template <class I> Tesselation getSimpleGeomTesselation()
{
    auto* t = simpleGeomTarget<I>();
    return t ? t->getTesselation() : Tesselation();
}
template <class I> void setSimpleGeomTesselation(Tesselation value)
{
    if (auto* t = simpleGeomTarget<I>()) t->setTesselation(value);
}

KV_CONSOLE_PROPERTY(geometryKindTemplateFront, "type", &getSimpleGeomType<ISimpleGeomTemplate>,
                    &setSimpleGeomType<ISimpleGeomTemplate>,
                    {.active = &hasSimpleGeomTemplate, .returnType = "SimpleGeomType"});
KV_CONSOLE_PROPERTY(geometryKindTemplateFront, "color", &getSimpleGeomColor<ISimpleGeomTemplate>,
                    &setSimpleGeomColor<ISimpleGeomTemplate>, {.active = &hasSimpleGeomTemplate});
KV_CONSOLE_PROPERTY(geometryKindTemplateFront, "shader", &getSimpleGeomShader<ISimpleGeomTemplate>,
                    &setSimpleGeomShader<ISimpleGeomTemplate>, {.active = &hasSimpleGeomTemplate});
KV_CONSOLE_PROPERTY(geometryKindTemplateFront, "tesselation", &getSimpleGeomTesselation<ISimpleGeomTemplate>,
                    &setSimpleGeomTesselation<ISimpleGeomTemplate>,
                    {.active = &hasSimpleGeomTemplate, .returnType = "BaseVector2<uint>"});
KV_CONSOLE_METHOD(geometryKindTemplateFront, "reloadShader",
                  []
                  {
                      if (auto* t = activeTemplateAs<ISimpleGeomTemplate>()) t->reloadShader();
                  },
                  {.active = &hasSimpleGeomTemplate});

KV_CONSOLE_PROPERTY(geometryKindObjectFront, "geometry.type", &getSimpleGeomType<ISimpleGeom>,
                    &setSimpleGeomType<ISimpleGeom>,
                    {.active = &hasSimpleGeom, .returnType = "SimpleGeomType"});
KV_CONSOLE_PROPERTY(geometryKindObjectFront, "geometry.color", &getSimpleGeomColor<ISimpleGeom>,
                    &setSimpleGeomColor<ISimpleGeom>, {.active = &hasSimpleGeom});
KV_CONSOLE_PROPERTY(geometryKindObjectFront, "geometry.shader", &getSimpleGeomShader<ISimpleGeom>,
                    &setSimpleGeomShader<ISimpleGeom>, {.active = &hasSimpleGeom});
KV_CONSOLE_PROPERTY(geometryKindObjectFront, "geometry.tesselation", &getSimpleGeomTesselation<ISimpleGeom>,
                    &setSimpleGeomTesselation<ISimpleGeom>,
                    {.active = &hasSimpleGeom, .returnType = "BaseVector2<uint>"});
} // namespace

// Assigns value on every path, so the caller never keeps an old pointer. Success does not mean
// that a template was found; callers have to check for null.
bool readGeometryTemplate(const std::string& text, IGeometryTemplate*& value)
{
    std::string word;
    io::readConsoleWord(text, word);
    IGeometryTemplateManager* m = geometryTemplateManager();
    value = m ? m->getTemplate(word) : nullptr;
    return true; // a word that names nothing is a null template
}

void writeGeometryTemplate(IGeometryTemplate* const& value, std::string& text)
{
    text = templateText(value);
}

void registerGeometryConsoleTypes()
{
    // The initializer of a local static runs once, even with several threads calling, which is
    // what makes repeated calls harmless. The names must match the returnType strings of the
    // properties above exactly.
    static const bool done = []
    {
        io::registerConsoleType<IGeometryTemplate*, &readGeometryTemplate, &writeGeometryTemplate>(
            "IGeometryTemplate*");
        io::registerConsoleType<SimpleGeomType, &readSimpleGeomType, &writeSimpleGeomType>("SimpleGeomType");
        io::registerConsoleType<Tesselation, &readTesselation, &writeTesselation>("BaseVector2<uint>");
        io::registerConsoleType<TreeBillboardResolution, &readTreeBillboardResolution,
                                &writeTreeBillboardResolution>("BaseVector3<uint>");
        return true;
    }();
    (void)done;
}

// False can mean a refused path, a file that did not open, a manager without the writer interface
// or a failed write; only the refusal is logged here. The check looks at the path as the caller
// gave it, before perUserPath maps it, so nothing is created for a refused name.
bool saveAllGeometryTemplates(const std::string& path)
{
    // The console (and so a remote peer) names the file: keep it inside the game folders.
    if (PathFault f = findGamePathFault(path); f != PathFault::None)
    {
        KV_LOG_ERROR << "GeometryTemplate.saveAll refused \"" << path << "\": " << pathFaultText(f);
        return false;
    }
    // Into the per-user copy: the install is the program's to read.
    io::FileHandle file;
    if (!file.open(io::perUserPath(path), io::CreateAlways, io::Write, 0)) return false;
    // The manager itself is the writer for the whole set, unlike printScript above, which asks
    // only the active template.
    auto* writer = queryInterfaceAs<IConScriptWriter>(geometryTemplateManager());
    return writer && writer->printScript(file.getStream());
}
} // namespace vesk::tyr3::geom
