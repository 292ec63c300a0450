// Stream managers of the stream-set tests: each writes a section of a chosen size (a 10-bit
// byte count, then bytes of its own pattern), or as much as the packet lets it, checks the
// section it reads, and records what it was told about delivered packets. A factory hands
// them to every stream set made while it is installed.
#pragma once

#include "net/BitStream.h"
#include "net/replication/NetStreamConnection.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace reptest
{
using namespace vesk::tyr3;
using namespace vesk::tyr3::net;

class ScriptedManager final : public StreamManager
{
public:
    static constexpr u32 CountBits = 10;
    static constexpr u32 MaxBytes = (1u << CountBits) - 1;

    explicit ScriptedManager(u8 pattern) : pattern(pattern) {}

    bool read(BitStream* stream) override
    {
        const u32 count = stream->readUInt(CountBits);
        bool ok = true;
        for (u32 i = 0; i < count && ok; ++i)
            ok = stream->readUInt(8) == u32(u8(pattern + i));
        if (!ok || stream->hasFailed())
        {
            errorState = 1;
            return false;
        }
        sectionsRead.push_back(count);
        return true;
    }
    void packetDelivered(const SentPacketRecord* record, const bool* delivered) override
    {
        reports.push_back({record->packetNumber, *delivered});
    }
    i32 write(BitStream* stream, SentPacketRecord*, u32 budgetBytes) override
    {
        budgets.push_back(budgetBytes);
        StreamBudget budget(*stream, budgetBytes);
        const u32 before = stream->getByteSize();
        u32 count = bytesPerPacket;
        if (greedy)
        {
            const u32 limitBits =
                stream->getWriteLimitBytes() ? stream->getWriteLimitBytes() * 8 : stream->getCapacity() * 8;
            const u32 freeBits = std::min(limitBits, stream->getCapacity() * 8) - stream->getWritePosition();
            count = freeBits > CountBits ? std::min((freeBits - CountBits) / 8, MaxBytes) : 0;
        }
        if (count == 0) return 0;
        stream->writeUInt(count, CountBits);
        for (u32 i = 0; i < count; ++i)
            stream->writeUInt(u8(pattern + i), 8);
        written.push_back(count);
        if (failAfterWrite) errorState = 7;
        return grownBytes(*stream, before);
    }
    void setPlayer(IPlayer* p) override { player = p; }

    u8 pattern;
    u32 bytesPerPacket = 0;
    bool greedy = false;
    bool failAfterWrite = false;
    std::vector<u32> budgets;
    std::vector<u32> written;
    std::vector<u32> sectionsRead;
    struct Report
    {
        u32 packetNumber;
        bool delivered;
        bool operator==(const Report&) const = default;
    };
    std::vector<Report> reports;
    IPlayer* player = nullptr;
};

// Hands out ScriptedManagers (or nothing for the kinds in `missing`) while it lives.
class ScriptedFactory final : public IStreamManagerFactory
{
public:
    ScriptedFactory() { setStreamManagerFactory(this); }
    ~ScriptedFactory() override { setStreamManagerFactory(nullptr); }
    StreamManager* createStreamManager(StreamKind kind) override
    {
        for (StreamKind k : missing)
            if (k == kind) return nullptr;
        return new ScriptedManager(u8(0x10 * (u32(kind) + 1)));
    }
    std::vector<StreamKind> missing;
};

// The scripted manager of a stream set by kind.
inline ScriptedManager& scripted(NetStreamConnection& link, StreamKind kind)
{
    StreamManager* m[] = {link.playerActionManager, link.netMessageManager, link.ghostManager,
                          link.chatManager, link.eventManager};
    return *static_cast<ScriptedManager*>(m[u32(kind)]);
}
} // namespace reptest
