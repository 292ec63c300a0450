#include "ai/plan/EntryResetControls.h"

#include "AIBotActionPlan/BAPAResetControls.h"
#include "AIInterfaces/IBot.h"
#include "AIInterfaces/InterpreterEntryFactories.h"
#include "AIPlanInterpreter/InfanteryControl.h"
#include "AIPlanInterpreter/PlanInputs.h"

namespace vesk::tyr3::ai
{
namespace
{
const InterpreterEntryLink infanteryResetLink("InfanteryResetControls",
                                              [] { return (BAPInterpreterEntry*)new EntryInfanteryResetControls; });
} // namespace

bool EntryInfanteryResetControls::execute(BAPStatement* statement, IBot* bot, bool* ok, bool* finished)
{
    tracePlanPoint("AIPlanInterpreter\\EntryInfanteryResetControls", 52);
    auto* action = statementAs<BAPAResetControls>(statement, ok, finished);
    if (!action) return false;
    io::PlayerInputSnapshot& inputs = bot->getInputs();
    // A single-input action whose id lies outside the inputs has no mask bit but a non-zero id:
    // it goes to the writer, which logs it.
    if (action->hasControlMask() || action->getInputId() != 0)
        writePlanInput(inputs, action->getInputId(), 0.0f);
    else
        infanteryResetControls(inputs, action->getResetAxes(), action->getResetMouseLook(),
                               action->getResetButtons());
    *ok = true;
    *finished = true;
    return true;
}
} // namespace vesk::tyr3::ai
