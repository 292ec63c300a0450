// Painting the game's list box on the headless device through the engine backend: a list of
// 1,000 rows in three columns showing ten, and a chat list of six lines whose column-1 texts
// (each with its eight outline copies) are captured once and replayed. Beside each, the same
// rows laid out glyph by glyph every frame by a plain loop. Each run reports the time of a
// frame and its draw calls ("draws").
#include "GuiBenchDevice.h"

#include "gui/backend/Tyr3System.h"
#include "gui/core/Effect.h"
#include "ui/nodes/KvListBoxData.h"
#include "ui/nodes/KvListBoxNodes.h"

#include "fx/QuadBatcher.h"

#include <benchmark/benchmark.h>

#include <string>

namespace
{
using namespace vesk::tyr3;
namespace quil = vesk::quil;
using kvbench::GuiBenchDevice;

constexpr float RowHeight = 16.0f;
const char* const ListFont = "DejaVuSans14.dif";

// One list to paint: its total rows, the row in the top slot, the height of its area and whether
// it is built as a chat list.
struct ListCase
{
    int rows;
    int firstRow;
    float height;
    bool chat;
};
// 1,000 rows and ten slots; six chat lines of long column-1 texts.
constexpr ListCase LongList{1000, 500, 200.0f, false};
constexpr ListCase ChatList{6, 0, 136.0f, true};

// Fills the list with one cell per row in columns 0, 1 and 2, so a single row index finds the
// cells of a whole row. The chat leaves column 0 blank and turns on the cached column-1 text.
quil::KvListBoxData* makeData(const ListCase& c)
{
    auto* data = new quil::KvListBoxData(c.chat ? "ChatMessages" : "Bench");
    if (c.chat)
    {
        data->addColumn(30);
        data->addColumn(600);
        data->cacheColumnOneText = true;
        data->textQuadParams.depthCompare = 6;
    }
    else
    {
        data->addColumn(200);
        data->addColumn(400);
    }
    for (int row = 0; row < c.rows; ++row)
    {
        const std::string n = std::to_string(row);
        data->addTextCell(0, c.chat ? "" : "Player " + n, 1, 1, 1, 1);
        data->addTextCell(1, c.chat ? "Player " + n + ": the bridge to the north is held, send the tanks" : n,
                          1, 1, 0, 1);
        data->addTextCell(2, n, 0, 1, 0, 1);
    }
    return data;
}

// The node's text of the visible slots drawn glyph by glyph, the chat's outline copies too.
void layOutRows(vesk::tyr3::menu::Tyr3System& gui, quil::KvListBoxData& data, const ListCase& c)
{
    quil::Font* font = gui.findFont(ListFont);
    // Three row heights are taken off, the rest is cut to whole rows and one is added: height 200
    // gives int(9.5) + 1 = 10 slots, height 136 gives int(5.5) + 1 = 6.
    const int slots = int((c.height - 3.0f * RowHeight) / RowHeight) + 1;
    // Nine is the text itself plus its eight outline copies; only column 1 is repeated.
    const int copies = c.chat ? 9 : 1;
    for (int column = 0; column < data.getColumnCount(); ++column)
        for (int k = 0; k < slots && c.firstRow + k < c.rows; ++k)
        {
            const quil::ListBoxCell* cell =
                quil::KvListBoxData::getColumnCell(data.getColumn(column), c.firstRow + k);
            for (int copy = 0; copy < (column == 1 ? copies : 1); ++copy)
            {
                // The copy number spreads over a 3 x 3 grid of one-unit steps: copy 5 lands 2 to
                // the right and 1 down.
                float pen = -390.0f + float(data.getColumn(column)->x) + float(copy % 3);
                const float baseline = -300.0f + 2.0f * RowHeight + float(k) * RowHeight + float(copy / 3);
                for (char ch : cell->text)
                {
                    quil::GlyphInfo glyph;
                    // A character without a glyph is skipped and does not move the pen.
                    if (!gui.getGlyph(u8(ch), font, &glyph)) continue;
                    // The left space is added before the quad is placed, the width and right space
                    // after it is drawn, so each glyph starts where the previous one ended.
                    pen += glyph.leftSpace;
                    quil::QuadRecord quad(
                        quil::Frame{pen, baseline - glyph.baselineOffset, glyph.width, glyph.height, 0.0f},
                        nullptr);
                    gui.drawGlyph(u8(ch), font, &quad);
                    pen += glyph.width + glyph.rightSpace;
                }
            }
        }
}

// Builds the device, the gui and the list, then times whole frames, painted either by the list
// node or by layOutRows. Both ways share the same data, font and frame steps, so the runs differ
// only in how the rows are drawn.
void paintList(benchmark::State& state, const ListCase& c, bool throughNode)
{
    GuiBenchDevice device("");
    if (!device.ready)
    {
        state.SkipWithError("no headless device");
        return;
    }
    vesk::tyr3::menu::Tyr3System gui(800.0f, 600.0f);
    gui.init();
    quil::KvListBoxData* data = makeData(c);
    gui.registerObject(data, "Bench");
    quil::KvNewListBoxNode node;
    node.data = data;
    // Node and data point at each other from here on; both links are cut again at the end.
    data->owner = &node;
    node.font = gui.findFont(ListFont);
    node.rowHeight = RowHeight;
    node.firstVisibleRow = c.firstRow;
    // The corner is minus half of the 800 x 600 gui size, and layOutRows starts its text from the
    // same corner, 10 units in.
    quil::Frame area{-400.0f, -300.0f, 760.0f, c.height, 0.0f};
    quil::InteractionState interaction;
    rend::IRenderer* renderer = rend::getRenderer();
    // One complete frame. Gui painting is nested inside the scene, so endPaint must come before
    // endScene, and present comes last.
    auto frame = [&]
    {
        renderer->beginScene();
        renderer->clear(rend::CF_Target | rend::CF_Depth, 0xFF000000u, 1.0f, 0);
        gui.beginPaint();
        if (throughNode)
        {
            node.update(&gui, &interaction, &area, 0.016f);
            node.paint(&gui, &interaction, &area, nullptr, nullptr);
        }
        else
            layOutRows(gui, *data, c);
        gui.endPaint();
        renderer->endScene();
        renderer->present();
    };
    // One frame runs ahead of the loop, so work done only on the first paint, such as capturing
    // chat texts, stays out of the time and the draw count.
    frame();
    // The batcher's counter is shared and keeps running, so the starting value is subtracted
    // later.
    const vesk::tyr3::u32 drawsBefore = fx::QuadBatcher::instance().getDrawCount();
    for (auto _ : state)
        frame();
    // Each iteration paints one frame, which makes this the average number of draws per frame.
    state.counters["draws"] =
        double(fx::QuadBatcher::instance().getDrawCount() - drawsBefore) / double(state.iterations());
    state.counters["rows shown"] = node.visibleRowCount;
    int captured = 0;
    // A textImage of -1 marks a cell without a captured image, so this counts the column-1 texts
    // that have one.
    for (const quil::ListBoxCell& cell : data->getColumn(1)->cells)
        captured += cell.textImage != -1 ? 1 : 0;
    state.counters["captured"] = captured;
    // The node is a local while the data is registered with the gui, so the links are cleared
    // before shutdown and before the node goes out of scope.
    node.data = nullptr;
    data->owner = nullptr;
    gui.shutdown();
}

void BM_ListBox_1000Rows(benchmark::State& state)
{
    // The list starts at row 500, so the ten slots show rows from the middle of the 1,000.
    paintList(state, LongList, true);
}
BENCHMARK(BM_ListBox_1000Rows)->Unit(benchmark::kMicrosecond);

void BM_ListBox_1000Rows_GlyphByGlyph(benchmark::State& state)
{
    paintList(state, LongList, false);
}
BENCHMARK(BM_ListBox_1000Rows_GlyphByGlyph)->Unit(benchmark::kMicrosecond);

void BM_ChatList_Captured(benchmark::State& state)
{
    paintList(state, ChatList, true);
}
BENCHMARK(BM_ChatList_Captured)->Unit(benchmark::kMicrosecond);

void BM_ChatList_GlyphByGlyph(benchmark::State& state)
{
    paintList(state, ChatList, false);
}
BENCHMARK(BM_ChatList_GlyphByGlyph)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
