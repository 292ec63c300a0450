// Fuzz target of the game server's handling of what its clients send, on a live server: a
// game server on the test world with its transport open and remote admin on, and two joined
// clients, one a team, whose packets the input supplies. The input is a run of packets, each a
// control byte (bit 0: the second client; bit 1: a server frame after it), a u16 little-endian
// length and the packet's bytes (stream mask and sections). Each is read as the server reads a
// received packet: the section readers, then every net message through the rates and the
// dispatch (ServerMessageHandler, the remote-admin gate, the server's requests) and every chat
// line through its rate and the chat handling. Every input starts on fresh stream sets for the
// clients' players (a client the server dropped joins again); the server, its players and its
// rates carry on from input to input. After each input the server's queues must be within
// their bounds. When KV_FUZZ_SEED_DIR is set, a few well-formed inputs are written there first.
//
// The coverage is counted here from the function entries (with their callers) of the libraries
// that kv_fuzz_coverage names (net/replication, session): libFuzzer's own instrumentation
// needs clang, and the engine is built with g++.
#include "fuzz/FuzzQuietLog.h"
#include "session/LoopbackServerFixture.h"

#include "net/replication/ChatManager.h"
#include "net/replication/NetMessageManager.h"
#include "net/replication/NetStreamConnection.h"
#include "net/replication/ObjectMessages.h"
#include "net/replication/PlayerMessages.h"
#include "net/replication/StandardStreamManagers.h"
#include "net/replication/VoteMessages.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

// ---- coverage: a counter per (function, caller) pair, handed to libFuzzer as its features

namespace
{
constexpr std::size_t CounterCount = 1 << 16;
std::uint8_t counters[CounterCount];
std::uintptr_t pcTable[2 * CounterCount];
} // namespace

extern "C" void __sanitizer_cov_8bit_counters_init(std::uint8_t* begin, std::uint8_t* end);
extern "C" void __sanitizer_cov_pcs_init(const std::uintptr_t* begin, const std::uintptr_t* end);

extern "C" __attribute__((no_instrument_function)) void __cyg_profile_func_enter(void* function, void* caller)
{
    const auto h = std::uintptr_t(function) * 0x9E3779B97F4A7C15ull ^ std::uintptr_t(caller);
    ++counters[(h ^ (h >> 29)) & (CounterCount - 1)];
}

extern "C" __attribute__((no_instrument_function)) void __cyg_profile_func_exit(void*, void*) {}

namespace
{
struct CounterRegistration
{
    CounterRegistration()
    {
        for (std::size_t i = 0; i < CounterCount; ++i)
            pcTable[2 * i] = i + 1;
        __sanitizer_cov_8bit_counters_init(counters, counters + CounterCount);
        __sanitizer_cov_pcs_init(pcTable, pcTable + 2 * CounterCount);
    }
} counterRegistration;

// ---- the live server

using namespace vesk::tyr3;
using kv::session::GameServer;
using kv::session::ServerClient;

constexpr const char* AdminPassword = "fuzzpw";
constexpr u8 ClientIds[2] = {1, 2};
constexpr u32 MaxPacketBytes = 1024;

class LiveServer final : public servertest::LoopbackServerFixture
{
public:
    LiveServer()
    {
        start();
        server->enableRemoteAdmin(AdminPassword);
    }
    void TestBody() override {}

    GameServer& game() { return *server; }
    const std::string& folder() const { return tmp.path(); }
    void frame() { server->update(1, Tick); }

    // Fresh stream sets for both clients' players, or a new join for a client the server
    // dropped; the transport again when an admin command stopped it.
    void prepareClients()
    {
        if (server->getBoundPort() == 0) start();
        for (u8 id : ClientIds)
        {
            ServerClient* client = server->findClient(id);
            IPlayer* player = client && client->endpoint ? client->endpoint->getPlayer() : nullptr;
            if (!player)
            {
                if (client) server->disconnectClient(id, kv::session::DropReason::Disconnected);
                join(id);
                continue;
            }
            freshStreams(*client, id);
            client->endpoint->setPlayer(player);
        }
    }

