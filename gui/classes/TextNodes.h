// Text in a frame: TextNode shows the text of its "String" data through its "Style";
// RightAlignedStyle writes each line flush with the right edge (walking the text from its
// end, wrapping earlier characters onto the next line down) and CenterAlignedStyle centres
// each line (without wrapping or stopping at the bottom).
#pragma once

#include "gui/core/Node.h"
#include "gui/core/Style.h"

namespace vesk::quil
{
class Data;

class TextNode : public Node
{
    QUIL_CLASS(TextNode)

    bool describe(System* owner, Stream* s) override;
    void paint(System* owner, InteractionState* state, Frame* frame, const ClipRect* clip,
               EffectChain* chain) override;

    Style* style = nullptr;
    Data* string = nullptr;
};

class RightAlignedStyle : public Style
{
    QUIL_CLASS(RightAlignedStyle)

    bool paintData(System* owner, Data* data, int index, Frame* frame, const ClipRect* clip,
                   EffectChain* chain) override;
};

class CenterAlignedStyle : public Style
{
    QUIL_CLASS(CenterAlignedStyle)

    bool paintData(System* owner, Data* data, int index, Frame* frame, const ClipRect* clip,
                   EffectChain* chain) override;
};
} // namespace vesk::quil
