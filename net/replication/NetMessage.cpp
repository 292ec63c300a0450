/*
 * Provides the shared ground of all net messages: reading and writing of common field types, the
 * pool their records come from, and the registry that leads from a type id to a factory. Type
 * links fill a catalogue during static initialisation; registerNetMessageTypes later copies it
 * into the registry and creates the pool. Until then no message can be allocated and no arriving
 * id is found. Stream errors stay set while fields are read or written, and finish turns them into
 * one result at the end.
 */
#include "net/replication/NetMessage.h"

#include "foundation/Log.h"
#include "foundation/MemoryPool.h"
#include "foundation/RateLimiter.h"
#include "net/BitStream.h"

#include <bit>
#include <cstring>
#include <vector>

namespace vesk::tyr3::net
{
namespace
{
constexpr u32 PoolBlockBytes = 0x40000;

StandardMemoryPool*& poolGlobal()
{
    static StandardMemoryPool* pool = nullptr;
    return pool;
}

struct CatalogueEntry
{
    u32 typeId;
    NetMessageFactory* factory;
};

// The game's message types, each with its factory; filled by the type links.
std::vector<CatalogueEntry>& catalogue()
{
    // Built on the first call, so it exists whichever source file's static initialiser adds its
    // type first.
    static std::vector<CatalogueEntry> entries;
    return entries;
}
} // namespace

void NetMessage::writeTypeId(BitStream& stream) const
{
    stream.writeUInt(getTypeId(), TypeIdBits);
}

bool NetMessage::finish(BitStream& stream)
{
    if (!stream.hasFailed()) return true;
    stream.getAndClearError();
    return false;
}

void NetMessage::writeCountedText(BitStream& stream, const char* text, u32 length)
{
    // The length goes out in 8 bits, so a text of 300 bytes is cut to its first 255.
    if (length > 255) length = 255;
    stream.writeUInt(length, 8);
    if (length) stream.writeBits(text, length * 8);
}

u32 NetMessage::readCountedText(BitStream& stream, char* buffer, u32 capacity)
{
    const u32 length = stream.readUInt(8);
    if (stream.hasFailed()) return 0;
    // One byte is kept for the terminator: a buffer of 32 takes at most 31 bytes of text.
    if (length >= capacity)
    {
        static LogRateLimit longTexts("net message texts too long");
        if (longTexts.allow())
            KV_LOG_ERROR << "Counted text of " << length << " bytes does not fit a buffer of " << capacity;
        // Fails the message: the reader drops it.
        stream.skipBits(u32(stream.getEndOfData()) + 1);
        return 0;
    }
    if (length && !stream.readBits(buffer, length * 8)) return 0;
    buffer[length] = 0;
    return length;
}

void NetMessage::writeFixedText(BitStream& stream, const char* buffer, u32 size)
{
    stream.writeBits(buffer, size * 8);
}

void NetMessage::readFixedText(BitStream& stream, char* buffer, u32 size)
{
    // The sender may have filled the whole field, so the last byte is given up for a terminator.
    // Testing size first also keeps size - 1 from wrapping at 0.
    if (size && stream.readBits(buffer, size * 8)) buffer[size - 1] = 0;
}

void NetMessage::writeFloat(BitStream& stream, f32 value)
{
    stream.writeUInt(std::bit_cast<u32>(value), 32);
}

f32 NetMessage::readFloat(BitStream& stream)
{
    return std::bit_cast<f32>(stream.readUInt(32));
}

void copyFixedText(char* buffer, u32 size, const char* text)
{
    if (!size) return;
    std::memset(buffer, 0, size);
    // The zeros written above supply the terminator. With a size of 8, "connection" becomes
    // "connect" and a zero; a null text leaves the buffer empty.
    if (text) std::memcpy(buffer, text, strnlen(text, size - 1));
}

void addNetMessageType(u32 typeId, NetMessageFactory* factory)
{
    catalogue().push_back({typeId, factory});
}

StandardMemoryPool* netMessagePool()
{
    return poolGlobal();
}

void* allocateNetMessageRecord()
{
    StandardMemoryPool* pool = poolGlobal();
    if (!pool)
    {
        KV_LOG_ERROR << "mem err";
        return nullptr;
    }
    return pool->allocate(NetMessageFactory::RecordBytes);
}

void destroyNetMessage(NetMessage* message)
{
    if (!message) return;
    StandardMemoryPool* pool = poolGlobal();
    if (!pool)
    {
        KV_LOG_ERROR << "mem err";
        return;
    }
    // Messages are built by placement new in a pool record, so the destructor is run by hand and
    // the record returned; a plain delete would give pool memory to the heap. The message must
    // come from this pool and be off every list.
    message->~NetMessage();
    pool->free(message);
}

NetTypeRegistry& NetTypeRegistry::instance()
{
    static NetTypeRegistry registry;
    return registry;
}

bool NetTypeRegistry::registerType(u32 typeId, NetMessageFactory* factory)
{
    if (typeId >= NetMessage::TypeIdLimit || !factory)
    {
        KV_LOG_ERROR << "Net message type " << typeId << " cannot be registered";
        return false;
    }
    if (!factories.emplace(i32(typeId), factory).second)
        KV_LOG_ERROR << "attempting to register an already registred type";
    return true;
}

NetMessageFactory* NetTypeRegistry::findFactory(u32 typeId) const
{
    const auto it = factories.find(i32(typeId));
    return it == factories.end() ? nullptr : it->second;
}

NetMessageFactory* NetTypeRegistry::findArriving(u32 typeId, LinkSide side, u32 connectionId) const
{
    // Being static, both limits are shared by all connections, and each kind of refusal has its
    // own.
    static LogRateLimit unknownTypes("unreadable net messages");
    static LogRateLimit wrongDirection("net messages from the wrong end");
    NetMessageFactory* factory = findFactory(typeId);
    if (!factory)
    {
        if (unknownTypes.allow())
            KV_LOG_AT(LogLog) << "Net message of type " << typeId << " from connection " << connectionId
                              << " cannot be read";
        return nullptr;
    }
    if (mayArriveAt(factory->direction(), side)) return factory;
    // Here the direction lacks this side's bit: it is None or names only the opposite end as
    // receiver, since Both has already been accepted.
    if (wrongDirection.allow())
        KV_LOG_AT(LogLog) << "Net message of type " << typeId << " from connection " << connectionId
                          << " refused: "
                          << (factory->direction() == MessageDirection::None ? "no end sends it"
                              : side == LinkSide::Server                     ? "only a server sends it"
                                                                             : "only a client sends it");
    return nullptr;
}

std::vector<u32> NetTypeRegistry::typeIds() const
{
    std::vector<u32> ids;
    for (const auto& [id, factory] : factories)
        ids.push_back(u32(id));
    return ids;
}

void registerNetMessageTypes()
{
    // The registry and the pool serve every game object of the process.
    if (poolGlobal()) return;
    NetTypeRegistry& registry = NetTypeRegistry::instance();
    // Takes the catalogue as it stands now; a type added after a completed run is not registered
    // by later calls.
    for (const CatalogueEntry& entry : catalogue())
        registry.registerType(entry.typeId, entry.factory);
    auto* pool = new (std::nothrow) StandardMemoryPool();
    if (!pool)
    {
        KV_LOG_ERROR << "mem err";
        return;
    }
    pool->init(NetMessageFactory::RecordBytes, PoolBlockBytes, false);
    // The pool pointer also marks the registration as done, so it is set last, once the pool is
    // initialised. If the allocation above fails it stays null, and the next call tries again.
    poolGlobal() = pool;
}
} // namespace vesk::tyr3::net
