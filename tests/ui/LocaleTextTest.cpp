// Locale data, locale string data and the locale node on the tests' own System: keys
// translated or shown as themselves, line breaks in translations, the validity cycle; the
// text node's plain and outlined painting; and the game styles' layouts (the test System's
// glyphs: left space 1, width 8, right space 1, height 12, baseline offset 10; line height 14).
#include "LexiconFile.h"

#include "AppTestSupport.h"
#include "GuiFixture.h"

#include "gui/classes/NumberData.h"
#include "gui/classes/ValueData.h"
#include "io/LexiconTable.h"
#include "support/LogCapture.h"
#include "ui/nodes/KvLocale.h"
#include "ui/nodes/KvStyles.h"
#include "ui/nodes/KvTextNode.h"

#include <gtest/gtest.h>

using namespace vesk::quil;
using namespace guitest;
using namespace uitest;

namespace
{
template <class T> T* made()
{
    T* object = nullptr;
    Object::createInto(&object, T::classInfo());
    return object;
}

std::u16string textOf(Data* data, System* owner)
{
    std::u16string text;
    for (char16_t c; text.size() < 100 && (c = data->getChar(owner, int(text.size()))) != 0;)
        text.push_back(c);
    return text;
}

// A locale loaded from a file in the program folder, its "Valid" flag, a string data over
// it and a locale node watching it, all registered or owned as the menus hold them.
class LocaleTest : public GuiFixture
{
protected:
    void SetUp() override
    {
        GuiFixture::SetUp();
        folder.write("LexiconAll.dat", lexiconFile(twoLanguages()));
        valid = new FloatData(1.0f, "Valid");
        ASSERT_NE(system.registerObject(valid, nullptr), nullptr);
        locale = new KvLocaleData("Locale");
        ASSERT_NE(system.registerObject(locale, nullptr), nullptr);
        locale->valid = valid;
        string = made<KvLocaleStringData>();
        string->locale = locale;
        string->valid = valid;
        string->stringId = new StringData("greeting", nullptr);
        node.locale = locale;
    }
    void TearDown() override
    {
        Object::releaseTree(&system, &string);
        GuiFixture::TearDown();
    }
    // Frames of the locale node, each followed by a read of the string as a text node would.
    void frames(int n)
    {
        for (int i = 0; i < n; ++i)
        {
            node.update(&system, system.getState(), system.getFrame(), 0.1f);
            textOf(string, &system);
        }
    }

    apptest::ProgramFolder folder;
    testsupport::LogCapture log;
    FloatData* valid = nullptr;
    KvLocaleData* locale = nullptr;
    KvLocaleStringData* string = nullptr;
    KvLocaleNode node;
};
} // namespace

TEST_F(LocaleTest, LoadingInvalidatesAndStringsShowTheTranslation)
{
    // Valid with nothing fetched: the string asks for a fetch, then shows its key (no table).
    EXPECT_EQ(textOf(string, &system), u"");
    EXPECT_EQ(valid->value, 0.0f);
    EXPECT_EQ(textOf(string, &system), u"greeting");
    locale->load(&system, "LexiconAll.dat", "German");
    EXPECT_EQ(locale->getFileName(), "LexiconAll.dat");
    EXPECT_EQ(valid->value, 0.0f);
    EXPECT_EQ(locale->seenCount, -1);
    EXPECT_EQ(textOf(string, &system), u"HALLO");
    // Counted once per invalid period: this string counted itself before the load already.
    EXPECT_EQ(locale->lookupCount, 0);

    string->stringId->setString(&system, "no such key");
    EXPECT_EQ(textOf(string, &system), u"no such key");
    EXPECT_EQ(locale->lookup("QUIT"), u"Spiel beenden");
    EXPECT_EQ(locale->lookup("\xE9t\xE9"), (std::u16string{char16_t(0xE9), u't', char16_t(0xE9)}));
    EXPECT_EQ(string->getFloat(&system), 0.0f);
}

