// KvListBoxData: the rows of every list of the menus and the in-game screens, as a table of
// columns of cells (narrow text, 16-bit text or an icon, each with a colour). The data never
// draws; the list-box node that names it in "Listbox data" becomes its owner and receives
// its change codes (3 scroll up, 4 scroll down, 7 selection changed, 8 contents reset),
// which the node acts on in its next update. Rows and columns out of range read as empty
// and write nothing. Column 1 texts of a chat-like list can be captured once into a quad
// output cache and replayed.
//
//   auto* list = new KvListBoxData("ProfileList");
//   list->addColumn(250);
//   list->addTextCell(0, "Custom", 1, 1, 1, 1);
//   system.registerObject(list, "Options/Profile");
#pragma once

#include "gui/core/Data.h"

#include "fx/QuadOutputCache.h"

#include <memory>
#include <string>
#include <vector>

namespace vesk::quil
{
class Action;
class KvNewListBoxNode;
class Picture;
struct Frame;
struct InteractionState;

// The list data of the framework: the selected row and the list's three hooks.
class ListBoxData : public Data
{
    QUIL_CLASS(ListBoxData)

    explicit ListBoxData(const char* name = nullptr) : Data(name) {}

    virtual void setSelectedRow(int row) { selectedRow = row; }
    virtual bool activateCreateNew(System* owner);
    virtual bool clampSelection(System* owner, Frame* frame, InteractionState* state);

    int selectedRow = 0;
};

struct ListBoxCell
{
    std::string text;
    std::u16string wideText;
    bool isWide = false;
    float color[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    Picture* texture = nullptr;
    float iconWidth = 0.0f;
    float iconHeight = 0.0f;
    float iconX = 0.0f;
    float iconY = 0.0f;
    bool isIcon = false;
    bool hasBand = false;
    float bandColor[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float bandHeight = 0.0f;
    float bandX = 0.0f;
    float bandY = 0.0f;
    int textImage = -1;

    // Length and characters of what a text cell shows; 0 for an icon.
    std::size_t length() const { return isIcon ? 0 : isWide ? wideText.size() : text.size(); }
    char16_t at(std::size_t i) const { return isWide ? wideText[i] : char16_t(u8(text[i])); }
};

struct ListBoxColumn
{
    u32 index = 0;
    std::vector<ListBoxCell> cells;
    int x = 0;
    bool visible = true;
};

enum ListBoxChangeCode : int
{
    ListBoxScrollUp = 3,
    ListBoxScrollDown = 4,
    ListBoxSelectionChanged = 7,
    ListBoxContentsReset = 8,
};

// The glyph quads' blend factors, depth test (-1 off) and alpha test of a list's text.
struct TextQuadParams
{
    int sourceBlend = 7;
    int destBlend = 8;
    int depthCompare = -1;
    bool alphaTest = false;
};

class KvListBoxData : public ListBoxData
{
    QUIL_CLASS(KvListBoxData)

    explicit KvListBoxData(const char* name = nullptr);
    ~KvListBoxData() override;

    // "Create new action", "Create new string", "Profile name".
    bool describe(System* owner, Stream* s) override;
    // The character of the cell of the row in the current column; 0 past its end.
    char16_t getCharAt(System* owner, int row, int index) override;
    int getCount(System*) override { return getNumRows(); }
    void setSelectedRow(int row) override;
    bool activateCreateNew(System* owner) override;
    bool clampSelection(System* owner, Frame* frame, InteractionState* state) override;
    virtual int getFirstVisibleRow();

    // Columns.
    bool addColumn(int x);
    bool addHiddenColumn();
    ListBoxColumn* getColumn(int column);
    static ListBoxCell* getColumnCell(ListBoxColumn* column, int row);
    int getColumnCount() const { return int(columns.size()); }
    void setOutlineText(bool on) { outlineText = on; }

    // Cells.
    bool addTextCell(int column, std::string text, float r, float g, float b, float a);
    bool addWideTextCell(int column, std::u16string text, float r, float g, float b, float a);
    bool addIconCell(int column, Picture* texture, float iconWidth, float iconHeight, float iconX,
                     float iconY);
    bool insertTextCell(int column, int row, std::string text, float r, float g, float b, float a);
    bool insertWideTextCell(int column, int row, std::u16string text, float r, float g, float b, float a);
    bool setCellText(int column, int row, std::string text, float r, float g, float b, float a);
    bool setCellWideText(int column, int row, std::u16string text, float r, float g, float b, float a);
    bool setIconCell(int column, int row, Picture* texture, float iconWidth, float iconHeight, float iconX,
                     float iconY);
    bool setRowBand(int row, float r, float g, float b, float a, float bandX, float bandY, float bandHeight);
    bool removeRow(int row);
    // Empties every column and scrolls to row 0 at the next paint; the selection stays.
    bool clearRows();
    // Every captured text is drawn again (display mode changes).
    void discardTextImages();

    // Reading.
    int getNumRows() const { return int(columns.front().cells.size()); }
    std::string getCellText(int column, int row);
    std::string getSelectedText(int column) { return getCellText(column, selectedRow); }
    std::u16string getSelectedWideText(int column);
    void getCellColor(int column, int row, float* r, float* g, float* b, float* a);
    int findRowByText(int column, const std::string& text);
    int findRow(int columnA, const std::string& textA, int columnB, const std::string& textB);
    int getVisibleRowCount();

    // Scrolling through the owner.
    void scrollToRow(int row);
    bool scrollUp();
    bool scrollDown();

    KvNewListBoxNode* owner = nullptr;
    Action* createNewAction = nullptr;
    Data* createNewString = nullptr;
    Data* profileName = nullptr;
    bool outlineText = false;
    bool cacheColumnOneText = false;
    // A text wider than its column is cut so that "..." after it stays within the column.
    bool ellipsis = false;
    bool showScrollbar = true;
    float rowSpacing = 0.0f;
    // Moves the rows' texts down (up when negative): some installed languages need it.
    float textOffsetY = 0.0f;
    int scrollTarget = 0;
    int maxRowsDrawn = 20;
    float thumbDragFactor = 1.0f;
    TextQuadParams textQuadParams;
    int referenceWidth = 800;
    tyr3::fx::QuadOutputCache textImages;
    std::vector<ListBoxColumn> columns;
    // The column getCharAt reads (-1: none).
    int currentColumn = -1;

private:
    void post(int code);
    ListBoxCell* cellAt(int column, int row) { return getColumnCell(getColumn(column), row); }
    ListBoxCell* appendCell(int column);
    ListBoxCell* insertCell(int column, int row);
};

// The GUI system's texture of that name (icon cells of the menu pages).
Picture* getMenuTexture(System* owner, const char* name);
} // namespace vesk::quil
