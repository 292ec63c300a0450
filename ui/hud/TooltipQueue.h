// The records and the queue behind the in-game tooltip box. A tooltip is known by a small id;
// its record is made by the first queue or open call for that id and kept for the program's
// life. The menu host owns the box's texts and asks this queue which tooltip may show.
//
//   queue.enqueue({23, "TOOLTIP_CLOSE_TO_VEHICLE", 10.0f, false, 1, 1, false});
//   if (const TooltipRecord* next = queue.popPending()) host.openTooltip(*next);
//   if (queue.mayShow(record, boxShown, shownId)) ... queue.markShown(record);
#pragma once

#include "foundation/Types.h"

#include <deque>
#include <list>
#include <string>

namespace kv::ui::hud
{
using vesk::tyr3::f32;
using vesk::tyr3::i32;
using vesk::tyr3::u32;

struct TooltipRecord
{
    u32 id = 0;
    std::string key;
    f32 duration = 0.0f;
    bool small = false;
    // Key lines 0 to 9.
    i32 parameterCount = 0;
    // A showing tooltip gives way only to one of equal or higher priority.
    i32 priority = 0;
    bool once = false;
    // Not yet shown.
    bool pending = true;
    // Came through the queue (not only opened directly).
    bool queued = false;
};

class TooltipQueue
{
public:
    static constexpr i32 MaxLines = 10;

    // Queues the id's record (made from the values when new; an existing record keeps its
    // own values); nothing while it waits in the queue already.
    void enqueue(const TooltipRecord& record);
    // The record of the id, made from the values (not queued) when there is none.
    TooltipRecord& findOrCreate(const TooltipRecord& values);
    const TooltipRecord* find(u32 id) const;
    TooltipRecord* find(u32 id);
    // The oldest queued record, taken off the queue; null when empty.
    const TooltipRecord* popPending();
    bool hasPending() const { return !pending.empty(); }
    // A record that came through the queue goes first in it again, pending (pushed aside before
    // its time); one only ever opened directly is not queued.
    void putBackFirst(TooltipRecord& record);
    // The id's record leaves the queue (what it says no longer holds).
    void withdraw(u32 id);
    std::size_t pendingCount() const { return pending.size(); }

    // Whether the record may replace what the box shows (boxShown, shownId).
    bool mayShow(const TooltipRecord& record, bool boxShown, u32 shownId) const;
    // The record is now the shown one and no longer pending.
    void markShown(TooltipRecord& record);
    const TooltipRecord* current() const { return shown; }

    // The key name of a line; a second store replaces the text.
    void setParameter(u32 id, u32 index, const std::u16string& text);
    std::u16string getParameter(u32 id, u32 index) const;

private:
    struct Parameter
    {
        u32 id = 0;
        u32 index = 0;
        std::u16string text;
    };
    // std::list: the queue and the current record point into it.
    std::list<TooltipRecord> known;
    std::deque<TooltipRecord*> pending;
    std::list<Parameter> parameters;
    TooltipRecord* shown = nullptr;
};
} // namespace kv::ui::hud
