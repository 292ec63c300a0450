/*
 * Handlers for a text box whose text lives in a data object and not in the node. Each edit copies
 * the text out, clamps the cursor to its present length, changes the copy and writes it back, so
 * text shortened elsewhere between two presses leaves no cursor beyond its end. Button presses
 * switch editing on and off, and typed characters are accepted only while it is on.
 */
#include "ui/nodes/EditNode.h"

#include "gui/core/Input.h"
#include "gui/core/Stream.h"
#include "gui/core/System.h"

#include <algorithm>

namespace vesk::quil
{
QUIL_IMPLEMENT_CLASS(EditNode, "vesk::quil::EditNode", Node, quilCreate<EditNode>)

namespace
{
constexpr float BlinkHalfPeriod = 0.4f;
} // namespace

bool EditNode::describe(System* owner, Stream* s)
{
    return Node::describe(owner, s) && s->fontProperty(owner, &font, "Font") &&
           s->dataProperty(owner, &string, "String") &&
           s->intProperty(&maxCharacters, "Max characters(-1 = no limit)");
}

bool EditNode::update(System* owner, InteractionState* state, Frame* frame, float dt)
{
    if (!Node::update(owner, state, frame, dt)) return false;
    stepBlink(dt, BlinkHalfPeriod);
    return true;
}

void EditNode::paint(System* owner, InteractionState*, Frame* frame, const ClipRect*, EffectChain* chain)
{
    paintBox(owner, *frame, chain, {false, false, true});
}

bool EditNode::onButtonPress(System* owner, Frame* frame, InteractionState*, int button, int inputIndex, int)
{
    if (inputIndex != 1) return false;
    if (button == ButtonSelect)
    {
        if (focus)
        {
            loseFocus();
            return false;
        }
        gainFocus(owner);
    }
    // The press that switched editing on gets this far and ends in the default case, so it is
    // taken and brings the cursor into view.
    if (!focus || !string) return false;
    std::string chars = text(owner);
    const int len = int(chars.size());
    cursor = std::clamp(cursor, 0, len);
    switch (button)
    {
    case ButtonLeftwards:
        if (cursor > 0) --cursor;
        break;
    case ButtonRightwards:
        if (cursor < len) ++cursor;
        break;
    case ButtonUpwards:
    case ButtonDownwards:
        stepCharacterAt(chars, std::size_t(cursor), button == ButtonUpwards);
        string->setString(owner, chars.c_str());
        break;
    case ButtonDelete:
        if (cursor < len)
        {
            chars.erase(std::size_t(cursor), 1);
            string->setString(owner, chars.c_str());
        }
        break;
    case ButtonBackspace:
        // With "abc" and the cursor at 2, 'b' goes and the cursor drops to 1; Delete would take
        // 'c' and leave the cursor at 2.
        if (cursor > 0)
        {
            chars.erase(std::size_t(cursor - 1), 1);
            string->setString(owner, chars.c_str());
            --cursor;
        }
        break;
    default:
        break;
    }
    keepCursorVisible(owner, *frame);
    return true;
}

bool EditNode::onUnicodePress(System* owner, Frame* frame, InteractionState*, int character, int, int)
{
    // A zero byte would end the text at the cursor.
    if (!focus || !string || (character & 0xFF) == 0) return false;
    // Only the low byte is stored: 0x141 goes in as 0x41, 'A'.
    std::string chars = text(owner);
    cursor = std::clamp(cursor, 0, int(chars.size()));
    chars.insert(std::size_t(cursor), 1, char(character & 0xFF));
    string->setString(owner, chars.c_str());
    ++cursor;
    keepCursorVisible(owner, *frame);
    return true;
}
} // namespace vesk::quil
