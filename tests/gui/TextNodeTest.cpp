// Text nodes and the aligned styles: where each glyph lands, in which order, and when
// nothing is drawn. The test System's glyphs advance 10 (1 + 8 + 1), lines are 14 high and
// the baseline sits 10 below a glyph's top.
#include "GuiFixture.h"
#include "GuiTestSupport.h"

#include "gui/classes/TextNodes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vesk::quil;
using namespace guitest;

namespace
{
class TextNodes : public GuiFixture
{
protected:
    // Each drawn glyph as "c@left,top".
    std::vector<std::string> glyphs()
    {
        std::vector<std::string> out;
        for (const DrawnQuad& d : system.drawn)
            out.push_back(std::string(1, char(d.character)) + "@" +
                          std::to_string(int(d.quad.vertices[0].x)) + "," +
                          std::to_string(int(d.quad.vertices[0].y)));
        return out;
    }
    void paint(Style& style, const char* text, Frame frame)
    {
        data.text = text;
        style.paintData(&system, &data, 0, &frame, nullptr, nullptr);
    }
    TextTestData data;
};
} // namespace

TEST_F(TextNodes, RightAlignedEndsFlushWithTheRightEdge)
{
    RightAlignedStyle style;
    paint(style, "ab", {0.0f, 0.0f, 200.0f, 100.0f, 0.0f});
    EXPECT_EQ(glyphs(), (std::vector<std::string>{"b@191,4", "a@181,4"}));
}

// A carriage return brings the pen back to the right edge; a line feed only moves it down.
TEST_F(TextNodes, RightAlignedPutsTheLastLineOnTop)
{
    RightAlignedStyle style;
    paint(style, "one\r\ntwo", {0.0f, 0.0f, 200.0f, 100.0f, 0.0f});
    EXPECT_EQ(glyphs(), (std::vector<std::string>{"o@191,4", "w@181,4", "t@171,4", "e@191,18", "n@181,18",
                                                  "o@171,18"}));
}

TEST_F(TextNodes, RightAlignedWrapsEarlierCharactersDownAndStopsAtTheBottom)
{
    RightAlignedStyle style;
    // The glyph that passes the left edge is still drawn there; the next one starts the new line.
    paint(style, "abcdefg", {0.0f, 0.0f, 25.0f, 30.0f, 0.0f});
    EXPECT_EQ(glyphs(),
              (std::vector<std::string>{"g@16,4", "f@6,4", "e@-4,4", "d@16,18", "c@6,18", "b@-4,18"}));
}

TEST_F(TextNodes, CenterAlignedCentresEachLineAndGoesOnBelowTheFrame)
{
    CenterAlignedStyle style;
    paint(style, "abcd\nef\r\ng", {0.0f, 0.0f, 100.0f, 10.0f, 0.0f});
    EXPECT_EQ(glyphs(), (std::vector<std::string>{"a@31,4", "b@41,4", "c@51,4", "d@61,4", "e@41,18",
                                                  "f@51,18", "g@46,32"}));
}

struct SilentCase
{
    const char* name;
    const char* text;
    bool withStyle;
};

class SilentText : public TextNodes, public testing::WithParamInterface<SilentCase>
{
};

TEST_P(SilentText, DrawsNothing)
{
    TextNode node;
    data.text = GetParam().text;
    node.string = &data;
    RightAlignedStyle style;
    if (GetParam().withStyle) node.style = &style;
    Frame frame{0.0f, 0.0f, 100.0f, 100.0f, 0.0f};
    node.paint(&system, nullptr, &frame, nullptr, nullptr);
    EXPECT_TRUE(system.drawn.empty());
    node.string = nullptr;
    node.style = nullptr;
}

INSTANTIATE_TEST_SUITE_P(Cases, SilentText,
                         testing::Values(SilentCase{"EmptyText", "", true},
                                         SilentCase{"NoStyle", "abc", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TextNodes, TextNodeDrawsThroughItsStyle)
{
    TextNode node;
    data.text = "ab";
    node.string = &data;
    CenterAlignedStyle style;
    node.style = &style;
    Frame frame{0.0f, 0.0f, 100.0f, 100.0f, 0.0f};
    node.paint(&system, nullptr, &frame, nullptr, nullptr);
    EXPECT_EQ(glyphs(), (std::vector<std::string>{"a@41,4", "b@51,4"}));
    node.string = nullptr;
    node.style = nullptr;
}
