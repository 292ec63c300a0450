// Unsigned integers of up to 2112 bits for the RSA operations: big-endian byte images in and
// out, the few operations RSA needs, and modular powers of odd moduli by Montgomery
// multiplication.
//
//   BigNumber c = BigNumber::modPow(BigNumber::fromBytes(block, 64), e, n);
//   c.toBytes(out, 64);
#pragma once

#include "foundation/Types.h"

namespace vesk::tyr3::net
{
class BigNumber
{
public:
    static constexpr int Capacity = 66; // 32-bit limbs: a product of two 1024-bit numbers and room

    // Leading zero bytes are allowed; at most Capacity x 4 bytes.
    static BigNumber fromBytes(const u8* bytes, u32 length);
    static BigNumber fromWord(u32 value);
    // Right-aligned in length bytes with leading zeros; false (nothing written) when it does not fit.
    bool toBytes(u8* out, u32 length) const;

    bool isZero() const { return size == 0; }
    bool isOdd() const { return size > 0 && (limbs[0] & 1) != 0; }
    int bitLength() const;
    bool bit(int index) const;
    // -1, 0 or 1.
    static int compare(const BigNumber& a, const BigNumber& b);

    static BigNumber add(const BigNumber& a, const BigNumber& b);
    // a - b for a >= b.
    static BigNumber subtract(const BigNumber& a, const BigNumber& b);
    static BigNumber multiply(const BigNumber& a, const BigNumber& b);
    // a mod m for a non-zero m.
    static BigNumber mod(const BigNumber& a, const BigNumber& m);
    // base^exponent mod m for an odd m above 1; zero otherwise.
    static BigNumber modPow(const BigNumber& base, const BigNumber& exponent, const BigNumber& m);

private:
    void trim();
    void shiftLeftOne();

    u32 limbs[Capacity] = {};
    int size = 0; // limbs in use, the top one non-zero
};
} // namespace vesk::tyr3::net
