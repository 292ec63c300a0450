// The MD5 message digest: the mixing function of the RSA padding generator.
//
//   Md5 md5;
//   md5.init();
//   md5.update(data, size);
//   u8 digest[Md5::DigestSize];
//   md5.final(digest);
#pragma once

#include "foundation/Types.h"

namespace vesk::tyr3::net
{
class Md5
{
public:
    static constexpr u32 DigestSize = 16;

    void init();
    void update(const u8* data, u32 length);
    // Writes the digest and leaves the context to be initialised again.
    void final(u8 digest[DigestSize]);

    // The digest of one block in one call.
    static void digest(const u8* data, u32 length, u8 out[DigestSize]);

private:
    void transform(const u8 block[64]);

    u32 state[4] = {};
    u64 bitCount = 0;
    u8 buffer[64] = {};
};
} // namespace vesk::tyr3::net
