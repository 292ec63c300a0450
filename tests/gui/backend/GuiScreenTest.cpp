// A compiled GUI file on the headless renderer: loaded from "menu/" as the start node, shown,
// and drawn in the 800 x 600 space, pixel for pixel with point sampling at 800 x 600 and
// scaled with linear filtering at 1024 x 768.
#include "GraphicsTestSupport.h"
#include "GuiScreenSupport.h"

#include "gui/backend/Tyr3System.h"
#include "gui/core/Effect.h"
#include "gui/core/Input.h"
#include "gui/core/Node.h"

#include "ENGINE/RendPCDX8/IRenderer.h"
#include "KVMainNewRend/ScreenShot.h"
#include "fx/GuiFontManager.h"

#include <algorithm>

namespace kvtest
{
namespace quil = vesk::quil;

// Notes the show records that reach it.
class ShowRecorderNode : public quil::Node
{
    QUIL_CLASS(ShowRecorderNode)

    bool handleInput(quil::System* owner, quil::Frame* frame, quil::InteractionState* state,
                     const quil::InputRecord* record) override
    {
        if (record->kind == quil::InputPreWaitShow || record->kind == quil::InputPreShow ||
            record->kind == quil::InputPostShow)
            seen().push_back(record->kind);
        // The record still goes to the base class, so noting it does not change how the node
        // handles it.
        return Node::handleInput(owner, frame, state, record);
    }
    static std::vector<int>& seen()
    {
        // Shared by all instances, because the loader creates the node and the test has no pointer
        // to it. SetUp clears it, or the records of the previous case would still be there.
        static std::vector<int> kinds;
        return kinds;
    }
};
QUIL_IMPLEMENT_CLASS(ShowRecorderNode, "kvtest::ShowRecorderNode", quil::Node,
                     quil::quilCreate<ShowRecorderNode>)
} // namespace kvtest

namespace
{
using namespace vesk::tyr3;
namespace quil = vesk::quil;

// The screen: a red panel in the top-left corner, a red and blue checker board of 2 x 2
// texels magnified 50 times, and the text "HI" in the default font.
const char* const ScreenSource = R"(
vesk::quil::TransformNode "Sample/Screen" {
    Width = 800
    Height = 600
    Transformed node = vesk::quil::TransformNode {
        Width = 64
        Height = 48
        Transformed node = vesk::quil::PictureNode {
            Picture = "Red.tga"
        }
        Next node = vesk::quil::TransformNode {
            X = 600
            Y = 400
            Width = 100
            Height = 100
            Transformed node = vesk::quil::PictureNode {
                Picture = "Checker.tga"
            }
            Next node = vesk::quil::TransformNode {
                X = 200
                Y = 250
                Width = 300
                Height = 50
                Transformed node = vesk::quil::TextNode {
                    String = kvtest::LabelData {
                        Text = "HI"
                    }
                    Style = vesk::quil::Style {
                        Font handle = "KV2031.font"
                    }
                }
                Next node = kvtest::ShowRecorderNode {
                }
            }
        }
    }
}
)";

constexpr u32 Red = 0xFFFF0000u, Blue = 0xFF0000FFu;

struct ScreenCase
{
    const char* name;
    unsigned width, height;
};

class GuiScreen : public graphicstest::RendererFixture, public testing::WithParamInterface<ScreenCase>
{
protected:
    void SetUp() override
    {
        RendererFixture::SetUp();
        // A failed ASSERT in the base SetUp only returns from that function, so the failure has to
        // be asked for here before the folder is used.
        if (HasFatalFailure()) return;
        kvtest::useSampleFonts(*folder);
        folder->write("Menu/Texture/Red.tga", kvtest::tgaPicture(4, 4, std::vector<u32>(16, Red)));
        // Row by row from the top: red, blue, then blue, red. The test relies on this order when
        // it expects red at the top left and blue at the top right.
        folder->write("Menu/Texture/Checker.tga", kvtest::tgaPicture(2, 2, {Red, Blue, Blue, Red}));
        std::string errors;
        // The source names one object, \"Sample/Screen\", and one file is expected for it.
        ASSERT_EQ(kvtest::writeCompiledScreen(*folder, ScreenSource, errors), 1u) << errors;
        kvtest::ShowRecorderNode::seen().clear();
    }
    void TearDown() override
    {
        // The GUI goes down while the renderer still exists; the base TearDown comes last. The
        // font language is set outside the fixture's objects, so it is reset as well.
        gui.shutdown();
        fx::setGuiFontLanguage("");
        RendererFixture::TearDown();
    }

