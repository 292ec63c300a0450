/*
 * Paints a translucent black quad over the node's frame and then four white strips along its
 * edges, all untextured, at the frame's depth and under the same clip. The strips lie within the
 * frame's edges, so the border takes its room from the filled area.
 */
#include "ui/nodes/KvRectangle.h"

#include "gui/core/Effect.h"
#include "gui/core/Stream.h"

namespace vesk::quil
{
QUIL_IMPLEMENT_CLASS(KvRectangle, "vesk::quil::KvRectangle", Node, quilCreate<KvRectangle>)

namespace
{
constexpr float RectangleFillAlpha = 0.4f;
constexpr float RectangleStrip = 2.0f;

void rectangleStrip(System* owner, const Frame& frame, float x, float y, float w, float h, float r, float g,
                    float b, float a, const ClipRect* clip, EffectChain* chain)
{
    QuadRecord quad(Frame{x, y, w, h, frame.depth}, clip);
    for (QuadVertex& v : quad.vertices)
    {
        v.r = r;
        v.g = g;
        v.b = b;
        v.a = a;
    }
    EffectChain::paintQuad(chain, owner, nullptr, &quad);
}
} // namespace

bool KvRectangle::describe(System* owner, Stream* s)
{
    return Node::describe(owner, s) && s->floatProperty(&thickness, "Thickness");
}

void KvRectangle::paint(System* owner, InteractionState*, Frame* frame, const ClipRect* clip,
                        EffectChain* chain)
{
    const Frame& f = *frame;
    const float L = f.x, T = f.y, W = f.width, H = f.height;
    // The chain's effects scale these alphas by its own.
    rectangleStrip(owner, f, L, T, W, H, 0, 0, 0, RectangleFillAlpha, clip, chain);
    // The strips follow the fill so that they blend over it.
    rectangleStrip(owner, f, L, T, W, RectangleStrip, 1, 1, 1, 1, clip, chain);
    // Starts below the top strip, which already covers the corner: in a 100 by 50 frame at 0, 0 it
    // spans x 98 to 100 and y 2 to 50.
    rectangleStrip(owner, f, L + W - RectangleStrip, T + RectangleStrip, RectangleStrip, H - RectangleStrip,
                   1, 1, 1, 1, clip, chain);
    // Stops short of the right strip, which already reaches the bottom.
    rectangleStrip(owner, f, L, T + H - RectangleStrip, W - RectangleStrip, RectangleStrip, 1, 1, 1, 1, clip,
                   chain);
    rectangleStrip(owner, f, L, T + RectangleStrip, RectangleStrip, H - RectangleStrip, 1, 1, 1, 1, clip,
                   chain);
}
} // namespace vesk::quil
