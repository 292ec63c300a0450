// Net messages: what the game server and its clients tell each other outside the object
// replication. Each message class has a constant type id below 64, writes that id (7 bits)
// and then its fields, and reads its fields back after the net message manager has read the
// id. Every message lives in a 256-byte record of one process-wide pool; a per-type factory
// makes empty messages (receiving side) and pool copies (sending side) with the class's
// constructors, and the registry maps a type id read from the wire to its factory.
//
//   registerNetMessageTypes();                         // once per process; later calls do nothing
//   NetMessage* m = NetTypeRegistry::instance().findFactory(id)->create();
//   if (!m || !m->read(stream)) ...;
//   destroyNetMessage(m);                              // the record goes back to the pool
#pragma once

#include "foundation/Types.h"
#include "net/replication/LinkSide.h"

#include <cstddef>
#include <map>
#include <new>
#include <type_traits>
#include <vector>

namespace vesk::tyr3
{
class StandardMemoryPool;
}

namespace vesk::tyr3::net
{
class BitStream;

class NetMessage
{
public:
    // Type ids lie below 64 and go on the wire in bitsNeeded(64) = 7 bits.
    static constexpr u32 TypeIdLimit = 64;
    static constexpr u32 TypeIdBits = 7;
    // The id of messages that never pass the registry (chat lines, download events).
    static constexpr u32 UnregisteredTypeId = 63;

    NetMessage() = default;
    NetMessage(const NetMessage&) = default;
    NetMessage& operator=(const NetMessage&) = default;
    virtual ~NetMessage() = default;

    virtual u32 getTypeId() const = 0;
    // 1 right after the message went into a packet (again at each resend); 0 on the receiving
    // side just before it is handled.
    virtual void onSent(u32 sentFlag, u32 connectionId)
    {
        (void)sentFlag;
        (void)connectionId;
    }
    // The packet that carried the message was confirmed and its window released in order.
    virtual void onDelivered(const u32& connectionId) { (void)connectionId; }
    // The fields, without the type id; false (stream error cleared) when the stream ran out.
    virtual bool read(BitStream& stream) = 0;
    // The type id and the fields; false (stream error cleared) when they did not fit.
    virtual bool write(BitStream& stream) = 0;
    // Whether a sender whose queue is full may drop the message unsent: only what no state
    // depends on (a radio call) is.
    virtual bool isDroppable() const { return false; }

    // Stamped by the manager that queues or releases the message; never sent.
    u32 sequenceNumber = 0;
    // The wire bytes the message was counted with while it waits in a queue; never sent.
    u16 queuedBytes = 0;
    // The next message of the list that owns this one.
    NetMessage* nextInList = nullptr;

protected:
    void writeTypeId(BitStream& stream) const;
    // Clears a stream error and reports whether there was none.
    static bool finish(BitStream& stream);
    // An 8-bit length and that many bytes of text.
    static void writeCountedText(BitStream& stream, const char* text, u32 length);
    // Reads an 8-bit length and the bytes into buffer (capacity bytes, terminator included).
    // A length that leaves no room for the terminator fails the stream (the message is
    // dropped) and reads no bytes; otherwise the text is terminated after them. Answers the
    // length read (0 on failure).
    static u32 readCountedText(BitStream& stream, char* buffer, u32 capacity);
    // The whole buffer; on reading its last byte is forced to 0.
    static void writeFixedText(BitStream& stream, const char* buffer, u32 size);
    static void readFixedText(BitStream& stream, char* buffer, u32 size);
    // The 32 bits of an IEEE single.
    static void writeFloat(BitStream& stream, f32 value);
    static f32 readFloat(BitStream& stream);
};

// Copies text into a fixed buffer: at most size - 1 characters, the rest zeros.
void copyFixedText(char* buffer, u32 size, const char* text);

// Gives a message back: runs its destructor and returns its record to the message pool.
void destroyNetMessage(NetMessage* message);

// The process-wide message pool (256-byte records, 1024 to a block); null until the first
// registration run.
StandardMemoryPool* netMessagePool();
// A record of the pool; null ("mem err" when the pool does not exist yet) when none.
void* allocateNetMessageRecord();

class NetMessageFactory
{
public:
    static constexpr u32 RecordBytes = 256;