TEST_F(LocaleTest, ALineBreakInATranslationReadsAsLineFeedAndReturn)
{
    locale->load(&system, "LexiconAll.dat", "English");
    string->stringId->setString(&system, "lines");
    EXPECT_EQ(textOf(string, &system), (std::u16string{u'A', 10, 13, u'B'}));
    // Read again from the start: a pending return does not leak into index 0.
    EXPECT_EQ(string->getChar(&system, 1), 10);
    EXPECT_EQ(string->getChar(&system, 0), u'A');
}

TEST_F(LocaleTest, ValidTurnsOneAfterTenStableFrames)
{
    locale->load(&system, "LexiconAll.dat", "German");
    frames(2); // the node takes up the load, then the first fetch
    EXPECT_EQ(locale->seenCount, 1);
    for (int i = 1; i < 10; ++i)
    {
        frames(1);
        EXPECT_EQ(valid->value, 0.0f) << i;
    }
    frames(1);
    EXPECT_EQ(valid->value, 1.0f);
    EXPECT_EQ(textOf(string, &system), u"HALLO");
    EXPECT_EQ(locale->lookupCount, 1);

    // A new key invalidates; the node's count is never reset, so the next stable frame validates.
    EXPECT_TRUE(string->setString(&system, "quit"));
    EXPECT_EQ(valid->value, 0.0f);
    EXPECT_EQ(textOf(string, &system), u"Spiel beenden");
    frames(2);
    EXPECT_EQ(valid->value, 1.0f);
}

TEST_F(LocaleTest, SettersNeedTheirReferences)
{
    EXPECT_TRUE(string->setFloat(&system, 2.5f));
    EXPECT_EQ(valid->value, 0.0f);
    EXPECT_EQ(textOf(string->stringId, &system), u"2.5000000");
    EXPECT_EQ(string->getFloat(&system), 2.5f);

    KvLocaleStringData bare;
    EXPECT_FALSE(bare.setString(&system, "x"));
    EXPECT_FALSE(bare.setFloat(&system, 1.0f));
    EXPECT_EQ(bare.getChar(&system, 0), 0);
    EXPECT_EQ(bare.getFloat(&system), 0.0f);
    bare.valid = valid;
    EXPECT_FALSE(bare.setFloat(&system, 1.0f)); // no locale yet
}

TEST_F(LocaleTest, FailedLoadsLeaveValidAndTheTableAlone)
{
    locale->load(&system, "LexiconAll.dat", "German");
    valid->value = 1.0f;
    folder.write("Short.dat", lexiconFile(twoLanguages()).substr(0, 30));
    for (const char* name : {"Missing.dat", "Short.dat"})
    {
        locale->load(&system, name, "German");
        EXPECT_EQ(valid->value, 1.0f) << name;
        EXPECT_EQ(locale->lookup("greeting"), u"greeting") << name;
    }
    locale->load(&system, "LexiconAll.dat", "Klingon");
    EXPECT_EQ(locale->getTable()->size(), 0u);
}

TEST_F(LocaleTest, AStringThatHadNoTextFetchesAgainOnceValid)
{
    locale->load(&system, "LexiconAll.dat", "German");
    valid->value = 1.0f; // valid before this string ever fetched
    locale->lookupCount = 5;
    EXPECT_EQ(textOf(string, &system), u"");
    EXPECT_EQ(valid->value, 0.0f); // invalidated
    EXPECT_EQ(locale->lookupCount, 0);
    EXPECT_EQ(textOf(string, &system), u"HALLO");
}

