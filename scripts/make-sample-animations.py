#!/usr/bin/env python3
"""Writes the sample skeleton and clips that data/Animations/AnimationStates.con uses into
data/Animations/Sample/: Arm.ske (three bones, each one unit along x from its parent),
Idle.baf (the root turning about z, looping), Walk.baf (the upper bone swinging) and
Wave.baf (the lower bone bending once), and the skinned arm that follows the skeleton:
data/StandardMesh/Samples/Arm.sm (a square tube from x = 0 to 3, two levels of detail) and
Arm.skn (its skin: the part before x = 1 on "root", between 1 and 2 on "upper", after 2 on
"lower", the rings at 1 and 2 shared half and half). Run from the source root; the files it
writes are kept in the repository."""
import math
import os
import struct

SAMPLE_DIR = os.path.join("data", "Animations", "Sample")
MESH_DIR = os.path.join("data", "StandardMesh", "Samples")
ARM_HALF = 0.25
# Corners of the tube's square section (y, z), and the bone origins along x at rest.
ARM_CORNERS = [(ARM_HALF, ARM_HALF), (-ARM_HALF, ARM_HALF), (-ARM_HALF, -ARM_HALF), (ARM_HALF, -ARM_HALF)]
ARM_BONES = ["root", "upper", "lower"]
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


def arm_ring_points(xs):
    return [(x, y, z) for x in xs for (y, z) in ARM_CORNERS]


def arm_material(xs):
    # Vertices {position, normal, u, v} (32 bytes), triangles over the four sides.
    vertices = b""
    for x in xs:
        for k, (y, z) in enumerate(ARM_CORNERS):
            length = math.hypot(y, z)
            vertices += struct.pack("<8f", x, y, z, 0.0, y / length, z / length, x / 3.0, k / 4.0)
    indexes = []
    for r in range(len(xs) - 1):
        for k in range(4):
            a, d = r * 4 + k, r * 4 + (k + 1) % 4
            b, c = a + 4, d + 4
            indexes += [a, b, c, a, c, d]
    text = b"arm"
    header = struct.pack("<I", len(text)) + text + struct.pack("<3I", 0, 0, 0)
    header += struct.pack("<6I", 4, 0x411, 32, len(xs) * 4, len(indexes), 0)
    return header, vertices + struct.pack("<%dH" % len(indexes), *indexes)


def arm_mesh():
    out = struct.pack("<II", 10, 0) + struct.pack("<6f", 0.0, -ARM_HALF, -ARM_HALF, 3.0, ARM_HALF, ARM_HALF)
    out += b"\0" + struct.pack("<I", 0)  # first-LOD-only flag, no collision meshes
    lods = [[0.0, 0.5, 1.0, 1.5, 2.0, 2.5, 3.0], [0.0, 1.0, 2.0, 3.0]]
    out += struct.pack("<I", len(lods))
    for xs in lods:
        header, data = arm_material(xs)
        out += struct.pack("<I", 1) + header + data
    return out + struct.pack("<II", 0, 0)  # no shadow levels, no portal


def arm_skin():
    # Skin bones in an order of their own: the skin binds to the skeleton by name.
    skin_bones = ["lower", "root", "upper"]
    points = arm_ring_points([3.0 - 0.5 * i for i in range(7)])  # last ring first
    out = struct.pack("<II", 1, len(points))
    for (x, y, z) in points:
        if x in (1.0, 2.0):
            first = int(x) - 1
            shares = [(first, 0.5), (first + 1, 0.5)]
        else:
            shares = [(min(int(x), 2), 1.0)]
        out += struct.pack("<3fB", x, y, z, len(shares))
        for bone, weight in shares:
            out += struct.pack("<Hf3f", skin_bones.index(ARM_BONES[bone]), weight, x - bone, y, z)
    out += struct.pack("<H", len(skin_bones))
    for name in skin_bones:
        out += name_bytes(name)
    return out


def main():
    os.makedirs(SAMPLE_DIR, exist_ok=True)
    files = {
        "Arm.ske": skeleton([("root", 0xFFFF, (0, 0, 0)), ("upper", 0, (1, 0, 0)), ("lower", 1, (1, 0, 0))]),
        "Idle.baf": clip([("root", [turn_z(a) for a in (0, 90, 180, 270)], (0, 0, 0))], 4),
        "Walk.baf": clip([("upper", [turn_z(a) for a in (0, 30, 0, -30)], (1, 0, 0))], 4),
        "Wave.baf": clip([("lower", [turn_z(a) for a in (0, 45, 90)], (1, 0, 0))], 3),
    }
    files["Arm.skn"] = arm_skin()
    for name, data in files.items():
        with open(os.path.join(SAMPLE_DIR, name), "wb") as f:
            f.write(data)
    os.makedirs(MESH_DIR, exist_ok=True)
    with open(os.path.join(MESH_DIR, "Arm.sm"), "wb") as f:
        f.write(arm_mesh())


if __name__ == "__main__":
    main()
