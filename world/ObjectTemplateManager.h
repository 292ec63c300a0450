// The object template manager (singleton "ObjectTemplateManager"): owns every template,
// maps template type names to class ids, creates templates by type name through the
// class registry, names and numbers them in creation order, finds them by name (without
// regard to case) or number, remembers which script file created each one, and keeps
// the active template that the "ObjectTemplate" console properties act on.
//
//   ObjectTemplateManager* m = objectTemplateManager();
//   IObjectTemplate* t = m->createTemplateByTypeName("Bundle", "tank"); // now active
//   m->findTemplate("TANK") == t;
#pragma once

#include "world/IObjectTemplate.h"

#include <list>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace vesk::tyr3
{
class ClassRegistry;
}

namespace vesk::tyr3::world
{
class IObject;

class ObjectTemplateManager final : public RefCounted<IBase>
{
public:
    static constexpr u32 IID = 50030;
    static constexpr u32 ClassId = 50031;
    static constexpr u32 NameBucketCount = 3011;

    ObjectTemplateManager();
    ObjectTemplateManager(const ObjectTemplateManager&) = delete;
    ObjectTemplateManager& operator=(const ObjectTemplateManager&) = delete;

    IBase* queryInterface(u32 iid) override;

    // Enters a type name for a class; a class that held the same name loses it.
    void registerTypeName(u32 classId, const std::string& typeName);
    // Appends every (class id, type name) in ascending class id.
    void getTypeNames(std::vector<std::pair<u32, std::string>>& out) const;
    // "UnknownTemplateClass" for a class without a name.
    const std::string& getTypeName(u32 classId) const;
    // The lowest class id whose type name begins with typeName (no case); 0 when none.
    u32 getClassIdOfTypeName(const std::string& typeName) const;
    IObjectTemplate* getTemplateById(u32 id) const;
    // t when its class id equals classId exactly.
    IObjectTemplate* castTemplate(IObjectTemplate* t, u32 classId) const;
    IObjectTemplate* getTemplateOfObject(IObject* o, u32 classId) const;
    IObjectTemplate* findTemplateOfClass(const std::string& name, u32 classId) const;
    IObjectTemplate* findTemplate(const std::string& name) const;
    void removeAllTemplates();
    void removeTemplate(IObjectTemplate* t);
    void removeTemplateByName(const std::string& name);
    // Depth-first: the first object of the tree made from a template of classId with
    // that input id.
    IObject* findObjectOfTemplateClass(IObject* root, u32 classId, i32 inputId) const;
    // Depth-first: the first object answering iid with that input id.
    IObject* findObjectWithInterface(IObject* root, u32 iid, i32 inputId) const;
    IObjectTemplate* getActiveTemplate() const { return activeTemplate; }
    IObjectTemplate* setActiveTemplate(IObjectTemplate* t) { return activeTemplate = t; }
    IObjectTemplate* createTemplateByTypeName(const std::string& typeName, const std::string& name);
    // Null (and no active template) when the name is taken or the class cannot be made.
    IObjectTemplate* createTemplate(u32 classId, const std::string& name);
    // The script file that created the named template; empty when none.
    const std::string& getTemplateFileName(const std::string& templateName) const;
    // Appends, in creation order, the templates an object has been made from.
    void getUsedTemplates(std::vector<IObjectTemplate*>& out) const;
    // Precaches every template marked preCacheObject and not used yet.
    void precacheObjects();
    u32 getClassId() const { return ClassId; }

    // Every live template in creation order (the editor saves in this order).
    const std::list<IObjectTemplate*>& getTemplates() const { return templates; }
    // The registry templates are made from; classRegistry() unless a test sets one.
    void setClassRegistry(ClassRegistry* registry) { classes = registry; }

private:
    ~ObjectTemplateManager() override;

    struct NameEntry
    {
        std::string name;
        IObjectTemplate* tmpl;
    };
    std::vector<NameEntry>& bucketOf(const std::string& name) const;
    void forgetTemplate(IObjectTemplate* t);

    std::map<u32, IObjectTemplate*> templatesById;
    std::map<u32, std::string> fileNamesById;
    u32 nextId = 0;
    std::list<IObjectTemplate*> templates;
    std::map<u32, std::string> typeNames;
    // Chains of the name table; a new entry goes to the front of its chain.
    std::unique_ptr<std::vector<NameEntry>[]> templatesByName;
    IObjectTemplate* activeTemplate = nullptr;
    ClassRegistry* classes = nullptr;
};

// The process-wide manager (null until the class registry made it).
ObjectTemplateManager* objectTemplateManager();
// The active template cast to classId (castTo), or null.
IObjectTemplate* getActiveTemplateAs(u32 classId);
} // namespace vesk::tyr3::world
