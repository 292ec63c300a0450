// Message types of the message tests' own, under ids the game does not use, and a link that
// carries one manager's sections to another, losing the packets a pattern or a seeded
// generator picks and reporting each packet's fate a few packets late, as a transport does.
#pragma once

#include "net/BitStream.h"
#include "net/replication/NetMessage.h"
#include "net/replication/StreamManager.h"

#include <cstring>
#include <deque>
#include <functional>
#include <random>
#include <vector>

namespace msgtest
{
using namespace vesk::tyr3;
using namespace vesk::tyr3::net;

// A 32-bit value; records the values its delivered hook saw.
class ValueMessage final : public NetMessage
{
public:
    static constexpr u32 TypeId = 1;
    static constexpr MessageDirection Direction = MessageDirection::Both;
    static std::vector<u32>& delivered()
    {
        static std::vector<u32> values;
        return values;
    }

    ValueMessage() = default;
    explicit ValueMessage(u32 v) : value(v) {}
    u32 getTypeId() const override { return TypeId; }
    bool write(BitStream& s) override
    {
        writeTypeId(s);
        s.writeUInt(value, 32);
        return finish(s);
    }
    bool read(BitStream& s) override
    {
        value = s.readUInt(32);
        return finish(s);
    }
    void onSent(u32 flag, u32) override { sentCount += flag; }
    void onDelivered(const u32&) override { delivered().push_back(value); }

    u32 value = 0;
    u32 sentCount = 0;
};

// No fields of its own: 7 bits on the wire.
class BareMessage final : public NetMessage
{
public:
    static constexpr u32 TypeId = 2;
    static constexpr MessageDirection Direction = MessageDirection::Both;
    u32 getTypeId() const override { return TypeId; }
    bool write(BitStream& s) override
    {
        writeTypeId(s);
        return finish(s);
    }
    bool read(BitStream& s) override { return finish(s); }
};

// A ranged field, a counted text, a fixed text and a vector.
class MixedMessage final : public NetMessage
{
public:
    static constexpr u32 TypeId = 3;
    static constexpr MessageDirection Direction = MessageDirection::Both;
    u32 getTypeId() const override { return TypeId; }
    bool write(BitStream& s) override
    {
        writeTypeId(s);
        s.writeRanged(team, 1, 2);
        s.writeUInt(count, 8);
        writeCountedText(s, name, nameLength);
        writeFixedText(s, tag, sizeof tag);
        s.writeVec3(position);
        return finish(s);
    }
    bool read(BitStream& s) override
    {
        team = s.readRanged(1, 2);
        count = s.readUInt(8);
        nameLength = readCountedText(s, name, sizeof name);
        readFixedText(s, tag, sizeof tag);
        position = s.readVec3();
        return finish(s);
    }

    u32 team = 1;
    u32 count = 0;
    char name[33] = {};
    u32 nameLength = 0;
    char tag[8] = {};
    Vec3 position;
};

inline void registerTestTypes()
{
    static NetMessageFactoryOf<ValueMessage> values;
    static NetMessageFactoryOf<BareMessage> bare;
    static NetMessageFactoryOf<MixedMessage> mixed;
    static const bool once = []
    {
        registerNetMessageTypes();
        auto& r = NetTypeRegistry::instance();
        r.registerType(ValueMessage::TypeId, &values);
        r.registerType(BareMessage::TypeId, &bare);
        r.registerType(MixedMessage::TypeId, &mixed);
        return true;
    }();
    (void)once;
}

// The messages of a list or a pop loop, taken and destroyed.
template <class Pop> std::vector<u32> drainValues(Pop pop)
{
    std::vector<u32> out;
    while (NetMessage* m = pop())
    {
        if (m->getTypeId() == ValueMessage::TypeId) out.push_back(static_cast<ValueMessage*>(m)->value);
        destroyNetMessage(m);
    }
    return out;
}

// One sender and one receiver manager joined by a lossy link.
class LossyLink
{
public:
    struct Sent
    {
        std::vector<u8> bytes;
        u32 bits = 0;
        bool lost = false;
    };

    LossyLink(StreamManager& from, StreamManager& to, u32 reportLag = 2)
        : from(from), to(to), reportLag(reportLag)
    {
    }

    // Builds one packet; decides its fate with `lose`; answers the section's bytes (0: none).
    i32 step(bool lose, u32 budget = 250)
    {
        BitStream out(1024);
        SentPacketRecord record;
        const i32 bytes = from.write(&out, &record, budget);
        if (bytes > 0)
        {
            Sent s{std::vector<u8>(out.getBuffer(), out.getBuffer() + out.getByteSize()), out.getEndOfData(),
                   lose};
            if (!lose) deliver(s.bytes);
            packets.push_back(s);
            pending.push_back(!lose);
        }
        while (pending.size() > reportLag)
            report();
        return bytes;
    }
    void report()
    {
        const bool delivered = pending.front();
        pending.pop_front();
        from.packetDelivered(nullptr, &delivered);
    }
    void flushReports()
    {
        while (!pending.empty())
            report();
    }
    bool deliver(const std::vector<u8>& bytes)
    {
        BitStream in(1024);
        in.load(bytes.data(), u32(bytes.size()));
        const bool ok = to.read(&in);
        readResults.push_back(ok);
        return ok;
    }

    StreamManager& from;
    StreamManager& to;
    u32 reportLag;
    std::deque<bool> pending;
    std::vector<Sent> packets;
    std::vector<bool> readResults;
};
} // namespace msgtest
