/*
 * Runs child statements either in sequence or side by side. The serial node keeps its place
 * between calls in the iterator current, whereas the parallel node uses it only as the loop
 * position within one call. Children enter through a shared adopt that drops null, and the
 * concrete destructors free them through deleteChildren.
 */
#include "AIBotActionPlan/BAPFlowCList.h"

#include "AIInterfaces/IBot.h"

namespace vesk::tyr3::ai
{
bool BAPFlowCList::adopt(BAPStatement* child)
{
    if (!child) return false;
    child->setParent(this);
    children.push_back(child);
    return true;
}

void BAPFlowCList::deleteChildren()
{
    for (BAPStatement* child : children)
        delete child;
    children.clear();
    current = children.end();
}

// ---- BAPFlowCSerial ----

BAPFlowCSerial::BAPFlowCSerial(i32 id) : BAPFlowCList(id, true) {}

BAPFlowCSerial::BAPFlowCSerial(const std::list<BAPStatement*>& list, i32 id) : BAPFlowCList(id, true)
{
    for (BAPStatement* child : list)
        adopt(child);
    current = children.begin();
}

BAPFlowCSerial::~BAPFlowCSerial()
{
    deleteChildren();
}

void BAPFlowCSerial::addStatement(BAPStatement* child)
{
    // In an empty list current is end() and stays end() after a push, so without this reset the
    // first call would finish without running the new child.
    if (adopt(child)) current = children.begin();
}

void BAPFlowCSerial::listMovementPoints(std::vector<Vec3>& out) const
{
    for (const BAPStatement* child : children)
        if (child) child->listMovementPoints(out);
}

u64 BAPFlowCSerial::getControlMask() const
{
    return current == children.end() ? 0 : (*current)->getControlMask();
}

bool BAPFlowCSerial::execute(IBot* bot, bool* ok, bool* finished)
{
    if (current == children.end())
    {
        *ok = true;
        *finished = true;
        current = children.begin();
        return true;
    }
    bot->onIdle();
    executeThroughInterpreter(*current, bot, ok, finished);
    if (!*finished) return true;
    // With children A and B, the call in which A finishes answers finished false and B waits for
    // the next call; only B's finish leaves finished true and rewinds.
    if (++current != children.end())
    {
        *finished = false;
        return true;
    }
    current = children.begin();
    return true;
}

// ---- BAPFlowCParallel ----

BAPFlowCParallel::BAPFlowCParallel(i32 id, bool waitForAll) : BAPFlowCList(id, waitForAll) {}

BAPFlowCParallel::~BAPFlowCParallel()
{
    deleteChildren();
}

void BAPFlowCParallel::addStatement(BAPStatement* child)
{
    if (!adopt(child)) return;
    controlMask |= child->getControlMask();
    childFinished.push_back(false);
}

// Because finished starts as waitForAll, a node without children ends at once when waiting for all
// and never when waiting for any.
bool BAPFlowCParallel::execute(IBot* bot, bool* ok, bool* finished)
{
    bot->onIdle();
    *finished = waitForAll;
    *ok = true;
    u64 used = 0;
    auto flag = childFinished.begin();
    for (current = children.begin(); current != children.end(); ++current, ++flag)
    {
        BAPStatement* child = *current;
        u64 mask = child->getControlMask();
        // A skipped child claims nothing: with masks 1, 3 and 2, the second is skipped and the
        // third still runs. The skipped child's stored flag keeps its older answer.
        if (mask & used) continue;
        used |= mask;
        bool childOk = true, childFinishedNow = false;
        executeThroughInterpreter(child, bot, &childOk, &childFinishedNow);
        *ok = *ok && childOk;
        *finished = waitForAll ? (*finished && childFinishedNow) : (*finished || childFinishedNow);
        *flag = childFinishedNow;
    }
    return true;
}
} // namespace vesk::tyr3::ai
