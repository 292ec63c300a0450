// An AI template: what a kind of world object is for the AI. Its data sits in up to six
// plug-ins, one per kind, which the template owns; a few numbers and switches describe the
// AI unit made for each object of the kind. Scripts make templates through the console
// object "AITemplate"; the AI template manager owns them.
#pragma once

#include "AIInterfaces/AiPlugInType.h"

#include <array>
#include <memory>
#include <string>

namespace vesk::tyr3::ai
{
class AITemplatePlugIn;

class AITemplate
{
public:
    explicit AITemplate(std::string name);
    // Deletes every plug-in held.
    ~AITemplate();
    AITemplate(const AITemplate&) = delete;
    AITemplate& operator=(const AITemplate&) = delete;

    // Files the plug-in in the slot of its type and owns it; a plug-in already there is
    // deleted. False, changing nothing, for a plug-in another template holds (one owner).
    bool addPlugIn(AITemplatePlugIn* plugIn);
    AITemplatePlugIn* getPlugIn(AiPlugInType type) const;

    const std::string& getName() const { return name; }
    u32 getPlugInMask() const { return plugInMask; }

    u32 informationTypes = 0; // bit i: ai::InformationType i
    f32 degeneration = 0.0f;
    f32 allowedTimeDiff = 0.0f;
    f32 basicTemp = 0.0f;
    bool commonKnowledge = false;
    bool secondary = false;

private:
    void deletePlugIn(AITemplatePlugIn* plugIn);

    std::unique_ptr<std::array<AITemplatePlugIn*, AiPlugInTypeCount>> plugIns;
    u32 plugInMask = 0;
    std::string name;
};
} // namespace vesk::tyr3::ai