    virtual ~NetMessageFactory() = default;
    // A pool copy of a message of this type; null when no record can be had or the message is
    // of another type.
    virtual NetMessage* clone(const NetMessage& source) = 0;
    // An empty message of this type; null when no record can be had.
    virtual NetMessage* create() = 0;
    // Which end sends messages of this type.
    virtual MessageDirection direction() const = 0;
};

// The factory of message class T (default and copy constructible, with a static TypeId and
// a static Direction).
template <class T> class NetMessageFactoryOf final : public NetMessageFactory
{
    static_assert(std::is_base_of_v<NetMessage, T>);
    static_assert(std::is_same_v<decltype(T::Direction), const MessageDirection>,
                  "every message type names the end that sends it");
    static_assert(sizeof(T) <= RecordBytes, "a message must fit a pool record");
    static_assert(alignof(T) <= alignof(std::max_align_t));

public:
    NetMessage* clone(const NetMessage& source) override
    {
        if (source.getTypeId() != T::TypeId) return nullptr;
        void* record = allocateNetMessageRecord();
        return record ? new (record) T(static_cast<const T&>(source)) : nullptr;
    }
    NetMessage* create() override
    {
        void* record = allocateNetMessageRecord();
        return record ? new (record) T() : nullptr;
    }
    MessageDirection direction() const override { return T::Direction; }
};

// The type id -> factory map, one per process.
class NetTypeRegistry
{
public:
    static NetTypeRegistry& instance();

    // Enters the id; an id present already is logged and keeps its first factory (true
    // either way). Ids of 64 and above and null factories are refused (false).
    bool registerType(u32 typeId, NetMessageFactory* factory);
    // The factory of the id, or null.
    NetMessageFactory* findFactory(u32 typeId) const;
    // The factory of the id when a message of it may arrive at that end; null (logged, the
    // sender named by connection) when the id is unknown or only the other end sends it.
    NetMessageFactory* findArriving(u32 typeId, LinkSide side, u32 connectionId) const;
    // The registered ids in ascending order.
    std::vector<u32> typeIds() const;
    size_t size() const { return factories.size(); }

private:
    NetTypeRegistry() = default;
    std::map<i32, NetMessageFactory*> factories;
};

// Enters a message type into the catalogue that registerNetMessageTypes registers; the
// message sources do it from static initialisers through NetMessageTypeLink.
void addNetMessageType(u32 typeId, NetMessageFactory* factory);

template <class T> struct NetMessageTypeLink
{
    NetMessageTypeLink()
    {
        static NetMessageFactoryOf<T> factory;
        addNetMessageType(T::TypeId, &factory);
    }
};

// Registers the message types and creates the message pool, on the first call of the
// process; later calls (every further game object) change nothing.
void registerNetMessageTypes();

// An intrusive list of messages chained through their nextInList.
template <class T = NetMessage> struct NetMessageListOf
{
    T* first = nullptr;
    T* last = nullptr;
    u32 count = 0;

    bool empty() const { return first == nullptr; }
    void append(T* message)
    {
        message->nextInList = nullptr;
        if (last)
            last->nextInList = message;
        else
            first = message;
        last = message;
        ++count;
    }
    T* popFront()
    {
        T* m = first;
        if (!m) return nullptr;
        first = static_cast<T*>(m->nextInList);
        if (!first) last = nullptr;
        m->nextInList = nullptr;
        --count;
        return m;
    }
    void destroyAll()
    {
        while (T* m = popFront())
            destroyNetMessage(m);
    }
};
using NetMessageList = NetMessageListOf<NetMessage>;
} // namespace vesk::tyr3::net
