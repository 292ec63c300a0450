// Painting a GUI screen of 200 pictures and 2,000 glyphs per frame on the headless device
// through the engine backend, beside the same quads handed to the quad batcher one draw
// each. Each run reports the time of a frame and its draw calls ("draws").
#include "AppTestSupport.h"
#include "GraphicsTestSupport.h"
#include "GuiBenchDevice.h"
#include "GuiScreenSupport.h"

#include "gui/backend/Tyr3System.h"

#include "ENGINE/RendPCDX8/IRenderer.h"
#include "ENGINE/RendPCDX8/ManagerInterfaces.h"
#include "KVMainNewRend/AppGraphics.h"
#include "KVMainNewRend/GraphicsSide.h"
#include "KVMainNewRend/Setup.h"
#include "fx/GuiFontManager.h"
#include "fx/QuadBatcher.h"
#include "support/TestPaths.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{
using namespace vesk::tyr3;
namespace quil = vesk::quil;
using kvbench::GuiBenchDevice;

constexpr int Rows = 20, PicturesPerRow = 10, GlyphsPerRow = 100;

// Twenty rows, each ten pictures (of one of two textures) and a line of 100 glyphs; each
// row is a transform of its own, so that no chain of records nests too deep.
std::string screenSource()
{
    std::string line(GlyphsPerRow, 'x');
    for (int i = 0; i < GlyphsPerRow; ++i)
        line[std::size_t(i)] = char('A' + i % 26);
    // A chain of siblings: each after the first is the "Next node" of the one before.
    auto chain = [](const std::vector<std::string>& nodes)
    {
        std::string text, close;
        for (std::size_t i = 0; i < nodes.size(); ++i)
        {
            text += (i ? " Next node = " : " Transformed node = ") + nodes[i];
            close += "}\n";
        }
        return text + close;
    };
    std::vector<std::string> rows;
    for (int row = 0; row < Rows; ++row)
    {
        std::vector<std::string> items;
        for (int p = 0; p < PicturesPerRow; ++p)
            items.push_back(
                "vesk::quil::TransformNode {\n X = " + std::to_string(p * 24) +
                "\n Width = 20\n Height = 20\n Transformed node = vesk::quil::PictureNode {\n Picture = \"" +
                (row % 2 ? "B.tga" : "A.tga") + "\"\n }\n");
        items.push_back(
            "vesk::quil::TransformNode {\n Width = 800\n Height = 30\n"
            " Transformed node = vesk::quil::TextNode {\n String = kvtest::LabelData {\n Text = \"" +
            line + "\"\n }\n Style = vesk::quil::SingleLineStyle {\n }\n }\n");
        rows.push_back("vesk::quil::TransformNode {\n Y = " + std::to_string(row * 30) +
                       "\n Width = 800\n Height = 30\n" + chain(items));
    }
    return "vesk::quil::TransformNode \"Bench/Screen\" {\n Width = 800\n Height = 600\n" + chain(rows) +
           "}\n";
}

// The same System with every quad drawn on its own.
class OneDrawEachSystem final : public menu::Tyr3System
{
public:
    OneDrawEachSystem() : Tyr3System(800.0f, 600.0f) {}
    bool drawPicture(quil::Picture* picture, quil::QuadRecord* quad) override
    {
        bool drawn = Tyr3System::drawPicture(picture, quad);
        fx::QuadBatcher::instance().flush();
        return drawn;
    }
    bool drawGlyph(int character, quil::Font* font, quil::QuadRecord* quad) override
    {
        bool drawn = Tyr3System::drawGlyph(character, font, quad);
        fx::QuadBatcher::instance().flush();
        return drawn;
    }
};

void paintFrames(benchmark::State& state, menu::Tyr3System& gui)
{
    GuiBenchDevice device(screenSource());
    if (!device.ready)
    {
        state.SkipWithError(("no headless device or screen: " + device.errors).c_str());
        return;
    }
    gui.init();
    if (!gui.loadFile("Bench/Screen", nullptr))
    {
        state.SkipWithError("the screen did not load");
        gui.shutdown();
        return;
    }
    rend::IRenderer* renderer = rend::getRenderer();
    auto frame = [&]
    {
        renderer->beginScene();
        renderer->clear(rend::CF_Target | rend::CF_Depth, 0xFF000000u, 1.0f, 0);
        gui.paint();
        renderer->endScene();
        renderer->present();
    };
    frame(); // the first frame loads the textures and builds the device's programs
    const u32 drawsBefore = fx::QuadBatcher::instance().getDrawCount();
    for (auto _ : state)
        frame();
    const double frames = double(state.iterations());
    state.counters["draws"] = double(fx::QuadBatcher::instance().getDrawCount() - drawsBefore) / frames;
    state.counters["pictures"] = Rows * PicturesPerRow;
    state.counters["glyphs"] = Rows * GlyphsPerRow;
    gui.shutdown();
}

void BM_GuiScreen_Tyr3System(benchmark::State& state)
{
    menu::Tyr3System gui(800.0f, 600.0f);
    paintFrames(state, gui);
}
BENCHMARK(BM_GuiScreen_Tyr3System)->Unit(benchmark::kMillisecond);

void BM_GuiScreen_OneDrawPerQuad(benchmark::State& state)
{
    OneDrawEachSystem gui;
    paintFrames(state, gui);
}
BENCHMARK(BM_GuiScreen_OneDrawPerQuad)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
