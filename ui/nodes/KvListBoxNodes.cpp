/*
 * Draws a scrolling, selectable table from a shared data object and turns pointer and button input
 * into selection, scrolling and actions. update advances the clock, handles the codes the data
 * posted, then either moves a dragged thumb or times the resting pointer. paint counts the rows
 * that fit and places the thumb; update and the input handlers work from these values, so they see
 * the state of the last paint. A press picks a row or a part of the scrollbar, and the release
 * after it decides whether the click was a double one. Text is read through the data's current
 * column, which has to be set first.
 */
#include "ui/nodes/KvListBoxNodes.h"

#include "gui/core/Action.h"
#include "gui/core/Effect.h"
#include "gui/core/Input.h"
#include "gui/core/Stream.h"
#include "gui/core/System.h"
#include "ui/nodes/KvListBoxData.h"

#include "input/InputDevice.h"
#include "input/InputVocabulary.h"
#include "io/InputDeviceManager.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace vesk::quil
{
QUIL_IMPLEMENT_CLASS(KvListBoxNode, "vesk::quil::KvListBoxNode", Node, quilCreate<KvListBoxNode>)
QUIL_IMPLEMENT_CLASS(KvNewListBoxNode, "vesk::quil::KvNewListBoxNode", KvListBoxNode,
                     quilCreate<KvNewListBoxNode>)

namespace
{
constexpr float ListDragPollPeriod = 0.25f;
constexpr float ListHoverDelay = 1.0f;
constexpr float ListDoubleClickTime = 1.0f;
constexpr u32 ListMouseButton = 1;
constexpr float ListTextMargin = 10.0f;
// How far the selection bar reaches left of a row's first text or icon.
constexpr float ListSelectionLeadIn = 8.0f;
constexpr float ListFrameStrip = 2.0f;
constexpr float ListBlack[4] = {0.0f, 0.0f, 0.0f, 1.0f};
constexpr float ListWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
constexpr float ListTooltipGrey[4] = {0.8f, 0.8f, 0.8f, 1.0f};
constexpr float ListTooltipText[4] = {0.2f, 0.2f, 0.2f, 1.0f};
// ListBlack copies of outlined text, drawn before the text itself.
constexpr float ListOutlineOffsets[7][2] = {{0, -1}, {-1, 0}, {2, 0}, {1, -1}, {1, 1}, {0, 1}, {1, 0}};
constexpr float ListNeighbourOffsets[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0},
                                              {1, 0},   {-1, 1}, {0, 1},  {1, 1}};
// A cell's text is read no further than this.
constexpr int ListMaxCellText = 1 << 16;

void paintListBox(System* owner, float x, float y, float w, float h, const float color[4], float depth,
                  const ClipRect* clip, EffectChain* chain, Picture* picture = nullptr)
{
    QuadRecord quad(Frame{x, y, w, h, depth}, clip);
    for (QuadVertex& v : quad.vertices)
    {
        v.r = color[0];
        v.g = color[1];
        v.b = color[2];
        v.a = color[3];
    }
    EffectChain::paintQuad(chain, owner, picture, &quad);
}

// Only fonts whose name contains ".dif" report a scale. For the others, and for no font, 1 comes
// back, which turns off the pixel snapping in paintText.
float listFontScale(System* owner, Font* font)
{
    const char* name = font ? owner->getFontName(font) : nullptr;
    if (!name || !std::strstr(name, ".dif")) return 1.0f;
    return owner->getFontPixelScale(font);
}
} // namespace

KvNewListBoxNode::~KvNewListBoxNode()
{
    // Another node that read the same data may have made itself the owner since, and its link must
    // not be cut, hence the comparison.
    if (data && data->owner == this) data->owner = nullptr;
}

