/*
 * Tracks templates in a creation-order list that holds the references, while the id map, the name
 * table and the active template are plain pointers to the same objects. createTemplate enters a
 * new template in all of them, and removal has to clear them before it releases, or a later lookup
 * would hand out a dead pointer. Type names lead to class ids, and from those the class registry
 * makes the instances.
 */
#include "world/ObjectTemplateManager.h"

#include "console/IConsole.h"
#include "foundation/ClassRegistry.h"
#include "foundation/StringHelpers.h"
#include "world/IObject.h"
#include "world/WorldConsoleModule.h"

#include <algorithm>

namespace vesk::tyr3::world
{
ObjectTemplateManager::ObjectTemplateManager()
    : templatesByName(std::make_unique<std::vector<NameEntry>[]>(NameBucketCount))
{
}

ObjectTemplateManager::~ObjectTemplateManager() = default;

IBase* ObjectTemplateManager::queryInterface(u32 iid)
{
    return iid == IBase::IID || iid == IID ? this : nullptr;
}

std::vector<ObjectTemplateManager::NameEntry>& ObjectTemplateManager::bucketOf(const std::string& name) const
{
    // The hash ignores case to agree with equalsNoCase in findTemplate; otherwise "TANK" could
    // look in another bucket than "tank".
    return templatesByName[hashStringNoCase(name) % NameBucketCount];
}

void ObjectTemplateManager::registerTypeName(u32 classId, const std::string& typeName)
{
    // The old holder is erased before the new entry is made, so a type name belongs to one class
    // at most and the loop can stop at its first match. After 7 "Tank", registering 9 "tank"
    // leaves class 7 without a name.
    for (auto it = typeNames.begin(); it != typeNames.end(); ++it)
        if (equalsNoCase(it->second, typeName))
        {
            typeNames.erase(it);
            break;
        }
    typeNames[classId] = typeName;
}

void ObjectTemplateManager::getTypeNames(std::vector<std::pair<u32, std::string>>& out) const
{
    for (const auto& [classId, typeName] : typeNames)
        out.emplace_back(classId, typeName);
}

const std::string& ObjectTemplateManager::getTypeName(u32 classId) const
{
    static const std::string unknown = "UnknownTemplateClass";
    auto it = typeNames.find(classId);
    return it == typeNames.end() ? unknown : it->second;
}

u32 ObjectTemplateManager::getClassIdOfTypeName(const std::string& typeName) const
{
    // The map runs in ascending id and the first prefix match wins, even over an exact name
    // further on: with 5 "BundleExt" and 8 "Bundle", asking for "Bundle" gives 5.
    for (const auto& [classId, name] : typeNames)
        if (name.size() >= typeName.size() && equalsNoCaseN(name, typeName, u32(typeName.size())))
            return classId;
    return 0;
}

IObjectTemplate* ObjectTemplateManager::getTemplateById(u32 id) const
{
    auto it = templatesById.find(id);
    return it == templatesById.end() ? nullptr : it->second;
}

IObjectTemplate* ObjectTemplateManager::castTemplate(IObjectTemplate* t, u32 classId) const
{
    // Compares the template's own id and does not ask castTo, so a template of a derived class
    // does not pass for its base here, whereas getActiveTemplateAs takes whatever castTo accepts.
    return t && t->getClassId() == classId ? t : nullptr;
}

IObjectTemplate* ObjectTemplateManager::getTemplateOfObject(IObject* o, u32 classId) const
{
    return o ? castTemplate(o->getTemplate(), classId) : nullptr;
}

IObjectTemplate* ObjectTemplateManager::findTemplateOfClass(const std::string& name, u32 classId) const
{
    return castTemplate(findTemplate(name), classId);
}

IObjectTemplate* ObjectTemplateManager::findTemplate(const std::string& name) const
{
    for (const NameEntry& e : bucketOf(name))
        if (equalsNoCase(e.name, name)) return e.tmpl;
    return nullptr;
}

void ObjectTemplateManager::forgetTemplate(IObjectTemplate* t)
{
    // A removed template must not be reachable by id (network replication names
    // templates by id) nor stay active.
    const u32 id = t->getId();
    auto byId = templatesById.find(id);
    // The pointer is checked as well as the number because a template the manager does not own can
    // carry the same id. An ObjectTemplate starts with id 0, and removing such a one must not drop
    // the managed template numbered 0.
    if (byId != templatesById.end() && byId->second == t)
    {
        templatesById.erase(byId);
        fileNamesById.erase(id);
    }
    if (activeTemplate == t) activeTemplate = nullptr;
}

void ObjectTemplateManager::removeAllTemplates()
{
    // The list is moved aside and the tables emptied before the first release, so a destructor
    // that calls back into the manager finds no template that is about to go.
    std::list<IObjectTemplate*> all;
    all.swap(templates);
    for (u32 b = 0; b < NameBucketCount; ++b)
        templatesByName[b].clear();
    templatesById.clear();
    fileNamesById.clear();
    activeTemplate = nullptr;
    // None is left for an old number to name: the next templates are numbered as a fresh
    // manager numbers them, and so as a peer that loads the same scripts numbers its own.
    nextId = 0;
    for (IObjectTemplate* t : all)
        t->release();
}

void ObjectTemplateManager::removeTemplate(IObjectTemplate* t)
{
    if (!t) return;
    // The bucket is picked by the template's present name, so that must still be the name it was
    // created under. Whatever reads t comes before the release, which may destroy it.
    auto& chain = bucketOf(t->getName());
    auto entry = std::find_if(chain.begin(), chain.end(), [&](const NameEntry& e) { return e.tmpl == t; });
    if (entry != chain.end()) chain.erase(entry);
    // 5 templates before and 4 after mean one release; 5 and 5 mean t was not in the list.
    const auto before = templates.size();
    templates.remove(t);
    forgetTemplate(t);
    // Release only what the manager held: a template it does not own stays untouched.
    for (auto n = templates.size(); n < before; ++n)
        t->release();
}

void ObjectTemplateManager::removeTemplateByName(const std::string& name)
{
    removeTemplate(findTemplate(name));
}

IObject* ObjectTemplateManager::findObjectOfTemplateClass(IObject* root, u32 classId, i32 inputId) const
{
    if (!root) return nullptr;
    IObject* o = queryInterfaceAs<IObject>(root);
    if (!o) return nullptr;
    IObjectTemplate* t = o->getTemplate();
    if (t && t->getClassId() == classId && i32(o->getInputId()) == inputId) return o;
    for (IObject* child = o->getFirstChild(); child; child = child->getNextSibling())
        if (IObject* found = findObjectOfTemplateClass(child, classId, inputId)) return found;
    return nullptr;
}

IObject* ObjectTemplateManager::findObjectWithInterface(IObject* root, u32 iid, i32 inputId) const
{
    if (!root) return nullptr;
    IObject* o = queryInterfaceAs<IObject>(root);
    if (!o) return nullptr;
    if (o->queryInterface(iid) && i32(o->getInputId()) == inputId) return o;
    for (IObject* child = o->getFirstChild(); child; child = child->getNextSibling())
        if (IObject* found = findObjectWithInterface(child, iid, inputId)) return found;
    return nullptr;
}

IObjectTemplate* ObjectTemplateManager::createTemplateByTypeName(const std::string& typeName,
                                                                 const std::string& name)
{
    return createTemplate(getClassIdOfTypeName(typeName), name);
}

IObjectTemplate* ObjectTemplateManager::createTemplate(u32 classId, const std::string& name)
{
    // A failed creation also clears the active template, so the property lines that follow in a
    // script cannot alter the template made before it.
    if (findTemplate(name))
    {
        activeTemplate = nullptr;
        return nullptr;
    }
    ClassRegistry& registry = classes ? *classes : classRegistry();
    IObjectTemplate* t =
        interfaceCast<IObjectTemplate>(registry.createInstance(classId, IObjectTemplate::IID));
    if (!t)
    {
        activeTemplate = nullptr;
        return nullptr;
    }
    t->setName(name);
    // The number is taken only once an instance exists, so failures leave no gap: after templates
    // 0 and 1, a refused name and then a success give 2.
    t->setId(nextId++);
    if (io::currentConsole)
    {
        const std::string& file = io::currentConsole->getCurrentScriptFile();
        if (!file.empty()) fileNamesById[t->getId()] = file;
    }
    templatesById[t->getId()] = t;
    auto& chain = bucketOf(name);
    chain.insert(chain.begin(), NameEntry{name, t});
    // Nothing here calls addRef: the one release on removal answers for the reference the new
    // instance came with.
    templates.push_back(t);
    activeTemplate = t;
    return t;
}

const std::string& ObjectTemplateManager::getTemplateFileName(const std::string& templateName) const
{
    static const std::string none;
    IObjectTemplate* t = findTemplate(templateName);
    if (!t) return none;
    auto it = fileNamesById.find(t->getId());
    return it == fileNamesById.end() ? none : it->second;
}

void ObjectTemplateManager::getUsedTemplates(std::vector<IObjectTemplate*>& out) const
{
    for (IObjectTemplate* t : templates)
        if (t->getFlags() & TemplateFlags::TemplateHasBeenUsed) out.push_back(t);
}

void ObjectTemplateManager::precacheObjects()
{
    // precacheObject may create templates (never remove them): walk a copy.
    std::vector<IObjectTemplate*> all(templates.begin(), templates.end());
    for (IObjectTemplate* t : all)
    {
        // Flags are read at each template's turn, so one that an earlier precache has put to use
        // is skipped. Templates created during the walk are not in the copy and are not visited by
        // this call.
        const u32 f = t->getFlags();
        if ((f & TemplateFlags::PreCacheObject) && !(f & TemplateFlags::TemplateHasBeenUsed))
            t->precacheObject();
    }
}

ObjectTemplateManager* objectTemplateManager()
{
    return interfaceCast<ObjectTemplateManager>(singletons::objectTemplateManager);
}

IObjectTemplate* getActiveTemplateAs(u32 classId)
{
    ObjectTemplateManager* m = objectTemplateManager();
    IObjectTemplate* active = m ? m->getActiveTemplate() : nullptr;
    return active ? active->castTo(classId) : nullptr;
}
} // namespace vesk::tyr3::world
