/*
 * Hands one condition's latest answer from the holder that evaluates it to its copies through a
 * counted cell.
 */
#include "AIBotActionPlan/BAPConShared.h"

#include <new>

namespace vesk::tyr3::ai
{
BAPConShared::BAPConShared(BAPCondition* child) : cell(new (std::nothrow) SharedCell), child(child)
{
    checkAiAllocation(cell);
    if (child) child->setParent(this);
}

BAPConShared::BAPConShared(CopyOf copy) : cell(copy.cell), child(nullptr)
{
    if (cell) ++cell->count;
}

BAPConShared::~BAPConShared()
{
    delete child;
    // The count starts at 1 for the leader: with two copies it is 3, and whichever holder goes
    // last frees the cell.
    if (cell && --cell->count == 0) delete cell;
}

bool BAPConShared::evaluate(IBot* bot)
{
    if (!child) return cell && cell->result;
    bool result = child->evaluate(bot);
    if (cell) cell->result = result;
    return result;
}

BAPConShared* BAPConShared::clone()
{
    auto* copy = new BAPConShared(CopyOf{cell});
    checkAiAllocation(copy);
    return copy;
}
} // namespace vesk::tyr3::ai
