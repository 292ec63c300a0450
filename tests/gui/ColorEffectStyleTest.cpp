// Rotate, colour and fade effects changing the quads that pass them, and the size and row
// distance styles placing glyphs (the test System's glyphs: left space 1, width 8, right
// space 1, height 12, baseline offset 10; line height 14).
#include "GuiFixture.h"
#include "MadeData.h"

#include "gui/classes/ColorEffects.h"
#include "gui/classes/SizeStyles.h"
#include "gui/classes/ValueData.h"

#include <cmath>
#include <string>
#include <vector>

using namespace vesk::quil;
using namespace guitest;

namespace
{
// Sends one quad through a single effect and returns what reached the test system, so the tests
// can look at corners and colours directly.
class EffectTest : public GuiFixture
{
protected:
    // A 10 x 20 quad at (0, 0) in the given colour through the effect at the level.
    QuadRecord paintThrough(Effect* effect, float level, const QuadVertex& color = {}, bool glyph = true)
    {
        Frame box{0.0f, 0.0f, 10.0f, 20.0f, 0.5f};
        QuadRecord quad(box, nullptr);
        // Only the colour is taken from the argument. Position and depth stay those of the box, so
        // the first three numbers of a colour vertex have no influence.
        for (QuadVertex& v : quad.vertices)
        {
            v.r = color.r;
            v.g = color.g;
            v.b = color.b;
            v.a = color.a;
        }
        // The entry is the only one in its chain, so what the effect passes on goes straight to
        // the system.
        EffectChain entry;
        entry.effect = effect;
        entry.effectLevel = level;
        system.drawn.clear();
        // Glyphs and plain quads enter the chain by separate functions, and an effect has to treat
        // both alike.
        bool ok = glyph ? EffectChain::paintGlyph(&entry, &system, 'A', nullptr, 0, &quad)
                        : EffectChain::paintQuad(&entry, &system, nullptr, &quad);
        EXPECT_TRUE(ok);
        EXPECT_EQ(system.drawn.size(), 1u);
        // An empty record is returned when nothing was drawn, as back() must not be called on an
        // empty vector. The failed checks above already report it.
        return system.drawn.empty() ? QuadRecord{} : system.drawn.back().quad;
    }
    static std::vector<float> rgba(const QuadVertex& v) { return {v.r, v.g, v.b, v.a}; }
    static std::vector<float> xy(const QuadVertex& v) { return {v.x, v.y}; }
};

// The tolerance absorbs the rounded angles: 1.5708 is not exactly a quarter turn. The sizes are
// compared first because the loop indexes both vectors.
void expectNear(const std::vector<float>& got, const std::vector<float>& want)
{
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i)
        EXPECT_NEAR(got[i], want[i], 1e-3f) << i;
}
} // namespace

TEST_F(EffectTest, ColourEffectsSetOrMultiplyEveryCorner)
{
    ColorEffect set(1.0f, 0.0f, 0.0f, 0.5f);
    MultiplyColorEffect multiply;
    // Both effects carry the same colour, so any difference comes from how they apply it. On black
    // with alpha 1, setting gives (1, 0, 0, 0.5) and multiplying gives (0, 0, 0, 0.5). On the
    // default white they agree.
    std::copy(set.color, set.color + 4, multiply.color);
    const QuadVertex black{0, 0, 0, 0.0f, 0.0f, 0.0f, 1.0f};
    for (bool glyph : {true, false})
    {
        QuadRecord q = paintThrough(&set, 1.0f, black, glyph);
        for (const QuadVertex& v : q.vertices)
            EXPECT_EQ(rgba(v), (std::vector<float>{1, 0, 0, 0.5f}));
        q = paintThrough(&multiply, 1.0f, {}, glyph);
        for (const QuadVertex& v : q.vertices)
            EXPECT_EQ(rgba(v), (std::vector<float>{1, 0, 0, 0.5f}));
        q = paintThrough(&multiply, 1.0f, black, glyph);
        for (const QuadVertex& v : q.vertices)
            EXPECT_EQ(rgba(v), (std::vector<float>{0, 0, 0, 0.5f}));
    }
    // Opaque white is the default, which leaves a quad unchanged when multiplied.
    ColorEffect byClass;
    EXPECT_EQ(std::vector<float>(byClass.color, byClass.color + 4), (std::vector<float>{1, 1, 1, 1}));
}

