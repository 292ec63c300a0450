/*
 * Checks the way from text to drawn quads. A style places one quad per glyph inside a frame, the
 * effect chain passes it from the innermost entry outwards, and TestSystem records what arrives in
 * its drawn list, where the tests read positions and characters. Further tests take single steps
 * on their own: snapping to font pixels, rotating and blending quads, naming blend factors, and
 * writing and reading values through streams.
 */
#include "GuiFixture.h"

#include "gui/core/Style.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vesk::quil;
using namespace guitest;

namespace
{
class Painting : public GuiFixture
{
protected:
    // Spans x from -50 to 50 and y from -20 to 20; the positions expected below are worked out
    // from these edges.
    Frame frame{-50.0f, -20.0f, 100.0f, 40.0f, 0.5f};
};
} // namespace

TEST_F(Painting, ChainWithoutEffectsDrawsTheQuadAsBuilt)
{
    // Two linked entries, neither with an effect: the walk has to pass both and still end in one
    // draw.
    EffectChain top;
    EffectChain empty;
    empty.next = &top;
    QuadRecord quad(frame, nullptr);
    ASSERT_TRUE(EffectChain::paintQuad(&empty, &system, nullptr, &quad));
    ASSERT_EQ(system.drawn.size(), 1u);
    const QuadRecord& drawn = system.drawn[0].quad;
    EXPECT_EQ(drawn.blending, 1);
    // The blendFactorName test below gives the names of these two: 7 is source alpha, 8 is one
    // minus source alpha.
    EXPECT_EQ(drawn.sourceBlend, 7);
    EXPECT_EQ(drawn.destBlend, 8);
    EXPECT_EQ(drawn.alphaCompare, -1);
    EXPECT_EQ(drawn.depthCompare, -1);
    // The corners run around the frame, starting at its x and y: first along the width, then along
    // the height, then back.
    const float xs[4] = {-50.0f, 50.0f, 50.0f, -50.0f};
    const float ys[4] = {-20.0f, -20.0f, 20.0f, 20.0f};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(drawn.vertices[i].x, xs[i]);
        EXPECT_EQ(drawn.vertices[i].y, ys[i]);
        EXPECT_EQ(drawn.vertices[i].z, 0.5f);
        EXPECT_EQ(drawn.vertices[i].r + drawn.vertices[i].g + drawn.vertices[i].b + drawn.vertices[i].a,
                  4.0f);
    }
}

TEST_F(Painting, InnerEffectAppliesBeforeTheOuterOne)
{
    ShiftTestEffect outer;
    outer.tag = 1;
    outer.shift = 100.0f;
    ShiftTestEffect inner;
    inner.tag = 2;
    inner.shift = 1.0f;
    EffectChain top;
    EffectChain outerEntry;
    outerEntry.next = &top;
    outerEntry.effect = &outer;
    // An entry without effect between the two others must be stepped over without ending the walk.
    EffectChain gap;
    gap.next = &outerEntry;
    EffectChain innerEntry;
    innerEntry.next = &gap;
    innerEntry.effect = &inner;
    QuadRecord quad(frame, nullptr);
    ASSERT_TRUE(EffectChain::paintQuad(&innerEntry, &system, nullptr, &quad));
    EXPECT_EQ(journal(), (std::vector<std::string>{"effect 2", "effect 1"}));
    ASSERT_EQ(system.drawn.size(), 1u) << "the System draws once";
    // -50 + 1 from the inner effect + 100 from the outer one.
    EXPECT_EQ(system.drawn[0].quad.vertices[0].x, 51.0f);
    journal().clear();
    // Glyphs take the same route through the chain, but call the effects' glyph method, as the
    // different journal text shows.
    ASSERT_TRUE(EffectChain::paintGlyph(&innerEntry, &system, 'A', nullptr, 0, &quad));
    EXPECT_EQ(journal(), (std::vector<std::string>{"glyph effect 2", "glyph effect 1"}));
    EXPECT_EQ(system.drawn.back().character, 'A');
}

TEST_F(Painting, CarriageReturnDrawsOverTheLineStart)
{
    TextTestData text;
    text.text = "AB\rC";
    EffectChain top;
    ASSERT_TRUE(paintText(nullptr, &system, &text, 0, &frame, nullptr, &top));
    // Four characters give three draws: the carriage return only moves the pen.
    ASSERT_EQ(system.drawn.size(), 3u);
    const QuadRecord& a = system.drawn[0].quad;
    const QuadRecord& c = system.drawn[2].quad;
    EXPECT_EQ(system.drawn[2].character, 'C');
    EXPECT_EQ(c.vertices[0].x, a.vertices[0].x);
    EXPECT_EQ(c.vertices[0].y, a.vertices[0].y);
    // Pen: x = -50 + left space 1; baseline y = -20 + line height 14, less baseline offset 10.
    EXPECT_EQ(a.vertices[0].x, -49.0f);
    EXPECT_EQ(a.vertices[0].y, -16.0f);
    // The glyph quad is 8 wide and 12 high: -49 + 8 = -41 and -16 + 12 = -4.
    EXPECT_EQ(a.vertices[2].x, -41.0f);
    EXPECT_EQ(a.vertices[2].y, -4.0f);
    EXPECT_EQ(system.drawn[1].quad.vertices[0].x, -39.0f) << "advance 1 + 8 + 1";
}

