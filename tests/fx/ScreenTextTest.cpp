// The console window and the loading screen drawing their text with the shipped font on a
// headless renderer, read back from the screen; and the quad output cache on the device.
#include "FxTestSupport.h"
#include "GraphicsTestSupport.h"
#include "support/TextureFiles.h"

#include "fx/GuiFontManager.h"
#include "fx/GuiScreenFont.h"
#include "fx/GuiTexture.h"
#include "fx/QuadBatcher.h"
#include "fx/QuadOutputCache.h"

#include "KVMainNewRend/LoadingScreen.h"
#include "KVMainNewRend/ScreenShot.h"
#include "KVMainNewRend/Setup.h"

#include "ENGINE/RendPCDX8/IRenderer.h"
#include "ENGINE/RendPCDX8/RenderStateCache.h"
#include "console/Console.h"
#include "console/IConsole.h"
#include "platform/d3d8/Device.h"
#include "platform/d3d8/Types.h"

#include <filesystem>
#include <optional>

namespace fxtest
{
namespace
{
// A copy of the back buffer taken by read(), which must succeed before rgb() or count() is used,
// since both index into the picture it fills.
class ScreenPixels
{
public:
    bool read() { return kv::readBackBuffer(picture); }
    // Red, green and blue of a pixel.
    u32 rgb(i32 x, i32 y) const
    {
        // Rows follow one another without padding, 4 bytes a pixel, blue first. Pixel (2, 1) of a
        // 640 wide picture starts at (640 + 2) * 4 = 2568. Callers keep x and y inside the
        // picture.
        const u8* p = &picture.pixels[(size_t(y) * picture.width + size_t(x)) * 4];
        return (u32(p[2]) << 16) | (u32(p[1]) << 8) | p[0];
    }
    // Pixels of the box whose red passes the test.
    template <class Test> int count(float left, float top, float right, float bottom, Test test) const
    {
        int n = 0;
        // Edges are truncated to whole pixels and the right and bottom ones are excluded: 10.7 to
        // 12.9 covers columns 10 and 11. Parts of the box outside the picture count as nothing.
        for (i32 y = i32(top); y < i32(bottom) && y < i32(picture.height); ++y)
            for (i32 x = i32(left); x < i32(right) && x < i32(picture.width); ++x)
                if (x >= 0 && y >= 0 && test(i32(rgb(x, y) >> 16))) ++n;
        return n;
    }
    kv::ScreenPicture picture;
};

class ScreenTextTest : public graphicstest::RendererFixture
{
protected:
    void SetUp() override
    {
        RendererFixture::SetUp();
        std::filesystem::copy(std::string(KV_DATA_DIR) + "/Font", folder->path() + "/Font",
                              std::filesystem::copy_options::recursive);
        fx::setGuiFontLanguage("English");
        fxLink.emplace(&services);
    }
    void TearDown() override
    {
        // Tested because TearDown also runs after a SetUp that failed part way, when side may not
        // exist.
        if (side) side->releaseGraphics(); // fonts and their textures go before the device
        fxLink.reset();
        fx::setGuiFontLanguage("");
        RendererFixture::TearDown();
    }
    // The cast is not checked at run time; it holds as long as the linked services make their
    // fonts as GuiScreenFont.
    fx::GuiScreenFont* firstFont() const { return static_cast<fx::GuiScreenFont*>(side->firstFont()); }

