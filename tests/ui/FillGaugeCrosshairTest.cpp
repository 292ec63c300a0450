// Bars, gauges, seat dots and the crosshair drawn from data, read back as the quad records
// that reach the end of the effect chain: fill frames and their clips, the gauge's inset
// background and upward bar, the scale window and its published length, the seat pictures by
// state, the crosshair's bars and strips; and a screen of them written by the GUI compiler,
// whose stored property lists load back into the same drawing.
#include "GuiFixture.h"

#include "gui/classes/LayoutNodes.h"
#include "gui/classes/NumberData.h"
#include "tools/guic/GuiCompiler.h"
#include "ui/nodes/KvCrosshairNode.h"
#include "ui/nodes/KvFillNodes.h"
#include "ui/nodes/KvOccupiedVehicle.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vesk::quil;
using namespace guitest;

namespace
{
// A quad as drawn, with a copy of its clip (the node's clip lives on its stack).
struct Drawn
{
    Picture* picture = nullptr;
    // The record's own clip pointer is stale once paint has returned. Tests must read the copied
    // clip member instead.
    QuadRecord quad;
    bool clipped = false;
    ClipRect clip;

    // The edges are simply the first and third corners. For a quad drawn towards the left or
    // upwards, left can be greater than right and top greater than bottom; the crosshair's right
    // bar runs from 50 to 5.
    float left() const { return quad.vertices[0].x; }
    float top() const { return quad.vertices[0].y; }
    float right() const { return quad.vertices[2].x; }
    float bottom() const { return quad.vertices[2].y; }
};

class ClipKeepingSystem : public TestSystem
{
public:
    // The clip has to be copied during this call, while the node's stack still holds it. Without a
    // clip an empty rectangle is stored and clipped stays false. Returning true reports the
    // picture as drawn.
    bool drawPicture(Picture* picture, QuadRecord* quad) override
    {
        Drawn d{picture, *quad, quad->clip != nullptr, quad->clip ? *quad->clip : ClipRect{}};
        quads.push_back(d);
        return true;
    }
    std::vector<Drawn> quads;
};

// Fixture that paints single nodes directly, without a screen around them. The value and maximum
// data are shared by the tests and changed between paints, since the nodes hold pointers to them.
class DisplayNodeTest : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(system.init()); }
    // The node's quads painted on the frame with the incoming clip.
    std::vector<Drawn> paint(Node& node, Frame frame)
    {
        // The list is emptied for each paint and returned as a copy, so a result kept from one
        // paint can be compared with a later one.
        system.quads.clear();
        node.paint(&system, system.getState(), &frame, &incoming, nullptr);
        return system.quads;
    }
    Picture* picture(const char* name) { return system.findPicture(name); }

    ClipKeepingSystem system;
    // A clip of 800 by 600 centred on the origin. A quad that is not cut must carry exactly this
    // rectangle, which tells it apart from one with a clip of its own.
    ClipRect incoming{-400.0f, -300.0f, 800.0f, 600.0f};
    FloatData value{0.0f, nullptr}, maximum{0.0f, nullptr};
};

void expectRect(const ClipRect& c, float x, float y, float w, float h, const std::string& what)
{
    EXPECT_FLOAT_EQ(c.x, x) << what;
    EXPECT_FLOAT_EQ(c.y, y) << what;
    EXPECT_FLOAT_EQ(c.width, w) << what;
    EXPECT_FLOAT_EQ(c.height, h) << what;
}

// Two opposite corners are compared in the order in which the node wrote them, so a quad covering
// the right area from the wrong starting corner fails.
void expectCorners(const Drawn& d, float left, float top, float right, float bottom, const std::string& what)
{
    EXPECT_FLOAT_EQ(d.left(), left) << what;
    EXPECT_FLOAT_EQ(d.top(), top) << what;
    EXPECT_FLOAT_EQ(d.right(), right) << what;
    EXPECT_FLOAT_EQ(d.bottom(), bottom) << what;
}

