/*
 * Turns a plan into indented text and logs it. tracePlan decides whether to trace at all, and
 * planTraceLines builds a header line and then walks the debug tree's texts and depths in step.
 */
#include "ai/PlanTrace.h"

#include "AIBotActionPlan/BAPPlanDebugTree.h"
#include "AIInterfaces/IBot.h"
#include "ai/BehaviourRegistry.h"
#include "foundation/Log.h"

namespace vesk::tyr3::ai
{
std::vector<std::string> planTraceLines(IBot* bot, BAPStatement* plan, i32 behaviourId)
{
    const BehaviourRegistry* behaviours = BehaviourRegistry::getInstance();
    std::string behaviour = behaviours && behaviourId >= 0 ? behaviours->getBehaviourName(u32(behaviourId)) : "";
    // A negative id, no registry and an empty name all end up here.
    if (behaviour.empty()) behaviour = "none";
    std::vector<std::string> lines{"Plan of bot " + std::to_string(bot->getIndex()) + " \"" +
                                   bot->playerOperationB() + "\", behaviour " + behaviour + ":"};
    BAPPlanDebugTree tree(plan, bot);
    std::vector<std::string> texts;
    std::vector<int> depths;
    tree.collectTexts(texts);
    tree.collectDepths(depths);
    // The shorter list sets the end. Depth 2 indents by four spaces, a negative depth by none.
    for (size_t k = 0; k < texts.size() && k < depths.size(); ++k)
        lines.push_back(std::string(size_t(depths[k] > 0 ? depths[k] : 0) * 2, ' ') + texts[k]);
    return lines;
}

void tracePlan(IBot* bot, BAPStatement* plan, i32 behaviourId)
{
    // planTraceLines uses bot unchecked, so null has to stop here.
    if (!bot || !plan || !bot->getScriptDebugger()) return;
    for (const std::string& line : planTraceLines(bot, plan, behaviourId))
        KV_LOG_PROGRESS << line;
}
} // namespace vesk::tyr3::ai
