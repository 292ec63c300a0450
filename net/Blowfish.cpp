/*
 * Turns a key into the cipher's tables and runs whole blocks through them in place. setKey() must
 * come first: it marks the object keyed once both tables are complete, and encrypt() and decrypt()
 * fail until then. Both go through process(), which checks the buffer once and hands each block's
 * halves to encryptWords() or decryptWords().
 */
#include "net/Blowfish.h"

#include "foundation/ByteOrder.h"

#include <cstring>
#include <utility>

namespace vesk::tyr3::net
{
void Blowfish::setKey(const u8* key, int length)
{
    keyed = false;
    if (key == nullptr || length < 1) return;
    std::memcpy(p, InitialP, sizeof p);
    std::memcpy(s, InitialS, sizeof s);
    int next = 0;
    for (u32& word : p)
    {
        u32 keyWord = 0;
        for (int i = 0; i < 4; ++i)
        {
            keyWord = keyWord << 8 | key[next];
            next = (next + 1) % length;
        }
        word ^= keyWord;
    }
    // One running block, zero at first, is enciphered again and again with the tables as they
    // stand at that moment. Each result feeds the next call, so the order, p before s, shapes the
    // result.
    u32 left = 0, right = 0;
    for (int i = 0; i < 18; i += 2)
    {
        encryptWords(left, right);
        p[i] = left;
        p[i + 1] = right;
    }
    for (auto& box : s)
        for (int i = 0; i < 256; i += 2)
        {
            encryptWords(left, right);
            box[i] = left;
            box[i + 1] = right;
        }
    keyed = true;
}

u32 Blowfish::round(u32 x) const
{
    return ((s[0][x >> 24] + s[1][(x >> 16) & 0xFF]) ^ s[2][(x >> 8) & 0xFF]) + s[3][x & 0xFF];
}

void Blowfish::encryptWords(u32& left, u32& right) const
{
    u32 l = left, r = right;
    for (int i = 0; i < 16; ++i)
    {
        l ^= p[i];
        r ^= round(l);
        std::swap(l, r);
    }
    std::swap(l, r);
    right = r ^ p[16];
    left = l ^ p[17];
}

// Undoes encryptWords() by taking p from 17 down to 0. round() needs no inverse, since xoring the
// same value twice cancels it.
void Blowfish::decryptWords(u32& left, u32& right) const
{
    u32 l = left, r = right;
    for (int i = 17; i > 1; --i)
    {
        l ^= p[i];
        r ^= round(l);
        std::swap(l, r);
    }
    std::swap(l, r);
    right = r ^ p[1];
    left = l ^ p[0];
}

bool Blowfish::checkBlocks(u8* data, int length) const
{
    // Length 0 passes and process() then does nothing; length 12 fails.
    if (keyed && length >= 0 && length % BlockSize == 0) return true;
    if (data != nullptr && length > 0) std::memset(data, 0, size_t(length));
    return false;
}

bool Blowfish::process(u8* data, int length, void (Blowfish::*words)(u32&, u32&) const) const
{
    if (!checkBlocks(data, length)) return false;
    for (int at = 0; at < length; at += BlockSize)
    {
        u32 left = readLE32(data + at), right = readLE32(data + at + 4);
        (this->*words)(left, right);
        writeLE32(data + at, left);
        writeLE32(data + at + 4, right);
    }
    return true;
}

bool Blowfish::encrypt(u8* data, int length) const
{
    return process(data, length, &Blowfish::encryptWords);
}

bool Blowfish::decrypt(u8* data, int length) const
{
    return process(data, length, &Blowfish::decryptWords);
}
} // namespace vesk::tyr3::net
