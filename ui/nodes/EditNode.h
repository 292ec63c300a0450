// The framework's plain text edit box. Each Select press on input index 1 toggles editing
// (holding one count of the System's lock while on); while editing, Leftwards and
// Rightwards move the cursor, Upwards and Downwards step the character at the cursor
// through the alphabet, Delete and Backspace erase, typed characters are inserted, and
// every press on input index 1 is taken. It paints as KvEditNodeNew does.
#pragma once

#include "ui/nodes/KvEditNodes.h"

namespace vesk::quil
{
class EditNode : public KvEditBox
{
    QUIL_CLASS(EditNode)

    bool describe(System* owner, Stream* s) override;
    bool update(System* owner, InteractionState* state, Frame* frame, float dt) override;
    void paint(System* owner, InteractionState* state, Frame* frame, const ClipRect* clip,
               EffectChain* chain) override;
    bool onButtonPress(System* owner, Frame* frame, InteractionState* state, int button, int inputIndex,
                       int repeat) override;
    bool onUnicodePress(System* owner, Frame* frame, InteractionState* state, int character, int inputIndex,
                        int repeat) override;

    bool isEditing() const { return focus; }
};
} // namespace vesk::quil
