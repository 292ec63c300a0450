/*
 * Keeps a template's plug-ins as raw pointers, one slot per type, and deletes them itself. The
 * slot array is made when the first plug-in is filed, so lookup and destruction check for a
 * missing array first. Each deletion goes through one helper that also tells the plug-in manager,
 * whose name table points at the same objects.
 */
#include "ai/AITemplate.h"

#include "ai/AITemplateManagers.h"
#include "ai/AITemplatePlugIn.h"
#include "foundation/Log.h"

#include <new>

namespace vesk::tyr3::ai
{
AITemplate::AITemplate(std::string name) : name(std::move(name)) {}

AITemplate::~AITemplate()
{
    if (!plugIns) return;
    for (AITemplatePlugIn*& plugIn : *plugIns)
    {
        deletePlugIn(plugIn);
        plugIn = nullptr;
    }
}

void AITemplate::deletePlugIn(AITemplatePlugIn* plugIn)
{
    if (!plugIn) return;
    // The plug-in manager still names it: its name must not find freed memory.
    if (AITemplatePlugInManager* manager = getAITemplatePlugInManager()) manager->forget(plugIn);
    delete plugIn;
}

bool AITemplate::addPlugIn(AITemplatePlugIn* plugIn)
{
    if (!plugIn) return false;
    if (plugIn->getHolder() && plugIn->getHolder() != this)
    {
        KV_LOG_ERROR << "AITemplate '" << name << "': the plug-in is held by AITemplate '"
                     << plugIn->getHolder()->getName() << "'; refused";
        return false;
    }
    if (!plugIns)
    {
        plugIns.reset(new (std::nothrow) std::array<AITemplatePlugIn*, AiPlugInTypeCount>{});
        if (!plugIns)
        {
            KV_LOG_ERROR << "AI::Allocation failed";
            return false;
        }
    }
    const i32 type = i32(plugIn->getType());
    AITemplatePlugIn*& slot = (*plugIns)[size_t(type)];
    // Filing the same plug-in twice must end here: the next line would delete the very object
    // being filed.
    if (slot == plugIn) return true;
    deletePlugIn(slot);
    slot = plugIn;
    plugIn->setHolder(this);
    // One bit per type value: type 2 sets 4. A replaced plug-in had the same type, so its bit
    // stays right.
    plugInMask |= 1u << type;
    return true;
}

AITemplatePlugIn* AITemplate::getPlugIn(AiPlugInType type) const
{
    const i32 t = i32(type);
    if (!plugIns || t < 0 || t >= AiPlugInTypeCount) return nullptr;
    return (*plugIns)[size_t(t)];
}
} // namespace vesk::tyr3::ai