TEST_F(DisplayNodeTest, PictureFillCutsTheFillPictureToTheFilledShare)
{
    KvPictureFillNode fill;
    fill.picture = picture("Back.tga");
    fill.fillPicture = picture("Fill.tga");
    fill.data = &value;
    fill.maximum = &maximum;
    struct Case
    {
        Frame frame;
        bool horizontal, fillOrder;
        float max, value;
        ClipRect expected;
    };
    // The first case gives (104 - 4) x 50 / 100 = 50. The height is not shortened: 40 x 1 / 4 =
    // 10, which from the bottom starts at 0 + 40 - 10 = 30. A value of 6 out of 4 gives 60,
    // starting at 20 + 40 - 60 = 0, above the frame's top of 20.
    const Case cases[] = {
        // The width less 4 is the full length: 100 of 100 never fills 104.
        {{0, 0, 104, 10, 0.5f}, true, true, 100, 50, {0, 0, 50, 10}},
        {{0, 0, 104, 10, 0.5f}, true, false, 100, 100, {0, 0, 100, 10}},
        // Vertical: from the bottom with "Fill order", else from the top.
        {{0, 0, 10, 40, 0.5f}, false, true, 4, 1, {0, 30, 10, 10}},
        {{0, 0, 10, 40, 0.5f}, false, false, 4, 1, {0, 0, 10, 10}},
        // Not clamped: past the frame, or of negative size.
        {{10, 20, 10, 40, 0.5f}, false, true, 4, 6, {10, 0, 10, 60}},
        {{0, 0, 104, 10, 0.5f}, true, true, 100, -10, {0, 0, -10, 10}},
    };
    for (const Case& c : cases)
    {
        const std::string what =
            "value " + std::to_string(c.value) + " horizontal " + std::to_string(c.horizontal);
        fill.horizontal = c.horizontal;
        // The order matters for vertical fills alone: both horizontal cases with a positive value
        // start at the left edge, one with the flag set and one without.
        fill.fillOrder = c.fillOrder;
        maximum.value = c.max;
        value.value = c.value;
        std::vector<Drawn> quads = paint(fill, c.frame);
        ASSERT_EQ(quads.size(), 2u) << what;
        EXPECT_EQ(quads[0].picture, fill.picture) << what;
        EXPECT_EQ(quads[1].picture, fill.fillPicture) << what;
        for (const Drawn& d : quads)
        {
            // Both over the whole frame, so the fill picture is cut, not stretched.
            expectCorners(d, c.frame.x, c.frame.y, c.frame.x + c.frame.width, c.frame.y + c.frame.height,
                          what);
            EXPECT_EQ(d.quad.vertices[3].z, 0.5f) << what;
            EXPECT_EQ(d.quad.sourceBlend, BlendSourceAlpha);
            EXPECT_EQ(d.quad.destBlend, BlendOneMinusSourceAlpha);
            EXPECT_EQ(d.quad.vertices[1].a, 1.0f);
        }
        // The background keeps the clip handed to paint, while the fill picture gets a clip of its
        // own that marks the filled share.
        expectRect(quads[0].clip, incoming.x, incoming.y, incoming.width, incoming.height, what);
        expectRect(quads[1].clip, c.expected.x, c.expected.y, c.expected.width, c.expected.height, what);
    }
}

TEST_F(DisplayNodeTest, FillsDrawNothingWithoutTheirPiecesOrAPositiveMaximum)
{
    KvPictureFillNode fill;
    KvVariablePictureFillNode variable;
    KvColorFillNode colour;
    KvColorData a, b;
    KvGaugeNode gauge;
    // The four nodes get every piece they need, so the maximum is the one thing that can stop them
    // in the first loop.
    fill.picture = variable.picture = colour.picture = picture("Back.tga");
    fill.fillPicture = variable.fillPicture = picture("Fill.tga");
    fill.data = variable.data = colour.data = gauge.data = &value;
    fill.maximum = variable.maximum = colour.maximum = gauge.maximum = &maximum;
    variable.size = 20;
    colour.color = gauge.color = &a;
    colour.fillColor = gauge.backgroundColor = &b;
    value.value = 1.0f;
    const Frame frame{0, 0, 50, 50, 0};
    Node* nodes[] = {&fill, &variable, &colour, &gauge};
    // The length is value divided by maximum, so a maximum of 0 must be caught before the
    // division. A negative one is treated the same way, and the background is left out as well.
    for (float max : {0.0f, -1.0f})
    {
        maximum.value = max;
        for (Node* node : nodes)
            EXPECT_TRUE(paint(*node, frame).empty()) << node->getClassInfo()->getName() << " max " << max;
    }
    // The same nodes draw two quads each once the maximum is positive, which proves that the empty
    // results above came from the maximum and not from a missing piece.
    maximum.value = 4.0f;
    for (Node* node : nodes)
        EXPECT_EQ(paint(*node, frame).size(), 2u) << node->getClassInfo()->getName();
    // One missing piece each.
    fill.fillPicture = nullptr;
    // A missing piece suppresses the whole node, not just the half that needs it. For the variable
    // fill a size of 0 counts as missing.
    variable.size = 0;
    colour.fillColor = nullptr;
    gauge.backgroundColor = nullptr;
    for (Node* node : nodes)
        EXPECT_TRUE(paint(*node, frame).empty()) << node->getClassInfo()->getName();
    variable.size = -20; // the variable fill needs a size above 0
    EXPECT_TRUE(paint(variable, frame).empty());
}

