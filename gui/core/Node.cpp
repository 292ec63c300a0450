/*
 * Gives the base behaviour of the nodes: a chain linked through next, along which painting,
 * updating and resetting run from each node to the one behind it. A plain node shows nothing, lets
 * updates pass and answers false to input, so a subclass supplies just what differs. Input records
 * enter through handleInput, which picks the handler by kind, while walkers enter through
 * forEachLink and decide themselves how far to follow.
 */
#include "gui/core/Node.h"

#include "gui/core/Input.h"
#include "gui/core/Stream.h"

namespace vesk::quil
{
QUIL_IMPLEMENT_CLASS(Node, "vesk::quil::Node", Object, quilCreate<Node>)
QUIL_IMPLEMENT_CLASS(NameNode, "vesk::quil::NameNode", Node, quilCreate<NameNode>)

Node::~Node() = default;

bool Node::describe(System* owner, Stream* s)
{
    if (!Object::describe(owner, s)) return false;
    return s->nextNodeProperty(owner, &next, "Next node");
}

// The single link is next, so the link methods below ignore their index. A node with more links
// has to answer for them in all of these and in forEachLink, or walkers miss them.
int Node::getLinkCount()
{
    return 1;
}

Node** Node::getLinkRef(int)
{
    return &next;
}

ClassInfo* Node::getLinkClass(int)
{
    return Node::classInfo();
}

// Overwrites the link without releasing the old node; a caller that still needs it must fetch it
// first.
void Node::setLink(int, Node* n)
{
    next = n;
}

void Node::forEachLink(System* owner, InteractionState* state, Frame* frame, NodeWalker* walker)
{
    walker->visitNext(owner, &next, frame, state);
}

// The same frame and effect chain pointers go to every node behind, so what one node changes in
// them is seen by the later ones.
void Node::paintChain(System* owner, InteractionState* state, Frame* frame, const ClipRect* clip,
                      EffectChain* chain)
{
    paint(owner, state, frame, clip, chain);
    if (next) next->paintChain(owner, state, frame, clip, chain);
}

// The first node to answer false ends the update: the nodes behind it are not called, and the
// false goes back to the caller.
bool Node::updateChain(System* owner, InteractionState* state, Frame* frame, float dt)
{
    if (!update(owner, state, frame, dt)) return false;
    return next ? next->updateChain(owner, state, frame, dt) : true;
}

void Node::resetChain()
{
    reset();
    if (next) next->resetChain();
}

// Null marks a node without an area of its own, so a RecordWalker that stops at area nodes carries
// on through its links.
InteractionState* Node::getChildState()
{
    return nullptr;
}

bool Node::update(System*, InteractionState*, Frame*, float)
{
    return true;
}

void Node::paint(System*, InteractionState*, Frame*, const ClipRect*, EffectChain*) {}

// Undoes the float packing of the record: a press with a 1.0, b 2.0 and input index 1 calls
// onButtonPress with button 1, index 1 and repeat 2.
bool Node::handleInput(System* owner, Frame* frame, InteractionState* state, const InputRecord* record)
{
    int a = int(record->a);
    int b = int(record->b);
    switch (record->kind)
    {
    case InputButtonPress:
        return onButtonPress(owner, frame, state, a, record->inputIndex, b);
    case InputButtonRelease:
        return onButtonRelease(owner, frame, state, a, record->inputIndex);
    case InputButtonReleaseOutside:
        return onButtonReleaseOutside(owner, frame, state, a, record->inputIndex);
    case InputUnicodePress:
        return onUnicodePress(owner, frame, state, a, record->inputIndex, b);
    case InputGainFocus:
        return onGainFocus(owner, frame, state);
    case InputLostFocus:
        return onLostFocus(owner, frame, state);
    case InputPointerIn:
        return onPointerIn(owner, frame, state);
    case InputPointerOut:
        return onPointerOut(owner, frame, state);
    case InputPointerMove:
        return onPointerMove(owner, frame, state);
    case InputPointerMoveOut:
        return onPointerMoveOut(owner, frame, state);
    case InputPreShow:
        return onPreShow(owner, frame, state);
    case InputPostShow:
        return onPostShow(owner, frame, state);
    case InputPreHide:
        return onPreHide(owner, frame, state);
    case InputPostHide:
        return onPostHide(owner, frame, state);
    case InputPreWaitShow:
        return onPreWaitShow(owner, frame, state);
    case InputPreWaitHide:
        return onPreWaitHide(owner, frame, state);
    case InputDisable:
        return onDisable(owner, frame, state);
    case InputEnable:
        return onEnable(owner, frame, state);
    default:
        // Kinds without a case, such as InputQuit and InputUpdate, arrive here as the whole
        // record, without frame or state.
        return onOtherInput(owner, record);
    }
}

bool Node::onOtherInput(System*, const InputRecord*)
{
    return false;
}
bool Node::onButtonPress(System*, Frame*, InteractionState*, int, int, int)
{
    return false;
}
bool Node::onButtonRelease(System*, Frame*, InteractionState*, int, int)
{
    return false;
}
bool Node::onButtonReleaseOutside(System*, Frame*, InteractionState*, int, int)
{
    return false;
}
bool Node::onUnicodePress(System*, Frame*, InteractionState*, int, int, int)
{
    return false;
}
bool Node::onUnicodeRelease(System*, Frame*, InteractionState*, int, int)
{
    return false;
}
bool Node::onUnicodeReleaseOutside(System*, Frame*, InteractionState*, int, int)
{
    return false;
}
bool Node::onPointerIn(System*, Frame*, InteractionState*)
{
    return false;
}
bool Node::onPointerOut(System*, Frame*, InteractionState*)
{
    return false;
}
bool Node::onPointerMove(System*, Frame*, InteractionState*)
{
    return false;
}
bool Node::onPointerMoveOut(System*, Frame*, InteractionState*)
{
    return false;
}
bool Node::onPreHide(System*, Frame*, InteractionState*)
{
    return false;
}
bool Node::onPostHide(System*, Frame*, InteractionState*)
{
    return false;
}
bool Node::onPreShow(System*, Frame*, InteractionState*)
{
    return false;
}
bool Node::onPreWaitShow(System*, Frame*, InteractionState*)
{
    return false;
}
bool Node::onPreWaitHide(System*, Frame*, InteractionState*)
{
    return false;
}
bool Node::onPostShow(System*, Frame*, InteractionState*)
{
    return false;
}
bool Node::onGainFocus(System*, Frame*, InteractionState*)
{
    return false;
}
bool Node::onLostFocus(System*, Frame*, InteractionState*)
{
    return false;
}
bool Node::onEnable(System*, Frame*, InteractionState*)
{
    return false;
}
bool Node::onDisable(System*, Frame*, InteractionState*)
{
    return false;
}

void Node::reset() {}

bool NameNode::isNamedReference() const
{
    return true;
}

bool NameNode::isNameNode() const
{
    return true;
}

NodeWalker::~NodeWalker() = default;

// By default visitChild leads to visitLink and that to visitNext, so a walker overriding visitNext
// alone, like RecordWalker, sees all three. Going deeper is up to the override, which has to call
// forEachLink on the node.
void NodeWalker::visitLink(System* owner, Node** link, Frame* frame, InteractionState* state)
{
    visitNext(owner, link, frame, state);
}

void NodeWalker::visitNext(System*, Node**, Frame*, InteractionState*) {}

void NodeWalker::visitChild(System* owner, Node** link, Frame* frame, InteractionState* state)
{
    visitLink(owner, link, frame, state);
}
} // namespace vesk::quil
