// The game's text on the engine's GUI System and a headless renderer, read back from the
// screen: a translated string through a locale loaded from "LexiconAll.dat", a text node's
// cache repainting when its text changes, and the outline drawn in black around the text.
#include "LexiconFile.h"

#include "GraphicsTestSupport.h"
#include "ScreenFrames.h"

#include "ENGINE/RendPCDX8/IRenderer.h"
#include "KVMainNewRend/ScreenShot.h"
#include "fx/GuiFontManager.h"
#include "gui/backend/Tyr3System.h"
#include "gui/classes/LayoutNodes.h"
#include "gui/classes/NumberData.h"
#include "gui/classes/ValueData.h"
#include "gui/core/Effect.h"
#include "ui/nodes/KvLocale.h"
#include "ui/nodes/KvTextNode.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

using namespace vesk;
using namespace vesk::quil;
using tyr3::menu::Tyr3System;

namespace
{
// Keeps the glyphs that reach the engine.
class GlyphCountingGui : public Tyr3System
{
public:
    GlyphCountingGui() : Tyr3System(800.0f, 600.0f) {}
    using Tyr3System::beginPaint;
    using Tyr3System::endPaint;
    bool drawGlyph(int character, Font* font, QuadRecord* quad) override
    {
        glyphs.push_back({character, *quad});
        return Tyr3System::drawGlyph(character, font, quad);
    }
    struct Glyph
    {
        int character;
        QuadRecord quad;
    };
    std::vector<Glyph> glyphs;
};

class Screen
{
public:
    static constexpr float Scale = 0.8f;
    bool read() { return kv::readBackBuffer(picture); }
    tyr3::u32 rgb(int x, int y) const
    {
        const tyr3::u8* p = &picture.pixels[(std::size_t(y) * picture.width + std::size_t(x)) * 4];
        return (tyr3::u32(p[2]) << 16) | (tyr3::u32(p[1]) << 8) | p[0];
    }
    // Pixels of the box that pass the test. GUI coordinates: the 800 x 600 space centred on
    // 0, 0 fills the 640 x 480 window.
    template <class Test> int count(float left, float top, float right, float bottom, Test test) const
    {
        int n = 0;
        for (int y = int((top + 300) * Scale); y < int((bottom + 300) * Scale); ++y)
            for (int x = int((left + 400) * Scale); x < int((right + 400) * Scale); ++x)
                if (x >= 0 && y >= 0 && x < int(picture.width) && y < int(picture.height) && test(rgb(x, y)))
                    ++n;
        return n;
    }
    // The box's pixels in order.
    std::vector<tyr3::u32> area(float left, float top, float right, float bottom) const
    {
        std::vector<tyr3::u32> out;
        count(left, top, right, bottom,
              [&](tyr3::u32 c)
              {
                  out.push_back(c);
                  return true;
              });
        return out;
    }
    kv::ScreenPicture picture;
};

bool bright(tyr3::u32 c)
{
    return (c >> 16) > 200 && ((c >> 8) & 0xFF) > 200;
}

bool dark(tyr3::u32 c)
{
    return (c >> 16) < 50 && (c & 0xFF) < 50;
}

template <class T> T* madeInto(Data** field)
{
    Object::createInto(field, T::classInfo());
    return static_cast<T*>(*field);
}

// A GUI System on the renderer whose start node places a text node at (-300, -200), 400 x 100.
class TextPixelTest : public graphicstest::RendererFixture
{
protected:
    void SetUp() override
    {
        RendererFixture::SetUp();
        std::filesystem::copy(std::string(KV_DATA_DIR) + "/Font", folder->path() + "/Font",
                              std::filesystem::copy_options::recursive);
        tyr3::fx::setGuiFontLanguage("English");
        folder->write("LexiconAll.dat", uitest::lexiconFile(uitest::twoLanguages()));
        gui = std::make_unique<GlyphCountingGui>();
        ASSERT_TRUE(gui->init());
        TransformNode* area = nullptr;
        ASSERT_TRUE(Object::createInto(gui->getStartNodeField(), TransformNode::classInfo()));
        area = static_cast<TransformNode*>(gui->getStartNode());
        area->x = 100.0f;
        area->y = 100.0f;
        area->width = 400.0f;
        area->height = 100.0f;
        ASSERT_TRUE(Object::createInto(&area->child, KvTextNode::classInfo()));
        text = static_cast<KvTextNode*>(area->child);
        madeInto<FloatData>(&text->type);
    }
    void TearDown() override
    {
        if (gui) gui->shutdown();
        gui.reset();
        tyr3::fx::setGuiFontLanguage("");
        RendererFixture::TearDown();
    }
    // One frame: update, paint, read the screen back; answers the glyphs painted anew.
    std::vector<int> frame()
    {
        gui->glyphs.clear();
        uitest::renderGuiFrame(*gui);
        EXPECT_TRUE(screen.read());
        std::vector<int> characters;
        for (const auto& g : gui->glyphs)
            characters.push_back(g.character);
        return characters;
    }
    static std::vector<int> chars(const std::string& text) { return {text.begin(), text.end()}; }
    // Every glyph painted last has ink in its box, and nothing bright lies right of the text.
    void expectInkOfGlyphs(const std::vector<GlyphCountingGui::Glyph>& glyphs)
    {
        ASSERT_FALSE(glyphs.empty());
        float end = 0.0f;
        for (const auto& g : glyphs)
        {
            const QuadVertex* v = g.quad.vertices;
            end = std::max(end, v[2].x);
            EXPECT_GE(screen.count(v[0].x, v[0].y, v[2].x, v[2].y, bright), 3)
                << "no ink for '" << char(g.character) << "' at " << v[0].x << ", " << v[0].y;
        }
        const QuadVertex* first = glyphs[0].quad.vertices;
        EXPECT_EQ(screen.count(end + 4, first[0].y - 4, end + 200, first[2].y + 4, bright), 0);
    }