TEST_F(DisplayNodeTest, VariableFillMeasuresItsOwnLength)
{
    KvVariablePictureFillNode fill;
    fill.picture = picture("Back.tga");
    fill.fillPicture = picture("Fill.tga");
    fill.data = &value;
    fill.maximum = &maximum;
    fill.size = 20;
    maximum.value = 4.0f;
    value.value = 1.0f;
    struct Case
    {
        bool horizontal, fillOrder;
        ClipRect expected;
    };
    // The full length is the size of 20, with nothing taken off, so 1 of 4 gives 5. With the fill
    // order set the vertical clip ends at 20, the size, and starts at 20 - 5 = 15. Without it the
    // clip starts at 40 - 20 = 20, the frame height less the size.
    for (const Case& c : {Case{true, true, {0, 0, 5, 40}}, Case{false, true, {0, 15, 10, 5}},
                          Case{false, false, {0, 20, 10, 5}}})
    {
        fill.horizontal = c.horizontal;
        fill.fillOrder = c.fillOrder;
        std::vector<Drawn> quads = paint(fill, Frame{0, 0, 10, 40, 0});
        ASSERT_EQ(quads.size(), 2u);
        expectRect(quads[1].clip, c.expected.x, c.expected.y, c.expected.width, c.expected.height,
                   "horizontal " + std::to_string(c.horizontal) + " order " + std::to_string(c.fillOrder));
    }
    // With "Size" equal to the frame height the two vertical orders agree with the picture fill.
    fill.size = 40;
    fill.horizontal = false;
    for (bool order : {true, false})
    {
        fill.fillOrder = order;
        KvPictureFillNode plain;
        plain.picture = fill.picture;
        plain.fillPicture = fill.fillPicture;
        plain.data = &value;
        plain.maximum = &maximum;
        plain.horizontal = false;
        plain.fillOrder = order;
        // With a size of 40 both fills have a length of 10, starting at 40 - 10 = 30 with the
        // order set and at 40 - 40 = 0 without it. The two nodes place their clips differently, so
        // the agreement holds just for a size equal to the height.
        const ClipRect a = paint(fill, Frame{0, 0, 10, 40, 0}).at(1).clip;
        const ClipRect b = paint(plain, Frame{0, 0, 10, 40, 0}).at(1).clip;
        expectRect(a, b.x, b.y, b.width, b.height, "order " + std::to_string(order));
    }
}

TEST_F(DisplayNodeTest, ColourFillDrawsOnePictureTwiceInTheCurrentColours)
{
    // The two colours differ in separate channels, so a swap of background and fill, or a mix of
    // current and stored colour, shows up in the vertex checks.
    KvColorData back, front;
    back.current[0] = 0.25f;
    back.current[3] = 0.5f;
    front.current[1] = 0.75f;
    front.stored[1] = 0.1f; // the stored colour is not what the fill paints
    KvColorFillNode fill;
    fill.picture = picture("Bar.tga");
    fill.data = &value;
    fill.maximum = &maximum;
    fill.color = &back;
    fill.fillColor = &front;
    maximum.value = 100.0f;
    value.value = 25.0f;
    std::vector<Drawn> quads = paint(fill, Frame{0, 0, 104, 8, 0});
    ASSERT_EQ(quads.size(), 2u);
    EXPECT_EQ(quads[0].picture, quads[1].picture);
    for (const QuadVertex& v : quads[0].quad.vertices)
    {
        EXPECT_EQ(v.r, 0.25f);
        EXPECT_EQ(v.a, 0.5f);
    }
    for (const QuadVertex& v : quads[1].quad.vertices)
    {
        EXPECT_EQ(v.g, 0.75f);
        EXPECT_EQ(v.a, 1.0f);
    }
    expectRect(quads[0].clip, incoming.x, incoming.y, incoming.width, incoming.height, "background");
    // The length follows the rule of the picture fill: (104 - 4) x 25 / 100 = 25.
    expectRect(quads[1].clip, 0, 0, 25, 8, "fill");
}

