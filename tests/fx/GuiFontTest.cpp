// GUI fonts and the font manager: where fonts are looked for, what the two kinds answer and
// draw, and text laid out and measured with them.
#include "FxTestSupport.h"

#include "fx/GuiFontManager.h"
#include "fx/GuiTextLayout.h"
#include "fx/GuiTexture.h"

#include "AppTestSupport.h"

namespace fxtest
{
using fx::CharMetrics;
using fx::GuiFont;

namespace
{
// 'A' covers texels 0,0 to 8,12 and code 233 covers 8,0 to 14,12. The space has an advance of 5
// but an empty rectangle, to tell a known glyph without a picture from an unknown one.
const char* const fontDif = "header 2 Sample\n14 14 16.0\nkerning 1\n65 86 -2.0\n"
                            "glyphs 3\n65 1.0 8.0 1.0 12 0 0 8 12\n32 0.0 0.0 5.0 0 0 0 0 0\n"
                            "233 0.0 6.0 1.0 12 8 0 14 12\n";
const char* const fontText = "Texture = Font/Text.tga\nCharacterHeight = 16\nVersion = 1\n0x41 32 0 12\n";

// The language is global state, so each test sets it and TearDown resets it for the tests that
// follow. The batcher is one shared instance too, which is why the drawing tests call
// resetForFrame() before they draw.
class GuiFontManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fx::setGuiFontLanguage("English");
        textures.add("font/English/Sample14.tga", {128, 64, 128, 64, 0});
        textures.add("font/Sample14.tga", {256, 64, 256, 64, 0});
        textures.add("Font/Text.tga", {256, 256, 256, 256, 0});
    }
    void TearDown() override { fx::setGuiFontLanguage(""); }

    apptest::ProgramFolder folder;
    NamedTextureManager textures;
    fx::QuadBatcher& batcher = fx::QuadBatcher::instance();
};

// Metrics from a table, for the layout.
class TableFont final : public GuiFont
{
public:
    TableFont() : GuiFont("table") {}
    float getHeight() override { return 10.0f; }
    bool getCharMetrics(i32 code, CharMetrics& out) override
    {
        if (code == '?') return false;
        out = {1.0f, code == 'W' ? 8.0f : 4.0f, 1.0f, 9.0f, 7.0f};
        return true;
    }
};
} // namespace

// Both folders hold the file, but the plain one has no glyphs, so finding glyph 65 proves which
// was read.
TEST_F(GuiFontManagerTest, LanguageFolderFirstAndItsTexture)
{
    folder.write("Font/English/Sample14.dif", fontDif);
    folder.write("Font/Sample14.dif", "glyphs 0\n");
    std::unique_ptr<GuiFont> font = fx::loadGuiFont("Sample14.dif");
    ASSERT_NE(font, nullptr);
    auto* dif = dynamic_cast<fx::GuiDifFont*>(font.get());
    ASSERT_NE(dif, nullptr);
    EXPECT_EQ(dif->getTexture()->path, "font/English/Sample14.tga");
    EXPECT_TRUE(dif->getTexture()->colourise);
    EXPECT_NE(dif->getData().getGlyph(65), nullptr); // the language's file was read
    EXPECT_EQ(font->getName(), "Sample14.dif");
}

// The texture is taken from the folder where the description was found. An English texture of the
// same name exists in the fixture, yet the plain one must be used, as its texel rectangles belong
// to the plain file.
TEST_F(GuiFontManagerTest, PlainFolderWhenTheLanguageHasNone)
{
    folder.write("Font/Sample14.dif", fontDif);
    std::unique_ptr<fx::GuiDifFont> font = fx::loadDifFont("Sample14.dif");
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->getTexture()->path, "font/Sample14.tga");
    EXPECT_FLOAT_EQ(font->getHeight(), 16.0f);
}

