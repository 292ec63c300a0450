#!/usr/bin/env python3
"""Writes the AI mesh files of the sample level's cover objects (House, Crate) into
data/AIMeshes/Sample/: the triangles the AI sees of each, boxes matching the sample meshes
that tools/meshgen writes. Format, little-endian: a 16-bit triangle count, then per triangle
three corners of three 32-bit floats (x, y, z). Run from the source root; the files are kept
in the repository."""
import struct
import sys
from pathlib import Path

# (centre, half extents) of each box, as tools/meshgen builds the meshes.
MESHES = {
    "House": [((0, 2, 0), (4, 2, 3)), ((0, 4.4, -1.6), (4.3, 0.4, 1.7)), ((0, 5.0, 0.3), (4.3, 0.35, 1.6))],
    "Crate": [((0, 0.6, 0), (0.6, 0.6, 0.6))],
}

# The six faces of a box as corner indexes (bit 2: x max, bit 1: y max, bit 0: z max),
# wound counter-clockwise seen from outside.
FACES = [(0, 1, 3, 2), (4, 6, 7, 5), (0, 4, 5, 1), (2, 3, 7, 6), (0, 2, 6, 4), (1, 5, 7, 3)]


def box_triangles(centre, half):
    corners = [tuple(c + (h if i & bit else -h) for c, h, bit in zip(centre, half, (4, 2, 1)))
               for i in range(8)]
    for a, b, c, d in FACES:
        yield corners[a], corners[b], corners[c]
        yield corners[a], corners[c], corners[d]


def ai_mesh_bytes(boxes):
    triangles = [t for centre, half in boxes for t in box_triangles(centre, half)]
    if len(triangles) > 0xFFFF:
        raise ValueError("an AI mesh holds at most 65535 triangles")
    out = bytearray(struct.pack("<H", len(triangles)))
    for triangle in triangles:
        for corner in triangle:
            out += struct.pack("<3f", *corner)
    return bytes(out)


def main():
    folder = Path(sys.argv[1] if len(sys.argv) > 1 else "data") / "AIMeshes" / "Sample"
    folder.mkdir(parents=True, exist_ok=True)
    for name, boxes in MESHES.items():
        (folder / f"{name}_a1.aim").write_bytes(ai_mesh_bytes(boxes))
    print(f"make-ai-meshes: wrote {folder}")


if __name__ == "__main__":
    main()