// With a line height of 14 the baselines lie at -6, 8 and 22. The bottom edge is at 20, so C and D
// are left out, yet the call still answers true. B sits at 8 - 10 = -2.
TEST_F(Painting, LineFeedKeepsTheColumnAndTheBottomCutsTheText)
{
    TextTestData text;
    text.text = "A\nB\nC\nD";
    EffectChain top;
    ASSERT_TRUE(paintText(nullptr, &system, &text, 0, &frame, nullptr, &top));
    ASSERT_EQ(system.drawn.size(), 2u) << "the third line's baseline is not above the bottom";
    EXPECT_EQ(system.drawn[1].quad.vertices[0].x, -39.0f) << "B continues after A, one line down";
    EXPECT_EQ(system.drawn[1].quad.vertices[0].y, -2.0f);
}

TEST_F(Painting, TextBreaksAtTheRightEdge)
{
    TextTestData text;
    text.text = "ABCDEFGHIJKL"; // ten glyphs of 10 fill the 100 wide frame
    EffectChain top;
    ASSERT_TRUE(paintText(nullptr, &system, &text, 0, &frame, nullptr, &top));
    ASSERT_EQ(system.drawn.size(), 12u);
    // K, the eleventh letter, starts the second line at the left edge plus the left space of 1.
    EXPECT_EQ(system.drawn[10].quad.vertices[0].x, -49.0f);
    EXPECT_EQ(system.drawn[10].quad.vertices[0].y, -2.0f);
}

TEST_F(Painting, MissingGlyphStopsTheText)
{
    // Refuses '#' before the base class is called, so the failed glyph is not recorded as drawn
    // either.
    struct NoDraw : TestSystem
    {
        bool drawGlyph(int character, Font* font, QuadRecord* quad) override
        {
            return character != '#' && TestSystem::drawGlyph(character, font, quad);
        }
    } noDraw;
    // This system is separate from the fixture's, so the test has to initialise it itself.
    ASSERT_TRUE(noDraw.init());
    TextTestData text;
    text.text = "A#B";
    EffectChain top;
    EXPECT_FALSE(paintText(nullptr, &noDraw, &text, 0, &frame, nullptr, &top));
    EXPECT_EQ(noDraw.drawn.size(), 1u);
    Style* style = noDraw.getDefaultStyle();
    // Unlike painting, measuring goes on behind the missing glyph: 10 for A, 0 for '#', 10 for B.
    EXPECT_EQ(style->measureData(&noDraw, &text, 0), 20.0f) << "a glyph that is missing counts as zero";
    EXPECT_EQ(style->measureString(&noDraw, "AB#"), 20.0f);
    EXPECT_EQ(style->measureString(&noDraw, nullptr), 0.0f);
    EXPECT_EQ(style->measureData(&noDraw, nullptr, 0), 0.0f);
    // Null data makes painting fail, whereas measuring it above gives a width of 0.
    EXPECT_FALSE(paintText(style, &noDraw, nullptr, 0, &frame, nullptr, &top));
}

// The return takes no room, so B follows A directly at -39. The line feed is drawn as a space at
// -29, which puts C at -19 on the same line.
TEST_F(Painting, SingleLineStyleSkipsReturnsAndDrawsLineFeedsAsSpaces)
{
    SingleLineStyle style;
    TextTestData text;
    text.text = "A\rB\nC";
    EffectChain top;
    ASSERT_TRUE(style.paintData(&system, &text, 0, &frame, nullptr, &top));
    ASSERT_EQ(system.drawn.size(), 4u);
    EXPECT_EQ(system.drawn[1].character, 'B');
    EXPECT_EQ(system.drawn[1].quad.vertices[0].x, -39.0f);
    EXPECT_EQ(system.drawn[2].character, ' ');
    EXPECT_EQ(system.drawn[3].quad.vertices[0].x, -19.0f);
    EXPECT_EQ(system.drawn[3].quad.vertices[0].y, -16.0f);
}

struct SnapCase
{
    float scale;
    float x;
    float expected;
};

class PixelSnap : public testing::TestWithParam<SnapCase>
{
};

