// The transport's costs beside their plain anchors: bit-stream writes (one call a field, and
// a run through the stream's appender) and reads of mixed ranged fields beside a plain
// 64-bit-accumulator packer of the same fields (same bits, same order) and a memcpy of the
// same bytes, and data packets through two channels on loopback
// beside raw sendto/recvfrom of the same datagrams.
#include "foundation/ByteOrder.h"
#include "io/NetworkSettings.h"
#include "net/BitStream.h"
#include "net/NetChannel.h"
#include "net/SocketLayer.h"

#include "platform/sockets/Sockets.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

using namespace vesk::tyr3;
using namespace vesk::tyr3::net;

namespace
{
// A replication-like mix: ids, flags, small counts, angles, full words.
constexpr u32 FieldRanges[] = {127, 1, 255, 15, 1023, 1, 65535, 7, 4095, 0xFFFFFFFF, 3, 511};
// Capacity in bytes given to each BitStream here, the probe included, so whatever fits the probe
// fits the streams under test.
constexpr u32 StreamBytes = 1024;

// One value to write with its inclusive upper bound; the lower bound is 0 throughout.
struct Field
{
    u32 value, max;
};

// The fields that fill one stream.
std::vector<Field> streamFields()
{
    std::vector<Field> fields;
    BitStream probe(StreamBytes);
    for (u32 i = 0;; ++i)
    {
        const u32 max = FieldRanges[i % std::size(FieldRanges)];
        // The 32-bit product wraps and scatters the index over the range; for i = 2 and max = 255
        // it is 0x3C6EF362, so the value is 0x62 = 98. The bound is widened before adding 1
        // because 0xFFFFFFFF + 1 would wrap to 0 in 32 bits and the remainder would divide by
        // zero.
        const Field f{u32((i * 2654435761u) % (u64(max) + 1)), max};
        probe.writeRanged(f.value, 0, f.max);
        // The loop's only exit: the first field that overflows the probe raises its error and is
        // left out, so the returned fields all fit in StreamBytes.
        if (probe.getAndClearError() != 0) return fields;
        fields.push_back(f);
    }
}

void writeFields(BitStream& s, const std::vector<Field>& fields)
{
    // Starts again from an empty stream, so repeated passes write the same bytes instead of
    // running on into a full buffer.
    s.clear();
    for (const Field& f : fields)
        s.writeRanged(f.value, 0, f.max);
}
} // namespace

static void BM_BitStreamWriteMixedRanged(benchmark::State& state)
{
    const std::vector<Field> fields = streamFields();
    BitStream s(StreamBytes);
    for (auto _ : state)
    {
        writeFields(s, fields);
        benchmark::DoNotOptimize(s.getBuffer());
    }
    // Checked once after the loop, which keeps the check out of the measured time.
    if (s.getAndClearError() != 0) state.SkipWithError("the fields do not fit");
    // Each pass writes the same fields, so the size after the last pass stands for all of them.
    state.SetBytesProcessed(i64(state.iterations()) * s.getByteSize());
}
BENCHMARK(BM_BitStreamWriteMixedRanged);

// The same fields through the stream's appender: the run's place in the writer's locals.
static void BM_BitStreamAppenderWriteMixedRanged(benchmark::State& state)
{
    const std::vector<Field> fields = streamFields();
    BitStream s(StreamBytes);
    for (auto _ : state)
    {
        s.clear();
        {
            // The inner block ends the appender's life before the stream's buffer is taken below.
            BitStream::Appender out(s);
            for (const Field& f : fields)
                out.writeRanged(f.value, 0, f.max);
        }
        benchmark::DoNotOptimize(s.getBuffer());
    }
    // The same bytes as the stream's own writes.
    BitStream reference(StreamBytes);
    writeFields(reference, fields);
    // The ends are compared before the bytes, so memcmp runs only when both streams hold the same
    // amount of data.
    if (s.getAndClearError() != 0 || s.getEndOfData() != reference.getEndOfData() ||
        std::memcmp(s.getBuffer(), reference.getBuffer(), reference.getByteSize()) != 0)
        state.SkipWithError("the appender's bytes differ from the stream's");
    state.SetBytesProcessed(i64(state.iterations()) * s.getByteSize());
}
BENCHMARK(BM_BitStreamAppenderWriteMixedRanged);

static void BM_BitStreamReadMixedRanged(benchmark::State& state)
{
    const std::vector<Field> fields = streamFields();
    BitStream out(StreamBytes);
    writeFields(out, fields);
    BitStream in(StreamBytes);
    in.load(out.getBuffer(), out.getByteSize());
    u32 sum = 0;
    for (auto _ : state)
    {
        // Rewinds to the start in read mode; without it the second pass would go on from the end
        // of the data.
        in.setPosition({0, BitStream::ReadMode});
        for (const Field& f : fields)
            sum += in.readRanged(0, f.max);
        // The sum, which may wrap, exists only to give the reads a visible use so that they are
        // not optimised away.
        benchmark::DoNotOptimize(sum);
    }
    if (in.getAndClearError() != 0) state.SkipWithError("read error");
    state.SetBytesProcessed(i64(state.iterations()) * out.getByteSize());
}
BENCHMARK(BM_BitStreamReadMixedRanged);

