// The GUI font files: text font descriptions, ".dif" fonts and their rescaling, and the
// file streams.
#include "FxTestSupport.h"

#include "fx/DifFontData.h"
#include "fx/GuiFontFiles.h"
#include "fx/GuiTexture.h"

#include "AppTestSupport.h"
#include "support/LogCapture.h"

namespace fxtest
{
using fx::DifFontData;
using fx::TextFontDescription;

namespace
{
bool parseDescription(const std::string& text, TextFontDescription& out)
{
    // The parser gets a pointer and a length, so text may hold bytes above 127, and a last token
    // that ends with the text itself needs no line end after it.
    return fx::parseTextFontDescription(reinterpret_cast<const u8*>(text.data()), u32(text.size()), out);
}

// The one known texture is 256 by 256, so a texel is 1/256 in the expected coordinates. A
// successful parse leaves its texture in the description for the caller to destroy; TearDown does
// that before the members go, while the manager is still installed.
class TextFontDescriptionTest : public ::testing::Test
{
protected:
    void SetUp() override { textures.add("menu/font.tga", {256, 256, 256, 256, 0}); }
    void TearDown() override { fx::GuiTexture::destroy(description.texture); }
    NamedTextureManager textures;
    TextFontDescription description;
};

// Parses from memory; the path is only a name here, and getBaseName() takes "Sample14" from it.
DifFontData difFont(const std::string& text)
{
    return DifFontData("Fonts/Sample14.dif", text.data(), u32(text.size()));
}

// A glyph line holds code, lead, width, trail, vertical offset, then the texel rectangle x0 y0 x1
// y1. The pair 65 86 and the code 65 each come twice with different values, so a test can tell
// which entry was kept.
const char* const sampleDif = "header 2 Sample Face\n"
                              "14 12 17.5\n"
                              "kerning 2\n"
                              "65 86 -1.5\n"
                              "65 86 -3.0\n"
                              "glyphs 3\n"
                              "65 1.0 7.0 0.5 11 10 20 17 34\n"
                              "32 0.0 0.0 4.0 0 0 0 0 0\n"
                              "65 9.0 9.0 9.0 9 0 0 1 1\n";
} // namespace

// The numbers after the code are left, top and width in texels. With a 256 texel side, 32 gives
// 32/256 = 0.125, the width 12 gives 0.046875 and the height 16 gives 0.0625.
TEST_F(TextFontDescriptionTest, GlyphEntriesAreTexturePixelsScaled)
{
    ASSERT_TRUE(
        parseDescription("Texture = menu/font.tga\nCharacterHeight = 16\n0x41 32 0 12\n", description));
    const fx::TextFontGlyph& a = description.glyphs[0x41];
    EXPECT_FLOAT_EQ(a.leftU, 0.125f);
    EXPECT_FLOAT_EQ(a.topV, 0.0f);
    EXPECT_FLOAT_EQ(a.uSize, 0.046875f);
    EXPECT_FLOAT_EQ(a.vSize, 0.0625f);
    EXPECT_FLOAT_EQ(description.height, 16.0f);
    EXPECT_FLOAT_EQ(description.glyphs[0x42].uSize, 0.0f); // never named: zero
}

// Each glyph takes the height known when its line is read, so order in the file matters: 0x41
// comes before any CharacterHeight and gets 0, while 0x42 gets 32/256 = 0.125.
TEST_F(TextFontDescriptionTest, HeightInForceWhenTheGlyphIsRead)
{
    ASSERT_TRUE(parseDescription("Texture = menu/font.tga\n0x41 0 0 8\nCharacterHeight = 32\n0x42 8 0 8\n",
                                 description));
    EXPECT_FLOAT_EQ(description.glyphs[0x41].vSize, 0.0f);
    EXPECT_FLOAT_EQ(description.glyphs[0x42].vSize, 0.125f);
    EXPECT_FLOAT_EQ(description.height, 32.0f);
}

TEST_F(TextFontDescriptionTest, CommentsHighBytesAndOtherTokensAreSkipped)
{
    // The literal is split after \xE9 because the C that follows is a hex digit and would be taken
    // into the escape. The byte itself must act as a separator, or the texture name would run on
    // into CharacterHeight.
    const std::string text = "# a comment 0x41 1 1 1\nVersion = 1\tTexture = menu/font.tga\xE9"
                             "CharacterHeight = 8\r\nName = big 0x43 64 16 4 rest 0x44 1 1 1\n0x44 0 0 2";
    ASSERT_TRUE(parseDescription(text, description));
    EXPECT_FLOAT_EQ(description.glyphs[0x41].uSize, 0.0f);
    EXPECT_FLOAT_EQ(description.glyphs[0x43].leftU, 0.25f);
    EXPECT_FLOAT_EQ(description.glyphs[0x43].topV, 0.0625f);
    // The first 0x44 stands on the line of glyph 0x43, after its three numbers, and is passed
    // over. Only the one on its own line counts, with width 2.
    EXPECT_FLOAT_EQ(description.glyphs[0x44].uSize, 2.0f / 256.0f); // the rest of a glyph line is skipped
}

// A refusal must leave no texture behind, even when the texture line was read before the bad
// token, as in the last case. All cases share one description, so a texture left by one would show
// up in the next.
TEST_F(TextFontDescriptionTest, RefusedDescriptions)
{
    struct RefusedCase
    {
        const char* what;
        std::string text;
    };
    const RefusedCase cases[] = {
        {"version 2", "Version = 2\nTexture = menu/font.tga\n"},
        {"glyph before the texture", "0x41 0 0 8\nTexture = menu/font.tga\n"},
        {"missing texture", "Texture = menu/none.tga\n"},
        {"texture name missing", "Texture ="},
        {"token too long", "Texture = menu/font.tga\n" + std::string(256, 'x')},
    };
    for (const RefusedCase& c : cases)
    {
        testsupport::LogCapture capture;
        EXPECT_FALSE(parseDescription(c.text, description)) << c.what;
        EXPECT_EQ(description.texture, nullptr) << c.what;
    }
    // 255 bytes is still a token.
    EXPECT_TRUE(parseDescription("Texture = menu/font.tga\n" + std::string(255, 'x'), description));
}

// 0x141 is 321, past the last entry 255. The glyph is reported in the log and dropped, but the
// parse goes on and still succeeds, so one stray code does not cost the whole font.
TEST_F(TextFontDescriptionTest, CodesAboveTheTableAreIgnored)
{
    testsupport::LogCapture capture;
    ASSERT_TRUE(parseDescription("Texture = menu/font.tga\n0x141 32 0 12\n0x41 1 0 1\n", description));
    EXPECT_TRUE(capture.contains("0x141"));
    EXPECT_FLOAT_EQ(description.glyphs[0x41].leftU, 1.0f / 256.0f);
}

TEST(DifFontDataTest, ReadsHeaderKerningAndGlyphs)
{
    DifFontData font = difFont(sampleDif);
    EXPECT_EQ(font.getVersion(), 2u);
    // The face name runs to the end of the line, spaces included.
    EXPECT_EQ(font.getFace(), "Sample Face");
    EXPECT_EQ(font.getSizeA(), 14u);
    EXPECT_EQ(font.getSizeB(), 12u);
    EXPECT_FLOAT_EQ(font.getLineHeight(), 17.5f);
    EXPECT_EQ(font.getBaseName(), "Sample14");
    // A font starts at level 2, the one for a width of 800, where metrics are as in the file.
    EXPECT_EQ(font.getLevel(), 2);
    const fx::DifGlyph* a = font.getGlyph(65);
    ASSERT_NE(a, nullptr);
    EXPECT_FLOAT_EQ(a->lead, 1.0f); // the first glyph of a code stays
    EXPECT_FLOAT_EQ(a->width, 7.0f);
    EXPECT_FLOAT_EQ(a->verticalOffset, 11.0f);
    EXPECT_EQ(a->x1, 17);
    // The height is not stored in the file as such: it is y1 - y0, here 34 - 20.
    EXPECT_FLOAT_EQ(a->height, 14.0f);
    EXPECT_NE(font.getGlyph(32), nullptr);
    EXPECT_EQ(font.getGlyph(66), nullptr);
    // The pair keeps its first amount, under first | second << 16.
    EXPECT_FLOAT_EQ(font.getKerning(65, 86), -1.5f);
    EXPECT_FLOAT_EQ(font.getKerning(86, 65), 0.0f);
    // The key is 65 + 86 * 65536 = 5636161. Since the order of the two codes is part of it, the
    // pair 86, 65 above finds nothing and gives 0.
    EXPECT_EQ(font.kerningTable().count(65u | (86u << 16)), 1u);
}

// A version 1 size line has one size before the line height, so 12.0 must not be taken for the
// second size.
TEST(DifFontDataTest, VersionOneRepeatsSizeA)
{
    DifFontData font = difFont("header 1 Face\n9 12.0\nglyphs 0\n");
    EXPECT_EQ(font.getSizeA(), 9u);
    EXPECT_EQ(font.getSizeB(), 9u);
    EXPECT_FLOAT_EQ(font.getLineHeight(), 12.0f);
}

// The constructor cannot return a failure, so reading stops at the first bad item and earlier
// glyphs stay. The declared count is no promise: 4000000000 with one glyph present gives one.
// Damage in the header or the kerning block ends the read before the glyphs are reached, hence the
// zeros.
TEST(DifFontDataTest, DamagedInputKeepsWhatWasRead)
{
    struct DamagedCase
    {
        const char* what;
        const char* text;
        size_t glyphs;
    };
    const DamagedCase cases[] = {
        {"glyph cut short", "glyphs 2\n65 1 7 0 11 10 20 17 34\n66 1 x", 1},
        {"count larger than the glyphs", "glyphs 4000000000\n65 1 7 0 11 10 20 17 34\n", 1},
        {"code above 16 bits", "glyphs 1\n70000 1 7 0 11 10 20 17 34\n", 0},
        {"face longer than 32",
         "header 2 AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA\n1 1 1\nglyphs 1\n65 1 7 0 1 1 1 1 1", 0},
        {"nothing", "", 0},
        {"kerning cut short", "kerning 3\n65 86 -1\n65\nglyphs 1\n65 1 7 0 1 1 1 1 1", 0},
    };
    for (const DamagedCase& c : cases)
    {
        DifFontData font = difFont(c.text);
        EXPECT_EQ(font.activeGlyphs().size(), c.glyphs) << c.what;
    }
}

// Metrics are enlarged, snapped to whole pixels, then multiplied by 1/scale. The enlarging factor
// is not the scale: at 1024 it is 1.25 against 1.28, so 7 gives 8.75, snaps to 9, and 9 / 1.28 =
// 7.03125. One font runs through all cases, so each level must start from the file's values: 800
// after 640 gives 7.0 again, not 8.75.
TEST(DifFontDataTest, ResolutionLevelsRescaleTheMetrics)
{
    DifFontData font = difFont(sampleDif);
    struct LevelCase
    {
        i32 width;
        i32 level;
        float scale;
        float glyphWidth; // of the 7.0 wide glyph
    };
    const LevelCase cases[] = {
        {1024, 3, 1.28f, 7.03125f}, // snap(8.75) = 9, x 0.78125
        {640, 1, 0.8f, 8.75f},      // snap(6.65) = 7, x 1.25
        {800, 2, 1.0f, 7.0f},       // unchanged
        {1600, 6, 2.0f, 7.0f},      // unchanged
        {1280, 5, 1.6f, 6.875f},    // snap(10.5) = 11, x 0.625
        {1366, 2, 1.0f, 7.0f},      // any other width is 800
        {720, 2, 1.0f, 7.0f},
    };
    for (const LevelCase& c : cases)
    {
        EXPECT_EQ(font.setResolution(c.width, true), c.level) << c.width;
        EXPECT_FLOAT_EQ(font.getScale(), c.scale) << c.width;
        EXPECT_FLOAT_EQ(font.getGlyph(65)->width, c.glyphWidth) << c.width;
        EXPECT_EQ(font.getGlyph(65)->x1, 17) << c.width; // the texel rectangle never changes
    }
}

// The first call moves from level 2 to 3 and rebuilds; the second finds level 3 in force and does
// nothing. The force flag rebuilds even then.
TEST(DifFontDataTest, UnforcedSameLevelDoesNotRebuild)
{
    DifFontData font = difFont(sampleDif);
    const u32 start = font.getRebuildCount();
    font.setResolution(1024, false);
    font.setResolution(1024, false);
    EXPECT_EQ(font.getRebuildCount(), start + 1);
    font.setResolution(1024, true);
    EXPECT_EQ(font.getRebuildCount(), start + 2);
}

// Negative values go to the next lower whole number, not the nearest: -0.3 becomes -1.
TEST(DifFontDataTest, SnappingRoundsHalvesUpAndNegativesDown)
{
    const std::pair<float, float> cases[] = {{8.75f, 9.0f},  {8.5f, 9.0f},   {8.49f, 8.0f},
                                             {-0.3f, -1.0f}, {-1.5f, -2.0f}, {0.0f, 0.0f}};
    for (auto [value, snapped] : cases)
        EXPECT_FLOAT_EQ(fx::snapDifMetric(value), snapped) << value;
    DifFontData tiny = difFont("glyphs 1\n65 -1 1 0 -2 0 3 1 3\n");
    tiny.setResolution(1024, false);
    EXPECT_FLOAT_EQ(tiny.getGlyph(65)->height, 0.0f);           // y1 - y0 = 0
    EXPECT_FLOAT_EQ(tiny.getGlyph(65)->lead, -0.78125f * 2.0f); // snap(-1.25) = -2
    // The offset -2 becomes -2.5, snaps to -3 and is scaled back to -2.34375.
    EXPECT_FLOAT_EQ(tiny.getGlyph(65)->verticalOffset, -3.0f * 0.78125f);
}

// With no text given, the constructor reads the named file. A missing one still gives an object
// that answers every query here, so a caller has to ask isEmpty() to notice.
TEST(DifFontDataTest, MissingFileGivesAnEmptyFont)
{
    apptest::ProgramFolder folder;
    DifFontData font("Nowhere14.dif");
    EXPECT_TRUE(font.isEmpty());
    EXPECT_EQ(font.getGlyph(65), nullptr);
    EXPECT_EQ(font.getLevel(), 2);
}

TEST(GuiFileStreams, MemoryStreamServesTheWholeFile)
{
    apptest::ProgramFolder folder;
    folder.write("menu/file.bin", "0123456789");
    fx::MemoryFileIStream in("menu/file.bin");
    ASSERT_TRUE(in.isOpen());
    EXPECT_EQ(in.bytesLeft(), 10u);
    char buffer[16] = {};
    EXPECT_EQ(in.read(buffer, 4), 4u);
    EXPECT_EQ(std::string(buffer, 4), "0123");
    EXPECT_TRUE(in.skip(2));
    EXPECT_EQ(in.tell(), 6u);
    EXPECT_EQ(in.read(buffer, 16), 4u); // never past the end
    EXPECT_EQ(std::string(buffer, 4), "6789");
    // After the short read the position is 10, the end, so even one byte more cannot be skipped.
    EXPECT_FALSE(in.skip(1));
    EXPECT_TRUE(in.seek(1));
    EXPECT_EQ(in.bytesLeft(), 9u);
    EXPECT_FALSE(in.seek(11));
    // A refused seek leaves the position where the last good one put it. Position 11 is refused
    // because the file has 10 bytes.
    EXPECT_EQ(in.tell(), 1u);

    fx::MemoryFileIStream missing("menu/none.bin");
    EXPECT_FALSE(missing.isOpen());
    EXPECT_EQ(missing.bytesLeft(), 0u);
    EXPECT_EQ(missing.read(buffer, 4), 0u);
}

// The old content is longer than the new, so a file opened without being emptied would keep a tail
// of it. Seeking back overwrites in place: XY replaces cd and ef stays.
TEST(GuiFileStreams, OutputStreamWritesAFileAnew)
{
    apptest::ProgramFolder folder;
    folder.write("menu/out.bin", "a much longer old content");
    {
        // The inner block ends the stream's life before the file is read back, so the check does
        // not depend on data still held by the stream.
        fx::FileOStream out("menu/out.bin");
        ASSERT_TRUE(out.isOpen());
        EXPECT_EQ(out.write("abcdef", 6), 6u);
        EXPECT_TRUE(out.seek(2));
        EXPECT_EQ(out.write("XY", 2), 2u);
    }
    EXPECT_EQ(folder.read("menu/out.bin"), "abXYef");
    fx::DiscardingTextStream sink;
    // The count 5 includes the terminating zero, and the sink reports all of it as written.
    EXPECT_EQ(sink.write("text", 5), 5u);
}
} // namespace fxtest
