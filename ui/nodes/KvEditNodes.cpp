/*
 * Turns button presses and characters into edits of a text held by a data object, and paints that
 * text with a blinking cursor bar. The data owns the text: edits read it out whole, change the
 * copy and write it back, while the box keeps the cursor, the first visible character and the
 * focus. Outside requests go through KvEditData, which leaves one pending input on its current
 * node for that node's next update to run as if it had been typed. The number box also keeps a
 * second data object in step, and grouped boxes hand the focus around through a shared index that
 * each compares with its own on update.
 */
#include "ui/nodes/KvEditNodes.h"

#include "gui/classes/ValueData.h"
#include "gui/core/Action.h"
#include "gui/core/Effect.h"
#include "gui/core/Input.h"
#include "gui/core/Stream.h"
#include "gui/core/System.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace vesk::quil
{
// KvEditBox has no class record, so the boxes built directly on it name Node as their base here.
// KvEditNodeInt names KvEditNode.
QUIL_IMPLEMENT_CLASS(KvEditData, "vesk::quil::KvEditData", Data, quilCreate<KvEditData>)
QUIL_IMPLEMENT_CLASS(KvEditNode, "vesk::quil::KvEditNode", Node, quilCreate<KvEditNode>)
QUIL_IMPLEMENT_CLASS(KvEditNodeInt, "vesk::quil::KvEditNodeInt", KvEditNode, quilCreate<KvEditNodeInt>)
QUIL_IMPLEMENT_CLASS(KvEditNodeNew, "vesk::quil::KvEditNodeNew", Node, quilCreate<KvEditNodeNew>)

namespace
{
// Reading stops here should a data never end its text.
constexpr std::size_t MaxEditText = 1u << 16;
// The blink timer runs from minus the limit up to the limit and the bar shows from 0 on, so a full
// blink lasts twice the limit: 0.8 here, 1.6 at half rate.
constexpr float BlinkLimit = 0.4f;
constexpr float HalfRateBlinkLimit = 0.8f;
constexpr float CursorBarWidth = 2.0f;

// A button press record as actions receive it when a node runs them itself.
InputRecord pressRecord()
{
    InputRecord record;
    record.kind = InputButtonPress;
    return record;
}

// The ".dif" fonts' pixel steps: v rounded half up.
float snapStep(float v)
{
    // For example 2.4 gives 2 and 2.5 gives 3.
    return std::fmod(v, 1.0f) >= 0.5f ? std::floor(v + 1.0f) : std::floor(v);
}

// 13 and 27 and codes beyond a byte are no text; a code whose low byte is 0 would cut it.
bool plainCharacter(int character)
{
    // 256 passes the range test but has a low byte of 0, so the last test is what turns it away.
    return character != 13 && character != 27 && character < 257 && (character & 0xFF) != 0;
}
} // namespace

// KvEditData

KvEditData::KvEditData(const char* name) : Data(name) {}

KvEditData::~KvEditData()
{
    // forgetEditData just clears the node's pointers. It must not call leave, which would change
    // the list while this loop walks it.
    for (KvEditNode* node : nodes)
        node->forgetEditData(this);
}

void KvEditData::join(KvEditNode* node)
{
    // A node that is described again is already listed. It is not added twice, but it does become
    // the current one again.
    if (std::find(nodes.begin(), nodes.end(), node) == nodes.end()) nodes.push_back(node);
    current = node;
}

void KvEditData::leave(KvEditNode* node)
{
    // Does nothing to the list when the node is not in it. The current node changes only if it is
    // the one leaving: with A, B, C listed and C current, B takes over when C leaves.
    nodes.erase(std::remove(nodes.begin(), nodes.end(), node), nodes.end());
    if (current == node) current = nodes.empty() ? nullptr : nodes.back();
}

KvEditNode* KvEditData::plainNode() const
{
    // The integerMode flag decides, not the class of the node, so the owner has to set it to match
    // the box that is bound.
    return integerMode ? nullptr : current;
}

KvEditNode* KvEditData::anyNode() const
{
    return current;
}

void KvEditData::queueButton(int button)
{
    if (KvEditNode* node = plainNode())
    {
        // There is one pending slot, shared with queueCharacter: a second request before the
        // node's next update replaces the first.
        node->pendingKind = 1;
        node->pendingButton = button;
    }
}

void KvEditData::queueCharacter(int character)
{
    if (KvEditNode* node = plainNode())
    {
        node->pendingKind = 2;
        node->pendingCharacter = character;
    }
}

void KvEditData::clearText(System* owner)
{
    KvEditNode* node = plainNode();
    if (!node) return;
    if (node->string) node->string->setString(owner, "");
    // The cursor goes back with the text, since its old position would lie past the end of the
    // empty text.
    node->cursor = 0;
}

void KvEditData::setHalfRate(bool on)
{
    if (KvEditNode* node = anyNode()) node->halfRate = on;
}

void KvEditData::setFitWidth(bool on)
{
    if (KvEditNode* node = plainNode()) node->fitWidth = on;
}

void KvEditData::setMaxCharacters(int count)
{
    // The reverse of plainNode: without integerMode the request is dropped.
    if (KvEditNode* node = integerMode ? current : nullptr) node->maxCharacters = count;
}

void KvEditData::unfocus(System*)
{
    if (KvEditNode* node = anyNode()) node->unfocus();
}

void KvEditData::unfocusAll(System*)
{
    for (KvEditNode* node : nodes)
        node->unfocus();
}

void KvEditData::setFocus(bool on)
{
    if (KvEditNode* node = plainNode()) node->setFocusFlag(on);
}

// KvEditBox

KvEditBox::~KvEditBox()
{
    // A box destroyed while focused would otherwise leave the System's lock count raised for good.
    loseFocus();
}

std::string KvEditBox::text(System* owner) const
{
    std::string out;
    if (!string) return out;
    // One byte is kept per character, so the size of the result is also the index of the next
    // character to read. A character 0x141 comes out as 0x41. Without a data object the text is
    // empty.
    for (char16_t c; out.size() < MaxEditText && (c = string->getChar(owner, int(out.size()))) != 0;)
        out.push_back(char(c & 0xFF));
    return out;
}

void KvEditBox::gainFocus(System* owner)
{
    focus = true;
    // lockOwner marks the count as held, so gaining focus again does not raise it a second time.
    if (lockOwner) return;
    lockOwner = owner;
    owner->incLockCount();
}

void KvEditBox::loseFocus()
{
    focus = false;
    // The focus flag may have been set without a lock, as setFocusFlag does. Then there is no
    // count to give back and just the flag is cleared.
    if (!lockOwner) return;
    lockOwner->decLockCount();
    lockOwner = nullptr;
}

void KvEditBox::stepBlink(float dt, float limit)
{
    blinkTimer += dt;
    // Restarting at minus the limit gives a hidden half followed by a shown half of equal length.
    if (blinkTimer >= limit) blinkTimer = -limit;
}

bool KvEditBox::pointerInside(System* owner, const Frame& frame) const
{
    const float px = owner->getPointerX(), py = owner->getPointerY();
    // The edges themselves are outside: with x 10 and width 100, pointer positions 10 and 110 both
    // miss.
    return frame.x < px && px < frame.x + frame.width && frame.y < py && py < frame.y + frame.height;
}

float KvEditBox::advance(System* owner, int character) const
{
    GlyphInfo glyph;
    owner->getGlyph(character, font, &glyph);
    return glyph.leftSpace + glyph.width + glyph.rightSpace;
}

// Scrolls by moving firstVisible, and must run after each change of the cursor, since paintBox
// starts drawing at firstVisible.
void KvEditBox::keepCursorVisible(System* owner, const Frame& frame)
{
    if (cursor <= firstVisible)
    {
        firstVisible = cursor;
        return;
    }
    const std::string chars = text(owner);
    float room = frame.width;
    // Walks back from the character before the cursor until the frame is used up. With a width of
    // 50, advances of 10, firstVisible 0 and the cursor at 7, characters 6 to 3 leave 10 and
    // character 2 leaves 0, so firstVisible becomes 3. An exact fit counts as too wide, which
    // keeps some room for the cursor bar.
    for (int i = std::min(cursor, int(chars.size())) - 1; i >= firstVisible; --i)
    {
        room -= advance(owner, u8(chars[std::size_t(i)]));
        if (room <= 0.0f)
        {
            firstVisible = i + 1;
            return;
        }
    }
}

void KvEditBox::placeCursor(System* owner, const Frame& frame)
{
    const std::string chars = text(owner);
    const float d = std::fabs(owner->getPointerX() - frame.x);
    float reached = 0.0f;
    for (std::size_t i = 0; i < chars.size(); ++i)
    {
        // With advances of 10 and the pointer 25 from the frame's left edge, the sums 10 and 20
        // fall short and 30 reaches it, so the cursor lands before character 2. A pointer beyond
        // the whole text puts it at the end.
        reached += advance(owner, u8(chars[i]));
        if (reached >= d)
        {
            cursor = int(i);
            return;
        }
    }
    cursor = int(chars.size());
}

// Needs a data object: the erasing cases write through string unchecked, so callers test it first.
// *erased tells a changed text from a mere cursor move, which the number box uses to decide
// whether to read its number again.
bool KvEditBox::moveOrErase(System* owner, int button, bool* erased)
{
    std::string chars = text(owner);
    const int len = int(chars.size());
    *erased = false;
    switch (button)
    {
    case ButtonLeftwards:
        if (cursor > 0) --cursor;
        return true;
    case ButtonRightwards:
        if (cursor < len) ++cursor;
        return true;
    case ButtonHome:
        cursor = 0;
        return true;
    case ButtonEnd:
        cursor = len;
        return true;
    case ButtonDelete:
        // The cursor is checked against the text just read, because the data can be changed from
        // outside while the cursor stays where it was.
        if (cursor >= 0 && cursor < len)
        {
            chars.erase(std::size_t(cursor), 1);
            string->setString(owner, chars.c_str());
            *erased = true;
        }
        return true;
    case ButtonBackspace:
        // Removes the character before the cursor: at cursor 3 in "abcd" the "c" goes and the
        // cursor becomes 2.
        if (cursor > 0 && cursor <= len)
        {
            chars.erase(std::size_t(cursor - 1), 1);
            string->setString(owner, chars.c_str());
            --cursor;
            *erased = true;
        }
        return true;
    default:
        return false;
    }
}

// Has three outcomes: refused by a limit (*refused true, data untouched), taken (true), or written
// but with the data's length unchanged (false, *refused false). The cursor is left to the caller.
bool KvEditBox::insert(System* owner, int character, bool fitWidth, const Frame& frame, bool* refused)
{
    std::string chars = text(owner);
    const std::size_t len = chars.size();
    *refused = true;
    // Zero and negative limits mean no limit. With a limit of 4, a text of 4 characters would
    // become 5 and is refused.
    if (maxCharacters > 0 && int(len) + 1 > maxCharacters) return false;
    const std::size_t at = std::size_t(std::clamp(cursor, 0, int(len)));
    chars.insert(at, 1, char(character & 0xFF));
    // Measures the text with the new character already in it, before the data is touched. The
    // whole text has to be narrower than the frame, so a fitted text never needs scrolling.
    if (fitWidth)
    {
        float room = frame.width;
        for (char c : chars)
        {
            room -= advance(owner, u8(c));
            if (room <= 0.0f) return false;
        }
    }
    *refused = false;
    string->setString(owner, chars.c_str());
    // Reads the text back, since the data decides how much of what it was given it keeps.
    return text(owner).size() != len;
}

void KvEditBox::paintCursorBar(System* owner, float x, const Frame& frame, float lineHeight,
                               EffectChain* chain)
{
    // The bar has no picture and no clip rectangle, unlike the glyphs.
    QuadRecord bar(Frame{x, frame.y, CursorBarWidth, lineHeight, frame.depth}, nullptr);
    EffectChain::paintQuad(chain, owner, nullptr, &bar);
}

// Draws from firstVisible until the text ends, the frame's right edge is reached or, in that mode,
// a return character is met. The pen advances even when glyphs are not drawn, so the cursor bar
// stands in the same place either way.
void KvEditBox::paintBox(System* owner, const Frame& frame, EffectChain* chain, PaintMode mode)
{
    if (!string) return;
    const float lineHeight = owner->getFontHeight(font);
    const float baseline = frame.y + lineHeight;
    const float right = frame.x + frame.width;
    float scale = 1.0f;
    if (mode.snap)
    {
        const char* fontName = owner->getFontName(font);
        if (fontName && std::strstr(fontName, ".dif")) scale = owner->getFontPixelScale(font);
        // Written as a negation so that a scale that is not a number also falls back to 1, as zero
        // and negative ones do. The scale is divided by below.
        if (!(scale > 0.0f)) scale = 1.0f;
    }
    const ClipRect clip{frame.x, frame.y, frame.width, frame.height};
    const bool showCursor = blinkTimer >= 0.0f && focus;
    bool cursorDrawn = false;
    float pen = frame.x;
    int glyphNumber = 0;
    int i = std::max(firstVisible, 0);
    bool atReturn = false;
    for (char16_t c; std::size_t(i) < MaxEditText && (c = string->getChar(owner, i)) != 0; ++i)
    {
        if (c == 13 && mode.stopAtReturn)
        {
            atReturn = true;
            break;
        }
        GlyphInfo glyph;
        owner->getGlyph(c, font, &glyph);
        float x0 = pen, y0 = baseline - glyph.baselineOffset;
        if (scale != 1.0f)
        {
            // Positions are rounded in font pixels and turned back: with a scale of 2, a pen at
            // 10.3 becomes 20.6, then 21, then 10.5.
            x0 = snapStep(pen * scale) / scale;
            y0 = snapStep(baseline * scale) / scale - glyph.baselineOffset / scale;
        }
        // The next glyph advances from the snapped position, not from the exact one.
        pen = x0;
        if (x0 >= right) break;
        if (mode.glyphs)
        {
            QuadRecord quad(Frame{x0, y0, glyph.width, glyph.height, frame.depth}, &clip);
            // A false answer ends the whole paint, the cursor bar included.
            if (!EffectChain::paintGlyph(chain, owner, c, font, glyphNumber, &quad)) return;
        }
        // Comes after the glyph, so the bar is painted over the character it stands before.
        if (i == cursor && showCursor)
        {
            paintCursorBar(owner, x0, frame, lineHeight, chain);
            cursorDrawn = true;
        }
        pen += glyph.leftSpace + glyph.width + glyph.rightSpace;
        ++glyphNumber;
    }
    // Covers a cursor that no drawn character matched: one behind the last character, where i has
    // stopped at the text's length, or one not met before the return character.
    if (showCursor && !cursorDrawn && (cursor == i || atReturn))
        paintCursorBar(owner, pen, frame, lineHeight, chain);
}

// KvEditNode

KvEditNode::~KvEditNode()
{
    // Without this the edit data would keep a pointer to a destroyed node. The base destructor
    // then gives back a held lock.
    if (listedIn) listedIn->leave(this);
}

void KvEditNode::forgetEditData(const KvEditData* data)
{
    // Both pointers are cleared: listedIn so that the node's destructor does not call into the
    // dead data, editData so that a later joinEditData or paint does not read it.
    if (listedIn == data) listedIn = nullptr;
    if (editData == data) editData = nullptr;
}

void KvEditNode::joinEditData()
{
    // The property can name a data object of another class. The class check comes before the cast,
    // and such a data counts as no edit data.
    KvEditData* named = editData && editData->getClassInfo()->isKindOf(KvEditData::classInfo())
                            ? static_cast<KvEditData*>(editData)
                            : nullptr;
    // The old list is left before the new one is joined, so a node is never in two lists through
    // listedIn. Joining runs even when the data is unchanged, which makes this node current again.
    if (listedIn && listedIn != named) listedIn->leave(this);
    listedIn = named;
    if (named) named->join(this);
}

bool KvEditNode::describe(System* owner, Stream* s)
{
    const bool ok = Node::describe(owner, s) && s->fontProperty(owner, &font, "Font") &&
                    s->dataProperty(owner, &string, "String") &&
                    s->intProperty(&maxCharacters, "Max characters(-1 = no limit)") &&
                    s->actionProperty(owner, &selectAction, "Select action") &&
                    s->dataProperty(owner, &editData, "Editbox data", KvEditData::classInfo()) &&
                    s->boolProperty(&focus, "Focus");
    // Runs even if a property failed, so the list matches whatever editData now holds.
    joinEditData();
    return ok;
}

void KvEditNode::runPending(System* owner, Frame* frame, InteractionState* state)
{
    const int kind = pendingKind;
    // Cleared before the input runs, so that anything queued by the handler itself is kept for the
    // next update.
    pendingKind = 0;
    if (kind == 1)
        onButtonPress(owner, frame, state, pendingButton, 1, 1);
    else if (kind == 2)
        onUnicodePress(owner, frame, state, pendingCharacter, 1, 1);
}

bool KvEditNode::update(System* owner, InteractionState* state, Frame* frame, float dt)
{
    stepBlink(dt, halfRate ? HalfRateBlinkLimit : BlinkLimit);
    runPending(owner, frame, state);
    return true;
}

void KvEditNode::paint(System* owner, InteractionState*, Frame* frame, const ClipRect*, EffectChain* chain)
{
    // In this mode the text is measured but not drawn, leaving just the cursor bar.
    const bool cursorOnly = editData && editData->getClassInfo()->isKindOf(KvEditData::classInfo()) &&
                            static_cast<KvEditData*>(editData)->cursorOnly;
    paintBox(owner, *frame, chain, {true, true, !cursorOnly});
}

// Settles Enter with an action and the Select presses that end here. A Select inside the frame
// returns false with the box focused, so the caller goes on to place the cursor with the same
// press.
bool KvEditNode::handleFocusPress(System* owner, Frame* frame, InteractionState* state, int button,
                                  int repeat, bool* answer)
{
    *answer = false;
    if (button == ButtonEnter && selectAction)
    {
        const InputRecord record = pressRecord();
        selectAction->run(owner, frame, state, &record);
        // Tested after the action has run, because the action may itself have taken the focus
        // away.
        if (focus) loseFocus();
        return true;
    }
    if (button != ButtonSelect) return false;
    const bool inside = pointerInside(owner, *frame);
    if (focus && !inside)
    {
        // Focus is dropped before the press is sent again. Should it come back to this box, it
        // finds no focus and a pointer outside, and ends there.
        loseFocus();
        onSelectOutside(owner);
        // The press goes on to the node under the pointer.
        owner->buttonPress(ButtonSelect, 1, repeat);
        return true;
    }
    if (!focus)
    {
        if (!inside) return true;
        gainFocus(owner);
    }
    return false;
}

bool KvEditNode::onButtonPress(System* owner, Frame* frame, InteractionState* state, int button,
                               int inputIndex, int repeat)
{
    if (inputIndex != 1) return false;
    bool answer = false;
    if (handleFocusPress(owner, frame, state, button, repeat, &answer)) return answer;
    if (!focus || !string) return false;
    if (button == ButtonSelect)
        placeCursor(owner, *frame);
    else if (button == ButtonTab)
        return true;
    else
    {
        bool erased = false;
        moveOrErase(owner, button, &erased);
    }
    // A focused box answers true from here on, even to buttons that moveOrErase does not know.
    keepCursorVisible(owner, *frame);
    return true;
}

bool KvEditNode::acceptsCharacter(int character)
{
    // Half rate only slows the cursor: the window delivers one character per key press, so
    // every character typed is one the player meant.
    return focus && string && plainCharacter(character);
}

bool KvEditNode::onUnicodePress(System* owner, Frame* frame, InteractionState*, int character, int, int)
{
    if (!acceptsCharacter(character)) return false;
    bool refused = false;
    // If the data did not grow, the cursor stays put, but the character still counts as handled.
    // Only a refusal answers false.
    if (!insert(owner, character, fitWidth, *frame, &refused)) return !refused;
    ++cursor;
    keepCursorVisible(owner, *frame);
    return true;
}

bool KvEditNode::onPostHide(System*, Frame*, InteractionState*)
{
    // A hidden box must not go on holding the lock. The false answer is given either way.
    if (focus) loseFocus();
    return false;
}

// KvEditNodeInt

bool KvEditNodeInt::describe(System* owner, Stream* s)
{
    // Calls Node::describe rather than KvEditNode::describe because the property list differs.
    // There is no character limit among these properties, so it stays at the constructor's 4
    // unless setMaxCharacters changes it.
    const bool ok = Node::describe(owner, s) && s->fontProperty(owner, &font, "Font") &&
                    s->dataProperty(owner, &intData, "Int") && s->dataProperty(owner, &string, "String") &&
                    s->intProperty(&minValue, "Min value (-1 = no limit)") &&
                    s->intProperty(&maxValue, "Max value (-1 = no limit)") &&
                    s->actionProperty(owner, &selectAction, "Select action") &&
                    s->dataProperty(owner, &editData, "Editbox data", KvEditData::classInfo()) &&
                    s->boolProperty(&focus, "Focus");
    joinEditData();
    return ok;
}

void KvEditNodeInt::writeNumber(System* owner, int value)
{
    // The longest int, "-2147483648", takes 11 characters and the closing zero, so 16 is enough.
    char digits[16];
    std::snprintf(digits, sizeof digits, "%d", value);
    string->setString(owner, digits);
}

void KvEditNodeInt::takeNumber(System* owner)
{
    const std::string chars = text(owner);
    // An emptied text gives the data the lower limit but stays empty on screen, so the player can
    // type a new number. onSelectOutside fills it in later.
    const float v = chars.empty() ? float(lowerLimit()) : quilTextToFloat(chars.c_str());
    intData->setFloat(owner, v);
    // Reads the value back as the data holds it, so that update does not take this edit for an
    // outside change and rewrite the text.
    lastValue = intData->getFloat(owner);
}

bool KvEditNodeInt::update(System* owner, InteractionState* state, Frame* frame, float dt)
{
    stepBlink(dt, halfRate ? HalfRateBlinkLimit : BlinkLimit);
    runPending(owner, frame, state);
    if (!intData || !string) return true;
    if (needsInitialText)
    {
        writeNumber(owner, quilTruncateToInt(intData->getFloat(owner)));
        needsInitialText = false;
    }
    // Nothing is limited or rewritten during typing: with a minimum of 10, typing "12" has to pass
    // through 1.
    if (focus) return true;
    float v = intData->getFloat(owner);
    // Carries a change made to the number from outside into the text.
    if (v != lastValue) writeNumber(owner, quilTruncateToInt(v));
    // Keeps the value from before the limits. With a minimum of 10 and a typed 5, this update sets
    // the data to 10 while lastValue stays 5, so the next update sees a difference and writes "10"
    // into the text.
    lastValue = v;
    if (minValue == -1 && maxValue == -1) return true;
    if (maxValue != -1 && v > float(maxValue)) v = float(maxValue);
    if (minValue != -1 && v < float(minValue)) v = float(minValue);
    intData->setFloat(owner, v);
    // A text above the maximum is replaced at once: with a maximum of 100, a typed "250" becomes
    // "100" in this same update.
    if (maxValue != -1 && quilTextToFloat(text(owner).c_str()) > float(maxValue))
        writeNumber(owner, maxValue);
    return true;
}

void KvEditNodeInt::paint(System* owner, InteractionState*, Frame* frame, const ClipRect*, EffectChain* chain)
{
    paintBox(owner, *frame, chain, {false, false, true});
}

void KvEditNodeInt::onSelectOutside(System* owner)
{
    // The data already got the lower limit when the last digit was erased, and this makes the text
    // show it.
    if (string && text(owner).empty()) writeNumber(owner, lowerLimit());
}

bool KvEditNodeInt::onButtonPress(System* owner, Frame* frame, InteractionState* state, int button,
                                  int inputIndex, int repeat)
{
    if (inputIndex != 1) return false;
    bool answer = false;
    if (handleFocusPress(owner, frame, state, button, repeat, &answer)) return answer;
    if (!focus || !string || !intData) return false;
    if (button == ButtonSelect)
        placeCursor(owner, *frame);
    else if (button == ButtonTab)
        return true;
    else
    {
        bool erased = false;
        moveOrErase(owner, button, &erased);
        // Cursor moves leave the number alone.
        if (erased) takeNumber(owner);
    }
    keepCursorVisible(owner, *frame);
    return true;
}

bool KvEditNodeInt::onUnicodePress(System* owner, Frame* frame, InteractionState*, int character, int, int)
{
    // Digits alone are taken, so a minus sign cannot be typed.
    if (!intData || character < '0' || character > '9' || !acceptsCharacter(character)) return false;
    bool refused = false;
    const bool grew = insert(owner, character, false, *frame, &refused);
    if (refused) return false;
    // The number is taken from the text as the data kept it, before the check for growth, so the
    // two agree even if the new digit was dropped.
    intData->setFloat(owner, quilTextToFloat(text(owner).c_str()));
    lastValue = intData->getFloat(owner);
    if (!grew) return true;
    ++cursor;
    keepCursorVisible(owner, *frame);
    return true;
}

// KvEditNodeNew

bool KvEditNodeNew::describe(System* owner, Stream* s)
{
    return Node::describe(owner, s) && s->fontProperty(owner, &font, "Font") &&
           s->dataProperty(owner, &string, "String") &&
           s->intProperty(&maxCharacters, "Max characters(-1 = no limit)") &&
           s->intProperty(&index, "Index") && s->intProperty(&maxIndex, "Max index") &&
           s->dataProperty(owner, &currentIndex, "Current index");
}

bool KvEditNodeNew::update(System* owner, InteractionState* state, Frame* frame, float dt)
{
    stepBlink(dt, BlinkLimit);
    // Done once per box, on its first update with a shared index, so that no box of the group
    // starts out selected.
    if (resetCurrentIndex && currentIndex)
    {
        currentIndex->setFloat(owner, 0.0f);
        resetCurrentIndex = false;
    }
    const bool areaFocused = state && state->hasFocus();
    // A press queued while the area had no focus never reaches the box.
    if (!areaFocused) selectQueued = false;
    const float current = currentIndex ? currentIndex->getFloat(owner) : 0.0f;
    // Index 0 keeps a box out of the group, and a shared index of 0 selects nobody and leaves the
    // focus as it is.
    if (index != 0 && currentIndex && current != 0.0f)
    {
        const bool ours = quilTruncateToInt(current) == index;
        if (ours && !focus)
            selectItself(owner, *frame, areaFocused);
        else if (!ours && focus)
            loseFocus();
        else if (!ours)
            selfSelected = selectQueued = false;
    }
    // The pointer goes back one update after the self-made press has arrived, not during the
    // press, which needs it inside the frame.
    if (restorePointer)
    {
        owner->setPointerPosition(savedPointer[0], savedPointer[1]);
        restorePointer = false;
    }
    return true;
}

void KvEditNodeNew::selectItself(System* owner, const Frame& frame, bool areaFocused)
{
    // The group moved to this box: a click in its centre selects it. The pointer is kept
    // once, and one press is on its way at a time, sent once the area has followed the
    // pointer (a press earlier would pass the box by, a second one would unselect it).
    if (!selfSelected)
    {
        savedPointer[0] = owner->getPointerX();
        savedPointer[1] = owner->getPointerY();
        owner->setPointerPosition(frame.x + frame.width * 0.5f, frame.y + frame.height * 0.5f);
        selfSelected = true;
        return;
    }
    // Later updates wait here until the area has the focus. selectQueued is cleared when the press
    // arrives, or by update when the area loses the focus, after which a press can be sent again.
    if (selectQueued || !areaFocused) return;
    selectQueued = true;
    owner->buttonPress(ButtonSelect, 0, 1);
}

void KvEditNodeNew::paint(System* owner, InteractionState*, Frame* frame, const ClipRect*, EffectChain* chain)
{
    paintBox(owner, *frame, chain, {false, false, true});
}

void KvEditBox::stepCharacterAt(std::string& chars, std::size_t at, bool upwards)
{
    // Past the end, Upwards adds a space (32), which steps below the range and wraps to "z" (122).
    // Downwards adds "@" (64), which steps to "A" (65).
    if (at >= chars.size())
    {
        at = chars.size();
        chars.push_back(upwards ? char(32) : char(64));
    }
    int code = u8(chars[at]);
    if (upwards)
    {
        if (--code < 32) code = 122;
    }
    else if (++code > 122)
        code = 32;
    chars[at] = char(code);
}

void KvEditNodeNew::stepCharacter(System* owner, int button)
{
    std::string chars = text(owner);
    // The cursor does not move, so repeated presses keep stepping the same character.
    stepCharacterAt(chars, std::size_t(std::clamp(cursor, 0, int(chars.size()))), button == ButtonUpwards);
    string->setString(owner, chars.c_str());
}

bool KvEditNodeNew::onButtonPress(System* owner, Frame* frame, InteractionState*, int button, int inputIndex,
                                  int repeat)
{
    if (inputIndex != 1) return false;
    if (button == ButtonSelect)
    {
        selectQueued = false;
        // Unlike KvEditNode, a focused box gives up its focus on any Select, wherever the pointer
        // is.
        if (focus)
        {
            loseFocus();
            owner->buttonPress(ButtonSelect, 1, repeat);
            if (index != 0 && currentIndex) currentIndex->setFloat(owner, 0.0f);
            return false;
        }
        if (!pointerInside(owner, *frame)) return false;
        gainFocus(owner);
        // Announces this box to the group: the others find a foreign index on their next update
        // and drop their focus.
        if (index != 0 && currentIndex) currentIndex->setFloat(owner, float(index));
    }
    else if (button == ButtonTab && index != 0 && currentIndex && maxIndex != 0)
    {
        // Tab changes just the shared number, and the boxes react in their own updates. With a
        // maximum of 3, box 2 leads to 3, and 3 leads to 4, which wraps to 1.
        int following = quilTruncateToInt(currentIndex->getFloat(owner)) + 1;
        if (following > maxIndex) following = 1;
        currentIndex->setFloat(owner, float(following));
        return true;
    }
    if (!focus || !string) return false;
    bool erased = false;
    if (button == ButtonSelect)
    {
        placeCursor(owner, *frame);
        // The pointer was put in the frame's centre for this press, so the position found by
        // placeCursor means nothing. The cursor goes to the end of the text instead.
        if (selfSelected)
        {
            cursor = int(text(owner).size());
            keepCursorVisible(owner, *frame);
            restorePointer = true;
            selfSelected = false;
        }
    }
    else if (button == ButtonUpwards || button == ButtonDownwards)
        stepCharacter(owner, button);
    else
        moveOrErase(owner, button, &erased);
    keepCursorVisible(owner, *frame);
    return true;
}

bool KvEditNodeNew::onUnicodePress(System* owner, Frame* frame, InteractionState*, int character, int, int)
{
    // Wider codes are not turned away as in plainCharacter but cut to their low byte by insert:
    // 0x141 goes in as 0x41, "A".
    if (!focus || !string || character == 13 || (character & 0xFF) == 0) return false;
    bool refused = false;
    insert(owner, character, false, *frame, &refused);
    if (refused) return false;
    ++cursor;
    keepCursorVisible(owner, *frame);
    return true;
}
} // namespace vesk::quil
