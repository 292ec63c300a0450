/*
 * Keeps one lasting record per tooltip id and a first-in, first-out queue of pointers to those
 * records. Callers enqueue, pop, ask mayShow and then call markShown, which sets the record that
 * later calls compare priorities with. Records are never erased, so the pointers in the queue and
 * in the shown field stay valid.
 */
#include "ui/hud/TooltipQueue.h"

#include <algorithm>
#include <utility>

namespace kv::ui::hud
{
const TooltipRecord* TooltipQueue::find(u32 id) const
{
    for (const TooltipRecord& r : known)
        if (r.id == id) return &r;
    return nullptr;
}

TooltipRecord* TooltipQueue::find(u32 id)
{
    return const_cast<TooltipRecord*>(std::as_const(*this).find(id));
}

TooltipRecord& TooltipQueue::findOrCreate(const TooltipRecord& values)
{
    for (TooltipRecord& r : known)
        if (r.id == values.id) return r;
    known.push_back(values);
    known.back().pending = true;
    return known.back();
}

void TooltipQueue::enqueue(const TooltipRecord& record)
{
    TooltipRecord& r = findOrCreate(record);
    // Set before the duplicate test, so a record first made by a direct open also qualifies for
    // putBackFirst.
    r.queued = true;
    if (std::find(pending.begin(), pending.end(), &r) != pending.end()) return;
    pending.push_back(&r);
}

const TooltipRecord* TooltipQueue::popPending()
{
    if (pending.empty()) return nullptr;
    const TooltipRecord* front = pending.front();
    pending.pop_front();
    return front;
}

void TooltipQueue::putBackFirst(TooltipRecord& record)
{
    if (!record.queued) return;
    // Removing the id first keeps the record from standing in the queue twice.
    withdraw(record.id);
    record.pending = true;
    pending.push_front(&record);
}

void TooltipQueue::withdraw(u32 id)
{
    std::erase_if(pending, [id](const TooltipRecord* r) { return r->id == id; });
}

bool TooltipQueue::mayShow(const TooltipRecord& record, bool boxShown, u32 shownId) const
{
    if (record.once && !record.pending) return false;
    if (!boxShown) return true;
    // With priority 2 showing, a record of 1 is refused and another of 2 replaces it; the id
    // showing never replaces itself.
    return shownId != record.id && shown && shown->priority <= record.priority;
}

void TooltipQueue::markShown(TooltipRecord& record)
{
    shown = &record;
    record.pending = false;
}

void TooltipQueue::setParameter(u32 id, u32 index, const std::u16string& text)
{
    for (Parameter& p : parameters)
        if (p.id == id && p.index == index)
        {
            p.text = text;
            return;
        }
    parameters.push_back({id, index, text});
}

std::u16string TooltipQueue::getParameter(u32 id, u32 index) const
{
    for (const Parameter& p : parameters)
        if (p.id == id && p.index == index) return p.text;
    return {};
}
} // namespace kv::ui::hud