namespace
{
// A text node over a string data with a type data.
class TextNodeTest : public GuiFixture
{
protected:
    void SetUp() override
    {
        GuiFixture::SetUp();
        text = new StringData("AB", nullptr);
        node.string = text;
        type = made<FloatData>();
        node.type = type;
    }
    void TearDown() override
    {
        Object::releaseTree(&system, &node.string);
        Object::releaseTree(&system, &node.type);
        GuiFixture::TearDown();
    }
    void paint()
    {
        Frame frame{10.0f, 20.0f, 300.0f, 100.0f, 0.0f};
        ClipRect clip;
        EffectChain top;
        system.drawn.clear();
        node.paint(&system, system.getState(), &frame, &clip, &top);
        EXPECT_EQ(frame.x, 10.0f);
        EXPECT_EQ(frame.y, 20.0f);
        EXPECT_EQ(frame.depth, 0.0f);
    }

    StringData* text = nullptr;
    FloatData* type = nullptr;
    KvTextNode node;
};
} // namespace

TEST_F(TextNodeTest, PlainTextIsPaintedOnceOneUnitLower)
{
    paint();
    ASSERT_EQ(system.drawn.size(), 2u);
    // The default style: baseline at y + 1 + 14, glyph tops 10 above it.
    EXPECT_EQ(system.drawn[0].quad.vertices[0].x, 11.0f);
    EXPECT_EQ(system.drawn[0].quad.vertices[0].y, 25.0f);
    EXPECT_EQ(system.drawn[0].quad.vertices[0].r, 1.0f);
    EXPECT_TRUE(node.isDirty()); // no renderer: nothing captured, painted straight away
    paint();
    EXPECT_EQ(system.drawn.size(), 2u);
}