bool KvNewListBoxNode::describe(System* owner, Stream* s)
{
    if (!Node::describe(owner, s)) return false;
    // The property is read into a local pointer so that the old data is still at hand for the
    // comparison below. On a failed read the member stays as it was.
    Data* listData = data;
    if (!s->dataProperty(owner, &listData, "Listbox data", ListBoxData::classInfo())) return false;
    // A released or replaced data stops posting to this node.
    if (data && data != listData && data->owner == this) data->owner = nullptr;
    data = dynamic_cast<KvListBoxData*>(listData);
    if (data) data->owner = this;
    return s->fontProperty(owner, &font, "Font") &&
           s->actionProperty(owner, &selectAction, "Select action") &&
           s->actionProperty(owner, &focusAction, "Focus action") &&
           s->soundProperty(owner, &stepSound, "Step sound") &&
           s->soundProperty(owner, &selectSound, "Select sound") &&
           s->soundProperty(owner, &failedSelectSound, "Failed select sound") &&
           s->floatProperty(&rowHeight, "Row height") && s->boolProperty(&isSelectable, "IsSelectable") &&
           s->boolProperty(&border, "Border or not") &&
           s->floatProperty(&backgroundColor[0], "Background color red") &&
           s->floatProperty(&backgroundColor[1], "Background color green") &&
           s->floatProperty(&backgroundColor[2], "Background color blue") &&
           s->floatProperty(&backgroundColor[3], "Background color alpha") &&
           s->floatProperty(&scrollbarWidth, "Scrollbar width") &&
           s->floatProperty(&frameColor[0], "Frame color red") &&
           s->floatProperty(&frameColor[1], "Frame color green") &&
           s->floatProperty(&frameColor[2], "Frame color blue") &&
           s->floatProperty(&frameColor[3], "Frame color alpha") &&
           s->floatProperty(&selectColor[0], "Select color red") &&
           s->floatProperty(&selectColor[1], "Select color green") &&
           s->floatProperty(&selectColor[2], "Select color blue") &&
           s->floatProperty(&selectColor[3], "Select color alpha") &&
           s->boolProperty(&showTooltip, "Show tooltip") &&
           s->floatProperty(&scrollbarOffset, "Scrollbar offset from border");
}

bool KvNewListBoxNode::isSelectHeld()
{
    namespace io = tyr3::io;
    io::InputDeviceManager* devices = io::inputDeviceManager();
    auto* mouse = devices ? queryInterfaceAs<io::IAxisDevice>(devices->getDevice(io::IDFMouse)) : nullptr;
    // With no mouse the poll in update can't end a drag; only onRelease does so then.
    return !mouse || mouse->isButtonDown(ListMouseButton);
}

void KvNewListBoxNode::fire(Action* action, System* owner, Frame* frame, InteractionState* state)
{
    // An unset action is skipped. Otherwise it gets a made-up button press, and an empty
    // interaction state if the caller has none; both are locals that live only until run returns.
    if (!action) return;
    InputRecord press;
    press.kind = InputButtonPress;
    InteractionState none;
    action->run(owner, frame, state ? state : &none, &press);
}

void KvNewListBoxNode::play(System* owner, Sound* sound)
{
    // The engine backend answers every sound lookup with none: the call is kept all the same.
    owner->playSound(sound, 1.0f);
}

// Update

bool KvNewListBoxNode::update(System* owner, InteractionState* state, Frame* frame, float dt)
{
    clock += dt;
    lastWidth = frame->width;
    // Forgets the first click after a second so that a later click can store its own row:
    // onButtonPress writes lastClickedRow only while it is -1.
    if (lastClickedRow != -1 && clock - lastClickTime > ListDoubleClickTime) lastClickedRow = -1;
    if (!data) return true;
    if (data->selectedRow == -1 && data->getNumRows() > 0) data->setSelectedRow(0);
    // An action may post further codes: take the queue first.
    std::vector<int> codes;
    codes.swap(changeCodes);
    for (int code : codes)
    {
        switch (code)
        {
        case ListBoxScrollUp:
            firstVisibleRow = std::max(firstVisibleRow - 1, 0);
            break;
        case ListBoxScrollDown:
            // Both counts come from the last paint, where visibleRowCount can't exceed rowCount,
            // so this limit isn't negative.
            firstVisibleRow = std::min(firstVisibleRow + 1, rowCount - visibleRowCount);
            break;
        case ListBoxSelectionChanged:
            if (isSelectable) fire(focusAction, owner, frame, state);
            break;
        case ListBoxContentsReset:
            // The scroll position is set in paint, once the new rows are counted; the counts known
            // here may still belong to the old contents.
            contentsReset = true;
            break;
        default:
            break;
        }
    }
    if (draggingThumb)
    {
        dragPollTimer += dt;
        if (dragPollTimer > ListDragPollPeriod)
        {
            dragPollTimer = 0.0f;
            // Catches a release that never reached onRelease: such a drag ends at the first poll
            // after the button goes up.
            if (!isSelectHeld()) draggingThumb = false;
        }
        if (draggingThumb) dragStep(owner, *frame);
        return true;
    }
    timeHover(owner, *frame, dt);
    return true;
}