TEST_F(GuiFontManagerTest, KindFollowsTheExtensionWithoutCase)
{
    folder.write("Font/Text.FONT", fontText);
    folder.write("Font/Text.tga", "not read: the texture manager is a stand-in");
    std::unique_ptr<GuiFont> font = fx::loadGuiFont("Text.FONT");
    ASSERT_NE(font, nullptr);
    EXPECT_NE(dynamic_cast<fx::GuiTextureFont*>(font.get()), nullptr);
    // This file exists, so the null comes from its extension and not from a failed search.
    EXPECT_EQ(fx::loadGuiFont("Text.tga"), nullptr);
    EXPECT_EQ(fx::loadGuiFont("Missing.font"), nullptr);
    EXPECT_EQ(fx::loadDifFont("Missing.dif"), nullptr);
}

// A font is handed out whole or not at all: a readable description whose texture cannot be had
// gives null, just as a refused description does.
TEST_F(GuiFontManagerTest, FailedPartsGiveNoFont)
{
    folder.write("Font/Bad.font", "Version = 3\nTexture = Font/Text.tga\n");
    EXPECT_EQ(fx::loadGuiFont("Bad.font"), nullptr);
    folder.write("Font/NoTexture.dif", fontDif); // font/NoTexture.tga is not there
    EXPECT_EQ(fx::loadGuiFont("NoTexture.dif"), nullptr);
}

TEST_F(GuiFontManagerTest, TextureFontAnswersFromItsTable)
{
    folder.write("Font/Text.font", fontText);
    std::unique_ptr<fx::GuiTextureFont> font = fx::loadTextureFontDescription("Text.font");
    ASSERT_NE(font, nullptr);
    EXPECT_FLOAT_EQ(font->getHeight(), 16.0f);
    CharMetrics m;
    ASSERT_TRUE(font->getCharMetrics('A', m));
    EXPECT_FLOAT_EQ(m.width, 12.0f);
    // This kind of font has no lead and no kerning; the width 12 and the height 16 come back in
    // texels, not as fractions of the texture.
    EXPECT_FLOAT_EQ(m.lead, 0.0f);
    EXPECT_FLOAT_EQ(m.height, 16.0f);
    EXPECT_FLOAT_EQ(font->getKerning('A', 'V'), 0.0f);
    // 300 lies past the 256 entries of the table and must be refused, not looked up.
    EXPECT_FALSE(font->getCharMetrics(300, m));

    DrawLog log;
    batcher.resetForFrame();
    fx::GuiQuad quad;
    EXPECT_TRUE(font->drawChar('A', quad));
    EXPECT_FALSE(font->drawChar(-23, quad));
    // Characters are only gathered until the flush, so the log is empty before it. One draw is
    // expected, as the refused -23 adds none.
    batcher.flush();
    ASSERT_EQ(log.draws.size(), 1u);
    // Corner 0's coordinate: left u 32/256 and the point filter's quarter-texel offset.
    EXPECT_FLOAT_EQ(log.draws[0].vertices[1].u, 0.125f + 0.25f / 256.0f);
    // The right edge is (32 + 12) / 256 = 0.171875, with the same offset as the left one.
    EXPECT_FLOAT_EQ(log.draws[0].vertices[2].u, 0.171875f + 0.25f / 256.0f);
}

