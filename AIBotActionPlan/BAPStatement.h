// Plan statements: a bot acts by running a plan, a tree of statements that a plan builder
// assembles. Flow nodes arrange statements in sequence, in parallel, under a condition or in
// a loop; actions press the bot's controls through interpreter entries; wrappers and commands
// do small jobs themselves. At every update the bot's interpreter runs the plan's root once.
//
// The execute protocol that every statement, flow node, entry and the interpreter follow:
//   bool ok = true, finished = false;
//   bool handled = interpreter->execute(root, bot, &ok, &finished);
//   // finished: the statement is done; !ok: it failed. Either ends a plan.
// A statement runs again from its own state at every update until it reports finished.
//
// Ownership: every statement has one owner (a flow node, a wrapper or, for a root, the bot)
// that deletes it in its own destructor, so deleting a root deletes the tree. Each concrete
// class has its own fixed pool (KV_AI_POOLED_CLASS).
#pragma once

#include "AIBotActionPlan/PlanTraceRing.h"
#include "AIInterfaces/AiEnumerations.h"
#include "AIInterfaces/PlanNode.h"
#include "foundation/MathTypes.h"
#include "foundation/Types.h"

#include <string>
#include <vector>

namespace vesk::tyr3::ai
{
class IBot;

// The root of the statement classes.
class BAPObject
{
public:
    // Runs the statement once for the bot; the answer tells whether it was handled.
    virtual bool execute(IBot* bot, bool* ok, bool* finished) = 0;
    virtual ~BAPObject() = default;
};

class BAPStatement : public BAPObject
{
public:
    // Counts one created statement.
    explicit BAPStatement(i32 id = 0, u64 controlMask = 0);
    // Counts one destroyed statement.
    ~BAPStatement() override;
    BAPStatement(const BAPStatement&) = delete;
    BAPStatement& operator=(const BAPStatement&) = delete;

    // The player inputs the statement drives: bit n is PlayerInputId n.
    virtual u64 getControlMask() const;
    virtual BAPStatementType getType() const = 0;
    // Whether the statement's own execute does its work (no interpreter entry needed).
    virtual bool executesItself() const = 0;
    // "Standard debug." whatever the level.
    virtual void getDebugText(i32 level, std::string* out) const;
    // Appends the world positions the statement moves the bot through (debug drawing); the
    // flow nodes list their children's. None by default.
    virtual void listMovementPoints(std::vector<Vec3>& out) const;
    // The AI handle of the object the statement moves to; 0 (no object) by default.
    virtual u32 getTargetObjectHandle() const { return 0; }

    // The owner: a flow node or wrapper, or the bot that runs a root. Set by the owner.
    void* getParent() const { return parent; }
    void setParent(void* owner) { parent = owner; }
    // Given by the plan builder; not read by the plan code.
    i32 getId() const { return id; }

    // Statements constructed and destroyed since the program started (leak hunting).
    static u32 getCreatedCount() { return createdCount; }
    static u32 getDestroyedCount() { return destroyedCount; }

protected:
    u64 controlMask;

private:
    void* parent = nullptr;
    i32 id;

    static inline u32 createdCount = 0;
    static inline u32 destroyedCount = 0;
};

// Deletes the statement through its virtual destructor; null is ignored.
void deleteStatement(BAPStatement* statement);
// Deletes every record of the list (null ones skipped) and empties it.
void clearOwnedList(PlanNodeList& list);

// The own execute of a statement that only an interpreter entry carries out: ok false,
// finished true, not handled.
bool failWithoutEntry(bool* ok, bool* finished);

// Runs a statement through the bot's interpreter, as flow nodes and wrappers do. A bot
// without an interpreter fails it (ok false, finished true, not handled).
bool executeThroughInterpreter(BAPStatement* statement, IBot* bot, bool* ok, bool* finished);

} // namespace vesk::tyr3::ai
