// The object manager's delayed messages: records {delivery time, target object id,
// message} kept in delivery order (equal times in the order posted), taken from one
// process-wide pool of small records made with the first message. Targets are held by
// object id, so a message for an object that has gone finds nothing to deliver to.
//
//   queue.post(target->getObjectId(), 20, clock + 0.5f);
//   u32 id, message;
//   while (queue.popDue(clock, id, message)) deliver(id, message);
#pragma once

#include "foundation/Types.h"

#include <vector>

namespace vesk::tyr3::world
{
struct ObjectMessage;

class ObjectMessageQueue
{
public:
    ObjectMessageQueue() = default;
    ObjectMessageQueue(const ObjectMessageQueue&) = delete;
    ObjectMessageQueue& operator=(const ObjectMessageQueue&) = delete;
    ~ObjectMessageQueue() { clear(); }

    // Inserts after every record due at or before time; false when no record was free.
    bool post(u32 targetId, u32 message, float time);
    // Takes the first record when it is due at or before clock.
    bool popDue(float clock, u32& targetId, u32& message);
    // Drops every record whose target is in ids (a short list).
    void removeTargets(const std::vector<u32>& ids);
    void removeTarget(u32 id) { removeTargets({id}); }
    bool hasTarget(u32 id) const;
    void clear();
    bool empty() const { return head == nullptr; }
    u32 size() const { return count; }

private:
    void unlink(ObjectMessage* m);

    ObjectMessage* head = nullptr;
    ObjectMessage* tail = nullptr;
    u32 count = 0;
};
} // namespace vesk::tyr3::world
