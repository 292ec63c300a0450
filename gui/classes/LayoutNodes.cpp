#include "gui/classes/LayoutNodes.h"

#include "gui/core/Data.h"
#include "gui/core/Stream.h"
#include "gui/core/System.h"

#include <algorithm>
#include <cmath>

namespace vesk::quil
{
QUIL_IMPLEMENT_CLASS(TransformNode, "vesk::quil::TransformNode", Node, quilCreate<TransformNode>)
QUIL_IMPLEMENT_CLASS(TranslateNode, "vesk::quil::TranslateNode", Node, quilCreate<TranslateNode>)
QUIL_IMPLEMENT_CLASS(SplitNode, "vesk::quil::SplitNode", Node, quilCreate<SplitNode>)
QUIL_IMPLEMENT_CLASS(SliderNode, "vesk::quil::SliderNode", Node, quilCreate<SliderNode>)
QUIL_IMPLEMENT_CLASS(PictureNode, "vesk::quil::PictureNode", Node, quilCreate<PictureNode>)

EffectChain areaContext(EffectChain* incoming, const InteractionState& childState, EffectChain& storage)
{
    if (!incoming || !incoming->effect) return incoming ? *incoming : EffectChain{};
    storage = EffectChain{};
    storage.next = incoming;
    storage.direction = incoming->direction;
    storage.showLevel = incoming->showLevel;
    storage.blendRate = childState.getBlendRate();
    storage.blend = childState.getBlend();
    storage.effectLevel = 1.0f;
    return storage;
}

namespace
{
// The chain entry handed to the children: the incoming one itself when it holds no effect.
EffectChain* childChain(EffectChain* incoming, const InteractionState& childState, EffectChain& storage)
{
    if (!incoming || !incoming->effect) return incoming;
    storage = areaContext(incoming, childState, storage);
    return &storage;
}

// Node's tail: the own update, then the rest of the chain.
bool nodeTail(Node* node, Node* next, System* owner, InteractionState* state, Frame* frame, float dt)
{
    if (!node->update(owner, state, frame, dt)) return false;
    return next ? next->updateChain(owner, state, frame, dt) : true;
}
} // namespace

void areaUpdate(System* owner, InteractionState* incoming, InteractionState* childState, Node* subtree,
                Frame* childFrame, float dt)
{
    float px = owner->getPointerX(), py = owner->getPointerY();
    bool inside = px >= childFrame->x && px <= childFrame->x + childFrame->width && py >= childFrame->y &&
                  py <= childFrame->y + childFrame->height;
    bool pointerInside = incoming && incoming->isPointerInside() && inside;
    bool active = incoming && incoming->getLevel() >= 1.0f;
    childState->step(owner, subtree, childFrame, dt, pointerInside, active);
}

// TransformNode

TransformNode::~TransformNode() = default;

bool TransformNode::describe(System* owner, Stream* s)
{
    return Node::describe(owner, s) && s->floatProperty(&x, "X") && s->floatProperty(&y, "Y") &&
           s->floatProperty(&width, "Width") && s->floatProperty(&height, "Height") &&
           s->childNodeProperty(owner, &child, "Transformed node");
}

int TransformNode::getLinkCount()
{
    return 2;
}

Node** TransformNode::getLinkRef(int i)
{
    return i == 1 ? &child : &next;
}

void TransformNode::setLink(int i, Node* n)
{
    (i == 1 ? child : next) = n;
}

void TransformNode::forEachLink(System* owner, InteractionState* state, Frame* frame, NodeWalker* walker)
{
    Frame c = childFrame(*frame);
    walker->visitChild(owner, &child, &c, &childState);
    walker->visitNext(owner, &next, frame, state);
}

void TransformNode::paintChain(System* owner, InteractionState* state, Frame* frame, const ClipRect* clip,
                               EffectChain* chain)
{
    Frame c = childFrame(*frame);
    paint(owner, state, &c, clip, chain);
    EffectChain storage;
    if (child) child->paintChain(owner, &childState, &c, clip, childChain(chain, childState, storage));
    if (next) next->paintChain(owner, state, frame, clip, chain);
}

bool TransformNode::updateChain(System* owner, InteractionState* state, Frame* frame, float dt)
{
    Frame c = childFrame(*frame);
    areaUpdate(owner, state, &childState, this, &c, dt);
    if (child && !child->updateChain(owner, &childState, &c, dt)) return false;
    return nodeTail(this, next, owner, state, frame, dt);
}

void TransformNode::resetChain()
{
    if (child) child->resetChain();
    Node::resetChain();
}

// TranslateNode

TranslateNode::~TranslateNode() = default;

bool TranslateNode::describe(System* owner, Stream* s)
{
    return Node::describe(owner, s) && s->dataProperty(owner, &xData, "X") &&
           s->dataProperty(owner, &yData, "Y");
}

Frame TranslateNode::translated(System* owner, const Frame& frame) const
{
    Frame t = frame;
    if (xData) t.x += xData->getFloat(owner);
    if (yData) t.y += yData->getFloat(owner);
    return t;
}

void TranslateNode::forEachLink(System* owner, InteractionState*, Frame* frame, NodeWalker* walker)
{
    Frame t = translated(owner, *frame);
    walker->visitNext(owner, &next, &t, &ownState);
}

void TranslateNode::paintChain(System* owner, InteractionState*, Frame* frame, const ClipRect* clip,
                               EffectChain* chain)
{
    Frame t = translated(owner, *frame);
    EffectChain storage;
    Node::paintChain(owner, &ownState, &t, clip, childChain(chain, ownState, storage));
}

bool TranslateNode::updateChain(System* owner, InteractionState* state, Frame* frame, float dt)
{
    Frame t = translated(owner, *frame);
    areaUpdate(owner, state, &ownState, this, &t, dt);
    return nodeTail(this, next, owner, &ownState, &t, dt);
}

// SplitNode

SplitNode::~SplitNode() = default;

bool SplitNode::describe(System* owner, Stream* s)
{
    return Node::describe(owner, s) && s->childNodeProperty(owner, &split, "Split node");
}

int SplitNode::getLinkCount()
{
    return 2;
}

Node** SplitNode::getLinkRef(int i)
{
    return i == 1 ? &split : &next;
}

void SplitNode::setLink(int i, Node* n)
{
    (i == 1 ? split : next) = n;
}

void SplitNode::forEachLink(System* owner, InteractionState* state, Frame* frame, NodeWalker* walker)
{
    walker->visitChild(owner, &split, frame, state);
    walker->visitNext(owner, &next, frame, state);
}

void SplitNode::paintChain(System* owner, InteractionState* state, Frame* frame, const ClipRect* clip,
                           EffectChain* chain)
{
    if (split) split->paintChain(owner, state, frame, clip, chain);
    Node::paintChain(owner, state, frame, clip, chain);
}

bool SplitNode::updateChain(System* owner, InteractionState* state, Frame* frame, float dt)
{
    if (split && !split->updateChain(owner, state, frame, dt)) return false;
    return nodeTail(this, next, owner, state, frame, dt);
}

void SplitNode::resetChain()
{
    if (split) split->resetChain();
    Node::resetChain();
}

// SliderNode

SliderNode::~SliderNode() = default;

bool SliderNode::describe(System* owner, Stream* s)
{
    return Node::describe(owner, s) && s->childNodeProperty(owner, &cursor, "Cursor node") &&
           s->dataProperty(owner, &data, "Data") && s->floatProperty(&minimum, "Minimum value") &&
           s->floatProperty(&maximum, "Maximum value") && s->floatProperty(&numberVisible, "Number visible");
}

int SliderNode::getLinkCount()
{
    return 2;
}

Node** SliderNode::getLinkRef(int i)
{
    return i == 1 ? &cursor : &next;
}

void SliderNode::setLink(int i, Node* n)
{
    (i == 1 ? cursor : next) = n;
}

float SliderNode::cursorWidth(const Frame& frame) const
{
    float span = std::fabs(maximum - minimum);
    if (span == 0.0f) return frame.width;
    return std::min(frame.width, frame.width / span * numberVisible);
}

Frame SliderNode::cursorFrame(const Frame& frame) const
{
    return {frame.x + cursorPosition, frame.y, cursorWidth(frame), frame.height, frame.depth};
}

bool SliderNode::movable(const Frame& frame) const
{
    return maximum != minimum && frame.width - cursorWidth(frame) > 0.0f;
}

void SliderNode::snapToValue(System* owner, const Frame& frame)
{
    if (!movable(frame))
    {
        cursorPosition = 0.0f;
        return;
    }
    float travel = frame.width - cursorWidth(frame);
    cursorPosition = (data->getFloat(owner) - minimum) * (travel / (maximum - minimum));
}

void SliderNode::forEachLink(System* owner, InteractionState* state, Frame* frame, NodeWalker* walker)
{
    Frame k = cursorFrame(*frame);
    walker->visitChild(owner, &cursor, &k, &childState);
    walker->visitNext(owner, &next, frame, state);
}

void SliderNode::paintChain(System* owner, InteractionState* state, Frame* frame, const ClipRect* clip,
                            EffectChain* chain)
{
    Frame k = cursorFrame(*frame);
    EffectChain storage;
    if (cursor) cursor->paintChain(owner, &childState, &k, clip, childChain(chain, childState, storage));
    Node::paintChain(owner, state, frame, clip, chain);
}

bool SliderNode::updateChain(System* owner, InteractionState* state, Frame* frame, float dt)
{
    Frame k = cursorFrame(*frame);
    areaUpdate(owner, state, &childState, cursor, &k, dt);
    if (cursor && !cursor->updateChain(owner, &childState, &k, dt)) return false;
    return nodeTail(this, next, owner, state, frame, dt);
}

bool SliderNode::update(System* owner, InteractionState* state, Frame* frame, float)
{
    if (!data) return true;
    if (!movable(*frame))
    {
        cursorPosition = 0.0f;
        return true;
    }
    float travel = frame->width - cursorWidth(*frame);
    float range = maximum - minimum;
    if (state && state->isFocusLocked(owner))
    {
        float px = std::clamp(owner->getPointerX(), frame->x, frame->x + frame->width);
        cursorPosition = std::clamp((px - frame->x) - dragOffset, 0.0f, travel);
        data->setFloat(owner, cursorPosition / (travel / range) + minimum);
    }
    else
        cursorPosition = (data->getFloat(owner) - minimum) * (travel / range);
    return true;
}

bool SliderNode::onButtonPress(System* owner, Frame* frame, InteractionState* state, int button, int,
                               int repeat)
{
    if ((state && state->isFocusLocked(owner)) || button != ButtonSelect || repeat != 1) return false;
    owner->incLockCount();
    float w = frame->width, cw = cursorWidth(*frame);
    float rel = owner->getPointerX() - frame->x;
    if (movable(*frame))
    {
        dragOffset = rel - cursorPosition;
        while (dragOffset < 0.0f)
        {
            cursorPosition -= cw;
            dragOffset += cw;
            if (cursorPosition < 0.0f)
            {
                cursorPosition = 0.0f;
                dragOffset = rel;
                break;
            }
        }
        while (dragOffset > cw)
        {
            cursorPosition += cw;
            dragOffset -= cw;
            if (cursorPosition + cw >= w)
            {
                cursorPosition = w - cw;
                dragOffset = rel - cursorPosition;
                break;
            }
        }
    }
    update(owner, state, frame, 0.0f);
    return true;
}

bool SliderNode::onButtonRelease(System* owner, Frame* frame, InteractionState*, int button, int)
{
    if (button != ButtonSelect) return false;
    owner->decLockCount();
    if (data) snapToValue(owner, *frame);
    return false;
}

bool SliderNode::onButtonReleaseOutside(System* owner, Frame* frame, InteractionState* state, int button,
                                        int inputIndex)
{
    return onButtonRelease(owner, frame, state, button, inputIndex);
}

// PictureNode

bool PictureNode::describe(System* owner, Stream* s)
{
    return Node::describe(owner, s) && s->pictureProperty(owner, &picture, "Picture");
}

void PictureNode::paint(System* owner, InteractionState*, Frame* frame, const ClipRect* clip,
                        EffectChain* chain)
{
    QuadRecord quad(*frame, clip);
    quad.sourceBlend = BlendSourceAlpha;
    quad.destBlend = BlendOneMinusSourceAlpha;
    EffectChain::paintQuad(chain, owner, picture, &quad);
}
} // namespace vesk::quil