// The picture moves up with the value while the clip acts as a fixed window over it. The maintain
// value can change that window, and the length then in use is published through varSize.
TEST_F(DisplayNodeTest, ScrollPictureSlidesBehindAWindowItMayPublish)
{
    FloatData varSize(-1.0f, nullptr), maintain(0.0f, nullptr);
    KvScrollPictureNode scroll;
    scroll.scrollPicture = picture("Scale.tga");
    scroll.data = &value;
    scroll.maximum = &maximum;
    scroll.varSize = &varSize;
    scroll.maintainValue = &maintain;
    scroll.size = 50;
    scroll.yOffset = 5;
    maximum.value = 100.0f;
    struct Case
    {
        float value, maintain;
        bool fromBottom;
        ClipRect window;
        float published; // -1: not written
    };
    // The window starts at the offset of 5 and is 50 - 5 = 45 high. A maintain value of 0 leaves
    // varSize alone. From the top a length of 60 gives 60 - 5 = 55. From the bottom the length
    // moves the start and shortens the window: 5 + 60 = 65 and 45 - 60 = -15; a length of 0 leaves
    // 5 and 45.
    const Case cases[] = {
        {10, 0, false, {0, 5, 20, 45}, -1},
        {10, 20, false, {0, 5, 20, 55}, 60},
        // From the bottom a negative length becomes 0.
        {30, 10, true, {0, 5, 20, 45}, 0},
        {10, 20, true, {0, 65, 20, -15}, 60},
    };
    for (const Case& c : cases)
    {
        const std::string what =
            "value " + std::to_string(c.value) + " maintain " + std::to_string(c.maintain);
        value.value = c.value;
        maintain.value = c.maintain;
        scroll.fromBottom = c.fromBottom;
        // Reset for each case, so that -1 afterwards proves the node wrote nothing. A published 0
        // is a real result and must stay distinct from that.
        varSize.value = -1.0f;
        std::vector<Drawn> quads = paint(scroll, Frame{0, 0, 20, 100, 0});
        ASSERT_EQ(quads.size(), 1u) << what;
        // The picture moves by the value's share of the frame height plus a further 0.2 for each
        // unit of value. For 10 that is -10 - 2 = -12, so the picture spans -12 to 88.
        const float top = -c.value * 100.0f / 100.0f - 0.2f * c.value;
        expectCorners(quads[0], 0, top, 20, top + 100, what);
        expectRect(quads[0].clip, c.window.x, c.window.y, c.window.width, c.window.height, what);
        EXPECT_FLOAT_EQ(varSize.value, c.published) << what;
    }
    scroll.size = 0;
    EXPECT_TRUE(paint(scroll, Frame{0, 0, 20, 100, 0}).empty());
}

