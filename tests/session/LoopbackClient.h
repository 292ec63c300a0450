// A test client of the game server: a NetClient with a stream set of the real managers,
// except that ghost sections are only taken apart (the in-process world is the server's
// own), recording every message, chat line and ghost update it receives. It answers the
// join as a game client does: the join request and the masked file check after the
// challenge, the ready message after the global ids.
//
//   LoopbackClient client;
//   client.connect(port, "Viper", 2, server->getJoinValidationWords());
//   for (...) { server->update(1, tick); client.step(); }
#pragma once

#include "net/BitStream.h"
#include "net/NetClient.h"
#include "net/TransportPacket.h"
#include "net/replication/ChatManager.h"
#include "net/replication/ConnectionMessages.h"
#include "net/replication/GhostSection.h"
#include "net/replication/JoinSequence.h"
#include "net/replication/NetMessageManager.h"
#include "net/replication/NetStreamConnection.h"
#include "net/replication/ObjectMessages.h"
#include "net/replication/PlayerMessages.h"
#include "net/replication/StandardStreamManagers.h"

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace servertest
{
namespace net = vesk::tyr3::net;
using vesk::tyr3::u16;
using vesk::tyr3::u32;
using vesk::tyr3::u8;

// Reads ghost sections without applying them: the ids of the updates are counted.
class GhostRecorder final : public net::StreamManager, private net::IGhostSectionSink
{
public:
    bool read(net::BitStream* stream) override
    {
        u32 stamp = 0;
        reading = stream;
        entryId = -1;
        const bool ok = net::readGhostSection(*stream, *this, stamp);
        mark(-1);
        reading = nullptr;
        return ok;
    }
    void packetDelivered(const net::SentPacketRecord*, const bool*) override {}
    vesk::tyr3::i32 write(net::BitStream*, net::SentPacketRecord*, u32) override { return 0; }

    std::map<u16, u32> updates;
    std::map<u16, u32> removals;
    // Shown each update's payload before it is skipped (where it starts is kept).
    std::function<void(u16 networkId, net::BitStream& payload)> inspectUpdate;
    // The bits of each id's entries: from its entry's update on to the next entry's.
    std::map<u16, vesk::tyr3::u64> entryBits;

private:
    // Closes the entry being read (its bits counted) and opens id's (-1: none).
    void mark(int id)
    {
        if (!reading) return;
        const u32 at = reading->getReadPosition();
        if (entryId >= 0) entryBits[u16(entryId)] += at - entryStart;
        entryId = id;
        entryStart = at;
    }
    bool knowsGhost(u16 networkId) override
    {
        ++updates[networkId];
        mark(networkId);
        if (inspectUpdate && reading)
        {
            net::BitStreamPosition start;
            reading->getPosition(start);
            inspectUpdate(networkId, *reading);
            reading->setPosition(start);
            reading->getAndClearError();
        }
        return false;
    }
    bool readUpdate(net::BitStream&, u16, bool, u32) override { return true; }
    void removeGhost(u16 networkId) override
    {
        ++removals[networkId];
        mark(networkId);
    }
    ControlResult readControlObject(net::BitStream&, const net::ControlObjectHeader&, u32) override
    {
        return ControlResult::Unknown;
    }

    net::BitStream* reading = nullptr;
    int entryId = -1;
    u32 entryStart = 0;
};

// Counts the bits of each section of a packet by the stream it belongs to.
struct SectionBitCounter final : net::ISectionListener
{
    SectionBitCounter(net::BitStream& stream, std::array<vesk::tyr3::u64, net::StreamKindCount>& bits)
        : stream(&stream), last(stream.getReadPosition()), bits(bits)
    {
    }
    void sectionRead(net::StreamManager& manager, bool) override
    {
        const u32 at = stream->getReadPosition();
        if (manager.getStreamId() < bits.size()) bits[manager.getStreamId()] += at - last;
        last = at;
    }
    net::BitStream* stream = nullptr;
    u32 last = 0;
    std::array<vesk::tyr3::u64, net::StreamKindCount>& bits;
};

class ClientManagers final : public net::IStreamManagerFactory
{
public:
    net::StreamManager* createStreamManager(net::StreamKind kind) override
    {
        if (kind == net::StreamKind::Ghosts) return new GhostRecorder;
        return net::standardStreamManagers().createStreamManager(kind);
    }
};

class LoopbackClient
{
public:
    LoopbackClient()
    {
        ClientManagers managers;
        net::ScopedStreamManagerFactory use(&managers);
        link = std::make_unique<net::NetStreamConnection>(net::LinkSide::Client);
    }
    ~LoopbackClient()
    {
        link.reset();
        if (transport)
        {
            transport->shutdown();
            transport->release();
        }
    }
    LoopbackClient(const LoopbackClient&) = delete;
    LoopbackClient& operator=(const LoopbackClient&) = delete;

    // Connects; the join starts when the challenge arrives.
    bool connect(u16 port, const std::string& playerName, u8 playerTeam, const u32* checkWords)
    {
        name = playerName;
        team = playerTeam;
        for (int i = 0; i < 3; ++i)
            checks.values[i] = checkWords[i];
        transport = new net::NetClient;
        if (transport->init(!pumped) != 0) return false;
        connectResult = transport->connect("127.0.0.1", port, true, "", 5000);
        return connectResult == 0;
    }

    net::NetMessageManager& messages()
    {
        return *static_cast<net::NetMessageManager*>(link->netMessageManager);
    }
    net::ChatManager& chat() { return *static_cast<net::ChatManager*>(link->chatManager); }
    GhostRecorder& ghosts() { return *static_cast<GhostRecorder*>(link->ghostManager); }

    // Receives what arrived, answers the join, sends what is queued.
    void step()
    {
        if (!transport) return;
        for (int i = 0; pumped && i < 64 && transport->pump() != net::NetNothingToReceive; ++i)
        {
        }
        for (;;)
        {
            const u32 result = transport->receiveBitStream(*link->readStream);
            if (result != net::NetDone)
            {
                // Transport events (a disconnect's reason among them).
                if (result != net::NetNothingToReceive) events.push_back(result);
                break;
            }
            ++packets;
            bytes += link->readStream->getByteSize();
            bool read = link->readPacketHeader();
            if (read)
            {
                SectionBitCounter counter(*link->readStream, sectionBits);
                headerBits += counter.last;
                read = link->readSections(&counter);
            }
            if (!read) ++badPackets;
            while (net::NetMessage* m = messages().popIncomingMessage())
            {
                take(*m);
                net::destroyNetMessage(m);
            }
            while (net::ChatMessage* line = chat().popIncomingChat())
            {
                chatLines.push_back(std::to_string(line->playerId) +
                                    (line->isTeamChat() ? " team " : " all ") + line->text);
                net::destroyNetMessage(line);
            }
        }
        bool delivered = false;
        while (transport->popDelivery(delivered))
            link->notifyPacketDelivery(&delivered);
        if (!link->transmit()) ++badPackets;
        if (link->writeStream->getByteSize() == 0) return;
        transport->sendBitStream(link->writeStream, 0);
        transport->flush();
    }

    size_t count(u32 type) const
    {
        size_t n = 0;
        for (u32 t : received)
            if (t == type) ++n;
        return n;
    }

    std::unique_ptr<net::NetStreamConnection> link;
    net::NetClient* transport = nullptr;
    // What the transport's connect answered (a reject's reason when the server refused).
    u32 connectResult = 0;
    std::vector<u32> received;
    std::vector<u32> events;
    std::vector<std::string> chatLines;
    std::vector<std::string> mapList;
    // Score events: "<kind> <player> <other> <weapon> <extra>".
    std::vector<std::string> scoreEvents;
    std::string clientId;
    vesk::tyr3::i32 ownPlayerId = -1;
    u32 packets = 0;
    vesk::tyr3::u64 bytes = 0;
    // Of those bytes: the packet headers' bits and each stream's sections' bits (by kind).
    vesk::tyr3::u64 headerBits = 0;
    std::array<vesk::tyr3::u64, net::StreamKindCount> sectionBits{};
    u32 badPackets = 0;
    // Answer the challenge and the global ids as a game client does.
    bool answerJoin = true;
    // Without a receive thread (set before connect): the transport takes datagrams, and
    // acknowledges them, only while the client steps.
    bool pumped = false;
    // Game states heard, the last game settings and "<type> <player> <template>:<count>..."
    // of the round statistics.
    std::vector<u32> gameStates;
    net::GameSettingsMessage settings;
    std::vector<std::string> statistics;

private:
    void take(net::NetMessage& m)
    {
        received.push_back(m.getTypeId());
        switch (m.getTypeId())
        {
        case net::ConnectionLabelMessage::TypeId:
        {
            if (!answerJoin) return;
            net::ConnectionTypeMessage type;
            type.connectionType = net::CTLanT1;
            messages().postMessage(type);
            net::PlayerInfoMessage join;
            join.team = team;
            join.setName(name.c_str());
            messages().postMessage(join);
            messages().postMessage(
                net::answerConnectionLabel(static_cast<const net::ConnectionLabelMessage&>(m), checks));
            return;
        }
        case net::PlayerInfoMessage::TypeId:
        {
            const auto& info = static_cast<const net::PlayerInfoMessage&>(m);
            if (!info.known) ownPlayerId = info.playerId;
            return;
        }
        case net::MapListEntryMessage::TypeId:
            mapList.push_back(static_cast<const net::MapListEntryMessage&>(m).levelName);
            return;
        case net::ClientIdMessage::TypeId:
            clientId = static_cast<const net::ClientIdMessage&>(m).clientIdText;
            return;
        case net::GlobalObjectIdsMessage::TypeId:
            if (answerJoin) messages().postMessage(net::ClientReadyMessage{});
            return;
        case net::GameStateMessage::TypeId:
            gameStates.push_back(static_cast<const net::GameStateMessage&>(m).value);
            return;
        case net::GameSettingsMessage::TypeId:
            settings = static_cast<const net::GameSettingsMessage&>(m);
            return;
        case net::VehiclesDestroyedStatsMessage::TypeId:
        case net::BulletsFiredStatsMessage::TypeId:
        case net::BulletsGivingDamageStatsMessage::TypeId:
        {
            const auto& s = static_cast<const net::StatisticsMessage&>(m);
            // Appended piece by piece: the optimiser's size checks misread chained operator+.
            std::string line = std::to_string(m.getTypeId());
            line += ' ';
            line += std::to_string(s.playerId);
            for (u32 i = 0; i <= s.lastIndex && i < net::StatisticsMessage::EntryCount; ++i)
            {
                line += ' ';
                line += std::to_string(s.keys[i]);
                line += ':';
                line += std::to_string(s.counts[i]);
            }
            statistics.push_back(line);
            return;
        }
        case net::KillMessage::TypeId:
        {
            const auto& e = static_cast<const net::KillMessage&>(m);
            scoreEvents.push_back(std::to_string(e.kind) + " " + std::to_string(e.playerId) + " " +
                                  std::to_string(e.otherPlayerId) + " " + std::to_string(e.weaponTemplateId) +
                                  " " + std::to_string(e.extra));
            return;
        }
        default:
            return;
        }
    }

    std::string name;
    u8 team = 0;
    net::FileCheckValues checks;
};
} // namespace servertest