TEST_F(GuiFontManagerTest, DifFontDrawsItsTexelRectangle)
{
    folder.write("Font/Sample14.dif", fontDif);
    std::unique_ptr<fx::GuiDifFont> font = fx::loadDifFont("Sample14.dif");
    ASSERT_NE(font, nullptr);
    CharMetrics m;
    ASSERT_TRUE(font->getCharMetrics('A', m));
    EXPECT_FLOAT_EQ(m.lead, 1.0f);
    EXPECT_FLOAT_EQ(m.width, 8.0f);
    EXPECT_FLOAT_EQ(m.trail, 1.0f);
    EXPECT_FLOAT_EQ(m.height, 12.0f);
    EXPECT_FLOAT_EQ(m.verticalOffset, 12.0f);
    EXPECT_FLOAT_EQ(font->getKerning('A', 'V'), -2.0f);
    EXPECT_FALSE(font->getCharMetrics('B', m));

    DrawLog log;
    batcher.resetForFrame();
    fx::GuiQuad quad;
    // True means the code is known, not that something was drawn.
    EXPECT_TRUE(font->drawChar(32, quad)); // a space: no quad
    EXPECT_FALSE(font->drawChar('B', quad));
    // As a signed byte 0xE9 is -23, and the font must bring it back to 233 to find the glyph. Text
    // held in plain char gives such codes where char is signed.
    EXPECT_TRUE(font->drawChar(i32(i8(0xE9)), quad)); // byte 0xE9 given as a negative code
    batcher.flush();
    ASSERT_EQ(log.draws.size(), 1u);
    // Six vertices are the two triangles of one quad, so the space really added nothing.
    ASSERT_EQ(log.draws[0].vertices.size(), 6u);
    EXPECT_FLOAT_EQ(log.draws[0].vertices[1].u, 8.0f / 256.0f + 0.25f / 256.0f);
    EXPECT_FLOAT_EQ(log.draws[0].vertices[2].u, 14.0f / 256.0f + 0.25f / 256.0f);
    // Vertex 0 is at the lower edge: y1 = 12 of a texture 64 high, where a quarter texel is
    // 0.25/64.
    EXPECT_FLOAT_EQ(log.draws[0].vertices[0].v, 12.0f / 64.0f + 0.25f / 64.0f);
}

TEST(GuiTextLayoutTest, BreaksAtTheRightEdgeAndCutsAtTheBottom)
{
    TableFont font;
    std::vector<fx::PlacedGlyph> glyphs;
    // Each glyph advances 6 (1 + 4 + 1); the frame is 20 wide, 25 high.
    fx::layoutText(font, "abcdefghij", {100, 50, 20, 25}, glyphs);
    // Line 1: a at 101 ... d at 119, whose advance passes the edge (124); line 2: e ... h;
    // the third line's baseline (80) is below the bottom (75): i and j are cut.
    ASSERT_EQ(glyphs.size(), 8u);
    EXPECT_FLOAT_EQ(glyphs[0].x, 101.0f);
    EXPECT_FLOAT_EQ(glyphs[0].y, 50.0f + 10.0f - 7.0f);
    EXPECT_FLOAT_EQ(glyphs[3].x, 119.0f);
    EXPECT_FLOAT_EQ(glyphs[4].x, 101.0f);
    // The second baseline is 50 + 2 * 10 = 70, less the vertical offset 7.
    EXPECT_FLOAT_EQ(glyphs[4].y, 63.0f);
    EXPECT_EQ(glyphs[7].code, 'h');
}

TEST(GuiTextLayoutTest, LineEndsAndUnknownCharacters)
{
    TableFont font;
    std::vector<fx::PlacedGlyph> glyphs;
    fx::layoutText(font, "ab\r?c\nd", {0, 0, 1000, 1000}, glyphs);
    ASSERT_EQ(glyphs.size(), 4u);
    // The '?' before c has no metrics and takes no room, or c would not start at the lead of 1.
    EXPECT_FLOAT_EQ(glyphs[2].x, 1.0f); // carriage return: back to the left, same line
    EXPECT_FLOAT_EQ(glyphs[2].y, 3.0f);
    // After c the pen is at 6, and the lead of d makes it 7.
    EXPECT_FLOAT_EQ(glyphs[3].x, 7.0f); // line feed: down a line, pen stays
    EXPECT_FLOAT_EQ(glyphs[3].y, 13.0f);
    // The unknown '?' and the line feed add no width.
    EXPECT_FLOAT_EQ(fx::measureText(font, "aW?\n"), 6.0f + 10.0f);
}
} // namespace fxtest