// With scale 2 the steps are half units: 10.3 * 2 = 20.6 rounds to 21, giving 10.5, and 10.25 * 2
// = 20.5 rounds up to 10.5 as well. With scale 1 nothing is rounded, so 10.3 stays.
TEST_P(PixelSnap, RoundsToTheFontsPixelSteps)
{
    const SnapCase& c = GetParam();
    TestSystem system;
    system.fontPixelScale = c.scale;
    Style style;
    style.setFont(&system, system.findFont("Trebuchet MS11.dif"));
    GlyphInfo glyph;
    glyph.baselineOffset = 3.0f;
    // The call changes x in place, while the snapped y is returned only in out[1], less the
    // glyph's baseline offset: 20.0 - 3 = 17 for scale 2.
    float x = c.x;
    float y = 20.2f;
    float out[2];
    style.snapToPixels(out, &glyph, &x, &y);
    EXPECT_FLOAT_EQ(out[0], c.expected);
    EXPECT_FLOAT_EQ(x, c.expected);
    EXPECT_FLOAT_EQ(y, 20.2f) << "y is left as it was";
    EXPECT_FLOAT_EQ(out[1], (c.scale == 2.0f ? 20.0f : 20.2f) - 3.0f);
}

INSTANTIATE_TEST_SUITE_P(Cases, PixelSnap,
                         testing::Values(SnapCase{2.0f, 10.3f, 10.5f}, SnapCase{2.0f, 10.1f, 10.0f},
                                         SnapCase{2.0f, 10.25f, 10.5f}, SnapCase{1.0f, 10.3f, 10.3f}));

TEST(StylePrepare, OnlyADifFontCarriesAPixelScale)
{
    TestSystem system;
    system.fontPixelScale = 2.0f;
    Style style;
    style.setFont(&system, system.findFont("KV2031.font"));
    // The system offers a scale of 2, but this font's name does not end in .dif, so the style
    // stays at 1.
    EXPECT_EQ(style.getPixelScale(), 1.0f);
    style.setFont(&system, system.findFont("standard6.dif"));
    EXPECT_EQ(style.getPixelScale(), 2.0f);
    int x = 10;
    int y = 7;
    style.snapToPixelsInt(&x, &y);
    // Whole numbers already lie on the half-unit steps of scale 2, so they come back unchanged.
    EXPECT_EQ(x, 10);
    EXPECT_EQ(y, 7);
}

TEST(QuadHelpers, CentreRotationAndBlend)
{
    Frame frame{0.0f, 0.0f, 4.0f, 2.0f, 0.0f};
    QuadRecord quad(frame, nullptr);
    float centre[3];
    getCenter(&quad, centre);
    EXPECT_EQ(centre[0], 2.0f);
    EXPECT_EQ(centre[1], 1.0f);
    rotate(&quad, centre, 3.14159265f / 2.0f);
    // dx = -2, dy = -1: x = 2 + dx cos + dy sin = 1; y = 1 + dy cos - dx sin = 3.
    EXPECT_NEAR(quad.vertices[0].x, 1.0f, 1e-5f);
    EXPECT_NEAR(quad.vertices[0].y, 3.0f, 1e-5f);
    QuadVertex a;
    QuadVertex b;
    b.x = 10.0f;
    b.a = 0.0f;
    QuadVertex out;
    // A quarter of the way from a to b: x = 0 + 0.25 * 10, and alpha = 1 + 0.25 * (0 - 1), as a
    // new vertex starts with alpha 1.
    lerp(&out, a, b, 0.25f);
    EXPECT_EQ(out.x, 2.5f);
    EXPECT_EQ(out.a, 0.75f);
}

TEST(BlendFactors, NamedFromZeroToEleven)
{
    // Zero has a text of its own, so a null check finds only numbers outside 0 to 11.
    EXPECT_STREQ(blendFactorName(0), "ERROR");
    EXPECT_STREQ(blendFactorName(7), "Source alpha");
    EXPECT_STREQ(blendFactorName(8), "One minus source alpha");
    EXPECT_STREQ(blendFactorName(11), "Source alpha saturate");
    EXPECT_EQ(blendFactorName(12), nullptr);
    EXPECT_EQ(blendFactorName(-1), nullptr);
}

TEST(ValueDescriptions, ColourPairAndRectangleRoundTrip)
{
    float colour[4] = {0.1f, 0.2f, 0.3f, 0.4f};
    float pair[2] = {5.0f, 6.0f};
    float rect[4] = {1.0f, 2.0f, 3.0f, 4.0f};
    MemoryOStream out(64);
    ASSERT_TRUE(describeColor(&out, colour));
    ASSERT_TRUE(describePair(&out, pair, "Min", "Max"));
    ASSERT_TRUE(describeRect(&out, rect));
    // Ten floats of four bytes each: the names "Min" and "Max" take no room in the stream. With
    // nothing to mark the values, they must be read back in the order they were written.
    EXPECT_EQ(out.tell(), 40u);
    MemoryIStream in(out.data(), out.tell());
    float colour2[4];
    float pair2[2];
    float rect2[4];
    ASSERT_TRUE(describeColor(&in, colour2));
    ASSERT_TRUE(describePair(&in, pair2, "Min", "Max"));
    ASSERT_TRUE(describeRect(&in, rect2));
    // Exact comparison is fine here, as the floats are stored and restored without conversion.
    EXPECT_EQ(colour2[2], 0.3f);
    EXPECT_EQ(pair2[1], 6.0f);
    EXPECT_EQ(rect2[3], 4.0f);
}