    // Every glyph of the text drawn at (x, y) has ink where the layout puts it, and the row
    // beyond the text has none.
    template <class Ink>
    void expectTextAt(const ScreenPixels& screen, i32 x, i32 y, const std::string& text, Ink ink,
                      bool clearBelow = true)
    {
        // Lays the text out a second time and looks for pixels in the resulting boxes, so drawing
        // and layout are checked against each other. placeText must return one glyph per
        // character, blanks included, for the indices to match.
        std::vector<fx::PlacedGlyph> glyphs;
        firstFont()->placeText(x, y, text, glyphs);
        ASSERT_EQ(glyphs.size(), text.size());
        float end = 0.0f;
        for (size_t i = 0; i < glyphs.size(); ++i)
        {
            const fx::PlacedGlyph& g = glyphs[i];
            end = g.x + g.width;
            if (text[i] == ' ') continue;
            EXPECT_GE(screen.count(g.x, g.y, g.x + g.width, g.y + g.height, ink), 3)
                << "no ink for '" << text[i] << "' at " << g.x << ", " << g.y;
        }
        // Reads the first glyph, so the text must not be empty. The search starts 8 pixels past
        // the last glyph and stops 200 past it.
        const float top = glyphs[0].y, bottom = top + glyphs[0].height;
        EXPECT_EQ(screen.count(end + 8, top, end + 200, bottom, ink), 0) << "ink after the text";
        if (clearBelow)
        {
            // For a text 20 high at y = 100 this looks at rows 160 to 200. Pass false for
            // clearBelow where the background there would itself pass the ink test.
            EXPECT_EQ(screen.count(float(x), bottom + 40, float(x) + 200, bottom + 80, ink), 0)
                << "ink below";
        }
    }

