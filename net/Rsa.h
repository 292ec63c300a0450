// RSA with PKCS#1 v1.5 encryption padding (block type 2) on the program's key record, the
// MD5-based generator of the padding bytes, and the key text: nine base64 fields separated by
// "@" (bits, modulus, public exponent, private exponent, the primes p and q, their
// exponents, the coefficient), each the text of the whole field of the record.
//
//   RsaPrivateKey key;
//   parseRsaPrivateKey(key, keyText);
//   RsaRandom random;
//   random.init();
//   random.update(seed, random.getBytesNeeded());
//   u8 block[64];
//   u32 size = 0;
//   RsaCipher().publicEncrypt(block, size, sessionKey, 52, key, random);
#pragma once

#include "foundation/Types.h"

#include <string>

namespace vesk::tyr3::net
{
// Every number big-endian and right-aligned in its field (leading bytes zero); bits in host
// order. Keys of up to 1024 bits.
struct RsaPrivateKey
{
    static constexpr u32 MaxBytes = 128;
    static constexpr u32 PrimeBytes = 64;

    u32 bits = 0;
    u8 modulus[MaxBytes] = {};
    u8 publicExponent[MaxBytes] = {};
    u8 exponent[MaxBytes] = {};
    u8 prime[2][PrimeBytes] = {};
    u8 primeExponent[2][PrimeBytes] = {};
    u8 coefficient[PrimeBytes] = {};
};
static_assert(sizeof(RsaPrivateKey) == 708);

struct RsaPublicKey
{
    u32 bits = 0;
    u8 modulus[RsaPrivateKey::MaxBytes] = {};
    u8 exponent[RsaPrivateKey::MaxBytes] = {};
};

// The padding generator: a 16-byte state advanced through MD5, seeded with 256 bytes.
class RsaRandom
{
public:
    static constexpr u32 SeedBytes = 256;

    void init();
    // Mixes the digest of the block into the state.
    void update(const u8* block, u32 length);
    // False while the generator still needs seed bytes.
    bool generate(u8* output, u32 length);
    u32 getBytesNeeded() const { return bytesNeeded; }

private:
    u32 bytesNeeded = SeedBytes;
    u8 state[16] = {};
    u32 outputAvailable = 0;
    u8 output[16] = {};
};

class RsaCipher
{
public:
    // Encrypts with the key's public part; output receives (bits + 7) / 8 bytes.
    bool publicEncrypt(u8* output, u32& outputLength, const u8* input, u32 inputLength,
                       const RsaPrivateKey& key, RsaRandom& random) const;
    // Decrypts with the private part (by the primes); output must hold (bits + 7) / 8 bytes.
    bool privateDecrypt(u8* output, u32& outputLength, const u8* input, u32 inputLength,
                        const RsaPrivateKey& key) const;
};

// Zero the record, then fill it from the key text; missing or short fields stay zero.
bool parseRsaPublicKey(RsaPublicKey& key, const std::string& text);
bool parseRsaPrivateKey(RsaPrivateKey& key, const std::string& text);
} // namespace vesk::tyr3::net