    void checkQueues()
    {
        for (const auto& [id, client] : server->getClients())
        {
            net::NetStreamConnection* link = client.endpoint.get();
            if (!link) continue;
            auto* messages = dynamic_cast<net::NetMessageManager*>(link->netMessageManager);
            auto* chat = dynamic_cast<net::ChatManager*>(link->chatManager);
            if (!messages || !chat) std::abort();
            if (chat->getOutgoingCount() > net::ChatManager::MaxQueuedLines ||
                chat->getQueuedBytes() > net::ChatManager::MaxQueuedBytes)
                std::abort();
            // An overflowing client goes at the next frame's drops.
            if (messages->isOverflowing() && !server->isDropPending(id))
            {
                server->update(1, Tick);
                if (server->findClient(id)) std::abort();
            }
        }
    }

private:
    // The real stream managers, as a connection's stream set has them.
    static void freshStreams(ServerClient& client, u8 id)
    {
        net::ScopedStreamManagerFactory managers(&net::standardStreamManagers());
        client.endpoint = std::make_unique<net::NetStreamConnection>(net::LinkSide::Server);
        client.endpoint->setConnection(id);
    }
    void join(u8 id)
    {
        freshStreams(server->addClient(id), id);
        server->joinClient(id, id == ClientIds[0] ? "Alpha" : "Bravo", id == ClientIds[0] ? 1 : 2);
        server->completeJoin(id);
        server->clientReady(id);
    }
};

// Lives until the process ends, statics and all: only its folder is removed at the end.
LiveServer* live = nullptr;

void removeLiveServerFolder()
{
    std::error_code ec;
    std::filesystem::remove_all(live->folder(), ec);
}

// ---- seeds: packets as a client's stream set writes them

class SeedClient
{
public:
    SeedClient()
    {
        net::ScopedStreamManagerFactory managers(&net::standardStreamManagers());
        link = std::make_unique<net::NetStreamConnection>(net::LinkSide::Client);
    }
    net::NetMessageManager& messages()
    {
        return *static_cast<net::NetMessageManager*>(link->netMessageManager);
    }
    net::ChatManager& chat() { return *static_cast<net::ChatManager*>(link->chatManager); }
    // The next packet as a record of the input.
    void packet(std::vector<u8>& input, u8 control)
    {
        link->transmit();
        const u32 size = link->writeStream->getByteSize();
        input.push_back(control);
        input.push_back(u8(size));
        input.push_back(u8(size >> 8));
        input.insert(input.end(), link->writeStream->getBuffer(), link->writeStream->getBuffer() + size);
    }

private:
    std::unique_ptr<net::NetStreamConnection> link;
};

void writeSeed(const std::string& dir, const std::string& name, const std::vector<u8>& bytes)
{
    std::ofstream(std::filesystem::path(dir) / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

void writeSeeds(const std::string& dir)
{
    {
        SeedClient alpha, bravo;
        std::vector<u8> input;
        alpha.chat().postChat("hello all", 0);
        alpha.chat().postChat("flank left", net::ChatMessage::TeamChat);
        alpha.packet(input, 0);
        bravo.chat().postChat("gg", 0);
        bravo.packet(input, 1 | 2);
        writeSeed(dir, "chat.bin", input);
    }
    {
        SeedClient flooder;
        std::vector<u8> input;
        for (int p = 0; p < 8; ++p)
        {
            for (int i = 0; i < 14; ++i)
                flooder.chat().postChat(std::string(63, char('a' + p)), 0);
            flooder.packet(input, p % 4 == 3 ? 2 : 0);
        }
        writeSeed(dir, "chat_flood.bin", input);
    }
    {
        SeedClient alpha;
        std::vector<u8> input;
        net::PlayerNameChangeMessage name;
        name.setName("Renamed");
        alpha.messages().postMessage(name);
        net::TeamChangeMessage team;
        team.team = 2;
        alpha.messages().postMessage(team);
        for (u32 kind = 0; kind < 3; ++kind)
        {
            net::PollVoteMessage vote;
            vote.kind = kind;
            vote.choice = 2;
            alpha.messages().postMessage(vote);
        }
        net::RadioChatMessage radio;
        radio.code = 4;
        radio.team = true;
        alpha.messages().postMessage(radio);
        alpha.packet(input, 2);
        writeSeed(dir, "requests.bin", input);
    }
    {
        SeedClient bravo;
        std::vector<u8> input;
        net::AdminCommandMessage right;
        right.set(AdminPassword, "admin.setTicketRatio_50");
        bravo.messages().postMessage(right);
        net::AdminCommandMessage wrong;
        wrong.set("guess", "game.listPlayers");
        bravo.messages().postMessage(wrong);
        bravo.packet(input, 1 | 2);
        writeSeed(dir, "admin.bin", input);
    }
    {
        SeedClient alpha;
        std::vector<u8> input;
        net::SpawnSelectionMessage spawn;
        spawn.spawnGroup = 1;
        spawn.kit = 2;
        alpha.messages().postMessage(spawn);
        net::KitSelectionMessage kit;
        kit.value = 3;
        alpha.messages().postMessage(kit);
        net::ConnectionTypeMessage type;
        type.connectionType = 5;
        alpha.messages().postMessage(type);
        net::PlayerCreatedAckMessage alive;
        alive.value = ClientIds[0];
        alpha.messages().postMessage(alive);
        net::VehicleRequestMessage vehicle;
        vehicle.netId = 7;
        alpha.messages().postMessage(vehicle);
        alpha.messages().postMessage(net::SelfKillRequestMessage{});
        alpha.messages().postMessage(net::ClientReadyMessage{});
        net::PlayerInfoMessage again;
        again.team = 1;
        again.setName("Again");
        alpha.messages().postMessage(again);
        alpha.packet(input, 2);
        writeSeed(dir, "joined_requests.bin", input);
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzsupport::silenceLog();
    net::registerNetMessageTypes();
    live = new LiveServer;
    std::atexit(removeLiveServerFolder);
    if (const char* dir = std::getenv("KV_FUZZ_SEED_DIR"))
    {
        std::filesystem::create_directories(dir);
        writeSeeds(dir);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    GameServer& server = live->game();
    live->prepareClients();
    std::size_t at = 0;
    while (at + 3 <= size)
    {
        const u8 control = data[at];
        const u32 length = std::min<u32>(u32(data[at + 1]) | u32(data[at + 2]) << 8, u32(size - at - 3));
        const std::uint8_t* bytes = data + at + 3;
        at += 3 + length;
        if (length > MaxPacketBytes) continue;
        const u8 id = ClientIds[control & 1];
        net::NetStreamConnection* endpoint = server.getConnection(id);
        if (endpoint && !server.isDropPending(id) && endpoint->readStream->load(bytes, length))
            server.readPacket(id);
        if (control & 2) live->frame();
    }
    live->frame();
    live->checkQueues();
    return 0;
}