TEST_F(EffectTest, AlphaFadeScalesByTheEffectLevel)
{
    // The level scales the alpha alone: 1 x 0.25 = 0.25, while at level 1 the given 0.8 and the
    // colours come through as they were.
    AlphaFadeEffect fade;
    QuadRecord q = paintThrough(&fade, 0.25f);
    for (const QuadVertex& v : q.vertices)
        EXPECT_EQ(rgba(v), (std::vector<float>{1, 1, 1, 0.25f}));
    q = paintThrough(&fade, 1.0f, {0, 0, 0, 0.2f, 0.4f, 0.6f, 0.8f});
    EXPECT_EQ(rgba(q.vertices[2]), (std::vector<float>{0.2f, 0.4f, 0.6f, 0.8f}));
}

TEST_F(EffectTest, RotationsTurnAboutTheCentreOrAPoint)
{
    RotateEffect rotate;
    QuadRecord q = paintThrough(&rotate, 1.0f);
    expectNear(xy(q.vertices[0]), {0, 0}); // both data unset: no turn
    expectNear(xy(q.vertices[2]), {10, 20});

    // With y pointing down, a quarter turn takes an offset (dx, dy) from the centre to (dy, -dx).
    // The top left corner is at (-5, -10) from (5, 10), so it goes to (-10, 5), which is the point
    // (-5, 15).
    rotate.startAngle = madeFloat(1.5708f);
    q = paintThrough(&rotate, 1.0f);
    // A quarter turn about the centre (5, 10).
    expectNear(xy(q.vertices[0]), {-5, 15});
    expectNear(xy(q.vertices[1]), {-5, 5});
    expectNear(xy(q.vertices[2]), {15, 5});
    EXPECT_EQ(q.vertices[0].z, 0.5f);
    EXPECT_EQ(rgba(q.vertices[0]), (std::vector<float>{1, 1, 1, 1}));

    // A full turn per unit of level: a quarter at 0.25.
    static_cast<FloatData*>(rotate.startAngle)->value = 0.0f;
    // The angle is the start angle plus the multiplier times the level: 0 + 6.2832 x 0.25 =
    // 1.5708, the same quarter turn as before.
    rotate.angleMultiplier = madeFloat(6.2832f);
    q = paintThrough(&rotate, 0.25f, {}, false);
    expectNear(xy(q.vertices[0]), {-5, 15});

    RotateAroundCoordinateEffect around;
    around.startAngle = madeFloat(1.5708f);
    q = paintThrough(&around, 1.0f);
    // About the origin: (10, 0) goes to (0, -10).
    expectNear(xy(q.vertices[1]), {0, -10});
    // The centre now lies on the top right corner itself, so that corner must not move. Unset
    // coordinates count as 0, as the check before this one shows.
    around.x = madeFloat(10.0f);
    around.y = madeFloat(0.0f);
    q = paintThrough(&around, 1.0f);
    expectNear(xy(q.vertices[1]), {10, 0});
    // The effects are locals outside any tree, so their data has to be released here, through the
    // address of each field.
    for (Data** d : {&rotate.startAngle, &rotate.angleMultiplier, &around.startAngle, &around.x, &around.y})
        Object::releaseTree(&system, d);
}

