// The node tree. A GUI screen is a chain of nodes (each owns its next node) whose members
// may draw child chains inside themselves. The System updates the chains with the frame
// time, walks them with NodeWalkers to deliver input, and paints them through the effect
// chain in chain order, a later sibling over an earlier one.
//
// A node with children answers getLinkCount with its number of links (link 0 is the next
// node), gives each link's address and class, and hands child links to a walker's
// visitChild with the child's own frame and interaction state.
#pragma once

#include "gui/core/Object.h"

namespace vesk::quil
{
class NodeWalker;
struct EffectChain;
struct InputRecord;
struct InteractionState;

// A placed area in centred screen coordinates: x and y at the top left.
struct Frame
{
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    float depth = 0.0f;
};

// The clip rectangle in force while painting.
struct ClipRect
{
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
};

class Node : public Object
{
    QUIL_CLASS(Node)

    Node() = default;
    ~Node() override;

    bool describe(System* owner, Stream* s) override;

    // Links: count, address, required class and replacement; link 0 is the next node.
    virtual int getLinkCount();
    virtual Node** getLinkRef(int i);
    virtual ClassInfo* getLinkClass(int i);
    virtual void setLink(int i, Node* n);
    // Hands every link to the walker (the next link through visitNext).
    virtual void forEachLink(System* owner, InteractionState* state, Frame* frame, NodeWalker* walker);
    // paint, then the rest of the chain.
    virtual void paintChain(System* owner, InteractionState* state, Frame* frame, const ClipRect* clip,
                            EffectChain* chain);
    // update, then the rest of the chain; a false answer stops the chain.
    virtual bool updateChain(System* owner, InteractionState* state, Frame* frame, float dt);
    // reset, then the rest of the chain.
    virtual void resetChain();
    // The interaction state the node keeps for its children, or null.
    virtual InteractionState* getChildState();
    // The node's own frame step and drawing.
    virtual bool update(System* owner, InteractionState* state, Frame* frame, float dt);
    virtual void paint(System* owner, InteractionState* state, Frame* frame, const ClipRect* clip,
                       EffectChain* chain);
    // Dispatches a record to the handler of its kind.
    virtual bool handleInput(System* owner, Frame* frame, InteractionState* state, const InputRecord* record);

    // Input handlers; each answers whether the record was taken.
    virtual bool onOtherInput(System* owner, const InputRecord* record);
    virtual bool onButtonPress(System* owner, Frame* frame, InteractionState* state, int button,
                               int inputIndex, int repeat);
    virtual bool onButtonRelease(System* owner, Frame* frame, InteractionState* state, int button,
                                 int inputIndex);
    virtual bool onButtonReleaseOutside(System* owner, Frame* frame, InteractionState* state, int button,
                                        int inputIndex);
    virtual bool onUnicodePress(System* owner, Frame* frame, InteractionState* state, int character,
                                int inputIndex, int repeat);
    // Never dispatched: character releases reach onOtherInput.
    virtual bool onUnicodeRelease(System* owner, Frame* frame, InteractionState* state, int character,
                                  int inputIndex);
    virtual bool onUnicodeReleaseOutside(System* owner, Frame* frame, InteractionState* state, int character,
                                         int inputIndex);
    virtual bool onPointerIn(System* owner, Frame* frame, InteractionState* state);
    virtual bool onPointerOut(System* owner, Frame* frame, InteractionState* state);
    virtual bool onPointerMove(System* owner, Frame* frame, InteractionState* state);
    virtual bool onPointerMoveOut(System* owner, Frame* frame, InteractionState* state);
    virtual bool onPreHide(System* owner, Frame* frame, InteractionState* state);
    virtual bool onPostHide(System* owner, Frame* frame, InteractionState* state);
    virtual bool onPreShow(System* owner, Frame* frame, InteractionState* state);
    virtual bool onPreWaitShow(System* owner, Frame* frame, InteractionState* state);
    virtual bool onPreWaitHide(System* owner, Frame* frame, InteractionState* state);
    virtual bool onPostShow(System* owner, Frame* frame, InteractionState* state);
    virtual bool onGainFocus(System* owner, Frame* frame, InteractionState* state);
    virtual bool onLostFocus(System* owner, Frame* frame, InteractionState* state);
    virtual bool onEnable(System* owner, Frame* frame, InteractionState* state);
    virtual bool onDisable(System* owner, Frame* frame, InteractionState* state);
    // Back to the node's initial look.
    virtual void reset();

    Node* getNext() const { return next; }
    void setNext(Node* n) { next = n; }

protected:
    Node* next = nullptr;
};

// A node with a name: registered in the System's name tree and saved by path.
class NameNode : public Node
{
    QUIL_CLASS(NameNode)

    NameNode() = default;

    const char* getName() const override { return name.get(); }
    bool setName(const char* newName) override { return name.set(newName); }
    bool isNamedReference() const override;
    bool isNameNode() const override;

private:
    QuilName name;
};

// Visits the links of nodes. Mode 0 visits all links, 1 next links only, 2 child links
// only (read by the nodes that honour it). By default a child visit is a link visit and a
// link visit a next visit, which does nothing: a walker overrides visitNext.
class NodeWalker
{
public:
    enum Mode
    {
        AllLinks = 0,
        NextLinks = 1,
        ChildLinks = 2,
    };

    explicit NodeWalker(int mode = AllLinks) : mode(mode) {}
    virtual ~NodeWalker();

    virtual void visitLink(System* owner, Node** link, Frame* frame, InteractionState* state);
    virtual void visitNext(System* owner, Node** link, Frame* frame, InteractionState* state);
    virtual void visitChild(System* owner, Node** link, Frame* frame, InteractionState* state);

    int mode;
};
} // namespace vesk::quil