// Turns pointer travel into whole rows. With a height of 300, top 75, inset 25, 40 rows and a
// factor of 1, a step is 400 / 40 = 10 pixels, and a move of 25 pixels scrolls by 2 rows. The
// early return for an empty list avoids a division by zero.
void KvNewListBoxNode::dragStep(System* owner, const Frame& frame)
{
    if (rowCount <= 0) return;
    // The step counts the list's top in pixels from the top of the screen.
    const float top = frame.y - owner->getFrame()->y;
    const float step = (frame.height + top + scrollbarTopInset) / float(rowCount) * data->thumbDragFactor;
    const float py = owner->getPointerY();
    const int d = int(std::floor(py)) - int(std::floor(dragLastY));
    // The negated form also returns for a step that is not a number. Travel of up to one step
    // leaves dragLastY alone, so slow movements add up until they pass it.
    if (!(step > 0.0f) || !(float(std::abs(d)) > step)) return;
    const int rows = int(float(std::abs(d)) / step);
    if (d > 0)
        firstVisibleRow = std::min(firstVisibleRow + rows, std::max(rowCount - visibleRowCount, 0));
    else
        firstVisibleRow = std::max(firstVisibleRow - rows, 0);
    dragLastY = py;
}

void KvNewListBoxNode::timeHover(System* owner, const Frame& frame, float dt)
{
    const float px = owner->getPointerX(), py = owner->getPointerY();
    const float L = frame.x, T = frame.y, rh = rowHeight;
    // The header row, one and a half rows at the bottom and 20 units at the right, where the
    // scrollbar lies, don't count as hovering.
    const bool over =
        L < px && px < L + frame.width - 20.0f && T + rh < py && py < T + frame.height - 1.5f * rh;
    if (!over)
    {
        hovering = false;
        return;
    }
    if (px == hoverX && py == hoverY)
        hoverTime += dt;
    else
    {
        hoverX = px;
        hoverY = py;
        hoverTime = 0.0f;
    }
    if (!(hoverTime > ListHoverDelay) || rh == 0.0f) return;
    hoverRow = firstVisibleRow + int((std::fabs(std::trunc(T - py)) - rh) / rh);
    const int columnCount = data->getColumnCount();
    for (int c = 1; c <= columnCount; ++c)
    {
        const ListBoxColumn* column = data->getColumn(c);
        // A column ends where the next one begins, so the loop looks one ahead: with columns at 0,
        // 120 and 200, a pointer 150 from the left lies past 120 but before 200, which gives
        // column 1. A null record or an x of 0 stands for the node's full width, which closes the
        // last column.
        const float limit = column && column->x != 0 ? float(column->x) : std::trunc(lastWidth);
        if (limit > px - L)
        {
            hoverColumn = c - 1;
            break;
        }
    }
    hovering = true;
}

// Paint

float KvNewListBoxNode::availableWidth(int column) const
{
    // Text may run up to the next visible column less 20 units; a hidden column gives up its room.
    // With columns at 0 and 150 the first gets 130, and the second, in a node 400 wide, gets 370 -
    // 150 - 20 = 200.
    const ListBoxColumn* own = data->getColumn(column);
    float right = lastWidth - 30.0f;
    for (int c = column + 1; c < data->getColumnCount(); ++c)
        if (data->getColumn(c)->visible)
        {
            right = float(data->getColumn(c)->x);
            break;
        }
    return right - float(own ? own->x : 0) - 20.0f;
}