    // Declared before fxLink, which is given its address, so that it is destroyed after the link.
    fx::GuiFxServices services;
    std::optional<kv::ScopedSubsystem<kv::IFxService, kv::NullFxService>> fxLink;
};

// The screen in pixels of a 640 x 480 viewport, for drawing captured quads.
void setPixelView()
{
    using namespace rend;
    setWorldMatrix(Mat4::identity());
    setViewMatrix(Mat4::identity());
    // Maps x from 0..640 to -1..1 and y from 0..480 to 1..-1, since pixels count downwards and
    // clip space upwards. The offsets sit in the last row, for row vectors: x = 320 gives 320 * 2
    // / 640 - 1 = 0.
    setProjectionMatrix(
        Mat4(Vec4(2.0f / 640, 0, 0, 0), Vec4(0, -2.0f / 480, 0, 0), Vec4(0, 0, 1, 0), Vec4(-1, 1, 0, 1)));
    setFogEnable(false);
    setLightingEnable(false);
}

fx::GuiQuad boxQuad(float l, float t, float r, float b, float red, float alpha)
{
    // Blue is the complement of red, so red 1 gives pure red and red 0 pure blue. Depth 0.5 lies
    // inside the 0 to 1 range that the projection passes through.
    fx::GuiQuad q;
    const float xs[4] = {l, r, r, l}, ys[4] = {t, t, b, b};
    for (int i = 0; i < 4; ++i)
        q.corners[i] = {xs[i], ys[i], 0.5f, red, 0.0f, 1.0f - red, alpha};
    return q;
}
} // namespace

TEST_F(ScreenTextTest, ConsoleWindowShowsItsLines)
{
    ASSERT_TRUE(side->createFonts());
    ASSERT_NE(firstFont(), nullptr);
    ASSERT_TRUE(side->createConsoleBand());
    side->settings.setFogColor(Vec3(0, 0, 0));
    setup->consoleOpen = true;

    io::Console console;
    console.print("HELLO KV2031 console");
    console.print("second line: 0123456789");
    io::IConsole* saved = io::mainConsole;
    io::mainConsole = &console;
    DrawLog log;
    const bool drawn = side->renderFrame();
    // Put back before the assertion, so that the global pointer does not outlive the local console
    // when the test stops there.
    io::mainConsole = saved;
    ASSERT_TRUE(drawn);

    ScreenPixels screen;
    ASSERT_TRUE(screen.read());
    // Black text over the half-white band.
    auto dark = [](i32 red) { return red < 70; };
    ASSERT_GE(side->console.drawnLines.size(), 2u);
    const kv::TextLine& first = side->console.drawnLines[0];
    const kv::TextLine& second = side->console.drawnLines[1];
    EXPECT_EQ(first.text, "HELLO KV2031 console");
    // Below the band the screen is black: only the band's rows are looked at.
    expectTextAt(screen, first.x, first.y, first.text, dark, false);
    expectTextAt(screen, second.x, second.y, second.text, dark, false);
    // Lines step by the font's line height plus one.
    EXPECT_EQ(second.y - first.y, firstFont()->getLineHeight() + 1);

    // One draw per line: all glyphs of a line share the font's texture.
    ASSERT_GE(log.draws.size(), 2u);
    EXPECT_LE(log.draws.size(), side->console.drawnLines.size());
    // The first line has 20 characters, blanks included, at two triangles each: 40 primitives in
    // one draw.
    EXPECT_EQ(log.draws[0].primitives, 2 * first.text.size());
}

TEST_F(ScreenTextTest, LoadingScreenShowsItsProgress)
{
    ASSERT_TRUE(side->createFonts());
    kv::LoadingScreen loading;
    kv::LoadingScreen::Context context;
    context.font = side->firstFont();
    context.window = &side->console;
    ASSERT_NE(context.font, nullptr);
    loading.draw(context);
    ASSERT_EQ(loading.pictures, 1u);
    ASSERT_EQ(loading.lines.size(), 3u);

    ScreenPixels screen;
    ASSERT_TRUE(screen.read());
    auto bright = [](i32 red) { return red > 180; };
    for (const kv::TextLine& line : loading.lines)
        expectTextAt(screen, line.x, line.y, line.text, bright);
    // The font's colour is put back after the white lines.
    EXPECT_EQ(context.font->getColor(), 0xFF000000u);
}

TEST_F(ScreenTextTest, TextMeasuresAndWrapsWithTheShippedFonts)
{
    std::unique_ptr<fx::GuiFont> font = fx::loadGuiFont("KV2031.font");
    ASSERT_NE(font, nullptr);
    // A monospaced font: every character advances alike; a line breaks where the pen passes
    // the frame's right edge.
    fx::CharMetrics m;
    ASSERT_TRUE(font->getCharMetrics('W', m));
    const float advance = m.lead + m.width + m.trail;
    EXPECT_GT(advance, 4.0f);
    EXPECT_FLOAT_EQ(fx::measureText(*font, "iiiii"), 5 * advance);
    EXPECT_FLOAT_EQ(fx::measureText(*font, "WWWWW"), 5 * advance);
    std::vector<fx::PlacedGlyph> glyphs;
    // The frame is 4.5 advances wide. The fifth character starts at 4.0, still inside, and takes
    // the pen to 5.0, past the edge, so the sixth begins a new line at x = 0.
    fx::layoutText(*font, "abcdefghij", {0, 0, 4.5f * advance, 100}, glyphs);
    ASSERT_EQ(glyphs.size(), 10u);
    EXPECT_FLOAT_EQ(glyphs[5].x, 0.0f); // five fit on a line: the fifth passes the edge
    EXPECT_FLOAT_EQ(glyphs[5].y, glyphs[0].y + font->getHeight());

    std::unique_ptr<fx::GuiFont> dif = fx::loadGuiFont("DejaVuSans14.dif");
    ASSERT_NE(dif, nullptr);
    fx::CharMetrics i, w;
    ASSERT_TRUE(dif->getCharMetrics('i', i));
    ASSERT_TRUE(dif->getCharMetrics('W', w));
    EXPECT_LT(i.lead + i.width + i.trail, w.lead + w.width + w.trail); // proportional
    EXPECT_GT(fx::measureText(*dif, "WWW"), fx::measureText(*dif, "iii"));
    EXPECT_GT(w.verticalOffset, 5.0f);
}

TEST_F(ScreenTextTest, DifFontTextIsDrawnInTheQuadColour)
{
    fx::GuiScreenFont font;
    ASSERT_TRUE(font.load("font/DejaVuSans14.dif"));
    rend::IRenderer* renderer = rend::getRenderer();
    renderer->beginScene();
    renderer->clear(rend::CF_Target | rend::CF_Depth, 0xFF000000u, 1.0f, 0);
    font.setColor(0xFF00FF00u);
    font.drawText(20, 30, "Green Text");
    renderer->endScene();
    ScreenPixels screen;
    ASSERT_TRUE(screen.read());
    std::vector<fx::PlacedGlyph> glyphs;
    font.placeText(20, 30, "Green Text", glyphs);
    int green = 0, red = 0;
    for (const fx::PlacedGlyph& g : glyphs)
        for (i32 y = i32(g.y); y < i32(g.y + g.height); ++y)
            for (i32 x = i32(g.x); x < i32(g.x + g.width); ++x)
            {
                // White drawn unchanged would raise red as well as green, so finding no red over
                // 60 shows that the colour comes from setColor. The glyph boxes must lie on the
                // screen, as rgb() is called without clipping.
                const u32 c = screen.rgb(x, y);
                green += ((c >> 8) & 0xFF) > 150;
                red += (c >> 16) > 60;
            }
    EXPECT_GT(green, 30);
    EXPECT_EQ(red, 0); // the texture's white is replaced by the quad's colour
}

TEST_F(ScreenTextTest, QuadOutputCacheHandsOutSlotsFromTheTop)
{
    fx::GuiTexture* white = fx::GuiTexture::create("texture/white.tga", "", false);
    ASSERT_NE(white, nullptr);
    fx::QuadBatcher& batcher = fx::QuadBatcher::instance();
    batcher.resetForFrame();
    fx::QuadOutputCache cache;
    // 8 slots of up to 1800 vertices. Slots are numbered 0 to 7 and handed out from the highest,
    // so the first two captures get 7 and 6.
    cache.init(1800, 8);
    ASSERT_EQ(cache.freeSlots().size(), 8u);
    // Runs one whole capture: the quads pile up in the shared batcher and endCapture moves them
    // into a slot, returning its number, or -1 when there is nothing to store.
    auto capture = [&](int quads)
    {
        cache.beginCapture();
        for (int i = 0; i < quads; ++i)
            batcher.addQuadFull(white, boxQuad(0, 0, 1, 1, 1, 1));
        return cache.endCapture();
    };
    EXPECT_EQ(capture(3), 7);
    EXPECT_EQ(cache.filledSlots().at(7), 18u);
    EXPECT_EQ(cache.slotTexture(7), white);
    EXPECT_EQ(capture(1), 6);
    EXPECT_EQ(capture(0), -1); // nothing captured: no slot taken
    EXPECT_EQ(cache.freeSlots().size(), 6u);
    EXPECT_FALSE(batcher.isCapturing());
    cache.recycleAll();
    EXPECT_EQ(cache.freeSlots().size(), 8u);
    EXPECT_EQ(capture(2), 7);

    testsupport::LogCapture log;
    cache.beginCapture();
    // The second call is reported and leaves the open capture running. The first endCapture gives
    // -1 because it holds no quads, the second because no capture is open any more.
    cache.beginCapture();
    EXPECT_TRUE(log.contains("beginCapture called twice"));
    EXPECT_TRUE(batcher.isCapturing());
    EXPECT_EQ(cache.endCapture(), -1);
    EXPECT_EQ(cache.endCapture(), -1);
    EXPECT_TRUE(log.contains("endCapture"));
    // Slots keep the texture pointer, as slotTexture shows, so the cache is cleared before the
    // texture is destroyed.
    cache.clear();
    fx::GuiTexture::destroy(white);
}

// A slot's block is made by its first capture and grows, by doubling, to what later captures
// need, never past the size init gave; the quads are drawn from the grown block.
TEST_F(ScreenTextTest, QuadOutputCacheBlocksHoldWhatIsCaptured)
{
    fx::GuiTexture* white = fx::GuiTexture::create("texture/white.tga", "", false);
    ASSERT_NE(white, nullptr);
    fx::QuadBatcher& batcher = fx::QuadBatcher::instance();
    batcher.resetForFrame();
    fx::QuadOutputCache cache;
    cache.init(5400, 2);
    EXPECT_EQ(cache.slotBlockVertices(0), 0u);
    EXPECT_EQ(cache.slotBlockVertices(1), 0u);
    auto capture = [&](int quads)
    {
        cache.beginCapture();
        for (int i = 0; i < quads; ++i)
            batcher.addQuadFull(white, boxQuad(0, 0, 1, 1, 1, 1));
        return cache.endCapture();
    };
    struct Case
    {
        int quads;
        // The block stores 4 vertices a quad, while the captured count is 6 a quad. 100 quads thus
        // need 400 vertices in the block, which doubling brings to 512, and count as 600.
        u32 blockVertices, capturedVertices;
    };
    // The rounds fill the same block, so an expected size also covers the largest need so far.
    // 1000 quads need 4000, which gives 4096; 1400 would need 5600, over the 5400 limit, so 5400 /
    // 4 = 1350 quads are kept.
    const Case cases[] = {
        {3, fx::QuadOutputCache::MinBlockVertices, 18},
        {1, fx::QuadOutputCache::MinBlockVertices, 6},
        {100, 512, 600},
        {1000, 4096, 6000},
        {1400, 5400, 1350 * 6}, // cut to the slot's size
    };
    testsupport::LogCapture log;
    for (const Case& c : cases)
    {
        // Frees slot 1 so that each round fills it again and slot 0 stays unused.
        cache.recycleAll();
        ASSERT_EQ(capture(c.quads), 1) << c.quads;
        EXPECT_EQ(cache.slotBlockVertices(1), c.blockVertices) << c.quads;
        EXPECT_EQ(cache.filledSlots().at(1), c.capturedVertices) << c.quads;
    }
    EXPECT_TRUE(log.contains("cut to the slot's 1350"));
    EXPECT_EQ(cache.slotBlockVertices(0), 0u) << "a slot never filled has no block";
    cache.clear();
    EXPECT_EQ(cache.slotBlockVertices(1), 0u);
    fx::GuiTexture::destroy(white);
}

TEST_F(ScreenTextTest, QuadsOverFullyOpaquePicturesAreDrawnUnblendedWithTheSamePixels)
{
    // 4x4 pictures, 32 bits: one opaque everywhere, one with a single see-through texel.
    const auto picture = [&](const std::string& name, u8 lastAlpha)
    {
        testsupport::texturefiles::TgaSpec spec;
        spec.depth = 32;
        spec.width = spec.height = 4;
        spec.topDown = true;
        // Bytes go blue, green, red, alpha, so a texel reads back as 0xC08040. lastAlpha sets the
        // alpha of the last texel alone, the bottom right one of the top-down picture.
        for (int i = 0; i < 16; ++i)
            spec.pixels.insert(spec.pixels.end(), {0x40, 0x80, 0xC0, u8(i == 15 ? lastAlpha : 0xFF)});
        const testsupport::texturefiles::Bytes bytes = testsupport::texturefiles::tgaFile(spec);
        folder->write(name, std::string(bytes.begin(), bytes.end()));
        return fx::GuiTexture::create(name, "", false);
    };
    fx::GuiTexture* opaque = picture("opaque.tga", 0xFF);
    fx::GuiTexture* seeThrough = picture("seethrough.tga", 0x00);
    ASSERT_TRUE(opaque && seeThrough);
    struct Case
    {
        const char* what;
        fx::GuiTexture* texture;
        float alpha; // of every corner
        int srcBlend;
        bool blended;
    };
    // Blending may be left out when the result equals the source: source alpha and its inverse
    // with alpha 1 give 1 * source + 0 * target. A see-through texel, a corner alpha of 0.5 or an
    // added target each break this.
    const Case cases[] = {
        {"opaque picture, opaque corners", opaque, 1.0f, 7, false},
        {"opaque picture, half-transparent corners", opaque, 0.5f, 7, true},
        {"a see-through texel", seeThrough, 1.0f, 7, true},
        {"added to the target", opaque, 1.0f, 2, true},
    };
    fx::QuadBatcher& batcher = fx::QuadBatcher::instance();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        rend::IRenderer* renderer = rend::getRenderer();
        renderer->beginScene();
        renderer->clear(rend::CF_Target | rend::CF_Depth, 0xFF00FF00u, 1.0f, 0);
        rend::pushStates();
        setPixelView();
        batcher.resetForFrame();
        fx::GuiQuad q = boxQuad(100, 100, 140, 140, 1.0f, c.alpha);
        // boxQuad gave red corners; white ones leave the picture's colour unchanged when
        // multiplied in.
        for (auto& corner : q.corners)
            corner.r = corner.g = corner.b = 1.0f;
        q.srcBlend = c.srcBlend;
        q.dstBlend = c.srcBlend == 2 ? 2 : 8;
        batcher.addQuadFull(c.texture, q);
        batcher.flush();
        // 2 is neither off nor on, so a query that writes nothing fails the check. It is asked
        // before popStates, which would bring the earlier value back.
        uint32_t blending = 2;
        renderer->getD3DDevice()->getRenderState(platform::d3d8::RsAlphaBlendEnable, &blending);
        EXPECT_EQ(blending, c.blended ? 1u : 0u);
        rend::popStates();
        renderer->endScene();
        ScreenPixels screen;
        ASSERT_TRUE(screen.read());
        if (c.alpha >= 1.0f && c.srcBlend == 7)
        {
            // The box spans 40 pixels for 4 texels, 10 each, so the see-through texel covers 130
            // to 140 and pixel (120, 120) shows an opaque one in that case too.
            EXPECT_EQ(screen.rgb(120, 120), 0xC08040u) << "the picture's colour";
        }
        if (c.alpha < 1.0f)
        {
            EXPECT_NE(screen.rgb(120, 120), 0xC08040u) << "mixed with the target";
        }
        EXPECT_EQ(screen.rgb(150, 120), 0x00FF00u) << "beside the quad";
    }
    fx::GuiTexture::destroy(opaque);
    fx::GuiTexture::destroy(seeThrough);
}

