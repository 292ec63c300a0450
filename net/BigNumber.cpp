/*
 * Does unsigned arithmetic on fixed arrays of 32-bit limbs, least significant limb first. Every
 * operation leaves the limbs at and above size zero and ends with a non-zero top limb; compare,
 * add, subtract and toBytes rely on that. modPow joins the pieces: it reduces the base with mod,
 * moves it into Montgomery form, squares and multiplies there, and converts back.
 */
#include "net/BigNumber.h"

#include <algorithm>

namespace vesk::tyr3::net
{
void BigNumber::trim()
{
    while (size > 0 && limbs[size - 1] == 0)
        --size;
}

BigNumber BigNumber::fromBytes(const u8* bytes, u32 length)
{
    BigNumber n;
    length = std::min<u32>(length, Capacity * 4);
    for (u32 i = 0; i < length; ++i)
    {
        const u32 place = length - 1 - i; // byte index from the least significant end
        n.limbs[place / 4] |= u32(bytes[i]) << (8 * (place % 4));
    }
    n.size = int((length + 3) / 4);
    n.trim();
    return n;
}

BigNumber BigNumber::fromWord(u32 value)
{
    BigNumber n;
    n.limbs[0] = value;
    n.size = value != 0 ? 1 : 0;
    return n;
}

bool BigNumber::toBytes(u8* out, u32 length) const
{
    // Tested before the first store, so a number that is too long leaves out untouched.
    if (u32(bitLength()) > length * 8) return false;
    for (u32 i = 0; i < length; ++i)
    {
        const u32 place = length - 1 - i;
        out[i] = place / 4 < u32(Capacity) ? u8(limbs[place / 4] >> (8 * (place % 4))) : 0;
    }
    return true;
}

int BigNumber::bitLength() const
{
    if (size == 0) return 0;
    u32 top = limbs[size - 1];
    int bits = 0;
    while (top != 0)
    {
        ++bits;
        top >>= 1;
    }
    return (size - 1) * 32 + bits;
}

bool BigNumber::bit(int index) const
{
    return index >= 0 && index / 32 < size && ((limbs[index / 32] >> (index % 32)) & 1) != 0;
}

int BigNumber::compare(const BigNumber& a, const BigNumber& b)
{
    if (a.size != b.size) return a.size < b.size ? -1 : 1;
    for (int i = a.size - 1; i >= 0; --i)
        if (a.limbs[i] != b.limbs[i]) return a.limbs[i] < b.limbs[i] ? -1 : 1;
    return 0;
}

BigNumber BigNumber::add(const BigNumber& a, const BigNumber& b)
{
    BigNumber r;
    // One limb more than the longer operand takes the final carry; at full Capacity that carry is
    // dropped.
    const int n = std::min(std::max(a.size, b.size) + 1, Capacity);
    u64 carry = 0;
    for (int i = 0; i < n; ++i)
    {
        const u64 sum = u64(a.limbs[i]) + b.limbs[i] + carry;
        r.limbs[i] = u32(sum);
        carry = sum >> 32;
    }
    r.size = n;
    r.trim();
    return r;
}

BigNumber BigNumber::subtract(const BigNumber& a, const BigNumber& b)
{
    BigNumber r;
    u64 borrow = 0;
    for (int i = 0; i < a.size; ++i)
    {
        const u64 difference = u64(a.limbs[i]) - b.limbs[i] - borrow;
        r.limbs[i] = u32(difference);
        // A negative difference wraps in 64 bits and sets bit 32: 0 - 1 leaves the limb 0xFFFFFFFF
        // and a borrow of 1.
        borrow = (difference >> 32) & 1;
    }
    r.size = a.size;
    r.trim();
    return r;
}

BigNumber BigNumber::multiply(const BigNumber& a, const BigNumber& b)
{
    BigNumber r;
    for (int i = 0; i < a.size; ++i)
    {
        u64 carry = 0;
        for (int j = 0; j < b.size && i + j < Capacity; ++j)
        {
            // Cannot overflow: the largest product plus two full limbs is exactly 2^64 - 1.
            const u64 t = u64(a.limbs[i]) * b.limbs[j] + r.limbs[i + j] + carry;
            r.limbs[i + j] = u32(t);
            carry = t >> 32;
        }
        // Assigned, not added, because earlier rows reached only limb i + b.size - 1.
        if (i + b.size < Capacity) r.limbs[i + b.size] = u32(carry);
    }
    r.size = std::min(a.size + b.size, Capacity);
    r.trim();
    return r;
}

void BigNumber::shiftLeftOne()
{
    u32 carry = 0;
    for (int i = 0; i < size; ++i)
    {
        const u32 next = limbs[i] >> 31;
        limbs[i] = limbs[i] << 1 | carry;
        carry = next;
    }
    if (carry != 0 && size < Capacity) limbs[size++] = carry;
}

BigNumber BigNumber::mod(const BigNumber& a, const BigNumber& m)
{
    BigNumber r;
    if (m.isZero()) return r;
    // Long division by bits from the top. r is below m before each step, so after doubling and
    // adding a bit one subtraction is enough. 13 mod 5 runs through 1, 3, 6 - 5 = 1 and 3.
    for (int i = a.bitLength() - 1; i >= 0; --i)
    {
        r.shiftLeftOne();
        if (a.bit(i))
        {
            r.limbs[0] |= 1;
            // Shifting a zero leaves size at 0, so the first set bit has to bring the lowest limb
            // into use.
            if (r.size == 0) r.size = 1;
        }
        if (compare(r, m) >= 0) r = subtract(r, m);
    }
    return r;
}

namespace
{
// Montgomery arithmetic modulo an odd m of k limbs, with R = 2^(32k).
struct Montgomery
{
    // Points at the caller's limbs, which must outlive this object.
    const u32* m;
    int k;
    u32 mInverse; // -m^-1 mod 2^32