float KvNewListBoxNode::measure(System* owner, int row, int column)
{
    data->currentColumn = column;
    float width = 0.0f;
    char16_t c = 0;
    for (int i = 0; i < ListMaxCellText && (c = data->getCharAt(owner, row, i)) != 0; ++i)
    {
        GlyphInfo glyph;
        if (owner->getGlyph(c, font, &glyph)) width += glyph.leftSpace + glyph.width + glyph.rightSpace;
    }
    return width;
}

void KvNewListBoxNode::paintText(System* owner, int row, int column, float x, float baseline,
                                 const float color[4], float depth, float limit, const ClipRect* clip,
                                 EffectChain* chain)
{
    data->currentColumn = column;
    const float k = listFontScale(owner, font);
    const float extra =
        data->cacheColumnOneText && data->referenceWidth != 0 ? 800.0f / float(data->referenceWidth) : 0.0f;
    const TextQuadParams& params = data->textQuadParams;
    // With the ellipsis, a text too wide shows the characters that leave room for "...".
    int shown = ListMaxCellText;
    float dotsWidth = 0.0f;
    if (data->ellipsis && measure(owner, row, column) > limit)
    {
        GlyphInfo dot;
        if (owner->getGlyph(u'.', font, &dot))
            dotsWidth = 3.0f * (dot.leftSpace + dot.width + dot.rightSpace);
        float fitting = 0.0f;
        char16_t c = 0;
        // Counts the characters that fit beside the dots: with a limit of 100 and dots 9 wide in
        // all, the text may take 91.
        for (shown = 0; shown < ListMaxCellText && (c = data->getCharAt(owner, row, shown)) != 0; ++shown)
        {
            GlyphInfo glyph;
            const float w =
                owner->getGlyph(c, font, &glyph) ? glyph.leftSpace + glyph.width + glyph.rightSpace : 0.0f;
            if (fitting + w + dotsWidth > limit) break;
            fitting += w;
        }
        // From here on the count in shown ends the text; the width test in the drawing loop must
        // not cut it a second time.
        limit = std::numeric_limits<float>::max();
    }
    float pen = x, width = 0.0f;
    auto draw = [&](char16_t c, int i)
    {
        GlyphInfo glyph;
        if (!owner->getGlyph(c, font, &glyph)) return;
        width += glyph.leftSpace + glyph.width + glyph.rightSpace;
        pen += glyph.leftSpace;
        float y = baseline - glyph.baselineOffset;
        if (k != 1.0f && k > 0.0f)
        {
            // Moves the pen to a whole font pixel: at a scale of 2, 10.3 becomes floor(21.1) / 2 =
            // 10.5. The baseline is rounded before the glyph's own offset is taken off, so the
            // glyphs of a line keep a common baseline.
            pen = std::floor(pen * k + 0.5f) / k;
            y = std::floor(baseline * k + 0.5f) / k - glyph.baselineOffset;
        }
        QuadRecord quad(Frame{pen, y, glyph.width, glyph.height, depth}, clip);
        quad.sourceBlend = params.sourceBlend;
        quad.destBlend = params.destBlend;
        quad.depthCompare = params.depthCompare;
        if (params.alphaTest) quad.alphaCompare = 6;
        for (QuadVertex& v : quad.vertices)
        {
            v.r = color[0];
            v.g = color[1];
            v.b = color[2];
            v.a = color[3];
        }
        EffectChain::paintGlyph(chain, owner, c, font, i, &quad);
        pen += glyph.width + glyph.rightSpace + extra;
    };
    data->currentColumn = column;
    char16_t c = 0;
    int i = 0;
    for (; i < shown && width <= limit && (c = data->getCharAt(owner, row, i)) != 0; ++i)
        draw(c, i);
    // dotsWidth is above zero only if the text was cut and the font has a dot. The dots take the
    // glyph numbers that follow the last character.
    if (dotsWidth > 0.0f)
        for (int dot = 0; dot < 3; ++dot)
            draw(u'.', i + dot);
}

