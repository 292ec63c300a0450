/*
 * Keeps geometry templates in a name-keyed map and makes geometries from them. Console creation
 * comes in through createTemplateByType, which turns a type name into a class id for
 * createTemplate; objects come in through setObjectGeometry, which asks getTemplate and may
 * thereby create the template. The map, the active pointer and the instance list each hold
 * references of their own, while pointers handed out by the manager are borrowed. The
 * creation-file records are keyed by template address and hold no reference, so they must go when
 * the map lets a template go.
 */
#include "geom/templates/GeometryTemplateManager.h"

#include "console/IConsole.h"
#include "foundation/ClassRegistry.h"
#include "foundation/Log.h"
#include "foundation/StringHelpers.h"
#include "io/Stream.h"

namespace vesk::tyr3::geom
{
namespace
{
// Type "SimpleGeom" becomes "vesk.tyr3.geom.GeometryTemplate.SimpleGeom", which must match the
// name its class was registered under.
const std::string geometryTemplatePrefix = "vesk.tyr3.geom.GeometryTemplate.";

IBase* geometryManagerSingleton = nullptr;

// True only when the stream took every byte; a null stream gives false.
bool writeText(io::Stream* out, const std::string& text)
{
    return out && out->write(text.data(), u32(text.size())) == text.size();
}

const std::string& currentScriptFile()
{
    // A static empty string, so the returned reference stays valid when there is no console.
    static const std::string none;
    return io::currentConsole ? io::currentConsole->getCurrentScriptFile() : none;
}

const std::string& currentScriptFolder()
{
    static const std::string none;
    return io::currentConsole ? io::currentConsole->getWorkingPath() : none;
}
} // namespace

GeometryTemplateManager::~GeometryTemplateManager()
{
    releaseInstances();
    setActive(nullptr);
    for (auto& [name, t] : templates)
        if (t) t->release();
}

IBase* GeometryTemplateManager::queryInterface(u32 iid)
{
    if (iid == IBase::IID || iid == IGeometryTemplateManager::IID) return this;
    if (iid == IConScriptWriter::IID) return &writer;
    return nullptr;
}

void GeometryTemplateManager::setActive(IGeometryTemplate* t)
{
    // The new reference is taken before the old one is dropped, so setting the active template
    // again cannot free it in between.
    if (t) t->addRef();
    if (active) active->release();
    active = t;
}

void GeometryTemplateManager::addTemplate(IGeometryTemplate* t, const std::string& name)
{
    if (!t) return;
    // Taken before the slot is released: adding the same template under its own name again nets to
    // no change in the map's count, and its file record stays.
    t->addRef();
    IGeometryTemplate*& slot = templates[name];
    if (slot && slot != t) creationFiles.erase(slot);
    if (slot) slot->release();
    slot = t;
    t->setName(name);
    setActive(t);
}

IGeometryTemplate* GeometryTemplateManager::createTemplate(u32 classId, const std::string& name)
{
    // A taken name fails and also clears the active template, so console lines that follow do not
    // alter the older template.
    if (templates.count(name))
    {
        setActive(nullptr);
        return nullptr;
    }
    IGeometryTemplate* t = classRegistry().create<IGeometryTemplate>(classId);
    if (!t)
    {
        setActive(nullptr);
        return nullptr;
    }
    templates[name] = t;
    t->used = false;
    t->addRef(); // the map's
    t->setName(name);
    setActive(t);
    if (const std::string& file = currentScriptFile(); !file.empty()) creationFiles.try_emplace(t, file);
    // Of the references counted here, creation gives 1, the map makes 2 and the active pointer 3;
    // this leaves 2, none of them the caller's.
    t->release(); // the creation reference
    return t;
}

IGeometryTemplate* GeometryTemplateManager::getTemplate(const std::string& name)
{
    if (auto it = templates.find(name); it != templates.end())
    {
        if (it->second) it->second->used = true;
        return it->second;
    }
    // Splits at the first colon: "StandardMesh:vehicles/tank" gives type "StandardMesh" and file
    // "vehicles/tank", while the whole text is the map key.
    const std::size_t colon = name.find(':');
    if (colon == std::string::npos) return nullptr;
    u32 classId = 0;
    if (!classRegistry().getClassId(geometryTemplatePrefix + name.substr(0, colon), classId)) return nullptr;
    // Creation on demand also makes the new template the active one.
    IGeometryTemplate* t = createTemplate(classId, name);
    if (!t) return nullptr;
    auto* file = queryInterfaceAs<IGeometryFileTemplate>(t);
    if (!file || !file->setFileName(name.substr(colon + 1))) return nullptr;
    t->used = true;
    return t;
}

void GeometryTemplateManager::deleteAll()
{
    setActive(nullptr);
    for (auto& [name, t] : templates)
        if (t) t->release();
    templates.clear();
    // The records name templates by identity: a template made later at a freed one's
    // address must not inherit its file.
    creationFiles.clear();
}

const std::vector<IGeometryTemplate*>& GeometryTemplateManager::getUsedTemplates()
{
    // The list is rebuilt in place, so a returned reference shows the newest call's result, and
    // its pointers are not counted.
    usedTemplates.clear();
    for (auto& [name, t] : templates)
        if (t && t->used) usedTemplates.push_back(t);
    return usedTemplates;
}

const std::string& GeometryTemplateManager::getTemplateFile(IGeometryTemplate* t)
{
    static const std::string none;
    auto it = creationFiles.find(t);
    return it == creationFiles.end() ? none : it->second;
}

void GeometryTemplateManager::instantiateAll()
{
    // Appends: a second call adds another set of instances. Each keeps its creation reference
    // until releaseInstances.
    for (auto& [name, t] : templates)
        if (IGeometry* g = t ? t->createGeometry() : nullptr) instances.push_back(g);
}

void GeometryTemplateManager::releaseInstances()
{
    std::vector<IGeometry*> gone;
    // The member list is emptied first, so a release that calls back into the manager does not
    // meet half-released entries.
    gone.swap(instances);
    for (IGeometry* g : gone)
        g->release();
}

bool GeometryTemplateManager::printScript(io::Stream* out)
{
    bool ok = true;
    for (auto& [name, t] : templates)
    {
        writeText(out, "rem\nrem *** " + name + " ***\nrem\n");
        // A template without a script writer gets a remark and does not count as a failure; one
        // whose writer fails does, but the remaining templates are still written.
        auto* writer = t ? queryInterfaceAs<IConScriptWriter>(t) : nullptr;
        if (!writer)
            writeText(out, "rem Geometry template doesn't support saving to console!\n");
        else if (!writer->printScript(out))
        {
            // The saved file lacks this template's lines: report it rather than succeed.
            KV_LOG_ERROR << "GeometryTemplate " << name << " could not write its script lines";
            ok = false;
        }
    }
    return ok;
}

IBase*& geometryTemplateManagerVariable()
{
    return geometryManagerSingleton;
}

IGeometryTemplateManager* geometryTemplateManager()
{
    return queryInterfaceAs<IGeometryTemplateManager>(geometryManagerSingleton);
}

IGeometryTemplate* createTemplateByType(const std::string& type, const std::string& name)
{
    // An unknown type returns before the manager is reached, so the active template stays as it
    // was.
    u32 classId = 0;
    if (!classRegistry().getClassId(geometryTemplatePrefix + type, classId))
    {
        if (const std::string& folder = currentScriptFolder(); !folder.empty())
            KV_LOG_ERROR << "GeometryTemplate type:" << type << " not found. File that fails:" << folder;
        return nullptr;
    }
    IGeometryTemplateManager* m = geometryTemplateManager();
    return m ? m->createTemplate(classId, name) : nullptr;
}

std::string templateText(IGeometryTemplate* t)
{
    return t ? t->getName() : std::string("No geometry template");
}

bool setObjectGeometry(world::IObject* object, const std::string& templateName)
{
    IGeometryTemplateManager* m = geometryTemplateManager();
    IGeometryTemplate* t = m && object ? m->getTemplate(templateName) : nullptr;
    IGeometry* g = t ? t->createGeometry() : nullptr;
    if (!g) return false;
    const bool attached = object->setComponent(world::ComponentId::Geometry, g);
    // Gives up the creation reference whether or not the object accepted the geometry, so a
    // refused one does not leak.
    g->release();
    return attached;
}
} // namespace vesk::tyr3::geom