    // The back buffer's colour at a point as 0xRRGGBB.
    u32 rgb(int x, int y) const
    {
        // Four bytes a pixel, blue first, rows without padding: at width 800 the point (1, 2)
        // starts at byte (2 * 800 + 1) * 4 = 6404.
        const u8* p = &screen.pixels[(std::size_t(y) * screen.width + std::size_t(x)) * 4];
        return (u32(p[2]) << 16) | (u32(p[1]) << 8) | p[0];
    }
    // Pixels of the box (screen pixels) that pass the test.
    template <class Test> int count(int left, int top, int right, int bottom, Test test) const
    {
        // Right and bottom are exclusive, so a box from 0 to 63 covers 63 columns.
        int n = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                n += test(rgb(x, y)) ? 1 : 0;
        return n;
    }

    menu::Tyr3System gui{800.0f, 600.0f};
    kv::ScreenPicture screen;
};

bool mostlyRed(u32 c)
{
    // The limits leave room for filtering: a texel slightly blended with its neighbour still
    // counts, an even blend of about 127 and 127 does not.
    return (c >> 16) > 200 && (c & 0xFF) < 40;
}
bool mostlyBlue(u32 c)
{
    return (c & 0xFF) > 200 && (c >> 16) < 40;
}
bool pureRed(u32 c)
{
    return c == 0xFF0000u;
}
bool pureBlue(u32 c)
{
    return c == 0x0000FFu;
}
// Neither colour alone: a blend of the two texels.
bool mixed(u32 c)
{
    return (c >> 16) > 40 && (c & 0xFF) > 40;
}
bool ink(u32 c)
{
    // All three channels must be bright. The panel and the checker board have no green, so neither
    // they nor their blends count as ink.
    return (c >> 16) > 100 && ((c >> 8) & 0xFF) > 100 && (c & 0xFF) > 100;
}
} // namespace