void KvNewListBoxNode::paintCell(System* owner, const Frame& frame, int column, int row, float baseline,
                                 EffectChain* chain)
{
    ListBoxColumn* record = data->getColumn(column);
    ListBoxCell* cell = KvListBoxData::getColumnCell(record, row);
    if (!cell) return;
    const float L = frame.x;
    if (cell->isIcon)
    {
        paintListBox(owner, L + ListTextMargin + cell->iconX, baseline - cell->iconY, cell->iconWidth,
                     cell->iconHeight, ListWhite, frame.depth, nullptr, chain, cell->texture);
        return;
    }
    const float x = L + ListTextMargin + float(record->x);
    const float limit = availableWidth(column);
    if (data->cacheColumnOneText && column == 1)
    {
        // A number other than -1 means the text was captured earlier; the drawAll call in paint
        // handles it, so nothing is painted here.
        if (cell->textImage != -1) return;
        tyr3::fx::QuadOutputCache& cache = data->textImages;
        // With neither a free nor a filled slot nothing is captured. The text is then painted
        // directly and textImage stays -1, so the next paint comes through here again.
        const bool capture = !cache.freeSlots().empty() || !cache.filledSlots().empty();
        if (capture) cache.beginCapture();
        paintText(owner, row, column, x, baseline, cell->color, frame.depth, limit, nullptr, chain);
        const float step = data->referenceWidth != 0 ? 800.0f / float(data->referenceWidth) : 1.0f;
        const float shadow[4] = {0.0f, 0.0f, 0.0f, cell->color[3]};
        // The outline lies behind the text; the GUI's depth grows toward the viewer (its world
        // matrix turns z round), so behind is the smaller depth.
        for (const auto& offset : ListNeighbourOffsets)
            paintText(owner, row, column, x + offset[0] * step, baseline + offset[1] * step, shadow,
                      frame.depth - 0.001f, limit, nullptr, chain);
        if (capture) cell->textImage = cache.endCapture();
        return;
    }
    if (data->outlineText)
        for (const auto& offset : ListOutlineOffsets)
            paintText(owner, row, column, x + offset[0], baseline + offset[1], ListBlack, frame.depth, limit,
                      nullptr, chain);
    paintText(owner, row, column, x, baseline, cell->color, frame.depth, limit, nullptr, chain);
}

// The selection bar begins a little before the first thing the row draws, not at the node's
// edge: a list whose first column starts far in lies partly off its panel.
float KvNewListBoxNode::selectionLead(int row) const
{
    // A value of -1 stands for nothing found yet. A first column at x 30 starts at 40 and gives a
    // lead of 32; a row without visible cells gives max(2, -9) = 2.
    float first = -1.0f;
    for (int column = 0; column < data->getColumnCount(); ++column)
    {
        ListBoxColumn* record = data->getColumn(column);
        const ListBoxCell* cell = KvListBoxData::getColumnCell(record, row);
        if (!record->visible || !cell) continue;
        const float start = ListTextMargin + (cell->isIcon ? cell->iconX : float(record->x));
        if (first < 0.0f || start < first) first = start;
    }
    return std::max(2.0f, first - ListSelectionLeadIn);
}

