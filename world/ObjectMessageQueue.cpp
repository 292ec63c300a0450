/*
 * Keeps delayed messages in a doubly linked list sorted by due time, with records taken from one
 * shared pool. post finds the place on insertion, so popDue needs to look only at the head. Every
 * removal goes through unlink, which keeps head, tail and count in step.
 */
#include "world/ObjectMessageQueue.h"

#include "foundation/Log.h"
#include "foundation/MemoryPool.h"
#include "world/Object.h"

#include <algorithm>
#include <new>

namespace vesk::tyr3::world
{
struct ObjectMessage
{
    ObjectMessage* next;
    ObjectMessage* previous;
    float time;
    u32 target;
    u32 message;
};
// With 8-byte pointers the fields take 28 bytes, padded to 32.
static_assert(sizeof(ObjectMessage) <= 32, "message records stay small");

namespace
{
constexpr u32 MessageRecordsPerBlock = 1024;

// Shared by every queue of the process and kept to its end.
MemoryPool* messagePool()
{
    // If creation fails the pointer stays null and the next call tries again.
    static MemoryPool* pool = nullptr;
    if (!pool)
        pool = createMemoryPool(sizeof(ObjectMessage), sizeof(ObjectMessage) * MessageRecordsPerBlock, false,
                                worldRecordPoolClassId());
    return pool;
}
} // namespace

bool ObjectMessageQueue::post(u32 targetId, u32 message, float time)
{
    MemoryPool* pool = messagePool();
    void* block = pool ? pool->allocate(sizeof(ObjectMessage)) : nullptr;
    if (!block)
    {
        KV_LOG_ERROR << "mem err";
        return false;
    }
    auto* m = new (block) ObjectMessage{nullptr, nullptr, time, targetId, message};
    ObjectMessage* after = nullptr; // the last record due at or before time
    // Equal times pass too, so messages due together leave in the order they were posted.
    for (ObjectMessage* r = head; r && r->time <= time; r = r->next)
        after = r;
    m->previous = after;
    m->next = after ? after->next : head;
    (m->next ? m->next->previous : tail) = m;
    (after ? after->next : head) = m;
    ++count;
    return true;
}

// Frees m, so callers must copy what they need from it first.
void ObjectMessageQueue::unlink(ObjectMessage* m)
{
    (m->previous ? m->previous->next : head) = m->next;
    (m->next ? m->next->previous : tail) = m->previous;
    --count;
    messagePool()->free(m);
}

// A record due exactly at clock counts as due; on false the outputs are left untouched.
bool ObjectMessageQueue::popDue(float clock, u32& targetId, u32& message)
{
    if (!head || head->time > clock) return false;
    targetId = head->target;
    message = head->message;
    unlink(head);
    return true;
}

void ObjectMessageQueue::removeTargets(const std::vector<u32>& ids)
{
    for (ObjectMessage* m = head; m;)
    {
        ObjectMessage* next = m->next;
        if (std::find(ids.begin(), ids.end(), m->target) != ids.end()) unlink(m);
        m = next;
    }
}

bool ObjectMessageQueue::hasTarget(u32 id) const
{
    for (const ObjectMessage* m = head; m; m = m->next)
        if (m->target == id) return true;
    return false;
}

void ObjectMessageQueue::clear()
{
    while (head)
        unlink(head);
}
} // namespace vesk::tyr3::world
