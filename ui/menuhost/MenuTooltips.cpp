// The in-game tooltip box: which tooltip shows (the queue's rules), its texts from the
// lexicon and the key texts of the controls pages, the status line, and the box's time.
#include "ui/menuhost/KVMenu.h"

#include "gui/core/Data.h"
#include "ui/menuhost/GuiMenuSystem.h"

#include <string>

namespace kv::ui
{
// Only files the request. The box opens later, when pumpTooltipQueue finds it free and takes the
// next pending record.
void KVMenu::queueTooltip(u32 id, const std::string& key, f32 duration, bool small, i32 parameterCount,
                          i32 priority, bool once)
{
    tooltips.enqueue({id, key, duration, small, parameterCount, priority, once});
}

void KVMenu::setTooltipParameter(u32 id, u32 index, const std::u16string& text)
{
    tooltips.setParameter(id, index, text);
}

std::u16string KVMenu::getTooltipParameter(u32 id, u32 index) const
{
    return tooltips.getParameter(id, index);
}

std::u16string KVMenu::getCameraToggleKeyText() const
{
    return primaryKeyTexts[CameraToggleControl];
}

void KVMenu::openTooltip(u32 id, const std::string& key, f32 duration, bool small, i32 parameterCount,
                         i32 priority, bool once)
{
    // The record is made even when the box may not open now, so a refused tooltip is still known
    // to the queue under its id.
    hud::TooltipRecord& record =
        tooltips.findOrCreate({id, key, duration, small, parameterCount, priority, once});
    if (!toolTip || !tooltips.mayShow(record, showToolTip, u32(toolTipIndex))) return;

    tooltips.markShown(record);
    ++guiInvalidFrames;
    toolTipIndex = i32(record.id);
    showToolTip = true;
    // The clock restarts with each opening; advanceTooltipTime compares it with the duration
    // stored beside it.
    toolTipTime = 0.0f;
    maxToolTipTime = record.duration;
    toolTipKeyString = lexiconText(record.key.c_str());
    pushText(toolTipKeyStringData, toolTipKeyString);
    toolTipHeading = lexiconText((record.key + "_HEADING").c_str());
    pushText(toolTipHeadingData, toolTipHeading);
    smallToolTip = record.small;
    const std::u16string closeKey = primaryKeyTexts[TooltipKeyControl] + u": " + lexiconText("TOOLTIP_CLOSE");
    toolTipFooter = closeKey;
    pushText(toolTipFooterData, toolTipFooter);
    // All lines are emptied first, since a tooltip with two lines may follow one with four and
    // would otherwise keep the last two.
    for (std::size_t n = 0; n < toolTipKeys.size(); ++n)
    {
        toolTipKeys[n].clear();
        toolTipKeyTexts[n].clear();
    }
    // The count comes from the caller, so it is capped at the number of lines the box has.
    const i32 lines = std::min(record.parameterCount, hud::TooltipQueue::MaxLines);
    for (i32 n = 0; n < lines; ++n)
    {
        toolTipKeys[std::size_t(n)] = tooltips.getParameter(record.id, u32(n)) + u": ";
        toolTipKeyTexts[std::size_t(n)] = lexiconText((record.key + "_" + std::to_string(n + 1)).c_str());
    }
    // Runs over every line, not just the filled ones, so that the cleared ones reach the GUI too.
    for (std::size_t n = 0; n < toolTipKeys.size(); ++n)
    {
        pushText(toolTipKeyData[n], toolTipKeys[n]);
        pushText(toolTipKeyTextData[n], toolTipKeyTexts[n]);
    }
    showTooltipStatus(lexiconText("TOOLTIP_ON"), closeKey);
}

// The id must match the tooltip in the box, so a late close for an earlier tooltip leaves the
// present one open.
void KVMenu::closeTooltip(u32 id)
{
    if (!toolTip || !showToolTip || u32(toolTipIndex) != id) return;
    showToolTip = false;
    toolTipTime = 0.0f;
    showTooltipStatus(lexiconText("TOOLTIP_ON"),
                      primaryKeyTexts[TooltipKeyControl] + u": " + lexiconText("TOOLTIP_TURN_OFF"));
}

void KVMenu::raiseAlert(u32 id, const std::string& key, f32 seconds, i32 lines)
{
    // What the player stands beside now goes before the introductions queued at his spawn,
    // which would hold the box for a minute and more; the one it pushes aside is shown next.
    // A tooltip opened directly (the round's welcome) gives way for good.
    hud::TooltipRecord& record = tooltips.findOrCreate({id, key, seconds, false, lines, 1, false});
    if (!toolTip || (showToolTip && u32(toolTipIndex) == id)) return;
    // Taken out of the pending ones because it opens directly below; left in, it could be shown a
    // second time.
    tooltips.withdraw(id);
    if (showToolTip)
    {
        // The lookup can come back null, in which case the shown tooltip has no record to put back
        // and is simply replaced.
        if (hud::TooltipRecord* shown = tooltips.find(u32(toolTipIndex))) tooltips.putBackFirst(*shown);
        showToolTip = false;
    }
    openTooltip(record.id, record.key, record.duration, record.small, record.parameterCount, record.priority,
                record.once);
}

// Closes the box if this alert is in it, and also withdraws it in case it is still waiting.
void KVMenu::dropAlert(u32 id)
{
    closeTooltip(id);
    tooltips.withdraw(id);
}

void KVMenu::showTooltip(const std::wstring& heading, const std::wstring& text)
{
    showTooltipStatus(fromWide(heading), fromWide(text));
}

void KVMenu::showTooltipStatus(const std::u16string& state, const std::u16string& stateChange)
{
    showToolTipText = true;
    toolTipState = state;
    pushText(toolTipStateData, toolTipState);
    toolTipStateChange = stateChange;
    pushText(toolTipStateChangeData, toolTipStateChange);
}

// Switching off hides an open box at once, without the status line that closeTooltip would show.
void KVMenu::setToolTip(bool on)
{
    if (!on && showToolTip)
    {
        showToolTip = false;
        toolTipTime = 0.0f;
    }
    toolTip = on;
}

void KVMenu::pumpTooltipQueue()
{
    if (!toolTip || showToolTip) return;
    const hud::TooltipRecord* next = tooltips.popPending();
    if (!next) return;
    // Copied because openTooltip goes back into the queue, which owns the record behind the
    // pointer.
    const hud::TooltipRecord record = *next;
    openTooltip(record.id, record.key, record.duration, record.small, record.parameterCount, record.priority,
                record.once);
}

// With a duration of 5 and steps of 0.5 the tenth call closes the box; a duration of 0 closes it
// on the first call.
void KVMenu::advanceTooltipTime(f32 dt)
{
    if (!showToolTip) return;
    toolTipTime += dt;
    if (toolTipTime >= maxToolTipTime) closeTooltip(u32(toolTipIndex));
}
} // namespace kv::ui