namespace
{
// The plain alternative: fields gathered in a 64-bit accumulator and stored 32 bits at a time,
// least significant bit first like the stream; no capacity, budget or range checks.
struct AccumulatorPacker
{
    // Next byte to store; the buffer belongs to the caller and must have room, since nothing is
    // checked here.
    u8* out;
    u64 pending = 0;
    u32 pendingBits = 0;
    void put(u32 value, u32 bits)
    {
        // Fewer than 32 bits are pending between calls, so a field of up to 32 bits still fits in
        // the 64. The value must have no bits set above its width, or they would mix into the next
        // field.
        pending |= u64(value) << pendingBits;
        pendingBits += bits;
        // With 20 bits pending, a 16-bit field makes 36: four bytes are stored and 4 bits stay
        // behind.
        if (pendingBits >= 32)
        {
            writeLE32(out, u32(pending));
            out += 4;
            pending >>= 32;
            pendingBits -= 32;
        }
    }
    void flush()
    {
        // Stores the rest a byte at a time, the last one padded with zero bits: 11 pending bits
        // give two bytes, the count going 11, 3, 0.
        for (; pendingBits > 0; pendingBits = pendingBits > 8 ? pendingBits - 8 : 0, pending >>= 8)
            *out++ = u8(pending);
    }
};

struct AccumulatorUnpacker
{
    const u8* in;
    u64 pending = 0;
    u32 pendingBits = 0;
    u32 take(u32 bits)
    {
        // Refills only when the field is not covered, so at most 31 bits are pending and one
        // 32-bit load is enough for any field of up to 32 bits.
        if (pendingBits < bits)
        {
            // Loads four bytes even if fewer hold data, so the buffer needs some readable bytes
            // after its end.
            pending |= u64(readLE32(in)) << pendingBits;
            in += 4;
            pendingBits += 32;
        }
        // The mask is built in 64 bits because a 32-bit field would need a shift by 32, which is
        // undefined on a 32-bit value.
        const u32 value = u32(pending & ((u64(1) << bits) - 1));
        pending >>= bits;
        pendingBits -= bits;
        return value;
    }
};
} // namespace

static void BM_AccumulatorWriteMixedRanged(benchmark::State& state)
{
    const std::vector<Field> fields = streamFields();
    std::vector<u8> bytes(StreamBytes + 8);
    std::size_t size = 0;
    for (auto _ : state)
    {
        AccumulatorPacker packer{bytes.data()};
        // The width is worked out from the range for each field inside the timed loop, so that
        // cost is part of the result.
        for (const Field& f : fields)
            packer.put(f.value, BitStream::rangedBits(0, f.max));
        // Must come before the size is taken, or the last bits would be missing from the buffer
        // and the count.
        packer.flush();
        size = std::size_t(packer.out - bytes.data());
        benchmark::DoNotOptimize(bytes.data());
        // Makes the compiler treat the stored bytes as observed, so the writes stay in every pass.
        benchmark::ClobberMemory();
    }
    // The same bytes as the stream's.
    BitStream s(StreamBytes);
    writeFields(s, fields);
    if (size != s.getByteSize() || std::memcmp(bytes.data(), s.getBuffer(), size) != 0)
        state.SkipWithError("the packer's bytes differ from the stream's");
    state.SetBytesProcessed(i64(state.iterations()) * i64(size));
}
BENCHMARK(BM_AccumulatorWriteMixedRanged);