TEST_F(DisplayNodeTest, GaugeDrawsAnInsetBackgroundAndABarGrowingRightOrUp)
{
    KvColorData bar, back;
    // Each colour lacks a different channel, red for the bar and blue for the background, so the
    // checks can tell which colour each quad was painted in.
    bar.current[0] = 0.0f;
    back.current[2] = 0.0f;
    KvGaugeNode gauge;
    gauge.color = &bar;
    gauge.backgroundColor = &back;
    gauge.data = &value;
    gauge.maximum = &maximum;
    maximum.value = 10.0f;
    value.value = 5.0f;
    gauge.horizontal = false;
    // The background stands 2 units inside the frame on every side. The bar's full length is 104 -
    // 4 = 100, so 5 of 10 gives 50, and from the inner bottom edge at 102 it reaches 102 - 50 =
    // 52.
    std::vector<Drawn> quads = paint(gauge, Frame{0, 0, 20, 104, 0});
    ASSERT_EQ(quads.size(), 2u);
    EXPECT_EQ(quads[0].picture, nullptr);
    EXPECT_EQ(quads[1].picture, nullptr);
    expectCorners(quads[0], 2, 2, 18, 102, "background");
    EXPECT_EQ(quads[0].quad.vertices[0].b, 0.0f);
    // From the inner bottom edge up to 52.
    expectCorners(quads[1], 2, 102, 18, 52, "bar");
    EXPECT_EQ(quads[1].quad.vertices[0].r, 0.0f);
    // The gauge changes the size of its bar instead of cutting it, so the bar keeps the incoming
    // clip, unlike the fill nodes.
    expectRect(quads[1].clip, incoming.x, incoming.y, incoming.width, incoming.height, "bar");

    gauge.horizontal = true;
    // The frame starts at x 10 to show that its position counts: the bar runs from 10 + 2 = 12 to
    // 12 + 50 = 62.
    quads = paint(gauge, Frame{10, 0, 104, 20, 0});
    ASSERT_EQ(quads.size(), 2u);
    expectCorners(quads[1], 12, 2, 62, 18, "horizontal bar");
    EXPECT_TRUE(gauge.update(&system, system.getState(), system.getFrame(), 0.1f));
}

TEST_F(DisplayNodeTest, SeatDotsShowThePictureOfTheirSeatsState)
{
    KvOccupiedVehicleData seats("OccupiedData");
    EXPECT_FALSE(seats.setSeatState(0, KvOccupiedVehicleData::SeatLocal)) << "seat 0 never gets a state";
    KvOccupiedVehicleNode dot, twin;
    // Two nodes with the same index read the same seat data, so one state change must show in both
    // without telling either node.
    dot.guiIndex = twin.guiIndex = 2;
    EXPECT_TRUE(paint(dot, Frame{0, 0, 8, 8, 0}).empty()) << "no data: nothing";
    dot.seats = twin.seats = &seats;
    struct Case
    {
        int state;
        const char* picture; // null: an invisible untextured quad
    };
    // States 0 and 2 share the empty picture. 7 has no picture, but setSeatState still accepts it,
    // and the node then draws an invisible quad. This differs from a node without seat data, which
    // draws nothing at all.
    const Case cases[] = {{4, "Icon_vehicledot_enemy.tga"}, {0, "Icon_vehicledot_empty.tga"},
                          {2, "Icon_vehicledot_empty.tga"}, {3, "Icon_vehicledot_friend.tga"},
                          {1, "Icon_vehicledot_local.tga"}, {7, nullptr}};
    for (const Case& c : cases)
    {
        EXPECT_TRUE(seats.setSeatState(2, c.state));
        for (KvOccupiedVehicleNode* node : {&dot, &twin})
        {
            std::vector<Drawn> quads = paint(*node, Frame{4, 6, 8, 8, 0.25f});
            ASSERT_EQ(quads.size(), 1u) << c.state;
            expectCorners(quads[0], 4, 6, 12, 14, "state " + std::to_string(c.state));
            EXPECT_EQ(quads[0].quad.vertices[0].z, 0.25f);
            if (c.picture)
            {
                EXPECT_STREQ(system.getPictureName(quads[0].picture), c.picture) << c.state;
                EXPECT_EQ(quads[0].quad.vertices[2].a, 1.0f);
            }
            else
            {
                EXPECT_EQ(quads[0].picture, nullptr);
                // All four channels are 0 at every corner; a missing picture alone would leave a
                // visible untextured square.
                for (const QuadVertex& v : quads[0].quad.vertices)
                    EXPECT_EQ(v.r + v.g + v.b + v.a, 0.0f);
            }
        }
    }
    // Seat 0 and seats never written show nothing visible.
    for (int index : {0, 5})
    {
        // Seat 0 refused its state above and seat 5 was not given one. Both must give the
        // invisible quad and not the picture for state 0.
        dot.guiIndex = index;
        std::vector<Drawn> quads = paint(dot, Frame{0, 0, 8, 8, 0});
        ASSERT_EQ(quads.size(), 1u);
        EXPECT_EQ(quads[0].picture, nullptr);
        EXPECT_EQ(quads[0].quad.vertices[0].a, 0.0f);
    }
}

