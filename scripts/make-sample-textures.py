#!/usr/bin/env python3
"""Writes the sample textures the program needs at start-up into data/texture/:
white.tga (the console band) and defaultTexture.dds (what a missing texture draws).
Run from the source root; the files it writes are kept in the repository."""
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


def main():
    os.makedirs(TEXTURE_DIR, exist_ok=True)
    with open(os.path.join(TEXTURE_DIR, "white.tga"), "wb") as f:
        f.write(targa_white(8))
    with open(os.path.join(TEXTURE_DIR, "defaultTexture.dds"), "wb") as f:
        f.write(dds_checker(16, 4))


if __name__ == "__main__":
    main()
