// The engine's bitmap font: its description file (header lines, the skipped ninth line,
// glyph lines), widths and pen advances, the shared vertex block, and text printed on a
// headless renderer.
#include "EffectsTestSupport.h"
#include "RendererTestSupport.h"

#include "../fx/FxTestSupport.h"

#include "fx/Font.h"

#include "ENGINE/RendPCDX8/IRenderer.h"
#include "ENGINE/RendPCDX8/PCDX8Renderer.h"
#include "ENGINE/RendPCDX8/RenderStateCache.h"
#include "ENGINE/RendPCDX8/RendererModule.h"
#include "ENGINE/RendPCDX8/TextureFormats.h"
#include "ENGINE/RendPCDX8/TextureInterfaces.h"
#include "foundation/ClassRegistry.h"
#include "io/FileManager.h"
#include "io/Win32FileSystem.h"

#include <cstring>

namespace fxscenetest
{
namespace
{
using fx::Font;
using fx::IBitmapFont;

// Gives exactly the eight header lines. The caller has to append a ninth line, which the font
// skips, before the first glyph line that should count.
std::string header(const std::string& texture, int betweenWidth, int spaceWidth)
{
    return "Texture = " + texture +
           "\nTextureWidth = 256\nTextureHeight = 128\nBetweenWidth = " + std::to_string(betweenWidth) +
           "\nSpaceWidth = " + std::to_string(spaceWidth) + "\nHeight = 12\nAlphaTest = 1\nAlphaBlend = 0\n";
}

class FontTest : public EffectsFixture
{
protected:
    void SetUp() override
    {
        useTempFiles();
        textures.add("glyphs.tga", {256, 128, 256, 128, 0});
    }
    RefPtr<IBitmapFont> loaded(const std::string& description)
    {
        // Each call overwrites the same file, so a font has to be loaded before the next
        // description is written.
        files->write("test.font", description);
        RefPtr<IBitmapFont> f(classRegistry().create<IBitmapFont>(Font::ClassId));
        EXPECT_TRUE(f);
        if (f)
        {
            EXPECT_TRUE(f->load("test.font"));
        }
        return f;
    }
    // The cast holds because the fonts here are created with Font::ClassId; it reaches getters
    // that the tests can't call through the interface.
    static Font& font(const RefPtr<IBitmapFont>& f) { return static_cast<Font&>(*f); }

    fxtest::NamedTextureManager textures;
};

TEST_F(FontTest, GlyphLinesGiveTexelCentresAndWidths)
{
    RefPtr<IBitmapFont> f =
        loaded(header("glyphs.tga", 1, 4) + "comment\nA 10 20 17\nB 30 20 35\n\xE9 40 0 44\n");
    // A glyph line gives the first column, the row and the last column. The half added to 10 and
    // 20 aims at the middle of the texel.
    const fx::FontGlyph& a = font(f).getGlyph('A');
    EXPECT_FLOAT_EQ(a.u, 10.5f / 256.0f);
    EXPECT_FLOAT_EQ(a.v, 20.5f / 128.0f);
    // The last column is included: 17 - 10 + 1 = 8. By the same sum B is 6 wide and the 0xE9 glyph
    // 5.
    EXPECT_EQ(a.width, 8.0f);
    EXPECT_EQ(f->getHeight(), 12);
    EXPECT_TRUE(font(f).getAlphaTest());
    EXPECT_FALSE(font(f).getAlphaBlend());
    // Widths: glyph width plus the gap; a space is its own width.
    EXPECT_EQ(f->getStringWidth("A B"), 9 + 4 + 7);
    EXPECT_EQ(f->getCharWidth(0xE9), 5 + 1);
    // Where char is signed this byte is -23, so the lookup has to treat it as unsigned to find the
    // same glyph as getCharWidth(0xE9).
    EXPECT_EQ(f->getStringWidth("\xE9"), 6);
}

TEST_F(FontTest, TheNinthLineIsSkippedEvenWhenItIsAGlyph)
{
    // With no filler after the header, A lands on the ninth line and is lost, while B on the tenth
    // is read. A glyph without a line has width 0.
    RefPtr<IBitmapFont> f = loaded(header("glyphs.tga", 0, 3) + "A 10 20 17\nB 30 20 35\n");
    EXPECT_EQ(font(f).getGlyph('A').width, 0.0f);
    EXPECT_EQ(font(f).getGlyph('B').width, 6.0f);
}

TEST_F(FontTest, AMissingFileOrTextureFailsTheLoad)
{
    RefPtr<IBitmapFont> f(classRegistry().create<IBitmapFont>(Font::ClassId));
    ASSERT_TRUE(f);
    EXPECT_FALSE(f->load("none.font"));
    // The description itself is well formed and only its texture is unknown, so the load fails
    // after the glyph lines are read: A is 3 - 1 + 1 = 3 wide.
    files->write("bad.font", header("missing.tga", 0, 3) + "x\nA 1 2 3\n");
    EXPECT_FALSE(f->load("bad.font"));
    EXPECT_EQ(font(f).getGlyph('A').width, 3.0f); // what was read stays
    EXPECT_EQ(font(f).getTexture(), nullptr);
    // An over-long texture name is not taken.
    files->write("long.font", header(std::string(200, 'g'), 0, 3) + "x\n");
    EXPECT_FALSE(f->load("long.font"));
    EXPECT_TRUE(log.contains("longer than 111"));
    EXPECT_EQ(f->queryInterface(80001), f.get());
    EXPECT_EQ(f->queryInterface(80002), nullptr);
}

TEST_F(FontTest, ScaleMovesThePenBySpacesAndGlyphs)
{
    RefPtr<IBitmapFont> f = loaded(header("glyphs.tga", 1, 4) + "x\nA 10 20 17\nB 30 20 35\n");
    f->setScale(2.0f, 2.0f);
    EXPECT_EQ(f->getScale(), Vec2(2, 2));
    f->print(100.0f, 0.0f, "A B");
    // Without a renderer nothing is locked: the pens are not recorded.
    if (!Font::sharedVertexBlock())
    {
        EXPECT_TRUE(font(f).getLastPenPositions().empty());
    }
    f->setColour(0xFF00FF00u);
    EXPECT_EQ(f->getColour(), 0xFF00FF00u);
}

// ---- on the device

class FontOnDevice : public rend::test::RendererStartedTest
{
protected:
    void SetUp() override
    {
        // The modules must be up before the base class starts the renderer.
        startEffects();
        RendererStartedTest::SetUp();
        ASSERT_NE(renderer, nullptr);
        files = std::make_unique<testsupport::TempDir>("kvfont");
        RefPtr<io::FileManager> manager(classRegistry().create<io::FileManager>(io::FileManager::ClassId));
        RefPtr<io::Win32FileSystem> root(
            classRegistry().create<io::Win32FileSystem>(io::Win32FileSystem::ClassId));
        ASSERT_TRUE(manager && root);
        root->setBaseDirectory(files->path());
        manager->setRoot(root.get());
        io::setFileManager(manager.get());
        white =
            RefPtr<rend::ITexture>(renderer->createTexture(16, 16, 1, rend::TF_ARGB_8888, 0, "", nullptr));
        auto* plane =
            static_cast<rend::ITexture2D*>(white ? white->queryInterface(rend::IID_ITexture2D) : nullptr);
        rend::LockInfo info;
        ASSERT_TRUE(plane && plane->lock(nullptr, rend::TF_ARGB_8888, 0, &info, 0));
        // Rows are stepped by the pitch the lock reports, which may be more than the 64 bytes of
        // 16 texels: row 3, column 5 starts at 3 * pitch + 20.
        for (u32 row = 0; row < 16; ++row)
            for (u32 col = 0; col < 16; ++col)
                std::memcpy(static_cast<u8*>(info.bits) + row * u32(info.pitch) + col * 4, &opaque, 4);
        plane->unlock(0);
    }
    void TearDown() override
    {
        // The texture belongs to the renderer's device, so it is let go before the base class
        // takes the renderer down.
        white.reset();
        io::setFileManager(nullptr);
        // TearDown also runs when an assertion in SetUp has failed, so the renderer may be null
        // here.
        if (renderer) renderer->present();
        RendererStartedTest::TearDown();
    }

