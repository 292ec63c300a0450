// Quads of the game's GUI nodes: one over a whole frame, in one colour, handed to the effect
// chain with the usual alpha blending.
#pragma once

#include "gui/core/Effect.h"

namespace vesk::quil
{
// Every corner in the colour (r, g, b, a).
inline void setQuadColor(QuadRecord& quad, const float color[4])
{
    for (QuadVertex& v : quad.vertices)
    {
        v.r = color[0];
        v.g = color[1];
        v.b = color[2];
        v.a = color[3];
    }
}

// The picture (null: untextured) over the frame at its depth, white unless a colour is given.
inline void paintFrameQuad(System* owner, Picture* picture, const Frame& frame, const ClipRect* clip,
                           EffectChain* chain, const float* color = nullptr)
{
    QuadRecord quad(frame, clip);
    quad.sourceBlend = BlendSourceAlpha;
    quad.destBlend = BlendOneMinusSourceAlpha;
    if (color) setQuadColor(quad, color);
    EffectChain::paintQuad(chain, owner, picture, &quad);
}

inline ClipRect clipOf(const Frame& f)
{
    return {f.x, f.y, f.width, f.height};
}
} // namespace vesk::quil
