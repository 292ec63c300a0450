#include "GuiTestSupport.h"

#include <algorithm>

namespace guitest
{
QUIL_IMPLEMENT_CLASS(RecorderNode, "guitest::RecorderNode", Node, quilCreate<RecorderNode>)
QUIL_IMPLEMENT_CLASS(AreaTestNode, "guitest::AreaTestNode", Node, quilCreate<AreaTestNode>)
QUIL_IMPLEMENT_CLASS(TextTestData, "guitest::TextTestData", Data, quilCreate<TextTestData>)

std::vector<std::string>& journal()
{
    static std::vector<std::string> entries;
    return entries;
}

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
    if (record->kind >= InputButtonPress && record->kind <= InputUnicodeReleaseOutside)
        line += " " + std::to_string(int(record->a)) + "/" + std::to_string(record->inputIndex);
    journal().push_back(line);
    bool handled = Node::handleInput(owner, frame, state, record);
    return handled || std::find(takes.begin(), takes.end(), record->kind) != takes.end();
}

bool RecorderNode::onOtherInput(System*, const InputRecord* record)
{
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
    return area.width > 0.0f ? area : *frame;
}

void AreaTestNode::forEachLink(System* owner, InteractionState* state, Frame* frame, NodeWalker* walker)
{
    walker->visitNext(owner, &next, frame, state);
    Frame inner = childFrame(frame);
    walker->visitChild(owner, &child, &inner, &childState);
}

bool AreaTestNode::update(System* owner, InteractionState* state, Frame* frame, float dt)
{
    Frame inner = childFrame(frame);
    float px = owner->getPointerX();
    float py = owner->getPointerY();
    bool inside = state->isPointerInside() && px >= inner.x && px <= inner.x + inner.width && py >= inner.y &&
                  py <= inner.y + inner.height;
    bool active = state->getLevel() >= 1.0f;
    childState.step(owner, recordsToSelf ? this : child, &inner, dt, inside, active);
    return !child || child->updateChain(owner, &childState, &inner, dt);
}

void AreaTestNode::paint(System* owner, InteractionState*, Frame* frame, const ClipRect* clip,
                         EffectChain* chain)
{
    Frame inner = childFrame(frame);
    if (child) child->paintChain(owner, &childState, &inner, clip, chain);
}

bool TextTestData::setString(System*, const char* newText)
{
    text = newText ? newText : "";
    return true;
}

char16_t TextTestData::getChar(System*, int charIndex)
{
    return charIndex >= 0 && std::size_t(charIndex) < text.size() ? char16_t(u8(text[std::size_t(charIndex)]))
                                                                  : 0;
}
} // namespace guitest
