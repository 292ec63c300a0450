/*
 * Carries out the reset-controls action for five kinds of bot object by writing to the bot's plan
 * inputs. An execute first turns the statement into the action, then tries the release of a single
 * input, and goes on to a group reset only when that declines. Soldier, tank and car share
 * resetControls and differ just in the reset function they hand it, while aircraft and boat call
 * their own routines. The entries hold no fields, so what they need comes from the action and the
 * bot at each call.
 */
#include "ai/plan/EntryResetControls.h"

#include "ai/plan/BoatControl.h"
#include "ai/plan/PlanObjects.h"
#include "ai/plan/PlaneFlight.h"
#include "ai/plan/VehicleDriveControl.h"

#include "AIBotActionPlan/BAPAResetControls.h"
#include "AIInterfaces/IBot.h"
#include "AIInterfaces/InterpreterEntryFactories.h"
#include "AIPlanInterpreter/InfanteryControl.h"
#include "AIPlanInterpreter/PlanInputs.h"

namespace vesk::tyr3::ai
{
// Named, not anonymous: the library is built in unity batches.
namespace resetentries
{
// Pairs the entry's name with a function that makes a new entry. The cast gives the lambda the
// base pointer as its return type instead of the concrete class.
const InterpreterEntryLink
    infanteryResetLink("InfanteryResetControls",
                       [] { return (BAPInterpreterEntry*)new EntryInfanteryResetControls; });
const InterpreterEntryLink tankResetLink("TankResetControls",
                                         [] { return (BAPInterpreterEntry*)new EntryTankResetControls; });
const InterpreterEntryLink carResetLink("CarResetControls",
                                        [] { return (BAPInterpreterEntry*)new EntryCarResetControls; });
const InterpreterEntryLink planeResetLink("PlaneResetControls",
                                          [] { return (BAPInterpreterEntry*)new EntryPlaneResetControls; });
const InterpreterEntryLink boatResetLink("BoatResetControls",
                                         [] { return (BAPInterpreterEntry*)new EntryBoatResetControls; });

using GroupReset = bool (*)(io::PlayerInputSnapshot&, bool, bool, bool);

// A single-input action releases its input and finishes; answers false for a group action.
bool releaseSingleInput(const BAPAResetControls& action, IBot* bot, bool* ok, bool* finished)
{
    // A single-input action whose id lies outside the inputs has no mask bit but a non-zero id:
    // it goes to the writer, which logs it.
    if (!action.hasControlMask() && action.getInputId() == 0) return false;
    // Id 0 is ambiguous on its own: with a mask bit it is a real input and is released here,
    // without one it marks a group action and was turned away above.
    writePlanInput(bot->getInputs(), action.getInputId(), 0.0f);
    *ok = true;
    *finished = true;
    // True tells the caller that the action is dealt with; going on would also reset the groups.
    return true;
}

// A single-input action releases its input; a group action hands its flags to the reset.
bool resetControls(const BAPAResetControls& action, IBot* bot, GroupReset groupReset, bool* ok,
                   bool* finished)
{
    if (releaseSingleInput(action, bot, ok, finished)) return true;
    // The three flags share one type, so the compiler would not notice a swap: the order is axes,
    // mouse look, buttons. The bool that the reset returns is not used.
    groupReset(bot->getInputs(), action.getResetAxes(), action.getResetMouseLook(), action.getResetButtons());
    *ok = true;
    *finished = true;
    return true;
}
} // namespace resetentries
using namespace resetentries;

bool EntryInfanteryResetControls::execute(BAPStatement* statement, IBot* bot, bool* ok, bool* finished)
{
    tracePlanPoint("AIPlanInterpreter\\EntryInfanteryResetControls", 52);
    auto* action = statementAs<BAPAResetControls>(statement, ok, finished);
    if (!action) return false;
    return resetControls(*action, bot, &infanteryResetControls, ok, finished);
}

bool EntryTankResetControls::execute(BAPStatement* statement, IBot* bot, bool* ok, bool* finished)
{
    tracePlanPoint("AIPlanInterpreter\\EntryTankResetControls", 51);
    auto* action = statementAs<BAPAResetControls>(statement, ok, finished);
    if (!action) return false;
    return resetControls(*action, bot, &resetVehicleInputs, ok, finished);
}

bool EntryCarResetControls::execute(BAPStatement* statement, IBot* bot, bool* ok, bool* finished)
{
    tracePlanPoint("AIPlanInterpreter\\EntryCarResetControls", 22);
    auto* action = statementAs<BAPAResetControls>(statement, ok, finished);
    if (!action) return false;
    return resetControls(*action, bot, &resetVehicleInputs, ok, finished);
}

// Cannot go through resetControls, because planeResetControls also takes the bot and its object
// and so does not fit GroupReset. The group reset still finishes within this update.
bool EntryPlaneResetControls::execute(BAPStatement* statement, IBot* bot, bool* ok, bool* finished)
{
    tracePlanPoint("AIPlanInterpreter\\EntryPlaneResetControls", 53);
    auto* action = statementAs<BAPAResetControls>(statement, ok, finished);
    if (!action) return false;
    if (releaseSingleInput(*action, bot, ok, finished)) return true;
    planeResetControls(bot, controlledObject(bot), bot->getInputs(), action->getResetAxes(),
                       action->getResetMouseLook(), action->getResetButtons());
    *ok = true;
    *finished = true;
    return true;
}

// Only a group action can take several updates: stopBoat receives the finished pointer and its
// result becomes ok. A single-input release finishes at once, as for the other kinds.
bool EntryBoatResetControls::execute(BAPStatement* statement, IBot* bot, bool* ok, bool* finished)
{
    tracePlanPoint("AIPlanInterpreter\\EntryBoatResetControls", 52);
    auto* action = statementAs<BAPAResetControls>(statement, ok, finished);
    if (!action) return false;
    if (releaseSingleInput(*action, bot, ok, finished)) return true;
    *ok = stopBoat(bot, action->getResetAxes(), action->getResetMouseLook(), action->getResetButtons(),
                   finished);
    // Handled even when ok is false; success and completion travel only through the two pointers.
    return true;
}
} // namespace vesk::tyr3::ai
