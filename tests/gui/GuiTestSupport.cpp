/*
 * Implements the nodes, data, action and effect that the GUI tests plug into a real system to
 * watch it work. Recorder nodes and effects append lines to one shared journal, so the order of
 * its entries is the order in which the calls happened. Each describe method passes its properties
 * to a stream, base class first, and stops at the first one that fails. The area node keeps a
 * separate interaction state and frame for its children, and the event node links an event to an
 * action.
 */
#include "GuiTestSupport.h"

#include "gui/core/Action.h"
#include "gui/core/ButtonEvents.h"

#include <algorithm>

namespace guitest
{
// Each line gives the class, its name string, its base and its creator. The base must agree with
// the C++ declaration, which is why PropertyNode names NameNode and not Node.
QUIL_IMPLEMENT_CLASS(RecorderNode, "guitest::RecorderNode", Node, quilCreate<RecorderNode>)
QUIL_IMPLEMENT_CLASS(AreaTestNode, "guitest::AreaTestNode", Node, quilCreate<AreaTestNode>)
QUIL_IMPLEMENT_CLASS(TextTestData, "guitest::TextTestData", Data, quilCreate<TextTestData>)
QUIL_IMPLEMENT_CLASS(PropertyNode, "guitest::PropertyNode", NameNode, quilCreate<PropertyNode>)
QUIL_IMPLEMENT_CLASS(ValueTestData, "guitest::ValueTestData", Data, quilCreate<ValueTestData>)
QUIL_IMPLEMENT_CLASS(CallTestAction, "guitest::CallTestAction", Action, quilCreate<CallTestAction>)
QUIL_IMPLEMENT_CLASS(EventActionNode, "guitest::EventActionNode", Node, quilCreate<EventActionNode>)
QUIL_IMPLEMENT_CLASS(ShiftTestEffect, "guitest::ShiftTestEffect", Effect, quilCreate<ShiftTestEffect>)

std::vector<std::string>& journal()
{
    // Created on first use and shared by the whole test program. Entries outlive a test unless
    // they are cleared, which GuiFixture does before and after each of its tests.
    static std::vector<std::string> entries;
    return entries;
}

// Goes up in both constructors and down in the destructor, so a test can compare it before and
// after a release to see whether nodes were freed.
int RecorderNode::alive = 0;

RecorderNode::RecorderNode()
{
    ++alive;
}

RecorderNode::RecorderNode(const std::string& label) : label(label)
{
    ++alive;
}

RecorderNode::~RecorderNode()
{
    --alive;
}

bool RecorderNode::describe(System* owner, Stream* s)
{
    if (!Node::describe(owner, s)) return false;
    return s->dataProperty(owner, &data, "Data");
}

bool RecorderNode::update(System*, InteractionState*, Frame*, float dt)
{
    // std::to_string prints six decimals, so a node labelled "first" and a step of 0.1 give
    // "first:update 0.100000". Turning recording off does not change the answer.
    if (recordUpdates) journal().push_back(label + ":update " + std::to_string(dt));
    return updateAnswer;
}

void RecorderNode::paint(System*, InteractionState*, Frame*, const ClipRect*, EffectChain*)
{
    journal().push_back(label + ":paint");
}

bool RecorderNode::handleInput(System* owner, Frame* frame, InteractionState* state,
                               const InputRecord* record)
{
    const char* kind = inputKindName(record->kind);
    std::string line = label + ":" + (kind ? kind : "?");
    // Only button and character records get the code and input index added, for example " 5/2" for
    // code 5 from input 2. The test relies on these kinds being numbered in one unbroken range.
    if (record->kind >= InputButtonPress && record->kind <= InputUnicodeReleaseOutside)
        line += " " + std::to_string(int(record->a)) + "/" + std::to_string(record->inputIndex);
    journal().push_back(line);
    // The base handler runs even for a kind listed in takes, and after the line above is written,
    // so entries made during it come later in the journal. The record counts as taken if either
    // side says so.
    bool handled = Node::handleInput(owner, frame, state, record);
    return handled || std::find(takes.begin(), takes.end(), record->kind) != takes.end();
}

bool RecorderNode::onOtherInput(System*, const InputRecord* record)
{
    // Writes the kind as a number, unlike handleInput, which looks up its name.
    journal().push_back(label + ":other " + std::to_string(record->kind));
    return false;
}

bool RecorderNode::onUnicodeRelease(System*, Frame*, InteractionState*, int, int)
{
    journal().push_back(label + ":onUnicodeRelease");
    return false;
}

AreaTestNode::~AreaTestNode() = default;

bool AreaTestNode::describe(System* owner, Stream* s)
{
    if (!Node::describe(owner, s)) return false;
    return s->childNodeProperty(owner, &child, "Child");
}

Frame AreaTestNode::childFrame(const Frame* frame) const
{
    // Only the width decides: an area with a width but no height is still used as it stands. The
    // result is a copy, so changing it touches neither frame.
    return area.width > 0.0f ? area : *frame;
}

void AreaTestNode::forEachLink(System* owner, InteractionState* state, Frame* frame, NodeWalker* walker)
{
    // The next node shares this node's frame and state, while the child gets the inner frame and
    // the child state. That frame is a local, so a walker may not keep its address.
    walker->visitNext(owner, &next, frame, state);
    Frame inner = childFrame(frame);
    walker->visitChild(owner, &child, &inner, &childState);
}

bool AreaTestNode::update(System* owner, InteractionState* state, Frame* frame, float dt)
{
    Frame inner = childFrame(frame);
    float px = owner->getPointerX();
    float py = owner->getPointerY();
    // The pointer must be inside for this node's own state as well as within the inner frame. Both
    // edges count: with x 10 and width 20, 10 and 30 are inside.
    bool inside = state->isPointerInside() && px >= inner.x && px <= inner.x + inner.width && py >= inner.y &&
                  py <= inner.y + inner.height;
    bool active = state->getLevel() >= 1.0f;
    // The child state is stepped before the children update, so they see this frame's state and
    // not the last one's. The target may be null when there is no child.
    childState.step(owner, recordsToSelf ? this : child, &inner, dt, inside, active);
    // A node without a child answers true; otherwise the child chain's answer is passed on.
    return !child || child->updateChain(owner, &childState, &inner, dt);
}

void AreaTestNode::paint(System* owner, InteractionState*, Frame* frame, const ClipRect* clip,
                         EffectChain* chain)
{
    Frame inner = childFrame(frame);
    // The clip rectangle is handed on unchanged and not narrowed to the inner frame.
    if (child) child->paintChain(owner, &childState, &inner, clip, chain);
}

bool TextTestData::setString(System*, const char* newText)
{
    // A null text is stored as an empty one, since std::string cannot be assigned from null.
    text = newText ? newText : "";
    return true;
}

char16_t TextTestData::getChar(System*, int charIndex)
{
    // An index outside the text, negative ones included, gives 0. The cast through u8 keeps bytes
    // above 127 from being sign-extended: 0xE9 becomes 0x00E9 and not 0xFFE9.
    return charIndex >= 0 && std::size_t(charIndex) < text.size() ? char16_t(u8(text[std::size_t(charIndex)]))
                                                                  : 0;
}
PropertyNode::~PropertyNode()
{
    // Only the two strings are freed here; the destructor body leaves the object references alone.
    quilFreeAndNull(&text);
    quilFreeAndNull(&wideText);
}

bool PropertyNode::describe(System* owner, Stream* s)
{
    // The order of this chain is the order in which a stream meets the properties, so data written
    // by hand for this node must follow it. The first property that fails ends the chain, and
    // those after it are not visited.
    return NameNode::describe(owner, s) && s->ubyteProperty(&ubyteValue, "Ubyte") &&
           s->byteProperty(&byteValue, "Byte") && s->ushortProperty(&ushortValue, "Ushort") &&
           s->shortProperty(&shortValue, "Short") && s->ulongProperty(&ulongValue, "Ulong") &&
           s->longProperty(&longValue, "Long") && s->floatProperty(&floatValue, "Float") &&
           s->boolProperty(&boolValue, "Bool") && s->intProperty(&intValue, "Int") &&
           s->stringProperty(&text, "String") && s->wstringProperty(&wideText, "Wstring") &&
           s->wcharProperty(&character, "Wchar") && s->pictureProperty(owner, &picture, "Picture") &&
           s->fontProperty(owner, &font, "Font") && s->soundProperty(owner, &sound, "Sound") &&
           s->enumProperty(&enumValue, &buttonValueAt, &buttonName, "Button") &&
           s->dataProperty(owner, &data, "Data") && s->actionProperty(owner, &action, "Action") &&
           s->effectProperty(owner, &effect, "Effect") && s->eventProperty(owner, &event, "Event") &&
           s->functionProperty(owner, &function, "Function") && s->styleProperty(owner, &style, "Style") &&
           s->treeProperty(owner, &tree, "Tree") && s->childNodeProperty(owner, &child, "Child") &&
           s->listProperty(owner, &list, "Node list");
}

ValueTestData::~ValueTestData()
{
    quilFreeAndNull(&text);
}

bool ValueTestData::describe(System* owner, Stream* s)
{
    return Data::describe(owner, s) && s->floatProperty(&value, "Value") && s->stringProperty(&text, "Text");
}

bool CallTestAction::describe(System* owner, Stream* s)
{
    return Action::describe(owner, s) && s->functionProperty(owner, &function, "Function");
}

bool CallTestAction::run(System* owner, Frame*, InteractionState*, const InputRecord*)
{
    // Without a function the action answers false; otherwise the function's own answer is
    // returned.
    return function && function->call(owner);
}

bool EventActionNode::describe(System* owner, Stream* s)
{
    return Node::describe(owner, s) && s->eventProperty(owner, &event, "Event") &&
           s->actionProperty(owner, &action, "Action");
}

bool EventActionNode::handleInput(System* owner, Frame* frame, InteractionState* state,
                                  const InputRecord* record)
{
    // The record's kind is not tested here, so the event alone decides what gets through. A
    // refused record is reported as not taken and the action does not run.
    if (!eventMatches(event, owner, record)) return false;
    return runAction(action, owner, frame, state, record);
}

bool ShiftTestEffect::describe(System* owner, Stream* s)
{
    return Effect::describe(owner, s) && s->floatProperty(&shift, "Shift") && s->intProperty(&tag, "Tag");
}

bool ShiftTestEffect::paintQuad(System* owner, Picture* picture, QuadRecord* quad, EffectChain* entry)
{
    journal().push_back("effect " + std::to_string(tag));
    // Changes the caller's quad in place before the base gets it, so with a shift of 5 a vertex at
    // x 10 goes on as 15. The tag is written first, which shows the order in which effects run.
    for (QuadVertex& v : quad->vertices)
        v.x += shift;
    return Effect::paintQuad(owner, picture, quad, entry);
}

bool ShiftTestEffect::paintGlyph(System* owner, int character, Font* font, int position, QuadRecord* quad,
                                 EffectChain* entry)
{
    // Glyphs are only noted in the journal; their quads go on without the shift.
    journal().push_back("glyph effect " + std::to_string(tag));
    return Effect::paintGlyph(owner, character, font, position, quad, entry);
}
} // namespace guitest