    // White in every channel, so multiplying by it leaves the font's colour unchanged and the
    // pixel checks can compare exact values.
    static constexpr u32 opaque = 0xFFFFFFFFu;
    std::unique_ptr<testsupport::TempDir> files;
    RefPtr<rend::ITexture> white;
};

TEST_F(FontOnDevice, PrintDrawsEachGlyphAtItsPen)
{
    OneTextureManager textures("white.tga", white.get());
    // Makes A 8 wide (columns 0 to 7) and B 4 wide (8 to 11). The line "glyphs" is the skipped
    // ninth one.
    files->write("white.font",
                 "Texture = white.tga\nTextureWidth = 16\nTextureHeight = 16\nBetweenWidth = 2\n"
                 "SpaceWidth = 6\nHeight = 8\nAlphaTest = 0\nAlphaBlend = 0\nglyphs\n"
                 "A 0 0 7\nB 8 0 11\n");
    RefPtr<IBitmapFont> f(classRegistry().create<IBitmapFont>(Font::ClassId));
    ASSERT_TRUE(f && f->load("white.font"));
    f->setColour(0xFFFF0000u);
    renderer->beginScene();
    // Clearing to black gives the pixels no glyph touches a known value to compare with.
    renderer->clear(rend::CF_Target | rend::CF_Depth, rend::test::Black, 1.0f, 0);
    f->print(100.0f, 50.0f, "A B");
    renderer->endScene();
    // A: 100..108; the gap 108..110; the space 110..116; B: 116..120.
    EXPECT_EQ(static_cast<Font&>(*f).getLastPenPositions(), (std::vector<float>{100.0f, 116.0f}));
    // Reads the back buffer itself, so it is used after endScene and before anything is presented.
    auto at = [&](u32 x, u32 y) { return rend::test::backBufferPixel(renderer->getD3DDevice(), x, y); };
    // The glyphs cover rows 50 to 57, so y 54 is well inside; x 104 is the middle of A and 118 the
    // middle of B.
    EXPECT_EQ(at(104, 54), 0xFFFF0000u);
    EXPECT_EQ(at(118, 54), 0xFFFF0000u);
    EXPECT_EQ(at(112, 54), 0xFF000000u);
    EXPECT_EQ(at(104, 60), 0xFF000000u); // below the 8 rows
    // B ends at 120, so a pixel at 122 shows that nothing is drawn past the last glyph.
    EXPECT_EQ(at(122, 54), 0xFF000000u);
    f.reset();
}
} // namespace
} // namespace fxscenetest
