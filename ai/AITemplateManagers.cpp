/*
 * Registers script-made templates by name and deletes them when their manager is cleared. Each
 * manager's create refuses a taken name, allocates without throwing and hands the result to adopt,
 * which files it and makes it active for the calls that follow. The managers announce themselves
 * in one pointer per kind, which the free getters return. Ownership differs for plug-ins: once a
 * template holds one, the template deletes it and the plug-in manager only keeps its name.
 */
#include "ai/AITemplateManagers.h"

#include "AIInterfaces/AiFixedPool.h"
#include "ai/ControlInfoPlugIn.h"
#include "ai/CoverPlugIn.h"
#include "console/IConsole.h"
#include "foundation/Log.h"

#include <new>

namespace vesk::tyr3::ai
{
namespace
{
// Returns a reference, so the same function serves to read the pointer and to set it. The pointer
// starts out null.
AITemplateManager*& aiTemplateManager()
{
    static AITemplateManager* current = nullptr;
    return current;
}

AITemplatePlugInManager*& plugInManager()
{
    static AITemplatePlugInManager* current = nullptr;
    return current;
}

WeaponTemplateManager*& weaponTemplateManager()
{
    static WeaponTemplateManager* current = nullptr;
    return current;
}

KitTemplateManager*& kitTemplateManager()
{
    static KitTemplateManager* current = nullptr;
    return current;
}

// Records itself as the current manager of its kind while it lives.
template <class M> void becomeCurrent(M*& current, M* manager)
{
    current = manager;
}
// A manager made later may already have taken the place; the end of the older one must not clear
// it.
template <class M> void stopBeingCurrent(M*& current, M* manager)
{
    if (current == manager) current = nullptr;
}
} // namespace

// The flag separates two kinds of null: an unknown name clears it, a failed allocation leaves it
// set. Names are compared exactly, so "cover" is unknown.
AITemplatePlugIn* AITemplatePlugInManager::makePlugIn(const std::string& typeName, bool& known)
{
    known = true;
    if (typeName == "Cover") return new (std::nothrow) CoverPlugIn;
    if (typeName == "Mobile") return new (std::nothrow) MobilePlugIn;
    if (typeName == "Physical") return new (std::nothrow) PhysicalPlugIn;
    if (typeName == "Armament") return new (std::nothrow) ArmamentPlugIn;
    if (typeName == "Unit") return new (std::nothrow) UnitPlugIn;
    if (typeName == "ControlInfo") return new (std::nothrow) ControlInfoPlugIn;
    if (typeName == "ControlInfo3d") return new (std::nothrow) ControlInfo3dPlugIn;
    known = false;
    return nullptr;
}

// Callers check first that the name is free: emplace keeps an existing entry, and the new object
// would then belong to nobody.
template <class T>
std::string TemplateManager<T>::adopt(const std::string& name, T* object, std::string created,
                                      std::string failed)
{
    if (!checkAiAllocation(object))
    {
        active = nullptr;
        return failed;
    }
    auto [it, inserted] = entries.emplace(name, object);
    // Map entries stay in place when others are added, so this pointer holds until the entry is
    // erased.
    active = &*it;
    if (io::currentConsole)
    {
        const std::string& script = io::currentConsole->getCurrentScriptFile();
        if (!script.empty()) createdInScript[name] = script;
    }
    return created;
}

// The body of adopt is here and not in the header, so its code is generated here for each kind of
// template.
template class TemplateManager<AITemplate>;
template class TemplateManager<AITemplatePlugIn>;
template class TemplateManager<WeaponTemplate>;
template class TemplateManager<KitTemplate>;

// ---- AI templates

AITemplateManager::AITemplateManager()
{
    becomeCurrent(aiTemplateManager(), this);
}

AITemplateManager::~AITemplateManager()
{
    // The base destructor deletes nothing, so the clearing has to happen here. While it runs, this
    // manager is still the current one.
    clear();
    stopBeingCurrent(aiTemplateManager(), this);
}

std::string AITemplateManager::create(const std::string& name)
{
    if (exists(name))
    {
        KV_LOG_ERROR << "Template '" << name << "' already exists";
        active = nullptr;
        return "Error: Template '" + name + "' already exists";
    }
    return adopt(name, new (std::nothrow) AITemplate(name), "AITemplate '" + name + "' successfully created",
                 "Error: Template '" + name + "' could not be created");
}

std::string AITemplateManager::addPlugIn(const std::string& plugInName)
{
    if (!active) return "Error: No active template";
    AITemplatePlugInManager* plugIns = getAITemplatePlugInManager();
    AITemplatePlugIn* plugIn = plugIns ? plugIns->find(plugInName) : nullptr;
    // A name whose plug-in was deleted still has an entry, but find gives null for it, so it is
    // answered like an unknown name.
    if (!plugIn)
    {
        KV_LOG_AT(LogWarning) << "AITemplate.addPlugIn: no plug-in " << plugInName << " for template "
                              << getActiveName();
        return "AITemplatePlugIn '" + plugInName + "' doesn't exist";
    }
    AITemplate* target = getActive();
    if (!target) return "Error: No active template";
    if (!target->addPlugIn(plugIn))
        return "Error: AITemplatePlugIn '" + plugInName + "' already belongs to another template";
    return "Successfully added plugin " + plugInName;
}

bool AITemplateManager::clear()
{
    deleteAll();
    return true;
}

// ---- plug-ins

AITemplatePlugInManager::AITemplatePlugInManager()
{
    becomeCurrent(plugInManager(), this);
}

AITemplatePlugInManager::~AITemplatePlugInManager()
{
    clear();
    stopBeingCurrent(plugInManager(), this);
}

std::string AITemplatePlugInManager::create(const std::string& typeName, const std::string& name,
                                            PlugInMaker make)
{
    if (exists(name))
    {
        KV_LOG_ERROR << "TemplatePlugIn '" << name << "' already exists";
        active = nullptr;
        return "Error: TemplatePlugIn '" + name + "' already exists";
    }
    bool known = false;
    AITemplatePlugIn* made = make(typeName, known);
    if (!known)
    {
        // Deleting null does nothing, but a maker passed in by the caller may have returned an
        // object, which would otherwise be lost.
        delete made;
        active = nullptr;
        return "TemplatePlugIn type '" + typeName + "' doesn't exist";
    }
    return adopt(name, made, "AITemplatePlugIn '" + name + "' successfully created",
                 "Error: TemplatePlugIn '" + name + "' could not be created");
}

// The entry stays, with a null object, so the active pointer remains valid. The name also stays
// taken for create until the next clear.
void AITemplatePlugInManager::forget(const AITemplatePlugIn* plugIn)
{
    if (!plugIn) return;
    for (auto& [name, p] : entries)
        if (p == plugIn) p = nullptr;
}

bool AITemplatePlugInManager::clear()
{
    // Plug-ins belong to the templates that hold them; the others to nobody but here.
    for (auto& [name, p] : entries)
        if (p && !p->getHolder()) delete p;
    // Not deleteAll: that would also delete the plug-ins held by templates, which delete them
    // again later.
    forgetAll();
    return true;
}

// ---- weapon templates

WeaponTemplateManager::WeaponTemplateManager(i32 strengthCount) : strengthCount(strengthCount)
{
    becomeCurrent(weaponTemplateManager(), this);
}

WeaponTemplateManager::~WeaponTemplateManager()
{
    clear();
    stopBeingCurrent(weaponTemplateManager(), this);
}

std::string WeaponTemplateManager::create(const std::string& name)
{
    if (exists(name))
    {
        active = nullptr;
        return "Error: Template '" + name + "' already exists";
    }
    return adopt(name, new (std::nothrow) WeaponTemplate(strengthCount),
                 "WeaponTemplate '" + name + "' successfully created",
                 "Error: Template '" + name + "' could not be created");
}

bool WeaponTemplateManager::clear()
{
    deleteAll();
    return true;
}

// ---- kit templates

KitTemplateManager::KitTemplateManager()
{
    becomeCurrent(kitTemplateManager(), this);
}

KitTemplateManager::~KitTemplateManager()
{
    clear();
    stopBeingCurrent(kitTemplateManager(), this);
}

std::string KitTemplateManager::create(const std::string& name, kv::KitType type)
{
    if (type == kv::KTNone) return "Error: Template '" + name + "' is of type 'KTNoKit'";
    // The type becomes an index into byKitType, which has KTNone slots, so only 0 to KTNone - 1
    // may pass.
    if (type < 0 || type > kv::KTNone)
    {
        KV_LOG_ERROR << "kitTemplate.create: kit type " << i32(type) << " of '" << name << "' is no kit kind";
        return "Error: Template '" + name + "' is of no kit type";
    }
    if (exists(name))
    {
        active = nullptr;
        return "Error: Template '" + name + "' already exists";
    }
    KitTemplate* made = new (std::nothrow) KitTemplate(type);
    // The table owns nothing. The latest template of a type takes the slot; an earlier one is
    // still found by name and deleted through its entry. A failed allocation leaves the slot as it
    // was.
    if (made) byKitType[size_t(type)] = made;
    return adopt(name, made, "KitTemplate '" + name + "' successfully created",
                 "Error: Template '" + name + "' could not be created");
}

KitTemplate* KitTemplateManager::getByKitType(kv::KitType type) const
{
    if (type < 0 || type >= kv::KTNone) return nullptr;
    return byKitType[size_t(type)];
}

bool KitTemplateManager::clear()
{
    deleteAll();
    // The slots still point at the objects just deleted, so they are emptied along with the names.
    byKitType.fill(nullptr);
    return true;
}

// ---- the current managers

AITemplateManager* getAITemplateManager()
{
    return aiTemplateManager();
}

AITemplatePlugInManager* getAITemplatePlugInManager()
{
    return plugInManager();
}

WeaponTemplateManager* getWeaponTemplateManager()
{
    return weaponTemplateManager();
}

KitTemplateManager* getKitTemplateManager()
{
    return kitTemplateManager();
}

// Duplicates are removed within one manager only: a script that creates both a template and a
// plug-in is listed twice.
void listAITemplateScriptFiles(std::vector<std::string>& files)
{
    std::list<std::string> listed;
    if (AITemplateManager* m = getAITemplateManager()) m->listScriptFiles(listed);
    if (AITemplatePlugInManager* m = getAITemplatePlugInManager()) m->listScriptFiles(listed);
    if (KitTemplateManager* m = getKitTemplateManager()) m->listScriptFiles(listed);
    if (WeaponTemplateManager* m = getWeaponTemplateManager()) m->listScriptFiles(listed);
    files.insert(files.end(), listed.begin(), listed.end());
}

void destroyAITemplateManagers()
{
    // The pointers are fetched before anything is deleted. A manager that does not exist is null,
    // and deleting null does nothing.
    AITemplateManager* templates = getAITemplateManager();
    AITemplatePlugInManager* plugIns = getAITemplatePlugInManager();
    KitTemplateManager* kits = getKitTemplateManager();
    WeaponTemplateManager* weapons = getWeaponTemplateManager();
    // Each manager's destructor deletes its objects: templates before the plug-ins they hold.
    delete templates;
    // The templates have by now deleted their plug-ins and had those entries set to null, so only
    // plug-ins that no template held are left to delete.
    delete plugIns;
    delete kits;
    delete weapons;
}
} // namespace vesk::tyr3::ai
