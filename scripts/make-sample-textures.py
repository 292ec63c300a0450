#!/usr/bin/env python3
"""Writes the sample textures the program needs at start-up into data/texture/:
white.tga (the console band), defaultTexture.dds (what a missing texture draws) and the
water of a RoamTerrain level: its two colour layers wadif1.tga and wadif2.tga and its ripples'
normal map normalMap.tga.
Run from the source root; the files it writes are kept in the repository."""
import math
import os
import struct

TEXTURE_DIR = os.path.join("data", "texture")


def targa_white(size):
    # Raw true-colour Targa, 24 bits, bottom-up rows of blue, green, red.
    header = struct.pack("<BBBHHBHHHHBB", 0, 0, 2, 0, 0, 0, 0, 0, size, size, 24, 0)
    return header + b"\xff" * (size * size * 3)


def dds(width, height, pixel_at):
    """An uncompressed 32-bit ARGB DDS of one level; pixel_at(x, y) gives its blue, green, red
    and alpha bytes, rows top first."""
    header = bytearray(128)
    header[0:4] = b"DDS "
    struct.pack_into("<IIIIIII", header, 4, 124, 0x1 | 0x2 | 0x4 | 0x1000, height, width, width * 4, 0, 1)
    struct.pack_into("<II4sIIIII", header, 76, 32, 0x41, b"\0\0\0\0", 32,
                     0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000)
    struct.pack_into("<I", header, 108, 0x1000)
    return bytes(header) + b"".join(pixel_at(x, y) for y in range(height) for x in range(width))


def dds_checker(size, cell):
    # Magenta and black squares.
    def pixel_at(x, y):
        on = ((x // cell) + (y // cell)) % 2 == 0
        return bytes([0xFF, 0x00, 0xFF, 0xFF]) if on else bytes([0x00, 0x00, 0x00, 0xFF])
    return dds(size, size, pixel_at)


def targa(size, pixel_at):
    """A 24-bit Targa, bottom-up rows; pixel_at(u, v) gives red, green and blue in 0 .. 1."""
    header = struct.pack("<BBBHHBHHHHBB", 0, 0, 2, 0, 0, 0, 0, 0, size, size, 24, 0)
    rows = bytearray()
    for y in range(size - 1, -1, -1):
        for x in range(size):
            r, g, b = pixel_at((x + 0.5) / size, (y + 0.5) / size)
            rows += bytes(min(255, max(0, int(round(c * 255)))) for c in (b, g, r))
    return header + bytes(rows)


def ripple(u, v, phase):
    """Heights of overlapping waves that tile across the picture's edges."""
    t = 2.0 * math.pi
    return (math.sin(t * (2 * u + v) + phase) + math.sin(t * (u - 3 * v) + 2 * phase)
            + 0.5 * math.sin(t * (5 * u + 2 * v))) / 2.5


def water_layer(phase, deep, light):
    def pixel_at(u, v):
        h = 0.5 + 0.5 * ripple(u, v, phase)
        return tuple(d + (l - d) * h for d, l in zip(deep, light))
    return pixel_at


def water_normal(u, v):
    # The slope of the ripples, a normal packed as 0.5 + 0.5 * (x, y, z) with z up.
    e = 1.0 / 64
    dx = (ripple(u + e, v, 0.0) - ripple(u - e, v, 0.0)) * 4.0
    dy = (ripple(u, v + e, 0.0) - ripple(u, v - e, 0.0)) * 4.0
    length = math.sqrt(dx * dx + dy * dy + 1.0)
    return (0.5 - 0.5 * dx / length, 0.5 - 0.5 * dy / length, 0.5 + 0.5 / length)


def main():
    os.makedirs(TEXTURE_DIR, exist_ok=True)
    with open(os.path.join(TEXTURE_DIR, "white.tga"), "wb") as f:
        f.write(targa_white(8))
    with open(os.path.join(TEXTURE_DIR, "defaultTexture.dds"), "wb") as f:
        f.write(dds_checker(16, 4))
    water = {"wadif1.tga": water_layer(0.0, (0.08, 0.22, 0.38), (0.2, 0.42, 0.55)),
             "wadif2.tga": water_layer(1.7, (0.1, 0.26, 0.4), (0.3, 0.5, 0.6)),
             "normalMap.tga": water_normal}
    for name, pixel_at in water.items():
        with open(os.path.join(TEXTURE_DIR, name), "wb") as f:
            f.write(targa(64, pixel_at))


if __name__ == "__main__":
    main()
