/*
 * Gathers screen quads in a vertex array and draws neighbours with equal settings in one call.
 * addQuadFull and addQuadUV lead to addQuad, which flushes the waiting quads when texture,
 * blending, alpha test or depth settings change, takes the new settings and appends two triangles.
 * A quad with a clip rectangle is instead cut on the processor and drawn at once. Both ways end in
 * draw, which applies the settings held in the members just before the primitive is sent, so those
 * members must describe the waiting vertices until they are flushed. During a capture, setting
 * changes don't flush.
 */
#include "fx/QuadBatcher.h"

#include "fx/GuiTexture.h"

#include "ENGINE/RendPCDX8/IRenderer.h"
#include "ENGINE/RendPCDX8/RenderStateCache.h"
#include "ENGINE/RendPCDX8/RenderStateSetters.h"
#include "ENGINE/RendPCDX8/TextureInterfaces.h"
#include "foundation/Log.h"
#include "platform/d3d8/Types.h"

#include <cmath>

namespace vesk::tyr3::fx
{
namespace d3d = platform::d3d8;

namespace
{
// Returned by reference so that setDrawObserver can replace what draw reads. It starts as null,
// which means nobody is told.
QuadDrawObserver& quadDrawObserver()
{
    static QuadDrawObserver observer = nullptr;
    return observer;
}

// Whether the quad is drawn blended. A quad blended by its source alpha (or adding nothing of
// the target) over a fully opaque picture with opaque corners writes its own colour: drawn
// unblended it gives the same pixels, and the driver need not read the target.
bool drawnBlended(const GuiTexture* texture, const GuiQuad& quad)
{
    if (!quad.alphaBlend) return false;
    // Only a plain loaded picture can qualify for the shortcut; an untextured, colourised or video
    // quad keeps its blending.
    if (!texture || !texture->texture || texture->colourise || texture->isVideo) return true;
    // These are the quad's own factor numbers, which deviceBlendFactor translates, and not device
    // values. With alpha 1 the sum is colour * 1 + target * (1 - 1), which leaves just the colour.
    const bool sourceAlpha = quad.srcBlend == 7 || quad.srcBlend == 2;  // source alpha, one
    const bool keepsNothing = quad.dstBlend == 8 || quad.dstBlend == 1; // inverse source alpha, zero
    if (!sourceAlpha || !keepsNothing) return true;
    // Alpha is interpolated between the corners, so four opaque corners make the whole quad
    // opaque. The negated test also counts NaN as not opaque.
    for (const QuadCorner& c : quad.corners)
        if (!(c.a >= 1.0f)) return true;
    return !rend::isTextureOpaque(texture->texture);
}

// A polygon vertex while clipping: position, colour as floats, texture coordinate.
struct ClipVertex
{
    // Colours stay floats while cutting, so a corner made by several passes isn't rounded each
    // time; addClipped packs them once at the end.
    float x, y, z;
    float r, g, b, a;
    float u, v;
};

// Every component is mixed linearly, with t = 0 giving from and t = 1 giving to. Between x 10 and
// x 30, t = 0.25 gives 15, and colour and texture coordinates move by the same share, so the
// picture isn't shifted by the cut.
ClipVertex lerpClipVertex(const ClipVertex& from, const ClipVertex& to, float t)
{
    auto mix = [t](float a, float b) { return a + (b - a) * t; };
    return {mix(from.x, to.x), mix(from.y, to.y), mix(from.z, to.z), mix(from.r, to.r), mix(from.g, to.g),
            mix(from.b, to.b), mix(from.a, to.a), mix(from.u, to.u), mix(from.v, to.v)};
}

// Every clip pass at most doubles a polygon; four passes over four corners stay below this.
constexpr u32 ClipPolygonCapacity = 64;

// Fixed storage, so clipping needs no heap. add ignores a vertex once the array is full.
struct ClipPolygon
{
    ClipVertex v[ClipPolygonCapacity];
    u32 count = 0;
    void add(const ClipVertex& vertex)
    {
        if (count < ClipPolygonCapacity) v[count++] = vertex;
    }
};

// One pass of the polygon against the edge `coordinate(vertex) <= bound` (or >= with keepAbove).
template <class Coordinate>
void clipAgainstEdge(const ClipPolygon& in, ClipPolygon& out, Coordinate coordinate, float bound,
                     bool keepAbove)
{
    // The output is emptied first, so in and out must be two different polygons; addClipped swaps
    // their roles from pass to pass.
    out.count = 0;
    if (in.count == 0) return;
    auto inside = [&](const ClipVertex& vertex)
    { return keepAbove ? coordinate(vertex) >= bound : coordinate(vertex) <= bound; };
    // Starting from the last corner makes the first step test the closing edge from last to first.
    const ClipVertex* previous = &in.v[in.count - 1];
    bool previousInside = inside(*previous);
    for (u32 i = 0; i < in.count; ++i)
    {
        const ClipVertex& current = in.v[i];
        const bool currentInside = inside(current);
        if (currentInside != previousInside)
        {
            // The two ends lie on different sides of the bound, so their coordinates differ and
            // the divisor isn't zero. From x 80 to x 120 with bound 100, t is 20 / 40 = 0.5.
            const float t = (bound - coordinate(*previous)) / (coordinate(current) - coordinate(*previous));
            out.add(lerpClipVertex(*previous, current, t));
        }
        // The crossing point was added before this corner, which keeps the outline in its original
        // order.
        if (currentInside) out.add(current);
        previous = &current;
        previousInside = currentInside;
    }
}

// Clamps to 0..1 and then cuts off the fraction, so 0.5 gives 127.5 and is stored as 127.
u8 colorByte(float component)
{
    if (!(component > 0.0f)) return 0; // also NaN
    if (component >= 1.0f) return 255;
    return u8(component * 255.0f);
}
} // namespace

// Alpha takes the top byte, then red, green and blue. Red 1, green 0.5, blue 0 and alpha 1 pack to
// 0xFFFF7F00.
u32 packQuadColor(float r, float g, float b, float a)
{
    return (u32(colorByte(a)) << 24) | (u32(colorByte(r)) << 16) | (u32(colorByte(g)) << 8) |
           u32(colorByte(b));
}

// Numbers outside 1 to 11 become factor one.
u32 deviceBlendFactor(BlendFactor factor)
{
    switch (factor)
    {
    case 1:
        return d3d::BlendZero;
    case 2:
        return d3d::BlendOne;
    case 3:
        return d3d::BlendSrcColor;
    case 4:
        return d3d::BlendInvSrcColor;
    case 5:
        return d3d::BlendDestColor;
    case 6:
        return d3d::BlendInvDestColor;
    case 7:
        return d3d::BlendSrcAlpha;
    case 8:
        return d3d::BlendInvSrcAlpha;
    case 9:
        return d3d::BlendDestAlpha;
    case 10:
        return d3d::BlendInvDestAlpha;
    case 11:
        return d3d::BlendSrcAlphaSat;
    default:
        return d3d::BlendOne;
    }
}

// Numbers outside 1 to 7 compare as always. applyState treats -1 as "not set" before it comes
// here.
u32 deviceCompareFunc(CompareFunc func)
{
    switch (func)
    {
    case 1:
        return d3d::CmpNever;
    case 2:
        return d3d::CmpLess;
    case 3:
        return d3d::CmpEqual;
    case 4:
        return d3d::CmpLessEqual;
    case 5:
        return d3d::CmpNotEqual;
    case 6:
        return d3d::CmpGreater;
    case 7:
        return d3d::CmpGreaterEqual;
    default:
        return d3d::CmpAlways;
    }
}

QuadBatcher& QuadBatcher::instance()
{
    static QuadBatcher* batcher = new QuadBatcher; // lives to the end of the process
    return *batcher;
}

QuadBatcher::QuadBatcher() = default;

// The former observer is returned so that a caller can put it back afterwards; null turns
// observation off.
QuadDrawObserver QuadBatcher::setDrawObserver(QuadDrawObserver observer)
{
    QuadDrawObserver previous = quadDrawObserver();
    quadDrawObserver() = observer;
    return previous;
}

// Compares the blending that would really be used, not the quad's request, because takeSettings
// stores the result of drawnBlended. An opaque picture asking for blending can thus share a batch
// with an unblended quad if the other settings match.
bool QuadBatcher::settingsDiffer(GuiTexture* quadTexture, const GuiQuad& quad) const
{
    return quadTexture != texture || drawnBlended(quadTexture, quad) != alphaBlend || quad.srcBlend != srcBlend ||
           quad.dstBlend != dstBlend || quad.alphaFunc != alphaFunc || quad.alphaRef != alphaRef ||
           quad.depthFunc != depthFunc;
}

// Overwrites what draw will use, so outside a capture the waiting quads must be flushed first.
void QuadBatcher::takeSettings(GuiTexture* quadTexture, const GuiQuad& quad)
{
    texture = quadTexture;
    alphaBlend = drawnBlended(quadTexture, quad);
    srcBlend = quad.srcBlend;
    dstBlend = quad.dstBlend;
    alphaFunc = quad.alphaFunc;
    alphaRef = quad.alphaRef;
    depthFunc = quad.depthFunc;
    if (!texture)
    {
        filter = 1;
        texelOffsetU = texelOffsetV = 0.0f;
        return;
    }
    filter = texture->isVideo ? 2 : defaultFilter;
    // The texture coordinates are moved by half a texel for linear filtering and a quarter for
    // point filtering. For a picture 256 wide that is 0.5 / 256 = 0.00195 or 0.25 / 256 = 0.00098.
    // A size of zero gives no offset, which avoids a division by zero.
    const float share = filter == 2 ? 0.5f : 0.25f;
    texelOffsetU = texture->textureWidth ? share / float(texture->textureWidth) : 0.0f;
    texelOffsetV = texture->textureHeight ? share / float(texture->textureHeight) : 0.0f;
}

void QuadBatcher::addQuad(GuiTexture* quadTexture, const GuiQuad& quad, float uLeft, float vTop, float uRight,
                          float vBottom)
{
    // A picture made unloaded learns its sizes (and so its texel offsets) here.
    if (quadTexture) quadTexture->ensureLoaded();
    if (capturing)
    {
        // A capture keeps its vertices together in the array, so new settings replace the old
        // without a flush and those of the last quad remain.
        takeSettings(quadTexture, quad);
    }
    else if (settingsDiffer(quadTexture, quad))
    {
        // The order matters: flush draws with the settings still in the members, which belong to
        // the quads already waiting.
        flush();
        takeSettings(quadTexture, quad);
    }
    // The offsets come from this quad's texture, so they are added only after its settings have
    // been taken.
    uLeft += texelOffsetU;
    uRight += texelOffsetU;
    vTop += texelOffsetV;
    vBottom += texelOffsetV;

    if (quad.clip)
    {
        addClipped(quad, uLeft, vTop, uRight, vBottom);
        return;
    }
    // The quad needs six free places. Outside a capture a full array is drawn and refilled from
    // the start, with the settings unchanged.
    if (vertexCount + 6 > VertexCapacity)
    {
        // A capture hands its batch to the cache whole: a quad beyond the array is refused.
        if (capturing)
        {
            KV_LOG_ERROR << "QuadBatcher: capture full, quad dropped";
            return;
        }
        flush();
    }
    const QuadCorner* c = quad.corners;
    auto vertex = [&](int corner, float u, float v)
    {
        const QuadCorner& k = c[corner];
        BatchVertex& out = vertices[vertexCount++];
        out.x = k.x;
        out.y = k.y;
        out.z = k.z;
        out.color = packQuadColor(k.r, k.g, k.b, k.a);
        out.u = u;
        out.v = v;
    };
    // Corners run from top left through top right and bottom right to bottom left. The triangles
    // 3-0-1 and 1-2-3 share the diagonal between corners 1 and 3 and turn the same way round.
    vertex(3, uLeft, vBottom);
    vertex(0, uLeft, vTop);
    vertex(1, uRight, vTop);
    vertex(1, uRight, vTop);
    vertex(2, uRight, vBottom);
    vertex(3, uLeft, vBottom);
}

void QuadBatcher::addClipped(const GuiQuad& quad, float uLeft, float vTop, float uRight, float vBottom)
{
    // Quads added earlier have to reach the target first, or this one would be drawn beneath them.
    flush();
    ClipPolygon a, b;
    const float us[4] = {uLeft, uRight, uRight, uLeft};
    const float vs[4] = {vTop, vTop, vBottom, vBottom};
    for (int i = 0; i < 4; ++i)
    {
        const QuadCorner& k = quad.corners[i];
        a.add({k.x, k.y, k.z, k.r, k.g, k.b, k.a, us[i], vs[i]});
    }
    // The four passes alternate between a and b, so the result ends in a. A quad from x 0 to 100
    // with u 0 to 1, clipped to x 20 and width 50, comes out from x 20 to 70 with u 0.2 to 0.7.
    const ClipRect& r = *quad.clip;
    auto x = [](const ClipVertex& v) { return v.x; };
    auto y = [](const ClipVertex& v) { return v.y; };
    clipAgainstEdge(a, b, x, r.x, true);
    clipAgainstEdge(b, a, y, r.y, true);
    clipAgainstEdge(a, b, x, r.x + r.width, false);
    clipAgainstEdge(b, a, y, r.y + r.height, false);
    // Fewer than three corners left means nothing of the quad lies inside the rectangle.
    if (a.count < 3) return;
    BatchVertex fan[ClipPolygonCapacity];
    for (u32 i = 0; i < a.count; ++i)
    {
        const ClipVertex& v = a.v[i];
        fan[i] = {v.x, v.y, v.z, packQuadColor(v.r, v.g, v.b, v.a), v.u, v.v};
    }
    // The polygon stays convex when cut by straight edges, so a fan from its first corner covers
    // it with two triangles fewer than it has corners.
    draw(rend::PK_TriangleFan, a.count - 2, fan, a.count);
}

void QuadBatcher::addQuadFull(GuiTexture* quadTexture, const GuiQuad& quad)
{
    if (quadTexture)
    {
        // The extents of a picture made unloaded are known once it is loaded.
        quadTexture->ensureLoaded();
        // The extents are read as arguments before addQuad runs, so the loading inside addQuad
        // would come too late for them.
        addQuad(quadTexture, quad, 0.0f, 0.0f, quadTexture->uExtent, quadTexture->vExtent);
    }
    else
        addQuad(nullptr, quad, 0.0f, 0.0f, 0.0f, 0.0f);
}

void QuadBatcher::addQuadUV(GuiTexture* quadTexture, const GuiQuad& quad, float uLeft, float vTop,
                            float uRight, float vBottom)
{
    addQuad(quadTexture, quad, uLeft, vTop, uRight, vBottom);
}

void QuadBatcher::flush()
{
    if (capturing) KV_LOG_ERROR << "try to flush between begin/end capture";
    // An empty batch leaves without touching any device state, so callers may flush as often as
    // they like.
    if (vertexCount == 0) return;
    draw(rend::PK_TriangleList, vertexCount / 3, vertices, vertexCount);
    vertexCount = 0;
}

void QuadBatcher::flushAll()
{
    instance().flush();
}

void QuadBatcher::draw(u32 primitiveType, u32 primitiveCount, const BatchVertex* data, u32 count)
{
    // Restores still pending from earlier frames are sent first and then held back, so that
    // they cannot undo the batch's own settings at the draw.
    const bool lock = !rend::RenderStateCache::isLocked();
    if (lock) rend::lockStates();
    applyState();
    if (rend::IRenderer* renderer = rend::getRenderer())
        renderer->drawPrimitiveUser(primitiveType, primitiveCount, VertexFormat, data);
    // Only a lock taken by this draw is released; one that the caller already held stays in place.
    if (lock) rend::unlockStates();
    ++drawCount;
    // The observer is told even without a renderer. The vertices it gets lie in the reused batch
    // array or in a local fan, so it must copy what it wants to keep.
    if (QuadDrawObserver observer = quadDrawObserver())
        observer({primitiveType, primitiveCount, data, count});
}

// Waiting vertices are dropped undrawn, so anything still wanted must be flushed before this.
// Factors 7 and 8 are source alpha and its inverse, the usual transparency.
void QuadBatcher::resetForFrame()
{
    vertexCount = 0;
    texture = nullptr;
    srcBlend = 7;
    dstBlend = 8;
    alphaFunc = -1;
    alphaRef = 0;
    texelOffsetU = texelOffsetV = 0.0f;
    filter = 1;
    applyState();
}

// Changes only the default. Waiting quads keep their filter, and the new one counts from the next
// takeSettings for a picture that isn't a video.
void QuadBatcher::setDefaultLinearFilter(bool on)
{
    defaultFilter = on ? 2 : 1;
}

void QuadBatcher::scheduleStateResets()
{
    using namespace rend;
    // These are the states applyState writes. A state added there needs an entry here too, or the
    // batch's value could linger for later drawing.
    static const u32 guiStates[] = {
        STexture0,         SBlendMode,       STextureFilter0, SColorCombine0, SColorCombine0 + 1,
        STextureFactor,    SAlphaTestEnable, SAlphaTestFunc,  SAlphaTestRef,  SAlphaBlendEnable,
        SDepthWriteEnable, SDepthBufferMode, SDepthFunc};
    for (u32 id : guiStates)
        scheduleStateReset(id);
}

void QuadBatcher::applyState()
{
    using rend::RenderStateCache;
    if (!texture)
    {
        rend::unrecorded::setTexture(0, nullptr);
        // Without a texture the first stage passes on the vertex colour and the second is switched
        // off.
        rend::unrecorded::setColorCombine(0, d3d::TopSelectArg1, d3d::TaDiffuse, d3d::TaDiffuse);
        rend::unrecorded::setColorCombine(1, d3d::TopDisable, d3d::TaTexture, d3d::TaDiffuse);
    }
    else
    {
        const u32 textureFilter = filter == 2 ? u32(d3d::TexfLinear) : u32(d3d::TexfPoint);
        rend::setTextureFilterUnrecorded(0, textureFilter, textureFilter, d3d::TexfNone);
        texture->ensureLoaded();
        rend::unrecorded::setTexture(0, texture->texture);
        if (texture->colourise)
        {
            // Adding a white factor saturates the picture's colour, and the second stage
            // multiplies that white by the vertex colour. A texel of 0.3 becomes 1, so with a
            // vertex colour of 0.5 the result is 0.5: the quad's own colour shows instead of the
            // picture's.
            rend::unrecorded::setTextureFactor(rend::Color32(0xFFFFFFFFu));
            rend::unrecorded::setColorCombine(0, d3d::TopAdd, d3d::TaTexture, d3d::TaTFactor);
            rend::unrecorded::setColorCombine(1, d3d::TopModulate, d3d::TaCurrent, d3d::TaDiffuse);
        }
        else
        {
            rend::unrecorded::setColorCombine(0, d3d::TopModulate, d3d::TaTexture, d3d::TaDiffuse);
            rend::unrecorded::setColorCombine(1, d3d::TopDisable, d3d::TaTexture, d3d::TaDiffuse);
        }
    }
    rend::unrecorded::setAlphaBlendEnable(alphaBlend);
    // The factors have no effect while blending is off, so they are sent only with it.
    if (alphaBlend) rend::unrecorded::setBlendMode(deviceBlendFactor(srcBlend), deviceBlendFactor(dstBlend));
    if (alphaFunc != -1)
    {
        rend::unrecorded::setAlphaTestEnable(true);
        rend::unrecorded::setAlphaTestFunc(deviceCompareFunc(alphaFunc));
        rend::unrecorded::setAlphaRef(alphaRef);
    }
    if (depthFunc != -1)
    {
        rend::unrecorded::setDepthWriteEnable(true);
        rend::unrecorded::setDepthBufferMode(d3d::ZbTrue);
        rend::unrecorded::setDepthFunc(deviceCompareFunc(depthFunc));
    }
    else
    {
        // Without a depth function the quad passes whatever the depth buffer holds and leaves no
        // depth behind, so the order of drawing alone decides what lies on top.
        rend::unrecorded::setDepthWriteEnable(false);
        rend::unrecorded::setDepthFunc(d3d::CmpAlways);
    }
}
} // namespace vesk::tyr3::fx
