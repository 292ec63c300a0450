// KvRectangle: darkens an area of a screen and frames it. The fill is black at 0.4 of the
// chain's alpha, the frame white at the chain's alpha and always 2 pixels wide; "Thickness"
// is kept in files but does not change the drawing.
#pragma once

#include "gui/core/Node.h"

namespace vesk::quil
{
class KvRectangle : public Node
{
    QUIL_CLASS(KvRectangle)

    bool describe(System* owner, Stream* s) override;
    void paint(System* owner, InteractionState* state, Frame* frame, const ClipRect* clip,
               EffectChain* chain) override;

    float thickness = 1.0f;
};
} // namespace vesk::quil
