// An AI unit entry: what one side knows of one AI unit, and the object an AI handle names
// (the AI handle table deletes it through this interface when its handle is released).
// The entries of a unit's own side and of the other sides, and the point objects filed like
// entries, implement it. Other names of it: the AI object, the AI object view.
#pragma once

namespace vesk::tyr3::ai
{
class AiUnitEntry
{
public:
    virtual ~AiUnitEntry() = default;
};
} // namespace vesk::tyr3::ai
