// The part every networkable class shares: the network id, the info it predicts by, its
// priority and authority, the owning player and bound object, and a ring of sixteen state
// records. The server advances the ring once per update and compares with the previous
// record; a client starts a record per read (the first read, and every read of a
// physics-predicted object, resets the ring) so that parts absent from an update keep
// their last values.
//
//   class TankNetworkable : public NetworkableBase { ... HistoryRing<TankRecord> ring; };
#pragma once

#include "game/networkables/NetworkableMath.h"
#include "net/replication/Networkable.h"

#include <array>
#include <cstddef>
#include <new>
#include <utility>

namespace vesk::tyr3
{
class MemoryPool;
}

namespace vesk::tyr3::net
{
// (now - then) as a real number of milliseconds; 0 for two equal stamps.
inline float stampSpan(u32 from, u32 to)
{
    return float(u32(to - from));
}

// Whether stamp a lies after stamp b (millisecond clocks wrap).
inline bool isAfter(u32 a, u32 b)
{
    return i32(a - b) > 0;
}

// Storage for one history ring: an element of the world's ring pool when it fits and the
// pool has one (pool then names it), else the heap (pool null). give hands it back there.
void* takeRingStorage(std::size_t bytes, MemoryPool*& pool);
void giveRingStorage(void* storage, MemoryPool* pool);

// Sixteen records, newest and oldest index and a count.
template <class Record> class HistoryRing
{
public:
    static constexpr u32 Size = 16;
    using Records = std::array<Record, Size>;

    // The records come from the ring pool (the heap when it is full or not there).
    HistoryRing() : records(new (takeRingStorage(sizeof(Records), pool)) Records{}) {}
    ~HistoryRing()
    {
        records->~Records();
        giveRingStorage(records, pool);
    }
    HistoryRing(const HistoryRing&) = delete;
    HistoryRing& operator=(const HistoryRing&) = delete;

    u32 getCount() const { return count; }
    Record& newest() { return (*records)[newestIndex]; }
    Record& at(u32 i) { return (*records)[i % Size]; }
    Record& previous() { return (*records)[(newestIndex + Size - 1) % Size]; }
    u32 getOldestIndex() const { return oldestIndex; }
    // The server's step: the next record becomes the newest; the count stays.
    Record& advance()
    {
        newestIndex = (newestIndex + 1) % Size;
        return (*records)[newestIndex];
    }
    // A client's new record: reset empties the ring, else the newest is copied forward
    // (the oldest goes when all sixteen are in use).
    Record& startRead(bool reset)
    {
        if (reset)
        {
            count = 1;
            newestIndex = oldestIndex = 0;
            return (*records)[0];
        }
        if (count == Size)
        {
            --count;
            oldestIndex = (oldestIndex + 1) % Size;
        }
        const u32 from = newestIndex;
        newestIndex = (newestIndex + 1) % Size;
        ++count;
        (*records)[newestIndex] = (*records)[from];
        return (*records)[newestIndex];
    }

    // ---- prediction over records with a stamp and a position
    // (newest - previous position) per second of their stamps; false (out untouched) with
    // fewer than two records or equal stamps, which give no interval.
    bool velocityOfNewest(Vec3& out)
    {
        if (count < 2) return false;
        const Record& from = previous();
        const Record& to = newest();
        const u32 d = to.stamp - from.stamp;
        if (d == 0) return false;
        out = (to.position - from.position) * (1.0f / (float(d) * 0.001f));
        return true;
    }
    // Walking from the oldest record, b is the first whose stamp is not before render and a
    // the one before it; t places render between them (1 when their stamps are equal). False
    // with fewer than two records, an oldest record after render or no such b.
    bool bracket(u32 render, u32& a, u32& b, float& t)
    {
        if (count < 2 || isAfter((*records)[oldestIndex].stamp, render)) return false;
        for (u32 step = 1; step < count; ++step)
        {
            b = (oldestIndex + step) % Size;
            if (isAfter(render, (*records)[b].stamp)) continue;
            a = (b + Size - 1) % Size;
            const float span = stampSpan((*records)[a].stamp, (*records)[b].stamp);
            t = span > 0.0f ? stampSpan((*records)[a].stamp, render) / span : 1.0f;
            return true;
        }
        return false;
    }
    // The place at render between the two records around it, for a render time not past the
    // newest record: the rotations slerped and the positions on the line (at least two
    // records) or on the Hermite curve (at least four, and a record on each side of the
    // pair); false when render has no such pair. a, b and t say which pair and where.
    bool interpolate(u32 render, bool cubic, Quat& rotation, Vec3& position, u32& a, u32& b, float& t)
    {
        if (count < (cubic ? 4u : 2u) || !bracket(render, a, b, t)) return false;
        if (cubic && (b == newestIndex || a == oldestIndex)) return false;
        const Record& from = (*records)[a];
        const Record& to = (*records)[b];
        rotation.slerp(from.rotation, to.rotation, t);
        if (!cubic)
        {
            position = from.position + (to.position - from.position) * t;
            return true;
        }
        const Record& before = (*records)[(a + Size - 1) % Size];
        const Record& after = (*records)[(b + 1) % Size];
        position = hermiteInterpolate(from.position, from.position - before.position, to.position,
                                      after.position - to.position, t);
        return true;
    }

private:
    MemoryPool* pool = nullptr;
    Records* records;
    u32 count = 0;
    u32 newestIndex = 0;
    u32 oldestIndex = 0;
};

class NetworkableBase : public RefCounted<INetworkable, INetworkablePrediction>
{
public:
    // The last release runs the destructor and gives the memory back where the creator took
    // it (the pooled flag): the networkable pool, else the heap.
    static void operator delete(NetworkableBase* p, std::destroying_delete_t);

