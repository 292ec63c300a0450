/*
 * Switches GUI pages with timed transitions and lets actions trigger them. An action's run ends in
 * setPath, which only stores the target in inNode together with its rates. The next updateChain
 * sees that inNode differs from next, moves the old page to outNode and starts both progress
 * values. From then on updateChain advances them and sends the records, while paintChain reads
 * them to decide how each page is drawn. Until that update, next is still the old page. The
 * history of StackPathNode only chooses which page setPath receives.
 */
#include "gui/classes/PathNodes.h"

#include "gui/core/Effect.h"
#include "gui/core/Stream.h"
#include "gui/core/System.h"

#include <cmath>
#include <new>

namespace vesk::quil
{
QUIL_IMPLEMENT_CLASS(PathNode, "vesk::quil::PathNode", NameNode, quilCreate<PathNode>)
QUIL_IMPLEMENT_CLASS(StackPathNode, "vesk::quil::StackPathNode", PathNode, quilCreate<StackPathNode>)
QUIL_IMPLEMENT_CLASS(SetPathAction, "vesk::quil::SetPathAction", Action, quilCreate<SetPathAction>)
QUIL_IMPLEMENT_CLASS(PushPathAction, "vesk::quil::PushPathAction", SetPathAction, quilCreate<PushPathAction>)
QUIL_IMPLEMENT_CLASS(PopPathAction, "vesk::quil::PopPathAction", SetPathAction, quilCreate<PopPathAction>)

namespace
{
// Per second: a time of 0 takes no time.
float rateOf(float time)
{
    // Rate 0 marks a phase without duration, which advancePhase jumps over; the sign is dropped,
    // so 0.5 and -0.5 both give 2.
    return time != 0.0f ? 1.0f / std::fabs(time) : 0.0f;
}

// What one update of a hide or show came to. With a wait, the transition starts moving in
// the update after the one in which the wait ends; without one, in the same update.
struct PhaseStep
{
    bool begun = false;
    bool waited = false;
    bool done = false;
};

// Moves one progress value through its wait and its movement and reports which borders it crossed.
// With both rates 2 and dt 0.25, a start at -2 gives -0.5 (begun), 0 (waited), 0.5 and then 1
// (done). With both rates 0 a single call sets all three flags.
PhaseStep advancePhase(float& progress, float waitRate, float rate, float dt)
{
    PhaseStep step;
    float p0 = progress;
    if (p0 < 0.0f)
    {
        if (progress < -1.0f)
        {
            progress = -1.0f;
            step.begun = true;
        }
        if (waitRate == 0.0f)
            progress = p0 = 0.0f;
        else
            progress += dt * waitRate;
        step.waited = progress >= 0.0f;
    }
    // p0 is the value from before this step, so a wait that has just ended does not also move;
    // resetting p0 above lets a zero wait fall through into the movement.
    if (p0 >= 0.0f)
    {
        progress = rate == 0.0f ? 1.0f : progress + dt * rate;
        step.done = progress >= 1.0f;
    }
    return step;
}

bool pressedOrOver(const InteractionState* state)
{
    const float level = state->getLevel();
    return level == 2.0f || level == 3.0f;
}

// The blend back at the enabled look, its focus flag kept.
void settleBlend(InteractionState* state)
{
    state->blend = InteractionState::encode(1.0f, state->hasFocus());
}

// A page about to hide lets go of the pointer: pointed-at and held looks become enabled.
class PressReleaseWalker : public NodeWalker
{
public:
    void visitNext(System* owner, Node** link, Frame* frame, InteractionState* state) override
    {
        Node* node = *link;
        if (!node) return;
        if (state && pressedOrOver(state)) state->setLevel(1.0f, false);
        node->forEachLink(owner, state, frame, this);
    }
};

// A hidden page is left at rest: enabled level and blend.
class SettleWalker : public NodeWalker
{
public:
    void visitNext(System* owner, Node** link, Frame* frame, InteractionState* state) override
    {
        Node* node = *link;
        if (!node) return;
        // Level and blend are written directly, so nothing is left to blend. The second branch
        // settles a state that is already enabled but caught in mid-blend; other levels stay as
        // they are.
        if (state && pressedOrOver(state))
        {
            state->level = 1.0f;
            settleBlend(state);
        }
        else if (state && state->getLevel() == 1.0f && state->getBlend() != 1.0f)
            settleBlend(state);
        node->forEachLink(owner, state, frame, this);
    }
};

void walkPage(NodeWalker& walker, System* owner, Node* page, Frame* frame, InteractionState* state)
{
    Node* link = page;
    walker.visitNext(owner, &link, frame, state);
}

// A transition entry over the received one, without an effect.
EffectChain transitionEntry(EffectChain* received, float direction, float showLevel)
{
    EffectChain entry;
    entry.next = received;
    entry.direction = direction;
    entry.showLevel = showLevel;
    entry.blendRate = received ? received->blendRate : 0.0f;
    entry.blend = received ? received->blend : 1.0f;
    entry.effectLevel = 1.0f;
    return entry;
}

bool isKind(Object* object, ClassInfo* cls)
{
    return object && object->getClassInfo()->isKindOf(cls);
}
} // namespace

// PathNode

PathNode::PathNode()
{
    inState = {1.0f, 1.0f};
    outState = {1.0f, 1.0f};
}

bool PathNode::describeWithInNode(System* owner, Stream* s)
{
    if (!describe(owner, s)) return false;
    return s->nodeProperty(owner, &inNode, "In node", NameNode::classInfo());
}

bool PathNode::describeForRelease(System* owner, Stream* s)
{
    if (inNode == next) return describe(owner, s);
    return describeWithInNode(owner, s);
}

bool PathNode::describeForOther(System* owner, Stream* s)
{
    return describeWithInNode(owner, s);
}

bool PathNode::describeForLoad(System* owner, Stream* s)
{
    bool ok = describe(owner, s);
    inNode = next;
    inProgress = outProgress = 1.0f;
    inWaitRate = inRate = outWaitRate = outRate = 0.0f;
    return ok;
}

ClassInfo* PathNode::getLinkClass(int)
{
    return NameNode::classInfo();
}

void PathNode::setLink(int, Node* n)
{
    // Setting both fields together keeps updateChain from seeing a page change, so the page is
    // swapped without a transition, and one still hiding is dropped without its remaining records.
    next = inNode = n;
    outNode = nullptr;
}

void PathNode::forEachLink(System* owner, InteractionState*, Frame* frame, NodeWalker* walker)
{
    switch (walker->mode)
    {
    case NodeWalker::NextLinks:
        walker->visitNext(owner, &next, frame, &inState);
        break;
    case NodeWalker::ChildLinks:
        walker->visitNext(owner, &outNode, frame, &outState);
        break;
    default:
        walker->visitNext(owner, &outNode, frame, &outState);
        walker->visitNext(owner, &next, frame, &inState);
        break;
    }
}

bool PathNode::onPostHide(System*, Frame*, InteractionState*)
{
    next = inNode;
    inProgress = outProgress = 1.0f;
    inWaitRate = inRate = outWaitRate = outRate = 0.0f;
    return false;
}

bool PathNode::setPath(NameNode* node, float inTime, float outTime, float inWaitTime, float outWaitTime,
                       bool paintOutFirstFlag)
{
    // The test is against the target, not the page on screen, so repeating a request during its
    // transition leaves the rates alone. A call to B and then one back to the shown A, with no
    // update between them, starts no transition.
    if (node == inNode) return true;
    inNode = node;
    inWaitRate = rateOf(inWaitTime);
    inRate = rateOf(inTime);
    outWaitRate = rateOf(outWaitTime);
    outRate = rateOf(outTime);
    paintOutFirst = paintOutFirstFlag ? 1 : 0;
    return true;
}

void PathNode::send(System* owner, Node* page, Frame* frame, int kind)
{
    // A node that was not loaded from a stream starts with progress 0 and null pages, so its first
    // updateChain still runs both steps; this check lets them pass without a page.
    if (!page) return;
    Node* link = page;
    sendToSubtree(owner, &link, frame, &inState, kind);
}

// A hide still running when the next transition starts ends at once.
void PathNode::finishHiding(System* owner, Frame* frame)
{
    // Progress tells which records the page has not had yet: at -0.5 it gets InputPreHide and
    // InputPostHide, at 0.5 only InputPostHide. This has to run before startTransition overwrites
    // outNode.
    if (outProgress < -1.0f) send(owner, outNode, frame, InputPreWaitHide);
    if (outProgress < 0.0f)
    {
        owner->log("onPreHide cleanup\r\n");
        send(owner, outNode, frame, InputPreHide);
    }
    if (outProgress < 1.0f) send(owner, outNode, frame, InputPostHide);
    SettleWalker settle;
    walkPage(settle, owner, outNode, frame, &outState);
}

void PathNode::startTransition(System* owner, Frame* frame)
{
    if (next)
    {
        if (outNode) finishHiding(owner, frame);
        if (inProgress < -1.0f) send(owner, next, frame, InputPreWaitShow);
        if (inProgress < 0.0f) send(owner, next, frame, InputPreShow);
        if (inProgress < 1.0f) send(owner, next, frame, InputPostShow);
        // A value below -1 makes the following advancePhase report begun. The outgoing page takes
        // a copy of inState, since inState itself goes on to serve the incoming page.
        outProgress = -2.0f;
        outNode = next;
        outState = inState;
        outState.level = 1.0f;
    }
    inProgress = inNode ? -2.0f : 1.0f;
    settleBlend(&inState);
    // Comes last because the steps above still read the old page from next; once the two are
    // equal, updateChain stops calling this.
    next = inNode;
}

// One call can send up to three records, in the order InputPreWaitHide, InputPreHide,
// InputPostHide. Pointer looks are released before the first and settled before the last. outNode
// is cleared only after both have used it, which also ends its painting and updating.
void PathNode::stepHiding(System* owner, Frame* frame, float dt)
{
    const PhaseStep step = advancePhase(outProgress, outWaitRate, outRate, dt);
    if (step.begun)
    {
        PressReleaseWalker release;
        walkPage(release, owner, outNode, frame, &outState);
        send(owner, outNode, frame, InputPreWaitHide);
    }
    if (step.waited) send(owner, outNode, frame, InputPreHide);
    if (step.done)
    {
        SettleWalker settle;
        walkPage(settle, owner, outNode, frame, &outState);
        send(owner, outNode, frame, InputPostHide);
        outNode = nullptr;
    }
}

void PathNode::stepShowing(System* owner, Frame* frame, float dt)
{
    const PhaseStep step = advancePhase(inProgress, inWaitRate, inRate, dt);
    if (step.begun) send(owner, next, frame, InputPreWaitShow);
    if (step.waited) send(owner, next, frame, InputPreShow);
    if (step.done) send(owner, next, frame, InputPostShow);
}

bool PathNode::updateChain(System* owner, InteractionState* state, Frame* frame, float dt)
{
    // Starting, hiding and showing follow each other within one update, so a change with all times
    // 0 is finished here, with the hide records sent before the show records.
    if (inNode != next) startTransition(owner, frame);
    if (outProgress < 1.0f) stepHiding(owner, frame, dt);
    if (inProgress < 1.0f) stepShowing(owner, frame, dt);

    const bool pointerInside = state && state->isPointerInside();
    const bool active = !state || state->getLevel() >= 1.0f;
    inState.step(owner, next, frame, dt, pointerInside, active);
    if (outNode) outState.step(owner, outNode, frame, dt, false, inState.getLevel() >= 1.0f);

    if (outNode && !outNode->updateChain(owner, &outState, frame, dt)) return false;
    return !next || next->updateChain(owner, &inState, frame, dt);
}

void PathNode::paintHiding(System* owner, Frame* frame, const ClipRect* clip, EffectChain* chain)
{
    if (!outNode) return;
    // The level falls as progress rises: without a received entry, outProgress 0.25 gives 0.75. Up
    // to 0 the page is still waiting and is painted with the received chain unchanged.
    if (outProgress > 0.0f)
    {
        const float shown = chain ? chain->showLevel : 1.0f;
        EffectChain entry = transitionEntry(chain, -1.0f, 1.0f - shown * outProgress);
        outNode->paintChain(owner, &outState, frame, clip, &entry);
        return;
    }
    outNode->paintChain(owner, &outState, frame, clip, chain);
}

void PathNode::paintShown(System* owner, Frame* frame, const ClipRect* clip, EffectChain* chain)
{
    if (!next) return;
    // Between setPath and the following update next is still the old page, so it is painted
    // without a transition entry.
    if (inNode != next || inProgress >= 1.0f)
    {
        next->paintChain(owner, &inState, frame, clip, chain);
        return;
    }
    if (inProgress <= 0.0f) return;
    // Inside a page that is itself hiding, the negative direction is kept. The levels multiply:
    // 0.5 from above and inProgress 0.5 give 0.25.
    const float direction = chain && chain->direction < 0.0f ? chain->direction : 1.0f;
    const float shown = chain ? chain->showLevel : 1.0f;
    EffectChain entry = transitionEntry(chain, direction, shown * inProgress);
    next->paintChain(owner, &inState, frame, clip, &entry);
}

void PathNode::paintChain(System* owner, InteractionState*, Frame* frame, const ClipRect* clip,
                          EffectChain* chain)
{
    if (paintOutFirst)
    {
        paintHiding(owner, frame, clip, chain);
        paintShown(owner, frame, clip, chain);
    }
    else
    {
        paintShown(owner, frame, clip, chain);
        paintHiding(owner, frame, clip, chain);
    }
}

// StackPathNode

StackPathNode::~StackPathNode()
{
    clearHistory();
}

void StackPathNode::clearHistory()
{
    while (history)
    {
        HistoryEntry* entry = history;
        history = entry->next;
        delete entry;
    }
    historySize = 0;
}

void StackPathNode::dropOldest()
{
    // Walking by link address lets the removal also work on a single entry, where history itself
    // becomes null. There must be at least one entry, or historySize would drop to -1.
    HistoryEntry** at = &history;
    while (*at && (*at)->next)
        at = &(*at)->next;
    delete *at;
    *at = nullptr;
    --historySize;
}

bool StackPathNode::setPath(NameNode* node, float inTime, float outTime, float inWaitTime, float outWaitTime,
                            bool paintOutFirstFlag)
{
    // Happens even when the page is already the target; a SetPathAction aimed at a stack path node
    // empties its history too.
    clearHistory();
    return PathNode::setPath(node, inTime, outTime, inWaitTime, outWaitTime, paintOutFirstFlag);
}

bool StackPathNode::pushPath(System* owner, NameNode* node, float inTime, float outTime, float inWaitTime,
                             float outWaitTime, bool paintOutFirstFlag)
{
    // Pushing the shown A itself puts A on the history; pushing B next finds A on top and adds no
    // second entry, so one pop returns to A. A null page is not remembered.
    if (inNode && !(history && history->node == inNode))
    {
        auto* entry = new (std::nothrow) HistoryEntry{inNode, history};
        if (entry)
        {
            history = entry;
            if (++historySize > HistoryLimit) dropOldest();
        }
        else if (owner)
            owner->log("Quil: Error: StackPathNode: no memory for the page history\r\n");
    }
    // Names the PathNode version because the virtual setPath would clear the history just
    // extended. When the entry could not be allocated the page still changes, but cannot be
    // returned to.
    return PathNode::setPath(node, inTime, outTime, inWaitTime, outWaitTime, paintOutFirstFlag);
}

bool StackPathNode::popPath(float inTime, float outTime, float inWaitTime, float outWaitTime,
                            bool paintOutFirstFlag, int count)
{
    // With C, B, A from newest to oldest, count 2 drops C and goes to B; count 5 is cut to 3 and
    // goes to A. The page being left is not remembered.
    int n = count < historySize ? count : historySize;
    if (n <= 0) return false;
    Node* node = nullptr;
    for (; n > 0; --n)
    {
        HistoryEntry* entry = history;
        history = entry->next;
        node = entry->node;
        delete entry;
        --historySize;
    }
    NameNode* page = isKind(node, NameNode::classInfo()) ? static_cast<NameNode*>(node) : nullptr;
    return PathNode::setPath(page, inTime, outTime, inWaitTime, outWaitTime, paintOutFirstFlag);
}

// Path actions

bool SetPathAction::describeTimes(Stream* s)
{
    return s->floatProperty(&inTime, "In time") && s->floatProperty(&outTime, "Out time") &&
           s->floatProperty(&inWaitTime, "In wait time") && s->floatProperty(&outWaitTime, "Out wait time") &&
           s->boolProperty(&paintOutOverIn, "Paint outnode over innode");
}

bool SetPathAction::describe(System* owner, Stream* s)
{
    return Action::describe(owner, s) &&
           s->nodeProperty(owner, &pathNode, "Path node", PathNode::classInfo()) &&
           s->nodeProperty(owner, &destination, "Destination node", NameNode::classInfo()) &&
           describeTimes(s);
}

NameNode* SetPathAction::destinationPage() const
{
    return isKind(destination, NameNode::classInfo()) ? static_cast<NameNode*>(destination) : nullptr;
}

bool SetPathAction::run(System*, Frame*, InteractionState*, const InputRecord*)
{
    // pathNode is a plain Node pointer, so its class is checked before the cast; null or another
    // class does nothing. An unsuitable destination reaches setPath as null.
    if (isKind(pathNode, PathNode::classInfo()))
        static_cast<PathNode*>(pathNode)->setPath(destinationPage(), inTime, outTime, inWaitTime, outWaitTime,
                                                  paintOutOverIn);
    return false;
}

bool PushPathAction::describe(System* owner, Stream* s)
{
    // Calls Action::describe and not the parent's, which would list a "Path node" property as
    // well.
    return Action::describe(owner, s) &&
           s->nodeProperty(owner, &pathNode, "Stack path node", StackPathNode::classInfo()) &&
           s->nodeProperty(owner, &destination, "Destination node", NameNode::classInfo()) &&
           describeTimes(s);
}

bool PushPathAction::run(System* owner, Frame*, InteractionState*, const InputRecord*)
{
    if (isKind(pathNode, StackPathNode::classInfo()))
        static_cast<StackPathNode*>(pathNode)->pushPath(owner, destinationPage(), inTime, outTime, inWaitTime,
                                                        outWaitTime, paintOutOverIn);
    return false;
}

bool PopPathAction::describe(System* owner, Stream* s)
{
    return Action::describe(owner, s) &&
           s->nodeProperty(owner, &pathNode, "Stack path node", StackPathNode::classInfo()) &&
           describeTimes(s);
}

bool PopPathAction::run(System*, Frame*, InteractionState*, const InputRecord*)
{
    // The false that popPath gives for an empty history is ignored, and the page then stays.
    if (isKind(pathNode, StackPathNode::classInfo()))
        static_cast<StackPathNode*>(pathNode)->popPath(inTime, outTime, inWaitTime, outWaitTime,
                                                       paintOutOverIn, 1);
    return false;
}
} // namespace vesk::quil