TEST_F(EffectTest, VertexColoursGoToTheirCorners)
{
    VertexColorEffect set;
    // The first index is the corner, clockwise from the top left, and the second the channel in
    // the order red, green, blue, alpha. Clearing green and blue of a white corner leaves red.
    set.colors[0][1] = set.colors[0][2] = 0.0f; // top left red
    QuadRecord q = paintThrough(&set, 1.0f, {0, 0, 0, 0.1f, 0.1f, 0.1f, 0.1f});
    EXPECT_EQ(rgba(q.vertices[0]), (std::vector<float>{1, 0, 0, 1}));
    for (int i = 1; i < 4; ++i)
        EXPECT_EQ(rgba(q.vertices[i]), (std::vector<float>{1, 1, 1, 1})) << i;

    MultiplyVertexColorEffect multiply;
    // Only the alpha of the bottom left corner is halved: 1 x 0.5 = 0.5. The other corners keep
    // the incoming colour, as their factors are all 1.
    multiply.colors[3][3] = 0.5f;
    q = paintThrough(&multiply, 1.0f, {0, 0, 0, 0.5f, 0.5f, 0.5f, 1.0f});
    EXPECT_EQ(rgba(q.vertices[3]), (std::vector<float>{0.5f, 0.5f, 0.5f, 0.5f}));
    EXPECT_EQ(rgba(q.vertices[0]), (std::vector<float>{0.5f, 0.5f, 0.5f, 1.0f}));
}

TEST_F(EffectTest, EffectsDescribeTheirPropertiesInOrder)
{
    // Notes the name of each property in the order describe reports it. Answering true lets
    // describe go on to the next one.
    struct Names : ReleaseStream
    {
        Names() : ReleaseStream(false) {}
        bool floatProperty(float*, const char* name) override
        {
            names.push_back(name);
            return true;
        }
        bool dataProperty(System*, Data**, const char* name, const ClassInfo*) override
        {
            names.push_back(name);
            return true;
        }
        std::vector<std::string> names;
    };
    Names v, r, c;
    VertexColorEffect vertex;
    RotateAroundCoordinateEffect around;
    ColorEffect color;
    ASSERT_TRUE(vertex.describe(&system, &v));
    ASSERT_TRUE(around.describe(&system, &r));
    ASSERT_TRUE(color.describe(&system, &c));
    // Four corners with four channels each give 16 names. The index is corner x 4 + channel, so 6
    // is corner 1, channel 2: top right blue.
    ASSERT_EQ(v.names.size(), 16u);
    EXPECT_EQ(v.names[0], "Top left red");
    EXPECT_EQ(v.names[6], "Top right blue");
    EXPECT_EQ(v.names[15], "Bottom left alpha");
    EXPECT_EQ(r.names, (std::vector<std::string>{"Start angle", "Angle multiplyer", "X", "Y"}));
    EXPECT_EQ(c.names, (std::vector<std::string>{"Red", "Green", "Blue", "Alpha"}));
    EXPECT_EQ(MultiplyColorEffect::classInfo()->getParent(), ColorEffect::classInfo());
    EXPECT_EQ(RotateEffect::classInfo()->getParent(), Effect::classInfo());
}

namespace
{
// One drawn glyph reduced to its character code and rectangle. Exact float comparison works
// because the test metrics and sizes give whole numbers.
struct Placed
{
    int character;
    float left, top, width, height;
    bool operator==(const Placed&) const = default;
};

// Lets a failed comparison print readable values. The character appears as its number, so a line
// feed shows as 10.
std::ostream& operator<<(std::ostream& out, const Placed& p)
{
    return out << "{" << p.character << " " << p.left << "," << p.top << " " << p.width << "x" << p.height
               << "}";
}

class StyleTest : public GuiFixture
{
protected:
    // Paints the text with the style and returns the glyphs in drawing order, checking on the way
    // what all styles share: blending, alpha compare, depth and clip.
    std::vector<Placed> paint(Style& style, const std::string& text, float width, float height = 200.0f)
    {
        StringData data(text.c_str(), nullptr);
        Frame frame{0.0f, 0.0f, width, height, 0.25f};
        ClipRect clip;
        system.drawn.clear();
        style.paintData(&system, &data, 0, &frame, &clip, nullptr);
        std::vector<Placed> out;
        for (const DrawnQuad& d : system.drawn)
        {
            // Corner 0 is the top left and corner 2 the bottom right, so their difference is the
            // size.
            const QuadVertex* v = d.quad.vertices;
            out.push_back({d.character, v[0].x, v[0].y, v[2].x - v[0].x, v[2].y - v[0].y});
            EXPECT_EQ(d.quad.sourceBlend, 7);
            EXPECT_EQ(d.quad.destBlend, 8);
            EXPECT_EQ(d.quad.alphaCompare, -1);
            EXPECT_EQ(v[0].z, 0.25f);
            // The quads keep a pointer to the local clip, so it must not be followed after this
            // function returns. Tests work with the returned copies.
            EXPECT_EQ(d.quad.clip, &clip);
        }
        return out;
    }
};
} // namespace