    IBase* queryInterface(u32 iid) override;

    // ---- binding (the world side)
    void bind(world::IObject* object) override;
    void setNetworkableInfo(world::NetworkableInfo* newInfo) override { info = newInfo; }
    void setBasePriority(float value) override { priority = value; }

    // ---- ids and marks
    u16 getNetworkId() override { return networkId; }
    void setNetworkId(u16 id) override { networkId = id; }
    world::NetworkableInfo* getNetworkableInfo() override { return info; }
    float getBasePriority() override { return priority; }
    u8 getMark() override { return mark; }
    void setMark(u8 value) override { mark = value; }

    // ---- owner
    i32 getOwningPlayerId() override { return owningPlayerId; }
    void setOwningPlayerId(i32 id) override { owningPlayerId = id; }
    world::IObject* getOwnerObject() override { return object; }

    // ---- prediction (a client's frame; a class without its own does nothing)
    void predict(u32 now) override { (void)now; }
    void setFar(bool on) override { far = on; }
    bool isFar() const { return far; }

    // 1 on the side that owns the object's state; a client's ghosts hold 0.
    bool isAuthority() const { return authority; }
    void setAuthority(bool on) { authority = on; }
    bool isGhosted() const { return ghosted; }
    void setGhosted(bool on) { ghosted = on; }
    // Whether the object lives in the world's networkable pool.
    bool isPooled() const { return pooled; }

protected:
    NetworkableBase() = default;
    ~NetworkableBase() override = default;

    // Called by bind with the new object: fills the first record.
    virtual bool init(world::IObject* bound) = 0;
    // Whether this read starts the ring afresh (the first read, or physics prediction).
    bool takeReset(bool reset, bool physicsResets);
    // The info's prediction mode (none without an info), cubic for linear while the
    // global mode is cubic.
    world::PredictionMode predictionMode() const;
    // Whether reads stamp their records with the time they arrived (the debug dump switch).
    static bool stampsReceiveTimes();
    // Logs "cant readBits when stream in writeMode" and the like for a stream in the
    // other mode; answers whether the mode is right.
    static bool checkMode(BitStream* stream, bool reading);

    world::IObject* object = nullptr;
    world::NetworkableInfo* info = nullptr;
    u16 networkId = 0;
    float priority = 1.0f;
    bool ghosted = true;
    bool authority = true;
    bool noStateYet = true;
    bool far = false;
    u8 mark = 0;
    i32 owningPlayerId = -1;

private:
    template <class T, class... Args> friend T* newNetworkable(Args&&... args);

    bool pooled = false;
};

// Memory for a networkable of that size: an element of the world's networkable pool when the
// size is below the pool's element size and the pool is there (pooled then says so), else
// the heap. give hands it back there; null when there is no memory.
void* takeNetworkableStorage(std::size_t bytes, bool& pooled);
void giveNetworkableStorage(void* storage, bool pooled);

// A networkable of class T made in the memory takeNetworkableStorage gives, with its pooled
// flag set; null when there is no memory.
template <class T, class... Args> T* newNetworkable(Args&&... args)
{
    static_assert(alignof(T) <= alignof(std::max_align_t) && alignof(T) <= 8,
                  "pool elements keep the class's alignment");
    bool pooled = false;
    void* storage = takeNetworkableStorage(sizeof(T), pooled);
    if (!storage) return nullptr;
    T* made = new (storage) T(std::forward<Args>(args)...);
    made->pooled = pooled;
    return made;
}

// The class registry's creator of a networkable class: no aggregation; the object is
// released again when it does not answer the interface.
template <class T> IBase* createNetworkable(u32 iid, IBase* outer)
{
    if (outer) return nullptr;
    T* object = newNetworkable<T>();
    if (!object) return nullptr;
    IBase* answer = object->queryInterface(iid);
    if (!answer) object->release();
    return answer;
}
} // namespace vesk::tyr3::net