void KvNewListBoxNode::paint(System* owner, InteractionState*, Frame* frame, const ClipRect* clip,
                             EffectChain* chain)
{
    const float L = frame->x, T = frame->y, W = frame->width, H = frame->height, rh = rowHeight;
    const float sw = scrollbarWidth, so = scrollbarOffset, z = frame->depth;
    paintListBox(owner, L, T, W, H - 12.0f, backgroundColor, z, clip, chain);
    if (border)
    {
        paintListBox(owner, L, T + rh, W, ListFrameStrip, frameColor, z, clip, chain);
        paintListBox(owner, L + W - 2.0f, T + rh + 2.0f, 2.0f, H - 2.0f * rh - 2.0f, frameColor, z, clip,
                     chain);
        paintListBox(owner, L, T + H - rh - 2.0f, W - 2.0f, 2.0f, frameColor, z, clip, chain);
        paintListBox(owner, L, T + rh + 2.0f, 2.0f, H - 2.0f * rh - 2.0f, frameColor, z, clip, chain);
    }
    if (!data) return;
    visibleRowCount = 0;
    rowCount = data->getNumRows();
    const float s = data->rowSpacing;
    const int slots = std::min(rowCount, data->maxRowsDrawn);
    for (int column = 0; column < data->getColumnCount(); ++column)
    {
        const ListBoxColumn* record = data->getColumn(column);
        // Baselines start two row heights down, which leaves the header row free. With T 100, H
        // 300, rows of 12 and no spacing they run from 124 to 388, so at most 23 rows are drawn.
        float baseline = T + 2.0f * rh;
        for (int k = 0; k < slots && baseline <= T + H - rh; ++k, baseline += rh + s)
        {
            const int row = firstVisibleRow + k;
            if (column == 0)
            {
                // Counted before the visibility test, so a hidden column 0 still yields the row
                // count and the row bands.
                ++visibleRowCount;
                const ListBoxCell* first = KvListBoxData::getColumnCell(data->getColumn(0), row);
                if (first && first->hasBand)
                    paintListBox(owner, L + first->bandX, baseline + first->bandY, W, first->bandHeight,
                                 first->bandColor, z, clip, chain);
            }
            data->currentColumn = column;
            if (!record->visible) continue;
            if (column == 0 && row == data->selectedRow && isSelectable)
            {
                // Painted in the pass for column 0, and so before the text of the row. The lead is
                // also taken off the width, which keeps the right end fixed: with a scrollbar
                // offset and width of 4 each, it stops 16 units short of the node's right edge.
                const float lead = selectionLead(row);
                paintListBox(owner, L + lead, baseline - rh + 2.0f, W - (2.0f * (so + 1.0f) + sw + 2.0f + lead),
                             rh, selectColor, z, clip, chain);
            }
            paintCell(owner, *frame, column, row, baseline + data->textOffsetY, chain);
        }
    }
    data->textImages.drawAll();
    if (data->showScrollbar)
    {
        if (rowCount > visibleRowCount)
        {
            // The thumb takes the same share of its track as the drawn rows take of the list: with
            // H 300, an inset of 25, rows of 12 and 10 of 40 rows drawn, (300 - 25 - 24) * 10 / 40
            // = 62.75. The minimum of 4 keeps it from vanishing in long lists.
            thumbHeight = std::max(4.0f, (H - scrollbarTopInset - 2.0f * rh) * float(visibleRowCount) /
                                             float(rowCount));
            thumbTop =
                T + scrollbarTopInset +
                (float(firstVisibleRow) / float(rowCount - visibleRowCount)) * (H - thumbHeight - 52.0f);
        }
        else if (visibleRowCount > 0)
        {
            thumbHeight = H - scrollbarTopInset - (1.5f * rh + 5.0f);
            thumbTop = T + scrollbarTopInset;
        }
        if (visibleRowCount > 0)
            paintListBox(owner, L + W - (so + sw), thumbTop, sw, thumbHeight, ListWhite, z, clip, chain);
    }
    paintTooltip(owner, *frame, chain);
    if (contentsReset)
    {
        contentsReset = false;
        // Comes after the drawing because it needs the new counts, so the new position shows from
        // the next paint on. A target of 50 with 40 rows, 10 of them visible, gives 30.
        firstVisibleRow = std::min(std::max(data->scrollTarget, 0), rowCount - visibleRowCount);
    }
}

void KvNewListBoxNode::paintTooltip(System* owner, const Frame& frame, EffectChain* chain)
{
    if (!hovering || !showTooltip) return;
    const ListBoxCell* cell = KvListBoxData::getColumnCell(data->getColumn(hoverColumn), hoverRow);
    if (!cell || cell->isIcon) return;
    const float width = measure(owner, hoverRow, hoverColumn);
    if (!(width > availableWidth(hoverColumn))) return;
    const float px = owner->getPointerX(), py = owner->getPointerY(), rh = rowHeight;
    paintListBox(owner, px - 1.0f, py + 19.0f, width + 5.0f, rh + 1.0f, ListBlack, frame.depth, nullptr,
                 chain);
    paintListBox(owner, px, py + 20.0f, width + 3.0f, rh - 2.0f, ListTooltipGrey, frame.depth, nullptr,
                 chain);
    // The limit is one above the measured width, so paintText neither cuts the text nor adds dots,
    // even if the data asks for an ellipsis.
    paintText(owner, hoverRow, hoverColumn, px + 2.0f, py + 20.0f + rh - 4.0f, ListTooltipText, frame.depth,
              width + 1.0f, nullptr, chain);
}

