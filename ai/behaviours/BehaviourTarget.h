// What a behaviour keeps per bot and candidate to look at, take cover from or go to: a live
// AI object named by its handle (ObjectTarget) or one of the bot's danger reports, which
// carries where the danger was perceived (PositionTarget). The behaviour asks for the
// position or the thing referred to and never needs to know which kind it holds.
//
//   ObjectTarget threat(handle);
//   Vec3 at;
//   if (threat.getReferent() && threat.getPosition(at)) ...   // the object's position now
//   PositionTarget event(record);                            // record may be null: empty
//
// Neither kind owns what it refers to: an object may disappear at any time (the handle then
// stops resolving, also after its slot was reused), and a report belongs to the bot. Two
// targets are equal when they are of the same kind and refer to the same live object or the
// same report; two targets that refer to nothing are never equal.
#pragma once

#include "AIInterfaces/AiHandleTable.h"
#include "foundation/MathTypes.h"

namespace vesk::tyr3::ai
{
struct DangerEvent;

class BehaviourTarget
{
public:
    virtual ~BehaviourTarget() = default;

    virtual bool isPosition() const = 0;
    virtual bool isObject() const = 0;
    // Copies the position into out; false (out untouched) when there is nothing to read.
    virtual bool getPosition(Vec3& out) const = 0;
    // The object or report referred to; null when there is none.
    virtual const void* getReferent() const = 0;
    // Same kind and the same non-null referent.
    virtual bool equals(const BehaviourTarget& other) const;
};

class ObjectTarget final : public BehaviourTarget
{
public:
    ObjectTarget() = default;
    explicit ObjectTarget(AiHandle handle) : handle(handle) {}

    bool isPosition() const override { return false; }
    bool isObject() const override { return true; }
    // The position the object reports now.
    bool getPosition(Vec3& out) const override;
    // The object the handle names; null for NoAiHandle, slot 0, a stale or a free slot.
    const void* getReferent() const override;

    AiHandle handle = NoAiHandle;
};

class PositionTarget final : public BehaviourTarget
{
public:
    PositionTarget() = default;
    explicit PositionTarget(const DangerEvent* record) : record(record) {}

    bool isPosition() const override { return true; }
    bool isObject() const override { return false; }
    // The report's position at the time of the call.
    bool getPosition(Vec3& out) const override;
    const void* getReferent() const override { return record; }

    const DangerEvent* record = nullptr;
};

// A target of either kind held by value: the one last referred to, or none. A copy refers to
// its own copy of the target.
class TargetSlot
{
public:
    TargetSlot() = default;
    TargetSlot(const TargetSlot& other) { *this = other; }
    TargetSlot& operator=(const TargetSlot& other)
    {
        position = other.position;
        object = other.object;
        current = other.current == &other.position ? static_cast<BehaviourTarget*>(&position)
                  : other.current == &other.object ? &object
                                                   : nullptr;
        return *this;
    }

    void referTo(const DangerEvent* record)
    {
        position.record = record;
        current = &position;
    }
    void referTo(AiHandle handle)
    {
        object.handle = handle;
        current = &object;
    }
    void clear() { current = nullptr; }
    // Null for none.
    const BehaviourTarget* get() const { return current; }

private:
    PositionTarget position;
    ObjectTarget object;
    BehaviourTarget* current = nullptr;
};
} // namespace vesk::tyr3::ai
