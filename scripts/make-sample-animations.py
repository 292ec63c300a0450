#!/usr/bin/env python3
"""Writes the sample skeleton and clips that data/Animations/AnimationStates.con uses into
data/Animations/Sample/: Arm.ske (three bones, each one unit along x from its parent),
Idle.baf (the root turning about z, looping), Walk.baf (the upper bone swinging) and
Wave.baf (the lower bone bending once). Run from the source root; the files it writes are
kept in the repository."""
import math
import os
import struct

SAMPLE_DIR = os.path.join("data", "Animations", "Sample")
PRECISION = 15


def name_bytes(name):
    raw = name.encode("ascii") + b"\0"
    return struct.pack("<H", len(raw)) + raw


def skeleton(bones):
    # bones: (name, parent or 0xFFFF, translation); rotations are identity.
    out = struct.pack("<II", 1, len(bones))
    for name, parent, (tx, ty, tz) in bones:
        out += name_bytes(name) + struct.pack("<H", parent)
        rows = [(1.0, 0.0, 0.0, tx), (0.0, 1.0, 0.0, ty), (0.0, 0.0, 1.0, tz)]
        for row in rows:
            out += struct.pack("<4f", *row)
    return out


def turn_z(degrees):
    half = math.radians(degrees) / 2.0
    return (0.0, 0.0, math.sin(half), math.cos(half))


def channel(values):
    scale = (1 << PRECISION) - 1
    fixed = [int(round(v * scale)) & 0xFFFF for v in values]
    if all(f == fixed[0] for f in fixed):
        return [0x0200 | 0x80 | len(values), fixed[0]]
    words = []
    for first in range(0, len(fixed), 127):
        block = fixed[first:first + 127]
        words += [((len(block) + 1) << 8) | len(block)] + block
    return words


def clip(bones, frames):
    # bones: (name, [quaternion per frame], (x, y, z) position).
    out = struct.pack("<I", 3) + struct.pack("<H", len(bones))
    for name, _, _ in bones:
        out += name_bytes(name)
    out += struct.pack("<IB", frames, PRECISION)
    for _, rotations, position in bones:
        channels = [channel([q[c] for q in rotations]) for c in range(4)]
        channels += [channel([position[c]] * frames) for c in range(3)]
        out += struct.pack("<H", sum(len(c) for c in channels))
        for c in channels:
            out += struct.pack("<H", len(c)) + struct.pack("<%dH" % len(c), *c)
    return out


def main():
    os.makedirs(SAMPLE_DIR, exist_ok=True)
    files = {
        "Arm.ske": skeleton([("root", 0xFFFF, (0, 0, 0)), ("upper", 0, (1, 0, 0)), ("lower", 1, (1, 0, 0))]),
        "Idle.baf": clip([("root", [turn_z(a) for a in (0, 90, 180, 270)], (0, 0, 0))], 4),
        "Walk.baf": clip([("upper", [turn_z(a) for a in (0, 30, 0, -30)], (1, 0, 0))], 4),
        "Wave.baf": clip([("lower", [turn_z(a) for a in (0, 45, 90)], (1, 0, 0))], 3),
    }
    for name, data in files.items():
        with open(os.path.join(SAMPLE_DIR, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
