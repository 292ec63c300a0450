// The game's list data and list box on the tests' own System (glyphs 10 units wide, every
// sound a handle that is counted when played), and the rectangle node.
#include "GuiTestSupport.h"

#include "gui/classes/ColorEffects.h"
#include "ui/nodes/KvListBoxData.h"
#include "ui/nodes/KvListBoxNodes.h"
#include "ui/nodes/KvRectangle.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vesk::quil;
using namespace guitest;

namespace
{
// Exercises the list data by itself, the list node painted over it, and the rectangle node, with
// quads and sounds recorded in memory so the tests can compare them. Owned ties one data to one
// node, so the codes the data posts arrive in the node's changeCodes. In the fixture, presses and
// releases go straight to the node, frame() passes time to it, and paint() returns the quads of
// that one call. A test that changes the first row or a cell must paint again before it reads
// thumb positions or quads.
class SoundCountingSystem : public TestSystem
{
public:
    bool playSound(Sound* sound, float) override
    {
        // A null sound is accepted but leaves no entry, so a node without its sounds set can still
        // run here and the list holds named sounds alone.
        if (sound) played.emplace_back(getSoundName(sound));
        return true;
    }
    std::vector<std::string> played;
};

class CountingAction : public Action
{
public:
    bool run(System*, Frame*, InteractionState*, const InputRecord*) override
    {
        ++runs;
        return true;
    }
    int runs = 0;
};

// Cells of column 0 of the data, in order.
std::vector<std::string> column(KvListBoxData& data, int c)
{
    std::vector<std::string> out;
    // The column is used without a check, so c must name an existing one. The result is in row
    // order, and its size is that column's own length, which may differ from getNumRows().
    for (const ListBoxCell& cell : data.getColumn(c)->cells)
        out.push_back(cell.text);
    return out;
}

// A node that owns its data the way a read "Listbox data" makes it.
struct Owned
{
    Owned()
    {
        // The link goes both ways: the data posts its change codes through owner, and the node
        // reads its rows through data.
        data.owner = &node;
        node.data = &data;
    }
    ~Owned()
    {
        // This body runs before the members are destroyed, node first and then data, so neither
        // destructor finds a pointer to the other member.
        node.data = nullptr;
        data.owner = nullptr;
    }
    KvListBoxData data{"List"};
    KvNewListBoxNode node;
};

TEST(ListBoxData, NewDataHasOneEmptyColumn)
{
    KvListBoxData data("Empty");
    EXPECT_EQ(data.getColumnCount(), 1);
    EXPECT_EQ(data.getNumRows(), 0);
    EXPECT_EQ(data.getSelectedText(0), "");
    EXPECT_EQ(data.getSelectedWideText(0), u"");
    EXPECT_EQ(data.getVisibleRowCount(), 0);
    EXPECT_EQ(data.getFirstVisibleRow(), 0);
}

TEST(ListBoxData, SettingAMissingCellAppendsItAndAMissingColumnWritesNothing)
{
    KvListBoxData data;
    data.setCellText(0, 7, "seven", 1, 0, 0, 1);
    EXPECT_EQ(column(data, 0), (std::vector<std::string>{"seven"})) << "row 7 of an empty column is row 0";
    data.setCellWideText(0, 3, u"wide", 1, 1, 1, 1);
    ASSERT_EQ(data.getNumRows(), 2);
    EXPECT_TRUE(data.getColumn(0)->cells[1].isWide);
    // Changes text and colour of a cell that was written as wide. The narrow text is stored and
    // can be read back, but isWide stays set.
    data.setCellText(0, 1, "narrow", 0, 1, 0, 1);
    EXPECT_TRUE(data.getColumn(0)->cells[1].isWide) << "a wide cell keeps showing its wide text";
    EXPECT_EQ(data.getCellText(0, 1), "narrow");

    data.setCellText(4, 0, "nowhere", 1, 1, 1, 1);
    data.setIconCell(-1, 0, nullptr, 1, 1, 1, 1);
    data.addTextCell(2, "nowhere", 1, 1, 1, 1);
    EXPECT_EQ(data.getColumnCount(), 1);
    EXPECT_EQ(data.getNumRows(), 2);
    // Colour parts lie between 0 and 1 here, so -1 shows whether the call wrote anything.
    float r = -1, g = -1, b = -1, a = -1;
    data.getCellColor(0, 9, &r, &g, &b, &a);
    EXPECT_EQ(r, -1.0f) << "a missing cell leaves the colour untouched";
    data.getCellColor(0, 0, &r, &g, &b, &a);
    EXPECT_EQ(r, 1.0f);
    EXPECT_EQ(g, 0.0f);
    EXPECT_EQ(data.getCellText(3, 0), "");
}

TEST(ListBoxData, InsertingNeedsACellAtTheRow)
{
    KvListBoxData data;
    data.addTextCell(0, "a", 1, 1, 1, 1);
    data.addTextCell(0, "b", 1, 1, 1, 1);
    // Row 2 is one past the last of two cells. Setting a cell there would append it, but inserting
    // needs a cell already at that row, so neither this nor row -1 changes the column.
    data.insertTextCell(0, 2, "end", 1, 1, 1, 1);
    data.insertWideTextCell(0, -1, u"before", 1, 1, 1, 1);
    EXPECT_EQ(column(data, 0), (std::vector<std::string>{"a", "b"}));
    data.insertTextCell(0, 0, "first", 1, 1, 1, 1);
    EXPECT_EQ(column(data, 0), (std::vector<std::string>{"first", "a", "b"}));
    data.addColumn(100);
    data.insertTextCell(1, 0, "empty column", 1, 1, 1, 1);
    EXPECT_TRUE(data.getColumn(1)->cells.empty());
}

TEST(ListBoxData, RemovingARowTakesItOnlyFromColumnsThatHaveIt)
{
    KvListBoxData data;
    data.addColumn(100);
    for (const char* t : {"a", "b", "c", "d"})
        data.addTextCell(0, t, 1, 1, 1, 1);
    data.addTextCell(1, "x", 1, 1, 1, 1);
    data.addTextCell(1, "y", 1, 1, 1, 1);
    // Column 0 has four cells and column 1 has two, so row 2 exists in the first alone, and row 9
    // in neither. Row 0, removed further down, exists in both and takes "x" away.
    data.removeRow(2);
    data.removeRow(9);
    EXPECT_EQ(column(data, 0), (std::vector<std::string>{"a", "b", "d"}));
    EXPECT_EQ(column(data, 1), (std::vector<std::string>{"x", "y"}));
    data.removeRow(0);
    EXPECT_EQ(column(data, 1), (std::vector<std::string>{"y"}));
}

TEST(ListBoxData, RemovingACapturedCellMakesEveryCellCaptureAgain)
{
    KvListBoxData data;
    data.addColumn(30);
    for (const char* t : {"a", "b", "c"})
        data.addTextCell(1, t, 1, 1, 1, 1);
    // Stands in for cells whose text has been captured: 4 is simply a value other than -1. Taking
    // row 0 out must put the two cells that remain back to -1.
    for (ListBoxCell& cell : data.getColumn(1)->cells)
        cell.textImage = 4;
    data.removeRow(0);
    for (const ListBoxCell& cell : data.getColumn(1)->cells)
        EXPECT_EQ(cell.textImage, -1);
}

TEST(ListBoxData, FindsRowsByExactTextWithinTheShorterColumn)
{
    KvListBoxData data;
    // Column 0 gets two cells and column 1 three, so row 2 has a cell in the second column alone.
    data.addColumn(100);
    data.addTextCell(0, "alpha", 1, 1, 1, 1);
    data.addTextCell(0, "al", 1, 1, 1, 1);
    data.addTextCell(1, "1", 1, 1, 1, 1);
    data.addTextCell(1, "2", 1, 1, 1, 1);
    data.addTextCell(1, "3", 1, 1, 1, 1);
    struct Case
    {
        int a;
        std::string textA;
        int b;
        std::string textB;
        int row;
    };
    // Both texts must match in the same row. "al" and "2" meet in row 1, while "alpha" is in row 0
    // and "2" in row 1, giving -1. The pairs of "" with "3" show that a missing cell in row 2 does
    // not count as an empty text. Columns 5 and -1 do not exist, so they also give -1.
    for (const Case& c : {Case{0, "al", 1, "2", 1}, Case{0, "alpha", 1, "2", -1}, Case{0, "", 1, "3", -1},
                          Case{1, "3", 0, "", -1}, Case{0, "al", 5, "2", -1}, Case{-1, "al", 1, "2", -1}})
        EXPECT_EQ(data.findRow(c.a, c.textA, c.b, c.textB), c.row) << c.textA << "/" << c.textB;
    EXPECT_EQ(data.findRowByText(0, "al"), 1);
    EXPECT_EQ(data.findRowByText(0, "alp"), -1);
    EXPECT_EQ(data.findRowByText(3, "al"), -1);
}

TEST(ListBoxData, CharactersComeFromTheCurrentColumn)
{
    KvListBoxData data;
    data.addColumn(100);
    data.addTextCell(0, "ab", 1, 1, 1, 1);
    data.addWideTextCell(1, u"\u0416z", 1, 1, 1, 1);
    data.addIconCell(1, nullptr, 8, 8, 0, 0);
    EXPECT_EQ(data.getCharAt(nullptr, 0, 0), 0) << "no current column";
    data.currentColumn = 0;
    EXPECT_EQ(data.getCharAt(nullptr, 0, 1), u'b');
    // "ab" has the indexes 0 and 1. Index 2 gives 0, which a reader can take as the end of the
    // text, and a negative index gives 0 too.
    EXPECT_EQ(data.getCharAt(nullptr, 0, 2), 0);
    EXPECT_EQ(data.getCharAt(nullptr, 0, -1), 0);
    data.currentColumn = 1;
    EXPECT_EQ(data.getCharAt(nullptr, 0, 0), u'\u0416');
    EXPECT_EQ(data.getCharAt(nullptr, 1, 0), 0) << "an icon has no text";
    EXPECT_EQ(data.getCharAt(nullptr, 2, 0), 0);
}

TEST(ListBoxData, ChangeCodesGoToTheOwnerOnly)
{
    KvListBoxData alone;
    alone.scrollToRow(5);
    EXPECT_EQ(alone.scrollTarget, 0) << "no owner: nothing changes";
    EXPECT_FALSE(alone.scrollUp());
    EXPECT_FALSE(alone.scrollDown());

    Owned o;
    o.data.setSelectedRow(0);
    EXPECT_TRUE(o.node.changeCodes.empty()) << "the current row posts nothing";
    o.data.setSelectedRow(2);
    EXPECT_TRUE(o.data.scrollUp());
    EXPECT_TRUE(o.data.scrollDown());
    o.data.scrollToRow(4);
    o.data.clearRows();
    // One code for each call, in order: 7 for the new selection, 3 for up, 4 for down, 8 for
    // scrollToRow, and 8 again for clearRows, which also takes scrollTarget from 4 back to 0.
    EXPECT_EQ(o.node.changeCodes, (std::vector<int>{7, 3, 4, 8, 8}));
    EXPECT_EQ(o.data.scrollTarget, 0);
}

TEST(ListBoxData, ClearedRowsKeepTheSelectionUntilActivation)
{
    SoundCountingSystem system;
    Owned o;
    o.data.addTextCell(0, "a", 1, 1, 1, 1);
    o.data.addTextCell(0, "b", 1, 1, 1, 1);
    o.data.selectedRow = 1;
    o.data.clearRows();
    // Row 1 is still selected but has no cell any more, so the text is empty. Callers must be
    // ready for a selectedRow beyond the rows until onPreShow puts it back to 0.
    EXPECT_EQ(o.data.getSelectedText(0), "");
    EXPECT_EQ(o.data.selectedRow, 1);
    Frame frame{0, 0, 200, 100, 0};
    InteractionState state;
    EXPECT_FALSE(o.node.onPreShow(&system, &frame, &state));
    EXPECT_EQ(o.data.selectedRow, 0);
}

TEST(ListBoxData, CreateNewFiresOnRowZeroOnly)
{
    SoundCountingSystem system;
    KvListBoxData data;
    EXPECT_TRUE(data.activateCreateNew(&system)) << "true without an action";
    CountingAction action;
    data.createNewAction = &action;
    EXPECT_TRUE(data.activateCreateNew(&system));
    data.selectedRow = 1;
    EXPECT_FALSE(data.activateCreateNew(&system));
    EXPECT_EQ(action.runs, 1);
    // The action is declared after the data and so is destroyed first. Clearing the pointer keeps
    // the data from holding a destroyed object.
    data.createNewAction = nullptr;
}

// A list box of ten rows in a 200 x 80 frame at the origin: four row slots of 12.
class ListBoxNode : public testing::Test
{
protected:
    void SetUp() override
    {
        o.node.rowHeight = 12.0f;
        o.node.focusAction = &focus;
        o.node.selectAction = &select;
        o.node.stepSound = system.findSound("step");
        o.node.selectSound = system.findSound("select");
        o.node.failedSelectSound = system.findSound("failed");
        o.node.font = system.findFont("list.font");
        for (int i = 0; i < 10; ++i)
            o.data.addTextCell(0, "row" + std::to_string(i), 1, 1, 1, 1);
        state.setFocus(&system, true);
        // This first update and paint give the node its layout. Tests read visibleRowCount and the
        // thumb's place straight after SetUp, and clicks rely on row slots being known.
        frame(0.0f);
        paint();
    }
    void TearDown() override
    {
        // focus and select are declared after o, so they are destroyed before the node. They are
        // unhooked here while they still exist.
        o.node.focusAction = nullptr;
        o.node.selectAction = nullptr;
    }
    void frame(float dt = 0.1f) { o.node.update(&system, &state, &area, dt); }
    std::vector<DrawnQuad> paint(EffectChain* chain = nullptr)
    {
        system.drawn.clear();
        o.node.paint(&system, &state, &area, nullptr, chain);
        return system.drawn;
    }
    void key(int button) { o.node.onButtonPress(&system, &area, &state, button, 1, 1); }
    void click(float x, float y)
    {
        // The pointer has to be placed before the press, since the node takes the row from it.
        // Each half of the click is followed by a default frame of 0.1, so a whole click takes 0.2
        // seconds and two in a row fall within the double click time.
        system.setPointerXY(x, y);
        o.node.onButtonPress(&system, &area, &state, ButtonSelect, 1, 1);
        frame();
        o.node.onButtonRelease(&system, &area, &state, ButtonSelect, 1);
        frame();
    }
    // The y of a point on the row slot k.
    static float slot(int k) { return 24.0f + 12.0f * float(k) - 6.0f; }