TEST_F(ScreenTextTest, QuadOutputCacheRedrawsItsQuadsWithoutBlending)
{
    fx::GuiTexture* white = fx::GuiTexture::create("texture/white.tga", "", false);
    ASSERT_NE(white, nullptr);
    fx::QuadBatcher& batcher = fx::QuadBatcher::instance();
    batcher.resetForFrame();
    fx::QuadOutputCache cache;
    cache.init(1800, 1);
    cache.beginCapture();
    // Three half-transparent red boxes, added with blending on.
    for (int i = 0; i < 3; ++i)
        batcher.addQuadFull(white, boxQuad(100.0f + 60 * i, 100, 140.0f + 60 * i, 140, 1.0f, 0.5f));
    ASSERT_EQ(cache.endCapture(), 0);

    rend::IRenderer* renderer = rend::getRenderer();
    renderer->beginScene();
    renderer->clear(rend::CF_Target | rend::CF_Depth, 0xFF000000u, 1.0f, 0);
    rend::pushStates();
    setPixelView();
    rend::setDepthBufferMode(platform::d3d8::ZbTrue);
    cache.drawAll();
    // Drawing does not use up a slot: the second call draws the same quads again, and the count
    // reaches 2.
    cache.drawAll();
    rend::popStates();
    renderer->endScene();
    EXPECT_EQ(cache.getDrawCount(), 2u); // one indexed draw per slot and frame

    ScreenPixels screen;
    ASSERT_TRUE(screen.read());
    // Half-transparent red blended over black would read near 0x80; 0xFF shows that the quads'
    // alpha had no effect.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(screen.rgb(120 + 60 * i, 120), 0xFF0000u) << i; // full red: not blended
    EXPECT_EQ(screen.rgb(150, 120), 0u);                          // between the boxes
    EXPECT_EQ(screen.rgb(120, 160), 0u);

    // A second cache shares the index block; it stays while one cache holds it.
    fx::QuadOutputCache other;
    other.init(1800, 1);
    ASSERT_NE(fx::QuadOutputCache::sharedIndexBlock(), nullptr);
    // The first clear leaves the index block for the other cache; the second, from its last
    // holder, gives it up and the shared pointer becomes null.
    cache.clear();
    EXPECT_NE(fx::QuadOutputCache::sharedIndexBlock(), nullptr);
    other.clear();
    EXPECT_EQ(fx::QuadOutputCache::sharedIndexBlock(), nullptr);
    fx::GuiTexture::destroy(white);
}
} // namespace fxtest