// Input

void KvNewListBoxNode::pageUp()
{
    firstVisibleRow = std::max(firstVisibleRow - visibleRowCount, 0);
}

void KvNewListBoxNode::pageDown()
{
    const int last = rowCount - visibleRowCount;
    // With 30 rows, 12 visible and row 10 at the top, last is 18 and wins over 22, so the final
    // page stays full.
    firstVisibleRow = last < firstVisibleRow + visibleRowCount ? last : firstVisibleRow + visibleRowCount;
}

void KvNewListBoxNode::selectNext(System* owner, Frame* frame, InteractionState*)
{
    if (data->selectedRow >= rowCount - 1) return;
    play(owner, stepSound);
    data->setSelectedRow(data->selectedRow + 1);
    // Scrolls by one when the selection reaches the last row drawn: with a height of 300, rows of
    // 12 and no spacing, that is 276 / 12 - 1 = 22 rows below the first visible one.
    if (rowHeight != 0.0f && (frame->height - 2.0f * rowHeight) / rowHeight + float(firstVisibleRow) - 1.0f <=
                                 float(data->selectedRow))
        ++firstVisibleRow;
}

// Undoes the row layout of paint. With the pointer 70 below the top and rows of 12, 58 units
// remain after the header, which makes row 4; a spacing of 2 corrects this to int((58 - 8) / 14) =
// 3. The result is capped at the last row, so a click below a short list takes that row.
int KvNewListBoxNode::rowAt(float py, const Frame& frame) const
{
    const float rh = rowHeight, s = data->rowSpacing;
    const float below = std::fabs(std::trunc(frame.y - py)) - rh;
    int row = rh != 0.0f ? int(below / rh) : 0;
    if (s != 0.0f && s + rh != 0.0f) row = int((below - s * float(row)) / (s + rh));
    return std::min(firstVisibleRow + row, rowCount - 1);
}

bool KvNewListBoxNode::onButtonPress(System* owner, Frame* frame, InteractionState* state, int button, int,
                                     int)
{
    if (!data) return false;
    const bool focused = state && state->hasFocus();
    switch (button)
    {
    case ButtonUpwards:
        if (data->selectedRow > 0)
        {
            data->setSelectedRow(data->selectedRow - 1);
            if (data->selectedRow < firstVisibleRow) --firstVisibleRow;
        }
        return false;
    case ButtonDownwards:
        selectNext(owner, frame, state);
        return false;
    case ButtonEnter:
        // The flag makes the next Select press or release, whichever comes first, return early, so
        // Enter isn't also taken as a click.
        if (focused && data->selectedRow <= visibleRowCount && isSelectable) swallowNextOk = true;
        return false;
    case ButtonScrollUp:
        firstVisibleRow = std::max(firstVisibleRow - 1, 0);
        return false;
    case ButtonScrollDown:
        firstVisibleRow = std::min(firstVisibleRow + 1, rowCount - visibleRowCount);
        return false;
    case ButtonPageUp:
        pageUp();
        return false;
    case ButtonPageDown:
        pageDown();
        return false;
    case ButtonSelect:
        break;
    default:
        return false;
    }
    if (swallowNextOk)
    {
        swallowNextOk = false;
        return false;
    }
    // A Select press repeated before the release is ignored; onRelease clears the latch.
    if (okLatch) return false;
    okLatch = true;
    const float px = owner->getPointerX(), py = owner->getPointerY();
    const float L = frame->x, T = frame->y, H = frame->height, R = L + frame->width, rh = rowHeight;
    const float sw = scrollbarWidth, so = scrollbarOffset;
    if (R - (sw + so) - 4.0f <= px && px <= R - so + 4.0f && T + 2.0f * rh - 2.0f <= py &&
        py <= T + H - 2.0f * rh + 2.0f)
    {
        if (thumbTop <= py && py <= thumbTop + thumbHeight)
        {
            draggingThumb = true;
            dragLastY = py;
        }
        else if (py > thumbTop + thumbHeight)
            pageDown();
        else
            pageUp();
        return false;
    }
    if (!(px < R - (sw + so) - 4.0f - so && T + 2.0f * rh - 12.0f < py && py < T + H - 2.0f * rh + 12.0f))
        return false;
    if (isSelectable)
    {
        lastClickTime = clock;
        const int row = rowAt(py, *frame);
        data->setSelectedRow(row);
        // Keeps the row of the first click. A second click on a different row leaves it as it is,
        // and the comparison with selectedRow in onRelease then rules out a double click.
        if (lastClickedRow == -1) lastClickedRow = row;
        fire(focusAction, owner, frame, state);
    }
    if (data->activateCreateNew(owner))
    {
        play(owner, failedSelectSound);
        return true;
    }
    play(owner, selectSound);
    return false;
}

