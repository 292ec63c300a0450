// The four managers of the AI's script-made templates: AI templates ("AITemplate"), their
// plug-ins ("AITemplatePlugIn"), weapon templates ("weaponTemplate") and kit templates
// ("kitTemplate"). Each keeps its templates by exact (case-sensitive) name, an active one
// that the console's property lines work on, and which script file created each, so that
// the editor can collect the AI scripts in use. The AI's start-up makes them; a shutdown
// clears and deletes them, a reset makes them anew.
//
//   getAITemplateManager()->create("tank");           // "AITemplate 'tank' successfully created"
//   getAITemplatePlugInManager()->create("Mobile", "tank_mobile");
//   getAITemplateManager()->addPlugIn("tank_mobile"); // "Successfully added plugin tank_mobile"
//   AITemplate* t = getAITemplateManager()->find("tank");
#pragma once

#include "ai/AITemplate.h"
#include "ai/AITemplatePlugIn.h"
#include "ai/KitTemplate.h"
#include "ai/WeaponTemplate.h"

#include <list>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace vesk::tyr3::ai
{
// Names, the active one and the creating scripts of one kind of template.
template <class T> class TemplateManager
{
public:
    virtual ~TemplateManager() = default;

    // Forgets every template (and deletes what the manager owns); true.
    virtual bool clear() = 0;

    // The template of exactly that name becomes active; another name leaves none active.
    void setActive(const std::string& name)
    {
        auto it = entries.find(name);
        active = it == entries.end() ? nullptr : &*it;
    }
    // Empty when none is active.
    std::string getActiveName() const { return active ? active->first : std::string(); }
    T* getActive() const { return active ? active->second : nullptr; }
    T* find(const std::string& name) const
    {
        auto it = entries.find(name);
        return it == entries.end() ? nullptr : it->second;
    }
    // Appends the creating scripts' paths, sorted, each once; the list is not cleared.
    void listScriptFiles(std::list<std::string>& out) const
    {
        std::set<std::string> sorted;
        for (const auto& [name, path] : createdInScript)
            sorted.insert(path);
        out.insert(out.end(), sorted.begin(), sorted.end());
    }

protected:
    using Entries = std::map<std::string, T*>;

    bool exists(const std::string& name) const { return entries.count(name) != 0; }
    // Files the object under the new name, makes it active, records the script being run, if
    // any, and answers created. A null object (its allocation failed) is logged and filed
    // nowhere; none is active then and the answer is failed.
    std::string adopt(const std::string& name, T* object, std::string created, std::string failed);
    void forgetAll()
    {
        entries.clear();
        createdInScript.clear();
        active = nullptr;
    }
    // Deletes every object, then forgets them.
    void deleteAll()
    {
        for (auto& [name, object] : entries)
            delete object;
        forgetAll();
    }

    Entries entries;
    typename Entries::value_type* active = nullptr;
    std::map<std::string, std::string> createdInScript; // template name -> script path
};

class AITemplateManager final : public TemplateManager<AITemplate>
{
public:
    AITemplateManager();
    ~AITemplateManager() override;

    std::string create(const std::string& name);
    std::string addPlugIn(const std::string& plugInName);
    // Deletes every template with the plug-ins it holds.
    bool clear() override;
};

class AITemplatePlugInManager final : public TemplateManager<AITemplatePlugIn>
{
public:
    // Makes a plug-in of the type name; known false for a name that is no plug-in type. A
    // known type may still give null: its allocation failed.
    using PlugInMaker = AITemplatePlugIn* (*)(const std::string& typeName, bool& known);
    static AITemplatePlugIn* makePlugIn(const std::string& typeName, bool& known);

    AITemplatePlugInManager();
    ~AITemplatePlugInManager() override;

    // typeName: "Cover", "Mobile", "Physical", "Armament", "Unit", "ControlInfo",
    // "ControlInfo3d" (exactly).
    std::string create(const std::string& typeName, const std::string& name, PlugInMaker make = &makePlugIn);
    // The plug-in was deleted by its template: its name finds nothing from now on.
    void forget(const AITemplatePlugIn* plugIn);
    // Forgets every name; deletes only the plug-ins no template holds.
    bool clear() override;
};

class WeaponTemplateManager final : public TemplateManager<WeaponTemplate>
{
public:
    explicit WeaponTemplateManager(i32 strengthCount = CSTNumberOfTypes);
    ~WeaponTemplateManager() override;

    std::string create(const std::string& name);
    bool clear() override;

private:
    i32 strengthCount;
};

class KitTemplateManager final : public TemplateManager<KitTemplate>
{
public:
    KitTemplateManager();
    ~KitTemplateManager() override;

    // Refuses KTNone and the values above it.
    std::string create(const std::string& name, kv::KitType type);
    // The kit template last created for the type; null for KTNone and values outside the kinds.
    KitTemplate* getByKitType(kv::KitType type) const;
    bool clear() override;

private:
    std::array<KitTemplate*, kv::KTNone> byKitType{};
};

// The current managers; null before the AI's start-up and after its shutdown.
AITemplateManager* getAITemplateManager();
AITemplatePlugInManager* getAITemplatePlugInManager();
WeaponTemplateManager* getWeaponTemplateManager();
KitTemplateManager* getKitTemplateManager();

// The creating scripts of the AI template, plug-in, kit and weapon managers, in that order,
// each manager's sorted and distinct; a manager that does not exist is passed over.
void listAITemplateScriptFiles(std::vector<std::string>& files);

// Clears the AI template, plug-in, kit and weapon managers in that order, then deletes them.
void destroyAITemplateManagers();
} // namespace vesk::tyr3::ai