    std::unique_ptr<GlyphCountingGui> gui;
    KvTextNode* text = nullptr;
    Screen screen;
};
} // namespace

TEST_F(TextPixelTest, LocaleStringShowsTheChosenLanguage)
{
    auto* valid = new FloatData(1.0f, "Valid");
    ASSERT_NE(gui->registerObject(valid, nullptr), nullptr);
    auto* locale = new KvLocaleData("Locale");
    ASSERT_NE(gui->registerObject(locale, nullptr), nullptr);
    locale->valid = valid;
    locale->load(gui.get(), "LexiconAll.dat", "German");
    EXPECT_EQ(valid->value, 0.0f);

    auto* string = madeInto<KvLocaleStringData>(&text->string);
    string->locale = locale;
    string->valid = valid;
    madeInto<StringData>(&string->stringId)->setString(gui.get(), "greeting");
    Object::createInto(text->getLinkRef(0), KvLocaleNode::classInfo());
    static_cast<KvLocaleNode*>(text->getNext())->locale = locale;

    EXPECT_EQ(frame(), chars("HALLO"));
    std::vector<GlyphCountingGui::Glyph> painted = gui->glyphs;
    expectInkOfGlyphs(painted);
    const std::vector<tyr3::u32> hallo = screen.area(-300, -200, 100, -100);
    // The cache redraws the text without laying it out again.
    EXPECT_EQ(frame(), std::vector<int>{});
    EXPECT_EQ(screen.area(-300, -200, 100, -100), hallo);
    int frames = 2;
    while (valid->value == 0.0f && frames < 40)
    {
        frame();
        ++frames;
    }
    EXPECT_EQ(valid->value, 1.0f);
    EXPECT_EQ(frames, 12); // the load, the first fetch, then ten stable frames
    expectInkOfGlyphs(painted);

    // Another language of the same length repaints.
    locale->load(gui.get(), "LexiconAll.dat", "English");
    EXPECT_EQ(frame(), chars("HELLO"));
    EXPECT_NE(screen.area(-300, -200, 100, -100), hallo);
    expectInkOfGlyphs(gui->glyphs);

    // A key the table lacks shows as itself.
    string->setString(gui.get(), "nokey");
    EXPECT_EQ(frame(), chars("nokey"));
}

TEST_F(TextPixelTest, ClockTextRepaintsWhenItChangesAtTheSameLength)
{
    auto* clock = madeInto<StringData>(&text->string);
    clock->setString(gui.get(), "01:59");
    EXPECT_EQ(frame(), chars("01:59"));
    const std::vector<tyr3::u32> before = screen.area(-300, -200, 100, -100);
    EXPECT_EQ(frame(), std::vector<int>{});
    EXPECT_FALSE(text->isDirty());

    clock->setString(gui.get(), "01:58");
    EXPECT_EQ(frame(), chars("01:58"));
    const std::vector<tyr3::u32> after = screen.area(-300, -200, 100, -100);
    EXPECT_NE(after, before);
    // The same as laying the new text out afresh.
    text->reset();
    EXPECT_EQ(frame(), chars("01:58"));
    EXPECT_EQ(screen.area(-300, -200, 100, -100), after);

    // An empty text paints nothing, not even the cache.
    clock->setString(gui.get(), "");
    EXPECT_EQ(frame(), std::vector<int>{});
    EXPECT_EQ(screen.count(-300, -200, 100, -100, bright), 0);
}

TEST_F(TextPixelTest, OutlineIsBlackAroundTheText)
{
    madeInto<StringData>(&text->string)->setString(gui.get(), "OUTLINE");
    EXPECT_EQ(frame().size(), 7u);
    EXPECT_EQ(screen.count(-300, -200, 100, -100, dark), 0);

    static_cast<FloatData*>(text->type)->value = 1.0f;
    text->reset();
    std::vector<int> drawn = frame();
    ASSERT_EQ(drawn.size(), 9u * 7u);
    std::vector<GlyphCountingGui::Glyph> first(gui->glyphs.begin(), gui->glyphs.begin() + 7);
    for (std::size_t i = 7; i < gui->glyphs.size(); ++i)
        EXPECT_EQ(gui->glyphs[i].quad.vertices[0].r, 0.0f);
    expectInkOfGlyphs(first); // the white text stays in front of its outline
    EXPECT_GT(screen.count(-300, -200, 100, -100, dark), 20);
}
