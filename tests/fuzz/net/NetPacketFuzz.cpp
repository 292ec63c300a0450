// Fuzz target of the transport's readers. The first input byte picks the reader:
//   even: a run of datagrams (each a u16 little-endian length and its bytes) handed to a
//         channel as its receive path would, then every queued payload taken out;
//   odd:  a bit stream: the next byte counts the read operations that follow it, the rest is
//         the stream; plain and boolean reads are written again and must give the same bits.
// When KV_FUZZ_SEED_DIR is set, a few well-formed inputs are written there first, to start a
// corpus anew.
#include "foundation/ByteOrder.h"
#include "foundation/Log.h"
#include "io/NetworkSettings.h"
#include "net/BitStream.h"
#include "net/NetChannel.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace vesk::tyr3::net
{
bool relativeCompressionEnabled = true;
SocketLayer* socketLayer = nullptr;
} // namespace vesk::tyr3::net

using namespace vesk::tyr3;
using namespace vesk::tyr3::net;

namespace
{
void quietLog(i32, const std::string&, const std::string&, i32, const std::string&, const std::string&,
              const std::string&)
{
}

void writeSeed(const std::string& dir, const std::string& name, const std::vector<u8>& bytes)
{
    std::ofstream(std::filesystem::path(dir) / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

void appendDatagram(std::vector<u8>& out, const std::vector<u8>& datagram)
{
    const size_t at = out.size();
    out.resize(at + 2);
    writeLE16(out.data() + at, u32(datagram.size()));
    out.insert(out.end(), datagram.begin(), datagram.end());
}

std::vector<u8> packet(u32 type, u32 sequence, u32 ack, u32 ackBits, u32 length)
{
    std::vector<u8> d(length, 0);
    PacketHeader h;
    h.connectionId = 1;
    h.type = type;
    h.sequence = sequence;
    h.ack = ack;
    h.ackBits = ackBits;
    h.write(d.data());
    return d;
}

void writeSeeds(const std::string& dir)
{
    std::filesystem::create_directories(dir);
    std::vector<u8> run = {0};
    for (u32 s = 1; s <= 4; ++s)
    {
        std::vector<u8> d = packet(PacketType::Data, s, 0, 0, 9 + 6);
        writeLE16(d.data() + 7, 6);
        appendDatagram(run, d);
    }
    std::vector<u8> keepAlive = packet(PacketType::KeepAlive, 9, 0, 0, 12);
    keepAlive[11] = 1;
    appendDatagram(run, keepAlive);
    std::vector<u8> reply = packet(PacketType::KeepAliveReply, 11, 0, 0, 16);
    reply[15] = 1;
    appendDatagram(run, reply);
    writeSeed(dir, "datagrams.bin", run);

    BitStream s(64);
    s.writeUInt(0xABC, 12);
    s.writeBool(true);
    s.writeRelativePosition(Vec3(10, 20, 30), Vec3(), 0.5f);
    s.writeSigned(-77, 10);
    std::vector<u8> bits = {1, 12, 0x60, 0x01, 0x05, 0x03, 0x52, 0x44, 0x07, 0x11, 0x60, 0x22, 0x05, 0x0C};
    bits.insert(bits.end(), s.getBuffer(), s.getBuffer() + s.getByteSize());
    writeSeed(dir, "bits.bin", bits);
}

void fuzzDatagrams(const u8* data, size_t size)
{
    NetChannel channel;
    size_t at = 0;
    while (at + 2 <= size)
    {
        const u32 length = readLE16(data + at);
        at += 2;
        if (length > size - at) break;
        // Each datagram in a buffer of its own size, so the sanitizer sees every overread.
        std::vector<u8> datagram(data + at, data + at + length);
        at += length;
        PacketHeader header;
        if (!PacketHeader::read(datagram.data(), length, header)) continue;
        if (header.type == PacketType::Data)
            channel.receiveData(datagram.data(), length);
        else if (header.type == PacketType::KeepAlive || header.type == PacketType::KeepAliveReply)
        {
            channel.processAck(header.ack, header.ackBits);
            channel.noteUnseen(datagram.data(), length);
        }
    }
    u8 payload[MaxPayloadSize];
    u32 payloadSize = 0;
    for (u32 result = 0; result != NetNothingToReceive;)
    {
        result = channel.receive(payload, sizeof payload, payloadSize);
        if (payloadSize > MaxPayloadSize) std::abort();
    }
    if (channel.getLastReceived() > SequenceMask) std::abort();
}

void fuzzBits(const u8* data, size_t size)
{
    if (size < 1) return;
    const size_t opCount = data[0] < size - 1 ? data[0] : size - 1;
    const u8* ops = data + 1;
    const u8* bytes = ops + opCount;
    const size_t byteCount = size - 1 - opCount;
    BitStream in(MaxDatagramSize);
    if (!in.load(bytes, u32(byteCount))) return;
    BitStream copy(MaxDatagramSize);
    for (size_t i = 0; i < opCount; ++i)
    {
        const u32 op = ops[i] & 7, arg = ops[i] >> 3;
        const u32 before = in.getReadPosition();
        switch (op)
        {
        case 0:
        {
            const u32 value = in.readUInt(arg + 1);
            if (in.getReadPosition() != before) copy.writeUInt(value, arg + 1);
            break;
        }
        case 1:
        {
            const bool value = in.readBool();
            if (in.getReadPosition() != before) copy.writeBool(value);
            break;
        }
        case 2:
            in.readRanged(arg, arg * 977 + 3);
            break;
        case 3:
            in.readSigned(arg + 1);
            break;
        case 4:
            in.readVec3();
            break;
        case 5:
            in.readRelativePosition(Vec3(1, 2, 3), float(arg + 1) * 0.125f);
            break;
        case 6:
            in.skipBits(arg);
            break;
        default:
            in.setPosition({arg * 8, BitStream::ReadMode});
            break;
        }
        if (in.getReadPosition() > in.getEndOfData()) std::abort();
        in.getAndClearError();
        if (op == 6 || op == 7 || op == 2 || op == 3 || op == 4 || op == 5)
        {
            // The copy follows plain reads only: start it over from here.
            copy.clear();
        }
    }
    // What was copied since the last restart equals the bits it came from.
    const u32 copied = copy.getWritePosition();
    const u32 end = in.getReadPosition();
    if (copied > end) std::abort();
    for (u32 bit = 0; bit < copied; ++bit)
    {
        const u32 src = end - copied + bit;
        const bool a = (in.getBuffer()[src / 8] >> (src % 8)) & 1;
        const bool b = (copy.getBuffer()[bit / 8] >> (bit % 8)) & 1;
        if (a != b) std::abort();
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    for (i32 level = 0; level < LogLevelCount; ++level)
        setLogSink(level, &quietLog);
    if (const char* dir = std::getenv("KV_FUZZ_SEED_DIR")) writeSeeds(dir);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size)
{
    if (size < 1 || size > 65536) return 0;
    if ((data[0] & 1) == 0)
        fuzzDatagrams(data + 1, size - 1);
    else
        fuzzBits(data + 1, size - 1);
    return 0;
}
