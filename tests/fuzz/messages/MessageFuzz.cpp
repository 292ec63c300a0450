// Fuzz target of the replication section readers. The first input byte picks the reader
// (net messages — the game's own types and three test types —, player actions or chat lines); the rest is a
// run of sections, each a u16 little-endian length and its bytes, handed to one manager in turn as received
// packets would be. Every message it releases is taken out and written again. When KV_FUZZ_SEED_DIR is set, a
// few well-formed inputs are written there first, to start a corpus anew.
#include "fuzz/FuzzQuietLog.h"
#include "net/replication/ChatManager.h"
#include "net/replication/MessageTestTypes.h"
#include "net/replication/NetMessageManager.h"
#include "net/replication/NetStreamConnection.h"
#include "net/replication/PlayerActionManager.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace vesk::tyr3::net
{
bool relativeCompressionEnabled = true;

// The game's message types are read here with their own readers; their join helpers, which
// change a connection's rates, are never called.
bool NetStreamConnection::setConnectionType(i32)
{
    std::abort();
}
const ConnectionTypeRow& connectionTypeRow(i32)
{
    std::abort();
}
} // namespace vesk::tyr3::net

using namespace msgtest;

namespace
{
enum Reader : u8
{
    Messages = 0,
    Actions = 1,
    Chat = 2,
    ReaderCount = 3,
};

class CountingSink final : public IPlayerActionSink
{
public:
    void appendPlayerAction(IPlayer*, const PlayerAction& action) override
    {
        if (action.sequence <= last && count) std::abort();
        last = action.sequence;
        ++count;
    }
    i32 last = 0;
    u32 count = 0;
};

StreamManager* makeReader(u8 kind)
{
    switch (kind)
    {
    case Messages:
        return new NetMessageManager;
    case Actions:
        return new PlayerActionManager;
    default:
        return new ChatManager;
    }
}

// Takes out what a read released and writes each item again.
void drain(u8 kind, StreamManager& reader, NetMessageManager& echo)
{
    BitStream out(1024);
    if (kind == Messages)
    {
        auto& m = static_cast<NetMessageManager&>(reader);
        while (NetMessage* message = m.popIncomingMessage())
        {
            echo.postMessage(*message);
            destroyNetMessage(message);
        }
        SentPacketRecord record;
        echo.write(&out, &record, 250);
        const bool delivered = true;
        echo.packetDelivered(&record, &delivered);
    }
    else if (kind == Chat)
    {
        auto& c = static_cast<ChatManager&>(reader);
        while (ChatMessage* line = c.popIncomingChat())
        {
            if (line->textLength > ChatMessage::MaxTextLength || line->text[line->textLength] != 0)
                std::abort();
            line->write(out);
            destroyNetMessage(line);
        }
    }
}

std::vector<u8> section(StreamManager& writer, u32 budget = 0)
{
    BitStream out(1024);
    SentPacketRecord record;
    writer.write(&out, &record, budget);
    return {out.getBuffer(), out.getBuffer() + out.getByteSize()};
}

void writeSeed(const std::string& dir, const std::string& name, u8 kind,
               const std::vector<std::vector<u8>>& sections)
{
    std::vector<u8> bytes{kind};
    for (const auto& s : sections)
    {
        bytes.push_back(u8(s.size()));
        bytes.push_back(u8(s.size() >> 8));
        bytes.insert(bytes.end(), s.begin(), s.end());
    }
    std::ofstream(std::filesystem::path(dir) / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

void writeSeeds(const std::string& dir)
{
    NetMessageManager messages;
    MixedMessage mixed;
    mixed.team = 2;
    mixed.nameLength = 5;
    std::memcpy(mixed.name, "Anton", 6);
    std::memcpy(mixed.tag, "BRAVO", 6);
    messages.postMessage(mixed);
    messages.postMessage(ValueMessage(12345));
    messages.postMessage(BareMessage());
    auto first = section(messages);
    messages.postMessage(ValueMessage(7));
    writeSeed(dir, "messages.bin", Messages, {first, section(messages)});

    PlayerActionManager actions;
    actions.setPlayer(reinterpret_cast<IPlayer*>(16));
    for (i32 s = 0; s < 4; ++s)
    {
        PlayerAction a;
        a.sequence = s;
        a.buttons = 0x100u << s;
        actions.pushAction(a);
    }
    writeSeed(dir, "actions.bin", Actions, {section(actions)});

    ChatManager chat;
    chat.postChat("attack the bridge", ChatMessage::TeamChat, 12);
    chat.postChat("gg", 0);
    writeSeed(dir, "chat.bin", Chat, {section(chat)});
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzsupport::silenceLog();
    registerTestTypes();
    if (const char* dir = std::getenv("KV_FUZZ_SEED_DIR")) writeSeeds(dir);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size)
{
    if (size < 1) return 0;
    const u8 kind = data[0] % ReaderCount;
    CountingSink sink;
    setPlayerActionSink(&sink);
    StreamManager* reader = makeReader(kind);
    NetMessageManager* echo = new NetMessageManager;
    size_t at = 1;
    while (at + 2 <= size && reader->getErrorState() == 0)
    {
        const size_t length = data[at] | size_t(data[at + 1]) << 8;
        at += 2;
        const size_t take = length < size - at ? length : size - at;
        BitStream in(1024);
        if (in.load(data + at, u32(take)))
        {
            reader->read(&in);
            if (in.getReadPosition() > in.getEndOfData()) std::abort();
            drain(kind, *reader, *echo);
        }
        at += take;
    }
    echo->release();
    reader->release();
    setPlayerActionSink(nullptr);
    return 0;
}
