// The in-game crosshair: four bars pointing at the centre of the frame with a gap of
// "Radius", each with an outline strip along one side (under the horizontal bars, right of
// the vertical ones). Every measure is read from data at each paint, so whatever writes the
// data (the weapon's deviation among them) reshapes the crosshair.
#pragma once

#include "gui/core/Node.h"

namespace vesk::quil
{
class Data;
class KvColorData;

class KvCrosshairNode : public Node
{
    QUIL_CLASS(KvCrosshairNode)

    bool describe(System* owner, Stream* s) override;
    void paint(System* owner, InteractionState* state, Frame* frame, const ClipRect* clip,
               EffectChain* chain) override;

    KvColorData* getColor() const;
    KvColorData* getOutline() const;

    Data* radius = nullptr;
    Data* thickness = nullptr;
    Data* outlineThickness = nullptr;
    Data* deviation = nullptr;
    Data* color = nullptr;
    Data* outline = nullptr;
};
} // namespace vesk::quil