// Fixture with a complete crosshair: gap 5, bar thickness 2, outline 1 and no deviation. The tests
// change these data between paints and take the differences from the known figures.
class CrosshairTest : public DisplayNodeTest
{
protected:
    void SetUp() override
    {
        // The base fixture has to start the System first, since the tests paint the crosshair
        // through it.
        DisplayNodeTest::SetUp();
        cross.radius = &r;
        cross.thickness = &t;
        cross.outlineThickness = &o;
        cross.deviation = &d;
        cross.color = &bars;
        cross.outline = &strips;
        // The stored and current red are set apart on purpose: the fill nodes paint the current
        // colour and the crosshair the stored one, so a mix-up would give 0 instead of 0.5.
        bars.stored[0] = 0.5f;
        bars.current[0] = 0.0f; // the crosshair paints the stored colour
        strips.stored[3] = 0.25f;
    }
    // The data are declared before the crosshair and therefore outlive it, which matters because
    // the crosshair holds plain pointers to them.
    FloatData r{5.0f, nullptr}, t{2.0f, nullptr}, o{1.0f, nullptr}, d{0.0f, nullptr};
    KvColorData bars, strips;
    KvCrosshairNode cross;
};

TEST_F(CrosshairTest, BarsPointAtTheCentreWithStripsAlongTheirFarSides)
{
    std::vector<Drawn> quads = paint(cross, Frame{-50, -50, 100, 100, 0.5f});
    ASSERT_EQ(quads.size(), 8u);
    // Each quad as its first and third corners: (x0, y0) and (x2, y2).
    const float expected[8][4] = {
        {-50, 0, -5, 2}, {50, 0, 5, 2}, {0, 5, 2, 50}, {0, -5, 2, -50}, // bars
        {-50, 2, -5, 3}, {50, 2, 5, 3}, {2, 5, 3, 50}, {2, -5, 3, -50}, // strips
    };
    for (int i = 0; i < 8; ++i)
    {
        const Drawn& q = quads[std::size_t(i)];
        expectCorners(q, expected[i][0], expected[i][1], expected[i][2], expected[i][3],
                      "quad " + std::to_string(i));
        EXPECT_EQ(q.picture, nullptr);
        EXPECT_EQ(q.quad.vertices[0].z, 0.0f) << "at depth 0, not the frame's";
        EXPECT_EQ(q.quad.sourceBlend, BlendSourceAlpha);
        for (const QuadVertex& v : q.quad.vertices)
        {
            // The first four quads use the bar colour and the last four the outline colour, so all
            // strips come after all bars.
            EXPECT_EQ(v.r, i < 4 ? 0.5f : 1.0f) << i;
            EXPECT_EQ(v.a, i < 4 ? 1.0f : 0.25f) << i;
        }
        expectRect(q.clip, incoming.x, incoming.y, incoming.width, incoming.height,
                   "quad " + std::to_string(i));
    }
    // The left bar's second and fourth corners.
    EXPECT_EQ(quads[0].quad.vertices[1].x, -5.0f);
    EXPECT_EQ(quads[0].quad.vertices[1].y, 0.0f);
    EXPECT_EQ(quads[0].quad.vertices[3].x, -50.0f);
    EXPECT_EQ(quads[0].quad.vertices[3].y, 2.0f);
}

