/*
 * Draws a crosshair as eight flat quads, four bars and then four outline strips, all through one
 * helper that takes corners and a colour. Paint reads the measures afresh, works out the centre
 * and the outer ends from the frame, and keeps nothing for the next call. All six data must be
 * set, or nothing is drawn.
 */
#include "ui/nodes/KvCrosshairNode.h"

#include "gui/core/Stream.h"
#include "gui/core/System.h"
#include "ui/nodes/KvFillNodes.h"
#include "ui/nodes/KvQuads.h"

namespace vesk::quil
{
QUIL_IMPLEMENT_CLASS(KvCrosshairNode, "vesk::quil::KvCrosshairNode", Node, quilCreate<KvCrosshairNode>)

namespace
{
struct Point
{
    float x, y;
};

// An untextured quad at depth 0 with its corners in drawing order, all in one colour.
void paintBar(System* owner, const Point (&corners)[4], const float color[4], const ClipRect* clip,
              EffectChain* chain)
{
    QuadRecord quad;
    quad.clip = clip;
    quad.sourceBlend = BlendSourceAlpha;
    quad.destBlend = BlendOneMinusSourceAlpha;
    for (int i = 0; i < 4; ++i)
    {
        quad.vertices[i].x = corners[i].x;
        quad.vertices[i].y = corners[i].y;
        quad.vertices[i].z = 0.0f;
    }
    setQuadColor(quad, color);
    EffectChain::paintQuad(chain, owner, nullptr, &quad);
}
} // namespace

// The cast is unchecked. It relies on describe naming KvColorData's class for this property, so
// code that sets the field directly must keep to that type.
KvColorData* KvCrosshairNode::getColor() const
{
    return static_cast<KvColorData*>(color);
}

KvColorData* KvCrosshairNode::getOutline() const
{
    return static_cast<KvColorData*>(outline);
}

bool KvCrosshairNode::describe(System* owner, Stream* s)
{
    return Node::describe(owner, s) && s->dataProperty(owner, &radius, "Radius") &&
           s->dataProperty(owner, &thickness, "Thickness") &&
           s->dataProperty(owner, &outlineThickness, "outline thickness") &&
           s->dataProperty(owner, &deviation, "Deviation") &&
           s->dataProperty(owner, &color, "color", KvColorData::classInfo()) &&
           s->dataProperty(owner, &outline, "outline", KvColorData::classInfo());
}

void KvCrosshairNode::paint(System* owner, InteractionState*, Frame* frame, const ClipRect* clip,
                            EffectChain* chain)
{
    if (!radius || !thickness || !outlineThickness || !deviation || !color || !outline) return;
    const float d = deviation->getFloat(owner);
    const float t = thickness->getFloat(owner);
    const float o = outlineThickness->getFloat(owner);
    const float r = radius->getFloat(owner);
    const float* bars = getColor()->stored;
    const float* strips = getOutline()->stored;
    const Frame& f = *frame;
    // Deviation pushes only the outer ends outwards; the gap depends on the radius alone. With f.x
    // 100, width 40, deviation 5 and radius 6, cx is 120, the left bar runs from 95 to 114 and the
    // right one from 126 to 145.
    const float cx = f.x + 0.5f * f.width, cy = f.y + 0.5f * f.height;
    const float left = f.x - d, right = f.x + f.width + d, top = f.y - d, bottom = f.y + f.height + d;
    // Bars: horizontal ones below the centre line, vertical ones right of it.
    paintBar(owner, {{left, cy}, {cx - r, cy}, {cx - r, cy + t}, {left, cy + t}}, bars, clip, chain);
    // Like the left bar, this one starts at its outer end, so its corners run round in the
    // opposite direction. The upper bar mirrors the lower one in the same way.
    paintBar(owner, {{right, cy}, {cx + r, cy}, {cx + r, cy + t}, {right, cy + t}}, bars, clip, chain);
    paintBar(owner, {{cx, cy + r}, {cx + t, cy + r}, {cx + t, bottom}, {cx, bottom}}, bars, clip, chain);
    paintBar(owner, {{cx, cy - r}, {cx + t, cy - r}, {cx + t, top}, {cx, top}}, bars, clip, chain);
    // Outline strips along the bars' far sides.
    const float h = cy + t, v = cx + t;
    // Each strip begins exactly where its bar's thickness ends: with cy 50, thickness 2 and
    // outline 1, the bar covers 50 to 52 and the strip 52 to 53.
    paintBar(owner, {{left, h}, {cx - r, h}, {cx - r, h + o}, {left, h + o}}, strips, clip, chain);
    paintBar(owner, {{right, h}, {cx + r, h}, {cx + r, h + o}, {right, h + o}}, strips, clip, chain);
    paintBar(owner, {{v, cy + r}, {v + o, cy + r}, {v + o, bottom}, {v, bottom}}, strips, clip, chain);
    paintBar(owner, {{v, cy - r}, {v + o, cy - r}, {v + o, top}, {v, top}}, strips, clip, chain);
}
} // namespace vesk::quil