static void BM_AccumulatorReadMixedRanged(benchmark::State& state)
{
    const std::vector<Field> fields = streamFields();
    BitStream out(StreamBytes);
    writeFields(out, fields);
    std::vector<u8> bytes(out.getBuffer(), out.getBuffer() + out.getByteSize());
    // Padding for the unpacker's four-byte loads, the last of which can reach up to three bytes
    // past the data.
    bytes.resize(bytes.size() + 8);
    u32 sum = 0;
    for (auto _ : state)
    {
        AccumulatorUnpacker unpacker{bytes.data()};
        for (const Field& f : fields)
            sum += unpacker.take(BitStream::rangedBits(0, f.max));
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(i64(state.iterations()) * out.getByteSize());
}
BENCHMARK(BM_AccumulatorReadMixedRanged);

// Anchor: copying the same bytes.
static void BM_MemcpySameBytes(benchmark::State& state)
{
    std::vector<u8> from(StreamBytes, 0x5A), to(StreamBytes);
    for (auto _ : state)
    {
        std::memcpy(to.data(), from.data(), StreamBytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(i64(state.iterations()) * StreamBytes);
}
BENCHMARK(BM_MemcpySameBytes);

namespace
{
constexpr u32 PayloadBytes = 200;
// One keep-alive goes back for every eight data packets, in the channel benchmark and in the raw
// anchor alike.
constexpr u32 AckEvery = 8;

// Two UDP sockets on the loopback interface, together with the socket layer's startup and shutdown
// around them.
struct LoopbackPair
{
    std::unique_ptr<UdpSocket> a, b;
    LoopbackPair()
    {
        socketLayer->startup();
        // Port 0 lets the system choose a free port, which addressOf looks up afterwards.
        a.reset(socketLayer->createSocketAt("127.0.0.1:0", false));
        b.reset(socketLayer->createSocketAt("127.0.0.1:0", false));
    }
    ~LoopbackPair()
    {
        // The sockets are closed here by hand because the members' own destructors run only after
        // this body, when the layer is already shut down.
        a.reset();
        b.reset();
        socketLayer->shutdown();
    }
    static NetAddress addressOf(const UdpSocket& s)
    {
        NetAddress local;
        s.getLocalAddress(local);
        return NetAddress::ipv4(127, 0, 0, 1, local.port());
    }
    // One datagram from s, waiting for it.
    static int take(UdpSocket& s, u8* buffer, int capacity)
    {
        for (;;)
        {
            // Zero means that nothing has arrived yet, so the loop waits and tries again; any
            // other result goes to the caller.
            if (const int n = s.receiveFrom(buffer, capacity)) return n;
            socketLayer->waitForData({&s}, 1.0f);
        }
    }
};
} // namespace

static void BM_ChannelPacketsLoopback(benchmark::State& state)
{
    LoopbackPair pair;
    NetChannel a, b;
    a.setConnectionId(1);
    b.setConnectionId(1);
    // Each channel is pointed at the other one's socket.
    a.setAddress(LoopbackPair::addressOf(*pair.b));
    b.setAddress(LoopbackPair::addressOf(*pair.a));
    u8 payload[PayloadBytes] = {};
    u8 datagram[MaxDatagramSize];
    u8 received[MaxPayloadSize];
    u32 count = 0;
    for (auto _ : state)
    {
        // The running count in the first four bytes makes successive payloads differ.
        writeLE32(payload, count);
        a.send(payload, PayloadBytes, 0);
        a.flush(*pair.a);
        const int n = LoopbackPair::take(*pair.b, datagram, sizeof datagram);
        b.receiveData(datagram, u32(n));
        u32 size = 0;
        b.receive(received, sizeof received, size);
        // The count is raised first, so the first acknowledgement follows the eighth packet.
        if (++count % AckEvery == 0)
        {
            u8 keepAlive[PacketLength::KeepAlive] = {1, 0, 0x70};
            b.sendKeepAlive(keepAlive, *pair.b);
            const int k = LoopbackPair::take(*pair.a, datagram, sizeof datagram);
            PacketHeader h;
            if (PacketHeader::read(datagram, u32(k), h)) a.processAck(h.ack, h.ackBits);
            bool delivered;
            // Empties a's queue of delivery results, so none are carried over into later rounds;
            // the results themselves are not used.
            while (a.popDelivery(delivered))
            {
            }
        }
    }
    // A rate counter is divided by the elapsed time; it counts data packets only, not the
    // keep-alives.
    state.counters["packets/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ChannelPacketsLoopback);

// Anchor: the same datagrams through raw sendto and recvfrom.
static void BM_RawSendtoRecvfromLoopback(benchmark::State& state)
{
    namespace ps = platform::sockets;
    LoopbackPair pair;
    // Both addresses are converted before the loop, leaving only socket calls and waits to be
    // timed.
    const ps::Address toB = LoopbackPair::addressOf(*pair.b).toPlatform();
    const ps::Address toA = LoopbackPair::addressOf(*pair.a).toPlatform();
    u8 datagram[MaxDatagramSize] = {};
    u8 buffer[MaxDatagramSize];
    u32 count = 0;
    ps::Address from;
    std::size_t moved = 0;
    for (auto _ : state)
    {
        // Payload plus data header, to match the size of the datagram the channel sends.
        ps::sendTo(pair.a->getHandle(), datagram, PayloadBytes + DataHeaderSize, toB, moved);
        // Repeats until a receive succeeds, waiting for data after each failed try.
        while (ps::receiveFrom(pair.b->getHandle(), buffer, sizeof buffer, moved, from) != ps::Error::None)
            socketLayer->waitForData({pair.b.get()}, 1.0f);
        if (++count % AckEvery == 0)
        {
            ps::sendTo(pair.b->getHandle(), datagram, PacketLength::KeepAlive, toA, moved);
            while (ps::receiveFrom(pair.a->getHandle(), buffer, sizeof buffer, moved, from) !=
                   ps::Error::None)
                socketLayer->waitForData({pair.a.get()}, 1.0f);
        }
    }
    state.counters["packets/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RawSendtoRecvfromLoopback);

BENCHMARK_MAIN();
