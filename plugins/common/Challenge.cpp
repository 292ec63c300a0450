/*
 * Computes challenge responses, deciphers the master server's list reply and hashes data under a
 * key. A response goes through encodeChallenge and then base64Encode, with an extra xor by the key
 * for the master server. For a list reply, startListReply restores the header and seeds a
 * ListDecoder, whose apply() then xors the data with generated blocks. The decoder carries its
 * place in the key stream from call to call, so chunks must be applied in arrival order, each
 * exactly once.
 */
#include "plugins/common/Challenge.h"

#include <utility>
#include <vector>

namespace vesk::matchmaking::lobby
{
namespace
{
std::uint32_t rotl8(std::uint32_t v)
{
    return (v << 8) | (v >> 24);
}

std::uint32_t rotr8(std::uint32_t v)
{
    return (v >> 8) | (v << 24);
}

std::vector<std::uint8_t> bytesOf(std::string_view text)
{
    return {text.begin(), text.end()};
}
} // namespace

void encodeChallenge(const std::uint8_t* key, std::size_t keyLength, std::uint8_t* data, std::size_t length)
{
    // Guards the modulo below, which would divide by zero.
    if (keyLength == 0) return;
    std::array<std::uint8_t, 256> s{};
    for (std::size_t i = 0; i < 256; ++i)
        s[i] = std::uint8_t(i);
    std::uint8_t j = 0;
    for (std::size_t i = 0; i < 256; ++i)
    {
        // The key repeats as often as needed to cover the 256 table entries, and the byte
        // arithmetic wraps at 256.
        j = std::uint8_t(j + s[i] + key[i % keyLength]);
        std::swap(s[i], s[j]);
    }
    std::uint8_t x = 0, y = 0;
    for (std::size_t i = 0; i < length; ++i)
    {
        // The index moves on by the input byte plus one, read before it is overwritten, so that
        // the key stream depends on the data itself.
        x = std::uint8_t(x + data[i] + 1);
        y = std::uint8_t(y + s[x]);
        std::swap(s[x], s[y]);
        data[i] ^= s[std::uint8_t(s[x] + s[y])];
    }
}

std::string base64Encode(const std::uint8_t* data, std::size_t length)
{
    static constexpr char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((length + 2) / 3 * 4);
    for (std::size_t i = 0; i < length; i += 3)
    {
        // Missing bytes of the last group stay zero and still give characters: the single byte
        // 0x4D becomes "TQAA".
        std::uint32_t group = std::uint32_t(data[i]) << 16;
        if (i + 1 < length) group |= std::uint32_t(data[i + 1]) << 8;
        if (i + 2 < length) group |= data[i + 2];
        for (int shift = 18; shift >= 0; shift -= 6)
            out += Alphabet[(group >> shift) & 63];
    }
    return out;
}

std::string masterChallengeResponse(std::string_view gameKey, std::string_view challenge)
{
    // Six bytes at most are encoded, which gives the 8 characters of the response; a shorter
    // challenge gives a shorter one.
    std::vector<std::uint8_t> key = bytesOf(gameKey), data = bytesOf(challenge.substr(0, 6));
    encodeChallenge(key.data(), key.size(), data.data(), data.size());
    for (std::size_t i = 0; i < data.size() && i < key.size(); ++i)
        data[i] ^= key[i];
    return base64Encode(data.data(), data.size());
}

std::string queryChallengeResponse(std::string_view gameKey, std::string_view challenge)
{
    std::vector<std::uint8_t> key = bytesOf(gameKey), data = bytesOf(challenge);
    encodeChallenge(key.data(), key.size(), data.data(), data.size());
    return base64Encode(data.data(), data.size());
}

// ---- keyed hash
namespace
{
std::uint64_t rotl64(std::uint64_t v, int bits)
{
    return (v << bits) | (v >> (64 - bits));
}

std::uint64_t readLe64(const std::uint8_t* p)
{
    // Starts at the highest byte so that p[0] ends in the low bits, whatever the byte order of the
    // machine.
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

struct SipState
{
    std::uint64_t v0, v1, v2, v3;

    void round()
    {
        v0 += v1;
        v1 = rotl64(v1, 13) ^ v0;
        v0 = rotl64(v0, 32);
        v2 += v3;
        v3 = rotl64(v3, 16) ^ v2;
        v0 += v3;
        v3 = rotl64(v3, 21) ^ v0;
        v2 += v1;
        v1 = rotl64(v1, 17) ^ v2;
        v2 = rotl64(v2, 32);
    }
    void absorb(std::uint64_t m)
    {
        v3 ^= m;
        round();
        round();
        v0 ^= m;
    }
};
} // namespace

std::uint64_t keyedHash(const std::array<std::uint8_t, 16>& key, const std::uint8_t* data, std::size_t length)
{
    const std::uint64_t k0 = readLe64(key.data()), k1 = readLe64(key.data() + 8);
    SipState s{k0 ^ 0x736f6d6570736575ull, k1 ^ 0x646f72616e646f6dull, k0 ^ 0x6c7967656e657261ull,
               k1 ^ 0x7465646279746573ull};
    std::size_t at = 0;
    for (; at + 8 <= length; at += 8)
        s.absorb(readLe64(data + at));
    // The last word always exists, even when length is a multiple of 8. It holds the leftover
    // bytes from the bottom and the low byte of length at the top: for 10 bytes, two data bytes in
    // bits 0 to 15 and the value 10 in bits 56 to 63.
    std::uint64_t last = std::uint64_t(length & 0xFF) << 56;
    for (std::size_t i = 0; at + i < length; ++i)
        last |= std::uint64_t(data[at + i]) << (8 * i);
    s.absorb(last);
    s.v2 ^= 0xFF;
    for (int i = 0; i < 4; ++i)
        s.round();
    return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

// ---- list cipher
void ListDecoder::zeroStep()
{
    // The order of xors and rotations matters, because each lookup uses the low byte left by the
    // step before it.
    x ^= table[x & 255];
    x = rotl8(x);
    x ^= table[x & 255];
    x = rotl8(x);
    y = rotr8(y);
    y ^= table[y & 255];
    y = rotr8(y);
    y ^= table[y & 255];
}

void ListDecoder::oneStep()
{
    x = rotr8(~x);
    x ^= table[x & 255];
    x = rotr8(x);
    x ^= table[x & 255];
    y ^= table[y & 255];
    y = rotl8(y);
    y ^= table[y & 255];
    y = rotl8(y);
}

// Mixes n into the registers and keeps them on the stacks, one level deeper.
void ListDecoder::push()
{
    // x and y feed each other here, so these three lines cannot be reordered. The values saved are
    // those before zeroStep(), because generateBlock() later takes the other branch from the same
    // point with oneStep().
    x += n;
    y += x;
    x += y;
    stackX[depth] = x;
    stackY[depth] = y;
    stackN[depth] = n;
    ++depth;
    zeroStep();
    n *= 2;
}

void ListDecoder::descend()
{
    // Each level pushed holds an n of at least 2^level, so the stacks never overflow.
    while (n < 65536 && depth < stackN.size())
        push();
}

// Walks a binary tree whose node n has the children 2n and 2n + 1, and takes one 32-bit word from
// each leaf, a node with n of 65536 or more. Registers and stacks persist between blocks, so the
// next block goes on at the next leaf.
void ListDecoder::generateBlock()
{
    for (std::size_t word = 0; word < 16; ++word)
    {
        descend();
        std::uint32_t value = x ^ y;
        for (std::size_t b = 0; b < 4; ++b)
            block[word * 4 + b] = std::uint8_t(value >> (8 * b));
        if (depth > 0) --depth;
        x = stackX[depth];
        y = stackY[depth];
        oneStep();
        // After the first leaf, 65536, the popped node is 32768 and n becomes 65537, already a
        // leaf. The next pop gives 16384 and n = 32769, so descend() pushes once and reaches
        // 65538.
        n = 2 * stackN[depth] + 1;
    }
}

void ListDecoder::init(const std::uint8_t* header, std::size_t length)
{
    table.fill(0);
    position = -1;
    // An empty header would make the modulo below divide by zero.
    if (length == 0) return;
    for (std::uint32_t pass = 0; pass < 4; ++pass)
    {
        // Each pass moves the earlier bytes up by eight bits and puts a fresh 0 to 255 in the low
        // byte, so four passes fill all 32 bits of each entry.
        for (std::uint32_t i = 0; i < 256; ++i)
            table[i] = table[i] * 256 + i;
        std::uint32_t j = pass;
        for (int round = 0; round < 2; ++round)
            for (std::size_t i = 0; i < 256; ++i)
            {
                std::uint32_t t = table[i];
                j = (j + header[i % length] + t) & 255;
                table[i] = table[j];
                table[j] = t;
            }
    }
    for (std::uint32_t i = 0; i < 256; ++i)
        table[i] ^= i;
    depth = 0;
    x = y = 0;
    n = 1;
    // Sixteen pushes double n from 1 to 65536, which leaves the decoder at the first leaf with
    // full stacks.
    for (int i = 0; i < 16; ++i)
        push();
}

void ListDecoder::apply(std::uint8_t* data, std::size_t length)
{
    for (std::size_t i = 0; i < length; ++i)
    {
        // Only bytes 0 to 62 of each block are used.
        if (position < 0 || position >= 63)
        {
            generateBlock();
            position = 0;
        }
        data[i] ^= block[std::size_t(position++)];
    }
}

ListReplyStart startListReply(ListDecoder& decoder, std::uint8_t* buffer, std::size_t filled,
                              std::string_view gameKey, std::size_t& consumed)
{
    consumed = 0;
    if (filled == 0) return ListReplyStart::NeedMore;
    // A first byte of 0xF8 gives h = 20: at least 21 bytes must have arrived, and consumed becomes
    // 21.
    const int h = std::uint8_t(buffer[0] ^ 0xEC);
    if (h < MinListHeader || h > MaxListHeader) return ListReplyStart::BadHeader;
    if (filled <= std::size_t(h)) return ListReplyStart::NeedMore;
    // The buffer is changed only after the checks above, so a call that returned NeedMore can be
    // repeated on the same buffer with more bytes added. After Started it must not be repeated, as
    // the bytes are already deciphered.
    buffer[0] = std::uint8_t(h);
    for (std::size_t i = 0; i < gameKey.size() && i < std::size_t(h); ++i)
        buffer[1 + i] ^= std::uint8_t(gameKey[i]);
    decoder.init(buffer + 1, std::size_t(h));
    consumed = std::size_t(h) + 1;
    decoder.apply(buffer + consumed, filled - consumed);
    return ListReplyStart::Started;
}
} // namespace vesk::matchmaking::lobby