TEST_F(CrosshairTest, DeviationLengthensEveryBarOutwardsAndKeepsTheGap)
{
    // Kept as the base line; paint hands out a copy, so the second paint does not change it.
    const std::vector<Drawn> before = paint(cross, Frame{-50, -50, 100, 100, 0});
    d.value = 10.0f;
    const std::vector<Drawn> after = paint(cross, Frame{-50, -50, 100, 100, 0});
    ASSERT_EQ(after.size(), 8u);
    // Outer ends: x of the left/right quads' first corners, y of the lower/upper quads' third.
    for (std::size_t i = 0; i < 8; ++i)
    {
        // The pattern repeats after four quads, so i % 4 serves bars and strips alike. Horizontal
        // quads have their outer end at corner 0 and vertical ones at corner 2. Quad 0 must move
        // by -10, from -50 to -60, and quad 2 by +10, from 50 to 60.
        const bool horizontal = i % 4 < 2;
        const float sign = i % 2 == 0 ? (horizontal ? -1.0f : 1.0f) : (horizontal ? 1.0f : -1.0f);
        const int outer = horizontal ? 0 : 2;
        const float b = horizontal ? before[i].quad.vertices[outer].x : before[i].quad.vertices[outer].y;
        const float a = horizontal ? after[i].quad.vertices[outer].x : after[i].quad.vertices[outer].y;
        EXPECT_FLOAT_EQ(a - b, 10.0f * sign) << i;
        // The inner ends stay R from the centre.
        EXPECT_EQ(after[i].quad.vertices[1].x, before[i].quad.vertices[1].x) << i;
        EXPECT_EQ(after[i].quad.vertices[1].y, before[i].quad.vertices[1].y) << i;
    }
    // An outline of 0 has no area.
    o.value = 0.0f;
    const std::vector<Drawn> thin = paint(cross, Frame{-50, -50, 100, 100, 0});
    // The strips are still drawn, but with no extent across their length: the left one has equal
    // top and bottom, the lower one equal left and right.
    EXPECT_EQ(thin[4].top(), thin[4].bottom());
    EXPECT_EQ(thin[6].left(), thin[6].right());
    // Without an outline colour the crosshair draws nothing, not even its bars, although the
    // outline thickness is already 0.
    cross.outline = nullptr;
    EXPECT_TRUE(paint(cross, Frame{-50, -50, 100, 100, 0}).empty());
}