    Montgomery(const u32* modulus, int limbCount) : m(modulus), k(limbCount)
    {
        u32 inverse = 1;
        // Newton's iteration: for an odd m the start value 1 is right in the lowest bit, and each
        // round doubles the correct bits, so five rounds reach 32.
        for (int i = 0; i < 5; ++i)
            inverse *= 2 - m[0] * inverse;
        mInverse = 0 - inverse;
    }

    // out = a x b / R mod m, for a, b below m (k limbs each).
    void multiply(const u32* a, const u32* b, u32* out) const
    {
        // The result is built here and copied out last, so out may be the same array as a or b, as
        // the squaring in modPow needs.
        u32 t[BigNumber::Capacity + 2] = {};
        for (int i = 0; i < k; ++i)
        {
            u64 carry = 0;
            for (int j = 0; j < k; ++j)
            {
                const u64 s = u64(t[j]) + u64(a[i]) * b[j] + carry;
                t[j] = u32(s);
                carry = s >> 32;
            }
            u64 s = u64(t[k]) + carry;
            t[k] = u32(s);
            t[k + 1] = u32(s >> 32);
            // This multiple of m makes the lowest limb of t zero. Only its carry is kept, and the
            // loop below stores each limb one place lower, which divides by 2^32.
            const u32 factor = t[0] * mInverse;
            carry = (u64(t[0]) + u64(factor) * m[0]) >> 32;
            for (int j = 1; j < k; ++j)
            {
                s = u64(t[j]) + u64(factor) * m[j] + carry;
                t[j - 1] = u32(s);
                carry = s >> 32;
            }
            s = u64(t[k]) + carry;
            t[k - 1] = u32(s);
            t[k] = t[k + 1] + u32(s >> 32);
            t[k + 1] = 0;
        }
        // t is below 2m here, so one subtraction brings it below m; a set t[k] means it is larger
        // than any k-limb number.
        if (t[k] != 0 || !below(t)) subtractModulus(t);
        std::copy(t, t + k, out);
    }

    bool below(const u32* t) const
    {
        for (int i = k - 1; i >= 0; --i)
            if (t[i] != m[i]) return t[i] < m[i];
        return false;
    }

    void subtractModulus(u32* t) const
    {
        u64 borrow = 0;
        for (int i = 0; i < k; ++i)
        {
            const u64 d = u64(t[i]) - m[i] - borrow;
            t[i] = u32(d);
            borrow = (d >> 32) & 1;
        }
    }
};
} // namespace

BigNumber BigNumber::modPow(const BigNumber& base, const BigNumber& exponent, const BigNumber& m)
{
    BigNumber result;
    // The size test admits moduli of at most 32 limbs, so doubling a remainder has room for its
    // carry.
    if (!m.isOdd() || m.bitLength() < 2 || m.size * 2 + 2 > Capacity) return result;
    const int k = m.size;
    const Montgomery mont(m.limbs, k);
    // R^2 mod m by doubling R mod m.
    BigNumber r2 = fromWord(1);
    // Starting from 1, 64k doublings give 2^(64k), which is R^2.
    for (int i = 0; i < 64 * k; ++i)
    {
        r2.shiftLeftOne();
        if (compare(r2, m) >= 0) r2 = subtract(r2, m);
    }
    const BigNumber reduced = mod(base, m);
    u32 x[Capacity] = {};
    u32 acc[Capacity] = {};
    u32 one[Capacity] = {1};
    mont.multiply(reduced.limbs, r2.limbs, x); // base in Montgomery form
    mont.multiply(one, r2.limbs, acc);         // 1 in Montgomery form
    // Reads the exponent from its top bit: for 5 (binary 101) acc becomes x, x^2, then x^4 times
    // x. A zero exponent skips the loop and gives 1.
    for (int i = exponent.bitLength() - 1; i >= 0; --i)
    {
        mont.multiply(acc, acc, acc);
        if (exponent.bit(i)) mont.multiply(acc, x, acc);
    }
    // Multiplying by a plain 1 divides by R and so leaves Montgomery form.
    mont.multiply(acc, one, result.limbs);
    result.size = k;
    result.trim();
    return result;
}
} // namespace vesk::tyr3::net
