/*
 * Keeps selector templates in a map by name, each entry holding one reference, with a further
 * reference on the active template. A lookup that misses falls back to the class registry, so a
 * selector type name makes a template under that name. Saving checks the path, opens a file in the
 * per-user copy and lets printScript stream a header and the script lines of each template in
 * turn.
 */
#include "world/LodSelectorTemplateManager.h"

#include "foundation/ClassRegistry.h"
#include "foundation/Log.h"
#include "foundation/PathRules.h"
#include "io/FileHandle.h"
#include "io/GamePathCheck.h"
#include "world/LodSelectorTemplates.h"
#include "world/ObjectTemplate.h"
#include "world/WorldConsoleModule.h"

namespace vesk::tyr3::world
{
namespace
{
IBase* gLodSelectorTemplateManager = nullptr;

KV_REGISTER_CLASS(worldClasses, LodSelectorTemplateManager, LodSelectorTemplateManager::ClassId,
                  "vesk.tyr3.world.LodObjectTemplateManager.Standard");
const SingletonLink lodSelectorTemplateManagerLink(worldClasses(), "LodSelectorTemplateManager",
                                                   &gLodSelectorTemplateManager,
                                                   ILodSelectorTemplateManager::IID,
                                                   LodSelectorTemplateManager::ClassId);
} // namespace

ILodSelectorTemplateManager* lodSelectorTemplateManager()
{
    return interfaceCast<ILodSelectorTemplateManager>(gLodSelectorTemplateManager);
}

LodSelectorTemplateManager::~LodSelectorTemplateManager()
{
    deleteAll();
}

IBase* LodSelectorTemplateManager::queryInterface(u32 iid)
{
    if (iid == IBase::IID || iid == ILodSelectorTemplateManager::IID) return this;
    if (iid == IConScriptWriter::IID) return &writer;
    return nullptr;
}

void LodSelectorTemplateManager::addTemplate(ILodSelectorTemplate* t, const std::string& name)
{
    if (!t) return;
    // The new reference is taken before the old entry is released, so adding the template already
    // stored under this name cannot destroy it.
    t->addRef();
    ILodSelectorTemplate*& slot = templates[name];
    if (slot) slot->release();
    slot = t;
    t->setName(name);
    setActiveTemplate(t);
}

ILodSelectorTemplate* LodSelectorTemplateManager::createTemplate(u32 classId, const std::string& name)
{
    // A name already taken makes nothing and also clears the active template, so console lines
    // that follow do not alter the older one.
    if (templates.count(name))
    {
        setActiveTemplate(nullptr);
        return nullptr;
    }
    auto* t = interfaceCast<ILodSelectorTemplate>(
        classRegistry().createInstance(classId, ILodSelectorTemplate::IID));
    if (!t)
    {
        setActiveTemplate(nullptr);
        return nullptr;
    }
    templates[name] = t;
    t->addRef(); // the map's
    t->setName(name);
    setActiveTemplate(t);
    // Counting from one creation reference, the map makes 2 and the active slot 3, and this
    // release leaves 2. The returned pointer carries no reference for the caller.
    t->release(); // the creation reference
    return t;
}

ILodSelectorTemplate* LodSelectorTemplateManager::getTemplate(const std::string& name)
{
    if (auto it = templates.find(name); it != templates.end()) return it->second;
    // Reached only when the map has no such name. Making the template also changes the active one,
    // which a plain find does not do.
    const u32 classId = lodSelectorTemplateClassOf(name);
    return classId ? createTemplate(classId, name) : nullptr;
}

void LodSelectorTemplateManager::setActiveTemplate(ILodSelectorTemplate* t)
{
    // Taking the new reference first keeps the template alive when it is already the active one.
    if (t) t->addRef();
    if (activeTemplate) activeTemplate->release();
    activeTemplate = t;
}

void LodSelectorTemplateManager::deleteAll()
{
    setActiveTemplate(nullptr);
    // The entries move to a local map before any release, so code run by a template's destruction
    // finds the manager already empty. The clear is there because a moved-from map has no promised
    // content.
    auto all = std::move(templates);
    templates.clear();
    for (auto& [name, t] : all)
        t->release();
}

bool LodSelectorTemplateManager::printScript(io::Stream* out)
{
    bool whole = true;
    for (auto& [name, t] : templates)
    {
        std::string header = "rem\r\nrem *** " + name + " ***\r\nrem\r\n";
        auto* writer = queryInterfaceAs<IConScriptWriter>(t);
        if (!writer) header += "rem LodSelector template doesn't support saving to console!\r\n";
        // The write stands to the left of &&, so after a failure the later templates are still
        // tried and only the result remembers it. A template without a writer gets its header and
        // remark and does not count as a failure.
        whole = writeScriptText(out, header) && whole;
        if (writer) whole = writer->printScript(out) && whole;
    }
    return whole;
}

u32 lodSelectorTemplateClassOf(const std::string& typeName)
{
    u32 classId = 0;
    if (!classRegistry().getClassId(LodSelectorTemplateRegistryPrefix + typeName, classId)) return 0;
    return classId;
}

bool saveLodSelectorTemplates(const std::string& fileName)
{
    // The name comes from scripts and the console: it stays below the file manager's root.
    if (const PathFault fault = findRelativePathFault(fileName); fault != PathFault::None)
    {
        KV_LOG_ERROR << "LodSelectorTemplate.saveAll: refused \"" << fileName
                     << "\": " << pathFaultText(fault);
        return false;
    }
    // Into the per-user copy: the install is the program's to read.
    io::FileHandle file;
    if (!file.open(io::perUserPath(fileName), io::CreateAlways, io::Write, 0))
    {
        KV_LOG_ERROR << "LodSelectorTemplate.saveAll: cannot open " << fileName << " for writing";
        return false;
    }
    auto* writer = queryInterfaceAs<IConScriptWriter>(lodSelectorTemplateManager());
    const bool whole = !writer || writer->printScript(file.getStream());
    if (!whole) KV_LOG_ERROR << "LodSelectorTemplate.saveAll: " << fileName << " was not written whole";
    return whole;
}
} // namespace vesk::tyr3::world