bool KvNewListBoxNode::onRelease(System* owner, Frame* frame, InteractionState* state, int button,
                                 bool inside)
{
    // Done before the early returns, so a release ends the drag and frees the latch whichever
    // button it was, and even without data.
    draggingThumb = false;
    okLatch = false;
    if (button != ButtonSelect) return false;
    if (swallowNextOk)
    {
        swallowNextOk = false;
        return false;
    }
    if (!data) return false;
    const float px = owner->getPointerX(), py = owner->getPointerY();
    const float T = frame->y, H = frame->height, R = frame->x + frame->width, rh = rowHeight;
    const float so = scrollbarOffset;
    const bool below =
        inside ? T + 1.5f * rh - 10.0f < py && py < T + H - 1.5f * rh + 10.0f : py < T + H - 1.5f * rh;
    if (!(px < R - (scrollbarWidth + so) - so && below && data->selectedRow <= data->getNumRows()))
        return false;
    const bool focused = state && state->hasFocus();
    // The second release fires the action. Pressed at 5.0, released at 5.1, pressed at 5.4 and
    // released at 5.5, the click is 0.1 old and the earlier release 0.4, both under the limit of
    // 1.
    if (clock - lastClickTime < ListDoubleClickTime && lastReleaseTime != 0.0f &&
        clock - lastReleaseTime < ListDoubleClickTime && isSelectable && focused &&
        lastClickedRow == data->selectedRow)
    {
        fire(selectAction, owner, frame, state);
        // A lastReleaseTime of 0 means no earlier release, so a third quick click begins a new
        // pair instead of firing again.
        lastClickTime = lastReleaseTime = clock = 0.0f;
        lastClickedRow = -1;
        return false;
    }
    lastReleaseTime = clock;
    return false;
}

bool KvNewListBoxNode::onButtonRelease(System* owner, Frame* frame, InteractionState* state, int button, int)
{
    return onRelease(owner, frame, state, button, true);
}

bool KvNewListBoxNode::onButtonReleaseOutside(System* owner, Frame* frame, InteractionState* state,
                                              int button, int)
{
    return onRelease(owner, frame, state, button, false);
}

bool KvNewListBoxNode::onPreShow(System* owner, Frame* frame, InteractionState* state)
{
    lastWidth = frame->width;
    if (!data) return false;
    const bool result = data->clampSelection(owner, frame, state);
    const int sel = data->selectedRow;
    // Scrolls just far enough to show the selection. With a height of 300, rows of 12, no spacing
    // and row 0 on top, rows up to 22 are in view; a selection of 30 gives 30 - int(25 - 3) = 8,
    // which makes it the last of 23 rows.
    if (sel < firstVisibleRow)
        firstVisibleRow = sel;
    else if (rowHeight != 0.0f && float(firstVisibleRow) + frame->height / rowHeight - 2.0f <= float(sel))
        firstVisibleRow = sel - int(frame->height / rowHeight - 3.0f);
    return result;
}
} // namespace vesk::quil