// The display nodes as our compiler writes them: the colours load into their current colour,
// the gauge's record has no next node, and the loaded nodes draw as the ones made in code.
TEST(DisplayNodeScreen, CompiledNodesLoadTheirPropertiesInTheirOrder)
{
    // A name after @ refers to an object defined earlier in the text, so the gauge and the colour
    // fill share one health value, and Hud/Red serves three nodes. Properties left out keep their
    // defaults; the checks on the loaded nodes rely on this, for example for the colour fill's
    // horizontal flag.
    const std::string source = R"GUI(vesk::quil::TransformNode "Hud/Screen" {
    Width = 800
    Height = 600
    Transformed node = vesk::quil::KvGaugeNode {
        color = vesk::quil::KvColorData "Hud/Red" {
            Green = 0
            Blue = 0
            Alpha = 0.5
        }
        background color = vesk::quil::KvColorData {
            Alpha = 0.25
        }
        Data = vesk::quil::FloatData "Hud/Health" {
            Value = 5
        }
        Maximum value = vesk::quil::FloatData {
            Value = 10
        }
        Horizontal align = false
    }
    Next node = vesk::quil::KvColorFillNode {
        Picture = "Bar.tga"
        Data = @"Hud/Health"
        Maximum value = vesk::quil::FloatData {
            Value = 10
        }
        Fill order = false
        Color = @"Hud/Red"
        Fill color = vesk::quil::KvColorData {
            Red = 0.5
        }
        Next node = vesk::quil::KvCrosshairNode {
            Radius = vesk::quil::FloatData {
                Value = 5
            }
            Thickness = vesk::quil::FloatData {
                Value = 2
            }
            outline thickness = vesk::quil::FloatData {
                Value = 1
            }
            Deviation = vesk::quil::FloatData {
            }
            color = @"Hud/Red"
            outline = vesk::quil::KvColorData {
            }
            Next node = vesk::quil::KvOccupiedVehicleNode {
                Gui Index = 2
                Draw debug pic = true
                KvOccupiedVehicleData = vesk::quil::KvOccupiedVehicleData "Occupied/OccupiedData" {
                }
            }
        }
    }
}
)GUI";
    std::vector<kv::guic::CompiledFile> files;
    std::string errors;
    // The compiler reports problems as text, which is printed on failure; the rest of the test
    // needs its output files.
    ASSERT_TRUE(kv::guic::compileGuiSource(source, "Hud.guitext", "", files, errors)) << errors;
    ClipKeepingSystem system;
    ASSERT_TRUE(system.init());
    // The seat data must be registered before the screen is loaded. The screen names the same
    // path, Occupied/OccupiedData, and loading then binds the node to this object instead of
    // making its own.
    auto* seats = new KvOccupiedVehicleData("OccupiedData");
    ASSERT_NE(system.registerObject(seats, "Occupied"), nullptr);
    // The compiled bytes go into the test System's file table under their own paths, where
    // loadFile finds them without touching the disk.
    for (const kv::guic::CompiledFile& file : files)
        system.files[file.path] = file.bytes;
    ASSERT_TRUE(system.loadFile("Hud/Screen", nullptr)) << system.logLines.text;

    auto* screen = dynamic_cast<TransformNode*>(system.getStartNode());
    ASSERT_NE(screen, nullptr);
    auto* gauge = dynamic_cast<KvGaugeNode*>(screen->child);
    ASSERT_NE(gauge, nullptr);
    // The gauge's written form carries no next node, so nothing read from its property list may
    // end up in this link.
    EXPECT_EQ(gauge->getNext(), nullptr);
    ASSERT_NE(gauge->getColor(), nullptr);
    EXPECT_EQ(gauge->getColor()->current[3], 0.5f) << "loading sets the current colour";
    EXPECT_EQ(gauge->getColor()->current[1], 0.0f);
    auto* fill = dynamic_cast<KvColorFillNode*>(screen->getNext());
    ASSERT_NE(fill, nullptr);
    EXPECT_FALSE(fill->fillOrder);
    // The source gives a fill order but no horizontal setting, so this is the default. Along with
    // the effect below it shows that left-out properties do not pick up values from their
    // neighbours.
    EXPECT_TRUE(fill->horizontal);
    EXPECT_EQ(fill->effect, nullptr);
    auto* cross = dynamic_cast<KvCrosshairNode*>(fill->getNext());
    ASSERT_NE(cross, nullptr);
    auto* dot = dynamic_cast<KvOccupiedVehicleNode*>(cross->getNext());
    ASSERT_NE(dot, nullptr);
    EXPECT_EQ(dot->guiIndex, 2);
    EXPECT_TRUE(dot->drawDebugPicture);
    EXPECT_EQ(dot->getSeats(), seats) << "bound to the program's seat data";
    // Set after loading: the node reads the state when it paints, so the program can change seats
    // while the screen is in use.
    seats->setSeatState(2, KvOccupiedVehicleData::SeatEnemy);

    system.update(0.1f);
    // Emptied after the update, so that the indices below count from the first quad of this paint.
    system.quads.clear();
    system.paint();
    // Gauge: 2, colour fill: 2, crosshair: 8, seat: 1.
    ASSERT_EQ(system.quads.size(), 13u);
    // The screen spans -400 to 400 and -300 to 300, and the inset of 2 puts the bar's sides at
    // -398 and 398 and its foot at 298. Its length is (600 - 4) x 5 / 10 = 298, so the top is at
    // 298 - 298 = 0.
    expectCorners(system.quads[1], -398, 298, 398, 0, "gauge bar over the screen");
    EXPECT_EQ(system.quads[0].quad.vertices[0].a, 0.25f);
    EXPECT_EQ(system.quads[1].quad.vertices[0].a, 0.5f);
    // Quads 2 and 3 belong to the colour fill, which follows the gauge because the screen paints
    // its child before its next node.
    EXPECT_EQ(system.quads[2].quad.vertices[0].a, 0.5f) << "the colour fill in Hud/Red";
    EXPECT_EQ(system.quads[3].quad.vertices[0].r, 0.5f);
    // The length is (800 - 4) x 5 / 10 = 398, measured from the left edge at -400 even though the
    // fill order is off.
    expectRect(system.quads[3].clip, -400, -300, 398, 600, "half of the width less 4");
    // On the full screen the bar starts at the screen's edge and still ends 5 units from the
    // centre, so a larger frame lengthens the bar and leaves the gap alone.
    expectCorners(system.quads[4], -400, 0, -5, 2, "crosshair left bar");
    EXPECT_STREQ(system.getPictureName(system.quads[12].picture), "Icon_vehicledot_enemy.tga");
}
} // namespace