    SoundCountingSystem system;
    Owned o;
    CountingAction focus, select;
    InteractionState state;
    Frame area{0, 0, 200, 80, 0};
};

TEST_F(ListBoxNode, ThumbShowsThePageOfTenRows)
{
    EXPECT_EQ(o.node.visibleRowCount, 4);
    // The track is 80 - 25 - 24 = 31 high and four of ten rows show, so the thumb is 31 * 4 / 10 =
    // 12.4 high.
    EXPECT_FLOAT_EQ(o.node.thumbHeight, (80.0f - 25.0f - 24.0f) * 4.0f / 10.0f);
    EXPECT_FLOAT_EQ(o.node.thumbTop, 25.0f);
    // Row 6 is the last possible first row, 10 - 4. The thumb then starts at 25 + (80 - 12.4 - 52)
    // = 40.6. It is worked out while painting, hence the paint after this assignment.
    o.node.firstVisibleRow = 6;
    paint();
    EXPECT_FLOAT_EQ(o.node.thumbTop, 25.0f + (80.0f - o.node.thumbHeight - 52.0f));

    KvListBoxData empty;
    KvNewListBoxNode bare;
    bare.data = &empty;
    system.drawn.clear();
    bare.paint(&system, &state, &area, nullptr, nullptr);
    EXPECT_EQ(system.drawn.size(), 5u) << "background and frame; no thumb without a row slot";
    bare.data = nullptr;
}

TEST_F(ListBoxNode, KeysAndWheelScrollWithinTheRows)
{
    struct Step
    {
        int button;
        int first;
        int selected;
    };
    // Paging stops at first row 6, not 8, and leaves the selection alone. With rows 1 to 4
    // showing, moving the selection to 4 scrolls nothing, and 5 brings the first row to 2. Going
    // up, the list scrolls only when the selection leaves the top, from 2 to 1.
    const std::vector<Step> steps = {
        {ButtonUpwards, 0, 0},    {ButtonScrollUp, 0, 0},  {ButtonPageDown, 4, 0},  {ButtonPageDown, 6, 0},
        {ButtonScrollDown, 6, 0}, {ButtonPageUp, 2, 0},    {ButtonScrollUp, 1, 0},  {ButtonDownwards, 1, 1},
        {ButtonDownwards, 1, 2},  {ButtonDownwards, 1, 3}, {ButtonDownwards, 1, 4}, {ButtonDownwards, 2, 5},
        {ButtonUpwards, 2, 4},    {ButtonUpwards, 2, 3},   {ButtonUpwards, 2, 2},   {ButtonUpwards, 1, 1}};
    for (std::size_t i = 0; i < steps.size(); ++i)
    {
        key(steps[i].button);
        EXPECT_EQ(o.node.firstVisibleRow, steps[i].first) << "step " << i;
        EXPECT_EQ(o.data.selectedRow, steps[i].selected) << "step " << i;
    }
    // Thirteen of the sixteen presses change the first row or the selection, yet five sounds are
    // played, so a change alone does not bring a step sound.
    EXPECT_EQ(system.played, std::vector<std::string>(5, "step"));
    o.data.setSelectedRow(9);
    system.played.clear();
    key(ButtonDownwards);
    EXPECT_EQ(o.data.selectedRow, 9);
    EXPECT_TRUE(system.played.empty()) << "nothing at the last row";
}

TEST_F(ListBoxNode, ClickFocusesAndDoubleClickSelectsOncePerPair)
{
    click(20.0f, slot(2));
    EXPECT_EQ(o.data.selectedRow, 2);
    EXPECT_EQ(focus.runs, 2) << "at once, and again for the selection change";
    EXPECT_EQ(system.played, (std::vector<std::string>{"select"}));
    click(20.0f, slot(2));
    EXPECT_EQ(focus.runs, 3) << "the selected row again: once";
    EXPECT_EQ(select.runs, 1);
    click(20.0f, slot(2));
    EXPECT_EQ(select.runs, 1) << "a third click starts a new pair";
    click(20.0f, slot(2));
    EXPECT_EQ(select.runs, 2);

    // Lets more than a second pass, so the next click cannot pair with the ones above.
    frame(1.5f);
    click(20.0f, slot(1));
    frame(1.5f);
    click(20.0f, slot(1));
    EXPECT_EQ(select.runs, 2) << "more than a second apart";
}

TEST_F(ListBoxNode, RowZeroClickReportsCreateNew)
{
    CountingAction create;
    o.data.createNewAction = &create;
    // Starts away from row 0, so the press itself has to move the selection there before the
    // action may fire. No frame runs in between, so all of this happens during the press.
    o.data.setSelectedRow(3);
    system.setPointerXY(20.0f, slot(0));
    EXPECT_TRUE(o.node.onButtonPress(&system, &area, &state, ButtonSelect, 1, 1));
    EXPECT_EQ(create.runs, 1);
    // When the create-new action fires, the click plays the failed sound and not the select sound,
    // although the press reports true.
    EXPECT_EQ(system.played, (std::vector<std::string>{"failed"}));
    o.data.createNewAction = nullptr;
}

TEST_F(ListBoxNode, EnterSwallowsTheNextOk)
{
    // Enter makes the node ignore the next select press: the first click changes neither row nor
    // focus count, and the second works as usual.
    key(ButtonEnter);
    click(20.0f, slot(3));
    EXPECT_EQ(o.data.selectedRow, 0);
    EXPECT_EQ(focus.runs, 0);
    click(20.0f, slot(3));
    EXPECT_EQ(o.data.selectedRow, 3);
}

TEST_F(ListBoxNode, ThumbTrackPagesAndTheThumbDrags)
{
    const float x = 200.0f - 6.0f;
    // The thumb covers 25 to 37.4 while row 0 is first, so 56 is on the track below it, and 30,
    // used further down, is on the thumb itself.
    system.setPointerXY(x, 56.0f);
    key(ButtonSelect);
    EXPECT_EQ(o.node.firstVisibleRow, 4) << "below the thumb: a page down";
    o.node.onButtonRelease(&system, &area, &state, ButtonSelect, 1);
    o.node.firstVisibleRow = 0;
    // The page down moved the list, so the thumb must be laid out again for row 0 before the press
    // at 30 can catch it.
    paint();
    system.setPointerXY(x, 30.0f);
    key(ButtonSelect);
    EXPECT_TRUE(o.node.draggingThumb);
    // The list's top lies 300 below the top of the screen.
    const float step = (80.0f + 300.0f + 25.0f) / 10.0f;
    // One row takes (80 + 300 + 25) / 10 = 40.5 units of pointer travel from where the thumb was
    // caught. Two and a half steps are 101.25 units and count as two whole rows.
    system.setPointerXY(x, 30.0f + 2.5f * step);
    frame(0.01f);
    EXPECT_EQ(o.node.firstVisibleRow, 2);
    // Nine steps would ask for row 9, but the drag stops at 10 - 4 = 6.
    system.setPointerXY(x, 30.0f + 9.0f * step);
    frame(0.01f);
    EXPECT_EQ(o.node.firstVisibleRow, 6) << "not past the last page";
    o.node.onButtonReleaseOutside(&system, &area, &state, ButtonSelect, 1);
    EXPECT_FALSE(o.node.draggingThumb);
}

TEST_F(ListBoxNode, WideTextIsCutAndShownWholeInATooltip)
{
    o.data.setCellText(0, 1, "abcdefghijklmnopqrst", 1, 1, 1, 1);
    const Font* font = o.node.font;
    auto glyphsOf = [&](const std::vector<DrawnQuad>& quads, float red)
    {
        int n = 0;
        // The red part separates the two texts: the long cell is painted with red 1, and the
        // tooltip's glyphs are looked for with red 0.2.
        for (const DrawnQuad& q : quads)
            if (q.font == font && q.character && q.quad.vertices[0].r == red) ++n;
        return n;
    };
    std::vector<DrawnQuad> quads = paint();
    // 150 units for the column: the sixteenth glyph overflows and is the last one drawn.
    int cut = 0;
    // The height band is needed as well as the letters, because the r and o of "row0" and the
    // other rows also lie between a and t. Tops between 24 and 36 belong to row slot 1.
    for (const DrawnQuad& q : quads)
        if (q.character >= 'a' && q.character <= 't' && q.quad.vertices[0].y < 36.0f &&
            q.quad.vertices[0].y > 24.0f)
            ++cut;
    EXPECT_EQ(cut, 16);

    o.node.showTooltip = true;
    system.setPointerXY(40.0f, slot(1));
    // Twelve frames of 0.1 keep the pointer still for 1.2 seconds, long enough for the node to
    // report hovering.
    for (int i = 0; i < 12; ++i)
        frame(0.1f);
    ASSERT_TRUE(o.node.hovering);
    EXPECT_EQ(o.node.hoverRow, 1);
    EXPECT_EQ(o.node.hoverColumn, 0);
    quads = paint();
    EXPECT_EQ(glyphsOf(quads, 0.2f), 20) << "the whole text";
    const bool greyBox = std::any_of(quads.begin(), quads.end(),
                                     [&](const DrawnQuad& q)
                                     {
                                         // The box has its first corner at the pointer's x and 20
                                         // below its y: slot(1) is 30, so the corner is at 40, 50.
                                         // Having no character marks it as a box, not a glyph.
                                         return !q.character && q.quad.vertices[0].r == 0.8f &&
                                                q.quad.vertices[0].x == 40.0f &&
                                                q.quad.vertices[0].y == slot(1) + 20.0f;
                                     });
    EXPECT_TRUE(greyBox);

    // "row2" takes four glyphs, 40 of the 150 units, so hovering over it for the same time shows
    // no tooltip.
    system.setPointerXY(40.0f, slot(2));
    for (int i = 0; i < 12; ++i)
        frame(0.1f);
    EXPECT_EQ(glyphsOf(paint(), 0.2f), 0) << "a text that fits has no tooltip";
}

TEST_F(ListBoxNode, WithTheEllipsisATextTooWideEndsInThreeDotsWithinItsColumn)
{
    o.data.ellipsis = true;
    o.data.setCellText(0, 1, "abcdefghijklmnopqrst", 1, 1, 1, 1);
    o.data.setCellText(0, 2, "short", 1, 1, 1, 1);
    // The characters drawn on a row slot, and where the last one ends.
    auto rowText = [&](const std::vector<DrawnQuad>& quads, int k, float& right)
    {
        std::string text;
        right = 0.0f;
        for (const DrawnQuad& q : quads)
            if (q.character && q.quad.vertices[0].y > slot(k) - 10.0f &&
                q.quad.vertices[0].y < slot(k) + 6.0f)
            {
                text += char(q.character);
                // A glyph's quad is 8 wide within its advance of 10, so its right edge is the left
                // one plus 8. The caller's value is reset at each call and ends as the furthest
                // edge on that row.
                right = std::max(right, q.quad.vertices[0].x + 8.0f);
            }
        return text;
    };
    const std::vector<DrawnQuad> quads = paint();
    float right = 0.0f;
    // 150 units for the column, 10 a glyph: twelve characters and the dots fill it.
    EXPECT_EQ(rowText(quads, 1, right), "abcdefghijkl...");
    EXPECT_LE(right, 10.0f + 150.0f);
    EXPECT_EQ(rowText(quads, 2, right), "short");
    // The cell's text is not set again: the dots exist only in the painting, so turning the flag
    // off brings back the plain cut after sixteen glyphs, one more than fits.
    o.data.ellipsis = false;
    EXPECT_EQ(rowText(paint(), 1, right), "abcdefghijklmnop")
        << "without it the overflowing glyph ends the text";
}

TEST_F(ListBoxNode, ClearRowsScrollsToTheTopAtTheNextPaint)
{
    o.node.firstVisibleRow = 5;
    o.data.clearRows();
    for (int i = 0; i < 3; ++i)
        o.data.addTextCell(0, "again", 1, 1, 1, 1);
    // clearRows leaves the node's first row for later, so an update and then a paint must follow
    // before it is 0. The three new rows are added before that and do not stop the scroll to the
    // top.
    frame();
    paint();
    EXPECT_EQ(o.node.firstVisibleRow, 0);
}

TEST(Rectangle, FillsAtFourTenthsAndFramesAtTheChainAlpha)
{
    TestSystem system;
    MultiplyColorEffect half;
    half.color[3] = 0.5f;
    EffectChain chain;
    chain.effect = &half;
    Frame area{10, 20, 100, 50, 0};
    std::vector<std::vector<DrawnQuad>> drawings;
    for (float thickness : {1.0f, 5.0f})
    {
        KvRectangle rectangle;
        rectangle.thickness = thickness;
        // All drawings share one system, so the list is emptied for each thickness and its
        // contents copied out afterwards.
        system.drawn.clear();
        rectangle.paint(&system, nullptr, &area, nullptr, &chain);
        drawings.push_back(system.drawn);
    }
    ASSERT_EQ(drawings[0].size(), 5u);
    // The fill is 0.4 of the chain's alpha: 0.4 * 0.5 = 0.2. The four frame quads after it use the
    // chain's 0.5 unchanged.
    EXPECT_FLOAT_EQ(drawings[0][0].quad.vertices[0].a, 0.2f);
    // Vertex 2 is on the right side of the fill: 10 + 100 = 110.
    EXPECT_EQ(drawings[0][0].quad.vertices[2].x, 110.0f);
    for (std::size_t i = 1; i < 5; ++i)
    {
        EXPECT_FLOAT_EQ(drawings[0][i].quad.vertices[0].a, 0.5f);
        EXPECT_EQ(drawings[0][i].quad.vertices[0].r, 1.0f);
    }
    // A thickness of 5 must give the same number of quads with the same corners as a thickness of
    // 1, so the value has no effect on the geometry.
    ASSERT_EQ(drawings[1].size(), drawings[0].size());
    for (std::size_t i = 0; i < drawings[0].size(); ++i)
        for (int v = 0; v < 4; ++v)
        {
            EXPECT_EQ(drawings[1][i].quad.vertices[v].x, drawings[0][i].quad.vertices[v].x);
            EXPECT_EQ(drawings[1][i].quad.vertices[v].y, drawings[0][i].quad.vertices[v].y);
        }
}
} // namespace