TEST_F(StyleTest, SizeStyleScalesEveryMetric)
{
    SizeStyle style;
    // The baseline is the line height doubled, 14 x 2 = 28, and the offset 10 x 2 puts the top at
    // 8. This style does not break lines: the line feed is drawn as glyph 10 and takes its 20
    // units, so B starts at 22 + 20 = 42.
    style.sizeConstant = 2.0f;
    // Baseline 28: tops at 28 - 20; advances of 20.
    EXPECT_EQ(paint(style, "A\nB", 800.0f),
              (std::vector<Placed>{{'A', 2, 8, 16, 24}, {10, 22, 8, 16, 24}, {'B', 42, 8, 16, 24}}));
}

TEST_F(StyleTest, SizeStylesStopAtTheRightEdgeAndMayAddDots)
{
    // C begins inside the width of 25 and is drawn whole, although it ends at 29. D would begin at
    // 31 and is left out.
    SizeStyle plain;
    EXPECT_EQ(paint(plain, "ABCD", 25.0f),
              (std::vector<Placed>{{'A', 1, 4, 8, 12}, {'B', 11, 4, 8, 12}, {'C', 21, 4, 8, 12}}));
    // The three dots continue where D would have stood, at 31, 41 and 51, so they may lie beyond
    // the right edge. With the three letters that makes six glyphs.
    SingleLineSizeStyle dots;
    std::vector<Placed> placed = paint(dots, "ABCD", 25.0f);
    ASSERT_EQ(placed.size(), 6u);
    EXPECT_EQ(placed[3], (Placed{'.', 31, 4, 8, 12}));
    EXPECT_EQ(placed[5], (Placed{'.', 51, 4, 8, 12}));
    // A text that fits gets no dots.
    EXPECT_EQ(paint(dots, "AB", 25.0f).size(), 2u);
}

TEST_F(StyleTest, RowDistanceStyleMovesLineFeedsByItsDistance)
{
    RowDistanceStyle style;
    // Distance 0: the second line lands on the first, from where the line feed was.
    EXPECT_EQ(paint(style, "A\nB", 800.0f), (std::vector<Placed>{{'A', 1, 4, 8, 12}, {'B', 11, 4, 8, 12}}));
    // A line feed moves down only, and the carriage return brings the pen back to the left: B
    // stands at 1 and 4 + 30 = 34. Neither character is drawn.
    style.rowDistance = 30.0f;
    // In the wrapping case below, C goes to 4 + 14 = 18 although the row distance is still 30. In
    // the last case B would reach from 34 to 46 in a frame of height 40, so only A remains.
    EXPECT_EQ(paint(style, "A\n\rB", 800.0f), (std::vector<Placed>{{'A', 1, 4, 8, 12}, {'B', 1, 34, 8, 12}}));
    // A wrap at the right edge moves by the font's line height.
    EXPECT_EQ(paint(style, "ABC", 15.0f),
              (std::vector<Placed>{{'A', 1, 4, 8, 12}, {'B', 11, 4, 8, 12}, {'C', 1, 18, 8, 12}}));
    // Nothing below the frame.
    EXPECT_EQ(paint(style, "A\nB", 800.0f, 40.0f).size(), 1u);
}
