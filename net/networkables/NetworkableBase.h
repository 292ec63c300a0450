// The part every networkable class shares: the network id, the info it predicts by, its
// priority and authority, the owning player and bound object, and a ring of sixteen state
// records. The server advances the ring once per update and compares with the previous
// record; a client starts a record per read (the first read, and every read of a
// physics-predicted object, resets the ring) so that parts absent from an update keep
// their last values.
//
//   class TankNetworkable : public NetworkableBase { ... HistoryRing<TankRecord> ring; };
#pragma once

#include "net/replication/Networkable.h"

#include <array>
#include <cstddef>
#include <new>

namespace vesk::tyr3
{
class MemoryPool;
}

namespace vesk::tyr3::net
{
// Sixteen records, newest and oldest index and a count.
template <class Record> class HistoryRing
{
public:
    static constexpr u32 Size = 16;

    // The records live in the ring itself: a networkable always has them.
    u32 getCount() const { return count; }
    Record& newest() { return records[newestIndex]; }
    Record& at(u32 i) { return records[i % Size]; }
    Record& previous() { return records[(newestIndex + Size - 1) % Size]; }
    u32 getNewestIndex() const { return newestIndex; }
    u32 getOldestIndex() const { return oldestIndex; }
    // The server's step: the next record becomes the newest; the count stays.
    Record& advance()
    {
        newestIndex = (newestIndex + 1) % Size;
        return records[newestIndex];
    }
    // A client's new record: reset empties the ring, else the newest is copied forward
    // (the oldest goes when all sixteen are in use).
    Record& startRead(bool reset)
    {
        if (reset)
        {
            count = 1;
            newestIndex = oldestIndex = 0;
            return records[0];
        }
        if (count == Size)
        {
            --count;
            oldestIndex = (oldestIndex + 1) % Size;
        }
        const u32 from = newestIndex;
        newestIndex = (newestIndex + 1) % Size;
        ++count;
        records[newestIndex] = records[from];
        return records[newestIndex];
    }

private:
    std::array<Record, Size> records{};
    u32 count = 0;
    u32 newestIndex = 0;
    u32 oldestIndex = 0;
};

class NetworkableBase : public RefCounted<INetworkable, INetworkableBinding>
{
public:
    // Networkables of a size up to the pool's element come from the networkable pool, larger
    // ones from the heap.
    static void* operator new(std::size_t size);
    static void* operator new(std::size_t size, const std::nothrow_t&) noexcept;
    static void operator delete(void* p, std::size_t size);
    static void operator delete(void* p, const std::nothrow_t&) noexcept;
    // Whether an object of that size is taken from the pool.
    static bool isPooledSize(std::size_t size);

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

    // ---- prediction (a client's frame)
    virtual void predict(u32 now) { (void)now; }
    void setFar(bool on) { far = on; }
    bool isFar() const { return far; }

    // 1 on the side that owns the object's state; a client's ghosts hold 0.
    bool isAuthority() const { return authority; }
    void setAuthority(bool on) { authority = on; }
    bool isGhosted() const { return ghosted; }
    void setGhosted(bool on) { ghosted = on; }

protected:
    NetworkableBase() = default;
    ~NetworkableBase() override = default;

    // Called by bind with the new object: fills the first record.
    virtual bool init(world::IObject* bound) = 0;
    // Whether this read starts the ring afresh (the first read, or physics prediction).
    bool takeReset(bool reset, bool physicsResets);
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
};

// The networkable pool: elements of the largest networkable class, 2048 to a chunk; null
// when it could not be made (every networkable then comes from the heap).
MemoryPool* networkablePool();
} // namespace vesk::tyr3::net
