/*
 * Keeps a list as separate columns of cells and reports changes to the list-box node that owns it.
 * A row is just a position shared by the columns, which may differ in length; the first column
 * alone sets the row count. Writers reach cells through appendCell, insertCell or cellAt, where a
 * null pointer stands for a position that does not exist. Changes of selection, scrolling and
 * clearing go out through post, while edits of single cells send no code. Captured texts live in
 * one shared cache, to which the cells hold numbers.
 */
#include "ui/nodes/KvListBoxData.h"

#include "gui/core/Action.h"
#include "gui/core/Input.h"
#include "gui/core/Stream.h"
#include "gui/core/System.h"
#include "ui/nodes/KvListBoxNodes.h"

#include <algorithm>

namespace vesk::quil
{
QUIL_IMPLEMENT_CLASS(ListBoxData, "vesk::quil::ListBoxData", Data, quilCreate<ListBoxData>)
QUIL_IMPLEMENT_CLASS(KvListBoxData, "vesk::quil::KvListBoxData", ListBoxData, quilCreate<KvListBoxData>)

namespace
{
constexpr int ListTextImageVertices = 8100;
constexpr int ListTextImageBlocks = 8;
} // namespace

// The base hook handles nothing; KvListBoxData overrides it to run the create action for row 0.
bool ListBoxData::activateCreateNew(System*)
{
    return false;
}

bool ListBoxData::clampSelection(System*, Frame*, InteractionState*)
{
    return false;
}

KvListBoxData::KvListBoxData(const char* name) : ListBoxData(name)
{
    textImages.init(ListTextImageVertices, ListTextImageBlocks);
    // Column 0 must exist from the start because getNumRows reads columns.front(), which is
    // undefined on an empty vector. The first addColumn call from outside therefore makes column
    // 1.
    addColumn(0);
}

KvListBoxData::~KvListBoxData()
{
    // The owner node refers back to this object, so it is told before the data goes away.
    if (owner) owner->forgetData();
}

bool KvListBoxData::describe(System* owner_, Stream* s)
{
    // The system parameter is called owner_ because the member owner is the list-box node, not the
    // system.
    return ListBoxData::describe(owner_, s) &&
           s->actionProperty(owner_, &createNewAction, "Create new action") &&
           s->dataProperty(owner_, &createNewString, "Create new string") &&
           s->dataProperty(owner_, &profileName, "Profile name");
}

void KvListBoxData::post(int code)
{
    // Without an owner the code is dropped, not kept for a node that attaches later.
    if (owner) owner->postChange(code);
}

// Columns

bool KvListBoxData::addColumn(int x)
{
    ListBoxColumn column;
    column.index = u32(columns.size());
    column.x = x;
    // May move the whole vector, so pointers from an earlier getColumn call must not be used after
    // a column is added.
    columns.push_back(std::move(column));
    return true;
}

bool KvListBoxData::addHiddenColumn()
{
    addColumn(0);
    columns.back().visible = false;
    return true;
}

ListBoxColumn* KvListBoxData::getColumn(int column)
{
    return column >= 0 && column < int(columns.size()) ? &columns[std::size_t(column)] : nullptr;
}

ListBoxCell* KvListBoxData::getColumnCell(ListBoxColumn* column, int row)
{
    if (!column || row < 0 || row >= int(column->cells.size())) return nullptr;
    return &column->cells[std::size_t(row)];
}

// Cells

ListBoxCell* KvListBoxData::appendCell(int column)
{
    ListBoxColumn* c = getColumn(column);
    if (!c) return nullptr;
    // Adds to this column alone; a full row takes one call per column. The pointer lasts until the
    // column's cells next grow or shift.
    return &c->cells.emplace_back();
}

ListBoxCell* KvListBoxData::insertCell(int column, int row)
{
    ListBoxColumn* c = getColumn(column);
    // Inserts before an existing cell only: with 3 cells rows 0 to 2 are accepted, and row 3 gives
    // null instead of appending. The null check on the cell also covers a missing column.
    if (!getColumnCell(c, row)) return nullptr;
    return &*c->cells.emplace(c->cells.begin() + row);
}

namespace
{
void setColor(ListBoxCell* cell, float r, float g, float b, float a)
{
    cell->color[0] = r;
    cell->color[1] = g;
    cell->color[2] = b;
    cell->color[3] = a;
}

void makeText(ListBoxCell* cell, std::string text, float r, float g, float b, float a)
{
    // Null arrives here when the column or row was out of range; the text is then dropped and the
    // public caller still returns true.
    if (!cell) return;
    cell->text = std::move(text);
    setColor(cell, r, g, b, a);
}

void makeWideText(ListBoxCell* cell, std::u16string text, float r, float g, float b, float a)
{
    if (!cell) return;
    cell->wideText = std::move(text);
    cell->isWide = true;
    setColor(cell, r, g, b, a);
}

void setIcon(ListBoxCell* cell, Picture* texture, float w, float h, float x, float y)
{
    cell->texture = texture;
    cell->iconWidth = w;
    cell->iconHeight = h;
    cell->iconX = x;
    cell->iconY = y;
}
} // namespace

bool KvListBoxData::addTextCell(int column, std::string text, float r, float g, float b, float a)
{
    makeText(appendCell(column), std::move(text), r, g, b, a);
    return true;
}

bool KvListBoxData::addWideTextCell(int column, std::u16string text, float r, float g, float b, float a)
{
    makeWideText(appendCell(column), std::move(text), r, g, b, a);
    return true;
}

bool KvListBoxData::addIconCell(int column, Picture* texture, float iconWidth, float iconHeight, float iconX,
                                float iconY)
{
    if (ListBoxCell* cell = appendCell(column))
    {
        setIcon(cell, texture, iconWidth, iconHeight, iconX, iconY);
        // Makes length() return 0, so getCharAt reads no characters from an icon.
        cell->isIcon = true;
    }
    return true;
}

bool KvListBoxData::insertTextCell(int column, int row, std::string text, float r, float g, float b, float a)
{
    makeText(insertCell(column, row), std::move(text), r, g, b, a);
    return true;
}

bool KvListBoxData::insertWideTextCell(int column, int row, std::u16string text, float r, float g, float b,
                                       float a)
{
    makeWideText(insertCell(column, row), std::move(text), r, g, b, a);
    return true;
}

bool KvListBoxData::setCellText(int column, int row, std::string text, float r, float g, float b, float a)
{
    ListBoxCell* cell = cellAt(column, row);
    if (!cell)
    {
        // The new cell goes to the end of the column whatever row was asked for: with 2 cells, row
        // 5 becomes row 2. Filling rows in order from 0 thus appends the first time and rewrites
        // afterwards.
        makeText(appendCell(column), std::move(text), r, g, b, a);
        return true;
    }
    if (cell->text != text) cell->text = std::move(text);
    setColor(cell, r, g, b, a);
    return true;
}

bool KvListBoxData::setCellWideText(int column, int row, std::u16string text, float r, float g, float b,
                                    float a)
{
    ListBoxCell* cell = cellAt(column, row);
    if (!cell)
    {
        makeWideText(appendCell(column), std::move(text), r, g, b, a);
        return true;
    }
    if (cell->wideText != text) cell->wideText = std::move(text);
    setColor(cell, r, g, b, a);
    return true;
}

bool KvListBoxData::setIconCell(int column, int row, Picture* texture, float iconWidth, float iconHeight,
                                float iconX, float iconY)
{
    if (ListBoxCell* cell = cellAt(column, row))
    {
        setIcon(cell, texture, iconWidth, iconHeight, iconX, iconY);
        return true;
    }
    return addIconCell(column, texture, iconWidth, iconHeight, iconX, iconY);
}

bool KvListBoxData::setRowBand(int row, float r, float g, float b, float a, float bandX, float bandY,
                               float bandHeight)
{
    for (ListBoxColumn& column : columns)
    {
        ListBoxCell* cell = getColumnCell(&column, row);
        if (!cell) continue;
        cell->bandColor[0] = r;
        cell->bandColor[1] = g;
        cell->bandColor[2] = b;
        cell->bandColor[3] = a;
        cell->bandX = bandX;
        cell->bandY = bandY;
        cell->bandHeight = bandHeight;
        cell->hasBand = true;
        // One band per call is enough, so it goes to the first column that has this row. If column
        // 0 has 2 cells and column 1 has 5, row 3 puts it in column 1.
        break;
    }
    return true;
}

bool KvListBoxData::removeRow(int row)
{
    for (ListBoxColumn& column : columns)
    {
        ListBoxCell* cell = getColumnCell(&column, row);
        if (!cell) continue;
        // The cache cannot drop one capture: every text is captured again.
        if (cell->textImage != -1) discardTextImages();
        // Later cells move up by one, which is why the capture check has to read the cell before
        // this. selectedRow keeps its number and may now lie past the end until clampSelection
        // runs.
        column.cells.erase(column.cells.begin() + row);
    }
    return true;
}

bool KvListBoxData::clearRows()
{
    for (ListBoxColumn& column : columns)
        column.cells.clear();
    // Set before the post so that the owner finds row 0 when it handles the reset.
    scrollTarget = 0;
    post(ListBoxContentsReset);
    return true;
}

void KvListBoxData::discardTextImages()
{
    // Recycling and resetting the numbers belong together: a number kept after the recycle would
    // point to a capture that is gone. -1 marks a text without one.
    textImages.recycleAll();
    for (ListBoxColumn& column : columns)
        for (ListBoxCell& cell : column.cells)
            cell.textImage = -1;
}

// Reading

std::string KvListBoxData::getCellText(int column, int row)
{
    ListBoxCell* cell = cellAt(column, row);
    return cell ? cell->text : std::string();
}

std::u16string KvListBoxData::getSelectedWideText(int column)
{
    ListBoxCell* cell = cellAt(column, selectedRow);
    return cell ? cell->wideText : std::u16string();
}

void KvListBoxData::getCellColor(int column, int row, float* r, float* g, float* b, float* a)
{
    ListBoxCell* cell = cellAt(column, row);
    // Leaves the four outputs untouched, so the caller's starting values serve as the default.
    if (!cell) return;
    *r = cell->color[0];
    *g = cell->color[1];
    *b = cell->color[2];
    *a = cell->color[3];
}

int KvListBoxData::findRowByText(int column, const std::string& text)
{
    ListBoxColumn* c = getColumn(column);
    if (!c) return -1;
    // Compares the narrow text exactly and returns the first match when there are duplicates.
    for (std::size_t row = 0; row < c->cells.size(); ++row)
        if (c->cells[row].text == text) return int(row);
    return -1;
}

int KvListBoxData::findRow(int columnA, const std::string& textA, int columnB, const std::string& textB)
{
    ListBoxColumn* a = getColumn(columnA);
    ListBoxColumn* b = getColumn(columnB);
    if (!a || !b) return -1;
    // Columns may differ in length: with 5 and 3 cells only rows 0 to 2 are compared.
    const std::size_t rows = std::min(a->cells.size(), b->cells.size());
    for (std::size_t row = 0; row < rows; ++row)
        if (a->cells[row].text == textA && b->cells[row].text == textB) return int(row);
    return -1;
}

char16_t KvListBoxData::getCharAt(System*, int row, int index)
{
    const ListBoxCell* cell = cellAt(currentColumn, row);
    // A currentColumn of -1 finds no cell and ends here too. Negative indexes are refused before
    // the cast, which would turn them into huge ones.
    if (!cell || index < 0 || std::size_t(index) >= cell->length()) return 0;
    return cell->at(std::size_t(index));
}

int KvListBoxData::getVisibleRowCount()
{
    return owner ? owner->visibleRowCount : 0;
}

int KvListBoxData::getFirstVisibleRow()
{
    return owner ? owner->firstVisibleRow : 0;
}

// Selection and scrolling

void KvListBoxData::setSelectedRow(int row)
{
    const int previous = selectedRow;
    // Stored before the post, so the owner sees the new row. The row is not checked against the
    // list's length here; choosing the same row again posts nothing.
    selectedRow = row;
    if (row != previous) post(ListBoxSelectionChanged);
}

void KvListBoxData::scrollToRow(int row)
{
    if (!owner) return;
    // The target travels with the contents-reset code, as there is no separate code for jumping to
    // a row.
    scrollTarget = row;
    post(ListBoxContentsReset);
}

bool KvListBoxData::scrollUp()
{
    if (!owner) return false;
    post(ListBoxScrollUp);
    return true;
}

bool KvListBoxData::scrollDown()
{
    if (!owner) return false;
    post(ListBoxScrollDown);
    return true;
}

bool KvListBoxData::clampSelection(System*, Frame*, InteractionState*)
{
    // A selection past the end returns to the first row, not the last: with 5 rows, 5 becomes 0.
    // It is assigned directly, so no selection change is posted.
    if (selectedRow >= getNumRows()) selectedRow = 0;
    return false;
}

bool KvListBoxData::activateCreateNew(System* owner_)
{
    // Row 0 acts as the create-new entry. Selecting it counts as handled, with true returned, even
    // when no action is set.
    if (selectedRow != 0) return false;
    if (createNewAction)
    {
        // The action is run outside any paint or input pass, so it gets a local frame, state and
        // button press that last just for this call.
        Frame unset;
        InteractionState state{1.0f, 1.0f};
        InputRecord press;
        press.kind = InputButtonPress;
        press.inputIndex = 1;
        createNewAction->run(owner_, &unset, &state, &press);
    }
    return true;
}

Picture* getMenuTexture(System* owner, const char* name)
{
    return owner && name ? owner->findPicture(name) : nullptr;
}
} // namespace vesk::quil
