// Path nodes: the page switchers of GUI screens. A PathNode shows one named page (its next
// node) at a time; told to go to another page (setPath) it runs a timed transition in which
// the old page hides and the new one shows, each after an optional wait, sending the show
// and hide records into the pages and painting them through chain entries whose show level
// effect nodes turn into fades. StackPathNode keeps a history so that a screen can go back.
// The path actions drive both from GUI files.
//
//   path->setPath(page, 0.5f, 0.5f, 0.0f, 0.0f, true);   // then every frame: updateChain
#pragma once

#include "gui/core/Action.h"
#include "gui/core/Input.h"
#include "gui/core/Node.h"

namespace vesk::quil
{
class PathNode : public NameNode
{
    QUIL_CLASS(PathNode)

    PathNode();

    // Files keep only "Next node" (the first page); "In node" is listed when released (when
    // it differs from the next node) and for other readers.
    bool describeForRelease(System* owner, Stream* s) override;
    bool describeForOther(System* owner, Stream* s) override;
    // A loaded path node shows its first page at once, without records.
    bool describeForLoad(System* owner, Stream* s) override;

    ClassInfo* getLinkClass(int i) override;
    void setLink(int i, Node* n) override;
    void forEachLink(System* owner, InteractionState* state, Frame* frame, NodeWalker* walker) override;
    void paintChain(System* owner, InteractionState* state, Frame* frame, const ClipRect* clip,
                    EffectChain* chain) override;
    bool updateChain(System* owner, InteractionState* state, Frame* frame, float dt) override;
    InteractionState* getChildState() override { return &inState; }
    // An enclosing path node finished hiding this one: the transition ends at once.
    bool onPostHide(System* owner, Frame* frame, InteractionState* state) override;

    // Goes to the page (null: hide the page and show nothing); the times are in seconds, 0
    // making that phase take no time. The page already being shown changes nothing.
    virtual bool setPath(NameNode* node, float inTime, float outTime, float inWaitTime, float outWaitTime,
                         bool paintOutFirst);

    Node* getInNode() const { return inNode; }
    Node* getOutNode() const { return outNode; }
    float getInProgress() const { return inProgress; }
    float getOutProgress() const { return outProgress; }

protected:
    // Progress: below -1 not started, -1 to 0 waiting, 0 to 1 moving, 1 done.
    Node* inNode = nullptr;
    Node* outNode = nullptr;
    InteractionState inState;
    InteractionState outState;
    float inProgress = 0.0f;
    float inWaitRate = 0.0f;
    float inRate = 0.0f;
    float outProgress = 0.0f;
    float outWaitRate = 0.0f;
    float outRate = 0.0f;
    u8 paintOutFirst = 1;

private:
    bool describeWithInNode(System* owner, Stream* s);
    void send(System* owner, Node* page, Frame* frame, int kind);
    void finishHiding(System* owner, Frame* frame);
    void startTransition(System* owner, Frame* frame);
    void stepHiding(System* owner, Frame* frame, float dt);
    void stepShowing(System* owner, Frame* frame, float dt);
    void paintHiding(System* owner, Frame* frame, const ClipRect* clip, EffectChain* chain);
    void paintShown(System* owner, Frame* frame, const ClipRect* clip, EffectChain* chain);
};

// A path node with a history of the pages it showed before, newest on top.
class StackPathNode : public PathNode
{
    QUIL_CLASS(StackPathNode)

    // The oldest pages are forgotten beyond this many.
    static constexpr int HistoryLimit = 32;

    ~StackPathNode() override;

    // Forgets the history, then goes to the page.
    bool setPath(NameNode* node, float inTime, float outTime, float inWaitTime, float outWaitTime,
                 bool paintOutFirst) override;
    // Remembers the page being shown (not twice in a row), then goes to the new one.
    virtual bool pushPath(System* owner, NameNode* node, float inTime, float outTime, float inWaitTime,
                          float outWaitTime, bool paintOutFirst);
    // Goes back count pages (as many as there are); false with an empty history.
    virtual bool popPath(float inTime, float outTime, float inWaitTime, float outWaitTime, bool paintOutFirst,
                         int count);

    int getHistorySize() const { return historySize; }

private:
    struct HistoryEntry
    {
        Node* node;
        HistoryEntry* next;
    };
    void clearHistory();
    void dropOldest();

    HistoryEntry* history = nullptr;
    int historySize = 0;
};

// Sends its path node to the destination page.
class SetPathAction : public Action
{
    QUIL_CLASS(SetPathAction)

    bool describe(System* owner, Stream* s) override;
    bool run(System* owner, Frame* frame, InteractionState* state, const InputRecord* record) override;

    Node* pathNode = nullptr;
    Node* destination = nullptr;
    float inTime = 1.0f;
    float outTime = 1.0f;
    float inWaitTime = 0.0f;
    float outWaitTime = 0.0f;
    bool paintOutOverIn = false;

protected:
    // The destination when it is a NameNode, else null.
    NameNode* destinationPage() const;
    // The times and the flag, after the node references.
    bool describeTimes(Stream* s);
};

// Pushes the destination onto its stack path node.
class PushPathAction : public SetPathAction
{
    QUIL_CLASS(PushPathAction)

    bool describe(System* owner, Stream* s) override;
    bool run(System* owner, Frame* frame, InteractionState* state, const InputRecord* record) override;
};

// Goes back one page on its stack path node.
class PopPathAction : public SetPathAction
{
    QUIL_CLASS(PopPathAction)

    bool describe(System* owner, Stream* s) override;
    bool run(System* owner, Frame* frame, InteractionState* state, const InputRecord* record) override;
};
} // namespace vesk::quil