TEST_F(TextNodeTest, OutlineIsTheTextAndEightBlackCopiesAroundIt)
{
    type->value = 2.7f;
    system.fontPixelScale = 2.0f; // one pixel is half a unit
    paint();
    ASSERT_EQ(system.drawn.size(), 18u);
    EXPECT_EQ(system.drawn[0].quad.vertices[0].x, 11.0f);
    EXPECT_EQ(system.drawn[0].quad.vertices[0].y, 24.0f);
    EXPECT_FLOAT_EQ(system.drawn[0].quad.vertices[0].z, -0.33f);
    EXPECT_EQ(system.drawn[0].quad.vertices[0].g, 1.0f);
    const float offsets[8][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}, {1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
    for (int k = 0; k < 8; ++k)
    {
        const QuadVertex& v = system.drawn[2 + 2 * k].quad.vertices[0];
        EXPECT_EQ(v.x, 11.0f + 0.5f * offsets[k][0]) << k;
        EXPECT_EQ(v.y, 24.0f + 0.5f * offsets[k][1]) << k;
        EXPECT_FLOAT_EQ(v.z, -0.55f) << k;
        EXPECT_EQ((std::vector<float>{v.r, v.g, v.b, v.a}), (std::vector<float>{0, 0, 0, 1})) << k;
    }
}

TEST_F(TextNodeTest, NothingWithoutStringTypeOrText)
{
    Data* savedType = node.type;
    node.type = nullptr;
    paint();
    EXPECT_TRUE(system.drawn.empty());
    node.type = savedType;
    text->setString(&system, "");
    paint();
    EXPECT_TRUE(system.drawn.empty());
}

TEST_F(TextNodeTest, DescribesItsPropertiesAfterNodes)
{
    struct Names : ReleaseStream
    {
        Names() : ReleaseStream(false) {}
        bool dataProperty(System*, Data**, const char* name, const ClassInfo*) override
        {
            names.push_back(name);
            return true;
        }
        bool styleProperty(System*, Style**, const char* name, const ClassInfo*) override
        {
            names.push_back(name);
            return true;
        }
        std::vector<std::string> names;
    } names;
    ASSERT_TRUE(node.describe(&system, &names));
    EXPECT_EQ(names.names, (std::vector<std::string>{"String", "Style", "Type"}));
    for (const char* name :
         {"vesk::quil::KvTextNode", "vesk::quil::KvLocaleNode", "vesk::quil::KvLocaleData",
          "vesk::quil::KvLocaleStringData", "vesk::quil::KvStyle", "vesk::quil::KvStyle2",
          "vesk::quil::KvLeftOutlineStyle", "vesk::quil::KvCenterStyle", "vesk::quil::KvOutlineStyle"})
    {
        ClassInfo* cls = ClassInfo::findClass(name);
        ASSERT_NE(cls, nullptr) << name;
        RuntimeObject* object = cls->create();
        ASSERT_NE(object, nullptr) << name;
        object->destroy();
    }
    EXPECT_EQ(KvCenterStyle::classInfo()->getParent(), Style::classInfo());
}

namespace
{
struct Placed
{
    int character;
    float left, top;
    bool operator==(const Placed&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Placed& p)
{
    return out << "{" << p.character << " " << p.left << "," << p.top << "}";
}

class GameStyleTest : public GuiFixture
{
protected:
    std::vector<Placed> paint(Style& style, const std::u16string& text, float width, float height = 200.0f,
                              float x = 0.0f)
    {
        WstringData data(text.c_str(), nullptr);
        Frame frame{x, 0.0f, width, height, 0.0f};
        ClipRect clip;
        system.drawn.clear();
        style.paintData(&system, &data, 0, &frame, &clip, nullptr);
        std::vector<Placed> out;
        for (const DrawnQuad& d : system.drawn)
            out.push_back({d.character, d.quad.vertices[0].x, d.quad.vertices[0].y});
        return out;
    }
};
} // namespace

TEST_F(GameStyleTest, LeftAlignedStylesWrapWordsAndBreakLongOnes)
{
    KvStyle style;
    // A long word breaks after the glyph that reaches the edge; lines 1.5 x 14 apart.
    EXPECT_EQ(paint(style, u"ABCD", 25.0f),
              (std::vector<Placed>{{'A', 1, 4}, {'B', 11, 4}, {'C', 21, 4}, {'D', 1, 25}}));
    // The word after a space goes down when its end would reach the edge; the space is not painted.
    EXPECT_EQ(paint(style, u"AB CD", 35.0f),
              (std::vector<Placed>{{'A', 1, 4}, {'B', 11, 4}, {'C', 1, 25}, {'D', 11, 25}}));
    EXPECT_EQ(paint(style, u"AB CD", 40.0f).at(2), (Placed{'C', 1, 25})); // exactly at the edge
    EXPECT_EQ(paint(style, u"AB CD", 41.0f).at(2), (Placed{' ', 21, 4}));
    // Text below the frame's bottom is not painted.
    EXPECT_EQ(paint(style, u"ABCD", 25.0f, 30.0f).size(), 3u);

    KvStyle2 style2;
    EXPECT_EQ(paint(style2, u"ABCD", 25.0f).at(3), (Placed{'D', 1, 21.5f}));
}

TEST_F(GameStyleTest, ALocaleLineBreakIsTwoLinesLeftAndOneCentred)
{
    const std::u16string text{u'A', 10, 13, u'B'};
    KvStyle left;
    KvLeftOutlineStyle outline;
    for (Style* style : {static_cast<Style*>(&left), static_cast<Style*>(&outline)})
        EXPECT_EQ(paint(*style, text, 300.0f), (std::vector<Placed>{{'A', 1, 4}, {'B', 1, 46}}));
    KvCenterStyle centre;
    KvOutlineStyle centredOutline;
    for (Style* style : {static_cast<Style*>(&centre), static_cast<Style*>(&centredOutline)})
        EXPECT_EQ(paint(*style, text, 100.0f), (std::vector<Placed>{{'A', 46, 4}, {'B', 46, 25}}));
    Style plain;
    EXPECT_EQ(paint(plain, text, 300.0f), (std::vector<Placed>{{'A', 1, 4}, {'B', 1, 18}}));
}

TEST_F(GameStyleTest, CentredStylesNeverBreakAWordAndGoOnBelowTheFrame)
{
    KvCenterStyle centre;
    KvOutlineStyle outline;
    for (Style* style : {static_cast<Style*>(&centre), static_cast<Style*>(&outline)})
    {
        std::vector<Placed> placed = paint(*style, u"ABCDEFGHIJ", 50.0f, 10.0f);
        ASSERT_EQ(placed.size(), 10u);
        EXPECT_EQ(placed[0], (Placed{'A', -24, 4})); // centred past both sides
        EXPECT_EQ(placed[9].top, 4.0f);
    }
    // Centre wraps at the space; the new line starts with that space, not counted in its width.
    EXPECT_EQ(paint(centre, u"AAAA BBBB", 50.0f, 10.0f), (std::vector<Placed>{{'A', 6, 4},
                                                                              {'A', 16, 4},
                                                                              {'A', 26, 4},
                                                                              {'A', 36, 4},
                                                                              {' ', 6, 25},
                                                                              {'B', 16, 25},
                                                                              {'B', 26, 25},
                                                                              {'B', 36, 25},
                                                                              {'B', 46, 25}}));
    // The outline style keeps the line whole.
    EXPECT_EQ(paint(outline, u"AAAA BBBB", 50.0f).at(5), (Placed{'B', 31, 4}));
}

TEST_F(GameStyleTest, OutlineStylesTestAlphaAndDepthWithoutBlending)
{
    KvLeftOutlineStyle left;
    KvOutlineStyle centred;
    KvStyle blended;
    for (Style* style :
         {static_cast<Style*>(&left), static_cast<Style*>(&centred), static_cast<Style*>(&blended)})
    {
        paint(*style, u"A", 100.0f);
        ASSERT_EQ(system.drawn.size(), 1u);
        const QuadRecord& q = system.drawn[0].quad;
        const bool outline = style != &blended;
        EXPECT_EQ(q.blending, outline ? 0 : 1);
        EXPECT_EQ(q.sourceBlend, 7);
        EXPECT_EQ(q.destBlend, 8);
        EXPECT_EQ(q.alphaCompare, outline ? 6 : -1);
        EXPECT_EQ(q.depthCompare, outline ? 2 : -1);
        EXPECT_EQ(q.alphaReference, 0);
    }
}

TEST_F(GameStyleTest, OnlyTheSnappingStylesSnapToDifPixels)
{
    system.fontPixelScale = 2.0f;
    KvStyle snapped;
    KvStyle2 unsnapped;
    snapped.setFont(&system, system.findFont("Small.dif"));
    unsnapped.setFont(&system, system.findFont("Small.dif"));
    // Left edge 0.3 + 1: snapped to half units.
    EXPECT_EQ(paint(snapped, u"A", 100.0f, 100.0f, 0.3f).at(0).left, 1.5f);
    EXPECT_FLOAT_EQ(paint(unsnapped, u"A", 100.0f, 100.0f, 0.3f).at(0).left, 1.3f);
}

// Whether a text fits a frame as the left-aligned styles paint it: every character placed
// above the frame's bottom, and no glyph past its right end; the centred styles never cut.
TEST_F(GameStyleTest, ATextFitsWhenItsLayoutEndsInsideTheFrame)
{
    KvStyle style;
    const struct
    {
        std::u16string text;
        float width, height;
        bool fits;
    } cases[] = {
        {u"AB", 100.0f, 20.0f, true},
        {u"AB CD", 35.0f, 200.0f, true},  // wrapped onto a second line that has room
        {u"AB CD", 35.0f, 30.0f, false},  // the second line falls below the bottom
        {u"ABCD", 25.0f, 200.0f, false},  // a word longer than the line runs past its end
        {u"AB\n", 100.0f, 20.0f, true},   // a line break closing the last line cuts nothing
        {u"AB\nC", 100.0f, 20.0f, false}, // the line after the break has no room
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
        EXPECT_EQ(style.textFits(&system, c.text, {0.0f, 0.0f, c.width, c.height, 0.0f}), c.fits);
    }
    KvCenterStyle centre;
    EXPECT_TRUE(centre.textFits(&system, u"ABCDEFGHIJ", {0.0f, 0.0f, 50.0f, 10.0f, 0.0f}));
}
