/*
 * Encrypts and decrypts short messages with RSA and reads the key record it works on from text.
 * publicEncrypt() draws its padding bytes from an RsaRandom that the caller has run through init()
 * and enough update() calls; generate() refuses until then. privateDecrypt() works with the primes
 * instead of the private exponent. The key parsers split the text at the separators and decode
 * each field into its place. A blank record has zero bits, which both cipher calls answer with
 * false.
 */
#include "net/Rsa.h"

#include "foundation/ByteOrder.h"
#include "net/Base64.h"
#include "net/BigNumber.h"
#include "net/Md5.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace vesk::tyr3::net
{
void RsaRandom::init()
{
    bytesNeeded = SeedBytes;
    std::memset(state, 0, sizeof state);
    outputAvailable = 0;
    std::memset(output, 0, sizeof output);
}

// The state is treated as one 128-bit big-endian number and the digest is added to it, so the
// carry runs from byte 15 up to byte 0 and is dropped there.
void RsaRandom::update(const u8* block, u32 length)
{
    u8 digest[Md5::DigestSize];
    Md5::digest(block, length, digest);
    u32 carry = 0;
    for (int i = 15; i >= 0; --i)
    {
        const u32 sum = u32(state[i]) + digest[i] + carry;
        state[i] = u8(sum);
        carry = sum >> 8;
    }
    // Clamped at zero: the count is unsigned, and a block longer than the need would wrap it.
    bytesNeeded = length < bytesNeeded ? bytesNeeded - length : 0;
}

bool RsaRandom::generate(u8* out, u32 length)
{
    if (bytesNeeded > 0) return false;
    u32 available = outputAvailable;
    while (length > available)
    {
        // The unused digest bytes sit at the end of the buffer. After a first one-byte request 15
        // are left, and the next call reads on from output[1].
        std::memcpy(out, output + 16 - available, available);
        out += available;
        length -= available;
        Md5::digest(state, sizeof state, output);
        available = 16;
        // The step carries on to the next byte only from a byte that was zero.
        for (int i = 15; i >= 0; --i)
            if (state[i]++ != 0) break;
    }
    std::memcpy(out, output + 16 - available, length);
    outputAvailable = available - length;
    return true;
}

namespace
{
u32 modulusBytes(const RsaPrivateKey& key)
{
    return (key.bits + 7) / 8;
}

BigNumber numberOf(const u8* field, u32 size)
{
    return BigNumber::fromBytes(field, size);
}
} // namespace

bool RsaCipher::publicEncrypt(u8* output, u32& outputLength, const u8* input, u32 inputLength,
                              const RsaPrivateKey& key, RsaRandom& random) const
{
    const u32 k = modulusBytes(key);
    // The 11 bytes are two header bytes, at least eight of padding and the closing zero. With a
    // 64-byte modulus up to 53 bytes fit.
    if (k > RsaPrivateKey::MaxBytes || inputLength + 11 > k) return false;
    u8 block[RsaPrivateKey::MaxBytes];
    block[0] = 0;
    block[1] = 2;
    // For k = 64 and a 52-byte input this is 9: padding in bytes 2 to 10, the zero in byte 11, the
    // message from byte 12.
    const u32 padding = k - inputLength - 3;
    for (u32 i = 0; i < padding; ++i)
    {
        u8 byte = 0;
        // A zero is drawn again, since the first zero after the header marks the end of the
        // padding.
        while (byte == 0)
            if (!random.generate(&byte, 1)) return false;
        block[2 + i] = byte;
    }
    block[2 + padding] = 0;
    std::memcpy(block + 3 + padding, input, inputLength);
    const BigNumber modulus = numberOf(key.modulus, sizeof key.modulus);
    const BigNumber message = numberOf(block, k);
    if (BigNumber::compare(message, modulus) >= 0) return false;
    const BigNumber cipher =
        BigNumber::modPow(message, numberOf(key.publicExponent, sizeof key.publicExponent), modulus);
    if (!cipher.toBytes(output, k)) return false;
    outputLength = k;
    return true;
}

bool RsaCipher::privateDecrypt(u8* output, u32& outputLength, const u8* input, u32 inputLength,
                               const RsaPrivateKey& key) const
{
    const u32 k = modulusBytes(key);
    if (k > RsaPrivateKey::MaxBytes || inputLength > k) return false;
    const BigNumber modulus = numberOf(key.modulus, sizeof key.modulus);
    const BigNumber cipher = numberOf(input, inputLength);
    if (BigNumber::compare(cipher, modulus) >= 0) return false;
    const BigNumber p = numberOf(key.prime[0], RsaPrivateKey::PrimeBytes);
    const BigNumber q = numberOf(key.prime[1], RsaPrivateKey::PrimeBytes);
    // A record filled from the public fields alone has zero primes, and nothing can be reduced by
    // zero.
    if (p.isZero() || q.isZero()) return false;
    // Chinese remainder: m = m2 + q x (coefficient x (m1 - m2) mod p).
    const BigNumber m1 =
        BigNumber::modPow(cipher, numberOf(key.primeExponent[0], RsaPrivateKey::PrimeBytes), p);
    const BigNumber m2 =
        BigNumber::modPow(cipher, numberOf(key.primeExponent[1], RsaPrivateKey::PrimeBytes), q);
    const BigNumber m2ModP = BigNumber::mod(m2, p);
    // Adding p first when m1 is the smaller keeps the difference from going below zero. With p =
    // 5, q = 3, coefficient 2 and message 11: m1 = 1, m2 = 2, difference 1 + 5 - 2 = 4, h = 8 mod
    // 5 = 3, message 2 + 3 x 3 = 11.
    const BigNumber difference = BigNumber::compare(m1, m2ModP) >= 0
                                     ? BigNumber::subtract(m1, m2ModP)
                                     : BigNumber::subtract(BigNumber::add(m1, p), m2ModP);
    const BigNumber h = BigNumber::mod(
        BigNumber::multiply(numberOf(key.coefficient, RsaPrivateKey::PrimeBytes), difference), p);
    const BigNumber message = BigNumber::add(m2, BigNumber::multiply(h, q));
    u8 block[RsaPrivateKey::MaxBytes];
    if (BigNumber::compare(message, modulus) >= 0 || !message.toBytes(block, k)) return false;
    if (k < 2 || block[0] != 0 || block[1] != 2) return false;
    u32 at = 2;
    // The search stops at the last byte, so a block without a zero leaves at equal to k and is
    // refused below.
    while (at < k - 1 && block[at] != 0)
        ++at;
    ++at; // past the zero that ends the padding
    if (at >= k) return false;
    const u32 length = k - at;
    // Refuses padding of fewer than eight bytes, the same limit publicEncrypt() keeps.
    if (length + 11 > k) return false;
    std::memcpy(output, block + at, length);
    outputLength = length;
    return true;
}

namespace
{
// The "@"-separated fields of a key text, at most count of them.
std::vector<std::string> keyFields(const std::string& text, size_t count)
{
    std::vector<std::string> fields;
    size_t start = 0;
    while (fields.size() < count)
    {
        const size_t end = text.find('@', start);
        fields.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return fields;
}

void decodeField(const std::vector<std::string>& fields, size_t index, u8* field, u32 size)
{
    // A missing field leaves the target as it was, which is why the record is cleared before
    // parsing.
    if (index < fields.size()) base64Decode(fields[index], field, size);
}

u32 decodeBits(const std::vector<std::string>& fields)
{
    u8 bits[4] = {};
    decodeField(fields, 0, bits, 4);
    return readBE32(bits);
}
} // namespace

bool parseRsaPrivateKey(RsaPrivateKey& key, const std::string& text)
{
    key = RsaPrivateKey{};
    const std::vector<std::string> fields = keyFields(text, 9);
    key.bits = decodeBits(fields);
    decodeField(fields, 1, key.modulus, sizeof key.modulus);
    decodeField(fields, 2, key.publicExponent, sizeof key.publicExponent);
    decodeField(fields, 3, key.exponent, sizeof key.exponent);
    decodeField(fields, 4, key.prime[0], RsaPrivateKey::PrimeBytes);
    decodeField(fields, 5, key.prime[1], RsaPrivateKey::PrimeBytes);
    decodeField(fields, 6, key.primeExponent[0], RsaPrivateKey::PrimeBytes);
    decodeField(fields, 7, key.primeExponent[1], RsaPrivateKey::PrimeBytes);
    decodeField(fields, 8, key.coefficient, RsaPrivateKey::PrimeBytes);
    return true;
}

bool parseRsaPublicKey(RsaPublicKey& key, const std::string& text)
{
    // The public part is the first three fields of the full record.
    RsaPrivateKey full;
    parseRsaPrivateKey(full, text);
    key.bits = full.bits;
    std::memcpy(key.modulus, full.modulus, sizeof key.modulus);
    std::memcpy(key.exponent, full.publicExponent, sizeof key.exponent);
    return true;
}
} // namespace vesk::tyr3::net
