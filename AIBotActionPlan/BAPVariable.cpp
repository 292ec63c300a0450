/*
 * Releases a record's extra block as raw memory, running no destructor in it.
 */
#include "AIBotActionPlan/BAPVariable.h"

#include <new>

namespace vesk::tyr3::ai
{
BAPVariable::~BAPVariable()
{
    ::operator delete(extra);
}
} // namespace vesk::tyr3::ai
