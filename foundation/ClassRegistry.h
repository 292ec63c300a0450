// The process-wide class registry: every engine and game class that another subsystem
// creates is made here, by class id or by dotted registry name ("vesk.tyr3.MemoryPool.
// Standard"), together with a requested interface id. Modules hand the registry a list of
// their classes and of their named singletons; the registry keeps a default class per
// interface and creates and owns the singletons.
//
// Classes are declared next to their code with KV_REGISTER_CLASS into a module's class
// list; the module object (a StandardClassModule over that list) is registered by the
// application at start-up.
#pragma once

#include "foundation/IBase.h"

#include <map>
#include <string>
#include <vector>

namespace vesk::tyr3
{
// Builds an object and answers the requested interface, or null. Aggregation is not
// supported: a non-null outer object gives null.
using ClassCreator = IBase* (*)(u32 interfaceId, IBase* outer);

struct ClassListEntry
{
    u32 classId = 0;
    std::string name;
    ClassCreator creator = nullptr;
};

struct SingletonListEntry
{
    std::string name;
    IBase** instance = nullptr; // the module's global variable that holds the instance
    u32 interfaceId = 0;
    u32 classId = 0;
};

// The standard creator: construct (count 1), ask for the interface, drop it when refused.
template <class T> IBase* createClass(u32 interfaceId, IBase* outer)
{
    if (outer) return nullptr;
    T* object = new T;
    IBase* answer = object->queryInterface(interfaceId);
    if (!answer) object->release();
    return answer;
}

class ClassModule : public IBase
{
public:
    static constexpr u32 IID = 40003;
    static constexpr u32 IID_MODULE_BASE = 40000;

    // Appends the module's classes.
    virtual void getClassList(std::vector<ClassListEntry>& list) = 0;
    // Appends the module's singletons.
    virtual void getSingletonList(std::vector<SingletonListEntry>& list) = 0;
    // Start-up hook; true when there is none.
    virtual bool init() = 0;
    // Shut-down hook; true when there is none.
    virtual bool shutdown() = 0;
};

// The classes and singletons that static registrations collect for one module.
struct ModuleClassList
{
    std::vector<ClassListEntry> classes;
    std::vector<SingletonListEntry> singletons;
};

// A module whose lists are collected from static registrations and whose hooks are
// plain functions.
class StandardClassModule final : public RefCounted<ClassModule>
{
public:
    using Hook = bool (*)();
    explicit StandardClassModule(ModuleClassList& list, Hook initHook = nullptr, Hook shutdownHook = nullptr);

    IBase* queryInterface(u32 interfaceId) override;
    void getClassList(std::vector<ClassListEntry>& list) override;
    void getSingletonList(std::vector<SingletonListEntry>& list) override;
    bool init() override;
    bool shutdown() override;

private:
    ModuleClassList& list;
    Hook initHook;
    Hook shutdownHook;
};

class ClassRegistry final : public RefCounted<IBase>
{
public:
    static constexpr u32 IID = 40004;

    IBase* queryInterface(u32 interfaceId) override;

    void registerModule(ClassModule* module);
    void unregisterModule(ClassModule* module);
    void setDefaultClass(u32 interfaceId, u32 classId);
    bool getDefaultClass(u32 interfaceId, u32& classId) const;
    bool getClassName(u32 classId, std::string& name) const;
    bool getClassId(const std::string& name, u32& classId) const;
    IBase* createInstanceByName(std::string name, u32 interfaceId, IBase* outer = nullptr);
    IBase* createInstance(u32 classId, u32 interfaceId, IBase* outer = nullptr);
    IBase* createDefaultInstance(u32 interfaceId, IBase* outer = nullptr);
    bool setSingletonClass(const std::string& name, u32 classId);
    bool reservedOperation(u32, u32) { return false; }
    void createSingletons();

    // Typed conveniences over the operations above.
    template <class I> I* create(u32 classId) { return interfaceCast<I>(createInstance(classId, I::IID)); }
    template <class I> I* create(const std::string& name)
    {
        return interfaceCast<I>(createInstanceByName(name, I::IID));
    }
    template <class I> I* createDefault() { return interfaceCast<I>(createDefaultInstance(I::IID)); }

    // A registry of its own, for tests; the program uses classRegistry().
    ClassRegistry() = default;

private:
    ~ClassRegistry() override;

    struct ClassEntry
    {
        ClassCreator creator;
        u32 classId;
        std::string name;
        ClassModule* module;
    };
    struct SingletonEntry
    {
        IBase** instance;
        u32 interfaceId;
        u32 classId;
    };

    const ClassEntry* findById(u32 classId) const;
    const ClassEntry* findByName(const std::string& name) const;
    void createSingleton(SingletonEntry& entry);

    std::vector<ClassModule*> modules;
    std::map<u32, u32> defaultClasses;
    std::vector<ClassEntry> classes;
    std::map<std::string, SingletonEntry> singletons;
    bool singletonsCreated = false;
};

// The program's one registry, created on first use and never released.
ClassRegistry& classRegistry();

// Static registration of a class or a singleton into a module's list.
struct ClassLink
{
    ClassLink(ModuleClassList& list, u32 classId, const char* name, ClassCreator creator);
};
struct SingletonLink
{
    SingletonLink(ModuleClassList& list, const char* name, IBase** instance, u32 interfaceId, u32 classId);
};
} // namespace vesk::tyr3

// Declares a module's class list, built on first use so that static links in any
// translation unit can append to it.
#define KV_MODULE_CLASS_LIST(fn)                                                                             \
    ::vesk::tyr3::ModuleClassList& fn()                                                                      \
    {                                                                                                        \
        static ::vesk::tyr3::ModuleClassList* list = new ::vesk::tyr3::ModuleClassList;                      \
        return *list;                                                                                        \
    }

#define KV_CLASS_LINK_NAME2(a, b) a##b
#define KV_CLASS_LINK_NAME(a, b) KV_CLASS_LINK_NAME2(a, b)

// Appends class T (created by createClass<T>) to the module list returned by listFn().
#define KV_REGISTER_CLASS(listFn, T, classId, name)                                                          \
    static ::vesk::tyr3::ClassLink KV_CLASS_LINK_NAME(kvClassLink_, __COUNTER__)(                               \
        listFn(), (classId), (name), &::vesk::tyr3::createClass<T>)
