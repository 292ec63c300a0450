#!/usr/bin/env python3
"""Prints a new RSA key in the key text of the secure connection: nine base64 fields
separated by "@" (bits, modulus, public exponent, private exponent, p, q, d mod (p-1),
d mod (q-1), q^-1 mod p), each the whole field of the key record, numbers big-endian and
right-aligned (bits 4 bytes, the first three numbers 128 bytes, the rest 64 bytes).
Usage: scripts/make-rsa-key.py [bits]   (512 by default)"""
import base64
import secrets
import sys

SMALL_PRIMES = [p for p in range(3, 2000) if all(p % d for d in range(2, int(p ** 0.5) + 1))]


def probably_prime(n, rounds=40):
    if any(n % p == 0 for p in SMALL_PRIMES):
        return n in SMALL_PRIMES
    d, s = n - 1, 0
    while d % 2 == 0:
        d //= 2
        s += 1
    for _ in range(rounds):
        a = secrets.randbelow(n - 3) + 2
        x = pow(a, d, n)
        if x in (1, n - 1):
            continue
        for _ in range(s - 1):
            x = pow(x, 2, n)
            if x == n - 1:
                break
        else:
            return False
    return True


def prime(bits, e):
    while True:
        # Top two bits set so that the product has exactly twice the bits.
        n = secrets.randbits(bits) | (3 << (bits - 2)) | 1
        if (n - 1) % e != 0 and probably_prime(n):
            return n


def field(value, size):
    return base64.b64encode(value.to_bytes(size, "big")).decode()


def key_text(bits):
    e = 65537
    while True:
        p, q = prime(bits // 2, e), prime(bits // 2, e)
        if p != q:
            break
    if p < q:
        p, q = q, p
    n = p * q
    d = pow(e, -1, (p - 1) * (q - 1))
    numbers = [(bits, 4), (n, 128), (e, 128), (d, 128), (p, 64), (q, 64),
               (d % (p - 1), 64), (d % (q - 1), 64), (pow(q, -1, p), 64)]
    return "@".join(field(v, size) for v, size in numbers)


if __name__ == "__main__":
    print(key_text(int(sys.argv[1]) if len(sys.argv) > 1 else 512))
