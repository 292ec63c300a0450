/*
 * Holds the button id and the conditions for a single press or a held button. The constructors
 * take ownership of the conditions and the destructors delete them; conditionHolds is the
 * null-tolerant way to test one.
 */
#include "AIBotActionPlan/BAPATrigger.h"

#include "AIBotActionPlan/BAPCondition.h"

namespace vesk::tyr3::ai
{
namespace
{
void adopt(BAPCondition* condition, BAPStatement* owner)
{
    if (condition) condition->setParent(owner);
}

} // namespace

// The null check comes first, so a missing condition counts as false and is never evaluated.
bool conditionHolds(BAPCondition* condition, IBot* bot)
{
    return condition && condition->evaluate(bot);
}

BAPATrigger::BAPATrigger(i32 buttonId, BAPCondition* startCondition, BAPCondition* stopCondition,
                         u64 controlMask, i32 id)
    : BAPStatement(id, controlMask), buttonId(buttonId), startCondition(startCondition),
      stopCondition(stopCondition)
{
    adopt(startCondition, this);
    adopt(stopCondition, this);
}

// The start and stop conditions must be separate objects, because one object passed for both would
// be deleted twice.
BAPATrigger::~BAPATrigger()
{
    delete startCondition;
    delete stopCondition;
}

bool BAPATrigger::execute(IBot*, bool* ok, bool* finished)
{
    return failWithoutEntry(ok, finished);
}

// Replaces the whole string rather than appending; id 7 gives "Pushed button with id '7'". A null
// out is ignored.
void BAPATrigger::getDebugText(i32 level, std::string* out) const
{
    if (out && level != 0) *out = "Pushed button with id '" + std::to_string(buttonId) + "'";
}

BAPATriggerContinously::BAPATriggerContinously(i32 buttonId, BAPCondition* startCondition,
                                               BAPCondition* holdCondition, BAPCondition* endCondition,
                                               u64 controlMask, i32 id)
    : BAPStatement(id, controlMask), buttonId(buttonId), startCondition(startCondition),
      holdCondition(holdCondition), endCondition(endCondition)
{
    // adopt skips null, so an omitted hold condition needs no special case here or in the
    // destructor.
    adopt(startCondition, this);
    adopt(holdCondition, this);
    adopt(endCondition, this);
}

BAPATriggerContinously::~BAPATriggerContinously()
{
    delete startCondition;
    delete holdCondition;
    delete endCondition;
}

bool BAPATriggerContinously::execute(IBot*, bool* ok, bool* finished)
{
    return failWithoutEntry(ok, finished);
}
} // namespace vesk::tyr3::ai
