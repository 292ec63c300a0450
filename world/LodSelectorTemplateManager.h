// The LOD selector template manager (singleton "LodSelectorTemplateManager", registry name
// "vesk.tyr3.world.LodObjectTemplateManager.Standard"): owns every selector template by
// name (without regard to case), keeps the active template that the console object
// "LodSelectorTemplate" acts on, and writes every template to "LodSelectorTemplates.con":
//
//   ILodSelectorTemplateManager* m = lodSelectorTemplateManager();
//   m->getTemplate("Tank");               // found, or null
//   m->getTemplate("DistanceSelector");   // a type name: made on first use, under that name
//   saveLodSelectorTemplates("LodSelectorTemplates.con");
#pragma once

#include "foundation/StringHelpers.h"
#include "world/IObject.h"
#include "world/LodInterfaces.h"

#include <map>
#include <string>

namespace vesk::tyr3::world
{
// The file "saveAll" writes when it is given no name.
inline constexpr const char* LodSelectorTemplatesFile = "LodSelectorTemplates.con";

class LodSelectorTemplateManager final : public RefCounted<ILodSelectorTemplateManager>
{
public:
    static constexpr u32 ClassId = ILodSelectorTemplateManager::ClassId;

    LodSelectorTemplateManager() = default;
    LodSelectorTemplateManager(const LodSelectorTemplateManager&) = delete;
    LodSelectorTemplateManager& operator=(const LodSelectorTemplateManager&) = delete;

    // 1 and 50404: the manager; 0x3709a4ff: its script writer.
    IBase* queryInterface(u32 iid) override;
    void addTemplate(ILodSelectorTemplate* t, const std::string& name) override;
    ILodSelectorTemplate* createTemplate(u32 classId, const std::string& name) override;
    ILodSelectorTemplate* getTemplate(const std::string& name) override;
    void setActiveTemplate(ILodSelectorTemplate* t) override;
    ILodSelectorTemplate* getActiveTemplate() override { return activeTemplate; }
    void deleteAll() override;

    // Every template in name order, each after its "rem" header; true when the stream took
    // every byte.
    bool printScript(io::Stream* out);
    const std::map<std::string, ILodSelectorTemplate*, NoCaseLess>& getTemplates() const { return templates; }

private:
    ~LodSelectorTemplateManager() override;

    std::map<std::string, ILodSelectorTemplate*, NoCaseLess> templates;
    ILodSelectorTemplate* activeTemplate = nullptr;
    ScriptWriterPart<LodSelectorTemplateManager> writer{*this};
};

// The class id of the selector template type named in scripts ("DistanceSelector", no
// case); 0 when there is none.
u32 lodSelectorTemplateClassOf(const std::string& typeName);

// Writes the manager's file: a new file (folders made as needed) in the per-user copy of the
// name's place below the file manager's root. False when the name could leave that root, the
// file cannot be opened or not every byte was written.
bool saveLodSelectorTemplates(const std::string& fileName);

// Enters the console conversion of "ILodSelectorTemplate*": a word is a template name
// (made when it is a selector type name), a result the name or "No lod selector template".
void registerLodConsoleTypes();
} // namespace vesk::tyr3::world
