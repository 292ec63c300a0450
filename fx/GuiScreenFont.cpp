/*
 * Draws lines of screen text by laying them out in viewport pixels and sending one quad per glyph
 * through the shared QuadBatcher. drawText gets its positions from placeText, which shifts and
 * scales what layoutText returns, then draws between pushStates and popStates under a pixel
 * projection. A font must have been loaded first: without one the size queries give 0 and drawing
 * does nothing. The services object at the top is what links these fonts to the shell.
 */
#include "fx/GuiScreenFont.h"

#include "fx/FxModule.h"
#include "fx/GuiFontManager.h"
#include "fx/QuadBatcher.h"
#include "fx/ShadowTextureGenerator.h"

#include "ENGINE/RendPCDX8/IRenderer.h"
#include "ENGINE/RendPCDX8/RenderStateCache.h"
#include "ENGINE/RendPCDX8/RenderStateSetters.h"
#include "foundation/Log.h"
#include "foundation/StringHelpers.h"
#include "platform/d3d8/Types.h"

#include <algorithm>
#include <cmath>

namespace vesk::tyr3::fx
{
namespace d3d = platform::d3d8;

namespace
{
GuiFxServices theGuiFxServices;
// Defined after theGuiFxServices on purpose: statics of one file are built in order, so the link
// gets a finished object, and it is destroyed before that object.
const kv::SubsystemLink<kv::IFxService, kv::NullFxService> guiFxServicesLink(&theGuiFxServices);

} // namespace

void GuiFxServices::setParticlesEnabled(bool on)
{
    setParticlesDisabled(!on);
}

kv::ShadowTextureGenerator* GuiFxServices::createShadowGenerator()
{
    return new ShadowTextureGenerator;
}

namespace
{
// Screen pixels of a viewport of that size to clip space (row vectors, y down).
Mat4 pixelProjection(float width, float height)
{
    // For a 640x480 viewport, pixel (0, 0) goes to (-1, 1), (320, 240) to (0, 0) and (640, 480) to
    // (1, -1).
    return Mat4(Vec4(2.0f / width, 0, 0, 0), Vec4(0, -2.0f / height, 0, 0), Vec4(0, 0, 1, 0),
                Vec4(-1, 1, 0, 1));
}

// Fixed-function drawing of untransformed 2D quads in viewport pixels, every state recorded.
void setScreenTextStates(float width, float height)
{
    using namespace rend;
    // The vertices are already in pixels, so only the projection has work to do.
    setWorldMatrix(Mat4::identity());
    setViewMatrix(Mat4::identity());
    setProjectionMatrix(pixelProjection(width, height));
    setFogEnable(false);
    recording::setLightingEnable(false);
    recording::setCullMode(d3d::CullNone);
    setDepthBufferMode(d3d::ZbFalse);
    recording::setTextureTransformFlags(0, 0);
    recording::setTexCoordIndex(0, 0);
    recording::setTextureAddressMode(0, d3d::TaddressClamp, d3d::TaddressClamp, d3d::TaddressClamp);
    // Glyph alpha is the texture's alpha times the text colour's alpha; disabling stage 1 ends the
    // chain there.
    recording::setAlphaCombine(0, d3d::TopModulate, d3d::TaTexture, d3d::TaDiffuse);
    recording::setAlphaCombine(1, d3d::TopDisable, d3d::TaTexture, d3d::TaDiffuse);
}
} // namespace

bool GuiScreenFont::load(const std::string& file)
{
    // The previous font is replaced even when the load fails, which leaves no font at all.
    font = loadGuiFont(getFileName(file));
    if (!font) return false;
    ascent = 0.0f;
    // The largest vertical offset over all 256 codes, so every line shares one baseline whatever
    // characters it holds.
    for (i32 code = 0; code < 256; ++code)
    {
        CharMetrics m;
        if (font->getCharMetrics(code, m)) ascent = std::max(ascent, m.verticalOffset);
    }
    return true;
}

i32 GuiScreenFont::getLineHeight()
{
    return font ? i32(std::ceil(font->getHeight())) : 0;
}

i32 GuiScreenFont::getTextWidth(const std::string& text)
{
    return font ? i32(std::ceil(measureText(*font, text) * scaleX)) : 0;
}

void GuiScreenFont::setScale(f32 x, f32 y)
{
    // Written as negated comparisons so that NaN is refused too. One bad factor leaves both scales
    // unchanged.
    if (!(x > 0.0f) || !(y > 0.0f)) return;
    scaleX = x;
    scaleY = y;
}

void GuiScreenFont::placeText(i32 x, i32 y, const std::string& text, std::vector<PlacedGlyph>& out)
{
    if (!font) return;
    // The baseline sits `ascent` below the line's top; the layout starts it one line height
    // below the frame's top.
    TextFrame frame;
    frame.x = float(x);
    // With y = 2, an ascent of 12 and a height of 16 the frame starts at -2; layoutText adds the
    // height and puts the baseline at 14, which is 12 below y.
    frame.y = float(y) + ascent - font->getHeight();
    // Large enough that no screen text is wrapped at the right or cut at the bottom.
    frame.width = frame.height = 1.0e9f;
    layoutText(*font, text, frame, out);
    if (scaleX == 1.0f && scaleY == 1.0f) return;
    // Scaled about the text's corner.
    for (PlacedGlyph& glyph : out)
    {
        // With x = 10 and a scale of 2, a glyph at 30 moves to 10 + 20 * 2 = 50. The loop covers
        // the whole vector, so pass it in empty when a scale is set.
        glyph.x = float(x) + (glyph.x - float(x)) * scaleX;
        glyph.y = float(y) + (glyph.y - float(y)) * scaleY;
        glyph.width *= scaleX;
        glyph.height *= scaleY;
    }
}

void GuiScreenFont::drawText(i32 x, i32 y, const std::string& text)
{
    if (!font || text.empty()) return;
    std::vector<PlacedGlyph> glyphs;
    placeText(x, y, text, glyphs);
    if (glyphs.empty()) return;

    u32 viewX = 0, viewY = 0, width = 0, height = 0;
    if (rend::IRenderer* renderer = rend::getRenderer())
        renderer->getViewport(&viewX, &viewY, &width, &height);
    // Also the way out when there is no renderer; the projection divides by both sizes.
    if (width == 0 || height == 0) return;

    QuadBatcher& batcher = QuadBatcher::instance();
    batcher.flush(); // what is pending was added under the caller's states
    rend::pushStates();
    setScreenTextStates(float(width), float(height));
    // The colour is packed as ARGB: 0xFF000000 gives a = 1 and r = g = b = 0, opaque black.
    const float a = float((color >> 24) & 0xFF) / 255.0f, r = float((color >> 16) & 0xFF) / 255.0f,
                g = float((color >> 8) & 0xFF) / 255.0f, b = float(color & 0xFF) / 255.0f;
    GuiQuad quad;
    for (QuadCorner& corner : quad.corners)
        corner = {0.0f, 0.0f, 0.0f, r, g, b, a};
    for (const PlacedGlyph& glyph : glyphs)
    {
        quad.setRect(glyph.x, glyph.y, glyph.x + glyph.width, glyph.y + glyph.height);
        // A glyph that cannot be drawn ends the text, but the quads before it are still flushed
        // and the states still restored.
        if (!font->drawChar(glyph.code, quad)) break;
    }
    // Must come before popStates, or the glyphs still queued would be drawn under the caller's
    // states.
    batcher.flush();
    rend::popStates();
    QuadBatcher::scheduleStateResets();
}
} // namespace vesk::tyr3::fx
