// The Blowfish block cipher (16 rounds) in electronic code book: every 8-byte block is
// enciphered on its own, in place. A block is two 32-bit halves, bytes 0-3 and 4-7, each read
// little-endian (byte 0 least significant); the key schedule takes the key bytes big-endian
// in groups of four, wrapping round the key. A call with a length that is not a whole number
// of blocks, or before a key is set, zeroes the data and fails.
//
//   Blowfish cipher;
//   cipher.setKey(key, 52);
//   cipher.encrypt(datagram, 16);
#pragma once

#include "foundation/Types.h"

namespace vesk::tyr3::net
{
class Blowfish
{
public:
    static constexpr int BlockSize = 8;

    // The published key schedule; a key of no bytes leaves the cipher without a key.
    void setKey(const u8* key, int length);
    bool isKeyed() const { return keyed; }
    bool encrypt(u8* data, int length) const;
    bool decrypt(u8* data, int length) const;

    // The hexadecimal digits of pi the schedule starts from.
    static const u32 InitialP[18];
    static const u32 InitialS[4 * 256];

private:
    u32 round(u32 x) const;
    void encryptWords(u32& left, u32& right) const;
    void decryptWords(u32& left, u32& right) const;
    bool checkBlocks(u8* data, int length) const;
    bool process(u8* data, int length, void (Blowfish::*words)(u32&, u32&) const) const;

    u32 p[18] = {};
    u32 s[4][256] = {};
    bool keyed = false;
};
} // namespace vesk::tyr3::net
