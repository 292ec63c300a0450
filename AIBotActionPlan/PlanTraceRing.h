// The last eight points the plan code passed (source file and line), kept for a debugger:
// each point advances the index (wrapping from 7 to 0) and writes its place there. The file
// is the folder and file name without extension, e.g. "AIBotActionPlan\\BAPFlowCWhile".
//
//   tracePlanPoint("AIBotActionPlan\\BAPFlowCWhile", 81);
#pragma once

#include "foundation/Types.h"

namespace vesk::tyr3::ai
{
struct PlanTraceRing
{
    static constexpr u32 Mask = 7;
    u32 index = 0;
    const char* files[Mask + 1] = {};
    i32 lines[Mask + 1] = {};
};
inline PlanTraceRing planTraceRing;

inline void tracePlanPoint(const char* file, i32 line)
{
    planTraceRing.index = (planTraceRing.index + 1) & PlanTraceRing::Mask;
    planTraceRing.files[planTraceRing.index] = file;
    planTraceRing.lines[planTraceRing.index] = line;
}
} // namespace vesk::tyr3::ai