TEST_P(GuiScreen, CompiledFileLoadsShowsAndDrawsWhereItPutsItsNodes)
{
    const ScreenCase& c = GetParam();
    // The renderer is stopped first so that start() can bring it up with the back buffer size of
    // this case.
    rend::getRenderer()->shutdown();
    ASSERT_TRUE(start(c.width, c.height));
    ASSERT_TRUE(side->createTextureHandlers());

    ASSERT_TRUE(gui.init());
    // Only the size in pixels changes here; the GUI space stays 800 x 600, which the check of the
    // frame's width below confirms.
    gui.setScreenSize(float(c.width), float(c.height));
    ASSERT_TRUE(gui.loadFile("Sample/Screen", nullptr));
    ASSERT_NE(gui.getStartNode(), nullptr);
    EXPECT_EQ(kvtest::ShowRecorderNode::seen(),
              (std::vector<int>{quil::InputPreWaitShow, quil::InputPreShow, quil::InputPostShow}));
    EXPECT_EQ(gui.getFrame()->width, 800.0f);

    rend::IRenderer* renderer = rend::getRenderer();
    renderer->beginScene();
    // Cleared to black, so every other colour found later was painted by the GUI.
    renderer->clear(rend::CF_Target | rend::CF_Depth, 0xFF000000u, 1.0f, 0);
    gui.paint();
    renderer->endScene();
    ASSERT_TRUE(kv::readBackBuffer(screen));
    ASSERT_EQ(screen.width, c.width);

    // GUI units to pixels: (-400, -300) is the top-left corner, y grows downwards.
    const float scale = float(c.width) / 800.0f;
    // Truncates to whole pixels. At 1024 the scale is 1.28, so 64 units are 81.92 pixels and give
    // 81; the boxes below leave a margin of a pixel or more for such cut edges.
    auto px = [&](float units) { return int(units * scale); };
    EXPECT_EQ(rgb(0, 0), 0xFF0000u) << "the panel's corner at (-400, -300)";
    EXPECT_EQ(count(0, 0, px(64) - 1, px(48) - 1, pureRed), (px(64) - 1) * (px(48) - 1));
    EXPECT_EQ(count(px(64) + 1, 0, px(64) + 20, px(48), pureRed), 0) << "right of the panel";
    EXPECT_EQ(count(0, px(48) + 1, px(64), px(48) + 20, pureRed), 0) << "below the panel";
    EXPECT_EQ(rgb(1, int(c.height) - 2), 0u) << "nothing in the bottom-left corner";

    // Two pixels are left out on every side to keep the picture's border out of the counts. At 800
    // x 600 this leaves 602 to 698 by 402 to 498, an area of 96 * 96 = 9216.
    const int left = px(600) + 2, top = px(400) + 2, right = px(700) - 2, bottom = px(500) - 2;
    const int area = (right - left) * (bottom - top);
    const int red = count(left, top, right, bottom, mostlyRed),
              blue = count(left, top, right, bottom, mostlyBlue);
    EXPECT_GT(red, area / 16);
    EXPECT_GT(blue, area / 16);
    EXPECT_TRUE(mostlyRed(rgb(left + 2, top + 2))) << "the first texel is top left";
    EXPECT_TRUE(mostlyBlue(rgb(right - 2, top + 2)));
    // With point sampling the two pure colours must add up to the whole area; with filtering at
    // least a twentieth of it must be blended.
    if (c.width == 800)
        EXPECT_EQ(count(left, top, right, bottom, pureRed) + count(left, top, right, bottom, pureBlue), area)
            << "point sampling: every pixel is one texel";
    else
        EXPECT_GT(count(left, top, right, bottom, mixed), area / 20) << "linear filtering blends the texels";

    // Each glyph has pixels in its cell on the first line of the text's frame, and there are
    // none anywhere else around it.
    const float lineHeight = gui.getFontHeight(nullptr);
    // The bounds start inside out, left at 800 and right at 0, so the first glyph's min and max
    // replace them.
    float pen = 200.0f, textLeft = 800.0f, textTop = 600.0f, textRight = 0.0f, textBottom = 0.0f;
    for (char character : {'H', 'I'})
    {
        quil::GlyphInfo g;
        ASSERT_TRUE(gui.getGlyph(character, nullptr, &g));
        // The baseline lies one line height below the frame's top at 250, and the glyph's top lies
        // baselineOffset above that baseline.
        const float x = pen + g.leftSpace, y = 250.0f + lineHeight - g.baselineOffset;
        EXPECT_GE(count(px(x), px(y), px(x + g.width) + 1, px(y + g.height) + 1, ink), 5)
            << "the pixels of '" << character << "'";
        textLeft = std::min(textLeft, x);
        textTop = std::min(textTop, y);
        textRight = std::max(textRight, x + g.width);
        textBottom = std::max(textBottom, y + g.height);
        pen = x + g.width + g.rightSpace;
    }
    // The band from 100 to 400 lies between the panel and the checker board and spans the full
    // width. Equal counts mean that all its ink is inside the glyphs' box, which is widened a
    // little for truncation and filtering.
    EXPECT_EQ(count(0, px(100), int(c.width), px(400), ink),
              count(px(textLeft) - 1, px(textTop) - 1, px(textRight) + 2, px(textBottom) + 2, ink))
        << "ink outside the glyphs' cells";
}

// The case names become part of the test names, where GoogleTest accepts only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Screens, GuiScreen,
                         testing::Values(ScreenCase{"PointSampledAt800x600", 800, 600},
                                         ScreenCase{"LinearFilteredAt1024x768", 1024, 768}),
                         [](const auto& info) { return std::string(info.param.name); });
