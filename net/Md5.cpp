/*
 * Digests a message of any number of pieces in 64-byte blocks. init() loads the starting state,
 * update() gathers bytes in the buffer and hands each full block to transform(), and final() pads
 * the rest, writes the state out and resets the context. The count of bits taken so far also tells
 * how full the buffer is, so no separate fill level is kept.
 */
#include "net/Md5.h"

#include "foundation/ByteOrder.h"

#include <bit>
#include <cstring>

namespace vesk::tyr3::net
{
namespace
{
// floor(|sin(i + 1)| x 2^32).
constexpr u32 SineTable[64] = {
    0xD76AA478, 0xE8C7B756, 0x242070DB, 0xC1BDCEEE, 0xF57C0FAF, 0x4787C62A, 0xA8304613, 0xFD469501,
    0x698098D8, 0x8B44F7AF, 0xFFFF5BB1, 0x895CD7BE, 0x6B901122, 0xFD987193, 0xA679438E, 0x49B40821,
    0xF61E2562, 0xC040B340, 0x265E5A51, 0xE9B6C7AA, 0xD62F105D, 0x02441453, 0xD8A1E681, 0xE7D3FBC8,
    0x21E1CDE6, 0xC33707D6, 0xF4D50D87, 0x455A14ED, 0xA9E3E905, 0xFCEFA3F8, 0x676F02D9, 0x8D2A4C8A,
    0xFFFA3942, 0x8771F681, 0x6D9D6122, 0xFDE5380C, 0xA4BEEA44, 0x4BDECFA9, 0xF6BB4B60, 0xBEBFBC70,
    0x289B7EC6, 0xEAA127FA, 0xD4EF3085, 0x04881D05, 0xD9D4D039, 0xE6DB99E5, 0x1FA27CF8, 0xC4AC5665,
    0xF4292244, 0x432AFF97, 0xAB9423A7, 0xFC93A039, 0x655B59C3, 0x8F0CCC92, 0xFFEFF47D, 0x85845DD1,
    0x6FA87E4F, 0xFE2CE6E0, 0xA3014314, 0x4E0811A1, 0xF7537E82, 0xBD3AF235, 0x2AD7D2BB, 0xEB86D391,
};
// Rotation amounts, four per round.
constexpr int Shifts[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};
} // namespace

void Md5::init()
{
    state[0] = 0x67452301;
    state[1] = 0xEFCDAB89;
    state[2] = 0x98BADCFE;
    state[3] = 0x10325476;
    bitCount = 0;
    std::memset(buffer, 0, sizeof buffer);
}

void Md5::transform(const u8 block[64])
{
    u32 x[16];
    for (int i = 0; i < 16; ++i)
        x[i] = readLE32(block + 4 * i);
    u32 a = state[0], b = state[1], c = state[2], d = state[3];
    for (int i = 0; i < 64; ++i)
    {
        const int round = i / 16;
        u32 f;
        int word;
        switch (round)
        {
        case 0:
            f = (b & c) | (~b & d);
            word = i;
            break;
        case 1:
            f = (d & b) | (~d & c);
            word = (5 * i + 1) % 16;
            break;
        case 2:
            f = b ^ c ^ d;
            word = (3 * i + 5) % 16;
            break;
        default:
            f = c ^ (b | ~d);
            word = (7 * i) % 16;
            break;
        }
        // The sum wraps modulo 2^32, as the algorithm requires.
        const u32 rotated = std::rotl(a + f + SineTable[i] + x[word], Shifts[round][i % 4]);
        a = d;
        d = c;
        c = b;
        // b still holds its old value here, which c has just taken, so the four words move round
        // by one place per step.
        b += rotated;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

void Md5::update(const u8* data, u32 length)
{
    // 70 bytes taken so far leave 70 % 64 = 6 in the buffer, so new data goes in at offset 6.
    u32 used = u32((bitCount / 8) % 64);
    bitCount += u64(length) * 8;
    while (length > 0)
    {
        const u32 take = length < 64 - used ? length : 64 - used;
        std::memcpy(buffer + used, data, take);
        used += take;
        data += take;
        length -= take;
        if (used == 64)
        {
            transform(buffer);
            used = 0;
        }
    }
}

void Md5::final(u8 digest[DigestSize])
{
    // The message length is saved before padding, because update() counts the padding bytes too.
    u8 length[8];
    for (int i = 0; i < 8; ++i)
        length[i] = u8(bitCount >> (8 * i));
    const u32 used = u32((bitCount / 8) % 64);
    static constexpr u8 Padding[64] = {0x80};
    // Padding stops 8 bytes short of a block end, leaving room for the length. With 10 bytes used
    // it adds 46; with 60 used the length no longer fits, so 60 bytes fill this block and 56 of
    // the next. At least one byte, the 0x80, is added.
    update(Padding, used < 56 ? 56 - used : 120 - used);
    update(length, 8);
    for (int i = 0; i < 4; ++i)
        writeLE32(digest + 4 * i, state[i]);
    init();
}

void Md5::digest(const u8* data, u32 length, u8 out[DigestSize])
{
    Md5 md5;
    md5.init();
    md5.update(data, length);
    md5.final(out);
}
} // namespace vesk::tyr3::net
