/*
 * Collects classes and singletons from modules and creates objects from them by id, name or
 * default interface. Static links first append entries to a module's list; registerModule then
 * copies those entries into the registry, so a link added later is not picked up. Creation finds a
 * class entry and calls its creator. Singletons live in variables outside the registry, which
 * reaches them through stored addresses and holds one reference to each instance it creates. Their
 * classes can be chosen before createSingletons or swapped afterwards.
 */
#include "foundation/ClassRegistry.h"

#include "foundation/Log.h"
#include "foundation/StringHelpers.h"

#include <algorithm>

namespace vesk::tyr3
{
StandardClassModule::StandardClassModule(ModuleClassList& list, Hook initHook, Hook shutdownHook)
    : list(list), initHook(initHook), shutdownHook(shutdownHook)
{
}

// One object serves all three ids, so the same pointer is returned for each and the caller casts
// it.
IBase* StandardClassModule::queryInterface(u32 interfaceId)
{
    if (interfaceId == IBase::IID || interfaceId == IID_MODULE_BASE || interfaceId == ClassModule::IID)
        return this;
    return nullptr;
}

void StandardClassModule::getClassList(std::vector<ClassListEntry>& out)
{
    out.insert(out.end(), list.classes.begin(), list.classes.end());
}

void StandardClassModule::getSingletonList(std::vector<SingletonListEntry>& out)
{
    out.insert(out.end(), list.singletons.begin(), list.singletons.end());
}

bool StandardClassModule::init() { return initHook ? initHook() : true; }
bool StandardClassModule::shutdown() { return shutdownHook ? shutdownHook() : true; }

IBase* ClassRegistry::queryInterface(u32 interfaceId)
{
    return (interfaceId == IBase::IID || interfaceId == IID) ? this : nullptr;
}

// Modules go in reverse order of registration. Each singleton variable is cleared after its
// release, so two names sharing one variable do not release the instance twice.
ClassRegistry::~ClassRegistry()
{
    for (auto it = modules.rbegin(); it != modules.rend(); ++it) (*it)->release();
    for (auto& [name, entry] : singletons)
    {
        if (*entry.instance) (*entry.instance)->release();
        *entry.instance = nullptr;
    }
}

// A linear scan. The pointer leads into the classes vector and is invalidated when registerModule
// appends, so callers use it at once and do not keep it.
const ClassRegistry::ClassEntry* ClassRegistry::findById(u32 classId) const
{
    for (const auto& c : classes)
        if (c.classId == classId) return &c;
    return nullptr;
}

// Class names are compared through equalsNoCase, while singleton names are looked up in a map by
// exact spelling.
const ClassRegistry::ClassEntry* ClassRegistry::findByName(const std::string& name) const
{
    for (const auto& c : classes)
        if (equalsNoCase(c.name, name)) return &c;
    return nullptr;
}

// Takes its own reference to the module, which unregisterModule or the destructor gives back. A
// null module is ignored.
void ClassRegistry::registerModule(ClassModule* module)
{
    if (!module) return;
    modules.push_back(module);
    module->addRef();

    std::vector<ClassListEntry> classList;
    module->getClassList(classList);
    for (const auto& entry : classList)
    {
        // Id and name are checked separately, so an entry clashing on both logs two errors. The
        // first registration stays; entries accepted earlier from this same list count too.
        bool duplicate = false;
        if (findById(entry.classId))
        {
            KV_LOG_ERROR << "Duplicate registration of class id " << entry.classId;
            duplicate = true;
        }
        if (findByName(entry.name))
        {
            KV_LOG_ERROR << "Duplicate registration of class name \"" << entry.name << "\"";
            duplicate = true;
        }
        if (!duplicate) classes.push_back({entry.creator, entry.classId, entry.name, module});
    }

    std::vector<SingletonListEntry> singletonList;
    module->getSingletonList(singletonList);
    for (const auto& entry : singletonList)
    {
        if (singletons.count(entry.name))
            KV_LOG_ERROR << "Singleton \"" << entry.name << "\" allready exists in another module!";
        // Unlike a class, a repeated singleton name replaces the earlier entry, so the last
        // registration wins.
        singletons[entry.name] = {entry.instance, entry.interfaceId, entry.classId};
    }
}

void ClassRegistry::unregisterModule(ClassModule* module)
{
    auto it = std::find(modules.begin(), modules.end(), module);
    // A module that is not registered is left alone, so release only ever answers the addRef made
    // in registerModule.
    if (it == modules.end()) return;
    modules.erase(it);
    module->release();
}

void ClassRegistry::setDefaultClass(u32 interfaceId, u32 classId) { defaultClasses[interfaceId] = classId; }

// On false, classId keeps the caller's value.
bool ClassRegistry::getDefaultClass(u32 interfaceId, u32& classId) const
{
    auto it = defaultClasses.find(interfaceId);
    if (it == defaultClasses.end()) return false;
    classId = it->second;
    return true;
}

bool ClassRegistry::getClassName(u32 classId, std::string& name) const
{
    const ClassEntry* c = findById(classId);
    if (!c) return false;
    name = c->name;
    return true;
}

bool ClassRegistry::getClassId(const std::string& name, u32& classId) const
{
    const ClassEntry* c = findByName(name);
    if (!c) return false;
    classId = c->classId;
    return true;
}

IBase* ClassRegistry::createInstanceByName(std::string name, u32 interfaceId, IBase* outer)
{
    const ClassEntry* c = findByName(name);
    return c ? c->creator(interfaceId, outer) : nullptr;
}

// An unknown id gives null, as does a creator that refuses the interface or an outer object. With
// createClass, the caller receives the creation reference and must release it.
IBase* ClassRegistry::createInstance(u32 classId, u32 interfaceId, IBase* outer)
{
    const ClassEntry* c = findById(classId);
    return c ? c->creator(interfaceId, outer) : nullptr;
}

// The interface id is used twice: as the key to the default class and as the interface asked of
// the new object.
IBase* ClassRegistry::createDefaultInstance(u32 interfaceId, IBase* outer)
{
    u32 classId = 0;
    if (!getDefaultClass(interfaceId, classId)) return nullptr;
    return createInstance(classId, interfaceId, outer);
}

// Drops the reference already held in the variable before storing the new one, so a repeated call
// replaces the instance. If creation fails, the variable ends up null.
void ClassRegistry::createSingleton(SingletonEntry& entry)
{
    if (*entry.instance) (*entry.instance)->release();
    *entry.instance = createInstance(entry.classId, entry.interfaceId, nullptr);
}

// Before createSingletons has finished this only records the class; afterwards it also replaces
// the instance at once, so pointers copied from the variable earlier lose the registry's
// reference.
bool ClassRegistry::setSingletonClass(const std::string& name, u32 classId)
{
    auto it = singletons.find(name);
    if (it == singletons.end()) return false;
    it->second.classId = classId;
    if (singletonsCreated) createSingleton(it->second);
    return true;
}

void ClassRegistry::createSingletons()
{
    // The map is walked in name order, not registration order: a singleton that needs another
    // while being constructed must have a name that sorts after it.
    for (auto& [name, entry] : singletons) createSingleton(entry);
    singletonsCreated = true;
}

ClassRegistry& classRegistry()
{
    // Only the pointer is static, so no destructor runs for the registry at program exit and late
    // static destructors can still call it.
    static ClassRegistry* registry = new ClassRegistry; // never released
    return *registry;
}

// Usually runs during static initialisation, when the registry need not exist yet, so it touches
// nothing but the module's list.
ClassLink::ClassLink(ModuleClassList& list, u32 classId, const char* name, ClassCreator creator)
{
    list.classes.push_back({classId, name, creator});
}

SingletonLink::SingletonLink(ModuleClassList& list, const char* name, IBase** instance, u32 interfaceId,
                             u32 classId)
{
    list.singletons.push_back({name, instance, interfaceId, classId});
}
} // namespace vesk::tyr3
